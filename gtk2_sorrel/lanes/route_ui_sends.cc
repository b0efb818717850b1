/* RouteUI: the program-wide choice of the bus whose sends the mixer
 * strips show, the show-sends button that makes it, and its menu of
 * sends into the bus. */
#include "lanes/route_ui.h"

#include <gtkmm/menu.h>

#include "guikit/keyboard.h"
#include "sorrel/gain_control.h"
#include "sorrel/route.h"
#include "sorrel/send.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_sends.h"

#include "config/i18n.h"
#include "config/timers.h"
#include "lanes/public_editor.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"

// Keeps one bus, shared by all RouteUI objects, as the bus whose sends are on show, and edits the
// sends that feed a bus. A click on the button goes through set_showing_sends_to, which stores the
// bus and emits the signal; bus_send_display_changed then lights and blinks the button of the
// matching route and clears the others. The menu entries gather sender routes and leave the checks
// to add_sends, or set the gain of existing sends through set_sends_gain.
Kiln::Signal1<void, boost::shared_ptr<SORREL::Route>> RouteUI::BusSendDisplayChanged;
// Weak, so the choice does not keep a removed bus alive; once the bus is gone, lock () gives null.
boost::weak_ptr<SORREL::Route> RouteUI::_showing_sends_to;

void
RouteUI::set_showing_sends_to (boost::shared_ptr<SORREL::Route> bus)
{
	// Stored before the signal goes out, so a handler that reads the choice already sees the new
	// one.
	_showing_sends_to = bus;
	BusSendDisplayChanged (bus); /* EMIT SIGNAL */
}

void
RouteUI::bus_send_display_changed (boost::shared_ptr<SORREL::Route> bus)
{
	if (!show_sends_button) {
		return;
	}
	// The test of bus matters: an empty choice would otherwise equal an empty _route and light the
	// button.
	if (bus && _route == bus) {
		show_sends_button->set_active (true);
		// A repeated signal for the same bus must not start a second timer, since the handle can
		// hold only one connection.
		if (!_send_blink_connection.connected ()) {
			_send_blink_connection = Timers::blink_connect ([this] (bool onoff) { send_blink (onoff); });
		}
	} else {
		show_sends_button->set_active (false);
		_send_blink_connection.disconnect ();
	}
}

void
RouteUI::send_blink (bool onoff)
{
	if (!show_sends_button) {
		return;
	}
	show_sends_button->set_active_state (onoff ? SorrelWidgets::ExplicitActive : SorrelWidgets::Off);
}

bool
RouteUI::show_sends_press (GdkEventButton* ev)
{
	if (ev->type == GDK_2BUTTON_PRESS || ev->type == GDK_3BUTTON_PRESS) {
		return true;
	}
	if (!_route || is_track () || !show_sends_button) {
		return true;
	}
	if (Guikit::Keyboard::is_button2_event (ev) &&
	    Guikit::Keyboard::modifier_state_equals (ev->state, Guikit::Keyboard::PrimaryModifier)) {
		/* left to MIDI learn */
		return false;
	}
	if (Guikit::Keyboard::is_context_menu_event (ev)) {
		/* the context click never changes the choice; a foldback bus
		 * takes no aux sends, so this menu could do nothing for it */
		if (_route->is_foldback_bus ()) {
			return true;
		}
		// Built once and kept. The entries are bound to this object and look up _route when
		// chosen, so the menu holds no route of its own.
		if (!_sends_menu) {
			build_sends_menu ();
		}
		_sends_menu->popup (0, ev->time);
		return true;
	}
	// A second click on the bus already shown clears the choice, and a click on another bus moves
	// it there. _route is not null here, so an expired choice can't match.
	if (_showing_sends_to.lock () == _route) {
		set_showing_sends_to (boost::shared_ptr<SORREL::Route> ());
	} else {
		set_showing_sends_to (_route);
	}
	return true;
}

bool
RouteUI::show_sends_release (GdkEventButton*)
{
	return true;
}

