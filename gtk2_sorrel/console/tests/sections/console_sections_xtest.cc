/* The console sections in the mixer of a running program, on a session of
 * eight tracks (one playing a tone), two mix busses and the master: each
 * strip binds the EQ and bus sections of its kind, the switcher tabs show
 * and hide them on every strip, a click on a track's bus lamp in the bus
 * section sends the track to that mix bus, which the export hears, and a
 * knob or button turned with the pointer marks the session modified. */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>

#include <gtkmm/main.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>
#include <sndfile.h>

#include "config/ui_configuration.h"
#include "config/utils.h"
#include "console/marten_bus_strip.h"
#include "console/marten_ctrls_switcher.h"
#include "console/marten_eq.h"
#include "console/marten_strip_fader.h"
#include "console/marten_widgets.h"
#include "guikit/action_manager.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/meter.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"
#include "sorrel/vca_manager.h"

#include "mixer/mixer_strip.h"
#include "mixer/mixer_ui.h"
#include "tests/app_fixture.h"
#include "tests/fixture.h"
#include "tests/pixels.h"
#include "tests/pointer.h"
#include "tests/render_level.h"
#include "tests/wav_file.h"
#include "xdo.h"

using boost::shared_ptr;

namespace {

int const rate = 48000;

} // namespace

class ConsoleSectionsTest : public AppFixture
{
protected:
	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-console-XXXXXX")) {
			return;
		}
		start_ui ();
		ASSERT_NO_FATAL_FAILURE (start_session ());
		SORREL::Session* s = ui->session ();
		write_tone (home + "/tone.wav", 0.5, rate * 2);
		auto srcs = s->media ().import_audio_file (home + "/tone.wav");
		SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
		auto tl = s->routes ().new_audio_track (2, 2, nullptr, 8, "Track");
		ASSERT_EQ (tl.size (), 8u);
		tl.front ()->playlist ()->add_region (SORREL::AudioRegion::create (*s, sl, "tone"), 0);
		ASSERT_EQ (s->routes ().new_audio_route (2, 2, nullptr, 2, "Bus").size (), 2u);
		run_pending ();
	}

	static void TearDownTestSuite ()
	{
		if (ui && ui->session ()) {
			ui->session ()->set_clean ();
		}
		std::error_code ec;
		std::filesystem::remove_all (home, ec);
	}

	/* a strip's fader section on a canvas of its own in the window,
	 * bound to the strip's route */
	static MartenStripFaderCanvas* own_fader_canvas (Gtk::Window& w, MixerStrip* t)
	{
		MartenStripFaderCanvas* c = Gtk::manage (new MartenStripFaderCanvas (t));
		w.add (*c);
		w.show_all ();
		c->set_route (t->route (), false);
		return c;
	}

	void SetUp () override
	{
		m = Mixer_UI::instance ();
		s = ui->session ();
		ASSERT_TRUE (m && s);
		ui->main_window_ref ().resize (1200, 900);
		ActionManager::get_action ("Common", "show-mixer")->activate ();
		ui->main_window_ref ().present ();
		ASSERT_TRUE (run_until ([&] { return m->packed_strips ().size () >= 8 && m->master_strip (); }));
	}

	MixerStrip* strip (std::string const& name) const
	{
		for (MixerStrip* ms : m->strip_list ()) {
			if (ms->route () && ms->route ()->name () == name) {
				return ms;
			}
		}
		return 0;
	}

	static MartenEQ* eq_of (MixerStrip* ms) { return static_cast<MartenEQCanvas*> (ms->eq_section ())->eq (); }
	static MartenBusStrip* bus_of (MixerStrip* ms)
	{
		return static_cast<MartenBusStrip*> (static_cast<MartenStripCanvas*> (ms->bus_section ())->section ());
	}

	Mixer_UI* m = 0;
	SORREL::Session* s = 0;
};

TEST_F (ConsoleSectionsTest, EachStripBindsTheSectionsOfItsKind)
{
	MixerStrip* t = strip ("Track 2");
	ASSERT_TRUE (t);
	shared_ptr<SORREL::Route> r = t->route ();
	MartenEQ* eq = eq_of (t);
	for (int b = 0; b < 4; ++b) {
		EXPECT_EQ (eq->gain_knobs[b]->control (), r->eq_gain_control (b)) << "band " << b;
		EXPECT_EQ (eq->freq_knobs[b]->control (), r->eq_freq_control (b)) << "band " << b;
		EXPECT_EQ ((bool) eq->gain_knobs[b]->band_bell_control, b == 0 || b == 3) << "band " << b;
	}
	EXPECT_EQ (eq->hp_filter_knob->control (), r->filter_freq_control (true));
	EXPECT_EQ (eq->filter_in_toggle->control (), r->filter_enable_control (false));
	MartenBusStrip* bus = bus_of (t);
	for (int n = 0; n < 12; ++n) {
		EXPECT_EQ (bus->send_knobs[n]->control (), r->send_level_control (n)) << n;
		EXPECT_EQ (bus->bus_toggles[n]->control (), r->send_enable_control (n)) << n;
		EXPECT_EQ (bus->bus_toggles[n]->bus_route, s->routes ().get_marten (n)) << n;
	}
	EXPECT_FALSE (bus->eq_in_toggle->visible ());

	/* a mix bus: tone, drive, width and the sends to busses 9 to 12 */
	shared_ptr<SORREL::Route> mb = s->routes ().get_marten (0);
	MixerStrip* b = strip (mb->name ());
	ASSERT_TRUE (b);
	MartenBusStrip* bb = bus_of (b);
	EXPECT_TRUE (bb->width_knob->visible ());
	EXPECT_EQ (bb->width_knob->control (), mb->stereo_width_control ());
	EXPECT_EQ (bb->fx_send_knobs[0]->control (), mb->send_level_control (0));
	EXPECT_FALSE (bb->send_knobs[0]->visible ());
	EXPECT_FALSE (bb->limiter_in_toggle->visible ());
	EXPECT_FALSE (eq_of (b)->gain_knobs[0]->visible ()) << "a mix bus binds no channel EQ";
	EXPECT_TRUE (b->bus_section ()->get_visible ());

	/* the master: tone, drive and the limiter */
	MartenBusStrip* mm = bus_of (m->master_strip ());
	EXPECT_TRUE (mm->limiter_in_toggle->visible ());
	EXPECT_EQ (mm->limiter_in_toggle->control (), s->routes ().master_out ()->limiter_enable_control ());
	EXPECT_TRUE (mm->limiter_dots[5]->visible ());
	EXPECT_FALSE (mm->width_knob->visible ());
	GtkRequisition req;
	static_cast<Gtk::Widget*> (m->master_strip ()->bus_section ())->size_request (req);
	float const sc = (float) UIConfiguration::instance ().get_marten_strip_scale ();
	EXPECT_EQ (req.height, (int) (132 * sc));
}

