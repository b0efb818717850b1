/* Note editing in a MIDI region of a running program, with the real
 * pointer: clicks in Draw mode add notes one grid step long at the grid
 * line under the pointer, a drag moves a note by whole grid steps, a
 * delete click removes one; each is one undo step, the saved file holds
 * exactly the notes left, and undo takes every step back in turn. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <vector>

#include <glibmm/miscutils.h>

#include "guikit/action_manager.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/source_factory.h"
#include "tableau/canvas.h"
#include "tableau/rectangle.h"
#include "tableau/text.h"
#include "tessera/smf.h"

#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "editor/editor_context_menus.h"
#include "editor/pointer_dispatch.h"
#include "editor/visual_change_queue.h"
#include "lanes/selection.h"
#include "lanes/verbose_cursor.h"
#include "midi/midi_region_view.h"
#include "midi/midi_streamview.h"
#include "midi/midi_time_axis.h"
#include "midi/note_base.h"
#include "tests/app_fixture.h"
#include "tests/pixels.h"
#include "tests/pointer.h"

using SorrelCanvas::Duple;

namespace {

/* start and length in ticks, note number */
typedef std::tuple<int64_t, int64_t, int> N;

std::vector<N>
notes_of (SORREL::MidiModel const& m)
{
	std::vector<N> got;
	SORREL::MidiModel::ReadLock lm (m.read_lock ());
	for (auto const& n : m.notes ()) {
		got.emplace_back (n->time ().to_ticks (), n->length ().to_ticks (), n->note ());
	}
	std::sort (got.begin (), got.end ());
	return got;
}

class NoteEditTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	SORREL::Session* s = nullptr;

	static void SetUpTestSuite () { start_on_new_session ("/tmp/mz-note-edit-XXXXXX"); }
	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		s = ui->session ();
		ASSERT_TRUE (ed && s);
		ASSERT_TRUE (show_editor ());
		only_the_main_window ();
		/* 480 samples a pixel: 50 pixels a beat at 120 per minute */
		ed->reposition_and_zoom (0, 480);
		ASSERT_TRUE (run_until ([] { return ed->visual_changes ().pending ().pending == 0; }));
		ed->set_grid_to (Editing::GridTypeBeat);
		run_pending ();
	}
	void TearDown () override
	{
		if (ed) {
			/* snapping off in the editing modes and outside them */
			ed->set_snap_mode (Editing::SnapOff);
			ed->set_mouse_mode (Editing::MouseObject, true);
			ed->set_snap_mode (Editing::SnapOff);
			ed->get_selection ().clear ();
			ed->reset_y_origin (0);
		}
		/* the next test's lane at the top of the canvas */
		if (s && track) {
			s->routes ().remove_route (track);
			track.reset ();
			run_pending ();
		}
	}

	boost::shared_ptr<SORREL::MidiTrack> track;

	/* a new MIDI track (the test's `track`) holding one region of one
	 * note, pitch 62 on channel 1 from `from` to `to` beats, its lane made
	 * `height` high and the note's item drawn; false (with a failure)
	 * when any of it is missing */
	struct OneNote {
		boost::shared_ptr<SORREL::MidiSource> source;
		boost::shared_ptr<SORREL::MidiRegion> region;
		MidiTimeAxisView* lane = nullptr;
		MidiRegionView* view = nullptr;
	};
	bool one_note_region (std::string const& track_name, std::string const& name, int from, int to, uint32_t height,
			      OneNote& made)
	{
		std::list<boost::shared_ptr<SORREL::MidiTrack>> tl = s->routes ().new_midi_track (1, track_name);
		EXPECT_EQ (1u, tl.size ());
		if (tl.size () != 1) {
			return false;
		}
		track = tl.front ();
		made.source = SORREL::SourceFactory::createWritable (
			*s, Glib::build_filename (s->midi_path (), name + ".mid"));
		EXPECT_TRUE (made.source);
		if (!made.source) {
			return false;
		}
		{
			Glib::Threads::Mutex::Lock lm (made.source->mutex ());
			made.source->mark_streaming_write_started (lm, 0);
			uint8_t on[] = { 0x90, 62, 100 }, off[] = { 0x80, 62, 0 };
			made.source->append_event_beats (lm,
							 SORREL::MidiModel::Event (1, Horolog::Beats (from, 0), 3, on));
			made.source->append_event_beats (lm,
							 SORREL::MidiModel::Event (1, Horolog::Beats (to, 0), 3, off));
			made.source->mark_streaming_write_completed (lm);
		}
		made.region =
			SORREL::MidiRegion::create (*s, SORREL::Region::SourceList (1, made.source), name, 0, 480000);
		track->playlist ()->add_region (made.region, 0);
		bool const shown = run_until ([&] {
			return (made.lane = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (track))) != nullptr;
		});
		EXPECT_TRUE (shown) << "the track's lane";
		if (!shown) {
			return false;
		}
		made.lane->set_height (height);
		bool const drawn = run_until ([&] {
			made.view = dynamic_cast<MidiRegionView*> (made.lane->view ()->find_view (made.region));
			return made.view && made.view->events ().size () == 1;
		});
		EXPECT_TRUE (drawn) << "the region's view and its note";
		run_pending ();
		return drawn;
	}

	/* the screen point of a point of the view */
	static void screen (MidiRegionView* v, Duple p, int& x, int& y)
	{
		Gtk::Widget* canvas = dynamic_cast<Gtk::Widget*> (v->get_canvas_group ()->canvas ());
		ASSERT_TRUE (canvas && screen_origin (*canvas, x, y));
		const Duple w = v->get_canvas_group ()->item_to_window (p);
		x += (int) w.x;
		y += (int) w.y;
	}

	/* the middle of a note's row at that many beats into the region */
	static Duple at (MidiRegionView* v, double beats, uint8_t note)
	{
		return Duple (beats * 50.0, v->note_to_y (note) + v->note_height () / 2);
	}
};

} // namespace

