/* PluginDisplay: a plug-in's own inline display, the small picture it
 * renders of its state (a meter, a curve), copied into a widget of the
 * allocated width whose height follows the picture up to a maximum. The
 * processor rows derive their displays from it.
 *
 * GUI thread only. The plug-in's requests for a new picture may come from
 * any thread; the widget takes them at the display's frame rate. */
#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>
#include <cairo.h>
#include <gtkmm/drawingarea.h>
#include <sigc++/connection.h>

namespace SORREL {
class Plugin;
}

class PluginDisplay : public Gtk::DrawingArea
{
public:
	PluginDisplay (boost::shared_ptr<SORREL::Plugin>, uint32_t max_height = 80);
	~PluginDisplay () override;

	uint32_t max_height () const { return _max_height; }
	uint32_t current_height () const { return _cur_height; }

protected:
	void on_size_request (Gtk::Requisition*) override;
	bool on_button_press_event (GdkEventButton*) override { return false; }
	bool on_button_release_event (GdkEventButton*) override { return false; }
	bool on_expose_event (GdkEventExpose*) override;

	virtual void update_height_alloc (uint32_t inline_height);
	/* the picture's height, 0 when there is none */
	virtual uint32_t render_inline (cairo_t*, uint32_t width);
	/* the outline, added to the path */
	virtual void display_frame (cairo_t*, double w, double h);

	boost::shared_ptr<SORREL::Plugin> _plug;
	cairo_surface_t* _surf;
	uint32_t _max_height;
	uint32_t _cur_height;

private:
	void take_redraw_request ();
	sigc::connection _redraw_watch;
	/* the plug-in's request count this widget last answered */
	uint32_t _seen_requests;
};
