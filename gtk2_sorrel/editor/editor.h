/* Editor: the timeline view, one of the main window's tabbed views. It
 * shows the session on a canvas at a zoom level (samples per pixel),
 * scrolled to a left edge and a vertical offset; every change of these is
 * queued and carried out once per canvas render on idle. GUI thread only.
 */
#pragma once

#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtkmm/action.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/layout.h>
#include <gtkmm/menu.h>
#include <gtkmm/table.h>

#include <boost/shared_ptr.hpp>

#include "controls/pane.h"
#include "kiln/signals.h"
#include "sorrel/config_types.h"
#include "sorrel/location.h"
#include "sorrel/tempo.h"
#include "tessera/smf.h"

#include "editor/editor_context.h"
#include "editor/ops/gui_lock.h"
#include "editor/ops/step_entry.h"
#include "lanes/editor_commands.h"
#include "lanes/track_view_list.h"

namespace SORREL {
} // namespace SORREL

namespace SorrelCanvas {
class Container;
class GtkCanvas;
class Item;
class ScrollGroup;
} // namespace SorrelCanvas

class Autoscroll;
class CanvasCursor;
struct ClipboardState;
class DragManager;
class EditNoteDialog;
class EditorContextMenus;
class EditorCanvasEvents;
class EditorCursor;
class EditorDialogs;
class EditorGrid;
class MarkerDisplay;
class MouseModes;
class PlayheadFollow;
class PlayheadTracker;
class PointerDispatch;
class VideoTimeLine;
class VisualChangeQueue;
class ZoomFocusSetting;
struct VisualChange;
class SorrelMarker;
class TimeBars;
class TrackCanvas;
class EditorGroupTabs;
class EditorHistory;
class EditorLanes;
class EditorMixer;
class EditorSidePanel;
class EditorSummary;
class FadeImages;
class ViewHistory;
class EditorToolbar;
class LaneHeights;
class MixerStrip;
class MouseCursors;
class VerboseCursor;
class CursorContext;
class RegionSelection;
class RegionActions;
class RegionViewIndex;
class ScrollControls;
class SelectionRules;
namespace Guikit {
class Bindings;
}

class Editor : public EditorCommands, public EditorContext, public Kiln::ScopedConnectionList
{
public:
	Editor ();
	~Editor ();

	bool have_idled () const { return _have_idled; }
	bool constructed () const { return _constructed; }
	void first_idle ();
	void set_session (SORREL::Session*);
	void session_going_away ();
	SORREL::Session* session () const override { return _session; }

	/* around edits of many regions at once (splits of a selection): the
	 * region and source lists hold their rows off the screen and unsorted
	 * in between */
	Kiln::Signal0<void> RegionBulkEditStart;
	Kiln::Signal0<void> RegionBulkEditEnd;

	/* "Editor": the view settings, with the tab state as a child */
	XMLNode& get_state ();
	int set_state (XMLNode const&, int version);
	/* into the session's instant state, once built and outside set_state */
	void instant_save ();

	void goto_nth_marker (int nth);
	/* the playback commands other areas reach: each a forward to
	 * ops/playback.h, which holds the rest */
	void transition_to_rolling (bool forwards) override;
	void play_selection () override;
	void play_with_preroll () override;
	void rec_with_preroll () override;
	void rec_with_count_in () override;
	void play_solo_selection (bool restart) override;
	void jump_forward_to_mark () override;
	void jump_backward_to_mark () override;
	void set_session_start_from_playhead () override;
	void set_session_end_from_playhead () override;
	void toggle_location_at_playhead_cursor () override;
	void add_location_from_playhead_cursor () override;
	void remove_location_at_playhead_cursor () override;
	void set_punch_start_from_edit_point () override;
	void set_punch_end_from_edit_point () override;
	void set_loop_start_from_edit_point () override;
	void set_loop_end_from_edit_point () override;
	/* editor_actions_edit.cc */
	void toggle_skip_playback ();

	/* the actions of those moves, zoom, scrolling and lane heights:
	 * editor_actions_nav.cc; the view's commands: ops/zoom.h, ops/view_nav.h */
	void register_nav_actions ();

