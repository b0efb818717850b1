/* Timed playback streamed from disk: 64 stereo tracks, each with files of
 * its own (a 10 s 1 kHz tone imported per track, its region repeated
 * along the playlist), through their channel strips into the master,
 * rolled for the given seconds (default 60) on "JACK" (a private "jackd
 * -d dummy" at 48 kHz, 256 frames) and on "None (Dummy)" with the same
 * settings. Prints the DSP load (process time per period, mean and peak
 * of 10 readings a second), the xruns, the disk underruns and the
 * process's peak memory. */
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>
#include <glibmm/fileutils.h>
#include <sndfile.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/disk_reader.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/sorrel.h"

using namespace SORREL;

namespace {

long
peak_rss_kb ()
{
	struct rusage ru;
	getrusage (RUSAGE_SELF, &ru);
	return ru.ru_maxrss;
}

void
write_tone (std::string const& path, int frames)
{
	SF_INFO info = {};
	info.samplerate = 48000;
	info.channels = 2;
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	std::vector<float> d (2 * 4800);
	for (int done = 0; done < frames; done += 4800) {
		for (int i = 0; i < 4800; ++i) {
			d[2 * i] = d[2 * i + 1] = 0.05f * (float) std::sin (2 * M_PI * 1000.0 * (done + i) / 48000.0);
		}
		sf_writef_float (sf, d.data (), std::min (4800, frames - done));
	}
	sf_close (sf);
}

int
run (AudioEngine& e, std::string const& backend, std::string const& dir, double seconds)
{
	boost::shared_ptr<AudioBackend> b = e.set_backend (backend, "playback-bench", "");
	if (!b) {
		fprintf (stderr, "no back end %s\n", backend.c_str ());
		return 1;
	}
	if (backend == "JACK") {
		b->set_driver ("Dummy");
	}
	e.set_sample_rate (48000);
	e.set_buffer_size (256);
	if (e.start ()) {
		fprintf (stderr, "%s does not start: %s\n", backend.c_str (), e.last_backend_error ().c_str ());
		return 1;
	}
	const std::string name = "bench-" + std::string (backend == "JACK" ? "jack" : "dummy");
	BusProfile bp;
	bp.master_out_channels = 2;
	Session* s = new Session (e, dir + "/" + name, name, &bp);
	e.set_session (s);
	const int frames = 10 * 48000;
	const std::string wav = dir + "/tone.wav";
	if (!Glib::file_test (wav, Glib::FILE_TEST_EXISTS)) {
		write_tone (wav, frames);
	}
	for (int t = 0; t < 64; ++t) {
		std::vector<boost::shared_ptr<AudioFileSource>> srcs = s->import_audio_file (wav);
		Region::SourceList sl (srcs.begin (), srcs.end ());
		boost::shared_ptr<AudioTrack> tr = s->new_audio_track (2, 2, nullptr, 1, "T").front ();
		for (samplepos_t at = 0; at < (samplepos_t) ((seconds + 1) * 48000); at += frames) {
			tr->playlist ()->add_region (AudioRegion::create (*s, sl, "tone"), at);
		}
	}
	std::atomic<int> underruns { 0 };
	Kiln::ScopedConnection uc;
	DiskReader::Underrun.connect_same_thread (uc, [&] { ++underruns; });
	e.reset_xruns ();
	s->request_locate (0, true);
	double sum = 0, peak = 0;
	int n = 0;
	const auto until = std::chrono::steady_clock::now () + std::chrono::duration<double> (seconds);
	while (std::chrono::steady_clock::now () < until) {
		std::this_thread::sleep_for (std::chrono::milliseconds (100));
		const double l = e.get_dsp_load ();
		sum += l;
		peak = std::max (peak, l);
		++n;
	}
	s->request_stop ();
	printf ("%-13s 64 stereo tracks from disk, 48 kHz, 256 frames, %.0f s: DSP load mean %.1f%% peak %.1f%%, xruns "
		"%u, disk underruns %d, peak memory %ld MB\n",
		backend.c_str (), seconds, n ? sum / n : 0.0, peak, e.xruns (), underruns.load (),
		peak_rss_kb () / 1024);
	e.remove_session ();
	delete s;
	e.stop ();
	return 0;
}

} // namespace

int
main (int argc, char** argv)
{
	const double seconds = argc > 1 ? atof (argv[1]) : 60.0;
	const std::string server = "playback-bench-" + std::to_string (getpid ());
	setenv ("JACK_DEFAULT_SERVER", server.c_str (), 1);
	setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
	char tmpl[] = "/tmp/playback-bench-XXXXXX";
	const char* dir = mkdtemp (tmpl);
	if (!dir || !SORREL::init (false, true, "", false)) {
		return 1;
	}
	AudioEngine* e = AudioEngine::create ();
	int rv = run (*e, "JACK", dir, seconds);
	rv |= run (*e, "None (Dummy)", dir, seconds);
	AudioEngine::destroy ();
	SORREL::cleanup ();
	const std::string rm = std::string ("rm -rf '") + dir + "'";
	if (system (rm.c_str ())) {
	}
	return rv;
}
