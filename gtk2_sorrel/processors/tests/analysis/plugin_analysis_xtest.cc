/* The plug-in editor's response analysis on the strip library's bus tone
 * equaliser, a bell at 300 Hz whose gain is set in dB: the analysis
 * instance really runs it, so the boost or cut shows at its frequency in
 * the spectrum and moves the white curve on the screen; the live spectrum
 * of the track playing noise through it shows the same boost. A look-ahead
 * limiter's reported latency is left out of its response. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <regex>

#include <kiln/tsan_lock.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audioengine.h"
#include "sorrel/automation_control.h"
#include "sorrel/ladspa_plugin.h"
#include "sorrel/latent.h"
#include "sorrel/playlist.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/track.h"

#include "processors/generic_plugin_ui.h"
#include "processors/plug_ui_base.h"
#include "processors/plugin_eq_gui.h"
#include "processors/plugin_ui_window.h"
#include "processors/processor_box.h"
#include "tests/mixer_fixture.h"
#include "tests/pixels.h"
#include "tests/pointer.h"
#include "tests/wav_file.h"

using boost::shared_ptr;
using SORREL::PluginInsert;

class PluginAnalysisTest : public MixerFixture
{
protected:
	static void SetUpTestSuite ()
	{
		start_suite ("/tmp/mz-plugin-analysis-XXXXXX", 1);
		SORREL::Session* s = ui->session ();
		ASSERT_TRUE (s);
		/* white noise, the same every run */
		uint32_t seed = 1;
		write_wav (home + "/noise.wav", 8 * 48000, 1, [&seed] (int, int) {
			seed = seed * 1664525u + 1013904223u;
			return 0.25 * ((double) (seed >> 8) / (double) (1u << 24) - 0.5);
		});
		auto srcs = s->media ().import_audio_file (home + "/noise.wav");
		ASSERT_FALSE (srcs.empty ());
		SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
		for (auto const& r : *s->routes ().get_routes ()) {
			if (auto t = boost::dynamic_pointer_cast<SORREL::Track> (r)) {
				t->playlist ()->add_region (SORREL::AudioRegion::create (*s, sl, "noise"), 0);
			}
		}
		run_pending ();
	}

	void SetUp () override
	{
		ui->main_window_ref ().resize (1200, 900);
		ASSERT_NO_FATAL_FAILURE (show_mixer (1));
		shared_ptr<SORREL::Route> r = track ();
		ASSERT_TRUE (r);
		pi = strip_insert ("plugin_marten_eq");
		if (auto c = pi->control_by_name ("Enable")) {
			c->set_value (1.0);
		}
		ASSERT_EQ (0, r->add_processor (pi));
		ProcessorBox& box = strip (r->name ())->processors_box ();
		ASSERT_TRUE (run_until ([&] { return box.find_window_proxy (pi); }));
		box.generic_edit_processor (pi);
		ASSERT_TRUE (run_until ([&] {
			w = dynamic_cast<PluginUIWindow*> (box.get_processor_ui (pi));
			return w && w->get_mapped ();
		}));
		/* all of the area on the screen, where its pixels can be read */
		w->move (0, 0);
		w->editor ()->analysis_expander.set_expanded (true);
		eq = w->editor ()->eq_gui ();
		ASSERT_TRUE (eq);
		ASSERT_TRUE (eq->impulse_fft ());
		/* laid out: the view's axes have the area's size */
		ASSERT_TRUE (run_until ([&] {
			int const aw = eq->analysis_area ().get_allocation ().get_width ();
			return eq->analysis_area ().get_mapped () && eq->updating () && aw > 100 &&
			       eq->frequency_x (1.f) == (float) aw;
		}));
	}

	/* one of the strip library's processors, as a user's insert */
	shared_ptr<PluginInsert> strip_insert (std::string const& label) const
	{
		double const rate = (double) s->sample_rate ();
		/* the library's instances share tables a new one writes */
		Kiln::TsanLock pl (s->engine ().process_lock ());
		return shared_ptr<PluginInsert> (new PluginInsert (
			*s, label,
			[rate, label] () {
				return shared_ptr<SORREL::Plugin> (
					new SORREL::LadspaPlugin (SORREL::Route::strip_library (), label, rate));
			},
			track ()->n_channels ()));
	}

	void TearDown () override
	{
		if (pi) {
			track ()->remove_processor (pi, 0, true);
			run_pending ();
		}
	}

	shared_ptr<SORREL::Route> track () const
	{
		for (auto const& r : *s->routes ().get_routes ()) {
			if (boost::dynamic_pointer_cast<SORREL::Track> (r)) {
				return r;
			}
		}
		return shared_ptr<SORREL::Route> ();
	}

	/* the plug-in eases into a new gain over some thousand samples: enough
	 * runs for the spectrum to settle */
	void set_mid_gain (double dB)
	{
		pi->control_by_name ("Mid Gain")->set_value (dB);
		for (int i = 0; i < 12; ++i) {
			eq->run_impulse_analysis ();
		}
	}

	uint32_t bin_of (GTKSorrel::FFT const& f, float hz) const
	{
		return (uint32_t) lroundf (hz / (eq->sample_rate () / 2.f) * (float) f.bin_count ());
	}

	float level_at (float hz) const
	{
		GTKSorrel::FFT const& f = *eq->impulse_fft ();
		return 10.f * log10f (f.bin_power (bin_of (f, hz)));
	}

	/* output over input of the live spectrum around a frequency (a third
	 * of an octave: single bins of noise scatter) */
	float live_ratio_at (float hz) const
	{
		GTKSorrel::FFT const& in = *eq->signal_input_fft ();
		GTKSorrel::FFT const& out = *eq->signal_output_fft ();
		double pin = 0, pout = 0;
		for (uint32_t b = bin_of (in, hz / 1.12f); b <= bin_of (in, hz * 1.12f); ++b) {
			pin += in.bin_power (b);
			pout += out.bin_power (b);
		}
		return pin > 0 ? (float) (10.0 * log10 (pout / pin)) : -1000.f;
	}

	/* the area's pixels once the window has come to rest where it was
	 * moved and the area has drawn what changed */
	static Glib::RefPtr<Gdk::Pixbuf> settled_pixels (Gtk::Widget& area)
	{
		for (int i = 0; i < 10; ++i) {
			run_pending ();
			g_usleep (20000);
		}
		return grab_pixels (area);
	}

	/* the top of the white curve in pixel column x */
	static int curve_top (Glib::RefPtr<Gdk::Pixbuf> const& p, int x)
	{
		for (int y = 0; y < p->get_height (); ++y) {
			uint32_t const c = pixel_at (p, x, y);
			if ((c >> 16 & 0xff) > 0xe0 && (c >> 8 & 0xff) > 0xe0 && (c & 0xff) > 0xe0) {
				return y;
			}
		}
		return -1;
	}

	shared_ptr<PluginInsert> pi;
	PluginUIWindow* w = 0;
	PluginEqGui* eq = 0;
};

