/* The GUI's cost of one super-rapid tick: 64 strips of stereo level
 * meters (300 pixels tall) in a window, each tick every strip's
 * update_meters after its engine meter took a new 40 ms block, then the
 * toolkit's redraw of what changed, waited for until the X server has
 * drawn it; the same for 64 gain meter columns (fader, gain entry, peak
 * display, scales and the level meter) as the mixer strips pack them.
 * The engine's part (feeding the meters) is not timed. Needs a display
 * (xvfb-run). */
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include <gtkmm.h>

#include "config/ui_configuration.h"
#include "guikit/gtk_ui.h"
#include "sorrel/meter.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "strip/gain_meter.h"
#include "strip/level_meter.h"

#include "bench_session.h"

using namespace SORREL;

namespace {

struct BenchUI : public Guikit::UI {
	BenchUI ()
		: Guikit::UI ("MartenZeta", "gui", 0, 0)
	{
	}
	int starting () { return 0; }
};

int const strips = 64;
int const block = 1920; // 40 ms at 48 kHz

/* the bars of a strip: a level meter alone, or a gain meter column */
struct Console {
	std::vector<std::unique_ptr<PeakMeter>> meters;
	std::vector<std::unique_ptr<LevelMeterHBox>> lms;
	std::vector<std::unique_ptr<GainMeter>> gms;
	Gtk::Window win;
	Gtk::HBox box;
	std::vector<Sample> l, r;
	long tick = 0;

	/* busses: the routes the gain meters show (their own meters are the
	 * engine's; the columns read the bench's) */
	Console (Session& s, RouteList const* busses)
		: box (false, 2)
		, l (block)
		, r (block)
	{
		RouteList::const_iterator b = busses ? busses->begin () : RouteList::const_iterator ();
		for (int i = 0; i < strips; ++i) {
			meters.emplace_back (new PeakMeter (s, "bench", 2));
			meters.back ()->configure (ChanCount (DataType::AUDIO, 2));
			if (busses) {
				boost::shared_ptr<PeakMeter> pm (meters.back ().get (), [] (PeakMeter*) {});
				gms.emplace_back (new GainMeter (&s, 300));
				gms.back ()->set_controls (*b, pm, (*b)->gain_control ());
				gms.back ()->setup_meters (300);
				box.pack_start (*gms.back (), false, false);
				++b;
			} else {
				lms.emplace_back (new LevelMeterHBox (&s));
				lms.back ()->set_meter (meters.back ().get ());
				lms.back ()->setup_meters (300, 6, 2);
				box.pack_start (*lms.back (), false, false);
			}
		}
		win.add (box);
		win.show_all ();
		while (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration (false);
		}
	}

	/* the engine's part: a block per meter at a level that moves */
	void feed ()
	{
		++tick;
		for (int i = 0; i < strips; ++i) {
			float const a = 0.5f * (1.f + sinf (0.3f * (float) tick + (float) i));
			for (int n = 0; n < block; ++n) {
				float const s = sinf ((float) n * 0.13f);
				l[n] = a * s;
				r[n] = 0.7f * a * s;
			}
			Sample* p[2] = { l.data (), r.data () };
			BufferSet bs;
			bs.set (p, 2, block);
			meters[i]->run (bs, tick * block, block);
		}
	}

	/* the GUI's part */
	void update (bool draw)
	{
		for (auto& m : lms) {
			m->update_meters ();
		}
		for (auto& g : gms) {
			g->update_meters ();
		}
		if (draw) {
			gdk_window_process_all_updates ();
			gdk_display_sync (gdk_display_get_default ());
		}
	}
};

BenchSession* bench_session = nullptr;

void
BM_SuperRapidTick (benchmark::State& state)
{
	BenchSession& s = *bench_session;
	SORREL::Config->set_meter_falloff (13.3f);
	Console c (*s.session, 0);
	for (auto _ : state) {
		state.PauseTiming ();
		c.feed ();
		state.ResumeTiming ();
		c.update (state.range (0));
	}
	if (!state.range (0)) {
		/* what was asked to be drawn is drawn, untimed */
		c.update (true);
	}
	state.counters["strips"] = strips;
}

} // namespace

void
BM_GainMeterTick (benchmark::State& state)
{
	BenchSession& s = *bench_session;
	SORREL::Config->set_meter_falloff (13.3f);
	static RouteList busses = s.session->routes ().new_audio_route (2, 2, nullptr, strips, "Bus");
	if ((int) busses.size () != strips) {
		state.SkipWithError ("no busses");
		return;
	}
	Console c (*s.session, &busses);
	for (auto _ : state) {
		state.PauseTiming ();
		c.feed ();
		state.ResumeTiming ();
		c.update (state.range (0));
	}
	if (!state.range (0)) {
		c.update (true);
	}
	state.counters["strips"] = strips;
}

/* draw 0: update_meters alone (what the strips ask for), 1: and the redraw */
BENCHMARK (BM_SuperRapidTick)->ArgName ("draw")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->MinTime (3.0);
BENCHMARK (BM_GainMeterTick)->ArgName ("draw")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->MinTime (3.0);

int
main (int argc, char** argv)
{
	Gtk::Main kit (argc, argv);
	if (char const* res = getenv ("MZ_RESOURCES")) {
		setenv ("SORREL_DATA_PATH", res, 1);
		setenv ("SORREL_CONFIG_PATH", res, 1);
	}
	BenchUI ui;
	/* first: it points the configuration folder into its own */
	BenchSession s;
	bench_session = &s;
	UIConfiguration::instance ().load_state ();
	benchmark::Initialize (&argc, argv);
	benchmark::RunSpecifiedBenchmarks ();
	return 0;
}
