/* Panning as it is heard: renders of mono and stereo tracks through each
 * panner, the bypass, pan and width automation, and the laws of the
 * panners on their own (the stereo limits, the speaker panner). */
#include <atomic>
#include <cmath>
#include <cstring>

#include <sndfile.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/panner_shell.h"
#include "sorrel/playlist.h"
#include "sorrel/route.h"
#include "sorrel/send.h"
#include "sorrel/session_media.h"
#include "sorrel/session_render.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/speakers.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

char const* const stereo_uri = "urn:martenzeta:panner:stereo";

// Turns an amplitude ratio into decibels: sqrt(0.5) gives about -3. A ratio of 0 gives minus
// infinity, so expect_level sorts out silence before it divides.
double
db (double ratio)
{
	return 20.0 * std::log10 (ratio);
}

/* the same level within a quarter dB, or both silent */
void
expect_level (double want, double got, std::string const& what)
{
	// A wanted level under 1e-4 counts as silence and is checked in absolute terms, since dividing
	// by it would blow the ratio up. Otherwise 0.25 dB allows about 3 % in amplitude, and an
	// output that is silent when it should sound gives minus infinity and fails.
	if (want < 1e-4) {
		EXPECT_LT (got, 1e-4) << what;
	} else {
		EXPECT_NEAR (0.0, db (got / want), 0.25) << what << ": got " << got << " want " << want;
	}
}

// Finds the largest jump between neighbouring samples, to tell a click from a smooth signal. It
// starts at from + 1 so that both samples of the first pair lie in the range, stops at the end of
// the vector if to is past it, and gives 0 when there is no pair.
double
max_step (std::vector<float> const& v, size_t from, size_t to)
{
	double m = 0.0;
	for (size_t i = from + 1; i < to && i < v.size (); ++i) {
		m = std::max (m, (double) std::fabs (v[i] - v[i - 1]));
	}
	return m;
}

} // namespace

// Fixture of the tests that need a whole session. Both tone sources are built from amp and freq,
// so each test can take amp / sqrt(2), the rms of the sine, as its full level and state its cases
// as fractions of that.
class PanningTest : public SessionTest
{
protected:
	static constexpr double amp = 0.5;
	static constexpr double freq = 440.0;

	/* a stereo track whose left channel is a sine and whose right is
	 * silent, so that where the left channel goes can be heard */
	boost::shared_ptr<AudioTrack> add_left_only_track (Session& s, int frames)
	{
		const std::string wav = tmp.file ("left-only.wav");
		SF_INFO info;
		memset (&info, 0, sizeof (info));
		info.samplerate = rate;
		info.channels = 2;
		// Float samples go into the file as they are, with no rounding to integers that would add
		// noise to the silence checks.
		info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
		SNDFILE* sf = sf_open (wav.c_str (), SFM_WRITE, &info);
		EXPECT_NE (nullptr, sf);
		if (!sf) {
			// The ASSERT macros return without a value, so they cannot be used in a helper that
			// returns one. A null track is handed back instead, and the callers stop on it with
			// ASSERT_TRUE.
			return boost::shared_ptr<AudioTrack> ();
		}
		std::vector<float> buf ((size_t) frames * 2, 0.f);
		for (int i = 0; i < frames; ++i) {
			// Frames are interleaved, left sample first: frame i sits at 2i and 2i + 1. Only the
			// even places are written, so the right channel stays at the zeros the buffer was
			// filled with.
			buf[(size_t) i * 2] = (float) (amp * std::sin (2.0 * M_PI * freq * i / rate));
		}
		sf_writef_float (sf, buf.data (), frames);
		// Closed before the import, so that the data and the header are complete on disk when the
		// file is read back.
		sf_close (sf);
		std::vector<boost::shared_ptr<AudioFileSource>> srcs = s.media ().import_audio_file (wav);
		Region::SourceList sl (srcs.begin (), srcs.end ());
		boost::shared_ptr<AudioRegion> r = AudioRegion::create (s, sl, "left only");
		auto tl = s.routes ().new_audio_track (2, 2, nullptr, 1, "Left only");
		EXPECT_EQ (1u, tl.size ());
		if (tl.empty ()) {
			return boost::shared_ptr<AudioTrack> ();
		}
		tl.front ()->playlist ()->add_region (r, 0);
		return tl.front ();
	}