TEST_F (PluginAnalysisTest, BellShowsItsGainAtItsFrequency)
{
	for (double gain : { 6.0, -6.0, 0.0 }) {
		SCOPED_TRACE (gain);
		set_mid_gain (gain);
		EXPECT_NEAR (gain, level_at (300.f), 0.5);
		/* far from the bell and the shelves' corners the path is flat */
		EXPECT_NEAR (0.0, level_at (15000.f), 0.5);
	}
	/* the running insert keeps its own instance */
	EXPECT_NE (pi->plugin (), pi->get_impulse_analysis_plugin ());
}

/* The read-out under the pointer: Hz up to 999, two decimals of kHz up to
 * 9999 Hz and one above, the level in a signed field of six, the phase
 * while it is shown; 1 kHz lies at the middle of the width. */
TEST_F (PluginAnalysisTest, ReadOutTellsFrequencyLevelAndPhase)
{
	set_mid_gain (6.0);
	float const width = (float) eq->analysis_area ().get_allocation ().get_width ();
	float const nyquist = eq->sample_rate () / 2.f;
	EXPECT_NEAR (width / 2.f, eq->frequency_x (1000.f / nyquist), 0.01);
	struct Case {
		float x;
		bool phase;
		const char* pattern;
	};
	const Case cases[] = {
		{ 0.f, true, "^1Hz +[+-]0\\.0dB +[+-]0\\.0\u00b0$" },
		{ eq->frequency_x (300.f / nyquist), true,
		  "^(29[0-9]|30[0-9])Hz +[+][56]\\.[0-9]dB +[+-][0-9]+\\.[0-9]\u00b0$" },
		{ eq->frequency_x (300.f / nyquist), false, "^(29[0-9]|30[0-9])Hz +[+][56]\\.[0-9]dB$" },
		{ eq->frequency_x (5000.f / nyquist), true,
		  "^[45]\\.[0-9]{2}kHz +[+-]0\\.[0-9]dB +[+-][0-9]+\\.[0-9]\u00b0$" },
		{ eq->frequency_x (15000.f / nyquist), false, "^1[45]\\.[0-9]kHz +[+-]0\\.[0-9]dB$" },
		/* past the last bin: nothing to tell */
		{ width, true, "^$" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.x);
		eq->show_phase ().set_active (c.phase);
		eq->update_pointer_info (c.x);
		std::string const t = eq->pointer_info ().get_text ();
		EXPECT_TRUE (std::regex_match (t, std::regex (c.pattern))) << t;
	}
	eq->show_phase ().set_active (true);
}

