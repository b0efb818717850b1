/* The piano roll of a MIDI track's lane in a running program whose
 * track has an instrument of the test's own: notes sound through it as
 * they are drawn, selected and dragged (and not while the editor is told
 * not to sound them); the keyboard beside the lane plays the keys clicked
 * and glided over and selects notes by pitch; the note-range bar and the
 * lane's menus move the notes on screen and change the display modes of
 * every selected MIDI lane; its channel control window sets the track's
 * channel modes. */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include <cairomm/context.h>
#include <glibmm/miscutils.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/window.h>

#include "sorrel/audio_track.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/source_factory.h"
#include "tableau/canvas.h"

#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "editor/visual_change_queue.h"
#include "lanes/selection.h"
#include "lanes/verbose_cursor.h"
#include "midi/midi_channel_selector_window.h"
#include "midi/midi_region_view.h"
#include "midi/midi_scroomer.h"
#include "midi/midi_streamview.h"
#include "midi/midi_time_axis.h"
#include "midi/note_base.h"
#include "midi/piano_roll_header.h"
#include "sorrel/parameter_descriptor.h"
#include "tests/app_fixture.h"
#include "tests/midi_probe.h"
#include "tests/pixels.h"
#include "tests/pointer.h"

using SorrelCanvas::Duple;

namespace {

class PianoRollTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	SORREL::Session* s = nullptr;
	std::vector<boost::shared_ptr<SORREL::Route>> made;

	static void SetUpTestSuite () { start_on_new_session ("/tmp/mz-piano-roll-XXXXXX"); }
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
		UIConfiguration::instance ().set_sound_midi_notes (true);
		run_pending ();
	}
	void TearDown () override
	{
		if (ed) {
			ed->set_mouse_mode (Editing::MouseObject, true);
			ed->get_selection ().clear ();
		}
		UIConfiguration::instance ().set_sound_midi_notes (false);
		for (auto const& r : made) {
			s->routes ().remove_route (r);
		}
		made.clear ();
		run_pending ();
	}

	/* a MIDI track with the probe as its instrument and a region of
	 * notes (number, start beat), each a beat long */
	struct Lane {
		boost::shared_ptr<SORREL::MidiTrack> track;
		boost::shared_ptr<Probe> probe;
		boost::shared_ptr<SORREL::MidiSource> src;
		MidiTimeAxisView* lane = nullptr;
		MidiRegionView* view = nullptr;
	};
	Lane make_lane (std::string const& name, std::vector<std::pair<uint8_t, int>> const& notes, uint32_t height)
	{
		Lane l;
		l.track = s->routes ().new_midi_track (1, name).front ();
		made.push_back (l.track);
		l.probe.reset (new Probe);
		boost::shared_ptr<Probe> p = l.probe;
		EXPECT_EQ (0,
			   l.track->add_processor (boost::shared_ptr<SORREL::PluginInsert> (new SORREL::PluginInsert (
							   *s, "probe", [p] () { return p; }, 2)),
						   0));
		l.src = SORREL::SourceFactory::createWritable (*s,
							       Glib::build_filename (s->midi_path (), name + ".mid"));
		{
			Glib::Threads::Mutex::Lock lm (l.src->mutex ());
			l.src->mark_streaming_write_started (lm, 0);
			/* four keys a beat: offs before ons at one beat */
			std::multimap<int, Msg> ordered;
			for (auto const& n : notes) {
				ordered.insert ({ 4 * n.second + 1, { 0x90, n.first, 100 } });
				ordered.insert ({ 4 * (n.second + 1), { 0x80, n.first, 64 } });
			}
			for (auto const& e : ordered) {
				l.src->append_event_beats (lm,
							   SORREL::MidiModel::Event (1, Horolog::Beats (e.first / 4, 0),
										     3, e.second.data ()));
			}
			const uint8_t cc[] = { 0xb0, 7, 100 };
			l.src->append_event_beats (lm, SORREL::MidiModel::Event (1, Horolog::Beats (19, 0), 3, cc));
			l.src->mark_streaming_write_completed (lm);
		}
		boost::shared_ptr<SORREL::MidiRegion> r =
			SORREL::MidiRegion::create (*s, SORREL::Region::SourceList (1, l.src), "phrase", 0, 480000);
		l.track->playlist ()->add_region (r, 0);
		EXPECT_TRUE (run_until (
			[&] { return (l.lane = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (l.track))); }));
		if (!l.lane) {
			return l;
		}
		l.lane->set_height (height);
		EXPECT_TRUE (run_until (
			[&] { return (l.view = dynamic_cast<MidiRegionView*> (l.lane->view ()->find_view (r))); }));
		run_pending ();
		return l;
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

	/* the screen point of a point of a region view */
	static void screen (MidiRegionView* v, Duple p, int& x, int& y)
	{
		Gtk::Widget* canvas = dynamic_cast<Gtk::Widget*> (v->get_canvas_group ()->canvas ());
		ASSERT_TRUE (canvas && screen_origin (*canvas, x, y));
		const Duple w = v->get_canvas_group ()->item_to_window (p);
		x += (int) w.x;
		y += (int) w.y;
	}
	static Duple at (MidiRegionView* v, double beats, uint8_t note)
	{
		return Duple (beats * 50.0, v->note_to_y (note) + v->note_height () / 2);
	}

	/* the screen point of the middle of a key */
	static void key (PianoRollHeader& h, uint8_t note, int& x, int& y)
	{
		ASSERT_TRUE (screen_origin (h, x, y));
		x += h.get_width () * 3 / 4;
		y += (int) ((h.row_top (note) + h.row_bottom (note)) / 2);
	}

	/* messages since n, once count reaches n + want */
	static std::vector<Msg> wait_for (Probe& p, size_t n, size_t want)
	{
		run_until ([&] { return p.count.load (std::memory_order_acquire) >= n + want; });
		return p.since (n);
	}

	static Gtk::MenuItem* item (Gtk::Menu& m, std::string const& label)
	{
		for (Gtk::Widget* w : m.get_children ()) {
			Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
			Gtk::Label* l = i ? dynamic_cast<Gtk::Label*> (i->get_child ()) : nullptr;
			if (l && l->get_text () == label) {
				return i;
			}
		}
		return nullptr;
	}
	/* a display menu entry, in a submenu when given one */
	static void choose (MidiTimeAxisView* lane, std::string const& sub, std::string const& entry)
	{
		lane->build_display_menu ();
		Gtk::MenuItem* i = item (*lane->display_menu_ptr (), sub);
		ASSERT_TRUE (i && i->get_submenu ()) << sub;
		Gtk::MenuItem* e = item (*i->get_submenu (), entry);
		ASSERT_TRUE (e) << entry;
		e->activate ();
		run_pending ();
	}
};

