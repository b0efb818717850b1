/* The editor's own drags (EditorDrag) over the drag framework of
 * lanes/drag.h: the region drags, the time selection and the rubberband.
 *
 * DraggingView is what the region drags keep of each region view.
 *
 * GUI thread only.
 */
#pragma once

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gdk/gdk.h>
#include <sigc++/trackable.h>

#include "kiln/scoped_connections.h"
#include "sorrel/types.h"

#include "config/editing.h"
#include "lanes/drag.h"
#include "lanes/playlist_undo.h"

namespace Gdk {
class Cursor;
}

namespace SORREL {
class Playlist;
class Region;
} // namespace SORREL

namespace SorrelCanvas {
class Item;
}

class DragManager;
class Editor;
class XMLNode;
class RegionDrag;
class RegionSelection;
class RegionView;
class RouteTimeAxisView;
class TimeAxisView;

/* the drags of the editor itself: they reach the whole editor */
class EditorDrag : public Drag
{
public:
	EditorDrag (Editor* editor, SorrelCanvas::Item* item, bool trackview_only = true);

protected:
	/* the editor Drag holds, seen whole */
	Editor* _editor;
};

/* one region view taking part in a region drag */
class DraggingView
{
public:
	DraggingView (RegionView* view, RegionDrag* parent, TimeAxisView* initial_time_axis_view);

	RegionView* view;
	/* index in the drag's lane list; -1 when not there, past the last
	 * lane in the drop zone */
	int time_axis_view;
	double layer;
	double initial_y;
	SORREL::samplepos_t initial_position;
	SORREL::samplepos_t initial_end;
	SORREL::samplecnt_t anchored_fade_length;
	boost::shared_ptr<SORREL::Playlist> initial_playlist;
	TimeAxisView* initial_time_axis_view;
};

/* the base of every drag of a set of region views: the views and the lanes
 * they can move across */
class RegionDrag : public EditorDrag, public sigc::trackable
{
public:
	RegionDrag (Editor*, SorrelCanvas::Item*, RegionView* primary, std::list<RegionView*> const& views);
	~RegionDrag () override;

	void setup_video_sample_offset () override;

	/* the index of a lane in the lane list, -1 when it is not there */
	int find_time_axis_view (TimeAxisView*) const;
	/* the lane reached from start moving delta lanes, stepping over the
	 * lanes that take no regions (hidden ones, busses, child lanes) */
	int apply_track_delta (int start, int delta, int skip, bool distance_only = false) const;
	void region_going_away (RegionView*);

	std::list<DraggingView> const& views () const { return _views; }
	std::vector<TimeAxisView*> const& time_axis_views () const { return _time_axis_views; }
	RegionView* primary () const { return _primary; }

protected:
	RegionView* _primary;
	std::list<DraggingView> _views;
	std::vector<TimeAxisView*> _time_axis_views;
	int _source_lane_count;
	Kiln::ScopedConnection _going_away_connection;

	/* the lane at an index as a track lane; null for others */
	RouteTimeAxisView* route_lane (int index) const;
};

/* moves region views across lanes and in time while the pointer moves */
class RegionMotionDrag : public RegionDrag
{
public:
	RegionMotionDrag (Editor*, SorrelCanvas::Item*, RegionView* primary, std::list<RegionView*> const& views,
			  bool brushing);

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;

	virtual bool regions_came_from_canvas () const = 0;
	virtual bool y_movement_allowed (int delta_track, double delta_layer, int skip_invisible = 0) const;

	/* the horizontal move in pixels; pending gets the primary region's
	 * new position */
	double compute_x_delta (GdkEvent const*, SORREL::MusicSample* pending);

	SORREL::MusicSample last_position () const { return _last_position; }

protected:
	bool _brushing;
	bool _ignore_video_lock;
	SORREL::MusicSample _last_position;
	double _total_x_delta;
	int _last_pointer_time_axis_view;
	double _last_pointer_layer;
	int _drop_zone_views;
	int _drop_zone_row;
	int _drop_zone_offset;

	/* the lanes showing expanded layers go back to stacked */
	void collapse_expanded_lanes ();
	/* one step of a brush drag, recorded as the drag's own undo keeps it */
	virtual void brush_step (RegionView*, SORREL::samplepos_t);
};

