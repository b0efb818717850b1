#include "routing/port_matrix_body.h"

#include <algorithm>
#include <cmath>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "guikit/colors.h"
#include "guikit/keyboard.h"
#include "kiln/compose.h"

#include "routing/port_matrix.h"

using namespace SORREL;
using boost::shared_ptr;

namespace {

void
set_colour (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t rgb, double alpha = 1.0)
{
	cr->set_source_rgba (((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha);
}

/* the slope of the column names */
double const angle = M_PI / 4;

uint32_t const label_background = 0x202020;

uint32_t
record_colour (Gdk::Color const& c)
{
	return ((c.get_red () >> 8) << 16) | ((c.get_green () >> 8) << 8) | (c.get_blue () >> 8);
}

/* a bundle's own colour, else shades that alternate with n */
uint32_t
label_fill (PortMatrixBody::Line const& l, uint32_t n)
{
	return l.has_colour ? record_colour (l.colour) : (n % 2 ? 0x666666 : 0x555555);
}

void
fill_and_outline (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t fg, uint32_t bg)
{
	set_colour (cr, bg);
	cr->fill_preserve ();
	set_colour (cr, fg);
	cr->set_line_width (1);
	cr->stroke ();
}

void
text_colour_for (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t bg)
{
	Guikit::set_source_rgba (cr, Guikit::contrasting_text_color ((bg << 8) | 0xff));
}

} // namespace

PortMatrixBody::PortMatrixBody (PortMatrix* p)
	: _matrix (p)
	, _grid (p, this)
	, _xoffset (0)
	, _yoffset (0)
	, _grid_width (0)
	, _grid_height (0)
	, _alloc_grid_width (0)
	, _alloc_grid_height (0)
	, _row_labels_width (0)
	, _column_labels_height (0)
	, _column_labels_border_x (0)
	, _font_size (10)
	, _longest_row_channel (0)
	, _longest_row_bundle (0)
	, _longest_column_channel (0)
	, _longest_column_bundle (0)
	, _highest_text (0)
	, _descender_height (0)
	, _overhang (0)
{
	set_visible_window (true);
	add_events (Gdk::BUTTON_PRESS_MASK | Gdk::POINTER_MOTION_MASK | Gdk::LEAVE_NOTIFY_MASK);
}

/* the grid's origin on the body, before scrolling */
void
PortMatrixBody::grid_origin (double& x, double& y) const
{
	if (_matrix->arrangement () == PortMatrix::RowsOnLeft) {
		x = _row_labels_width;
		y = _grid_top;
	} else {
		x = 0;
		y = _column_labels_height;
	}
}

void
PortMatrixBody::collect (shared_ptr<PortGroup> g, std::vector<Line>& out) const
{
	if (!g) {
		return;
	}
	for (PortGroup::BundleRecord const* br : g->bundles ()) {
		bool const none = _matrix->count_of_our_type (br->bundle->nchannels ()) == 0;
		if (_matrix->only_bundles () || none) {
			out.push_back (Line { BundleChannel (br->bundle, -1), br->colour, br->has_colour, none });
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

void
PortMatrixBody::setup ()
{
	_rows.clear ();
	_columns.clear ();
	collect (_matrix->visible_rows (), _rows);
	collect (_matrix->visible_columns (), _columns);
	/* the pointed channels may be gone */
	_mouseover.clear ();
	_row_highlights.clear ();
	_column_highlights.clear ();
	_grid.setup ();
	compute_rectangles ();
	queue_resize ();
	queue_draw ();
}

void
PortMatrixBody::compute_rectangles ()
{
	_computing_rectangles = true;
	std::pair<uint32_t, uint32_t> const d = _grid.dimensions ();
	_computing_rectangles = false;
	_grid_width = d.first;
	_grid_height = d.second;

	measure_labels ();
	double const sn = std::sin (angle);
	double const cs = std::cos (angle);
	double const tn = std::tan (angle);

	_column_labels_height = 0;
	_overhang = 0;
	if (!_columns.empty ()) {
		int e = (int) (32 + _longest_column_bundle);
		if (!_matrix->only_bundles ()) {
			e = (int) (e + _longest_column_channel);
		}
		_column_labels_height = (uint32_t) (e * sn + cs * _highest_text);
		_overhang = (uint32_t) (_column_labels_height / tn);
	}

	_row_labels_width = 0;
	if (!_rows.empty ()) {
		uint32_t w = (uint32_t) (16 + _longest_row_bundle);
		if (!_matrix->only_bundles ()) {
			w = (uint32_t) (w + _longest_row_channel) + 16;
		}
		/* room for the column names' sideways reach */
		uint32_t const m = (uint32_t) (_column_labels_height * tn);
		if (m > w) {
			_longest_row_bundle += m - w;
			w = m;
		}
		_row_labels_width = w;
	}

	Gtk::Allocation const a = get_allocation ();
	int const aw = std::max (0, a.get_width () - (int) _row_labels_width);
	int const ah = std::max (0, a.get_height () - (int) _column_labels_height);
	_alloc_grid_width = std::min ((uint32_t) aw, _grid_width);
	_alloc_grid_height = std::min ((uint32_t) ah, _grid_height);
	if (_matrix->arrangement () == PortMatrix::RowsOnLeft) {
		/* spare height goes above: the column names stay at the bottom,
		 * next to the column tabs under them */
		uint32_t const c = std::min ((uint32_t) std::max (0, a.get_height ()), _column_labels_height);
		_grid_top = (uint32_t) std::max (0, a.get_height ()) - c - _alloc_grid_height;
		/* where the slanted names start, under the row labels */
		_column_labels_border_x = _row_labels_width > _overhang ? _row_labels_width - _overhang : 0;
	} else {
		_grid_top = 0;
		_column_labels_border_x = _overhang;
	}
	double gx, gy;
	grid_origin (gx, gy);
	_grid.set_parent_rectangle (
		Gdk::Rectangle ((int) gx, (int) gy, (int) _alloc_grid_width, (int) _alloc_grid_height));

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
	_grid.setup ();
	queue_draw ();
}

void
PortMatrixBody::component_size_changed ()
{
	/* the body asked for the size itself */
	if (_computing_rectangles) {
		return;
	}
	compute_rectangles ();
	queue_resize ();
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

bool
PortMatrixBody::cell_centre (size_t row, size_t column, double& x, double& y) const
{
	if (row >= _rows.size () || column >= _columns.size ()) {
		return false;
	}
	double gx, gy;
	grid_origin (gx, gy);
	double const s = PortMatrixComponent::grid_spacing ();
	x = gx + column * s + s / 2 - _xoffset;
	y = gy + row * s + s / 2 - _yoffset;
	return x >= gx && y >= gy && x < gx + _alloc_grid_width && y < gy + _alloc_grid_height;
}

bool
PortMatrixBody::node_at (double x, double y, PortMatrixNode& n) const
{
	double gx, gy;
	grid_origin (gx, gy);
	if (x < gx || y < gy || x >= gx + _alloc_grid_width || y >= gy + _alloc_grid_height) {
		return false;
	}
	double const s = PortMatrixComponent::grid_spacing ();
	size_t const c = (size_t) ((x - gx + _xoffset) / s);
	size_t const r = (size_t) ((y - gy + _yoffset) / s);
	if (r >= _rows.size () || c >= _columns.size () || _rows[r].slot_only || _columns[c].slot_only) {
		return false;
	}
	n = PortMatrixNode (_rows[r].bc, _columns[c].bc);
	return true;
}

bool
PortMatrixBody::label_at (double x, double y, BundleChannel& row, BundleChannel& column) const
{
	double gx, gy;
	grid_origin (gx, gy);
	bool const rows_left = _matrix->arrangement () == PortMatrix::RowsOnLeft;
	double const rx = rows_left ? 0 : gx + _alloc_grid_width;
	bool on_bundle;
	if (x >= rx && x < rx + _row_labels_width && y >= gy && y < gy + _alloc_grid_height) {
		row = row_label_channel (x - rx, y - gy + _yoffset, on_bundle);
		if (on_bundle) {
			row.channel = -1;
		}
		return true;
	}
	double cx, cy;
	column_labels_origin (cx, cy);
	double const left = rows_left ? cx : gx;
	double const right = rows_left ? gx + _alloc_grid_width : get_allocation ().get_width ();
	if (y >= cy && y < cy + _column_labels_height && x >= left && x < right) {
		column = column_label_channel (x - cx + _xoffset, y - cy, on_bundle);
		if (on_bundle) {
			column.channel = -1;
		}
		return true;
	}
	return false;
}

bool
PortMatrixBody::in_grid (double x, double y) const
{
	Gdk::Rectangle const& r = _grid.parent_rectangle ();
	return x >= r.get_x () && y >= r.get_y () && x < r.get_x () + r.get_width () &&
	       y < r.get_y () + r.get_height ();
}

bool
PortMatrixBody::on_button_press_event (GdkEventButton* ev)
{
	if (ev->type != GDK_BUTTON_PRESS) {
		return false;
	}
	if (in_grid (ev->x, ev->y)) {
		_grid.button_press (_grid.parent_to_component_x (ev->x), _grid.parent_to_component_y (ev->y), ev);
		return true;
	}
	/* a label's menu holds its own bundle alone */
	BundleChannel row, column;
	if (!label_at (ev->x, ev->y, row, column)) {
		return false;
	}
	/* the delete gesture is the user's choice of button */
	if (Guikit::Keyboard::is_delete_event (ev)) {
		/* a bundle's own label (channel -1) removes nothing */
		BundleChannel const& w = row.bundle ? row : column;
		if (w.bundle && w.channel >= 0) {
			_matrix->remove_channel (w);
		}
		return true;
	}
	if (ev->button != 3) {
		return false;
	}
	_matrix->popup_menu (column, row, ev->time);
	return true;
}

bool
PortMatrixBody::on_button_release_event (GdkEventButton* ev)
{
	if (in_grid (ev->x, ev->y)) {
		_grid.button_release (_grid.parent_to_component_x (ev->x), _grid.parent_to_component_y (ev->y), ev);
	} else {
		_grid.button_release (-1, -1, ev);
	}
	return true;
}

std::string
PortMatrixBody::no_ports_message () const
{
	const boost::shared_ptr<PortGroup> rows = _matrix->visible_rows ();
	const boost::shared_ptr<PortGroup> columns = _matrix->visible_columns ();
	if (rows && columns && !rows->bundles ().empty () && !columns->bundles ().empty ()) {
		return std::string ();
	}
	const DataType t = _matrix->shown_type ();
	if (t.symbol () == DataType::NIL) {
		return _ ("There are no ports to connect.");
	}
	return string_compose (_ ("There are no %1 ports to connect."),
			       t.symbol () == DataType::MIDI ? _ ("MIDI") : _ ("audio"));
}

bool
PortMatrixBody::on_expose_event (GdkEventExpose* ev)
{
	Cairo::RefPtr<Cairo::Context> cr = get_window ()->create_cairo_context ();
	cr->rectangle (ev->area.x, ev->area.y, ev->area.width, ev->area.height);
	cr->clip ();

	Gtk::Allocation const a = get_allocation ();
	const std::string text = no_ports_message ();
	if (!text.empty ()) {
		cr->set_source_rgb (0, 0, 0);
		cr->paint ();
		cr->set_font_size (10.0 * UIConfiguration::instance ().get_ui_scale ());
		Cairo::TextExtents e;
		cr->get_text_extents (text, e);
		cr->set_source_rgb (1, 1, 1);
		cr->move_to ((a.get_width () - e.width) * 0.5, (a.get_height () + e.height) * 0.5);
		cr->show_text (text);
		return true;
	}
	set_colour (cr, label_background);
	cr->paint ();

	double gx, gy;
	grid_origin (gx, gy);
	bool const rows_left = _matrix->arrangement () == PortMatrix::RowsOnLeft;
	double const gw = _alloc_grid_width;
	double const gh = _alloc_grid_height;
	/* row labels */
	double const rx = rows_left ? 0 : gx + gw;
	cr->save ();
	cr->rectangle (rx, gy, _row_labels_width, gh);
	cr->clip ();
	draw_row_labels (cr, rx, gy - _yoffset);
	cr->restore ();

	/* column labels */
	double cx, cy;
	column_labels_origin (cx, cy);
	cr->save ();
	if (rows_left) {
		cr->rectangle (cx, cy, gw + _overhang, _column_labels_height);
	} else {
		cr->rectangle (gx, cy, std::max (0.0, a.get_width () - gx), _column_labels_height);
	}
	cr->clip ();
	draw_column_labels (cr, cx - _xoffset, cy);
	cr->restore ();

	/* the grid: its picture, scrolled, under what follows the pointer */
	cr->save ();
	cr->rectangle (gx, gy, gw, gh);
	cr->clip ();
	cr->set_source (_grid.get_pixmap (), gx - _xoffset, gy - _yoffset);
	cr->paint ();
	_grid.draw_extra (cr);
	cr->restore ();
	(void) a;
	return true;
}

void
PortMatrixBody::column_labels_origin (double& x, double& y) const
{
	double gx, gy;
	grid_origin (gx, gy);
	if (_matrix->arrangement () == PortMatrix::RowsOnLeft) {
		/* names slant down to the left, under the row labels */
		x = gx - _overhang;
		y = gy + _alloc_grid_height;
	} else {
		x = gx;
		y = 0;
	}
}

void
PortMatrixBody::measure_labels ()
{
	_font_size = 10 * UIConfiguration::instance ().get_ui_scale ();
	Cairo::RefPtr<Cairo::ImageSurface> surface = Cairo::ImageSurface::create (Cairo::FORMAT_RGB24, 200, 200);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (surface);
	cr->set_font_size (_font_size);
	auto width_of = [&] (std::string const& t) {
		Cairo::TextExtents e;
		cr->get_text_extents (t, e);
		return e.width;
	};

	/* over every group of a side, so a change of tab keeps the room */
	_longest_row_channel = 0;
	_longest_row_bundle = 0;
	for (shared_ptr<PortGroup> const& g : *_matrix->rows ()) {
		for (PortGroup::BundleRecord const* br : g->bundles ()) {
			uint32_t const n = br->bundle->n_total ();
			for (uint32_t i = 0; i < n; ++i) {
				if (_matrix->should_show (br->bundle->channel_type (i))) {
					_longest_row_channel = std::max (_longest_row_channel,
									 width_of (br->bundle->channel_name (i)));
				}
			}
			_longest_row_bundle = std::max (_longest_row_bundle, width_of (br->bundle->name ()));
		}
	}

	_longest_column_channel = 0;
	_longest_column_bundle = 0;
	for (PortGroup::BundleRecord const* br : _matrix->columns ()->bundles ()) {
		_longest_column_bundle = std::max (_longest_column_bundle, width_of (br->bundle->name ()));
		uint32_t const n = br->bundle->n_total ();
		for (uint32_t i = 0; i < n; ++i) {
			if (_matrix->should_show (br->bundle->channel_type (i))) {
				_longest_column_channel =
					std::max (_longest_column_channel, width_of (br->bundle->channel_name (i)));
			}
		}
	}

	Cairo::TextExtents e;
	cr->get_text_extents ("AQRjpy", e);
	_highest_text = e.height;
	_descender_height = e.y_bearing + e.height;
}

int
PortMatrixBody::line_of (std::vector<Line> const& lines, BundleChannel const& bc) const
{
	for (size_t i = 0; i < lines.size (); ++i) {
		if (lines[i].bc.bundle != bc.bundle) {
			continue;
		}
		if (lines[i].bc.channel < 0 || bc.channel < 0 || lines[i].bc.channel == bc.channel) {
			return (int) i;
		}
	}
	return -1;
}

/* ---- row labels: bundle names in one column, channel names in another ---- */

void
PortMatrixBody::row_bundle_box (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t fg, uint32_t bg, double x, double y,
				shared_ptr<Bundle> b)
{
	double const s = PortMatrixComponent::grid_spacing ();
	bool const right = _matrix->arrangement () != PortMatrix::RowsOnLeft;
	double const bx = (right && !_matrix->only_bundles ()) ? _longest_row_channel + 16 : 0;
	uint32_t const n = _matrix->only_bundles () ? 1 : _matrix->count_of_our_type_min_1 (b->nchannels ());
	cr->rectangle (x + bx, y, _longest_row_bundle + 16, n * s);
	fill_and_outline (cr, fg, bg);
	Cairo::TextExtents e;
	cr->get_text_extents (b->name (), e);
	text_colour_for (cr, bg);
	cr->move_to (x + bx + 8, y + 8 + (s - e.height) / 2);
	cr->show_text (b->name ());
}

void
PortMatrixBody::row_channel_box (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t fg, uint32_t bg, double x, double y,
				 BundleChannel const& bc)
{
	double const s = PortMatrixComponent::grid_spacing ();
	double const px = _matrix->arrangement () == PortMatrix::RowsOnLeft ? _longest_row_bundle + 16 : 0;
	cr->rectangle (x + px, y, _longest_row_channel + 16, s);
	fill_and_outline (cr, fg, bg);
	/* the bundle's name says all of a single channel */
	if (_matrix->count_of_our_type (bc.bundle->nchannels ()) > 1) {
		std::string const name = bc.bundle->channel_name ((uint32_t) bc.channel);
		Cairo::TextExtents e;
		cr->get_text_extents (name, e);
		text_colour_for (cr, bg);
		cr->move_to (x + px + 8, y + 8 + (s - e.height) / 2);
		cr->show_text (name);
	}
}

void
PortMatrixBody::draw_row_labels (Cairo::RefPtr<Cairo::Context> const& cr, double rx, double ry)
{
	double const s = PortMatrixComponent::grid_spacing ();
	cr->set_font_size (_font_size);
	uint32_t nb = 0;
	uint32_t nc = 0;
	for (size_t i = 0; i < _rows.size (); ++nb) {
		size_t j = i;
		row_bundle_box (cr, label_background, label_fill (_rows[i], nb), rx, ry + i * s, _rows[i].bc.bundle);
		/* channels alternate through the whole group, not per bundle */
		for (; j < _rows.size () && _rows[j].bc.bundle == _rows[i].bc.bundle; ++j) {
			if (!_matrix->only_bundles () && !_rows[j].slot_only) {
				row_channel_box (cr, label_background, label_fill (_rows[j], nc++), rx, ry + j * s,
						 _rows[j].bc);
			}
		}
		i = j;
	}
	for (BundleChannel const& h : _row_highlights) {
		int const l = line_of (_rows, h);
		if (l < 0) {
			continue;
		}
		if (_matrix->only_bundles ()) {
			row_bundle_box (cr, 0xff0000, 0x777777, rx, ry + l * s, h.bundle);
		} else {
			row_channel_box (cr, 0xff0000, 0x777777, rx, ry + l * s, h);
		}
	}
}

BundleChannel
PortMatrixBody::row_label_channel (double x, double y, bool& on_bundle) const
{
	double const s = PortMatrixComponent::grid_spacing ();
	BundleChannel w;
	if (y >= 0 && (size_t) (y / s) < _rows.size () && !_rows[(size_t) (y / s)].slot_only) {
		w = _rows[(size_t) (y / s)].bc;
	}
	if (_matrix->arrangement () == PortMatrix::RowsOnLeft) {
		on_bundle = x < _longest_row_bundle + 16;
	} else {
		on_bundle = x > _longest_row_channel + 16;
	}
	return w;
}

/* ---- column labels: slanted boxes, bundle names farther from the grid ---- */

std::vector<std::pair<double, double>>
PortMatrixBody::column_channel_shape (double x, double y) const
{
	double const sn = std::sin (angle);
	double const cs = std::cos (angle);
	double const tn = std::tan (angle);
	double const w = PortMatrixComponent::grid_spacing ();
	double const l = _longest_column_channel + 8;
	double const h = _column_labels_height;
	if (_matrix->arrangement () == PortMatrix::RowsOnLeft) {
		double const x0 = x + h / tn + w;
		return { { x0, y },
			 { x0 - w, y },
			 { x0 - w - l * cs, y + l * sn },
			 { x0 - w - l * cs + w * sn * sn, y + l * sn + w * sn * cs } };
	}
	double const y0 = y + h;
	return { { x, y0 },
		 { x + w, y0 },
		 { x + w + l * cs, y0 - l * sn },
		 { x + w + l * cs - w * sn * sn, y0 - l * sn - w * sn * cs } };
}

void
PortMatrixBody::column_bundle_box (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t fg, uint32_t bg, double x,
				   double y, shared_ptr<Bundle> b)
{
	double const sn = std::sin (angle);
	double const cs = std::cos (angle);
	double const tn = std::tan (angle);
	double const s = PortMatrixComponent::grid_spacing ();
	bool const only = _matrix->only_bundles ();
	double const w = only ? s : _matrix->count_of_our_type_min_1 (b->nchannels ()) * s;
	double const h = _column_labels_height;
	double const y0 = (int) y + h;
	cr->move_to (x, y0);
	cr->line_to (x + w, y0);
	cr->line_to (x + w + h / tn, y0 - h);
	cr->line_to (x + h / tn, y0 - h);
	cr->close_path ();
	fill_and_outline (cr, fg, bg);

	double const q = _descender_height + (s * sn - _highest_text) / 2;
	double tx, ty;
	if (_matrix->arrangement () == PortMatrix::RowsOnLeft) {
		tx = x - q * sn + s;
		ty = y + h - q * cs;
	} else {
		double const t = only ? 8 : 24 + _longest_column_channel;
		tx = x - q * sn + s + t * cs;
		ty = y + h - q * cs - t * sn;
	}
	cr->save ();
	text_colour_for (cr, bg);
	cr->move_to (tx, ty);
	cr->rotate (-angle);
	cr->show_text (b->name ());
	cr->restore ();
}

void
PortMatrixBody::column_channel_box (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t fg, uint32_t bg, double x,
				    double y, BundleChannel const& bc)
{
	double const sn = std::sin (angle);
	double const cs = std::cos (angle);
	double const s = PortMatrixComponent::grid_spacing ();
	std::vector<std::pair<double, double>> const shape = column_channel_shape (x, y);
	cr->move_to (shape[0].first, shape[0].second);
	for (size_t i = 1; i < shape.size (); ++i) {
		cr->line_to (shape[i].first, shape[i].second);
	}
	cr->close_path ();
	fill_and_outline (cr, fg, bg);

	if (_matrix->count_of_our_type (bc.bundle->nchannels ()) <= 1) {
		return;
	}
	double const h = _column_labels_height;
	double const q = _descender_height + (s * sn - _highest_text) / 2;
	double tx, ty;
	if (_matrix->arrangement () == PortMatrix::RowsOnLeft) {
		double const m = 24 + _longest_column_bundle;
		tx = x + m * cs - q * sn + s;
		ty = y + h - m * sn - q * cs;
	} else {
		tx = x - q * sn + s;
		ty = y + h - q * cs;
	}
	cr->save ();
	text_colour_for (cr, bg);
	cr->move_to (tx, ty);
	cr->rotate (-angle);
	cr->show_text (bc.bundle->channel_name ((uint32_t) bc.channel));
	cr->restore ();
}

void
PortMatrixBody::draw_column_labels (Cairo::RefPtr<Cairo::Context> const& cr, double cx, double cy)
{
	double const s = PortMatrixComponent::grid_spacing ();
	cr->set_font_size (_font_size);
	uint32_t n = 0;
	for (size_t i = 0; i < _columns.size (); ++n) {
		column_bundle_box (cr, label_background, label_fill (_columns[i], n), cx + i * s, cy,
				   _columns[i].bc.bundle);
		size_t j = i;
		while (j < _columns.size () && _columns[j].bc.bundle == _columns[i].bc.bundle) {
			++j;
		}
		i = j;
	}
	if (!_matrix->only_bundles ()) {
		/* a channel takes the shade of its bundle */
		n = 0;
		for (size_t i = 0; i < _columns.size (); ++n) {
			size_t j = i;
			for (; j < _columns.size () && _columns[j].bc.bundle == _columns[i].bc.bundle; ++j) {
				if (_columns[j].slot_only) {
					continue;
				}
				column_channel_box (cr, label_background, label_fill (_columns[j], n), cx + j * s, cy,
						    _columns[j].bc);
			}
			i = j;
		}
	}
	for (BundleChannel const& h : _column_highlights) {
		int const l = line_of (_columns, h);
		if (l < 0) {
			continue;
		}
		if (_matrix->only_bundles ()) {
			column_bundle_box (cr, 0xff0000, 0x777777, cx + l * s, cy, h.bundle);
		} else {
			column_channel_box (cr, 0xff0000, 0x777777, cx + l * s, cy, h);
		}
	}
}

BundleChannel
PortMatrixBody::column_label_channel (double x, double y, bool& on_bundle) const
{
	double const sn = std::sin (angle);
	double const tn = std::tan (angle);
	double const s = PortMatrixComponent::grid_spacing ();
	double const h = _column_labels_height;
	if (_matrix->arrangement () == PortMatrix::RowsOnLeft) {
		on_bundle = y > h - sn * _longest_column_bundle;
	} else {
		on_bundle = y < sn * _longest_column_bundle;
	}
	/* undo the slope to find the column a point of a name belongs to */
	int const p = (int) (x + (y - h) * tn);
	if (p < 0 || (size_t) (p / s) >= _columns.size () || _columns[(size_t) (p / s)].slot_only) {
		return BundleChannel ();
	}
	return _columns[(size_t) (p / s)].bc;
}

/* ---- what the pointer is over ---- */

std::vector<PortMatrixNode>
PortMatrixBody::mouseover_at (double x, double y) const
{
	std::vector<PortMatrixNode> out;
	double gx, gy;
	grid_origin (gx, gy);
	bool const rows_left = _matrix->arrangement () == PortMatrix::RowsOnLeft;
	auto every_channel = [&] (shared_ptr<Bundle> const& b, bool row) {
		for (uint32_t i = 0; i < b->n_total (); ++i) {
			if (_matrix->should_show (b->channel_type (i))) {
				BundleChannel const c (b, (int) i);
				out.push_back (row ? PortMatrixNode (c, BundleChannel ())
						   : PortMatrixNode (BundleChannel (), c));
			}
		}
	};

	double const rx = rows_left ? 0 : gx + _alloc_grid_width;
	if (x >= rx && x < rx + _row_labels_width && y >= gy && y < gy + _alloc_grid_height) {
		bool on_bundle;
		double const px = x - rx;
		BundleChannel const w = row_label_channel (px, y - gy + _yoffset, on_bundle);
		if (!w.bundle) {
			return out;
		}
		uint32_t const b = (uint32_t) (_longest_row_bundle + 16);
		uint32_t const width = _row_labels_width;
		if ((rows_left && px < b) || (!rows_left && width - b < px && px < width)) {
			every_channel (w.bundle, true);
		} else {
			out.push_back (PortMatrixNode (w, BundleChannel ()));
		}
		return out;
	}

	double cx, cy;
	column_labels_origin (cx, cy);
	double const left = rows_left ? cx : gx;
	double const right = rows_left ? gx + _alloc_grid_width : get_allocation ().get_width ();
	if (y >= cy && y < cy + _column_labels_height && x >= left && x < right) {
		bool on_bundle;
		double const py = y - cy;
		BundleChannel const w = column_label_channel (x - cx + _xoffset, py, on_bundle);
		if (!w.bundle) {
			return out;
		}
		uint32_t const e =
			(uint32_t) (_highest_text / std::cos (angle) + std::sin (angle) * _longest_column_channel);
		uint32_t const h = _column_labels_height;
		/* unsigned as the names' reach: past the height nothing counts */
		bool const on_channel = rows_left ? py <= e : (e <= h && py >= h - e);
		if (on_channel) {
			out.push_back (PortMatrixNode (BundleChannel (), w));
		} else {
			every_channel (w.bundle, false);
		}
	}
	return out;
}

void
PortMatrixBody::highlight_associated (bool row, BundleChannel const& bc)
{
	if (!PortMatrix::bundle_with_channels (bc.bundle)) {
		return;
	}
	(row ? _row_highlights : _column_highlights).push_back (bc);
	std::vector<Line> const& other = row ? _columns : _rows;
	std::vector<BundleChannel>& lit = row ? _column_highlights : _row_highlights;
	for (size_t i = 0; i < other.size (); ++i) {
		int const r = row ? line_of (_rows, bc) : (int) i;
		int const c = row ? (int) i : line_of (_columns, bc);
		if (r < 0 || c < 0) {
			return;
		}
		if (other[i].slot_only) {
			continue;
		}
		BundleChannel pair[2];
		pair[_matrix->row_side ()] = _rows[r].bc;
		pair[_matrix->column_side ()] = _columns[c].bc;
		if (_matrix->get_state (pair) != PortMatrixNode::STATE_UNASSOCIATED) {
			lit.push_back (other[i].bc);
		}
	}
}

void
PortMatrixBody::set_mouseover (PortMatrixNode const& n)
{
	set_mouseover (std::vector<PortMatrixNode> { n });
}

void
PortMatrixBody::set_mouseover (std::vector<PortMatrixNode> const& m)
{
	if (m == _mouseover) {
		return;
	}
	std::list<PortMatrixNode> const old (_mouseover.begin (), _mouseover.end ());
	_mouseover = m;
	_grid.mouseover_changed (old);
	_row_highlights.clear ();
	_column_highlights.clear ();
	for (PortMatrixNode const& n : _mouseover) {
		if (PortMatrix::bundle_with_channels (n.row.bundle) &&
		    PortMatrix::bundle_with_channels (n.column.bundle)) {
			_row_highlights.push_back (n.row);
			_column_highlights.push_back (n.column);
			continue;
		}
		if (n.row.bundle) {
			highlight_associated (true, n.row);
		}
		if (n.column.bundle) {
			highlight_associated (false, n.column);
		}
	}
	queue_draw ();
}

bool
PortMatrixBody::on_motion_notify_event (GdkEventMotion* ev)
{
	if (in_grid (ev->x, ev->y)) {
		_grid.motion (_grid.parent_to_component_x (ev->x), _grid.parent_to_component_y (ev->y));
	} else {
		set_mouseover (mouseover_at (ev->x, ev->y));
	}
	return true;
}

bool
PortMatrixBody::on_leave_notify_event (GdkEventCrossing*)
{
	set_mouseover (std::vector<PortMatrixNode> ());
	return true;
}
