/* Sequence locking, contents and the control-set hooks. */

#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <horolog/beats.h>
#include <tessera/sequence.h>
#include <tessera/time_converter.h>

using Horolog::Beats;
using namespace Tessera;

namespace {

/* a sequence of our own, as the GUI's cut buffer is */
struct CutBuffer : public Sequence<Beats> {
	// Gives each control a new list of its own, made for the same parameter.
	boost::shared_ptr<Control> control_factory (Parameter const& p) override
	{
		return boost::shared_ptr<Control> (
			new Control (p, boost::shared_ptr<ControlList> (new ControlList (p))));
	}
	bool sequence_busy () { return !try_write (); }
	// Takes the lock and gives it straight back, so the answer holds for that moment only; false
	// means a reader or a writer has it. try_read does the same for the reader side, and is false
	// while a writer holds the lock.
	bool try_write ()
	{
		if (_lock.writer_trylock ()) {
			_lock.writer_unlock ();
			return true;
		}
		return false;
	}
	bool try_read ()
	{
		if (_lock.reader_trylock ()) {
			_lock.reader_unlock ();
			return true;
		}
		return false;
	}
	// The sense is the reverse of the two above: true means the control lock is held.
	bool controls_busy ()
	{
		if (_control_lock.trylock ()) {
			_control_lock.unlock ();
			return false;
		}
		return true;
	}
	int dirty = 0;
	// Raised by the hook below, so a test can tell how often a style change reached the sequence.
	int style_changes = 0;
	void control_list_interpolation_changed (Parameter, ControlList::InterpolationStyle) override
	{
		++style_changes;
	}
};

} // namespace

TEST (Sequence, ReadersShareWritersWait)
{
	CutBuffer s;
	Sequence<Beats>::ReadLock r1 = s.read_lock ();
	Sequence<Beats>::ReadLock r2 = s.read_lock (); /* at once, beside the first */
	// Asked before the writer thread exists, so only the two readers can be the cause.
	EXPECT_FALSE (s.try_write ());

	bool written = false;
	std::thread writer ([&] () {
		Sequence<Beats>::WriteLock w = s.write_lock ();
		written = true;
	});
	r1.reset ();
	// Holds whether or not the thread has reached write_lock yet, since r2 keeps every writer out.
	EXPECT_FALSE (s.try_write ()); /* one reader left */
	r2.reset ();
	// The join makes the plain bool fit to read here, and the writer's lock is gone by then
	// because it ends with the lambda.
	writer.join ();
	EXPECT_TRUE (written);
	EXPECT_TRUE (s.try_write ());
}

TEST (Sequence, WriteLockHoldsBothLocksUntilItsLastCopy)
{
	CutBuffer s;
	Sequence<Beats>::WriteLock w1 = s.write_lock ();
	// A copy shares the one hold instead of locking again, so resetting w1 must free neither lock;
	// the reset of w2 frees both.
	Sequence<Beats>::WriteLock w2 = w1;
	EXPECT_FALSE (s.try_read ());
	EXPECT_TRUE (s.controls_busy ());
	w1.reset ();
	EXPECT_FALSE (s.try_read ());
	EXPECT_TRUE (s.controls_busy ());
	w2.reset ();
	EXPECT_TRUE (s.try_read ());
	EXPECT_FALSE (s.controls_busy ());
}