namespace {

/* a widget's place and size in its section */
struct Box {
	double x, y, w, h;
};

void
expect_box (MartenWidget const* wd, Box const& b, std::string const& what)
{
	/* the products with the scale are formed in single precision */
	double const tol = 1e-4;
	EXPECT_NEAR (wd->position ().x, b.x, tol) << what;
	EXPECT_NEAR (wd->position ().y, b.y, tol) << what;
	EXPECT_NEAR (wd->rect ().width (), b.w, tol) << what;
	EXPECT_NEAR (wd->rect ().height (), b.h, tol) << what;
}

/* the strip scale for the length of a test */
struct Scale {
	double old;
	explicit Scale (double s)
		: old (UIConfiguration::instance ().get_marten_strip_scale ())
	{
		UIConfiguration::instance ().set_marten_strip_scale (s);
	}
	~Scale () { UIConfiguration::instance ().set_marten_strip_scale (old); }
};

} // namespace

/* Each section laid out on its own canvas at a strip scale: the sizes and
 * places follow the scale, the meter bar keeps its 8 pixels and the dots
 * their whole-pixel pitch. */
TEST_F (ConsoleSectionsTest, TheSectionsLayOutTheirWidgetsForTheStripScale)
{
	MixerStrip* t = strip ("Track 3");
	ASSERT_TRUE (t);
	struct FaderCase {
		float s, width;
		Box slate, bar, dot0, dot8;
	} const faders[] = {
		{ 1, 104, { 3, 40, 98, 21 }, { 47, 142, 8, 163 }, { 83, 178, 9, 7 }, { 83, 258, 9, 7 } },
		{ 1, 130, { 3, 40, 124, 21 }, { 47, 142, 8, 163 }, { 83, 178, 9, 7 }, { 83, 258, 9, 7 } },
		{ 1.5f,
		  156,
		  { 4.5, 60, 147, 31.5 },
		  { 70, 213, 8, 244.5 },
		  { 124.5, 267, 13, 11 },
		  { 124.5, 267 + 8 * 15, 13, 11 } },
		{ 0.7f,
		  72,
		  { 2.1, 28, 67.8, 14.7 },
		  { 32, 99.4, 8, 114.1 },
		  { 58.1, 124.6, 6, 5 },
		  { 58.1, 124.6 + 8 * 7, 6, 5 } },
	};
	for (FaderCase const& c : faders) {
		Scale sc (c.s);
		MartenStripFaderCanvas canvas (t);
		canvas.set_route (t->route (), false);
		MartenStripFader* f = canvas.fader_section ();
		f->scale_strip_to (c.width, 328 * c.s);
		std::string const at =
			"fader section at " + std::to_string (c.s) + ", width " + std::to_string (c.width);
		expect_box (f->slate, c.slate, at + ": slate");
		expect_box (f->meter_bar, c.bar, at + ": meter bar");
		expect_box (f->redux_dots[0], c.dot0, at + ": top dot");
		expect_box (f->redux_dots[8], c.dot8, at + ": bottom dot");
		EXPECT_FLOAT_EQ (f->redux_dots[4]->threshold, (float) pow (10, -4.2 / 20)) << at;
	}

	{
		Scale sc (1.5);
		MartenEQCanvas canvas (t);
		canvas.set_route (t->route (), false);
		MartenEQ* eq = canvas.eq ();
		eq->scale_strip_to (MartenStripCanvas::scaled (104, 1.5f), MartenStripCanvas::scaled (235, 1.5f));
		EXPECT_EQ (MartenStripCanvas::scaled (235, 1.5f), 352);
		expect_box (eq->lp_filter_knob, { 91.5, 309, 33, 33 }, "low-pass at 1.5");
		expect_box (eq->gain_knobs[3], { 91.5, 45, 33, 33 }, "top gain at 1.5");
		expect_box (eq->freq_knobs[0], { 25.5, 217.5, 33, 33 }, "bottom frequency at 1.5");
	}

	shared_ptr<SORREL::Route> mb = s->routes ().get_marten (0);
	MixerStrip* b = strip (mb->name ());
	ASSERT_TRUE (b);
	{
		Scale sc (1);
		MartenBusStripCanvas track (t), mix (b), master (m->master_strip ());
		track.set_route (t->route (), false);
		mix.set_route (mb, false);
		master.set_route (s->routes ().master_out (), false);
		EXPECT_EQ (track.natural_height (), 235.f);
		EXPECT_EQ (mix.natural_height (), 210.f);
		EXPECT_EQ (master.natural_height (), 132.f);
		auto bus = [] (MartenBusStripCanvas& c) { return static_cast<MartenBusStrip*> (c.section ()); };
		MartenBusStrip* tb = bus (track);
		tb->scale_strip_to (104, 235);
		expect_box (tb->send_knobs[0], { 4, 3, 21, 21 }, "track send 1");
		expect_box (tb->bus_toggles[0], { 25, 5, 17, 17 }, "track lamp 1");
		expect_box (tb->bus_labels[0], { 42, 4, 52, 17 }, "track label 1");
		expect_box (tb->send_knobs[4], { 4, 81, 21, 21 }, "track send 5");
		expect_box (tb->send_knobs[11], { 21, 213, 21, 21 }, "track send 12");
		expect_box (tb->bus_toggles[11], { 3, 215, 17, 17 }, "track lamp 12");
		expect_box (tb->bus_labels[11], { 42, 214, 52, 17 }, "track label 12");
		EXPECT_EQ (tb->bus_toggles[11]->bus_number, 12);

		MartenBusStrip* xb = bus (mix);
		xb->scale_strip_to (104, 210);
		expect_box (xb->eq_in_toggle, { 6, 4, 34, 17 }, "mix bus EQ");
		expect_box (xb->bus_tone_knobs[0], { 10, 32, 21, 21 }, "mix bus low");
		expect_box (xb->bus_tone_knobs[1], { 41.5, 20, 21, 21 }, "mix bus mid");
		expect_box (xb->bus_tone_knobs[2], { 74, 8, 21, 21 }, "mix bus high");
		expect_box (xb->width_knob, { 74, 36, 23, 23 }, "mix bus width");
		expect_box (xb->drive_knob, { 40.5, 100, 23, 23 }, "mix bus drive");
		expect_box (xb->saturation_meter, { 6, 67, 92, 45 }, "mix bus needle");
		expect_box (xb->fx_send_knobs[3], { 21, 186, 21, 21 }, "mix bus send to 12");
		EXPECT_EQ (xb->fx_bus_labels[0]->bus_route, s->routes ().get_marten (8))
			<< "mix bus 1 sends to mix bus 9";
		EXPECT_EQ (xb->fx_bus_toggles[0]->bus_number, -1);

		MartenBusStrip* mm = bus (master);
		mm->scale_strip_to (104, 132);
		expect_box (mm->drive_knob, { 40.5, 91, 23, 23 }, "master drive");
		expect_box (mm->saturation_meter, { 6, 58, 92, 45 }, "master needle");
		expect_box (mm->limiter_in_toggle, { 52, 112, 45, 17 }, "master limiter");
		for (int k = 0; k < 6; ++k) {
			expect_box (mm->limiter_dots[k], { 10.0 + 7 * k, 117, 6, 9 },
				    "limiter lamp " + std::to_string (k));
		}
		EXPECT_NEAR (mm->limiter_dots[5]->threshold, 0.54954, 1e-5);
	}
	{
		Scale sc (1.25);
		MartenBusStripCanvas master (m->master_strip ());
		master.set_route (s->routes ().master_out (), false);
		MartenBusStrip* mm = static_cast<MartenBusStrip*> (master.section ());
		mm->scale_strip_to (130, 165);
		for (int k = 0; k < 6; ++k) {
			expect_box (mm->limiter_dots[k], { 17.0 + 8 * k, 146, 7, 11 },
				    "limiter lamp at 1.25 " + std::to_string (k));
		}
		EXPECT_DOUBLE_EQ (mm->saturation_meter->rect ().width (), 115);
		EXPECT_DOUBLE_EQ (mm->saturation_meter->position ().x, 6);
	}
}

