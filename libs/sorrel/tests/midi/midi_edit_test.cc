/* Editing the notes and patch changes of a MIDI source's model: every
 * diff command is one undo step that undo and redo take back and forth
 * exactly, the events written from the edit pair into the same notes
 * again, and a saved session holds the edited notes in its file; the
 * points of a controller, the bender or channel pressure are edited the
 * same way; a controller line's memento steps, bound to the source, undo
 * and redo the model's points, come back with the saved history and are
 * dropped with their source; the
 * quantise operator moves off-grid notes by its strength; the transpose
 * operator moves the notes it is given and no others; the transform
 * operator folds its program over each note; the legatize operator ends
 * each note given at the next later start, or only cuts the overlaps. */

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <tessera/smf.h>

#include <functional>
#include <tuple>

#include <kiln/memento_command.h>

#include "sorrel/legatize.h"
#include "sorrel/midi_automation_list_binder.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/quantize.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_undo.h"
#include "sorrel/transform.h"
#include "sorrel/transpose.h"

#include "session_fixture.h"

using namespace SORREL;
using Horolog::Beats;

namespace {

typedef MidiModel::NoteDiffCommand Cmd;
/* start and length in ticks, note, velocity, channel */
typedef std::tuple<int64_t, int64_t, int, int, int> N;

// Copies the notes into plain tuples under the read lock, so that a whole model can be compared in
// one expectation. Sorting by start, then length, pitch, velocity and channel makes the result
// independent of the order the model gives to notes that start together.
std::vector<N>
notes_of (MidiModel const& m)
{
	std::vector<N> got;
	MidiModel::ReadLock lm (m.read_lock ());
	for (MidiModel::NotePtr const& n : m.notes ()) {
		got.emplace_back (n->time ().to_ticks (), n->length ().to_ticks (), n->note (), n->velocity (),
				  n->channel ());
	}
	std::sort (got.begin (), got.end ());
	return got;
}

/* the notes that the model's events make when read as a file would be */
std::vector<N>
notes_of_events (MidiModel::Events const& ev)
{
	// A separate model pairs the note-ons and note-offs afresh, so the model under test keeps its
	// own note objects. A note that was changed without its events makes this result differ from
	// notes_of on the edited model.
	MidiModel fresh;
	fresh.events () = ev;
	fresh.rebuild_notes ();
	return notes_of (fresh);
}

// Each test starts from a session with one writable MIDI source holding two notes of one beat that
// touch at tick 1920, one controller point and one program change with its bank. The tests edit
// through the session's undo history and mostly undo back to this state, so table cases can share
// one session.
class MidiEditTest : public SorrelTest::SessionTest
{
protected:
	void SetUp () override
	{
		SorrelTest::SessionTest::SetUp ();
		s = make_session ("Edit");
		ASSERT_EQ (1u, s->routes ().new_midi_track (1, "Keys").size ()); // makes the MIDI folder
		path = Glib::build_filename (s->midi_path (), "edit.mid");
		src = SourceFactory::createWritable (*s, path);
		ASSERT_TRUE (src);
		// One lock on the source is held from the start of the write to its completion, and the
		// same lock object is passed to each of the calls in between.
		Glib::Threads::Mutex::Lock lm (src->mutex ());
		src->mark_streaming_write_started (lm, 0);
		// Takes a time in ticks, 1920 to the beat, and the raw message. The size comes from the
		// vector itself, so it always agrees with the bytes.
		auto put = [&] (int64_t t, std::vector<uint8_t> b) {
			src->append_event_beats (
				lm, MidiModel::Event (1, Beats::ticks (t), (uint32_t) b.size (), b.data ()));
		};
		put (0, { 0x90, 60, 100 });
		put (1920, { 0x80, 60, 0 });
		// The status byte 0xb1 is a control change with channel nibble 1, so this is the point of
		// value 90 at beat 1 that the controller tests find under their parameter cc7.
		put (1920, { 0xb1, 7, 90 }); // a controller the edits keep
		put (1920, { 0x91, 64, 80 });
		put (3840, { 0x81, 64, 0 });
		// The two bank selects come before the program change at the same tick, and they make its
		// bank: 1 * 128 + 2 = 130.
		put (3840, { 0xb0, 0, 1 });
		put (3840, { 0xb0, 32, 2 });
		put (3840, { 0xc0, 5 });
		src->mark_streaming_write_completed (lm);
	}
	void TearDown () override
	{
		// Both pointers go before the base class cleans up. A test may have dropped them already,
		// in which case the resets do nothing.
		src.reset ();
		s.reset ();
		SorrelTest::SessionTest::TearDown ();
	}
	MidiModel& model () { return src->model (); }
	// Finds a note by its place in the model's current order, so after an edit that moves a start
	// the same index can mean another note. The index must be below the number of notes, since
	// nothing here checks it. The returned pointer stays valid after the lock is gone.
	MidiModel::NotePtr note (size_t i)
	{
		MidiModel::ReadLock lm (model ().read_lock ());
		auto it = model ().notes ().begin ();
		std::advance (it, i);
		return *it;
	}

