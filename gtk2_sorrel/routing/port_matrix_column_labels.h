/* PortMatrixColumnLabels: the labels of a routing grid's columns, each
 * name along a 45 degree slope in a slanted box, the channel names next
 * to the grid and the bundle names farther out. They scroll with the
 * grid's columns and never up or down.
 *
 * GUI thread only. */
#pragma once

#include <utility>
#include <vector>

#include "routing/port_matrix_labels.h"

class PortMatrixColumnLabels : public PortMatrixLabels
{
public:
	PortMatrixColumnLabels (PortMatrix*, PortMatrixBody*);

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
	/* undoes the slope, so that a point on a slanted name finds its column */
	SORREL::BundleChannel position_to_channel (double p, double other,
						   boost::shared_ptr<PortGroup const>) const override;

	void render_channel_name (Cairo::RefPtr<Cairo::Context> const&, uint32_t fg, uint32_t bg, double x, double y,
				  SORREL::BundleChannel const&) override;
	void render_bundle_name (Cairo::RefPtr<Cairo::Context> const&, uint32_t fg, uint32_t bg, double x, double y,
				 boost::shared_ptr<SORREL::Bundle>) override;
	double channel_x (SORREL::BundleChannel const&) const override;
	double channel_y (SORREL::BundleChannel const&) const override;
	void queue_draw_for (SORREL::BundleChannel const&) override;

	/* the outline of one channel's slanted box */
	std::vector<std::pair<double, double>> port_name_shape (double x, double y) const;

	/* how far the slanted names reach sideways beyond the columns */
	uint32_t overhang () const { return _overhang; }
	double longest_bundle_name () const { return _longest_bundle_name; }
	double longest_channel_name () const { return _longest_channel_name; }
	double highest_text () const { return _highest_text; }

	/* the slope of the names */
	static double const angle;

protected:
	void render (Cairo::RefPtr<Cairo::Context> const&) override;
	void compute_dimensions () override;

private:
	double _longest_bundle_name = 0;
	double _longest_channel_name = 0;
	double _highest_text = 0;
	double _descender_height = 0;
	uint32_t _overhang = 0;
};
