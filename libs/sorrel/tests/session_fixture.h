/* Test fixtures of the engine: a temporary folder, the engine on the dummy
 * back end, sessions in that folder, tone files and a render collector. */
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <kiln/error.h>
#include <kiln/receiver.h>

#include "sorrel/audioengine.h"
#include "sorrel/plugin.h"
#include "sorrel/processor.h"
#include "sorrel/session.h"
#include "sorrel/session_render.h"

namespace SORREL {
struct PluginInfo;
}

namespace SorrelTest {

/* A new folder under /tmp, removed with everything in it when the object
 * goes (also when the test failed an assertion). */
class TempDir
{
public:
	explicit TempDir (std::string const& prefix = "sorrel-test");
	~TempDir ();
	std::string const& path () const { return _path; }
	std::string file (std::string const& name) const { return _path + "/" + name; }

private:
	std::string _path;
};

std::string read_file (std::string const& path);
void write_file (std::string const& path, std::string const& content);

/* A mono or stereo sine file at the given rate (amplitude per channel). */
void write_tone (std::string const& path, int rate, int channels, double freq, double amplitude, int frames);

/* A full disk for this process: no file grows past bytes while it lives
 * (a write there fails with EFBIG; SIGXFSZ is ignored meanwhile). */
class FileSizeLimit
{
public:
	explicit FileSizeLimit (rlim_t bytes);
	~FileSizeLimit ();
	FileSizeLimit (FileSizeLimit const&) = delete;
	FileSizeLimit& operator= (FileSizeLimit const&) = delete;

private:
	struct rlimit _old;
	void (*_handler) (int);
};

/* The warnings and errors told while it lives, one line each; the
 * engine's notifier thread may tell them while a test counts. */
class Messages : public Receiver
{
public:
	Messages ()
	{
		listen_to (Kiln::warning);
		listen_to (Kiln::error);
	}
	~Messages () override { hangup (); }
	std::string text;
	/* how many lines hold the text */
	int count (std::string const& what) const;

protected:
	void receive (Transmitter::Channel, char const* msg) override
	{
		std::lock_guard<std::mutex> lm (_lock);
		text += std::string (msg) + "\n";
	}

private:
	mutable std::mutex _lock;
};

/* Master output of a render, one vector per channel. */
struct Rendered {
	std::vector<std::vector<float>> chans;
	int collect (SORREL::Sample const* const* ch, uint32_t n, SORREL::pframes_t nframes);
};

double rms (std::vector<float> const& v, size_t from, size_t to);
/* the amplitude of one frequency over [from, to) of a signal at 48 kHz */
double level_at (std::vector<float> const& v, double freq, size_t from, size_t to);

/* The LV2 plug-in of that URI found by a fresh scan, or null. */
std::shared_ptr<SORREL::PluginInfo> lv2_plugin (std::string const& uri);

/* A processor that keeps the first channel of what it runs on, up to
 * its capacity (the process thread's until full(), the test's after).
 * Rendered only, it keeps a render's blocks and none of the engine's
 * cycles that run until the render takes over. */
class Tap : public SORREL::Processor
{
public:
	Tap (SORREL::Session& s, size_t capacity, bool rendered_only = false)
		: Processor (s, "tap")
		, _got (capacity)
		, _rendered_only (rendered_only)
	{
	}
	void run (SORREL::BufferSet& bufs, SORREL::samplepos_t, SORREL::pframes_t n) noexcept override
	{
		if (_rendered_only && !_session.session ().renderer ().rendering ()) {
			return;
		}
		/* acquire: what the test read before its clear () is done with */
		size_t k = _n.load (std::memory_order_acquire);
		for (SORREL::pframes_t i = 0; i < n && k < _got.size (); ++i) {
			_got[k++] = bufs.channel (0)[i];
		}
		_n.store (k, std::memory_order_release);
	}
	bool full () const { return _n.load (std::memory_order_acquire) == _got.size (); }
	/* what it kept; while the engine runs, only once full () */
	std::vector<float> got () const
	{
		return std::vector<float> (_got.begin (), _got.begin () + _n.load (std::memory_order_acquire));
	}
	/* between cycles the test runs itself */
	void clear () { _n.store (0); }

private:
	std::vector<float> _got;
	std::atomic<size_t> _n { 0 };
	const bool _rendered_only;
};

/* waits (without a deadline on the result) until cond holds; gives up
 * after a long time so a broken engine fails instead of hanging */
template <class F>
bool
eventually (F cond)
{
	for (int i = 0; i < 30000; ++i) {
		if (cond ()) {
			return true;
		}
		std::this_thread::sleep_for (std::chrono::milliseconds (1));
	}
	return false;
}

class SessionTest : public ::testing::Test
{
protected:
	void SetUp () override;
	void TearDown () override;

	/* A new (or existing) session in the temporary folder. */
	std::unique_ptr<SORREL::Session> make_session (std::string const& name, uint32_t master_channels = 2);
	std::unique_ptr<SORREL::Session> load_session (std::string const& name);
	std::string folder (std::string const& name) const { return tmp.file (name); }

	/* A track with one region of a tone over the whole file. */
	boost::shared_ptr<SORREL::AudioTrack> add_tone_track (SORREL::Session&, int channels, double amplitude,
							      int frames, std::string const& name = "Tone",
							      double freq = 1000.0);
	/* The master output of [0, frames), rendered from reset strips. */
	Rendered render_from_reset (SORREL::Session&, SORREL::samplecnt_t frames);

	TempDir tmp;
	SORREL::AudioEngine* engine = nullptr;
	/* the configuration folder before this test pointed it into tmp */
	std::string saved_config_home;
	bool had_config_home = false;
	static const int rate = 48000;
	static const int block = 256;
};

} // namespace SorrelTest
