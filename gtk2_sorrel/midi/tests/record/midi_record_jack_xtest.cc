/* A MIDI take recorded through a JACK server of the test's own, from a
 * JACK client of the test's own sending notes: while it records, the
 * lane shows each note as it comes in (a held note grows with the take, a
 * note-off ends it); once the transport stops the take's region holds
 * the notes in its place. Notes played during step entry go in as steps. */
#include <gtest/gtest.h>

#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <mutex>
#include <vector>

#include <glibmm/miscutils.h>

#include "guikit/action_manager.h"
#include "sorrel/audioengine.h"
#include "sorrel/midi_port.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_record.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "tableau/canvas.h"
#include "tableau/rectangle.h"

#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "editor/visual_change_queue.h"
#include "midi/midi_region_view.h"
#include "midi/midi_streamview.h"
#include "midi/midi_time_axis.h"
#include "midi/note_base.h"
#include "midi/step_editor.h"
#include "tests/app_fixture.h"
#include "tests/jack_app_fixture.h"
#include "tests/jack_midi_sender.h"

namespace {

typedef std::vector<uint8_t> Bytes;

class MidiRecordJackTest : public AppFixture
{
protected:
	static inline JackSender* sender = nullptr;

	static void SetUpTestSuite ()
	{
		/* in step with its clients, so that a loaded machine delays the
		 * engine's cycle instead of skipping it and losing what was sent */
		start_on_jack_session ("/tmp/mz-midirec-XXXXXX", true, [] () {
			/* a loaded machine makes the server late often; a marker for each
			 * of those is no part of what is tested here */
			SORREL::Config->set_create_xrun_marker (false);
		});
		if (!jack_server || HasFatalFailure ()) {
			return;
		}
		sender = new JackSender;
		ASSERT_TRUE (sender->open ("notes"));
	}

	static void TearDownTestSuite ()
	{
		if (sender) {
			sender->close ();
			delete sender;
			sender = nullptr;
		}
		stop_jack_session ();
	}

	void SetUp () override
	{
		if (!jack_server) {
			GTEST_SKIP () << "no jackd: the recording is not tried";
		}
	}

	static NoteBase* item_of (MidiRegionView* v, uint8_t note)
	{
		for (auto const& e : v->events ()) {
			if (e.first->note () == note) {
				return e.second;
			}
		}
		return nullptr;
	}

	/* a new MIDI track's lane, the sender feeding the track's input */
	static MidiTimeAxisView* fed_lane (Editor* ed, char const* name, boost::shared_ptr<SORREL::MidiTrack>& t)
	{
		std::list<boost::shared_ptr<SORREL::MidiTrack>> tl = ui->session ()->routes ().new_midi_track (1, name);
		if (tl.size () != 1) {
			return nullptr;
		}
		t = tl.front ();
		MidiTimeAxisView* lane = nullptr;
		if (!run_until ([&] { return (lane = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (t))); })) {
			return nullptr;
		}
		SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
		return e->connect (jack_port_name (sender->out), t->midi_input ()->full_name ()) == 0 ? lane : nullptr;
	}

	/* the transport at the position, the track armed and the session's
	 * record switch on */
	static void arm_at (SORREL::Session* s, boost::shared_ptr<SORREL::MidiTrack> const& t, SORREL::samplepos_t at)
	{
		s->transport ().request_locate (at);
		ASSERT_TRUE (run_until ([&] { return s->transport ().transport_sample () == at; }));
		t->rec_enable_control ()->set_value (1.0);
		if (s->record ().record_status () != SORREL::SessionRecord::Enabled) {
			ActionManager::get_action ("Transport", "Record")->activate ();
		}
		ASSERT_TRUE (
			run_until ([&] { return s->record ().record_status () == SORREL::SessionRecord::Enabled; }));
	}

	/* sent, and through the engine's cycles */
	void send (Bytes const& m)
	{
		sender->send (m);
		ASSERT_TRUE (run_until ([] { return sender->done (); }));
	}
};

} // namespace

