/* Movable: what a move command acts on, an object placed on the
 * timeline. */
#pragma once

#include "sorrel/types.h"

namespace SORREL {

class Movable
{
public:
	virtual ~Movable () {}

	virtual void set_position (samplepos_t) = 0;
};

} // namespace SORREL
