/*
 * Shows a controllable's value as decibels in a button's text and offers presets in a popup menu.
 * A preset only sets the controllable; the text follows when Changed brings controllable_changed
 * () to read the value back.
 */
#include "controls/sorrel_display.h"

#include <cmath>
#include <cstdio>

#include <gtkmm/menuitem.h>

#include "guikit/gtk_ui.h"

namespace SorrelWidgets {

SorrelDisplay::SorrelDisplay ()
{
	set_elements (default_elements);
	add_events (Gdk::BUTTON_PRESS_MASK);
}

SorrelDisplay::~SorrelDisplay () {}

// A gain of 1 gives "0.0 dB" and 0.5 gives "-6.0 dB". The negated test sends NaN to "-inf" along
// with zero and negative gains.
std::string
SorrelDisplay::gain_text (double g)
{
	if (!(g > 0)) {
		return "-inf";
	}
	char buf[32];
	snprintf (buf, sizeof buf, "%.1f dB", 20.0 * std::log10 (g));
	return buf;
}

void
SorrelDisplay::set_controllable (boost::shared_ptr<Kiln::Controllable> c)
{
	// Cut first, or the former controllable would go on updating this text.
	_changed_connection.disconnect ();
	_controllable = c;
	SorrelButton::set_controllable (c);
	if (c) {
		c->Changed.connect (
			_changed_connection, invalidator (*this),
			[this] (bool, Kiln::Controllable::GroupControlDisposition) { controllable_changed (); },
			Guikit::UI::instance ());
	}
	controllable_changed ();
}

void
SorrelDisplay::controllable_changed ()
{
	set_text (_controllable ? gain_text (_controllable->get_value ()) : std::string ());
}

void
SorrelDisplay::add_controllable_preset (std::string const& label, float db)
{
	size_t const n = _presets.size ();
	_presets.push_back (Preset { label, db });
	Gtk::MenuItem* i = Gtk::manage (new Gtk::MenuItem (label, false));
	// Captures the index, since a pointer into _presets would dangle once the vector grows.
	i->signal_activate ().connect ([this, n] () { apply_preset (n); });
	_menu.append (*i);
	i->show ();
}

void
SorrelDisplay::apply_preset (size_t n)
{
	if (!_controllable || n >= _presets.size ()) {
		return;
	}
	/* in double: -1200 dB must stay above zero, not round to silence */
	double const g = std::pow (10.0, _presets[n].db / 20.0);
	// With an upper limit of 2, a +12 dB preset, about 3.98, is set as 2.
	_controllable->set_value (std::max (_controllable->lower (), std::min (_controllable->upper (), g)),
				  Kiln::Controllable::NoGroup);
}

bool
SorrelDisplay::on_button_press_event (GdkEventButton* ev)
{
	if (ev->type != GDK_BUTTON_PRESS || (ev->button != 1 && ev->button != 3) || _presets.empty ()) {
		return SorrelButton::on_button_press_event (ev);
	}
	_menu.popup (ev->button, ev->time);
	return true;
}

} // namespace SorrelWidgets