/* The read-out and the dotted cursor follow the real pointer into the
 * area and go when it leaves. */
TEST_F (PluginAnalysisTest, PointerBringsTheReadOutAndTheCursor)
{
	set_mid_gain (6.0);
	Gtk::DrawingArea& area = eq->analysis_area ();
	pointer_to_corner ();
	ASSERT_TRUE (until ([&] { return eq->pointer_info ().get_text ().empty (); }));
	Glib::RefPtr<Gdk::Pixbuf> before = settled_pixels (area);
	int x, y;
	ASSERT_TRUE (centre_of (area, x, y));
	ASSERT_TRUE (move_pointer (x, y));
	ASSERT_TRUE (until ([&] { return eq->pointer_info ().get_text ().find ("dB") != std::string::npos; }));
	Glib::RefPtr<Gdk::Pixbuf> on = settled_pixels (area);
	int const w = area.get_allocation ().get_width (), h = area.get_allocation ().get_height ();
	/* the cursor's column, near 1 kHz in the middle */
	EXPECT_GT (differing_pixels (before, on, { w / 2 - 3, 0, w / 2 + 3, h }), h / 8);
	EXPECT_EQ (0, differing_pixels (before, on, { 0, 0, w / 2 - 3, h }));
	pointer_to_corner ();
	ASSERT_TRUE (until ([&] { return eq->pointer_info ().get_text ().empty (); }));
	/* the curve may still settle by a pixel or two: the cursor is gone */
	EXPECT_LT (differing_pixels (before, settled_pixels (area), { w / 2 - 3, 0, w / 2 + 3, h }), h / 32);
}

/* The grid of "-6dB .. +6dB": dashed lines at +-1 .. +-5 dB, none at the
 * edges (+-6); the phase curve and its scale go with "Show phase". */
