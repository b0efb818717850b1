/*
 * Keeps one row per lane of the editor and holds order, visibility, selection and state icons in
 * step with the engine. time_axis_views_added makes the rows and connects the engine's notices;
 * state notices share one idle pass that rewrites the icons, presentation notices share another
 * that sorts the rows. The other way, sync_presentation_info_from_treeview writes row order and
 * visibility to the engine. _suppress_order_sync and _suppress_selection_sync must be up while the
 * code itself moves rows or detaches the model, or the change would echo back. Anything that
 * alters the layout ends in redisplay, which folds nested calls into one more round.
 */
#include "editor/editor_routes.h"

#include <algorithm>
#include <vector>

#include <glibmm/main.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "guikit/cell_renderer_pixbuf_multi.h"
#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "sorrel/midi_track.h"
#include "sorrel/mute_control.h"
#include "sorrel/playlist.h"
#include "sorrel/presentation_info.h"
#include "sorrel/region.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_record.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_solo.h"
#include "sorrel/session_transport.h"
#include "sorrel/solo_control.h"
#include "sorrel/solo_isolate_control.h"
#include "sorrel/solo_safe_control.h"
#include "sorrel/stripable.h"
#include "sorrel/track.h"
#include "sorrel/utils.h"
#include "sorrel/vca.h"

#include "config/flag_holder.h"
#include "config/i18n.h"
#include "config/utils.h"
#include "editor/editor.h"
#include "editor/editor_lanes.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/time_axis_view.h"
#include "midi/midi_time_axis.h"
#include "processors/plugin_setup_dialog.h"

using namespace SORREL;
using boost::shared_ptr;

namespace {

/* a mix bus hides from the editor on a flag of its own, so the mixer keeps
 * showing it; every other row shares one hidden flag with the mixer */
bool
editor_hidden (Stripable const& s)
{
	// A stripable that is no route, such as a VCA, gives a null pointer here and takes the shared
	// flag.
	Route const* r = dynamic_cast<Route const*> (&s);
	if (r && r->mix_bus_number () != 0) {
		return s.presentation_info ().flags () & PresentationInfo::MartenEditorHidden;
	}
	return s.presentation_info ().hidden ();
}

// Must choose the flag by the same test as editor_hidden. Otherwise
// sync_presentation_info_from_treeview would find a difference on each run and report a change
// each time.
void
set_editor_hidden (Stripable& s, bool yn)
{
	Route const* r = dynamic_cast<Route const*> (&s);
	if (r && r->mix_bus_number () != 0) {
		s.presentation_info ().set_marten_editor_hidden (yn);
	} else {
		s.presentation_info ().set_hidden (yn);
	}
}

/* the engine's presentation-change notice held back for a scope */
class PresentationChangeSuspension
{
public:
	// Bound to a scope so that every way out of it, an early return included, lifts the suspension
	// again.
	PresentationChangeSuspension () { PresentationInfo::suspend_change_signal (); }
	~PresentationChangeSuspension () { PresentationInfo::unsuspend_change_signal (); }
};

} // namespace

EditorRoutes::EditorRoutes (Editor* e)
	: EditorComponent (e)
	, _model (Gtk::ListStore::create (_columns))
	, _suppress_order_sync (false)
	, _suppress_selection_sync (false)
	, _state_click_pending (false)
	, _redisplay_suspended (false)
	, _redisplay_pending (false)
	, _adding_rows (false)
	, _redisplay_count (0)
	, _state_update_queued (0)
	, _redisplays (0)
	, _state_refreshes (0)
{
	_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	_scroller.add (_display);

	_display.set_model (_model);
	_display.set_name ("EditGroupList");
	_display.set_reorderable (true);
	_display.set_rules_hint (true);
	_display.set_size_request (100, -1);
	_display.set_enable_search (false);
	_display.set_headers_visible (true);
	_display.get_selection ()->set_mode (Gtk::SELECTION_MULTIPLE);
	// Asked by the view before a row's selection changes, which is how a click on a state icon can
	// leave the selection alone.
	_display.get_selection ()->set_select_function (sigc::mem_fun (*this, &EditorRoutes::select_function));
	_display.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &EditorRoutes::selection_changed));

	setup_columns ();

	// Dragging a row in the view inserts a copy and deletes the old row, so the end of a drag
	// shows up as a deletion; a reorder of the store shows up as the second signal.
	_model->signal_row_deleted ().connect (sigc::mem_fun (*this, &EditorRoutes::row_deleted));
	_model->signal_rows_reordered ().connect (sigc::mem_fun (*this, &EditorRoutes::reordered));

	/* the engine asks about a new plug-in in the adding (GUI) thread */
	SORREL::Route::PluginSetup.connect_same_thread (
		*this, [this] (boost::shared_ptr<SORREL::Route> r, boost::shared_ptr<SORREL::PluginInsert> pi,
			       SORREL::Route::PluginSetupOptions o) { return plugin_setup (r, pi, o); });

	/* a lane's row goes before the lane */
	TimeAxisView::CatchDeletion.connect (
		*this, invalidator (*this), [this] (TimeAxisView* tv) { route_removed (tv); }, Guikit::UI::instance ());
	// These handlers run ahead of the widget's own, so _state_click_pending is up before the view
	// thinks about selecting.
	_display.signal_button_press_event ().connect (sigc::mem_fun (*this, &EditorRoutes::button_press), false);
	_display.signal_button_release_event ().connect (sigc::mem_fun (*this, &EditorRoutes::button_release), false);
	_scroller.signal_key_press_event ().connect (sigc::mem_fun (*this, &EditorRoutes::key_press), false);
	_scroller.signal_focus_in_event ().connect (sigc::mem_fun (*this, &EditorRoutes::focus_in), false);
	_scroller.signal_focus_out_event ().connect (sigc::mem_fun (*this, &EditorRoutes::focus_out));
	_display.signal_enter_notify_event ().connect (sigc::mem_fun (*this, &EditorRoutes::enter_notify), false);
	_display.signal_leave_notify_event ().connect (sigc::mem_fun (*this, &EditorRoutes::leave_notify), false);
	_display.show ();
	_scroller.show ();
}

EditorRoutes::~EditorRoutes ()
{
	// The idle callback holds a plain pointer to this object, so a queued one must not outlive it.
	_order_sync_connection.disconnect ();
	// Null if no context menu was ever asked for, which delete accepts.
	delete _context_menu;
}

/* ---- the list's commands ---- */

int
EditorRoutes::plugin_setup (boost::shared_ptr<SORREL::Route> r, boost::shared_ptr<SORREL::PluginInsert> pi,
			    SORREL::Route::PluginSetupOptions flags)
{
	return PluginSetupDialog::run_request (r, pi, flags);
}

void
EditorRoutes::build_menu ()
{
	using namespace Gtk::Menu_Helpers;
	// Built at the first right click and kept for later ones; the destructor frees it.
	_context_menu = new Gtk::Menu;
	_context_menu->set_name ("SorrelContextMenu");
	MenuList& items = _context_menu->items ();
	items.push_back (MenuElem (_ ("Show All"), sigc::mem_fun (*this, &EditorRoutes::show_all_routes)));
	items.push_back (MenuElem (_ ("Hide All"), sigc::mem_fun (*this, &EditorRoutes::hide_all_routes)));
	items.push_back (
		MenuElem (_ ("Show All Audio Tracks"), sigc::mem_fun (*this, &EditorRoutes::show_all_audiotracks)));
	items.push_back (
		MenuElem (_ ("Hide All Audio Tracks"), sigc::mem_fun (*this, &EditorRoutes::hide_all_audiotracks)));
	items.push_back (
		MenuElem (_ ("Show All Midi Tracks"), sigc::mem_fun (*this, &EditorRoutes::show_all_miditracks)));
	items.push_back (
		MenuElem (_ ("Hide All Midi Tracks"), sigc::mem_fun (*this, &EditorRoutes::hide_all_miditracks)));
	items.push_back (MenuElem (_ ("Show All Busses"), sigc::mem_fun (*this, &EditorRoutes::show_all_audiobus)));
	items.push_back (MenuElem (_ ("Hide All Busses"), sigc::mem_fun (*this, &EditorRoutes::hide_all_audiobus)));
	items.push_back (MenuElem (_ ("Only Show Tracks with Regions Under Playhead"),
				   sigc::mem_fun (*this, &EditorRoutes::show_tracks_with_regions_at_playhead)));
}

