/* Note: the rectangle of a MIDI note, which can also show the note's
 * velocity as a bar inside it. The bar runs from the inner left edge
 * across the velocity's fraction of the inner width, as high as the
 * inside, in the outline's colour; a rectangle with no inside left
 * within its outline shows none. Whether bars show is one switch for
 * every note (a preference): flipping it redraws nothing by itself, so
 * whoever flips it redraws the canvas that shows the notes. GUI thread
 * only. */
#pragma once

#include "tableau/rectangle.h"

namespace SorrelCanvas {

class Note : public Rectangle
{
public:
	explicit Note (Container* parent, Rect const& r = Rect ());

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context> const&) const override;

	/* 0 to 1; values outside are taken as the nearer end */
	void set_velocity (double fraction);
	double velocity () const { return _velocity; }

	static void set_show_velocity_bars (bool yn) { _show_velocity_bars = yn; }
	static bool show_velocity_bars () { return _show_velocity_bars; }

private:
	double _velocity = 0.0;
	static bool _show_velocity_bars;
};

} // namespace SorrelCanvas
