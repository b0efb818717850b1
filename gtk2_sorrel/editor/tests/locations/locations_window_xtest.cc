/* The locations window in a running program with a session: a marker or
 * range added, renamed, moved, locked and removed there changes the
 * engine's locations and the editor's ruler, and a change of the engine's
 * locations shows in the window's rows, each whole from the first time it
 * shows. */
#include <gtest/gtest.h>

#include <ctime>
#include <initializer_list>
#include <memory>
#include <string>

#include "guikit/action_manager.h"
#include "kiln/xml++.h"
#include "sorrel/location.h"
#include "sorrel/session.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_transport.h"

#include "editor/editor.h"
#include "editor/editor_locations.h"
#include "editor/editor_side_panel.h"
#include "editor/location_ui.h"
#include "editor/marker_display.h"
#include "lanes/marker.h"
#include "tests/app_fixture.h"
#include "tests/pixels.h"
#include "transport/audio_clock.h"

using SORREL::Location;

namespace {

class LocationsWindowTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	SORREL::Session* s = nullptr;
	LocationUIWindow* win = nullptr;

	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-locations-window-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		ASSERT_TRUE (ui->session ());
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
	}

	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		ASSERT_TRUE (ed && ui->session ());
		s = ui->session ();
		ActionManager::get_action ("Common", "show-editor")->activate ();
		run_pending ();
		s->locations ()->clear_markers ();
		s->locations ()->clear_ranges ();
		Glib::RefPtr<Gtk::ToggleAction> t =
			ActionManager::get_toggle_action ("Window", "toggle-locations", false);
		ASSERT_TRUE (t);
		if (!t->get_active ()) {
			t->set_active (true);
		}
		ASSERT_TRUE (run_until ([&] {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				if ((win = dynamic_cast<LocationUIWindow*> (w)) && win->get_mapped ()) {
					return true;
				}
			}
			return false;
		}));
	}

	Location* named (std::string const& name) const
	{
		for (Location* l : s->locations ()->list ()) {
			if (l->name () == name) {
				return l;
			}
		}
		return nullptr;
	}

	Location* only_marker () const
	{
		Location* found = nullptr;
		for (Location* l : s->locations ()->list ()) {
			if (l->is_mark ()) {
				EXPECT_FALSE (found) << "more than one marker";
				found = l;
			}
		}
		return found;
	}

	SorrelMarker* ruler_marker (Location* l) const
	{
		MarkerDisplay::LocationMarkers* lm = ed->markers ().find_location_markers (l);
		return lm ? lm->start : nullptr;
	}
};

} // namespace

/* From the window to the engine and the ruler: add, rename, move, lock,
 * remove a marker; the removal is one step of the session's undo. */
