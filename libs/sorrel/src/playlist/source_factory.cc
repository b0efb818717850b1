#include "sorrel/source_factory.h"

namespace SORREL {

int
SourceFactory::peak_work_queue_length ()
{
	return 0;
}

} // namespace SORREL
