/*
 * Binds one route of the session to the buttons, menus and dialogs that show and change it. The
 * widgets are made once in init; set_route then points them at a route, first clearing what
 * belonged to the previous one through reset. From there engine signals, delivered in the GUI
 * thread, call the update methods, and the user's choices go back to the route, whose own signals
 * refresh the view. Connections made for a route sit in _route_connections and are dropped with
 * it, while those of the session and the configurations outlast a change of route. Many methods
 * accept that there may be no route.
 */
#include "lanes/route_ui.h"

#include <cstdio>

#include <glibmm/ustring.h>
#include <gtkmm/textview.h>

#include "controls/sorrel_button.h"
#include "controls/sorrel_icon.h"
#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/event_loop.h"
#include "sorrel/audio_track.h"
#include "sorrel/midi_track.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_record.h"
#include "sorrel/session_solo.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"
#include "sorrel/track.h"

#include "config/application_hooks.h"
#include "config/gui_object_state.h"
#include "config/i18n.h"
#include "config/sorrel_dialog.h"
#include "config/sorrel_message_dialog.h"
#include "config/sorrel_window.h"
#include "config/timers.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "lanes/axis_view.h"
#include "lanes/group_tabs.h"
#include "lanes/public_editor.h"
#include "lanes/selection.h"
#include "lanes/stripable_color_dialog.h"
#include "lanes/time_axis_view.h"

using namespace SorrelWidgets;

std::string RouteUI::program_port_prefix;

namespace {

/* the theme's fill for a button's active state, by its widget name */
void
theme_button (SorrelButton* b, std::string const& name)
{
	// The name is also the key of the colour lookup: "mute button" asks the theme for "mute
	// button: fill active". If the theme has no such colour, the failed flag leaves the button's
	// active colour as it was.
	b->set_name (name);
	bool failed = false;
	uint32_t const c = UIConfiguration::instance ().color (name + ": fill active", &failed);
	if (!failed) {
		b->set_active_color (c);
	}
}

} // namespace

// With a session the view is built at once by init, which also turns _self_delete on. Without one
// the buttons stay null and _self_delete stays false until a subclass calls init or set_route
// does, so code that runs before then must not touch the buttons.
RouteUI::RouteUI (SORREL::Session* s)
	: mute_button (0)
	, solo_button (0)
	, rec_enable_button (0)
	, show_sends_button (0)
	, monitor_input_button (0)
	, monitor_disk_button (0)
	, solo_isolated_led (0)
	, solo_safe_led (0)
	, _self_delete (false)
	, _mute_release (0)
	, _solo_release (0)
	, _mute_menu (0)
	, _pre_fader_mute_check (0)
	, _post_fader_mute_check (0)
	, _listen_mute_check (0)
	, _main_mute_check (0)
	, _solo_menu (0)
	, _solo_isolated_check (0)
	, _solo_safe_check (0)
	, _record_menu (0)
	, _rec_safe_item (0)
	, _step_edit_item (0)
	, _in_menu_update (false)
	, _n_polarity_invert (0)
	, _invert_menu (0)
	, _i_am_the_modifier (0)
	, _initialised (false)
{
	// One string is shared by all views: the first one constructed fills it in, and later ones
	// find it set.
	if (program_port_prefix.empty ()) {
		program_port_prefix = Glib::ustring ("MartenZeta").lowercase () + ":";
	}
	if (s) {
		if (session () != s) {
			SessionHandlePtr::set_session (s);
		}
		init ();
	}
}

