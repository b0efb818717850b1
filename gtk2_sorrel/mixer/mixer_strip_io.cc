/* MixerStrip: its input and output buttons. The buttons (IOButton) build
 * their menus, connect and follow the engine themselves; the strip lays
 * out its panner, meters and width again after a change. */
#include "mixer/mixer_strip.h"

#include <glibmm/main.h>

#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "sorrel/io.h"
#include "sorrel/midi_track.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"

#include "config/i18n.h"
#include "routing/io_selector.h"

void
MixerStrip::update_io_button (bool input)
{
	(input ? input_button : output_button).update ();
}

void
MixerStrip::update_input_display ()
{
	update_io_button (true);
	panner_ui.setup_pan ();
	if (has_audio_outputs ()) {
		panner_ui.show_all ();
	} else {
		panner_ui.hide_all ();
	}
}

void
MixerStrip::update_output_display ()
{
	update_io_button (false);
	gpm.setup_meters (0);
	panner_ui.setup_pan ();
	if (has_audio_outputs ()) {
		panner_ui.show_all ();
	} else {
		panner_ui.hide_all ();
	}
}

/* after the change has been taken in everywhere, in the order queued; a
 * strip that goes first takes its callbacks with it */
void
MixerStrip::io_changed_proxy ()
{
	Glib::signal_idle ().connect_once (sigc::mem_fun (*this, &MixerStrip::update_panner_choices), 200);
	Glib::signal_idle ().connect_once (sigc::mem_fun (*this, &MixerStrip::update_trim_control), 200);
}

void
MixerStrip::port_connected_or_disconnected (std::string const& a, std::string const& b)
{
	if (!_route) {
		return;
	}
	Width const w = width < 0 ? Wide : (Width) width;
	/* no names: the back end told of changes made elsewhere, maybe ours;
	 * the texts are brought up to date, the strip keeps its layout */
	if (a.empty () && b.empty ()) {
		update_input_display ();
		update_output_display ();
		return;
	}
	if (_route->input ()->has_port (a) || _route->input ()->has_port (b)) {
		update_input_display ();
		set_width_enum (w, this);
	}
	if (_route->output ()->has_port (a) || _route->output ()->has_port (b)) {
		update_output_display ();
		set_width_enum (w, this);
	}
}

/* the buttons' own handlers pop up the menus and open the routing windows */
bool
MixerStrip::input_press (GdkEventButton*)
{
	return false;
}

bool
MixerStrip::input_release (GdkEventButton*)
{
	return false;
}

bool
MixerStrip::output_press (GdkEventButton*)
{
	return false;
}

bool
MixerStrip::output_release (GdkEventButton*)
{
	return false;
}

void
MixerStrip::input_button_resized (Gdk::Rectangle& alloc)
{
	input_button.set_layout_ellipsize_width (alloc.get_width () * PANGO_SCALE);
}

void
MixerStrip::output_button_resized (Gdk::Rectangle& alloc)
{
	output_button.set_layout_ellipsize_width (alloc.get_width () * PANGO_SCALE);
}

/* the MIDI input button of a MIDI track: the release switches the input,
 * with primary and secondary held every other MIDI track the other way */

bool
MixerStrip::input_active_button_press (GdkEventButton*)
{
	return true;
}

bool
MixerStrip::input_active_button_release (GdkEventButton* ev)
{
	boost::shared_ptr<SORREL::MidiTrack> mt = midi_track ();
	if (mt && _session) {
		boost::shared_ptr<SORREL::RouteList> rl (new SORREL::RouteList);
		rl->push_back (route ());
		_session->routes ().set_exclusive_input_active (
			rl, !mt->input_active (),
			Guikit::Keyboard::modifier_state_contains (
				ev->state, Guikit::Keyboard::PrimaryModifier | Guikit::Keyboard::SecondaryModifier));
	}
	return true;
}

void
MixerStrip::midi_input_status_changed ()
{
	if (midi_input_enable_button) {
		if (boost::shared_ptr<SORREL::MidiTrack> mt = midi_track ()) {
			midi_input_enable_button->set_active (mt->input_active ());
		}
	}
}

void
MixerStrip::diskstream_changed ()
{
	Guikit::UI::instance ()->call_slot (invalidator (*this), [this] () { update_diskstream_display (); });
}

void
MixerStrip::update_diskstream_display ()
{
	if (is_track () && input_selector ()) {
		input_selector ()->hide_all ();
	}
	route_color_changed ();
}
