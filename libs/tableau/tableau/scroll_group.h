/* ScrollGroup: a container that follows the canvas's scroll offsets in the
 * directions it is sensitive to; its children are placed in scrolled
 * (timeline) coordinates. GUI thread only.
 */
#pragma once

#include "tableau/item.h"

namespace SorrelCanvas {

class ScrollGroup : public Container
{
public:
	enum ScrollSensitivity {
		ScrollsVertically = 0x1,
		ScrollsHorizontally = 0x2,
	};

	ScrollGroup (Container* parent, ScrollSensitivity);

	/* the canvas's scroll offsets; only the sensitive directions apply */
	void scroll_to (Duple const&);
	Duple scroll_offset () const { return _scroll_offset; }
	Duple origin () const;

	ScrollSensitivity sensitivity () const { return _sensitivity; }

	/* what scrolls past the group's place (under the rulers above it, say)
	 * is neither drawn nor picked */
	void render (Rect const& area, Cairo::RefPtr<Cairo::Context> const&) const override;
	bool holds (Duple const& p) const override { return p.x >= position ().x && p.y >= position ().y; }

private:
	ScrollSensitivity _sensitivity;
	Duple _scroll_offset;
};

} // namespace SorrelCanvas