RouteUI::~RouteUI ()
{
	// This has to precede the reset of _route, because route_state_id reads the route's id. A view
	// that has already let go of its route leaves the GUI state node in place.
	if (_route) {
		AxisView::gui_object_state ().remove_node (route_state_id ());
	}
	_route.reset ();
	_route_connections.drop_connections ();
	// Cleared ahead of the window that holds the text view, so that a hide signalled while the
	// window goes finds no area, and comment_editor_done_editing returns without reading it.
	_comment_editor_area = nullptr;
	_comment_editor_window.reset ();
	_patch_change_dialog.reset ();
	// Pointers start at zero, so these deletes also suit a view that was never initialised or
	// never opened a menu.
	delete _solo_menu;
	delete _mute_menu;
	delete _record_menu;
	delete _invert_menu;
	delete _mute_release;
	delete _solo_release;
	/* the buttons are ours, packed or not: a container lets go of them */
	delete mute_button;
	delete solo_button;
	delete rec_enable_button;
	delete show_sends_button;
	delete monitor_input_button;
	delete monitor_disk_button;
	// The blink callback is a plain lambda holding this, which nothing disconnects by itself. Left
	// connected, the timer would call into a destroyed view.
	_blink_connection.disconnect ();
	_send_blink_connection.disconnect ();
	_gui_config_connection.disconnect ();
}

void
RouteUI::init ()
{
	// Set on every call, even a repeated one, so a caller that wants its owner to decide about
	// deletion must put the flag back afterwards, as set_route does.
	_self_delete = true;
	if (_initialised) {
		/* the console sections call it with every route they are given */
		return;
	}
	_initialised = true;

	setup_invert_buttons ();

	mute_button = new SorrelButton;
	theme_button (mute_button, "mute button");
	mute_button->set_tooltip_text (_ ("Mute this track"));

	solo_button = new SorrelButton;
	theme_button (solo_button, "solo button");
	solo_button->set_tooltip_text (_ ("Mute other (non-soloed) tracks"));
	// A show_all on a surrounding container would otherwise reveal the button; set_route alone
	// decides here, since the master and monitor routes have no solo. The two monitor buttons
	// below are kept out of show_all in the same way.
	solo_button->set_no_show_all (true);

	rec_enable_button = new SorrelButton;
	theme_button (rec_enable_button, "record enable button");
	rec_enable_button->set_icon (SorrelIcon::render_icon, SorrelIcon::icon_data (SorrelIcon::RecButton));
	rec_enable_button->set_tooltip_text (_ ("Enable recording on this track"));

	set_blink_connection ();

	show_sends_button = new SorrelButton;
	theme_button (show_sends_button, "send alert button");
	show_sends_button->set_tooltip_text (_ ("make mixer strips show sends to this bus"));

	monitor_input_button = new SorrelButton (_ ("In"));
	theme_button (monitor_input_button, "monitor button");
	monitor_input_button->set_tooltip_text (_ ("Monitor input"));
	monitor_input_button->set_no_show_all (true);

	monitor_disk_button = new SorrelButton (_ ("Disk"));
	theme_button (monitor_disk_button, "monitor button");
	monitor_disk_button->set_tooltip_text (_ ("Monitor playback"));
	monitor_disk_button->set_no_show_all (true);

	Guikit::UI* gui = Guikit::UI::instance ();
	// Since init does its work only once, these connections are made only if the session is
	// already set. That is why the constructor and set_route set the session before they call it.
	if (SORREL::Session* s = session ()) {
		s->solo ().SoloChanged.connect (
			_session_connections, invalidator (*this), [this] () { solo_changed_so_update_mute (); }, gui);
		s->transport ().TransportStateChange.connect (
			_session_connections, invalidator (*this), [this] () { check_rec_enable_sensitivity (); }, gui);
		s->record ().RecordStateChanged.connect (
			_session_connections, invalidator (*this), [this] () { session_rec_enable_changed (); }, gui);
		s->config.ParameterChanged.connect (
			*this, invalidator (*this), [this] (std::string k) { parameter_changed (k); }, gui);
		s->ButtonLabelsChanged.connect (
			_session_connections, invalidator (*this), [this] () { set_button_names (); }, gui);
	}
	// The session's, the engine's and the GUI's configuration all report to the same
	// parameter_changed, which tells parameters apart by name alone.
	SORREL::Config->ParameterChanged.connect (
		*this, invalidator (*this), [this] (std::string k) { parameter_changed (k); }, gui);
	_gui_config_connection = UIConfiguration::instance ().ParameterChanged.connect (
		sigc::mem_fun (*this, &RouteUI::parameter_changed));

	/* ahead of the buttons' own handling */
	struct Handlers {
		SorrelButton* button;
		bool (RouteUI::*press) (GdkEventButton*);
		bool (RouteUI::*release) (GdkEventButton*);
	};
	// A new button with its own mouse handling needs a row here. Where a handler returns true the
	// event stops there, and the button's own handler does not see it.
	Handlers const handlers[] = {
		{ rec_enable_button, &RouteUI::rec_enable_press, &RouteUI::rec_enable_release },
		{ show_sends_button, &RouteUI::show_sends_press, &RouteUI::show_sends_release },
		{ solo_button, &RouteUI::solo_press, &RouteUI::solo_release },
		{ mute_button, &RouteUI::mute_press, &RouteUI::mute_release },
		{ monitor_input_button, &RouteUI::monitor_input_press, &RouteUI::monitor_input_release },
		{ monitor_disk_button, &RouteUI::monitor_disk_press, &RouteUI::monitor_disk_release },
	};
	for (Handlers const& h : handlers) {
		h.button->signal_button_press_event ().connect (sigc::mem_fun (*this, h.press), false);
		h.button->signal_button_release_event ().connect (sigc::mem_fun (*this, h.release), false);
	}

	/* views choose in the GUI thread: heard at once, by every view */
	BusSendDisplayChanged.connect_same_thread (
		*this, [this] (boost::shared_ptr<SORREL::Route> bus) { bus_send_display_changed (bus); });
}