	/* lanes: the rest of the editor's interface (editor_ops.cc,
	 * editor_playlists.cc, editor_import_export.cc over ops/import.h and
	 * ops/export.h, editor_videotimeline.cc over ops/video.h) */
	void consider_auditioning (boost::shared_ptr<SORREL::Region>) override;
	/* each region chosen in the region list in turn: the last one is heard */
	void audition_region_from_region_list ();
	void show_a_region (boost::shared_ptr<SORREL::Region>);
	void hide_a_region (boost::shared_ptr<SORREL::Region>);
	void session_import_dialog ();
	void new_region_from_selection () override;
	void separate_region_from_selection () override;
	void do_import (std::vector<std::string> paths, Editing::ImportDisposition, Editing::ImportMode,
			SORREL::SrcQuality, SORREL::MidiTrackNameSource, SORREL::MidiTempoMapDisposition,
			SORREL::samplepos_t& pos, boost::shared_ptr<SORREL::PluginInfo> instrument) override;
	void do_embed (std::vector<std::string> paths, Editing::ImportDisposition, Editing::ImportMode,
		       SORREL::samplepos_t& pos, boost::shared_ptr<SORREL::PluginInfo> instrument) override;
	void export_selection () override;
	void export_range () override;
	void clear_playlist (boost::shared_ptr<SORREL::Playlist>) override;
	void new_playlists (TimeAxisView*) override;
	void copy_playlists (TimeAxisView*) override;
	void clear_playlists (TimeAxisView*) override;
	void set_selected_mixer_strip (TimeAxisView&) override;
	MixerStrip* get_current_mixer_strip () const override;
	void toggle_meter_updating () override;
	void prepare_for_cleanup () override;
	void finish_cleanup () override;
	void fit_selection () override;
	void remove_last_capture () override;
	/* "split", one undo step */
	void split_regions_at (SORREL::MusicSample, RegionSelection&) override;
	/* into pieces at each position; asks first for more than 20 when it may */
	void split_region_at_points (boost::shared_ptr<SORREL::Region>, std::list<SORREL::samplepos_t>&,
				     bool can_ferret, bool select_new = false) override;
	void edit_notes (MidiRegionView*);
	/* the dialog applies its answer, whatever it is, and goes */
	void note_edit_done (int response, EditNoteDialog*);
	void set_close_video_sensitive (bool) override;
	void toggle_ruler_video (bool) override;
	void toggle_pellum_proc (int state) override;
	void toggle_pellum_viewoption (int option, int state) override;
	void set_pellum_sensitive (bool) override;
	void embed_audio_from_video (std::string path, SORREL::samplepos_t pos = 0,
				     bool lock_position_to_video = true) override;
	void get_equivalent_regions (RegionView*, std::vector<RegionView*>&, Kiln::PropertyID) const override;
	void set_current_trimmable (boost::shared_ptr<SORREL::Trimmable>) override;
	void set_current_movable (boost::shared_ptr<SORREL::Movable>) override;
	boost::shared_ptr<SORREL::Trimmable> current_trimmable () const { return _trimmable.lock (); }
	boost::shared_ptr<SORREL::Movable> current_movable () const { return _movable.lock (); }
	void ensure_time_axis_view_is_visible (TimeAxisView const&, bool at_top) override;
	Gtk::Adjustment const& vertical_adjustment () const { return _vertical_adjustment; }
	Gtk::Adjustment& vertical_adjustment () override { return _vertical_adjustment; }
	void begin_reversible_command (GQuark name) override;
	/* the fade-shape images of the fade menus */
	FadeImages& fade_images () const { return *_fade_images; }
	/* the editor's reactions to its selection, to the engine's
	 * configuration and to location changes from anywhere */
	void point_selection_changed ();
	void connect_presentation_info ();
	void connect_location_signals ();
	void parameter_changed (std::string const&);
	void update_region_fade_visibility ();
	/* the piece "split" cuts off, as a copy on the same sources, at pos of
	 * a region in pl; the original keeps what lies before */
	boost::shared_ptr<SORREL::Region> split_region (boost::shared_ptr<SORREL::Playlist>,
							boost::shared_ptr<SORREL::Region>, SORREL::samplepos_t pos);

	/* the split and crop actions: editor_actions_edit.cc */
	void register_region_edit_actions ();

	/* the "Region" action group (editor_actions_region.cc); its table, its
	 * sensitivity and its toggles */
	void register_region_actions ();
	RegionActions& region_actions () const { return *_region_actions; }
	/* the selection, range and playback actions: editor_actions_edit.cc */
	void register_edit_range_actions ();
	/* the actions that run an action script: editor_actions_scripts.cc */
	void register_script_actions ();
	void trigger_script_by_name (std::string const& name);
	/* the track, video monitor and import actions: editor_actions_track.cc;
	 * the track commands: ops/track_toggles.h */
	void register_track_actions ();
	void add_external_audio_action (Editing::ImportMode);

	/* the height of every time bar and ruler label */
	static double timebar_height;

	/* zoom and visual changes (editor_zoom.cc), scrolling (editor_nav.cc) */
	void reset_zoom (int64_t);
	void reset_x_origin (SORREL::samplepos_t) override;
	void reset_y_origin (double) override;
	void queue_visual_videotimeline_update ();
	double get_y_origin () const override;
	void center_screen (SORREL::samplepos_t);
	void center_screen_at_locate (SORREL::samplepos_t);
	void center_screen_internal (SORREL::samplepos_t, float page);
	void reposition_and_zoom (SORREL::samplepos_t, double samples_per_pixel) override;
	void set_samples_per_pixel (int64_t);

