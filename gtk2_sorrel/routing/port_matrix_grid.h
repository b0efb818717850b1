/* PortMatrixGrid: the cells of a routing grid. Draws every crossing of a
 * row channel and a column channel with its association, and turns
 * clicks, primary-modifier clicks (down the diagonal) and drags (along a
 * line of cells) into association changes on the matrix.
 *
 * GUI thread only, inside the body's event handling. */
#pragma once

#include "routing/port_matrix_component.h"

class PortMatrixGrid : public PortMatrixComponent
{
public:
	PortMatrixGrid (PortMatrix*, PortMatrixBody*);

	double component_to_parent_x (double) const override;
	double parent_to_component_x (double) const override;
	double component_to_parent_y (double) const override;
	double parent_to_component_y (double) const override;
	void mouseover_changed (std::list<PortMatrixNode> const& old) override;
	void draw_extra (Cairo::RefPtr<Cairo::Context> const&) override;
	void button_press (double, double, GdkEventButton*) override;
	void button_release (double, double, GdkEventButton*) override;
	void motion (double, double) override;

	PortMatrixNode position_to_node (double x, double y) const;
	/* the real cells on a straight line between two cells (column, row
	 * indices), in order from the lower column (or row, when steep) */
	std::list<PortMatrixNode> nodes_on_line (int x0, int y0, int x1, int y1) const;
	void set_association (PortMatrixNode, bool);
	/* what a click on a cell in that state sets */
	bool toggle_state (PortMatrixNode::State) const;
	void queue_draw_for (std::list<PortMatrixNode> const&);

	/* one cell's mark, its top left corner at (x, y) */
	void draw_association_indicator (Cairo::RefPtr<Cairo::Context> const&, uint32_t x, uint32_t y,
					 double fraction = 1.0);
	void draw_non_connectable_indicator (Cairo::RefPtr<Cairo::Context> const&, uint32_t x, uint32_t y);
	void draw_empty_square (Cairo::RefPtr<Cairo::Context> const&, uint32_t x, uint32_t y);

	bool dragging () const { return _dragging; }

protected:
	void render (Cairo::RefPtr<Cairo::Context> const&) override;
	void compute_dimensions () override;

private:
	void render_lines (Cairo::RefPtr<Cairo::Context> const&);
	void render_bundle_cells (Cairo::RefPtr<Cairo::Context> const&);
	void render_channel_cells (Cairo::RefPtr<Cairo::Context> const&);
	/* where a node's cell starts in window coordinates */
	void cell_origin (PortMatrixNode const&, double& x, double& y) const;
	void walk_diagonal (double x, double y);

	bool _dragging = false;
	bool _drag_valid = false;
	bool _moved = false;
	int _drag_start_x = 0;
	int _drag_start_y = 0;
	int _drag_x = 0;
	int _drag_y = 0;
};