TEST_F (PluginAnalysisTest, GridFollowsTheRangeAndThePhaseOption)
{
	pointer_to_corner ();
	set_mid_gain (9.0);
	Gtk::DrawingArea& area = eq->analysis_area ();
	int const w = area.get_allocation ().get_width (), h = area.get_allocation ().get_height ();
	auto red = [] (Glib::RefPtr<Gdk::Pixbuf> const& p) {
		int n = 0;
		for (int y = 0; y < p->get_height (); ++y) {
			for (int x = 0; x < p->get_width (); ++x) {
				uint32_t const c = pixel_at (p, x, y);
				n += (c >> 16 & 0xff) > 0xc0 && (c >> 8 & 0xff) < 0x80;
			}
		}
		return n;
	};
	Glib::RefPtr<Gdk::Pixbuf> const with_phase = settled_pixels (area);
	eq->show_phase ().set_active (false);
	Glib::RefPtr<Gdk::Pixbuf> const without = settled_pixels (area);
	EXPECT_GT (red (with_phase), 50);
	EXPECT_EQ (0, red (without));
	/* the degree labels at the right edge */
	EXPECT_GT (differing_pixels (with_phase, without, { w - 30, h / 4, w, h * 3 / 4 }), 20);

	set_mid_gain (0.0);
	eq->dB_range ().set_active (0);
	Glib::RefPtr<Gdk::Pixbuf> const p = settled_pixels (area);
	/* the part of a row right of the middle with no labels: the share of
	 * its columns lit within a pixel of the row */
	auto lit = [&] (float row) {
		int const r = (int) lroundf (row);
		int n = 0, all = 0;
		for (int x = w / 2 + 10; x < w - 10; ++x, ++all) {
			bool any = false;
			for (int y = std::max (0, r - 1); y <= std::min (h - 1, r + 1); ++y) {
				any = any || (pixel_at (p, x, y) & 0xffffff) > 0x101010;
			}
			n += any;
		}
		return (double) n / all;
	};
	for (int d = -5; d <= 5; ++d) {
		if (d == 0) {
			continue;
		}
		SCOPED_TRACE (d);
		double const share = lit ((1.f - (d + 6.f) / 12.f) * h);
		EXPECT_GT (share, 0.25);
		EXPECT_LT (share, 0.8) << "dashed, not solid";
	}
	EXPECT_LT (lit (0.f), 0.1);
	EXPECT_LT (lit ((float) h - 1), 0.1);
	eq->dB_range ().set_active (1);
	eq->show_phase ().set_active (true);
}

TEST_F (PluginAnalysisTest, CurveRisesWithTheBoost)
{
	pointer_to_corner ();
	Gtk::DrawingArea& area = eq->analysis_area ();
	int const x = (int) lroundf (eq->frequency_x (300.f / (eq->sample_rate () / 2.f)));
	int const h = area.get_allocation ().get_height ();
	ASSERT_GT (h, 100);

	set_mid_gain (0.0);
	Glib::RefPtr<Gdk::Pixbuf> flat = settled_pixels (area);
	set_mid_gain (9.0);
	Glib::RefPtr<Gdk::Pixbuf> boosted = settled_pixels (area);

	int const y0 = curve_top (flat, x), y1 = curve_top (boosted, x);
	ASSERT_GE (y0, 0);
	ASSERT_GE (y1, 0);
	/* 0 dB is the middle of the default range of +-12 dB; +9 dB a good
	 * part of the way up */
	EXPECT_NEAR (h / 2, y0, 4);
	EXPECT_NEAR (h / 2 - 9.0 / 24.0 * h, y1, 6);
	EXPECT_GT (differing_pixels (flat, boosted, { 0, 0, area.get_allocation ().get_width (), h }), 100);
}

TEST_F (PluginAnalysisTest, LiveSpectrumOfThePlayingTrackShowsTheBoost)
{
	set_mid_gain (6.0);
	eq->live_signal ().set_active (1);
	s->transport ().request_transport_speed (1.0);
	/* a collection that began before the noise played compares silence */
	bool const seen = run_until ([&] { return std::fabs (live_ratio_at (300.f) - 6.f) < 1.f; });
	float const high = live_ratio_at (15000.f);
	s->transport ().request_stop ();
	EXPECT_TRUE (seen) << live_ratio_at (300.f);
	EXPECT_NEAR (0.0, high, 1.0);
}

/* An impulse through a look-ahead limiter is one sample, scaled and late by
 * the latency it reports: with that latency left out the response is flat
 * and its phase 0 at every frequency. */
TEST_F (PluginAnalysisTest, ReportedLatencyIsLeftOutOfTheResponse)
{
	shared_ptr<PluginInsert> lim = strip_insert ("plugin_master_post");
	ASSERT_EQ (0, track ()->add_processor (lim));
	ASSERT_TRUE (run_until ([&] { return lim->signal_latency () > 0; }));
	{
		PluginEqGui view (lim);
		view.start_listening ();
		for (int i = 0; i < 4; ++i) {
			view.run_impulse_analysis ();
		}
		GTKSorrel::FFT const& f = *view.impulse_fft ();
		auto level = [&] (float hz) { return 10.f * log10f (f.bin_power (bin_of (f, hz))); };
		float const ref = level (1000.f);
		EXPECT_GT (ref, -40.f);
		for (float hz : { 50.f, 300.f, 1000.f, 5000.f, 18000.f }) {
			SCOPED_TRACE (hz);
			EXPECT_NEAR (ref, level (hz), 0.1);
			EXPECT_NEAR (0.0, f.bin_phase (bin_of (f, hz)), 0.01);
		}
		/* with latency compensation off the delay is in the response */
		SORREL::Latent::_zero_latency = true;
		view.run_impulse_analysis ();
		SORREL::Latent::_zero_latency = false;
		float turned = 0.f;
		for (float hz : { 300.f, 1000.f, 5000.f, 18000.f }) {
			turned = std::max (turned, std::fabs (f.bin_phase (bin_of (f, hz))));
		}
		EXPECT_GT (turned, 0.5f);
	}
	track ()->remove_processor (lim, 0, true);
	run_pending ();
}