	/* the zoom focus (zoom_focus_setting.h) */
	ZoomFocusSetting& zoom_focus_setting () const override { return *_zoom_focus_setting; }
	void set_zoom_focus (Editing::ZoomFocus) override;
	Editing::ZoomFocus get_zoom_focus () const override;

	int64_t get_current_zoom () const { return _samples_per_pixel; }
	SORREL::samplepos_t leftmost_sample () const override { return _leftmost_sample; }
	/* the left edge once the queued visual change is done */
	SORREL::samplepos_t leftmost_sample_to_be () const override;
	SORREL::samplecnt_t current_page_samples () const;
	double visible_canvas_width () const;

	/* what the lanes ask of the zoom: forwards to ops/zoom.h */
	void horolog_zoom_step (bool zoom_out) override;
	bool get_selection_extents (SORREL::samplepos_t& start, SORREL::samplepos_t& end) const override;

	double sample_to_pixel_unrounded (SORREL::samplepos_t s) const { return s / (double) _samples_per_pixel; }
	double sample_to_pixel (SORREL::samplepos_t s) const;
	SORREL::samplepos_t pixel_to_sample (double) const;

	/* the mouse mode and the smart mode's zone (mouse_modes.h); these forward there */
	MouseModes& mouse_modes () const override { return *_mouse_modes; }
	Editing::MouseMode current_mouse_mode () const override;
	bool internal_editing () const override;
	bool follow_playhead () const override;
	bool stationary_playhead () const override;
	/* forwards to ops/view_nav.h */
	void scroll_tracks_down_line () override;
	void scroll_tracks_up_line () override;
	void maximise_editing_space ();
	void restore_editing_space ();
	int get_videotl_bar_height () const override;
	/* forward to ops/toolbar.h */
	void access_action (std::string const& group, std::string const& name) override;
	void set_toggleaction (std::string const& group, std::string const& name, bool) override;
	void get_pointer_position (double& x, double& y) const;
	void register_actions ();
	double visible_canvas_height () const override;
	/* the visible lane count and the queued resizes (lane_heights.h) */
	LaneHeights& lane_heights () const { return *_lane_heights; }
	void set_visible_track_count (int);
	void override_visible_track_count ();

	/* forward to the lane list */
	void suspend_route_redisplay () override;
	void resume_route_redisplay () override;

	/* the view's own undo and the saved views */
	ViewHistory& view_history () const override { return *_view_history; }

	/* the session's visible extent; start above end without a session */
	std::pair<SORREL::samplepos_t, SORREL::samplepos_t> session_gui_extents (bool use_extra = true) const override;

	double horizontal_position () const;
	void set_horizontal_position (double pixels);

	/* the timeline position under the pointer; false when it is not over
	 * the canvas */
	bool mouse_sample (SORREL::samplepos_t&) const override;

	void set_snapped_cursor_position (SORREL::samplepos_t);
	SORREL::samplepos_t playhead_cursor_sample () const;

	/* the timeline canvas, its groups and its window's events */
	TrackCanvas& canvas () const { return *_canvas; }
	SorrelCanvas::GtkCanvasViewport* get_track_canvas () const;
	bool dragging_playhead () const override;
	/* the playhead's screen update, the transport's moves and the jog */
	PlayheadTracker& playhead_tracker () const { return *_playhead_tracker; }
	SorrelCanvas::GtkCanvas* track_canvas () const;
	SorrelCanvas::ScrollGroup* get_hscroll_group () const;
	SorrelCanvas::ScrollGroup* get_hvscroll_group () const;
	SorrelCanvas::ScrollGroup* get_cursor_scroll_group () const;
	SorrelCanvas::Container* get_trackview_group () const;
	SorrelCanvas::Container* get_drag_motion_group () const;
	MouseCursors* cursors () const { return _cursors.get (); }
	EditorSummary* summary () const { return _summary.get (); }
	/* the notebook of lists beside the canvas */
	EditorSidePanel& side_panel () const override { return *_side_panel; }
	EditorGroupTabs* editor_group_tabs () const { return _group_tabs.get (); }
	/* the row above the canvas */
	EditorToolbar& toolbar () const override { return *_toolbar; }
	VerboseCursor* verbose_cursor () const;
	void show_verbose_text (std::string const&, double xoffset, double yoffset);
	void hide_verbose_text ();
	bool within_track_canvas () const override;
	EditorCursor* playhead_cursor () const { return _playhead_cursor.get (); }
	EditorCursor* snapped_cursor () const { return _snapped_cursor.get (); }