void
RouteUI::set_blink_connection ()
{
	// Dropping the old connection first lets this be called again whenever the setting changes,
	// without a second timer callback piling up. With blinking off it simply leaves no connection.
	_blink_connection.disconnect ();
	if (UIConfiguration::instance ().get_blink_rec_arm ()) {
		_blink_connection = Timers::blink_connect ([this] (bool phase) { blink_rec_display (phase); });
	}
}

void
RouteUI::reset ()
{
	// Goes first, so that no signal of the old route arrives while its menus and dialogs are being
	// taken down.
	_route_connections.drop_connections ();
	delete _solo_menu;
	_solo_menu = 0;
	// The check items are forgotten together with their menu, so that no pointer to an item of a
	// deleted menu is kept.
	_solo_isolated_check = 0;
	_solo_safe_check = 0;
	delete _mute_menu;
	_mute_menu = 0;
	_pre_fader_mute_check = 0;
	_post_fader_mute_check = 0;
	_listen_mute_check = 0;
	_main_mute_check = 0;
	if (_color_picker) {
		// This calls the dialog's own reset and keeps the dialog object for the next route, unlike
		// the pointers below, whose reset destroys what they hold.
		_color_picker->reset ();
	}
	/* they show the IO and the comment of the route that goes */
	_input_selector.reset ();
	_output_selector.reset ();
	_comment_editor_area = nullptr;
	_comment_editor_window.reset ();
	_patch_change_dialog.reset ();
}