TEST_F (NoteEditTest, DrawMoveAndDeleteNotesWithThePointerAsUndoSteps)
{
	std::list<boost::shared_ptr<SORREL::MidiTrack>> tl = s->routes ().new_midi_track (1, "Keys");
	ASSERT_EQ (1u, tl.size ());
	track = tl.front ();
	const std::string path = Glib::build_filename (s->midi_path (), "keys.mid");
	boost::shared_ptr<SORREL::MidiSource> src = SORREL::SourceFactory::createWritable (*s, path);
	ASSERT_TRUE (src);
	{
		/* no notes yet: a controller far on gives the file its length */
		Glib::Threads::Mutex::Lock lm (src->mutex ());
		src->mark_streaming_write_started (lm, 0);
		uint8_t cc[] = { 0xb0, 7, 100 };
		src->append_event_beats (lm, SORREL::MidiModel::Event (1, Horolog::Beats (19, 0), 3, cc));
		src->mark_streaming_write_completed (lm);
	}
	boost::shared_ptr<SORREL::MidiRegion> r =
		SORREL::MidiRegion::create (*s, SORREL::Region::SourceList (1, src), "phrase", 0, 480000);
	tl.front ()->playlist ()->add_region (r, 0);
	MidiTimeAxisView* lane = nullptr;
	ASSERT_TRUE (run_until (
		[&] { return (lane = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (tl.front ()))); }));
	lane->set_height (300);
	MidiRegionView* v = nullptr;
	ASSERT_TRUE (run_until ([&] { return (v = dynamic_cast<MidiRegionView*> (lane->view ()->find_view (r))); }));
	run_pending ();
	ASSERT_GT (v->highest_shown_note (), v->lowest_shown_note () + 4);
	ASSERT_GT (v->note_height (), 6.0) << "rows the pointer can hit";
	const uint8_t lo = v->lowest_shown_note ();

	ed->set_mouse_mode (Editing::MouseDraw, true);
	ed->set_snap_mode (Editing::SnapNormal);
	run_pending ();
	const uint32_t depth = s->undo ().undo_depth ();
	SORREL::MidiModel& m = src->model ();

	/* four clicks, each half way into a beat: the notes start on the beat */
	std::vector<N> drawn;
	for (int i = 0; i < 4; ++i) {
		const uint8_t note = lo + 1 + i;
		int x, y;
		screen (v, at (v, 1.5 + 2 * i, note), x, y);
		ASSERT_TRUE (click_at (x, y));
		drawn.emplace_back ((1 + 2 * i) * 1920, 1920, note);
		std::sort (drawn.begin (), drawn.end ());
		ASSERT_TRUE (run_until ([&] { return notes_of (m).size () == drawn.size (); })) << "click " << i;
		EXPECT_EQ (notes_of (m), drawn);
		EXPECT_EQ (s->undo ().undo_depth (), depth + 1 + i);
	}

	/* the second note, dragged eight beats later in its row */
	{
		int x0, y0, x1, y1;
		screen (v, at (v, 3.5, lo + 2), x0, y0);
		screen (v, at (v, 11.5, lo + 2), x1, y1);
		ASSERT_TRUE (drag_between (x0, y0, x1, y1));
	}
	const std::vector<N> moved = { N (1920, 1920, lo + 1), N (5 * 1920, 1920, lo + 3), N (7 * 1920, 1920, lo + 4),
				       N (11 * 1920, 1920, lo + 2) };
	ASSERT_TRUE (run_until ([&] { return notes_of (m) == moved; })) << "moved";
	EXPECT_EQ (s->undo ().undo_depth (), depth + 5);

	/* the fourth, removed by a delete click */
	{
		int x, y;
		screen (v, at (v, 7.5, lo + 4), x, y);
		ASSERT_TRUE (move_pointer (x, y));
		ASSERT_TRUE (xdo ({ "keydown", "shift" }));
		ASSERT_TRUE (xdo ({ "click", "3" }));
		ASSERT_TRUE (xdo ({ "keyup", "shift" }));
		settle ();
	}
	const std::vector<N> left = { N (1920, 1920, lo + 1), N (5 * 1920, 1920, lo + 3), N (11 * 1920, 1920, lo + 2) };
	ASSERT_TRUE (run_until ([&] { return notes_of (m) == left; })) << "deleted";
	EXPECT_EQ (s->undo ().undo_depth (), depth + 6);
	run_until ([&] { return v->events ().size () == 3; });
	EXPECT_EQ (v->events ().size (), 3u) << "an item per note";

	/* the saved file, read back by the engine's reader, holds those three */
	ASSERT_EQ (s->state ().save_state (""), 0);
	SORREL::MidiModel back;
	back.events () = Tessera::SMF::read (path);
	back.rebuild_notes ();
	EXPECT_EQ (notes_of (back), left);

	/* undo takes each step back */
	s->undo ().undo ();
	EXPECT_EQ (notes_of (m), moved);
	s->undo ().undo ();
	EXPECT_EQ (notes_of (m), drawn);
	for (int i = 3; i >= 0; --i) {
		s->undo ().undo ();
		EXPECT_EQ (notes_of (m).size (), (size_t) i);
	}
	EXPECT_EQ (s->undo ().undo_depth (), depth);
	ASSERT_TRUE (run_until ([&] { return v->events ().empty (); })) << "the items go with their notes";
}

