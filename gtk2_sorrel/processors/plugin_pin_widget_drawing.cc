/*
 * Paints the pin diagram: background, frame and names, the mapped connections, a box for each
 * plug-in instance, the pins and the line being dragged. expose drives it all from the cached
 * channel maps and element positions, and later layers cover earlier ones, so the order of its
 * steps matters. Pin shapes are laid down as a Cairo path by draw_plugin_pin or draw_io_pin, then
 * stroked and filled by draw_highlight. The selection and drag state read here is changed by the
 * pointer handlers.
 */
#include "processors/plugin_pin_widget.h"

#include <cmath>
#include <cstdint>

#include <cairomm/context.h>

#include "guikit/colors.h"
#include "kiln/compose.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/port.h"
#include "sorrel/route.h"

#include "config/i18n.h"

using namespace SORREL;

void
PluginPinWidget::set_color (Cairo::RefPtr<Cairo::Context> const& cr, bool midi) const
{
	if (midi) {
		cr->set_source_rgb (150 / 255.0, 9 / 255.0, 9 / 255.0);
	} else {
		cr->set_source_rgb (74 / 255.0, 138 / 255.0, 14 / 255.0);
	}
}

// Expects the pin's closed outline as the current path and consumes it. Each colour set here is
// painted by the next fill, so tints stack: a selected side-chain pin gets its type colour, then
// blue at 0.4, then the pale tint at 0.6. Selection and drop target win over prelight.
void
PluginPinWidget::draw_highlight (Cairo::RefPtr<Cairo::Context> const& cr, CtrlWidget const& e) const
{
	cr->set_line_width (1);
	cr->set_source_rgb (0, 0, 0);
	cr->stroke_preserve ();
	set_color (cr, e.elem->data_type.symbol () == DataType::MIDI);
	if (e.elem->sidechain) {
		cr->fill_preserve ();
		cr->set_source_rgba (0, 0, 1, 0.4);
	}
	if (e.elem == _selection || e.elem == _drop_target) {
		cr->fill_preserve ();
		cr->set_source_rgba (0.9, 0.9, 1.0, 0.6);
	} else if (e.prelight) {
		cr->fill_preserve ();
		cr->set_source_rgba (0.9, 0.9, 0.9, 0.3);
	}
	cr->fill ();
}

void
PluginPinWidget::draw_plugin_pin (Cairo::RefPtr<Cairo::Context> const& cr, CtrlWidget const& e)
{
	cr->move_to (e.x + e.w / 2, e.y);
	cr->rel_line_to (-e.w / 2, e.h / 2);
	cr->rel_line_to (e.w / 2, e.h / 2);
	cr->rel_line_to (e.w / 2, -e.h / 2);
	cr->close_path ();
	draw_highlight (cr, e);
	if ((e.prelight || e.elem == _selection) && !e.name.empty ()) {
		Glib::RefPtr<Pango::Layout> l = Pango::Layout::create (get_pango_context ());
		l->set_text (e.name);
		int tw, th;
		l->get_pixel_size (tw, th);
		// The label sits above the pin, centred on it with 2 pixels of padding at each side: for
		// tw 40 the box is 44 wide and starts 22 left of the centre.
		Guikit::rounded_rectangle (cr, e.x + e.w / 2 - 2 - tw / 2.0, e.y - th - 2, tw + 4, th + 2, 7);
		cr->set_source_rgba (0, 0, 0, 0.5);
		cr->fill ();
		cr->move_to (e.x + e.w / 2 - tw / 2.0, e.y - th - 1);
		cr->set_source_rgba (1, 1, 1, 1);
		l->show_in_cairo_context (cr);
	}
}

void
PluginPinWidget::draw_io_pin (Cairo::RefPtr<Cairo::Context> const& cr, CtrlWidget const& e) const
{
	if (e.elem->sidechain) {
		cr->move_to (e.x, e.y + e.h / 2);
		cr->rel_line_to (e.h / 2, -e.h / 2);
		cr->rel_line_to (e.w - e.h / 2, 0);
		cr->rel_line_to (0, e.h);
		cr->rel_line_to (-(e.w - e.h / 2), 0);
	} else {
		// a is both half the width and the height of the tip, r the straight side left over: w 10
		// and h 15 give a 5 and r 10. An input points down with its tip at e.y + e.h, an output
		// points up with its tip at e.y.
		const double a = e.w / 2, r = e.h - a;
		if (e.elem->ctrl_type == InsertInput) {
			cr->move_to (e.x + a, e.y + e.h);
			cr->rel_line_to (-a, -a);
			cr->rel_line_to (0, -r);
			cr->rel_line_to (2 * a, 0);
			cr->rel_line_to (0, r);
		} else {
			cr->move_to (e.x + a, e.y);
			cr->rel_line_to (-a, a);
			cr->rel_line_to (0, r);
			cr->rel_line_to (2 * a, 0);
			cr->rel_line_to (0, -r);
		}
	}
	cr->close_path ();
	draw_highlight (cr, e);
}