TEST (Sequence, DestructionReleasesWhatItHeld)
{
	// These three are made outside the inner block, so their use counts can still be read once the
	// sequence is gone.
	boost::shared_ptr<Note<Beats>> kept (new Note<Beats> (1, Beats (1, 0), Beats (0, 960), 60, 100));
	uint8_t sysex[] = { 0xf0, 0x7e, 0xf7 };
	boost::shared_ptr<Event<Beats>> ev (new Event<Beats> (1, Beats (2, 0), 3, sysex));
	boost::shared_ptr<PatchChange<Beats>> pc (new PatchChange<Beats> (Beats (), 0, 5, 130));
	{
		CutBuffer s;
		Sequence<Beats>::WriteLock w = s.write_lock ();
		s.add_note_unlocked (kept);
		s.add_note_unlocked (boost::shared_ptr<Note<Beats>> (new Note<Beats> (1, Beats (), Beats (0, 1), 61)));
		s.add_sysex_unlocked (ev);
		s.add_patch_change_unlocked (pc);
		EXPECT_EQ (s.notes ().size (), 2u);
		EXPECT_EQ (s.pitches (1).size (), 2u);
		// The second note starts at 0 and kept at beat 1, so the one added later comes first.
		EXPECT_EQ ((*s.notes ().begin ())->note (), 61); /* earliest first */
		EXPECT_FALSE (s.resolve_overlaps_unlocked (kept));
		// One reference is the local pointer, the other two are the sequence's: its set by time
		// and its set by number.
		EXPECT_EQ (kept.use_count (), 3);
		w.reset ();
	}
	EXPECT_EQ (kept.use_count (), 1);
	EXPECT_EQ (ev.use_count (), 1);
	EXPECT_EQ (pc.use_count (), 1);
	EXPECT_EQ (ev->size (), 3u);
	// Bank 130 is split into 7-bit halves: 1 * 128 + 2.
	EXPECT_EQ (pc->bank_msb (), 1);
	EXPECT_EQ (pc->bank_lsb (), 2);
	EXPECT_NE (kept->id (), ev->id ());
}

TEST (Sequence, NotesByNumberOrVelocityOnTheMasksChannels)
{
	typedef Sequence<Beats> S;
	CutBuffer s;
	{
		// The block ends this lock before read_lock is called below; still held, it would keep
		// that reader waiting.
		S::WriteLock w = s.write_lock ();
		/* channel, number, velocity */
		for (auto const& n : { std::make_tuple (0, 60, 100), std::make_tuple (0, 64, 40),
				       std::make_tuple (3, 60, 80), std::make_tuple (0, 59, 64) }) {
			s.add_note_unlocked (S::NotePtr (new Note<Beats> (std::get<0> (n), Beats (), Beats (1, 0),
									  std::get<1> (n), std::get<2> (n))));
		}
	}
	struct Case {
		S::NoteOperator op;
		uint8_t val;
		int mask;
		size_t found;
	} const cases[] = {
		{ S::PitchEqual, 60, 0xffff, 2 },
		{ S::PitchEqual, 60, 0x0001, 1 },
		{ S::PitchEqual, 60, 0x0000, 0 },
		{ S::PitchLessThan, 60, 0xffff, 1 },
		{ S::PitchLessThanOrEqual, 60, 0xffff, 3 },
		{ S::PitchGreater, 60, 0xffff, 1 },
		{ S::PitchGreaterThanOrEqual, 60, 0x0008, 1 },
		{ S::VelocityEqual, 64, 0xffff, 1 },
		{ S::VelocityLessThan, 64, 0xffff, 1 },
		{ S::VelocityLessThanOrEqual, 64, 0xffff, 2 },
		{ S::VelocityGreater, 64, 0xffff, 2 },
		{ S::VelocityGreaterThanOrEqual, 80, 0x0001, 1 },
	};
	S::ReadLock r = s.read_lock ();
	for (Case const& c : cases) {
		S::Notes out;
		s.get_notes (out, c.op, c.val, c.mask);
		EXPECT_EQ (out.size (), c.found) << "operator " << c.op << " value " << (int) c.val;
	}
}

