/* MarkerSelection: the selected timeline markers, not owned, with the
 * extent of their positions. GUI thread only. */
#pragma once

#include <list>

#include "sorrel/types.h"

class SorrelMarker;

class MarkerSelection : public std::list<SorrelMarker*>
{
public:
	/* the earliest and latest marker position; (0, 0) when empty */
	void range (SORREL::samplepos_t& start, SORREL::samplepos_t& end) const;
};