void
PluginPinWidget::draw_connection (Cairo::RefPtr<Cairo::Context> const& cr, double x0, double x1, double y0, double y1,
				  bool midi, bool horiz, bool dashed) const
{
	const double b = 2 * _pin_box_size;
	// A dashed line with both ends at the same x would be straight, so s bows it outwards: both
	// control points move left in the left half and, with s negated, right in the right half. A
	// horiz curve has its first control point shifted in y instead.
	double s = dashed && x0 == x1 ? 1.25 * _pin_box_size : 0;
	if (x0 > _width / 2) {
		s = -s;
	}
	cr->move_to (x0, y0);
	if (horiz) {
		cr->curve_to (x0 - b, y0 + s, x1 - s, y1 - b, x1, y1);
	} else {
		cr->curve_to (x0 - s, y0 + b, x1 - s, y1 - b, x1, y1);
	}
	cr->set_line_width (3);
	cr->set_line_cap (Cairo::LINE_CAP_ROUND);
	if (dashed) {
		cr->set_dash (std::vector<double> { 5.0, 7.0 }, 0);
	}
	set_color (cr, midi);
	cr->stroke ();
	// The context serves the whole expose, so a dash left set would carry over to pin outlines and
	// solid connections.
	if (dashed) {
		cr->unset_dash ();
	}
}

// a must be the source end, as its type and side-chain flag pick the colour and the way the curve
// leaves. Either pointer may be null, and then nothing is drawn.
void
PluginPinWidget::draw_connection (Cairo::RefPtr<Cairo::Context> const& cr, CtrlWidget const* a, CtrlWidget const* b,
				  bool dashed) const
{
	if (!a || !b) {
		return;
	}
	double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
	edge_coordinates (*a, x0, y0);
	edge_coordinates (*b, x1, y1);
	draw_connection (cr, x0, x1, y0, y1, a->elem->data_type.symbol () == DataType::MIDI, a->elem->sidechain,
			 dashed);
}

