/*
 * Measures, draws and hit-tests a strip of column names that lean to the right. compute_dimensions
 * sets the text measures, the height and the overhang on which drawing, redraw areas and hit tests
 * all rest, so it has to run before them. Positions along the strip are those of a column's foot
 * on the bottom edge, and the slope moves a point right by its height above that edge. A point
 * from the mouse takes the way back through position_to_channel before it becomes a mouse-over, a
 * menu or a removal.
 */
#include "routing/port_matrix_column_labels.h"

#include <algorithm>
#include <cmath>

#include "guikit/keyboard.h"

#include "routing/port_matrix.h"
#include "routing/port_matrix_body.h"

using namespace SORREL;
using boost::shared_ptr;

double const PortMatrixColumnLabels::angle = M_PI / 4;

PortMatrixColumnLabels::PortMatrixColumnLabels (PortMatrix* m, PortMatrixBody* b)
	: PortMatrixLabels (m, b)
{
}

// Names are measured over columns() while the width counts just the visible group, so the strip's
// height does not depend on which group is visible.
void
PortMatrixColumnLabels::compute_dimensions ()
{
	Cairo::RefPtr<Cairo::Context> cr = measuring_context ();
	_longest_bundle_name = 0;
	_longest_channel_name = 0;
	for (PortGroup::BundleRecord const* br : _matrix->columns ()->bundles ()) {
		_longest_bundle_name = std::max (_longest_bundle_name, text_width (cr, br->bundle->name ()));
		uint32_t const n = br->bundle->n_total ();
		for (uint32_t i = 0; i < n; ++i) {
			if (_matrix->should_show (br->bundle->channel_type (i))) {
				_longest_channel_name =
					std::max (_longest_channel_name, text_width (cr, br->bundle->channel_name (i)));
			}
		}
	}
	Cairo::TextExtents e;
	cr->get_text_extents ("AQRjpy", e);
	_highest_text = e.height;
	// The part below the baseline: a bearing of -9 and a height of 12 leave 3.
	_descender_height = e.y_bearing + e.height;

	shared_ptr<PortGroup const> const columns = _matrix->visible_columns ();
	_width = columns ? group_size (columns) * grid_spacing () : 0;
	int e2 = (int) (32 + _longest_bundle_name);
	if (!_matrix->only_bundles ()) {
		e2 = (int) (e2 + _longest_channel_name);
	}
	// With a longest bundle name of 100, a longest channel name of 60 and text 12 high, e2 is 192
	// and the height 135.8 + 8.5, cut to 144. At 45 degrees the overhang is 144 as well.
	_height = (uint32_t) (e2 * std::sin (angle) + std::cos (angle) * _highest_text);
	_overhang = (uint32_t) (_height / std::tan (angle));
	_width += _overhang;
}

void
PortMatrixColumnLabels::render (Cairo::RefPtr<Cairo::Context> const& cr)
{
	uint32_t const bg = background_rgb ();
	set_colour (cr, bg);
	cr->rectangle (0, 0, _width, _height);
	cr->fill ();

	shared_ptr<PortGroup const> const columns = _matrix->visible_columns ();
	if (!columns) {
		return;
	}
	double const s = grid_spacing ();
	DataType const t = _matrix->shown_type ();
	double x = 0;
	uint32_t n = 0;
	// Bundle boxes span the whole height of the strip, so they are drawn first and the channel
	// boxes then cover their ends next to the grid.
	for (PortGroup::BundleRecord const* br : columns->bundles ()) {
		render_bundle_name (cr, bg, label_fill (*br, n), x, 0, br->bundle);
		x += (_matrix->only_bundles () ? 1 : _matrix->count_of_our_type_min_1 (br->bundle->nchannels ())) * s;
		++n;
	}
	if (_matrix->only_bundles ()) {
		return;
	}
	/* a channel takes the shade of its bundle */
	x = 0;
	n = 0;
	for (PortGroup::BundleRecord const* br : columns->bundles ()) {
		uint32_t const c = _matrix->count_of_our_type (br->bundle->nchannels ());
		// The first pass gave a bundle without shown channels one column, so x has to step over it
		// here too.
		if (c == 0) {
			x += s;
		}
		for (uint32_t j = 0; j < c; ++j) {
			render_channel_name (cr, bg, label_fill (*br, n), x, 0,
					     BundleChannel (br->bundle, type_channel_to_overall (br->bundle, t, j)));
			x += s;
		}
		++n;
	}
}