	/* the rms of each of the route's outputs over the settled middle of a
	 * render, each block read as the render hands it on */
	std::vector<double> output_levels (Session& s, Route& r, int frames)
	{
		const uint32_t n = r.output ()->n_ports ().n_audio ();
		std::vector<Sample const*> outs;
		for (uint32_t o = 0; o < n; ++o) {
			// The buffer addresses are taken once, before the render, and read again in every
			// block. The route's ports must therefore stay as they are until the render is over.
			outs.push_back (r.output ()->audio (o)->buffer ().data ());
		}
		std::vector<std::vector<float>> got (n);
		std::atomic<bool> done { false };
		// The callbacks write to got and done by reference, so the wait on the flag has to come
		// before the levels are taken. The flag is atomic so that it may be set on one thread and
		// read on another.
		EXPECT_EQ (0, s.renderer ().start_render_from_reset (
				      0, frames,
				      [&] (Sample const* const*, uint32_t, pframes_t nf, samplepos_t) {
					      for (uint32_t o = 0; o < n; ++o) {
						      // The samples handed to the callback are ignored. The route's own
						      // port buffers are copied instead, nf samples from their start,
						      // which gives the levels at the route's outputs however many there
						      // are.
						      got[o].insert (got[o].end (), outs[o], outs[o] + nf);
					      }
					      return 0;
				      },
				      [&] (bool) { done = true; }));
		EXPECT_TRUE (eventually ([&] () { return done.load (); }));
		std::vector<double> l;
		for (auto const& g : got) {
			// Cut by what was really collected, from a third to five sixths of it, which leaves
			// out the start, where gains may still be gliding, and the tail.
			l.push_back (rms (g, g.size () / 3, g.size () * 5 / 6));
		}
		return l;
	}

	/* the rms of each master channel over the settled middle of a render */
	std::vector<double> levels (Session& s, int frames)
	{
		Rendered out = render_from_reset (s, frames);
		EXPECT_EQ (2u, out.chans.size ());
		std::vector<double> l;
		for (auto const& c : out.chans) {
			// With half a second rendered, the window runs from 1/6 to 5/12 of a second. That
			// quarter second holds 110 whole cycles of 440 Hz, so the rms comes out as amp /
			// sqrt(2) with no error from a partial cycle.
			l.push_back (rms (c, (size_t) frames / 3, (size_t) frames * 5 / 6));
		}
		return l;
	}
};

TEST_F (PanningTest, AMonoTrackIsPannedAtEqualPowerAndPassesBothSidesWhenBypassed)
{
	const double tone = amp / std::sqrt (2.0);
	struct Case {
		char const* why;
		double pan;
		bool bypassed;
		double left, right; // of the tone's level
	} const cases[] = {
		{ "hard left: all of it left, nothing right", 0.0, false, 1.0, 0.0 },
		{ "centre: both at the law's -3 dB", 0.5, false, std::sqrt (0.5), std::sqrt (0.5) },
		{ "hard right", 1.0, false, 0.0, 1.0 },
		{ "a third: cos and sin of the position", 1.0 / 3, false, std::cos (M_PI / 6), std::sin (M_PI / 6) },
		{ "bypassed hard left: both sides, unpanned", 0.0, true, 1.0, 1.0 },
	};
	const int frames = rate / 2;
	auto s = make_session ("mono-pan");
	auto t = add_tone_track (*s, 1, amp, frames, "Mono", freq);
	ASSERT_TRUE (t);
	ASSERT_EQ (1u, t->panner ()->in ());
	// All cases share one session, so each sets both the position and the bypass and owes nothing
	// to the case before.
	for (Case const& c : cases) {
		SCOPED_TRACE (c.why);
		t->pan_azimuth_control ()->set_value (c.pan);
		t->panner_shell ()->set_bypassed (c.bypassed);
		std::vector<double> const l = levels (*s, frames);
		ASSERT_EQ (2u, l.size ());
		expect_level (tone * c.left, l[0], "left");
		expect_level (tone * c.right, l[1], "right");
	}
}

