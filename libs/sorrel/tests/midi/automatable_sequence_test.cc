/* A sequence that is also an automatable object (the note cut buffer's
 * kind), and the automatable lookups by parameter. */
#include <horolog/beats.h>

#include "sorrel/audio_track.h"
#include "sorrel/automatable_sequence.h"
#include "sorrel/automation_control.h"
#include "sorrel/session_routes.h"

#include "session_fixture.h"

using Horolog::Beats;
using namespace SORREL;
using namespace SorrelTest;

namespace {

typedef AutomatableSequence<Beats> Buffer;
typedef Buffer::NotePtr NotePtr;

} // namespace

TEST (AutomatableSequence, HoldsWhatItIsGivenAndLetsItGoWhenItGoes)
{
	// This note is declared outside the block below, so it outlives the buffer, and its use count
	// at the end shows whether the buffer gave up its share.
	NotePtr kept (new Buffer::NoteType (1, Beats (1, 0), Beats (1, 0), 64, 100));
	// Weak pointers watch the three objects without adding to their use counts, so a reference
	// left behind anywhere would keep them from expiring.
	boost::weak_ptr<Buffer::NoteType> dropped;
	boost::weak_ptr<Tessera::Event<Beats>> sysex;
	boost::weak_ptr<Tessera::PatchChange<Beats>> patch;
	{
		Buffer b;
		EXPECT_TRUE (b.controls_empty ());
		NotePtr other (new Buffer::NoteType (0, Beats (0, 0), Beats (2, 0), 60, 90));
		// It spans beats 1 to 3 on the channel and pitch of the note above, which spans 0 to 2, so
		// the two overlap for one beat.
		NotePtr overlapping (new Buffer::NoteType (0, Beats (1, 0), Beats (2, 0), 60, 90));
		Buffer::SysExPtr sx (new Tessera::Event<Beats> (0, Beats (3, 0), 0, nullptr));
		Buffer::PatchChangePtr pc (new Tessera::PatchChange<Beats> (Beats (0, 0), 0, 5));
		{
			// The lock covers the whole batch of unlocked adds and is released with this block,
			// before the buffer is read and given a control.
			Buffer::WriteLock w (b.write_lock ());
			b.add_note_unlocked (other);
			b.add_note_unlocked (overlapping);
			b.add_note_unlocked (kept);
			b.add_sysex_unlocked (sx);
			b.add_patch_change_unlocked (pc);
			EXPECT_FALSE (b.resolve_overlaps_unlocked (overlapping)) << "the buffer leaves overlaps alone";
		}
		EXPECT_EQ (3u, b.notes ().size ()) << "both overlapping notes stay";
		EXPECT_EQ (other, *b.notes ().begin ()) << "earliest first";
		b.control (Tessera::Parameter (MidiCCAutomation, 0, 7), true);
		EXPECT_FALSE (b.controls_empty ()) << "a control made on demand";

		// The weak pointers are set while the strong ones still live. The strong ones then end
		// with the same block as the buffer.
		dropped = other;
		sysex = sx;
		patch = pc;
	}
	EXPECT_TRUE (dropped.expired ());
	EXPECT_TRUE (sysex.expired ());
	EXPECT_TRUE (patch.expired ());
	EXPECT_EQ (1, kept.use_count ()) << "a note held elsewhere survives, with only its own holder";
}

TEST_F (SessionTest, ControlsAreFoundByParameterAsTheTwoArgumentLookupFindsThem)
{
	Buffer b;
	Tessera::Parameter const volume (MidiCCAutomation, 0, 7);
	b.control (volume, true);
	// The control was made on the line before, so null here is down to its kind, not to its
	// absence.
	EXPECT_FALSE (b.automation_control (volume)) << "the sequence's controls are not engine controls";
	EXPECT_EQ (b.automation_control (volume, false), b.automation_control (volume));

	auto s = make_session ("by-parameter");
	auto t = s->routes ().new_audio_track (1, 2, nullptr, 1, "T").front ();
	Tessera::Parameter const gain = t->gain_control ()->parameter ();
	EXPECT_EQ (t->gain_control (), t->automation_control (gain));
	EXPECT_EQ (t->automation_control (gain, false), t->automation_control (gain));
	EXPECT_EQ (t->automation_control (gain, true), t->gain_control ()) << "found, not made again";
	Tessera::Parameter const none (MidiCCAutomation, 3, 9);
	EXPECT_FALSE (t->automation_control (none));
	// Asking for creation still gives null for a parameter the track has no control for, so
	// callers must check the result.
	EXPECT_FALSE (t->automation_control (none, true)) << "a route makes no control on demand";
	EXPECT_EQ (t->gain_control (), t->automation_control (t->gain_control ()->id ())) << "and by id as before";
}
