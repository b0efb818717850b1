/* PublicEditor: what the lanes, region views, markers, drags and the other
 * areas of the lower floors know of the editor, the one way they reach it.
 * It is a tabbable view with a session. The commands and lookups only the
 * areas above call are EditorCommands (lanes/editor_commands.h). GUI
 * thread only.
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
	virtual void set_session (SORREL::Session*) = 0;

	virtual Editing::SnapMode snap_mode () const = 0;
	/* to markers, region edges and the grid as the settings say; off
	 * snaps nothing unless ensure_snap. The division becomes 0. */
	virtual void snap_to (SORREL::MusicSample&, SORREL::RoundMode direction = SORREL::RoundNearest,
			      SORREL::SnapPref pref = SORREL::SnapToAny_Visual, bool ensure_snap = false) = 0;

	/* n steps of the session's history, none while recording */
	virtual void undo (uint32_t n = 1) = 0;
	virtual void redo (uint32_t n = 1) = 0;

	virtual void set_mouse_mode (Editing::MouseMode, bool force = false) = 0;
	virtual Editing::MouseMode current_mouse_mode () const = 0;
	/* editing inside regions: the draw and content modes */
	virtual bool internal_editing () const = 0;

	virtual SORREL::samplepos_t pixel_to_sample (double) const = 0;
	virtual double sample_to_pixel (SORREL::samplepos_t) const = 0;
	virtual double sample_to_pixel_unrounded (SORREL::samplepos_t) const = 0;

	/* the selection and the cut buffer, both for the editor's life */
	virtual Selection& get_selection () const = 0;
	virtual Selection& get_cut_buffer () const = 0;
	/* false when the lane is selected already */
	virtual bool extend_selection_to_track (TimeAxisView&) = 0;

	/* removes the selected lanes' tracks, busses and VCAs, once the user
	 * agrees, from an idle callback */
	virtual void remove_tracks () = 0;

	virtual Editing::MouseMode effective_mouse_mode () const = 0;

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
	/* each one selection step of its own */
	virtual void set_selected_track (TimeAxisView&, Selection::Operation op = Selection::Set,
					 bool no_remove = false) = 0;
	virtual void set_selected_mixer_strip (TimeAxisView&) = 0;
	virtual void hide_track_in_display (TimeAxisView*, bool apply_to_selection = false) = 0;

	virtual void set_follow_playhead (bool yn, bool catch_up = true) = 0;
	virtual bool follow_playhead () const = 0;
	virtual SORREL::samplepos_t leftmost_sample () const = 0;
	virtual SORREL::samplecnt_t current_page_samples () const = 0;
	virtual void ensure_time_axis_view_is_visible (TimeAxisView const&, bool at_top) = 0;
	virtual void override_visible_track_count () = 0;

	virtual void reset_x_origin (SORREL::samplepos_t) = 0;
	virtual double get_y_origin () const = 0;
	virtual void reset_y_origin (double) = 0;

	/* where an edit acts by the edit-point setting: the playhead, the
	 * first selected marker or the snapped pointer (0 when it is not over
	 * the canvas); a marker under the pointer wins */
	virtual SORREL::samplepos_t get_preferred_edit_position (Editing::EditIgnoreOption = Editing::EDIT_IGNORE_NONE,
								 bool from_context_menu = false,
								 bool from_outside_canvas = false) = 0;
	/* a lane's height change of delta pixels, with the selected lanes
	 * when it is one of them, on idle */
	virtual void add_to_idle_resize (TimeAxisView*, int32_t delta) = 0;

	/* the nudge clock's distance at pos; next is one sample more */
	virtual SORREL::samplecnt_t get_nudge_distance (SORREL::samplepos_t pos, SORREL::samplecnt_t& next) = 0;
	/* how far the nth paste of that duration goes, snapped */
	virtual SORREL::samplecnt_t get_paste_offset (SORREL::samplepos_t pos, uint32_t paste_count,
						      SORREL::samplecnt_t duration) = 0;
	/* one grid step; false and zero for a grid that is not musical */
	virtual Horolog::Beats get_grid_type_as_beats (bool& success, SORREL::samplepos_t) = 0;
	/* the division a musical position gets from an event of that modifier
	 * state: 0 when it does not snap, -1 for bars */
	virtual int32_t get_grid_music_divisions (uint32_t modifier_state) = 0;

	virtual StripableTimeAxisView* get_stripable_time_axis_by_id (Kiln::ID const&) const = 0;

	/* where the canvas items send their events */
	virtual CanvasEventHandler& canvas_events () = 0;

	virtual SorrelCanvas::Container* get_trackview_group () const = 0;
	virtual SorrelCanvas::ScrollGroup* get_hscroll_group () const = 0;
	/* kept weakly: what the trim and move commands act on */
	virtual void set_current_trimmable (boost::shared_ptr<SORREL::Trimmable>) = 0;
	virtual void set_current_movable (boost::shared_ptr<SORREL::Movable>) = 0;
	/* the lane of each route that has one, in the routes' order */
	virtual TrackViewList axis_views_from_routes (boost::shared_ptr<SORREL::RouteList>) const = 0;
	virtual TrackViewList const& get_track_views () const = 0;
	virtual DragManager* drags () const = 0;
	/* hands the drag manager a note selection drag over a MIDI region,
	 * grabbed at the event: a band of time and rows, or (vertical) a band
	 * of rows */
	virtual void start_midi_selection_drag (MidiRegionView*, GdkEvent*, bool vertical) = 0;
	virtual bool drag_active () const = 0;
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

	/* the location whose start or end marker this is, or none */
	virtual SORREL::Location* find_location_from_marker (SorrelMarker*, bool& is_start) const = 0;
	/* the start or end marker of that location, or none */
	virtual SorrelMarker* find_marker_from_location_id (Kiln::ID const&, bool is_start) const = 0;
	/* the event's snap modifier inverts the snap mode; no event, no snap */
	virtual void snap_to_with_modifier (SORREL::MusicSample&, GdkEvent const*,
					    SORREL::RoundMode direction = SORREL::RoundNearest,
					    SORREL::SnapPref pref = SORREL::SnapToAny_Visual) = 0;
	virtual void set_snapped_cursor_position (SORREL::samplepos_t) = 0;
	/* appends the views of that region on the track lanes */
	virtual void get_regionviews_by_id (Kiln::ID const&, RegionSelection&) const = 0;
	/* per MIDI region view with selected notes: its region's id and those notes */
	virtual void get_per_region_note_selection (
		std::list<std::pair<Kiln::ID, std::set<boost::shared_ptr<Tessera::Note<Horolog::Beats>>>>>&) const = 0;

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
	/* the lane a vertical-zoom scroll steps until the modifier goes up */
	TimeAxisView* stepping_axis_view () const { return _stepping_axis_view; }
	void set_stepping_axis_view (TimeAxisView* v) { _stepping_axis_view = v; }

	/* the editor is being destroyed: the views it takes down with it
	 * must not call back into it */
	bool going_away () const { return _going_away; }

protected:
	friend class Editor;
	static PublicEditor* _instance;

	bool _going_away = false;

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