// Handles the context menu and clicks on empty space itself. For a click on a row it takes notes
// and returns false, so the view still selects, toggles or edits.
bool
EditorRoutes::button_press (GdkEventButton* ev)
{
	if (Guikit::Keyboard::is_context_menu_event (ev)) {
		if (!_context_menu) {
			build_menu ();
		}
		_context_menu->popup (ev->button, ev->time);
		return true;
	}
	Gtk::TreeModel::Path path;
	Gtk::TreeViewColumn* col;
	int cx, cy;
	if (!_display.get_path_at_pos ((int) ev->x, (int) ev->y, path, col, cx, cy)) {
		// A click below the last row clears the selection, which by selection_changed clears the
		// editor's selected tracks too.
		_display.get_selection ()->unselect_all ();
		_display.grab_focus ();
		return true;
	}
	for (int c = VisibleColumn; c < NViewColumns; ++c) {
		if (_view_columns[c] == col) {
			/* a state icon toggles without moving the selection */
			_state_click_pending = true;
		}
	}
	// With the primary modifier held, the click also brings the row's lane into view, whatever
	// column it hit.
	if (Guikit::Keyboard::modifier_state_equals (ev->state, Guikit::Keyboard::PrimaryModifier)) {
		Gtk::TreeModel::iterator i = _model->get_iter (path);
		if (TimeAxisView* tv = i ? (TimeAxisView*) (*i)[_columns.lane] : 0) {
			_editor->ensure_time_axis_view_is_visible (*tv, true);
		}
	}
	return false;
}

bool
EditorRoutes::button_release (GdkEventButton*)
{
	// The mark lasts from press to release; left up, it would make select_function refuse later
	// selections as well.
	_state_click_pending = false;
	return false;
}

// Remembers which widget had the focus, so that focus_out can hand it back when the pointer or the
// focus leaves the list.
bool
EditorRoutes::focus_in (GdkEventFocus*)
{
	Gtk::Window* win = dynamic_cast<Gtk::Window*> (_scroller.get_toplevel ());
	_saved_focus = win ? win->get_focus () : nullptr;
	_name_entry = nullptr;
	return true;
}

bool
EditorRoutes::focus_out (GdkEventFocus*)
{
	// Cleared after use: leave_notify calls this as well, and a second call must not move the
	// focus again.
	if (_saved_focus) {
		_saved_focus->grab_focus ();
		_saved_focus = nullptr;
	}
	return false;
}

bool
EditorRoutes::enter_notify (GdkEventCrossing*)
{
	// While a name is being typed the focus stays in its entry; taking it for the list would
	// disturb the edit.
	if (_name_entry) {
		return true;
	}
	/* plain keys reach the list while the pointer is over it */
	Guikit::Keyboard::magic_widget_grab_focus ();
	return false;
}

bool
EditorRoutes::leave_notify (GdkEventCrossing*)
{
	// Leaving with the pointer is treated like losing the focus. The event is null, which is fine
	// because focus_out does not read it.
	focus_out (nullptr);
	Guikit::Keyboard::magic_widget_drop_focus ();
	return false;
}

// Puts at most one route into the list: that of the first selected row or, with nothing selected,
// that of the row under the pointer. Returns false when there is no such row or its lane shows no
// route.
bool
EditorRoutes::get_relevant_routes (shared_ptr<RouteList> rl)
{
	Gtk::TreeModel::iterator i;
	std::vector<Gtk::TreeModel::Path> sel = _display.get_selection ()->get_selected_rows ();
	if (!sel.empty ()) {
		i = _model->get_iter (sel.front ());
	} else {
		int x, y, bx, by;
		_display.get_pointer (x, y);
		// get_path_at_pos wants coordinates of the area below the headers, while the pointer is
		// given relative to the whole widget.
		_display.convert_widget_to_bin_window_coords (x, y, bx, by);
		Gtk::TreeModel::Path path;
		Gtk::TreeViewColumn* col;
		int cx, cy;
		if (_display.get_path_at_pos (bx, by, path, col, cx, cy)) {
			i = _model->get_iter (path);
		}
	}
	if (i) {
		if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> ((TimeAxisView*) (*i)[_columns.lane])) {
			if (rtv->route ()) {
				rl->push_back (rtv->route ());
			}
		}
	}
	return !rl->empty ();
}

// Keys work on the route from get_relevant_routes: s solos, m mutes, r arms. Tab moves the name
// edit from row to row.
bool
EditorRoutes::key_press (GdkEventKey* ev)
{
	shared_ptr<RouteList> rl (new RouteList);
	switch (ev->keyval) {
	case GDK_KEY_s:
		if (get_relevant_routes (rl) && _session) {
			// The new value is the reverse of the route's own solo, so being soloed by others does
			// not count as on.
			double const v = rl->front ()->solo_control ()->self_soloed () ? 0.0 : 1.0;
			// Set with NoGroup, unlike a click on the icon, which goes through flip with UseGroup.
			_session->routes ().set_controls (route_list_to_control_list (rl, &Stripable::solo_control), v,
							  Kiln::Controllable::NoGroup);
		}
		return true;
	case GDK_KEY_m:
		if (get_relevant_routes (rl) && _session) {
			double const v = rl->front ()->mute_control ()->muted () ? 0.0 : 1.0;
			_session->routes ().set_controls (route_list_to_control_list (rl, &Stripable::mute_control), v,
							  Kiln::Controllable::NoGroup);
		}
		return true;
	case GDK_KEY_Tab:
	case GDK_KEY_ISO_Left_Tab: {
		// The open edit is finished first, so that a name just typed is kept when the cursor moves
		// on.
		if (_name_entry) {
			_name_entry->editing_done ();
			_name_entry = nullptr;
		}
		Gtk::TreeModel::Path p;
		Gtk::TreeViewColumn* col = 0;
		_display.get_cursor (p, col);
		int const rows = (int) _model->children ().size ();
		if (p.empty () || rows == 0) {
			return true;
		}
		bool const back =
			Guikit::Keyboard::modifier_state_equals (ev->state, Guikit::Keyboard::TertiaryModifier);
		Gtk::TreeModel::Path next;
		// Wraps at both ends. With 5 rows, going back from row 0 gives (0 + 5 - 1) % 5 = 4, and
		// going on from row 4 gives 5 % 5 = 0. Adding the row count first keeps the remainder from
		// going negative.
		next.push_back (back ? (p.back () + rows - 1) % rows : (p.back () + 1) % rows);
		_display.set_cursor (next, *_view_columns[NameColumn], true);
		return true;
	}
	case GDK_KEY_r:
		if (get_relevant_routes (rl) && _session) {
			for (shared_ptr<Route> const& r : *rl) {
				// A bus cannot be armed and is skipped. The first track found decides the new
				// value for the list, after which the loop ends.
				shared_ptr<Track> t = boost::dynamic_pointer_cast<Track> (r);
				if (!t) {
					continue;
				}
				double const v = t->rec_enable_control ()->get_value () == 0 ? 1.0 : 0.0;
				_session->routes ().set_controls (
					route_list_to_control_list (rl, &Stripable::rec_enable_control), v,
					Kiln::Controllable::NoGroup);
				break;
			}
		}
		return false;
	default:
		return false;
	}
}