TEST_F (LocationsWindowTest, AMarkerEditedInTheWindowChangesTheLocationsAndTheRuler)
{
	s->transport ().request_locate (24000);
	ASSERT_TRUE (run_until ([&] { return s->transport ().audible_sample () == 24000; }, 10000));

	win->locations ().add_new_location ();
	ASSERT_TRUE (run_until ([&] { return only_marker () && win->locations ().row_of (only_marker ()); }));
	Location* l = only_marker ();
	EXPECT_EQ ("mark1", l->name ());
	EXPECT_EQ (24000, l->start ());
	ASSERT_TRUE (run_until ([&] { return ruler_marker (l); }));
	LocationEditRow* row = win->locations ().row_of (l);
	EXPECT_EQ ("mark1", row->name_entry ().get_text ());

	/* renamed */
	row->name_entry ().set_text ("verse");
	EXPECT_EQ ("verse", l->name ());
	EXPECT_TRUE (run_until ([&] { return ruler_marker (l) && ruler_marker (l)->name () == "verse"; }));

	/* moved by its clock */
	row->start_clock ().set (96000, true);
	row->start_clock ().ValueEdited ();
	EXPECT_EQ (96000, l->start ());
	EXPECT_TRUE (run_until ([&] { return ruler_marker (l) && ruler_marker (l)->position () == 96000; }));

	/* locked: the engine refuses a move, and the clock shows it stays */
	row->lock_button ().set_active (true);
	EXPECT_TRUE (l->locked ());
	row->start_clock ().set (12000, true);
	row->start_clock ().ValueEdited ();
	EXPECT_EQ (96000, l->start ());
	EXPECT_EQ (96000, row->start_clock ().current_time ());
	row->lock_button ().set_active (false);
	EXPECT_FALSE (l->locked ());
	row->glue_button ().set_active (true);
	EXPECT_EQ (SORREL::MusicTime, l->position_lock_style ());
	row->glue_button ().set_active (false);
	EXPECT_EQ (SORREL::AudioTime, l->position_lock_style ());

	/* removed, after the click, as one undoable step */
	row->remove_button ().clicked ();
	ASSERT_TRUE (run_until ([&] { return !named ("verse"); }));
	EXPECT_FALSE (ed->markers ().find_location_markers (l));
	EXPECT_FALSE (win->locations ().row_of (l));
	ActionManager::get_action ("Editor", "undo")->activate ();
	ASSERT_TRUE (run_until ([&] { return named ("verse") && win->locations ().row_of (named ("verse")); }));
	EXPECT_EQ (96000, named ("verse")->start ());
	EXPECT_TRUE (run_until ([&] { return ruler_marker (named ("verse")); }));
}

/* From the engine to the window: a location added, renamed, moved and
 * removed there shows in its row; ranges get their own rows with an end. */
TEST_F (LocationsWindowTest, TheEnginesLocationsShowInTheWindow)
{
	LocationUI& list = win->locations ();
	Location* mark = new Location (*s, 1000, 1000, "intro", Location::IsMark);
	Location* range = new Location (*s, 2000, 50000, "bridge", Location::IsRangeMarker);
	s->locations ()->add (mark);
	s->locations ()->add (range);
	ASSERT_TRUE (run_until ([&] { return list.row_of (mark) && list.row_of (range); }));
	EXPECT_EQ ("intro", list.row_of (mark)->name_entry ().get_text ());
	EXPECT_FALSE (list.row_of (mark)->end_clock ().get_visible ());
	EXPECT_TRUE (list.row_of (range)->end_clock ().get_visible ());
	EXPECT_EQ (50000, list.row_of (range)->end_clock ().current_time ());

	mark->set_name ("outro");
	mark->set (7000, 7000);
	range->set_end (60000);
	EXPECT_TRUE (run_until ([&] {
		return list.row_of (mark)->name_entry ().get_text () == "outro" &&
		       list.row_of (mark)->start_clock ().current_time () == 7000 &&
		       list.row_of (range)->end_clock ().current_time () == 60000;
	}));
	mark->lock ();
	EXPECT_TRUE (run_until ([&] { return list.row_of (mark)->lock_button ().get_active (); }));
	mark->unlock ();

	/* the range's end clock moves the range's end */
	list.row_of (range)->end_clock ().set (70000, true);
	list.row_of (range)->end_clock ().ValueEdited ();
	EXPECT_EQ (70000, range->end ());

	s->locations ()->remove (mark);
	EXPECT_TRUE (run_until ([&] { return !list.row_of (mark); }));
	EXPECT_TRUE (list.row_of (range));

	/* the loop range has its fixed row */
	Location* loop = new Location (*s, 0, 48000, "Loop", Location::IsAutoLoop);
	s->locations ()->add (loop);
	EXPECT_TRUE (run_until ([&] { return list.loop_row ().location () == loop; }));
	s->locations ()->remove (loop);
	EXPECT_TRUE (run_until ([&] { return !list.loop_row ().location (); }));
}

/* The editor's "Ranges & Marks" page has its own rows of the same
 * locations: an edit there shows in the window, and the other way. */