/* A lane that plays channel 5 alone: its notes on other channels are drawn
 * greyed, as the track does not play them, and come back when the track
 * plays their channel again; a note drawn with the pointer goes to channel
 * 5. It starts on the grid line before the pointer while the grid snaps,
 * where the pointer is while it does not, and the snap modifier turns
 * snapping round for the one click. */
TEST_F (NoteEditTest, DrawnNotesTakeTheLanesChannelAndSnapAsTheModifierSays)
{
	OneNote one;
	ASSERT_TRUE (one_note_region ("Lead", "lead", 1, 2, 300, one));
	boost::shared_ptr<SORREL::MidiSource> src = one.source;
	MidiTimeAxisView* lane = one.lane;
	MidiRegionView* v = one.view;
	Gtk::Widget* canvas = dynamic_cast<Gtk::Widget*> (v->get_canvas_group ()->canvas ());
	ASSERT_TRUE (canvas);
	/* the middle of a note's rectangle in the canvas window's pixels */
	auto middle = [&] (NoteBase const* n, int& x, int& y) {
		const Duple w = v->get_canvas_group ()->item_to_window (
			Duple ((n->x0 () + n->x1 ()) / 2, (n->y0 () + n->y1 ()) / 2));
		x = (int) w.x;
		y = (int) w.y;
	};
	/* the same colour but for rounding */
	auto alike = [] (uint32_t a, uint32_t b) {
		for (int s = 0; s < 24; s += 8) {
			if (std::abs ((int) (a >> s & 0xff) - (int) (b >> s & 0xff)) > 2) {
				return false;
			}
		}
		return true;
	};
	NoteBase* first = v->events ().begin ()->second;
	int fx, fy;
	middle (first, fx, fy);
	const uint32_t active = pixel_at (grab_pixels (*canvas), fx, fy);

	track->set_playback_channel_mode (SORREL::FilterChannels, 1 << 4);
	ASSERT_EQ (lane->get_channel_for_add (), 4);
	ASSERT_TRUE (run_until ([&] { return !alike (pixel_at (grab_pixels (*canvas), fx, fy), active); }))
		<< "a note the track does not play is drawn greyed";
	const uint32_t inactive = pixel_at (grab_pixels (*canvas), fx, fy);

	const uint8_t lo = v->lowest_shown_note ();
	ed->set_mouse_mode (Editing::MouseDraw, true);
	ed->set_snap_mode (Editing::SnapNormal);
	run_pending ();
	const struct {
		char const* what;
		Editing::SnapMode snap;
		bool modifier;
		double at;     /* beats into the region the click lands */
		double starts; /* beats the note starts at */
	} clicks[] = {
		{ "snapping: the grid line before", Editing::SnapNormal, false, 3.5, 3.0 },
		{ "snapping, the modifier held: the pointer", Editing::SnapNormal, true, 5.5, 5.5 },
		{ "no snapping: the pointer", Editing::SnapOff, false, 7.5, 7.5 },
		{ "no snapping, the modifier held: the grid line before", Editing::SnapOff, true, 9.5, 9.0 },
	};
	SORREL::MidiModel& m = src->model ();
	for (auto const& c : clicks) {
		ed->set_snap_mode (c.snap);
		run_pending ();
		const size_t before = notes_of (m).size ();
		int x, y;
		screen (v, at (v, c.at, lo + 2), x, y);
		if (c.modifier) {
			ASSERT_TRUE (xdo ({ "keydown", "alt" }));
		}
		ASSERT_TRUE (click_at (x, y));
		if (c.modifier) {
			ASSERT_TRUE (xdo ({ "keyup", "alt" }));
		}
		ASSERT_TRUE (run_until ([&] { return notes_of (m).size () == before + 1; })) << c.what;
		SORREL::MidiModel::NotePtr n;
		{
			SORREL::MidiModel::ReadLock lm (m.read_lock ());
			for (auto const& e : m.notes ()) {
				if (e->time ().to_double () > c.at - 1.0 && e->time ().to_double () <= c.at) {
					n = e;
				}
			}
		}
		ASSERT_TRUE (n) << c.what;
		EXPECT_NEAR (n->time ().to_double (), c.starts, 1.0 / 50) << c.what << ": within a pixel";
		EXPECT_EQ (n->length (), Horolog::Beats (1, 0)) << c.what << ": one grid step";
		EXPECT_EQ (n->channel (), 4) << c.what << ": the channel the lane plays";
		EXPECT_EQ (n->note (), lo + 2) << c.what;
	}

	/* drawn on the lane's channel, a new note shows as one the track plays */
	NoteBase* drawn = nullptr;
	for (auto const& e : v->events ()) {
		if (e.second->note ()->channel () == 4) {
			drawn = e.second;
		}
	}
	ASSERT_TRUE (drawn);
	v->clear_selection ();
	int dx, dy;
	middle (drawn, dx, dy);
	const Glib::RefPtr<Gdk::Pixbuf> shown = grab_pixels (*canvas);
	EXPECT_TRUE (alike (pixel_at (shown, dx, dy), active)) << "at the first note's velocity";
	EXPECT_TRUE (alike (pixel_at (shown, fx, fy), inactive)) << "still greyed after the notes were drawn";

	/* the track plays channel 1 again: its note is drawn as before */
	track->set_playback_channel_mode (SORREL::FilterChannels, 1 | 1 << 4);
	ASSERT_TRUE (run_until ([&] { return alike (pixel_at (grab_pixels (*canvas), fx, fy), active); }));

	/* the file keeps each note on its channel */
	ASSERT_EQ (s->state ().save_state (""), 0);
	SORREL::MidiModel back;
	back.events () = Tessera::SMF::read (src->path ());
	back.rebuild_notes ();
	std::vector<int> channels;
	{
		SORREL::MidiModel::ReadLock lm (back.read_lock ());
		for (auto const& e : back.notes ()) {
			channels.push_back (e->channel ());
		}
	}
	EXPECT_EQ (channels, (std::vector<int> { 0, 4, 4, 4, 4 }));
}

