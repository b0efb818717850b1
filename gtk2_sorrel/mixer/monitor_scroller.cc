#include "mixer/monitor_scroller.h"

#include <algorithm>

#include <gtkmm/scrollbar.h>

MonitorScroller::MonitorScroller ()
	: _viewport (*get_hadjustment (), *get_vadjustment ())
{
	set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	set_shadow_type (Gtk::SHADOW_NONE);
	_viewport.set_shadow_type (Gtk::SHADOW_NONE);
	add (_viewport);
	_viewport.show ();
}

void
MonitorScroller::on_size_request (Gtk::Requisition* r)
{
	Gtk::ScrolledWindow::on_size_request (r);
	/* the toolkit keeps room across for a scroll bar that may come */
	if (_whole && get_vscrollbar ()) {
		int spacing = 0;
		gtk_widget_style_get (GTK_WIDGET (gobj ()), "scrollbar-spacing", &spacing, NULL);
		r->width = std::max (0, r->width - get_vscrollbar ()->size_request ().width - spacing);
	}
}

void
MonitorScroller::on_size_allocate (Gtk::Allocation& a)
{
	Gtk::ScrolledWindow::on_size_allocate (a);
	bool const whole = _viewport.size_request ().height <= a.get_height ();
	if (whole != _whole) {
		_whole = whole;
		queue_resize ();
	}
}