void
PortMatrixColumnLabels::render_bundle_name (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t fg, uint32_t bg,
					    double xoff, double yoff, shared_ptr<Bundle> b)
{
	double const sn = std::sin (angle);
	double const cs = std::cos (angle);
	double const tn = std::tan (angle);
	double const s = grid_spacing ();
	bool const only = _matrix->only_bundles ();
	double const w = only ? s : _matrix->count_of_our_type_min_1 (b->nchannels ()) * s;
	double const h = _height;
	double const y0 = (int) yoff + h;
	cr->move_to (xoff, y0);
	cr->line_to (xoff + w, y0);
	cr->line_to (xoff + w + h / tn, y0 - h);
	cr->line_to (xoff + h / tn, y0 - h);
	cr->close_path ();
	fill_and_outline (cr, fg, bg);

	// The distance of the baseline from the box's lower edge, measured across the slope, that
	// centres the text. With a spacing of 24 the box is 17 across; text 12 high with a descender
	// of 3 gives q = 3 + 2.5. It is split into x and y by sn and cs.
	double const q = _descender_height + (s * sn - _highest_text) / 2;
	double tx, ty;
	if (_matrix->arrangement () == PortMatrix::RowsOnLeft) {
		tx = xoff - q * sn + s;
		ty = yoff + h - q * cs;
	} else {
		// With the grid below, the channel names stand at the foot, so the bundle name starts
		// farther up the slope, past the longest of them.
		double const t = only ? 8 : 24 + _longest_channel_name;
		tx = xoff - q * sn + s + t * cs;
		ty = yoff + h - q * cs - t * sn;
	}
	cr->save ();
	text_colour_for (cr, bg);
	cr->move_to (tx, ty);
	cr->rotate (-angle);
	cr->show_text (b->name ());
	cr->restore ();
}

// Corners of a box whose end away from the grid is cut square to the slope. For rows on the left,
// with xoff and yoff 0, height 144, spacing 20 and l = 68, they are 164, 0; 144, 0; 95.9, 48.1 and
// 105.9, 58.1.
std::vector<std::pair<double, double>>
PortMatrixColumnLabels::port_name_shape (double xoff, double yoff) const
{
	double const sn = std::sin (angle);
	double const cs = std::cos (angle);
	double const tn = std::tan (angle);
	double const w = grid_spacing ();
	double const l = _longest_channel_name + 8;
	if (_matrix->arrangement () == PortMatrix::RowsOnLeft) {
		double const x0 = xoff + _height / tn + w;
		return { { x0, yoff },
			 { x0 - w, yoff },
			 { x0 - w - l * cs, yoff + l * sn },
			 { x0 - w - l * cs + w * sn * sn, yoff + l * sn + w * sn * cs } };
	}
	double const y0 = yoff + _height;
	return { { xoff, y0 },
		 { xoff + w, y0 },
		 { xoff + w + l * cs, y0 - l * sn },
		 { xoff + w + l * cs - w * sn * sn, y0 - l * sn - w * sn * cs } };
}

void
PortMatrixColumnLabels::render_channel_name (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t fg, uint32_t bg,
					     double xoff, double yoff, BundleChannel const& bc)
{
	double const sn = std::sin (angle);
	double const cs = std::cos (angle);
	double const s = grid_spacing ();
	std::vector<std::pair<double, double>> const shape = port_name_shape (xoff, yoff);
	cr->move_to (shape[0].first, shape[0].second);
	for (size_t i = 1; i < shape.size (); ++i) {
		cr->line_to (shape[i].first, shape[i].second);
	}
	cr->close_path ();
	fill_and_outline (cr, fg, bg);

	// A lone channel keeps its box but gets no name, leaving the bundle's name to label it.
	if (_matrix->count_of_our_type (bc.bundle->nchannels ()) <= 1) {
		return;
	}
	double const h = _height;
	double const q = _descender_height + (s * sn - _highest_text) / 2;
	double tx, ty;
	if (_matrix->arrangement () == PortMatrix::RowsOnLeft) {
		double const m = 24 + _longest_bundle_name;
		tx = xoff + m * cs - q * sn + s;
		ty = yoff + h - m * sn - q * cs;
	} else {
		tx = xoff - q * sn + s;
		ty = yoff + h - q * cs;
	}
	cr->save ();
	text_colour_for (cr, bg);
	cr->move_to (tx, ty);
	cr->rotate (-angle);
	cr->show_text (bc.bundle->channel_name ((uint32_t) bc.channel));
	cr->restore ();
}

double
PortMatrixColumnLabels::channel_x (BundleChannel const& bc) const
{
	return channel_to_position (bc, _matrix->visible_columns ()) * grid_spacing ();
}

double
PortMatrixColumnLabels::channel_y (BundleChannel const&) const
{
	return 0;
}

void
PortMatrixColumnLabels::queue_draw_for (BundleChannel const& bc)
{
	if (!bc.bundle) {
		return;
	}
	double const sn = std::sin (angle);
	double const cs = std::cos (angle);
	double const tn = std::tan (angle);
	double const s = grid_spacing ();
	if (_matrix->only_bundles ()) {
		double const x = component_to_parent_x (channel_x (bc));
		double const y = component_to_parent_y (0);
		_body->queue_draw_area ((int) (x - 1), (int) (y - 1), (int) (_height * tn + 2 + s),
					(int) (_height + 2));
		return;
	}
	double const x = channel_x (bc);
	double const l = 8 + _longest_channel_name;
	// The height of the box from port_name_shape, 58.1 in the numbers there. The areas below bound
	// that box with a pixel to spare on each side.
	double const e = s * cs * sn + l * sn;
	if (_matrix->arrangement () == PortMatrix::ColumnsOnTop) {
		_body->queue_draw_area ((int) (component_to_parent_x (x) - 1),
					(int) (component_to_parent_y (_height - e) - 1), (int) (s + 2 + l * cs),
					(int) (e + 2));
	} else {
		_body->queue_draw_area ((int) (component_to_parent_x (_height / tn - l * cs + x) - 1),
					(int) (component_to_parent_y (0) - 1), (int) (s + 2 + l * cs), (int) (e + 2));
	}
}

