/* The engine options the session follows while it is open: the undo
 * history's depth, the disk buffers of the tracks, and the metronome's
 * sounds and output. */
#include "sorrel/async_midi_port.h"
#include "sorrel/session.h"
#include "sorrel/session_undo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>

#include <sndfile.h>

#include <glibmm/miscutils.h>

#include <kiln/error.h>
#include <kiln/file_utils.h>
#include <kiln/tsan_lock.h>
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

namespace {

/* the longest click file taken; what is past it is left out */
constexpr double max_click_seconds = 10.0;

/* the first channel of a sound file, or nothing when it is no regular
 * file (a FIFO would never end) or cannot be read as sound */
std::vector<Sample>
read_click_file (std::string const& path)
{
	std::vector<Sample> got;
	if (path.empty ()) {
		return got;
	}
	struct stat st;
	if (::stat (path.c_str (), &st) != 0 || !S_ISREG (st.st_mode)) {
		Kiln::warning << "The click sound \"" << path
			      << "\" is not a readable file: the built-in click plays instead" << endmsg;
		return got;
	}
	SF_INFO info = {};
	SNDFILE* f = sf_open (path.c_str (), SFM_READ, &info);
	if (!f) {
		Kiln::warning << "The click sound \"" << path << "\" cannot be read (" << sf_strerror (nullptr)
			      << "): the built-in click plays instead" << endmsg;
		return got;
	}
	const sf_count_t most = (sf_count_t) (max_click_seconds * std::max (1, info.samplerate));
	const sf_count_t frames = std::min<sf_count_t> (info.frames, most);
	if (info.channels > 0 && frames > 0) {
		std::vector<Sample> all ((size_t) (frames * info.channels));
		const sf_count_t n = sf_readf_float (f, all.data (), frames);
		got.resize ((size_t) std::max<sf_count_t> (0, n));
		for (size_t i = 0; i < got.size (); ++i) {
			got[i] = all[i * (size_t) info.channels];
		}
	}
	sf_close (f);
	if (got.empty ()) {
		Kiln::warning << "The click sound \"" << path << "\" holds no sound: the built-in click plays instead"
			      << endmsg;
	}
	return got;
}

} // namespace

void
Session::rc_option_changed (std::string const& p)
{
	if (p == "history-depth") {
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
		default:
			return;
		}
		Config->set_audio_playback_buffer_seconds (seconds);
		Config->set_audio_capture_buffer_seconds (seconds);
	} else if (p == "playback-buffer-seconds" || p == "capture-buffer-seconds") {
		const bool playback = p == "playback-buffer-seconds";
		const float seconds = playback ? Config->get_audio_playback_buffer_seconds ()
					       : Config->get_audio_capture_buffer_seconds ();
		const samplecnt_t ring = (samplecnt_t) (seconds * (float) _sample_rate);
		for (auto const& r : *get_routes ()) {
			if (!playback) {
				if (Track* t = dynamic_cast<Track*> (r.get ())) {
					t->disk_writer ()->set_ring_samples (ring);
				}
			} else if (AudioTrack* t = dynamic_cast<AudioTrack*> (r.get ())) {
				t->disk_reader ()->set_ring_samples (ring);
			}
		}
	} else if (p == "click-sound" || p == "click-emphasis-sound") {
		load_click_sounds ();
	} else if (p == "use-click-emphasis") {
		_click_emphasis.store (Config->get_use_click_emphasis ());
	}
}

void
Session::load_click_sounds ()
{
	std::vector<Sample> click = read_click_file (Config->get_click_sound ());
	std::vector<Sample> emphasis = read_click_file (Config->get_click_emphasis_sound ());
	{
		Kiln::TsanLock lm (_engine.process_lock ());
		_click_file.swap (click);
		_click_emphasis_file.swap (emphasis);
	}
}

std::vector<Sample>
Session::click_sound (bool emphasis) const
{
	Kiln::TsanLock lm (_engine.process_lock ());
	return emphasis ? _click_emphasis_file : _click_file;
}

boost::shared_ptr<AsyncMidiPort>
Session::vkbd_output_port ()
{
	std::lock_guard<std::mutex> lm (_vkbd_lock);
	if (!_vkbd_port) {
		_vkbd_port = make_port<AsyncMidiPort> ("virtual-keyboard");
		_rt_vkbd_port.store (_vkbd_port.get (), std::memory_order_release);
	}
	return _vkbd_port;
}

void
Session::setup_click_io ()
{
	_click_io.reset (new IO ("Click", IO::Output));
	_click_io->set_port_feed ([this] (AudioPort& p, uint32_t) { p.set_buffer (_click.data (), Route::max_block); });
	_click_io->ensure_ports (1);
	if (boost::shared_ptr<AudioPort> p = _click_io->audio (0)) {
		p->set_buffer (_click.data (), Route::max_block);
	}
	auto follow = [this] () {
		bool connected = false;
		for (Port* p : _click_io->ports ()) {
			connected |= p->connected ();
		}
		_click_to_master.store (!connected);
	};
	_engine.PortConnectedOrDisconnected.connect_same_thread (
		_click_port_connection, [follow] (std::string const&, std::string const&, bool) { follow (); });
	follow ();
}

void
Session::rt_deliver_click (pframes_t nframes, bool sounding)
{
	if (sounding && _click_to_master.load (std::memory_order_relaxed)) {
		if (Route* m = _master_out.get ()) {
			Sample const* chans[2] = { _click.data (), _click.data () };
			m->mix_into_input (chans, 2, 1.f, nframes);
		}
	}
	if (!_click_io || !AudioEngine::in_process_callback ()) {
		return;
	}
	if (AudioPort* p = _click_io->audio_rt (0)) {
		p->publish (nframes);
	}
}

} // namespace SORREL