	/* the view's changes, queued for the idle handler */
	VisualChangeQueue& visual_changes () const { return *_visual_changes; }

	/* selection: editor_selection.cc */
	Selection& get_selection () const override { return *_selection; }
	Selection& get_cut_buffer () const override { return *_cut_buffer; }
	TrackViewList const& get_track_views () const override { return _track_views; }
	/* a lane joins the editor's list, and leaves it when it goes */
	void add_time_axis_view (TimeAxisView*);

	/* the lanes of the session's tracks and busses: editor_lanes.cc */
	EditorLanes& lanes () const { return *_lanes; }
	RouteTimeAxisView* rtav_from_route (boost::shared_ptr<SORREL::Route>) const override;
	void foreach_time_axis_view (sigc::slot<void, TimeAxisView&>);
	void hide_track_in_display (TimeAxisView*, bool apply_to_selection = false) override;
	void show_track_in_display (TimeAxisView*, bool move_into_view = false);
	/* the top-level lanes' heights together, as last laid out */
	double full_canvas_height () const override { return _full_canvas_height; }
	TrackViewList axis_views_from_routes (boost::shared_ptr<SORREL::RouteList>) const override;
	AxisView* axis_view_by_stripable (boost::shared_ptr<SORREL::Stripable>) const override;
	AxisView* axis_view_by_control (boost::shared_ptr<SORREL::AutomationControl>) const;
	StripableTimeAxisView* get_stripable_time_axis_by_id (Kiln::ID const&) const override;
	/* the region views the editor knows and the region lookups
	 * (region_view_index.h); these forward there */
	RegionViewIndex& region_views () const { return *_region_views; }
	void get_regionviews_by_id (Kiln::ID const&, RegionSelection&) const override;
	void get_per_region_note_selection (
		std::list<std::pair<Kiln::ID, std::set<boost::shared_ptr<Tessera::Note<Horolog::Beats>>>>>&)
		const override;
	void region_view_added (RegionView*);
	void get_regions_at (RegionSelection&, SORREL::samplepos_t, TrackViewList const&) const override;
	void get_regions_after (RegionSelection&, SORREL::samplepos_t, TrackViewList const&) const override;
	RegionSelection get_regions_from_selection_and_mouse (SORREL::samplepos_t) const;
	RegionSelection
	get_regions_from_selection_and_edit_point (Editing::EditIgnoreOption = Editing::EDIT_IGNORE_NONE,
						   bool from_context_menu = false,
						   bool from_outside_canvas = false) override;
	/* the lanes show the time selection where they are selected */
	void time_selection_changed ();
	void set_mouse_mode (Editing::MouseMode, bool force = false) override;
	void set_selected_track (TimeAxisView&, Selection::Operation op = Selection::Set,
				 bool no_remove = false) override;
	void set_selection (std::list<Selectable*>, Selection::Operation);
	bool extend_selection_to_track (TimeAxisView&) override;
	void begin_reversible_command (std::string const& name) override;
	void commit_reversible_command () override;
	void abort_reversible_command () override;
	void begin_reversible_selection_op (std::string const& name) override;
	void commit_reversible_selection_op () override;
	void undo_selection_op ();
	void redo_selection_op ();
	/* the undo brackets, the selection's history and the undo actions */
	EditorHistory& edit_history () const { return *_edit_history; }
	/* selects the regions that a saved selection named before their views existed */
	void select_pending_regions ();

	/* the time bars and rulers: time_bars.h; their layout, the editor's
	 * part in it and the grid: editor_rulers.cc; the rulers' marks:
	 * ops/ruler_marks.h; their commands: ops/rulers.h */
	TimeBars& time_bars () const override { return *_time_bars; }
	/* editor_actions_rulers.cc */
	void register_ruler_actions ();
	void update_ruler_visibility () override;
	/* the grid and the snap settings: editor_grid.h; these forward there */
	EditorGrid& grid () const override { return *_grid; }
	void update_grid ();
	void set_grid_to (Editing::GridType);
	Editing::GridType grid_type () const;
	bool grid_musical () const override;
	/* what the editor core calls: a session set or going, the view moved */
	void rulers_session_set ();
	void rulers_session_gone ();
	void rulers_follow_view (bool zoomed, bool only_vertical);
	/* the time bars' connection to the tempo map: the bars:beats ruler,
	 * the tempo marks and the grid follow it */
	void tempo_map_changed (Kiln::PropertyChange const&);

	/* the loop and punch ranges and the other range commands:
	 * ops/ranges.h; these forward there */
	void set_loop_range (SORREL::samplepos_t start, SORREL::samplepos_t end, std::string const& cmd) override;
	void set_punch_range (SORREL::samplepos_t start, SORREL::samplepos_t end, std::string const& cmd) override;

