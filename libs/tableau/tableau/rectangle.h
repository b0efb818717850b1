/* Rectangle: a filled and/or outlined rectangle item. GUI thread only. */
#pragma once

#include <stdint.h>

#include <utility>
#include <vector>

#include "tableau/item.h"

namespace SorrelCanvas {

class Rectangle : public Item
{
public:
	/* the edges the outline draws */
	enum What {
		NOTHING = 0x0,
		LEFT = 0x1,
		RIGHT = 0x2,
		TOP = 0x4,
		BOTTOM = 0x8,
		ALL = 0xf,
	};

	Rectangle (Container* parent, Rect const& r);

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context> const&) const;
	Rect bounding_box (bool for_own_purposes = false) const;

	void set (Rect const&);
	Rect get () const { return _rect; }

	void set_fill_color (uint32_t c)
	{
		_fill = c;
		_filled = true;
		redraw ();
	}
	void set_outline_color (uint32_t c)
	{
		_outline = c;
		_outlined = true;
		redraw ();
	}
	void set_fill (bool yn)
	{
		_filled = yn;
		redraw ();
	}
	void set_outline (bool yn)
	{
		_outlined = yn;
		redraw ();
	}
	void set_outline_what (What w)
	{
		_outline_what = w;
		redraw ();
	}
	void set_outline_width (double w)
	{
		_outline_width = w;
		redraw ();
	}
	double outline_width () const { return _outline_width; }
	uint32_t fill_color () const { return _fill; }
	uint32_t outline_color () const { return _outline; }
	void set_x0 (Coord x)
	{
		Rect r (_rect);
		r.x0 = x;
		set (r);
	}
	void set_x1 (Coord x)
	{
		Rect r (_rect);
		r.x1 = x;
		set (r);
	}
	void set_y0 (Coord y)
	{
		Rect r (_rect);
		r.y0 = y;
		set (r);
	}
	void set_y1 (Coord y)
	{
		Rect r (_rect);
		r.y1 = y;
		set (r);
	}
	/* a vertical gradient, top to bottom; empty for a plain fill */
	typedef std::vector<std::pair<double, uint32_t>> StopList;
	void set_gradient (StopList const& stops, bool vertical);
	StopList const& gradient () const { return _stops; }
	/* a fill of a pattern (a repeating image, say) instead of the colour;
	 * null for the colour again */
	void set_pattern (Cairo::RefPtr<Cairo::Pattern> const& p)
	{
		_pattern = p;
		_filled = _filled || p;
		redraw ();
	}
	Cairo::RefPtr<Cairo::Pattern> pattern () const { return _pattern; }
	What outline_what () const { return _outline_what; }
	bool filled () const { return _filled; }
	bool outlined () const { return _outlined; }

private:
	Rect _rect;
	uint32_t _fill;
	uint32_t _outline;
	bool _filled;
	bool _outlined;
	What _outline_what;
	double _outline_width;
	StopList _stops;
	Cairo::RefPtr<Cairo::Pattern> _pattern;
	/* the gradient made of the stops, kept while the rectangle's top and
	 * bottom stay where they were */
	mutable Cairo::RefPtr<Cairo::LinearGradient> _gradient;
	mutable Coord _gradient_y0 = 0, _gradient_y1 = 0;
};

} // namespace SorrelCanvas