TEST_F (PanningTest, TheStereoPannerPlacesTheChannelsTheWidthApart)
{
	const double tone = amp / std::sqrt (2.0);
	struct Case {
		// The left channel sounds at pan - width / 2, on a scale from 0 (left) to 1 (right). So
		// 0.25 - 0.5 / 2 = 0 is hard left, and 0.5 + 1 / 2 = 1, from the negative width, is hard
		// right.
		char const* why;
		double pan, width;
		double left, right; // where the left channel is heard
	} const cases[] = {
		{ "full width at the centre: as it came", 0.5, 1.0, 1.0, 0.0 },
		{ "width 0: one point in the middle", 0.5, 0.0, std::sqrt (0.5), std::sqrt (0.5) },
		{ "width -1: the sides swapped", 0.5, -1.0, 0.0, 1.0 },
		{ "half width, moved left: the left channel hard left", 0.25, 0.5, 1.0, 0.0 },
	};
	const int frames = rate / 2;
	auto s = make_session ("stereo-pan");
	auto t = add_left_only_track (*s, frames);
	ASSERT_TRUE (t);
	boost::shared_ptr<PannerShell> ps = t->panner_shell ();
	EXPECT_FALSE (t->pannable ()->pan_width_control ()) << "the balance has no width";
	ASSERT_TRUE (ps->select_panner_by_uri (stereo_uri));
	ASSERT_TRUE (t->pannable ()->pan_width_control ()) << "the stereo panner's width shows";
	for (Case const& c : cases) {
		SCOPED_TRACE (c.why);
		// The width goes first so that the pair stays inside the field on the way to the next
		// case. Going from width -1 at 0.5 to width 0.5 at 0.25, the other order would pass
		// through 0.25 with width -1, which reaches beyond the left edge.
		t->pannable ()->pan_width_control ()->set_value (c.width);
		t->pan_azimuth_control ()->set_value (c.pan);
		std::vector<double> const l = levels (*s, frames);
		ASSERT_EQ (2u, l.size ());
		expect_level (tone * c.left, l[0], "left");
		expect_level (tone * c.right, l[1], "right");
	}

	/* at width 0 the two outputs are one signal */
	t->pannable ()->pan_width_control ()->set_value (0.0);
	t->pan_azimuth_control ()->set_value (0.5);
	Rendered out = render_from_reset (*s, frames);
	ASSERT_EQ (2u, out.chans.size ());
	double worst = 0.0;
	for (size_t i = 0; i < out.chans[0].size (); ++i) {
		// Compared sample by sample, because equal rms levels alone would not show a difference in
		// polarity or delay between the two sides.
		worst = std::max (worst, (double) std::fabs (out.chans[0][i] - out.chans[1][i]));
	}
	EXPECT_LT (worst, 1e-6);

	/* back to the balance: the width goes away and the sides are kept */
	ASSERT_TRUE (ps->select_panner_by_uri ("urn:martenzeta:panner:balance"));
	EXPECT_FALSE (t->pannable ()->pan_width_control ());
	std::vector<double> const l = levels (*s, frames);
	// The position is still 0.5 here, and the balance leaves a centred channel at its full level,
	// unlike the -3 dB of the mono panner's centre.
	expect_level (tone, l[0], "balance left");
	expect_level (0.0, l[1], "balance right");
}

