#include "routing/port_matrix_body.h"

#include <algorithm>

#include <cairomm/context.h>
#include <pangomm/layout.h>

#include "guikit/keyboard.h"

#include "routing/port_matrix.h"

using namespace SORREL;
using boost::shared_ptr;

namespace {

int const label_padding = 8;

void
set_colour (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t rgb, double alpha = 1.0)
{
	cr->set_source_rgba (((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha);
}

} // namespace

PortMatrixBody::PortMatrixBody (PortMatrix* p)
	: _matrix (p)
	, _states_dirty (true)
	, _xoffset (0)
	, _yoffset (0)
	, _grid_width (0)
	, _grid_height (0)
	, _alloc_grid_width (0)
	, _alloc_grid_height (0)
	, _row_labels_width (0)
	, _column_labels_height (0)
	, _column_labels_border_x (0)
	, _text_height (0)
{
	set_visible_window (true);
	add_events (Gdk::BUTTON_PRESS_MASK);
}

void
PortMatrixBody::collect (shared_ptr<PortGroup> g, std::vector<Line>& out) const
{
	if (!g) {
		return;
	}
	for (PortGroup::BundleRecord const* br : g->bundles ()) {
		if (_matrix->only_bundles ()) {
			if (_matrix->count_of_our_type (br->bundle->nchannels ()) > 0) {
				out.push_back (Line { BundleChannel (br->bundle, -1), br->colour, br->has_colour });
			}
			continue;
		}
		uint32_t const n = br->bundle->n_total ();
		for (uint32_t i = 0; i < n; ++i) {
			if (_matrix->should_show (br->bundle->channel_type (i))) {
				out.push_back (
					Line { BundleChannel (br->bundle, (int) i), br->colour, br->has_colour });
			}
		}
	}
}

std::string
PortMatrixBody::line_text (Line const& l) const
{
	std::string const b = l.bc.bundle->name ();
	if (l.bc.channel < 0) {
		return b;
	}
	std::string const c = l.bc.bundle->channel_name ((uint32_t) l.bc.channel);
	return b.empty () ? c : b + " " + c;
}

void
PortMatrixBody::setup ()
{
	_rows.clear ();
	_columns.clear ();
	collect (_matrix->visible_rows (), _rows);
	collect (_matrix->visible_columns (), _columns);
	_states_dirty = true;
	compute_rectangles ();
	queue_resize ();
	queue_draw ();
}

void
PortMatrixBody::compute_rectangles ()
{
	uint32_t const s = PortMatrixComponent::grid_spacing ();
	_grid_width = (uint32_t) _columns.size () * s;
	_grid_height = (uint32_t) _rows.size () * s;

	Glib::RefPtr<Pango::Layout> layout = create_pango_layout ("");
	int w, h;
	int rw = 0;
	int cw = 0;
	_text_height = 0;
	for (Line const& l : _rows) {
		layout->set_text (line_text (l));
		layout->get_pixel_size (w, h);
		rw = std::max (rw, w);
		_text_height = std::max (_text_height, h);
	}
	for (Line const& l : _columns) {
		layout->set_text (line_text (l));
		layout->get_pixel_size (w, h);
		cw = std::max (cw, w);
		_text_height = std::max (_text_height, h);
	}
	_row_labels_width = _rows.empty () ? 0 : rw + 2 * label_padding;
	_column_labels_height = _columns.empty () ? 0 : cw + 2 * label_padding;

	Gtk::Allocation const a = get_allocation ();
	int const aw = std::max (0, a.get_width () - (int) _row_labels_width);
	int const ah = std::max (0, a.get_height () - (int) _column_labels_height);
	_alloc_grid_width = std::min ((uint32_t) aw, _grid_width);
	_alloc_grid_height = std::min ((uint32_t) ah, _grid_height);
	_column_labels_border_x = _matrix->arrangement () == PortMatrix::RowsOnLeft ? _row_labels_width : 0;

	DimensionsChanged (); /* EMIT SIGNAL */
}

std::pair<uint32_t, uint32_t>
PortMatrixBody::max_size () const
{
	return std::make_pair (_row_labels_width + _grid_width, _column_labels_height + _grid_height);
}

void
PortMatrixBody::on_size_request (Gtk::Requisition* r)
{
	if (_rows.empty () || _columns.empty ()) {
		r->width = 256;
		r->height = 64;
		return;
	}
	std::pair<uint32_t, uint32_t> const m = max_size ();
	r->width = std::min (512, (int) m.first);
	r->height = std::min (512 / std::max (1, _matrix->height_divisor ()), (int) m.second);
}

void
PortMatrixBody::on_size_allocate (Gtk::Allocation& a)
{
	Gtk::EventBox::on_size_allocate (a);
	compute_rectangles ();
	_matrix->setup_scrollbars ();
}

void
PortMatrixBody::rebuild_and_draw_grid ()
{
	_states_dirty = true;
	queue_draw ();
}

void
PortMatrixBody::set_xoffset (uint32_t x)
{
	_xoffset = x;
	queue_draw ();
}

void
PortMatrixBody::set_yoffset (uint32_t y)
{
	_yoffset = y;
	queue_draw ();
}

void
PortMatrixBody::update_states ()
{
	_states.assign (_rows.size () * _columns.size (), PortMatrixNode::NotAssociated);
	for (size_t r = 0; r < _rows.size (); ++r) {
		for (size_t c = 0; c < _columns.size (); ++c) {
			BundleChannel bc[2];
			bc[_matrix->row_side ()] = _rows[r].bc;
			bc[_matrix->column_side ()] = _columns[c].bc;
			_states[r * _columns.size () + c] = _matrix->get_state (bc);
		}
	}
	_states_dirty = false;
}

PortMatrixNode::State
PortMatrixBody::state_of (size_t r, size_t c)
{
	if (_states_dirty) {
		update_states ();
	}
	return _states[r * _columns.size () + c];
}

namespace {

/* the grid's origin on the body, before scrolling */
void
grid_origin (PortMatrix const& m, uint32_t row_w, uint32_t col_h, double& x, double& y)
{
	if (m.arrangement () == PortMatrix::RowsOnLeft) {
		x = row_w;
		y = 0;
	} else {
		x = 0;
		y = col_h;
	}
}

} // namespace

bool
PortMatrixBody::cell_centre (size_t row, size_t column, double& x, double& y) const
{
	if (row >= _rows.size () || column >= _columns.size ()) {
		return false;
	}
	double gx, gy;
	grid_origin (*_matrix, _row_labels_width, _column_labels_height, gx, gy);
	double const s = PortMatrixComponent::grid_spacing ();
	x = gx + column * s + s / 2 - _xoffset;
	y = gy + row * s + s / 2 - _yoffset;
	return x >= gx && y >= gy && x < gx + _alloc_grid_width && y < gy + _alloc_grid_height;
}

bool
PortMatrixBody::node_at (double x, double y, PortMatrixNode& n) const
{
	double gx, gy;
	grid_origin (*_matrix, _row_labels_width, _column_labels_height, gx, gy);
	if (x < gx || y < gy || x >= gx + _alloc_grid_width || y >= gy + _alloc_grid_height) {
		return false;
	}
	double const s = PortMatrixComponent::grid_spacing ();
	size_t const c = (size_t) ((x - gx + _xoffset) / s);
	size_t const r = (size_t) ((y - gy + _yoffset) / s);
	if (r >= _rows.size () || c >= _columns.size ()) {
		return false;
	}
	n = PortMatrixNode (_rows[r].bc, _columns[c].bc);
	return true;
}

bool
PortMatrixBody::label_at (double x, double y, BundleChannel& row, BundleChannel& column) const
{
	double gx, gy;
	grid_origin (*_matrix, _row_labels_width, _column_labels_height, gx, gy);
	bool const rows_left = _matrix->arrangement () == PortMatrix::RowsOnLeft;
	double const s = PortMatrixComponent::grid_spacing ();
	double const rx = rows_left ? 0 : gx + _alloc_grid_width;
	if (x >= rx && x < rx + _row_labels_width && y >= gy && y < gy + _alloc_grid_height) {
		size_t const r = (size_t) ((y - gy + _yoffset) / s);
		if (r < _rows.size ()) {
			row = _rows[r].bc;
		}
		return true;
	}
	double const cy = rows_left ? gy + _alloc_grid_height : 0;
	if (y >= cy && y < cy + _column_labels_height && x >= gx && x < gx + _alloc_grid_width) {
		size_t const c = (size_t) ((x - gx + _xoffset) / s);
		if (c < _columns.size ()) {
			column = _columns[c].bc;
		}
		return true;
	}
	return false;
}

bool
PortMatrixBody::on_button_press_event (GdkEventButton* ev)
{
	if ((ev->button != 1 && ev->button != 3) || ev->type != GDK_BUTTON_PRESS) {
		return false;
	}
	PortMatrixNode n;
	if (!node_at (ev->x, ev->y, n)) {
		/* a label's menu holds its own bundle alone */
		BundleChannel row, column;
		if (ev->button != 3 || !label_at (ev->x, ev->y, row, column)) {
			return false;
		}
		if (Guikit::Keyboard::is_delete_event (ev)) {
			/* a bundle's own label (channel -1) removes nothing */
			BundleChannel const& w = row.bundle ? row : column;
			if (w.bundle && w.channel >= 0) {
				_matrix->remove_channel (w);
			}
			return true;
		}
		_matrix->popup_menu (column, row, ev->time);
		return true;
	}
	if (ev->button == 3) {
		_matrix->popup_menu (n.column, n.row, ev->time);
		return true;
	}
	BundleChannel bc[2];
	bc[_matrix->row_side ()] = n.row;
	bc[_matrix->column_side ()] = n.column;
	/* the cell shows what the engine then did, once it tells */
	_matrix->set_state (bc, _matrix->get_state (bc) != PortMatrixNode::Associated);
	return true;
}

bool
PortMatrixBody::on_expose_event (GdkEventExpose* ev)
{
	Cairo::RefPtr<Cairo::Context> cr = get_window ()->create_cairo_context ();
	cr->rectangle (ev->area.x, ev->area.y, ev->area.width, ev->area.height);
	cr->clip ();

	Gtk::Allocation const a = get_allocation ();
	set_colour (cr, 0x202020);
	cr->paint ();

	double const s = PortMatrixComponent::grid_spacing ();
	double gx, gy;
	grid_origin (*_matrix, _row_labels_width, _column_labels_height, gx, gy);
	bool const rows_left = _matrix->arrangement () == PortMatrix::RowsOnLeft;
	double const gw = _alloc_grid_width;
	double const gh = _alloc_grid_height;
	Glib::RefPtr<Pango::Layout> layout = create_pango_layout ("");

	/* alternate shades mark where one bundle ends and the next begins */
	auto label_fill = [&] (Line const& l, bool odd) {
		if (l.has_colour) {
			cr->set_source_rgb (l.colour.get_red_p (), l.colour.get_green_p (), l.colour.get_blue_p ());
		} else {
			set_colour (cr, odd ? 0x3a3a3a : 0x2e2e2e);
		}
	};

	/* row labels */
	double const rx = rows_left ? 0 : gx + gw;
	cr->save ();
	cr->rectangle (rx, gy, _row_labels_width, gh);
	cr->clip ();
	bool odd = false;
	for (size_t r = 0; r < _rows.size (); ++r) {
		if (r > 0 && _rows[r].bc.bundle != _rows[r - 1].bc.bundle) {
			odd = !odd;
		}
		double const y = gy + r * s - _yoffset;
		label_fill (_rows[r], odd);
		cr->rectangle (rx, y, _row_labels_width, s);
		cr->fill ();
		set_colour (cr, 0xe0e0e0);
		layout->set_text (line_text (_rows[r]));
		cr->move_to (rx + label_padding, y + (s - _text_height) / 2);
		layout->show_in_cairo_context (cr);
	}
	cr->restore ();

	/* column labels, read upwards */
	double const cy = rows_left ? gy + gh : 0;
	cr->save ();
	cr->rectangle (gx, cy, gw, _column_labels_height);
	cr->clip ();
	odd = false;
	for (size_t c = 0; c < _columns.size (); ++c) {
		if (c > 0 && _columns[c].bc.bundle != _columns[c - 1].bc.bundle) {
			odd = !odd;
		}
		double const x = gx + c * s - _xoffset;
		label_fill (_columns[c], odd);
		cr->rectangle (x, cy, s, _column_labels_height);
		cr->fill ();
		set_colour (cr, 0xe0e0e0);
		layout->set_text (line_text (_columns[c]));
		cr->save ();
		if (rows_left) {
			/* turned clockwise the text's top faces right */
			cr->move_to (x + (s + _text_height) / 2, cy + label_padding);
			cr->rotate_degrees (90);
		} else {
			cr->move_to (x + (s - _text_height) / 2, cy + _column_labels_height - label_padding);
			cr->rotate_degrees (-90);
		}
		layout->show_in_cairo_context (cr);
		cr->restore ();
	}
	cr->restore ();

	/* the grid */
	cr->save ();
	cr->rectangle (gx, gy, gw, gh);
	cr->clip ();
	set_colour (cr, 0x141414);
	cr->rectangle (gx, gy, gw, gh);
	cr->fill ();
	cr->set_line_width (1);
	for (size_t r = 0; r < _rows.size (); ++r) {
		for (size_t c = 0; c < _columns.size (); ++c) {
			double const x = gx + c * s - _xoffset;
			double const y = gy + r * s - _yoffset;
			if (x + s < gx || y + s < gy || x > gx + gw || y > gy + gh) {
				continue;
			}
			set_colour (cr, 0x484848);
			cr->rectangle (x + 0.5, y + 0.5, s - 1, s - 1);
			cr->stroke ();
			PortMatrixNode::State const st = state_of (r, c);
			if (st == PortMatrixNode::NotAssociated) {
				continue;
			}
			cr->arc (x + s / 2, y + s / 2, s / 4, 0, 2 * M_PI);
			if (st == PortMatrixNode::Associated) {
				set_colour (cr, 0x5fd35f);
				cr->fill ();
			} else {
				set_colour (cr, 0xe0a030);
				cr->set_line_width (2);
				cr->stroke ();
				cr->set_line_width (1);
			}
		}
	}
	cr->restore ();
	(void) a;
	return true;
}