void
RouteUI::set_route (boost::shared_ptr<SORREL::Route> r)
{
	// Runs while _route is still the old route. Passing null is allowed and ends here, with a view
	// that is cleared and shows no route.
	reset ();
	_route = r;
	if (!_route) {
		return;
	}
	if (session () != &_route->session ()) {
		SessionHandlePtr::set_session (&_route->session ());
	}
	if (!_initialised) {
		/* a subclass made without a session that did not init the view */
		bool const self_delete = _self_delete;
		// init turns _self_delete on, so the earlier value is saved and restored. A view whose
		// owner decides about its deletion would otherwise delete itself in route_going_away.
		init ();
		_self_delete = self_delete;
	}

	SORREL::PresentationInfo& pi = _route->presentation_info ();
	if (!pi.color_set ()) {
		/* older sessions kept the colour in the GUI state, as three
		 * 16-bit components */
		std::string const p = AxisView::gui_object_state ().get_string (route_state_id (), "color");
		// Each %*c skips one separator, whatever the character is, and the result counts only if
		// all three numbers are read. Components are clamped to 0..65535 and cut to 8 bits:
		// "65535:32768:0" gives 255, 128 and 0, stored as 0xff8000ff with full opacity.
		int red, green, blue;
		if (!p.empty () && sscanf (p.c_str (), "%d%*c%d%*c%d", &red, &green, &blue) == 3) {
			auto c8 = [] (int v) { return (uint32_t) std::max (0, std::min (65535, v)) >> 8; };
			pi.set_color ((c8 (red) << 24) | (c8 (green) << 16) | (c8 (blue) << 8) | 0xff);
		}
	}
	// Asked a second time because the old GUI state may have held no usable colour; only then is a
	// random one chosen. The route's signals are not connected yet, so the view does not hear this
	// change and paints it through route_color_changed at the end.
	if (!pi.color_set ()) {
		set_color (SORREL_UI_UTILS::gdk_color_to_rgba (AxisView::unique_random_color ()));
	}

	Guikit::UI* gui = Guikit::UI::instance ();
	/* the engine asks the route's holders to let go as it leaves the session */
	_route->DropReferences.connect (
		_route_connections, invalidator (*this), [this] () { route_going_away (); }, gui);
	maybe_add_route_print_mgr ();

	mute_button->set_controllable (_route->mute_control ());
	solo_button->set_controllable (_route->solo_control ());

	// Connects a control's change to an update method without arguments, dropping what the signal
	// carries. A control that is null is skipped, so callers need not check whether the route has
	// it.
	auto changed = [this] (boost::shared_ptr<SORREL::AutomationControl> c, void (RouteUI::*what) ()) {
		if (c) {
			c->Changed.connect (
				_route_connections, invalidator (*this),
				[this, what] (bool, Kiln::Controllable::GroupControlDisposition) { (this->*what) (); },
				Guikit::UI::instance ());
		}
	};
	changed (_route->mute_control (), &RouteUI::update_mute_display);
	changed (_route->solo_control (), &RouteUI::update_solo_display);
	changed (_route->solo_safe_control (), &RouteUI::update_solo_display);
	changed (_route->solo_isolate_control (), &RouteUI::update_solo_display);
	changed (_route->phase_control (), &RouteUI::update_polarity_display);

	if (boost::shared_ptr<SORREL::Track> t = track ()) {
		/* kept over reset: only a new binding replaces it */
		t->FreezeChange.connect (
			_freeze_connection, invalidator (*this), [this] () { map_frozen (); }, gui);
		t->TrackModeChanged.connect (
			_route_connections, invalidator (*this), [this] () { track_mode_changed (); }, gui);
		// The signal reports only later changes, so the current mode is taken over by a direct
		// call.
		track_mode_changed ();
	}

	_route->PropertyChanged.connect (
		_route_connections, invalidator (*this),
		[this] (Kiln::PropertyChange const& c) { route_property_changed (c); }, gui);
	_route->active_changed.connect (
		_route_connections, invalidator (*this), [this] () { route_active_changed (); }, gui);
	_route->comment_changed.connect (
		_route_connections, invalidator (*this), [this] () { comment_changed (); }, gui);
	/* the plug-in setup's "Fan out" for an instrument just added */
	_route->FanOut.connect (
		_route_connections, invalidator (*this),
		[this] () {
			if (_route && _route->claim_fan_out ()) {
				fan_out (false, true);
			}
		},
		gui);
	/* a change of the route's channels may change its polarity buttons */
	_route->processors_changed.connect (
		_route_connections, invalidator (*this), [this] () { setup_invert_buttons (); }, gui);
	_route->NameChanged.connect (
		_route_connections, invalidator (*this),
		[this] () { route_property_changed (Kiln::PropertyChange ()); }, gui);
	_route->PresentationInfoChanged.connect (
		_route_connections, invalidator (*this),
		[this] () {
			// The signal does not say what changed, so each one is treated as a possible change of
			// colour as well as of other properties.
			route_property_changed (Kiln::PropertyChange ());
			route_gui_changed (Kiln::PropertyChange (SORREL::Properties::color));
		},
		gui);

	boost::shared_ptr<SORREL::Track> t = track ();
	// In a session that cannot be written, the record button is neither shown nor bound to its
	// control here. Monitoring does not depend on this and is connected below for every track.
	if (session ()->state ().writable () && t) {
		t->rec_enable_control ()->Changed.connect (
			_route_connections, invalidator (*this),
			[this] (bool, Kiln::Controllable::GroupControlDisposition) { route_rec_enable_changed (); },
			gui);
		changed (t->rec_safe_control (), &RouteUI::route_rec_enable_changed);
		rec_enable_button->show ();
		rec_enable_button->set_controllable (t->rec_enable_control ());
		if (boost::shared_ptr<SORREL::MidiTrack> mt = midi_track ()) {
			mt->StepEditStatusChange.connect (
				_route_connections, invalidator (*this), [this] (bool yn) { step_edit_changed (yn); },
				gui);
		}
	}
	if (t) {
		changed (t->monitoring_control (), &RouteUI::update_monitoring_display);
		update_monitoring_display ();
	}

	mute_button->set_can_focus (false);
	solo_button->set_can_focus (false);
	mute_button->show ();
	if (_route->is_master () || _route->is_monitor ()) {
		solo_button->hide ();
	} else {
		solo_button->show ();
	}

	// From here on the widgets are brought up to the route's present state, since the signals
	// connected above tell only of changes still to come.
	map_frozen ();
	setup_invert_buttons ();
	// The bus is held weakly: if it no longer exists, lock gives a null pointer and that is what
	// gets passed on.
	bus_send_display_changed (_showing_sends_to.lock ());
	update_mute_display ();
	update_solo_display ();
	// With blinking off no timer calls blink_rec_display, so the record display is drawn once
	// here.
	if (!UIConfiguration::instance ().get_blink_rec_arm ()) {
		blink_rec_display (true);
	}
	check_rec_enable_sensitivity ();
	route_color_changed ();
}