Msg
on (uint8_t n, uint8_t v)
{
	return { 0x90, n, v };
}
Msg
off (uint8_t n, uint8_t v)
{
	return { 0x80, n, v };
}

} // namespace

TEST_F (PianoRollTest, NotesSoundAsTheyAreDrawnSelectedAndDragged)
{
	Lane l = make_lane ("Sounding", { { 60, 1 }, { 64, 3 } }, 300);
	ASSERT_TRUE (l.view);
	MidiRegionView* v = l.view;
	Probe& p = *l.probe;
	ASSERT_TRUE (v->lowest_shown_note () <= 59 && v->highest_shown_note () >= 66)
		<< (int) v->lowest_shown_note () << ".." << (int) v->highest_shown_note ();

	/* a drawn note sounds once, with its velocity; its player ends it
	 * and, as it goes, ends it again */
	ed->set_mouse_mode (Editing::MouseDraw, true);
	run_pending ();
	size_t n = p.count;
	{
		int x, y;
		screen (v, at (v, 5.5, 62), x, y);
		ASSERT_TRUE (click_at (x, y));
	}
	ASSERT_TRUE (run_until ([&] { return item_of (v, 62); }));
	const uint8_t vel = item_of (v, 62)->note ()->velocity ();
	EXPECT_EQ (wait_for (p, n, 3), (std::vector<Msg> { on (62, vel), off (62, 64), off (62, 64) }));

	/* selecting by pitch is silent; adding a note to the selection sounds
	 * it (the next message is that note's) */
	v->clear_selection ();
	n = p.count;
	v->select_matching_notes (60, 0xffff, true, false);
	EXPECT_EQ (1u, v->selected_notes ().size ());
	v->add_to_selection (item_of (v, 64));
	EXPECT_EQ (wait_for (p, n, 1).front (), on (64, 100)) << "the pitch's notes were not sounded";

	/* not while the editor is told not to */
	run_until ([&] { return p.count >= n + 3; });
	v->clear_selection ();
	UIConfiguration::instance ().set_sound_midi_notes (false);
	n = p.count;
	v->add_to_selection (item_of (v, 60));
	UIConfiguration::instance ().set_sound_midi_notes (true);
	v->clear_selection ();
	v->add_to_selection (item_of (v, 64));
	EXPECT_EQ (wait_for (p, n, 1).front (), on (64, 100)) << "nothing while muted";

	/* a drag two rows up sounds the notes where it would put them, and
	 * lights the key they would get while it goes */
	run_until ([&] { return p.count >= n + 3; });
	v->clear_selection ();
	n = p.count;
	{
		int x0, y0, x1, y1;
		screen (v, at (v, 1.5, 60), x0, y0);
		screen (v, at (v, 1.5, 62), x1, y1);
		ASSERT_TRUE (move_pointer (x0, y0));
		ASSERT_TRUE (xdo ({ "mousedown", "1" }));
		for (int i = 1; i <= 8; ++i) {
			ASSERT_TRUE (move_pointer (x0, y0 + (y1 - y0) * i / 8));
		}
		settle ();
		EXPECT_EQ (62, l.lane->piano_roll_header ()->hover_note ()) << "the key the note goes to";
		EXPECT_TRUE (ed->verbose_cursor ()->visible ());
		ASSERT_TRUE (xdo ({ "mouseup", "1" }));
		settle ();
	}
	ASSERT_TRUE (run_until ([&] { return item_of (v, 62) && !item_of (v, 60); })) << "moved";
	std::vector<Msg> got = wait_for (p, n, 4);
	ASSERT_FALSE (got.empty ());
	EXPECT_EQ (got.front (), on (60, 100)) << "the pressed note, as it is selected";
	EXPECT_FALSE (ed->verbose_cursor ()->visible ()) << "the read-out goes with the drag";
	EXPECT_NE (std::find (got.begin (), got.end (), on (62, 100)), got.end ()) << "and the note two rows up";
	for (Msg const& m : got) {
		EXPECT_TRUE (m[1] >= 60 && m[1] <= 62) << "nothing beyond the drag: " << (int) m[1];
	}
}

TEST_F (PianoRollTest, TheKeyboardPlaysTheKeysAndSelectsByPitch)
{
	Lane l = make_lane ("Keys", { { 60, 1 }, { 64, 3 } }, 300);
	ASSERT_TRUE (l.view);
	PianoRollHeader* h = l.lane->piano_roll_header ();
	ASSERT_TRUE (h && l.lane->note_range_scroomer ());
	ASSERT_TRUE (run_until ([&] { return h->get_mapped () && h->get_width () >= 20; }));
	Probe& p = *l.probe;

	/* a click plays the key's note on the lane's channel, velocity 100 */
	size_t n = p.count;
	int x, y;
	key (*h, 62, x, y);
	ASSERT_TRUE (click_at (x, y));
	EXPECT_EQ (wait_for (p, n, 2), (std::vector<Msg> { on (62, 100), off (62, 100) }));
	EXPECT_EQ (62, h->hover_note ()) << "the key under the pointer is lit";

	/* a glide: each key it reaches sounds alone, the last one ends at the release */
	n = p.count;
	int x1, y1;
	key (*h, 65, x1, y1);
	ASSERT_TRUE (drag_between (x, y, x1, y1, 12));
	std::vector<Msg> got = wait_for (p, n, 8);
	ASSERT_GE (got.size (), 8u);
	EXPECT_EQ (got.front (), on (62, 100));
	EXPECT_EQ (got.back (), off (65, 100));
	for (size_t i = 0; i < got.size (); ++i) {
		EXPECT_EQ (got[i][0], i % 2 ? 0x80 : 0x90) << "one note at a time, message " << i;
		if (i % 2) {
			EXPECT_EQ (got[i][1], got[i - 1][1]) << "its own note ends, message " << i;
		}
	}
	EXPECT_EQ (255, h->sounding_note ());

	/* the middle button selects the notes of that pitch in the lane */
	key (*h, 64, x, y);
	ASSERT_TRUE (click_at (x, y, 2));
	ASSERT_TRUE (run_until ([&] { return l.view->selected_notes ().size () == 1; }));
	EXPECT_EQ (64, (*l.view->selected_notes ().begin ())->note ()->note ());

	/* the keyboard and the bar stand only beside a lane tall enough */
	l.lane->set_height (129);
	run_pending ();
	EXPECT_FALSE (h->get_visible ());
	EXPECT_FALSE (l.lane->note_range_scroomer ()->get_visible ());
	l.lane->set_height (130);
	run_pending ();
	EXPECT_TRUE (h->get_visible ());
}

