/* Step entry on a MIDI lane in a running program with a session: turning
 * it on makes a one-bar region at the edit point and shows the cursor
 * there; notes go in at the step position, which moves on by each note
 * (by a tick inside a chord, by the chord's longest note after it), each
 * note one undo step; a note of the pitch just entered starts a tick late;
 * rests, moves and beat sync move the position; turning it off hides the
 * cursor. */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "sorrel/async_midi_port.h"
#include "sorrel/audioengine.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_ports.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "tableau/canvas.h"
#include "tableau/rectangle.h"

#include "editor/editor.h"
#include "midi/midi_region_view.h"
#include "midi/midi_streamview.h"
#include "midi/midi_time_axis.h"
#include "midi/step_editor.h"
#include "midi/step_entry.h"
#include "tests/app_fixture.h"

using Horolog::Beats;

namespace {

/* start and length in ticks from the source's start, note */
typedef std::tuple<int64_t, int64_t, int> N;

class StepEditorTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	SORREL::Session* s = nullptr;

	static void SetUpTestSuite () { start_on_new_session ("/tmp/mz-step-entry-XXXXXX"); }
	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		s = ui->session ();
		ASSERT_TRUE (ed && s);
		ASSERT_TRUE (show_editor ());
		ed->set_edit_point_preference (Editing::EditAtPlayhead);
	}

	MidiTimeAxisView* lane_for (boost::shared_ptr<SORREL::Route> r)
	{
		MidiTimeAxisView* lane = nullptr;
		EXPECT_TRUE (run_until (
			[&] { return (lane = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (r))) != nullptr; }));
		return lane;
	}

	/* a new track in step entry from the playhead at `at` */
	boost::shared_ptr<SORREL::MidiTrack> stepping (std::string const& name, SORREL::samplepos_t at,
						       MidiTimeAxisView*& lane)
	{
		std::list<boost::shared_ptr<SORREL::MidiTrack>> tl = s->routes ().new_midi_track (1, name);
		EXPECT_EQ (tl.size (), 1u);
		if (tl.empty ()) {
			return boost::shared_ptr<SORREL::MidiTrack> ();
		}
		boost::shared_ptr<SORREL::MidiTrack> t = tl.front ();
		lane = lane_for (t);
		s->transport ().request_locate (at);
		EXPECT_TRUE (run_until ([&] { return s->transport ().audible_sample () == at; }));
		t->set_step_editing (true);
		run_pending ();
		EXPECT_TRUE (lane && lane->step_editor () && lane->step_editor ()->step_region_view ());
		return t;
	}

	static std::vector<N> notes_of (SORREL::MidiModel const& m)
	{
		std::vector<N> got;
		SORREL::MidiModel::ReadLock lm (m.read_lock ());
		for (auto const& n : m.notes ()) {
			got.emplace_back (n->time ().to_ticks (), n->length ().to_ticks (), n->note ());
		}
		return got;
	}
};

} // namespace