TEST_F (PanningTest, APanRampRendersAsARampAndAWidthJumpMakesNoStep)
{
	// One second for the ramp and a quarter second more to hear its last value held.
	const int frames = rate + rate / 4;
	auto s = make_session ("pan-ramp");
	auto t = add_tone_track (*s, 1, amp, frames, "Mono", freq);
	ASSERT_TRUE (t);
	boost::shared_ptr<AutomationList> l = t->pan_azimuth_control ()->alist ();
	l->add (0.0, 0.0, false, false);
	l->add ((double) rate, 1.0, false, false);
	t->pan_azimuth_control ()->set_automation_state (Play);
	Rendered out = render_from_reset (*s, frames);
	ASSERT_EQ (2u, out.chans.size ());
	// The sound leaves the master this many samples late, so the windows are moved by it while the
	// position is still worked out from the unshifted time.
	const size_t latency = (size_t) s->routes ().master_out ()->signal_latency ();

	/* 50 ms windows follow the law at the ramp's position, give or take
	 * the strip's glide of some 30 ms */
	const double tone = amp / std::sqrt (2.0);
	const size_t win = (size_t) rate / 20;
	// Seeds outside any level the tone can reach, so that the first window passes the falling and
	// rising checks.
	double prev_left = 2.0, prev_right = -1.0;
	// The second holds 20 windows, and the loop takes 1 to 18, leaving out the ones at either end
	// of the ramp.
	for (size_t w = 1; w + 1 < (size_t) rate / win; ++w) {
		const size_t from = w * win + latency;
		// The law is taken at the middle of the window: window 9 gives 9.5 * 0.05 = 0.475, so
		// about 0.73 of the tone left and 0.68 right. A glide of 30 ms lags by 0.03 of the ramp,
		// at most about 0.047 in gain, which the 0.06 allowance covers.
		const double p = (w + 0.5) * win / rate;
		const double left = rms (out.chans[0], from, from + win);
		const double right = rms (out.chans[1], from, from + win);
		EXPECT_NEAR (tone * std::cos (p * M_PI_2), left, 0.06 * tone) << "window " << w;
		EXPECT_NEAR (tone * std::sin (p * M_PI_2), right, 0.06 * tone) << "window " << w;
		EXPECT_LT (left, prev_left) << "window " << w;
		EXPECT_GT (right, prev_right) << "window " << w;
		prev_left = left;
		prev_right = right;
	}
	EXPECT_LT (rms (out.chans[0], (size_t) rate + win + latency, (size_t) frames), 1e-3) << "the end holds";

	/* a stereo source's width flipped from one block to the next glides */
	auto st = add_left_only_track (*s, frames);
	ASSERT_TRUE (st);
	// The mono track would also reach the master and hide the silences checked below.
	t->set_active (false);
	ASSERT_TRUE (st->panner_shell ()->select_panner_by_uri (stereo_uri));
	boost::shared_ptr<AutomationControl> width = st->pannable ()->pan_width_control ();
	width->alist ()->add (0.0, 1.0, false, false);
	width->alist ()->add (rate / 2.0, 1.0, false, false);
	// One sample after the last point at full width, so the automation is all but a jump. The
	// position stays at the centre, so the left channel has to cross from hard left to hard right.
	width->alist ()->add (rate / 2.0 + 1.0, -1.0, false, false);
	width->set_automation_state (Play);
	Rendered jump = render_from_reset (*s, frames);
	ASSERT_EQ (2u, jump.chans.size ());
	/* the sine itself moves at most amp * 2 pi f / rate a sample */
	const double sine_step = amp * 2.0 * M_PI * freq / rate;
	for (int c = 0; c < 2; ++c) {
		// The range takes in the flip at half a second. An unsmoothed swap could step by up to
		// amp, 0.5, while at 48 kHz the sine moves only about 0.029 a sample. The factor 1.5
		// leaves room for the glide's own change of gain.
		EXPECT_LT (max_step (jump.chans[c], (size_t) rate / 4, (size_t) rate), 1.5 * sine_step) << "side " << c;
	}
	EXPECT_LT (rms (jump.chans[1], (size_t) rate / 8, (size_t) rate * 3 / 8), 1e-4) << "before: kept left";
	EXPECT_LT (rms (jump.chans[0], (size_t) rate * 3 / 4, (size_t) rate), 1e-4) << "after: swapped";
}