namespace {

/* a section canvas painted off the screen */
Cairo::RefPtr<Cairo::ImageSurface>
painted (MartenStripCanvas& c, float w, float h)
{
	c.section ()->scale_strip_to (w, h);
	Cairo::RefPtr<Cairo::ImageSurface> img = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, (int) w, (int) h);
	static_cast<SorrelCanvas::Canvas&> (c).render (SorrelCanvas::Rect (0, 0, w, h), Cairo::Context::create (img));
	return img;
}

int
differing (Cairo::RefPtr<Cairo::ImageSurface> const& a, Cairo::RefPtr<Cairo::ImageSurface> const& b, int x0, int y0,
	   int x1, int y1)
{
	int n = 0;
	for (int y = y0; y < y1; ++y) {
		uint32_t const* ra = (uint32_t const*) (a->get_data () + y * a->get_stride ());
		uint32_t const* rb = (uint32_t const*) (b->get_data () + y * b->get_stride ());
		for (int x = x0; x < x1; ++x) {
			n += ra[x] != rb[x];
		}
	}
	return n;
}

} // namespace

/* "flat-buttons" takes the left-edge shadow away at the next layout. */
TEST_F (ConsoleSectionsTest, FlatButtonsTakeTheSectionsLeftShadowAway)
{
	MixerStrip* t = strip ("Track 3");
	ASSERT_TRUE (t);
	UIConfiguration& cfg = UIConfiguration::instance ();
	float const sc = (float) cfg.get_marten_strip_scale ();
	bool const flat = cfg.get_flat_buttons (), boxy = cfg.get_boxy_buttons ();
	cfg.set_flat_buttons (false);
	cfg.set_boxy_buttons (false);
	MartenStripFaderCanvas fader (t);
	MartenBusStripCanvas bus (t);
	fader.set_route (t->route (), false);
	bus.set_route (t->route (), false);
	float const w = MartenStripCanvas::scaled (104, sc);
	auto const fader_plain = painted (fader, w, 328 * sc);
	auto const bus_plain = painted (bus, w, 235 * sc);

	cfg.set_flat_buttons (true);
	auto const fader_flat = painted (fader, w, 328 * sc);
	auto const bus_flat = painted (bus, w, 235 * sc);
	EXPECT_GT (differing (fader_plain, fader_flat, 0, 0, 3, 30), 60) << "the fader section's left shadow";
	EXPECT_GT (differing (bus_plain, bus_flat, 0, 0, 2, 30), 40) << "the bus section's left shadow";

	cfg.set_flat_buttons (flat);
	cfg.set_boxy_buttons (boxy);
}

/* The scratch texture is shifted by (-25n, -10n) for mix bus n and left
 * out with "flat-buttons": in a strip of the fader section where no
 * widget sits, mix bus 2 and a track differ only through it. */
TEST_F (ConsoleSectionsTest, EachMixBusShowsItsOwnPartOfTheScratchTexture)
{
	Scale sc (1);
	UIConfiguration& cfg = UIConfiguration::instance ();
	bool const flat = cfg.get_flat_buttons ();
	MixerStrip* t = strip ("Track 3");
	ASSERT_TRUE (s->routes ().get_marten (1));
	MixerStrip* b = strip (s->routes ().get_marten (1)->name ());
	ASSERT_TRUE (t && b);
	MartenStripFaderCanvas track (t), mix (b), other (strip ("Track 4"));
	track.set_route (t->route (), false);
	mix.set_route (b->route (), false);
	other.set_route (strip ("Track 4")->route (), false);
	for (bool f : { false, true }) {
		cfg.set_flat_buttons (f);
		auto const tp = painted (track, 104, 328), mp = painted (mix, 104, 328), op = painted (other, 104, 328);
		/* left of the fader and below the trim caption */
		int const d = differing (tp, mp, 8, 150, 12, 300);
		if (f) {
			EXPECT_EQ (d, 0) << "no scratch texture: the same background";
		} else {
			/* the scratches are sparse: a few pixels in this strip */
			EXPECT_GT (d, 0) << "mix bus 2's scratches lie elsewhere";
		}
		EXPECT_EQ (differing (tp, op, 8, 150, 12, 300), 0) << "every track shows the same part";
	}
	cfg.set_flat_buttons (flat);
}

/* The EQ section of the master and of a mix bus binds and shows nothing:
 * its image is the plain fill, shading and texture, the same for both,
 * while a track's has the puddle, the bell symbols and the widgets. */
