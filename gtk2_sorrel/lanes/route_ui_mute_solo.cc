/* RouteUI: the mute and solo buttons, their menus and the solo isolate and
 * solo safe indicators. */
#include "lanes/route_ui.h"

#include "controls/binding_proxy.h"
#include "controls/sorrel_button.h"
#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "sorrel/mute_control.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/solo_control.h"
#include "sorrel/solo_isolate_control.h"
#include "sorrel/solo_safe_control.h"
#include "sorrel/utils.h"

#include "config/i18n.h"
#include "lanes/public_editor.h"

using namespace SorrelWidgets;
using Guikit::Keyboard;

namespace {

// GDK reports a double click as press, release, press, double press, release, so both plain
// presses have already been handled when this type arrives. The press handlers swallow the extra
// event; acting on it would toggle a third time.
bool
is_multi_click (GdkEventButton* ev)
{
	return ev->type == GDK_2BUTTON_PRESS || ev->type == GDK_3BUTTON_PRESS;
}

// Wraps one route as a list, because set_controls and the lists saved in MomentaryRelease take
// lists even when a single route is meant.
boost::shared_ptr<SORREL::RouteList>
just (boost::shared_ptr<SORREL::Route> r)
{
	boost::shared_ptr<SORREL::RouteList> rl (new SORREL::RouteList);
	rl->push_back (r);
	return rl;
}

boost::shared_ptr<SORREL::ControlList>
mute_controls (boost::shared_ptr<SORREL::RouteList> rl)
{
	return SORREL::route_list_to_control_list (rl, &SORREL::Stripable::mute_control);
}

boost::shared_ptr<SORREL::ControlList>
solo_controls (boost::shared_ptr<SORREL::RouteList> rl)
{
	return SORREL::route_list_to_control_list (rl, &SORREL::Stripable::solo_control);
}

/* lanes of many routes change at once: the editor redisplays them once */
struct ManyRoutes {
	// The suspension lasts as long as this object does, so it has to be a named local in the block
	// that makes the changes. Without an editor instance the guard stays empty and nothing is
	// suspended.
	ManyRoutes ()
		: guard (PublicEditor::instance () ? new RedisplaySuspension : 0)
	{
	}
	std::unique_ptr<RedisplaySuspension> guard;
};

// Compares only whether each number is zero, not the numbers themselves: 0 and 0 match, 1 and 3
// match, 0 and 2 do not. Exclusive solo uses it to leave the other kind of route alone.
bool
same_mix_bus_kind (SORREL::Route const& a, SORREL::Route const& b)
{
	return (a.mix_bus_number () == 0) == (b.mix_bus_number () == 0);
}

// A route without the control counts as not isolated, so callers need no check of their own for
// it. The route itself must not be null.
bool
is_isolated (boost::shared_ptr<SORREL::Route> const& r)
{
	return r->solo_isolate_control () && r->solo_isolate_control ()->solo_isolated ();
}

bool
is_solo_safe (boost::shared_ptr<SORREL::Route> const& r)
{
	return r->solo_safe_control () && r->solo_safe_control ()->solo_safe ();
}

} // namespace

/* mute */