TEST (Sequence, NotesChangeTheirKeysThroughTheSequence)
{
	typedef Sequence<Beats> S;
	// Every note gets the same time and length, so time alone cannot order them and the tests
	// below see how ties are handled.
	auto note = [] (int chan, int num) {
		return S::NotePtr (new Note<Beats> (chan, Beats (1, 0), Beats (1, 0), num));
	};
	auto order = [] (S::Notes const& n) {
		std::vector<int> nums;
		for (S::NotePtr const& p : n) {
			nums.push_back (p->note ());
		}
		return nums;
	};
	CutBuffer s;
	S::NotePtr a = note (0, 60), b = note (0, 62), c = note (0, 64);
	S::PatchChangePtr p1 (new PatchChange<Beats> (Beats (), 0, 1)), p2 (new PatchChange<Beats> (Beats (), 0, 2));
	// Held to the end of the test for all the unlocked calls. Declared after s, it is released
	// before s is destroyed.
	S::WriteLock w = s.write_lock ();
	for (S::NotePtr const& n : { a, b, c }) {
		s.add_note_unlocked (n);
	}
	s.add_patch_change_unlocked (p1);
	s.add_patch_change_unlocked (p2);

	/* equal times: a renumbered note keeps its place, the by-number sets follow */
	s.renumber_note_unlocked (b, 3, 70);
	EXPECT_EQ (order (s.notes ()), (std::vector<int> { 60, 70, 64 }));
	EXPECT_EQ (s.pitches (0).size (), 2u);
	ASSERT_EQ (s.pitches (3).size (), 1u);
	EXPECT_EQ (*s.pitches (3).begin (), b);

	/* by identity among equals, from both sets */
	EXPECT_TRUE (s.remove_note_unlocked (b));
	EXPECT_FALSE (s.remove_note_unlocked (b));
	EXPECT_EQ (order (s.notes ()), (std::vector<int> { 60, 64 }));
	EXPECT_TRUE (s.pitches (3).empty ());
	// p1 and p2 share time and channel, so the check that p1 remains shows that the pointer
	// decides which one goes.
	EXPECT_TRUE (s.remove_patch_change_unlocked (p2));
	EXPECT_FALSE (s.remove_patch_change_unlocked (p2));
	ASSERT_EQ (s.patch_changes ().size (), 1u);
	EXPECT_EQ (*s.patch_changes ().begin (), p1);

	/* a swap is a load: the by-number sets are made again, nothing marked */
	s.set_edited (false);
	S::Notes fresh { note (5, 40) };
	s.swap_notes_unlocked (fresh);
	EXPECT_EQ (order (s.notes ()), (std::vector<int> { 40 }));
	EXPECT_TRUE (s.pitches (0).empty ());
	EXPECT_EQ (s.pitches (5).size (), 1u);
	// The exchange goes both ways: the caller's set now holds the notes the sequence had.
	EXPECT_EQ (order (fresh), (std::vector<int> { 60, 64 }));
	EXPECT_FALSE (s.edited ());
}

TEST (ControlSet, ControlsAndListHooks)
{
	CutBuffer s;
	EXPECT_TRUE (s.controls_empty ());
	// Without the second argument a missing control is not created; the result is null.
	EXPECT_FALSE (s.control (Parameter (7, 0, 1)));
	boost::shared_ptr<Control> c = s.control (Parameter (7, 0, 1), true);
	ASSERT_TRUE (c);
	EXPECT_FALSE (s.controls_empty ());
	EXPECT_EQ (s.control (Parameter (7, 0, 1)), c);

	EXPECT_FALSE (s.edited ());
	c->list ()->mark_dirty ();
	EXPECT_TRUE (s.edited ()); /* the sequence's own dirty hook */
	EXPECT_TRUE (c->list ()->set_interpolation (ControlList::Discrete));
	// Setting the style it already has reports no change and does not reach the hook, so the count
	// stays at 1.
	EXPECT_FALSE (c->list ()->set_interpolation (ControlList::Discrete));
	EXPECT_EQ (s.style_changes, 1);

	s.clear_controls ();
	EXPECT_TRUE (s.controls_empty ());
	// c still keeps the control and its list alive after the clear, so the style can change, but
	// the sequence no longer hears of it.
	c->list ()->set_interpolation (ControlList::Linear); /* no longer ours */
	EXPECT_EQ (s.style_changes, 1);
}

TEST (TimeConverter, IdentityConvertsByValue)
{
	IdentityConverter<double, long long> ic;
	// Called through the base class, so the virtual functions are what is tested. The cast to an
	// integer drops the fraction: 41.9 becomes 41, not 42.
	TimeConverter<double, long long>& tc (ic);
	EXPECT_EQ (tc.to (41.9), 41);
	EXPECT_DOUBLE_EQ (tc.from (12), 12.0);
}
