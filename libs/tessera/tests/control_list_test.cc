/* Automation data: evaluation in each interpolation style, the editor's
 * edits with their guard points, cut/copy/paste, thinning and write
 * passes, and the audio thread's non-blocking reads. */
#include <cmath>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include <tessera/control_list.h>

using namespace Tessera;

namespace {

// The default range of 0 to 2 is what the editor's test relies on when it adds 7 and expects 2.
// The callers pass their points in ascending time.
boost::shared_ptr<ControlList>
list_of (std::vector<std::pair<double, double>> const& pts, ControlList::InterpolationStyle s = ControlList::Linear,
	 double lower = 0.0, double upper = 2.0)
{
	boost::shared_ptr<ControlList> l (new ControlList (Parameter (1), s));
	l->set_range (lower, upper);
	for (auto const& p : pts) {
		l->fast_simple_add (p.first, p.second);
	}
	return l;
}

// Copies the events out as plain pairs, which EXPECT_EQ compares with ==, without any tolerance.
// An expected value that is not a round number therefore has to be computed with arithmetic that
// gives the very same double, as the guard rows below do.
std::vector<std::pair<double, double>>
points (ControlList const& l)
{
	std::vector<std::pair<double, double>> r;
	for (ControlEvent const* e : l.events ()) {
		r.emplace_back (e->when, e->value);
	}
	return r;
}

typedef std::vector<std::pair<double, double>> Points;

} // namespace

TEST (ControlList, EvaluatesEachStyleBetweenAndBeyondItsPoints)
{
	struct Row {
		const char* why;
		ControlList::InterpolationStyle style;
		Points pts;
		double at;
		double want;
	};
	// Two rows worked out: linear at 150 is 0.5 + 0.5 * 50 / 100 = 0.75, and logarithmic at 5 is
	// the square root of 100 * 10000, which is 1000.
	const Row rows[] = {
		{ "before the first point: its value", ControlList::Linear, { { 100, 0.5 }, { 200, 1.0 } }, 0, 0.5 },
		{ "after the last point: its value", ControlList::Linear, { { 100, 0.5 }, { 200, 1.0 } }, 1e9, 1.0 },
		{ "linear, half way", ControlList::Linear, { { 100, 0.5 }, { 200, 1.0 } }, 150, 0.75 },
		{ "on a point", ControlList::Linear, { { 0, 0 }, { 100, 0.5 }, { 200, 1.0 } }, 100, 0.5 },
		{ "discrete: the value before", ControlList::Discrete, { { 100, 0.0 }, { 200, 1.0 } }, 199.9, 0.0 },
		{ "discrete: from the point on", ControlList::Discrete, { { 100, 0.0 }, { 200, 1.0 } }, 200, 1.0 },
		{ "logarithmic: the geometric mean half way",
		  ControlList::Logarithmic,
		  { { 0, 100 }, { 10, 10000 } },
		  5,
		  1000 },
		/* gains ramp on the faders' law: half way between -inf and 0 dB is not 0.5 */
		{ "exponential: a gain ramp's ends", ControlList::Exponential, { { 0, 0.0 }, { 10, 1.0 } }, 10, 1.0 },
		{ "curved through its points", ControlList::Curved, { { 0, 0 }, { 10, 1 }, { 20, 0 } }, 10, 1.0 },
		{ "one point: everywhere its value", ControlList::Linear, { { 50, 0.25 } }, 10, 0.25 },
	};
	for (Row const& r : rows) {
		// The upper bound is raised to 1e6 because the logarithmic row holds a value of 10000, far
		// past list_of's default of 2.
		auto l = list_of (r.pts, r.style, 0.0, 1e6);
		EXPECT_NEAR (l->eval (r.at), r.want, 1e-9) << r.why;
	}
	/* an exponential gain ramp stays between its ends and rises */
	auto g = list_of ({ { 0, 0.0 }, { 10, 1.0 } }, ControlList::Exponential);
	// Starts below the range, so the first value, 0 at time 0, passes the rising check.
	double last = -1;
	for (int i = 0; i <= 10; ++i) {
		const double v = g->eval (i);
		EXPECT_GE (v, last);
		EXPECT_LE (v, 1.0);
		last = v;
	}
	EXPECT_LT (g->eval (5), 0.5) << "the faders' law lies below a straight line";
	/* a monotone cubic never overshoots its points */
	auto c = list_of ({ { 0, 0 }, { 10, 1 }, { 20, 1 }, { 30, 0 } }, ControlList::Curved);
	// Steps of 0.5 are exact in a double, so the loop reaches 30 itself and samples the last point
	// too.
	for (double x = 0; x <= 30; x += 0.5) {
		EXPECT_LE (c->eval (x), 1.0 + 1e-12) << x;
		EXPECT_GE (c->eval (x), -1e-12) << x;
	}
}