// Shared by the show and hide commands. The callback answers for each lane: a value shows or hides
// it, nullopt leaves it as it is. Rows are written along with the lanes because the sync to the
// engine reads the rows.
void
EditorRoutes::set_lanes_shown (
	std::function<std::optional<bool> (Gtk::TreeModel::Row const&, TimeAxisView&)> const& shown)
{
	// Held back so that a command over many lanes does not lay the canvas out once per lane.
	suspend_redisplay ();
	for (Gtk::TreeModel::Row row : _model->children ()) {
		TimeAxisView* tv = row[_columns.lane];
		if (!tv) {
			continue;
		}
		if (std::optional<bool> const yn = shown (row, *tv)) {
			tv->set_marked_for_display (*yn);
			row[_columns.shown] = *yn;
		}
	}
	// One sync after the loop writes all hidden flags together, and marks the session dirty if one
	// of them changed.
	sync_presentation_info_from_treeview ();
	resume_redisplay ();
	// Needed when nothing asked for a redisplay during the suspension, as resume_redisplay runs
	// one only if it was asked for.
	redisplay ();
}

void
EditorRoutes::set_all_tracks_visibility (bool yn)
{
	set_lanes_shown ([yn] (Gtk::TreeModel::Row const&, TimeAxisView&) { return std::optional<bool> (yn); });
}

// The kind picks the lanes: 0 takes every route, 1 audio tracks, 2 busses that are not MIDI, 3
// MIDI tracks. Lanes without a route, such as a VCA's, are left alone for every kind.
void
EditorRoutes::set_all_audio_midi_visibility (int kind, bool yn)
{
	set_lanes_shown ([kind, yn] (Gtk::TreeModel::Row const&, TimeAxisView& tv) -> std::optional<bool> {
		RouteUI* rui = dynamic_cast<RouteUI*> (&tv);
		if (!rui || !rui->route ()) {
			return std::nullopt;
		}
		bool take = false;
		if (rui->is_midi_track () || dynamic_cast<MidiTimeAxisView*> (rui)) {
			/* a MIDI bus goes only with everything */
			take = kind == 0 || (kind == 3 && rui->is_midi_track ());
		} else {
			take = kind == 0 || (kind == 1 && rui->is_audio_track ()) || (kind == 2 && !rui->is_track ());
		}
		return take ? std::optional<bool> (yn) : std::nullopt;
	});
}

// Shows the tracks with a region at the playhead and hides every other lane, busses and VCAs
// included, since those have no playlist to look at.
void
EditorRoutes::show_tracks_with_regions_at_playhead ()
{
	if (!_session) {
		return;
	}
	samplepos_t const pos = _session->transport ().transport_sample ();
	set_lanes_shown ([this, pos] (Gtk::TreeModel::Row const& row, TimeAxisView&) {
		shared_ptr<Track> t =
			boost::dynamic_pointer_cast<Track> (shared_ptr<Stripable> (row[_columns.stripable]));
		bool shown = false;
		if (t && t->playlist ()) {
			for (shared_ptr<Region> const& r : t->playlist ()->region_list ()) {
				// The start counts and the end does not: with position 100 and end 200, sample 199
				// is inside and 200 is not. Of two regions that touch, just the later one matches
				// at the joint.
				shown = shown || (r->position () <= pos && pos < r->end ());
			}
		}
		return std::optional<bool> (shown);
	});
}

/* Each selected strip swaps places with the nearest unselected one before
 * it (after it, going down) that has a lane; a selected block passes that
 * neighbour whole, and one with no such neighbour stays. */
void
EditorRoutes::move_selected_tracks (bool up)
{
	if (!_session) {
		return;
	}
	StripableList sl;
	_session->routes ().get_stripables (sl, PresentationInfo::MixerStripables);
	if (sl.size () < 2) {
		return;
	}
	// The walk below relies on presentation order; get_stripables is not relied on to give it.
	sl.sort (Stripable::Sorter (false));
	std::vector<std::pair<shared_ptr<Stripable>, TimeAxisView*>> v;
	for (shared_ptr<Stripable> const& s : sl) {
		v.push_back (std::make_pair (s, _editor->time_axis_view_from_stripable (s)));
	}
	// Moving down is moving up on the reversed list, so the loop needs one direction only.
	if (!up) {
		std::reverse (v.begin (), v.end ());
	}
	TimeAxisView* scroll_to = 0;
	bool moved = false;
	{
		/* the lanes and lists hear of the new order once, when all is moved */
		PresentationChangeSuspension pcs;
		shared_ptr<Stripable> neighbour;
		// Going up with A B C D at orders 0 to 3 and C and D selected: B is the neighbour. C takes
		// 1 and B takes 2, then D takes 2 and B takes 3, giving A C D B. Orders are read anew for
		// each swap because the neighbour's has just changed.
		for (auto const& p : v) {
			if (p.first->is_selected ()) {
				if (neighbour) {
					PresentationInfo::order_t const mine = p.first->presentation_info ().order ();
					PresentationInfo::order_t const theirs =
						neighbour->presentation_info ().order ();
					neighbour->set_presentation_order (mine);
					p.first->set_presentation_order (theirs);
					if (!moved) {
						// The first strip that moved is the one scrolled to: the topmost going up,
						// the lowest going down. It may have no lane, hence the test before
						// scrolling.
						scroll_to = p.second;
					}
					moved = true;
				}
			} else if (p.second) {
				// A strip without a lane does not become the neighbour: trading places with it
				// would change nothing the user sees here.
				neighbour = p.first;
			}
		}
		if (moved) {
			PresentationInfo::send_static_change (Kiln::PropertyChange (Properties::order));
			_session->set_dirty ();
		}
	}
	if (moved) {
		/* the lanes take their new places before the view goes to one */
		_editor->lanes ().sync_track_view_list_and_routes ();
		if (scroll_to) {
			_editor->ensure_time_axis_view_is_visible (*scroll_to, false);
		}
	}
}