TEST_F (MidiRecordJackTest, NotesShowWhileTheyAreRecordedAndStayInTheTake)
{
	SORREL::Session* s = ui->session ();
	Editor* ed = dynamic_cast<Editor*> (ui->editor_ptr ());
	ASSERT_TRUE (ed && s);
	ASSERT_TRUE (show_editor ());
	ed->reposition_and_zoom (0, 480);
	ASSERT_TRUE (run_until ([&] { return ed->visual_changes ().pending ().pending == 0; }));

	boost::shared_ptr<SORREL::MidiTrack> t;
	MidiTimeAxisView* lane = fed_lane (ed, "Keys", t);
	ASSERT_TRUE (lane);
	MidiStreamView* sv = dynamic_cast<MidiStreamView*> (lane->view ());
	ASSERT_TRUE (sv);
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();

	ASSERT_NO_FATAL_FAILURE (arm_at (s, t, 48000));
	ActionManager::get_action ("Transport", "Roll")->activate ();
	ASSERT_TRUE (run_until ([&] {
		return s->record ().actively_recording () && s->transport ().transport_sample () > 48000 + 4800;
	}));

	ASSERT_TRUE (run_until ([&] { return sv->rec_regions ().size () == 1u && sv->rec_regions ().front ().second; }))
		<< "a region of the take being recorded, with its view";
	boost::shared_ptr<SORREL::Region> rec = sv->rec_regions ().front ().first;
	MidiRegionView* rv = dynamic_cast<MidiRegionView*> (sv->rec_regions ().front ().second);
	ASSERT_TRUE (rv);
	EXPECT_TRUE (rv->showing_recording ());
	EXPECT_EQ (t->write_source (), boost::dynamic_pointer_cast<SORREL::MidiRegion> (rec)->midi_source ())
		<< "over the source being written";

	/* a note-on: an item at once, which grows with the take */
	send ({ 0x90, 60, 100 });
	NoteBase* held = nullptr;
	ASSERT_TRUE (run_until ([&] { return (held = item_of (rv, 60)); })) << "the note shows while recording";
	EXPECT_EQ (held->note ()->end_time (), MidiRegionView::open_note_end ()) << "it has no end yet";
	const double first_x1 = held->x1 ();
	ASSERT_TRUE (run_until ([&] { return held->x1 () > first_x1 + 20; })) << "a held note grows with the take";
	EXPECT_NEAR (held->x1 (), ed->sample_to_pixel (rec->length ()), 30.0) << "up to the take's end";
	EXPECT_TRUE (s->record ().actively_recording ()) << "all before the capture ends";

	/* its note-off ends it where it came, and it grows no more */
	send ({ 0x80, 60, 0 });
	ASSERT_TRUE (run_until ([&] { return held->note ()->end_time () != MidiRegionView::open_note_end (); }));
	const double ended = held->x1 ();
	send ({ 0x90, 64, 90 });
	NoteBase* second = nullptr;
	ASSERT_TRUE (run_until ([&] { return (second = item_of (rv, 64)); }));
	ASSERT_TRUE (run_until ([&] { return second->x1 () > ended + 20; }));
	EXPECT_DOUBLE_EQ (held->x1 (), ended) << "an ended note keeps its end";
	send ({ 0x80, 64, 0 });
	ASSERT_TRUE (run_until ([&] { return second->note ()->end_time () != MidiRegionView::open_note_end (); }));
	EXPECT_LT (held->x0 (), second->x0 ()) << "at their times";

	/* a channel the track does not play shows nothing */
	t->set_playback_channel_mode (SORREL::FilterChannels, 0x0001);
	send ({ 0x91, 67, 80 });
	send ({ 0x81, 67, 0 });
	/* a second note-on on a number closes the first; the note-off ends the second */
	send ({ 0x90, 72, 80 });
	ASSERT_TRUE (run_until ([&] { return item_of (rv, 72); }));
	send ({ 0x90, 72, 70 });
	auto items_of_72 = [&] () {
		std::vector<NoteBase*> v;
		for (auto const& e : rv->events ()) {
			if (e.first->note () == 72) {
				v.push_back (e.second);
			}
		}
		return v;
	};
	ASSERT_TRUE (run_until ([&] { return items_of_72 ().size () == 2u; }));
	send ({ 0x80, 72, 0 });
	ASSERT_TRUE (run_until ([&] {
		for (NoteBase* i : items_of_72 ()) {
			if (i->note ()->velocity () == 70) {
				return i->note ()->end_time () != MidiRegionView::open_note_end ();
			}
		}
		return false;
	}));
	std::vector<double> ends;
	for (NoteBase* i : items_of_72 ()) {
		ends.push_back (i->x1 ());
	}
	ASSERT_TRUE (run_until ([&] { return rec->length () > 48000; }));
	run_pending ();
	size_t k = 0;
	for (NoteBase* i : items_of_72 ()) {
		EXPECT_DOUBLE_EQ (i->x1 (), ends[k++]) << "neither grows any more";
	}
	EXPECT_FALSE (item_of (rv, 67)) << "channel 2 is not played by the track";
	t->set_playback_channel_mode (SORREL::AllChannels, 0xffff);
	EXPECT_TRUE (s->record ().actively_recording ());
	screenshot ("midi-recording");

	/* the take's region replaces the one being recorded */
	ActionManager::get_action ("Transport", "Stop")->activate ();
	ASSERT_TRUE (run_until ([&] { return sv->rec_regions ().empty () && t->playlist ()->n_regions () == 1u; }));
	boost::shared_ptr<SORREL::MidiRegion> take =
		boost::dynamic_pointer_cast<SORREL::MidiRegion> (t->playlist ()->region_list ().front ());
	ASSERT_TRUE (take);
	/* the view of the region being recorded goes by a notice of its own */
	ASSERT_TRUE (run_until ([&] {
		return sv->region_view_list ().size () == 1u && sv->region_view_list ().front ()->region () == take;
	}));
	MidiRegionView* tv = dynamic_cast<MidiRegionView*> (sv->region_view_list ().front ());
	ASSERT_TRUE (tv);
	EXPECT_FALSE (tv->showing_recording ());
	std::vector<uint8_t> notes;
	{
		SORREL::MidiModel::ReadLock lm = take->midi_source ()->model ().read_lock ();
		for (auto const& n : take->midi_source ()->model ().notes ()) {
			notes.push_back (n->note ());
		}
	}
	EXPECT_EQ (notes, (std::vector<uint8_t> { 60, 64, 67, 72, 72 })) << "the take holds the notes";
	ASSERT_TRUE (run_until ([&] { return item_of (tv, 60) && item_of (tv, 64); })) << "and its view shows them";
	e->disconnect (jack_port_name (sender->out), t->midi_input ()->full_name ());
}