	std::unique_ptr<Session> s;
	std::string path;
	boost::shared_ptr<MidiSource> src;
};

// The two notes that SetUp writes, listed in the sorted order that notes_of returns.
const std::vector<N> original = { N (0, 1920, 60, 100, 0), N (1920, 1920, 64, 80, 1) };

// Each case starts from the original notes, applies one command, then undoes, redoes and undoes
// again. The last undo is what lets the next case look up note 0 and note 1 and find the same
// notes.
TEST_F (MidiEditTest, EachDiffCommandIsOneStepThatUndoAndRedoTakeBackAndForth)
{
	ASSERT_EQ (notes_of (model ()), original);
	struct Case {
		char const* what;
		// The lambda runs when its case does, not when the table is built, so note (i) is looked
		// up in the model as it stands then.
		std::function<void (Cmd&)> fill;
		std::vector<N> want;
	};
	const std::vector<Case> cases = {
		{ "add a note",
		  [&] (Cmd& c) {
			  // Three beats are 3 * 1920 = 5760 ticks, the start expected below.
			  c.add (MidiModel::NotePtr (
				  new MidiModel::NoteType (2, Beats (3, 0), Beats (0, 480), 67, 70)));
		  },
		  { N (0, 1920, 60, 100, 0), N (1920, 1920, 64, 80, 1), N (5760, 480, 67, 70, 2) } },
		{ "remove a note", [&] (Cmd& c) { c.remove (note (0)); }, { N (1920, 1920, 64, 80, 1) } },
		{ "note number",
		  [&] (Cmd& c) { c.change (note (0), Cmd::NoteNumber, uint8_t (72)); },
		  { N (0, 1920, 72, 100, 0), N (1920, 1920, 64, 80, 1) } },
		{ "velocity",
		  [&] (Cmd& c) { c.change (note (1), Cmd::Velocity, uint8_t (5)); },
		  { N (0, 1920, 60, 100, 0), N (1920, 1920, 64, 5, 1) } },
		{ "start past the next note",
		  [&] (Cmd& c) { c.change (note (0), Cmd::StartTime, Beats (2, 960)); },
		  { N (1920, 1920, 64, 80, 1), N (4800, 1920, 60, 100, 0) } },
		{ "length",
		  [&] (Cmd& c) { c.change (note (0), Cmd::Length, Beats (0, 15)); },
		  { N (0, 15, 60, 100, 0), N (1920, 1920, 64, 80, 1) } },
		{ "length of nothing",
		  [&] (Cmd& c) { c.change (note (1), Cmd::Length, Beats ()); },
		  { N (0, 1920, 60, 100, 0), N (1920, 0, 64, 80, 1) } },
		{ "channel",
		  [&] (Cmd& c) { c.change (note (0), Cmd::Channel, uint8_t (9)); },
		  { N (0, 1920, 60, 100, 9), N (1920, 1920, 64, 80, 1) } },
		{ "the same note twice, removed and added in one",
		  [&] (Cmd& c) {
			  // Nothing moves until the command is applied, so note (1) is the same note on both
			  // lines and note (0) is still pitch 60 afterwards. Of the two starts the later one
			  // counts, which gives tick 20 and not 10.
			  c.change (note (1), Cmd::StartTime, Beats (0, 10));
			  c.change (note (1), Cmd::StartTime, Beats (0, 20));
			  c.remove (note (0));
			  c.add (MidiModel::NotePtr (new MidiModel::NoteType (0, Beats (), Beats (1, 0), 48, 64)));
		  },
		  { N (0, 1920, 48, 64, 0), N (20, 1920, 64, 80, 1) } },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		// The depth is read anew for each case, so the check is on the step this case adds and not
		// on what earlier ones left.
		const uint32_t depth = s->undo ().undo_depth ();
		Cmd* c = model ().new_note_diff_command ("edit notes");
		k.fill (*c);
		model ().apply_command (*s, c);
		EXPECT_EQ (notes_of (model ()), k.want);
		// The model holds notes and events side by side, so both are compared: notes alone would
		// not show that the events behind them were left as they were.
		EXPECT_EQ (notes_of_events (model ().events ()), k.want) << "the events pair into the same notes";
		EXPECT_EQ (s->undo ().undo_depth (), depth + 1);
		EXPECT_EQ (s->undo ().next_undo (), "edit notes");
		s->undo ().undo ();
		EXPECT_EQ (notes_of (model ()), original);
		EXPECT_EQ (notes_of_events (model ().events ()), original);
		s->undo ().redo ();
		EXPECT_EQ (notes_of (model ()), k.want);
		s->undo ().undo ();
		EXPECT_EQ (notes_of (model ()), original);
	}

	/* as a part of the caller's step: two commands, one undo */
	const uint32_t depth = s->undo ().undo_depth ();
	// With a step already open, the two subcommands below join it. That is why the depth grows by
	// one and a single undo takes back both velocities.
	s->undo ().begin_reversible_command ("two");
	Cmd* a = model ().new_note_diff_command ("a");
	a->change (note (0), Cmd::Velocity, uint8_t (1));
	model ().apply_command_as_subcommand (*s, a);
	Cmd* b = model ().new_note_diff_command ("b");
	b->change (note (1), Cmd::Velocity, uint8_t (2));
	model ().apply_command_as_subcommand (*s, b);
	s->undo ().commit_reversible_command ();
	EXPECT_EQ (s->undo ().undo_depth (), depth + 1);
	EXPECT_EQ (notes_of (model ()), (std::vector<N> { N (0, 1920, 60, 1, 0), N (1920, 1920, 64, 2, 1) }));
	s->undo ().undo ();
	EXPECT_EQ (notes_of (model ()), original);

	/* the controller and the patch change are kept through all of it */
	int controllers = 0, programs = 0;
	// Counting the events, rather than looking for one, also catches a controller or program
	// change that was doubled while the events were written anew.
	for (auto const& e : model ().events ()) {
		controllers += (e.buffer ()[0] == 0xb1 && e.buffer ()[1] == 7);
		programs += (e.buffer ()[0] == 0xc0 && e.buffer ()[1] == 5);
	}
	EXPECT_EQ (controllers, 1);
	EXPECT_EQ (programs, 1);
}

TEST_F (MidiEditTest, PatchChangeDiffCommandsEditTheProgramChangesWithTheirBanks)
{
	typedef std::tuple<int64_t, int, int, int> P; // time, channel, program, bank
	// This list is not sorted, so the expectations also fix the model's own order, earliest first.
	auto patches = [&] () {
		std::vector<P> got;
		MidiModel::ReadLock lm (model ().read_lock ());
		for (auto const& p : model ().patch_changes ()) {
			got.emplace_back (p->time ().to_ticks (), p->channel (), p->program (), p->bank ());
		}
		return got;
	};
	// Collects the program changes and the controllers other than 7, in event order. In this
	// fixture that leaves the bank selects, so the result shows whether they are written before
	// their program change.
	auto bytes = [&] () {
		std::vector<std::vector<uint8_t>> got;
		for (auto const& e : model ().events ()) {
			if ((e.buffer ()[0] & 0xf0) == 0xc0 ||
			    ((e.buffer ()[0] & 0xf0) == 0xb0 && e.buffer ()[1] != 7)) {
				got.emplace_back (e.buffer (), e.buffer () + e.size ());
			}
		}
		return got;
	};
	const std::vector<P> was = { P (3840, 0, 5, 130) };
	ASSERT_EQ (patches (), was) << "the bank selects before the program change are its bank";
	// The pointer is held through the undo and redo below and is used again to remove the patch
	// change, so it must still stand for the one in the model by then.
	MidiModel::PatchChangePtr p = *model ().patch_changes ().begin ();

	MidiModel::PatchChangeDiffCommand* c = model ().new_patch_change_diff_command ("patch");
	c->change_time (p, Beats (1, 0));
	c->change_channel (p, 9);
	c->change_program (p, 0);
	// The largest bank is 0x3fff = 127 * 128 + 127, so both bank selects are expected to carry
	// 127.
	c->change_bank (p, 0x3fff);
	// This patch change is made without a bank. It reads back with bank -1, and only its program
	// change is written, with no bank selects before it.
	c->add (MidiModel::PatchChangePtr (new MidiModel::PatchChangeType (Beats (4, 0), 2, 7)));
	model ().apply_command (*s, c);
	EXPECT_EQ (patches (), (std::vector<P> { P (1920, 9, 0, 0x3fff), P (7680, 2, 7, -1) }));
	EXPECT_EQ (bytes (), (std::vector<std::vector<uint8_t>> {
				     { 0xb9, 0, 127 }, { 0xb9, 32, 127 }, { 0xc9, 0 }, { 0xc2, 7 } }));
	s->undo ().undo ();
	EXPECT_EQ (patches (), was);
	EXPECT_EQ (bytes (), (std::vector<std::vector<uint8_t>> { { 0xb0, 0, 1 }, { 0xb0, 32, 2 }, { 0xc0, 5 } }));
	s->undo ().redo ();
	EXPECT_EQ (patches ().size (), 2u);
	// This returns to the one original patch change, so that the removal below leaves the list
	// empty.
	s->undo ().undo ();

	MidiModel::PatchChangeDiffCommand* r = model ().new_patch_change_diff_command ("delete patch");
	r->remove (p);
	model ().apply_command (*s, r);
	EXPECT_TRUE (patches ().empty ());
	EXPECT_TRUE (bytes ().empty ());
	s->undo ().undo ();
	EXPECT_EQ (patches (), was);
}

TEST_F (MidiEditTest, ControlDiffCommandsEditTheControllerPointsAsOneStepEach)
{
	typedef MidiModel::ControlPoint Pt;
	typedef MidiModel::ControlPoints Pts;
	// Each parameter is a type, a channel counted from 0 and a number. The helper first_bytes maps
	// type 13 to status 0xb0, 15 to 0xe0 and 16 to 0xd0.
	const Tessera::Parameter cc7 (13, 1, 7), bender (15, 1, 0), pressure (16, 1, 0);
	const Pts was = { Pt { Beats (1, 0), 90 } };
	ASSERT_EQ (model ().control_points (cc7), was);
	EXPECT_TRUE (model ().control_points (Tessera::Parameter (13, 0, 7)).empty ()) << "another channel";
	EXPECT_EQ (model ().contained_automation (), (std::set<Tessera::Parameter> { cc7 }))
		<< "the bank selects before a program change are the patch change's";

	struct Case {
		char const* what;
		Tessera::Parameter param;
		std::function<void (MidiModel::ControlDiffCommand&)> fill;
		Pts want;
		std::vector<uint8_t> bytes; // of the first point after the edit
	};
	const std::vector<Case> cases = {
		{ "add",
		  cc7,
		  [] (MidiModel::ControlDiffCommand& c) {
			  // The new point lies at tick 480, ahead of the one at 1920, so the first event on
			  // the channel is now the added one with value 10.
			  c.add (Pt { Beats (0, 480), 10 });
		  },
		  { Pt { Beats (0, 480), 10 }, Pt { Beats (1, 0), 90 } },
		  { 0xb1, 7, 10 } },
		{ "remove",
		  cc7,
		  [] (MidiModel::ControlDiffCommand& c) {
			  c.remove (Pt { Beats (1, 0), 90 });
		  },
		  {},
		  {} },
		{ "move",
		  cc7,
		  [] (MidiModel::ControlDiffCommand& c) {
			  c.move (Pt { Beats (1, 0), 90 }, Pt { Beats (2, 0), 100 });
		  },
		  { Pt { Beats (2, 0), 100 } },
		  { 0xb1, 7, 100 } },
		{ "remove what is not there",
		  cc7,
		  [] (MidiModel::ControlDiffCommand& c) {
			  // A point is matched by value as well as time: 91 does not match the 90 at that
			  // beat, so nothing is removed. The loop below still expects the command to count as
			  // one undo step.
			  c.remove (Pt { Beats (1, 0), 91 });
		  },
		  was,
		  { 0xb1, 7, 90 } },
		{ "a value above the range",
		  cc7,
		  [] (MidiModel::ControlDiffCommand& c) {
			  // The old point is taken out first, so the clamped one is the only point left: 500
			  // becomes 127 both in the model and in the bytes.
			  c.remove (Pt { Beats (1, 0), 90 });
			  c.add (Pt { Beats (0, 1), 500 });
		  },
		  { Pt { Beats (0, 1), 127 } },
		  { 0xb1, 7, 127 } },
		{ "the bender in fourteen bits",
		  bender,
		  [] (MidiModel::ControlDiffCommand& c) {
			  // The bender value is split into seven-bit halves with the low one first: 0x2001 has
			  // the low half 0x01 and the high half 0x40.
			  c.add (Pt { Beats (3, 0), 0x2001 });
		  },
		  { Pt { Beats (3, 0), 0x2001 } },
		  { 0xe1, 0x01, 0x40 } },
		{ "channel pressure",
		  pressure,
		  [] (MidiModel::ControlDiffCommand& c) {
			  c.add (Pt { Beats (3, 0), 64 });
		  },
		  { Pt { Beats (3, 0), 64 } },
		  { 0xd1, 64 } },
	};
	// Returns the first event whose status byte fits the parameter, or an empty vector if there is
	// none, which is what the "remove" case expects. The controller number is not compared. That
	// is enough here, since the bank selects are on channel nibble 0 and controller 7 is alone on
	// 1.
	auto first_bytes = [&] (Tessera::Parameter const& p) {
		const uint8_t status = (p.type () == 13 ? 0xb0 : p.type () == 15 ? 0xe0 : 0xd0) | p.channel ();
		for (auto const& e : model ().events ()) {
			if (e.buffer ()[0] == status) {
				return std::vector<uint8_t> (e.buffer (), e.buffer () + e.size ());
			}
		}
		return std::vector<uint8_t> ();
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		const uint32_t depth = s->undo ().undo_depth ();
		// The state before is read per parameter, because the bender and the pressure start
		// without points while controller 7 starts with one.
		const Pts before = model ().control_points (k.param);
		MidiModel::ControlDiffCommand* c = model ().new_control_diff_command ("edit controller", k.param);
		ASSERT_TRUE (c);
		k.fill (*c);
		model ().apply_command (*s, c);
		EXPECT_EQ (model ().control_points (k.param), k.want);
		EXPECT_EQ (first_bytes (k.param), k.bytes) << "the events played";
		EXPECT_EQ (s->undo ().undo_depth (), depth + 1);
		s->undo ().undo ();
		EXPECT_EQ (model ().control_points (k.param), before);
		s->undo ().redo ();
		EXPECT_EQ (model ().control_points (k.param), k.want);
		s->undo ().undo ();
		// Controller 7 is checked after every case, so a bender or pressure edit that disturbed it
		// would fail here too.
		EXPECT_EQ (model ().control_points (cc7), was);
		EXPECT_EQ (notes_of (model ()), original) << "the notes are left alone";
	}
	// A parameter that cannot be edited this way gives null instead of a command, so callers must
	// check. Channels end at 15 and controller numbers at 127, hence 16 and 128.
	EXPECT_FALSE (model ().new_control_diff_command ("gain", Tessera::Parameter (1, 0, 0)));
	EXPECT_FALSE (model ().new_control_diff_command ("no channel", Tessera::Parameter (13, 16, 7)));
	EXPECT_FALSE (model ().new_control_diff_command ("no controller", Tessera::Parameter (13, 0, 128)));
}

TEST_F (MidiEditTest, EditedNotesAreWrittenToTheFileWhenTheSessionIsSaved)
{
	Cmd* c = model ().new_note_diff_command ("edit");
	c->remove (note (0));
	c->change (note (1), Cmd::NoteNumber, uint8_t (65));
	c->add (MidiModel::NotePtr (new MidiModel::NoteType (3, Beats (5, 0), Beats (0, 960), 40, 33)));
	model ().apply_command (*s, c);
	const std::vector<N> want = { N (1920, 1920, 65, 80, 1), N (9600, 960, 40, 33, 3) };

	// This reads the file on disk and not the model, so it shows that applying the command changed
	// only what is in memory.
	EXPECT_EQ (notes_of_events (Tessera::SMF::read (path)), original) << "not before the save";
	ASSERT_EQ (s->state ().save_state (""), 0);
	EXPECT_EQ (notes_of_events (Tessera::SMF::read (path)), want);
	EXPECT_FALSE (model ().edited ());

	// The session and the test's own pointer are both let go, so the notes checked below come from
	// what the new session loads and not from the old source object.
	s.reset ();
	src.reset ();
	s = load_session ("Edit");
	boost::shared_ptr<MidiSource> back;
	for (auto const& k : s->media ().sources ()) {
		// The cast gives null for a source of another kind, which is skipped.
		if (boost::shared_ptr<MidiSource> m = boost::dynamic_pointer_cast<MidiSource> (k.second)) {
			back = m;
		}
	}
	ASSERT_TRUE (back);
	EXPECT_EQ (notes_of (back->model ()), want);
}

TEST_F (MidiEditTest, QuantizeMovesOffGridNotesByItsStrength)
{
	struct Case {
		char const* what;
		bool start, end;
		double grid;
		// Strength and swing are in percent, the threshold in ticks. A start at 2000 is 80 past
		// the grid, so strength 50 takes it to 1960. With a threshold of 100, a start at 1950 is
		// only 30 off and stays, while 2100 is 180 off and moves. Full swing takes the off-beat at
		// 960 to 1280, two thirds of the beat.
		float strength, swing, threshold;
		int64_t from_start, from_length;
		int64_t to_start, to_length;
	};
	/* a quarter grid is 1920 ticks, an eighth 960 */
	const Case cases[] = {
		{ "late start, full", true, false, 1.0, 100, 0, 0, 2000, 1000, 1920, 1000 },
		{ "late start, half", true, false, 1.0, 50, 0, 0, 2000, 1000, 1960, 1000 },
		{ "early start, full", true, false, 1.0, 100, 0, 0, 1800, 500, 1920, 500 },
		{ "early start, half", true, false, 1.0, 50, 0, 0, 1800, 500, 1860, 500 },
		{ "a tie goes later", true, false, 1.0, 100, 0, 0, 960, 100, 1920, 100 },
		{ "eighths", true, false, 0.5, 100, 0, 0, 1000, 100, 960, 100 },
		{ "end too, full", true, true, 1.0, 100, 0, 0, 2000, 1800, 1920, 1920 },
		{ "end too, half", true, true, 1.0, 50, 0, 0, 2000, 1800, 1960, 1860 },
		{ "end only", false, true, 1.0, 100, 0, 0, 100, 1700, 100, 1820 },
		{ "an end on its start lies a grid after", false, true, 1.0, 100, 0, 0, 100, 100, 100, 1920 },
		{ "within the threshold", true, false, 1.0, 100, 0, 100, 1950, 10, 1950, 10 },
		{ "beyond the threshold", true, false, 1.0, 100, 0, 100, 2100, 10, 1920, 10 },
		{ "swing of an off-beat", true, false, 0.5, 100, 100, 0, 1000, 10, 1280, 10 },
		{ "swing leaves the beats", true, false, 0.5, 100, 100, 0, 1900, 10, 1920, 10 },
		{ "nothing before the start", true, false, 1.0, 100, -130, 0, 10, 10, 0, 10 },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		// Placing the note is an undo step of its own, so each case undoes twice: first the
		// quantise, then this.
		Cmd* setup = model ().new_note_diff_command ("place");
		setup->change (note (0), Cmd::StartTime, Beats::ticks (k.from_start));
		setup->change (note (0), Cmd::Length, Beats::ticks (k.from_length));
		model ().apply_command (*s, setup);
		MidiModel::NotePtr n;
		// The note is found by its pitch, because the placing may have moved it behind the other
		// one: at tick 2000 it is no longer note (0).
		for (MidiModel::NotePtr const& m : model ().notes ()) {
			if (m->note () == 60) {
				n = m;
			}
		}
		ASSERT_TRUE (n);
		Quantize q (k.start, k.end, k.grid, k.grid, k.strength, k.swing, k.threshold);
		const uint32_t depth = s->undo ().undo_depth ();
		// The operator only builds the command, and the note moves when the model applies it. The
		// checks go through the pointer n, so the edit and its undo must change this same note
		// object.
		model ().apply_command (*s, q (model (), { n }));
		EXPECT_EQ (n->time ().to_ticks (), k.to_start);
		EXPECT_EQ (n->length ().to_ticks (), k.to_length);
		// This also holds for the case within the threshold, where the note does not move: the
		// step is still counted.
		EXPECT_EQ (s->undo ().undo_depth (), depth + 1);
		s->undo ().undo ();
		EXPECT_EQ (n->time ().to_ticks (), k.from_start);
		EXPECT_EQ (n->length ().to_ticks (), k.from_length);
		s->undo ().undo ();
	}
	EXPECT_EQ (notes_of (model ()), original);
}

TEST_F (MidiEditTest, TransposeMovesTheNotesGivenAndStopsAtTheNoteRange)
{
	struct Case {
		int semitones;
		bool first, second; // which notes are given
		// Each note is limited on its own, so the interval between them can shrink: up 65 gives
		// 125 and 129, which stops at 127, and down 62 gives -2, which stops at 0, and 2.
		int to_first, to_second;
	};
	/* the notes are 60 and 64 */
	const Case cases[] = {
		{ 12, true, true, 72, 76 },  { 12, true, false, 72, 64 }, { 12, false, true, 60, 76 },
		{ -12, true, true, 48, 52 }, { 19, true, true, 79, 83 },  { 65, true, true, 125, 127 },
		{ -62, true, true, 0, 2 },   { 0, true, true, 60, 64 },   { 60, false, false, 60, 64 },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (testing::Message () << k.semitones << " on " << k.first << k.second);
		std::vector<MidiModel::NotePtr> given;
		if (k.first) {
			given.push_back (note (0));
		}
		if (k.second) {
			given.push_back (note (1));
		}
		Cmd* cmd = Transpose (k.semitones) (model (), given);
		// This is false both for a transposition by 0 and when no note is given.
		const bool changes = k.to_first != 60 || k.to_second != 64;
		EXPECT_EQ (!cmd->empty (), changes) << "an unchanged note is no change";
		const uint32_t depth = s->undo ().undo_depth ();
		model ().apply_command (*s, cmd);
		// Transposing leaves the starts alone, so the indexes still mean the same two notes.
		EXPECT_EQ (note (0)->note (), k.to_first);
		EXPECT_EQ (note (1)->note (), k.to_second);
		EXPECT_EQ (notes_of_events (model ().events ()), notes_of (model ())) << "the events follow";
		// The undo runs only if applying added a step. The test leaves open whether an empty
		// command makes one, and an undo without it would reach past this case.
		if (s->undo ().undo_depth () == depth + 1) {
			s->undo ().undo ();
		}
		EXPECT_EQ (notes_of (model ()), original);
	}
}

TEST_F (MidiEditTest, LegatizeEndsEachNoteAtTheNextStartOrOnlyCutsOverlaps)
{
	struct Case {
		char const* what;
		int64_t a_start, a_length, b_start, b_length; // a is 60, b is 64
		bool shrink_only;
		bool give_a, give_b;
		// A length becomes the distance to the next later start among the given notes. With a at
		// 1920 and b at 0, b grows from 100 to 1920, while a has nothing after it and keeps its
		// 3000. Two notes with the same start have no later one, so both keep their lengths.
		int64_t a_to, b_to; // lengths after
	};
	const Case cases[] = {
		{ "an overlap is cut", 0, 3000, 1920, 1920, false, true, true, 1920, 1920 },
		{ "an overlap is cut, shrinking", 0, 3000, 1920, 1920, true, true, true, 1920, 1920 },
		{ "a gap is closed", 0, 500, 1920, 700, false, true, true, 1920, 700 },
		{ "a gap stays, shrinking", 0, 500, 1920, 700, true, true, true, 500, 700 },
		{ "by start, not by number", 1920, 3000, 0, 100, false, true, true, 3000, 1920 },
		{ "notes starting together both end last", 0, 500, 0, 700, false, true, true, 500, 700 },
		{ "a note not given does not count", 0, 500, 1920, 700, false, true, false, 500, 700 },
	};
	// The pointers are taken once and kept for all cases, because a case may place b before a, and
	// an index would then find the other note.
	MidiModel::NotePtr a = note (0), b = note (1);
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		Cmd* setup = model ().new_note_diff_command ("place");
		setup->change (a, Cmd::StartTime, Beats::ticks (k.a_start));
		setup->change (a, Cmd::Length, Beats::ticks (k.a_length));
		setup->change (b, Cmd::StartTime, Beats::ticks (k.b_start));
		setup->change (b, Cmd::Length, Beats::ticks (k.b_length));
		model ().apply_command (*s, setup);
		std::vector<MidiModel::NotePtr> given;
		if (k.give_a) {
			given.push_back (a);
		}
		if (k.give_b) {
			given.push_back (b);
		}
		Cmd* cmd = Legatize (k.shrink_only) (model (), given);
		EXPECT_EQ (cmd->name (), k.shrink_only ? "remove overlap" : "legatize");
		const bool changes = k.a_to != k.a_length || k.b_to != k.b_length;
		// The command is examined before it is applied, so this shows what the operator put into
		// it and not what the model made of it.
		EXPECT_EQ (!cmd->empty (), changes) << "a kept length is no change";
		const uint32_t depth = s->undo ().undo_depth ();
		model ().apply_command (*s, cmd);
		EXPECT_EQ (a->length ().to_ticks (), k.a_to);
		EXPECT_EQ (b->length ().to_ticks (), k.b_to);
		EXPECT_EQ (a->time ().to_ticks (), k.a_start) << "starts stay";
		EXPECT_EQ (b->time ().to_ticks (), k.b_start);
		EXPECT_EQ (notes_of_events (model ().events ()), notes_of (model ())) << "the events follow";
		// One step is expected even from a command that changes nothing, such as when a gap stays,
		// so the two undos below always take back the operator and then the placing.
		EXPECT_EQ (s->undo ().undo_depth (), depth + 1);
		s->undo ().undo ();
		EXPECT_EQ (a->length ().to_ticks (), k.a_length);
		EXPECT_EQ (b->length ().to_ticks (), k.b_length);
		s->undo ().undo ();
		EXPECT_EQ (notes_of (model ()), original);
	}
}