TEST_F (PanningTest, TheChosenPannerItsWidthAndTheBypassSurviveSaveAndReload)
{
	{
		// The inner block ends this session before the same name is loaded, so the checks after it
		// see what was saved and not the live objects.
		auto s = make_session ("pan-state");
		boost::shared_ptr<Route> bus = s->routes ().new_audio_route (2, 2, nullptr, 1, "Marten").front ();
		auto t = add_left_only_track (*s, rate / 10);
		ASSERT_TRUE (t);
		boost::shared_ptr<PannerShell> ps = t->panner_shell ();
		int changes = 0;
		Kiln::ScopedConnection c;
		ps->Changed.connect_same_thread (c, [&] () { ++changes; });
		ASSERT_TRUE (ps->select_panner_by_uri (stereo_uri));
		// A refused panner must leave the current one in place and send no Changed. The URI check
		// and the count of changes further down both depend on that.
		EXPECT_FALSE (ps->select_panner_by_uri ("urn:martenzeta:panner:mono")) << "one input only";
		EXPECT_EQ (2u, ps->available_panners ().size ());
		EXPECT_EQ (1u, bus->panner_shell ()->available_panners ().size ()) << "a mix bus's strip has the width";
		EXPECT_FALSE (bus->panner_shell ()->select_panner_by_uri (stereo_uri));
		const int slot = t->send_index_for (*bus);
		// Checked before the cast below, where a negative index would turn into a huge unsigned
		// one.
		ASSERT_GE (slot, 0);
		t->send_enable_control ((uint32_t) slot)->set_value (1.0);
		boost::shared_ptr<InternalSend> send = t->internal_send_for (bus);
		ASSERT_TRUE (send);
		EXPECT_EQ (1u, send->panner_shell ()->available_panners ().size ())
			<< "a send's pan is the feed's balance";
		EXPECT_EQ (stereo_uri, ps->current_panner_uri ());
		// Negative, so that the sign has to survive as well, and exact in binary, so that the
		// reloaded value can be compared for equality.
		t->pannable ()->pan_width_control ()->set_value (-0.25);
		ps->set_bypassed (true);
		// Setting the state it already has must not count as a change.
		ps->set_bypassed (true);
		EXPECT_EQ (2, changes) << "the new panner and the bypass, once each";
		ASSERT_EQ (0, s->state ().save_state ());
	}
	auto s = load_session ("pan-state");
	boost::shared_ptr<Route> t = s->routes ().route_by_name ("Left only");
	ASSERT_TRUE (t);
	EXPECT_EQ (stereo_uri, t->panner_shell ()->current_panner_uri ());
	EXPECT_TRUE (t->panner_shell ()->bypassed ());
	ASSERT_TRUE (t->pannable ()->pan_width_control ());
	EXPECT_DOUBLE_EQ (-0.25, t->pannable ()->pan_width_control ()->get_value ());
	// The master was never touched, so its default panner and bypass show that the restored state
	// stays with its own route.
	EXPECT_EQ ("urn:martenzeta:panner:balance", s->routes ().master_out ()->panner_shell ()->current_panner_uri ());
	EXPECT_FALSE (s->routes ().master_out ()->panner_shell ()->bypassed ());
}

TEST (StereoPanner, KeepsBothChannelsInsideTheField)
{
	boost::shared_ptr<AutomationControl> az (new AutomationControl ("az", AutomationControl::Range { 0, 1, 0.5 }));
	// No width control is given to the pannable, yet the panner made from it must still offer a
	// width and list two parameters to automate.
	boost::shared_ptr<Pannable> p (new Pannable (az, boost::shared_ptr<AutomationControl> ()));
	boost::shared_ptr<Panner> sp = PannerManager::instance ().make (stereo_uri, 2, 2, p);
	ASSERT_TRUE (sp);
	EXPECT_TRUE (sp->has_width ());
	EXPECT_EQ (2u, sp->what_can_be_automated ().size ());
	// The position must lie between |width| / 2 and 1 - |width| / 2. Width 0.5 leaves 0.25 to
	// 0.75, so 0.1 becomes 0.25 and 0.8 becomes 0.75. Width 1 leaves only 0.5, and width 0 leaves
	// the whole field. The sign of the width plays no part.
	struct Case {
		double width, position;
		bool allowed;
		double clamped;
	} const cases[] = {
		{ 1.0, 0.5, true, 0.5 },   { 1.0, 0.6, false, 0.5 }, { 0.5, 0.1, false, 0.25 },
		{ 0.5, 0.8, false, 0.75 }, { -0.5, 0.3, true, 0.3 }, { 0.0, 1.0, true, 1.0 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::to_string (c.width) + " wide at " + std::to_string (c.position));
		// Back to the centre first, as only there is every width up to 1 accepted. From the
		// position of the case before, set_width could be refused.
		az->set_value (0.5);
		ASSERT_TRUE (sp->set_width (c.width));
		double pos = c.position;
		// clamp_position corrects its argument in place and returns whether it was allowed as it
		// came, whereas set_position refuses a bad value and leaves the position at 0.5.
		EXPECT_EQ (c.allowed, sp->clamp_position (pos));
		EXPECT_DOUBLE_EQ (c.clamped, pos);
		EXPECT_EQ (c.allowed, sp->set_position (c.position));
		EXPECT_DOUBLE_EQ (c.allowed ? c.position : 0.5, sp->get_position ());
	}
	/* the width is held to what the position leaves */
	az->set_value (0.2);
	// The nearer edge is 0.2 away and half the width must fit in that, so 0.4 is the most.
	// set_width turns 0.6 down, while clamp_width cuts it to 0.4.
	EXPECT_FALSE (sp->set_width (0.6));
	double w = 0.6;
	sp->clamp_width (w);
	EXPECT_DOUBLE_EQ (0.4, w);
}