TEST (ControlList, TheEditorsAddKeepsTheCurveOutsideWithGuardPoints)
{
	const double g = ControlList::guard_distance;
	struct Row {
		const char* why;
		Points before;
		double when, value;
		bool guard;
		bool added;
		Points after;
	};
	// The guard values lie on the old line, which falls from 1 to 0 over 1000: at 500 - g it
	// stands at 1 - (500 - g) / 1000. After the last point the old curve is flat at 0, so the
	// guard before 2000 has the value 0.
	const Row rows[] = {
		{ "an empty list starts at 0 too", {}, 1000, 0.5, true, true, { { 0, 0.5 }, { 1000, 0.5 } } },
		{ "at 0 on an empty list: one point", {}, 0, 0.5, true, true, { { 0, 0.5 } } },
		{ "a point already there: nothing",
		  { { 0, 1 }, { 1000, 0 } },
		  1000,
		  0.5,
		  true,
		  false,
		  { { 0, 1 }, { 1000, 0 } } },
		{ "a negative time: nothing", { { 0, 1 } }, -5, 0.5, true, false, { { 0, 1 } } },
		{ "without guards: only the point",
		  { { 0, 1 }, { 1000, 0 } },
		  500,
		  2,
		  false,
		  true,
		  { { 0, 1 }, { 500, 2 }, { 1000, 0 } } },
		{ "with guards: the old values just around it",
		  { { 0, 1 }, { 1000, 0 } },
		  500,
		  2,
		  true,
		  true,
		  { { 0, 1 },
		    { 500 - g, 1 - (500 - g) / 1000 },
		    { 500, 2 },
		    { 500 + g, 1 - (500 + g) / 1000 },
		    { 1000, 0 } } },
		{ "no guard after the last point",
		  { { 0, 1 }, { 1000, 0 } },
		  2000,
		  2,
		  true,
		  true,
		  { { 0, 1 }, { 1000, 0 }, { 2000 - g, 0 }, { 2000, 2 } } },
		{ "the value is held to the range", { { 0, 1 } }, 100, 7, false, true, { { 0, 1 }, { 100, 2 } } },
	};
	for (Row const& r : rows) {
		auto l = list_of (r.before);
		int dirty = 0;
		Kiln::ScopedConnection c;
		// Connected after list_of has filled the list, so only what editor_add does is counted.
		// The connection is declared after the list and the counter, and so is destroyed before
		// both.
		l->Dirty.connect_same_thread (c, [&] { ++dirty; });
		EXPECT_EQ (l->editor_add (r.when, r.value, r.guard), r.added) << r.why;
		EXPECT_EQ (points (*l), r.after) << r.why;
		// One signal for the whole edit, even where guard points go in with the new one, and none
		// when the add is refused.
		EXPECT_EQ (dirty, r.added ? 1 : 0) << r.why;
	}
}

