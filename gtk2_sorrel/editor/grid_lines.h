/* GridLines: the editor's grid, one vertical line down the canvas for each
 * mark of the ruler that matches the grid type, coloured by the mark's
 * style. GUI thread only. */
#pragma once

#include <vector>

#include "tableau/line_set.h"
#include "tableau/ruler.h"

class GridLines
{
public:
	/* the height is not used: the lines run the canvas's full height */
	GridLines (SorrelCanvas::Container* container, double height);

	void draw (std::vector<SorrelCanvas::Ruler::Mark> marks);
	void show ();
	void hide ();
	SorrelCanvas::LineSet const& lines () const { return _lines; }

private:
	SorrelCanvas::LineSet _lines;
};