bool
PluginPinWidget::expose (GdkEventExpose* ev)
{
	if (!_positions_valid) {
		_width = _diagram.get_allocation ().get_width ();
		_height = _diagram.get_allocation ().get_height ();
		update_element_pos ();
		_positions_valid = true;
	}
	Cairo::RefPtr<Cairo::Context> cr = _diagram.get_window ()->create_cairo_context ();
	cr->rectangle (ev->area.x, ev->area.y, ev->area.width, ev->area.height);
	cr->clip ();
	Gdk::Color const bg = get_style ()->get_bg (Gtk::STATE_NORMAL);
	cr->set_source_rgb (bg.get_red_p (), bg.get_green_p (), bg.get_blue_p ());
	cr->rectangle (0, 0, _width, _height);
	cr->fill ();

	Guikit::rounded_rectangle (cr, _margin_x, _margin_y - _pin_box_size / 2, _inner_width,
				   _height - 2 * _margin_y + _pin_box_size, 7);
	cr->set_line_width (1);
	cr->set_source_rgb (0.1, 0.1, 0.3);
	cr->stroke_preserve ();
	cr->set_source_rgb (0.3, 0.3, 0.3);
	cr->fill ();

	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (get_pango_context ());
	layout->set_ellipsize (Pango::ELLIPSIZE_MIDDLE);
	int tw, th;
	if (const boost::shared_ptr<Route> owner = own_route ()) {
		layout->set_width ((int) _height * PANGO_SCALE);
		layout->set_text (owner->name ());
		layout->get_pixel_size (tw, th);
		cr->save ();
		// After the quarter turn the text runs upwards, so it starts below the middle: with
		// _height 200 and tw 80 it begins at y 140 and ends at 60. save and restore confine the
		// rotation to this name.
		cr->move_to ((_margin_x - th) / 2, (_height + tw) / 2);
		cr->rotate (-M_PI / 2);
		cr->set_source_rgba (1, 1, 1, 1);
		layout->show_in_cairo_context (cr);
		cr->begin_new_path ();
		cr->restore ();
	}
	layout->set_width ((int) (_inner_width - 2 * _pin_box_size) * PANGO_SCALE);
	layout->set_text (_insert->name ());
	layout->get_pixel_size (tw, th);
	cr->move_to (_margin_x + _inner_width - _pin_box_size / 2 - tw, _height - _margin_y - th);
	cr->set_source_rgba (1, 1, 1, 1);
	layout->show_in_cairo_context (cr);
	cr->begin_new_path ();

	/* a connection being moved is not drawn where it was */
	auto lifted = [this] (_CtrlElem const* from, CtrlWidget const* to) {
		// A picked-up connection has its source in _selection and the pressed sink in
		// _detached_end, so from and to must be passed in that order.
		return _dragging && from && to && from == _selection.get () && to->elem == _detached_end;
	};
	for (DataType t : { DataType::AUDIO, DataType::MIDI }) {
		// The thru map is looked up by output and yields the input feeding it; the index counts
		// only if v comes back true.
		for (uint32_t o = 0; o < _out_count.get (t); ++o) {
			bool v;
			const uint32_t i = _thru_map.get (t, o, &v);
			if (!v) {
				continue;
			}
			CtrlWidget const* a = get_io_ctrl (InsertInput, t, i, 0);
			CtrlWidget const* b = get_io_ctrl (InsertOutput, t, o, 0);
			if (!(a && lifted (a->elem.get (), b))) {
				draw_connection (cr, a, b, true);
			}
		}
	}
	const double cy = rint (_height / 2);
	for (uint32_t n = 0; n < _instance_count; ++n) {
		// Takes the middle of equal columns: an inner width of 300 with two instances gives 75 and
		// 225, before the margin and the half-pixel shift.
		const double bx = rint ((n + 0.5) * _inner_width / _instance_count) + _margin_x - 0.5;
		Guikit::rounded_rectangle (cr, bx - _box_half_width, cy - _box_half_height, 2 * _box_half_width,
					   2 * _box_half_height, 7);
		cr->set_source_rgb (0.5, 0.5, 0.5);
		cr->fill ();
		layout->set_width ((int) (1.9 * _box_half_width) * PANGO_SCALE);
		layout->set_text (string_compose (_ ("Instance #%1"), n + 1));
		layout->get_pixel_size (tw, th);
		cr->move_to (bx - tw / 2.0, cy - th / 2.0);
		cr->set_source_rgba (1, 1, 1, 1);
		layout->show_in_cairo_context (cr);
		cr->begin_new_path ();

		ChanMapping const& in = _input_maps[n];
		ChanMapping const& out = _output_maps[n];
		for (DataType t : { DataType::AUDIO, DataType::MIDI }) {
			for (uint32_t p = 0; p < _pin_in_count.get (t); ++p) {
				bool v;
				const uint32_t i = in.get (t, p, &v);
				if (!v) {
					continue;
				}
				CtrlWidget const* a = get_io_ctrl (InsertInput, t, i, 0);
				CtrlWidget const* b = get_io_ctrl (PluginInput, t, p, n);
				if (!(a && lifted (a->elem.get (), b))) {
					draw_connection (cr, a, b, false);
				}
			}
			for (uint32_t p = 0; p < _pin_out_count.get (t); ++p) {
				bool v;
				const uint32_t o = out.get (t, p, &v);
				if (!v) {
					continue;
				}
				CtrlWidget const* a = get_io_ctrl (PluginOutput, t, p, n);
				CtrlWidget const* b = get_io_ctrl (InsertOutput, t, o, 0);
				if (!(a && lifted (a->elem.get (), b))) {
					draw_connection (cr, a, b, false);
				}
			}
		}
	}
	for (CtrlWidget const& e : _elements) {
		if (e.elem->ctrl_type == PluginInput || e.elem->ctrl_type == PluginOutput) {
			draw_plugin_pin (cr, e);
		} else {
			draw_io_pin (cr, e);
		}
	}
	if (_dragging && _selection) {
		for (CtrlWidget const& e : _elements) {
			if (e.elem != _selection) {
				continue;
			}
			double x, y;
			edge_coordinates (e, x, y);
			const bool midi = _selection->data_type.symbol () == DataType::MIDI;
			// draw_connection wants the source end first, so for a selected sink the pointer is
			// the start and the pin the end; swapped, the curve would bend the wrong way.
			if (_selection->ctrl_type == InsertInput || _selection->ctrl_type == PluginOutput) {
				draw_connection (cr, x, _drag_x, y, _drag_y, midi, _selection->sidechain, false);
			} else {
				draw_connection (cr, _drag_x, x, _drag_y, y, midi, _selection->sidechain, false);
			}
			break;
		}
	}
	return true;
}