TEST (ControlList, CutCopyClearAndPasteMoveTheRangeAndKeepTheCurveOutside)
{
	auto l = list_of ({ { 0, 0 }, { 100, 1 }, { 200, 0 }, { 300, 1 } });
	/* copy: the range moved to 0, with its ends' values */
	auto cp = l->copy (50, 250);
	// The ends are read off the curve: at 50 the rise from 0 to 1 gives 0.5, and at 250 the second
	// rise gives 0.5 again. Every time then moves back by 50, so 100 becomes 50, 200 becomes 150
	// and 250 becomes 200.
	EXPECT_EQ (points (*cp), (Points { { 0, 0.5 }, { 50, 1 }, { 150, 0 }, { 200, 0.5 } }));
	EXPECT_EQ (l->size (), 4u) << "copy leaves the list";

	/* cut: the same handed over, the curve outside unchanged */
	auto c = ControlList (*l);
	auto cut = c.cut (50, 250);
	EXPECT_EQ (points (*cut), points (*cp));
	EXPECT_EQ (points (c), (Points { { 0, 0 }, { 50, 0.5 }, { 250, 0.5 }, { 300, 1 } }));
	// Samples only outside the range and on its two edges. Between them the cut list runs flat at
	// 0.5, while l still goes up to 1 at 100.
	for (double x : { 0.0, 25.0, 50.0, 250.0, 275.0, 300.0 }) {
		EXPECT_NEAR (c.eval (x), l->eval (x), 1e-12) << x;
	}

	/* paste: the copy's span replaced at the position */
	ControlList p (*l);
	ASSERT_TRUE (p.paste (*cp, 1000));
	EXPECT_EQ (points (p), (Points { { 0, 0 },
					 { 100, 1 },
					 { 200, 0 },
					 { 300, 1 },
					 { 1000, 0.5 },
					 { 1050, 1 },
					 { 1150, 0 },
					 { 1200, 0.5 } }));
	ControlList over (*l);
	// The copy is 200 long, so it covers 100 to 300 with both ends included: the old points at
	// 100, 200 and 300 give way and only the one at 0 stays.
	ASSERT_TRUE (over.paste (*cp, 100));
	EXPECT_EQ (points (over), (Points { { 0, 0 }, { 100, 0.5 }, { 150, 1 }, { 250, 0 }, { 300, 0.5 } }))
		<< "over existing points: those in the span go";
	EXPECT_FALSE (p.paste (ControlList (Parameter (1)), 0)) << "an empty list pastes nothing";
	ControlList self (*l);
	// Here the source is the list being changed. Its last point is at 300, so pasting at 400
	// overwrites nothing, and four points become eight.
	ASSERT_TRUE (self.paste (self, 400)) << "a list pasted into itself";
	EXPECT_EQ (self.size (), 8u);

	/* nothing to copy from an empty list or an empty range */
	EXPECT_TRUE (ControlList (Parameter (1)).copy (0, 100)->empty ());
	EXPECT_TRUE (l->copy (100, 100)->empty ());
}

TEST (ControlList, ShiftAndThin)
{
	auto l = list_of ({ { 0, 0 }, { 100, 1 }, { 200, 0 }, { 300, 1 } });
	// Points from 150 on move by 100: 200 goes to 300 and 300 to 400, while 0 and 100 stay.
	l->shift (150, 100);
	EXPECT_EQ (points (*l), (Points { { 0, 0 }, { 100, 1 }, { 300, 0 }, { 400, 1 } }));
	// Moving back by 250 takes 300 to 50 and 400 to 150. The point at 100 lies in the stretch
	// moved over and is dropped; the one at 0 is before it and stays.
	l->shift (300, -250);
	EXPECT_EQ (points (*l), (Points { { 0, 0 }, { 50, 0 }, { 150, 1 } })) << "what it lands on goes";

	/* points on a straight line are not needed; a corner is */
	auto s = list_of ({ { 0, 0 }, { 10, 0.1 }, { 20, 0.2 }, { 30, 0.3 }, { 40, 1.3 } }, ControlList::Linear, 0, 10);
	s->thin (0.01);
	EXPECT_EQ (points (*s), (Points { { 0, 0 }, { 30, 0.3 }, { 40, 1.3 } }));
	s->thin (0);
	EXPECT_EQ (s->size (), 3u) << "a factor of 0 thins nothing";
}

