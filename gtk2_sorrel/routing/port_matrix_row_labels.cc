/*
 * Measures and draws the strip of names beside the grid's rows and answers the pointer on it.
 * compute_dimensions sets the two name widths and the strip's size; drawing, hit testing and
 * redraw requests work from these, so a change to a width or to the 16 pixels of padding must be
 * carried through them together. Down the strip, one grid spacing is one channel, or one bundle if
 * only bundles are shown or it has no channel of the shown type. The arrangement decides which
 * name column comes first. The body's vertical scroll offset enters the conversions in y only.
 */
#include "routing/port_matrix_row_labels.h"

#include <algorithm>
#include <cmath>

#include "guikit/keyboard.h"

#include "routing/port_matrix.h"
#include "routing/port_matrix_body.h"
#include "routing/port_matrix_column_labels.h"

using namespace SORREL;
using boost::shared_ptr;

PortMatrixRowLabels::PortMatrixRowLabels (PortMatrix* m, PortMatrixBody* b, PortMatrixColumnLabels* c)
	: PortMatrixLabels (m, b)
	, _column_labels (c)
{
}

void
PortMatrixRowLabels::compute_dimensions ()
{
	Cairo::RefPtr<Cairo::Context> cr = measuring_context ();
	_longest_port_name = 0;
	_longest_bundle_name = 0;
	/* every group of the side, so a change of tab keeps the room */
	for (shared_ptr<PortGroup> const& g : *_matrix->rows ()) {
		for (PortGroup::BundleRecord const* br : g->bundles ()) {
			uint32_t const n = br->bundle->n_total ();
			for (uint32_t i = 0; i < n; ++i) {
				if (_matrix->should_show (br->bundle->channel_type (i))) {
					_longest_port_name = std::max (_longest_port_name,
								       text_width (cr, br->bundle->channel_name (i)));
				}
			}
			_longest_bundle_name = std::max (_longest_bundle_name, text_width (cr, br->bundle->name ()));
		}
	}

	shared_ptr<PortGroup const> const rows = _matrix->visible_rows ();
	// Unlike the widths, the height follows the visible group alone, and is 0 when there is none.
	_height = rows ? group_size (rows) * grid_spacing () : 0;
	// The casts cut off fractions: names 80.5 and 40.7 wide give 96, then 136 + 16 = 152 pixels.
	_width = (uint32_t) (16 + _longest_bundle_name);
	if (!_matrix->only_bundles ()) {
		_width = (uint32_t) (_width + _longest_port_name) + 16;
	}
	/* at least as wide as the column names reach sideways */
	uint32_t const m = (uint32_t) (_column_labels->dimensions ().second * std::tan (PortMatrixColumnLabels::angle));
	// The extra room goes to the bundle names, so the channel column keeps its width: with _width
	// 152 and m 180 the bundle width grows by 28. The test also keeps the unsigned difference from
	// wrapping.
	if (m > _width) {
		_longest_bundle_name += m - _width;
		_width = m;
	}
}

double
PortMatrixRowLabels::bundle_name_x () const
{
	// With the strip right of the grid, channel names take the near column and bundle names start
	// after it. When only bundles are shown there is no channel column to step over.
	if (_matrix->arrangement () != PortMatrix::ColumnsOnTop || _matrix->only_bundles ()) {
		return 0;
	}
	return _longest_port_name + 16;
}

double
PortMatrixRowLabels::port_name_x () const
{
	return _matrix->arrangement () == PortMatrix::RowsOnLeft ? _longest_bundle_name + 16 : 0;
}

