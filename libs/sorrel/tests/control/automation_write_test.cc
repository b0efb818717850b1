/* Automation written while the transport rolls: the audio thread notes
 * the control's value block by block, the flush puts the notes into the
 * list as write passes (Write over the whole roll, Touch while held, Latch
 * from the first touch to the stop), and the curve outside what a pass
 * rolled over stays as it was. Playback tells its changes on Changed. */
#include <cmath>

#include <gtest/gtest.h>

#include "sorrel/audio_track.h"
#include "sorrel/automation_control.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

typedef std::vector<std::pair<double, double>> Points;

Points
points (Tessera::ControlList const& l)
{
	Points p;
	for (Tessera::ControlEvent const* e : l.events ()) {
		p.push_back ({ e->when, e->value });
	}
	return p;
}

/* what the user and the transport do, block by block (100 samples) */
struct Op {
	enum Kind { Roll, Locate, Set, Touch, Release, Stop, State } kind;
	double arg;
};

const pframes_t block = 100;

void
perform (AutomationControl& c, std::vector<Op> const& ops)
{
	samplepos_t pos = 0;
	for (Op const& op : ops) {
		switch (op.kind) {
		case Op::Roll:
			for (int i = 0; i < (int) op.arg; ++i, pos += block) {
				c.automation_run (pos, block, true);
			}
			break;
		case Op::Locate:
			pos = (samplepos_t) op.arg;
			break;
		case Op::Set:
			c.set_value (op.arg);
			break;
		case Op::Touch:
			c.start_touch (pos);
			c.set_value (op.arg);
			break;
		case Op::Release:
			c.stop_touch (pos);
			break;
		case Op::Stop:
			c.automation_run (pos, block, false);
			break;
		case Op::State:
			c.set_automation_state ((AutoState) (int) op.arg);
			break;
		}
	}
}

boost::shared_ptr<AutomationControl>
flat_control (double level)
{
	AutomationControl::Range r;
	boost::shared_ptr<AutomationControl> c (new AutomationControl ("level", r));
	c->alist ()->fast_simple_add (0, level);
	c->alist ()->fast_simple_add (3000, level);
	return c;
}

} // namespace

