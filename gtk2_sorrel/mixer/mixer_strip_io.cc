/* MixerStrip: its input and output buttons. */
#include "mixer/mixer_strip.h"

#include "app/i18n.h"

void
MixerStrip::update_io_button (bool input)
{
	(input ? input_button : output_button).set_text (input ? _ ("Input") : _ ("Output"));
}

void
MixerStrip::update_input_display ()
{
	update_io_button (true);
}

void
MixerStrip::update_output_display ()
{
	update_io_button (false);
}

void
MixerStrip::io_changed_proxy ()
{
	update_panner_choices ();
	update_trim_control ();
}

void
MixerStrip::port_connected_or_disconnected (std::string const&, std::string const&)
{
}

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
