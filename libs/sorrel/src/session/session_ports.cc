/* The session's own ports: the click's output and its sounds, the
 * virtual keyboard's output, and the accessors of the timecode ports
 * (made, and served each cycle, in session_timecode_out.cc). */
#include "sorrel/session_ports.h"

#include <sys/stat.h>

#include <algorithm>

#include <sndfile.h>

#include <kiln/error.h>
#include <kiln/tsan_lock.h>

#include "sorrel/async_midi_port.h"
#include "sorrel/audioengine.h"
#include "sorrel/io.h"
#include "sorrel/port.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_click.h"

namespace SORREL {

namespace {

/* the longest click file taken; what is past it is left out */
constexpr double max_click_seconds = 10.0;

/* the first channel of a sound file, or nothing when it is no regular
 * file (a FIFO would never end) or cannot be read as sound */
std::vector<Sample>
read_click_file (std::string const& path)
{
	// An empty result stands for the built-in click. An empty path gives it silently, the other
	// failures with a warning.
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
		// There is no handle after a failed open, so the null argument asks for the library's last
		// open error.
		Kiln::warning << "The click sound \"" << path << "\" cannot be read (" << sf_strerror (nullptr)
			      << "): the built-in click plays instead" << endmsg;
		return got;
	}
	// At 44100 Hz the limit is 441000 frames, so a 30 s file of 1323000 is cut to that. The floor
	// of 1 keeps the limit above zero if the rate is not.
	const sf_count_t most = (sf_count_t) (max_click_seconds * std::max (1, info.samplerate));
	const sf_count_t frames = std::min<sf_count_t> (info.frames, most);
	if (info.channels > 0 && frames > 0) {
		std::vector<Sample> all ((size_t) (frames * info.channels));
		const sf_count_t n = sf_readf_float (f, all.data (), frames);
		// Sized by what was really read, which may be less than the header promised; a negative
		// count becomes none.
		got.resize ((size_t) std::max<sf_count_t> (0, n));
		for (size_t i = 0; i < got.size (); ++i) {
			// Frames are interleaved, so in a stereo file sample 2 of the first channel is all[4].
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

SessionPorts::SessionPorts (Session& s)
	: _session (s)
{
}

SessionPorts::~SessionPorts () {}

SessionPorts&
Session::ports ()
{
	return *_ports;
}

SessionPorts const&
Session::ports () const
{
	return *_ports;
}

void
SessionPorts::load_click_sounds ()
{
	std::vector<Sample> click = read_click_file (Config->get_click_sound ());
	std::vector<Sample> emphasis = read_click_file (Config->get_click_emphasis_sound ());
	{
		// The files are read before the lock is taken, so the process thread waits for no disk,
		// only for two swaps. The old sounds end up in the locals outside this block and are freed
		// after the lock is released.
		Kiln::TsanLock lm (_session._engine.process_lock ());
		_click_file.swap (click);
		_click_emphasis_file.swap (emphasis);
	}
}

std::vector<Sample>
SessionPorts::click_sound (bool emphasis) const
{
	Kiln::TsanLock lm (_session._engine.process_lock ());
	// The copy is made under the lock, so a later reload does not touch what the caller holds.
	return emphasis ? _click_emphasis_file : _click_file;
}

boost::shared_ptr<AsyncMidiPort>
SessionPorts::vkbd_output_port ()
{
	std::lock_guard<std::mutex> lm (_vkbd_lock);
	if (!_vkbd_port) {
		_vkbd_port = make_port<AsyncMidiPort> ("virtual-keyboard");
		// Stored only once the port is built: the release pairs with the acquire load in
		// Session::process(), which uses the port without this mutex. _vkbd_port keeps the bare
		// pointer valid.
		_rt_vkbd_port.store (_vkbd_port.get (), std::memory_order_release);
	}
	return _vkbd_port;
}

void
SessionPorts::setup_click_io ()
{
	_click_io.reset (new IO ("Click", IO::Output));
	// The port index is ignored, so each port fed this way plays the same click buffer.
	_click_io->set_port_feed (
		[this] (AudioPort& p, uint32_t) { p.set_buffer (_session._click->_click.data (), Route::max_block); });
	_click_io->ensure_ports (1);
	if (boost::shared_ptr<AudioPort> p = _click_io->audio (0)) {
		p->set_buffer (_session._click->_click.data (), Route::max_block);
	}
	auto follow = [this] () {
		bool connected = false;
		for (Port* p : _click_io->ports ()) {
			connected |= p->connected ();
		}
		// The click goes to the master only while none of its own ports has a connection; a single
		// connected port turns that off.
		_click_to_master.store (!connected);
	};
	// The names are ignored: any connection change in the engine makes follow() look at all the
	// click's ports afresh.
	_session._engine.PortConnectedOrDisconnected.connect_same_thread (
		_click_port_connection, [follow] (std::string const&, std::string const&, bool) { follow (); });
	// The signal tells of changes only, so the starting state is worked out here.
	follow ();
}

} // namespace SORREL
