/* A route's panner shell over its pan controls, its active state and its
 * comment: which panner fits which route, what an inactive route sounds
 * like, and that the session keeps both. */
#include "sorrel/audio_track.h"
#include "sorrel/panner_shell.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

// Each row gives a channel pair, the expected default and how many panners are offered. The list
// and the default come from separate calls, so both are checked: 2 in and 2 out offers two kinds
// yet must default to balance, while a pair with no kinds must report an empty default.
TEST (PannerManager, OffersThePanLawsThatFitTheChannels)
{
	struct Case {
		uint32_t in, out;
		char const* uri; // the default
		size_t kinds;
	} const cases[] = {
		{ 1, 2, "urn:martenzeta:panner:mono", 1 },
		{ 2, 2, "urn:martenzeta:panner:balance", 2 }, /* and the stereo panner with its width */
		{ 1, 4, "urn:martenzeta:panner:vbap", 1 },
		{ 1, 1, "", 0 },
		{ 2, 1, "", 0 },
		{ 3, 2, "", 0 },
		{ 2, 4, "urn:martenzeta:panner:vbap", 1 }, /* with a width */
		{ 3, 5, "urn:martenzeta:panner:vbap", 1 },
		{ 0, 2, "", 0 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::to_string (c.in) + " in, " + std::to_string (c.out) + " out");
		auto const p = PannerManager::instance ().get_available_panners (c.in, c.out);
		EXPECT_EQ (c.kinds, p.size ());
		EXPECT_EQ (c.uri, PannerManager::instance ().default_panner (c.in, c.out));
	}
}

/* the shell's panner works on the very controls the strip pans with */
TEST_F (SessionTest, EachRouteKindGetsAPannerOverItsOwnControls)
{
	auto s = make_session ("pan");
	auto mono = s->routes ().new_audio_track (1, 2, nullptr, 1, "Mono").front ();
	auto stereo = s->routes ().new_audio_track (2, 2, nullptr, 1, "Stereo").front ();
	auto busses = s->routes ().new_audio_route (2, 2, nullptr, 1, "Marten");
	ASSERT_EQ (1u, busses.size ());
	boost::shared_ptr<Route> mix = busses.front ();
	// The mix bus resolves to the same balance panner as the stereo track, so the want table below
	// tells the two apart only by the width control.
	ASSERT_NE (0, mix->mix_bus_number ()) << "a mix bus has a width";

	struct Want {
		boost::shared_ptr<Route> route;
		char const* uri;
		bool width;
	} const want[] = {
		{ mono, "urn:martenzeta:panner:mono", false },
		{ stereo, "urn:martenzeta:panner:balance", false },
		{ s->routes ().master_out (), "urn:martenzeta:panner:balance", false },
		{ mix, "urn:martenzeta:panner:balance", true },
	};
	for (Want const& w : want) {
		SCOPED_TRACE (w.route->name ());
		ASSERT_TRUE (w.route->panner_shell ());
		ASSERT_TRUE (w.route->panner ());
		EXPECT_EQ (w.uri, w.route->panner ()->uri ());
		EXPECT_EQ (2u, w.route->panner ()->out ());
		// Pointer comparison: the panner must hold the route's own pannable object, not an equal
		// copy, or moving the strip's control would leave the panner behind.
		EXPECT_EQ (w.route->pannable (), w.route->panner ()->pannable ());
		EXPECT_EQ (w.route->pan_azimuth_control (), w.route->pannable ()->pan_azimuth_control ());
		EXPECT_EQ (w.width, (bool) w.route->pannable ()->pan_width_control ());
		if (w.width) {
			EXPECT_EQ (w.route->stereo_width_control (), w.route->pannable ()->pan_width_control ());
		}
	}

	/* a new configuration tells only when the panner is another */
	boost::shared_ptr<PannerShell> ps = mono->panner_shell ();
	int changes = 0;
	// Declared after the counter, so it is destroyed first, while the integer its callback refers
	// to still exists.
	Kiln::ScopedConnection c;
	ps->Changed.connect_same_thread (c, [&] () { ++changes; });
	// The track was made with 1 in and 2 out, so this repeats its setup and counts nothing. Going
	// to 2 in swaps mono for balance (1), 1 out drops the panner (2), and 3 in with 1 out goes
	// from none to none (still 2).
	ps->configure (1, 2);
	EXPECT_EQ (0, changes);
	ps->configure (2, 2);
	EXPECT_EQ (1, changes);
	EXPECT_EQ ("urn:martenzeta:panner:balance", ps->panner ()->uri ());
	ps->configure (2, 1);
	EXPECT_EQ (2, changes);
	EXPECT_FALSE (ps->panner ());
	ps->configure (3, 1);
	EXPECT_EQ (2, changes) << "no panner before and after";
}

TEST_F (SessionTest, AnInactiveRouteIsSilentAndTheSessionKeepsItAndTheComment)
{
	{
		// The enclosing block ends this session, its track pointer and its connection before the
		// same session is loaded again below.
		auto s = make_session ("active");
		auto t = add_tone_track (*s, 1, 0.5, rate, "Tone");
		Rendered on = render_from_reset (*s, rate / 4);
		ASSERT_FALSE (on.chans.empty ());
		// The audible level is the control case: without it, the silence measured after switching
		// off would prove nothing.
		EXPECT_GT (rms (on.chans[0], 0, on.chans[0].size ()), 0.1);

		int told = 0;
		Kiln::ScopedConnection c;
		t->active_changed.connect_same_thread (c, [&] () { ++told; });
		t->set_active (false);
		// Repeating the same value must not announce again, so the count stays at 1.
		t->set_active (false);
		EXPECT_EQ (1, told);
		Rendered off = render_from_reset (*s, rate / 4);
		ASSERT_FALSE (off.chans.empty ());
		// 20 * log10 (1e-6) is -120, which is where the figure in the message comes from.
		EXPECT_LT (rms (off.chans[0], 0, off.chans[0].size ()), 1e-6) << "above -120 dB";

		int comments = 0;
		t->comment_changed.connect_same_thread (c, [&] () { ++comments; });
		// The text holds characters that XML has to escape and a line break, so the reload below
		// also checks that saving alters none of them.
		t->set_comment ("take 3 <best> & \"final\"\nsecond line");
		t->set_comment ("take 3 <best> & \"final\"\nsecond line");
		EXPECT_EQ (1, comments);
		ASSERT_EQ (0, s->state ().save_state ());
	}
	auto s = load_session ("active");
	boost::shared_ptr<Route> t = s->routes ().route_by_name ("Tone");
	ASSERT_TRUE (t);
	EXPECT_FALSE (t->active ());
	EXPECT_EQ ("take 3 <best> & \"final\"\nsecond line", t->comment ());
	// The master shows that the inactive state and the comment come back on the one route they
	// were set on.
	EXPECT_TRUE (s->routes ().master_out ()->active ());
	EXPECT_EQ ("", s->routes ().master_out ()->comment ());
}
