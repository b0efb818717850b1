/* Automation lists: who drives the control in each automation state, the
 * saved form and its damage, and undo through a memento. */
#include <cmath>
#include <iomanip>
#include <limits>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include <kiln/memento_command.h>
#include <kiln/xml++.h>

#include "sorrel/automation_list.h"

using namespace SORREL;

namespace {
// Copies the events out as plain pairs, so that lists can be compared exactly and a copy outlives
// later edits.
std::vector<std::pair<double, double>>
points (AutomationList const& l)
{
	std::vector<std::pair<double, double>> r;
	for (Tessera::ControlEvent const* e : l.events ()) {
		r.emplace_back (e->when, e->value);
	}
	return r;
}
} // namespace

TEST (AutomationList, EachStateSaysWhetherTheListPlaysOrTheUserWrites)
{
	// A row gives the state, whether a touch begins and ends, and then what must hold. Touch falls
	// back to playing on release, while Latch goes on writing.
	struct Row {
		AutoState state;
		bool touch, release;
		bool plays, writes;
	};
	const Row rows[] = {
		{ Off, false, false, false, false },  { Play, false, false, true, false },
		{ Play, true, false, true, false },   { Write, false, false, false, true },
		{ Touch, false, false, true, false }, { Touch, true, false, false, true },
		{ Touch, true, true, true, false },   { Latch, false, false, true, false },
		{ Latch, true, false, false, true },  { Latch, true, true, false, true },
	};
	for (Row const& r : rows) {
		AutomationList l (Tessera::Parameter (1));
		int told = 0;
		Kiln::ScopedConnection c;
		l.automation_state_changed.connect_same_thread (c, [&] (AutoState) { ++told; });
		l.set_automation_state (r.state);
		// The second, equal call must not emit. A new list is already Off, so for that row even
		// the first call is silent.
		l.set_automation_state (r.state);
		EXPECT_EQ (told, r.state == Off ? 0 : 1)
			<< auto_state_to_string (r.state) << ": told once, when it changed";
		if (r.touch) {
			l.start_touch (0);
		}
		if (r.release) {
			l.stop_touch (10);
		}
		const std::string why =
			auto_state_to_string (r.state) + (r.touch ? " touched" : "") + (r.release ? " released" : "");
		EXPECT_EQ (l.automation_playback (), r.plays) << why;
		EXPECT_EQ (l.automation_write (), r.writes) << why;
	}
	/* a new pass of latch starts untouched */
	AutomationList l (Tessera::Parameter (1));
	l.set_automation_state (Latch);
	l.start_touch (0);
	l.stop_touch (1);
	// Left in Latch, the released list would still be writing, as the last row of the table shows.
	// Going through Play has to clear that.
	l.set_automation_state (Play);
	l.set_automation_state (Latch);
	EXPECT_TRUE (l.automation_playback ());
}

TEST (AutomationList, SavesExactlyAndRestoresWithoutTrustingDamage)
{
	AutomationList l (Tessera::Parameter (1), Tessera::ControlList::Exponential);
	l.set_range (0, 2);
	l.fast_simple_add (0, 1.0);
	// The sum is 0.30000000000000004 and needs 17 digits. With fewer in the saved text, the exact
	// comparison below would fail.
	l.fast_simple_add (48000.5, 0.1 + 0.2); /* not a short decimal */
	l.fast_simple_add (96000, 0.0);
	l.set_automation_state (Play);
	// get_state() returns a reference to a node that the caller has to delete, hence the
	// unique_ptr.
	std::unique_ptr<XMLNode> saved (&l.get_state ());
	EXPECT_EQ (saved->name (), "AutomationList");

	AutomationList back (*saved, Tessera::Parameter (1));
	EXPECT_EQ (points (back), points (l));
	EXPECT_EQ (back.interpolation (), Tessera::ControlList::Exponential);
	EXPECT_EQ (back.automation_state (), Play);
	// The restored list takes over the saved identity as well as the contents.
	EXPECT_EQ (back.id (), l.id ());

	struct Row {
		const char* why;
		const char* events;
		std::vector<std::pair<double, double>> want;
	};
	// Damage costs only what follows it: the points read before the bad one are kept, and nothing
	// after it is picked up, even where it would be readable again, like the 200 0 in the first
	// row.
	const Row rows[] = {
		{ "a damaged line ends the list", "0 1\n100 0.5\nnonsense\n200 0\n", { { 0, 1 }, { 100, 0.5 } } },
		{ "out of order ends it", "0 1\n100 0.5\n50 0\n", { { 0, 1 }, { 100, 0.5 } } },
		{ "not a number ends it", "0 1\n100 nan\n", { { 0, 1 } } },
		{ "negative time", "-5 1\n", {} },
	};
	for (Row const& r : rows) {
		XMLNode n ("AutomationList");
		n.set_property ("interpolation-style", 9); /* no such style: kept */
		n.set_property ("state", "Write");
		n.add_child ("events")->add_content (r.events);
		AutomationList d (Tessera::Parameter (1));
		// Damaged events and an unknown style are not failures, so set_state() still returns 0.
		EXPECT_EQ (d.set_state (n, 0), 0) << r.why;
		EXPECT_EQ (points (d), r.want) << r.why;
		EXPECT_EQ (d.interpolation (), Tessera::ControlList::Linear) << r.why;
		EXPECT_EQ (d.automation_state (), Touch) << r.why << ": a write pass does not resume at load";
	}
	// A node of another name is refused outright, by an exception, since a constructor has no
	// return value to report it with.
	EXPECT_THROW (AutomationList (XMLNode ("Region"), Tessera::Parameter (1)), std::runtime_error);
}

/* A list restored from a slot of another list's restore gets its own
 * points, and the other keeps its. */