TEST (AutomationWrite, PassesWriteWhatTheUserDidWhileTheTransportRolled)
{
	const double g = Tessera::ControlList::guard_distance;
	struct Case {
		const char* what;
		AutoState state;
		std::vector<Op> ops;
		Points expected;
		AutoState after;
	} const cases[] = {
		{ "Write: the whole roll, a change a block long, the old curve after the stop",
		  Write,
		  { { Op::Set, 0.75 }, { Op::Roll, 5 }, { Op::Set, 0.5 }, { Op::Roll, 5 }, { Op::Stop, 0 } },
		  { { 0, 0.75 }, { 400, 0.75 }, { 500, 0.5 }, { 1000, 0.5 }, { 1000 + g, 0.125 }, { 3000, 0.125 } },
		  Write },
		{ "Touch: only while held, guarded on both sides",
		  Touch,
		  { { Op::Roll, 5 },
		    { Op::Touch, 0.75 },
		    { Op::Roll, 5 },
		    { Op::Set, 0.5 },
		    { Op::Roll, 5 },
		    { Op::Release, 0 },
		    { Op::Roll, 5 },
		    { Op::Stop, 0 } },
		  { { 0, 0.125 },
		    { 500 - g, 0.125 },
		    { 500, 0.75 },
		    { 900, 0.75 },
		    { 1000, 0.5 },
		    { 1500, 0.5 },
		    { 1500 + g, 0.125 },
		    { 3000, 0.125 } },
		  Touch },
		{ "Touch: one begun and released between two blocks holds for one block",
		  Touch,
		  { { Op::Roll, 5 }, { Op::Touch, 0.75 }, { Op::Release, 0 }, { Op::Roll, 5 }, { Op::Stop, 0 } },
		  { { 0, 0.125 },
		    { 500 - g, 0.125 },
		    { 500, 0.75 },
		    { 600, 0.75 },
		    { 600 + g, 0.125 },
		    { 3000, 0.125 } },
		  Touch },
		{ "Latch: from the first touch on to the stop, release or not",
		  Latch,
		  { { Op::Roll, 5 },
		    { Op::Touch, 0.75 },
		    { Op::Roll, 5 },
		    { Op::Release, 0 },
		    { Op::Roll, 10 },
		    { Op::Stop, 0 } },
		  { { 0, 0.125 },
		    { 500 - g, 0.125 },
		    { 500, 0.75 },
		    { 2000, 0.75 },
		    { 2000 + g, 0.125 },
		    { 3000, 0.125 } },
		  Latch },
		{ "a jump back ends the pass where the transport left; the next starts where it lands",
		  Write,
		  { { Op::Set, 0.75 },
		    { Op::Roll, 10 },
		    { Op::Locate, 200 },
		    { Op::Set, 0.5 },
		    { Op::Roll, 4 },
		    { Op::Stop, 0 } },
		  { { 0, 0.75 },
		    { 200 - g, 0.75 },
		    { 200, 0.5 },
		    { 600, 0.5 },
		    { 600 + g, 0.75 },
		    { 1000, 0.75 },
		    { 1000 + g, 0.125 },
		    { 3000, 0.125 } },
		  Write },
		{ "Touch held while stopped writes nothing",
		  Touch,
		  { { Op::Touch, 0.75 }, { Op::Stop, 0 }, { Op::Stop, 0 }, { Op::Release, 0 } },
		  { { 0, 0.125 }, { 3000, 0.125 } },
		  Touch },
		{ "Play never writes",
		  Play,
		  { { Op::Set, 0.75 }, { Op::Roll, 10 }, { Op::Stop, 0 } },
		  { { 0, 0.125 }, { 3000, 0.125 } },
		  Play },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		auto ctl = flat_control (0.125);
		ctl->set_automation_state (c.state);
		perform (*ctl, c.ops);
		ctl->flush_rt ();
		EXPECT_FALSE (ctl->alist ()->in_write_pass ());
		EXPECT_EQ (points (*ctl->alist ()), c.expected);
		EXPECT_EQ (ctl->automation_state (), c.after);
	}
}

/* Automation off costs the audio thread next to nothing, and leaves the
 * value and list alone; switching it on or off in the middle of a roll
 * starts or ends a pass at that block, and a touch made while off is not
 * taken for a brief touch once the control is switched to Touch. */
