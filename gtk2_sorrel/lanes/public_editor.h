/* PublicEditor: what the rest of the program knows of the editor, the one
 * way to reach it. It is a tabbable view with a session. GUI thread only.
 */
#pragma once

#include <list>
#include <set>
#include <stdint.h>
#include <string>

#include <glib.h>
#include <utility>

#include <glibmm/refptr.h>
#include <sigc++/signal.h>

#include "controls/tabbable.h"
#include "kiln/signals.h"
#include "sorrel/session_handle.h"
#include "sorrel/types.h"

#include "horolog/beats.h"

#include "config/editing.h"
#include "lanes/axis_view.h"
#include "lanes/selection.h"

namespace Kiln {
class ID;
}
namespace Tessera {
template <typename Time>
class Note;
}
namespace SORREL {
class Location;
class Playlist;
class Region;
class Stripable;
class Trimmable;
class Movable;
struct PluginInfo;
class MeterSection;
class TempoSection;
} // namespace SORREL

namespace Gdk {
class Cursor;
}
namespace Gtk {
class ActionGroup;
}
namespace Guikit {
class Bindings;
}
namespace SorrelCanvas {
class Container;
class GtkCanvasViewport;
class Item;
class ScrollGroup;
} // namespace SorrelCanvas

class MeterMarker;
class MouseCursors;
class DragManager;
class SorrelMarker;
class TempoCurve;
class TempoMarker;
class RouteTimeAxisView;
class RouteUI;
class SorrelDialog;
class TimeAxisView;
class VerboseCursor;
struct SelectionRect;

class RegionView;
class StripableTimeAxisView;
class AudioRegionView;
class AutomationLine;
class AutomationTimeAxisView;
class CanvasEventHandler;
class ControlPoint;
class MidiRegionView;
class MixerStrip;
class MeterMarker;
class SorrelMarker;
class TempoCurve;
class TempoMarker;

class PublicEditor : public SorrelWidgets::Tabbable, public SORREL::SessionHandlePtr, public AxisViewProvider
{
public:
	/* the contents are the editor's; only the reference is kept */
	explicit PublicEditor (Gtk::Widget& contents);
	virtual ~PublicEditor ();

	static PublicEditor* instance () { return _instance; }

	/* the pointer left the track canvas */
	static sigc::signal<void> DropDownKeys;

	static int const window_border_width = 12;
	static int const container_border_width = 12;
	static int const vertical_spacing = 6;
	static int const horizontal_spacing = 6;

	/* after every change of the zoom has been applied */
	sigc::signal<void> SamplesPerPixelChanged;
	sigc::signal<void> EditorRealized;
	/* what the transport clocks show while the playhead is dragged */
	sigc::signal<void, long long> TransportClocksUpdate;
	Glib::RefPtr<Gtk::ActionGroup> editor_action_group;
	Glib::RefPtr<Gtk::ActionGroup> editor_menu_action_group;
	Glib::RefPtr<Gtk::ActionGroup> region_action_group;
	Kiln::Signal0<void> GridTypeChanged;
	Kiln::Signal0<void> MouseModeSwitched;
	/* not owned */
	Guikit::Bindings* key_bindings;
	/* live RedisplaySuspension guards; atomic */
	int redisplay_suspend_count;

	/* a newly allocated node the caller adopts */
	virtual XMLNode& get_state () = 0;
	virtual int set_state (XMLNode const&, int version) = 0;

	/* start-up and session */
	virtual bool have_idled () const = 0;
	virtual void first_idle () = 0;
	virtual void setup_tooltips () = 0;
	virtual void set_session (SORREL::Session*) = 0;

	/* snapping and grid */
	virtual void set_grid_to (Editing::GridType) = 0;
	virtual Editing::GridType grid_type () const = 0;
	virtual Editing::SnapMode snap_mode () const = 0;
	virtual void set_snap_mode (Editing::SnapMode) = 0;
	/* to markers, region edges and the grid as the settings say; off
	 * snaps nothing unless ensure_snap. The division becomes 0. */
	virtual void snap_to (SORREL::MusicSample&, SORREL::RoundMode direction = SORREL::RoundNearest,
			      SORREL::SnapPref pref = SORREL::SnapToAny_Visual, bool ensure_snap = false) = 0;

	/* n steps of the session's history, none while recording */
	virtual void undo (uint32_t n = 1) = 0;
	virtual void redo (uint32_t n = 1) = 0;