/* A gesture that moves the position and the width together freezes the
 * panner: blocks panned meanwhile keep the gains from before it, and the
 * move is told once, when the last thaw ends the freeze. */
TEST (StereoPanner, AFrozenPannerKeepsItsGainsAndTellsOfItsMoveOnceAtTheThaw)
{
	boost::shared_ptr<AutomationControl> az (new AutomationControl ("az", AutomationControl::Range { 0, 1, 0.5 }));
	boost::shared_ptr<AutomationControl> width (
		new AutomationControl ("width", AutomationControl::Range { -1, 1, 1 }));
	boost::shared_ptr<Pannable> p (new Pannable (az, width));
	boost::shared_ptr<Panner> sp = PannerManager::instance ().make (stereo_uri, 2, 2, p);
	ASSERT_TRUE (sp);
	width->set_value (1.0);
	int told = 0;
	Kiln::ScopedConnectionList c;
	sp->SignalPositionChanged.connect_same_thread (c, [&told] () { ++told; });

	/* the left input alone: where it lands at the end of a block */
	pframes_t const n = 64;
	std::vector<Sample> left (n), right (n);
	// The panner works in place, its outputs overwriting the inputs, so both buffers are refilled
	// for every block. The last sample is the one returned because gains may still be moving
	// earlier in the block.
	auto render = [&] () {
		std::fill (left.begin (), left.end (), 1.f);
		std::fill (right.begin (), right.end (), 0.f);
		Sample* bufs[2] = { left.data (), right.data () };
		sp->distribute (bufs, 2, n);
		return std::make_pair (left.back (), right.back ());
	};
	std::pair<Sample, Sample> const hard_left = render ();
	EXPECT_NEAR (1.0, hard_left.first, 1e-6);
	EXPECT_NEAR (0.0, hard_left.second, 1e-6);

	sp->freeze ();
	// Frozen twice on purpose: the first thaw below must not end the freeze.
	sp->freeze ();
	EXPECT_TRUE (sp->frozen ());
	// Between these two calls the pair is out of bounds, as 0.45 with width 1 reaches to -0.05.
	// Such halfway states are what the freeze keeps from being acted on.
	az->set_value (0.45);
	width->set_value (0.1);
	EXPECT_EQ (0, told) << "nothing told while frozen";
	// Two blocks, so that gains starting to glide in the first would show in the second.
	for (int block = 0; block < 2; ++block) {
		std::pair<Sample, Sample> const r = render ();
		EXPECT_FLOAT_EQ (hard_left.first, r.first) << "block " << block;
		EXPECT_FLOAT_EQ (hard_left.second, r.second) << "block " << block;
	}
	sp->thaw ();
	EXPECT_TRUE (sp->frozen ()) << "freezes nest";
	EXPECT_EQ (0, told);
	sp->thaw ();
	EXPECT_FALSE (sp->frozen ());
	EXPECT_EQ (1, told) << "one notice for the whole gesture";
	sp->thaw ();
	EXPECT_EQ (1, told) << "a thaw too many tells nothing";

	// This block is thrown away: it gives the gains time to glide to the new place, and the next
	// one is measured. The left input now belongs at 0.45 - 0.1 / 2 = 0.40, a little left of the
	// centre.
	render ();
	std::pair<Sample, Sample> const moved = render ();
	EXPECT_GT (moved.second, 0.5f) << "the left input now sounds near the centre";
	EXPECT_GT (moved.first, 0.5f);

	/* a freeze with no move tells nothing */
	sp->freeze ();
	sp->thaw ();
	EXPECT_EQ (1, told);
}

