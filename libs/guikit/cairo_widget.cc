/*
 * Gives widgets a common way to draw with Cairo. Each expose clips to the damaged area, paints the
 * optional background and hands the same context to render. A button press first tells one shared
 * focus handler, and style changes are watched to notice that the widget was renamed.
 */
#include "guikit/cairo_widget.h"

#include <gdkmm/window.h>

namespace Guikit {

bool CairoWidget::_flat_buttons = false;
bool CairoWidget::_boxy_buttons = false;
bool CairoWidget::_widget_prelight = true;
sigc::slot<void, Gtk::Widget*> CairoWidget::_focus_handler;

void
CairoWidget::focus_handler (Gtk::Widget* w)
{
	if (_focus_handler) {
		_focus_handler (w);
	}
}

bool
CairoWidget::on_button_press_event (GdkEventButton* ev)
{
	focus_handler (this);
	return Gtk::EventBox::on_button_press_event (ev);
}

CairoWidget::CairoWidget ()
	: _background (0)
{
	set_app_paintable (true);
}

CairoWidget::~CairoWidget () {}

int
CairoWidget::get_width () const
{
	return get_allocation ().get_width ();
}

int
CairoWidget::get_height () const
{
	return get_allocation ().get_height ();
}

bool
CairoWidget::on_expose_event (GdkEventExpose* ev)
{
	Glib::RefPtr<Gdk::Window> win = get_window ();
	if (!win) {
		return true;
	}
	Cairo::RefPtr<Cairo::Context> cr = win->create_cairo_context ();
	cr->rectangle (ev->area.x, ev->area.y, ev->area.width, ev->area.height);
	cr->clip ();
	// Packed with red in the top byte and alpha in the lowest; 0 means no fill, and 0xff000080 is
	// red at about half opacity.
	if (_background) {
		cr->set_source_rgba (((_background >> 24) & 0xff) / 255.0, ((_background >> 16) & 0xff) / 255.0,
				     ((_background >> 8) & 0xff) / 255.0, (_background & 0xff) / 255.0);
		cr->paint ();
	}
	cairo_rectangle_t area = { (double) ev->area.x, (double) ev->area.y, (double) ev->area.width,
				   (double) ev->area.height };
	render (cr, &area);
	return true;
}

void
CairoWidget::on_style_changed (Glib::RefPtr<Gtk::Style> const& previous)
{
	Gtk::EventBox::on_style_changed (previous);
	/* gtkmm 2.4 has no name-changed signal; a restyle follows every rename */
	if (get_name () != _last_name) {
		// Stored before the call, so a restyle set off by on_name_changed does not report the same
		// name again.
		_last_name = get_name ();
		on_name_changed ();
	}
	queue_draw ();
}

} // namespace Guikit