bool
RouteUI::mute_press (GdkEventButton* ev)
{
	if (is_multi_click (ev)) {
		return true;
	}
	if (BindingProxy::is_bind_action (ev)) {
		return false;
	}
	if (!_route || !session ()) {
		return false;
	}
	// Comes before the button test below, which lets through just the left and the momentary click
	// and would turn the menu gesture away. The menu is built on first use and kept for later
	// clicks.
	if (Keyboard::is_context_menu_event (ev)) {
		if (!_mute_menu) {
			build_mute_menu ();
		}
		_mute_menu->popup (0, ev->time);
		return true;
	}
	boost::shared_ptr<SORREL::MuteControl> mc = _route->mute_control ();
	if (!mc) {
		return false;
	}
	bool const momentary = Keyboard::is_button2_event (ev);
	if (ev->button != 1 && !momentary) {
		return false;
	}
	if (momentary) {
		// A press whose release never came may have left a record behind; it goes first, and
		// deleting a null pointer does nothing. The new one must be filled before any value is
		// set, as it holds the state to return to.
		delete _mute_release;
		_mute_release = new MomentaryRelease (mc->muted ());
	}
	// Looks at the route's own mute alone. A route that is silent merely because another one is
	// soloed therefore gets 1.0 from a click, a mute of its own, and not 0.0.
	double const val = mc->muted_by_self () ? 0.0 : 1.0;

	if (Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier | Keyboard::TertiaryModifier)) {
		/* every route but the master and monitor busses */
		boost::shared_ptr<SORREL::RouteList> rl (new SORREL::RouteList);
		for (auto const& r : *session ()->routes ().get_routes ()) {
			if (!r->is_master () && !r->is_monitor ()) {
				rl->push_back (r);
			}
		}
		// The release handler works on this saved list, so a momentary press and its release cover
		// the same routes even if the session's routes change in between.
		if (_mute_release) {
			_mute_release->routes = rl;
		}
		// One value goes to the whole list instead of each route being inverted: if this route was
		// unmuted, all get 1.0, including those muted already.
		session ()->routes ().set_controls (mute_controls (rl), val, Kiln::Controllable::UseGroup);
	} else if (Keyboard::modifier_state_equals (ev->state, Keyboard::TertiaryModifier)) {
		boost::shared_ptr<SORREL::RouteList> rl = just (_route);
		if (_mute_release) {
			_mute_release->routes = rl;
		}
		// The touch starts before the value is written, so the change falls inside it;
		// mute_release ends it.
		mc->start_touch (session ()->transport ().audible_sample ());
		session ()->routes ().set_controls (mute_controls (rl), val, Kiln::Controllable::InverseGroup);
	} else {
		if (_mute_release) {
			_mute_release->routes = just (_route);
		}
		mc->start_touch (session ()->transport ().audible_sample ());
		mc->set_value (val, Kiln::Controllable::UseGroup);
	}
	return false;
}

// Does two separate things: it undoes a momentary press if one is recorded, and it ends the touch
// that a plain click starts as well.
bool
RouteUI::mute_release (GdkEventButton* ev)
{
	if (!_route || !session ()) {
		return false;
	}
	if (_mute_release) {
		Kiln::Controllable::GroupControlDisposition const gcd =
			Keyboard::modifier_state_equals (ev->state, Keyboard::TertiaryModifier)
				? Kiln::Controllable::InverseGroup
				: Kiln::Controllable::UseGroup;
		// For an unmuted route the press wrote 1.0 and saved false, so this writes 0.0. All routes
		// in the list get the state saved from this view's route.
		session ()->routes ().set_controls (mute_controls (_mute_release->routes),
						    _mute_release->active ? 1.0 : 0.0, gcd);
		delete _mute_release;
		_mute_release = 0;
	}
	if (boost::shared_ptr<SORREL::MuteControl> mc = _route->mute_control ()) {
		mc->stop_touch (session ()->transport ().audible_sample ());
	}
	return false;
}

// The order of the tests is the priority: the route's own mute hides the implied ones. A route
// that is muted itself and also silenced by a solo elsewhere shows as explicit.
ActiveState
RouteUI::mute_active_state (SORREL::Session*, boost::shared_ptr<SORREL::Stripable> s)
{
	if (!s || s->is_monitor ()) {
		return Off;
	}
	boost::shared_ptr<SORREL::MuteControl> mc = s->mute_control ();
	if (!mc) {
		return Off;
	}
	if (mc->muted_by_self ()) {
		return ExplicitActive;
	}
	// Silence caused by other solos is shown only if the configuration asks for it, and not while
	// solo works as listen, whatever the first setting says.
	if (SORREL::Config->get_show_solo_mutes () && !SORREL::Config->get_solo_control_is_listen_control () &&
	    mc->muted_by_others_soloing ()) {
		return ImplicitActive;
	}
	// A mute coming from a master is shown whatever the two solo settings above are.
	if (mc->muted_by_masters ()) {
		return ImplicitActive;
	}
	return Off;
}

void
RouteUI::update_mute_display ()
{
	if (!_route || !mute_button) {
		return;
	}
	mute_button->set_active_state (mute_active_state (session (), _route));
}

