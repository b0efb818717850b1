/*
 * Draws a button with Cairo and turns pointer and key events into signals. Setters store a value
 * and queue a redraw or a resize; the painting waits for render (). Both on_size_request () and
 * render () get their text from layout (), so measuring and painting share one font and ellipsis.
 * A toggle action drives the active state through action_changed (), while a click emits
 * signal_clicked () and then activates the related action. Press, release and drag handlers share
 * _pressed and _led_pressed, which keep a click on the body apart from one on the LED.
 */
#include "controls/sorrel_button.h"

#include <algorithm>
#include <cmath>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/toggleaction.h>
#include <pango/pangocairo.h>
#include <pangomm/layout.h>

namespace SorrelWidgets {

namespace {

uint32_t const default_active = 0x5c94ccff;

// Unpacks 0xRRGGBBAA into Cairo's range of 0 to 1. The top byte needs no mask, as c is unsigned
// and the shift brings in zeros: 0x5c94ccff gives 92, 148 and 204 over 255 and an alpha of 1.
void
set_rgba (Cairo::RefPtr<Cairo::Context> const& ctx, uint32_t c)
{
	ctx->set_source_rgba ((c >> 24) / 255.0, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0,
			      (c & 0xff) / 255.0);
}

} // namespace

const SorrelButton::Element SorrelButton::default_elements = SorrelButton::Element (Edge | Body | Text);
const SorrelButton::Element SorrelButton::led_default_elements =
	SorrelButton::Element (SorrelButton::default_elements | Indicator);
// Without Text, render () stops after the LED, so an icon is not drawn either.
const SorrelButton::Element SorrelButton::just_led_default_elements = SorrelButton::Element (Edge | Body | Indicator);

// The ellipsis width of -1 means that none was set: layout () cuts the text only from a width of 0
// upwards.
SorrelButton::SorrelButton (std::string const& text)
	: _text (text)
	, _icon (0)
	, _icon_data (0)
	, _active_state (Off)
	, _pressed (false)
	, _use_led (false)
	, _led_color (0)
	, _active_color (default_active)
	, _visual_insensitive (false)
	, _have_layout_font (false)
	, _ellipsize (Pango::ELLIPSIZE_NONE)
	, _ellipsize_width (-1)
	, _elements (default_elements)
{
	add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK | Gdk::ENTER_NOTIFY_MASK |
		    Gdk::LEAVE_NOTIFY_MASK);
}

SorrelButton::~SorrelButton ()
{
	// Two of these slots are lambdas over a bare this, which sigc++ can't track. An action may
	// outlive the button, so they have to be cut here.
	_action_connection.disconnect ();
	_sensitive_connection.disconnect ();
	_tooltip_connection.disconnect ();
}

void
SorrelButton::set_text (std::string const& t)
{
	if (t != _text) {
		_text = t;
		queue_resize ();
	}
}

// Reserves width for a text other than the one shown, so that the button can keep its size while
// its label changes.
void
SorrelButton::set_sizing_text (std::string const& t)
{
	if (t != _sizing_text) {
		_sizing_text = t;
		queue_resize ();
	}
}

void
SorrelButton::set_layout_font (Pango::FontDescription const& f)
{
	_layout_font = f;
	_have_layout_font = true;
	queue_resize ();
}

Glib::RefPtr<Pango::Layout>
SorrelButton::layout (std::string const& text)
{
	Glib::RefPtr<Pango::Layout> l = create_pango_layout (text);
	if (_have_layout_font) {
		l->set_font_description (_layout_font);
	}
	if (_ellipsize != Pango::ELLIPSIZE_NONE && _ellipsize_width >= 0) {
		// Widths here are in Pango units, 1024 to a pixel. The pad is the margin and LED space
		// that on_size_request () adds: a width of 100 pixels with the LED shown leaves 100 - 28 =
		// 72 for the text.
		int const pad = _angle != 0 ? 0 : (16 + (led_shown () ? 12 : 0)) * PANGO_SCALE;
		l->set_ellipsize (_ellipsize);
		// Held at 0 because Pango takes -1 as no width at all, which would turn the ellipsis off.
		l->set_width (std::max (0, _ellipsize_width - pad));
	}
	return l;
}