	virtual void set_mouse_mode (Editing::MouseMode, bool force = false) = 0;
	/* to the next or previous of the mouse modes, wrapping round */
	virtual void step_mouse_mode (bool next) = 0;
	virtual Editing::MouseMode current_mouse_mode () const = 0;
	/* editing inside regions: the draw and content modes */
	virtual bool internal_editing () const = 0;

	/* audition, import and regions from the selection */
	/* a second request for the region being heard stops it */
	virtual void consider_auditioning (boost::shared_ptr<SORREL::Region>) = 0;
	/* existing audio files into the session; a message without one */
	virtual void external_audio_dialog () = 0;
	virtual void session_import_dialog () = 0;
	/* each one undo step; nothing without a time selection */
	virtual void new_region_from_selection () = 0;
	virtual void separate_region_from_selection () = 0;
	/* the transport commands the editor carries out from the playhead */
	virtual void transition_to_rolling (bool forwards) = 0;

	virtual SORREL::samplepos_t pixel_to_sample (double) const = 0;
	virtual SORREL::samplepos_t playhead_cursor_sample () const = 0;
	virtual double sample_to_pixel (SORREL::samplepos_t) const = 0;
	virtual double sample_to_pixel_unrounded (SORREL::samplepos_t) const = 0;

	/* the selection and the cut buffer, both for the editor's life */
	virtual Selection& get_selection () const = 0;
	/* the selected regions' span, else the time selection's */
	virtual bool get_selection_extents (SORREL::samplepos_t& start, SORREL::samplepos_t& end) const = 0;
	virtual Selection& get_cut_buffer () const = 0;
	/* nothing for an empty list */
	virtual void set_selection (std::list<Selectable*>, Selection::Operation) = 0;
	/* false when the lane is selected already */
	virtual bool extend_selection_to_track (TimeAxisView&) = 0;

	/* the selected tracks (else those of the selected regions) soloed;
	 * with a time range and restart, that range is played */
	virtual void play_solo_selection (bool restart) = 0;
	/* plays the selection's extent as one range */
	virtual void play_selection () = 0;
	/* with "follow-edits" on and a selection: its range with pre- and
	 * post-roll; otherwise from the playhead after the pre-roll,
	 * returning there; record after the pre-roll or a count-in */
	virtual void play_with_preroll () = 0;
	virtual void rec_with_preroll () = 0;
	virtual void rec_with_count_in () = 0;
	/* when stopped with "follow-edits" on: to the position less the pre-roll */
	virtual void maybe_locate_with_edit_preroll (SORREL::samplepos_t) = 0;

	/* locates to the nth mark in position order, from 0; none for a
	 * number out of range */
	virtual void goto_nth_marker (int nth) = 0;
	/* runs action script n (from 0) */
	virtual void trigger_script (int n) = 0;
	virtual void add_location_from_playhead_cursor () = 0;
	virtual void remove_location_at_playhead_cursor () = 0;
	virtual void update_grid () = 0;

	/* removes the selected lanes' tracks, busses and VCAs, once the user
	 * agrees, from an idle callback */
	virtual void remove_tracks () = 0;
	/* the session's loop or punch range, made the first time; one undo step named cmd */
	virtual void set_loop_range (SORREL::samplepos_t start, SORREL::samplepos_t end, std::string const& cmd) = 0;
	virtual void set_punch_range (SORREL::samplepos_t start, SORREL::samplepos_t end, std::string const& cmd) = 0;
	virtual void jump_forward_to_mark () = 0;
	virtual void jump_backward_to_mark () = 0;
	virtual void set_session_start_from_playhead () = 0;
	virtual void set_session_end_from_playhead () = 0;
	virtual void toggle_location_at_playhead_cursor () = 0;
	/* the selected regions, else the selected markers, else the playhead by
	 * the nudge clock's distance; each region or marker nudge one undo step */
	virtual void nudge_forward (bool next, bool force_playhead) = 0;
	virtual void nudge_backward (bool next, bool force_playhead) = 0;
	virtual void playhead_forward_to_grid () = 0;
	virtual void playhead_backward_to_grid () = 0;

