/* The editor's lane area at 1600x1000 with 64 lanes holding 10,000 audio
 * regions, each a frame and its waveform from a peak file, drawn into an
 * image: the frame drawn for the first time (tiles being made off the GUI
 * thread, waited for), drawn again from the tile cache, and a horizontal
 * scroll by one screen, first showing and settled. Timings are the best
 * of several runs, in milliseconds a frame; then a region dragged across
 * the lanes, a frame for each step.
 *
 * With --png DIR the regions vary as the editor shows them (selected and
 * dragged colours, clipping gain, gradient frames, a gain line, shifted
 * waveforms) and the cached, the scrolled and the last drag frame are
 * written to DIR, to compare the pixels of two builds. */

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <time.h>
#include <vector>

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <glib.h>
#include <glibmm/main.h>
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
#include "tableau/poly_line.h"
#include "tableau/rectangle.h"
#include "tableau/scroll_group.h"

#include "peakdraw/wave_view.h"

using namespace SORREL;
using namespace SorrelCanvas;
using Clock = std::chrono::steady_clock;

namespace {

int const W = 1600;
int const H = 1000;
int const lanes = 64;
int const regions = 10000;
/* a screen shows 16 regions of a lane */
double const spp = 256;
samplecnt_t const region_length = 20000;
samplecnt_t const region_step = 25600;

double
ms_since (Clock::time_point t)
{
	return std::chrono::duration<double, std::milli> (Clock::now () - t).count ();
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
	std::vector<float> buf ((size_t) frames);
	for (long i = 0; i < frames; ++i) {
		const double t = (double) i / 48000.0;
		buf[i] = (float) (0.7 * sin (2 * M_PI * 110 * t) * (0.5 + 0.5 * sin (3 * t)));
	}
	sf_writef_float (sf, buf.data (), frames);
	sf_close (sf);
	return true;
}

struct FrameCanvas : public Canvas {
	void request_redraw (Rect const&) override {}
	Rect visible_area () const override { return Rect (0, 0, W, H); }
};

struct Frame {
	FrameCanvas c;
	ScrollGroup* hv;
	std::vector<SorrelWaveView::WaveView*> waves;
	Cairo::RefPtr<Cairo::ImageSurface> s;
	Cairo::RefPtr<Cairo::Context> ctx;

	Frame ()
		: s (Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, W, H))
		, ctx (Cairo::Context::create (s))
	{
		c.set_background_color (0x191919ff);
		hv = new ScrollGroup (c.root (), ScrollGroup::ScrollSensitivity (3));
		c.add_scroller (*hv);
	}

	void render ()
	{
		Rect const all (0, 0, W, H);
		c.root ()->prepare_for_render (all);
		c.render (all, ctx);
		s->flush ();
	}

	bool pending () const
	{
		for (auto* v : waves) {
			if (v->tiles_pending ()) {
				return true;
			}
		}
		return false;
	}

	/* frames drawn until every visible waveform has its tiles */
	double settle ()
	{
		const Clock::time_point t = Clock::now ();
		for (;;) {
			render ();
			if (!pending ()) {
				break;
			}
			while (Glib::MainContext::get_default ()->iteration (false)) {
			}
			g_usleep (200);
		}
		return ms_since (t);
	}

	double timed (int n)
	{
		double best = 1e30;
		for (int i = 0; i < n; ++i) {
			const Clock::time_point t = Clock::now ();
			const double c = cpu_ms ();
			render ();
			best = std::min (best, ms_since (t));
			best_cpu = std::min (best_cpu, cpu_ms () - c);
		}
		return best;
	}

	/* this thread's processor time: on a loaded machine the wall time
	 * also counts the waits for a processor */
	static double cpu_ms ()
	{
		struct timespec ts;
		clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
		return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
	}
	/* the least processor time of a timed frame */
	double best_cpu = 1e30;
};

/* the looks of the frames written for comparison, region by region */
void
vary (int i, AudioRegion& r, Rectangle& frame, SorrelWaveView::WaveView& v, Container& g, double h)
{
	if (i % 5 == 0) {
		Rectangle::StopList stops;
		stops.push_back (std::make_pair (0.0, 0x3a5a7aff));
		stops.push_back (std::make_pair (1.0, 0x22364aff));
		frame.set_gradient (stops, true);
	}
	if (i % 7 == 0) {
		/* selected: translucent waveform colours */
		v.set_fill_color (0x9fb3ccc0);
		v.set_outline_color (0xe0e8f0c0);
	}
	if (i % 11 == 0) {
		r.set_scale_amplitude (2.f);
		v.set_clip_color (0xff3030ff);
	}
	if (i % 13 == 0) {
		v.set_start_shift (1.0);
		v.set_zero_color (0x80808080);
	}
	if (i % 17 == 0) {
		v.set_start_shift (0.5);
	}
	if (i % 19 == 0) {
		v.set_shape (SorrelWaveView::WaveView::Rectified);
	}
	if (i % 3 == 0) {
		PolyLine* gain = new PolyLine (&g);
		gain->set_outline_color (0x00ff00ff);
		gain->set (Points { Duple (0, h * 0.2), Duple (20, h * 0.7), Duple (60, h * 0.4) });
	}
}

bool
write_png (Cairo::RefPtr<Cairo::ImageSurface> const& s, std::string const& dir, char const* name)
{
	try {
		s->write_to_png (dir + "/" + name);
	} catch (std::exception const& e) {
		fprintf (stderr, "cannot write %s/%s: %s\n", dir.c_str (), name, e.what ());
		return false;
	}
	return true;
}

} // namespace