// Builds the columns from tables into _view_columns, then appends them in the order of the
// ViewColumn numbers. The loop at the end dereferences every slot, so a new number also needs a
// column made here.
void
EditorRoutes::setup_columns ()
{
	struct Header {
		char const* label;
		char const* tip;
	};
	auto add_header = [] (Gtk::TreeViewColumn* c, std::string const& label, char const* tip) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (label));
		l->set_tooltip_text (tip);
		l->show ();
		c->set_widget (*l);
	};

	/* name */
	Gtk::CellRendererText* name_cell = Gtk::manage (new Gtk::CellRendererText);
	name_cell->signal_edited ().connect (sigc::mem_fun (*this, &EditorRoutes::name_edit));
	name_cell->signal_editing_started ().connect (sigc::mem_fun (*this, &EditorRoutes::name_edit_started));
	Gtk::TreeViewColumn* name = Gtk::manage (new Gtk::TreeViewColumn ("", *name_cell));
	name->add_attribute (name_cell->property_text (), _columns.route_name);
	// Editable per row: the idle pass turns renamable off for an armed track.
	name->add_attribute (name_cell->property_editable (), _columns.renamable);
	name->set_sizing (Gtk::TREE_VIEW_COLUMN_FIXED);
	name->set_expand (true);
	name->set_min_width (50);
	add_header (name, _ ("Name"), _ ("Track/Bus Name"));
	_view_columns[NameColumn] = name;

	/* visible and active toggles */
	struct Toggle {
		ViewColumn which;
		Gtk::TreeModelColumn<bool>* model;
		// The model column that decides whether the cell is drawn in a row; null draws it in every
		// row. Active, for instance, is tied to route_row and so stays blank for a VCA.
		Gtk::TreeModelColumn<bool>* visible_from;
		char const* label;
		char const* tip;
		void (EditorRoutes::*handler) (std::string const&);
	} const toggles[] = {
		{ VisibleColumn, &_columns.shown, nullptr, Q_ ("Visible|V"), _ ("Track/Bus visible ?"),
		  &EditorRoutes::visible_changed },
		{ ActiveColumn, &_columns.active_on, &_columns.route_row, Q_ ("Active|A"), _ ("Track/Bus active ?"),
		  &EditorRoutes::active_changed },
	};
	for (Toggle const& t : toggles) {
		Gtk::CellRendererToggle* cell = Gtk::manage (new Gtk::CellRendererToggle);
		cell->property_activatable () = t.handler != nullptr;
		cell->property_radio () = false;
		if (auto h = t.handler) {
			// The handler is copied into the lambda, because the table is a local and is gone by
			// the time a cell is clicked.
			cell->signal_toggled ().connect ([this, h] (Glib::ustring const& p) { (this->*h) (p); });
		}
		Gtk::TreeViewColumn* c = Gtk::manage (new Gtk::TreeViewColumn ("", *cell));
		c->add_attribute (cell->property_active (), *t.model);
		if (t.visible_from) {
			c->add_attribute (cell->property_visible (), *t.visible_from);
		}
		c->set_sizing (Gtk::TREE_VIEW_COLUMN_FIXED);
		c->set_fixed_width (30);
		c->set_alignment (0.5);
		c->set_expand (false);
		add_header (c, t.label, t.tip);
		_view_columns[t.which] = c;
	}

	/* the state icons */
	struct Icons {
		ViewColumn which;
		// The base type, since the MIDI input column holds a bool and the rest hold numbers; the
		// right type is restored when the attribute is bound.
		Gtk::TreeModelColumnBase* model;
		Gtk::TreeModelColumn<bool>* visible_from;
		// The position in this list is the state number. It must match what the idle pass writes:
		// mute state 2 picks "muted-by-others" and record state 3 picks "record-step".
		std::vector<char const*> icons;
		char const* label;
		char const* tip;
		int width;
		void (EditorRoutes::*handler) (std::string const&);
	} const icons[] = {
		{ MidiInputColumn,
		  &_columns.input_active_icon,
		  &_columns.midi_row,
		  { "midi-input-inactive", "midi-input-active" },
		  Q_ ("MidiInput|I"),
		  _ ("MIDI input enabled"),
		  22,
		  &EditorRoutes::on_input_active_changed },
		{ RecColumn,
		  &_columns.rec_icon,
		  &_columns.track_row,
		  { "record-normal-disabled", "record-normal-in-progress", "record-normal-enabled", "record-step" },
		  Q_ ("Rec|R"),
		  _ ("Record enabled"),
		  22,
		  &EditorRoutes::on_tv_rec_enable_changed },
		{ RecSafeColumn,
		  &_columns.rec_safe_icon,
		  &_columns.track_row,
		  { "rec-safe-disabled", "rec-safe-enabled" },
		  Q_ ("Rec|RS"),
		  _ ("Record Safe"),
		  22,
		  &EditorRoutes::on_tv_rec_safe_toggled },
		{ MuteColumn,
		  &_columns.mute_icon,
		  nullptr,
		  { "mute-disabled", "mute-enabled", "muted-by-others" },
		  Q_ ("Mute|M"),
		  _ ("Muted"),
		  15,
		  &EditorRoutes::on_tv_mute_enable_toggled },
		{ SoloColumn,
		  &_columns.solo_icon,
		  &_columns.solo_shown,
		  { "solo-disabled", "solo-enabled", "soloed-by-others" },
		  Q_ ("Solo|S"),
		  _ ("Soloed"),
		  22,
		  &EditorRoutes::on_tv_solo_enable_toggled },
		{ SoloIsolateColumn,
		  &_columns.isolate_icon,
		  &_columns.isolate_safe_shown,
		  { "solo-isolate-disabled", "solo-isolate-enabled" },
		  Q_ ("SoloIso|SI"),
		  _ ("Solo Isolated"),
		  22,
		  &EditorRoutes::on_tv_solo_isolate_toggled },
		{ SoloSafeColumn,
		  &_columns.solo_safe_icon,
		  &_columns.isolate_safe_shown,
		  { "solo-safe-disabled", "solo-safe-enabled" },
		  Q_ ("SoloLock|SS"),
		  _ ("Solo Safe (Locked)"),
		  22,
		  &EditorRoutes::on_tv_solo_safe_toggled },
	};
	for (Icons const& i : icons) {
		Guikit::CellRendererPixbufMulti* cell = Gtk::manage (new Guikit::CellRendererPixbufMulti);
		for (size_t n = 0; n < i.icons.size (); ++n) {
			cell->set_pixbuf ((uint32_t) n, SORREL_UI_UTILS::get_icon (i.icons[n], std::string ()));
		}
		if (auto h = i.handler) {
			cell->signal_changed ().connect ([this, h] (Glib::ustring const& p) { (this->*h) (p); });
		}
		Gtk::TreeViewColumn* c = Gtk::manage (new Gtk::TreeViewColumn ("", *cell));
		/* the MIDI input state is a flag, the others numbers */
		if (i.which == MidiInputColumn) {
			c->add_attribute (cell->property_state (), _columns.input_active_icon);
		} else {
			// The cast holds only for uint32_t columns, so an icon column of another type needs a
			// branch of its own, as MIDI input has.
			c->add_attribute (cell->property_state (),
					  *static_cast<Gtk::TreeModelColumn<uint32_t>*> (i.model));
		}
		if (i.visible_from) {
			c->add_attribute (cell->property_visible (), *i.visible_from);
		}
		c->set_sizing (Gtk::TREE_VIEW_COLUMN_FIXED);
		c->set_fixed_width (i.width);
		c->set_alignment (0.5);
		c->set_expand (false);
		add_header (c, i.label, i.tip);
		_view_columns[i.which] = c;
	}

	for (Gtk::TreeViewColumn* c : _view_columns) {
		_display.append_column (*c);
	}
}

// True with no session or one being torn down, when rows vanishing or moving must not be written
// back as the user's doing.
bool
EditorRoutes::ignore_session () const
{
	return !_session || _session->deletion_in_progress ();
}

/* ---------------------------------------------------------------------- */
/* rows */