void
PortMatrixRowLabels::render (Cairo::RefPtr<Cairo::Context> const& cr)
{
	uint32_t const bg = background_rgb ();
	set_colour (cr, bg);
	cr->rectangle (0, 0, _width, _height);
	cr->fill ();

	shared_ptr<PortGroup const> const rows = _matrix->visible_rows ();
	if (!rows) {
		return;
	}
	double const s = grid_spacing ();
	DataType const t = _matrix->shown_type ();
	double y = 0;
	uint32_t nb = 0;
	/* channels alternate through the whole group, not per bundle */
	uint32_t nc = 0;
	for (PortGroup::BundleRecord const* br : rows->bundles ()) {
		// The strip's background goes in as fg; the label's own fill goes in as bg, the colour the
		// text is then chosen against.
		render_bundle_name (cr, bg, label_fill (*br, nb), 0, y, br->bundle);
		uint32_t const n = _matrix->count_of_our_type (br->bundle->nchannels ());
		// A bundle with no channel of the shown type still takes a row, as render_bundle_name
		// draws it at least one row high. Without the step the next bundle would be drawn over it.
		if (_matrix->only_bundles () || n == 0) {
			y += s;
		} else {
			for (uint32_t j = 0; j < n; ++j) {
				// j counts channels of the shown type, while a BundleChannel holds the index over
				// all types. In a bundle of two audio channels and then a MIDI one, j = 0 for MIDI
				// stands for channel 2.
				render_channel_name (
					cr, bg, label_fill (*br, nc), 0, y,
					BundleChannel (br->bundle, type_channel_to_overall (br->bundle, t, j)));
				y += s;
				++nc;
			}
		}
		++nb;
	}
}

void
PortMatrixRowLabels::render_bundle_name (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t fg, uint32_t bg, double xoff,
					 double yoff, shared_ptr<Bundle> b)
{
	double const s = grid_spacing ();
	double const x = bundle_name_x ();
	uint32_t const n = _matrix->only_bundles () ? 1 : _matrix->count_of_our_type_min_1 (b->nchannels ());
	// The box spans all the bundle's rows, 60 pixels for three channels at a spacing of 20, but
	// the name is placed from s alone and so stays in the first row.
	cr->rectangle (xoff + x, yoff, _longest_bundle_name + 16, n * s);
	fill_and_outline (cr, fg, bg);
	Cairo::TextExtents e;
	cr->get_text_extents (b->name (), e);
	text_colour_for (cr, bg);
	cr->move_to (xoff + x + 8, yoff + 8 + (s - e.height) / 2);
	cr->show_text (b->name ());
}

void
PortMatrixRowLabels::render_channel_name (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t fg, uint32_t bg,
					  double xoff, double yoff, BundleChannel const& bc)
{
	double const s = grid_spacing ();
	double const x = port_name_x ();
	// The box is drawn even when the name is left out, so the column has no gap beside a single
	// channel.
	cr->rectangle (x + xoff, yoff, _longest_port_name + 16, s);
	fill_and_outline (cr, fg, bg);
	/* the bundle's name says all of a single channel */
	if (_matrix->count_of_our_type (bc.bundle->nchannels ()) > 1) {
		std::string const name = bc.bundle->channel_name ((uint32_t) bc.channel);
		Cairo::TextExtents e;
		cr->get_text_extents (name, e);
		text_colour_for (cr, bg);
		cr->move_to (x + xoff + 8, yoff + 8 + (s - e.height) / 2);
		cr->show_text (name);
	}
}

double
PortMatrixRowLabels::channel_x (BundleChannel const&) const
{
	return 0;
}

double
PortMatrixRowLabels::channel_y (BundleChannel const& bc) const
{
	return channel_to_position (bc, _matrix->visible_rows ()) * grid_spacing ();
}

void
PortMatrixRowLabels::queue_draw_for (BundleChannel const& bc)
{
	if (!bc.bundle) {
		return;
	}
	double const s = grid_spacing ();
	double const y = component_to_parent_y (channel_y (bc));
	if (_matrix->only_bundles ()) {
		// One pixel more on each side than the label's box: 18 is the 16 of padding plus 2.
		_body->queue_draw_area ((int) (component_to_parent_x (bundle_name_x ()) - 1), (int) (y - 1),
					(int) (_longest_bundle_name + 18), (int) (s + 2));
	} else {
		_body->queue_draw_area ((int) (component_to_parent_x (port_name_x ()) - 1), (int) (y - 1),
					(int) (_longest_port_name + 18), (int) (s + 2));
	}
}