TEST_F (MidiEditTest, TransformFoldsItsProgramOverEachNote)
{
	typedef Transform::Value V;
	typedef Transform::Operation O;
	// Builds an operation that puts a value on the stack. It leaves the operator field at its
	// default, which the programs below rely on to mean a push. A literal needs v, and a value
	// read from a note needs p.
	auto push = [] (V::Source s, double v = 0, Cmd::Property p = Cmd::NoteNumber) {
		O o;
		o.value.source = s;
		o.value.value = v;
		o.value.prop = p;
		return o;
	};
	auto op = [] (O::Operator x) {
		O o;
		o.op = x;
		return o;
	};
	struct Case {
		char const* what;
		Cmd::Property prop;
		// The operations run in postfix order: operands first, then the operator that takes them.
		// The equal steps are index * 10 / (count - 1) + 10, so two notes get 0 * 10 / 1 + 10 = 10
		// and 1 * 10 / 1 + 10 = 20.
		std::list<O> ops;
		// Results are fitted to the property: velocity 200 becomes 127 and channel 20 becomes 15.
		// Times are reckoned in beats, so adding 1.5 moves a start by 2880 ticks. For the modulo
		// case, 62 mod 7 is 6 and 66 mod 7 is 3.
		std::vector<N> want;
	};
	/* the notes: 60 velocity 100 channel 0 at 0, 64 velocity 80 channel 1 a beat later */
	const Case cases[] = {
		{ "velocity halved",
		  Cmd::Velocity,
		  { push (V::THIS_NOTE, 0, Cmd::Velocity), push (V::LITERAL, 2), op (O::DIV) },
		  { N (0, 1920, 60, 50, 0), N (1920, 1920, 64, 40, 1) } },
		{ "velocity doubled stops at 127",
		  Cmd::Velocity,
		  { push (V::THIS_NOTE, 0, Cmd::Velocity), push (V::LITERAL, 2), op (O::MULT) },
		  { N (0, 1920, 60, 127, 0), N (1920, 1920, 64, 127, 1) } },
		{ "the previous note's number; the first is its own previous",
		  Cmd::NoteNumber,
		  { push (V::PREV_NOTE, 0, Cmd::NoteNumber) },
		  { N (0, 1920, 60, 100, 0), N (1920, 1920, 60, 80, 1) } },
		{ "equal steps from 10 to 20",
		  Cmd::Velocity,
		  { push (V::INDEX), push (V::LITERAL, 10), op (O::MULT), push (V::N_NOTES), push (V::LITERAL, 1),
		    op (O::SUB), op (O::DIV), push (V::LITERAL, 10), op (O::ADD) },
		  { N (0, 1920, 60, 10, 0), N (1920, 1920, 64, 20, 1) } },
		{ "left to right: (number + 2) mod 7",
		  Cmd::NoteNumber,
		  { push (V::THIS_NOTE, 0, Cmd::NoteNumber), push (V::LITERAL, 2), op (O::ADD), push (V::LITERAL, 7),
		    op (O::MOD) },
		  { N (0, 1920, 6, 100, 0), N (1920, 1920, 3, 80, 1) } },
		{ "starts a beat and a half later",
		  Cmd::StartTime,
		  { push (V::THIS_NOTE, 0, Cmd::StartTime), push (V::LITERAL, 1.5), op (O::ADD) },
		  { N (2880, 1920, 60, 100, 0), N (4800, 1920, 64, 80, 1) } },
		{ "a length of nothing is a tick",
		  Cmd::Length,
		  { push (V::LITERAL, 0) },
		  { N (0, 1, 60, 100, 0), N (1920, 1, 64, 80, 1) } },
		{ "a channel past 16 is the last",
		  Cmd::Channel,
		  { push (V::LITERAL, 20) },
		  { N (0, 1920, 60, 100, 15), N (1920, 1920, 64, 80, 15) } },
		{ "a division by zero leaves the notes",
		  Cmd::Velocity,
		  { push (V::THIS_NOTE, 0, Cmd::Velocity), push (V::LITERAL, 0), op (O::DIV) },
		  original },
		{ "an operator with one operand leaves the notes",
		  Cmd::Velocity,
		  { push (V::LITERAL, 3), op (O::ADD) },
		  original },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		Transform::Program p;
		p.prop = k.prop;
		p.ops = k.ops;
		Cmd* cmd = Transform (p) (model (), { note (0), note (1) });
		// A program that cannot be worked out, by a zero divisor or a missing operand, still gives
		// a command and not null. It is empty, so applying it leaves the notes as they were.
		EXPECT_EQ (cmd->empty (), k.want == original);
		const uint32_t depth = s->undo ().undo_depth ();
		model ().apply_command (*s, cmd);
		EXPECT_EQ (notes_of (model ()), k.want);
		EXPECT_EQ (notes_of_events (model ().events ()), k.want) << "the events follow";
		if (s->undo ().undo_depth () == depth + 1) {
			s->undo ().undo ();
		}
		EXPECT_EQ (notes_of (model ()), original);
	}

	/* a random number from 1 to 10, as the dialog writes it */
	Transform::Program p;
	p.prop = Cmd::Velocity;
	// For a random value r this is r * 9 + 1, so r from 0 to 1 gives a velocity from 1 to 10.
	p.ops = { push (V::RANDOM), push (V::LITERAL, 9), op (O::MULT), push (V::LITERAL, 1), op (O::ADD) };
	// The values cannot be foretold, so the test draws 40 of them, two in each round, and checks
	// only their bounds.
	for (int i = 0; i < 20; ++i) {
		model ().apply_command (*s, Transform (p) (model (), { note (0), note (1) }));
		for (size_t n = 0; n < 2; ++n) {
			EXPECT_GE (note (n)->velocity (), 1);
			EXPECT_LE (note (n)->velocity (), 10);
		}
		// This undo needs no check of the depth: the velocities start at 100 and 80, outside the
		// range drawn from, so every round changes both notes.
		s->undo ().undo ();
	}
	EXPECT_EQ (notes_of (model ()), original);
}

} // namespace