	/* saved state, own window and title: editor_state.cc; the GUI lock:
	 * ops/gui_lock.h; step entry: ops/step_entry.h */
	Gtk::Window* use_own_window (bool and_fill_it);
	void update_title ();
	void session_state_saved (std::string const&);
	/* every event of the editor's own window: activity for the GUI lock */
	bool generic_event_handler (GdkEvent*);
	GuiLock& gui_lock () { return _gui_lock; }
	StepEntryPoll& step_entry () { return _step_entry; }

	/* the scroll buttons, the control surfaces and the lane-header area's
	 * scrolling (scroll_controls.h) */
	ScrollControls& scroll_controls () const { return *_scroll_controls; }

	/* snapping: ops/snap.h; these forward there */
	void snap_to (SORREL::MusicSample&, SORREL::RoundMode direction = SORREL::RoundNearest,
		      SORREL::SnapPref pref = SORREL::SnapToAny_Visual, bool ensure_snap = false) override;
	void snap_to_with_modifier (SORREL::MusicSample&, GdkEvent const*,
				    SORREL::RoundMode direction = SORREL::RoundNearest,
				    SORREL::SnapPref pref = SORREL::SnapToAny_Visual);
	SORREL::MusicSample snap_to_grid (SORREL::MusicSample, SORREL::RoundMode, SORREL::SnapPref) override;
	SORREL::samplecnt_t get_paste_offset (SORREL::samplepos_t pos, uint32_t paste_count,
					      SORREL::samplecnt_t duration);
	SORREL::samplecnt_t get_nudge_distance (SORREL::samplepos_t pos, SORREL::samplecnt_t& next);
	/* region starts, ends and sync points of the lanes' playlists, ascending:
	 * editor_actions_snap.cc */
	void build_region_boundary_cache () override;
	void mark_region_boundary_cache_dirty () override;

	/* grid type and snap mode: editor_actions_snap.cc; their commands:
	 * ops/grid.h */
	Editing::SnapMode snap_mode () const;
	void set_snap_mode (Editing::SnapMode);
	int32_t get_grid_beat_divisions (SORREL::samplepos_t);
	int32_t get_grid_music_divisions (uint32_t modifier_state);
	Horolog::Beats get_grid_type_as_beats (bool& success, SORREL::samplepos_t);
	/* after the grid type, snap mode, edit point or edit mode changed */
	sigc::signal<void> EditSettingsChanged;

	/* playhead following (playhead_follow.h), which these forward to; the
	 * commands: ops/follow.h, where the toggles forward */
	PlayheadFollow& playhead_follow () const { return *_playhead_follow; }
	void set_follow_playhead (bool yn, bool catch_up = true) override;
	void toggle_follow_playhead ();
	void set_stationary_playhead (bool yn) override;
	void toggle_stationary_playhead ();

	/* edit point and edit mode: editor_edit_settings.cc; the toolbar's
	 * widgets: editor_toolbar.h; their commands: ops/toolbar.h */
	Editing::EditPoint edit_point () const override { return _edit_point; }
	void set_edit_point_preference (Editing::EditPoint, bool force = false) override;
	void setup_tooltips ();
	/* forwards to ops/toolbar.h */
	void trigger_script (int n);

	/* visual state and lane heights */
	void add_to_idle_resize (TimeAxisView*, int32_t delta);
	/* the canvas height below the time bars */
	double trackviews_height () const override;
	/* markers: location markers and their menus, tempo and meter markers
	 * and curves (marker_display.h); the commands behind the menus:
	 * ops/marker_commands.h */
	MarkerDisplay& markers () const override { return *_markers; }
	void update_loop_range_view ();
	void update_punch_range_view ();
	SorrelMarker* find_marker_from_location_id (Kiln::ID const&, bool is_start) const override;
	SORREL::Location* find_location_from_marker (SorrelMarker*, bool& is_start) const override;
	SorrelCanvas::Container* marker_bar_group (ItemType) const;
	sigc::trackable& lifetime () override { return *this; }
	void mouse_add_new_marker (SORREL::samplepos_t where, bool is_cd = false) override;
	/* in time-bar units, 2 to 8 */
	void set_video_timeline_height (int);
	bool is_video_timeline_locked () const;
	void toggle_video_timeline_locked ();
	/* the video lane, made with the canvas */
	VideoTimeLine* video_timeline () const override { return _video_timeline.get (); }

	void mouse_add_new_tempo_event (SORREL::samplepos_t where) override;
	void mouse_add_new_meter_event (SORREL::samplepos_t where) override;
	void edit_tempo_section (SORREL::TempoSection*) override;
	void edit_meter_section (SORREL::MeterSection*) override;