TEST (AutomationWrite, OffWritesNothingAndSwitchingStartsOrEndsThePass)
{
	const double g = Tessera::ControlList::guard_distance;
	struct Case {
		const char* what;
		AutoState state;
		std::vector<Op> ops;
		Points expected;
		double value;
	} const cases[] = {
		{ "off: sets, touches and rolls write nothing, nothing plays",
		  Off,
		  { { Op::Set, 0.75 },
		    { Op::Roll, 5 },
		    { Op::Touch, 0.5 },
		    { Op::Roll, 5 },
		    { Op::Release, 0 },
		    { Op::Roll, 5 },
		    { Op::Stop, 0 } },
		  { { 0, 0.125 }, { 3000, 0.125 } },
		  0.5 },
		{ "a touch made while off is over once Touch is chosen",
		  Off,
		  { { Op::Roll, 5 },
		    { Op::Touch, 0.75 },
		    { Op::Release, 0 },
		    { Op::Roll, 1 },
		    { Op::State, Touch },
		    { Op::Roll, 5 },
		    { Op::Stop, 0 } },
		  { { 0, 0.125 }, { 3000, 0.125 } },
		  0.125 },
		{ "Write switched off while rolling ends the pass there",
		  Write,
		  { { Op::Set, 0.75 }, { Op::Roll, 5 }, { Op::State, Off }, { Op::Roll, 5 }, { Op::Stop, 0 } },
		  { { 0, 0.75 }, { 500, 0.75 }, { 500 + g, 0.125 }, { 3000, 0.125 } },
		  0.75 },
		{ "Write switched on while rolling starts the pass there",
		  Off,
		  { { Op::Set, 0.75 }, { Op::Roll, 5 }, { Op::State, Write }, { Op::Roll, 5 }, { Op::Stop, 0 } },
		  { { 0, 0.125 },
		    { 500 - g, 0.125 },
		    { 500, 0.75 },
		    { 1000, 0.75 },
		    { 1000 + g, 0.125 },
		    { 3000, 0.125 } },
		  0.75 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		auto ctl = flat_control (0.125);
		ctl->set_automation_state (c.state);
		perform (*ctl, c.ops);
		ctl->flush_rt ();
		EXPECT_FALSE (ctl->alist ()->in_write_pass ());
		EXPECT_EQ (points (*ctl->alist ()), c.expected);
		EXPECT_EQ (c.value, ctl->get_value ());
	}
}

/* A latch plays again after the stop; a pass flushed in pieces (the
 * notifier comes by during the roll) writes what one flush would. */
TEST (AutomationWrite, ALatchEndsAtTheStopAndFlushesMayComeAnyTime)
{
	auto ctl = flat_control (0.125);
	ctl->set_automation_state (Latch);
	perform (*ctl, { { Op::Roll, 5 }, { Op::Touch, 0.75 }, { Op::Roll, 3 } });
	ctl->flush_rt ();
	EXPECT_TRUE (ctl->alist ()->in_write_pass ()) << "the pass goes on";
	EXPECT_FALSE (ctl->alist ()->automation_playback ());
	perform (*ctl,
		 { { Op::Release, 0 }, { Op::Locate, 800 }, { Op::Roll, 2 }, { Op::Locate, 1000 }, { Op::Stop, 0 } });
	ctl->flush_rt ();
	const double g = Tessera::ControlList::guard_distance;
	EXPECT_EQ (points (*ctl->alist ()), (Points { { 0, 0.125 },
						      { 500 - g, 0.125 },
						      { 500, 0.75 },
						      { 1000, 0.75 },
						      { 1000 + g, 0.125 },
						      { 3000, 0.125 } }));
	EXPECT_TRUE (ctl->alist ()->automation_playback ()) << "released and stopped: the list plays";

	/* the next roll plays the written curve */
	ctl->automation_run (600, block, true);
	EXPECT_EQ (0.75, ctl->get_value ());
}

/* Played values reach the widgets: one Changed per flush however many
 * blocks moved the value, none when it stayed, and the class-wide flush
 * finds every shared control. */
TEST (AutomationWrite, PlaybackTellsItsChangesOffTheAudioThread)
{
	auto ctl = flat_control (0.125);
	ctl->alist ()->add (1000, 0.875, false, false);
	ctl->set_automation_state (Play);
	int changed = 0;
	Kiln::ScopedConnection c;
	ctl->Changed.connect_same_thread (
		c, [&changed] (bool, Kiln::Controllable::GroupControlDisposition) { ++changed; });
	ctl->automation_run (0, block, true);
	EXPECT_EQ (0, changed) << "nothing is told from the audio thread";
	for (samplepos_t p = 100; p < 1000; p += block) {
		ctl->automation_run (p, block, true);
	}
	AutomationControl::flush_all_rt ();
	EXPECT_EQ (1, changed);
	EXPECT_DOUBLE_EQ (ctl->alist ()->eval (900), ctl->get_value ());
	ctl->automation_run (3000, block, true);
	ctl->automation_run (3100, block, true);
	AutomationControl::flush_all_rt ();
	ctl->automation_run (3200, block, true);
	AutomationControl::flush_all_rt ();
	EXPECT_EQ (2, changed) << "a held value is told once";
}

/* A Write pass through a route, as the process thread rolls it: every
 * control is noted once per block, whether the route plays it (gain, pan,
 * trim, sends) or its strip's insert does (the EQ), so a value held over
 * the roll is a point where it started and one where it stopped. */
TEST_F (SessionTest, AWritePassThroughARouteWritesAHeldValueAsTwoPoints)
{
	auto s = make_session ("write-pass");
	auto tl = s->routes ().new_audio_track (1, 2, nullptr, 1, "Voc");
	ASSERT_EQ (1u, tl.size ());
	boost::shared_ptr<AudioTrack> t = tl.front ();
	struct Case {
		const char* what;
		boost::shared_ptr<AutomationControl> c;
		double value;
	} const cases[] = {
		{ "gain", t->gain_control (), 0.5 },
		{ "pan", t->pan_azimuth_control (), 0.25 },
		{ "trim", t->trim_control (), 2.0 },
		{ "send level", t->send_level_control (0), 0.5 },
		{ "the strip's EQ", t->eq_gain_control (0), 0.75 },
	};
	for (Case const& c : cases) {
		ASSERT_TRUE (c.c) << c.what;
		c.c->set_automation_state (Write);
		c.c->set_value (c.value);
	}

	s->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (eventually ([&] { return s->transport ().transport_sample () >= 50 * block; }));
	s->transport ().request_stop ();
	ASSERT_TRUE (eventually ([&] {
		AutomationControl::flush_all_rt ();
		for (Case const& c : cases) {
			if (c.c->alist ()->empty () || c.c->alist ()->in_write_pass ()) {
				return false;
			}
		}
		return true;
	}));
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		const Points got = points (*c.c->alist ());
		EXPECT_EQ (2u, got.size ());
		if (got.empty ()) {
			continue;
		}
		EXPECT_EQ (0.0, got.front ().first) << "the roll started at 0";
		EXPECT_GE (got.back ().first, 50.0 * block) << "and stopped past where the stop was asked";
		EXPECT_EQ (c.value, got.front ().second);
		EXPECT_EQ (c.value, got.back ().second);
	}
}

