/*
 * Draws the crossings of a routing grid and turns mouse input on them into association changes. A
 * pixel becomes a slot, the slot a channel on either side, and the pair a node that is handed to
 * the matrix. render() fills the cached picture, while draw_extra() paints the pointer's cross and
 * the drag preview over it in window coordinates. A gesture runs through button_press(), motion()
 * and button_release(), which share the drag fields; a drag changes the matrix only at the
 * release, which also marks the picture to be made again.
 */
#include "routing/port_matrix_grid.h"

#include <cmath>
#include <cstdlib>

#include "guikit/keyboard.h"

#include "routing/port_group.h"
#include "routing/port_matrix.h"
#include "routing/port_matrix_body.h"

using namespace SORREL;
using boost::shared_ptr;

namespace {

void
set_hex (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t rgb, double alpha = 1.0)
{
	// Each byte becomes a fraction of 255, so 0xcccccc gives 0.8 for red, green and blue.
	cr->set_source_rgba (((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha);
}

// A side is empty when the position lies past the last bundle or in the slot of a bundle without
// channels of the shown type; such a node has nothing to associate.
bool
real (PortMatrixNode const& n)
{
	return n.row.bundle && n.column.bundle;
}

} // namespace

PortMatrixGrid::PortMatrixGrid (PortMatrix* m, PortMatrixBody* b)
	: PortMatrixComponent (m, b)
{
}

void
PortMatrixGrid::compute_dimensions ()
{
	uint32_t const s = grid_spacing ();
	shared_ptr<PortGroup const> const c = _matrix->visible_columns ();
	shared_ptr<PortGroup const> const r = _matrix->visible_rows ();
	// No group gives 0 here; get_pixmap() raises that to one pixel before it makes the surface.
	_width = c ? group_size (c) * s : 0;
	_height = r ? group_size (r) * s : 0;
}

void
PortMatrixGrid::render (Cairo::RefPtr<Cairo::Context> const& cr)
{
	set_source_rgb (cr, background_colour ());
	cr->rectangle (0, 0, _width, _height);
	cr->fill ();
	render_lines (cr);
	if (_matrix->only_bundles ()) {
		render_bundle_cells (cr);
	} else {
		render_channel_cells (cr);
	}
}

/* a bundle's edge is a full pixel, a channel's inside it half of one */
void
PortMatrixGrid::render_lines (Cairo::RefPtr<Cairo::Context> const& cr)
{
	uint32_t const s = grid_spacing ();
	bool const bundles = _matrix->only_bundles ();
	set_hex (cr, 0x000000);

	uint32_t x = 0;
	for (PortGroup::BundleRecord const* br : _matrix->visible_columns ()->bundles ()) {
		cr->set_line_width (1);
		cr->move_to (x, 0);
		cr->line_to (x, _height);
		cr->stroke ();
		if (bundles) {
			x += s;
			continue;
		}
		cr->set_line_width (0.5);
		// The same slot count as in group_size(), or lines and cells would drift apart. At a
		// spacing of 24, bundles with 2 and 0 channels of the type give lines at 0, 24, 48 and 72.
		for (uint32_t i = 0; i < _matrix->count_of_our_type_min_1 (br->bundle->nchannels ()); ++i) {
			x += s;
			cr->move_to (x, 0);
			cr->line_to (x, _height);
			cr->stroke ();
		}
	}
	// With whole bundles the loop draws only leading edges, so the far edge needs its own stroke.
	// With channels the last inner line already lies there.
	if (bundles) {
		cr->move_to (x, 0);
		cr->line_to (x, _height);
		cr->stroke ();
	}

	uint32_t y = 0;
	for (PortGroup::BundleRecord const* br : _matrix->visible_rows ()->bundles ()) {
		cr->set_line_width (1);
		cr->move_to (0, y);
		cr->line_to (_width, y);
		cr->stroke ();
		if (bundles) {
			y += s;
			continue;
		}
		cr->set_line_width (0.5);
		for (uint32_t i = 0; i < _matrix->count_of_our_type_min_1 (br->bundle->nchannels ()); ++i) {
			y += s;
			cr->move_to (0, y);
			cr->line_to (_width, y);
			cr->stroke ();
		}
	}
	if (bundles) {
		cr->move_to (0, y);
		cr->line_to (_width, y);
		cr->stroke ();
	}
}

void
PortMatrixGrid::render_bundle_cells (Cairo::RefPtr<Cairo::Context> const& cr)
{
	uint32_t const s = grid_spacing ();
	uint32_t x = 0;
	for (PortGroup::BundleRecord const* c : _matrix->visible_columns ()->bundles ()) {
		uint32_t y = 0;
		for (PortGroup::BundleRecord const* r : _matrix->visible_rows ()->bundles ()) {
			// Channel 0 is a filler: for whole bundles get_association() takes just the bundles
			// and walks their channels itself.
			PortMatrixNode const n (BundleChannel (r->bundle, 0), BundleChannel (c->bundle, 0));
			switch (_matrix->get_association (n)) {
			case PortMatrixNode::STATE_ASSOCIATED:
				draw_association_indicator (cr, x, y, 1);
				break;
			case PortMatrixNode::STATE_PARTIAL:
				draw_association_indicator (cr, x, y, 0.5);
				break;
			default:
				break;
			}
			y += s;
		}
		x += s;
	}
}

void
PortMatrixGrid::render_channel_cells (Cairo::RefPtr<Cairo::Context> const& cr)
{
	uint32_t const s = grid_spacing ();
	DataType const t = _matrix->shown_type ();
	uint32_t x0 = 0;
	for (PortGroup::BundleRecord const* c : _matrix->visible_columns ()->bundles ()) {
		// The real number of channels, which may be 0, while the steps from bundle to bundle count
		// at least one slot. The difference is the slot greyed out below.
		uint32_t const nc = _matrix->count_of_our_type (c->bundle->nchannels ());
		uint32_t y0 = 0;
		for (PortGroup::BundleRecord const* r : _matrix->visible_rows ()->bundles ()) {
			uint32_t const nr = _matrix->count_of_our_type (r->bundle->nchannels ());
			uint32_t x = x0;
			for (uint32_t k = 0; k < nc; ++k) {
				uint32_t y = y0;
				for (uint32_t l = 0; l < nr; ++l) {
					BundleChannel bc[2];
					// The pair is indexed by side, as get_state() expects, and not by row and
					// column; column_side() and row_side() translate.
					bc[_matrix->column_side ()] =
						BundleChannel (c->bundle, type_channel_to_overall (c->bundle, t, k));
					bc[_matrix->row_side ()] =
						BundleChannel (r->bundle, type_channel_to_overall (r->bundle, t, l));
					// With one type shown both channels are of that type. They can differ when the
					// matrix shows every type.
					if (bc[0].bundle->channel_type (bc[0].channel) ==
					    bc[1].bundle->channel_type (bc[1].channel)) {
						if (_matrix->get_state (bc) == PortMatrixNode::STATE_ASSOCIATED) {
							draw_association_indicator (cr, x, y, 1);
						}
					} else {
						/* an audio channel never meets a MIDI one */
						draw_non_connectable_indicator (cr, x, y);
					}
					y += s;
				}
				// The row bundle has no channel of the type, so its one slot is greyed in this
				// column.
				if (nr == 0) {
					draw_non_connectable_indicator (cr, x, y);
				}
				x += s;
			}
			// Without a column channel the loop above never ran. The bundle's one column slot is
			// greyed here down all the row bundle's slots, which is one slot even when nr is 0
			// too.
			if (nc == 0) {
				uint32_t const slots = _matrix->count_of_our_type_min_1 (r->bundle->nchannels ());
				for (uint32_t l = 0; l < slots; ++l) {
					draw_non_connectable_indicator (cr, x0, y0 + l * s);
				}
			}
			y0 += _matrix->count_of_our_type_min_1 (r->bundle->nchannels ()) * s;
		}
		x0 += _matrix->count_of_our_type_min_1 (c->bundle->nchannels ()) * s;
	}
}

void
PortMatrixGrid::draw_association_indicator (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t x, uint32_t y,
					    double fraction)
{
	uint32_t const s = grid_spacing ();
	// Half transparent. At a spacing of 24 the disc's centre is 12 pixels into the cell and its
	// radius 6, which leaves 6 pixels around it.
	set_hex (cr, 0x00ff00, 0.5);
	/* the half disc of a partial bundle cell is the lower half */
	cr->arc (x + s / 2, y + s / 2, (s - 12) / 2, 0, fraction * 2 * M_PI);
	cr->fill ();
}

void
PortMatrixGrid::draw_non_connectable_indicator (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t x, uint32_t y)
{
	uint32_t const s = grid_spacing ();
	set_hex (cr, 0xcccccc);
	// One pixel in from the cell's edge on each side, so the grid lines stay visible.
	cr->rectangle (x + 1, y + 1, s - 2, s - 2);
	cr->fill ();
}

// Hides the indicator in the cached picture under a cell that the drag is about to clear, and
// spares the grid lines around it.
void
PortMatrixGrid::draw_empty_square (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t x, uint32_t y)
{
	uint32_t const s = grid_spacing ();
	set_source_rgb (cr, background_colour ());
	cr->rectangle (x + 1, y + 1, s - 2, s - 2);
	cr->fill ();
}

PortMatrixNode
PortMatrixGrid::position_to_node (double x, double y) const
{
	// The first argument runs along the group: y for the rows, x for the columns.
	return PortMatrixNode (position_to_channel (y, x, _matrix->visible_rows ()),
			       position_to_channel (x, y, _matrix->visible_columns ()));
}

std::list<PortMatrixNode>
PortMatrixGrid::nodes_on_line (int x0, int y0, int x1, int y1) const
{
	std::list<PortMatrixNode> out;
	// The loop below takes one step along x per cell, so a line that is higher than wide has its
	// axes exchanged; otherwise it would skip rows.
	bool const steep = std::abs (y1 - y0) > std::abs (x1 - x0);
	if (steep) {
		std::swap (x0, y0);
		std::swap (x1, y1);
	}
	// Dragging either way along a line gives the same list. Its front, whose state decides for the
	// whole line, may therefore be the cell where the drag ended.
	if (x0 > x1) {
		std::swap (x0, x1);
		std::swap (y0, y1);
	}
	/* one cell: no slope to follow */
	double const step = x1 == x0 ? 0.0 : (double) std::abs (y1 - y0) / (x1 - x0);
	int const ystep = y0 < y1 ? 1 : -1;
	// How far the true line has moved from row y, in cells. From (0, 0) to (3, 1) the step is 1/3:
	// the error reaches 2/3 after column 1, y moves on, and the cells are (0, 0), (1, 0), (2, 1),
	// (3, 1).
	double error = 0;
	int y = y0;
	uint32_t const s = grid_spacing ();
	for (int x = x0; x <= x1; ++x) {
		// Undoes the exchange of axes, since position_to_node() takes the column's pixel first.
		PortMatrixNode const n = steep ? position_to_node ((uint32_t) y * s, (uint32_t) x * s)
					       : position_to_node ((uint32_t) x * s, (uint32_t) y * s);
		if (real (n)) {
			out.push_back (n);
		}
		error += step;
		if (error >= 0.5) {
			y += ystep;
			error -= 1.0;
		}
	}
	return out;
}

void
PortMatrixGrid::set_association (PortMatrixNode n, bool s)
{
	/* the matrix pairs whole bundles channel by channel */
	_matrix->set_association (n, s);
}

bool
PortMatrixGrid::toggle_state (PortMatrixNode::State s) const
{
	// A partial bundle cell counts as not associated, so a click completes it rather than clearing
	// it.
	return s != PortMatrixNode::STATE_ASSOCIATED;
}

void
PortMatrixGrid::cell_origin (PortMatrixNode const& n, double& x, double& y) const
{
	uint32_t const s = grid_spacing ();
	x = component_to_parent_x (channel_to_position (n.column, _matrix->visible_columns ()) * s);
	y = component_to_parent_y (channel_to_position (n.row, _matrix->visible_rows ()) * s);
}

void
PortMatrixGrid::draw_extra (Cairo::RefPtr<Cairo::Context> const& cr)
{
	uint32_t const s = grid_spacing ();
	Gdk::Rectangle const& r = _parent_rectangle;
	bool const top_right = _matrix->arrangement () == PortMatrix::ColumnsOnTop;
	set_hex (cr, 0xff0000, 0.3);
	cr->set_line_width (4);
	for (PortMatrixNode const& n : _body->mouseover ()) {
		if (!PortMatrix::bundle_with_channels (n.row.bundle) ||
		    !PortMatrix::bundle_with_channels (n.column.bundle)) {
			continue;
		}
		double x, y;
		cell_origin (n, x, y);
		x += s / 2;
		y += s / 2;
		/* towards the row labels, then towards the column labels */
		cr->move_to (x, y);
		// With the columns on top the row labels lie to the right and the column labels above;
		// otherwise they lie to the left and below. Position 0 of the component is the left or top
		// edge of the whole grid, moved by the scroll offset.
		cr->line_to (top_right ? r.get_x () + r.get_width () : component_to_parent_x (0), y);
		cr->stroke ();
		cr->move_to (x, y);
		cr->line_to (x, top_right ? component_to_parent_y (0) : r.get_y () + r.get_height ());
		cr->stroke ();
	}

	// _drag_x and _drag_y belong to this gesture only once motion() has seen another cell; until
	// then they hold values from before it.
	if (!(_dragging && _drag_valid && _moved)) {
		return;
	}
	/* what the release will make of the cells on the line */
	std::list<PortMatrixNode> const line = nodes_on_line (_drag_start_x, _drag_start_y, _drag_x, _drag_y);
	if (!line.empty ()) {
		// The same line and the same decision as in button_release(); the two must change
		// together, or the preview would show something other than the result.
		bool const to = toggle_state (_matrix->get_association (line.front ()));
		for (PortMatrixNode const& n : line) {
			double x, y;
			cell_origin (n, x, y);
			if (to) {
				draw_association_indicator (cr, (uint32_t) x, (uint32_t) y);
			} else {
				draw_empty_square (cr, (uint32_t) x, (uint32_t) y);
			}
		}
	}
	set_hex (cr, 0x00ff00, 0.3);
	cr->set_line_width (4);
	cr->move_to (component_to_parent_x (_drag_start_x * s + s / 2),
		     component_to_parent_y (_drag_start_y * s + s / 2));
	cr->line_to (component_to_parent_x (_drag_x * s + s / 2), component_to_parent_y (_drag_y * s + s / 2));
	cr->stroke ();
}

void
PortMatrixGrid::motion (double x, double y)
{
	_body->set_mouseover (position_to_node (x, y));
	if (!_dragging) {
		return;
	}
	uint32_t const s = grid_spacing ();
	int const cx = (int) (x / s);
	int const cy = (int) (y / s);
	// Stays set until the next press. Leaving the first cell and coming back therefore ends as a
	// drag of one cell, not as a click, and the primary modifier no longer counts.
	if (!_moved) {
		_moved = cx != _drag_start_x || cy != _drag_start_y;
	}
	if (_drag_valid && _moved) {
		_drag_x = cx;
		_drag_y = cy;
		_body->queue_draw ();
	}
}

void
PortMatrixGrid::button_press (double x, double y, GdkEventButton* ev)
{
	BundleChannel const column = position_to_channel (x, y, _matrix->visible_columns ());
	BundleChannel const row = position_to_channel (y, x, _matrix->visible_rows ());
	if (ev->button == 1) {
		uint32_t const s = grid_spacing ();
		_dragging = true;
		// A press beside the real cells still starts a gesture, but with this false a movement
		// neither previews nor sets anything.
		_drag_valid = row.bundle && column.bundle;
		_moved = false;
		_drag_start_x = (int) (x / s);
		_drag_start_y = (int) (y / s);
	} else if (ev->button == 3) {
		_matrix->popup_menu (column, row, ev->time);
	}
}

void
PortMatrixGrid::walk_diagonal (double x, double y)
{
	uint32_t const s = grid_spacing ();
	PortMatrixNode n = position_to_node (x, y);
	if (!real (n)) {
		return;
	}
	/* the first cell decides for the whole walk */
	bool const to = toggle_state (_matrix->get_association (n));
	// Stops at the end of either group, or at a slot without a channel. From row 0, column 1 of a
	// grid of 4 by 4 it sets three cells: (0, 1), (1, 2) and (2, 3), row first.
	while (real (n)) {
		set_association (n, to);
		x += s;
		y += s;
		n = position_to_node (x, y);
	}
}

void
PortMatrixGrid::button_release (double x, double y, GdkEventButton* ev)
{
	if (ev->button != 1) {
		// Letting go of another button drops a drag in progress without touching the matrix.
		_dragging = false;
		return;
	}
	if (x == -1) {
		/* off the grid: nothing changes */
		_body->queue_draw ();
		_dragging = false;
		return;
	}
	// No other cell was reached, so this is a click, taken at the position of the release.
	if (!(_dragging && _moved)) {
		if (Guikit::Keyboard::modifier_state_equals (ev->state, Guikit::Keyboard::PrimaryModifier)) {
			walk_diagonal (x, y);
		} else {
			PortMatrixNode const n = position_to_node (x, y);
			if (real (n)) {
				set_association (n, toggle_state (_matrix->get_association (n)));
			}
		}
	} else if (_drag_valid) {
		std::list<PortMatrixNode> const line = nodes_on_line (_drag_start_x, _drag_start_y, _drag_x, _drag_y);
		if (!line.empty ()) {
			bool const to = toggle_state (_matrix->get_association (line.front ()));
			for (PortMatrixNode const& n : line) {
				set_association (n, to);
			}
		}
	}
	// Without this get_pixmap() would hand back the picture from before the change.
	_render_required = true;
	_body->queue_draw ();
	_dragging = false;
}

void
PortMatrixGrid::queue_draw_for (std::list<PortMatrixNode> const& nodes)
{
	uint32_t const s = grid_spacing ();
	Gdk::Rectangle const& r = _parent_rectangle;
	for (PortMatrixNode const& n : nodes) {
		if (n.row.bundle) {
			double const y =
				component_to_parent_y (channel_to_position (n.row, _matrix->visible_rows ()) * s);
			// The cross drawn by draw_extra() runs from the cell to the labels, so the whole strip
			// is marked and not just the cell. A node with one side empty marks a single strip.
			_body->queue_draw_area (r.get_x (), (int) y, r.get_width (), s);
		}
		if (n.column.bundle) {
			double const x =
				component_to_parent_x (channel_to_position (n.column, _matrix->visible_columns ()) * s);
			_body->queue_draw_area ((int) x, r.get_y (), s, r.get_height ());
		}
	}
}

void
PortMatrixGrid::mouseover_changed (std::list<PortMatrixNode> const& old)
{
	// The old strips must lose their cross and the new ones gain it, so both sets are marked.
	queue_draw_for (old);
	std::vector<PortMatrixNode> const& now = _body->mouseover ();
	queue_draw_for (std::list<PortMatrixNode> (now.begin (), now.end ()));
}

double
PortMatrixGrid::parent_to_component_x (double x) const
{
	// The inverse of component_to_parent_x(). With the rectangle at 100 and a scroll offset of 30,
	// window position 118 is component position 48, and 48 leads back to 118.
	return x + _body->xoffset () - _parent_rectangle.get_x ();
}

double
PortMatrixGrid::parent_to_component_y (double y) const
{
	return y + _body->yoffset () - _parent_rectangle.get_y ();
}

double
PortMatrixGrid::component_to_parent_x (double x) const
{
	return x - _body->xoffset () + _parent_rectangle.get_x ();
}

double
PortMatrixGrid::component_to_parent_y (double y) const
{
	return y - _body->yoffset () + _parent_rectangle.get_y ();
}