/* With a note selected by a click in Content mode and the pointer over
 * its region, the real keys reach the view before the editor's bindings:
 * Up transposes by a semitone, the wheel steps the velocity and Delete
 * removes the note, each one undo step. */
TEST_F (NoteEditTest, KeysOverTheRegionTransposeAndDeleteTheSelectedNote)
{
	OneNote one;
	ASSERT_TRUE (one_note_region ("Pads", "pad", 2, 4, 300, one));
	boost::shared_ptr<SORREL::MidiSource> src = one.source;
	boost::shared_ptr<SORREL::MidiRegion> r = one.region;
	MidiRegionView* v = one.view;
	SORREL::MidiModel& m = src->model ();
	const uint32_t depth = s->undo ().undo_depth ();

	ed->set_mouse_mode (Editing::MouseContent, true);
	run_pending ();
	int x, y;
	screen (v, at (v, 3.0, 62), x, y);
	ASSERT_TRUE (click_at (x, y));
	ASSERT_TRUE (run_until ([&] { return v->selected_notes ().size () == 1; })) << "the click selects the note";
	EXPECT_EQ (s->undo ().undo_depth (), depth) << "a click on a note changes nothing";

	xdo_step ("key Up");
	ASSERT_TRUE (run_until ([&] { return notes_of (m) == std::vector<N> { N (3840, 3840, 63) }; }));
	EXPECT_EQ (s->undo ().undo_depth (), depth + 1);
	EXPECT_EQ (v->selected_notes ().size (), 1u) << "still selected";

	/* the wheel: a step of 1 up, then 1 down */
	auto velocity = [&] {
		SORREL::MidiModel::ReadLock lm (m.read_lock ());
		return m.notes ().empty () ? -1 : (int) (*m.notes ().begin ())->velocity ();
	};
	ASSERT_EQ (velocity (), 100);
	xdo_step ("click 4");
	ASSERT_TRUE (run_until ([&] { return velocity () == 101; })) << "wheel up";
	EXPECT_EQ (s->undo ().undo_depth (), depth + 2);
	/* the read-out gives the new velocity */
	SorrelCanvas::Text const* readout =
		dynamic_cast<SorrelCanvas::Text const*> (ed->verbose_cursor ()->canvas_item ());
	ASSERT_TRUE (readout);
	EXPECT_TRUE (ed->verbose_cursor ()->visible ());
	EXPECT_EQ (readout->text (), "Vel 101");
	xdo_step ("click 5");
	ASSERT_TRUE (run_until ([&] { return velocity () == 100; })) << "wheel down";
	EXPECT_EQ (s->undo ().undo_depth (), depth + 3);
	s->undo ().undo ();
	s->undo ().undo ();
	EXPECT_EQ (s->undo ().undo_depth (), depth + 1);

	/* while the note is being dragged, Delete leaves it */
	ASSERT_EQ (v->selected_notes ().size (), 1u);
	screen (v, at (v, 3.0, 63), x, y);
	ASSERT_TRUE (move_pointer (x, y) && xdo ({ "mousedown", "1" }));
	ASSERT_TRUE (xdo ({ "mousemove", "--sync", std::to_string (x + 30), std::to_string (y) }));
	settle (3);
	xdo_step ("key Delete");
	EXPECT_EQ (notes_of (m), (std::vector<N> { N (3840, 3840, 63) }));
	EXPECT_EQ (s->undo ().undo_depth (), depth + 1);
	/* back where it was pressed, so the release moves nothing */
	ASSERT_TRUE (xdo ({ "mousemove", "--sync", std::to_string (x), std::to_string (y) }));
	ASSERT_TRUE (xdo ({ "mouseup", "1" }));
	settle (3);
	ASSERT_EQ (notes_of (m), (std::vector<N> { N (3840, 3840, 63) }));
	ASSERT_EQ (s->undo ().undo_depth (), depth + 1);
	ASSERT_EQ (v->selected_notes ().size (), 1u);

	xdo_step ("key Delete");
	ASSERT_TRUE (run_until ([&] { return notes_of (m).empty (); }));
	EXPECT_EQ (s->undo ().undo_depth (), depth + 2);
	EXPECT_FALSE (ed->verbose_cursor ()->visible ()) << "the read-out goes with the note";
	EXPECT_EQ (r->playlist ()->region_list ().size (), 1u) << "the region stays";

	s->undo ().undo ();
	EXPECT_EQ (notes_of (m), (std::vector<N> { N (3840, 3840, 63) }));
	s->undo ().undo ();
	EXPECT_EQ (notes_of (m), (std::vector<N> { N (3840, 3840, 62) }));

	/* a read-out of the region's notes goes with the region's view */
	v->show_verbose_cursor ("Vel 100", 10, 10);
	ASSERT_TRUE (ed->verbose_cursor ()->visible ());
	r->playlist ()->remove_region (r);
	EXPECT_TRUE (run_until ([&] { return !ed->verbose_cursor ()->visible (); }));
}