	virtual void keyboard_selection_begin (Editing::EditIgnoreOption) = 0;
	virtual void keyboard_selection_finish (bool, Editing::EditIgnoreOption) = 0;
	virtual void set_punch_start_from_edit_point () = 0;
	virtual void set_punch_end_from_edit_point () = 0;
	virtual void set_loop_start_from_edit_point () = 0;
	virtual void set_loop_end_from_edit_point () = 0;
	virtual Editing::MouseMode effective_mouse_mode () const = 0;

	/* files into the session at pos, which moves on past them: copied
	 * (import) or played where they are (embed) */
	virtual void do_import (std::vector<std::string> paths, Editing::ImportDisposition, Editing::ImportMode,
				SORREL::SrcQuality, SORREL::MidiTrackNameSource, SORREL::MidiTempoMapDisposition,
				SORREL::samplepos_t& pos, boost::shared_ptr<SORREL::PluginInfo> instrument) = 0;
	virtual void do_embed (std::vector<std::string> paths, Editing::ImportDisposition, Editing::ImportMode,
			       SORREL::samplepos_t& pos, boost::shared_ptr<SORREL::PluginInfo> instrument) = 0;
	/* the session range to one file from the master outputs, or one file
	 * per track, each to a place the user picks */
	virtual void export_audio () = 0;
	virtual void stem_export () = 0;
	virtual void export_selection () = 0;
	virtual void export_range () = 0;
	virtual void register_actions () = 0;

	virtual void set_zoom_focus (Editing::ZoomFocus) = 0;
	virtual Editing::ZoomFocus get_zoom_focus () const = 0;
	virtual int64_t get_current_zoom () const = 0;
	/* zoom and scroll requests, carried out together on idle */
	virtual void reset_zoom (int64_t samples_per_pixel) = 0;
	/* the chooser of a track's playlist among the session's, shown for that lane */
	virtual void show_playlist_selector (RouteUI*) = 0;
	/* a new window of the view's region's properties; the view owns it */
	virtual SorrelDialog* new_region_editor (RegionView&) = 0;
	/* into the current undo step */
	virtual void clear_playlist (boost::shared_ptr<SORREL::Playlist>) = 0;
	/* the lane and those its group selects with it, one undo step each call */
	virtual void new_playlists (TimeAxisView*) = 0;
	virtual void copy_playlists (TimeAxisView*) = 0;
	virtual void clear_playlists (TimeAxisView*) = 0;

	virtual void select_all_visible_lanes () = 0;
	virtual void select_all_tracks () = 0;
	virtual void deselect_all () = 0;
	virtual void invert_selection () = 0;
	/* each one selection step of its own */
	virtual void set_selected_track (TimeAxisView&, Selection::Operation op = Selection::Set,
					 bool no_remove = false) = 0;
	virtual void set_selected_mixer_strip (TimeAxisView&) = 0;
	virtual void hide_track_in_display (TimeAxisView*, bool apply_to_selection = false) = 0;
	virtual void show_track_in_display (TimeAxisView*, bool move_into_view = false) = 0;

	/* playhead following */
	virtual void set_stationary_playhead (bool yn) = 0;
	virtual void toggle_stationary_playhead () = 0;
	virtual bool stationary_playhead () const = 0;
	virtual void set_follow_playhead (bool yn, bool catch_up = true) = 0;
	virtual void toggle_follow_playhead () = 0;
	virtual bool follow_playhead () const = 0;
	/* while the user moves the playhead the clocks hold still */
	virtual bool dragging_playhead () const = 0;
	virtual SORREL::samplepos_t leftmost_sample () const = 0;
	virtual SORREL::samplecnt_t current_page_samples () const = 0;
	virtual double visible_canvas_height () const = 0;
	virtual void horolog_zoom_step (bool zoom_out) = 0;
	virtual void ensure_time_axis_view_is_visible (TimeAxisView const&, bool at_top) = 0;
	virtual void override_visible_track_count () = 0;
	/* by 60 pixels, never past either end */
	virtual void scroll_tracks_down_line () = 0;
	virtual void scroll_tracks_up_line () = 0;
	virtual bool scroll_down_one_track (bool skip_child_views = false) = 0;
	virtual bool scroll_up_one_track (bool skip_child_views = false) = 0;
	/* the first shown lane at the top of the view */
	virtual void select_topmost_track () = 0;

