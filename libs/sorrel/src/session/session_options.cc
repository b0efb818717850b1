/* The engine options the session follows while it is open: the undo
 * history's depth, the disk buffers of the tracks and the metronome's
 * sounds (loaded by SessionPorts). */
#include "sorrel/session.h"
#include "sorrel/session_click.h"
#include "sorrel/session_ports.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_undo.h"

#include <unistd.h>

#include <cstdio>

#include <algorithm>

#include <glibmm/miscutils.h>

#include <kiln/file_utils.h>
#include <kiln/undo.h>
#include <kiln/xml++.h>

#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/disk_reader.h"
#include "sorrel/disk_writer.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/io.h"
#include "sorrel/port_manager.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"

namespace SORREL {

// A name that no branch matches changes nothing. The preset branch writes only the two seconds
// options; the tracks' buffers are resized in the branch for those two names, so a preset reaches
// them through a call with each of those names.
void
Session::rc_option_changed (std::string const& p)
{
	if (p == "history-depth") {
		// Clamped before the cast, as -1 would become 4294967295 as an unsigned depth.
		_undo->history ().set_depth ((uint32_t) std::max (0, Config->get_history_depth ()));
	} else if (p == "buffering-preset") {
		/* seconds of buffering per track for each session size */
		float seconds = 0.f;
		switch (Config->get_buffering_preset ()) {
		case SmallSession:
			seconds = 10.f;
			break;
		case MediumSession:
			seconds = 5.f;
			break;
		case LargeSession:
			seconds = 2.f;
			break;
		// Any other preset leaves the seconds as they are.
		default:
			return;
		}
		Config->set_audio_playback_buffer_seconds (seconds);
		Config->set_audio_capture_buffer_seconds (seconds);
	} else if (p == "playback-buffer-seconds" || p == "capture-buffer-seconds") {
		const bool playback = p == "playback-buffer-seconds";
		const float seconds = playback ? Config->get_audio_playback_buffer_seconds ()
					       : Config->get_audio_capture_buffer_seconds ();
		// Whole samples at the session's rate: 5 s at 48000 Hz gives 240000, and a fraction is cut
		// off.
		const samplecnt_t ring = (samplecnt_t) (seconds * (float) _sample_rate);
		for (auto const& r : *_routes->get_routes ()) {
			// Capture sizes go to every Track, playback sizes to AudioTrack only; for other routes
			// the cast gives null and they are passed over.
			if (!playback) {
				if (Track* t = dynamic_cast<Track*> (r.get ())) {
					t->disk_writer ()->set_ring_samples (ring);
				}
			} else if (AudioTrack* t = dynamic_cast<AudioTrack*> (r.get ())) {
				t->disk_reader ()->set_ring_samples (ring);
			}
		}
	} else if (p == "click-sound" || p == "click-emphasis-sound") {
		// Both files are read again, whichever of the two names came.
		_ports->load_click_sounds ();
	} else if (p == "use-click-emphasis") {
		_click->_click_emphasis.store (Config->get_use_click_emphasis ());
	}
}

} // namespace SORREL