	/* drags and autoscroll: editor_drag*.cc, autoscroll.h */
	DragManager* drags () const override { return _drags.get (); }
	void start_midi_selection_drag (MidiRegionView*, GdkEvent*, bool vertical) override;
	bool drag_active () const;
	bool preview_video_drag_active () const;
	/* the timeline position of an event on the canvas, with its canvas
	 * coordinates (the timeline's pixels, unscrolled) */
	SORREL::samplepos_t canvas_event_sample (GdkEvent const*, double* pcx = 0, double* pcy = 0) const override;
	/* where the lane area starts, in canvas coordinates */
	double trackview_group_canvas_y () const override;
	/* the lane at y and the layer at y in it; y in the lane area, or in
	 * the canvas when not trackview_relative */
	std::pair<TimeAxisView*, double> trackview_by_y_position (double y,
								  bool trackview_relative = true) const override;
	Autoscroll& autoscroll () const { return *_autoscroll; }
	void maybe_autoscroll (bool allow_horiz, bool allow_vert, bool from_headers) override;
	void stop_canvas_autoscroll () override;
	bool autoscroll_active () const override;
	bool scroll_up_one_track (bool skip_child_views = false) override;
	bool scroll_down_one_track (bool skip_child_views = false) override;
	/* playlists a running drag froze */
	std::set<boost::shared_ptr<SORREL::Playlist>> motion_frozen_playlists;

	/* click selection and equivalent regions (selection_rules.h); these
	 * forward there */
	SelectionRules& selection_rules () const { return *_selection_rules; }
	void deselect_all () override;
	void mapover_tracks (sigc::slot<void, RouteTimeAxisView&, uint32_t>, TimeAxisView* basis,
			     GroupShares) const override;
	void select_all_within (SORREL::samplepos_t start, SORREL::samplepos_t end, double top, double bottom,
				TrackViewList const&, Selection::Operation, bool preserve_if_selected) override;

	bool get_edit_op_range (SORREL::samplepos_t& start, SORREL::samplepos_t& end) const override;

	/* canvas events, mouse modes, the canvas cursor and scrolling:
	 * editor_canvas.cc, editor_mouse.cc, editor_bindings.cc; the items'
	 * events come in through the handler (editor_canvas_events.h) */
	CanvasEventHandler& canvas_events () override;
	bool track_canvas_scroll (GdkEventScroll*);
	/* the press dispatch and what the pointer is over and a press was
	 * on (pointer_dispatch.h) */
	PointerDispatch& pointer () const override { return *_pointer; }
	void cancel_selection ();
	void cancel_time_selection ();

	/* a window event's timeline position */
	SORREL::samplepos_t window_event_sample (GdkEvent const*, double* px = 0, double* py = 0) const override;
	/* as mouse_sample, telling whether the pointer is over the canvas
	 * window itself rather than something on top of it */
	bool mouse_sample (SORREL::samplepos_t&, bool& in_track_canvas) const;

	Editing::MouseMode effective_mouse_mode () const override;
	bool get_smart_mode () const override;
	/* to the next or previous of the mouse modes, wrapping round */
	void step_mouse_mode (bool next);

	/* the canvas's pointer shape is the top of a stack of cursor
	 * contexts; the index of the entry made (canvas_cursor.h) */
	CanvasCursor& canvas_cursor () const { return *_canvas_cursor; }
	size_t push_canvas_cursor (Gdk::Cursor*) override;
	boost::shared_ptr<CursorContext> busy_cursor () override;
	void pop_canvas_cursor () override;
	void set_canvas_cursor (Gdk::Cursor*) override;
	Gdk::Cursor* get_canvas_cursor () const override;
	size_t cursor_stack_size () const override;
	void set_cursor_stack_entry (size_t, Gdk::Cursor*) override;

	/* the mouse-button bindings, "editor-mouse" */
	Guikit::Bindings* button_bindings () const { return _button_bindings.get (); }