	/* the whole-file regions no playlist uses go, after one question */
	virtual void cleanup_regions () = 0;
	/* around the session's clean-up of unused sources */
	virtual void prepare_for_cleanup () = 0;
	virtual void finish_cleanup () = 0;
	virtual void reset_x_origin (SORREL::samplepos_t) = 0;
	virtual double get_y_origin () const = 0;
	virtual void reset_y_origin (double) = 0;
	/* 0 fits every lane, a negative count keeps the heights */
	virtual void set_visible_track_count (int) = 0;
	virtual void fit_selection () = 0;
	virtual void remove_last_capture () = 0;
	/* the editor's window full screen, and back */
	virtual void maximise_editing_space () = 0;
	virtual void restore_editing_space () = 0;

	/* where an edit acts by the edit-point setting: the playhead, the
	 * first selected marker or the snapped pointer (0 when it is not over
	 * the canvas); a marker under the pointer wins */
	virtual SORREL::samplepos_t get_preferred_edit_position (Editing::EditIgnoreOption = Editing::EDIT_IGNORE_NONE,
								 bool from_context_menu = false,
								 bool from_outside_canvas = false) = 0;
	virtual void toggle_meter_updating () = 0;
	/* "split", one undo step */
	virtual void split_regions_at (SORREL::MusicSample, RegionSelection&) = 0;
	/* into pieces at each position; asks first for more than 20 when it may */
	virtual void split_region_at_points (boost::shared_ptr<SORREL::Region>, std::list<SORREL::samplepos_t>&,
					     bool can_ferret, bool select_new = false) = 0;
	/* a new mark there, named as the user chooses, one undo step */
	virtual void mouse_add_new_marker (SORREL::samplepos_t where, bool is_cd = false) = 0;
	virtual void foreach_time_axis_view (sigc::slot<void, TimeAxisView&>) = 0;
	/* a lane's height change of delta pixels, with the selected lanes
	 * when it is one of them, on idle */
	virtual void add_to_idle_resize (TimeAxisView*, int32_t delta) = 0;

	/* the nudge clock's distance at pos; next is one sample more */
	virtual SORREL::samplecnt_t get_nudge_distance (SORREL::samplepos_t pos, SORREL::samplecnt_t& next) = 0;
	/* how far the nth paste of that duration goes, snapped */
	virtual SORREL::samplecnt_t get_paste_offset (SORREL::samplepos_t pos, uint32_t paste_count,
						      SORREL::samplecnt_t duration) = 0;
	/* divisions of a quarter note; 0 for a grid that is not musical */
	virtual int32_t get_grid_beat_divisions (SORREL::samplepos_t) = 0;
	/* one grid step; false and zero for a grid that is not musical */
	virtual Horolog::Beats get_grid_type_as_beats (bool& success, SORREL::samplepos_t) = 0;
	/* the division a musical position gets from an event of that modifier
	 * state: 0 when it does not snap, -1 for bars */
	virtual int32_t get_grid_music_divisions (uint32_t modifier_state) = 0;

	virtual void edit_notes (MidiRegionView*) = 0;
	/* the menu of the note whose canvas item that is */
	virtual void popup_note_context_menu (SorrelCanvas::Item*, GdkEvent*) = 0;
	virtual void queue_visual_videotimeline_update () = 0;
	virtual void set_close_video_sensitive (bool) = 0;
	virtual void toggle_ruler_video (bool) = 0;
	/* 0 off, 1 on, else toggled */
	virtual void toggle_pellum_proc (int state) = 0;
	virtual void toggle_pellum_viewoption (int option, int state) = 0;
	virtual void set_pellum_sensitive (bool) = 0;
	/* in time-bar heights */
	virtual int get_videotl_bar_height () const = 0;
	/* 2 to 8 */
	virtual void set_video_timeline_height (int) = 0;
	virtual void embed_audio_from_video (std::string path, SORREL::samplepos_t pos = 0,
					     bool lock_position_to_video = true) = 0;
	/* while set, a change of the lane selection does not scroll */
	virtual bool track_selection_change_without_scroll () const = 0;
	virtual StripableTimeAxisView* get_stripable_time_axis_by_id (Kiln::ID const&) const = 0;
	virtual TimeAxisView* time_axis_view_from_stripable (boost::shared_ptr<SORREL::Stripable>) const = 0;
	virtual void get_equivalent_regions (RegionView*, std::vector<RegionView*>&, Kiln::PropertyID) const = 0;
	/* region lookups: the views of engine regions */
	virtual RegionView* regionview_from_region (boost::shared_ptr<SORREL::Region>) const = 0;
	/* the lane of a track or bus, or none */
	virtual RouteTimeAxisView* rtav_from_route (boost::shared_ptr<SORREL::Route>) const = 0;

