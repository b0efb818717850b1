/* Trimmable: what a trim command acts on, an object whose front and end
 * edges can be moved within what it was made from. */
#pragma once

#include "sorrel/types.h"

namespace SORREL {

class Trimmable
{
public:
	virtual ~Trimmable () {}

	/* the ways its edges can still move, as a set of bits: 0x1 front
	 * earlier, 0x2 front later, 0x4 end earlier, 0x8 end later */
	virtual unsigned trim_capabilities () const = 0;
	/* the front edge to a new first sample, the end staying */
	virtual void trim_front (samplepos_t new_position, int music_division = 0) = 0;
	/* the end edge to a new last sample, the front staying */
	virtual void trim_end (samplepos_t new_last_sample, int music_division = 0) = 0;
};

} // namespace SORREL