/* the colour at a point of a widget's window, read from the screen */
static uint32_t
screen_pixel (Gtk::Widget& w, int x, int y)
{
	Glib::RefPtr<Gdk::Pixbuf> pb = Gdk::Pixbuf::create (Glib::RefPtr<Gdk::Drawable> (w.get_window ()), x, y, 1, 1);
	guint8 const* px = pb->get_pixels ();
	return (px[0] << 16) | (px[1] << 8) | px[2];
}

TEST_F (PianoRollTest, TheNoteRangeBarAndMenusMoveTheNotesOnScreen)
{
	/* the whole lane on screen, rows of a few pixels at the full range */
	Lane l = make_lane ("Range", { { 60, 1 }, { 72, 3 } }, 340);
	ASSERT_TRUE (l.view);
	MidiRegionView* v = l.view;
	MidiStreamView* sv = l.lane->midi_view ();
	Gtk::Widget* canvas = dynamic_cast<Gtk::Widget*> (v->get_canvas_group ()->canvas ());
	ASSERT_TRUE (canvas);
	ed->get_selection ().set (l.lane);

	/* where a note's item is on the canvas window, and what is drawn there */
	auto note_centre = [&] (uint8_t note) {
		NoteBase* i = item_of (v, note);
		EXPECT_TRUE (i);
		return i ? v->get_canvas_group ()->item_to_window (
				   Duple ((i->x0 () + i->x1 ()) / 2, (i->y0 () + i->y1 ()) / 2))
			 : Duple ();
	};
	auto drawn = [&] () {
		run_pending ();
		canvas->get_window ()->process_updates (true);
	};
	auto shows_note_at = [&] (Duple const& p) {
		/* the region's fill a little to the right of the note, on the same row */
		const uint32_t bg = screen_pixel (*canvas, (int) p.x + 40, (int) p.y);
		return screen_pixel (*canvas, (int) p.x, (int) p.y) != bg;
	};

	choose (l.lane, "Note Range", "Fit Contents");
	drawn ();
	EXPECT_TRUE (sv->lowest_note () <= 60 && sv->lowest_note () > 40) << (int) sv->lowest_note ();
	EXPECT_TRUE (sv->highest_note () >= 72 && sv->highest_note () < 90) << (int) sv->highest_note ();
	const Duple fit = note_centre (60);
	EXPECT_TRUE (shows_note_at (fit)) << "the note drawn where its item is";

	choose (l.lane, "Note Range", "Show Full Range");
	drawn ();
	EXPECT_EQ (0, sv->lowest_note ());
	EXPECT_EQ (127, sv->highest_note ());
	EXPECT_EQ ("0", l.lane->gui_property ("note-range-min"));
	EXPECT_EQ ("127", l.lane->gui_property ("note-range-max"));
	const Duple full = note_centre (60);
	EXPECT_LT (full.y, fit.y - 20) << "the lowest note of the contents rises from the bottom";
	EXPECT_TRUE (shows_note_at (full));
	EXPECT_FALSE (shows_note_at (fit)) << "and is gone from where it was";

	/* the bar's handle at the lower end, dragged up: the range starts higher
	 * and the notes move down the lane */
	MidiScroomer* bar = l.lane->note_range_scroomer ();
	ASSERT_TRUE (bar && bar->get_mapped ());
	int bx, by;
	ASSERT_TRUE (screen_origin (*bar, bx, by));
	bx += bar->get_width () / 2;
	GdkRectangle r = { 0, 0, bar->get_width (), 0 };
	bar->set_comp_rect (r, SorrelWidgets::Scroomer::Handle2);
	const int bottom = by + r.y + r.height / 2;
	EXPECT_EQ (SorrelWidgets::Scroomer::Handle2, bar->point_in (r.y + r.height / 2));
	ASSERT_TRUE (drag_between (bx, bottom, bx, bottom - bar->get_height () / 4));
	drawn ();
	EXPECT_GT (sv->lowest_note (), 20);
	EXPECT_EQ (127, sv->highest_note ()) << "the upper end stays";
	EXPECT_LT (sv->lowest_note (), 60);
	const Duple raised = note_centre (60);
	EXPECT_GT (raised.y, full.y + 10);
	EXPECT_TRUE (shows_note_at (raised));

	/* the slider, dragged down by its middle, moves the range down as a whole */
	const int span = sv->highest_note () - sv->lowest_note ();
	bar->set_comp_rect (r, SorrelWidgets::Scroomer::Slider);
	ASSERT_TRUE (drag_between (bx, by + r.y + r.height / 2, bx, by + r.y + r.height / 2 + 20));
	drawn ();
	EXPECT_LT (sv->highest_note (), 127);
	EXPECT_EQ (span, sv->highest_note () - sv->lowest_note ()) << "the span kept";
	EXPECT_LT (note_centre (60).y, raised.y) << "the notes rise again";

	/* a double click on the bar fits the lane to its contents again */
	bar->set_comp_rect (r, SorrelWidgets::Scroomer::Slider);
	ASSERT_TRUE (move_pointer (bx, by + r.y + r.height / 2));
	ASSERT_TRUE (xdo ({ "click", "--repeat", "2", "--delay", "40", "1" }));
	settle ();
	EXPECT_TRUE (run_until ([&] { return sv->lowest_note () > 40 && sv->lowest_note () <= 60; }))
		<< (int) sv->lowest_note ();
	EXPECT_TRUE (sv->highest_note () >= 72 && sv->highest_note () < 90) << (int) sv->highest_note ();
}