TEST (AutomationList, ARestoreBegunDuringAnotherKeepsEachListsPoints)
{
	auto saved = [] (const char* events) {
		std::unique_ptr<XMLNode> n (new XMLNode ("AutomationList"));
		n->set_property ("state", "Play");
		n->add_child ("events")->add_content (events);
		return n;
	};
	const std::unique_ptr<XMLNode> na = saved ("0 0.25\n10 0.5\n"), nb = saved ("0 1\n5 0\n");
	AutomationList a (Tessera::Parameter (1)), b (Tessera::Parameter (1));
	Kiln::ScopedConnectionList c;
	// The signal comes while a.set_state() is still running, as the state goes from Off to Play,
	// so b's whole restore is nested in a's. Any working storage the two shared would show up as
	// mixed or missing points.
	a.automation_state_changed.connect_same_thread (c, [&] (AutoState) { EXPECT_EQ (b.set_state (*nb, 0), 0); });
	EXPECT_EQ (a.set_state (*na, 0), 0);
	EXPECT_EQ (points (b), (std::vector<std::pair<double, double>> { { 0, 1 }, { 5, 0 } }));
	EXPECT_EQ (points (a), (std::vector<std::pair<double, double>> { { 0, 0.25 }, { 10, 0.5 } }));
}

/* The saved events are read as a stream reads them, damage and all. */
TEST (AutomationList, EventsAreReadAsAStreamReadsThem)
{
	// The texts cover odd white space, signs, bare decimal points, broken exponents, words for
	// infinity and not a number, hexadecimal, overflow, underflow and the empty string.
	const char* texts[] = {
		"0 1\n100 0.5\n",
		" \t0\t1\r\n\v100\f0.5",
		"+1 -0 2 .5 3. 4 5e1 6E-1 7e+2 8",
		"0 1 2 3abc 4 5",
		"0 1 2 3 4e 5",
		"0 1 2e5x 3",
		"0 1 . 2",
		"0 1 - 2",
		"0 1 +-2 3",
		"0 1 inf 2",
		"0 1 2 nan",
		"0 1 0x10 2",
		"0 1 1e400 2",
		"0 1 2 1e-400 3 4",
		"0 1 2 3 1,5 4",
		"0 1 2 3 e5 4",
		"",
	};
	for (const char* t : texts) {
		std::vector<std::pair<double, double>> want;
		std::istringstream in (t);
		double when, value, last = -std::numeric_limits<double>::infinity ();
		// This loop is the reference the list is held to. A point counts only when both its
		// numbers were read: 0 1 - 2 gives the one point (0, 1), because the lone minus stops the
		// stream.
		while (in >> when >> value) {
			// Only a time before the last one ends the list, so two points at the same time are
			// both kept.
			if (!std::isfinite (when) || !std::isfinite (value) || when < last || when < 0.0) {
				break;
			}
			want.emplace_back (when, value);
			last = when;
		}
		XMLNode n ("AutomationList");
		n.add_child ("events")->add_content (t);
		AutomationList d (Tessera::Parameter (1));
		// The range is made wide enough that limits on the value play no part in the comparison.
		d.set_range (-1e300, 1e300);
		EXPECT_EQ (d.set_state (n, 0), 0) << t;
		EXPECT_EQ (points (d), want) << t;
	}
}

/* The saved events are the text a stream writes at max_digits10, so
 * that a saved session stays byte for byte what it was. */
TEST (AutomationList, EventsAreSavedAsAStreamWritesThem)
{
	AutomationList l (Tessera::Parameter (1));
	l.set_range (-1e300, 1e300);
	/* whole numbers too, which are written their own way, up to where a
	 * stream writes them with an exponent */
	const double values[] = { 0.0,       -0.0,      1.0,
				  0.1 + 0.2, 1e-300,    -2.5e21,
				  48000.5,   1.0 / 3.0, 123456789012345678.0,
				  64.0,      -7.0,      999999999999999.0,
				  -1e15,     1e16 + 2 };
	double when = 0;
	std::ostringstream want;
	// max_digits10 is 17 for a double, enough for each value to read back as exactly the same
	// number.
	want << std::setprecision (std::numeric_limits<double>::max_digits10);
	for (double v : values) {
		l.fast_simple_add (when, v);
		want << when << ' ' << v << '\n';
		// The times must grow for the list to stay in order. They run 0, 0.7, 2.8, 9.1 and so on,
		// which tries fractions in the time column too.
		when = when < 1e6 ? when * 3 + 0.7 : std::floor (when * 7);
	}
	std::unique_ptr<XMLNode> saved (&l.get_state ());
	XMLNode const* events = saved->child ("events");
	ASSERT_TRUE (events);
	EXPECT_EQ (events->child_content (), want.str ());
}

TEST (AutomationList, AMementoUndoesAndRedoesAnEdit)
{
	AutomationList l (Tessera::Parameter (1));
	l.fast_simple_add (0, 0.5);
	// The states before and after the edit are whole copies of the list. Both pointers go to the
	// command below, and the test does not delete them itself.
	XMLNode* before = &l.get_state ();
	ASSERT_TRUE (l.editor_add (1000, 1.0, false));
	XMLNode* after = &l.get_state ();
	auto const edited = points (l);
	int restored = 0;
	Kiln::ScopedConnection c;
	// Connected only after the edit, so the count holds just the restores: one for the undo and
	// one for the redo.
	l.StateChanged.connect_same_thread (c, [&] { ++restored; });
	MementoCommand<AutomationList> cmd (l, before, after);
	cmd.undo ();
	EXPECT_EQ (points (l), (std::vector<std::pair<double, double>> { { 0, 0.5 } }));
	cmd.redo ();
	EXPECT_EQ (points (l), edited);
	EXPECT_EQ (restored, 2);
}
