/*
 * Looks ranges up by id, merges those that overlap and computes the overall extent, with both ends
 * of a range counted as part of it.
 */
#include "lanes/time_selection.h"

#include <algorithm>

#include "kiln/compose.h"
#include "kiln/error.h"

#include "config/i18n.h"

using namespace SORREL;

AudioRange&
TimeSelection::operator[] (uint32_t which)
{
	for (auto& r : *this) {
		if (r.id == which) {
			return r;
		}
	}
	Kiln::fatal << string_compose (_ ("programming error: request for non-existent audio range (%1)!"), which)
		    << endmsg;
	abort (); /*NOTREACHED*/
}

bool
TimeSelection::consolidate ()
{
	bool changed = false;
restart:
	for (iterator a = begin (); a != end (); ++a) {
		for (iterator b = begin (); b != end (); ++b) {
			if (a == b || a->end < a->start || b->end < b->start) {
				continue;
			}
			// Ranges 10-19 and 20-29 touch but share no sample, so they stay apart.
			if (b->start <= a->end && b->end >= a->start) {
				a->start = std::min (a->start, b->start);
				a->end = std::max (a->end, b->end);
				erase (b);
				changed = true;
				// Erasing b invalidates its iterator, and the widened a may now meet ranges
				// already passed over, so the search starts again.
				goto restart;
			}
		}
	}
	return changed;
}

samplepos_t
TimeSelection::start () const
{
	if (empty ()) {
		return 0;
	}
	samplepos_t first = max_samplepos;
	for (auto const& r : *this) {
		first = std::min (first, r.start);
	}
	return first;
}

samplepos_t
TimeSelection::end_sample () const
{
	samplepos_t last = 0;
	for (auto const& r : *this) {
		last = std::max (last, r.end);
	}
	return last;
}

samplecnt_t
TimeSelection::length () const
{
	if (empty ()) {
		return 0;
	}
	// Ends are inclusive and gaps count: ranges 10-19 and 30-39 give 39 - 10 + 1 = 30.
	return end_sample () - start () + 1;
}