TEST_F (PianoRollTest, TheModeMenusChangeEverySelectedMidiLane)
{
	Lane a = make_lane ("ModesA", { { 60, 1 } }, 200);
	Lane b = make_lane ("ModesB", { { 60, 1 } }, 200);
	ASSERT_TRUE (a.view && b.view);
	/* an audio lane among the selected ones is left alone */
	boost::shared_ptr<SORREL::Route> audio = s->routes ().new_audio_track (1, 2, nullptr, 1, "Audio").front ();
	made.push_back (audio);
	TimeAxisView* alane = nullptr;
	ASSERT_TRUE (run_until ([&] { return (alane = ed->rtav_from_route (audio)); }));
	TrackViewList sel;
	sel.push_back (a.lane);
	sel.push_back (alane);
	sel.push_back (b.lane);
	ed->get_selection ().set (sel);

	choose (a.lane, "Note Mode", "Percussive");
	for (Lane const* l : { &a, &b }) {
		EXPECT_EQ (SORREL::Percussive, l->lane->note_mode ());
		EXPECT_EQ (SORREL::Percussive, l->track->note_mode ());
		EXPECT_TRUE (run_until ([&] { return dynamic_cast<Hit*> (item_of (l->view, 60)); }))
			<< "drawn as a hit";
	}
	a.lane->build_display_menu ();
	Gtk::Menu* modes = item (*a.lane->display_menu_ptr (), "Note Mode")->get_submenu ();
	EXPECT_TRUE (dynamic_cast<Gtk::CheckMenuItem*> (item (*modes, "Percussive"))->get_active ());

	choose (b.lane, "Color Mode", "Channel Colors");
	for (Lane const* l : { &a, &b }) {
		EXPECT_EQ (SORREL::ChannelColors, l->lane->color_mode ());
		EXPECT_EQ ("ChannelColors", l->lane->gui_property ("color-mode"));
	}

	/* only the selected lanes */
	ed->get_selection ().set (b.lane);
	choose (a.lane, "Note Range", "Show Full Range");
	EXPECT_EQ (0, b.lane->midi_view ()->lowest_note ());
	EXPECT_NE (0, a.lane->midi_view ()->lowest_note ());
}

/* In Draw mode a ghost note shows what a click would add: at the grid
 * line before the pointer, a grid step long, at the pointer's pitch, with
 * its read-out beside the pointer and its key lit; over a note that
 * note's read-out instead; it follows a new grid and goes with the pointer. */
TEST_F (PianoRollTest, TheGhostNoteShowsWhatAClickWouldAdd)
{
	Lane l = make_lane ("Ghost", { { 60, 1 } }, 300);
	ASSERT_TRUE (l.view);
	MidiRegionView* v = l.view;
	PianoRollHeader* h = l.lane->piano_roll_header ();
	ASSERT_TRUE (h);
	ed->set_mouse_mode (Editing::MouseDraw, true);
	ed->set_snap_mode (Editing::SnapMagnetic);
	run_pending ();

	int x, y;
	screen (v, at (v, 5.3, 62), x, y);
	ASSERT_TRUE (move_pointer (x, y));
	ASSERT_TRUE (run_until ([&] { return v->ghost_note (); })) << "a ghost under the pointer";
	MidiRegionView::NotePtr g = v->ghost_note ()->note ();
	EXPECT_EQ (Horolog::Beats (5, 0), g->time ()) << "the grid line before the pointer";
	EXPECT_EQ (Horolog::Beats (1, 0), g->length ()) << "a grid step";
	EXPECT_EQ (62, g->note ());
	EXPECT_EQ (0, g->channel ());
	EXPECT_EQ (v->get_velocity_for_add (g->time ()), g->velocity ());
	EXPECT_TRUE (ed->verbose_cursor ()->visible ());
	EXPECT_EQ (62, h->hover_note ()) << "its key lit";
	EXPECT_EQ ("62 " + SORREL::ParameterDescriptor::midi_note_name (62) + "\nCh 1 Vel " +
			   std::to_string (g->velocity ()),
		   v->get_note_name (g, 62));
	EXPECT_EQ (0u, v->events ().count (g)) << "never a note of the model";

	/* a finer grid makes it again, shorter */
	ed->set_grid_to (Editing::GridTypeBeatDiv2);
	run_pending ();
	ASSERT_TRUE (v->ghost_note ());
	EXPECT_EQ (Horolog::Beats (0, 960), v->ghost_note ()->note ()->length ());
	ed->set_grid_to (Editing::GridTypeNone);
	run_pending ();
	ASSERT_TRUE (v->ghost_note ());
	EXPECT_EQ (Horolog::Beats (1, 0), v->ghost_note ()->note ()->length ()) << "a beat without a musical grid";
	ed->set_grid_to (Editing::GridTypeBeat);
	run_pending ();

	/* over a note: no ghost, the note's key */
	screen (v, at (v, 1.5, 60), x, y);
	ASSERT_TRUE (move_pointer (x, y));
	ASSERT_TRUE (run_until ([&] { return !v->ghost_note () && h->hover_note () == 60; }));

	/* out of the region: nothing */
	screen (v, at (v, 1.5, 60), x, y);
	ASSERT_TRUE (move_pointer (x, y - 1000));
	ASSERT_TRUE (run_until ([&] { return !ed->verbose_cursor ()->visible (); }));
	EXPECT_FALSE (v->ghost_note ());
	EXPECT_EQ (255, h->hover_note ());
}

/* The grid line under a position, 24000 samples a beat: with shift snap
 * the line at or before it (one step back on a line), without it the
 * nearest; a region that starts into its source counts from the source. */
