/* Rectangle: a filled and/or outlined rectangle item. GUI thread only. */
#pragma once

#include <stdint.h>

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

	void set_fill_color (uint32_t c) { _fill = c; _filled = true; redraw (); }
	void set_outline_color (uint32_t c) { _outline = c; _outlined = true; redraw (); }
	void set_fill (bool yn) { _filled = yn; redraw (); }
	void set_outline (bool yn) { _outlined = yn; redraw (); }
	void set_outline_what (What w) { _outline_what = w; redraw (); }
	What outline_what () const { return _outline_what; }
	bool filled () const { return _filled; }
	bool outlined () const { return _outlined; }

  private:
	Rect     _rect;
	uint32_t _fill;
	uint32_t _outline;
	bool     _filled;
	bool     _outlined;
	What     _outline_what;
};

} // namespace SorrelCanvas
