/* PortMatrixBody: the drawing area of a routing grid: the column labels,
 * the row labels and the grid of cells for the groups the grid's tabs
 * show. Each cell is drawn from the grid's get_state; a click on a cell
 * asks the grid's set_state for the opposite. Owned by its PortMatrix.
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

#include "routing/port_group.h"
#include "routing/port_matrix_component.h"
#include "routing/port_matrix_grid.h"

class PortMatrix;

class PortMatrixBody : public Gtk::EventBox
{
public:
	explicit PortMatrixBody (PortMatrix*);

	/* for the visible row and column groups: channels, layout, then
	 * DimensionsChanged */
	void setup ();
	/* the cells are drawn again from the grid's states */
	void rebuild_and_draw_grid ();
	void set_xoffset (uint32_t);
	void set_yoffset (uint32_t);
	uint32_t xoffset () const { return _xoffset; }
	uint32_t yoffset () const { return _yoffset; }
	/* a component's size changed: the layout follows */
	void component_size_changed ();
	PortMatrixGrid& grid () { return _grid; }

	uint32_t full_scroll_width () const { return _grid_width; }
	uint32_t full_scroll_height () const { return _grid_height; }
	uint32_t alloc_scroll_width () const { return _alloc_grid_width; }
	uint32_t alloc_scroll_height () const { return _alloc_grid_height; }
	std::pair<uint32_t, uint32_t> max_size () const;
	uint32_t column_labels_border_x () const { return _column_labels_border_x; }
	uint32_t column_labels_height () const { return _column_labels_height; }
	uint32_t row_labels_width () const { return _row_labels_width; }
	/* how far the slanted column names reach sideways past the columns */
	uint32_t column_labels_overhang () const { return _overhang; }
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
	/* over a row's or a column's label: its channel (none past the last
	 * line); false elsewhere */
	bool label_at (double x, double y, SORREL::BundleChannel& row, SORREL::BundleChannel& column) const;
	/* where a cell's centre is drawn now */
	bool cell_centre (size_t row, size_t column, double& x, double& y) const;
	/* what is shown instead of the grid when a side has nothing to
	 * connect (empty when both have) */
	std::string no_ports_message () const;

	/* the cells or labels under the pointer; their labels and those of
	 * the channels connected to a pointed label are drawn lit */
	void set_mouseover (std::vector<PortMatrixNode> const&);
	void set_mouseover (PortMatrixNode const&);
	std::vector<PortMatrixNode> const& mouseover () const { return _mouseover; }
	std::vector<SORREL::BundleChannel> const& row_highlights () const { return _row_highlights; }
	std::vector<SORREL::BundleChannel> const& column_highlights () const { return _column_highlights; }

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
	void measure_labels ();
	/* first line of a channel (or of its bundle for channel -1); -1 if
	 * not shown */
	int line_of (std::vector<Line> const&, SORREL::BundleChannel const&) const;
	/* the channel under a point of a strip's own coordinates, and
	 * whether the point is on its bundle's name */
	SORREL::BundleChannel row_label_channel (double x, double y, bool& on_bundle) const;
	SORREL::BundleChannel column_label_channel (double x, double y, bool& on_bundle) const;
	std::vector<PortMatrixNode> mouseover_at (double x, double y) const;
	void highlight_associated (bool row, SORREL::BundleChannel const&);
	void draw_row_labels (Cairo::RefPtr<Cairo::Context> const&, double rx, double ry);
	void draw_column_labels (Cairo::RefPtr<Cairo::Context> const&, double cx, double cy);
	void row_bundle_box (Cairo::RefPtr<Cairo::Context> const&, uint32_t fg, uint32_t bg, double x, double y,
			     boost::shared_ptr<SORREL::Bundle>);
	void row_channel_box (Cairo::RefPtr<Cairo::Context> const&, uint32_t fg, uint32_t bg, double x, double y,
			      SORREL::BundleChannel const&);
	void column_bundle_box (Cairo::RefPtr<Cairo::Context> const&, uint32_t fg, uint32_t bg, double x, double y,
				boost::shared_ptr<SORREL::Bundle>);
	void column_channel_box (Cairo::RefPtr<Cairo::Context> const&, uint32_t fg, uint32_t bg, double x, double y,
				 SORREL::BundleChannel const&);
	std::vector<std::pair<double, double>> column_channel_shape (double x, double y) const;

	/* over the grid's own rectangle */
	bool in_grid (double x, double y) const;
	void grid_origin (double& x, double& y) const;

	PortMatrix* _matrix;
	PortMatrixGrid _grid;
	bool _computing_rectangles = false;
	std::vector<Line> _rows;
	std::vector<Line> _columns;
	uint32_t _xoffset;
	uint32_t _yoffset;
	uint32_t _grid_width;
	uint32_t _grid_height;
	uint32_t _alloc_grid_width;
	uint32_t _alloc_grid_height;
	uint32_t _row_labels_width;
	uint32_t _column_labels_height;
	uint32_t _column_labels_border_x;
	/* the grid's top on the body with the row labels on the left */
	uint32_t _grid_top = 0;
	double _font_size;
	double _longest_row_channel;
	double _longest_row_bundle;
	double _longest_column_channel;
	double _longest_column_bundle;
	double _highest_text;
	double _descender_height;
	uint32_t _overhang;
	std::vector<PortMatrixNode> _mouseover;
	std::vector<SORREL::BundleChannel> _row_highlights;
	std::vector<SORREL::BundleChannel> _column_highlights;
};
