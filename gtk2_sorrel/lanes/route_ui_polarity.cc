/* RouteUI: the polarity buttons and their channel menu. */
#include "lanes/route_ui.h"

#include "controls/sorrel_button.h"
#include "kiln/compose.h"
#include "sorrel/phase_control.h"
#include "sorrel/route.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"

using namespace SorrelWidgets;

namespace {

// Shows the polarity state of a route's channels and lets the user flip it. setup_invert_buttons
// makes one button per channel, or a single button for all when there are more than
// _max_invert_buttons, and update_polarity_display colours them from the phase control.
// Single-channel buttons act on release, while the menu opened by invert_press flips channels
// through invert_menu_toggled. The phase control holds the state; buttons and menu items only
// mirror it.
uint32_t
polarity_channels (boost::shared_ptr<SORREL::Route> const& r)
{
	return r && r->phase_control () ? r->phase_control ()->size () : 0;
}

} // namespace

void
RouteUI::setup_invert_buttons ()
{
	uint32_t const N = polarity_channels (_route);
	// With an unchanged channel count the buttons stay and their display is not refreshed here, so
	// new states need a call to update_polarity_display.
	if (N == _n_polarity_invert) {
		return;
	}
	_n_polarity_invert = N;

	for (SorrelButton* b : _invert_buttons) {
		/* managed by the box: removing it deletes it */
		_invert_buttons_box.remove (*b);
	}
	// The pointers dangle once the box has let go of the buttons, so the list is emptied before
	// anything can read it.
	_invert_buttons.clear ();
	if (N == 0) {
		return;
	}

	// If _max_invert_buttons were 2, a route of 2 channels would get "Ø1" and "Ø2", and one of 6
	// channels a single "Ø (6)".
	uint32_t const n_buttons = N > _max_invert_buttons ? 1 : N;
	for (uint32_t i = 0; i < n_buttons; ++i) {
		SorrelButton* b = Gtk::manage (new SorrelButton);
		// The false argument runs these handlers ahead of the button's own, so a press that
		// returns true never reaches it. The release handler copies i and so keeps its own
		// channel.
		b->signal_button_press_event ().connect (sigc::mem_fun (*this, &RouteUI::invert_press), false);
		b->signal_button_release_event ().connect (
			[this, i] (GdkEventButton* ev) { return invert_release (ev, i); }, false);
		b->set_layout_font (UIConfiguration::instance ().get_SmallerFont ());
		b->set_name ("invert button");
		bool failed = false;
		uint32_t const c = UIConfiguration::instance ().color ("invert button: fill active", &failed);
		if (!failed) {
			b->set_active_color (c);
		}
		if (n_buttons == 1) {
			b->set_text (N == 1 ? "Ø" : string_compose ("Ø (%1)", N));
		} else {
			b->set_text (string_compose ("Ø%1", i + 1));
		}
		if (N > _max_invert_buttons) {
			b->set_tooltip_text (_ ("Click to show a menu of channels to invert polarity"));
		} else {
			b->set_tooltip_text (string_compose (_ ("Left-click to invert polarity of channel %1 of this "
								"track. Right-click to show menu."),
							     i + 1));
		}
		_invert_buttons.push_back (b);
		_invert_buttons_box.pack_start (*b, true, true, 0);
	}
	_invert_buttons_box.set_spacing (1);
	_invert_buttons_box.show_all ();
	update_polarity_display ();
}

void
RouteUI::update_polarity_display ()
{
	boost::shared_ptr<SORREL::PhaseControl> pc = _route ? _route->phase_control () : 0;
	if (!pc || _invert_buttons.empty ()) {
		return;
	}
	uint32_t const N = pc->size ();
	if (N > _max_invert_buttons) {
		// The shared button sums up all channels: of 8, all 8 inverted gives ExplicitActive, 3
		// gives ImplicitActive and 0 gives Off.
		uint32_t const n = pc->count ();
		_invert_buttons[0]->set_active_state (n == N ? ExplicitActive : (n ? ImplicitActive : Off));
	} else {
		for (uint32_t i = 0; i < _invert_buttons.size (); ++i) {
			_invert_buttons[i]->set_active (pc->inverted (i));
		}
	}
}

bool
RouteUI::invert_press (GdkEventButton* ev)
{
	boost::shared_ptr<SORREL::PhaseControl> pc = _route ? _route->phase_control () : 0;
	if (!pc) {
		return false;
	}
	uint32_t const N = pc->size ();
	if (N <= _max_invert_buttons && ev->button != 3) {
		/* one button per channel: a left click acts on release */
		return false;
	}
	// The menu is rebuilt on each opening, so its items match the present channel count and
	// states.
	delete _invert_menu;
	_invert_menu = new Gtk::Menu;
	_invert_menu->set_name ("SorrelContextMenu");
	for (uint32_t k = 0; k < N; ++k) {
		Gtk::CheckMenuItem* item = Gtk::manage (new Gtk::CheckMenuItem (string_compose ("Ø%1", k + 1)));
		item->signal_toggled ().connect ([this, k] () { invert_menu_toggled (k); });
		// The toggled handler is already connected, so without this guard ticking an inverted
		// channel would flip it back in the control.
		++_i_am_the_modifier;
		item->set_active (pc->inverted (k));
		--_i_am_the_modifier;
		_invert_menu->append (*item);
		item->show ();
	}
	_invert_menu->popup (0, ev->time);
	return true;
}

bool
RouteUI::invert_release (GdkEventButton* ev, uint32_t i)
{
	boost::shared_ptr<SORREL::PhaseControl> pc = _route ? _route->phase_control () : 0;
	if (ev->button != 1 || !pc || i >= _invert_buttons.size () || pc->size () > _max_invert_buttons) {
		return false;
	}
	// The new value comes from the button as shown: Off asks for inversion, any other state
	// removes it. The button itself is not changed here.
	pc->set_phase_invert (i, _invert_buttons[i]->active_state () == Off);
	return false;
}

void
RouteUI::invert_menu_toggled (uint32_t k)
{
	if (_i_am_the_modifier) {
		return;
	}
	if (boost::shared_ptr<SORREL::PhaseControl> pc = _route ? _route->phase_control () : 0) {
		// Flips what the control holds now and ignores the tick, so the click still works if the
		// channel changed while the menu was open.
		pc->set_phase_invert (k, !pc->inverted (k));
	}
}

void
RouteUI::set_invert_sensitive (bool yn)
{
	for (SorrelButton* b : _invert_buttons) {
		b->set_sensitive (yn);
	}
}
