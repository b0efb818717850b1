/* An audio region's fades, crossfades and gain envelope as the playlist
 * (the process path) plays them, sample by sample, and as the session
 * keeps and undoes them. */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include <sndfile.h>

#include <kiln/memento_command.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/automation_list.h"
#include "sorrel/playlist.h"
#include "sorrel/region_factory.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

/* a mono file holding one value throughout: what a region plays is then
 * its gain times that value */
Region::SourceList
constant_source (Session& s, std::string const& path, float value, int frames)
{
	SF_INFO info;
	memset (&info, 0, sizeof (info));
	info.samplerate = 48000;
	info.channels = 1;
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	EXPECT_NE (sf, nullptr);
	std::vector<float> buf ((size_t) frames, value);
	sf_writef_float (sf, buf.data (), frames);
	sf_close (sf);
	std::vector<boost::shared_ptr<AudioFileSource>> got = s.media ().import_audio_file (path);
	return Region::SourceList (got.begin (), got.end ());
}

std::vector<Sample>
play (Playlist const& pl, samplepos_t from, samplecnt_t n)
{
	std::vector<Sample> out ((size_t) n);
	pl.read (out.data (), from, n, 0, true);
	return out;
}

/* the largest difference between what played and what was expected,
 * and where */
struct Worst {
	double err = 0.0;
	samplepos_t at = -1;
	void see (double got, double want, samplepos_t p)
	{
		if (std::fabs (got - want) > err) {
			err = std::fabs (got - want);
			at = p;
		}
	}
};

struct ShapeCase {
	FadeShape shape;
	const char* name;
} const shapes[] = {
	{ FadeLinear, "linear" },       { FadeFast, "fast" },
	{ FadeSlow, "slow" },           { FadeConstantPower, "constant power" },
	{ FadeSymmetric, "symmetric" },
};

} // namespace

class RegionFadesTest : public SessionTest
{
protected:
	void SetUp () override
	{
		SessionTest::SetUp ();
		s = make_session ("fades");
		auto tl = s->routes ().new_audio_track (1, 2, nullptr, 1, "Fades");
		ASSERT_EQ (1u, tl.size ());
		pl = tl.front ()->playlist ();
		half = constant_source (*s, folder ("half.wav"), 0.5f, 20000);
		quarter = constant_source (*s, folder ("quarter.wav"), 0.25f, 20000);
	}

	/* opaque is set before the region is in the playlist: the butler reads
	 * the playlist all the time */
	boost::shared_ptr<AudioRegion> place (Region::SourceList const& src, samplepos_t at, samplecnt_t len,
					      bool opaque = true)
	{
		boost::shared_ptr<AudioRegion> r = AudioRegion::create (*s, src, "r", 0, len);
		r->set_opaque (opaque);
		pl->add_region (r, at);
		return r;
	}

	std::unique_ptr<Session> s;
	boost::shared_ptr<Playlist> pl;
	Region::SourceList half, quarter;
};

/* Each shape's fade-in rises along its curve from the region's first
 * sample and its fade-out falls to the last, the middle plays at full
 * gain, and a fade that is off is a hard edge. */
TEST_F (RegionFadesTest, FadesPlayTheirShapesSampleBySample)
{
	const samplepos_t P = 1000;
	const samplecnt_t L = 8000, in = 1000, out = 1500;
	for (ShapeCase const& c : shapes) {
		SCOPED_TRACE (c.name);
		boost::shared_ptr<AudioRegion> r = place (half, P, L);
		r->set_fade_in (c.shape, in);
		r->set_fade_out (c.shape, out);
		EXPECT_EQ (in, r->fade_in_length ());
		EXPECT_EQ (out, r->fade_out_length ());
		EXPECT_EQ (c.shape, r->fade_in_shape ());

		const std::vector<Sample> got = play (*pl, 0, P + L + 500);
		Worst w;
		for (samplepos_t p = 0; p < P + L + 500; ++p) {
			const samplepos_t o = p - P;
			double want = 0.0;
			if (o >= 0 && o < L) {
				want = 0.5;
				if (o < in) {
					want *= AudioRegion::fade_in_gain (c.shape, (double) o / in);
				}
				if (o >= L - out) {
					/* a fast fade-out drops at once: the slow rise, mirrored */
					const double x = 1.0 - (double) (o - (L - out)) / out;
					want *= c.shape == FadeFast   ? AudioRegion::fade_in_gain (FadeSlow, x)
						: c.shape == FadeSlow ? AudioRegion::fade_in_gain (FadeFast, x)
								      : AudioRegion::fade_in_gain (c.shape, x);
				}
			}
			w.see (got[p], want, p);
		}
		/* the lists hold 33 points of a curve: a straight line between them */
		EXPECT_LT (w.err, 5e-4) << "at " << w.at;
		EXPECT_EQ (0.f, got[P]) << "a fade-in starts from silence";
		EXPECT_EQ (0.5f, got[P + in + 1]);

		r->set_fade_in_active (false);
		r->set_fade_out_active (false);
		const std::vector<Sample> hard = play (*pl, 0, P + L + 500);
		EXPECT_EQ (0.f, hard[P - 1]);
		EXPECT_EQ (0.5f, hard[P]);
		EXPECT_EQ (0.5f, hard[P + L - 1]);
		EXPECT_EQ (0.f, hard[P + L]);
		pl->clear ();
	}
}