/* A route looks at its own controls only while one of them plays, records
 * or was touched: after rolling with everything off, a list switched to
 * Play plays, a touch made while off is not taken later for a brief touch,
 * and a Touch pass records the value held. */
TEST_F (SessionTest, ARouteThatIdledStillPlaysAndRecordsItsControls)
{
	auto s = make_session ("idle-route");
	auto tl = s->routes ().new_audio_track (1, 2, nullptr, 1, "Voc");
	ASSERT_EQ (1u, tl.size ());
	boost::shared_ptr<AudioTrack> t = tl.front ();
	auto roll_on = [&] (samplecnt_t blocks) {
		const samplepos_t until = s->transport ().transport_sample () + blocks * block;
		return eventually ([&] { return s->transport ().transport_sample () >= until; });
	};
	s->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (roll_on (20));

	struct Case {
		const char* what;
		boost::shared_ptr<AutomationControl> c;
	} const cases[] = {
		{ "gain", t->gain_control () },
		{ "trim", t->trim_control () },
		{ "pan", t->pan_azimuth_control () },
		{ "master assign", t->master_assign_control () },
		{ "the last send's level", t->send_level_control (n_mix_busses - 1) },
		{ "a send's pan", t->send_pan_control (3) },
		{ "a send's switch", t->send_enable_control (5) },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ASSERT_TRUE (c.c);
		const double v = c.c->toggled () ? (c.c->get_value () > 0.5 ? c.c->lower () : c.c->upper ())
						 : 0.5 * (c.c->lower () + c.c->normal ());
		c.c->alist ()->fast_simple_add (0, v);
		c.c->alist ()->fast_simple_add (100.0 * rate, v);
		c.c->set_automation_state (Play);
		EXPECT_TRUE (eventually ([&] { return std::fabs (c.c->get_value () - v) < 1e-9; }));
		c.c->set_automation_state (Off);
		c.c->alist ()->clear ();
		ASSERT_TRUE (roll_on (20));
	}

	boost::shared_ptr<AutomationControl> send = t->send_level_control (n_mix_busses - 2);
	ASSERT_TRUE (send);
	send->set_value (0.75);
	send->start_touch (s->transport ().transport_sample ());
	send->stop_touch (s->transport ().transport_sample ());
	ASSERT_TRUE (roll_on (10));
	send->set_automation_state (Touch);
	ASSERT_TRUE (roll_on (10));
	const samplepos_t touched_at = s->transport ().transport_sample ();
	send->start_touch (touched_at);
	send->set_value (1.5);
	ASSERT_TRUE (roll_on (10));
	send->stop_touch (s->transport ().transport_sample ());
	ASSERT_TRUE (roll_on (10));
	s->transport ().request_stop ();
	ASSERT_TRUE (eventually ([&] {
		AutomationControl::flush_all_rt ();
		return !send->alist ()->empty () && !send->alist ()->in_write_pass ();
	}));
	const Points got = points (*send->alist ());
	ASSERT_FALSE (got.empty ());
	EXPECT_EQ (1.5, got.back ().second);
	for (auto const& p : got) {
		EXPECT_NE (0.75, p.second) << "at " << p.first << ": the touch while off taken for a brief touch";
	}
}

