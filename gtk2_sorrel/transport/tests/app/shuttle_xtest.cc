/* The transport bar's shuttle: its speed arithmetic, and the speeds it asks
 * the session for when dragged, released and scrolled with the real
 * pointer (xdotool) in the main window. */
#include <cmath>
#include <cstdio>

#include "sorrel/config_types.h"
#include "sorrel/session_transport.h"
#include "transport/shuttle_control.h"

#include "tests/frame_fixture.h"
#include "tests/pointer.h"

namespace {

// Checks the static conversions alone, so it needs neither a window nor a session.
TEST (ShuttleArithmetic, FractionsSpeedsAndTexts)
{
	struct Speed {
		float fract;
		SORREL::ShuttleUnits units;
		double speed;
	};
	// Percentage rows are the fraction times the maximum, 0.75 * 8 = 6. Semitone rows don't depend
	// on the maximum: four times the fraction moves to the nearest semitone. For 0.3 that is 1.2,
	// about 3.16 semitones up, so 3, and 2^(3/12) = 1.18921.
	Speed const speeds[] = {
		{ 0.75f, SORREL::Percentage, 6.0 },     { -0.5f, SORREL::Percentage, -4.0 },
		{ 0.3f, SORREL::Semitones, 1.18921 },   { 0.5f, SORREL::Semitones, 2.0 },
		{ -0.1f, SORREL::Semitones, -0.39685 }, { 1.0f, SORREL::Semitones, 4.0 },
		{ 0.25f, SORREL::Semitones, 1.0 },      { 0.0625f, SORREL::Semitones, 0.25 },
		{ 0.01f, SORREL::Semitones, 0.03937 },  { 0.0f, SORREL::Semitones, 0.0 },
	};
	for (Speed const& s : speeds) {
		EXPECT_NEAR (ShuttleControl::fract_as_speed (s.fract, s.units, 8.0f), s.speed, 1e-4)
			<< s.fract << " in units " << s.units;
	}

	struct Text {
		double speed;
		SORREL::ShuttleUnits units;
		const char* text;
	};
	// The arrow gives the direction and the semitone count comes from the magnitude alone, so 0.5
	// is "> -12 st" and -2.0 is "< +12 st". Normal speed reads "Play" in percentage units but ">
	// +0 st" in semitones.
	Text const texts[] = {
		{ 1.0, SORREL::Percentage, "Play" },     { 6.0, SORREL::Percentage, "> 600.0%" },
		{ -0.5, SORREL::Percentage, "< 50.0%" }, { 0.0, SORREL::Semitones, "Stop" },
		{ 1.0, SORREL::Semitones, "> +0 st" },   { 0.5, SORREL::Semitones, "> -12 st" },
		{ -2.0, SORREL::Semitones, "< +12 st" },
	};
	for (Text const& t : texts) {
		EXPECT_EQ (ShuttleControl::speed_text (t.speed, t.units), t.text) << t.speed;
	}

	struct Max {
		float stored, ceiling, restored;
	};
	// A stored value above the ceiling comes back as the ceiling, 9 under 8 as 8. Below it, the
	// value drops to a lower step, 5 to 4 and 8 under 10 to 6, while 1 is raised to 1.5.
	Max const maxima[] = { { 5, 8, 4 }, { 1, 8, 1.5 }, { 2.5, 8, 2 }, { 9, 8, 8 }, { 8, 10, 6 }, { 3, 2.5, 2.5 } };
	for (Max const& m : maxima) {
		EXPECT_EQ (ShuttleControl::restored_max_speed (m.stored, m.ceiling), m.restored) << m.stored;
	}

	/* the fast logarithm is exact at the powers of two and close elsewhere */
	for (float x : { 0.25f, 1.0f, 2.0f, 8.0f }) {
		EXPECT_NEAR (ShuttleControl::approx_log2 (x), std::log2 (x), 1e-6) << x;
	}
	// An error of 0.01 in the logarithm is 0.12 of a semitone, small against the half semitone at
	// which rounding changes.
	for (float x = 0.3f; x < 7.9f; x += 0.37f) {
		EXPECT_NEAR (ShuttleControl::approx_log2 (x), std::log2 (x), 0.01) << x;
	}
}

class ShuttleTest : public MainWindowTest
{
protected:
	static void SetUpTestSuite () { MainWindowTest::SetUpTestSuite (); }
	// Hides the base class's function of the same name, so that one is not run after this suite.
	static void TearDownTestSuite () {}

	ShuttleControl* sc = 0;
	SORREL::Session* s = 0;