TEST_F (LocationsWindowTest, TheEditorsPageAndTheWindowEditTheSameLocations)
{
	ASSERT_TRUE (ed->side_panel ().locations_page ());
	LocationUI& page = ed->side_panel ().locations_page ()->list ();
	LocationUI& list = win->locations ();
	Location* mark = new Location (*s, 5000, 5000, "coda", Location::IsMark);
	s->locations ()->add (mark);
	ASSERT_TRUE (run_until ([&] { return page.row_of (mark) && list.row_of (mark); }));
	EXPECT_NE (page.row_of (mark), list.row_of (mark));

	page.row_of (mark)->name_entry ().set_text ("tail");
	EXPECT_TRUE (run_until ([&] { return list.row_of (mark)->name_entry ().get_text () == "tail"; }));
	list.row_of (mark)->name_entry ().set_text ("end");
	EXPECT_TRUE (run_until ([&] { return page.row_of (mark)->name_entry ().get_text () == "end"; }));

	page.row_of (mark)->remove_button ().clicked ();
	EXPECT_TRUE (run_until ([&] { return !page.row_of (mark) && !list.row_of (mark); }));
}

/* The window and the editor's page each keep one clock mode for all their
 * clocks: a mode picked on one clock spreads over its own list only, is
 * written into the list's own node and comes back from it; a damaged or
 * foreign node changes nothing. */
TEST_F (LocationsWindowTest, TheWindowAndThePageKeepClockModesOfTheirOwn)
{
	LocationUI& page = ed->side_panel ().locations_page ()->list ();
	LocationUI& list = win->locations ();
	Location* range = new Location (*s, 48000, 96000, "verse", Location::IsRangeMarker);
	s->locations ()->add (range);
	ASSERT_TRUE (run_until ([&] { return page.row_of (range) && list.row_of (range); }));

	AudioClock::Mode const page_mode = page.current_clock_mode ();
	AudioClock::Mode const other = page_mode == AudioClock::MinSec ? AudioClock::BBT : AudioClock::MinSec;
	list.row_of (range)->start_clock ().set_mode (other);
	EXPECT_EQ (other, list.row_of (range)->end_clock ().mode ()) << "the whole list follows";
	EXPECT_EQ (other, list.loop_row ().start_clock ().mode ());
	EXPECT_EQ (page_mode, page.row_of (range)->start_clock ().mode ()) << "the page keeps its own";

	std::unique_ptr<XMLNode> saved (&list.get_state ());
	EXPECT_EQ ("LocationUI", saved->name ());
	std::string text;
	EXPECT_TRUE (saved->get_property ("clock-mode", text));
	EXPECT_EQ (other == AudioClock::MinSec ? "MinSec" : "BBT", text);

	/* a new row takes the list's mode */
	Location* mark = new Location (*s, 1000, 1000, "cue", Location::IsMark);
	s->locations ()->add (mark);
	ASSERT_TRUE (run_until ([&] { return (bool) list.row_of (mark); }));
	EXPECT_EQ (other, list.row_of (mark)->start_clock ().mode ());

	list.row_of (range)->start_clock ().set_mode (AudioClock::Samples);
	EXPECT_EQ (0, list.set_state (*saved));
	EXPECT_EQ (other, list.row_of (range)->start_clock ().mode ());

	XMLNode damaged ("LocationUI");
	damaged.set_property ("clock-mode", "Sundial");
	XMLNode foreign ("EditorLocations");
	foreign.set_property ("clock-mode", "Samples");
	XMLNode bare ("LocationUI");
	for (XMLNode const* n : { &damaged, &foreign, &bare }) {
		EXPECT_EQ (-1, list.set_state (*n)) << n->name ();
		EXPECT_EQ (other, list.current_clock_mode ()) << n->name ();
	}
	/* the page reads only its own node */
	EXPECT_EQ (0, page.set_state (foreign));
	EXPECT_EQ (AudioClock::Samples, page.row_of (range)->start_clock ().mode ());
	EXPECT_EQ (other, list.current_clock_mode ());
	std::unique_ptr<XMLNode> page_state (&ed->side_panel ().locations_page ()->get_state ());
	EXPECT_EQ ("EditorLocations", page_state->name ());
}