double
PortMatrixRowLabels::parent_to_component_x (double x) const
{
	return x - _parent_rectangle.get_x ();
}

double
PortMatrixRowLabels::component_to_parent_x (double x) const
{
	return x + _parent_rectangle.get_x ();
}

double
PortMatrixRowLabels::parent_to_component_y (double y) const
{
	// With the body scrolled by 40 and the strip's top at 30, 100 in the body is 110 in the strip.
	// component_to_parent_y is the exact inverse, and the two must change together.
	return y + _body->yoffset () - _parent_rectangle.get_y ();
}

double
PortMatrixRowLabels::component_to_parent_y (double y) const
{
	return y - _body->yoffset () + _parent_rectangle.get_y ();
}

void
PortMatrixRowLabels::motion (double x, double y)
{
	// y goes first because the rows are counted down the strip; x is the distance across.
	BundleChannel const w = position_to_channel (y, x, _matrix->visible_rows ());
	if (!w.bundle) {
		_body->set_mouseover (PortMatrixNode ());
		return;
	}
	uint32_t const b = (uint32_t) (_longest_bundle_name + 16);
	bool const rows_left = _matrix->arrangement () == PortMatrix::RowsOnLeft;
	if ((rows_left && x < b) || (!rows_left && _width - b < x && x < _width)) {
		std::vector<PortMatrixNode> n;
		// A bundle's name stands for all its shown channels: one node for each, with the column
		// side left empty.
		for (uint32_t i = 0; i < w.bundle->n_total (); ++i) {
			if (_matrix->should_show (w.bundle->channel_type (i))) {
				n.push_back (PortMatrixNode (BundleChannel (w.bundle, (int) i), BundleChannel ()));
			}
		}
		_body->set_mouseover (n);
	} else if (x >= _width) {
		_body->set_mouseover (PortMatrixNode ());
	} else {
		_body->set_mouseover (PortMatrixNode (w, BundleChannel ()));
	}
}

BundleChannel
PortMatrixRowLabels::pressed_channel (double x, double y) const
{
	BundleChannel w = position_to_channel (y, x, _matrix->visible_rows ());
	bool const rows_left = _matrix->arrangement () == PortMatrix::RowsOnLeft;
	// The mark is set even where no row was hit, so a caller has to test the bundle separately
	// from the channel.
	if ((!rows_left && x > _longest_port_name + 16) || (rows_left && x < _longest_bundle_name + 16)) {
		w.channel = -1;
	}
	return w;
}

void
PortMatrixRowLabels::button_press (double x, double y, GdkEventButton* ev)
{
	BundleChannel const w = pressed_channel (x, y);
	/* the delete gesture is the user's choice of button */
	if (Guikit::Keyboard::is_delete_event (ev) && w.channel != -1) {
		if (w.bundle) {
			_matrix->remove_channel (w);
		}
	} else if (ev->button == 3) {
		// A delete gesture on a bundle's name also comes this far, and opens the menu if it was
		// made with button 3.
		_matrix->popup_menu (BundleChannel (), w, ev->time);
	}
}

void
PortMatrixRowLabels::mouseover_changed (std::list<PortMatrixNode> const&)
{
	std::vector<PortMatrixNode> const m = _body->mouseover ();
	for (PortMatrixNode const& n : m) {
		// A node with both sides is a cell of the grid, and only its row's label is lit. A node
		// with the row alone comes from motion over a label, and the body then lights the channels
		// associated with it.
		if (PortMatrix::bundle_with_channels (n.column.bundle) &&
		    PortMatrix::bundle_with_channels (n.row.bundle)) {
			add_channel_highlight (n.row);
		} else if (n.row.bundle) {
			_body->highlight_associated_channels (_matrix->row_side (), n.row);
		}
	}
}