TEST_F (ConsoleSectionsTest, TheEqSectionOfABusIsAPlainPanel)
{
	Scale sc (1);
	UIConfiguration& cfg = UIConfiguration::instance ();
	bool const flat = cfg.get_flat_buttons ();
	/* without the scratch texture, which mix busses show shifted */
	cfg.set_flat_buttons (true);
	MixerStrip* t = strip ("Track 3");
	ASSERT_TRUE (t && s->routes ().get_marten (0));
	MixerStrip* b = strip (s->routes ().get_marten (0)->name ());
	MixerStrip* ms = m->master_strip ();
	ASSERT_TRUE (b && ms);
	MartenEQCanvas track (t), mix (b), master (ms);
	track.set_route (t->route (), false);
	mix.set_route (b->route (), false);
	master.set_route (ms->route (), false);
	for (MartenEQ* eq : { mix.eq (), master.eq () }) {
		for (int n = 0; n < 4; ++n) {
			EXPECT_FALSE (eq->gain_knobs[n]->visible () || eq->freq_knobs[n]->visible ()) << n;
			EXPECT_FALSE (eq->gain_knobs[n]->control ()) << n;
		}
		EXPECT_FALSE (eq->filter_in_toggle->visible () || eq->high_bell_toggle->visible ());
	}
	auto const tp = painted (track, 104, 235), bp = painted (mix, 104, 235), mp = painted (master, 104, 235);
	EXPECT_EQ (differing (bp, mp, 0, 0, 104, 235), 0) << "a mix bus and the master look alike";
	EXPECT_GT (differing (tp, mp, 2, 2, 42, 24), 200) << "the track's puddle, bell and \"HI\"";
	EXPECT_GT (differing (tp, mp, 0, 0, 104, 235), 5000) << "and its widgets";
	cfg.set_flat_buttons (flat);
}

/* Only the outline around the sends to mix busses 9 to 12 is filled: on a
 * track the third of its three, on mix bus 1 its one, on the master none.
 * A change of the fill colour shows at the next layout there and nowhere
 * else. */
TEST_F (ConsoleSectionsTest, OnlyTheOutlineOfTheFxSendsIsFilled)
{
	Scale sc (1);
	UIConfiguration& cfg = UIConfiguration::instance ();
	/* the fill is an alias of the theme's puddle colour */
	char const* const puddle = "marten:puddle";
	uint32_t const fill = cfg.color (puddle);
	MixerStrip* t = strip ("Track 3");
	ASSERT_TRUE (t && s->routes ().get_marten (0));
	MixerStrip* b = strip (s->routes ().get_marten (0)->name ());
	MixerStrip* ms = m->master_strip ();
	ASSERT_TRUE (b && ms);
	MartenBusStripCanvas track (t), mix (b), master (ms);
	track.set_route (t->route (), false);
	mix.set_route (b->route (), false);
	master.set_route (ms->route (), false);
	struct Case {
		MartenBusStripCanvas* canvas;
		int h, top, bottom;
		char const* what;
	} const cases[] = {
		{ &track, 235, 156, 235, "track" },
		{ &mix, 210, 129, 209, "mix bus 1" },
		{ &master, 132, 132, 132, "master" },
	};
	for (Case const& c : cases) {
		cfg.set_color (puddle, 0xff0000ff);
		ASSERT_EQ (cfg.color ("marten puddle: fill"), 0xff0000ffu);
		auto const red = painted (*c.canvas, 104, c.h);
		cfg.set_color (puddle, 0x00ff00ff);
		auto const green = painted (*c.canvas, 104, c.h);
		EXPECT_EQ (differing (red, green, 0, 0, 104, std::max (0, c.top - 3)), 0) << c.what;
		if (c.bottom > c.top) {
			EXPECT_GT (differing (red, green, 0, c.top, 104, c.bottom), 200) << c.what;
		} else {
			EXPECT_EQ (differing (red, green, 0, 0, 104, c.h), 0) << c.what;
		}
	}
	cfg.set_color (puddle, fill);
}

/* The signal-path tab marks its route's state: a faint disc at the right
 * end of a track's tab and a red square there once armed, none on a bus;
 * the white "ISO" box at the left end while solo-isolated; the grey
 * "INACTIVE" box over the label, and no other mark, while inactive. */
