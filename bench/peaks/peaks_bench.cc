/* Peak files: how long the engine takes to make one of a long file,
 * against `sox FILE -n stat` reading and measuring the same file, as a
 * ratio (below 1: faster than sox); then the waveform item: drawing one
 * tile from the peak file, and showing a screenful of drawn tiles. */

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <sndfile.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audioengine.h"
#include "sorrel/bus_profile.h"
#include "sorrel/init.h"
#include "sorrel/session.h"
#include "sorrel/sorrel.h"
#include "sorrel/source_factory.h"

#include "tableau/canvas.h"

#include "peakdraw/wave_view.h"
#include "peakdraw/wave_view_cache.h"

using namespace SORREL;
using Clock = std::chrono::steady_clock;

namespace {

double
seconds_since (Clock::time_point t)
{
	return std::chrono::duration<double> (Clock::now () - t).count ();
}

/* best of three */
template <class F>
double
best (F f)
{
	// Starts above any real duration, so the first run replaces it. The smallest of the three is
	// kept because disturbance from the rest of the machine can only lengthen a run.
	double b = 1e30;
	for (int i = 0; i < 3; ++i) {
		const Clock::time_point t = Clock::now ();
		f ();
		b = std::min (b, seconds_since (t));
	}
	return b;
}

bool
write_wav (std::string const& path, long frames)
{
	SF_INFO info;
	memset (&info, 0, sizeof (info));
	info.samplerate = 48000;
	info.channels = 1;
	info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	if (!sf) {
		return false;
	}
	std::vector<float> buf (48000);
	// A fixed seed and unsigned arithmetic that wraps at 32 bits give the same noise, and so the
	// same file, on each run.
	uint32_t noise = 1;
	for (long done = 0; done < frames; done += (long) buf.size ()) {
		for (size_t i = 0; i < buf.size (); ++i) {
			noise = noise * 1664525u + 1013904223u;
			const double t = (double) (done + (long) i) / 48000.0;
			// The upper 24 bits of the noise over 2^24 lie in 0 to 1, so the noise adds at most
			// 0.05 either way. With the swelling 220 Hz tone at 0.6 the sum stays within 0.65,
			// clear of clipping.
			buf[i] = (float) (0.6 * sin (2 * M_PI * 220 * t) * (0.5 + 0.5 * sin (t)) +
					  0.1 * ((double) (noise >> 8) / 16777216.0 - 0.5));
		}
		// The last block is cut to what is left: 100000 frames are written as 48000, 48000 and
		// 4000.
		sf_writef_float (sf, buf.data (), std::min<long> ((long) buf.size (), frames - done));
	}
	sf_close (sf);
	return true;
}

bool
run_sox (std::string const& path)
{
	const pid_t pid = fork ();
	if (pid == 0) {
		/* stat writes its report on stderr */
		freopen ("/dev/null", "w", stderr);
		// Returns only if sox could not be started. The child then leaves through _exit, which
		// does not flush the stdio buffers copied from the parent, and the 127 makes run_sox
		// return false.
		execlp ("sox", "sox", path.c_str (), "-n", "stat", (char*) nullptr);
		_exit (127);
	}
	int st = 0;
	waitpid (pid, &st, 0);
	return WIFEXITED (st) && WEXITSTATUS (st) == 0;
}

// A canvas without a window: requests to redraw are dropped, and main calls render itself when it
// wants a picture.
struct OffscreenCanvas : public SorrelCanvas::Canvas {
	void request_redraw (SorrelCanvas::Rect const&) override {}
};

} // namespace

