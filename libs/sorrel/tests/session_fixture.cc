/*
 * Gives engine tests their surroundings: temporary folders, a file size limit, tone files, signal
 * measures and an engine on the dummy back end. SetUp points the configuration folder into the
 * test's own temporary folder and starts the engine; make_session and load_session then put a
 * session on it, which the caller owns. A tone track gives such a session known material, and a
 * render from reset collects its output for rms and level_at to measure. TearDown destroys the
 * engine and restores the environment, so sessions must be gone by then.
 */
#include "session_fixture.h"

#include "sorrel/init.h"
#include "sorrel/process_pool.h"
#include "sorrel/session_routes.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <ftw.h>

#include <glibmm/fileutils.h>
#include <sndfile.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/bus_profile.h"
#include "sorrel/playlist.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/session_media.h"
#include "sorrel/session_render.h"
#include "sorrel/sorrel.h"

namespace SorrelTest {

namespace {
int
remove_entry (const char* path, const struct stat*, int, struct FTW*)
{
	::remove (path);
	return 0; // go on: remove whatever can be removed
}
} // namespace

TempDir::TempDir (std::string const& prefix)
{
	std::string tmpl = "/tmp/" + prefix + "-XXXXXX";
	std::vector<char> name (tmpl.begin (), tmpl.end ());
	name.push_back ('\0');
	if (!mkdtemp (name.data ())) {
		/* never fall back on a shared folder: the destructor empties it */
		throw std::runtime_error ("cannot make a temporary folder: " + std::string (strerror (errno)));
	}
	_path = name.data ();
}

// FTW_DEPTH brings a folder's contents before the folder, which must be empty to be removed;
// FTW_PHYS has a link itself removed and does not follow it out of the folder.
TempDir::~TempDir ()
{
	nftw (_path.c_str (), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

FileSizeLimit::FileSizeLimit (rlim_t bytes)
{
	getrlimit (RLIMIT_FSIZE, &_old);
	// Ignored before the limit drops, as the signal's default action would end the process at the
	// first write too far. Only the soft limit is lowered, so the destructor may raise it again.
	_handler = signal (SIGXFSZ, SIG_IGN);
	struct rlimit l = _old;
	l.rlim_cur = bytes;
	EXPECT_EQ (setrlimit (RLIMIT_FSIZE, &l), 0) << strerror (errno);
}

FileSizeLimit::~FileSizeLimit ()
{
	setrlimit (RLIMIT_FSIZE, &_old);
	signal (SIGXFSZ, _handler);
}

// A file that cannot be opened reads as an empty string.
std::string
read_file (std::string const& path)
{
	std::ifstream f (path, std::ios::binary);
	std::stringstream ss;
	ss << f.rdbuf ();
	return ss.str ();
}

void
write_file (std::string const& path, std::string const& content)
{
	std::ofstream f (path, std::ios::binary | std::ios::trunc);
	f << content;
}

void
write_tone (std::string const& path, int rate, int channels, double freq, double amplitude, int frames)
{
	SF_INFO info;
	memset (&info, 0, sizeof (info));
	info.samplerate = rate;
	info.channels = channels;
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	ASSERT_NE (sf, nullptr);
	std::vector<float> buf ((size_t) frames * channels);
	for (int i = 0; i < frames; ++i) {
		for (int c = 0; c < channels; ++c) {
			// Channels are interleaved and carry the same sample. At 1000 Hz and 48000 frames a
			// second a cycle is 48 frames, with the peak at i = 12.
			buf[(size_t) i * channels + c] = (float) (amplitude * sin (2.0 * M_PI * freq * i / rate));
		}
	}
	sf_writef_float (sf, buf.data (), frames);
	sf_close (sf);
}

int
Rendered::collect (SORREL::Sample const* const* ch, uint32_t n, SORREL::pframes_t nframes)
{
	if (chans.size () < n) {
		chans.resize (n);
	}
	for (uint32_t c = 0; c < n; ++c) {
		chans[c].insert (chans[c].end (), ch[c], ch[c] + nframes);
	}
	return 0;
}

std::shared_ptr<SORREL::PluginInfo>
lv2_plugin (std::string const& uri)
{
	SORREL::PluginManager::instance ().refresh ();
	for (auto const& p : SORREL::PluginManager::instance ().lv2_plugin_info ()) {
		if (p->unique_id == uri) {
			return p;
		}
	}
	return std::shared_ptr<SORREL::PluginInfo> ();
}

int
Messages::count (std::string const& what) const
{
	int n = 0;
	// The text is copied under the lock and searched after it, so a thread telling a message waits
	// only for the copy.
	std::unique_lock<std::mutex> lm (_lock);
	std::istringstream in (text);
	lm.unlock ();
	for (std::string line; std::getline (in, line);) {
		n += line.find (what) != std::string::npos ? 1 : 0;
	}
	return n;
}

double
rms (std::vector<float> const& v, size_t from, size_t to)
{
	double s = 0;
	to = std::min (to, v.size ());
	for (size_t i = from; i < to; ++i) {
		s += (double) v[i] * v[i];
	}
	return to > from ? sqrt (s / (double) (to - from)) : 0.0;
}

// Correlates with a cosine and a sine, so the phase does not matter. Over whole cycles of N
// samples a sine of 0.5 sums to N / 4 in im, and twice that over N is 0.5 again; a range that cuts
// a cycle is less exact.
double
level_at (std::vector<float> const& v, double freq, size_t from, size_t to)
{
	double re = 0.0, im = 0.0;
	to = std::min (to, v.size ());
	for (size_t i = from; i < to; ++i) {
		re += v[i] * std::cos (2.0 * M_PI * freq * (double) i / 48000.0);
		im += v[i] * std::sin (2.0 * M_PI * freq * (double) i / 48000.0);
	}
	return to > from ? 2.0 * std::sqrt (re * re + im * im) / (double) (to - from) : 0.0;
}

void
SessionTest::SetUp ()
{
	if (const char* h = getenv ("XDG_CONFIG_HOME")) {
		saved_config_home = h;
		had_config_home = true;
	}
	setenv ("XDG_CONFIG_HOME", tmp.file ("config").c_str (), 1);
	ASSERT_TRUE (SORREL::init (false, true, "", false));
	/* every case with the workers, however little work it has */
	SORREL::ProcessPool::set_spread_always (true);
	engine = SORREL::AudioEngine::create ();
	ASSERT_TRUE (engine->set_backend ("None (Dummy)", "Unit-Test", ""));
	ASSERT_EQ (engine->set_sample_rate (rate), 0);
	ASSERT_EQ (engine->set_buffer_size (block), 0);
	ASSERT_EQ (engine->start (), 0);
}

void
SessionTest::TearDown ()
{
	// SetUp may have failed before the engine was made, and TearDown runs even then.
	if (engine) {
		engine->stop ();
		SORREL::AudioEngine::destroy ();
		engine = nullptr;
	}
	SORREL::cleanup ();
	SORREL::ProcessPool::set_spread_always (false);
	/* tmp goes with the test: later tests must not make folders in it */
	if (had_config_home) {
		setenv ("XDG_CONFIG_HOME", saved_config_home.c_str (), 1);
	} else {
		unsetenv ("XDG_CONFIG_HOME");
	}
}

std::unique_ptr<SORREL::Session>
SessionTest::make_session (std::string const& name, uint32_t master_channels)
{
	SORREL::BusProfile bp;
	bp.master_out_channels = master_channels;
	std::unique_ptr<SORREL::Session> s (new SORREL::Session (*engine, folder (name), name, &bp));
	engine->set_session (s.get ());
	return s;
}

std::unique_ptr<SORREL::Session>
SessionTest::load_session (std::string const& name)
{
	std::unique_ptr<SORREL::Session> s (new SORREL::Session (*engine, folder (name), name));
	engine->set_session (s.get ());
	return s;
}

boost::shared_ptr<SORREL::AudioTrack>
SessionTest::add_tone_track (SORREL::Session& s, int channels, double amplitude, int frames, std::string const& name,
			     double freq)
{
	// The source file is named after the track, so a second track of the same name writes over the
	// first one's file.
	const std::string wav = tmp.file (name + "-src.wav");
	write_tone (wav, rate, channels, freq, amplitude, frames);
	std::vector<boost::shared_ptr<SORREL::AudioFileSource>> srcs = s.media ().import_audio_file (wav);
	SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
	boost::shared_ptr<SORREL::AudioRegion> r = SORREL::AudioRegion::create (s, sl, name);
	std::list<boost::shared_ptr<SORREL::AudioTrack>> tl =
		s.routes ().new_audio_track (channels, 2, nullptr, 1, name);
	EXPECT_EQ (tl.size (), 1u);
	if (tl.empty ()) {
		return boost::shared_ptr<SORREL::AudioTrack> ();
	}
	tl.front ()->playlist ()->add_region (r, 0);
	return tl.front ();
}

Rendered
SessionTest::render_from_reset (SORREL::Session& s, SORREL::samplecnt_t frames)
{
	Rendered out;
	// The callbacks use the locals out and done by reference, so the function waits for done
	// before it returns; done is atomic because it may be set on another thread.
	std::atomic<bool> done { false };
	EXPECT_EQ (0, s.renderer ().start_render_from_reset (
			      0, frames,
			      [&] (SORREL::Sample const* const* ch, uint32_t n, SORREL::pframes_t nf,
				   SORREL::samplepos_t) { return out.collect (ch, n, nf); },
			      [&] (bool) { done = true; }));
	EXPECT_TRUE (eventually ([&] () { return done.load (); }));
	return out;
}

} // namespace SorrelTest
