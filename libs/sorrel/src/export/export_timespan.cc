/*
 * Holds a sample rate and a start and end position, as given.
 */
#include "sorrel/export_timespan.h"

namespace SORREL {

ExportTimespan::ExportTimespan (samplecnt_t sample_rate)
	: _sample_rate (sample_rate)
{
}

void
ExportTimespan::set_range (samplepos_t start, samplepos_t end)
{
	_start = start;
	_end = end;
}

} // namespace SORREL