TEST_F (PianoRollTest, SnappingToTheGridLineUnderneath)
{
	Lane l = make_lane ("Snap", { { 60, 1 } }, 200);
	ASSERT_TRUE (l.view);
	struct Case {
		double beats;
		int32_t divisions;
		bool shift;
		Horolog::Beats want;
	} const cases[] = {
		{ 5.3, 1, true, Horolog::Beats (5, 0) },   { 5.7, 1, true, Horolog::Beats (5, 0) },
		{ 6.0, 1, true, Horolog::Beats (5, 0) },   { 5.7, 1, false, Horolog::Beats (6, 0) },
		{ 5.3, 1, false, Horolog::Beats (5, 0) },  { 5.3, 2, true, Horolog::Beats (5, 0) },
		{ 5.6, 2, true, Horolog::Beats (5, 960) },
	};
	for (Case const& c : cases) {
		if (c.divisions == 2) {
			ed->set_grid_to (Editing::GridTypeBeatDiv2);
		}
		EXPECT_EQ (c.want,
			   l.view->snap_sample_to_grid_underneath ((int64_t) (c.beats * 24000), c.divisions, c.shift))
			<< c.beats << " " << c.divisions << " " << c.shift;
		ed->set_grid_to (Editing::GridTypeBeat);
	}
}

/* The channel control window, opened from the lane's menu and worked with
 * the real pointer: each side's mode and channel buttons change the
 * track's mode and mask, the row becomes one forced channel in force mode,
 * and the window follows changes made elsewhere. */
TEST_F (PianoRollTest, TheChannelWindowSetsTheTracksModesAndMasks)
{
	using namespace SORREL;
	boost::shared_ptr<MidiTrack> t = s->routes ().new_midi_track (1, "Channels").front ();
	made.push_back (t);
	MidiTimeAxisView* lane = nullptr;
	ASSERT_TRUE (run_until ([&] { return (lane = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (t))); }));

	lane->build_display_menu ();
	/* the MIDI lane's own entries follow the separator under "Height" */
	{
		std::vector<Gtk::Widget*> const kids = lane->display_menu_ptr ()->get_children ();
		size_t const height =
			std::find (kids.begin (), kids.end (), item (*lane->display_menu_ptr (), "Height")) -
			kids.begin ();
		ASSERT_LT (height + 2, kids.size ());
		EXPECT_TRUE (dynamic_cast<Gtk::SeparatorMenuItem*> (kids[height + 1]));
		EXPECT_EQ (item (*lane->display_menu_ptr (), "Note Range"), kids[height + 2]);
	}
	Gtk::MenuItem* open = item (*lane->display_menu_ptr (), "Channel Selector...");
	ASSERT_TRUE (open);
	open->activate ();
	MidiChannelSelectorWindow* w = lane->channel_selector ();
	ASSERT_TRUE (w);
	ASSERT_TRUE (run_until ([&] { return w->get_mapped (); }));
	EXPECT_EQ ("MIDI Channel Control", w->get_title ());

	/* all channels: sixteen insensitive buttons a side, no bulk buttons */
	for (bool capture : { true, false }) {
		auto const& b = capture ? w->capture_buttons () : w->playback_buttons ();
		ASSERT_EQ (16u, b.size ());
		EXPECT_EQ ("1", b[0]->get_label ());
		EXPECT_EQ ("16", b[15]->get_label ());
		for (auto* x : b) {
			EXPECT_FALSE (x->get_sensitive ());
		}
		for (auto* x : capture ? w->capture_bulk () : w->playback_bulk ()) {
			EXPECT_FALSE (x->get_sensitive ());
		}
		EXPECT_TRUE ((capture ? w->capture_mode_radio (AllChannels) : w->playback_mode_radio (AllChannels))
				     .get_active ());
	}

	/* the selected channels: a click adds or takes out a channel */
	t->set_playback_channel_mask (0x0001);
	ASSERT_TRUE (click (w->playback_mode_radio (FilterChannels)));
	ASSERT_TRUE (run_until ([&] { return t->playback_channel_mode () == FilterChannels; }));
	ASSERT_TRUE (run_until ([&] { return w->playback_buttons ()[2]->get_sensitive (); }));
	EXPECT_TRUE (w->playback_buttons ()[0]->get_active ()) << "the mask shown";
	ASSERT_TRUE (click (*w->playback_buttons ()[2]));
	EXPECT_TRUE (run_until ([&] { return t->playback_channel_mask () == 0x0005; }));
	ASSERT_TRUE (click (*w->playback_buttons ()[2]));
	EXPECT_TRUE (run_until ([&] { return t->playback_channel_mask () == 0x0001; }));

	/* All, None, Invert */
	t->set_playback_channel_mask (0x00ff);
	struct {
		int button;
		uint16_t want;
	} const bulk[] = { { 2, 0xff00 }, { 0, 0xffff }, { 1, 0x0000 } };
	for (auto const& b : bulk) {
		ASSERT_TRUE (w->playback_bulk ()[b.button]->get_sensitive ());
		ASSERT_TRUE (click (*w->playback_bulk ()[b.button]));
		EXPECT_TRUE (run_until ([&] { return t->playback_channel_mask () == b.want; })) << b.button;
	}

	/* one forced channel: the lowest of the mask, then the one clicked */
	t->set_playback_channel_mask (0x0006);
	ASSERT_TRUE (click (w->playback_mode_radio (ForceChannel)));
	ASSERT_TRUE (run_until ([&] { return t->playback_channel_mode () == ForceChannel; }));
	EXPECT_EQ (0x0006, t->playback_channel_mask ()) << "the mask passed on unchanged";
	ASSERT_TRUE (run_until ([&] { return dynamic_cast<Gtk::RadioButton*> (w->playback_buttons ()[1]); }));
	for (int n = 0; n < 16; ++n) {
		EXPECT_EQ (n == 1, w->playback_buttons ()[n]->get_active ()) << n;
	}
	EXPECT_EQ ("Click to force all MIDI channel messages to channel 4",
		   w->playback_buttons ()[3]->get_tooltip_text ());
	EXPECT_FALSE (w->playback_bulk ()[0]->get_sensitive ());
	ASSERT_TRUE (click (*w->playback_buttons ()[8]));
	EXPECT_TRUE (run_until ([&] { return t->playback_channel_mask () == 0x0100; }));
	EXPECT_FALSE (w->playback_buttons ()[1]->get_active ());

	/* back to the selected channels: toggle buttons showing the mask */
	ASSERT_TRUE (click (w->playback_mode_radio (FilterChannels)));
	ASSERT_TRUE (run_until ([&] {
		return t->playback_channel_mode () == FilterChannels &&
		       !dynamic_cast<Gtk::RadioButton*> (w->playback_buttons ()[0]);
	}));
	EXPECT_TRUE (w->playback_buttons ()[8]->get_active ());
	t->set_playback_channel_mask (0x0011);
	ASSERT_TRUE (run_until ([&] { return w->playback_buttons ()[4]->get_active (); }));
	for (int n = 0; n < 16; ++n) {
		EXPECT_EQ (n == 0 || n == 4, w->playback_buttons ()[n]->get_active ()) << n;
	}

	/* the capture side, changed elsewhere, shows itself */
	t->set_capture_channel_mode (FilterChannels, 0x0300);
	ASSERT_TRUE (run_until ([&] { return w->capture_mode_radio (FilterChannels).get_active (); }));
	ASSERT_TRUE (run_until ([&] { return w->capture_buttons ()[9]->get_active (); }));
	EXPECT_TRUE (w->capture_buttons ()[8]->get_active ());
	EXPECT_FALSE (w->capture_buttons ()[0]->get_active ());
	ASSERT_TRUE (click (*w->capture_buttons ()[8]));
	EXPECT_TRUE (run_until ([&] { return t->capture_channel_mask () == 0x0200; }));
	EXPECT_EQ (0x0011, t->playback_channel_mask ()) << "the other side untouched";

	/* all channels keeps the row as it was, only insensitive; back to the
	 * selected channels it shows the track's mask again */
	t->set_capture_channel_mode (AllChannels, 0x0200);
	ASSERT_TRUE (run_until ([&] { return w->capture_mode_radio (AllChannels).get_active (); }));
	for (int n = 0; n < 16; ++n) {
		EXPECT_EQ (n == 9, w->capture_buttons ()[n]->get_active ()) << n;
		EXPECT_FALSE (w->capture_buttons ()[n]->get_sensitive ()) << n;
	}
	t->set_capture_channel_mode (FilterChannels, 0x0003);
	ASSERT_TRUE (run_until ([&] { return w->capture_buttons ()[0]->get_sensitive (); }));
	for (int n = 0; n < 16; ++n) {
		EXPECT_EQ (n < 2, w->capture_buttons ()[n]->get_active ()) << n;
	}
	EXPECT_EQ (0x0003, t->capture_channel_mask ());

	/* the lane's channel colours reach the buttons */
	lane->set_color_mode (ChannelColors, false, false);
	const uint32_t c = NoteBase::midi_channel_colors[5];
	Gdk::Color want;
	want.set_rgb_p (((c >> 24) & 0xff) / 255.0, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0);
	Glib::RefPtr<Gtk::RcStyle> rc = w->playback_buttons ()[5]->get_modifier_style ();
	EXPECT_EQ (want.get_red () >> 8, rc->get_bg (Gtk::STATE_ACTIVE).get_red () >> 8);

	/* the menu entry again hides the fully shown window (once the window
	 * system has told it is, in its own time) */
	ASSERT_TRUE (run_until ([&] { return w->fully_visible (); }));
	lane->toggle_channel_selector ();
	EXPECT_TRUE (run_until ([&] { return !w->get_visible (); }));
	lane->set_color_mode (MeterColors, false, false);
}

