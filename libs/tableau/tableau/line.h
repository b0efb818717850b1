/* Line: a straight line between two points, and Arrow: a vertical line
 * with optional arrow heads at its top and bottom (the editor's cursors).
 * GUI thread only.
 */
#pragma once

#include <stdint.h>

#include "tableau/item.h"

namespace SorrelCanvas {

class Line : public Item
{
public:
	explicit Line (Container* parent);

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context> const&) const;
	Rect bounding_box (bool for_own_purposes = false) const;

	void set (Duple const& p0, Duple const& p1);
	Duple p0 () const { return _p0; }
	Duple p1 () const { return _p1; }

	void set_outline_color (uint32_t);
	uint32_t outline_color () const { return _color; }
	void set_outline_width (double);

private:
	Duple _p0;
	Duple _p1;
	uint32_t _color;
	double _width;
};

class Arrow : public Item
{
public:
	explicit Arrow (Container* parent);

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context> const&) const;
	Rect bounding_box (bool for_own_purposes = false) const;
	/* the line and the heads it shows, not the box around the widest
	 * head all the way down */
	bool covers (Duple const&) const;

	/* the line's x is the item's x position: moving it damages the old
	 * and the new column only */
	void set_x (Coord x) { set_x_position (x); }
	Coord x () const { return position ().x; }
	void set_y0 (Coord);
	void set_y1 (Coord);

	/* head 0 at the top, head 1 at the bottom */
	void set_show_head (int which, bool);
	void set_head_outward (int which, bool);
	void set_head_height (int which, Coord);
	void set_head_width (int which, Coord);

	void set_color (uint32_t);
	uint32_t color () const { return _color; }
	void set_outline_width (double);

	/* the line's column and the heads' boxes, not the box round them all:
	 * a moved cursor redraws two thin columns */
	void redraw () const;

private:
	struct Head {
		Head ()
			: show (false)
			, outward (true)
			, height (4)
			, width (4)
		{
		}
		bool show;
		bool outward;
		Coord height;
		Coord width;
	};
	Head _heads[2];
	Coord _y0;
	Coord _y1;
	uint32_t _color;
	double _width;

	template <class F>
	void change (F f)
	{
		redraw ();
		f ();
		redraw ();
	}
};

} // namespace SorrelCanvas
