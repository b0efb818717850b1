/*
 * Keeps the three parts of a routing grid lined up and passes drawing, mouse events and highlights
 * between them. setup flattens the visible groups into _rows and _columns, whose indices serve as
 * cell coordinates, and compute_rectangles places the parts from their wanted sizes and the
 * allocation. Painting and hit tests go through those rectangles and each part's own coordinate
 * conversions. Pointer events end in set_mouseover, which clears the highlights and lets the parts
 * add new ones, partly by calling back highlight_associated_channels.
 */
#include "routing/port_matrix_body.h"

#include <algorithm>
#include <cmath>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "guikit/gtk_ui.h"
#include "kiln/compose.h"

#include "routing/port_matrix.h"

using namespace SORREL;
using boost::shared_ptr;

PortMatrixBody::PortMatrixBody (PortMatrix* p)
	: _matrix (p)
	, _column_labels (p, this)
	, _row_labels (p, this, &_column_labels)
	, _grid (p, this)
	, _components { &_column_labels, &_row_labels, &_grid }
{
	set_visible_window (true);
	// Without the leave mask the last mouse-over would stay lit once the pointer is outside.
	add_events (Gdk::BUTTON_PRESS_MASK | Gdk::POINTER_MOTION_MASK | Gdk::LEAVE_NOTIFY_MASK);
}

PortMatrixBody::~PortMatrixBody ()
{
	_bundle_connections.drop_connections ();
}