	void SetUp ()
	{
		sc = ui->shuttle_ptr ();
		s = ui->session ();
		ASSERT_TRUE (sc && s);
		only_the_main_window ();
		// setup_transport() leaves the shuttle insensitive, and an insensitive widget would ignore
		// the pointer.
		ASSERT_TRUE (run_until ([this] { return sc->get_mapped () && sc->is_sensitive (); }))
			<< "the shuttle is in the transport bar and works with a session";
		ASSERT_GT (sc->get_width (), 40);
		stop ();
	}

	void TearDown ()
	{
		// The configuration is shared by the tests, and speed_at() holds for percentage units
		// only, so both values go back.
		SORREL::Config->set_shuttle_behaviour (SORREL::Sprung);
		SORREL::Config->set_shuttle_units (SORREL::Percentage);
		stop ();
	}

	// A stop is merely requested; the wait makes sure that the next step starts from a transport
	// at rest.
	void stop ()
	{
		s->transport ().request_stop ();
		ASSERT_TRUE (run_until ([this] { return !s->transport ().transport_rolling (); }));
	}

	/* xdotool on the shuttle, x as a fraction from the centre to the right edge */
	void pointer (const char* what, double fract)
	{
		pointer_at (*sc, (int) (sc->get_width () * 0.5 * (1 + fract)), sc->get_height () / 2, what);
	}

	/* the speed a press at that fraction asks for at maximum 8: the
	 * pointer lands on a whole pixel */
	double speed_at (double fract)
	{
		// Repeats the cut to a whole pixel that pointer() makes. At a width of 101, a fraction of
		// 0.75 lands on pixel 88, which is 37.5 / 50.5 or 0.7426 from the centre and gives 5.94,
		// not 6.
		double const half = sc->get_width () * 0.5;
		int const x = (int) (sc->get_width () * 0.5 * (1 + fract));
		return (float) ((x - half) / half) * 8.0f;
	}

	/* motion goes out once per engine cycle: a move that came too soon
	 * after the last request is made again, from a pixel off */
	bool drag_to (double fract)
	{
		double const want = speed_at (fract);
		for (int i = 0; i < 50; ++i) {
			// On odd rounds the pointer first goes one pixel aside, as 2 / width of the half width
			// is one pixel. Without it the pointer would already be in place and no motion event
			// would follow.
			pointer ("", fract + (i % 2 ? 2.0 / sc->get_width () : 0));
			pointer ("", fract);
			gint64 const t =
				g_get_monotonic_time () + 2 * SORREL::AudioEngine::instance ()->usecs_per_cycle ();
			// The wait also ends when two engine cycles have passed, so its result doesn't tell
			// success from a timeout and the speed is checked again.
			if (run_until ([this, want, t] {
				    return std::fabs (s->transport ().transport_speed () - want) < 1e-3 ||
					   g_get_monotonic_time () > t;
			    }) &&
			    std::fabs (s->transport ().transport_speed () - want) < 1e-3) {
				return true;
			}
		}
		return false;
	}