/* Recording stopped and started again while the transport rolls: the
 * second pass writes a source of its own, so it gets a live region of its
 * own, and the first pass's region stays where it was recorded. */
TEST_F (MidiRecordJackTest, APunchInAfterAPunchOutShowsItsOwnLiveRegion)
{
	SORREL::Session* s = ui->session ();
	Editor* ed = dynamic_cast<Editor*> (ui->editor_ptr ());
	ASSERT_TRUE (ed && s);
	ASSERT_TRUE (show_editor ());
	boost::shared_ptr<SORREL::MidiTrack> t;
	MidiTimeAxisView* lane = fed_lane (ed, "Punch", t);
	ASSERT_TRUE (lane);
	MidiStreamView* sv = dynamic_cast<MidiStreamView*> (lane->view ());
	ASSERT_TRUE (sv);
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();

	ASSERT_NO_FATAL_FAILURE (arm_at (s, t, 0));
	/* the next test finds the transport stopped, whatever fails here */
	struct Stopped {
		SORREL::Session* s;
		~Stopped ()
		{
			s->transport ().request_stop ();
			run_until ([this] { return s->transport ().transport_stopped (); });
		}
	} stopped { s };
	ActionManager::get_action ("Transport", "Roll")->activate ();
	ASSERT_TRUE (
		run_until ([&] { return s->record ().actively_recording () && sv->rec_regions ().size () == 1u; }));
	boost::shared_ptr<SORREL::Region> first = sv->rec_regions ().front ().first;
	MidiRegionView* first_view = dynamic_cast<MidiRegionView*> (sv->rec_regions ().front ().second);
	ASSERT_TRUE (first_view);
	boost::shared_ptr<SORREL::MidiSource> first_source = t->write_source ();
	send ({ 0x90, 60, 100 });
	send ({ 0x80, 60, 0 });
	ASSERT_TRUE (run_until ([&] { return item_of (first_view, 60); }));
	ASSERT_TRUE (run_until ([&] { return first->length () > 4800; }));

	ActionManager::get_action ("Transport", "Record")->activate ();
	ASSERT_TRUE (run_until ([&] {
		return s->record ().record_status () != SORREL::SessionRecord::Recording && !sv->rec_box_active ();
	}));
	ASSERT_TRUE (run_until ([&] { return t->write_source () && t->write_source () != first_source; }))
		<< "the first pass's file is closed";
	const SORREL::samplepos_t first_at = first->position ();
	const SORREL::samplepos_t first_end = first->position () + first->length ();
	ASSERT_TRUE (run_until ([&] { return s->transport ().transport_sample () > first_end + 4800; }));

	ActionManager::get_action ("Transport", "Record")->activate ();
	ASSERT_TRUE (run_until ([&] { return s->record ().actively_recording () && sv->rec_box_active (); }));
	ASSERT_TRUE (run_until ([&] { return sv->rec_regions ().size () == 2u; })) << "a live region for the new pass";
	EXPECT_EQ (2u, sv->rec_boxes ().size ());
	boost::shared_ptr<SORREL::Region> second = sv->rec_regions ().back ().first;
	MidiRegionView* second_view = dynamic_cast<MidiRegionView*> (sv->rec_regions ().back ().second);
	ASSERT_TRUE (second_view);
	EXPECT_EQ (t->write_source (), boost::dynamic_pointer_cast<SORREL::MidiRegion> (second)->midi_source ());
	send ({ 0x90, 64, 100 });
	send ({ 0x80, 64, 0 });
	ASSERT_TRUE (run_until ([&] { return item_of (second_view, 64); })) << "the new pass's notes in its own view";
	ASSERT_TRUE (run_until ([&] { return second->length () > 4800; }));
	EXPECT_GT (second->position (), first_end);
	EXPECT_EQ (first_at, first->position ()) << "the first pass stays where it was recorded";
	EXPECT_LE (first->position () + first->length (), second->position ());
	EXPECT_FALSE (item_of (first_view, 64));
	screenshot ("midi-punch-in");

	ActionManager::get_action ("Transport", "Stop")->activate ();
	ASSERT_TRUE (run_until ([&] { return sv->rec_regions ().empty () && sv->rec_boxes ().empty (); }));
	t->rec_enable_control ()->set_value (0.0);
	e->disconnect (jack_port_name (sender->out), t->midi_input ()->full_name ());
}

