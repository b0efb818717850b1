/* PortMatrixLabels: the common base of a routing grid's two label strips
 * (the row labels and the slanted column labels). Besides the cached
 * picture of every name, a strip keeps the channels drawn lit for the
 * mouse-over and draws them live over the picture.
 *
 * GUI thread only. */
#pragma once

#include <cstdint>
#include <vector>

#include "routing/port_group.h"
#include "routing/port_matrix_component.h"

class PortMatrixLabels : public PortMatrixComponent
{
public:
	PortMatrixLabels (PortMatrix*, PortMatrixBody*);

	void clear_channel_highlights ();
	/* the same channel may be added more than once */
	void add_channel_highlight (SORREL::BundleChannel const&);
	std::vector<SORREL::BundleChannel> const& channel_highlights () const { return _channel_highlights; }

	void draw_extra (Cairo::RefPtr<Cairo::Context> const&) override;

	/* one label, its corner at (x, y): outlined in fg, filled with bg,
	 * the name in the colour that reads on bg */
	virtual void render_channel_name (Cairo::RefPtr<Cairo::Context> const&, uint32_t fg, uint32_t bg, double x,
					  double y, SORREL::BundleChannel const&) = 0;
	virtual void render_bundle_name (Cairo::RefPtr<Cairo::Context> const&, uint32_t fg, uint32_t bg, double x,
					 double y, boost::shared_ptr<SORREL::Bundle>) = 0;
	virtual double channel_x (SORREL::BundleChannel const&) const = 0;
	virtual double channel_y (SORREL::BundleChannel const&) const = 0;
	virtual void queue_draw_for (SORREL::BundleChannel const&) = 0;

	/* the colours of a lit label */
	static uint32_t const highlight_outline = 0xff0000;
	static uint32_t const highlight_fill = 0x777777;

protected:
	/* a bundle record's own colour, else shades that alternate with n */
	static uint32_t label_fill (PortGroup::BundleRecord const&, uint32_t n);
	uint32_t background_rgb () const;
	static void set_colour (Cairo::RefPtr<Cairo::Context> const&, uint32_t rgb);
	static void fill_and_outline (Cairo::RefPtr<Cairo::Context> const&, uint32_t fg, uint32_t bg);
	static void text_colour_for (Cairo::RefPtr<Cairo::Context> const&, uint32_t bg);
	/* a context for measuring names at the labels' font size */
	static Cairo::RefPtr<Cairo::Context> measuring_context ();
	static double text_width (Cairo::RefPtr<Cairo::Context> const&, std::string const&);

	std::vector<SORREL::BundleChannel> _channel_highlights;
};
