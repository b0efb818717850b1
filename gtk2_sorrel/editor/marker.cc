/*
 * Tells listeners of a marker's destruction while its own fields still exist.
 */
#include "editor/marker.h"

Kiln::Signal1<void, SorrelMarker*> SorrelMarker::CatchDeletion;

SorrelMarker::~SorrelMarker ()
{
	CatchDeletion (this); /* EMIT SIGNAL */
}
