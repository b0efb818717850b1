/* PortMatrixRowLabels: the labels beside a routing grid's rows, written
 * across: a column of bundle names and a column of channel names, the
 * channel names next to the grid. They scroll with the grid's rows and
 * never sideways.
 *
 * GUI thread only. */
#pragma once

#include "routing/port_matrix_labels.h"

class PortMatrixColumnLabels;

class PortMatrixRowLabels : public PortMatrixLabels
{
public:
	PortMatrixRowLabels (PortMatrix*, PortMatrixBody*, PortMatrixColumnLabels*);

	double component_to_parent_x (double) const override;
	double parent_to_component_x (double) const override;
	double component_to_parent_y (double) const override;
	double parent_to_component_y (double) const override;
	void mouseover_changed (std::list<PortMatrixNode> const& old) override;
	void button_press (double, double, GdkEventButton*) override;
	void motion (double, double) override;
	/* the channel a press at a point of the strip is on: channel -1 on
	 * its bundle's name */
	SORREL::BundleChannel pressed_channel (double x, double y) const;

	void render_channel_name (Cairo::RefPtr<Cairo::Context> const&, uint32_t fg, uint32_t bg, double x, double y,
				  SORREL::BundleChannel const&) override;
	void render_bundle_name (Cairo::RefPtr<Cairo::Context> const&, uint32_t fg, uint32_t bg, double x, double y,
				 boost::shared_ptr<SORREL::Bundle>) override;
	double channel_x (SORREL::BundleChannel const&) const override;
	double channel_y (SORREL::BundleChannel const&) const override;
	void queue_draw_for (SORREL::BundleChannel const&) override;

	double bundle_name_x () const;
	double port_name_x () const;
	double longest_port_name () const { return _longest_port_name; }
	double longest_bundle_name () const { return _longest_bundle_name; }

protected:
	void render (Cairo::RefPtr<Cairo::Context> const&) override;
	void compute_dimensions () override;

private:
	double _longest_port_name = 0;
	double _longest_bundle_name = 0;
	PortMatrixColumnLabels* _column_labels;
};