namespace {

typedef MidiModel::ControlPoint CPt;
typedef MidiModel::ControlPoints CPts;

/* a list's state as a controller line takes it: times in ticks */
XMLNode*
line_state (Tessera::Parameter const& p, std::vector<std::pair<double, double>> const& pts)
{
	// The list is destroyed on return, while the node made from it is passed on to a memento
	// command. The node must therefore not belong to the list.
	std::unique_ptr<AutomationList> l (MidiAutomationListBinder::new_list (p));
	for (auto const& pt : pts) {
		// The times are doubles and may lie between ticks, since nothing is rounded while the
		// state is built.
		l->fast_simple_add (pt.first, pt.second);
	}
	return &l->get_state ();
}

} // namespace

// Adds to the MIDI fixture a controller step made of memento commands, with the points expected
// before and after it. The step reaches the model through a binder that names a source and a
// parameter, and not through a diff command.
class ControllerLineStepTest : public MidiEditTest
{
protected:
	/* one step on channel 2's controller 7, as a line's drag makes it */
	void add_step (boost::shared_ptr<MidiSource> const& on)
	{
		s->undo ().begin_reversible_command ("automation event move");
		// The step is split in two: this command has only a state before, which undo puts back,
		// and the next has only a state after, which redo sets. Adding them records the step and
		// leaves the model's points as they are.
		s->undo ().add_command (new MementoCommand<AutomationList> (
			new MidiAutomationListBinder (on, cc7), line_state (cc7, { { 1920, 90 } }), nullptr));
		s->undo ().add_command (new MementoCommand<AutomationList> (
			new MidiAutomationListBinder (on, cc7), nullptr,
			/* out of range and between ticks: rounded into the controller's range */
			line_state (cc7, { { 0, 10 }, { 960.4, 200 }, { 1920, -3 } })));
		s->undo ().commit_reversible_command ();
	}