TEST_F (StepEditorTest, NotesGoInStepByStepAtTheStepPosition)
{
	std::list<boost::shared_ptr<SORREL::MidiTrack>> tl = s->routes ().new_midi_track (1, "Steps");
	ASSERT_EQ (tl.size (), 1u);
	boost::shared_ptr<SORREL::MidiTrack> t = tl.front ();
	MidiTimeAxisView* lane = lane_for (t);
	ASSERT_TRUE (lane);

	/* two beats in, at 120 per minute */
	const SORREL::samplepos_t at = 2 * 24000;
	ASSERT_EQ (s->sample_rate (), 48000u);
	s->transport ().request_locate (at);
	ASSERT_TRUE (run_until ([&] { return s->transport ().audible_sample () == at; }));
	const uint32_t depth = s->undo ().undo_depth ();

	t->set_step_editing (true);
	run_pending ();
	StepEditor* se = lane->step_editor ();
	ASSERT_TRUE (se);
	ASSERT_TRUE (se->step_region ());
	EXPECT_EQ (se->step_region ()->position (), at);
	EXPECT_EQ (se->step_region ()->length (), 4 * 24000) << "a bar of 4/4";
	EXPECT_EQ (s->undo ().undo_depth (), depth + 1) << "the new region is a step of its own";
	EXPECT_EQ (se->beat_position (), Beats ());
	ASSERT_TRUE (se->step_region_view ()) << "the region's view came with it";
	MidiRegionView* v = se->step_region_view ();
	ASSERT_TRUE (v->step_edit_cursor ());
	EXPECT_TRUE (v->step_edit_cursor ()->visible ());
	SORREL::MidiModel& model = se->step_region ()->midi_source ()->model ();

	/* four quarter notes, one a zero length that takes the note length */
	const Beats quarter (1, 0);
	se->step_add_note (0, 60, 100, quarter);
	se->step_add_note (0, 62, 100, quarter);
	se->step_add_note (0, 64, 100, Beats ());
	se->step_add_note (0, 65, 100, quarter);
	const std::vector<N> four = { N (0, 1920, 60), N (1920, 1920, 62), N (3840, 1920, 64), N (5760, 1920, 65) };
	EXPECT_EQ (notes_of (model), four);
	EXPECT_EQ (se->beat_position (), Beats (4, 0));
	EXPECT_EQ (s->undo ().undo_depth (), depth + 5) << "one step a note";
	EXPECT_EQ (se->step_region ()->length (), 4 * 24000) << "four beats fit";

	/* a chord past the bar: its notes a tick apart, the region grown */
	se->step_edit_toggle_chord ();
	EXPECT_TRUE (se->step_edit_within_chord ());
	se->step_add_note (1, 67, 90, Beats (0, 960));
	se->step_add_note (1, 71, 90, quarter);
	EXPECT_EQ (se->beat_position (), Beats (4, 2));
	se->step_edit_toggle_chord ();
	EXPECT_FALSE (se->step_edit_within_chord ());
	EXPECT_EQ (se->beat_position (), Beats (5, 2)) << "moved on by the longest note";
	EXPECT_GE (se->step_region ()->length (), 5 * 24000);

	/* sync up to the beat, a rest, the same pitch twice */
	se->step_edit_beat_sync ();
	EXPECT_EQ (se->beat_position (), Beats (6, 0));
	se->step_edit_rest (Beats (0, 960));
	se->step_add_note (0, 72, 100, Beats (0, 960));
	se->step_add_note (0, 72, 100, Beats (0, 960));
	std::vector<N> want = four;
	want.insert (want.end (), { N (7680, 960, 67), N (7681, 1920, 71), N (12480, 960, 72), N (13441, 959, 72) });
	EXPECT_EQ (notes_of (model), want) << "the repeat a tick late, so both sound";
	EXPECT_EQ (se->beat_position (), Beats (7, 960));

	/* back and forth: never before the start, never past the end */
	se->move_step_edit_beat_pos (-Beats (1, 0));
	EXPECT_EQ (se->beat_position (), Beats (6, 960));
	se->move_step_edit_beat_pos (-Beats (100, 0));
	EXPECT_EQ (se->beat_position (), Beats ());
	se->move_step_edit_beat_pos (Beats (100, 0));
	EXPECT_EQ (se->beat_position (), Beats::from_double (se->step_region ()->length () / 24000.0));

	/* each note undoes on its own */
	s->undo ().undo ();
	s->undo ().undo ();
	EXPECT_EQ (notes_of (model).size (), want.size () - 2);

	t->set_step_editing (false);
	run_pending ();
	EXPECT_FALSE (v->step_edit_cursor ()->visible ());
	EXPECT_FALSE (se->step_region ());
}

/* what is played into the track while it steps goes in through the
 * editor's timer: note-ons only, each with the window's note length */
TEST_F (StepEditorTest, NoteOnsPlayedIntoTheTrackGoInWithTheWindowsLength)
{
	MidiTimeAxisView* lane = nullptr;
	boost::shared_ptr<SORREL::MidiTrack> t = stepping ("Played", 0, lane);
	ASSERT_TRUE (t && lane);
	StepEditor* se = lane->step_editor ();
	StepEntry::instance ().divisor_adjustment ().set_value (8);
	ASSERT_EQ (StepEntry::instance ().note_length (), Beats (0, 960));
	boost::shared_ptr<SORREL::AsyncMidiPort> port = s->ports ().vkbd_output_port ();
	ASSERT_TRUE (port);
	ASSERT_EQ (port->connect (t->midi_input ()->full_name ()), 0);

	/* in one cycle's worth, so that they reach the track in this order */
	const std::vector<std::vector<uint8_t>> played = {
		{ 0x92, 64, 64 }, // note-on, channel 3
		{ 0x82, 64, 0 },  // its note-off
		{ 0xc0, 5 },      // a program change: two bytes
		{ 0x93, 67, 0 },  // a note-on of velocity 0 ends a note
		{ 0x90, 60, 100 },
	};
	for (auto const& m : played) {
		port->write (m.data (), m.size (), 0);
	}
	SORREL::MidiModel& model = se->step_region ()->midi_source ()->model ();
	ASSERT_TRUE (run_until ([&] { return notes_of (model).size () >= 2; }));
	/* a few cycles and timer ticks more: nothing else comes */
	const uint64_t c = SORREL::AudioEngine::instance ()->processed_cycles () + 5;
	ASSERT_TRUE (run_until ([c] { return SORREL::AudioEngine::instance ()->processed_cycles () > c; }));
	run_until ([] { return false; }, 60);
	EXPECT_EQ (notes_of (model), (std::vector<N> { N (0, 960, 64), N (960, 960, 60) }));
	{
		SORREL::MidiModel::ReadLock lm (model.read_lock ());
		ASSERT_EQ (model.notes ().size (), 2u);
		auto first = *model.notes ().begin ();
		EXPECT_EQ (first->channel (), 2) << "zero-based";
		EXPECT_EQ (first->velocity (), 64);
	}
	EXPECT_EQ (se->beat_position (), Beats (1, 0));

	port->disconnect_all ();
	StepEntry::instance ().divisor_adjustment ().set_value (4);
	t->set_step_editing (false);
	run_pending ();
}