	/* where the canvas items send their events */
	virtual CanvasEventHandler& canvas_events () = 0;

	virtual SorrelCanvas::Container* get_trackview_group () const = 0;
	virtual SorrelCanvas::ScrollGroup* get_hscroll_group () const = 0;
	virtual SorrelCanvas::ScrollGroup* get_hvscroll_group () const = 0;
	virtual SorrelCanvas::ScrollGroup* get_cursor_scroll_group () const = 0;
	virtual SorrelCanvas::Container* get_drag_motion_group () const = 0;
	virtual SorrelCanvas::GtkCanvasViewport* get_track_canvas () const = 0;
	/* kept weakly: what the trim and move commands act on */
	virtual void set_current_trimmable (boost::shared_ptr<SORREL::Trimmable>) = 0;
	virtual void set_current_movable (boost::shared_ptr<SORREL::Movable>) = 0;
	/* scrolls so that the position is on the page, centred, unless it is */
	virtual void center_screen (SORREL::samplepos_t) = 0;
	/* centred now and again once the locate to p is reported, whichever
	 * comes first: a locate command's own view wins over following */
	virtual void center_screen_at_locate (SORREL::samplepos_t p) = 0;
	/* the lane of each route that has one, in the routes' order */
	virtual TrackViewList axis_views_from_routes (boost::shared_ptr<SORREL::RouteList>) const = 0;
	virtual TrackViewList const& get_track_views () const = 0;
	/* the editor's own mixer strip, or none */
	virtual MixerStrip* get_current_mixer_strip () const = 0;
	virtual DragManager* drags () const = 0;
	/* hands the drag manager a note selection drag over a MIDI region,
	 * grabbed at the event: a band of time and rows, or (vertical) a band
	 * of rows */
	virtual void start_midi_selection_drag (MidiRegionView*, GdkEvent*, bool vertical) = 0;
	virtual bool drag_active () const = 0;
	virtual bool preview_video_drag_active () const = 0;
	virtual void maybe_autoscroll (bool allow_horiz, bool allow_vert, bool from_headers) = 0;
	virtual void stop_canvas_autoscroll () = 0;
	virtual bool autoscroll_active () const = 0;

	/* steps of the editor's own history of selection changes */
	virtual void begin_reversible_selection_op (std::string const& name) = 0;
	virtual void commit_reversible_selection_op () = 0;
	/* undo steps of the session's history that bring the view and the
	 * selection back too */
	virtual void begin_reversible_command (std::string const& name) = 0;
	virtual void begin_reversible_command (GQuark name) = 0;
	/* drops the open command and every saved selection of its brackets */
	virtual void abort_reversible_command () = 0;
	virtual void commit_reversible_command () = 0;
	/* with a session; a missing action is reported, not thrown */
	virtual void access_action (std::string const& group, std::string const& name) = 0;
	virtual void set_toggleaction (std::string const& group, std::string const& name, bool) = 0;
	virtual MouseCursors* cursors () const = 0;
	/* the canvas's pointer shape is the top of a stack of cursor
	 * contexts (CursorContext); push gives the index of the entry made,
	 * and pushes nothing for the invalid cursor */
	virtual size_t push_canvas_cursor (Gdk::Cursor*) = 0;
	virtual void pop_canvas_cursor () = 0;
	virtual void set_canvas_cursor (Gdk::Cursor*) = 0;
	virtual Gdk::Cursor* get_canvas_cursor () const = 0;
	virtual size_t cursor_stack_size () const = 0;
	virtual void set_cursor_stack_entry (size_t, Gdk::Cursor*) = 0;
	/* the timeline position of an event on the canvas, with its canvas
	 * coordinates (the timeline's pixels, unscrolled) */
	virtual SORREL::samplepos_t canvas_event_sample (GdkEvent const*, double* pcx = 0, double* pcy = 0) const = 0;
	/* where the lane area starts, in canvas coordinates */
	virtual double trackview_group_canvas_y () const = 0;
	virtual VerboseCursor* verbose_cursor () const = 0;
	/* a read-out at the pointer, offset by (x, y) pixels; and hidden */
	virtual void show_verbose_text (std::string const&, double xoffset, double yoffset) = 0;
	virtual void hide_verbose_text () = 0;
	/* object mode with the range part of the smart mode on */
	virtual bool get_smart_mode () const = 0;
	/* the pointer in canvas coordinates */
	virtual void get_pointer_position (double& x, double& y) const = 0;