void
EditorRoutes::time_axis_views_added (std::list<TimeAxisView*> lanes)
{
	/* a lane has one row at most */
	for (Gtk::TreeModel::Row const& row : _model->children ()) {
		lanes.remove ((TimeAxisView*) row[_columns.lane]);
	}
	if (lanes.empty ()) {
		return;
	}
	// While rows are being made, notices from lanes and stripables are dropped; the redisplay at
	// the end covers them.
	FlagHolder adding (_adding_rows);
	size_t const had = _model->children ().size ();

	/* before the row whose order is the first new one's plus their number */
	Gtk::TreeModel::iterator insert_at = _model->children ().end ();
	if (shared_ptr<Stripable> first = lanes.front ()->stripable ()) {
		// The engine has already made room for the new strips. Two lanes with the first at order 3
		// take 3 and 4, so they go before the row with order 3 + 2 = 5; if no row has it, they go
		// to the end.
		PresentationInfo::order_t const after = first->presentation_info ().order () + (uint32_t) lanes.size ();
		for (Gtk::TreeModel::iterator i = _model->children ().begin (); i != _model->children ().end (); ++i) {
			shared_ptr<Stripable> s = (*i)[_columns.stripable];
			if (s && s->presentation_info ().order () == after) {
				insert_at = i;
				break;
			}
		}
	}

	{
		// Detaching the model drops the view's selection. Without the flag selection_changed would
		// pass that on and clear the editor's selected tracks.
		FlagHolder nosel (_suppress_selection_sync);
		_display.unset_model ();
	}

	Kiln::EventLoop* gui = Guikit::UI::instance ();
	for (TimeAxisView* tv : lanes) {
		shared_ptr<Stripable> s = tv->stripable ();
		if (!s) {
			continue;
		}
		// Each row goes directly before the same row, so the new ones end up in the order of the
		// list handed in.
		Gtk::TreeModel::Row row = *(_model->insert (insert_at));
		shared_ptr<Route> route = boost::dynamic_pointer_cast<Route> (s);
		row[_columns.track_row] = route && route->is_track ();
		row[_columns.route_row] = (bool) route;
		shared_ptr<MidiTrack> mt = boost::dynamic_pointer_cast<MidiTrack> (s);
		row[_columns.midi_row] = (bool) mt;
		row[_columns.input_active_icon] = mt && mt->input_active ();
		row[_columns.route_name] = s->name ();
		row[_columns.shown] = tv->marked_for_display ();
		// A strip that is no route counts as active; its toggle is not drawn anyway.
		row[_columns.active_on] = !route || route->active ();
		row[_columns.lane] = tv;
		row[_columns.stripable] = s;
		// The icons start at 0 and get their real states from the idle pass queued below.
		row[_columns.mute_icon] = 0;
		row[_columns.solo_icon] = 0;
		row[_columns.solo_shown] = !s->is_master ();
		row[_columns.isolate_safe_shown] = !s->is_master () && route;
		row[_columns.isolate_icon] = 0;
		row[_columns.solo_safe_icon] = 0;
		row[_columns.rec_icon] = 0;
		row[_columns.rec_safe_icon] = 0;
		row[_columns.renamable] = true;

		// Handlers get a weak pointer, so that a connection does not keep a removed stripable
		// alive.
		boost::weak_ptr<Stripable> ws (s);
		s->gui_changed.connect (
			*this, invalidator (*this),
			[this] (std::string what, void* src) { handle_gui_changes (what, src); }, gui);
		/* the engine tells the name of a route and its presentation
		 * changing, not which property: both are looked at */
		if (route) {
			route->NameChanged.connect (
				*this, invalidator (*this),
				[this, ws] () { route_property_changed (Kiln::PropertyChange (Properties::name), ws); },
				gui);
		}
		bool const vca = (bool) boost::dynamic_pointer_cast<VCA> (s);
		s->PresentationInfoChanged.connect (
			*this, invalidator (*this),
			[this, ws, vca] () {
				if (vca) {
					/* a VCA tells a new name only this way */
					route_property_changed (Kiln::PropertyChange (Properties::name), ws);
				}
				// A call of its own, because route_property_changed returns after handling a name
				// and would not get to the hidden flag.
				route_property_changed (Kiln::PropertyChange (Properties::hidden), ws);
				// Queued rather than done at once, since one reordering makes many strips send
				// this notice.
				queue_order_sync ();
			},
			gui);
		if (route) {
			route->active_changed.connect (
				*this, invalidator (*this), [this] () { update_active_display (); }, gui);
		}
		if (mt) {
			mt->InputActiveChanged.connect (
				*this, invalidator (*this), [this] () { update_input_active_display (); }, gui);
			mt->StepEditStatusChange.connect (
				*this, invalidator (*this), [this] (bool) { update_rec_display (); }, gui);
		}
		typedef void (EditorRoutes::*Update) ();
		// Pairs each control with the update its change calls for. A strip may lack some of them,
		// a bus having nothing to arm for instance, and null ones are skipped.
		std::pair<shared_ptr<AutomationControl>, Update> const controls[] = {
			{ s->rec_enable_control (), &EditorRoutes::update_rec_display },
			{ s->rec_safe_control (), &EditorRoutes::update_rec_display },
			{ s->mute_control (), &EditorRoutes::update_mute_display },
			{ s->solo_control (), &EditorRoutes::update_solo_display },
			{ s->solo_isolate_control (), &EditorRoutes::update_solo_isolate_display },
			{ s->solo_safe_control (), &EditorRoutes::update_solo_safe_display },
		};
		for (auto const& c : controls) {
			if (c.first) {
				Update u = c.second;
				c.first->Changed.connect (
					*this, invalidator (*this),
					[this, u] (bool, Kiln::Controllable::GroupControlDisposition) {
						(this->*u) ();
					},
					gui);
			}
		}
	}

	// Six of these calls share one idle pass, the first to run queuing it; the MIDI input flags
	// are written at once.
	update_rec_display ();
	update_mute_display ();
	update_solo_display ();
	update_solo_isolate_display ();
	update_solo_safe_display ();
	update_input_active_display ();
	update_active_display ();

	{
		FlagHolder nosel (_suppress_selection_sync);
		_display.set_model (_model);
	}

	// Skipped when the list was empty: on a first fill the engine's order counts, and
	// initial_display sorts the rows by it afterwards.
	if (had > 0) {
		/* the new rows renumber the presentation order */
		sync_presentation_info_from_treeview ();
	}
	redisplay ();
}

// Erasing the row sets off row_deleted, which renumbers the rows that remain. The selection flag
// is up because losing a selected row is not a choice by the user.
void
EditorRoutes::route_removed (TimeAxisView* tv)
{
	FlagHolder nosel (_suppress_selection_sync);
	for (Gtk::TreeModel::iterator i = _model->children ().begin (); i != _model->children ().end (); ++i) {
		if ((*i)[_columns.lane] == tv) {
			_model->erase (i);
			// The loop must end here, as the iterator went with its row.
			return;
		}
	}
}

std::list<TimeAxisView*>
EditorRoutes::views () const
{
	std::list<TimeAxisView*> v;
	for (Gtk::TreeModel::Row const& row : _model->children ()) {
		TimeAxisView* tv = row[_columns.lane];
		v.push_back (tv);
	}
	return v;
}

// Gives an empty row when the stripable has none; callers have to test it before reading a cell.
Gtk::TreeModel::Row
EditorRoutes::row_of (shared_ptr<Stripable> s) const
{
	for (Gtk::TreeModel::Row const& row : _model->children ()) {
		if (shared_ptr<Stripable> (row[_columns.stripable]) == s) {
			return row;
		}
	}
	return Gtk::TreeModel::Row ();
}

void
EditorRoutes::clear ()
{
	/* rows going all at once do not renumber the ones left */
	FlagHolder noorder (_suppress_order_sync);
	FlagHolder nosel (_suppress_selection_sync);
	// Taken off the view while emptied, then put back, so the view does not follow every single
	// row. The selection goes with it, which the flag above keeps from the editor.
	_display.unset_model ();
	_model->clear ();
	_display.set_model (_model);
}

/* ---------------------------------------------------------------------- */
/* order */

void
EditorRoutes::sync_presentation_info_from_treeview ()
{
	if (_suppress_order_sync || ignore_session () || _model->children ().empty ()) {
		return;
	}
	PresentationChangeSuspension pcs;
	bool changed = false;
	PresentationInfo::order_t n = 0;
	for (Gtk::TreeModel::Row const& row : _model->children ()) {
		shared_ptr<Stripable> s = row[_columns.stripable];
		bool const shown = row[_columns.shown];
		if (!s) {
			// A row without a stripable takes no number: of three rows with the middle one empty,
			// the outer two get 0 and 1.
			continue;
		}
		if (editor_hidden (*s) != !shown) {
			set_editor_hidden (*s, !shown);
			changed = true;
		}
		if (s->presentation_info ().order () != n) {
			s->set_presentation_order (n);
			changed = true;
		}
		++n;
	}
	if (changed) {
		// One notice for the whole batch, and none at all if no row differed.
		PresentationInfo::send_static_change (Kiln::PropertyChange (Properties::order));
		_session->set_dirty ();
	}
}