int
main (int argc, char** argv)
{
	std::string png_dir;
	if (argc == 3 && std::string (argv[1]) == "--png") {
		png_dir = argv[2];
	} else if (argc != 1) {
		fprintf (stderr, "usage: %s [--png DIR]\n", argv[0]);
		return 2;
	}
	bool written = true;
	char tmpl[] = "/tmp/canvas-lanes-bench-XXXXXX";
	if (!mkdtemp (tmpl)) {
		perror ("mkdtemp");
		return 1;
	}
	const std::string dir = tmpl;
	setenv ("XDG_CONFIG_HOME", (dir + "/config").c_str (), 1);
	const std::string wav = dir + "/tone.wav";
	if (!write_wav (wav, 48000 * 30)) {
		fprintf (stderr, "cannot write %s\n", wav.c_str ());
		return 1;
	}
	SORREL::init (false, true, "", false);
	AudioEngine* engine = AudioEngine::create ();
	engine->set_backend ("None (Dummy)", "", "");
	engine->set_sample_rate (48000);
	engine->start ();
	{
		BusProfile bp;
		bp.master_out_channels = 2;
		std::unique_ptr<Session> s (new Session (*engine, dir + "/bench", "bench", &bp));
		boost::shared_ptr<AudioFileSource> src (new AudioFileSource (*s, wav));
		AudioSource::_build_peakfiles = true;
		AudioSource::_build_missing_peakfiles = true;
		SourceFactory::setup_peakfile (src, false);

		Frame f;
		/* whole pixels, as the editor lays lanes out */
		const double lane_h = std::floor ((double) H / lanes);
		std::vector<boost::shared_ptr<AudioRegion>> kept;
		/* as the editor has them: a container per lane holding its
		 * regions' groups */
		std::vector<Container*> lane_groups;
		for (int l = 0; l < lanes; ++l) {
			lane_groups.push_back (new Container (f.hv));
			lane_groups.back ()->set_position (Duple (0, l * lane_h));
		}
		for (int i = 0; i < regions; ++i) {
			const int lane = i % lanes;
			const int n = i / lanes;
			/* each region from another part of the file */
			const samplepos_t start = (samplepos_t) (n % 60) * region_length;
			boost::shared_ptr<AudioRegion> r =
				AudioRegion::create (*s, Region::SourceList { src }, "r", start, region_length);
			kept.push_back (r);
			Container* g = new Container (lane_groups[lane]);
			g->set_position (Duple (n * region_step / spp, 0));
			Rectangle* frame = new Rectangle (g, Rect (0, 0, region_length / spp, lane_h - 1));
			frame->set_fill_color (0x3a5a7aff);
			frame->set_outline_color (0x000000ff);
			SorrelWaveView::WaveView* v = new SorrelWaveView::WaveView (g, r);
			v->set_height (lane_h - 1);
			v->set_samples_per_pixel (spp);
			v->set_fill_color (0x0f1a28ff);
			v->set_outline_color (0x0a0f18ff);
			v->set_show_zero_line (true);
			f.waves.push_back (v);
			if (!png_dir.empty ()) {
				vary (i, *r, *frame, *v, *g, lane_h - 1);
			}
		}

		const double first = f.settle ();
		const double cached = f.timed (20);
		if (!png_dir.empty ()) {
			written = write_png (f.s, png_dir, "cached.png") && written;
		}
		f.c.scroll_to (W, 0);
		const Clock::time_point t = Clock::now ();
		f.render ();
		const double scroll_first = ms_since (t);
		const double scroll_settle = f.settle ();
		const double scroll_cached = f.timed (20);
		if (!png_dir.empty ()) {
			written = write_png (f.s, png_dir, "scrolled.png") && written;
		}
		f.c.scroll_to (0, 0);
		const double back = f.timed (20);

		/* a region dragged as the editor drags it: lifted into a group over
		 * the lanes, 4 pixels right every frame and a lane down every 8 */
		Container* motion = new Container (f.hv);
		Container* dragged = dynamic_cast<Container*> (lane_groups[0]->items ().front ());
		dragged->reparent (motion);
		std::vector<double> drag_ms;
		for (int i = 1; i <= 64; ++i) {
			dragged->set_position (Duple (dragged->position ().x + 4, (i / 8) * lane_h));
			const Clock::time_point d = Clock::now ();
			f.render ();
			drag_ms.push_back (ms_since (d));
		}
		std::sort (drag_ms.begin (), drag_ms.end ());
		if (!png_dir.empty ()) {
			written = write_png (f.s, png_dir, "drag.png") && written;
		}

		printf ("%d lanes, %d regions with waveforms, %dx%d, %.0f samples a pixel\n", lanes, regions, W, H,
			spp);
		printf ("first frame, tiles made meanwhile:  %8.2f ms\n", first);
		printf ("frame again (tiles cached):         %8.2f ms\n", cached);
		printf ("scroll by one screen, first frame:  %8.2f ms (tiles then made: %.2f ms)\n", scroll_first,
			scroll_settle);
		printf ("scrolled frame again:               %8.2f ms\n", scroll_cached);
		printf ("scrolled back, frame:               %8.2f ms\n", back);
		printf ("dragging a region, frame (median):  %8.2f ms (slowest %.2f ms)\n",
			drag_ms[drag_ms.size () / 2], drag_ms.back ());
		printf ("cached frame, processor time (best): %7.2f ms\n", f.best_cpu);
		f.c.root ()->clear (true);
		f.waves.clear ();
		kept.clear ();
		src.reset ();
	}
	engine->stop ();
	AudioEngine::destroy ();
	std::string cmd = "rm -rf '" + dir + "'";
	if (system (cmd.c_str ())) {
		fprintf (stderr, "could not remove %s\n", dir.c_str ());
	}
	return written ? 0 : 1;
}