TEST_F (ConsoleSectionsTest, TheSignalPathTabMarksItsRoutesState)
{
	Scale sc (1);
	MixerStrip* t = strip ("Track 5");
	shared_ptr<SORREL::Route> const bus = s->routes ().get_marten (1);
	ASSERT_TRUE (t && bus);
	shared_ptr<SORREL::Route> const track = t->route ();
	MartenCtrlSwitcherCanvas tab (t), bus_tab (strip (bus->name ()));
	tab.set_route (track, false);
	bus_tab.set_route (bus, false);
	auto const plain = painted (tab, 104, 14), bus_plain = painted (bus_tab, 104, 14);
	/* the record indicator's square spans x 91 to 101 */
	EXPECT_GT (differing (plain, bus_plain, 88, 0, 104, 14), 10) << "a bus has no disc";

	shared_ptr<SORREL::AutomationControl> const rec = track->rec_enable_control ();
	rec->set_value (1, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (run_until ([&] { return rec->get_value () != 0; }));
	auto const armed = painted (tab, 104, 14);
	EXPECT_GT (differing (plain, armed, 91, 3, 101, 13), 50) << "armed: the red square";
	EXPECT_EQ (differing (plain, armed, 0, 0, 88, 14), 0) << "and nothing else";
	rec->set_value (0, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (run_until ([&] { return rec->get_value () == 0; }));

	shared_ptr<SORREL::SoloIsolateControl> const iso = track->solo_isolate_control ();
	ASSERT_TRUE (iso);
	iso->set_value (1, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (run_until ([&] { return iso->self_solo_isolated (); }));
	auto const isolated = painted (tab, 104, 14);
	iso->set_value (0, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (run_until ([&] { return !iso->self_solo_isolated (); }));
	EXPECT_GT (differing (plain, isolated, 2, 2, 14, 12), 30) << "the ISO box";
	EXPECT_EQ (differing (plain, isolated, 60, 0, 104, 14), 0) << "at the left end only";

	track->set_active (false);
	auto const inactive = painted (tab, 104, 14);
	track->set_active (true);
	EXPECT_GT (differing (plain, inactive, 40, 2, 64, 12), 100) << "the grey box over the label";
	EXPECT_EQ (differing (bus_plain, inactive, 88, 0, 104, 14), 0) << "and no record indicator";
	EXPECT_EQ (differing (plain, painted (tab, 104, 14), 0, 0, 104, 14), 0) << "active again: as before";
}

/* Before a route is bound the fader section's background stays
 * transparent while its widgets still draw. */
TEST_F (ConsoleSectionsTest, AnUnboundFaderSectionPaintsOnlyItsWidgets)
{
	Scale sc (1);
	MixerStrip* t = strip ("Track 3");
	ASSERT_TRUE (t);
	MartenStripFaderCanvas unbound (t), bound (t);
	bound.set_route (t->route (), false);
	auto alpha = [] (Cairo::RefPtr<Cairo::ImageSurface> const& img, int x, int y) {
		return ((uint32_t const*) (img->get_data () + y * img->get_stride ()))[x] >> 24;
	};
	auto const u = painted (unbound, 104, 328), b = painted (bound, 104, 328);
	/* left of the fader, where no widget sits */
	EXPECT_EQ (alpha (u, 6, 200), 0u);
	EXPECT_EQ (alpha (b, 6, 200), 255u);
	int widget_pixels = 0;
	for (int y = 125; y < 323; ++y) {
		for (int x = 13; x < 45; ++x) {
			widget_pixels += alpha (u, x, y) != 0;
		}
	}
	EXPECT_GT (widget_pixels, 500) << "the gain fader draws without a route";
}

TEST_F (ConsoleSectionsTest, TheSwitcherTabsShowTheSectionsOnEveryStrip)
{
	m->switch_strip_eqs (false);
	m->switch_strip_bus (false);
	run_pending ();
	MixerStrip* t = strip ("Track 1");
	EXPECT_FALSE (t->eq_section ()->get_visible ());
	/* a press on a strip's EQ tab, as the canvas hands it over */
	GdkEventButton press = {};
	press.type = GDK_BUTTON_PRESS;
	press.button = 1;
	t->eq_switcher_press (&press);
	run_pending ();
	for (auto const& n : { "Track 1", "Track 5", "Track 8" }) {
		EXPECT_TRUE (strip (n)->eq_section ()->get_visible ()) << n;
	}
	EXPECT_TRUE (m->showing_strip_eqs ());
	t->bus_switcher_press (&press);
	run_pending ();
	EXPECT_TRUE (strip ("Track 3")->bus_section ()->get_visible ());
	EXPECT_FALSE (strip ("Track 3")->eq_section ()->get_visible ()) << "the sections take turns";
	press.button = 3;
	t->bus_switcher_press (&press);
	EXPECT_TRUE (m->showing_strip_bus ()) << "button 3 is the route menu's, not the view's";
	/* the route menu goes again: while it is up it holds the pointer */
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		if (GTK_IS_MENU (gtk_bin_get_child (GTK_BIN (w->gobj ())))) {
			gtk_menu_popdown (GTK_MENU (gtk_bin_get_child (GTK_BIN (w->gobj ()))));
		}
	}
	ui->main_window_ref ().present ();
	run_pending ();
	screenshot ("console-sections");
}

TEST_F (ConsoleSectionsTest, ABusLampClickSendsTheTrackToThatBusAndTheExportHearsIt)
{
	shared_ptr<SORREL::Route> track = strip ("Track 1")->route ();
	shared_ptr<SORREL::Route> bus = s->routes ().get_marten (1);
	ASSERT_TRUE (track && bus);
	track->master_assign_control ()->set_value (0, Kiln::Controllable::NoGroup);
	for (int n = 0; n < 12; ++n) {
		track->send_enable_control (n)->set_value (0, Kiln::Controllable::NoGroup);
	}
	EXPECT_LT (render_rms (*s), 1e-3) << "the track reaches nothing";

	m->switch_strip_bus (true);
	run_pending ();
	MartenBusStrip* sec = bus_of (strip ("Track 1"));
	ASSERT_TRUE (sec->bus_toggles[1]->visible ());
	/* press and release on the lamp of mix bus 2 */
	GdkEventButton b = {};
	b.type = GDK_BUTTON_PRESS;
	b.button = 1;
	sec->bus_toggles[1]->Event ((GdkEvent*) &b);
	b.type = GDK_BUTTON_RELEASE;
	sec->bus_toggles[1]->Event ((GdkEvent*) &b);
	run_pending ();
	EXPECT_EQ (track->send_enable_control (1)->get_value (), 1.0);
	EXPECT_TRUE (run_until ([&] { return sec->bus_toggles[1]->shown_value == 1.f; }));
	double const via_bus = render_rms (*s);
	EXPECT_GT (via_bus, 0.05) << "the tone reaches the master through mix bus 2";

	/* the send knob turns the send: 6 dB down at the bus */
	track->send_level_control (1)->set_value (0.5, Kiln::Controllable::NoGroup);
	EXPECT_NEAR (20 * log10 (render_rms (*s) / via_bus), -6.02, 0.3);
	track->send_level_control (1)->set_value (1, Kiln::Controllable::NoGroup);
	track->send_enable_control (1)->set_value (0, Kiln::Controllable::NoGroup);
	track->master_assign_control ()->set_value (1, Kiln::Controllable::NoGroup);
}

/* The fader section on its own canvas, bound to a route of each kind. */
TEST_F (ConsoleSectionsTest, TheFaderSectionShowsWhatEachKindOfRouteHas)
{
	float const sc = (float) UIConfiguration::instance ().get_marten_strip_scale ();
	Gtk::Window w;
	MixerStrip* t = strip ("Track 3");
	MartenStripFaderCanvas* c = own_fader_canvas (w, t);
	ASSERT_TRUE (run_until ([&] { return c->get_window () && c->fader_section ()->rect ().width () > 0; }));
	MartenStripFader* f = c->fader_section ();
	EXPECT_EQ (c->get_allocation ().get_height (), (int) (328 * sc));

	struct Kind {
		std::string route;
		bool slate, pan, mstr, mix_mstr, solo, loudness;
	};
	Kind const kinds[] = {
		{ "Track 3", true, true, true, false, true, false },
		{ s->routes ().get_marten (0)->name (), true, true, false, true, true, false },
		{ s->routes ().master_out ()->name (), false, false, false, false, false, true },
	};
	for (Kind const& k : kinds) {
		shared_ptr<SORREL::Route> r = s->routes ().route_by_name (k.route);
		ASSERT_TRUE (r) << k.route;
		c->set_route (r, false);
		EXPECT_EQ (f->slate->visible (), k.slate) << k.route;
		EXPECT_EQ (f->pan_knob->visible (), k.pan) << k.route;
		EXPECT_EQ (f->master_assign_button->visible (), k.mstr) << k.route;
		EXPECT_EQ (f->mix_bus_master_assign_button->visible (), k.mix_mstr) << k.route;
		EXPECT_EQ (f->solo_button->visible (), k.solo) << k.route;
		EXPECT_EQ (f->loudness_meter->visible (), k.loudness) << k.route;
		EXPECT_FALSE (f->monitor_button->visible ()) << "no monitor bus in this session";
		EXPECT_TRUE (f->fader->visible () && f->trim_knob->visible () && f->comp_mode_selector->visible ());
		EXPECT_EQ (f->fader->control (), r->gain_control ()) << k.route;
		EXPECT_EQ (f->slate->text, r->name ()) << k.route;
	}

	/* back on the track: mute through the route view, the compressor mode from its menu */
	shared_ptr<SORREL::Route> r = t->route ();
	c->set_route (r, false);
	run_pending ();

	/* a rename reaches the slate; the makeup knob shows its decibels */
	std::string const old_name = r->name ();
	ASSERT_TRUE (r->set_name ("Renamed"));
	EXPECT_TRUE (run_until ([&] { return f->slate->text == "Renamed"; })) << f->slate->text;
	ASSERT_TRUE (r->set_name (old_name));
	EXPECT_TRUE (run_until ([&] { return f->slate->text == old_name; }));
	/* and so does a new colour, in which the name is written (through the
	 * toolkit's colour, as every strip widget takes it) */
	uint32_t const old_color = r->presentation_info ().color ();
	Gdk::Color gc;
	SORREL_UI_UTILS::set_color_from_rgba (gc, 0x336699ff);
	uint32_t const want = SORREL_UI_UTILS::gdk_color_to_rgba (gc);
	r->presentation_info ().set_color (0x336699ff);
	r->PresentationInfoChanged ();
	EXPECT_TRUE (run_until ([&] { return f->slate->text_color == want; })) << std::hex << f->slate->text_color;
	r->presentation_info ().set_color (old_color);
	r->PresentationInfoChanged ();
	for (float db : { 0.f, 10.f }) {
		char buf[64];
		f->makeup_knob->slate_conversion_func (buf, db);
		EXPECT_EQ (db ? " 10.0" : "  0.0", std::string (buf));
	}
	if (sc == 1.f) {
		EXPECT_EQ (f->slate->rect ().width (), 98);
		EXPECT_EQ (f->meter_bar->rect ().width (), 8);
		EXPECT_EQ (f->redux_dots[8]->position ().y, 258);
	}
	r->mute_control ()->set_value (0, Kiln::Controllable::NoGroup);
	GdkEventButton b = {};
	b.type = GDK_BUTTON_PRESS;
	b.button = 1;
	f->mute_button->Event ((GdkEvent*) &b);
	b.type = GDK_BUTTON_RELEASE;
	f->mute_button->Event ((GdkEvent*) &b);
	run_pending ();
	EXPECT_EQ (r->mute_control ()->get_value (), 1.0) << "a click mutes";
	EXPECT_EQ (f->mute_button->active_state (), 2);
	r->mute_control ()->set_value (0, Kiln::Controllable::NoGroup);

	f->set_comp_mode (2);
	EXPECT_EQ (r->comp_mode_control ()->get_value (), 2.0);
	f->comp_mode_button_press (nullptr);
	ASSERT_TRUE (f->comp_mode_menu);
	std::vector<Gtk::Widget*> items = f->comp_mode_menu->get_children ();
	ASSERT_EQ (items.size (), 3u);
	static_cast<Gtk::MenuItem*> (items[0])->activate ();
	EXPECT_EQ (r->comp_mode_control ()->get_value (), 0.0) << "\"Leveler\"";
	f->comp_mode_menu->popdown ();

	/* the held peaks restart from silence */
	f->set_hold_count (3);
	EXPECT_EQ (f->peak_hold_left, -120.f);
	w.hide ();
}

/* The held peaks start from -120 dB, come back to the level every
 * "meter-hold" ticks, and a count of 0 never brings them back. */
TEST_F (ConsoleSectionsTest, TheHeldPeaksFallBackEveryHoldCycle)
{
	UIConfiguration& cfg = UIConfiguration::instance ();
	float const old_hold = cfg.get_meter_hold ();
	cfg.set_meter_hold (4.7f);
	Gtk::Window w;
	MixerStrip* t = strip ("Track 3");
	MartenStripFaderCanvas* c = own_fader_canvas (w, t);
	ASSERT_TRUE (run_until ([&] { return c->get_mapped (); }));
	MartenStripFader* f = c->fader_section ();
	shared_ptr<SORREL::PeakMeter> pm = t->route ()->peak_meter ();
	ASSERT_TRUE (pm);
	uint32_t const first = pm->input_streams ().n_midi ();
	ASSERT_LT (pm->meter_level (first, SORREL::MeterPeak), -120.f) << "the track is silent";

	struct Case {
		int start, ticks, count;
		bool reset;
		char const* why;
	} const cases[] = {
		{ 3, 2, 1, false, "two ticks of three: still held" },
		{ 3, 3, 4, true, "the third tick: the level again, the count from the setting" },
		{ 3, 6, 1, true, "one tick before the next reset" },
		{ 3, 7, 4, true, "the next reset" },
		{ 0, 20, -20, false, "a count of 0 never resets" },
	};
	for (Case const& k : cases) {
		c->set_hold_count (k.start);
		for (int i = 0; i < k.ticks; ++i) {
			f->meter ();
		}
		EXPECT_EQ (f->hold_count, k.count) << k.why;
		if (k.reset) {
			EXPECT_LT (f->peak_hold_left, -120.f) << k.why;
			EXPECT_LT (f->peak_hold_right, -120.f) << k.why;
		} else {
			EXPECT_EQ (f->peak_hold_left, -120.f) << k.why;
			EXPECT_EQ (f->peak_hold_right, -120.f) << k.why;
		}
	}
	cfg.set_meter_hold (old_hold);
	w.hide ();
}

/* A strip's fader section meters on while the mixer is hidden: the held
 * peak of a tone played meanwhile is drawn the moment the mixer shows
 * again. */
TEST_F (ConsoleSectionsTest, TheHeldPeakOfWhatPlayedWhileTheMixerWasHiddenShowsAtOnce)
{
	UIConfiguration& cfg = UIConfiguration::instance ();
	float const old_hold = cfg.get_meter_hold ();
	cfg.set_meter_hold (100000.f);
	MartenStripFaderCanvas* c = strip ("Track 1")->fader_section ();
	ASSERT_TRUE (c);
	ASSERT_TRUE (run_until ([&] { return c->get_mapped (); }));
	MartenStripFader* f = c->fader_section ();
	MartenMeterBar* bar = f->meter_bar;
	c->set_hold_count (100000);
	ActionManager::get_action ("Common", "hide-mixer")->activate ();
	ASSERT_TRUE (run_until ([&] { return !c->get_mapped (); }));

	s->transport ().request_locate (0);
	s->transport ().request_transport_speed (1.0);
	EXPECT_TRUE (run_until ([&] { return f->peak_hold_left > -20.f; })) << "metered while hidden";
	s->transport ().request_stop ();
	ASSERT_TRUE (run_until ([&] { return !s->transport ().transport_rolling (); }));
	/* the level falls back below the held peak */
	EXPECT_TRUE (run_until ([&] { return bar->level_left < bar->hold_left - 0.2f; }));

	ActionManager::get_action ("Common", "show-mixer")->activate ();
	ASSERT_TRUE (run_until ([&] { return c->get_mapped (); }));
	Glib::RefPtr<Gdk::Pixbuf> img = grab_pixels (*c);
	SorrelCanvas::Rect const r = bar->item_to_window (bar->rect ());
	int const y = (int) (r.y0 + (1 - bar->hold_left) * (r.height () - 1.5));
	ASSERT_GT (y - 12, (int) r.y0 + 2) << "room above the held peak";
	auto bright_green = [] (uint32_t p) { return ((p >> 8) & 0xff) > 120 && (p >> 16) < 80; };
	EXPECT_GT (pixels_where (img, { (int) r.x0, y - 1, (int) r.x1, y + 3 }, bright_green), 0) << "the held peak";
	EXPECT_EQ (pixels_where (img, { (int) r.x0, y - 12, (int) r.x1, y - 6 }, bright_green), 0) << "masked above it";

	s->transport ().request_locate (0);
	cfg.set_meter_hold (old_hold);
}

namespace {

/* counts the redraws its items ask for */
struct CountingCanvas : public SorrelCanvas::Canvas {
	int redraws = 0;
	void request_redraw (SorrelCanvas::Rect const&) override { ++redraws; }
};

/* whether an opaque pixel shows a packed RRGGBBAA colour (alpha left out) */
bool
shows (Cairo::RefPtr<Cairo::ImageSurface> const& img, int x, int y, uint32_t rgba)
{
	uint32_t const p = ((uint32_t const*) (img->get_data () + y * img->get_stride ()))[x];
	for (int c = 0; c < 3; ++c) {
		int const got = (p >> (16 - 8 * c)) & 0xff;
		int const want = (rgba >> (24 - 8 * c)) & 0xff;
		if (abs (got - want) > 2) {
			return false;
		}
	}
	return true;
}

/* the leftmost column from x0 on where white shows, or -1 */
int
first_white_column (Cairo::RefPtr<Cairo::ImageSurface> const& img, int x0)
{
	for (int x = x0; x < img->get_width (); ++x) {
		for (int y = 0; y < img->get_height (); ++y) {
			if (shows (img, x, y, 0xffffffff)) {
				return x;
			}
		}
	}
	return -1;
}

} // namespace

/* The slate of each kind of route at scale 1: a track's number in a round
 * badge that takes the record-enable colour while armed, a mix bus's in a
 * rounded square, no number on a plain bus; the name starts right of the
 * badge. The slate passes every pointer event on. */
TEST_F (ConsoleSectionsTest, TheSlateShowsEachKindsNumberAndFollowsRecordEnable)
{
	Scale sc (1);
	UIConfiguration& cfg = UIConfiguration::instance ();
	bool const prelight = cfg.get_widget_prelight ();
	uint32_t const badge = cfg.color ("marten tracknum circle");
	uint32_t const armed = cfg.color ("transport recenable button: fill active");
	uint32_t const plate = 0x0d0d0dff;
	ASSERT_NE (badge >> 8, armed >> 8);

	CountingCanvas canvas;
	MartenSlate* slate = new MartenSlate (canvas.root ());
	slate->set_size (SorrelCanvas::Rect (0, 0, 98, 20));
	slate->text = "WWW";
	slate->text_color = 0xffffffff;
	auto draw = [&] {
		Cairo::RefPtr<Cairo::ImageSurface> img = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, 98, 20);
		canvas.render (SorrelCanvas::Rect (0, 0, 98, 20), Cairo::Context::create (img));
		return img;
	};

	/* the session's busses are all mix busses: mix bus 2 stands in for mix
	 * bus 5 and, numberless, for a plain bus */
	shared_ptr<SORREL::Route> const bus = s->routes ().get_marten (1);
	ASSERT_TRUE (bus);
	/* (12, 2) lies in the circle of radius 8 round (12, 10) but above the
	 * square (6, 4, 12, 12); (6, 10) lies in both, left of the number */
	struct Kind {
		shared_ptr<SORREL::Route> route;
		int mix_bus, number;
		uint32_t top, side;
		int name_from, name_to;
		char const* why;
	} const kinds[] = {
		{ s->routes ().route_by_name ("Track 3"), 0, 3, badge, badge, 25, 29,
		  "a track: its number in a circle" },
		{ bus, 5, 5, plate, badge, 25, 29, "mix bus 5: its number in a square" },
		{ bus, 0, 0, plate, plate, 5, 9, "a plain bus: no number, the name from x = 5" },
	};
	for (Kind const& k : kinds) {
		ASSERT_TRUE (k.route) << k.why;
		if (!k.route->is_track ()) {
			k.route->set_mix_bus_number (k.mix_bus);
		}
		slate->set_route (k.route);
		if (k.number) {
			EXPECT_EQ (slate->number (), k.number) << k.why;
		}
		Cairo::RefPtr<Cairo::ImageSurface> const img = draw ();
		EXPECT_TRUE (shows (img, 12, 2, k.top)) << k.why;
		if (k.number) {
			EXPECT_TRUE (shows (img, 6, 10, k.side)) << k.why;
		}
		int const name = first_white_column (img, k.number ? 19 : 1);
		EXPECT_GE (name, k.name_from) << k.why;
		EXPECT_LT (name, k.name_to) << k.why;
	}
	bus->set_mix_bus_number (2);

	/* arming the track redraws the slate in the record-enable colour */
	shared_ptr<SORREL::Route> track = s->routes ().route_by_name ("Track 3");
	slate->set_route (track);
	shared_ptr<SORREL::AutomationControl> rec = track->rec_enable_control ();
	ASSERT_TRUE (rec);
	for (double v : { 1.0, 0.0 }) {
		int const before = canvas.redraws;
		rec->set_value (v, Kiln::Controllable::NoGroup);
		EXPECT_TRUE (run_until ([&] { return canvas.redraws > before; })) << v;
		EXPECT_TRUE (shows (draw (), 6, 10, v ? armed : badge)) << v;
	}

	/* the pointer: a highlight while over it, and every event goes on */
	cfg.set_widget_prelight (true);
	GdkEvent ev = {};
	for (GdkEventType t : { GDK_ENTER_NOTIFY, GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE, GDK_SCROLL }) {
		ev.type = t;
		EXPECT_FALSE (slate->event_handler (&ev)) << t;
	}
	EXPECT_TRUE (slate->hovering ());
	EXPECT_FALSE (shows (draw (), 94, 10, plate)) << "highlighted";
	ev.type = GDK_LEAVE_NOTIFY;
	EXPECT_FALSE (slate->event_handler (&ev));
	EXPECT_TRUE (shows (draw (), 94, 10, plate)) << "plain again";
	cfg.set_widget_prelight (prelight);
}

/* Spilling a VCA or a mix bus leaves only its feeders in the strip pane;
 * the spill box's button spills its bus and says so. */
TEST_F (ConsoleSectionsTest, SpillingShowsOnlyTheStripsThatFeedIt)
{
	auto names = [&] () {
		std::vector<std::string> n;
		for (MixerStrip* ms : m->packed_strips ()) {
			n.push_back (ms->route ()->name ());
		}
		return n;
	};
	std::vector<std::string> const all = names ();
	ASSERT_GE (all.size (), 8u);
	boost::shared_ptr<SORREL::VCA> vca = s->vca_manager ().create_vca (1).front ();
	s->routes ().route_by_name ("Track 6")->vca_assign (vca);
	s->routes ().route_by_name ("Track 2")->vca_assign (vca);
	m->show_spill (vca);
	run_pending ();
	EXPECT_EQ (names (), (std::vector<std::string> { "Track 2", "Track 6" })) << "in presentation order";
	EXPECT_TRUE (m->showing_spill_for (vca));

	/* the spill button of mix bus 1 switches straight to its feeders */
	shared_ptr<SORREL::Route> bus = s->routes ().get_marten (0);
	s->routes ().route_by_name ("Track 4")->send_enable_control (0)->set_value (1, Kiln::Controllable::NoGroup);
	MixerStrip* bs = strip (bus->name ());
	ASSERT_TRUE (bs && bs->spill_section () && bs->spill_section ()->get_visible ());
	MartenSpillBox* box = static_cast<MartenSpillCanvas*> (bs->spill_section ())->box ();
	EXPECT_TRUE (box->spill_button->visible ());
	EXPECT_FALSE (box->correlation_meter->visible ());
	GdkEventButton b = {};
	b.type = GDK_BUTTON_PRESS;
	b.button = 1;
	box->spill_button->Event ((GdkEvent*) &b);
	run_pending ();
	EXPECT_EQ (names (), (std::vector<std::string> { "Track 4" }));
	EXPECT_EQ (box->spill_button->active_state (), 1);
	EXPECT_EQ (box->spill_button->tooltip (), "Click to show normal mixer");
	box->spill_button->Event ((GdkEvent*) &b);
	run_pending ();
	EXPECT_EQ (names (), all) << "pressed again: the normal view";
	EXPECT_EQ (box->spill_button->tooltip (), "Click to show slaves only");
	EXPECT_TRUE (m->showing_spill_for (shared_ptr<SORREL::Stripable> ()));

	MartenSpillBox* mbox = static_cast<MartenSpillCanvas*> (m->master_strip ()->spill_section ())->box ();
	EXPECT_TRUE (mbox->correlation_meter->visible ());
	EXPECT_FALSE (mbox->spill_button->visible ());
	EXPECT_FALSE (strip ("Track 1")->spill_section ()->get_visible ());

	s->routes ().route_by_name ("Track 4")->send_enable_control (0)->set_value (0, Kiln::Controllable::NoGroup);
	for (auto const& n : { "Track 2", "Track 6" }) {
		s->routes ().route_by_name (n)->vca_unassign (vca);
	}
	s->vca_manager ().remove_vca (vca);
}

/* The signal-path tab repaints on each change of what its marks show. */
TEST_F (ConsoleSectionsTest, TheSignalPathTabRedrawsWhenItsRoutesStateChanges)
{
	Scale sc (1);
	shared_ptr<SORREL::Route> const track = s->routes ().route_by_name ("Track 6");
	ASSERT_TRUE (track && track->solo_isolate_control () && track->solo_safe_control ());
	CountingCanvas canvas;
	MartenCtrlSwitcher* tab = new MartenCtrlSwitcher (canvas.root (), strip ("Track 6"));
	tab->set_strip_route (track, false);
	tab->set_size (SorrelCanvas::Rect (0, 0, 104, 14));
	auto redrawn_by = [&] (std::function<void ()> const& change, char const* what) {
		int const before = canvas.redraws;
		change ();
		EXPECT_TRUE (run_until ([&] { return canvas.redraws > before; })) << what;
	};
	Kiln::Controllable::GroupControlDisposition const no = Kiln::Controllable::NoGroup;
	for (double v : { 1.0, 0.0 }) {
		redrawn_by ([&] { track->rec_enable_control ()->set_value (v, no); }, "record enable");
		redrawn_by ([&] { track->solo_isolate_control ()->set_value (v, no); }, "solo isolate");
		redrawn_by ([&] { track->solo_safe_control ()->set_value (v, no); }, "solo safe");
		redrawn_by ([&] { track->set_active (v == 0); }, "active state");
	}
}

/* With the real pointer on a strip: the pan and trim knobs dragged and
 * the compressor button clicked each mark the saved session modified, the
 * title shows it, and the state file saved next holds the change. */
TEST_F (ConsoleSectionsTest, AKnobOrButtonOfAStripMarksTheSessionModified)
{
	MixerStrip* ms = nullptr;
	ASSERT_TRUE (run_until ([&] { return (ms = strip ("Track 2")) && ms->get_mapped (); }));
	ASSERT_TRUE (ms->fader_section ());
	MartenStripFader* f = ms->fader_section ()->fader_section ();
	ASSERT_TRUE (f);
	shared_ptr<SORREL::Route> r = ms->route ();
	std::string const file = s->state_file_path (s->snapshot_name ());
	struct Case {
		char const* what;
		std::function<bool ()> act;
		shared_ptr<SORREL::AutomationControl> control;
	} const cases[] = {
		{ "pan knob", [&] { return drag (*f->pan_knob, 0, -30); }, r->pan_azimuth_control () },
		{ "trim knob", [&] { return drag (*f->trim_knob, 0, -30); }, r->trim_control () },
		{ "Comp button",
		  [&] {
			  int x, y;
			  return centre_of (*f->comp_button, x, y) && click_at (x, y);
		  },
		  r->comp_enable_control () },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ASSERT_TRUE (c.control);
		ASSERT_EQ (0, s->state ().save_state (""));
		ASSERT_TRUE (run_until ([&] { return ui->main_window_ref ().get_title ().raw ().find ('*') != 0; }));
		std::string const before = read_file (file);
		double const was = c.control->get_value ();
		ASSERT_TRUE (c.act ());
		ASSERT_TRUE (run_until ([&] { return c.control->get_value () != was; })) << "the pointer moved it";
		EXPECT_TRUE (s->dirty ());
		EXPECT_TRUE (run_until ([&] { return ui->main_window_ref ().get_title ().raw ().find ('*') == 0; }))
			<< ui->main_window_ref ().get_title ();
		ASSERT_EQ (0, s->state ().save_state (""));
		EXPECT_NE (before, read_file (file));
		c.control->set_value (was, Kiln::Controllable::NoGroup);
	}
	s->set_clean ();
}