void
RouteUI::build_sends_menu ()
{
	using SORREL::PostFader;
	using SORREL::PreFader;
	_sends_menu.reset (new Gtk::Menu);
	_sends_menu->set_name ("SorrelContextMenu");
	struct Item {
		char const* label;
		sigc::slot<void> slot;
	};
	auto all = [this] (SORREL::Placement p, bool b) {
		return sigc::bind (sigc::mem_fun (*this, &RouteUI::create_sends), p, b);
	};
	auto selected = [this] (SORREL::Placement p, bool b) {
		return sigc::bind (sigc::mem_fun (*this, &RouteUI::create_selected_sends), p, b);
	};
	// N_ only marks the labels for translation; the lookup happens with _ () in the loop below.
	Item const items[] = {
		{ N_ ("Assign all tracks (prefader)"), all (PreFader, false) },
		{ N_ ("Assign all tracks and busses (prefader)"), all (PreFader, true) },
		{ N_ ("Assign all tracks (postfader)"), all (PostFader, false) },
		{ N_ ("Assign all tracks and busses (postfader)"), all (PostFader, true) },
		{ N_ ("Assign selected tracks (prefader)"), selected (PreFader, false) },
		{ N_ ("Assign selected tracks and busses (prefader)"), selected (PreFader, true) },
		{ N_ ("Assign selected tracks (postfader)"), selected (PostFader, false) },
		{ N_ ("Assign selected tracks and busses (postfader)"), selected (PostFader, true) },
		{ N_ ("Copy track/bus gains to sends"), sigc::mem_fun (*this, &RouteUI::set_sends_gain_from_track) },
		{ N_ ("Set sends gain to -inf"), sigc::mem_fun (*this, &RouteUI::set_sends_gain_to_zero) },
		{ N_ ("Set sends gain to 0dB"), sigc::mem_fun (*this, &RouteUI::set_sends_gain_to_unity) },
	};
	for (Item const& i : items) {
		Gtk::MenuItem* mi = Gtk::manage (new Gtk::MenuItem (_ (i.label)));
		mi->signal_activate ().connect (i.slot);
		_sends_menu->append (*mi);
	}
	_sends_menu->show_all ();
}

// Adds an aux send into this bus to each sender that can have one. Tracks and the master, monitor
// and foldback buses are refused as targets, so callers may pass unfiltered lists.
void
RouteUI::add_sends (SORREL::RouteList const& senders, SORREL::Placement placement)
{
	if (!_route || !_session || is_track () || _route->is_master () || _route->is_monitor () ||
	    _route->is_foldback_bus ()) {
		return;
	}
	for (boost::shared_ptr<SORREL::Route> const& r : senders) {
		// Skips the bus itself and any sender that already feeds it, so repeating a command adds
		// no duplicates: of three tracks with one already sending, two get a send.
		if (!r || r == _route || r->is_master () || r->is_monitor () || r->is_foldback_bus () ||
		    r->aux_send_for (*_route)) {
			continue;
		}
		if (placement == SORREL::PostFader) {
			_session->sends ().add_internal_send (_route, -1, r);
			continue;
		}
		/* right before the strip's fader, which no shown index reaches */
		int at = -1, i = 0;
		for (boost::shared_ptr<SORREL::Processor> const& p : r->processors ()) {
			if (r->placement_of (*p) == SORREL::PostFader) {
				at = i;
				break;
			}
			++i;
		}
		r->add_processor (SORREL::InternalSend::create_aux (*_session, r, _route), at);
	}
}

void
RouteUI::create_sends (SORREL::Placement p, bool include_buses)
{
	if (!_session) {
		return;
	}
	// Gathered in a list of its own first, so sends are added only after the walk over the
	// session's routes has ended.
	SORREL::RouteList senders;
	for (boost::shared_ptr<SORREL::Route> const& r : *_session->routes ().get_routes ()) {
		if (include_buses || r->is_track ()) {
			senders.push_back (r);
		}
	}
	add_sends (senders, p);
}

void
RouteUI::create_selected_sends (SORREL::Placement p, bool include_buses)
{
	PublicEditor* ed = PublicEditor::instance ();
	if (!ed) {
		return;
	}
	SORREL::RouteList senders;
	for (TimeAxisView* tv : ed->get_selection ().tracks) {
		// The selection can hold lanes that show no route; the cast gives null for them and they
		// are passed over.
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (rtv && rtv->route () && (include_buses || rtv->is_audio_track ())) {
			senders.push_back (rtv->route ());
		}
	}
	add_sends (senders, p);
}

// Sets the level of every send into this bus, asking the callback once for each send found, with
// the sending route as its argument.
void
RouteUI::set_sends_gain (std::function<double (SORREL::Route&)> const& gain)
{
	if (!_route || !_session) {
		return;
	}
	for (boost::shared_ptr<SORREL::Route> const& r : *_session->routes ().get_routes ()) {
		// Either lookup may find nothing, hence the null test. If both find the same send, it is
		// set twice from the same source.
		for (boost::shared_ptr<SORREL::InternalSend> const& s :
		     { r->aux_send_for (*_route), r->internal_send_for (_route) }) {
			if (s && s->gain_control ()) {
				s->gain_control ()->set_value (gain (*r), Kiln::Controllable::NoGroup);
			}
		}
	}
}

void
RouteUI::set_sends_gain_to_zero ()
{
	// Gains are linear factors, not decibels: 0.0 is silence, shown as -inf, and 1.0 is 0 dB.
	set_sends_gain ([] (SORREL::Route&) { return 0.0; });
}

void
RouteUI::set_sends_gain_to_unity ()
{
	set_sends_gain ([] (SORREL::Route&) { return 1.0; });
}

void
RouteUI::set_sends_gain_from_track ()
{
	// Copies the fader value as it is now, so a sender at 0.5 gets a send at 0.5, about -6 dB. A
	// route without a gain control counts as 1.0.
	set_sends_gain ([] (SORREL::Route& r) { return r.gain_control () ? r.gain_control ()->get_value () : 1.0; });
}