/* In Content mode the select-all commands take the notes of the selected
 * MIDI region, or of the one under the pointer, instead of objects; those
 * before and after the playhead take the notes starting there. Selecting
 * notes records no undo step. */
TEST_F (NoteEditTest, SelectAllCommandsInContentModeSelectNotes)
{
	std::list<boost::shared_ptr<SORREL::MidiTrack>> tl = s->routes ().new_midi_track (1, "Bells");
	ASSERT_EQ (1u, tl.size ());
	track = tl.front ();
	boost::shared_ptr<SORREL::MidiSource> src =
		SORREL::SourceFactory::createWritable (*s, Glib::build_filename (s->midi_path (), "bells.mid"));
	ASSERT_TRUE (src);
	{
		/* notes on beats 1, 3 and 5, a beat long */
		Glib::Threads::Mutex::Lock lm (src->mutex ());
		src->mark_streaming_write_started (lm, 0);
		for (int i = 0; i < 3; ++i) {
			uint8_t on[] = { 0x90, (uint8_t) (60 + i), 100 }, off[] = { 0x80, (uint8_t) (60 + i), 0 };
			src->append_event_beats (lm,
						 SORREL::MidiModel::Event (1, Horolog::Beats (1 + 2 * i, 0), 3, on));
			src->append_event_beats (lm,
						 SORREL::MidiModel::Event (1, Horolog::Beats (2 + 2 * i, 0), 3, off));
		}
		src->mark_streaming_write_completed (lm);
	}
	boost::shared_ptr<SORREL::MidiRegion> r =
		SORREL::MidiRegion::create (*s, SORREL::Region::SourceList (1, src), "chime", 0, 240000);
	tl.front ()->playlist ()->add_region (r, 0);
	MidiTimeAxisView* lane = nullptr;
	ASSERT_TRUE (run_until (
		[&] { return (lane = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (tl.front ()))); }));
	lane->set_height (300);
	MidiRegionView* v = nullptr;
	ASSERT_TRUE (run_until ([&] { return (v = dynamic_cast<MidiRegionView*> (lane->view ()->find_view (r))); }));
	ASSERT_TRUE (run_until ([&] { return v->events ().size () == 3; }));
	run_pending ();
	const uint32_t depth = s->undo ().undo_depth ();
	auto act = [] (char const* name) {
		Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Editor", name);
		ASSERT_TRUE (a) << name;
		a->activate ();
		run_pending ();
	};
	/* the note numbers selected, lowest first */
	auto selected = [&] {
		std::vector<int> got;
		for (NoteBase* n : v->selected_notes ()) {
			got.push_back (n->note ()->note ());
		}
		std::sort (got.begin (), got.end ());
		return got;
	};

	/* Content mode leaves no region selected; the region list can select one */
	ed->set_mouse_mode (Editing::MouseContent, true);
	run_pending ();
	ed->get_selection ().set (static_cast<RegionView*> (v));
	run_pending ();
	ASSERT_EQ (ed->get_selection ().regions.size (), 1u);
	act ("select-all-objects");
	EXPECT_EQ (selected (), (std::vector<int> { 60, 61, 62 }));
	EXPECT_EQ (ed->get_selection ().regions.size (), 1u) << "the region stays selected, no other object joins";

	const Editing::EditPoint was = ed->edit_point ();
	ed->set_edit_point_preference (Editing::EditAtPlayhead, true);
	s->transport ().request_locate (3 * 24000);
	ASSERT_TRUE (run_until ([&] { return s->transport ().audible_sample () == 3 * 24000; }));
	run_pending ();
	const struct {
		char const* action;
		std::vector<int> notes;
	} edges[] = {
		/* the note on beat 3 starts at the playhead: after, not before */
		{ "select-all-before-edit-cursor", { 60 } },
		{ "select-all-after-edit-cursor", { 61, 62 } },
	};
	for (auto const& e : edges) {
		act (e.action);
		EXPECT_EQ (selected (), e.notes) << e.action;
	}

	/* no region selected: the one under the pointer gives its notes */
	ed->get_selection ().clear ();
	run_pending ();
	ASSERT_TRUE (selected ().empty ());
	int x, y;
	screen (v, at (v, 8.5, v->lowest_shown_note () + 1), x, y);
	ASSERT_TRUE (move_pointer (x + 3, y));
	settle ();
	ASSERT_EQ (ed->pointer ().entered_regionview (), v);
	act ("select-all-objects");
	EXPECT_EQ (selected (), (std::vector<int> { 60, 61, 62 }));
	EXPECT_TRUE (ed->get_selection ().regions.empty ());
	EXPECT_EQ (s->undo ().undo_depth (), depth);
	ed->set_edit_point_preference (was, true);
}