void
SorrelButton::set_text_ellipsize (Pango::EllipsizeMode m)
{
	if (m != _ellipsize) {
		_ellipsize = m;
		queue_resize ();
	}
}

void
SorrelButton::set_angle (double degrees)
{
	if (degrees != _angle) {
		_angle = degrees;
		queue_resize ();
	}
}

// Both values follow the text's own axes and so turn with the angle. 0 is the start, 0.5 the
// middle and 1 the end; a negative value pins the text 3 pixels from the start.
void
SorrelButton::set_alignment (float along, float across)
{
	if (along != _xalign || across != _yalign) {
		_xalign = along;
		_yalign = across;
		queue_draw ();
	}
}

void
SorrelButton::set_layout_ellipsize_width (int w)
{
	if (w != _ellipsize_width) {
		_ellipsize_width = w;
		queue_draw ();
	}
}

void
SorrelButton::set_icon_beside_text (bool yn)
{
	if (yn != _icon_beside_text) {
		_icon_beside_text = yn;
		queue_resize ();
		queue_draw ();
	}
}

// The button keeps data as it is, hands it to f at each draw and never frees it. A pointer in it
// must stay valid for as long as the icon is set.
void
SorrelButton::set_icon (IconFunction f, void* data)
{
	if (f != _icon || data != _icon_data) {
		_icon = f;
		_icon_data = data;
		queue_draw ();
	}
}

void
SorrelButton::set_active_state (ActiveState s)
{
	if (s != _active_state) {
		_active_state = s;
		queue_draw ();
	}
}

// The former action's slots are cut before the new ones are made, so it can no longer change this
// button. With a null action the method stops there and sets neither text nor tooltip.
void
SorrelButton::set_related_action (Glib::RefPtr<Gtk::Action> a)
{
	Activatable::set_related_action (a);
	_action_connection.disconnect ();
	_sensitive_connection.disconnect ();
	_tooltip_connection.disconnect ();
	if (!a) {
		return;
	}
	/* an icon stands for the label */
	if (_text.empty () && !_icon) {
		set_text (a->property_short_label ().get_value ());
	}
	set_tooltip_text (a->property_tooltip ().get_value ());
	// The slots are stored in the action itself. A RefPtr captured there would be a cycle that
	// keeps the action alive, while a bare pointer is valid whenever the action's own signal runs.
	Gtk::Action* act = a.operator->();
	_tooltip_connection = a->property_tooltip ().signal_changed ().connect (
		[this, act] () { set_tooltip_text (act->property_tooltip ().get_value ()); });
	_sensitive_connection = a->property_sensitive ().signal_changed ().connect (
		[this, act] () { set_visual_insensitive (!act->is_sensitive ()); });
	if (Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (a)) {
		_action_connection =
			a->signal_activate ().connect (sigc::mem_fun (*this, &SorrelButton::action_changed));
		// The signal tells of later changes only, so the present state is read once by hand.
		action_changed ();
	}
}

void
SorrelButton::set_visual_insensitive (bool yn)
{
	if (yn != _visual_insensitive) {
		_visual_insensitive = yn;
		queue_draw ();
	}
}

void
SorrelButton::set_custom_led_color (uint32_t c, bool use)
{
	if (c != _led_color || use != _use_led) {
		bool const resize = use != _use_led;
		_led_color = c;
		_use_led = use;
		if (resize) {
			queue_resize ();
		}
		queue_draw ();
	}
}

void
SorrelButton::set_active_color (uint32_t c)
{
	if (c != _active_color) {
		_active_color = c;
		queue_draw ();
	}
}

void
SorrelButton::set_fixed_colors (uint32_t active, uint32_t inactive)
{
	_inactive_color = inactive;
	_fixed_inactive = true;
	set_active_color (active);
	// set_active_color () skips its redraw when the active colour is the same, and the inactive
	// one may still have changed.
	queue_draw ();
}

void
SorrelButton::reset_fixed_colors ()
{
	_fixed_inactive = false;
	set_active_color (default_active);
	queue_draw ();
}

// The cast yields null for a missing action or one that is no toggle, and the state then stays as
// it was.
void
SorrelButton::action_changed ()
{
	Glib::RefPtr<Gtk::ToggleAction> t = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (related_action);
	if (t) {
		set_active_state (t->get_active () ? ExplicitActive : Off);
	}
}

