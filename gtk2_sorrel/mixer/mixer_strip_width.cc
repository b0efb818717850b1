/* MixerStrip: its widths: the packing of a narrow or wide strip, the scaling of its
 * texts and buttons to the GUI scale. */
#include "console/marten_strip_fader.h"
#include "mixer/mixer_strip.h"

#include "guikit/keyboard.h"
#include "guikit/utils.h"
#include "kiln/string_convert.h"
#include "sorrel/route_group.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "mixer/mixer_ui.h"

using namespace SORREL;

void
MixerStrip::set_width_enum (Width, void* owner)
{
	panner_ui.set_width (Wide);
	boost::shared_ptr<AutomationList> gain_list = _route->gain_control ()->alist ();

	width_owner = owner;
	width = Wide;
	processor_box.set_width (Wide);
	if (owner == this) {
		set_gui_property ("strip-width", Kiln::EnumWriter::instance ().write<Width> (Wide));
	}

	set_button_names ();
	apply_strip_scale ();
	show_gain ();
	if (_route->panner ()) {
		panner_ui.pan_automation_state_changed ();
	}
	if (show_sends_button) {
		show_sends_button->set_text (_ ("Aux"));
	}

	double const scale = UIConfiguration::instance ().get_marten_strip_scale ();
	set_size_request (scaled_strip_width (scale), -1);

	update_io_button (true);
	panner_ui.setup_pan ();
	/* a send's panner shows whatever the route's outputs are */
	if (has_audio_outputs () || showing_send ()) {
		panner_ui.show_all ();
	} else {
		panner_ui.hide ();
	}
	update_output_display ();
	setup_comment_button ();
	route_group_changed ();
	name_changed ();

	WidthChanged (); /* EMIT SIGNAL */

	sync_switchers (mixer.showing_strip_eqs (), mixer.showing_strip_bus (), mixer.showing_strip_ctrls ());
}

bool
MixerStrip::width_button_pressed (GdkEventButton* ev)
{
	if (ev->button != 1) {
		return false;
	}
	if (Guikit::Keyboard::modifier_state_contains (ev->state, Guikit::Keyboard::PrimaryModifier |
									  Guikit::Keyboard::TertiaryModifier) &&
	    mixer_owned) {
		if (width == Wide) {
			mixer.set_strip_width (Narrow, true);
		} else if (width == Narrow) {
			mixer.set_strip_width (Wide, true);
		}
		return true;
	}
	if (width == Wide) {
		set_width_enum (Narrow, this);
	} else if (width == Narrow) {
		set_width_enum (Wide, this);
	}
	return true;
}

void
MixerStrip::set_packed (bool yn)
{
	packed = yn;
	std::string v;
	Kiln::bool_to_string (packed, v);
	set_gui_property ("visible", v);
}

void
MixerStrip::hide_master_spacer (bool yn)
{
	if (mixer_owned && _route && (_route->is_master () || _route->mix_bus_number () != 0) && !yn) {
		master_spacer.show ();
	} else {
		master_spacer.hide ();
	}
}

void
MixerStrip::apply_strip_scale ()
{
	/* the console sections size themselves from the strip scale when
	 * asked anew; the strip's own width follows it in set_width_enum */
	for (Gtk::Widget* w :
	     std::initializer_list<Gtk::Widget*> { bus_strip_canvas, eq_canvas, fader_canvas, ctrl_switcher_canvas,
						   eq_switcher_canvas, bus_switcher_canvas, spill_canvas }) {
		if (w) {
			w->queue_resize ();
		}
	}
}

/* The gain and peak readouts share the strip's width: the text takes the
 * largest size, up to the style's, at which the widest reading ("-199.9")
 * shows whole in what the entry gives it; the entry asks for the room
 * "-80.g" needs at that size. */
void
MixerStrip::fit_readout (Gtk::Entry& e, int width)
{
	/* the style's own font, not the one given here before */
	GtkStyle* const st = gtk_rc_get_style (GTK_WIDGET (e.gobj ()));
	if (!st || !st->font_desc) {
		return;
	}
	Pango::FontDescription f (st->font_desc, true);
	int const room = width - 2 * e.get_style ()->get_xthickness () - 4;
	Glib::RefPtr<Pango::Layout> l = e.create_pango_layout ("-199.9");
	for (int size = f.get_size (); size > 5 * PANGO_SCALE; size -= PANGO_SCALE / 2) {
		f.set_size (size);
		l->set_font_description (f);
		int w, h;
		l->get_pixel_size (w, h);
		if (w <= room) {
			break;
		}
	}
	if (e.get_style ()->get_font () == f) {
		return;
	}
	e.modify_font (f);
	int w, h;
	e.create_pango_layout ("-80.g")->get_pixel_size (w, h);
	e.set_size_request (w + 2, h + 6);
}

void
MixerStrip::name_button_resized (Gdk::Rectangle& alloc)
{
	name_button.set_layout_ellipsize_width (alloc.get_width () * PANGO_SCALE);
}

void
MixerStrip::comment_button_resized (Gdk::Rectangle& alloc)
{
	comment_button.set_layout_ellipsize_width (alloc.get_width () * PANGO_SCALE);
}