/* A row's CD flag, CD details, length clock, playhead and lock buttons
 * write into its location; a CD marker is refused at the session start. */
TEST_F (LocationsWindowTest, ARowsCdDetailsLengthAndPlayheadButtonsEditItsLocation)
{
	LocationUI& list = win->locations ();
	SORREL::samplepos_t const origin = s->ranges ().current_start_sample ();
	Location* at_start = new Location (*s, origin, origin, "downbeat", Location::IsMark);
	Location* range = new Location (*s, origin + 48000, origin + 96000, "chorus", Location::IsRangeMarker);
	s->locations ()->add (at_start);
	s->locations ()->add (range);
	ASSERT_TRUE (run_until ([&] { return list.row_of (at_start) && list.row_of (range); }));
	LocationEditRow* mark_row = list.row_of (at_start);
	LocationEditRow* row = list.row_of (range);

	/* at the session start: no CD marker, the button is not offered and
	 * a tick is taken back */
	EXPECT_FALSE (mark_row->cd_button ().get_sensitive ());
	EXPECT_TRUE (row->cd_button ().get_sensitive ());
	mark_row->cd_button ().set_active (true);
	EXPECT_FALSE (mark_row->cd_button ().get_active ());
	EXPECT_FALSE (at_start->is_cd_marker ());
	at_start->set (origin + 100, origin + 100);
	EXPECT_TRUE (run_until ([&] { return mark_row->cd_button ().get_sensitive (); }));

	/* a CD range shows its details line, which writes the CD text */
	int relayouts = 0;
	row->relayout_requested.connect ([&] () { ++relayouts; });
	EXPECT_FALSE (row->cd_details ().get_parent ());
	row->cd_button ().set_active (true);
	EXPECT_TRUE (range->is_cd_marker ());
	EXPECT_TRUE (row->cd_details ().get_parent ());
	row->isrc_entry ().set_text ("GBAYE0000001X");
	EXPECT_EQ ("GBAYE0000001", range->cd_info["isrc"]) << "twelve characters at most";
	row->performer_entry ().set_text ("The Band");
	row->scms_button ().set_active (true);
	EXPECT_EQ ("The Band", range->cd_info["performer"]);
	EXPECT_EQ ("on", range->cd_info["scms"]);
	row->performer_entry ().set_text ("");
	EXPECT_FALSE (range->cd_info.count ("performer"));
	row->cd_button ().set_active (false);
	EXPECT_FALSE (range->is_cd_marker ());
	EXPECT_FALSE (row->cd_details ().get_parent ());
	EXPECT_EQ (1, relayouts);
	row->isrc_entry ().set_text ("");
	EXPECT_FALSE (range->cd_info.count ("isrc"));
	range->cd_info["isrc"] = "USRC17607839";
	row->cd_button ().set_active (true);
	EXPECT_EQ ("USRC17607839", std::string (row->isrc_entry ().get_text ()));

	/* the length clock moves the end */
	row->length_clock ().set (24000, true);
	row->length_clock ().ValueEdited ();
	EXPECT_EQ (origin + 72000, range->end ());

	/* the playhead's position into the start and the end; Goto goes back */
	s->transport ().request_locate (origin + 30000);
	ASSERT_TRUE (run_until ([&] { return s->transport ().audible_sample () == origin + 30000; }, 10000));
	row->start_from_playhead_button ().signal_clicked ();
	EXPECT_EQ (origin + 30000, range->start ());
	s->transport ().request_locate (origin + 120000);
	ASSERT_TRUE (run_until ([&] { return s->transport ().audible_sample () == origin + 120000; }, 10000));
	row->end_from_playhead_button ().signal_clicked ();
	EXPECT_EQ (origin + 120000, range->end ());
	ASSERT_TRUE (run_until ([&] { return row->start_clock ().current_time () == origin + 30000; }));
	row->start_locate_button ().signal_clicked ();
	EXPECT_TRUE (run_until ([&] { return s->transport ().audible_sample () == origin + 30000; }, 10000));

	/* locked: the clocks are not editable; Lock flips the location's lock */
	range->lock ();
	EXPECT_TRUE (run_until ([&] { return row->lock_button ().get_active (); }));
	EXPECT_FALSE (row->start_clock ().editable ());
	row->lock_button ().set_active (false);
	EXPECT_FALSE (range->locked ());
	EXPECT_TRUE (row->start_clock ().editable ());

	/* the fixed loop row has no remove button, even after showing all */
	Location* loop = new Location (*s, origin, origin + 48000, "Loop", Location::IsAutoLoop);
	s->locations ()->add (loop);
	ASSERT_TRUE (run_until ([&] { return list.loop_row ().location () == loop; }));
	list.show_all ();
	EXPECT_FALSE (list.loop_row ().remove_button ().get_visible ());
	EXPECT_FALSE (list.loop_row ().cd_button ().get_parent ());
	s->locations ()->remove (loop);
}

