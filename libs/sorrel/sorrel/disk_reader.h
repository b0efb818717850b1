/* DiskReader: the engine's class-wide notice that playback data did not
 * come off the disk in time. A track that has to play a file the
 * transport did not load first gets silence in the process thread; the
 * process thread only marks that (note_underrun: an atomic store and the
 * engine notifier's wake-up, no lock, no allocation), and a non-audio
 * thread reports it once through Underrun (emit_pending, which runs the
 * handlers in that thread: the engine's notifier while it runs). */
#pragma once

#include <kiln/signals.h>

namespace SORREL {

class DiskReader
{
public:
	static Kiln::Signal0<void> Underrun;

	/* process thread */
	static void note_underrun ();
	/* non-audio threads: emits Underrun when one was noted since the last
	 * call; true when it did */
	static bool emit_pending ();
};

} // namespace SORREL