// A solo on another route can change this route's implied mute while its own mute control stays as
// it was, so the button has to be worked out again.
void
RouteUI::solo_changed_so_update_mute ()
{
	update_mute_display ();
}

// Needs a bound route. The items are managed by the menu, and the member pointers set in the loop
// let muting_change find them later.
void
RouteUI::build_mute_menu ()
{
	_mute_menu = new Gtk::Menu;
	_mute_menu->set_name ("SorrelContextMenu");

	struct Point {
		const char* label;
		SORREL::MuteMaster::MutePoint point;
		// Address of the member that receives the item, so one loop can fill all four.
		Gtk::CheckMenuItem** item;
	};
	Point const points[] = {
		{ _ ("Pre Fader Sends"), SORREL::MuteMaster::PreFader, &_pre_fader_mute_check },
		{ _ ("Post Fader Sends"), SORREL::MuteMaster::PostFader, &_post_fader_mute_check },
		{ _ ("Control Outs"), SORREL::MuteMaster::Listen, &_listen_mute_check },
		{ _ ("Main Outs"), SORREL::MuteMaster::Main, &_main_mute_check },
	};
	for (Point const& p : points) {
		Gtk::CheckMenuItem* item = Gtk::manage (new Gtk::CheckMenuItem (p.label));
		/* set before connecting: building the menu changes nothing */
		init_mute_menu (p.point, item);
		// Copied out of the table because the handler runs long after this function has returned
		// and the table is gone.
		SORREL::MuteMaster::MutePoint const mp = p.point;
		item->signal_toggled ().connect ([this, mp, item] () { toggle_mute_menu (mp, item); });
		_mute_menu->append (*item);
		item->show ();
		*p.item = item;
	}
	// Connected only now, since muting_change has nothing to update before the menu exists. Being
	// in the route's connection list, it is dropped along with the others made for that route.
	_route->mute_master ()->MutePointChanged.connect (
		_route_connections, invalidator (*this), [this] () { muting_change (); }, Guikit::UI::instance ());
}

void
RouteUI::init_mute_menu (SORREL::MuteMaster::MutePoint mp, Gtk::CheckMenuItem* item)
{
	item->set_active (_route->mute_control ()->mute_points () & mp);
}

// Changes one bit and keeps the rest: with Listen and Main set, unticking Main leaves Listen. The
// cast is needed because combining the bits yields an int.
void
RouteUI::toggle_mute_menu (SORREL::MuteMaster::MutePoint mp, Gtk::CheckMenuItem* item)
{
	boost::shared_ptr<SORREL::MuteControl> mc = _route->mute_control ();
	int const points = mc->mute_points ();
	if (item->get_active ()) {
		mc->set_mute_points (SORREL::MuteMaster::MutePoint (points | mp));
	} else {
		mc->set_mute_points (SORREL::MuteMaster::MutePoint (points & ~mp));
	}
}

// Brings the items in line when the mute points change elsewhere. Setting an item runs
// toggle_mute_menu, but that writes a bit the mask already has, so the exchange settles at once.
void
RouteUI::muting_change ()
{
	if (!_route || !_mute_menu) {
		return;
	}
	int const points = _route->mute_control ()->mute_points ();
	std::pair<Gtk::CheckMenuItem*, int> const items[] = {
		{ _pre_fader_mute_check, SORREL::MuteMaster::PreFader },
		{ _post_fader_mute_check, SORREL::MuteMaster::PostFader },
		{ _listen_mute_check, SORREL::MuteMaster::Listen },
		{ _main_mute_check, SORREL::MuteMaster::Main },
	};
	for (auto const& i : items) {
		// Reduced to a bool before the comparison below; a raw bit with a value such as 4 would
		// not equal true.
		bool const yn = points & i.second;
		if (i.first && i.first->get_active () != yn) {
			i.first->set_active (yn);
		}
	}
}

/* solo */

