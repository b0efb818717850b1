/*
 * Polls, renders and resizes in a cycle. A frame-rate timer compares the plug-in's request count
 * with the last one answered and queues a redraw. The expose handler then has the plug-in render,
 * copies the pixels into a cached cairo surface and paints it. The height that comes back becomes
 * the next size request, and a changed height queues a resize. When no picture comes, the widget
 * hides itself.
 */
#include "processors/plugin_display.h"

#include <cmath>
#include <cstring>

#include "kiln/compose.h"
#include "sorrel/plugin.h"

#include "config/timers.h"
#include "config/ui_configuration.h"

PluginDisplay::PluginDisplay (boost::shared_ptr<SORREL::Plugin> p, uint32_t max_height)
	: _plug (p)
	, _surf (0)
	, _max_height (max_height)
	, _cur_height (1)
	, _seen_requests (p->inline_display_requests ())
{
	add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	_redraw_watch = Timers::fps_connect (sigc::mem_fun (*this, &PluginDisplay::take_redraw_request));
}

PluginDisplay::~PluginDisplay ()
{
	_redraw_watch.disconnect ();
	if (_surf) {
		cairo_surface_destroy (_surf);
	}
}

void
PluginDisplay::take_redraw_request ()
{
	uint32_t const n = _plug->inline_display_requests ();
	// Testing for inequality lets several requests between two ticks cost one redraw, and survives
	// a wrapped counter. While hidden, the count stays unanswered, so the first tick after showing
	// redraws.
	if (n != _seen_requests && is_visible ()) {
		_seen_requests = n;
		queue_draw ();
	}
}

void
PluginDisplay::on_size_request (Gtk::Requisition* req)
{
	req->width = 300;
	req->height = _cur_height;
}

void
PluginDisplay::update_height_alloc (uint32_t inline_height)
{
	// Runs from each expose that drew something, so a resize is queued only for a real change;
	// otherwise resize and expose would keep causing each other.
	uint32_t const h = std::min (inline_height, _max_height);
	if (h != _cur_height) {
		_cur_height = h;
		queue_resize ();
	}
}

uint32_t
PluginDisplay::render_inline (cairo_t* cr, uint32_t width)
{
	SORREL::Plugin::DisplayImageSurface const* dis = _plug->render_inline_display (width, _max_height);
	if (!dis) {
		return 0;
	}
	if (_surf && (cairo_image_surface_get_width (_surf) != dis->width ||
		      cairo_image_surface_get_height (_surf) != dis->height)) {
		cairo_surface_destroy (_surf);
		_surf = 0;
	}
	if (!_surf) {
		_surf = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, dis->width, dis->height);
	}
	/* a picture larger than cairo takes leaves a surface without pixels */
	if (cairo_surface_status (_surf) != CAIRO_STATUS_SUCCESS || !cairo_image_surface_get_data (_surf)) {
		cairo_surface_destroy (_surf);
		_surf = 0;
		return 0;
	}
	unsigned char* dst = cairo_image_surface_get_data (_surf);
	int const stride = cairo_image_surface_get_stride (_surf);
	cairo_surface_flush (_surf);
	// Equal strides allow one block copy. Otherwise the row padding differs, and only the pixels,
	// 4 bytes each in ARGB32, are copied row by row.
	if (stride == dis->stride) {
		memcpy (dst, dis->data, (size_t) stride * dis->height);
	} else {
		for (int y = 0; y < dis->height; ++y) {
			memcpy (dst + y * stride, dis->data + y * dis->stride, (size_t) dis->width * 4);
		}
	}
	cairo_surface_mark_dirty (_surf);
	// The cast keeps the difference signed: a 320 wide picture in a width of 300 starts at -10 and
	// is cropped on both sides, where unsigned arithmetic would wrap.
	double const xc = floor (((int) width - dis->width) * 0.5);
	cairo_set_source_surface (cr, _surf, xc, 0);
	cairo_paint (cr);
	return dis->height;
}

void
PluginDisplay::display_frame (cairo_t* cr, double w, double h)
{
	cairo_rectangle (cr, 0, 0, w, h);
}

bool
PluginDisplay::on_expose_event (GdkEventExpose* ev)
{
	Gtk::Allocation const a = get_allocation ();
	double const w = a.get_width (), h = a.get_height ();
	cairo_t* cr = gdk_cairo_create (get_window ()->gobj ());
	cairo_rectangle (cr, ev->area.x, ev->area.y, ev->area.width, ev->area.height);
	cairo_clip (cr);

	Gdk::Color const bg = get_style ()->get_bg (Gtk::STATE_NORMAL);
	cairo_set_source_rgb (cr, bg.get_red_p (), bg.get_green_p (), bg.get_blue_p ());
	cairo_rectangle (cr, 0, 0, w, h);
	cairo_fill (cr);

	// The frame's shape clips the picture only; the restore lifts that clip before the outline is
	// stroked along the same path.
	cairo_save (cr);
	cairo_set_operator (cr, CAIRO_OPERATOR_SOURCE);
	display_frame (cr, w, h);
	cairo_clip (cr);
	cairo_set_operator (cr, CAIRO_OPERATOR_OVER);
	uint32_t const drawn = render_inline (cr, (uint32_t) w);
	cairo_restore (cr);

	if (drawn == 0) {
		hide ();
		if (_cur_height != 1) {
			_cur_height = 1;
			queue_resize ();
		}
		cairo_destroy (cr);
		return true;
	}
	update_height_alloc (drawn);

	bool failed = false;
	uint32_t const c =
		UIConfiguration::instance ().color (string_compose ("%1: fill active", get_name ()), &failed);
	display_frame (cr, w, h);
	cairo_set_operator (cr, CAIRO_OPERATOR_OVER);
	cairo_set_line_width (cr, 1.0);
	if (failed) {
		cairo_set_source_rgba (cr, 0.75, 0.75, 0.75, 1.0);
	} else {
		cairo_set_source_rgba (cr, ((c >> 24) & 0xff) / 255.0, ((c >> 16) & 0xff) / 255.0,
				       ((c >> 8) & 0xff) / 255.0, 1.0);
	}
	cairo_stroke (cr);
	cairo_destroy (cr);
	return true;
}
