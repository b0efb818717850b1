#include "sorrel/disk_reader.h"

#include <atomic>

#include "sorrel/audioengine.h"

namespace SORREL {

Kiln::Signal0<void> DiskReader::Underrun;

namespace {
std::atomic<bool> underrun_noted { false };
}

void
DiskReader::note_underrun ()
{
	underrun_noted.store (true, std::memory_order_release);
	if (AudioEngine* e = AudioEngine::instance ()) {
		e->wake_notifier ();
	}
}

bool
DiskReader::emit_pending ()
{
	if (!underrun_noted.exchange (false, std::memory_order_acq_rel)) {
		return false;
	}
	Underrun (); /* EMIT SIGNAL */
	return true;
}

} // namespace SORREL