TEST (SpeakerPanner, SharesOneInputBetweenTheTwoNearestSpeakersAtConstantPower)
{
	boost::shared_ptr<AutomationControl> az (new AutomationControl ("az", AutomationControl::Range { 0, 1, 0.5 }));
	boost::shared_ptr<Pannable> p (new Pannable (az, boost::shared_ptr<AutomationControl> ()));
	auto const kinds = PannerManager::instance ().get_available_panners (1, 4);
	ASSERT_EQ (1u, kinds.size ());
	// The kinds are keyed by URI, and the check above makes sure there is just one, so the first
	// key names the panner to make.
	boost::shared_ptr<Panner> vp = PannerManager::instance ().make (kinds.begin ()->first, 1, 4, p);
	ASSERT_TRUE (vp);
	ASSERT_TRUE (vp->get_speakers ());
	ASSERT_EQ (4u, vp->get_speakers ()->size ());
	EXPECT_DOUBLE_EQ (90.0, vp->get_speakers ()->speakers ()[1].angles ().azi);

	const pframes_t n = 64;
	std::vector<std::vector<Sample>> bufs (4, std::vector<Sample> (n));
	Sample* ptrs[4] = { bufs[0].data (), bufs[1].data (), bufs[2].data (), bufs[3].data () };
	struct Case {
		// The position is a fraction of a full turn over speakers 90 degrees apart. 0.7 is 252
		// degrees, 72 past the third speaker and 18 short of the fourth, which gives sin(18) =
		// 0.309 and sin(72) = 0.951. 0.875 is 315 degrees, halfway between the last speaker and
		// the first.
		double turn;
		float gains[4];
	} const cases[] = {
		{ 0.0, { 1, 0, 0, 0 } },
		{ 0.125, { (float) M_SQRT1_2, (float) M_SQRT1_2, 0, 0 } },
		{ 0.25, { 0, 1, 0, 0 } },
		{ 0.875, { (float) M_SQRT1_2, 0, 0, (float) M_SQRT1_2 } }, /* across the turn */
		{ 0.7, { 0, 0, (float) std::sin (0.1 * M_PI), (float) std::sin (0.4 * M_PI) } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.turn);
		az->set_value (c.turn);
		// Each case is to start without the gains of the one before, as only the end of a single
		// 64-sample block is looked at.
		vp->reset_gains ();
		for (auto& b : bufs) {
			std::fill (b.begin (), b.end (), 0.f);
		}
		// Buffer 0 is both the one input and the first output, so it has to be filled anew for
		// each case, after the clearing.
		std::fill (bufs[0].begin (), bufs[0].end (), 1.f);
		vp->distribute (ptrs, 4, n);
		double power = 0.0;
		for (int o = 0; o < 4; ++o) {
			EXPECT_NEAR (c.gains[o], bufs[o][n - 1], 1e-5) << "speaker " << o;
			power += bufs[o][n - 1] * bufs[o][n - 1];
		}
		EXPECT_NEAR (1.0, power, 1e-5);
	}
}

/* outputs added to a mono track bring the speaker panner, which the
 * render spreads over all four of them */
TEST_F (PanningTest, AMonoTrackWithFourOutputsIsSpreadOverTheSpeakersByTheSpeakerPanner)
{
	const int frames = rate / 2;
	auto s = make_session ("speakers");
	// The levels expected below rest on these four angles, so they are set before the added
	// outputs bring in the speaker panner.
	s->speakers ()->setup_default_speakers (4); // 0, 90, 180 and 270 degrees
	auto t = add_tone_track (*s, 1, amp, frames, "Mono", freq);
	ASSERT_TRUE (t);
	int changes = 0;
	Kiln::ScopedConnection c;
	t->panner_shell ()->Changed.connect_same_thread (c, [&] () { ++changes; });
	ASSERT_EQ (0, t->output ()->add_port (std::string (), nullptr, DataType (DataType::AUDIO)));
	EXPECT_EQ (1, changes) << "three outputs";
	ASSERT_EQ (0, t->output ()->add_port (std::string (), nullptr, DataType (DataType::AUDIO)));
	EXPECT_EQ (2, changes) << "four outputs";
	// The panner is asked for again after each change of ports and not kept, because a change in
	// the number of outputs can put another one in its place.
	ASSERT_TRUE (t->panner ());
	EXPECT_EQ ("urn:martenzeta:panner:vbap", t->panner ()->uri ());
	EXPECT_EQ (1u, t->panner ()->in ());
	ASSERT_EQ (4u, t->panner ()->out ());

	// Read at the track's own four outputs, since the master has only two channels to show.
	auto render = [&] () { return output_levels (*s, *t, frames); };

	const double tone = amp / std::sqrt (2.0);
	const double half = std::sqrt (0.5);
	struct Case {
		char const* why;
		double turn;
		bool bypassed;
		double level[4]; // of the tone's
	} const cases[] = {
		{ "on the first speaker: all of it there", 0.0, false, { 1, 0, 0, 0 } },
		{ "on the second", 0.25, false, { 0, 1, 0, 0 } },
		{ "between the third and the fourth", 0.625, false, { 0, 0, half, half } },
		{ "across the turn", 0.875, false, { half, 0, 0, half } },
		{ "bypassed: unpanned everywhere", 0.25, true, { 1, 1, 1, 1 } },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.why);
		t->pan_azimuth_control ()->set_value (k.turn);
		t->panner_shell ()->set_bypassed (k.bypassed);
		std::vector<double> const l = render ();
		ASSERT_EQ (4u, l.size ());
		for (int o = 0; o < 4; ++o) {
			expect_level (tone * k.level[o], l[o], "output " + std::to_string (o + 1));
		}
	}
	t->panner_shell ()->set_bypassed (false);

	/* back to two outputs: the mono law again */
	ASSERT_EQ (0, t->output ()->remove_port (t->output ()->audio (3).get (), nullptr));
	ASSERT_EQ (0, t->output ()->remove_port (t->output ()->audio (2).get (), nullptr));
	ASSERT_TRUE (t->panner ());
	EXPECT_EQ ("urn:martenzeta:panner:mono", t->panner ()->uri ());
}

