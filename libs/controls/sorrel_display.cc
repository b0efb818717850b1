#include "controls/sorrel_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <gtkmm/menuitem.h>

#include "guikit/gtk_ui.h"

namespace SorrelWidgets {

SorrelDisplay::SorrelDisplay ()
{
	set_elements (default_elements);
	add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
}

SorrelDisplay::~SorrelDisplay () {}

void
SorrelDisplay::set_controllable (boost::shared_ptr<Kiln::Controllable> c)
{
	_changed_connection.disconnect ();
	_controllable = c;
	if (c) {
		c->Changed.connect (
			_changed_connection, invalidator (*this),
			[this] (bool, Kiln::Controllable::GroupControlDisposition) { controllable_changed (); },
			Guikit::UI::instance ());
	}
	controllable_changed ();
}

void
SorrelDisplay::add_controllable_preset (std::string const& label, float dB)
{
	_presets.emplace_back (label, dB);
}

void
SorrelDisplay::set_preset (float dB)
{
	if (!_controllable) {
		return;
	}
	/* far below hearing ("OFF") is silence */
	const double g = dB <= -318.f ? 0.0 : std::pow (10.0, dB / 20.0);
	_controllable->set_value (std::max (_controllable->lower (), std::min (_controllable->upper (), g)),
				  Kiln::Controllable::NoGroup);
}

void
SorrelDisplay::controllable_changed ()
{
	if (!_controllable) {
		set_text (std::string ());
		return;
	}
	std::string v = _value_text ? _value_text (_controllable->get_value ()) : _controllable->get_user_string ();
	if (v.empty ()) {
		char buf[32];
		snprintf (buf, sizeof buf, "%.2f", _controllable->get_value ());
		v = buf;
	}
	set_text (v);
}

bool
SorrelDisplay::on_button_press_event (GdkEventButton* ev)
{
	if (ev->button != 1 || ev->type != GDK_BUTTON_PRESS || !_controllable || _presets.empty ()) {
		return SorrelButton::on_button_press_event (ev);
	}
	_menu.reset (new Gtk::Menu);
	for (auto const& p : _presets) {
		Gtk::MenuItem* i = Gtk::manage (new Gtk::MenuItem (p.first));
		const float dB = p.second;
		i->signal_activate ().connect ([this, dB] () { set_preset (dB); });
		_menu->append (*i);
	}
	_menu->show_all ();
	_menu->popup (1, ev->time);
	return true;
}

} // namespace SorrelWidgets