bool
SorrelButton::on_key_press_event (GdkEventKey* ev)
{
	switch (ev->keyval) {
	case GDK_KEY_Return:
	case GDK_KEY_KP_Enter:
	case GDK_KEY_space:
		if (is_sensitive ()) {
			signal_clicked (); /* EMIT SIGNAL */
			return true;
		}
		break;
	default:
		break;
	}
	return CairoWidget::on_key_press_event (ev);
}

// A text of 40 by 14 with the LED and no header tweak asks for 40 + 16 + 12 = 68 by 14 + 8 = 22.
// An icon beside it adds a square of the height, for 90 by 22, and a quarter turn swaps the two.
void
SorrelButton::on_size_request (Gtk::Requisition* r)
{
	Glib::RefPtr<Pango::Layout> l = layout (_text.empty () ? " " : _text);
	int w, h;
	l->get_pixel_size (w, h);
	// An ellipsised text asks for no width of its own, so the button can get narrower than its
	// label; a sizing text still sets a minimum.
	if (_ellipsize != Pango::ELLIPSIZE_NONE) {
		w = 0;
	}
	if (!_sizing_text.empty ()) {
		int sw, sh;
		layout (_sizing_text)->get_pixel_size (sw, sh);
		w = std::max (w, sw);
	}
	const bool header = _tweaks & TrackHeader;
	if (!(_elements & Text) && led_shown ()) {
		/* the LED alone, centred; the text's height keeps the row even */
		r->width = 18;
	} else {
		r->width = w + (header ? 6 : 16) + (led_shown () ? 12 : 0);
	}
	r->height = h + (header ? 4 : 8);
	if (_icon && _icon_beside_text) {
		r->width += r->height;
	}
	// 90, -90 and 270 degrees all come to 90 here.
	if (fmod (fabs (_angle), 180.0) == 90.0) {
		std::swap (r->width, r->height);
	}
}

void
SorrelButton::set_tweaks (uint32_t t)
{
	if (t == _tweaks) {
		return;
	}
	_tweaks = t;
	queue_resize ();
	queue_draw ();
}

void
SorrelButton::set_corner_radius (double r)
{
	r = std::max (0.0, r);
	if (r == _corner_radius) {
		return;
	}
	_corner_radius = r;
	queue_draw ();
}