// Adds one line per row or column drawn. If a bundle has three channels and should_show accepts 0
// and 2, two lines come out with the numbers 0 and 2: they count over the whole bundle, not over
// the shown type. A null group adds nothing.
void
PortMatrixBody::collect (shared_ptr<PortGroup> g, std::vector<Line>& out) const
{
	if (!g) {
		return;
	}
	for (PortGroup::BundleRecord const* br : g->bundles ()) {
		bool const none = _matrix->count_of_our_type (br->bundle->nchannels ()) == 0;
		if (_matrix->only_bundles () || none) {
			// Channel -1 stands for the bundle as a whole. A bundle with no channel to show still
			// takes a line, as the column labels leave a column for it; skipping it would shift
			// later cells against their labels.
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
	// setup can run repeatedly; with the old connections left in, one change would rebuild its
	// strip once per earlier setup.
	_bundle_connections.drop_connections ();
	/* a bundle's change redraws only the strip of its side */
	auto watch = [this] (shared_ptr<PortGroup> g, void (PortMatrixBody::*rebuild) ()) {
		if (!g) {
			return;
		}
		for (PortGroup::BundleRecord const* br : g->bundles ()) {
			br->bundle->Changed.connect (
				_bundle_connections, invalidator (*this),
				[this, rebuild] (Bundle::Change) { (this->*rebuild) (); }, Guikit::UI::instance ());
		}
	};
	watch (_matrix->visible_rows (), &PortMatrixBody::rebuild_and_draw_row_labels);
	watch (_matrix->visible_columns (), &PortMatrixBody::rebuild_and_draw_column_labels);

	_rows.clear ();
	_columns.clear ();
	collect (_matrix->visible_rows (), _rows);
	collect (_matrix->visible_columns (), _columns);

	for (PortMatrixComponent* c : _components) {
		c->setup ();
	}
	/* the pointed channels may be gone */
	set_mouseover (std::vector<PortMatrixNode> ());

	// While the flag is up component_size_changed returns at once, so a size reported during
	// compute_rectangles does not start a second layout inside the first.
	_ignore_component_size_changed = true;
	compute_rectangles ();
	_ignore_component_size_changed = false;
	queue_resize ();
	queue_draw ();
}

void
PortMatrixBody::compute_rectangles ()
{
	std::pair<uint32_t, uint32_t> const cd = _column_labels.dimensions ();
	uint32_t const overhang = _column_labels.overhang ();
	std::pair<uint32_t, uint32_t> const rd = _row_labels.dimensions ();
	std::pair<uint32_t, uint32_t> const gd = _grid.dimensions ();
	uint32_t const aw = _alloc_width;
	uint32_t const ah = _alloc_height;

	Gdk::Rectangle col (0, 0, 0, 0);
	Gdk::Rectangle row (0, 0, 0, 0);
	Gdk::Rectangle grid (0, 0, 0, 0);

	if (_matrix->arrangement () == PortMatrix::ColumnsOnTop) {
		uint32_t const a = std::min (cd.second, ah);
		col = Gdk::Rectangle (0, 0, (int) std::min (aw, cd.first), (int) a);
		_column_labels_border_x = overhang;
		uint32_t g = 0;
		// Row labels get their wanted width first, the grid what is left. With a grid 160 wide and
		// labels 120, a body 400 wide gives the grid 160; at 250 it gets 250 - 120 = 130; at 100
		// it gets nothing.
		if (gd.first + rd.first < aw) {
			g = gd.first;
		} else if (rd.first < aw) {
			g = aw - rd.first;
		}
		grid = Gdk::Rectangle (0, (int) a, (int) g, (int) (ah - a));
		/* the row labels take all the room right of the grid */
		row = Gdk::Rectangle ((int) g, (int) a, (int) (aw - g), (int) (ah - a));
	} else {
		/* everything stands at the bottom of the allocation */
		uint32_t const c = std::min (cd.second, ah);
		// Column labels get their height first, then the rows. Each size is clamped before it is
		// subtracted, so the unsigned differences cannot drop below zero. A height of 350 with
		// column labels 100 and rows 200 high gives y = 50, the top 50 pixels staying empty.
		uint32_t const r = std::min (rd.second, ah - c);
		uint32_t const w = std::min (rd.first, aw);
		uint32_t const g = std::min (gd.first, aw - w);
		int const y = (int) (ah - r - c);
		row = Gdk::Rectangle (0, y, (int) w, (int) r);
		grid = Gdk::Rectangle ((int) w, y, (int) g, (int) r);
		/* the slanted names reach left under the row labels */
		int const cx = (int) w - (int) overhang;
		// With row labels 120 wide and an overhang of 100 the strip starts at x 20. The slanted
		// boxes meet the grid at their upper ends, shifted right by the overhang, so the first one
		// begins at the grid's left edge, 120. When the overhang is the wider, cx is negative and
		// the border is held at 0.
		col = Gdk::Rectangle (cx, (int) (ah - c), (int) (g + overhang), (int) c);
		_column_labels_border_x = cx < 0 ? 0 : (uint32_t) cx;
	}
	_column_labels_height = (uint32_t) col.get_height ();
	_column_labels.set_parent_rectangle (col);
	_row_labels.set_parent_rectangle (row);
	_grid.set_parent_rectangle (grid);

	// Emitted last, so that a listener asking for scroll sizes or label borders gets those of the
	// new layout.
	DimensionsChanged (); /* EMIT SIGNAL */
}

uint32_t
PortMatrixBody::full_scroll_width ()
{
	return _grid.dimensions ().first;
}

uint32_t
PortMatrixBody::full_scroll_height ()
{
	return _grid.dimensions ().second;
}

uint32_t
PortMatrixBody::column_labels_overhang ()
{
	// The overhang is worked out together with the strip's size, so the size is asked for before
	// the overhang is read.
	_column_labels.dimensions ();
	return _column_labels.overhang ();
}

// Row labels and overhang extend past the same side of the grid, so only the wider counts: a grid
// 160 by 200, row labels 120 wide, an overhang of 100 and column labels 100 high give 280 by 300.
std::pair<uint32_t, uint32_t>
PortMatrixBody::max_size ()
{
	std::pair<uint32_t, uint32_t> const cd = _column_labels.dimensions ();
	std::pair<uint32_t, uint32_t> const rd = _row_labels.dimensions ();
	std::pair<uint32_t, uint32_t> const gd = _grid.dimensions ();
	return std::make_pair (gd.first + std::max (rd.first, _column_labels.overhang ()), gd.second + cd.second);
}

void
PortMatrixBody::on_size_request (Gtk::Requisition* r)
{
	std::pair<uint32_t, uint32_t> const cd = _column_labels.dimensions ();
	std::pair<uint32_t, uint32_t> const rd = _row_labels.dimensions ();
	std::pair<uint32_t, uint32_t> const gd = _grid.dimensions ();
	if (gd.first == 0 && gd.second == 0) {
		r->width = 256;
		r->height = 64;
		return;
	}
	r->width = (int) std::min (std::max (gd.first + rd.first, cd.first), 512u);
	// A height_divisor of 2 caps the wanted height at 256. The max keeps a divisor of 0 from
	// dividing.
	r->height = (int) std::min (gd.second + cd.second, (uint32_t) (512 / std::max (1, _matrix->height_divisor ())));
}

void
PortMatrixBody::on_size_allocate (Gtk::Allocation& a)
{
	Gtk::EventBox::on_size_allocate (a);
	_alloc_width = (uint32_t) std::max (0, a.get_width ());
	_alloc_height = (uint32_t) std::max (0, a.get_height ());
	compute_rectangles ();
	// Comes after the layout because alloc_scroll_width and alloc_scroll_height read the grid's
	// new rectangle.
	_matrix->setup_scrollbars ();
}

void
PortMatrixBody::rebuild_and_draw_grid ()
{
	_grid.setup ();
	queue_draw ();
}

void
PortMatrixBody::rebuild_and_draw_row_labels ()
{
	_row_labels.setup ();
	queue_draw ();
}

void
PortMatrixBody::rebuild_and_draw_column_labels ()
{
	_column_labels.setup ();
	queue_draw ();
}

void
PortMatrixBody::component_size_changed ()
{
	if (_ignore_component_size_changed) {
		return;
	}
	/* the layout asks every component for its size itself */
	_ignore_component_size_changed = true;
	compute_rectangles ();
	_ignore_component_size_changed = false;
	_matrix->setup_scrollbars ();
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

void
PortMatrixBody::column_labels_origin (double& x, double& y) const
{
	Gdk::Rectangle const& r = _column_labels.parent_rectangle ();
	x = r.get_x ();
	y = r.get_y ();
}

// An index past the lines gives false and leaves x and y untouched; a centre scrolled out of the
// grid's rectangle gives false too, but has been written to them. With a spacing of 20, column 2
// has its centre at 2 * 20 + 10 = 50 before scrolling.
bool
PortMatrixBody::cell_centre (size_t row, size_t column, double& x, double& y) const
{
	if (row >= _rows.size () || column >= _columns.size ()) {
		return false;
	}
	Gdk::Rectangle const& r = _grid.parent_rectangle ();
	double const s = PortMatrixComponent::grid_spacing ();
	x = _grid.component_to_parent_x (column * s + s / 2);
	y = _grid.component_to_parent_y (row * s + s / 2);
	return x >= r.get_x () && y >= r.get_y () && x < r.get_x () + r.get_width () &&
	       y < r.get_y () + r.get_height ();
}

bool
PortMatrixBody::node_at (double x, double y, PortMatrixNode& n) const
{
	if (!contains (_grid.parent_rectangle (), x, y)) {
		return false;
	}
	double const s = PortMatrixComponent::grid_spacing ();
	size_t const c = (size_t) (_grid.parent_to_component_x (x) / s);
	size_t const r = (size_t) (_grid.parent_to_component_y (y) / s);
	// There is no cell past the last line, and a slot_only line connects to nothing. On false n
	// keeps its old value.
	if (r >= _rows.size () || c >= _columns.size () || _rows[r].slot_only || _columns[c].slot_only) {
		return false;
	}
	n = PortMatrixNode (_rows[r].bc, _columns[c].bc);
	return true;
}

// Writes the channel of the strip that was hit and leaves the other one as it was. True says only
// that the point is on a strip: left of the first slanted column name the channel has no bundle.
bool
PortMatrixBody::label_at (double x, double y, BundleChannel& row, BundleChannel& column) const
{
	if (contains (_row_labels.parent_rectangle (), x, y)) {
		row = _row_labels.pressed_channel (_row_labels.parent_to_component_x (x),
						   _row_labels.parent_to_component_y (y));
		return true;
	}
	if (contains (_column_labels.parent_rectangle (), x, y)) {
		column = _column_labels.pressed_channel (_column_labels.parent_to_component_x (x),
							 _column_labels.parent_to_component_y (y));
		return true;
	}
	return false;
}

/* the position truncated, a point on the right or bottom edge outside */
bool
PortMatrixBody::contains (Gdk::Rectangle const& r, double x, double y)
{
	int const ix = (int) x;
	int const iy = (int) y;
	return ix >= r.get_x () && iy >= r.get_y () && ix < r.get_x () + r.get_width () &&
	       iy < r.get_y () + r.get_height ();
}

bool
PortMatrixBody::on_button_press_event (GdkEventButton* ev)
{
	// GTK reports a double click's second press as a normal press and again as an event of another
	// type, which is swallowed here.
	if (ev->type != GDK_BUTTON_PRESS) {
		return true;
	}
	for (PortMatrixComponent* c : _components) {
		if (contains (c->parent_rectangle (), ev->x, ev->y)) {
			c->button_press (c->parent_to_component_x (ev->x), c->parent_to_component_y (ev->y), ev);
		}
	}
	return true;
}

bool
PortMatrixBody::on_button_release_event (GdkEventButton* ev)
{
	for (PortMatrixComponent* c : _components) {
		if (contains (c->parent_rectangle (), ev->x, ev->y)) {
			c->button_release (c->parent_to_component_x (ev->x), c->parent_to_component_y (ev->y), ev);
		} else {
			// A component not under the pointer hears of the release too, at -1, -1, so it can end
			// what a press on it began.
			c->button_release (-1, -1, ev);
		}
	}
	return true;
}

bool
PortMatrixBody::on_motion_notify_event (GdkEventMotion* ev)
{
	bool done = false;
	for (PortMatrixComponent* c : _components) {
		if (contains (c->parent_rectangle (), ev->x, ev->y)) {
			c->motion (c->parent_to_component_x (ev->x), c->parent_to_component_y (ev->y));
			done = true;
		}
	}
	if (!done) {
		set_mouseover (PortMatrixNode ());
	}
	return true;
}

bool
PortMatrixBody::on_leave_notify_event (GdkEventCrossing* ev)
{
	if (ev->type == GDK_LEAVE_NOTIFY) {
		set_mouseover (PortMatrixNode ());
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
	double const font_size = 10.0 * UIConfiguration::instance ().get_ui_scale ();

	const std::string text = no_ports_message ();
	if (!text.empty ()) {
		cr->set_source_rgb (0, 0, 0);
		cr->rectangle (0, 0, _alloc_width, _alloc_height);
		cr->fill ();
		cr->set_font_size (font_size);
		Cairo::TextExtents e;
		cr->get_text_extents (text, e);
		cr->set_source_rgb (1, 1, 1);
		cr->move_to ((_alloc_width - e.width) * 0.5, (_alloc_height + e.height) * 0.5);
		cr->show_text (text);
		return true;
	}

	for (PortMatrixComponent* c : _components) {
		/* every picture is brought up to date, exposed or not */
		Cairo::RefPtr<Cairo::ImageSurface> const p = c->get_pixmap ();
		bool met = false;
		Gdk::Rectangle r (ev->area.x, ev->area.y, ev->area.width, ev->area.height);
		r.intersect (c->parent_rectangle (), met);
		if (!met || r.get_width () <= 0 || r.get_height () <= 0) {
			continue;
		}
		int const sx = (int) c->parent_to_component_x (r.get_x ());
		int const sy = (int) c->parent_to_component_y (r.get_y ());
		cr->save ();
		cr->rectangle (r.get_x (), r.get_y (), r.get_width (), r.get_height ());
		cr->clip ();
		// Places the picture so that its point sx, sy falls on the corner of r. With column labels
		// at x 20, a scroll of 30 and an exposed part starting at 50, sx is 60 and the picture
		// starts at -10, which is 20 less the scroll.
		cr->set_source (p, r.get_x () - sx, r.get_y () - sy);
		cr->paint ();
		cr->restore ();
	}

	cr->set_font_size (font_size);
	// The overlays are not in the cached pictures, so they need a pass of their own on top.
	for (PortMatrixComponent* c : _components) {
		Gdk::Rectangle const& r = c->parent_rectangle ();
		cr->save ();
		cr->rectangle (r.get_x (), r.get_y (), r.get_width (), r.get_height ());
		cr->clip ();
		c->draw_extra (cr);
		cr->restore ();
	}
	return true;
}

void
PortMatrixBody::set_mouseover (PortMatrixNode const& n)
{
	set_mouseover (std::vector<PortMatrixNode> { n });
}

void
PortMatrixBody::set_mouseover (std::vector<PortMatrixNode> const& m)
{
	/* a node with neither side is no mouse-over at all */
	std::vector<PortMatrixNode> now;
	for (PortMatrixNode const& n : m) {
		if (n.row.bundle || n.column.bundle) {
			now.push_back (n);
		}
	}
	// Motion within one cell brings the same list again and must not relight the strips at every
	// event.
	if (now == _mouseover) {
		return;
	}
	// The order matters: highlights are cleared before mouseover_changed adds new ones, and
	// _mouseover is replaced before that walk, because the column labels read the new list from
	// the body and are handed just the old one.
	_row_labels.clear_channel_highlights ();
	_column_labels.clear_channel_highlights ();
	std::list<PortMatrixNode> const old (_mouseover.begin (), _mouseover.end ());
	_mouseover = now;
	for (PortMatrixComponent* c : _components) {
		c->mouseover_changed (old);
	}
}

void
PortMatrixBody::highlight_associated_channels (int dim, BundleChannel const& bc)
{
	if (!PortMatrix::bundle_with_channels (bc.bundle)) {
		return;
	}
	bool const is_column = dim == _matrix->column_side ();
	PortMatrixLabels& own = is_column ? static_cast<PortMatrixLabels&> (_column_labels) : _row_labels;
	PortMatrixLabels& other = is_column ? static_cast<PortMatrixLabels&> (_row_labels) : _column_labels;
	own.add_channel_highlight (bc);

	shared_ptr<PortGroup> const g = _matrix->visible_ports (1 - dim);
	if (!g) {
		return;
	}
	for (PortGroup::BundleRecord const* br : g->bundles ()) {
		for (uint32_t j = 0; j < br->bundle->n_total (); ++j) {
			if (!_matrix->should_show (br->bundle->channel_type (j))) {
				continue;
			}
			BundleChannel const o (br->bundle, (int) j);
			// A node takes its row first, whichever side bc is on. Every state but unassociated
			// lights the channel.
			PortMatrixNode const n = is_column ? PortMatrixNode (o, bc) : PortMatrixNode (bc, o);
			if (_matrix->get_association (n) != PortMatrixNode::STATE_UNASSOCIATED) {
				other.add_channel_highlight (o);
			}
		}
	}
}