double
PortMatrixColumnLabels::parent_to_component_x (double x) const
{
	// Scrolling enters here and in the inverse below: with the strip at 20 and an offset of 30,
	// body x 50 is strip x 60.
	return x + _body->xoffset () - _parent_rectangle.get_x ();
}

double
PortMatrixColumnLabels::component_to_parent_x (double x) const
{
	return x - _body->xoffset () + _parent_rectangle.get_x ();
}

double
PortMatrixColumnLabels::parent_to_component_y (double y) const
{
	return y - _parent_rectangle.get_y ();
}

double
PortMatrixColumnLabels::component_to_parent_y (double y) const
{
	return y + _parent_rectangle.get_y ();
}

BundleChannel
PortMatrixColumnLabels::position_to_channel (double p, double y, shared_ptr<PortGroup const> g) const
{
	// Slides the point down the slope to the bottom edge. With a height of 144, the point 150, 44
	// lies 100 above it and lands at 50, which is column 2 at a spacing of 20. A negative result
	// lies left of the first name.
	int const q = (int) (p + (y - _height) * std::tan (angle));
	if (q < 0) {
		return BundleChannel ();
	}
	return PortMatrixComponent::position_to_channel (q, y, g);
}

void
PortMatrixColumnLabels::motion (double x, double y)
{
	BundleChannel const w = position_to_channel (x, y, _matrix->visible_columns ());
	if (!w.bundle) {
		_body->set_mouseover (PortMatrixNode ());
		return;
	}
	// How far the channel names reach from the grid's edge. Text 12 high and a longest name of 60
	// give 17 + 42.4, cut to 59; in a strip 144 high they then count down to y 59 with rows on the
	// left, and from y 85 with columns on top.
	uint32_t const e = (uint32_t) (_highest_text / std::cos (angle) + std::sin (angle) * _longest_channel_name);
	/* unsigned as the names' reach: past the height nothing counts */
	bool const on_channel =
		_matrix->arrangement () == PortMatrix::RowsOnLeft ? y <= e : (e <= _height && y >= _height - e);
	if (on_channel) {
		_body->set_mouseover (PortMatrixNode (BundleChannel (), w));
		return;
	}
	// A bundle's name stands for all its shown channels. If it has none, the empty list clears the
	// mouse-over.
	std::vector<PortMatrixNode> n;
	for (uint32_t i = 0; i < w.bundle->n_total (); ++i) {
		if (_matrix->should_show (w.bundle->channel_type (i))) {
			n.push_back (PortMatrixNode (BundleChannel (), BundleChannel (w.bundle, (int) i)));
		}
	}
	_body->set_mouseover (n);
}

BundleChannel
PortMatrixColumnLabels::pressed_channel (double x, double y) const
{
	BundleChannel w = position_to_channel (x, y, _matrix->visible_columns ());
	double const sn = std::sin (angle);
	bool const rows_left = _matrix->arrangement () == PortMatrix::RowsOnLeft;
	// The bundle names lie at the end away from the grid. A longest name of 100 covers 70.7 of the
	// height: below y 73.3 of 144 with rows on the left, above y 70.7 with columns on top.
	if ((rows_left && y > _height - sn * _longest_bundle_name) || (!rows_left && y < sn * _longest_bundle_name)) {
		w.channel = -1;
	}
	return w;
}

void
PortMatrixColumnLabels::button_press (double x, double y, GdkEventButton* ev)
{
	BundleChannel const w = pressed_channel (x, y);
	// A delete press on a bundle's name is not taken here, so it goes on to the test for the menu
	// button.
	if (Guikit::Keyboard::is_delete_event (ev) && w.channel != -1) {
		if (w.bundle) {
			_matrix->remove_channel (w);
		}
	} else if (ev->button == 3) {
		_matrix->popup_menu (w, BundleChannel (), ev->time);
	}
}

void
PortMatrixColumnLabels::mouseover_changed (std::list<PortMatrixNode> const&)
{
	std::vector<PortMatrixNode> const m = _body->mouseover ();
	for (PortMatrixNode const& n : m) {
		// With both sides set the pointer is on a cell, and just this column's label lights here.
		// With the column alone it is on a label, and the body lights the associated channels of
		// the other strip too. The old list is not needed, since the body has already cleared the
		// highlights.
		if (PortMatrix::bundle_with_channels (n.column.bundle) &&
		    PortMatrix::bundle_with_channels (n.row.bundle)) {
			add_channel_highlight (n.column);
		} else if (n.column.bundle) {
			_body->highlight_associated_channels (_matrix->column_side (), n.column);
		}
	}
}