/* moves or copies the region views, into their playlists on release */
class RegionMoveDrag : public RegionMotionDrag
{
public:
	RegionMoveDrag (Editor*, SorrelCanvas::Item*, RegionView* primary, std::list<RegionView*> const& views,
			bool brushing, bool copy);

	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;
	std::pair<SORREL::samplecnt_t, int> move_threshold () const override
	{
		return std::make_pair (SORREL::samplecnt_t (4), 4);
	}
	void setup_pointer_sample_offset () override;
	bool regions_came_from_canvas () const override { return true; }

	bool copy () const { return _copy; }

protected:
	typedef std::set<boost::shared_ptr<SORREL::Playlist>> PlaylistSet;

	void finished_no_copy (bool changed_position, bool changed_tracks, SORREL::MusicSample last_position,
			       int modifier_state);
	void finished_copy (bool changed_position, bool changed_tracks, SORREL::MusicSample last_position,
			    int modifier_state);
	RegionView* insert_region_into_playlist (boost::shared_ptr<SORREL::Region>, RouteTimeAxisView* dest,
						 unsigned dest_layer, SORREL::MusicSample where, double quarter_note,
						 PlaylistSet& modified_playlists, bool for_music);
	void remove_region_from_playlist (boost::shared_ptr<SORREL::Region>, boost::shared_ptr<SORREL::Playlist>,
					  PlaylistSet& modified_playlists);
	void add_stateful_diff_commands_for_playlists (PlaylistSet const&);
	RouteTimeAxisView* create_destination_time_axis (boost::shared_ptr<SORREL::Region>, TimeAxisView* source_lane);
	/* where a view's region goes: the lane under it or, past the lanes,
	 * a new lane for each playlist, made once (in `made`); false when
	 * that lane could not be made */
	bool destination_lane (DraggingView const&, boost::shared_ptr<SORREL::Region> const&, int n_lanes,
			       std::map<boost::shared_ptr<SORREL::Playlist>, RouteTimeAxisView*>& made,
			       RouteTimeAxisView*& dest);
	void collect_new_region_view (RegionView*);
	RegionView* copy_view (RegionView*);

	/* a playlist's state before this drag changed it: a playlist's undo
	 * step is its state before and after, regions and stacking alike */
	void clear_changes (boost::shared_ptr<SORREL::Playlist>);
	void brush_step (RegionView*, SORREL::samplepos_t) override;

	bool _copy;
	RegionView* _new_region_view;
	PlaylistUndoRecorder _playlist_undo;
	bool _copies_made;
};

/* places a region that lies on no lane yet (a copy dropped from a side
 * list) on a track lane, through a view of its own until the release */
class RegionInsertDrag : public RegionMotionDrag
{
public:
	RegionInsertDrag (Editor*, boost::shared_ptr<SORREL::Region>, RouteTimeAxisView*, SORREL::samplepos_t);
	~RegionInsertDrag () override;

	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;
	bool regions_came_from_canvas () const override { return false; }

private:
	void drop_view ();
};

/* the region drag of Splice edit mode: the selected regions are shuffled
 * past their neighbours on their own playlists as the pointer passes them */
class RegionSpliceDrag : public RegionMoveDrag
{
public:
	RegionSpliceDrag (Editor*, SorrelCanvas::Item*, RegionView* primary, std::list<RegionView*> const& views);

	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	/* shuffles made stay: their undo step comes with the release */
	void aborted (bool) override;
};

/* the region drag of Ripple edit mode: what follows the selection on its
 * playlists moves with it, keeping its distance */