	const Tessera::Parameter cc7 { 13, 1, 7 };
	const CPts was { CPt { Beats::ticks (1920), 90 } };
	// These are the points given in add_step once they are fitted to the controller: 960.4 becomes
	// tick 960, the value 200 becomes 127 and -3 becomes 0.
	const CPts moved { CPt { Beats::ticks (0), 10 }, CPt { Beats::ticks (960), 127 },
			   CPt { Beats::ticks (1920), 0 } };
};

TEST_F (ControllerLineStepTest, UndoAndRedoSetTheModelsPointsWithoutAStepOfTheirOwn)
{
	ASSERT_EQ (model ().control_points (cc7), was);
	add_step (src);
	/* redone once as the history would after the drag */
	s->undo ().undo (1);
	// Only with this redo do the moved points reach the model, which the expectation below needs.
	s->undo ().redo (1);
	int edits = 0;
	// The connection is declared after the counter that its handler refers to, so it is dropped
	// first and the handler never outlives the counter.
	Kiln::ScopedConnection c;
	// Connecting only now leaves the first undo and redo out of the count, so the check below is
	// about the next undo alone.
	model ().Edited.connect_same_thread (c, [&edits] () { ++edits; });
	ASSERT_EQ (model ().control_points (cc7), moved);
	s->undo ().undo (1);
	EXPECT_EQ (model ().control_points (cc7), was);
	EXPECT_GT (edits, 0) << "an open line hears of it";
	EXPECT_TRUE (model ().edited ()) << "the file is written at the next save";
	s->undo ().redo (1);
	EXPECT_EQ (model ().control_points (cc7), moved);
	// Had setting the points through the binder pushed a command of its own, there would be more
	// than this one step.
	EXPECT_EQ (s->undo ().undo_depth (), 1u);
	EXPECT_EQ (s->undo ().redo_depth (), 0u);
	EXPECT_EQ (model ().control_points (Tessera::Parameter (13, 0, 7)).size (), 0u) << "other channels untouched";
}