bool
RouteUI::solo_press (GdkEventButton* ev)
{
	if (is_multi_click (ev)) {
		return true;
	}
	if (BindingProxy::is_bind_action (ev)) {
		return false;
	}
	if (!_route || !session ()) {
		return false;
	}
	if (Keyboard::is_context_menu_event (ev)) {
		// When both indicators are on view they already offer isolate and safe, so the menu with
		// the same two switches is not shown.
		bool const indicators = solo_isolated_led && solo_safe_led && solo_isolated_led->get_visible () &&
					solo_safe_led->get_visible ();
		if (!indicators) {
			if (!_solo_menu) {
				build_solo_menu ();
			}
			_solo_menu->popup (1, ev->time);
		}
		return false;
	}
	boost::shared_ptr<SORREL::SoloControl> sc = _route->solo_control ();
	if (!sc) {
		return false;
	}
	bool const momentary = Keyboard::is_button2_event (ev);
	if (ev->button != 1 && !momentary) {
		return false;
	}
	if (momentary) {
		// Saves the route's own solo, not one implied by other routes, since that is what the
		// release has to put back.
		delete _solo_release;
		_solo_release = new MomentaryRelease (sc->self_soloed ());
	}
	SORREL::Session& s = *session ();

	// Matches these two modifiers exactly. With Secondary held as well, the press falls through to
	// the exclusive solo below, which tests for containment.
	if (Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier | Keyboard::TertiaryModifier)) {
		/* every route, the master and monitor busses too */
		boost::shared_ptr<SORREL::RouteList> rl = s.routes ().get_routes ();
		if (_solo_release) {
			_solo_release->routes = rl;
		}
		// This route's value decides for all: if it reads 0.0 every route is soloed, otherwise
		// every route is cleared.
		s.routes ().set_controls (solo_controls (rl), sc->get_value () == 0.0 ? 1.0 : 0.0,
					  Kiln::Controllable::UseGroup);

	} else if (Keyboard::modifier_state_contains (ev->state,
						      Keyboard::PrimaryModifier | Keyboard::SecondaryModifier)) {
		/* exclusive: this route alone of its kind */
		if (_solo_release) {
			_solo_release->exclusive = true;
			// Both lists are taken before any solo changes. With A and B soloed and C pressed, A
			// and B go into the on list and C into the off list, which is all the release needs to
			// restore them.
			_solo_release->routes_on.reset (new SORREL::RouteList);
			_solo_release->routes_off.reset (new SORREL::RouteList);
			for (auto const& r : *s.routes ().get_routes ()) {
				if (!same_mix_bus_kind (*r, *_route)) {
					continue;
				}
				if (r->solo_control () && r->solo_control ()->soloed ()) {
					_solo_release->routes_on->push_back (r);
				} else {
					_solo_release->routes_off->push_back (r);
				}
			}
		}
		// Collected first and cleared in one call. This route may be in the list too, so its own
		// solo has to be set after the clearing, or it would be lost again.
		boost::shared_ptr<SORREL::RouteList> soloed (new SORREL::RouteList);
		for (auto const& r : *s.routes ().get_routes ()) {
			if (same_mix_bus_kind (*r, *_route) && r->solo_control () && r->solo_control ()->soloed ()) {
				soloed->push_back (r);
			}
		}
		s.routes ().set_controls (solo_controls (soloed), 0.0, Kiln::Controllable::UseGroup);
		if (!SORREL::Config->get_solo_control_is_listen_control ()) {
			ManyRoutes many;
			sc->set_value (1.0, Kiln::Controllable::NoGroup);
		}

	} else if (Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier)) {
		/* solo isolate of this route, never momentary */
		delete _solo_release;
		// With no record left, solo_release returns at once, so a middle click here toggles and
		// stays, just like a left click.
		_solo_release = 0;
		if (boost::shared_ptr<SORREL::SoloIsolateControl> ic = _route->solo_isolate_control ()) {
			ic->set_value (ic->get_value () == 0.0 ? 1.0 : 0.0, Kiln::Controllable::UseGroup);
		}

	} else if (Keyboard::modifier_state_equals (ev->state, Keyboard::TertiaryModifier)) {
		/* against the group; never momentary */
		boost::shared_ptr<SORREL::RouteList> rl = just (_route);
		delete _solo_release;
		_solo_release = 0;
		s.routes ().set_controls (solo_controls (rl), sc->self_soloed () ? 0.0 : 1.0,
					  Kiln::Controllable::InverseGroup);

	} else {
		boost::shared_ptr<SORREL::RouteList> rl = just (_route);
		if (_solo_release) {
			_solo_release->routes = rl;
		}
		s.routes ().set_controls (solo_controls (rl), sc->self_soloed () ? 0.0 : 1.0,
					  Kiln::Controllable::UseGroup);
	}
	return false;
}