/* An opaque region over another crossfades with it under its fades: the
 * lower one keeps the inverse gain, so linear fades keep the summed gain
 * and constant power the summed power; without fades the upper one cuts
 * in, and a transparent one adds to what is under it. */
TEST_F (RegionFadesTest, LayeredRegionsCrossfadeUnderTheUpperFades)
{
	const samplepos_t U = 4000;
	const samplecnt_t UL = 6000, F = 2000;
	struct Case {
		const char* what;
		FadeShape shape;
		bool active;
		bool opaque;
	} const cases[] = {
		{ "linear", FadeLinear, true, true },       { "constant power", FadeConstantPower, true, true },
		{ "symmetric", FadeSymmetric, true, true }, { "fades off", FadeLinear, false, true },
		{ "transparent", FadeLinear, true, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		boost::shared_ptr<AudioRegion> lower = place (half, 0, 16000);
		lower->set_fade_in_active (false);
		lower->set_fade_out_active (false);
		boost::shared_ptr<AudioRegion> upper = place (quarter, U, UL, c.opaque);
		ASSERT_GT (upper->layer (), lower->layer ());
		upper->set_fade_in (c.shape, F);
		upper->set_fade_out (c.shape, F);
		upper->set_fade_in_active (c.active);
		upper->set_fade_out_active (c.active);

		const std::vector<Sample> got = play (*pl, 0, 16000);
		Worst w;
		double power_worst = 0.0;
		for (samplepos_t p = 0; p < 16000; ++p) {
			const samplepos_t o = p - U;
			double want = 0.5;
			if (o >= 0 && o < UL) {
				double g = 1.0;
				double keep = 0.0;
				if (c.active && o < F) {
					g = AudioRegion::fade_in_gain (c.shape, (double) o / F);
					keep = AudioRegion::inverse_gain (c.shape, g);
				} else if (c.active && o >= UL - F) {
					g = AudioRegion::fade_in_gain (c.shape, 1.0 - (double) (o - (UL - F)) / F);
					keep = AudioRegion::inverse_gain (c.shape, g);
				}
				if (c.shape == FadeConstantPower && c.active) {
					power_worst = std::max (power_worst, std::fabs (g * g + keep * keep - 1.0));
				}
				want = c.opaque ? 0.5 * keep + 0.25 * g : 0.5 + 0.25 * g;
			}
			w.see (got[p], want, p);
		}
		EXPECT_LT (w.err, 5e-4) << "at " << w.at;
		EXPECT_LT (power_worst, 1e-9);
		if (c.shape == FadeLinear && c.active && c.opaque) {
			/* halfway through the fade-in both play at half their gain */
			EXPECT_NEAR (0.5 * 0.5 + 0.25 * 0.5, got[U + F / 2], 1e-6);
		}
		pl->clear ();
	}
}

/* The envelope scales the region along its line while it is active, and
 * its last point follows the region's end. */
TEST_F (RegionFadesTest, TheEnvelopePlaysWhileActiveAndFollowsTheEnd)
{
	const samplecnt_t L = 4000;
	boost::shared_ptr<AudioRegion> r = place (half, 0, L);
	r->set_fade_in_active (false);
	r->set_fade_out_active (false);
	boost::shared_ptr<AutomationList> env = r->envelope ();
	ASSERT_EQ (2u, env->size ());
	EXPECT_EQ ((double) L, env->length ());
	EXPECT_TRUE (env->editor_add (1000.0, 2.0, false));
	EXPECT_TRUE (env->editor_add (3000.0, 0.0, false));

	std::vector<Sample> got = play (*pl, 0, L);
	EXPECT_EQ (0.5f, got[2000]) << "an envelope that is off plays nothing";

	r->set_envelope_active (true);
	got = play (*pl, 0, L);
	Worst w;
	for (samplepos_t p = 0; p < L; ++p) {
		w.see (got[p], 0.5 * env->eval ((double) p), p);
	}
	EXPECT_LT (w.err, 1e-6) << "at " << w.at;
	EXPECT_FLOAT_EQ (1.0f, got[1000]);
	EXPECT_FLOAT_EQ (0.5f, got[2000]);

	r->trim_end (2499);
	EXPECT_EQ (2500.0, env->length ()) << "the end point moved in with the end";
	EXPECT_DOUBLE_EQ (0.5, env->eval (2500.0)) << "the line keeps its value at the new end";
	r->trim_end (3499);
	EXPECT_EQ (3500.0, env->length ());
	EXPECT_DOUBLE_EQ (0.5, env->eval (3500.0)) << "the end point moved out";
}

/* Fades, their activity, their shapes and the envelope are saved with the
 * region; a damaged fade in the file leaves the default and says so. */
TEST_F (RegionFadesTest, FadesAndEnvelopeAreKeptInTheRegionState)
{
	boost::shared_ptr<AudioRegion> r = place (half, 100, 6000);
	r->set_fade_in (FadeConstantPower, 1200);
	r->set_fade_out (FadeSlow, 800);
	r->set_fade_out_active (false);
	r->envelope ()->editor_add (3000.0, 1.5, false);
	r->set_envelope_active (true);

	std::unique_ptr<XMLNode> node (&r->get_state ());
	boost::shared_ptr<AudioRegion> back = AudioRegion::create (*s, *node);
	EXPECT_EQ (FadeConstantPower, back->fade_in_shape ());
	EXPECT_EQ (FadeSlow, back->fade_out_shape ());
	EXPECT_EQ (1200, back->fade_in_length ());
	EXPECT_EQ (800, back->fade_out_length ());
	EXPECT_TRUE (back->fade_in_active ());
	EXPECT_FALSE (back->fade_out_active ());
	EXPECT_TRUE (back->envelope_active ());
	EXPECT_TRUE (*back->fade_in () == *r->fade_in ());
	EXPECT_TRUE (*back->inverse_fade_in () == *r->inverse_fade_in ());
	EXPECT_TRUE (*back->envelope () == *r->envelope ());

	/* a region saved before regions had fades, or with damaged ones, gets
	 * the defaults where the file does not tell */
	struct Damage {
		const char* what;
		std::function<void (XMLNode&)> spoil;
		FadeShape shape;
		samplecnt_t in;
	} const damages[] = {
		{ "no fades at all",
		  [] (XMLNode& n) {
			  for (char const* c : { "FadeIn", "FadeOut", "Envelope" }) {
				  n.remove_nodes_and_delete (c);
			  }
			  for (char const* p :
			       { "fade-in-shape", "fade-out-shape", "fade-in-active", "envelope-active" }) {
				  n.remove_property (p);
			  }
		  },
		  FadeLinear, AudioRegion::min_fade_length },
		/* the list still tells its shape */
		{ "an unknown shape", [] (XMLNode& n) { n.set_property ("fade-in-shape", 99); }, FadeConstantPower,
		  1200 },
		{ "a fade without its list",
		  [] (XMLNode& n) { n.child ("FadeIn")->remove_nodes_and_delete ("AutomationList"); },
		  FadeConstantPower, AudioRegion::min_fade_length },
	};
	for (Damage const& d : damages) {
		SCOPED_TRACE (d.what);
		std::unique_ptr<XMLNode> spoilt (new XMLNode (*node));
		d.spoil (*spoilt);
		boost::shared_ptr<AudioRegion> got = AudioRegion::create (*s, *spoilt);
		EXPECT_EQ (d.shape, got->fade_in_shape ());
		EXPECT_EQ (d.in, got->fade_in_length ());
		EXPECT_EQ (got->fade_in ()->size (), got->inverse_fade_in ()->size ());
		EXPECT_EQ (6000, got->length ());
		EXPECT_EQ (6000.0, got->envelope ()->length ());
	}
}

/* A fade change undone through the memento of its list, as the editor
 * records it: the region takes the old length, shape and inverse back,
 * and plays them; an envelope switched on with a region memento goes off
 * again on undo. */
TEST_F (RegionFadesTest, UndoingAFadeRestoresItsLengthShapeAndSound)
{
	boost::shared_ptr<AudioRegion> r = place (half, 0, 8000);
	r->set_fade_in (FadeLinear, 500);
	const std::vector<Sample> before_sound = play (*pl, 0, 8000);
	Kiln::PropertyChange told;
	Kiln::ScopedConnection c;
	r->PropertyChanged.connect_same_thread (c, [&] (Kiln::PropertyChange const& what) { told.add (what); });

	XMLNode* before = &r->fade_in ()->get_state ();
	r->set_fade_in (FadeConstantPower, 3000);
	XMLNode* after = &r->fade_in ()->get_state ();
	MementoCommand<AutomationList> cmd (*r->fade_in (), before, after);

	told.clear ();
	cmd.undo ();
	EXPECT_TRUE (told.contains (Properties::fade_in));
	EXPECT_EQ (500, r->fade_in_length ());
	EXPECT_EQ (FadeLinear, r->fade_in_shape ());
	EXPECT_NEAR (0.5, r->inverse_fade_in ()->eval (250.0), 1e-9);
	const std::vector<Sample> undone = play (*pl, 0, 8000);
	EXPECT_EQ (before_sound, undone);

	cmd.redo ();
	EXPECT_EQ (3000, r->fade_in_length ());
	EXPECT_EQ (FadeConstantPower, r->fade_in_shape ());
	EXPECT_NEAR (std::cos (M_PI / 4), r->inverse_fade_in ()->eval (1500.0), 1e-3);

	XMLNode* rb = &r->get_state ();
	r->set_envelope_active (true);
	XMLNode* ra = &r->get_state ();
	MementoCommand<AudioRegion> on (*r, rb, ra);
	on.undo ();
	EXPECT_FALSE (r->envelope_active ());
	on.redo ();
	EXPECT_TRUE (r->envelope_active ());
}

/* What the export renders: a fade-in over the first half second of a
 * track takes the level from silence up along the line. */
TEST_F (SessionTest, ARenderPlaysARegionsFade)
{
	auto s = make_session ("render-fade");
	auto t = add_tone_track (*s, 1, 0.5, rate, "Tone", 440.0);
	ASSERT_TRUE (t);
	boost::shared_ptr<AudioRegion> r =
		boost::dynamic_pointer_cast<AudioRegion> (t->playlist ()->region_list ().front ());
	r->set_fade_in_active (false);
	r->set_fade_out_active (false);
	const Rendered plain = render_from_reset (*s, rate);
	r->set_fade_in (FadeLinear, rate / 2);
	r->set_fade_in_active (true);
	const Rendered faded = render_from_reset (*s, rate);
	ASSERT_FALSE (plain.chans.empty ());
	ASSERT_FALSE (faded.chans.empty ());
	const samplecnt_t latency = s->routes ().master_out ()->signal_latency ();
	double worst = 0.0;
	for (size_t i = 0; i < plain.chans[0].size () && i < faded.chans[0].size (); ++i) {
		if (std::fabs (plain.chans[0][i]) < 0.05f) {
			continue;
		}
		const double want = std::min (1.0, std::max (0.0, ((double) i - latency) / (rate / 2)));
		worst = std::max (worst, std::fabs (faded.chans[0][i] / plain.chans[0][i] - want));
	}
	/* the master's tape stage bends the level a little */
	EXPECT_LT (worst, 1e-2);
}

/* Splitting or separating a region where it lies plays as the whole one
 * did, though it has long fades of its own: the render of the cut track
 * nulls against the uncut one, sample by sample. The first piece keeps
 * the fade-in and the last the fade-out; the sides that were cut get the
 * default fades. */
TEST_F (SessionTest, ACutRegionRendersAsTheWholeOne)
{
	auto s = make_session ("render-split");
	auto t = add_tone_track (*s, 1, 0.5, 2 * rate, "Tone", 392.0);
	ASSERT_TRUE (t);
	boost::shared_ptr<Playlist> pl = t->playlist ();
	boost::shared_ptr<AudioRegion> r = boost::dynamic_pointer_cast<AudioRegion> (pl->region_list ().front ());
	ASSERT_TRUE (r);
	const samplecnt_t fade = rate / 4;
	r->set_fade_in (FadeSlow, fade);
	r->set_fade_out (FadeFast, fade);
	/* each case cuts a copy of the whole region, alone in the playlist */
	boost::shared_ptr<Region> const proto = RegionFactory::create (r);
	const Rendered whole = render_from_reset (*s, 2 * rate);

	struct Case {
		const char* what;
		std::function<void ()> cut;
		size_t pieces;
	} const cases[] = {
		/* off the block grid, in the middle of a wave */
		{ "split once", [&] { pl->split_region (pl->region_list ().front (), 12345); }, 2 },
		{ "split twice",
		  [&] {
			  pl->split_region (pl->region_list ().front (), 30000);
			  pl->split_region (pl->region_list ().back (), 60001);
		  },
		  3 },
		{ "separated", [&] { pl->partition (20000, 70000, false); }, 3 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		pl->clear ();
		pl->add_region (RegionFactory::create (proto), r->position ());
		c.cut ();
		RegionList const rl = pl->region_list ();
		ASSERT_EQ (c.pieces, rl.size ());
		for (auto const& piece : rl) {
			auto a = boost::dynamic_pointer_cast<AudioRegion> (piece);
			ASSERT_TRUE (a);
			bool const first = piece == rl.front (), last = piece == rl.back ();
			EXPECT_EQ (first ? fade : AudioRegion::min_fade_length, a->fade_in_length ());
			EXPECT_EQ (first ? FadeSlow : FadeLinear, a->fade_in_shape ());
			EXPECT_EQ (last ? fade : AudioRegion::min_fade_length, a->fade_out_length ());
			EXPECT_TRUE (a->fade_in_active () && a->fade_out_active ());
		}
		const Rendered cut = render_from_reset (*s, 2 * rate);
		ASSERT_FALSE (whole.chans.empty ());
		ASSERT_EQ (whole.chans.size (), cut.chans.size ());
		for (size_t ch = 0; ch < whole.chans.size (); ++ch) {
			ASSERT_EQ (whole.chans[ch].size (), cut.chans[ch].size ());
			double worst = 0.0;
			size_t at = 0;
			for (size_t i = 0; i < whole.chans[ch].size (); ++i) {
				const double d = std::fabs (whole.chans[ch][i] - cut.chans[ch][i]);
				if (d > worst) {
					worst = d;
					at = i;
				}
			}
			EXPECT_LT (worst, 1e-6) << "channel " << ch << " at " << at;
		}
	}
}

/* The pieces of a split, each with its default fades, meet at the cut
 * without a dip and without the layer under them coming through; given a
 * fade of their own at the cut, or played at other gains, their fades
 * there play again. */
TEST_F (RegionFadesTest, ThePiecesOfASplitMeetWithoutADip)
{
	const samplepos_t cut = 5000;
	struct Case {
		const char* what;
		std::function<void (AudioRegion& left, AudioRegion& right)> then;
		bool dips;
	} const cases[] = {
		{ "left in place", [] (AudioRegion&, AudioRegion&) {}, false },
		{ "a longer fade at the cut", [] (AudioRegion& l, AudioRegion&) { l.set_fade_out (FadeLinear, 1000); },
		  true },
		{ "another gain on one side", [] (AudioRegion&, AudioRegion& r) { r.set_scale_amplitude (0.9f); },
		  true },
		{ "the fades off",
		  [] (AudioRegion& l, AudioRegion& r) {
			  l.set_fade_out_active (false);
			  r.set_fade_in_active (false);
		  },
		  false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		boost::shared_ptr<AudioRegion> under = place (quarter, 0, 12000);
		boost::shared_ptr<AudioRegion> r = place (half, 1000, 10000);
		ASSERT_GT (r->layer (), under->layer ());
		boost::shared_ptr<AudioRegion> right =
			boost::dynamic_pointer_cast<AudioRegion> (pl->split_region (r, cut));
		ASSERT_TRUE (right);
		EXPECT_TRUE (r->fade_out_active () && right->fade_in_active ()) << "the pieces keep their fades";
		c.then (*r, *right);
		const std::vector<Sample> got = play (*pl, cut - 200, 400);
		double lowest = 1.0;
		for (Sample v : got) {
			lowest = std::min (lowest, (double) v);
		}
		if (c.dips) {
			EXPECT_LT (lowest, 0.45);
		} else {
			EXPECT_NEAR (lowest, 0.5, 1e-6) << "the half-level region alone, throughout";
			EXPECT_NEAR (*std::max_element (got.begin (), got.end ()), 0.5, 1e-6);
		}
		pl->clear ();
	}
}