/* The canvas hands a region view its events in canvas coordinates, which
 * differ from the window's once the editor is scrolled: with a lane below
 * a tall one and the view scrolled down to it and eight beats on, a click
 * in Draw mode puts a note in the row and at the beat under the pointer, a
 * drag in Content mode takes a note up by the rows the pointer went, and
 * a right click on a note opens the note menu. */
TEST_F (NoteEditTest, NotesFollowThePointerInAScrolledEditor)
{
	std::list<boost::shared_ptr<SORREL::MidiTrack>> above = s->routes ().new_midi_track (1, "Above");
	ASSERT_EQ (1u, above.size ());
	std::list<boost::shared_ptr<SORREL::MidiTrack>> tl = s->routes ().new_midi_track (1, "Scrolled");
	ASSERT_EQ (1u, tl.size ());
	track = tl.front ();
	struct Gone {
		SORREL::Session* s;
		boost::shared_ptr<SORREL::MidiTrack> t;
		~Gone () { s->routes ().remove_route (t); }
	} gone { s, above.front () };
	const std::string path = Glib::build_filename (s->midi_path (), "scrolled.mid");
	boost::shared_ptr<SORREL::MidiSource> src = SORREL::SourceFactory::createWritable (*s, path);
	ASSERT_TRUE (src);
	{
		Glib::Threads::Mutex::Lock lm (src->mutex ());
		src->mark_streaming_write_started (lm, 0);
		uint8_t cc[] = { 0xb0, 7, 100 };
		src->append_event_beats (lm, SORREL::MidiModel::Event (1, Horolog::Beats (39, 0), 3, cc));
		src->mark_streaming_write_completed (lm);
	}
	/* forty beats at 120 per minute */
	boost::shared_ptr<SORREL::MidiRegion> r =
		SORREL::MidiRegion::create (*s, SORREL::Region::SourceList (1, src), "far", 0, 960000);
	track->playlist ()->add_region (r, 0);
	MidiTimeAxisView* top = nullptr;
	MidiTimeAxisView* lane = nullptr;
	ASSERT_TRUE (run_until ([&] {
		top = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (above.front ()));
		lane = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (track));
		return top && lane;
	}));
	top->set_height (400);
	lane->set_height (300);
	MidiRegionView* v = nullptr;
	ASSERT_TRUE (run_until ([&] { return (v = dynamic_cast<MidiRegionView*> (lane->view ()->find_view (r))); }));
	run_pending ();
	ed->reset_x_origin (8 * 24000);
	ed->reset_y_origin (lane->y_position ());
	ASSERT_TRUE (run_until ([&] { return ed->visual_changes ().pending ().pending == 0; }));
	run_pending ();
	ASSERT_GT (ed->vertical_adjustment ().get_value (), 100.0) << "scrolled down";
	const uint8_t lo = v->lowest_shown_note ();
	SORREL::MidiModel& m = src->model ();

	ed->set_mouse_mode (Editing::MouseDraw, true);
	ed->set_snap_mode (Editing::SnapNormal);
	run_pending ();
	const std::vector<N> drawn = { N (9 * 1920, 1920, lo + 1), N (12 * 1920, 1920, lo + 4) };
	for (N const& n : drawn) {
		int x, y;
		screen (v, at (v, std::get<0> (n) / 1920 + 0.5, std::get<2> (n)), x, y);
		const size_t before = notes_of (m).size ();
		ASSERT_TRUE (click_at (x, y));
		ASSERT_TRUE (run_until ([&] { return notes_of (m).size () == before + 1; }));
	}
	EXPECT_EQ (notes_of (m), drawn) << "the beats and rows under the pointer";

	ed->set_mouse_mode (Editing::MouseContent, true);
	run_pending ();
	{
		int x0, y0, x1, y1;
		screen (v, at (v, 12.5, lo + 4), x0, y0);
		screen (v, at (v, 12.5, lo + 7), x1, y1);
		ASSERT_TRUE (drag_between (x0, y0, x1, y1));
	}
	const std::vector<N> raised = { N (9 * 1920, 1920, lo + 1), N (12 * 1920, 1920, lo + 7) };
	ASSERT_TRUE (run_until ([&] { return notes_of (m) == raised; })) << "three rows up";

	{
		int x, y;
		screen (v, at (v, 9.5, lo + 1), x, y);
		ASSERT_TRUE (click_at (x, y, 3));
	}
	ASSERT_TRUE (run_until ([&] { return ed->context_menus ().note_context_menu ().get_mapped (); }))
		<< "the note's menu";
	ed->context_menus ().note_context_menu ().popdown ();
	run_pending ();
}