class RegionRippleDrag : public RegionMoveDrag
{
public:
	RegionRippleDrag (Editor*, SorrelCanvas::Item*, RegionView* primary, std::list<RegionView*> const& views);
	~RegionRippleDrag () override;

	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;
	bool y_movement_allowed (int delta_track, double delta_layer, int skip_invisible = 0) const override;

private:
	struct Follower {
		RegionView* view;
		double x;
		/* how far the selection had moved when this view began to follow */
		SORREL::samplecnt_t base;
	};
	/* a region a lane change moved, and where it was before */
	struct Shifted {
		boost::shared_ptr<SORREL::Region> region;
		SORREL::samplepos_t was;
	};
	/* the later regions' views of the lane the selection is over; shown
	 * moving with it */
	std::vector<Follower> _followers;
	/* the later regions' views of the selection's own lanes */
	std::vector<RegionView*> _orig_after;
	bool _following = false;
	TimeAxisView* _orig_tav = nullptr;
	/* the lane the selection was over at the last motion */
	TimeAxisView* _prev_tav = nullptr;
	/* while the selection is over another track: the gap it left closed,
	 * and the gap it will fill opened */
	std::vector<Shifted> _shifted;
	SORREL::samplepos_t _orig_position;
	SORREL::samplepos_t _selection_start;
	SORREL::samplecnt_t _selection_length;
	bool _allow_moves_across_tracks;
	SORREL::RegionList _exclude;

	void add_all_after_to_views (TimeAxisView*, SORREL::samplepos_t where, RegionSelection const& exclude);
	void attach_followers ();
	void detach_followers ();
	void shift_playlist (boost::shared_ptr<SORREL::Playlist>, SORREL::samplepos_t start,
			     SORREL::samplecnt_t distance);
	void undo_shifts ();
	TimeAxisView* selection_lane () const;
	SORREL::samplecnt_t amount () const;
};

/* moves a start or an end of regions, or their contents under them */
class TrimDrag : public RegionDrag
{
public:
	enum TrimOperation {
		TrimStart = 0,
		TrimEnd = 1,
		TrimContents = 2,
	};

	TrimDrag (Editor*, SorrelCanvas::Item*, RegionView* primary, std::list<RegionView*> const& views,
		  bool preserve_fade_anchor = false);

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;
	bool y_movement_matters () const override { return false; }
	void setup_pointer_sample_offset () override;

	TrimOperation operation () const { return _operation; }

private:
	TrimOperation _operation;
	bool _preserve_fade_anchor;
	/* the views whose anchored fade length a motion set */
	std::set<RegionView const*> _anchored;
	bool _suspended;
	PlaylistUndoRecorder _playlist_undo;

	void resume_regions ();
	void freeze_source_users (boost::shared_ptr<SORREL::Region> const&);
};

/* makes and edits the time selection */
class SelectionDrag : public EditorDrag
{
public:
	enum Operation {
		CreateRange = 0,
		TrimRangeStart = 1,
		TrimRangeEnd = 2,
		MoveRange = 3,
		ExtendRange = 4,
	};

	SelectionDrag (Editor*, SorrelCanvas::Item*, Operation);

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override {}
	void setup_pointer_sample_offset () override;

private:
	Operation _operation;
	bool _add;
	std::list<TimeAxisView*> _track_selection_at_start;
	bool _time_selection_at_start;
	SORREL::samplepos_t _start_at_start;
	SORREL::samplepos_t _end_at_start;

	/* the range the press was on: the editor's clicked selection */
	bool clicked_range (SORREL::samplepos_t& start, SORREL::samplepos_t& end) const;
};

/* the base of the rectangle selections */
class RubberbandSelectDrag : public EditorDrag
{
public:
	RubberbandSelectDrag (Editor*, SorrelCanvas::Item*);

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override;
	std::pair<SORREL::samplecnt_t, int> move_threshold () const override
	{
		return std::make_pair (SORREL::samplecnt_t (8), 1);
	}

	/* x1 <= x2 in samples, y1 <= y2 in the lane area */
	virtual void select_things (int button_state, SORREL::samplepos_t x1, SORREL::samplepos_t x2, double y1,
				    double y2, bool drag_in_progress) = 0;
	virtual void deselect_things () = 0;

protected:
	bool _vertical_only;

	void do_select_things (GdkEvent*, bool drag_in_progress);
	SORREL::samplepos_t pointer_position (GdkEvent const*) const;
};

/* selects everything inside the rectangle on all lanes, on release */
class EditorRubberbandSelectDrag : public RubberbandSelectDrag
{
public:
	EditorRubberbandSelectDrag (Editor*, SorrelCanvas::Item*);

	void select_things (int, SORREL::samplepos_t, SORREL::samplepos_t, double, double, bool) override;
	void deselect_things () override;
};
