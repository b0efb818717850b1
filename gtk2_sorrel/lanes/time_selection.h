/* TimeSelection: the selected time ranges, in the order they were added;
 * it gives their overall extent and merges the ranges that overlap.
 * GUI thread only; a plain value. */
#pragma once

#include <list>

#include "sorrel/types.h"

class TimeSelection : public std::list<SORREL::AudioRange>
{
public:
	/* the range with that id; asking for one not held is a programming
	 * error that stops the program */
	SORREL::AudioRange& operator[] (uint32_t);

	/* merges ranges that share a sample; true when any were merged */
	bool consolidate ();

	SORREL::samplepos_t start () const;
	SORREL::samplepos_t end_sample () const;
	SORREL::samplecnt_t length () const;
};