void
SorrelButton::render (Cairo::RefPtr<Cairo::Context> const& ctx, cairo_rectangle_t*)
{
	double const w = get_width ();
	double const h = get_height ();
	// Capped at half the shorter side, or opposite corners would overlap: a radius of 12 on a 60
	// by 20 button is drawn as 10.
	double const r = boxy_buttons () ? 0.0 : std::min (_corner_radius, std::min (w, h) / 2);
	// The half pixel inset puts a line of width 1 on whole pixels, which keeps the edge sharp.
	ctx->begin_new_sub_path ();
	ctx->arc (w - r - .5, r + .5, r, -M_PI / 2, 0);
	ctx->arc (w - r - .5, h - r - .5, r, 0, M_PI / 2);
	ctx->arc (r + .5, h - r - .5, r, M_PI / 2, M_PI);
	ctx->arc (r + .5, r + .5, r, M_PI, 3 * M_PI / 2);
	ctx->close_path ();

	bool const indicator = _elements & Indicator;
	/* an LED button shows its state on the LED */
	bool const lit = (_active_state == ExplicitActive && !indicator) || _pressed;
	bool const selected = _visual_state & Guikit::Selected;
	// The first match wins: lit, selected, the fixed inactive colour, then the default grey. A
	// press lights the body even where the LED shows the state.
	if (lit) {
		set_rgba (ctx, _active_color);
	} else if (selected) {
		ctx->set_source_rgb (0.22, 0.36, 0.55);
	} else if (_fixed_inactive) {
		set_rgba (ctx, _inactive_color);
	} else {
		ctx->set_source_rgb (0.20, 0.20, 0.22);
	}
	if (_elements & Body) {
		ctx->fill_preserve ();
	}
	if (_active_state == ImplicitActive) {
		/* a ring in the active colour: in effect through something else */
		ctx->set_line_width (2);
		set_rgba (ctx, _active_color);
	} else if (selected) {
		ctx->set_line_width (1);
		ctx->set_source_rgb (0.75, 0.85, 1.0);
	} else {
		ctx->set_line_width (1);
		ctx->set_source_rgb (0.05, 0.05, 0.05);
	}
	if (_elements & Edge) {
		ctx->stroke ();
	} else {
		// The outline is still the current path after fill_preserve () and would be filled again
		// with the rectangles below.
		ctx->begin_new_path ();
	}
	if (_hovering && widget_prelight () && (_elements & Body) && is_sensitive ()) {
		ctx->rectangle (0, 0, w, h);
		ctx->set_source_rgba (1, 1, 1, 0.12);
		ctx->fill ();
	}
	if (!flat_buttons () && !lit && !(_tweaks & TrackHeader) && (_elements & Body)) {
		ctx->rectangle (1, 1, w - 2, h / 2 - 1);
		ctx->set_source_rgba (1, 1, 1, 0.06);
		ctx->fill ();
	}

	double left = 0;
	double right = 0;
	if (led_shown ()) {
		// The centre of the 18 pixel strip that in_led () tests.
		double const cx = _led_left ? 9 : w - 9;
		ctx->arc (cx, h / 2, 3.5, 0, 2 * M_PI);
		// A custom colour takes the place of the state colours, so such an LED looks the same on
		// and off.
		if (_use_led) {
			set_rgba (ctx, _led_color);
		} else if (_active_state != Off) {
			ctx->set_source_rgb (0.30, 0.90, 0.35);
		} else {
			ctx->set_source_rgb (0.10, 0.22, 0.11);
		}
		ctx->fill ();
		(_led_left ? left : right) = 12;
	}
	if (!(_elements & Text)) {
		return;
	}
	if (_icon) {
		uint32_t const fg = lit ? 0x0d0d0dff : 0xd9d9d9ff;
		double const room = _icon_beside_text ? std::min ((double) h, w - left - right) : w - left - right;
		// The icon function draws from its own origin; restore () undoes the shift and what the
		// function changed in the context.
		ctx->save ();
		ctx->translate (left, 0);
		_icon (ctx->cobj (), (int) room, (int) h, fg, _icon_data);
		ctx->restore ();
		if (!_icon_beside_text) {
			return;
		}
		left += room;
	}
	Glib::RefPtr<Pango::Layout> l = layout (_text);
	int tw, th;
	l->get_pixel_size (tw, th);
	/* the offset of the text in a room of n pixels by an alignment */
	auto place = [] (double n, double t, float a) { return a < 0 ? 3.0 : (n - t) * a; };
	if (_angle != 0) {
		bool const upright = fmod (fabs (_angle), 180.0) == 90.0;
		double const along = upright ? h : w - left - right;
		double const across = upright ? w - left - right : h;
		ctx->save ();
		// With the origin in the middle of the free room and the axes turned, the text is placed
		// as if it were level. At 90 degrees the button's height is the length it runs along.
		ctx->translate (left + (w - left - right) / 2, h / 2);
		ctx->rotate (_angle * M_PI / 180.0);
		ctx->move_to (-along / 2 + place (along, tw, _xalign), -across / 2 + place (across, th, _yalign));
	} else {
		ctx->move_to (left + place (w - left - right, tw, _xalign), place (h, th, _yalign));
	}
	/* dark text on a light fill of the owner's */
	bool const light_fill = !lit && !selected && _fixed_inactive && (_elements & Body) &&
				(0.299 * (_inactive_color >> 24) + 0.587 * ((_inactive_color >> 16) & 0xff) +
				 0.114 * ((_inactive_color >> 8) & 0xff)) > 140;
	// The weighted sum is a brightness from 0 to 255: an inactive colour of 0xc0c0c0ff gives 192,
	// above 140, and gets dark text, while 0x404040ff gives 64 and keeps the light one.
	if (lit || light_fill) {
		ctx->set_source_rgb (0.05, 0.05, 0.05);
	} else if (_visual_insensitive) {
		ctx->set_source_rgb (0.45, 0.45, 0.45);
	} else {
		ctx->set_source_rgb (0.85, 0.85, 0.85);
	}
	pango_cairo_show_layout (ctx->cobj (), l->gobj ());
	if (_angle != 0) {
		ctx->restore ();
	}
}

