/*
 * Finds the extent of the selected markers in one pass; the pointers are borrowed and must still
 * be alive.
 */
#include "lanes/marker_selection.h"

#include <algorithm>

#include "lanes/marker.h"

void
MarkerSelection::range (SORREL::samplepos_t& s, SORREL::samplepos_t& e) const
{
	if (empty ()) {
		/* no extent: not the search's starting values */
		s = e = 0;
		return;
	}
	// Starts from the opposite extremes: markers at 300 and 100 give 100 and 300.
	s = SORREL::max_samplepos;
	e = 0;
	for (SorrelMarker const* m : *this) {
		if (m->position () < s) {
			s = m->position ();
		}
		if (m->position () > e) {
			e = m->position ();
		}
	}
	const SORREL::samplepos_t lo = std::min (s, e), hi = std::max (s, e);
	s = lo;
	e = hi;
}
