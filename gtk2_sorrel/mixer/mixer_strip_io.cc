/* MixerStrip: its input and output buttons. The buttons (IOButton) build
 * their menus, connect and follow the engine themselves; the strip lays
 * out its panner, meters and width again after a change. */
#include "mixer/mixer_strip.h"

#include "sorrel/io.h"

#include "app/i18n.h"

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
		panner_ui.hide ();
	}
}

void
MixerStrip::update_output_display ()
{
	update_io_button (false);
	panner_ui.setup_pan ();
	if (has_audio_outputs ()) {
		panner_ui.show_all ();
	} else {
		panner_ui.hide ();
	}
}

void
MixerStrip::io_changed_proxy ()
{
	update_panner_choices ();
	update_trim_control ();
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