// Also set off by the reorder call in sync_treeview_from_presentation_info; _suppress_order_sync
// makes the sync return then, as that order came from the engine.
void
EditorRoutes::reordered (Gtk::TreeModel::Path const&, Gtk::TreeModel::iterator const&, int*)
{
	sync_presentation_info_from_treeview ();
}

// Reached after a removed lane and at the end of a row drag alike. In both cases the rows left
// define the new order.
void
EditorRoutes::row_deleted (Gtk::TreeModel::Path const&)
{
	if (ignore_session ()) {
		return;
	}
	RedisplaySuspension rs;
	sync_presentation_info_from_treeview ();
}

void
EditorRoutes::queue_order_sync ()
{
	// The connection stays connected until the idle callback has returned false, so notices
	// arriving before that are served by the pass already waiting.
	if (_order_sync_connection.connected ()) {
		return;
	}
	/* many orders change in one batch: one look after them */
	_order_sync_connection = Glib::signal_idle ().connect (
		[this] () {
			Kiln::PropertyChange pc (Properties::order);
			pc.add (Properties::hidden);
			sync_treeview_from_presentation_info (pc);
			return false;
		},
		Glib::PRIORITY_DEFAULT_IDLE);
}

// Sorts the rows by the engine's order if it or the hidden flags may have changed, then copies the
// engine's selection if that changed or was lost. It ends with a redisplay even if no row moved.
void
EditorRoutes::sync_treeview_from_presentation_info (Kiln::PropertyChange const& what)
{
	if (_suppress_order_sync || ignore_session ()) {
		return;
	}

	bool mirror_selection = what.contains (Properties::selected);

	if ((what.contains (Properties::hidden) || what.contains (Properties::order)) &&
	    !_model->children ().empty ()) {
		// Each key holds the row's present place beside its stripable, so that the sorted list
		// tells where every row came from.
		std::vector<std::pair<int, shared_ptr<Stripable>>> keys;
		int n = 0;
		for (Gtk::TreeModel::Row const& row : _model->children ()) {
			keys.push_back (std::make_pair (n++, shared_ptr<Stripable> (row[_columns.stripable])));
		}
		// Rows without a stripable sort last, and the stable sort keeps them in the order they
		// had.
		std::stable_sort (keys.begin (), keys.end (), [] (auto const& a, auto const& b) {
			if (!a.second || !b.second) {
				return (bool) a.second && !b.second;
			}
			return Stripable::Sorter (false) (a.second, b.second);
		});
		std::vector<int> order;
		bool moved = false;
		for (size_t i = 0; i < keys.size (); ++i) {
			// reorder wants the old place for each new one. If rows A, B, C are to become C, A, B,
			// the vector is 2, 0, 1.
			order.push_back (keys[i].first);
			moved |= keys[i].first != (int) i;
		}
		// With the order unchanged the model stays attached, which spares the view its selection
		// and scroll place.
		if (moved) {
			{
				FlagHolder noorder (_suppress_order_sync);
				FlagHolder nosel (_suppress_selection_sync);
				_display.unset_model ();
				_model->reorder (order);
				_display.set_model (_model);
			}
			/* detaching dropped the view's selection */
			mirror_selection = true;
		}
	}

	if (mirror_selection) {
		// The selection comes from the engine here and must not return to the editor as a new
		// undoable selection.
		FlagHolder nosel (_suppress_selection_sync);
		Glib::RefPtr<Gtk::TreeSelection> sel = _display.get_selection ();
		for (Gtk::TreeModel::iterator i = _model->children ().begin (); i != _model->children ().end (); ++i) {
			shared_ptr<Stripable> s = (*i)[_columns.stripable];
			if (s && s->is_selected ()) {
				sel->select (i);
			} else {
				sel->unselect (i);
			}
		}
	}

	redisplay ();
}

/* ---------------------------------------------------------------------- */
/* selection */

bool
EditorRoutes::select_function (Glib::RefPtr<Gtk::TreeModel> const&, Gtk::TreeModel::Path const&, bool)
{
	return !_state_click_pending;
}

// Passes a selection made by the user to the editor as one undoable step. Changes made by this
// class itself, or during a click on a state icon, are ignored.
void
EditorRoutes::selection_changed ()
{
	if (_suppress_selection_sync || _state_click_pending) {
		return;
	}
	_editor->begin_reversible_selection_op (_ ("Select Track from Route List"));
	std::vector<Gtk::TreeModel::Path> const rows = _display.get_selection ()->get_selected_rows ();
	if (rows.empty ()) {
		_editor->get_selection ().clear_tracks ();
	} else {
		TrackViewList selected;
		for (Gtk::TreeModel::Path const& p : rows) {
			Gtk::TreeModel::iterator i = _model->get_iter (p);
			// A row may have no lane, and nothing can be selected in the editor for it.
			if (TimeAxisView* tv = (*i)[_columns.lane]) {
				selected.push_back (tv);
			}
		}
		_editor->get_selection ().set (selected);
		if (!selected.empty ()) {
			_editor->ensure_time_axis_view_is_visible (*selected.front (), true);
		}
	}
	_editor->commit_reversible_selection_op ();
}

/* ---------------------------------------------------------------------- */
/* redisplay */

void
EditorRoutes::redisplay ()
{
	if (ignore_session ()) {
		return;
	}
	if (_redisplay_suspended) {
		_redisplay_pending = true;
		return;
	}
	// The first call takes the count from 0 to 1 and runs. A call from inside makes it 2 and
	// returns; the exchange below then fails, the count goes back to 1 and a second round runs.
	// With no further call, 1 becomes 0 and the loop ends.
	if (++_redisplay_count != 1) {
		/* running further up the stack: it goes round once more */
		return;
	}
	while (true) {
		redisplay_real ();
		int expected = 1;
		if (_redisplay_count.compare_exchange_strong (expected, 0)) {
			break;
		}
		_redisplay_count = 1;
	}
}

void
EditorRoutes::redisplay_real ()
{
	++_redisplays;
	/* the editor lays its lanes out in presentation order, which the rows follow */
	_editor->lanes ().redisplay_track_views ();
}

void
EditorRoutes::suspend_redisplay ()
{
	// A second suspend changes nothing, so a request already noted is not forgotten. There is no
	// nesting count: one resume ends the suspension, however often it was asked for.
	if (!_redisplay_suspended) {
		_redisplay_suspended = true;
		_redisplay_pending = false;
	}
}

void
EditorRoutes::resume_redisplay ()
{
	// Lowered first; otherwise the redisplay below would just be noted as pending again.
	_redisplay_suspended = false;
	if (_redisplay_pending) {
		redisplay ();
	}
}

/* ---------------------------------------------------------------------- */
/* visibility */

void
EditorRoutes::show_track_in_display (TimeAxisView& tv)
{
	for (Gtk::TreeModel::Row row : _model->children ()) {
		if (row[_columns.lane] == &tv) {
			tv.set_marked_for_display (true);
			row[_columns.shown] = true;
			redisplay ();
			return;
		}
	}
}

