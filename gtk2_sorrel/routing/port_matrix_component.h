/* PortMatrixComponent: the common base of the three parts of a routing
 * grid's drawing (column labels, row labels, the grid of cells). Each keeps
 * its size and a cached picture of itself, drawn again only when marked,
 * and maps between its pixels and the channels of a port group.
 *
 * GUI thread only; rebuilding the picture allocates. */
#pragma once

#include <cstdint>
#include <list>

#include <boost/shared_ptr.hpp>
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gdk/gdkevents.h>
#include <gdkmm/color.h>
#include <gdkmm/rectangle.h>

#include "sorrel/bundle.h"

class PortGroup;
class PortMatrix;
class PortMatrixBody;

/* one cell: a channel of the row side against one of the column side;
 * with one side empty it stands for a whole row or column */
struct PortMatrixNode {
	/* compared as numbers */
	enum State {
		STATE_ASSOCIATED = 0,
		STATE_UNASSOCIATED = 1,
		/* whole bundles only: some, but not exactly the matching channels */
		STATE_PARTIAL = 2,
	};

	PortMatrixNode () {}
	PortMatrixNode (SORREL::BundleChannel r, SORREL::BundleChannel c)
		: row (r)
		, column (c)
	{
	}
	bool operator== (PortMatrixNode const& o) const { return row == o.row && column == o.column; }

	SORREL::BundleChannel row;
	SORREL::BundleChannel column;
};

class PortMatrixComponent
{
public:
	PortMatrixComponent (PortMatrix*, PortMatrixBody*);
	virtual ~PortMatrixComponent ();

	PortMatrixComponent (PortMatrixComponent const&) = delete;
	PortMatrixComponent& operator= (PortMatrixComponent const&) = delete;

	virtual double component_to_parent_x (double) const = 0;
	virtual double parent_to_component_x (double) const = 0;
	virtual double component_to_parent_y (double) const = 0;
	virtual double parent_to_component_y (double) const = 0;
	virtual void mouseover_changed (std::list<PortMatrixNode> const& old) = 0;
	/* the live overlay, straight into the window in its coordinates */
	virtual void draw_extra (Cairo::RefPtr<Cairo::Context> const&) = 0;
	virtual void button_press (double, double, GdkEventButton*) {}
	virtual void button_release (double, double, GdkEventButton*) {}
	virtual void motion (double, double) {}
	/* the channel at p along the group; the other coordinate is for the
	 * components whose slots are not straight stripes */
	virtual SORREL::BundleChannel position_to_channel (double p, double other,
							   boost::shared_ptr<PortGroup const>) const;

	/* both the size and the picture are made again when next asked */
	void setup ();
	std::pair<uint32_t, uint32_t> dimensions ();
	Cairo::RefPtr<Cairo::ImageSurface> get_pixmap ();

	void set_parent_rectangle (Gdk::Rectangle const& r) { _parent_rectangle = r; }
	Gdk::Rectangle const& parent_rectangle () const { return _parent_rectangle; }

	/* pixels of one cell at the GUI scale, computed anew each time */
	static uint32_t grid_spacing ();

	/* slots of the group: one per bundle, or one per channel of the
	 * matrix's type (at least one per bundle) */
	uint32_t group_size (boost::shared_ptr<PortGroup const>) const;
	uint32_t channel_to_position (SORREL::BundleChannel, boost::shared_ptr<PortGroup const>) const;

	/* the overall number of a bundle's k-th channel of type t (NIL: of
	 * every type), and back; -1 past the last */
	static int type_channel_to_overall (boost::shared_ptr<SORREL::Bundle const>, SORREL::DataType, int k);
	static int overall_channel_to_type (boost::shared_ptr<SORREL::Bundle const>, SORREL::DataType, int c);

protected:
	virtual void render (Cairo::RefPtr<Cairo::Context> const&) = 0;
	virtual void compute_dimensions () = 0;

	Gdk::Color background_colour () const;
	static void set_source_rgb (Cairo::RefPtr<Cairo::Context> const&, Gdk::Color const&);
	static void set_source_rgba (Cairo::RefPtr<Cairo::Context> const&, Gdk::Color const&, double alpha);

	PortMatrix* _matrix;
	PortMatrixBody* _body;
	uint32_t _width = 0;
	uint32_t _height = 0;
	Gdk::Rectangle _parent_rectangle { 0, 0, 0, 0 };
	Cairo::RefPtr<Cairo::ImageSurface> _pixmap;
	bool _render_required = true;
	bool _dimension_computation_required = true;
};