	/* the location whose start or end marker this is, or none */
	virtual SORREL::Location* find_location_from_marker (SorrelMarker*, bool& is_start) const = 0;
	/* the start or end marker of that location, or none */
	virtual SorrelMarker* find_marker_from_location_id (Kiln::ID const&, bool is_start) const = 0;
	/* the event's snap modifier inverts the snap mode; no event, no snap */
	virtual void snap_to_with_modifier (SORREL::MusicSample&, GdkEvent const*,
					    SORREL::RoundMode direction = SORREL::RoundNearest,
					    SORREL::SnapPref pref = SORREL::SnapToAny_Visual) = 0;
	virtual void set_snapped_cursor_position (SORREL::samplepos_t) = 0;
	virtual void get_regions_at (RegionSelection&, SORREL::samplepos_t, TrackViewList const&) const = 0;
	virtual void get_regions_after (RegionSelection&, SORREL::samplepos_t, TrackViewList const&) const = 0;
	virtual RegionSelection get_regions_from_selection_and_mouse (SORREL::samplepos_t) const = 0;
	/* appends the views of that region on the track lanes */
	virtual void get_regionviews_by_id (Kiln::ID const&, RegionSelection&) const = 0;
	/* per MIDI region view with selected notes: its region's id and those notes */
	virtual void get_per_region_note_selection (
		std::list<std::pair<Kiln::ID, std::set<boost::shared_ptr<Tessera::Note<Horolog::Beats>>>>>&) const = 0;
	virtual void build_region_boundary_cache () = 0;
	virtual void mark_region_boundary_cache_dirty () = 0;

	/* tempo and meter on the time bars */
	virtual void mouse_add_new_tempo_event (SORREL::samplepos_t where) = 0;
	virtual void mouse_add_new_meter_event (SORREL::samplepos_t where) = 0;
	virtual void edit_tempo_section (SORREL::TempoSection*) = 0;
	virtual void edit_meter_section (SORREL::MeterSection*) = 0;
	/* the lane list stops redisplaying until resumed; only the guard
	 * below calls these */
	virtual void suspend_route_redisplay () = 0;
	virtual void resume_route_redisplay () = 0;

	/* also reached by the rest of the program */
	sigc::signal<void> ZoomLevelChanged;
	sigc::signal<void, SORREL::samplepos_t> ShowPositionOnClocks;
	/* after the mouse mode changed */
	Kiln::Signal0<void> MouseModeChanged;
	virtual void undo_selection_op () = 0;
	virtual void redo_selection_op () = 0;
	virtual void region_view_added (RegionView*) = 0;
	virtual RegionSelection
	get_regions_from_selection_and_edit_point (Editing::EditIgnoreOption = Editing::EDIT_IGNORE_NONE,
						   bool from_context_menu = false,
						   bool from_outside_canvas = false) = 0;
	/* the lane a vertical-zoom scroll steps until the modifier goes up */
	TimeAxisView* stepping_axis_view () const { return _stepping_axis_view; }
	void set_stepping_axis_view (TimeAxisView* v) { _stepping_axis_view = v; }

protected:
	friend class Editor;
	static PublicEditor* _instance;

private:
	TimeAxisView* _stepping_axis_view = nullptr;
};

/* While any guard lives the editor's lane list does not redisplay; the
 * last one to go redisplays it once. Nests; GUI thread. */
class RedisplaySuspension
{
public:
	RedisplaySuspension ()
	{
		if (g_atomic_int_add (&PublicEditor::instance ()->redisplay_suspend_count, 1) == 0) {
			PublicEditor::instance ()->suspend_route_redisplay ();
		}
	}
	~RedisplaySuspension ()
	{
		if (g_atomic_int_dec_and_test (&PublicEditor::instance ()->redisplay_suspend_count)) {
			PublicEditor::instance ()->resume_route_redisplay ();
		}
	}
	RedisplaySuspension (RedisplaySuspension const&) = delete;
	RedisplaySuspension& operator= (RedisplaySuspension const&) = delete;
};