// The counterpart of show_track_in_display, with the same rule that a lane without a row is left
// as it is.
void
EditorRoutes::hide_track_in_display (TimeAxisView& tv)
{
	for (Gtk::TreeModel::Row row : _model->children ()) {
		if (row[_columns.lane] == &tv) {
			tv.set_marked_for_display (false);
			row[_columns.shown] = false;
			redisplay ();
			return;
		}
	}
}

// The toggle's handler. The lane is marked with the reverse of what the row shows; if that reports
// a change, update_visibility copies it to the row and the engine.
void
EditorRoutes::visible_changed (std::string const& path)
{
	if (_session && _session->deletion_in_progress ()) {
		return;
	}
	RedisplaySuspension rs;
	Gtk::TreeModel::iterator i = _model->get_iter (path);
	if (!i) {
		return;
	}
	if (TimeAxisView* tv = (*i)[_columns.lane]) {
		bool const shown = (*i)[_columns.shown];
		if (tv->set_marked_for_display (!shown)) {
			update_visibility ();
		}
	}
}

// Takes the lanes as the truth: their marks go to the rows, and from the rows to the engine's
// hidden flags. The rows must be written before the sync, which reads them and not the lanes.
void
EditorRoutes::update_visibility ()
{
	RedisplaySuspension rs;
	for (Gtk::TreeModel::Row row : _model->children ()) {
		if (TimeAxisView* tv = row[_columns.lane]) {
			row[_columns.shown] = tv->marked_for_display ();
		}
	}
	sync_presentation_info_from_treeview ();
	redisplay ();
}

/* ---------------------------------------------------------------------- */
/* notices */

void
EditorRoutes::handle_gui_changes (std::string const& what, void*)
{
	// A new lane sends such changes as it is built; time_axis_views_added ends with one redisplay
	// that serves them all.
	if (_adding_rows) {
		return;
	}
	if (what == "track_height" || what == "visible_tracks") {
		redisplay ();
	}
}

void
EditorRoutes::route_property_changed (Kiln::PropertyChange const& what, boost::weak_ptr<Stripable> ws)
{
	if (!what.contains (Properties::name) && !what.contains (Properties::hidden)) {
		return;
	}
	if (_adding_rows) {
		return;
	}
	// The notice arrives through the event loop, so the stripable may be gone by now.
	shared_ptr<Stripable> s = ws.lock ();
	if (!s) {
		return;
	}
	Gtk::TreeModel::Row row = row_of (s);
	if (!row) {
		return;
	}
	if (what.contains (Properties::name)) {
		row[_columns.route_name] = s->name ();
		// A name alters no layout, so this returns without a redisplay. It also means a change
		// holding both properties has its hidden flag passed over.
		return;
	}
	bool const shown = !editor_hidden (*s);
	// Compared first, because the presentation notice also comes for changes that leave the hidden
	// flag as it was.
	if (row[_columns.shown] != shown) {
		row[_columns.shown] = shown;
		redisplay ();
	}
}

void
EditorRoutes::name_edit_started (Gtk::CellEditable* ce, Glib::ustring const& path)
{
	// Kept so that Tab can finish this edit and enter_notify leaves the focus alone while it is
	// open.
	_name_entry = ce;
	if (Gtk::Entry* e = dynamic_cast<Gtk::Entry*> (ce)) {
		e->set_name ("RouteNameEditorEntry");
		if (shared_ptr<Stripable> st = stripable_at (path)) {
			// The entry starts from the stripable's name rather than from the text of the cell.
			e->set_text (st->name ());
		}
	}
}

void
EditorRoutes::name_edit (std::string const& path, std::string const& new_text)
{
	_name_entry = nullptr;
	Gtk::TreeModel::iterator i = _model->get_iter (path);
	// An empty text is dropped and the old name stays; the path may also no longer lead to a row.
	if (!i || new_text.empty ()) {
		return;
	}
	shared_ptr<Stripable> st = (*i)[_columns.stripable];
	if (!st || st->name () == new_text) {
		return;
	}
	/* the engine's answer (a unique name, or a refusal) comes back
	 * through its name notice */
	if (shared_ptr<Route> r = boost::dynamic_pointer_cast<Route> (st)) {
		// Routes and VCAs are renamed through their own types; for any other stripable the edit
		// has no effect.
		r->set_name (new_text);
	} else if (shared_ptr<VCA> v = boost::dynamic_pointer_cast<VCA> (st)) {
		v->set_name (new_text);
	}
}

/* ---------------------------------------------------------------------- */
/* session */

void
EditorRoutes::set_session (Session* s)
{
	SessionHandlePtr::set_session (s);
	// Also run for a null session, where it empties the list.
	initial_display ();
	if (!_session) {
		return;
	}
	Kiln::EventLoop* gui = Guikit::UI::instance ();
	// Recording starting or stopping changes the icon of every armed track, though none of their
	// own controls changes.
	_session->record ().RecordStateChanged.connect (
		_session_connections, invalidator (*this), [this] () { update_rec_display (); }, gui);
	// A solo anywhere can mute other strips implicitly, so the mute icons have to be looked at
	// again.
	_session->solo ().SoloChanged.connect (
		_session_connections, invalidator (*this), [this] () { solo_changed_so_update_mute (); }, gui);
	/* the editor hands on the presentation changes once its lanes follow them */
}

void
EditorRoutes::session_going_away ()
{
	SessionHandlePtr::session_going_away ();
	clear ();
}

// Fills the list from the lanes the editor has now. It starts from an empty list, so
// time_axis_views_added does not renumber the engine, and the sync at the end sorts the rows by
// the engine's order instead.
void
EditorRoutes::initial_display ()
{
	if (!_session) {
		clear ();
		return;
	}
	/* the editor builds the lanes and hands them in */
	RedisplaySuspension rs;
	clear ();
	std::list<TimeAxisView*> lanes;
	for (TimeAxisView* tv : _editor->get_track_views ()) {
		lanes.push_back (tv);
	}
	time_axis_views_added (lanes);
	sync_treeview_from_presentation_info (Kiln::PropertyChange (Properties::order));
}

/* ---------------------------------------------------------------------- */
/* state icons */

void
EditorRoutes::queue_idle_update ()
{
	int expected = 0;
	// Only the call that turns 0 into 1 queues a pass. The rest rely on it, so muting a hundred
	// strips together costs one refresh, not a hundred.
	if (_state_update_queued.compare_exchange_strong (expected, 1)) {
		Glib::signal_idle ().connect (sigc::mem_fun (*this, &EditorRoutes::idle_update_mute_rec_solo_etc),
					      Glib::PRIORITY_DEFAULT_IDLE);
	}
}

// This and the updates for solo, isolate, safe, record and active state all queue the same pass,
// which rewrites every one of these icons.
void
EditorRoutes::update_mute_display ()
{
	queue_idle_update ();
}

void
EditorRoutes::update_solo_display ()
{
	queue_idle_update ();
}

void
EditorRoutes::update_solo_isolate_display ()
{
	queue_idle_update ();
}

void
EditorRoutes::update_solo_safe_display ()
{
	queue_idle_update ();
}

void
EditorRoutes::update_rec_display ()
{
	queue_idle_update ();
}

void
EditorRoutes::update_active_display ()
{
	queue_idle_update ();
}

void
EditorRoutes::solo_changed_so_update_mute ()
{
	update_mute_display ();
}

// Done at once rather than in the idle pass, which does not touch this column. Rows that are no
// MIDI track are skipped.
void
EditorRoutes::update_input_active_display ()
{
	for (Gtk::TreeModel::Row row : _model->children ()) {
		shared_ptr<Stripable> s = row[_columns.stripable];
		if (shared_ptr<MidiTrack> mt = boost::dynamic_pointer_cast<MidiTrack> (s)) {
			row[_columns.input_active_icon] = mt->input_active ();
		}
	}
}