TEST_F (StepEditorTest, ARemovedStepRegionIsForgottenAndTheNextNoteMakesANewOne)
{
	MidiTimeAxisView* lane = nullptr;
	const SORREL::samplepos_t at = 24000;
	boost::shared_ptr<SORREL::MidiTrack> t = stepping ("Removed", at, lane);
	ASSERT_TRUE (t && lane);
	StepEditor* se = lane->step_editor ();
	boost::shared_ptr<SORREL::MidiRegion> first = se->step_region ();
	se->step_add_note (0, 60, 100, Beats (1, 0));

	t->playlist ()->remove_region (first);
	ASSERT_TRUE (run_until ([&] { return !se->step_region (); }));
	EXPECT_FALSE (se->step_region_view ());
	EXPECT_EQ (se->beat_position (), Beats (-1, 0));
	/* without a view, the moves have nothing to move */
	se->step_edit_rest (Beats (1, 0));
	se->move_step_edit_beat_pos (Beats (1, 0));
	EXPECT_EQ (se->beat_position (), Beats (-1, 0));

	se->step_add_note (0, 62, 100, Beats (1, 0));
	ASSERT_TRUE (se->step_region ());
	EXPECT_NE (se->step_region (), first);
	EXPECT_EQ (se->step_region ()->position (), at);
	EXPECT_TRUE (se->step_region_view ());
	EXPECT_EQ (notes_of (se->step_region ()->midi_source ()->model ()), (std::vector<N> { N (0, 1920, 62) }));
	EXPECT_EQ (se->beat_position (), Beats (1, 0));
	t->set_step_editing (false);
	run_pending ();
}

TEST_F (StepEditorTest, GridRestsSyncsAndFarNotesMoveThePositionAndTheView)
{
	MidiTimeAxisView* lane = nullptr;
	/* a region from beat 2, so that its bar lines are not its own beats */
	boost::shared_ptr<SORREL::MidiTrack> t = stepping ("Grid", 48000, lane);
	ASSERT_TRUE (t && lane);
	StepEditor* se = lane->step_editor ();
	const Editing::GridType grid = ed->grid_type ();

	struct Rest {
		Editing::GridType grid;
		Beats by;
	} const rests[] = {
		{ Editing::GridTypeBeatDiv2, Beats (0, 960) },
		{ Editing::GridTypeBeatDiv3, Beats (0, 640) },
		{ Editing::GridTypeBeat, Beats (1, 0) },
		{ Editing::GridTypeNone, Beats () },     // not musical: no rest
		{ Editing::GridTypeTimecode, Beats () }, // nor this
	};
	for (Rest const& r : rests) {
		ed->set_grid_to (r.grid);
		run_pending ();
		const Beats from = se->beat_position ();
		se->step_edit_rest (Beats ());
		EXPECT_EQ (se->beat_position (), from + r.by) << r.grid;
	}
	ed->set_grid_to (grid);

	struct Sync {
		bool bar;
		Beats from, to;
	} const syncs[] = {
		{ false, Beats (2, 100), Beats (3, 0) },
		{ false, Beats (2, 0), Beats (2, 0) },  // a whole beat stays
		{ true, Beats (0, 960), Beats (2, 0) }, // 2.5 beats in the session: the bar at 4
		{ true, Beats (3, 5), Beats (6, 0) },
	};
	for (Sync const& y : syncs) {
		se->move_step_edit_beat_pos (-Beats (100, 0));
		se->move_step_edit_beat_pos (y.from);
		ASSERT_EQ (se->beat_position (), y.from);
		if (y.bar) {
			se->step_edit_bar_sync ();
		} else {
			se->step_edit_beat_sync ();
		}
		EXPECT_EQ (se->beat_position (), y.to) << (y.bar ? "bar " : "beat ") << y.from.to_ticks ();
	}

	/* pitches out of the lane's range widen it */
	MidiStreamView* sv = lane->midi_view ();
	ASSERT_TRUE (sv);
	se->step_add_note (0, 127, 100, Beats (0, 960));
	se->step_add_note (0, 2, 100, Beats (0, 960));
	EXPECT_EQ (sv->highest_note (), 127);
	EXPECT_EQ (sv->lowest_note (), 2);

	/* a note past the right edge: its end a quarter page in */
	ed->reset_x_origin (0);
	ASSERT_TRUE (run_until ([&] { return ed->leftmost_sample () == 0; }));
	const SORREL::samplecnt_t page = ed->current_page_samples ();
	ASSERT_GT (page, 0);
	const int32_t beats = (int32_t) (page / 24000) + 4;
	se->step_edit_rest (Beats (beats, 0));
	const SORREL::samplepos_t end =
		48000 + (SORREL::samplepos_t) ((se->beat_position () + Beats (1, 0)).to_double () * 24000);
	se->step_add_note (0, 60, 100, Beats (1, 0));
	EXPECT_TRUE (run_until ([&] { return ed->leftmost_sample () == end - page / 4; }))
		<< ed->leftmost_sample () << " for " << end - page / 4;
	t->set_step_editing (false);
	run_pending ();
}