int
main (int argc, char** argv)
{
	const double minutes = argc > 1 ? atof (argv[1]) : 10.0;
	const long frames = (long) (minutes * 60 * 48000);
	// A writable array, since mkdtemp replaces the X's in place.
	char tmpl[] = "/tmp/peaks-bench-XXXXXX";
	if (!mkdtemp (tmpl)) {
		perror ("mkdtemp");
		return 1;
	}
	const std::string dir = tmpl;
	// Has to come before SORREL::init, so that a lookup of the variable from there on finds the
	// temporary folder instead of the user's.
	setenv ("XDG_CONFIG_HOME", (dir + "/config").c_str (), 1);
	const std::string wav = dir + "/long.wav";
	if (!write_wav (wav, frames)) {
		fprintf (stderr, "cannot write %s\n", wav.c_str ());
		return 1;
	}
	SORREL::init (false, true, "", false);
	AudioEngine* engine = AudioEngine::create ();
	engine->set_backend ("None (Dummy)", "", "");
	engine->set_sample_rate (48000);
	engine->start ();
	int rc = 0;
	{
		// This scope ends the session before the engine below is stopped and destroyed.
		BusProfile bp;
		bp.master_out_channels = 2;
		std::unique_ptr<Session> s (new Session (*engine, dir + "/bench", "bench", &bp));
		boost::shared_ptr<AudioFileSource> src (new AudioFileSource (*s, wav));
		AudioSource::_build_peakfiles = true;
		AudioSource::_build_missing_peakfiles = true;

		const double build = best ([&] {
			// Without the unlink, the second and third runs would find the first one's file, and
			// best would report the time of a reuse.
			g_unlink (src->peak_path ().c_str ());
			SourceFactory::setup_peakfile (src, false);
		});
		// Relies on the peak file that the last build run left in place.
		const double check = best ([&] { SourceFactory::setup_peakfile (src, false); });
		bool sox_ok = true;
		// run_sox stands first so that it runs all three times; one failure is enough to leave
		// sox_ok false.
		const double sox = best ([&] { sox_ok = run_sox (wav) && sox_ok; });
		// Two bytes a frame, header left out: 10 minutes are 28800000 frames, or 54.9 MB.
		printf ("audio file: %.1f minutes, mono 16-bit 48 kHz (%.1f MB)\n", minutes, frames * 2 / 1048576.0);
		printf ("peak file made:            %8.3f s\n", build);
		printf ("peak file checked (reuse): %8.3f s\n", check);
		if (sox_ok) {
			printf ("sox FILE -n stat:          %8.3f s\n", sox);
			printf ("ratio peak file / sox:     %8.3f\n", build / sox);
		} else {
			printf ("sox FILE -n stat: failed (is sox installed?)\n");
			rc = 1;
		}

		/* the waveform item: tiles of 256 pixels, 100 high, at 1024
		 * samples a pixel (from the peak file) */
		boost::shared_ptr<AudioRegion> region = AudioRegion::create (*s, Region::SourceList { src }, "long");
		const int tiles = 200;
		const Clock::time_point t0 = Clock::now ();
		for (int i = 0; i < tiles; ++i) {
			SorrelWaveView::WaveTileKey k;
			k.source = src->id ().to_s ();
			// Tiles lie end to end, each 256 * 1024 = 262144 samples long: tile 1 runs from 262144
			// to 524288.
			k.start = (int64_t) i * 256 * 1024;
			k.end = k.start + 256 * 1024;
			k.spp = 1024;
			k.height = 100;
			SorrelWaveView::WaveTile t (k);
			SorrelWaveView::WaveViewCache::draw (t, *src);
		}
		printf ("one tile drawn (256x100, 1024 samples a pixel): %8.3f ms\n",
			seconds_since (t0) * 1000 / tiles);

		OffscreenCanvas canvas;
		std::vector<SorrelWaveView::WaveView*> views;
		for (int i = 0; i < 16; ++i) {
			SorrelWaveView::WaveView* v = new SorrelWaveView::WaveView (canvas.root (), region);
			// Sixteen views 64 high fill the 1024 rows of the image below without overlapping.
			v->set_position (SorrelCanvas::Duple (0, i * 64));
			v->set_height (64);
			v->set_samples_per_pixel (1024);
			v->set_fill_color (0x4060a0ff);
			v->set_outline_color (0x203060ff);
			views.push_back (v);
		}
		Cairo::RefPtr<Cairo::ImageSurface> img = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, 1920, 1024);
		Cairo::RefPtr<Cairo::Context> ctx = Cairo::Context::create (img);
		const SorrelCanvas::Rect all (0, 0, 1920, 1024);
		const Clock::time_point t1 = Clock::now ();
		// Renders again and again until no view has a tile pending, so the time covers the drawing
		// of the tiles and the passes made while waiting.
		for (;;) {
			canvas.root ()->prepare_for_render (all);
			canvas.render (all, ctx);
			bool pending = false;
			for (auto* v : views) {
				pending = pending || v->tiles_pending ();
			}
			if (!pending) {
				break;
			}
			// No main loop runs here, so work queued on the default context is dispatched by hand.
			// iteration (false) does not block and returns false once nothing is ready.
			while (Glib::MainContext::get_default ()->iteration (false)) {
			}
			// Yields the processor between passes; the measured time can include this pause of at
			// least 0.2 ms per extra pass.
			g_usleep (200);
		}
		printf ("16 views of 1920 pixels, first showing (tiles drawn): %8.3f ms\n", seconds_since (t1) * 1000);
		const int frames_shown = 50;
		const Clock::time_point t2 = Clock::now ();
		for (int i = 0; i < frames_shown; ++i) {
			// No tile is pending any more, so this times render alone, without prepare_for_render,
			// averaged over the 50 passes.
			canvas.render (all, ctx);
		}
		printf ("16 views of 1920 pixels, shown again (cached):    %8.3f ms\n",
			seconds_since (t2) * 1000 / frames_shown);
		// Taken down from user to used: the canvas items, the region they show, the source under
		// it, then the session as the scope closes.
		canvas.root ()->clear (true);
		region.reset ();
		src.reset ();
	}
	engine->stop ();
	AudioEngine::destroy ();
	std::string cmd = "rm -rf '" + dir + "'";
	// A failed removal is only reported; the exit status still tells whether sox ran.
	if (system (cmd.c_str ())) {
		fprintf (stderr, "could not remove %s\n", dir.c_str ());
	}
	return rc;
}