/* An event of the toolkit's own handed to the header, at a key's row. */
static void
key_event (PianoRollHeader& h, GdkEventType type, uint8_t note, guint button = 1, guint state = 0)
{
	GdkEvent* e = gdk_event_new (type);
	const double x = h.get_width () * 3 / 4;
	const double y = (h.row_top (note) + h.row_bottom (note)) / 2;
	switch (type) {
	case GDK_BUTTON_PRESS:
	case GDK_2BUTTON_PRESS:
	case GDK_BUTTON_RELEASE:
		e->button.window = GDK_WINDOW (g_object_ref (h.get_window ()->gobj ()));
		e->button.send_event = TRUE;
		e->button.x = x;
		e->button.y = y;
		e->button.button = button;
		e->button.state = state;
		break;
	case GDK_MOTION_NOTIFY:
		e->motion.window = GDK_WINDOW (g_object_ref (h.get_window ()->gobj ()));
		e->motion.send_event = TRUE;
		e->motion.x = x;
		e->motion.y = y;
		e->motion.state = state;
		break;
	case GDK_ENTER_NOTIFY:
	case GDK_LEAVE_NOTIFY:
		e->crossing.window = GDK_WINDOW (g_object_ref (h.get_window ()->gobj ()));
		e->crossing.send_event = TRUE;
		e->crossing.x = x;
		e->crossing.y = y;
		e->crossing.mode = GDK_CROSSING_NORMAL;
		break;
	case GDK_SCROLL:
		e->scroll.window = GDK_WINDOW (g_object_ref (h.get_window ()->gobj ()));
		e->scroll.send_event = TRUE;
		e->scroll.x = x;
		e->scroll.y = y;
		e->scroll.direction = GDK_SCROLL_UP;
		break;
	default:
		break;
	}
	gtk_widget_event (GTK_WIDGET (h.gobj ()), e);
	gdk_event_free (e);
}

/* The buttons and modifiers on a key, and what a press, a glide, a
 * release elsewhere and leaving the keys do with a note that sounds or a
 * key that shows pressed. */
