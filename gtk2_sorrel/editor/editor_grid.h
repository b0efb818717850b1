/* EditorGrid: the editor's grid and its snap settings. The grid type and
 * the snap mode, with the values kept for object editing and for editing
 * inside regions; the grid lines down the canvas, one per ruler mark of
 * the grid type, redrawn at idle when asked to; the cache of region
 * starts, ends and sync points that snapping looks up, stale after any
 * change of the playlists it was built from. The editor makes and owns
 * it and forwards its own grid and snap calls here; the grid commands are
 * in ops/grid.h, snapping in ops/snap.h. GUI thread only.
 */
#pragma once

#include <vector>

#include "config/editing.h"
#include "kiln/scoped_connections.h"
#include "sorrel/types.h"
#include "tableau/ruler.h"

#include "editor/editor_component.h"

namespace SORREL {
class Playlist;
}

class GridLines;

class EditorGrid : public EditorComponent
{
public:
	explicit EditorGrid (Editor*);

	/* the grid lines */
	void redisplay_grid (bool immediate);
	void maybe_draw_grid_lines ();
	void hide_grid_lines ();
	void update_grid ();
	/* the session is gone: the lines go with it */
	void drop_grid_lines ();
	GridLines const* get_grid_lines () const { return _grid_lines; }

	/* grid type and snap mode; their actions: editor_actions_snap.cc */
	Editing::GridType grid_type () const { return _grid_type; }
	void set_grid_to (Editing::GridType);
	bool grid_musical () const;
	bool grid_nonmusical () const;
	Editing::SnapMode snap_mode () const { return _snap_mode; }
	void set_snap_mode (Editing::SnapMode);
	/* the settings of object editing and of editing inside regions */
	Editing::GridType internal_grid_type () const { return _internal_grid_type; }
	Editing::GridType pre_internal_grid_type () const { return _pre_internal_grid_type; }
	Editing::SnapMode internal_snap_mode () const { return _internal_snap_mode; }
	Editing::SnapMode pre_internal_snap_mode () const { return _pre_internal_snap_mode; }
	void set_internal_grid_type (Editing::GridType g) { _internal_grid_type = g; }
	void set_pre_internal_grid_type (Editing::GridType g) { _pre_internal_grid_type = g; }
	void set_internal_snap_mode (Editing::SnapMode m) { _internal_snap_mode = m; }
	void set_pre_internal_snap_mode (Editing::SnapMode m) { _pre_internal_snap_mode = m; }

	/* region starts, ends and sync points of the lanes' playlists, ascending */
	void build_region_boundary_cache ();
	void mark_region_boundary_cache_dirty () { _region_boundary_cache_dirty = true; }
	std::vector<SORREL::samplepos_t> const& region_boundary_cache () const { return _region_boundary_cache; }
	/* the playlists the cache was built from */
	std::vector<SORREL::Playlist const*> const& region_boundary_cache_playlists () const
	{
		return _region_boundary_playlists;
	}

private:
	/* made on the first draw, deleted when the session goes */
	GridLines* _grid_lines = nullptr;
	std::vector<SorrelCanvas::Ruler::Mark> _grid_marks;
	Editing::GridType _grid_type = Editing::GridTypeNone;
	bool _grid_redisplay_queued = false;

	Editing::SnapMode _snap_mode = Editing::SnapOff;
	Editing::GridType _internal_grid_type = Editing::GridTypeBeat;
	Editing::GridType _pre_internal_grid_type = Editing::GridTypeBeat;
	Editing::SnapMode _internal_snap_mode = Editing::SnapOff;
	Editing::SnapMode _pre_internal_snap_mode = Editing::SnapOff;

	std::vector<SORREL::samplepos_t> _region_boundary_cache;
	bool _region_boundary_cache_dirty = true;
	std::vector<SORREL::Playlist const*> _region_boundary_playlists;
	Kiln::ScopedConnectionList _region_boundary_connections;
};