/* The notes of written controls live in chunks of one pool: a control
 * that is not written holds none, and passes give theirs back, however
 * long they are and however many controls write at once. */
TEST (AutomationWrite, WrittenControlsTakeNotesFromOnePoolAndGiveThemBack)
{
	const size_t at_start = write_note_pool_chunks ();
	std::vector<boost::shared_ptr<AutomationControl>> idle;
	for (int i = 0; i < 2000; ++i) {
		idle.push_back (flat_control (0.5));
	}
	EXPECT_EQ (write_note_pool_chunks (), at_start) << "controls that are not written take no notes";

	std::vector<boost::shared_ptr<AutomationControl>> cs;
	/* more writers than the chunks other tests of this program leave free */
	for (int i = 0; i < 40; ++i) {
		cs.push_back (flat_control (0.5));
		cs.back ()->set_automation_state (Write);
	}
	/* a value a block, each control its own; a block of 100 samples */
	auto value = [] (size_t c, int b) { return 0.1 + 0.8 * (double) ((b / 3 + c) % 7) / 6.0; };
	size_t after_first = 0;
	for (int pass = 0; pass < 3; ++pass) {
		/* longer than a control's notes between two flushes would hold
		 * if they were never flushed */
		const int blocks = 3000;
		for (int b = 0; b < blocks; ++b) {
			for (size_t c = 0; c < cs.size (); ++c) {
				cs[c]->set_value (value (c, b));
				cs[c]->automation_run ((samplepos_t) b * block, block, true);
			}
			if (b % 200 == 199) {
				for (auto const& c : cs) {
					c->flush_rt ();
				}
			}
		}
		for (auto const& c : cs) {
			c->automation_run ((samplepos_t) blocks * block, block, false);
			c->flush_rt ();
		}
		for (size_t c = 0; c < cs.size (); ++c) {
			for (int b : { 0, 1, 1000, 2048, 2999 }) {
				ASSERT_DOUBLE_EQ (cs[c]->alist ()->eval ((double) b * block), value (c, b))
					<< "pass " << pass << ", control " << c << ", block " << b;
			}
		}
		if (pass == 0) {
			after_first = write_note_pool_chunks ();
		}
	}
	EXPECT_GT (after_first, at_start);
	EXPECT_EQ (write_note_pool_chunks (), after_first) << "later passes reuse the chunks";
	EXPECT_LE (after_first - at_start, cs.size () * 8) << "a few chunks a written control";
}
