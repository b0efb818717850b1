/* EditorContext: what the editor's operations need of the editor and no
 * more: the session, the selection, the undo brackets (a reversible
 * command, a step of the selection's own history) and the lookups of
 * lanes, region views and the edit position. An operation written over it
 * includes this header instead of the editor's, so a change to the
 * editor's own state does not rebuild it. The Editor implements it.
 * GUI thread only.
 */
#pragma once

#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sigc++/functors/slot.h>

#include <boost/shared_ptr.hpp>
#include <sigc++/trackable.h>

#include "sorrel/types.h"

#include "config/editing.h"
#include "lanes/selection.h"

namespace Gtk {
class Adjustment;
class Menu;
} // namespace Gtk

namespace Kiln {
class ID;
}

namespace SORREL {
class Location;
class MeterSection;
class Playlist;
class Region;
class Route;
class RouteGroup;
class Session;
class Stripable;
class TempoSection;
} // namespace SORREL

namespace SorrelCanvas {
class Item;
} // namespace SorrelCanvas

typedef union _GdkEvent GdkEvent;

class AxisView;
struct ClipboardState;
class CursorContext;
class DragManager;
class EditorCursor;
class EditorDialogs;
class EditorGrid;
class EditorSidePanel;
class MarkerDisplay;
class EditorToolbar;
class MixerStrip;
class PointerDispatch;
class MouseModes;
class EditorCommands;
class RegionSelection;
class RegionView;
class RouteTimeAxisView;
class Selection;
class SorrelMarker;
class StripableTimeAxisView;
class TimeAxisView;
class TimeBars;
class TrackViewList;
class VideoTimeLine;
class ViewHistory;
class ZoomFocusSetting;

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

	/* the cursors, the pointer and the markers, for the moves */
	virtual EditorCursor* playhead_cursor () const = 0;
	virtual SORREL::samplepos_t playhead_cursor_sample () const = 0;
	/* false when the pointer is outside the canvas */
	virtual bool mouse_sample (SORREL::samplepos_t&, bool& in_track_canvas) const = 0;
	virtual SORREL::Location* find_location_from_marker (SorrelMarker*, bool& is_start) const = 0;
	virtual void mouse_add_new_marker (SORREL::samplepos_t where, bool is_cd = false) = 0;
	virtual int32_t get_grid_music_divisions (uint32_t modifier_state) = 0;
	/* the lanes the view shows */
	virtual void get_onscreen_tracks (TrackViewList&) const = 0;
	/* the view: samples per pixel, its width, a page of it, centring */
	virtual int64_t get_current_zoom () const = 0;
	virtual double visible_canvas_width () const = 0;
	virtual SORREL::samplecnt_t current_page_samples () const = 0;
	virtual void center_screen_internal (SORREL::samplepos_t, float page) = 0;

	/* the mouse modes, for the commands that select many objects at once */
	virtual MouseModes& mouse_modes () const = 0;
	virtual void select_all_visible_lanes () = 0;
	/* what the pointer is over and what the last press was on */
	virtual PointerDispatch& pointer () const = 0;

	/* for the import and export of files and the drops: the editor as the
	 * rest of the program knows it (the windows of import and export are
	 * made over it), its side panel and what lies under a point of the
	 * canvas */
	virtual EditorCommands& public_editor () = 0;
	virtual EditorSidePanel& side_panel () const = 0;
	virtual std::pair<TimeAxisView*, double> trackview_by_y_position (double y,
									  bool trackview_relative = true) const = 0;
	virtual SORREL::samplepos_t window_event_sample (GdkEvent const*, double* px = 0, double* py = 0) const = 0;
	/* the windows the editor makes on first use and keeps (import options,
	 * quantize, "Choose Top Region", time stretch), the import worker's
	 * record (one import at a time) and that of the freeze under way */
	virtual EditorDialogs& dialogs () const = 0;

	/* the video lane, for the video commands */
	virtual VideoTimeLine* video_timeline () const = 0;

	/* the cut buffer, the drags and the strip, for the clipboard, range,
	 * freeze and bulk region commands */
	virtual Selection& get_cut_buffer () const = 0;
	virtual DragManager* drags () const = 0;
	virtual MixerStrip* get_current_mixer_strip () const = 0;
	virtual Editing::EditPoint edit_point () const = 0;
	/* what the clipboard keeps between commands (ops/clipboard.h) */
	virtual ClipboardState& clipboard () = 0;
	/* the playhead drag, the regions at a position, the splits and the
	 * lanes a route group shares a command with, for the split and
	 * playlist commands */
	virtual bool dragging_playhead () const = 0;
	virtual void get_regions_at (RegionSelection&, SORREL::samplepos_t, TrackViewList const&) const = 0;
	virtual void split_regions_at (SORREL::MusicSample, RegionSelection&) = 0;
	virtual void split_region_at_points (boost::shared_ptr<SORREL::Region>, std::list<SORREL::samplepos_t>&,
					     bool can_ferret, bool select_new = false) = 0;
	/* the route group's flag for a shared property (RouteGroup::is_select) */
	typedef bool (SORREL::RouteGroup::*GroupShares) () const;
	/* f on the basis lane and on the lanes its group shares the flag's
	 * property with */
	virtual void mapover_tracks (sigc::slot<void, RouteTimeAxisView&, uint32_t> f, TimeAxisView* basis,
				     GroupShares) const = 0;
	/* for the marker, range and tempo/meter commands: the editor's markers
	 * (the marker the last marker menu was built for, the marker under the
	 * pointer, the range the loop/punch bar's drag made, the edits of the
	 * tempo map) and the editor's commands they end in */
	virtual MarkerDisplay& markers () const = 0;
	virtual void set_loop_range (SORREL::samplepos_t start, SORREL::samplepos_t end, std::string const& cmd) = 0;
	virtual void set_punch_range (SORREL::samplepos_t start, SORREL::samplepos_t end, std::string const& cmd) = 0;
	virtual void select_all_within (SORREL::samplepos_t start, SORREL::samplepos_t end, double top, double bottom,
					TrackViewList const&, Selection::Operation, bool preserve_if_selected) = 0;
	/* the editor's own lifetime: a deferred command goes with it */
	virtual sigc::trackable& lifetime () = 0;

	/* the time bars: the rulers with their scales and metrics, the bars'
	 * groups and drag rectangles, their layout (held back while
	 * suppressed), the bars' menu and the ruler dialog */
	virtual TimeBars& time_bars () const = 0;

	/* for the playback, location and track commands: the selection's
	 * extent, the pointer over the canvas, following and the view's left
	 * edge */
	virtual bool get_selection_extents (SORREL::samplepos_t& start, SORREL::samplepos_t& end) const = 0;
	virtual bool within_track_canvas () const = 0;
	virtual bool follow_playhead () const = 0;
	virtual SORREL::samplepos_t leftmost_sample () const = 0;
	/* the view, for its zoom and scroll commands: the zoom and its focus,
	 * the left edge, the vertical offset, the heights of the lanes and of
	 * the canvas, the saved views and the view's own undo */
	virtual ZoomFocusSetting& zoom_focus_setting () const = 0;
	/* queued for the idle change, one step of the view's undo */
	virtual void reposition_and_zoom (SORREL::samplepos_t, double samples_per_pixel) = 0;
	virtual void reset_x_origin (SORREL::samplepos_t) = 0;
	virtual double get_y_origin () const = 0;
	virtual void reset_y_origin (double) = 0;
	/* what the vertical scroll shows now */
	virtual Gtk::Adjustment& vertical_adjustment () = 0;
	virtual double visible_canvas_height () const = 0;
	/* the canvas height below the time bars */
	virtual double trackviews_height () const = 0;
	virtual double full_canvas_height () const = 0;
	virtual void reset_controls_layout_height (double height) = 0;
	/* the session's visible extent; start above end without a session */
	virtual std::pair<SORREL::samplepos_t, SORREL::samplepos_t>
	session_gui_extents (bool use_extra = true) const = 0;
	/* false when the pointer is not over the canvas */
	virtual bool mouse_sample (SORREL::samplepos_t&) const = 0;
	virtual void fit_selection () = 0;
	/* the view's own undo and the saved views */
	virtual ViewHistory& view_history () const = 0;
	virtual void hide_track_in_display (TimeAxisView*, bool apply_to_selection = false) = 0;
	virtual void ensure_time_axis_view_is_visible (TimeAxisView const&, bool at_top) = 0;
	virtual TrackViewList axis_views_from_routes (boost::shared_ptr<SORREL::RouteList>) const = 0;
	virtual AxisView* axis_view_by_stripable (boost::shared_ptr<SORREL::Stripable>) const = 0;
	virtual void set_selected_track (TimeAxisView&, Selection::Operation op = Selection::Set,
					 bool no_remove = false) = 0;
	/* for the rulers' and the toolbar's commands: the time bars laid out
	 * again, and the edit point */
	virtual void update_ruler_visibility () = 0;
	virtual void set_edit_point_preference (Editing::EditPoint, bool force = false) = 0;
	/* the toolbar's widgets and the labels its dropdowns show, for the
	 * commands that set what it shows */
	virtual EditorToolbar& toolbar () const = 0;

	/* for the edit point's and track-removal commands: the flag that
	 * keeps a lane selection from scrolling the view */
	virtual bool& track_selection_change_without_scroll_flag () = 0;

	/* for the snapping and the grid commands: the grid, the snap settings
	 * and the region boundary cache (rebuilt when stale, stale when the
	 * lanes' playlists are not those it was built from) */
	virtual EditorGrid& grid () const = 0;

	/* for the following of the playhead: the left edge the view will have
	 * once its queued change is carried out */
	virtual SORREL::samplepos_t leftmost_sample_to_be () const = 0;
};