namespace {

/* 0 off, 1 by its own control, 2 implicitly (by others soloing) */
uint32_t
mute_state (shared_ptr<Stripable> s)
{
	shared_ptr<MuteControl> m = s->mute_control ();
	// The monitor strip shows no mute state, even if it has a mute control.
	if (!m || s->is_monitor ()) {
		return 0;
	}
	// The strip's own mute wins: one that is muted itself while others solo shows 1, not 2.
	if (m->muted_by_self ()) {
		return 1;
	}
	// Reads as (others or masters) ? 2 : 0, since || binds tighter than the conditional.
	return m->muted_by_others_soloing () || m->muted_by_masters () ? 2 : 0;
}

/* 0 off, 1 by its own control, 2 by others (upstream, downstream, masters) */
uint32_t
solo_state (shared_ptr<Stripable> s)
{
	shared_ptr<SoloControl> c = s->solo_control ();
	// A strip that cannot solo shows off, whatever its neighbours do.
	if (!c || !c->can_solo ()) {
		return 0;
	}
	// As with mute, the strip's own solo wins over one that comes from others.
	if (c->self_soloed ()) {
		return 1;
	}
	return c->soloed_by_others () || c->soloed_by_masters () ? 2 : 0;
}

uint32_t
isolate_state (shared_ptr<Stripable> s)
{
	shared_ptr<SoloIsolateControl> c = s->solo_isolate_control ();
	// The conditional covers the whole chain, so a missing control, the master and the monitor all
	// give 0.
	return c && !s->is_master () && !s->is_monitor () && c->solo_isolated () ? 1 : 0;
}

uint32_t
safe_state (shared_ptr<Stripable> s)
{
	shared_ptr<SoloSafeControl> c = s->solo_safe_control ();
	return c && !s->is_master () && !s->is_monitor () && c->solo_safe () ? 1 : 0;
}

} // namespace

// Rewrites the icons of all rows, whichever strip sent the notice, since a solo or a recording
// start reaches beyond one row.
bool
EditorRoutes::idle_update_mute_rec_solo_etc ()
{
	/* changes from here on queue another pass */
	_state_update_queued = 0;
	++_state_refreshes;
	for (Gtk::TreeModel::Row row : _model->children ()) {
		shared_ptr<Stripable> s = row[_columns.stripable];
		if (!s) {
			continue;
		}
		row[_columns.mute_icon] = mute_state (s);
		row[_columns.solo_icon] = solo_state (s);
		row[_columns.isolate_icon] = isolate_state (s);
		row[_columns.solo_safe_icon] = safe_state (s);
		shared_ptr<Route> route = boost::dynamic_pointer_cast<Route> (s);
		row[_columns.active_on] = !route || route->active ();
		// Busses and VCAs end here: the record columns and renamable keep the values they got when
		// the row was made.
		if (!route || !route->is_track ()) {
			continue;
		}
		shared_ptr<AutomationControl> rec = s->rec_enable_control ();
		double const v = rec ? rec->get_value () : 0;
		shared_ptr<MidiTrack> mt = boost::dynamic_pointer_cast<MidiTrack> (route);
		// An armed track shows 1 while the session records and 2 otherwise. Step editing, 3, shows
		// only on a track that is not armed, so arming hides it.
		if (v != 0) {
			row[_columns.rec_icon] =
				_session && _session->record ().record_status () == SessionRecord::Recording ? 1 : 2;
		} else if (mt && mt->step_editing ()) {
			row[_columns.rec_icon] = 3;
		} else {
			row[_columns.rec_icon] = 0;
		}
		shared_ptr<AutomationControl> safe = s->rec_safe_control ();
		// The control's value serves as the icon number, 0 for off and 1 for on.
		row[_columns.rec_safe_icon] = safe ? (uint32_t) safe->get_value () : 0;
		// An armed track cannot be renamed from the list; the name cell becomes editable again on
		// the pass after it is disarmed.
		row[_columns.renamable] = v == 0;
	}
	// False takes the idle source away; the next change queues a new one.
	return false;
}

namespace {

/* a toggle of a control: on when it is off, else off */
void
flip (shared_ptr<AutomationControl> c)
{
	if (c) {
		// Any value other than 0 counts as on and goes to 0. UseGroup lets the change reach the
		// members of the strip's group, if that shares the control.
		c->set_value (c->get_value () == 0 ? 1.0 : 0.0, Kiln::Controllable::UseGroup);
	}
}

} // namespace

// Turns a cell's path into a stripable, or null if the row is gone or has no lane. The click
// handlers below rely on that null to do nothing.
shared_ptr<Stripable>
EditorRoutes::stripable_at (std::string const& path) const
{
	Gtk::TreeModel::iterator i = _model->get_iter (path);
	if (!i) {
		return shared_ptr<Stripable> ();
	}
	/* only rows of a lane that shows a stripable */
	TimeAxisView* tv = (*i)[_columns.lane];
	return tv ? tv->stripable () : shared_ptr<Stripable> ();
}

// Like the handlers below it, this sets the control and leaves the row alone: the control's
// Changed notice queues the pass that redraws the icon.
void
EditorRoutes::on_tv_rec_enable_changed (std::string const& path)
{
	if (shared_ptr<Stripable> s = stripable_at (path)) {
		flip (s->rec_enable_control ());
	}
}

void
EditorRoutes::active_changed (std::string const& path)
{
	Gtk::TreeModel::iterator i = _model->get_iter (path);
	if (!i) {
		return;
	}
	if (shared_ptr<Route> r = boost::dynamic_pointer_cast<Route> (stripable_at (path))) {
		// Sets the reverse of what the row shows; the route's active_changed notice then queues
		// the refresh.
		r->set_active (!(*i)[_columns.active_on]);
	}
}

void
EditorRoutes::on_input_active_changed (std::string const& path)
{
	Gtk::TreeModel::iterator i = _model->get_iter (path);
	RouteTimeAxisView* rtv = i ? dynamic_cast<RouteTimeAxisView*> ((TimeAxisView*) (*i)[_columns.lane]) : 0;
	// Goes by the lane's own MIDI track and sets it directly, without flip, as this state is a
	// property of the track and not a control.
	if (shared_ptr<MidiTrack> mt = rtv ? rtv->midi_track () : shared_ptr<MidiTrack> ()) {
		mt->set_input_active (!mt->input_active ());
	}
}

void
EditorRoutes::on_tv_rec_safe_toggled (std::string const& path)
{
	if (shared_ptr<Stripable> s = stripable_at (path)) {
		flip (s->rec_safe_control ());
	}
}

// Flips by the control's value, while the icon also shows 2 for a mute caused by others. A click
// there therefore acts on the strip's own control.
void
EditorRoutes::on_tv_mute_enable_toggled (std::string const& path)
{
	if (shared_ptr<Stripable> s = stripable_at (path)) {
		flip (s->mute_control ());
	}
}

void
EditorRoutes::on_tv_solo_enable_toggled (std::string const& path)
{
	if (shared_ptr<Stripable> s = stripable_at (path)) {
		flip (s->solo_control ());
	}
}

// The cell is drawn where isolate_safe_shown is set, that is for routes other than the master.
void
EditorRoutes::on_tv_solo_isolate_toggled (std::string const& path)
{
	if (shared_ptr<Stripable> s = stripable_at (path)) {
		flip (s->solo_isolate_control ());
	}
}

// Shown for the same rows as isolate. A strip that has no such control ends in flip's null test.
void
EditorRoutes::on_tv_solo_safe_toggled (std::string const& path)
{
	if (shared_ptr<Stripable> s = stripable_at (path)) {
		flip (s->solo_safe_control ());
	}
}
