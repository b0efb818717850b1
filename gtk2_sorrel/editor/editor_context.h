/* EditorContext: what the editor's operations need of the editor and no
 * more: the session, the selection, the undo brackets (a reversible
 * command, a step of the selection's own history) and the lookups of
 * lanes, region views and the edit position. An operation written over it
 * includes this header instead of the editor's, so a change to the
 * editor's own state does not rebuild it. The Editor implements it.
 * GUI thread only.
 */
#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "sorrel/types.h"

#include "config/editing.h"

namespace Kiln {
class ID;
}

namespace SORREL {
class Region;
class Route;
class Session;
} // namespace SORREL

class CursorContext;
class RegionSelection;
class RegionView;
class RouteTimeAxisView;
class Selection;
class StripableTimeAxisView;
class TimeAxisView;
class TrackViewList;

class EditorContext
{
public:
	virtual ~EditorContext () {}

	/* none between sessions */
	virtual SORREL::Session* session () const = 0;
	virtual Selection& get_selection () const = 0;

	/* one undo step of the session's history; the selection before and
	 * after goes with it */
	virtual void begin_reversible_command (std::string const& name) = 0;
	virtual void commit_reversible_command () = 0;
	virtual void abort_reversible_command () = 0;
	/* one step of the editor's history of selection changes */
	virtual void begin_reversible_selection_op (std::string const& name) = 0;
	virtual void commit_reversible_selection_op () = 0;

	virtual TrackViewList const& get_track_views () const = 0;
	virtual RouteTimeAxisView* rtav_from_route (boost::shared_ptr<SORREL::Route>) const = 0;
	virtual StripableTimeAxisView* get_stripable_time_axis_by_id (Kiln::ID const&) const = 0;
	virtual RegionView* regionview_from_region (boost::shared_ptr<SORREL::Region>) const = 0;
	/* the selected regions, else the one under the pointer */
	virtual RegionSelection get_regions_from_selection_and_entered () const = 0;
	virtual SORREL::samplepos_t get_preferred_edit_position (Editing::EditIgnoreOption = Editing::EDIT_IGNORE_NONE,
								 bool from_context_menu = false,
								 bool from_outside_canvas = false) = 0;
	/* the time selection in range or smart mode; false for none */
	virtual bool get_edit_op_range (SORREL::samplepos_t& start, SORREL::samplepos_t& end) const = 0;
	/* the selected regions, else those under the edit point */
	virtual RegionSelection
	get_regions_from_selection_and_edit_point (Editing::EditIgnoreOption = Editing::EDIT_IGNORE_NONE,
						   bool from_context_menu = false,
						   bool from_outside_canvas = false) = 0;
	/* the nudge clock's distance at pos; next is one sample more */
	virtual SORREL::samplecnt_t get_nudge_distance (SORREL::samplepos_t pos, SORREL::samplecnt_t& next) = 0;

	/* snapping as the editor's settings say */
	virtual void snap_to (SORREL::MusicSample&, SORREL::RoundMode direction = SORREL::RoundNearest,
			      SORREL::SnapPref pref = SORREL::SnapToAny_Visual, bool ensure_snap = false) = 0;
	virtual SORREL::MusicSample snap_to_grid (SORREL::MusicSample, SORREL::RoundMode, SORREL::SnapPref) = 0;
	/* the grid is in bars and beats */
	virtual bool grid_musical () const = 0;

	/* the lanes of the list (each with its automation lanes) in the
	 * editor's order */
	virtual std::vector<TimeAxisView*> lanes_in_editor_order (TrackViewList const&) const = 0;

	/* the canvas shows the busy cursor while the handle is held */
	virtual boost::shared_ptr<CursorContext> busy_cursor () = 0;
};