/* The four-times-a-second update runs only while the view is on the
 * screen: the window's unmapping stops it, its mapping starts it again;
 * closing the area hides the view, which is kept for the next opening,
 * and shrinks the window by its height. */
TEST_F (PluginAnalysisTest, UpdatesRunWhileTheViewIsShown)
{
	EXPECT_TRUE (eq->updating ());
	w->hide ();
	EXPECT_TRUE (run_until ([&] { return !eq->updating (); }));
	w->show ();
	EXPECT_TRUE (run_until ([&] { return eq->updating (); }));
	int ww, before;
	w->get_size (ww, before);
	int const view = eq->get_height ();
	ASSERT_GT (view, 0);
	w->editor ()->analysis_expander.set_expanded (false);
	EXPECT_FALSE (eq->updating ());
	EXPECT_EQ (eq, w->editor ()->eq_gui ());
	/* the window gives back the view's height */
	EXPECT_TRUE (run_until ([&] {
		int x, h;
		w->get_size (x, h);
		return h == before - view;
	})) << before
	    << " - " << view;
	w->editor ()->analysis_expander.set_expanded (true);
	EXPECT_EQ (eq, w->editor ()->eq_gui ());
	EXPECT_TRUE (run_until ([&] { return eq->updating (); }));
	set_mid_gain (6.0);
	EXPECT_NEAR (6.0, level_at (300.f), 0.5) << "listening again";
}

/* One vertex per pixel column: the mean of its bins is taken before it is
 * held within the clamp, so that a silent bin (an infinite y) sends its
 * whole column out of sight instead of dragging it half-way. */
TEST (PluginAnalysisCurve, ColumnsAverageTheirBinsThenClamp)
{
	float const inf = std::numeric_limits<float>::infinity ();
	using V = PluginEqGui::Vertex;
	struct Case {
		char const* why;
		std::vector<float> x, y;
		std::vector<V> want;
	} const cases[] = {
		{ "bins of one column are averaged; the first bin is a point of its own",
		  { 0.f, 0.2f, 0.4f, 1.f, 1.3f },
		  { 10.f, 20.f, 30.f, 40.f, 50.f },
		  { { 0.f, 10.f }, { 0.f, 20.f }, { 1.f, 45.f } } },
		{ "a silent bin takes its column to the clamp",
		  { 0.f, 5.f, 5.1f, 5.2f },
		  { 1.f, 2.f, inf, 2.f },
		  { { 0.f, 1.f }, { 0.f, 1.f }, { 5.f, 100.f } } },
		{ "the mean is clamped, not the bins",
		  { 0.f, 3.f, 3.2f },
		  { 0.f, 1000.f, -100.f },
		  { { 0.f, 0.f }, { 0.f, 0.f }, { 3.f, 100.f } } },
		{ "both infinities in one column: the clamp, not a NaN",
		  { 0.f, 2.f, 2.1f },
		  { 5.f, inf, -inf },
		  { { 0.f, 5.f }, { 0.f, 5.f }, { 2.f, 100.f } } },
		{ "no bins, no vertices", {}, {}, {} },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.why);
		std::vector<V> got;
		PluginEqGui::column_vertices (k.x, k.y, 100.f, got);
		ASSERT_EQ (k.want.size (), got.size ());
		for (size_t i = 0; i < got.size (); ++i) {
			EXPECT_FLOAT_EQ (k.want[i].x, got[i].x) << i;
			EXPECT_FLOAT_EQ (k.want[i].y, got[i].y) << i;
		}
	}
}