	bool speed_becomes (double v)
	{
		return run_until ([this, v] { return std::fabs (s->transport ().transport_speed () - v) < 1e-3; });
	}
};

TEST_F (ShuttleTest, SprungDragAsksForThePointersSpeedAndSpringsBack)
{
	pointer ("mousedown 1", 0.75);
	EXPECT_TRUE (speed_becomes (speed_at (0.75))) << "three quarters right at maximum 8 asks for about 6";
	std::string const text = ShuttleControl::speed_text (speed_at (0.75), SORREL::Percentage);
	EXPECT_TRUE (run_until ([this, text] { return sc->info_button ().get_text () == text; }))
		<< sc->info_button ().get_text ();
	// The button stays down from the press to the mouseup below. These checks don't abort the
	// test, so the release is sent even if one fails.
	EXPECT_TRUE (drag_to (-0.5)) << "dragged to the left half: backwards";
	screenshot ("shuttle_reverse");
	pointer ("mouseup 1", -0.5);
	EXPECT_TRUE (run_until ([this] { return !s->transport ().transport_rolling (); }))
		<< "pressed while stopped: the release stops";

	// The second half presses while the transport is rolling, as the release then has a different
	// speed to return to.
	s->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (speed_becomes (1.0));
	pointer ("mousedown 1", 0.5);
	EXPECT_TRUE (speed_becomes (speed_at (0.5)));
	pointer ("mouseup 1", 0.5);
	EXPECT_TRUE (speed_becomes (1.0)) << "pressed while playing: the release goes back to normal speed";
	EXPECT_TRUE (run_until ([this] { return sc->info_button ().get_text () == "Play"; }));
}

TEST_F (ShuttleTest, WheelStyleKeepsTheReleasedSpeedAndScrollsBySemitones)
{
	SORREL::Config->set_shuttle_behaviour (SORREL::Wheel);
	pointer ("mousedown 1", 0.25);
	pointer ("mouseup 1", 0.25);
	EXPECT_TRUE (speed_becomes (speed_at (0.25))) << "the release's speed";
	// Gives a spring-back about 10 ms to show itself before checking that the speed was kept.
	for (int i = 0; i < 5; ++i) {
		run_pending ();
		g_usleep (2000);
	}
	EXPECT_NEAR (s->transport ().transport_speed (), speed_at (0.25), 1e-3) << "and it stays";

	SORREL::Config->set_shuttle_units (SORREL::Semitones);
	stop ();
	// Brings the fraction in line with the stopped session at once, because the wheel step is
	// expected to start from zero.
	sc->map_transport_state ();
	ASSERT_EQ (sc->get_shuttle_fract (), 0.0f);
	pointer ("click 4", 0);
	// 1.0595 is 2^(1/12) and the second click's 1.1225 is 2^(2/12). The fraction is the speed over
	// the top speed of four: 1.0595 / 4 = 0.2649.
	EXPECT_TRUE (speed_becomes (1.0595)) << "one step up from stop: a semitone above normal";
	EXPECT_NEAR (sc->get_shuttle_fract (), 0.2649, 1e-4);
	pointer ("click 4", 0);
	EXPECT_TRUE (speed_becomes (1.1225));
	stop ();
	sc->map_transport_state ();
	pointer ("click 5", 0);
	EXPECT_TRUE (speed_becomes (-1.0595)) << "one step down from stop: backwards";

	SORREL::Config->set_shuttle_behaviour (SORREL::Sprung);
	stop ();
	pointer ("click 4", 0);
	for (int i = 0; i < 5; ++i) {
		run_pending ();
		g_usleep (2000);
	}
	EXPECT_FALSE (s->transport ().transport_rolling ()) << "sprung: the wheel does nothing";
}

TEST_F (ShuttleTest, ControllableAndMenuReset)
{
	/* a surface's changes go out once per engine cycle */
	auto next_cycle = [] {
		// Two cycles is a margin over the one-per-cycle limit, so that set_value() isn't taken as
		// coming too soon after an earlier request.
		gint64 const t = g_get_monotonic_time () + 2 * SORREL::AudioEngine::instance ()->usecs_per_cycle ();
		ASSERT_TRUE (run_until ([t] { return g_get_monotonic_time () > t; }));
	};
	next_cycle ();
	// The range -1 to 1 covers stop to full speed forwards: 0 is halfway, (0 + 1) / 2 * 8 = 4, and
	// -1 gives 0.
	sc->controllable ()->set_value (0.0, Kiln::Controllable::NoGroup);
	EXPECT_TRUE (speed_becomes (4.0)) << "the middle of the surface's range is half of full speed";
	EXPECT_DOUBLE_EQ (sc->controllable ()->get_value (), 0.0);
	next_cycle ();
	sc->controllable ()->set_value (-1.0, Kiln::Controllable::NoGroup);
	EXPECT_TRUE (run_until ([this] { return !s->transport ().transport_rolling (); })) << "its bottom is a stop";
	EXPECT_EQ (s->controllable_by_id (sc->controllable ()->id ()), sc->controllable ())
		<< "the session knows it by its id";

	/* "Reset to 100%": a stop while stopped, normal speed while rolling */
	sc->build_shuttle_context_menu ();
	Gtk::MenuItem* reset = 0;
	for (Gtk::Widget* w : sc->context_menu ()->get_children ()) {
		// Menu entries such as separators may have no label as their child, so the child is
		// checked before its text is read.
		Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
		if (i && i->get_child () && dynamic_cast<Gtk::Label*> (i->get_child ()) &&
		    static_cast<Gtk::Label*> (i->get_child ())->get_text () == "Reset to 100%") {
			reset = i;
		}
	}
	ASSERT_TRUE (reset);
	// Rolling at 3 first makes the two outcomes of the reset distinguishable: it should return to
	// 1, not stop.
	s->transport ().request_transport_speed (3.0);
	ASSERT_TRUE (speed_becomes (3.0));
	reset->activate ();
	EXPECT_TRUE (speed_becomes (1.0));
}

} // namespace