/* The loop and punch rows show their whole range as soon as they get it,
 * though the window was already on the screen: the end and length clocks,
 * Hide, Lock and Glue, and the date the location was made; marker and
 * range rows show that date too. */
TEST_F (LocationsWindowTest, TheLoopAndPunchRowsAreWholeTheFirstTimeTheyShow)
{
	LocationUI& list = win->locations ();
	SORREL::samplepos_t const origin = s->ranges ().current_start_sample ();
	Location* loop = new Location (*s, origin, origin + 48000, "Loop", Location::IsAutoLoop);
	Location* punch = new Location (*s, origin + 96000, origin + 192000, "Punch", Location::IsAutoPunch);
	Location* mark = new Location (*s, origin + 1000, origin + 1000, "cue", Location::IsMark);
	s->locations ()->add (loop);
	s->locations ()->add (punch);
	s->locations ()->add (mark);
	ASSERT_TRUE (run_until ([&] {
		return list.loop_row ().location () == loop && list.punch_row ().location () == punch &&
		       list.row_of (mark);
	}));
	auto date_of = [] (Location const* l) {
		time_t const when = l->timestamp ();
		char buf[64];
		struct tm t;
		strftime (buf, sizeof buf, "%F %H:%M", localtime_r (&when, &t));
		return std::string (buf);
	};
	/* wide enough for a whole row */
	win->resize (1800, 700);
	ASSERT_TRUE (run_until ([&] { return win->get_allocation ().get_width () >= 1800; }));
	/* over the main window, so that its own pixels are on the screen */
	win->present ();
	run_pending ();
	for (LocationEditRow* row : { &list.loop_row (), &list.punch_row () }) {
		SCOPED_TRACE (row->location ()->name ());
		Glib::RefPtr<Gdk::Pixbuf> shot;
		for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> {
			     &row->end_clock (), &row->length_clock (), &row->hide_button (), &row->lock_button (),
			     &row->glue_button (), &row->date_label () }) {
			ASSERT_TRUE (run_until ([&] { return w->is_drawable (); })) << w->get_name ();
			PixelBox const b = grab_face (*w, shot);
			EXPECT_GT (colours_in (shot, b), 1u) << w->get_name () << " is drawn";
		}
		EXPECT_EQ (date_of (row->location ()), std::string (row->date_label ().get_text ()));
		EXPECT_EQ (row->location ()->length (), row->length_clock ().current_duration ());
	}
	EXPECT_EQ (date_of (mark), std::string (list.row_of (mark)->date_label ().get_text ()));
	EXPECT_TRUE (list.row_of (mark)->date_label ().is_drawable ());
	for (Location* l : { loop, punch }) {
		s->locations ()->remove (l);
	}
}