	/* the edit point (editor_edit_point.cc); the nudges, playhead to the
	 * grid, keyboard ranges and lane sets: ops/edit_point.h, which these
	 * overrides hand over to */
	SORREL::samplepos_t get_preferred_edit_position (Editing::EditIgnoreOption = Editing::EDIT_IGNORE_NONE,
							 bool from_context_menu = false,
							 bool from_outside_canvas = false) override;
	/* the selected regions, else the one under the pointer */
	RegionSelection get_regions_from_selection_and_entered () const override;
	void nudge_forward (bool next, bool force_playhead) override;
	void nudge_backward (bool next, bool force_playhead) override;
	void playhead_forward_to_grid () override;
	void playhead_backward_to_grid () override;
	void keyboard_selection_begin (Editing::EditIgnoreOption) override;
	void keyboard_selection_finish (bool, Editing::EditIgnoreOption) override;
	void select_all_visible_lanes () override;
	void select_all_tracks () override;
	/* appends the lanes whose top lies above the bottom of the visible
	 * canvas, those scrolled above it included */
	void get_onscreen_tracks (TrackViewList&) const override;
	void invert_selection () override;
	/* import and export: ops/import.h and ops/export.h, which the
	 * overrides hand over to (editor_import_export.cc) */
	void external_audio_dialog () override;
	void export_audio () override;
	void stem_export () override;
	void cleanup_regions () override;
	EditorCommands& public_editor () override { return *this; }
	/* the windows made on first use and kept, the playlist selector and
	 * the records of the import and the freeze under way */
	EditorDialogs& dialogs () const override { return *_dialogs; }
	/* the track selection and region selection changed */
	void track_selection_changed ();
	/* MIDI input following the selection: the notices it reacts to
	 * (editor_midi_follow.cc); the following itself: ops/midi_follow.h */
	void connect_midi_selection_follow ();
	void region_selection_changed ();
	/* those of the lanes in the editor's order: each lane, then its
	 * automation lanes by parameter */
	std::vector<TimeAxisView*> lanes_in_editor_order (TrackViewList const&) const override;
	ClipboardState& clipboard () override { return *_clipboard; }

	/* meters: the editor mixer strip and the lanes' meters (editor_mixer.h) */
	EditorMixer& mixer () const { return *_mixer; }
	void ensure_all_elements_drawn ();

	/* editor_actions_edit.cc */
	void register_time_shift_actions ();

private:
	/* gone after the lanes and the canvas items: they ask for the mode
	 * until they go */
	std::unique_ptr<MouseModes> _mouse_modes;
	/* it packs the strip into the content box and lays the canvas out anew */
	friend class EditorMixer;
	friend class PlayheadTracker;
	std::unique_ptr<EditorMixer> _mixer;

	/* saved state, window, lock, step entry and navigation */
	static void ensure_gui_thread (char const* what);
	void connect_session_state (SORREL::Session&);
	GuiLock _gui_lock;
	StepEntryPoll _step_entry;
	std::unique_ptr<ScrollControls> _scroll_controls;

	/* selection */
	std::unique_ptr<Selection> _selection;
	std::unique_ptr<Selection> _cut_buffer;
	std::unique_ptr<EditorHistory> _edit_history;
	TrackViewList _track_views;
	std::unique_ptr<RegionViewIndex> _region_views;
	std::unique_ptr<SelectionRules> _selection_rules;
	void undo (uint32_t n = 1) override;
	void redo (uint32_t n = 1) override;
	Kiln::ScopedConnectionList _selection_connections;
	void setup_selection ();
	void drop_selection ();
	void timeaxisview_deleted (TimeAxisView*);

	/* lanes */
	/* the vertical scroll range from the lanes' height and the canvas's */
	void reset_vertical_range ();
	/* the drop zone below the last lane at height, and the header column
	 * as high as the lanes, or the canvas when they end above its foot */
	void reset_controls_layout_height (double height) override;
	Kiln::ScopedConnectionList _session_connections;
	/* it builds and lays out the lanes of _track_views */
	friend class EditorLanes;
	std::unique_ptr<EditorLanes> _lanes;
	Gtk::HBox* _controls_hbox = nullptr;
	void presentation_info_changed (Kiln::PropertyChange const&);
	/* track and bus commands: their actions follow the selected lanes */
	void sensitize_selection_actions ();
	void restore_selection (XMLNode const& editor_node);

	/* view state and settings */
	bool _constructed;
	bool _have_idled;
	std::unique_ptr<ViewHistory> _view_history;
	/* while set_state runs: no instant saves */
	bool _restoring_state;
	std::unique_ptr<PlayheadFollow> _playhead_follow;
	bool _maximised;
	SORREL::samplepos_t _leftmost_sample;
	int64_t _samples_per_pixel;
	std::unique_ptr<ZoomFocusSetting> _zoom_focus_setting;
	Editing::EditPoint _edit_point;

	/* side panel and panes */
	std::unique_ptr<EditorSidePanel> _side_panel;
	SorrelWidgets::HPane _edit_pane;
	SorrelWidgets::VPane _editor_summary_pane;

	/* window containers */
	Gtk::HBox _content_hbox;
	Gtk::VBox _toplevel_vbox;

	/* canvas and cursors */
	std::unique_ptr<TrackCanvas> _canvas;
	std::unique_ptr<CanvasCursor> _canvas_cursor;
	std::unique_ptr<MouseCursors> _cursors;
	std::unique_ptr<EditorSummary> _summary;
	std::unique_ptr<EditorGroupTabs> _group_tabs;

	/* toolbar */
	std::unique_ptr<EditorToolbar> _toolbar;