TEST (ControlList, AWritePassReplacesWhatItRollsOver)
{
	auto l = list_of ({ { 0, 0 }, { 100, 1 }, { 150, 0.2 }, { 200, 0 }, { 500, 1 } });
	l->start_write_pass (50);
	EXPECT_TRUE (l->in_write_pass ());
	for (double t = 50; t <= 250; t += 50) {
		l->add (t, 0.5, true, true);
	}
	l->write_pass_finished (250);
	EXPECT_FALSE (l->in_write_pass ());
	/* one guard distance after the pass the old curve goes on */
	const double resumed = (250.0 + ControlList::guard_distance - 200.0) / 300.0;
	EXPECT_EQ (points (*l), (Points { { 0, 0 },
					  { 50, 0.5 },
					  { 100, 0.5 },
					  { 150, 0.5 },
					  { 200, 0.5 },
					  { 250, 0.5 },
					  { 250 + ControlList::guard_distance, resumed },
					  { 500, 1 } }));
	/* thinned at the end of a pass, the flat run keeps its ends */
	l->start_write_pass (250);
	l->write_pass_finished (250, 0.001);
	EXPECT_EQ (points (*l), (Points { { 0, 0 },
					  { 50, 0.5 },
					  { 250, 0.5 },
					  { 250 + ControlList::guard_distance, resumed },
					  { 500, 1 } }));

	/* a pass inside a ramp: the ramp holds up to a guard before it and
	 * from a guard after it; a ranged thinning leaves the rest alone */
	auto r = list_of ({ { 0, 0 }, { 1000, 1 }, { 1500, 1.5 }, { 2000, 2 } });
	r->start_write_pass (300);
	r->add (300, 0.25, true, true);
	r->add (400, 0.25, true, true);
	r->write_pass_finished (400);
	const double g = ControlList::guard_distance;
	EXPECT_EQ (points (*r), (Points { { 0, 0 },
					  { 300 - g, (300 - g) / 1000 },
					  { 300, 0.25 },
					  { 400, 0.25 },
					  { 400 + g, (400 + g) / 1000 },
					  { 1000, 1 },
					  { 1500, 1.5 },
					  { 2000, 2 } }));
	r->thin (0.001, 0, 500);
	EXPECT_EQ (r->size (), 8u) << "no point of the range is on a straight run";
	// Only 1500 lies in this range, and it is judged against neighbours outside it: halfway
	// between 1000 and 2000 the line gives 1.5.
	r->thin (0.001, 1200, 1800);
	EXPECT_EQ (r->size (), 7u) << "the straight run's middle point goes";
}

TEST (ControlList, TheAudioThreadsReadsNeverWaitAndMatchEval)
{
	auto l = list_of ({ { 0, 0 }, { 100, 1 }, { 200, 0.25 } }, ControlList::Curved);
	std::vector<float> out (64);
	// The 64 values run from -10 to -10 + 4 * 63 = 242, so the fill also covers the time before
	// the first point and after the last. They are floats, hence the wider tolerance below.
	ASSERT_TRUE (l->rt_safe_fill (-10, 4.0, out.data (), (uint32_t) out.size ()));
	for (size_t i = 0; i < out.size (); ++i) {
		EXPECT_NEAR (out[i], l->eval (-10 + 4.0 * i), 1e-6) << i;
	}
	bool ok = false;
	EXPECT_NEAR (l->rt_safe_eval (50, ok), l->eval (50), 1e-12);
	EXPECT_TRUE (ok);
	{
		/* an edit in progress: the reader gives up at once */
		std::unique_lock<std::shared_mutex> lm (l->lock ());
		l->rt_safe_eval (50, ok);
		EXPECT_FALSE (ok);
		EXPECT_FALSE (l->rt_safe_fill (0, 1, out.data (), 4));
	}
	EXPECT_FALSE (ControlList (Parameter (1)).rt_safe_fill (0, 1, out.data (), 4)) << "an empty list has nothing";
}
