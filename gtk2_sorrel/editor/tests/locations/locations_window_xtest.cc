/* The locations window in a running program with a session: a marker or
 * range added, renamed, moved, locked and removed there changes the
 * engine's locations and the editor's ruler, and a change of the engine's
 * locations shows in the window's rows. */
#include <gtest/gtest.h>

#include <string>

#include "guikit/action_manager.h"
#include "sorrel/location.h"
#include "sorrel/session.h"

#include "editor/editor.h"
#include "editor/editor_locations.h"
#include "editor/location_ui.h"
#include "lanes/marker.h"
#include "tests/app_fixture.h"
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
		Editor::LocationMarkers* lm = ed->find_location_markers (l);
		return lm ? lm->start : nullptr;
	}
};

} // namespace

/* From the window to the engine and the ruler: add, rename, move, lock,
 * remove a marker; the removal is one step of the session's undo. */
TEST_F (LocationsWindowTest, AMarkerEditedInTheWindowChangesTheLocationsAndTheRuler)
{
	s->request_locate (24000);
	ASSERT_TRUE (run_until ([&] { return s->audible_sample () == 24000; }, 10000));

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
	EXPECT_FALSE (ed->find_location_markers (l));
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
	ASSERT_TRUE (ed->locations_page ());
	LocationUI& page = ed->locations_page ()->list ();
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