// Works from what the press saved and does nothing after a press that left no record, such as an
// ordinary left click.
bool
RouteUI::solo_release (GdkEventButton* ev)
{
	if (!_solo_release || !session ()) {
		return false;
	}
	SORREL::Session& s = *session ();
	if (_solo_release->exclusive) {
		/* back to the solos there were before the press */
		s.routes ().set_controls (solo_controls (_solo_release->routes_off), 0.0, Kiln::Controllable::NoGroup);
		// Runs after the clearing above and without groups, so that a restored route does not pull
		// in group members that were not soloed before.
		s.routes ().set_controls (solo_controls (_solo_release->routes_on), 1.0, Kiln::Controllable::NoGroup);
	} else {
		Kiln::Controllable::GroupControlDisposition const gcd =
			Keyboard::modifier_state_equals (ev->state, Keyboard::TertiaryModifier)
				? Kiln::Controllable::InverseGroup
				: Kiln::Controllable::UseGroup;
		s.routes ().set_controls (solo_controls (_solo_release->routes), _solo_release->active ? 1.0 : 0.0,
					  gcd);
	}
	delete _solo_release;
	_solo_release = 0;
	return false;
}

bool
RouteUI::solo_isolate_button_release (GdkEventButton* ev)
{
	if (is_multi_click (ev)) {
		return true;
	}
	if (!_route || !session () || ev->button != 1) {
		return false;
	}
	// What the indicator shows is compared with the control's real state. A plain click acts only
	// when the two agree, so one made on an outdated display does not switch the opposite way from
	// what the user saw.
	bool const shown = solo_isolated_led && solo_isolated_led->active_state () != Off;
	bool const actual = is_isolated (_route);
	if (Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier | Keyboard::TertiaryModifier)) {
		// All routes get the opposite of this route's state. The list already names them all, so
		// groups are left out.
		session ()->routes ().set_controls (
			SORREL::route_list_to_control_list (session ()->routes ().get_routes (),
							    &SORREL::Stripable::solo_isolate_control),
			actual ? 0.0 : 1.0, Kiln::Controllable::NoGroup);
	} else if (shown == actual) {
		session ()->routes ().set_controls (
			SORREL::route_list_to_control_list (just (_route), &SORREL::Stripable::solo_isolate_control),
			actual ? 0.0 : 1.0, Kiln::Controllable::NoGroup);
	}
	return false;
}

bool
RouteUI::solo_safe_button_release (GdkEventButton* ev)
{
	if (is_multi_click (ev)) {
		return true;
	}
	if (!_route || !session () || ev->button != 1) {
		return false;
	}
	bool const shown = solo_safe_led && solo_safe_led->active_state () != Off;
	bool const actual = is_solo_safe (_route);
	if (Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier | Keyboard::TertiaryModifier)) {
		// Stays in force over the whole loop, which sets the controls one by one, and ends with
		// this block.
		ManyRoutes many;
		for (auto const& r : *session ()->routes ().get_routes ()) {
			if (boost::shared_ptr<SORREL::SoloSafeControl> c = r->solo_safe_control ()) {
				c->set_value (actual ? 0.0 : 1.0, Kiln::Controllable::NoGroup);
			}
		}
	} else if (shown == actual) {
		if (boost::shared_ptr<SORREL::SoloSafeControl> c = _route->solo_safe_control ()) {
			c->set_value (actual ? 0.0 : 1.0, Kiln::Controllable::NoGroup);
		}
	}
	return false;
}

