/* Polygon: a closed path through points, filled and/or outlined.
 * GUI thread only. */
#pragma once

#include <stdint.h>

#include <vector>

#include "tableau/item.h"

namespace SorrelCanvas {

typedef std::vector<Duple> Points;

class Polygon : public Item
{
public:
	explicit Polygon (Container* parent);

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context> const&) const;
	Rect bounding_box (bool for_own_purposes = false) const;

	void set (Points const&);
	Points const& get () const { return _points; }
	void set_fill_color (uint32_t c);
	void set_outline_color (uint32_t c);
	uint32_t fill_color () const { return _fill; }
	uint32_t outline_color () const { return _outline; }

private:
	Points _points;
	uint32_t _fill;
	uint32_t _outline;
};

} // namespace SorrelCanvas