bool
SorrelButton::in_led (double x) const
{
	return led_shown () && (_led_left ? x < 18 : x >= get_width () - 18);
}

bool
SorrelButton::on_button_press_event (GdkEventButton* ev)
{
	if (binding_proxy.button_press_handler (ev)) {
		return true;
	}
	// GTK reports a double click as an extra event after the plain presses, which must not count
	// as one more press.
	if (ev->button != 1 || ev->type != GDK_BUTTON_PRESS) {
		return false;
	}
	focus_handler (this);
	if (_distinct_led_click && in_led (ev->x)) {
		_led_pressed = true;
	} else {
		_pressed = true;
		queue_draw ();
	}
	// Returning false lets GTK offer the event to the parent too, though the button has acted on
	// it.
	return !_fallthrough_to_parent;
}

bool
SorrelButton::on_button_release_event (GdkEventButton* ev)
{
	if (ev->button != 1 || !(_pressed || _led_pressed)) {
		return false;
	}
	bool const led = _led_pressed;
	_pressed = false;
	_led_pressed = false;
	queue_draw ();
	// GTK's implicit grab delivers the release here even when the pointer has left, and letting go
	// outside cancels the click.
	if (ev->x < 0 || ev->y < 0 || ev->x >= get_width () || ev->y >= get_height ()) {
		return !_fallthrough_to_parent;
	}
	if (led) {
		// An LED click needs both press and release on the LED; sliding off it on to the body does
		// nothing.
		if (in_led (ev->x)) {
			signal_led_clicked (ev); /* EMIT SIGNAL */
		}
		return !_fallthrough_to_parent;
	}
	signal_clicked (); /* EMIT SIGNAL */
	if (related_action) {
		related_action->activate ();
	}
	return !_fallthrough_to_parent;
}

void
SorrelButton::on_drag_begin (Glib::RefPtr<Gdk::DragContext> const& context)
{
	// The release that ends a drag must not count as a click, nor may the button stay lit.
	_pressed = false;
	_led_pressed = false;
	queue_draw ();
	CairoWidget::on_drag_begin (context);
}

void
SorrelButton::set_elements (Element e)
{
	if (e != _elements) {
		// Edge and Body are only painted, but Indicator and Text enter the size request.
		bool const resize = (e & (Indicator | Text)) != (_elements & (Indicator | Text));
		_elements = e;
		if (resize) {
			queue_resize ();
		}
		queue_draw ();
	}
}

void
SorrelButton::set_led_left (bool yn)
{
	if (yn != _led_left) {
		_led_left = yn;
		queue_draw ();
	}
}

void
SorrelButton::set_visual_state (Guikit::VisualState s)
{
	if (s != _visual_state) {
		_visual_state = s;
		queue_draw ();
	}
}

bool
SorrelButton::on_enter_notify_event (GdkEventCrossing* ev)
{
	// Tracked even while prelight is off, so the flag is right if that is turned on later.
	_hovering = true;
	if (widget_prelight ()) {
		queue_draw ();
	}
	return CairoWidget::on_enter_notify_event (ev);
}

bool
SorrelButton::on_leave_notify_event (GdkEventCrossing* ev)
{
	_hovering = false;
	if (widget_prelight ()) {
		queue_draw ();
	}
	return CairoWidget::on_leave_notify_event (ev);
}

// GTK passes false when a grab elsewhere begins to shadow this widget and true when that ends.
// _tooltip_held makes sure that only a tooltip switched off here is switched on again.
void
SorrelButton::on_grab_notify (bool was_grabbed)
{
	if (!was_grabbed && get_has_tooltip ()) {
		/* shadowed: the text stays, only its showing waits */
		_tooltip_held = true;
		set_has_tooltip (false);
		trigger_tooltip_query ();
	} else if (was_grabbed && _tooltip_held) {
		_tooltip_held = false;
		set_has_tooltip (true);
	}
	CairoWidget::on_grab_notify (was_grabbed);
}

} // namespace SorrelWidgets