/* While step entry is on, the note-ons played at the track's input are
 * entered one after another at the step position, each the step entry
 * window's note length, on their channel at their velocity; note-offs,
 * note-ons of velocity 0 and other messages are not steps; with step
 * entry off nothing is entered. */
TEST_F (MidiRecordJackTest, NotesPlayedAtTheInputDuringStepEntryAreEnteredAsSteps)
{
	SORREL::Session* s = ui->session ();
	Editor* ed = dynamic_cast<Editor*> (ui->editor_ptr ());
	ASSERT_TRUE (ed && s);
	ASSERT_TRUE (show_editor ());
	ed->set_edit_point_preference (Editing::EditAtPlayhead);
	boost::shared_ptr<SORREL::MidiTrack> t;
	MidiTimeAxisView* lane = fed_lane (ed, "Steps", t);
	ASSERT_TRUE (lane);
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	s->transport ().request_locate (0);
	ASSERT_TRUE (run_until ([&] { return s->transport ().audible_sample () == 0; }));

	t->set_step_editing (true);
	run_pending ();
	StepEditor* se = lane->step_editor ();
	ASSERT_TRUE (se && se->step_region ());
	EXPECT_EQ (se->note_length (), Horolog::Beats (1, 0)) << "the window's quarter note";
	SORREL::MidiModel& model = se->step_region ()->midi_source ()->model ();
	auto notes = [&] () {
		/* start in ticks, length in ticks, channel, note, velocity */
		std::vector<std::vector<int64_t>> got;
		SORREL::MidiModel::ReadLock lm = model.read_lock ();
		for (auto const& n : model.notes ()) {
			got.push_back ({ n->time ().to_ticks (), n->length ().to_ticks (), n->channel (), n->note (),
					 n->velocity () });
		}
		return got;
	};

	const std::vector<Bytes> played = {
		{ 0x90, 60, 100 }, { 0x80, 60, 0 }, { 0x92, 62, 64 }, { 0x92, 62, 0 }, { 0xc0, 5 },
		{ 0x90, 64, 90 },  { 0x80, 64, 0 }, { 0x90, 65, 80 }, { 0x80, 65, 0 },
	};
	for (Bytes const& m : played) {
		ASSERT_NO_FATAL_FAILURE (send (m));
	}
	const std::vector<std::vector<int64_t>> four = {
		{ 0, 1920, 0, 60, 100 }, { 1920, 1920, 2, 62, 64 }, { 3840, 1920, 0, 64, 90 }, { 5760, 1920, 0, 65, 80 }
	};
	ASSERT_TRUE (run_until ([&] { return notes ().size () >= 4u; }));
	run_pending ();
	EXPECT_EQ (notes (), four) << "at the quarter-note steps";
	EXPECT_EQ (se->beat_position (), Horolog::Beats (4, 0));

	t->set_step_editing (false);
	run_pending ();
	ASSERT_NO_FATAL_FAILURE (send ({ 0x90, 67, 100 }));
	ASSERT_NO_FATAL_FAILURE (send ({ 0x80, 67, 0 }));
	for (int i = 0; i < 10; ++i) {
		run_pending ();
		g_usleep (20000);
	}
	EXPECT_EQ (notes (), four) << "nothing is entered once step entry is off";
	t->set_step_editing (true);
	run_pending ();
	for (int i = 0; i < 10; ++i) {
		run_pending ();
		g_usleep (20000);
	}
	EXPECT_EQ (notes (), four) << "nor what was played while it was off";
	t->set_step_editing (false);
	e->disconnect (jack_port_name (sender->out), t->midi_input ()->full_name ());
	s->routes ().remove_route (t);
	run_pending ();
}