// Reached through the route's DropReferences. Deleting the view while _route is still set lets the
// destructor remove the route's GUI state as well.
void
RouteUI::route_going_away ()
{
	if (!_route) {
		return;
	}
	_route_connections.drop_connections ();
	if (_self_delete) {
		self_delete ();
	} else {
		/* the owner decides; the view keeps showing its last state */
		_route.reset ();
	}
}

// Ends the view's life, so a caller must not touch any member after it; in route_going_away it is
// the last thing done.
void
RouteUI::self_delete ()
{
	delete this;
}

// Letting go of the route here means that a later destructor finds none and keeps its GUI state
// node, unlike the case where a single route leaves the session.
void
RouteUI::session_going_away ()
{
	_route_connections.drop_connections ();
	_route.reset ();
	SessionHandlePtr::session_going_away ();
}

void
RouteUI::parameter_changed (std::string const& p)
{
	if (p == "disable-disarm-during-roll") {
		check_rec_enable_sensitivity ();
	} else if (p == "solo-control-is-listen-control" || p == "listen-position") {
		set_button_names ();
	} else if (p == "session-monitoring" || p == "auto-input") {
		update_monitoring_display ();
	} else if (p == "colored-faders") {
		if (_route) {
			_route->gui_changed ("color", (void*) 0); /* EMIT SIGNAL */
		}
	} else if (p == "blink-rec-arm") {
		set_blink_connection ();
		if (!UIConfiguration::instance ().get_blink_rec_arm ()) {
			// The qualified name runs this class's own version, even in a subclass that overrides
			// the method.
			RouteUI::blink_rec_display (false);
		}
	}
}

/* route kinds and queries */

boost::shared_ptr<SORREL::Stripable>
RouteUI::stripable () const
{
	return _route;
}

SORREL::RouteGroup*
RouteUI::route_group () const
{
	return _route ? _route->route_group () : 0;
}