TEST_F (ControllerLineStepTest, TheSavedStepComesBackWithTheHistoryWhileItsSourceIsThere)
{
	// Whether the history is saved, and how many steps of it, are settings. A depth of 20 leaves
	// ample room for the one step made here.
	Config->set_save_history (true);
	Config->set_save_history_depth (20);
	add_step (src);
	s->undo ().undo (1);
	s->undo ().redo (1);
	ASSERT_EQ (model ().control_points (cc7), moved);
	// The id is kept as text because the source is let go before the history is searched for it
	// and before the new session is asked for it.
	const std::string source_id = src->id ().to_s ();
	ASSERT_EQ (s->state ().save_state (""), 0);
	s.reset ();
	src.reset ();
	std::string saved;
	const std::string history = Glib::build_filename (folder ("Edit"), "Edit.history");
	ASSERT_TRUE (Glib::file_test (history, Glib::FILE_TEST_EXISTS));
	saved = Glib::file_get_contents (history);
	EXPECT_NE (saved.find ("parameter=\"midicc-1-7\""), std::string::npos) << saved;
	EXPECT_NE (saved.find ("source-id=\"" + source_id + "\""), std::string::npos) << saved;

	// Returns a copy of the saved history with every occurrence replaced, and leaves the saved
	// text itself unchanged for the next case. The search goes on behind the inserted text, so a
	// replacement that contains the searched text cannot loop forever.
	auto edited = [&saved] (std::string const& from, std::string const& to) {
		std::string t = saved;
		for (size_t at = t.find (from); at != std::string::npos; at = t.find (from, at + to.size ())) {
			t.replace (at, from.size (), to);
		}
		return t;
	};
	struct Case {
		char const* what;
		std::string text;
		// The number of steps expected back: a step whose source or parameter cannot be found is
		// left out.
		uint32_t depth;
	} const cases[] = {
		{ "as saved", saved, 1 },
		{ "a source the session has not", edited (source_id, "77"), 0 },
		{ "no parameter of a controller line", edited ("midicc-1-7", "gain"), 0 },
	};
	for (Case const& k : cases) {
		Glib::file_set_contents (history, k.text);
		s = load_session ("Edit");
		// Restoring reports success for the changed histories as well, so a step that cannot be
		// rebuilt is passed over and is not an error.
		ASSERT_EQ (s->undo ().restore_history (""), 0) << k.what;
		EXPECT_EQ (s->undo ().undo_depth (), k.depth) << k.what;
		if (k.depth) {
			// The loaded session has a new source object, found by the saved id. The fixture's own
			// pointer was reset above.
			boost::shared_ptr<MidiSource> back = boost::dynamic_pointer_cast<MidiSource> (
				s->media ().source_by_id (Kiln::ID (source_id)));
			ASSERT_TRUE (back);
			// The session was saved after the redo, so the moved points are in the loaded model
			// before any step runs, and the first move through the history is an undo.
			ASSERT_EQ (back->model ().control_points (cc7), moved);
			s->undo ().undo (1);
			EXPECT_EQ (back->model ().control_points (cc7), was) << "the loaded step undoes";
			s->undo ().redo (1);
			EXPECT_EQ (back->model ().control_points (cc7), moved);
		}
		// The session is closed before the next case overwrites the history file. After the last
		// case the pointer stays null, which TearDown allows for.
		s.reset ();
	}
}

TEST_F (ControllerLineStepTest, TheStepIsDroppedWhenItsSourceGoes)
{
	// The step is bound to a second source, so the fixture's own one stays and can show at the end
	// that its points were not touched.
	boost::shared_ptr<MidiSource> other =
		SourceFactory::createWritable (*s, Glib::build_filename (s->midi_path (), "other.mid"));
	ASSERT_TRUE (other);
	add_step (other);
	ASSERT_EQ (s->undo ().undo_depth (), 1u);
	boost::weak_ptr<MidiSource> gone (other);
	// This takes the source out of the session and the next line drops the test's pointer, so from
	// there on only the history could still hold it.
	s->media ().remove_source (other);
	other.reset ();
	EXPECT_TRUE (gone.expired ()) << "the history does not keep the source alive";
	s->undo ().undo (1);
	// The depth is read after the undo, so the test holds whether the step goes with its source at
	// once or only when the undo comes to it.
	EXPECT_EQ (s->undo ().undo_depth (), 0u) << "the step went with its source";
	EXPECT_EQ (s->undo ().redo_depth (), 0u) << "and was not run";
	EXPECT_EQ (model ().control_points (cc7), was);
}