/* With the take not to be drawn while recording, a MIDI track's recording
 * shows its record box alone, and the take still comes when it stops. */
TEST_F (MidiRecordJackTest, WithoutDrawingWhileRecordingOnlyTheBoxShows)
{
	SORREL::Session* s = ui->session ();
	Editor* ed = dynamic_cast<Editor*> (ui->editor_ptr ());
	ASSERT_TRUE (ed && s);
	ASSERT_TRUE (show_editor ());
	UIConfiguration::instance ().set_show_waveforms_while_recording (false);
	boost::shared_ptr<SORREL::MidiTrack> t;
	MidiTimeAxisView* lane = fed_lane (ed, "Boxed", t);
	ASSERT_TRUE (lane);
	MidiStreamView* sv = dynamic_cast<MidiStreamView*> (lane->view ());
	ASSERT_TRUE (sv);
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();

	ASSERT_NO_FATAL_FAILURE (arm_at (s, t, 0));
	ActionManager::get_action ("Transport", "Roll")->activate ();
	ASSERT_TRUE (run_until ([&] { return s->record ().actively_recording () && sv->rec_box_active (); }));
	send ({ 0x90, 60, 100 });
	send ({ 0x80, 60, 0 });
	run_pending ();
	EXPECT_EQ (1u, sv->rec_boxes ().size ());
	EXPECT_TRUE (sv->rec_regions ().empty ()) << "no region drawn while recording";

	ActionManager::get_action ("Transport", "Stop")->activate ();
	ASSERT_TRUE (run_until ([&] { return sv->rec_boxes ().empty () && t->playlist ()->n_regions () == 1u; }));
	UIConfiguration::instance ().set_show_waveforms_while_recording (true);
	t->rec_enable_control ()->set_value (0.0);
	e->disconnect (jack_port_name (sender->out), t->midi_input ()->full_name ());
}
