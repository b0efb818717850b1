/* PortMatrixBody: the drawing area of a routing grid: the column labels,
 * the row labels and the grid of cells for the groups the grid's tabs
 * show, laid out by the grid's arrangement. It copies each component's
 * cached picture where exposed, draws their live overlays, hands each
 * mouse event to the components under it and keeps the mouse-over.
 * Owned by its PortMatrix.
 *
 * GUI thread only. */
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/eventbox.h>

#include "kiln/scoped_connections.h"

#include "routing/port_group.h"
#include "routing/port_matrix_column_labels.h"
#include "routing/port_matrix_component.h"
#include "routing/port_matrix_grid.h"
#include "routing/port_matrix_row_labels.h"

class PortMatrix;

class PortMatrixBody : public Gtk::EventBox
{
public:
	explicit PortMatrixBody (PortMatrix*);
	~PortMatrixBody () override;

	/* for the visible row and column groups: bundle connections, the
	 * components marked, the mouse-over reset, layout, then
	 * DimensionsChanged */
	void setup ();
	/* a component is marked for a new size and picture, the body redrawn */
	void rebuild_and_draw_grid ();
	void rebuild_and_draw_row_labels ();
	void rebuild_and_draw_column_labels ();
	void set_xoffset (uint32_t);
	void set_yoffset (uint32_t);
	uint32_t xoffset () const { return _xoffset; }
	uint32_t yoffset () const { return _yoffset; }
	/* a component's size changed: the layout follows */
	void component_size_changed ();
	PortMatrixGrid& grid () { return _grid; }
	PortMatrixRowLabels& row_labels () { return _row_labels; }
	PortMatrixColumnLabels& column_labels () { return _column_labels; }

	uint32_t full_scroll_width ();
	uint32_t full_scroll_height ();
	uint32_t alloc_scroll_width () const { return _grid.parent_rectangle ().get_width (); }
	uint32_t alloc_scroll_height () const { return _grid.parent_rectangle ().get_height (); }
	std::pair<uint32_t, uint32_t> max_size ();
	uint32_t column_labels_border_x () const { return _column_labels_border_x; }
	uint32_t column_labels_height () const { return _column_labels_height; }
	uint32_t row_labels_width () { return _row_labels.dimensions ().first; }
	/* how far the slanted column names reach sideways past the columns */
	uint32_t column_labels_overhang ();
	/* the column labels' top left corner on the body, before scrolling */
	void column_labels_origin (double& x, double& y) const;

	/* the channels shown down the rows and across the columns */
	struct Line {
		SORREL::BundleChannel bc;
		Gdk::Color colour;
		bool has_colour;
		/* the one line of a bundle without channels of the shown type:
		 * its name is shown, nothing connects to it */
		bool slot_only = false;
	};
	std::vector<Line> const& row_lines () const { return _rows; }
	std::vector<Line> const& column_lines () const { return _columns; }
	/* the cell at a point of the body, if any */
	bool node_at (double x, double y, PortMatrixNode&) const;
	/* over a row's or a column's label: the channel a press there is on
	 * (channel -1 on a bundle's name); false elsewhere */
	bool label_at (double x, double y, SORREL::BundleChannel& row, SORREL::BundleChannel& column) const;
	/* where a cell's centre is drawn now */
	bool cell_centre (size_t row, size_t column, double& x, double& y) const;
	/* what is shown instead of the grid when a side has nothing to
	 * connect (empty when both have) */
	std::string no_ports_message () const;

	/* the cells or labels under the pointer; the strips light their labels
	 * and those of the channels connected to a pointed label */
	void set_mouseover (std::vector<PortMatrixNode> const&);
	void set_mouseover (PortMatrixNode const&);
	std::vector<PortMatrixNode> const& mouseover () const { return _mouseover; }
	/* lights bc in its side's strip and every channel of the other side's
	 * visible group associated with it (dim: the side of bc) */
	void highlight_associated_channels (int dim, SORREL::BundleChannel const& bc);
	std::vector<SORREL::BundleChannel> const& row_highlights () const { return _row_labels.channel_highlights (); }
	std::vector<SORREL::BundleChannel> const& column_highlights () const
	{
		return _column_labels.channel_highlights ();
	}

	sigc::signal<void> DimensionsChanged;

protected:
	bool on_expose_event (GdkEventExpose*) override;
	void on_size_request (Gtk::Requisition*) override;
	void on_size_allocate (Gtk::Allocation&) override;
	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;
	bool on_leave_notify_event (GdkEventCrossing*) override;

private:
	void collect (boost::shared_ptr<PortGroup>, std::vector<Line>&) const;
	void compute_rectangles ();
	static bool contains (Gdk::Rectangle const&, double x, double y);

	PortMatrix* _matrix;
	PortMatrixColumnLabels _column_labels;
	PortMatrixRowLabels _row_labels;
	PortMatrixGrid _grid;
	/* column labels, row labels, grid: every walk over them keeps this order */
	std::vector<PortMatrixComponent*> _components;
	std::vector<Line> _rows;
	std::vector<Line> _columns;
	uint32_t _alloc_width = 0;
	uint32_t _alloc_height = 0;
	uint32_t _xoffset = 0;
	uint32_t _yoffset = 0;
	uint32_t _column_labels_border_x = 0;
	uint32_t _column_labels_height = 0;
	bool _ignore_component_size_changed = false;
	std::vector<PortMatrixNode> _mouseover;
	Kiln::ScopedConnectionList _bundle_connections;
};