boost::shared_ptr<SORREL::Track>
RouteUI::track () const
{
	// A dynamic cast of a null pointer gives null, so this and the two casts below work without a
	// route too, and the is_ queries then answer false.
	return boost::dynamic_pointer_cast<SORREL::Track> (_route);
}

boost::shared_ptr<SORREL::AudioTrack>
RouteUI::audio_track () const
{
	return boost::dynamic_pointer_cast<SORREL::AudioTrack> (_route);
}

boost::shared_ptr<SORREL::MidiTrack>
RouteUI::midi_track () const
{
	return boost::dynamic_pointer_cast<SORREL::MidiTrack> (_route);
}

bool
RouteUI::is_track () const
{
	return (bool) track ();
}

bool
RouteUI::is_audio_track () const
{
	return (bool) audio_track ();
}

bool
RouteUI::is_midi_track () const
{
	return (bool) midi_track ();
}

// Key of this route's node in the GUI object state: an id of 42 gives "route 42". It reads the
// route unchecked, so callers must make sure there is one.
std::string
RouteUI::route_state_id () const
{
	return string_compose ("route %1", _route->id ().to_s ());
}

/* colour */

void
RouteUI::set_color (uint32_t c)
{
	// Once set_route has connected the view, the signal emitted here comes back through
	// route_gui_changed and repaints it, so no direct call is needed.
	if (_route) {
		_route->presentation_info ().set_color (c);
		_route->PresentationInfoChanged (); /* EMIT SIGNAL */
	}
}

// A group that shares its colour overrides the route's own. Without a route the
// default-constructed colour is returned.
Gdk::Color
RouteUI::route_color () const
{
	Gdk::Color c;
	if (!_route) {
		return c;
	}
	SORREL::RouteGroup* g = _route->route_group ();
	if (g && g->is_color ()) {
		SORREL_UI_UTILS::set_color_from_rgba (c, GroupTabs::group_color (g));
	} else {
		SORREL_UI_UTILS::set_color_from_rgba (c, _route->presentation_info ().color ());
	}
	return c;
}

// True only for a route that has no colour stored yet; without a route it is false.
bool
RouteUI::set_color_from_route () const
{
	return _route && !_route->presentation_info ().color_set ();
}

// With apply_to_selection, the selected tracks are changed instead of this one, which follows only
// if it is selected itself. The inner calls pass false, so the recursion stops after one level.
void
RouteUI::set_route_active (bool yn, bool apply_to_selection)
{
	if (apply_to_selection) {
		if (PublicEditor* ed = PublicEditor::instance ()) {
			// Works on a copy, so a selection that changes as routes are switched does not disturb
			// the loop.
			TrackViewList const sel (ed->get_selection ().tracks);
			for (TimeAxisView* tv : sel) {
				if (RouteUI* r = dynamic_cast<RouteUI*> (tv)) {
					r->set_route_active (yn, false);
				}
			}
		}
		return;
	}
	if (_route) {
		_route->set_active (yn);
	}
}

// Only asks and answers; it does not rename. A name without a colon passes silently, while "Bass:
// DI" brings up the question. Closing the dialog in some other way than with the accept button
// counts as a refusal.
bool
RouteUI::verify_new_route_name (std::string const& name)
{
	if (name.find (':') == std::string::npos) {
		return true;
	}
	SorrelMessageDialog colon_msg (
		_ ("The use of colons (':') is discouraged in track and bus names.\nDo you want to use this new name?"),
		false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE);
	colon_msg.add_button (_ ("Use the new name"), Gtk::RESPONSE_ACCEPT);
	colon_msg.add_button (_ ("Re-edit the name"), Gtk::RESPONSE_CANCEL);
	return colon_msg.run () == Gtk::RESPONSE_ACCEPT;
}