void
RouteUI::build_solo_menu ()
{
	_solo_menu = new Gtk::Menu;
	_solo_menu->set_name ("SorrelContextMenu");

	_solo_isolated_check = Gtk::manage (new Gtk::CheckMenuItem (_ ("Solo Isolate")));
	// Set before the handler is connected, so building the menu does not write to the route.
	_solo_isolated_check->set_active (is_isolated (_route));
	Gtk::CheckMenuItem* iso = _solo_isolated_check;
	_solo_isolated_check->signal_toggled ().connect ([this, iso] () { toggle_solo_isolated (iso); });
	_solo_menu->append (*_solo_isolated_check);
	_solo_isolated_check->show ();

	_solo_safe_check = Gtk::manage (new Gtk::CheckMenuItem (_ ("Solo Safe")));
	_solo_safe_check->set_active (is_solo_safe (_route));
	Gtk::CheckMenuItem* safe = _solo_safe_check;
	_solo_safe_check->signal_toggled ().connect ([this, safe] () { toggle_solo_safe (safe); });
	_solo_menu->append (*_solo_safe_check);
	_solo_safe_check->show ();
}

void
RouteUI::toggle_solo_isolated (Gtk::CheckMenuItem* item)
{
	boost::shared_ptr<SORREL::SoloIsolateControl> ic = _route ? _route->solo_isolate_control () : 0;
	bool const view = item->get_active ();
	/* an item only brought in line by the display does nothing */
	if (ic && view != is_isolated (_route)) {
		ic->set_value (view ? 1.0 : 0.0, Kiln::Controllable::UseGroup);
	}
}

// Also runs when update_solo_display sets the item. The value written then is the one just read
// from the control, so the state stays the same.
void
RouteUI::toggle_solo_safe (Gtk::CheckMenuItem* item)
{
	if (boost::shared_ptr<SORREL::SoloSafeControl> c = _route ? _route->solo_safe_control () : 0) {
		c->set_value (item->get_active () ? 1.0 : 0.0, Kiln::Controllable::UseGroup);
	}
}

// A route that cannot be soloed shows as off. Otherwise its own solo outranks one implied by other
// routes or masters, so a route with both shows as explicit.
ActiveState
RouteUI::solo_active_state (boost::shared_ptr<SORREL::Stripable> s)
{
	boost::shared_ptr<SORREL::SoloControl> sc = s ? s->solo_control () : 0;
	if (!sc || !sc->can_solo ()) {
		return Off;
	}
	if (sc->self_soloed ()) {
		return ExplicitActive;
	}
	if (sc->soloed_by_others () || sc->soloed_by_masters ()) {
		return ImplicitActive;
	}
	return Off;
}

ActiveState
RouteUI::solo_isolate_active_state (boost::shared_ptr<SORREL::Stripable> s)
{
	boost::shared_ptr<SORREL::SoloIsolateControl> ic = s ? s->solo_isolate_control () : 0;
	// The master and monitor busses show as off here, whatever their control says.
	if (!ic || s->is_master () || s->is_monitor ()) {
		return Off;
	}
	return ic->solo_isolated () ? ExplicitActive : Off;
}

ActiveState
RouteUI::solo_safe_active_state (boost::shared_ptr<SORREL::Stripable> s)
{
	boost::shared_ptr<SORREL::SoloSafeControl> c = s ? s->solo_safe_control () : 0;
	if (!c || s->is_master () || s->is_monitor ()) {
		return Off;
	}
	return c->solo_safe () ? ExplicitActive : Off;
}

void
RouteUI::update_solo_display ()
{
	if (!_route) {
		return;
	}
	// Both states are read before any item is touched, because set_active runs the toggle handlers
	// straight away.
	bool const safe = is_solo_safe (_route);
	bool const isolated = is_isolated (_route);
	if (_solo_safe_check && _solo_safe_check->get_active () != safe) {
		_solo_safe_check->set_active (safe);
	}
	if (_solo_isolated_check && _solo_isolated_check->get_active () != isolated) {
		_solo_isolated_check->set_active (isolated);
	}
	// Label and tooltip belong to the subclass, which may word them by the solo state, so they are
	// refreshed with the display.
	set_button_names ();
	if (solo_isolated_led) {
		solo_isolated_led->set_active_state (isolated ? ExplicitActive : Off);
	}
	if (solo_safe_led) {
		solo_safe_led->set_active_state (safe ? ExplicitActive : Off);
	}
	solo_button->set_active_state (solo_active_state (_route));
	// The mute button can show silence implied by a solo, so it is redrawn whenever the solo
	// display is.
	update_mute_display ();
}