/* With the preference on, a note shows its velocity as a bar inside it,
 * as long as the velocity's share of its width: a soft note's bar is a
 * short one, a loud note's nearly fills it. Off, the notes look as they
 * do without bars. Flipping the preference redraws the canvas by itself. */
/* The region's frame is lighter in the note-editing modes, and follows
 * each change of mode on the screen. */
TEST_F (NoteEditTest, TheFrameFollowsTheMouseMode)
{
	OneNote one;
	ASSERT_TRUE (one_note_region ("Frame", "frame", 1, 2, 200, one));
	MidiRegionView* v = one.view;
	Gtk::Widget* canvas = dynamic_cast<Gtk::Widget*> (v->get_canvas_group ()->canvas ());
	ASSERT_TRUE (canvas && v->get_canvas_frame ());
	/* an empty stretch of the region, away from its note and its name */
	const Duple a = v->get_canvas_group ()->item_to_window (Duple (200, 20));
	const Duple b = v->get_canvas_group ()->item_to_window (Duple (400, 60));
	const PixelBox empty { (int) a.x, (int) a.y, (int) b.x, (int) b.y };

	ed->set_mouse_mode (Editing::MouseObject, true);
	run_pending ();
	const Glib::RefPtr<Gdk::Pixbuf> object = grab_pixels (*canvas);
	for (Editing::MouseMode m : { Editing::MouseContent, Editing::MouseDraw, Editing::MouseObject }) {
		SCOPED_TRACE ((int) m);
		ed->set_mouse_mode (m, true);
		run_pending ();
		EXPECT_EQ (v->get_canvas_frame ()->fill_color (), v->get_fill_color ());
		const int changed = differing_pixels (object, grab_pixels (*canvas), empty);
		if (m == Editing::MouseObject) {
			EXPECT_EQ (changed, 0) << "back as it was";
		} else {
			EXPECT_GT (changed, (empty.x1 - empty.x0) * (empty.y1 - empty.y0) / 2) << "lighter";
		}
	}
}

/* A change of mouse mode with the pointer inside the region leaves Draw
 * mode's ghost note alone, and takes it away on the way into Content. */
TEST_F (NoteEditTest, AModeChangeKeepsDrawsGhostNoteUntilContent)
{
	OneNote one;
	ASSERT_TRUE (one_note_region ("Ghost", "ghost", 2, 4, 300, one));
	MidiRegionView* v = one.view;
	int x, y;
	screen (v, at (v, 8.0, 70), x, y);
	ed->set_mouse_mode (Editing::MouseDraw, true);
	ASSERT_TRUE (move_pointer (x, y));
	ASSERT_TRUE (run_until ([&] { return v->ghost_note () != nullptr; })) << "Draw's ghost note";
	ed->set_mouse_mode (Editing::MouseDraw, true);
	run_pending ();
	EXPECT_TRUE (v->ghost_note ()) << "a mode change into Draw keeps it";
	ed->set_mouse_mode (Editing::MouseContent, true);
	run_pending ();
	EXPECT_FALSE (v->ghost_note ()) << "Content has none without its modifier";
}