TEST_F (PianoRollTest, TheKeysAnswerEachButtonAndTheNoteGoesAsItCame)
{
	Lane l = make_lane ("Buttons", { { 60, 1 }, { 64, 3 } }, 300);
	ASSERT_TRUE (l.view);
	PianoRollHeader* h = l.lane->piano_roll_header ();
	ASSERT_TRUE (h && run_until ([&] { return h->get_mapped () && h->get_width () >= 20; }));
	pointer_to_corner ();
	Probe& p = *l.probe;
	int selected = -1, extended = -1;
	sigc::connection cs = h->PitchSelect.connect ([&] (uint8_t n) { selected = n; });
	sigc::connection ce = h->PitchExtend.connect ([&] (uint8_t n) { extended = n; });

	/* the tertiary modifier is Shift, the primary Control */
	struct Case {
		guint button, state;
		int select, extend;
	} const cases[] = {
		{ 2, 0, 62, -1 },
		{ 2, GDK_LOCK_MASK, 62, -1 }, /* caps lock is no modifier */
		{ 2, GDK_CONTROL_MASK, -1, -1 },
		{ 2, GDK_SHIFT_MASK, -1, 62 },
		{ 1, GDK_SHIFT_MASK, -1, 62 },
		{ 3, GDK_SHIFT_MASK, -1, -1 },
		{ 3, 0, -1, -1 },
	};
	size_t const n = p.count;
	for (Case const& c : cases) {
		selected = extended = -1;
		key_event (*h, GDK_BUTTON_PRESS, 62, c.button, c.state);
		key_event (*h, GDK_BUTTON_RELEASE, 62, c.button, c.state);
		EXPECT_EQ (c.select, selected) << c.button << " " << c.state;
		EXPECT_EQ (c.extend, extended) << c.button << " " << c.state;
		EXPECT_EQ (255, h->sounding_note ()) << "nothing sounds: " << c.button << " " << c.state;
	}
	key_event (*h, GDK_SCROLL, 62);
	cs.disconnect ();
	ce.disconnect ();

	/* released over another key, the note sounds on and its key stays down */
	key_event (*h, GDK_BUTTON_PRESS, 62);
	key_event (*h, GDK_BUTTON_RELEASE, 64);
	EXPECT_EQ (62, h->sounding_note ());
	EXPECT_TRUE (h->key_down (62));
	/* a glide onto that key ends the new note and makes it sound again,
	 * without a second note-on */
	key_event (*h, GDK_BUTTON_PRESS, 60);
	key_event (*h, GDK_MOTION_NOTIFY, 62);
	EXPECT_EQ (62, h->sounding_note ());
	EXPECT_FALSE (h->key_down (60));
	key_event (*h, GDK_BUTTON_RELEASE, 62);
	EXPECT_FALSE (h->key_down (62));
	/* a click on a key that shows pressed releases it, and a glide after
	 * it plays nothing */
	key_event (*h, GDK_BUTTON_PRESS, 62);
	key_event (*h, GDK_BUTTON_RELEASE, 64);
	key_event (*h, GDK_BUTTON_PRESS, 62);
	EXPECT_FALSE (h->key_down (62));
	EXPECT_EQ (255, h->sounding_note ());
	key_event (*h, GDK_MOTION_NOTIFY, 64);
	key_event (*h, GDK_BUTTON_RELEASE, 64);
	EXPECT_FALSE (h->key_down (64));
	/* leaving the keys ends a note left sounding */
	key_event (*h, GDK_BUTTON_PRESS, 62);
	key_event (*h, GDK_BUTTON_RELEASE, 64);
	key_event (*h, GDK_LEAVE_NOTIFY, 64);
	EXPECT_EQ (255, h->sounding_note ());
	EXPECT_EQ (255, h->hover_note ());
	EXPECT_FALSE (h->key_down (62));

	/* what went out, in order; nothing from the cases above */
	EXPECT_EQ (wait_for (p, n, 8), (std::vector<Msg> { on (62, 100), on (60, 100), off (60, 100), off (62, 100),
							   on (62, 100), off (62, 100), on (62, 100), off (62, 100) }));
	settle ();
	EXPECT_EQ (8u, p.since (n).size ()) << "and nothing after";
}

/* What the header's window shows now, after the redraws queued so far,
 * or after a redraw of all of it. */
static Glib::RefPtr<Gdk::Pixbuf>
header_pixels (PianoRollHeader& h, bool whole)
{
	if (whole) {
		h.queue_draw ();
	}
	for (int i = 0; i < 3; ++i) {
		while (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration (false);
		}
		h.get_window ()->process_updates (false);
	}
	gdk_flush ();
	return Gdk::Pixbuf::create (Glib::RefPtr<Gdk::Drawable>::cast_static (h.get_window ()), 0, 0, h.get_width (),
				    h.get_height ());
}

/* A key lit or pressed redraws only its own rows and their neighbours,
 * and what they show then is what a drawing of the whole keyboard shows:
 * keys at the ends of the redrawn rows keep the shape they have between
 * their neighbours. */
TEST_F (PianoRollTest, ARedrawOfSomeKeysMatchesADrawingOfThemAll)
{
	Lane l = make_lane ("Redraw", { { 55, 1 }, { 67, 3 } }, 400);
	ASSERT_TRUE (l.view);
	PianoRollHeader* h = l.lane->piano_roll_header ();
	ASSERT_TRUE (h && run_until ([&] { return h->get_mapped () && h->get_width () >= 20; }));
	l.lane->set_note_range (MidiStreamView::ContentsNoteRange, false);
	run_pending ();
	pointer_to_corner ();
	MidiStreamView* sv = l.lane->midi_view ();
	const int lo = sv->lowest_note (), hi = sv->highest_note ();
	ASSERT_GE (hi - lo, 12) << "an octave at least";
	ASSERT_GE (h->row_height (), 8) << "rows to see";

	Glib::RefPtr<Gdk::Pixbuf> const plain = header_pixels (*h, true);
	auto row = [&] (int note) {
		return PixelBox { 0, (int) h->row_top (note), h->get_width (), (int) h->row_bottom (note) };
	};
	const PixelBox all { 0, 0, h->get_width (), h->get_height () };
	for (int note = lo; note <= hi; ++note) {
		h->set_note_highlight (note);
		Glib::RefPtr<Gdk::Pixbuf> const part = header_pixels (*h, false);
		Glib::RefPtr<Gdk::Pixbuf> const whole = header_pixels (*h, true);
		EXPECT_EQ (0, differing_pixels (part, whole, all)) << "lit " << note;
		EXPECT_GT (differing_pixels (plain, whole, row (note)), h->get_width ()) << "lit " << note;
		h->set_note_highlight (255);
		EXPECT_EQ (0, differing_pixels (header_pixels (*h, false), plain, all)) << "unlit " << note;
	}

	/* pressed: the bevels change sides */
	const uint8_t k = (uint8_t) (lo + 5);
	h->set_note_highlight (k);
	Glib::RefPtr<Gdk::Pixbuf> const lit = header_pixels (*h, true);
	key_event (*h, GDK_BUTTON_PRESS, k);
	ASSERT_TRUE (h->key_down (k));
	Glib::RefPtr<Gdk::Pixbuf> const pressed = header_pixels (*h, false);
	EXPECT_EQ (0, differing_pixels (pressed, header_pixels (*h, true), all));
	EXPECT_GT (differing_pixels (lit, pressed, row (k)), 4);
	key_event (*h, GDK_BUTTON_RELEASE, k);
	EXPECT_EQ (0, differing_pixels (header_pixels (*h, false), lit, all)) << "released";
	h->set_note_highlight (255);
}