void
RouteUI::setup_comment_editor ()
{
	_comment_editor_window.reset (new SorrelWindow (""));
	_comment_editor_window->set_skip_taskbar_hint (true);
	_comment_editor_window->set_default_size (400, 200);
	// Hiding the window is what stores the comment, so each way of closing it that hides it saves
	// the text, the toggle included.
	_comment_editor_window->signal_hide ().connect (sigc::mem_fun (*this, &RouteUI::comment_editor_done_editing),
							true);
	// Managed, so the window deletes the text view along with itself; _comment_editor_area is a
	// mere pointer and must be cleared whenever the window goes.
	_comment_editor_area = Gtk::manage (new Gtk::TextView ());
	_comment_editor_area->set_name ("MixerTrackCommentArea");
	_comment_editor_area->set_wrap_mode (Gtk::WRAP_WORD);
	_comment_editor_area->set_editable (true);
	_comment_editor_area->get_buffer ()->set_text (_route ? _route->comment () : std::string ());
	_comment_editor_area->show ();
	_comment_editor_window->add (*_comment_editor_area);
}

void
RouteUI::open_comment_editor ()
{
	if (!_route) {
		return;
	}
	if (!_comment_editor_window) {
		setup_comment_editor ();
	}
	// The window is kept between openings and the route may have been renamed since, so the title
	// is set each time.
	_comment_editor_window->set_title (_route->name () + _ (": comment editor"));
	_comment_editor_window->present ();
}

void
RouteUI::toggle_comment_editor ()
{
	if (_comment_editor_window && _comment_editor_window->get_visible ()) {
		_comment_editor_window->hide ();
	} else {
		open_comment_editor ();
	}
}

void
RouteUI::comment_editor_done_editing ()
{
	if (!Guikit::UI::caller_is_ui_thread ()) {
		// g_error ends the program, so this check is a hard rule and not a warning.
		g_error ("RouteUI::comment_editor_done_editing called outside the GUI thread");
	}
	if (!_route || !_comment_editor_area) {
		return;
	}
	std::string const text = _comment_editor_area->get_buffer ()->get_text ();
	// Unchanged text is not written back, so merely opening and closing the editor does not touch
	// the route.
	if (text != _route->comment ()) {
		_route->set_comment (text);
	}
}

// Replaces whatever is in the editor with the route's comment. Setting the buffer does not write
// to the route again, as that happens only when the window hides.
void
RouteUI::comment_changed ()
{
	if (_comment_editor_area && _route) {
		_comment_editor_area->get_buffer ()->set_text (_route->comment ());
	}
}

void
RouteUI::choose_color ()
{
	if (!_route) {
		return;
	}
	if (!_color_picker) {
		_color_picker.reset (new StripableColorDialog);
	}
	_color_picker->popup (_route);
}

// Answers to a colour change only, and only once the route has a colour of its own; other
// properties in the set are ignored.
void
RouteUI::route_gui_changed (Kiln::PropertyChange const& what)
{
	if (what.contains (SORREL::Properties::color) && _route && _route->presentation_info ().color_set ()) {
		route_color_changed ();
	}
}

void
RouteUI::select_midi_patch ()
{
	if (!_route) {
		return;
	}
	if (!_patch_change_dialog) {
		ApplicationHooks* ui = ApplicationHooks::instance ();
		// Without application hooks the pointer stays empty and nothing opens, and the next call
		// tries again. The dialog is made with a reference to this view, so it must not outlive
		// it; the destructor drops it for that reason.
		_patch_change_dialog.reset (ui ? ui->new_patch_selector (*this) : nullptr);
	}
	if (_patch_change_dialog) {
		_patch_change_dialog->present ();
	}
}

// Returns true only if the flag really changed, so a caller can skip further work when the route
// was already in the wanted state or there is no route.
bool
RouteUI::mark_hidden (bool yn)
{
	if (!_route || _route->presentation_info ().hidden () == yn) {
		return false;
	}
	_route->presentation_info ().set_hidden (yn);
	return true;
}

// The next select_midi_patch then builds a new dialog instead of presenting the old one.
void
RouteUI::delete_patch_change_dialog ()
{
	if (_route) {
		_patch_change_dialog.reset ();
	}
}