TEST_F (NoteEditTest, VelocityBarsFollowThePreference)
{
	UIConfiguration& config (UIConfiguration::instance ());
	const bool was = config.get_use_note_bars_for_velocity ();
	std::list<boost::shared_ptr<SORREL::MidiTrack>> tl = s->routes ().new_midi_track (1, "Bars");
	ASSERT_EQ (1u, tl.size ());
	track = tl.front ();
	const std::string path = Glib::build_filename (s->midi_path (), "bars.mid");
	boost::shared_ptr<SORREL::MidiSource> src = SORREL::SourceFactory::createWritable (*s, path);
	ASSERT_TRUE (src);
	{
		/* two beats each on one row, soft then loud */
		Glib::Threads::Mutex::Lock lm (src->mutex ());
		src->mark_streaming_write_started (lm, 0);
		for (auto const& n : { std::make_pair (1, 30), std::make_pair (4, 120) }) {
			uint8_t on[] = { 0x90, 62, (uint8_t) n.second }, off[] = { 0x80, 62, 0 };
			src->append_event_beats (lm, SORREL::MidiModel::Event (1, Horolog::Beats (n.first, 0), 3, on));
			src->append_event_beats (lm,
						 SORREL::MidiModel::Event (1, Horolog::Beats (n.first + 2, 0), 3, off));
		}
		src->mark_streaming_write_completed (lm);
	}
	boost::shared_ptr<SORREL::MidiRegion> r =
		SORREL::MidiRegion::create (*s, SORREL::Region::SourceList (1, src), "bars", 0, 480000);
	track->playlist ()->add_region (r, 0);
	MidiTimeAxisView* lane = nullptr;
	ASSERT_TRUE (
		run_until ([&] { return (lane = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (track))); }));
	lane->set_height (300);
	MidiRegionView* v = nullptr;
	ASSERT_TRUE (run_until ([&] { return (v = dynamic_cast<MidiRegionView*> (lane->view ()->find_view (r))); }));
	ASSERT_TRUE (run_until ([&] { return v->events ().size () == 2; }));
	Gtk::Widget* canvas = dynamic_cast<Gtk::Widget*> (v->get_canvas_group ()->canvas ());
	ASSERT_TRUE (canvas);
	NoteBase* soft = nullptr;
	NoteBase* loud = nullptr;
	for (auto const& e : v->events ()) {
		(e.second->note ()->velocity () == 30 ? soft : loud) = e.second;
	}
	ASSERT_TRUE (soft && loud && loud->note ()->velocity () == 120);

	/* what is on the screen now, without asking for a redraw */
	auto shown = [&] () {
		Glib::RefPtr<Gdk::Window> win = canvas->get_window ();
		run_pending ();
		win->process_updates (true);
		gdk_flush ();
		int w, h;
		win->get_size (w, h);
		return Gdk::Pixbuf::create (Glib::RefPtr<Gdk::Drawable>::cast_static (win), 0, 0, w, h);
	};
	/* the note's middle row, inside its outline */
	auto row = [&] (NoteBase const* n) {
		const Duple a =
			v->get_canvas_group ()->item_to_window (Duple (n->x0 () + 1, (n->y0 () + n->y1 ()) / 2));
		const Duple b =
			v->get_canvas_group ()->item_to_window (Duple (n->x1 () - 1, (n->y0 () + n->y1 ()) / 2));
		return PixelBox { (int) a.x, (int) a.y, (int) b.x, (int) a.y + 1 };
	};
	ASSERT_GT (row (soft).x1 - row (soft).x0, 50) << "wide enough to measure";
	ASSERT_GT (loud->y1 () - loud->y0 (), 2) << "with an inside";

	config.set_use_note_bars_for_velocity (false);
	const Glib::RefPtr<Gdk::Pixbuf> plain = grab_pixels (*canvas);
	config.set_use_note_bars_for_velocity (true);
	ASSERT_TRUE (run_until ([&] { return differing_pixels (plain, shown (), row (loud)) > 0; }))
		<< "turning bars on redraws the notes";
	const Glib::RefPtr<Gdk::Pixbuf> bars = grab_pixels (*canvas);
	const int soft_bar = differing_pixels (plain, bars, row (soft));
	const int loud_bar = differing_pixels (plain, bars, row (loud));
	const int width = row (loud).x1 - row (loud).x0;
	EXPECT_NEAR (soft_bar, width * 30 / 127.0, 3) << "a short bar for a soft note";
	EXPECT_NEAR (loud_bar, width * 120 / 127.0, 3) << "nearly full for a loud one";
	EXPECT_EQ (0,
		   differing_pixels (plain, bars,
				     PixelBox { row (soft).x1 + 2, row (soft).y0, row (loud).x0 - 2, row (soft).y1 }))
		<< "nothing between the notes changes";

	config.set_use_note_bars_for_velocity (false);
	ASSERT_TRUE (run_until ([&] { return differing_pixels (plain, shown (), row (loud)) == 0; }))
		<< "turning bars off redraws the notes as they were";
	EXPECT_EQ (0, differing_pixels (plain, grab_pixels (*canvas), row (soft)));

	/* a changed velocity redraws its note's bar at the new length; the
	 * fill changes colour with it, so the bar is measured as the run of
	 * the outline's colour from the row's left end */
	auto bar = [] (Glib::RefPtr<Gdk::Pixbuf> const& pb, PixelBox const& r) {
		guint8 const* px = pb->get_pixels () + r.y0 * pb->get_rowstride ();
		const int n = pb->get_n_channels ();
		auto at = [&] (int x) { return std::make_tuple (px[x * n], px[x * n + 1], px[x * n + 2]); };
		int len = 0;
		while (r.x0 + len < r.x1 && at (r.x0 + len) == at (r.x0)) {
			++len;
		}
		return len;
	};
	config.set_use_note_bars_for_velocity (true);
	ASSERT_TRUE (run_until ([&] { return std::abs (bar (shown (), row (soft)) - width * 30 / 127.0) <= 3; }));
	v->start_note_diff_command ("velocity");
	v->change_note_velocity (soft, 100, false);
	v->apply_diff ();
	NoteBase* changed = nullptr;
	ASSERT_TRUE (run_until ([&] {
		for (auto const& e : v->events ()) {
			if (e.second->note ()->velocity () == 100) {
				changed = e.second;
			}
		}
		return changed != nullptr;
	}));
	ASSERT_TRUE (run_until ([&] { return std::abs (bar (shown (), row (changed)) - width * 100 / 127.0) <= 3; }))
		<< "the soft note's bar grows to its new velocity: " << bar (shown (), row (changed)) << " of "
		<< width;
	config.set_use_note_bars_for_velocity (false);
	config.set_use_note_bars_for_velocity (was);
	run_pending ();
}