TEST (MidiScroomer, GreysByComponent)
{
	struct Case {
		int component;
		double fg, bg;
	} const cases[] = {
		{ 0, 0.24, 0.33 }, { 1, 0.91, 0.0 }, { 2, 0.38, 0.77 }, { 3, 0.91, 0.0 }, { 4, 0.24, 0.33 }
	};
	for (Case const& c : cases) {
		double got[6] = { -1, -1, -1, -1, -1, -1 };
		MidiScroomer::get_colors (got, c.component);
		for (int i = 0; i < 6; ++i) {
			EXPECT_EQ (got[i], i < 3 ? c.fg : c.bg) << "component " << c.component << " value " << i;
		}
	}
	double untouched[6] = { 7, 7, 7, 7, 7, 7 };
	MidiScroomer::get_colors (untouched, 5);
	for (double d : untouched) {
		EXPECT_EQ (7, d);
	}
}

/* A bar of 127 pixels, a pixel a note, over notes 40..80: its width by the
 * GUI scale, the black keys marked over the whole bar, the handles framed,
 * and a redraw of part of it painting that part alone. */
TEST_F (PianoRollTest, TheNoteRangeBarMarksTheBlackKeysAndFramesItsHandles)
{
	Gtk::Adjustment adj (40, -5, 200, 1, 10, 40);
	MidiScroomer bar (adj);
	EXPECT_EQ (0, adj.get_lower ());
	EXPECT_EQ (127, adj.get_upper ());

	UIConfiguration& ui = UIConfiguration::instance ();
	int32_t const scale = ui.get_font_scale ();
	struct {
		int32_t font_scale;
		int width;
	} const widths[] = { { 102400, 12 }, { 153600, 18 }, { 81920, 12 } };
	for (auto const& c : widths) {
		ui.set_font_scale (c.font_scale);
		bar.queue_resize ();
		EXPECT_EQ (c.width, bar.size_request ().width) << c.font_scale;
	}
	ui.set_font_scale (scale);

	Gtk::Window win (Gtk::WINDOW_POPUP);
	win.add (bar);
	bar.set_size_request (12, 127);
	win.move (0, 0);
	win.show_all ();
	ASSERT_TRUE (run_until ([&] { return bar.get_mapped () && bar.get_height () == 127; }));
	GdkRectangle handle = { 0, 0, 12, 0 };
	bar.set_comp_rect (handle, SorrelWidgets::Scroomer::Handle1);
	ASSERT_TRUE (handle.y <= 48 && handle.y + handle.height >= 55) << handle.y << " " << handle.height;

	Glib::RefPtr<Gdk::Window> w = bar.get_window ();
	auto shot = [&] () {
		for (int i = 0; i < 3; ++i) {
			run_pending ();
			w->process_updates (true);
		}
		gdk_flush ();
		return Gdk::Pixbuf::create (Glib::RefPtr<Gdk::Drawable>::cast_static (w), 0, 0, 12, 127);
	};
	bar.queue_draw ();
	Glib::RefPtr<Gdk::Pixbuf> const all = shot ();
	auto grey = [] (double g) { return (uint32_t) std::lrint (g * 255) * 0x010101u; };
	auto near = [] (uint32_t p, uint32_t q) {
		for (int s = 0; s < 24; s += 8) {
			if (std::abs ((int) ((p >> s) & 0xff) - (int) ((q >> s) & 0xff)) > 1) {
				return false;
			}
		}
		return true;
	};

	struct {
		int x, y;
		double grey;
		char const* what;
	} const points[] = {
		{ 2, 67, 0.77, "the slider at note 60, no mark" },
		{ 11, 65, 0.77, "the slider beyond the mark's length" },
		{ 2, 43, 0.33, "above the slider at note 84, no mark" },
		{ 5, 50, 0.0, "the upper handle at note 77, no mark" },
		{ 0, 51, 1.0, "the handle's frame on the left" },
		{ 11, 51, 1.0, "and on the right" },
		{ 5, handle.y, 1.0, "and at its top" },
	};
	for (auto const& p : points) {
		EXPECT_TRUE (near (pixel_at (all, p.x, p.y), grey (p.grey)))
			<< p.what << ": " << std::hex << pixel_at (all, p.x, p.y);
	}
	/* marks cover most of a row: note 85's above the slider on row 41,
	 * note 61's (0.1 above its line) on row 65, the handle's of note 75 on
	 * row 52 */
	EXPECT_LT ((int) (pixel_at (all, 2, 41) & 0xff), (int) (grey (0.33) & 0xff) - 10)
		<< std::hex << pixel_at (all, 2, 41);
	EXPECT_LT ((int) (pixel_at (all, 2, 65) & 0xff), 150) << std::hex << pixel_at (all, 2, 65);
	EXPECT_GT ((int) (pixel_at (all, 5, 52) & 0xff), 150) << std::hex << pixel_at (all, 5, 52);

	/* paint it over, then redraw a band inside the upper handle alone */
	{
		Cairo::RefPtr<Cairo::Context> cc = w->create_cairo_context ();
		cc->set_source_rgb (1, 0, 0);
		cc->paint ();
	}
	gdk_flush ();
	const int top = handle.y + 2, bottom = handle.y + 6;
	Gdk::Rectangle band (0, top, 12, bottom - top);
	w->invalidate_rect (band, false);
	Glib::RefPtr<Gdk::Pixbuf> const part = shot ();
	EXPECT_EQ (0, differing_pixels (all, part, PixelBox { 0, top, 12, bottom })) << "the band as in the whole";
	for (int y : { handle.y, top - 1, bottom, 67 }) {
		EXPECT_EQ (0xff0000u, pixel_at (part, 5, y)) << "row " << y << " left alone";
	}
	win.remove ();
}