/* A stereo track given four outputs gets the speaker panner with a width:
 * its inputs spread either side of the position, the left one on the
 * larger azimuth, and a negative width swaps them. */
TEST_F (PanningTest, AStereoTrackWithFourOutputsSpreadsItsInputsOverTheSpeakersByWidth)
{
	const int frames = rate / 2;
	auto s = make_session ("stereo-speakers");
	s->speakers ()->setup_default_speakers (4); // 0, 90, 180 and 270 degrees
	auto t = add_left_only_track (*s, frames);
	ASSERT_TRUE (t);
	for (int i = 0; i < 2; ++i) {
		ASSERT_EQ (0, t->output ()->add_port (std::string (), nullptr, DataType (DataType::AUDIO)));
	}
	ASSERT_TRUE (t->panner ());
	EXPECT_EQ ("urn:martenzeta:panner:vbap", t->panner ()->uri ());
	EXPECT_EQ (2u, t->panner ()->in ());
	ASSERT_EQ (4u, t->panner ()->out ());
	ASSERT_TRUE (t->pannable ()->pan_width_control ()) << "a width to spread the inputs by";
	EXPECT_TRUE (t->panner ()->what_can_be_automated ().count (Tessera::Parameter (PanWidthAutomation)));

	const double tone = amp / std::sqrt (2.0);
	const double half = std::sqrt (0.5);
	struct Case {
		char const* why;
		double turn, width;
		// Each input lies width * 90 degrees from the position, the left one on the plus side:
		// turn 0.25 at width 0.5 gives 90 + 45 = 135, midway between the second and third
		// speakers. The right input is silent, so the levels show the left one alone.
		double left_at;  // where the panner says the left input sounds
		double level[4]; // of the left channel's tone
	} const cases[] = {
		{ "centred at full width: left a quarter turn past the position", 0.5, 1.0, 270.0, { 0, 0, 0, 1 } },
		{ "half width: an eighth turn, between two speakers", 0.25, 0.5, 135.0, { 0, half, half, 0 } },
		{ "no width: both on the position", 0.0, 0.0, 0.0, { 1, 0, 0, 0 } },
		{ "a negative width swaps the sides", 0.5, -1.0, 90.0, { 0, 1, 0, 0 } },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.why);
		t->pan_azimuth_control ()->set_value (k.turn);
		t->pannable ()->pan_width_control ()->set_value (k.width);
		// Adding a full turn before fmod brings negative azimuths into the same 0 to 360 range, so
		// -90 compares as 270.
		EXPECT_NEAR (k.left_at, std::fmod (t->panner ()->signal_position (0).azi + 360.0, 360.0), 1e-9);
		std::vector<double> const l = output_levels (*s, *t, frames);
		ASSERT_EQ (4u, l.size ());
		for (int o = 0; o < 4; ++o) {
			expect_level (tone * k.level[o], l[o], "output " + std::to_string (o + 1));
		}
	}
}