	/* playhead */
	std::unique_ptr<EditorCursor> _playhead_cursor;
	std::unique_ptr<EditorCursor> _snapped_cursor;
	std::unique_ptr<PlayheadTracker> _playhead_tracker;
	sigc::connection _first_idle_connection;

	/* scrolling and zoom */
	Gtk::Adjustment _vertical_adjustment;
	Gtk::Adjustment _horizontal_adjustment;
	Gtk::Adjustment _controls_hadjustment;
	Gtk::Layout _controls_layout;
	Gtk::VBox _edit_controls_vbox;
	Gtk::Table _edit_packer;
	Gtk::HBox _summary_hbox;
	double _full_canvas_height;
	std::unique_ptr<VisualChangeQueue> _visual_changes;

	/* time rulers and grid */
	std::unique_ptr<TimeBars> _time_bars;
	std::unique_ptr<EditorGrid> _grid;

	/* markers, their menus, tempo and meter display */
	std::unique_ptr<MarkerDisplay> _markers;
	std::unique_ptr<VideoTimeLine> _video_timeline;

	/* where the canvas items' events come in: it records what they were
	 * on in the press dispatch and goes to it */
	std::unique_ptr<EditorCanvasEvents> _canvas_events;

	/* drags and autoscroll */
	std::unique_ptr<DragManager> _drags;
	std::unique_ptr<Autoscroll> _autoscroll;
	/* it moves the view at once, not on idle (visual_changer), and
	 * measures the lane headers */
	friend class Autoscroll;

	std::unique_ptr<PointerDispatch> _pointer;

	/* member widgets leave the containers that hold them before they go */
	void unparent_member_widgets ();
	void ui_parameter_changed (std::string const&);
	void load_bindings ();
	void initialize_canvas ();
	void color_handler ();

	/* carries out a change the queue hands over */
	void visual_changer (VisualChange const&);
	void on_samples_per_pixel_changed ();

	/* the mouse-button bindings and the signal hookups */
	std::unique_ptr<Guikit::Bindings> _button_bindings;
	Kiln::ScopedConnectionList _hookup_connections;
	void register_mouse_mode_actions ();
	void setup_signal_hookups ();
	void setup_button_bindings ();
	/* snapping, grid, following and the toolbar */
	void snap_session_set ();
	/* editor_actions_snap.cc */
	void register_snap_actions ();
	void edit_mode_parameter_changed (std::string const&);
	bool snap_mode_button_press (GdkEventButton*);
	/* lanes: what trim and move commands act on */
	boost::weak_ptr<SORREL::Trimmable> _trimmable;
	boost::weak_ptr<SORREL::Movable> _movable;
	bool _region_list_cleaning = false;
	sigc::connection _region_selection_change_connection;
	std::unique_ptr<RegionActions> _region_actions;
	std::unique_ptr<FadeImages> _fade_images;
	std::unique_ptr<LaneHeights> _lane_heights;

	/* lanes: construction members and interface operations */
	void connect_selection_signals ();
	std::unique_ptr<EditorDialogs> _dialogs;
	Gtk::Menu _context_menu;
	bool _polarity_optimizer_available = false;
	/* a second request for it stops its audition */
	boost::shared_ptr<SORREL::Region> _last_audition_region;

	/* set around lane selections that must not scroll the view */
	bool _track_selection_change_without_scroll = false;
	void hide_what_is_off ();
	void set_summary ();
	void set_group_tabs ();
	std::unique_ptr<EditorContextMenus> _context_menus;
	/* set while the toggles are given a state: nothing written back */
	bool _toggles_follow_config = false;
	std::unique_ptr<ClipboardState> _clipboard;

public:
	void show_playlist_selector (RouteUI*) override;
	SorrelDialog* new_region_editor (RegionView&) override;
	void maybe_locate_with_edit_preroll (SORREL::samplepos_t) override;
	/* the first shown lane at the top of the view */
	void select_topmost_track ();
	bool track_selection_change_without_scroll () const override { return _track_selection_change_without_scroll; }
	bool& track_selection_change_without_scroll_flag () override { return _track_selection_change_without_scroll; }
	TimeAxisView* time_axis_view_from_stripable (boost::shared_ptr<SORREL::Stripable>) const override;
	RegionView* regionview_from_region (boost::shared_ptr<SORREL::Region>) const override;
	void show_window () override;
	/* the menu of the note whose canvas item that is */
	void popup_note_context_menu (SorrelCanvas::Item*, GdkEvent*);
	EditorContextMenus& context_menus () const { return *_context_menus; }
	/* the range menu offers polarity optimizing only where the engine can */
	bool polarity_optimizer_available () const { return _polarity_optimizer_available; }
	Gtk::Widget* group_tabs () const;
	/* removing the selected lanes' routes: ops/track_removal.h */
	void remove_tracks () override;
};
