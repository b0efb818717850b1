/* Location, tempo and meter markers in a running program with a session:
 * marks and ranges added, renamed, moved, glued and removed through the
 * time bars' and the markers' own menus, each one undo step; which menu a
 * kind of location gets; labels sharing the room between neighbours; CD
 * markers following their bar; tempo and meter markers and curves
 * following the tempo map and edited through their menus and dialogs. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include <gtkmm/checkmenuitem.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>

#include "controls/prompter.h"
#include "guikit/action_manager.h"
#include "guikit/keyboard.h"
#include "sorrel/audio_track.h"
#include "sorrel/location.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/tempo.h"
#include "tableau/canvas.h"
#include "tableau/item.h"
#include "tableau/line.h"
#include "tableau/polygon.h"
#include "tableau/scroll_group.h"
#include "tableau/text.h"

#include "config/ui_configuration.h"
#include "editing_dialogs/ruler_dialog.h"
#include "editing_dialogs/tempo_dialog.h"
#include "editor/editor.h"
#include "editor/editor_cursor.h"
#include "editor/editor_history.h"
#include "editor/marker_display.h"
#include "editor/ops/marker_commands.h"
#include "editor/ops/rulers.h"
#include "editor/tempo_curve.h"
#include "editor/time_bars.h"
#include "editor/track_canvas.h"
#include "editor/visual_change_queue.h"
#include "lanes/marker.h"
#include "lanes/selection.h"
#include "lanes/time_selection.h"
#include "tests/app_fixture.h"
#include "tests/pointer.h"

using namespace Editing;
using SORREL::Location;
using SORREL::samplepos_t;

namespace {

// The suite starts one program on one session and runs its tests in it, so what a test leaves
// behind, such as a location, a mouse mode or an undo step, is there for the next one. That is why
// the tests tidy up at their end. Pixel numbers that name no other zoom rest on the view SetUp
// makes, 100 samples a pixel from sample 0: sample 48000 is at pixel 480.
class EditorMarkersTest : public AppFixture
{
protected:
	Editor* ed = nullptr;
	SORREL::Session* s = nullptr;

	static void SetUpTestSuite () { start_on_new_session ("/tmp/mz-markers-XXXXXX"); }

	static void TearDownTestSuite () { remove_home (); }

	// googletest skips the body of a test after a fatal failure in here, also after one inside
	// zoom_to, so the tests can use ed and s without checking them again.
	void SetUp ()
	{
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		s = ui->session ();
		ASSERT_TRUE (ed && s);
		ASSERT_TRUE (show_editor ());
		zoom_to (100, 0);
	}

	// Runs after a test that stopped early at an ASSERT too. A menu still popped up would keep its
	// grab on the pointer and the keys, and the next test's clicks would go to it.
	void TearDown ()
	{
		for (Gtk::Menu* m : { ed->markers ().last_marker_menu () }) {
			if (m) {
				m->popdown ();
			}
		}
		run_pending ();
	}

	// Takes the samples a pixel stands for and the sample at the left edge. The editor queues the
	// change instead of making it in the call, so this waits until nothing is pending; a position
	// read earlier could still be that of the old zoom.
	void zoom_to (int64_t spp, samplepos_t left)
	{
		ed->reposition_and_zoom (left, spp);
		ASSERT_TRUE (run_until ([this] { return ed->visual_changes ().pending ().pending == 0; }, 10000));
		run_pending ();
	}

	// Looks the bar up by its canvas group and returns a copy of its markers. A bar without an
	// entry gives an empty list, so callers can ask for size () or empty () before the first
	// marker exists; front () needs one of those checks first.
	std::list<SorrelMarker*> bar (ItemType t) const
	{
		auto const& bars = ed->markers ().marker_bars ();
		auto i = bars.find (ed->marker_bar_group (t));
		return i == bars.end () ? std::list<SorrelMarker*> () : i->second;
	}

	/* the marks of the marker bar, not the session range's markers */
	std::vector<SorrelMarker*> marks () const
	{
		std::vector<SorrelMarker*> v;
		for (SorrelMarker* m : bar (MarkerBarItem)) {
			if (m->type () == SorrelMarker::Mark) {
				v.push_back (m);
			}
		}
		return v;
	}

	// Gives the first location of that name, or null. Names need not be unique, so a test that
	// relies on this uses a name once at a time. It is also the way to get a location back after
	// an undo or redo, when an older pointer may no longer be the one in the list.
	Location* find (std::string const& name) const
	{
		for (Location* l : s->locations ()->list ()) {
			if (l->name () == name) {
				return l;
			}
		}
		return nullptr;
	}

	// Turns a menu into text that can be compared in one go: a separator becomes "-", a greyed
	// item gets " (off)" after its label, and an item without a label child gives an empty text.
	// The separator has to be tested first, because it is a menu item as well. The tick of a check
	// item does not show here.
	static std::vector<std::string> labels (Gtk::Menu* m)
	{
		std::vector<std::string> v;
		for (Gtk::Widget* w : m->get_children ()) {
			if (dynamic_cast<Gtk::SeparatorMenuItem*> (w)) {
				v.push_back ("-");
			} else if (Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w)) {
				Gtk::Label* l = dynamic_cast<Gtk::Label*> (i->get_child ());
				v.push_back (std::string (l ? l->get_text () : "") +
					     (i->get_sensitive () ? "" : " (off)"));
			}
		}
		return v;
	}

	// Picks the first item whose text is exactly the label. It has to return void, since
	// ASSERT_TRUE and FAIL return from the function they stand in; a missing item therefore fails
	// the test but lets the caller run on to its next line.
	static void activate (Gtk::Menu* m, std::string const& label)
	{
		ASSERT_TRUE (m);
		for (Gtk::Widget* w : m->get_children ()) {
			Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
			Gtk::Label* l = i ? dynamic_cast<Gtk::Label*> (i->get_child ()) : nullptr;
			if (l && l->get_text () == label) {
				// The menu is closed before the item acts, as with a real choice: the action may
				// open a modal dialog, which would otherwise have to compete with the menu's grab.
				// The pending events are run afterwards so that work queued by the action gets its
				// turn.
				m->popdown ();
				i->activate ();
				run_pending ();
				return;
			}
		}
		FAIL () << "no item " << label;
	}

	/* the menu a context click on the marker would open */
	Gtk::Menu* marker_menu (SorrelMarker* m)
	{
		Location* l;
		bool is_start;
		// A tempo or meter marker has no location, so the null result is what sends it to the
		// other menu. Location markers of both ends come through the first branch.
		l = ed->find_location_from_marker (m, is_start);
		if (l) {
			ed->markers ().marker_context_menu (nullptr, &m->the_item ());
		} else {
			ed->markers ().tempo_or_meter_marker_context_menu (nullptr, &m->the_item ());
		}
		return ed->markers ().last_marker_menu ();
	}

	/* the next modal dialog of that class gets filled in and answered */
	template <class D>
	static void answer (std::function<void (D&)> fill, int response = Gtk::RESPONSE_ACCEPT)
	{
		// Has to be called before the step that opens the dialog: a modal dialog runs a main loop
		// of its own and does not return until it is answered, so the answer must come from a
		// timer inside that loop. The timer looks every 20 ms and goes on until a visible dialog
		// of class D turns up, then stops. It holds a copy of fill, but what fill captures by
		// reference must live until then.
		Glib::signal_timeout ().connect (
			[fill, response] () {
				for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
					D* d = dynamic_cast<D*> (w);
					if (d && d->get_visible ()) {
						fill (*d);
						d->response (response);
						return false;
					}
				}
				return true;
			},
			20);
	}

	void locate (samplepos_t p)
	{
		// The transport is told to stop, so the position can be compared exactly; a rolling one
		// would run past p between two looks.
		s->transport ().request_locate (p, SORREL::MustStop, SORREL::TRS_UI);
		ASSERT_TRUE (run_until ([&] { return s->transport ().audible_sample () == p; }));
		/* the editor's playhead catches up on its own timer; a late catch-up
		 * would make the follower move a view the test has just set */
		ASSERT_TRUE (run_until ([&] { return ed->playhead_cursor ()->current_sample () == p; }));
	}

	// The display keeps tempo and meter markers in one list, and the cast sorts them out. Tests
	// take front () for the first tempo of the map and back () for the added one, and ask again
	// after an edit rather than keep a marker across it.
	std::vector<TempoMarker*> tempo_markers () const
	{
		std::vector<TempoMarker*> v;
		for (SorrelMarker* m : ed->markers ().metric_markers ()) {
			if (TempoMarker* t = dynamic_cast<TempoMarker*> (m)) {
				v.push_back (t);
			}
		}
		return v;
	}

	/* the real pointer to a canvas point of a time bar's middle */
	void pointer_to_bar (ItemType t, double x)
	{
		SorrelCanvas::Duple const at =
			ed->marker_bar_group (t)->item_to_window (SorrelCanvas::Duple (x, Editor::timebar_height / 2));
		pointer_at (*ed->track_canvas (), (int) at.x, (int) at.y);
		// The factor 100 ties this helper to the zoom of 100 samples a pixel with sample 0 at the
		// left: x = 300 waits for sample 30000, give or take one pixel. The wait also makes sure
		// that the editor has seen the motion before a click follows.
		ASSERT_TRUE (run_until ([&] {
			samplepos_t w;
			return ed->mouse_sample (w) && std::abs (w - (samplepos_t) (x * 100)) <= 100;
		}));
		run_pending ();
	}

	std::vector<MeterMarker*> meter_markers () const
	{
		std::vector<MeterMarker*> v;
		for (SorrelMarker* m : ed->markers ().metric_markers ()) {
			if (MeterMarker* t = dynamic_cast<MeterMarker*> (m)) {
				v.push_back (t);
			}
		}
		return v;
	}
};

} // namespace

// The steps build on one another: the same mark is made, renamed, moved, glued, locked and
// removed, and the undo calls count back over exactly the steps before them. A new step put in
// between changes what the later undo calls reach.
TEST_F (EditorMarkersTest, MarksAndRangesThroughTheirMenusEachOneUndoStep)
{
	/* a new mark from the marker bar's menu: shown, selected, undoable */
	popup_ruler_menu (*ed, 48000, MarkerBarItem);
	EXPECT_EQ ((std::vector<std::string> { "New location marker", "Clear all locations", "Unhide locations" }),
		   labels (ed->markers ().last_marker_menu ()));
	activate (ed->markers ().last_marker_menu (), "New location marker");
	Location* mark = find ("mark1");
	ASSERT_TRUE (mark);
	// Compares the whole set of flags, so a mark that came out hidden or as a CD marker as well
	// would fail here.
	EXPECT_EQ (Location::IsMark, mark->flags ());
	EXPECT_EQ (48000, mark->start ());
	ASSERT_TRUE (run_until ([&] { return bar (MarkerBarItem).size () == 1; }));
	SorrelMarker* m = bar (MarkerBarItem).front ();
	EXPECT_EQ (SorrelMarker::Mark, m->type ());
	EXPECT_EQ ("mark1", m->name ());
	EXPECT_TRUE (m->shown ());
	// 48000 samples at 100 a pixel make pixel 480. The marker's item begins 3 pixels to the left
	// of its position, and the drag test further down adds the same 3 back.
	EXPECT_EQ (480 - 3, m->pixel_x ()) << "the tip at the position";
	EXPECT_TRUE (ed->get_selection ().selected (m)) << "the new mark is selected";
	EXPECT_TRUE (m->selected ());

	s->undo ().undo (1);
	ASSERT_TRUE (run_until ([&] { return bar (MarkerBarItem).empty (); }));
	EXPECT_FALSE (find ("mark1"));
	s->undo ().redo (1);
	ASSERT_TRUE (run_until ([&] { return bar (MarkerBarItem).size () == 1; }));
	// The undo took the marker off the bar and the redo put one there again, so both the location
	// and the marker are looked up anew; the pointers from before the undo are not used any more.
	mark = find ("mark1");
	ASSERT_TRUE (mark);
	m = bar (MarkerBarItem).front ();

	/* rename through the mark menu's prompter */
	EXPECT_EQ ((std::vector<std::string> { "Locate to Here", "Play from Here", "Move Mark to Playhead", "-",
					       "Create Range to Next Marker", "Promote to Time Origin", "Hide",
					       "Rename...", "Lock", "Glue to Bars and Beats", "-", "Remove" }),
		   labels (marker_menu (m)));
	answer<SorrelWidgets::Prompter> ([] (SorrelWidgets::Prompter& p) { p.entry ().set_text ("verse"); });
	activate (marker_menu (m), "Rename...");
	EXPECT_EQ ("verse", mark->name ());
	ASSERT_TRUE (run_until ([&] { return m->name () == "verse"; }));
	// The text is typed in before Cancel is sent, so the check shows that the answer decides, and
	// not merely that an untouched entry was left alone.
	answer<SorrelWidgets::Prompter> ([] (SorrelWidgets::Prompter& p) { p.entry ().set_text ("never"); },
					 Gtk::RESPONSE_CANCEL);
	activate (marker_menu (m), "Rename...");
	EXPECT_EQ ("verse", mark->name ()) << "a cancelled rename changes nothing";

	/* move it to the playhead, and glue it to bars and beats */
	locate (144000);
	activate (marker_menu (m), "Move Mark to Playhead");
	EXPECT_EQ (144000, mark->start ());
	ASSERT_TRUE (run_until ([&] { return m->position () == 144000; }));
	activate (marker_menu (m), "Glue to Bars and Beats");
	EXPECT_EQ (SORREL::MusicTime, mark->position_lock_style ());
	ASSERT_TRUE (run_until ([&] { return m->name () == "\u266Bverse"; })) << "the music sign";
	// Two undo steps are taken back here, first the glue, then the rename. The move to the
	// playhead came between those two, yet the second undo is expected to bring back the old name:
	// the test counts no step for that move.
	s->undo ().undo (1);
	ASSERT_TRUE (run_until ([&] { return m->name () == "verse"; })) << "one undo step";
	EXPECT_EQ (SORREL::AudioTime, mark->position_lock_style ());
	s->undo ().undo (1);
	ASSERT_TRUE (run_until ([&] { return mark->name () == "mark1" && m->name () == "mark1"; }))
		<< "the rename undone";

	/* locked, it stays where it is */
	activate (marker_menu (m), "Lock");
	EXPECT_TRUE (mark->locked ());
	// 240000 is a place where the mark has not been, so any other start shows that the lock held.
	// The menu item can still be chosen on a locked mark; it is the location that stays.
	locate (240000);
	activate (marker_menu (m), "Move Mark to Playhead");
	EXPECT_NE (240000, mark->start ());
	// The item is a toggle, so choosing it a second time unlocks the mark.
	activate (marker_menu (m), "Lock");
	EXPECT_FALSE (mark->locked ());

	/* a range from the range bar's menu: an eighth of the page */
	popup_ruler_menu (*ed, 200000, RangeMarkerBarItem);
	activate (ed->markers ().last_marker_menu (), "New range");
	Location* range = find ("range1");
	ASSERT_TRUE (range);
	EXPECT_EQ (Location::IsRangeMarker, range->flags ());
	// The new range starts where the menu was opened and is as long as the shown page divided by
	// eight. A page of 160000 samples, for example, gives 20000, and the range runs from 200000 to
	// 220000.
	EXPECT_EQ (200000 + ed->current_page_samples () / 8, range->end ());
	ASSERT_TRUE (run_until ([&] { return bar (RangeMarkerBarItem).size () == 2; }));
	EXPECT_EQ (SorrelMarker::RangeStart, bar (RangeMarkerBarItem).front ()->type ());
	EXPECT_EQ (SorrelMarker::RangeEnd, bar (RangeMarkerBarItem).back ()->type ());

	/* removal happens at idle, and is undone as one step */
	activate (marker_menu (m), "Remove");
	ASSERT_TRUE (run_until ([&] { return !find ("mark1"); }));
	EXPECT_TRUE (bar (MarkerBarItem).empty ());
	s->undo ().undo (1);
	ASSERT_TRUE (run_until ([&] { return find ("mark1") && bar (MarkerBarItem).size () == 1; }));

	/* a range from the mark to the next one, without an undo step */
	ed->mouse_add_new_marker (480000);
	ASSERT_TRUE (run_until ([&] { return bar (MarkerBarItem).size () == 2; }));
	// range1 starts at 200000, between the mark and the new one at 480000. It is taken out first
	// so that its start cannot be taken for the next marker, and the undo depth is read only after
	// that.
	s->locations ()->remove (range);
	run_pending ();
	uint32_t const depth = s->undo ().undo_depth ();
	activate (marker_menu (bar (MarkerBarItem).front ()), "Create Range to Next Marker");
	Location* to_next = find ("mark1-range");
	ASSERT_TRUE (to_next);
	// The mark's start is read from the location and not written as a number, since the moves and
	// undo calls above decide where it stands by now.
	EXPECT_EQ (find ("mark1")->start (), to_next->start ());
	EXPECT_EQ (480000, to_next->end ());
	EXPECT_EQ (depth, s->undo ().undo_depth ());

	clear_markers (*ed);
	clear_ranges (*ed);
	ASSERT_TRUE (run_until ([&] { return bar (MarkerBarItem).empty () && bar (RangeMarkerBarItem).empty (); }));
}

TEST_F (EditorMarkersTest, EachKindOfLocationGetsItsMenu)
{
	SORREL::Locations* ls = s->locations ();
	// The test makes the locations with new and hands them to the session's list; it does not
	// delete them, but takes them out with remove () and leaves the pointers alone afterwards.
	ls->add (new Location (*s, 1000, 2000, "r", Location::IsRangeMarker));
	ls->add (new Location (*s, 3000, 5000, "Loop", Location::IsAutoLoop));
	// A session range may already be there, and the list answers for a single one, so it is added
	// only when missing. It stays after the test, which is why the later ones count marks by type
	// or ask for at least one marker.
	if (!ls->session_range_location ()) {
		ls->add (new Location (*s, 0, 480000, "session", Location::IsSessionRange));
	}
	run_pending ();
	std::vector<std::string> const head = { "Play Range",
						"Locate to Marker",
						"Play from Marker",
						"Loop Range",
						"Set Marker from Playhead",
						"Set Range from Selection",
						"Zoom to Range",
						"-",
						"Glue to Bars and Beats",
						"-",
						"Export Range...",
						"-",
						"Promote to Time Origin" };
	std::vector<std::string> const tail = { "Separate Regions in Range", "Select All in Range", "Select Range" };
	// Puts the expected menu together from a common start of 13 entries, the part that depends on
	// the kind, and a common end of 3. A plain range has 4 in the middle, so 20 entries in all;
	// the loop has 2, so 18; the session range has none, so 16 and neither Hide, Rename nor
	// Remove.
	auto with = [&] (std::vector<std::string> middle) {
		std::vector<std::string> v = head;
		v.insert (v.end (), middle.begin (), middle.end ());
		v.insert (v.end (), tail.begin (), tail.end ());
		return v;
	};
	struct Case {
		Location* l;
		std::vector<std::string> menu;
	} const cases[] = {
		{ find ("r"), with ({ "Hide Range", "Rename Range...", "Remove Range", "-" }) },
		{ ls->auto_loop_location (), with ({ "Remove Range", "-" }) },
		{ ls->session_range_location (), with ({}) },
	};
	for (Case const& c : cases) {
		ASSERT_TRUE (c.l);
		// The flag picks the marker of the location: true for the start, false for the end. A
		// range has both, and both must offer the same menu.
		SorrelMarker* start = ed->find_marker_from_location_id (c.l->id (), true);
		SorrelMarker* end = ed->find_marker_from_location_id (c.l->id (), false);
		ASSERT_TRUE (start && end) << c.l->name ();
		EXPECT_EQ (c.menu, labels (marker_menu (start))) << c.l->name ();
		EXPECT_EQ (c.menu, labels (marker_menu (end))) << c.l->name () << ": the end's menu too";
	}
	SorrelMarker* session_start = ed->find_marker_from_location_id (ls->session_range_location ()->id (), true);
	EXPECT_EQ ("start", session_start->name ());
	EXPECT_EQ (SorrelMarker::SessionStart, session_start->type ());

	/* the range's end marker moves only the end; zoom to range leaves 5% each side */
	Location* r = find ("r");
	// 1500 lies inside the range from 1000 to 2000, so the end can move there without passing the
	// start.
	locate (1500);
	activate (marker_menu (ed->find_marker_from_location_id (r->id (), false)), "Set Marker from Playhead");
	EXPECT_EQ (1000, r->start ());
	EXPECT_EQ (1500, r->end ());
	r->set (100000, 200000);
	/* the playhead inside the range, so that following it keeps the view */
	locate (150000);
	activate (marker_menu (ed->find_marker_from_location_id (r->id (), true)), "Zoom to Range");
	// The range is 100000 samples long, so 5% is 5000 on each side: the view has to reach from
	// 95000 or before to 205000 or after. Inequalities leave room for a page that comes out larger
	// than asked. Nothing may be pending any more, or the old view could be looked at.
	EXPECT_TRUE (run_until ([this] {
		return ed->visual_changes ().pending ().pending == 0 && ed->leftmost_sample () <= 95000 &&
		       ed->leftmost_sample () + ed->current_page_samples () >= 205000;
	}));

	/* from the selection: the time selection first */
	ed->get_selection ().set (300000, 400000);
	activate (marker_menu (ed->find_marker_from_location_id (r->id (), true)), "Set Range from Selection");
	EXPECT_EQ (300000, r->start ());
	EXPECT_EQ (400000, r->end ());
	ed->get_selection ().clear_time ();
	activate (marker_menu (ed->find_marker_from_location_id (r->id (), true)), "Set Range from Selection");
	EXPECT_EQ (300000, r->start ()) << "nothing selected: nothing changes";
	r->set (100000, 200000);

	/* the loop rectangle shows while looping */
	activate (marker_menu (ed->find_marker_from_location_id (r->id (), true)), "Loop Range");
	EXPECT_EQ (100000, ls->auto_loop_location ()->start ());
	EXPECT_EQ (200000, ls->auto_loop_location ()->end ());
	SorrelCanvas::Rectangle const* rect = ed->canvas ().loop_rect ();
	ASSERT_TRUE (run_until ([&] { return rect->visible (); }));
	EXPECT_EQ (ed->sample_to_pixel (100000), rect->get ().x0);
	EXPECT_EQ (ed->sample_to_pixel (200000), rect->get ().x1);
	// At 200 samples a pixel the loop from 100000 to 200000 covers the pixels 500 to 1000. The
	// numbers are written out so that the check does not depend on the editor's own conversion, as
	// the one before does.
	zoom_to (200, 0);
	EXPECT_EQ (500, rect->get ().x0) << "it moves with the zoom";
	EXPECT_EQ (1000, rect->get ().x1);
	s->transport ().request_play_loop (false, true);
	ASSERT_TRUE (run_until ([&] { return !rect->visible (); })) << "and goes when looping ends";
	s->transport ().request_stop ();
	run_pending ();

	/* the punch rectangle follows the punch options */
	ed->set_punch_range (120000, 160000, "punch");
	s->config.set_punch_in (true);
	SorrelCanvas::Rectangle const* punch = ed->canvas ().punch_rect ();
	ASSERT_TRUE (run_until ([&] { return punch->visible (); }));
	EXPECT_EQ (600, punch->get ().x0);
	s->config.set_punch_out (true);
	EXPECT_TRUE (run_until ([&] { return punch->get ().x1 == 800; })) << punch->get ().x1;
	s->config.set_punch_in (false);
	s->config.set_punch_out (false);
	ASSERT_TRUE (run_until ([&] { return !punch->visible (); }));
	ls->remove (ls->auto_punch_location ());

	ls->remove (find ("r"));
	ls->remove (ls->auto_loop_location ());
	run_pending ();
	zoom_to (100, 0);
}

/* "Select Range" takes the range on the shown lanes when none is selected,
 * and leaves the object mode for the range mode. */
TEST_F (EditorMarkersTest, SelectRangeTakesTheRangeOnTheShownLanes)
{
	auto tl = s->routes ().new_audio_track (1, 2, nullptr, 1, "Ranged");
	ASSERT_EQ (1u, tl.size ());
	run_pending ();
	// The smart toggle is switched off and the object mode set, so that the range mode found after
	// "Select Range" must come from the menu item. The toggle's state is remembered, because it
	// outlives the test.
	Glib::RefPtr<Gtk::ToggleAction> smart =
		ActionManager::get_toggle_action ("MouseMode", "set-mouse-mode-object-range", false);
	ASSERT_TRUE (smart);
	bool const was_smart = smart->get_active ();
	smart->set_active (false);
	ed->set_mouse_mode (Editing::MouseObject, true);
	ed->get_selection ().clear_time ();
	ed->get_selection ().clear_tracks ();
	Location* r = new Location (*s, 100000, 200000, "picked", Location::IsRangeMarker);
	s->locations ()->add (r);
	run_pending ();

	activate (marker_menu (ed->find_marker_from_location_id (r->id (), true)), "Select Range");
	Selection& sel = ed->get_selection ();
	EXPECT_FALSE (sel.time.empty ());
	EXPECT_EQ (100000, sel.time.start ());
	EXPECT_EQ (ed->get_track_views ().size (), sel.tracks.size ()) << "every shown lane";
	// The comparison above would also hold for no lanes and no selected tracks, so this makes sure
	// there was something to select.
	EXPECT_FALSE (sel.tracks.empty ());
	EXPECT_EQ (Editing::MouseRange, ed->current_mouse_mode ());

	// The track selection is emptied before the route is removed, so that no selected lane is left
	// whose track has gone.
	sel.clear_time ();
	sel.clear_tracks ();
	ed->set_mouse_mode (Editing::MouseObject, true);
	smart->set_active (was_smart);
	s->locations ()->remove (r);
	s->routes ().remove_route (tl.front ());
	run_pending ();
}

TEST_F (EditorMarkersTest, LabelsShareTheRoomWithTheirNeighbours)
{
	SORREL::Locations* ls = s->locations ();
	// The room for a label is the distance to the neighbour less one marker height for the
	// marker's shape. Where both labels compete for the same gap, each gets half the distance
	// before H is taken off.
	double const H = SorrelMarker::marker_height;
	/* 100 pixels apart at 100 samples a pixel */
	ls->add (new Location (*s, 10000, 10000, "a", Location::IsMark));
	ls->add (new Location (*s, 20000, 20000, "b", Location::IsMark));
	ls->add (new Location (*s, 30000, 40000, "r", Location::IsRangeMarker));
	ls->add (new Location (*s, 50000, 50000, "cd", Location::Flags (Location::IsMark | Location::IsCDMarker)));
	run_pending ();
	ed->markers ().update_marker_labels ();
	SorrelMarker* a = ed->find_marker_from_location_id (find ("a")->id (), true);
	SorrelMarker* b = ed->find_marker_from_location_id (find ("b")->id (), true);
	SorrelMarker* re = ed->find_marker_from_location_id (find ("r")->id (), false);
	ASSERT_TRUE (a && b && re);
	// a is at pixel 100 and b at 200. The label of a may use the whole gap of 100, since that of b
	// stands on its own right side; the room on the left of b is reckoned from half the gap, 50.
	EXPECT_EQ (100 - H, a->right_label_room ()) << "both labels on the right";
	EXPECT_EQ (50 - H, b->left_label_room ());

	/* a range's start 100 pixels before its end: the labels meet halfway;
	 * an end followed by a start: they point away from each other */
	ls->add (new Location (*s, 50000, 60000, "q", Location::IsRangeMarker));
	run_pending ();
	SorrelMarker* rs = ed->find_marker_from_location_id (find ("r")->id (), true);
	SorrelMarker* qs = ed->find_marker_from_location_id (find ("q")->id (), true);
	// r runs from pixel 300 to 400 and q starts at 500. Between the two ends of r the labels face
	// each other and share the gap, 50 each; between the end of r and the start of q they do not
	// meet, so both sides may use the full 100.
	EXPECT_EQ (50 - H, rs->right_label_room ());
	EXPECT_EQ (50 - H, re->left_label_room ());
	EXPECT_EQ (100 - H, re->right_label_room ());
	EXPECT_EQ (100 - H, qs->left_label_room ());

	/* a move past a neighbour lays the bar out again */
	find ("a")->set (25000, 25000);
	run_pending ();
	EXPECT_EQ (25 - H, a->left_label_room ()) << "b is now before a";
	EXPECT_EQ (50 - H, b->right_label_room ());

	/* the CD mark sits in the CD bar while it shows, and goes back without it */
	SorrelMarker* cd = ed->find_marker_from_location_id (find ("cd")->id (), true);
	EXPECT_EQ (ed->marker_bar_group (CdMarkerBarItem), cd->parent ());
	ActionManager::get_toggle_action ("Rulers", "toggle-cd-marker-ruler")->set_active (false);
	run_pending ();
	EXPECT_EQ (ed->marker_bar_group (MarkerBarItem), cd->parent ());
	ActionManager::get_toggle_action ("Rulers", "toggle-cd-marker-ruler")->set_active (true);
	run_pending ();
	EXPECT_EQ (ed->marker_bar_group (CdMarkerBarItem), cd->parent ());

	/* hidden: its markers go from view, not from the bar */
	find ("a")->set_hidden (true, this);
	ASSERT_TRUE (run_until ([&] { return !a->shown (); }));
	EXPECT_FALSE (a->the_item ().visible ());
	unhide_markers (*ed);
	ASSERT_TRUE (run_until ([&] { return a->shown (); }));

	/* the marker lines reach down the canvas */
	ed->markers ().toggle_marker_lines ();
	ASSERT_TRUE (a->line ());
	EXPECT_TRUE (a->line ()->visible ());
	EXPECT_EQ (SorrelCanvas::COORD_MAX, a->line ()->p1 ().y);
	ed->markers ().toggle_marker_lines ();
	EXPECT_FALSE (a->line ()->visible ());

	/* selected: the shape in the entered colour, back after */
	uint32_t const base = a->polygon ().fill_color ();
	ed->get_selection ().set (a);
	run_pending ();
	EXPECT_NE (base, a->polygon ().fill_color ());
	ed->get_selection ().clear_markers ();
	run_pending ();
	EXPECT_EQ (base, a->polygon ().fill_color ());

	screenshot ("editor-markers");
	clear_markers (*ed);
	clear_ranges (*ed);
	run_pending ();
}

TEST_F (EditorMarkersTest, TempoAndMeterMarkersFollowTheMapAndItsEdits)
{
	SORREL::TempoMap& map = s->tempo_map ();
	ASSERT_TRUE (run_until ([&] { return tempo_markers ().size () == 1 && meter_markers ().size () == 1; }));
	ASSERT_EQ (1u, ed->markers ().tempo_curve_items ().size ());
	TempoCurve* curve = ed->markers ().tempo_curve_items ().front ();
	// The end is the largest 32-bit number, 2^32 - 1, and not the end of the session; a curve
	// followed by another ends at the next tempo instead, as checked below.
	EXPECT_EQ (4294967295LL, curve->end ()) << "the last curve runs on";
	// y grows downwards, so the lowest tempo lies at h and the highest at 0. points ()[0] is the
	// bottom corner of the shape and points ()[1] the first point of the curve itself: 120 is
	// halfway from 115 to 125, which gives h / 2.
	double const h = TempoCurve::curve_height ();
	EXPECT_DOUBLE_EQ (h / 2, curve->points ()[1].y) << "120 in the middle of 115..125";
	EXPECT_EQ ("4/4", meter_markers ().front ()->name ());
	double const M = SorrelMarker::marker_height - 0.5;
	EXPECT_DOUBLE_EQ (M / 2, tempo_markers ().front ()->polygon ().get ().front ().y) << "height ratio 0.5";

	/* the first tempo's menu: no continuing, no removal */
	EXPECT_EQ ((std::vector<std::string> { "-", "Edit...", "Remove (off)" }),
		   labels (marker_menu (tempo_markers ().front ())));
	EXPECT_EQ ((std::vector<std::string> { "Edit...", "Remove (off)" }),
		   labels (marker_menu (meter_markers ().front ())));

	/* a tempo from the tempo bar's menu at 4 s: a copy of the tempo there */
	popup_ruler_menu (*ed, 4 * 48000, TempoBarItem);
	activate (ed->markers ().last_marker_menu (), "New Tempo");
	// The map has the new tempo as soon as the menu item has run, so this is checked at once; the
	// markers and curves are rebuilt later and have to be waited for.
	ASSERT_EQ (2u, map.n_tempos ());
	ASSERT_TRUE (run_until (
		[&] { return tempo_markers ().size () == 2 && ed->markers ().tempo_curve_items ().size () == 2; }));
	EXPECT_EQ (4 * 48000, ed->markers ().tempo_curve_items ().front ()->end ());
	EXPECT_EQ (4 * 48000, tempo_markers ().back ()->position ());

	/* edited through its dialog */
	EXPECT_EQ ((std::vector<std::string> { "Continue", "-", "Lock to Audio", "-", "Edit...", "Remove" }),
		   labels (marker_menu (tempo_markers ().back ())));
	// The dialog belongs to the tempo at 4 s. Its own position depends on the tempo before it,
	// which stays at 120: a 4/4 bar then takes 2 s, so 4 s is the start of bar 3 before and after
	// the change to 90.
	answer<TempoDialog> ([] (TempoDialog& d) { d.start_bpm ().set_value (90); });
	activate (marker_menu (tempo_markers ().back ()), "Edit...");
	ASSERT_TRUE (run_until (
		[&] { return map.n_tempos () == 2 && map.tempos ().back ()->note_types_per_minute () == 90; }));
	ASSERT_TRUE (run_until ([&] { return tempo_markers ().size () == 2; }));
	EXPECT_EQ (4 * 48000, tempo_markers ().back ()->position ()) << "still at bar 3";
	EXPECT_EQ ("Ramp to Next", labels (marker_menu (tempo_markers ().front ()))[0]);

	/* ramp the first to the next, then back to constant: one step each */
	activate (marker_menu (tempo_markers ().front ()), "Ramp to Next");
	ASSERT_TRUE (run_until ([&] { return map.tempos ().front ()->end_note_types_per_minute () == 90; }));
	// A constant tempo is drawn with three points: the bottom corner, the start and the end. More
	// than three means that the curve was sampled along a ramp.
	ASSERT_TRUE (run_until ([&] { return ed->markers ().tempo_curve_items ().front ()->points ().size () > 3; }))
		<< "a ramped curve";
	s->undo ().undo (1);
	ASSERT_TRUE (run_until ([&] { return map.tempos ().front ()->end_note_types_per_minute () == 120; }));

	screenshot ("editor-tempo");

	// The steps so far were the new tempo, its edit and the ramp. The ramp is undone already, this
	// takes back the edit, and the new tempo itself stays, so the map still has two.
	s->undo ().undo (1);
	ASSERT_TRUE (run_until ([&] {
		return map.n_tempos () == 2 && map.tempos ().back ()->note_types_per_minute () == 120;
	})) << "the edit undone";

	/* continuing the previous tempo and locking to audio: one step each, undone */
	TempoMarker* second = tempo_markers ().back ();
	activate (marker_menu (second), "Continue");
	ASSERT_TRUE (run_until ([&] { return map.tempos ().back ()->clamped (); }));
	EXPECT_EQ ("Clamp Tempo", s->undo ().next_undo ());
	// The first entry names what a choice would do now, so it changes with the state: "Continue"
	// before, "Don't Continue" after. The lock entry, at index 2 after a separator, turns round in
	// the same way.
	EXPECT_EQ ("Don't Continue", labels (marker_menu (tempo_markers ().back ()))[0]);
	s->undo ().undo (1);
	ASSERT_TRUE (run_until ([&] { return !map.tempos ().back ()->clamped () && tempo_markers ().size () == 2; }));
	activate (marker_menu (tempo_markers ().back ()), "Lock to Audio");
	ASSERT_TRUE (run_until ([&] { return map.tempos ().back ()->position_lock_style () == SORREL::AudioTime; }));
	EXPECT_EQ ("change tempo lock style", s->undo ().next_undo ());
	ASSERT_TRUE (run_until ([&] { return tempo_markers ().size () == 2; }));
	EXPECT_EQ ("Lock to Music", labels (marker_menu (tempo_markers ().back ()))[2]);
	s->undo ().undo (1);
	ASSERT_TRUE (run_until ([&] { return map.tempos ().back ()->position_lock_style () == SORREL::MusicTime; }));

	/* removed at idle, the removal undone */
	activate (marker_menu (tempo_markers ().back ()), "Remove");
	ASSERT_TRUE (run_until ([&] { return map.n_tempos () == 1 && tempo_markers ().size () == 1; }));
	s->undo ().undo (1);
	ASSERT_TRUE (run_until ([&] { return map.n_tempos () == 2 && tempo_markers ().size () == 2; }));
	// Continuing, locking and removing were each undone above, so the step on top is again the one
	// that made the tempo. Taking it back leaves the first tempo alone, as the meter part below
	// needs it for bar 3 to fall at 4 s.
	s->undo ().undo (1);
	ASSERT_TRUE (run_until ([&] { return map.n_tempos () == 1 && tempo_markers ().size () == 1; }));

	/* a meter from the meter bar's dialog */
	answer<MeterDialog> ([] (MeterDialog& d) {
		d.bpb ().set_text ("3");
		d.bar ().set_text ("3");
	});
	popup_ruler_menu (*ed, 4 * 48000, MeterBarItem);
	activate (ed->markers ().last_marker_menu (), "New Meter");
	ASSERT_EQ (2u, map.n_meters ());
	ASSERT_TRUE (run_until ([&] { return meter_markers ().size () == 2; }));
	EXPECT_EQ ("3/4", meter_markers ().back ()->name ());
	EXPECT_EQ (4 * 48000, meter_markers ().back ()->position ()) << "bar 3 at 4 s";
	s->undo ().undo (1);
	ASSERT_TRUE (run_until ([&] { return meter_markers ().size () == 1; }));
}

/* Entering a meter or tempo marker shows the colour of the other lock
 * style, leaving it its own again; an edit click (Primary, button 3)
 * opens the marker's dialog. */
/* one curve drawn over spans of each kind, at one sample a pixel */
TEST_F (EditorMarkersTest, ATempoCurveSamplesItsRampAndShowsItsTextsOnlyWhereTheyFit)
{
	// A map of the test's own, so the session's tempo and its undo history stay untouched. Its
	// first section is changed to run from 120 to 140, where the added tempo takes over.
	SORREL::TempoMap map (48000);
	ASSERT_TRUE (map.add_tempo (16, 140, 4));
	map.change_initial_tempo (120, 4, 140);
	SORREL::TempoSection& ramp = *map.tempos ().front ();
	ASSERT_NE (0, ramp.c ());
	// With one sample a pixel the x of a point is also its distance in samples from the start of
	// the curve. The next test gets its 100 samples a pixel back from SetUp.
	ed->reset_zoom (1);
	run_pending ();

	// The curve is put into the same container as the session's own tempo curves, found as the
	// parent of the first one. It is a local object and goes at the end of the test, before the
	// container does.
	SorrelCanvas::Container& bar = *ed->markers ().tempo_curve_items ().front ()->the_item ().parent ();
	TempoCurve c (*ed, bar, 0x00ff00ff, ramp, 0, false);
	c.set_min_tempo (120);
	c.set_max_tempo (140);
	double const h = TempoCurve::curve_height ();
	auto xs = [&] {
		std::vector<double> v;
		for (SorrelCanvas::Duple const& p : c.points ()) {
			v.push_back (p.x);
		}
		return v;
	};

	c.set_position (0, 1000);
	// The span of 1000 is sampled in steps of a fifth, 200. The first x stands there twice, once
	// for the corner at the bottom and once for the curve's own first point.
	EXPECT_EQ ((std::vector<double> { 0, 0, 200, 400, 600, 800, 1000 }), xs ())
		<< "the bottom corner, then a fifth";
	EXPECT_DOUBLE_EQ (h, c.points ()[0].y);
	EXPECT_DOUBLE_EQ (h, c.points ()[1].y) << "120 is the minimum";
	// Starts at 2 because points 0 and 1 both lie at the bottom: the corner, and the start of the
	// ramp at the lowest tempo. From there on a higher tempo means a smaller y.
	for (size_t i = 2; i < c.points ().size (); ++i) {
		EXPECT_LT (c.points ()[i].y, c.points ()[i - 1].y) << "rising towards 140 at " << i;
		EXPECT_GE (c.points ()[i].y, 0);
	}
	EXPECT_TRUE (c.start_label ().visible ());
	EXPECT_EQ ("120.000/4", c.start_label ().text ());
	EXPECT_EQ ("140.000", c.end_label ().text ());
	EXPECT_DOUBLE_EQ (1000 - c.end_label ().width () - 10, c.end_label ().position ().x);

	// The span is 3 samples, and a fifth of that is less than one, so the step is held at one
	// sample: 0, 1, 2, 3 after the corner.
	c.set_position (100, 103);
	EXPECT_EQ ((std::vector<double> { 0, 0, 1, 2, 3 }), xs ()) << "a short span steps a sample at a time";
	EXPECT_FALSE (c.start_label ().visible ()) << "too narrow for the texts";
	EXPECT_FALSE (c.end_label ().visible ());

	c.set_position (500, 500);
	EXPECT_EQ ((std::vector<double> { 0, 0, 1 }), xs ()) << "no span: a flat piece a pixel wide";
	// The points are relative to the curve's item, so they begin at 0 although the curve is at
	// 500; the item's position carries the rest.
	EXPECT_DOUBLE_EQ (500, c.the_item ().position ().x);
}

TEST_F (EditorMarkersTest, MetricMarkersAnswerTheEnteringPointerAndTheEditClick)
{
	ASSERT_TRUE (run_until ([&] { return tempo_markers ().size () == 1 && meter_markers ().size () == 1; }));
	UIConfiguration& ui_config = UIConfiguration::instance ();
	struct Kind {
		SorrelMarker* marker;
		// Tells whether the marker is locked to music at the moment. At rest it then has the
		// "music" colour and shows the plain one while the pointer is on it; locked to audio it is
		// the other way round.
		bool music;
		char const* name;
	} const kinds[] = {
		{ meter_markers ().front (),
		  meter_markers ().front ()->meter ().position_lock_style () == SORREL::MusicTime, "meter marker" },
		{ tempo_markers ().front (),
		  tempo_markers ().front ()->tempo ().position_lock_style () == SORREL::MusicTime, "tempo marker" },
	};
	for (Kind const& k : kinds) {
		SCOPED_TRACE (k.name);
		std::string const plain = k.name;
		std::string const music = plain + " music";
		// The event is zeroed and given no more than its type, then sent straight to the item's
		// signal, so the real pointer plays no part and can be anywhere.
		GdkEvent e {};
		e.type = GDK_ENTER_NOTIFY;
		k.marker->the_item ().Event (&e);
		EXPECT_EQ (ui_config.color (k.music ? plain : music), k.marker->polygon ().fill_color ());
		e.type = GDK_LEAVE_NOTIFY;
		k.marker->the_item ().Event (&e);
		EXPECT_EQ (ui_config.color (k.music ? music : plain), k.marker->polygon ().fill_color ());
	}

	// The answer is set up before the click, because the click opens a modal dialog and does not
	// come back until that is closed. The undo below takes the first tempo back to 120 for the
	// tests that reckon with it.
	answer<TempoDialog> ([] (TempoDialog& d) { d.start_bpm ().set_value (100); });
	GdkEvent e {};
	e.type = GDK_BUTTON_RELEASE;
	e.button.button = 3;
	e.button.state = Guikit::Keyboard::PrimaryModifier;
	tempo_markers ().front ()->the_item ().Event (&e);
	SORREL::TempoMap& map = s->tempo_map ();
	ASSERT_TRUE (run_until ([&] { return map.tempos ().front ()->note_types_per_minute () == 100; }));
	s->undo ().undo (1);
	ASSERT_TRUE (run_until ([&] { return map.tempos ().front ()->note_types_per_minute () == 120; }));
}

/* A context click on the ruler labels presents the ruler dialog, whose
 * buttons and the bars' toggles follow each other. */
TEST_F (EditorMarkersTest, RulerDialogTogglesTheBars)
{
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_RELEASE;
	ev.button = 3;
	EXPECT_TRUE (ruler_label_button_release (*ed, &ev));
	ASSERT_TRUE (ed->time_bars ().dialog ());
	ASSERT_TRUE (run_until ([this] { return ed->time_bars ().dialog ()->get_visible (); }));
	Gtk::CheckButton& timecode = ed->time_bars ().dialog ()->button ("timecode-ruler");
	EXPECT_EQ ("Timecode", timecode.get_label ());
	ASSERT_TRUE (timecode.get_active ());
	// The lanes begin below the time bars, so the y of their scroll group tells how many bars are
	// shown. Hiding one moves it up by one bar height.
	double const lanes_at = ed->get_hvscroll_group ()->position ().y;

	timecode.set_active (false);
	run_pending ();
	EXPECT_FALSE (ed->time_bars ().ruler (TimecodeRulerItem)->visible ());
	EXPECT_EQ (lanes_at - Editor::timebar_height, ed->get_hvscroll_group ()->position ().y) << "the lanes move up";

	ActionManager::get_toggle_action ("Rulers", "toggle-timecode-ruler")->set_active (true);
	run_pending ();
	EXPECT_TRUE (timecode.get_active ()) << "the button follows the action";
	EXPECT_TRUE (ed->time_bars ().ruler (TimecodeRulerItem)->visible ());

	/* without the marker bar its markers go from view with it */
	ed->mouse_add_new_marker (1000);
	// The session range has its markers on this bar too, so there can be more than the one just
	// added.
	ASSERT_TRUE (run_until ([&] { return bar (MarkerBarItem).size () >= 1; }));
	ed->time_bars ().dialog ()->button ("marker-ruler").set_active (false);
	run_pending ();
	EXPECT_FALSE (ed->marker_bar_group (MarkerBarItem)->visible ());
	ed->time_bars ().dialog ()->button ("marker-ruler").set_active (true);
	run_pending ();
	EXPECT_TRUE (ed->marker_bar_group (MarkerBarItem)->visible ());
	ed->time_bars ().dialog ()->hide ();
	clear_markers (*ed);
	run_pending ();

	/* the video bar: its height in time bars from its menu, 2 to 8 only */
	ActionManager::get_toggle_action ("Rulers", "toggle-video-ruler")->set_active (true);
	run_pending ();
	double const with_video = ed->get_hvscroll_group ()->position ().y;
	popup_ruler_menu (*ed, 0, VideoBarItem);
	EXPECT_EQ ((std::vector<std::string> { "Large", "Normal", "Small", "-", "Lock", "-", "Video Monitor (off)" }),
		   labels (ed->markers ().last_marker_menu ()));
	activate (ed->markers ().last_marker_menu (), "Large");
	// The bar is 4 time bars high before, "Normal", and 6 after "Large", which moves the lanes
	// down by the difference of 2.
	EXPECT_EQ (6, ed->get_videotl_bar_height ());
	EXPECT_EQ (with_video + 2 * Editor::timebar_height, ed->get_hvscroll_group ()->position ().y)
		<< "the lanes move down by two time bars";
	// 1 and 9 lie just outside the range from 2 to 8, so they check both limits; the height has to
	// stay at 6 and not be cut to the nearest allowed one.
	for (int refused : { 1, 9 }) {
		ed->set_video_timeline_height (refused);
		EXPECT_EQ (6, ed->get_videotl_bar_height ()) << refused;
	}
	popup_ruler_menu (*ed, 0, VideoBarItem);
	std::vector<Gtk::Widget*> const items = ed->markers ().last_marker_menu ()->get_children ();
	EXPECT_TRUE (dynamic_cast<Gtk::CheckMenuItem*> (items[0])->get_active ()) << "Large is the current height";
	EXPECT_FALSE (dynamic_cast<Gtk::CheckMenuItem*> (items[1])->get_active ());
	activate (ed->markers ().last_marker_menu (), "Lock");
	EXPECT_TRUE (ed->is_video_timeline_locked ());
	// The menu is opened again for the second choice, since activate () closed it. "Lock" is a
	// toggle, so the same item takes the lock off.
	popup_ruler_menu (*ed, 0, VideoBarItem);
	activate (ed->markers ().last_marker_menu (), "Lock");
	EXPECT_FALSE (ed->is_video_timeline_locked ());
	ed->set_video_timeline_height (4);
	ActionManager::get_toggle_action ("Rulers", "toggle-video-ruler")->set_active (false);
	run_pending ();
}

/* With a ruler height that is not whole, the video ruler's label takes the
 * whole pixels of each ruler, the lane the exact product. */
TEST_F (EditorMarkersTest, VideoBarLabelCountsWholeRulerPixels)
{
	Gtk::Label* label = nullptr;
	// Searches the widget tree for the label by its text. The lambda is kept in a std::function so
	// that it can call itself, and the search ends as soon as the label is set. GTK hands out new
	// lists of children and windows: the lists are freed here, the widgets in them are not the
	// test's to free.
	std::function<void (GtkWidget*)> find = [&] (GtkWidget* w) {
		if (GTK_IS_LABEL (w) && std::string (gtk_label_get_text (GTK_LABEL (w))) == "Video Timeline") {
			label = Glib::wrap (GTK_LABEL (w));
		} else if (GTK_IS_CONTAINER (w)) {
			GList* kids = gtk_container_get_children (GTK_CONTAINER (w));
			for (GList* k = kids; k && !label; k = k->next) {
				find (GTK_WIDGET (k->data));
			}
			g_list_free (kids);
		}
	};
	GList* tops = gtk_window_list_toplevels ();
	for (GList* t = tops; t && !label; t = t->next) {
		find (GTK_WIDGET (t->data));
	}
	g_list_free (tops);
	ASSERT_TRUE (label);

	double const saved = Editor::timebar_height;
	int const height = ed->get_videotl_bar_height ();
	// The height is static and shared by the whole editor, so it must be put back. Until then the
	// test uses EXPECT alone: an ASSERT would return and leave 15.5 to the tests that follow.
	Editor::timebar_height = 15.5;
	// Whatever the height was, one of these two calls changes it, so the label is laid out anew
	// with 15.5. Starting from 4 it goes to 5 and back; from any other height the first call is
	// already the change.
	ed->set_video_timeline_height (height == 4 ? 5 : 4);
	ed->set_video_timeline_height (4);
	int w, h;
	label->get_size_request (w, h);
	EXPECT_EQ (60, h) << "4 x 15, not 4 x 15.5";
	// In GTK a width request of -1 means that none is set, so the label's width is left to the
	// layout.
	EXPECT_EQ (-1, w);
	// The bar height is restored first, so that the two calls after it lay the label out with the
	// proper value. The bar is at 4 by now, so going to 5 is a change even if the saved height is
	// 4.
	Editor::timebar_height = saved;
	ed->set_video_timeline_height (5);
	ed->set_video_timeline_height (height);
	run_pending ();
}

/* The global mark actions at the playhead, each one undo step: the new mark
 * selected; toggling removes a mark there, else adds one. */
TEST_F (EditorMarkersTest, MarkActionsAtThePlayheadAreUndoable)
{
	locate (96000);
	uint32_t const depth = s->undo ().undo_depth ();
	ActionManager::get_action ("Common", "add-location-from-playhead")->activate ();
	ASSERT_TRUE (run_until ([&] { return marks ().size () == 1; }));
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
	EXPECT_EQ ("add marker", s->undo ().next_undo ());
	SorrelMarker* m = marks ().front ();
	EXPECT_EQ (96000, m->position ());
	EXPECT_TRUE (ed->get_selection ().selected (m));

	ActionManager::get_action ("Common", "toggle-location-at-playhead")->activate ();
	ASSERT_TRUE (run_until ([&] { return marks ().empty (); }));
	EXPECT_EQ ("remove marker", s->undo ().next_undo ());
	s->undo ().undo (1);
	ASSERT_TRUE (run_until ([&] { return marks ().size () == 1; }));
	s->undo ().undo (1);
	ASSERT_TRUE (run_until ([&] { return marks ().empty (); }));
	// After both steps were undone, one redo brings back the adding of the mark and not its
	// removal, so a mark is at 96000 for the part below.
	s->undo ().redo (1);
	ASSERT_TRUE (run_until ([&] { return marks ().size () == 1; }));

	/* the numbered marks count the shown marks only, in position order */
	SORREL::Locations* ls = s->locations ();
	// The shown marks are now at 20000 and 96000, with a hidden one at 48000 between them. If that
	// one counted, "goto-mark-2" would go to 48000.
	ls->add (new Location (*s, 48000, 48000, "hidden", Location::Flags (Location::IsMark | Location::IsHidden)));
	ls->add (new Location (*s, 20000, 20000, "first", Location::IsMark));
	run_pending ();
	ActionManager::get_action ("Editor", "goto-mark-2")->activate ();
	ASSERT_TRUE (run_until ([&] { return s->transport ().audible_sample () == 96000; }));
	ActionManager::get_action ("Editor", "goto-mark-1")->activate ();
	ASSERT_TRUE (run_until ([&] { return s->transport ().audible_sample () == 20000; }));

	/* the marker lines through the lanes, and back */
	ActionManager::get_toggle_action ("Editor", "show-marker-lines")->set_active (true);
	run_pending ();
	ASSERT_TRUE (marks ().front ()->line ());
	EXPECT_TRUE (marks ().front ()->line ()->visible ());
	ActionManager::get_toggle_action ("Editor", "show-marker-lines")->set_active (false);
	run_pending ();
	EXPECT_FALSE (marks ().front ()->line ()->visible ());

	/* a menu that outlives its marker does nothing */
	Gtk::Menu* menu = marker_menu (marks ().front ());
	Location* gone = find ("first");
	s->locations ()->remove (gone);
	run_pending ();
	activate (menu, "Hide");
	activate (menu, "Remove");
	run_pending ();

	uint32_t const before = s->undo ().undo_depth ();
	locate (1);
	ActionManager::get_action ("Common", "remove-location-from-playhead")->activate ();
	run_pending ();
	EXPECT_EQ (before, s->undo ().undo_depth ()) << "no mark there: no step";
	clear_markers (*ed);
	run_pending ();
}

/* The time bars with the real pointer: a click on the marker bar adds a
 * mark there, a context click on a bar opens that bar's menu. */
TEST_F (EditorMarkersTest, TheTimeBarsAnswerTheRealPointer)
{
	pointer_to_bar (MarkerBarItem, 300);
	samplepos_t where;
	// The sample under the pointer is read before the click and compared exactly afterwards.
	// Reckoning it from pixel 300 would be exact only to a pixel.
	ASSERT_TRUE (ed->mouse_sample (where));
	xdo_step ("click 1");
	ASSERT_TRUE (run_until ([&] { return marks ().size () == 1; })) << "a click on the bar adds a mark";
	EXPECT_EQ (where, marks ().front ()->position ());
	screenshot ("marker-bar-click");
	s->undo ().undo (1);
	ASSERT_TRUE (run_until ([&] { return marks ().empty (); })) << "as one undo step";

	struct {
		ItemType bar;
		std::string first;
	} const menus[] = {
		{ MarkerBarItem, "New location marker" },
		{ RangeMarkerBarItem, "New range" },
		{ CdMarkerBarItem, "New CD track marker" },
		{ TransportMarkerBarItem, "New Loop range" },
		{ TempoBarItem, "New Tempo" },
		{ MeterBarItem, "New Meter" },
	};
	for (auto const& m : menus) {
		SCOPED_TRACE (m.first);
		pointer_to_bar (m.bar, 400);
		xdo_step ("click 3");
		// last_marker_menu () may still give the menu of the bar before, so being mapped is not
		// enough: the first label has to be that of this bar's menu.
		ASSERT_TRUE (run_until ([&] {
			Gtk::Menu* menu = ed->markers ().last_marker_menu ();
			return menu && menu->get_mapped () && !labels (menu).empty () && labels (menu)[0] == m.first;
		}));
		if (m.bar == RangeMarkerBarItem) {
			screenshot ("range-bar-menu");
		}
		xdo_step ("key Escape");
		// The menu must be gone before the next turn, since its grab would keep the pointer's
		// motion from the canvas and pointer_to_bar would wait in vain.
		ASSERT_TRUE (run_until ([&] { return !ed->markers ().last_marker_menu ()->get_mapped (); }));
	}

	/* the range bar's menu adds its range where the pointer was */
	pointer_to_bar (RangeMarkerBarItem, 500);
	ASSERT_TRUE (ed->mouse_sample (where));
	xdo_step ("click 3");
	ASSERT_TRUE (run_until ([&] { return ed->markers ().last_marker_menu ()->get_mapped (); }));
	activate (ed->markers ().last_marker_menu (), "New range");
	ASSERT_TRUE (find ("range1"));
	EXPECT_EQ (where, find ("range1")->start ());
	clear_ranges (*ed);
	run_pending ();
}

TEST_F (EditorMarkersTest, AMarkerClickSelectsItAndADragMovesItAsOneStep)
{
	// Snapping would pull the dragged mark to a grid line and away from the pointer. The mode is
	// the editor's own and outlives the test, so it is put back at the end.
	Editing::SnapMode const snap = ed->snap_mode ();
	ed->set_snap_mode (Editing::SnapOff);
	locate (0);
	Location* l = new Location (*s, 30000, 30000, "dragged", Location::IsMark);
	s->locations ()->add (l);
	run_pending ();
	ASSERT_EQ (1u, marks ().size ());
	SorrelMarker* m = marks ().front ();
	ed->get_selection ().clear_markers ();
	uint32_t const depth = s->undo ().undo_depth ();

	int x, y;
	ASSERT_TRUE (centre_of (m->the_item (), x, y));
	ASSERT_TRUE (click_at (x, y));
	EXPECT_TRUE (run_until ([&] { return ed->get_selection ().selected (m); })) << "a click selects the marker";
	EXPECT_EQ (30000, l->start ()) << "and leaves it where it is";
	EXPECT_EQ (depth, s->undo ().undo_depth ());

	/* 100 pixels at 100 samples a pixel */
	ASSERT_TRUE (drag_between (x, y, x + 100, y));
	// 100 pixels at 100 samples each move the mark by 10000, from 30000 to 40000. One pixel, 100
	// samples, is allowed for the rounding of the pointer.
	EXPECT_TRUE (run_until ([&] { return std::abs (l->start () - 40000) <= 100; }))
		<< "a drag moves it with the pointer: " << l->start ();
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ()) << "as one step";
	EXPECT_NEAR (ed->sample_to_pixel (l->start ()), m->the_item ().position ().x + 3.0, 1.0)
		<< "the marker shows where its location is";
	s->undo ().undo (1);
	EXPECT_TRUE (run_until ([&] { return l->start () == 30000; })) << "undone in one";

	s->locations ()->remove (l);
	run_pending ();
	ed->set_snap_mode (snap);
}

/* Clicks on marks with the real pointer: the clicked mark ends up selected
 * alone, and the selection history gets a step only when that changed
 * the selection; a double click renames and steps nothing. */
TEST_F (EditorMarkersTest, AMarkClickStepsTheSelectionHistoryOnlyWhenItChangesIt)
{
	locate (0);
	Location* la = new Location (*s, 20000, 20000, "first", Location::IsMark);
	Location* lb = new Location (*s, 40000, 40000, "second", Location::IsMark);
	s->locations ()->add (la);
	s->locations ()->add (lb);
	run_pending ();
	ASSERT_TRUE (ed->markers ().find_location_markers (la) && ed->markers ().find_location_markers (lb));
	SorrelMarker* a = ed->markers ().find_location_markers (la)->start;
	SorrelMarker* b = ed->markers ().find_location_markers (lb)->start;
	Selection& sel = ed->get_selection ();
	auto press_on = [&] (SorrelMarker* m, std::string const& how) {
		int x, y;
		ASSERT_TRUE (centre_of (m->the_item (), x, y));
		ASSERT_TRUE (move_pointer (x, y));
		xdo_step (how);
		// A press on a marker starts a drag even if the pointer does not move, so a plain click is
		// over only when that drag has ended. The selection is settled after that.
		ASSERT_TRUE (run_until ([&] { return !ed->drag_active (); }));
		run_pending ();
	};

	/* a mark between them, which only an extending click takes */
	Location* lm = new Location (*s, 30000, 30000, "between", Location::IsMark);
	s->locations ()->add (lm);
	run_pending ();
	ASSERT_TRUE (ed->markers ().find_location_markers (lm));
	SorrelMarker* m = ed->markers ().find_location_markers (lm)->start;
	// The modifier goes down and up again within one step, so it cannot stay held for the next
	// case.
	std::string const toggle = "keydown ctrl click 1 keyup ctrl";
	std::string const extend = "keydown shift click 1 keyup shift";

	struct {
		char const* what;
		std::list<SorrelMarker*> before;
		SorrelMarker* on;
		std::string how;
		std::set<SorrelMarker*> after;
		size_t steps;
	} const cases[] = {
		{ "one of two selected", { a, b }, a, "click 1", { a }, 1 },
		{ "an unselected one", { a }, b, "click 1", { b }, 1 },
		{ "the only selected one", { a }, a, "click 1", { a }, 0 },
		{ "a toggle takes a selected one out", { a, b }, a, toggle, { b }, 1 },
		{ "a toggle adds an unselected one", { a }, b, toggle, { a, b }, 1 },
		{ "an extending click takes the marks between", { a }, b, extend, { a, m, b }, 1 },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		sel.clear_markers ();
		sel.add (c.before);
		run_pending ();
		// Read after the starting selection is made and its events have run, so that steps made by
		// setting up the case do not count towards it.
		size_t const history = ed->edit_history ().selection_op_history_length ();
		ASSERT_NO_FATAL_FAILURE (press_on (c.on, c.how));
		// Compared as sets, because the order in which the markers were selected does not matter.
		EXPECT_EQ (c.after, std::set<SorrelMarker*> (sel.markers.begin (), sel.markers.end ()));
		EXPECT_EQ (history + c.steps, ed->edit_history ().selection_op_history_length ());
		EXPECT_EQ (20000, la->start ()) << "a click moves nothing";
	}
	s->locations ()->remove (lm);
	run_pending ();

	sel.clear_markers ();
	// The mark is selected alone beforehand, so the first click of the double click changes
	// nothing and makes no step, like the third case above.
	sel.add (std::list<SorrelMarker*> { a });
	run_pending ();
	/* answered with Cancel: a rename would start the history again */
	size_t const history = ed->edit_history ().selection_op_history_length ();
	bool asked = false;
	answer<SorrelWidgets::Prompter> ([&asked] (SorrelWidgets::Prompter&) { asked = true; }, Gtk::RESPONSE_CANCEL);
	ASSERT_NO_FATAL_FAILURE (press_on (a, "click --repeat 2 --delay 40 1"));
	EXPECT_TRUE (run_until ([&] { return asked; })) << "a double click asks for a new name";
	EXPECT_EQ ("first", la->name ());
	EXPECT_EQ (history, ed->edit_history ().selection_op_history_length ());

	sel.clear_markers ();
	s->locations ()->remove (la);
	s->locations ()->remove (lb);
	run_pending ();
}

/* Marker drags with the real pointer, 100 samples a pixel: what each kind
 * of drag leaves in the session's locations, one undo step restoring them,
 * Escape during the drag leaving them as they were. */
TEST_F (EditorMarkersTest, MarkerDragsMoveTheLocationsAsTheirEndsAllowInOneStep)
{
	Editing::SnapMode const snap = ed->snap_mode ();
	ed->set_snap_mode (Editing::SnapOff);
	locate (0);
	// The session range may be left from an earlier test or not exist yet. Either way it is then
	// set to 10000 to 80000, the numbers which the last part of this test starts from.
	if (!s->locations ()->session_range_location ()) {
		s->ranges ().maybe_update_session_range (10000, 80000);
	}
	Location* session = s->locations ()->session_range_location ();
	ASSERT_TRUE (session);
	session->set (10000, 80000);
	run_pending ();

	enum Press { MarkItself, StartMarker, EndMarker };
	// A case gives the location, the marker pressed, the keys held and the pixels moved. 100
	// pixels are 10000 samples: with both ends of 20000 to 50000 selected, -100 gives 10000 to
	// 40000. A start moved by 400 gets to 60000, past the end, and takes the end with it, so both
	// are 60000.
	struct Case {
		char const* what;
		bool mark;
		samplepos_t start, end;
		Press press;
		bool both_selected;
		std::string keys;
		int dx;
		samplepos_t want_start, want_end;
	} const cases[] = {
		{ "a mark moves with the pointer", true, 30000, 30000, MarkItself, false, "", 100, 40000, 40000 },
		{ "a range start moves alone", false, 20000, 50000, StartMarker, false, "", 100, 30000, 50000 },
		{ "a range end moves alone", false, 20000, 50000, EndMarker, false, "", -100, 20000, 40000 },
		{ "a start past the end meets it at the pointer", false, 20000, 50000, StartMarker, false, "", 400,
		  60000, 60000 },
		{ "push-points keeps the length", false, 20000, 50000, StartMarker, false, "ctrl+super", 100, 30000,
		  60000 },
		{ "both ends selected keep the length", false, 20000, 50000, EndMarker, true, "", -100, 10000, 40000 },
	};

	auto markers_of = [&] (Location* l) { return ed->markers ().find_location_markers (l); };
	auto press_and_move = [&] (SorrelMarker* m, int dx, std::string const& keys) {
		int x, y;
		ASSERT_TRUE (centre_of (m->the_item (), x, y));
		ASSERT_TRUE (move_pointer (x, y));
		if (!keys.empty ()) {
			xdo_step ("keydown " + keys);
		}
		xdo_step ("mousedown 1");
		// The drag has to be under way before the pointer moves, or the first motions could be
		// lost to it.
		ASSERT_TRUE (run_until ([&] { return ed->drag_active (); }));
		for (int i = 1; i <= 5; ++i) {
			// The multiplication comes before the division, so the steps for 100 pixels are 20,
			// 40, 60, 80 and 100, and the last one lands exactly at dx.
			ASSERT_TRUE (move_pointer (x + dx * i / 5, y));
		}
	};
	auto release = [&] (std::string const& keys) {
		// The button goes up before the keys, so the modifier is still held when the drag
		// finishes.
		xdo_step ("mouseup 1");
		if (!keys.empty ()) {
			xdo_step ("keyup " + keys);
		}
		ASSERT_TRUE (run_until ([&] { return !ed->drag_active (); }));
		run_pending ();
	};

	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		Location* l = new Location (*s, c.start, c.end, "dragged",
					    c.mark ? Location::IsMark : Location::IsRangeMarker);
		s->locations ()->add (l);
		run_pending ();
		MarkerDisplay::LocationMarkers* lm = markers_of (l);
		ASSERT_TRUE (lm && lm->start);
		// A mark has a start marker and no end to press, so MarkItself and StartMarker both take
		// the start.
		SorrelMarker* pressed = c.press == EndMarker ? lm->end : lm->start;
		ASSERT_TRUE (pressed);
		ed->get_selection ().clear_markers ();
		if (c.both_selected) {
			ed->get_selection ().add (std::list<SorrelMarker*> { lm->start, lm->end });
		}
		run_pending ();
		uint32_t const depth = s->undo ().undo_depth ();

		ASSERT_NO_FATAL_FAILURE (press_and_move (pressed, c.dx, c.keys));
		/* with the modifiers up: held, they make another key of it */
		if (!c.keys.empty ()) {
			xdo_step ("keyup " + c.keys);
		}
		xdo_step ("key Escape");
		ASSERT_TRUE (run_until ([&] { return !ed->drag_active (); })) << "Escape ends the drag";
		/* released off the bars: a release on a bar is a click there */
		xdo_step ("mousemove_relative -- 0 -300");
		ASSERT_NO_FATAL_FAILURE (release (""));
		EXPECT_EQ (c.start, l->start ()) << "Escape leaves the location";
		EXPECT_EQ (c.end, l->end ());
		EXPECT_EQ (depth, s->undo ().undo_depth ()) << s->undo ().next_undo ();
		EXPECT_EQ (c.press == EndMarker ? c.end : c.start, pressed->position ()) << "and shows it where it is";

		// The same location is dragged a second time, now to the end. This works from the same
		// numbers because Escape put both the location and its marker back.
		ASSERT_NO_FATAL_FAILURE (press_and_move (pressed, c.dx, c.keys));
		ASSERT_NO_FATAL_FAILURE (release (c.keys));
		EXPECT_NEAR ((double) c.want_start, (double) l->start (), 100.0);
		EXPECT_NEAR ((double) c.want_end, (double) l->end (), 100.0);
		// The ends are checked to within a pixel, which alone would let the length differ a
		// little. Where the case keeps the length, as in 30000 to 60000 from 20000 to 50000, it
		// must be exactly the same.
		if (!c.mark && c.want_end - c.want_start == c.end - c.start) {
			EXPECT_EQ (c.end - c.start, l->end () - l->start ()) << "exactly the same length";
		}
		EXPECT_EQ (depth + 1, s->undo ().undo_depth ()) << "one step";
		EXPECT_EQ ("move marker", s->undo ().next_undo ());
		s->undo ().undo (1);
		EXPECT_EQ (c.start, l->start ()) << "undone exactly";
		EXPECT_EQ (c.end, l->end ());

		ed->get_selection ().clear_markers ();
		s->locations ()->remove (l);
		run_pending ();
	}

	/* the session range, once dragged, no longer grows by itself */
	ASSERT_TRUE (s->ranges ().session_range_is_free ());
	// Fetched by location, like the others: the session range has a start and an end marker of its
	// own. The drag of 100 pixels takes its start from 10000 to 20000 and leaves the end alone.
	MarkerDisplay::LocationMarkers* sm = markers_of (session);
	ASSERT_TRUE (sm && sm->start);
	ed->get_selection ().clear_markers ();
	uint32_t const depth = s->undo ().undo_depth ();
	ASSERT_NO_FATAL_FAILURE (press_and_move (sm->start, 100, ""));
	ASSERT_NO_FATAL_FAILURE (release (""));
	EXPECT_NEAR (20000.0, (double) session->start (), 100.0);
	EXPECT_EQ (80000, session->end ());
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
	EXPECT_FALSE (s->ranges ().session_range_is_free ());
	// Offers an end of 90000, which a free range would grow to. The drag made the range the user's
	// own, so it stays at 80000.
	s->ranges ().maybe_update_session_range (0, 90000);
	EXPECT_EQ (80000, session->end ()) << "a region past it leaves it";
	s->undo ().undo (1);
	EXPECT_EQ (10000, session->start ());
	// Set back here explicitly, so that later tests find the range free whatever the undo did
	// about it.
	s->ranges ().set_session_range_is_free (true);
	ed->get_selection ().clear_markers ();
	run_pending ();
	ed->set_snap_mode (snap);
}

/* Clicks with the primary modifier on the bars that make ranges: the CD
 * bar's does nothing, the range bar's in range mode takes the time between
 * the marks around it, the transport bar's locates. */
TEST_F (EditorMarkersTest, ABarClickLocatesOrTakesTheTimeBetweenTheMarksAroundIt)
{
	Editing::SnapMode const snap = ed->snap_mode ();
	ed->set_snap_mode (Editing::SnapOff);
	locate (0);
	Location* before = new Location (*s, 20000, 20000, "before", Location::IsMark);
	Location* after = new Location (*s, 60000, 60000, "after", Location::IsMark);
	s->locations ()->add (before);
	s->locations ()->add (after);
	run_pending ();
	auto click = [&] (ItemType bar, double x) {
		ASSERT_NO_FATAL_FAILURE (pointer_to_bar (bar, x));
		// The key is held over both press and release, since the modifier is what picks the bar's
		// range-making click. The wait then covers the drag which the press may start.
		xdo_step ("keydown ctrl mousedown 1");
		xdo_step ("mouseup 1 keyup ctrl");
		ASSERT_TRUE (run_until ([&] { return !ed->drag_active (); }));
		run_pending ();
	};
	size_t const count = s->locations ()->list ().size ();
	uint32_t const depth = s->undo ().undo_depth ();

	/* the release on the bar may add a CD mark there; the drag adds no range */
	ASSERT_NO_FATAL_FAILURE (click (CdMarkerBarItem, 300));
	for (Location* l : s->locations ()->list ()) {
		EXPECT_FALSE (l->is_cd_marker () && !l->is_mark ()) << "no CD range";
	}
	EXPECT_EQ (0, s->transport ().audible_sample ());
	// Takes back just as many steps as the click added, which may be none; the count after it
	// shows that the list is as it was.
	if (s->undo ().undo_depth () > depth) {
		s->undo ().undo (s->undo ().undo_depth () - depth);
	}
	run_pending ();
	ASSERT_EQ (count, s->locations ()->list ().size ());

	ed->set_mouse_mode (Editing::MouseRange, true);
	ed->get_selection ().clear_time ();
	ASSERT_NO_FATAL_FAILURE (click (RangeMarkerBarItem, 300));
	TimeSelection const& t = ed->get_selection ().time;
	ASSERT_EQ (1u, t.size ()) << ed->current_mouse_mode ();
	// Pixel 300 is sample 30000, between the marks at 20000 and 60000. The selection takes exactly
	// their positions, so no tolerance is needed here, unlike for the locate below.
	EXPECT_EQ (20000, t.start ());
	EXPECT_EQ (60000, t.end_sample ());
	EXPECT_EQ (count, s->locations ()->list ().size ()) << "and no range marker";
	ed->get_selection ().clear_time ();
	ed->set_mouse_mode (Editing::MouseObject, true);

	ASSERT_NO_FATAL_FAILURE (click (TransportMarkerBarItem, 400));
	EXPECT_TRUE (run_until ([&] { return std::abs (s->transport ().audible_sample () - 40000) <= 100; }))
		<< s->transport ().audible_sample ();
	EXPECT_EQ (depth, s->undo ().undo_depth ());

	s->locations ()->remove (before);
	s->locations ()->remove (after);
	run_pending ();
	ed->set_snap_mode (snap);
}

/* New ranges dragged along the marker bars with the real pointer: Escape
 * leaves nothing behind, a drag either way adds its location as one undo
 * step, the transport bar's drag offers its range to the loop. */
TEST_F (EditorMarkersTest, ABarDragMakesItsKindOfRangeInOneStep)
{
	Editing::SnapMode const snap = ed->snap_mode ();
	ed->set_snap_mode (Editing::SnapOff);
	locate (0);

	// keys must name a modifier here, because "keydown" is sent in any case. pointer_to_bar waits
	// after each of the five moves until the editor has followed, so the drag gets them one by one
	// and the last one ends exactly at to.
	auto press_and_move = [&] (ItemType bar, double from, double to, std::string const& keys) {
		ASSERT_NO_FATAL_FAILURE (pointer_to_bar (bar, from));
		xdo_step ("keydown " + keys + " mousedown 1");
		for (int i = 1; i <= 5; ++i) {
			ASSERT_NO_FATAL_FAILURE (pointer_to_bar (bar, from + (to - from) * i / 5));
		}
		ASSERT_TRUE (ed->drag_active ()) << "the press started a drag";
	};
	auto release = [&] (std::string const& keys) {
		xdo_step (keys.empty () ? "mouseup 1" : "mouseup 1 keyup " + keys);
		ASSERT_TRUE (run_until ([&] { return !ed->drag_active (); }));
		run_pending ();
	};
	// A copy of the list from before the first drag. Together with made () it tells a range added
	// by a drag from one that was there already.
	SORREL::Locations::LocationList const earlier = s->locations ()->list ();
	auto made = [&] (Location::Flags f) -> Location* {
		for (Location* l : s->locations ()->list ()) {
			// The flags must match as a whole, so a skip range, which is also a range marker, is
			// not taken for a plain one.
			if (l->flags () == f && std::find (earlier.begin (), earlier.end (), l) == earlier.end ()) {
				return l;
			}
		}
		return nullptr;
	};

	struct {
		char const* what;
		ItemType bar;
		std::string keys;
		double from, to;
		Location::Flags flags;
		std::string name, command;
	} const cases[] = {
		{ "a range marker", RangeMarkerBarItem, "ctrl", 200, 500, Location::IsRangeMarker, "unnamed",
		  "new range marker" },
		{ "a range marker dragged leftwards", RangeMarkerBarItem, "ctrl", 500, 200, Location::IsRangeMarker,
		  "unnamed", "new range marker" },
		{ "a skip range", RangeMarkerBarItem, "shift", 200, 500,
		  Location::Flags (Location::IsRangeMarker | Location::IsSkip), "skip", "new skip marker" },
		{ "a CD range", CdMarkerBarItem, "ctrl", 200, 500,
		  Location::Flags (Location::IsRangeMarker | Location::IsCDMarker), "CD", "new CD marker" },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		ASSERT_FALSE (made (c.flags));
		size_t const count = s->locations ()->list ().size ();
		uint32_t const depth = s->undo ().undo_depth ();

		ASSERT_NO_FATAL_FAILURE (press_and_move (c.bar, c.from, c.to, c.keys));
		EXPECT_TRUE (ed->markers ().range_drag_location ()) << "the range being dragged";
		/* with the modifier up, or it would be another key; released off
		 * the bars, where a release would be a click */
		xdo_step ("keyup " + c.keys + " key Escape");
		ASSERT_TRUE (run_until ([&] { return !ed->drag_active (); })) << "Escape ends the drag";
		xdo_step ("mousemove_relative -- 0 -300");
		ASSERT_NO_FATAL_FAILURE (release (""));
		EXPECT_EQ (count, s->locations ()->list ().size ()) << "Escape adds nothing";
		EXPECT_EQ (depth, s->undo ().undo_depth ());
		EXPECT_FALSE (ed->time_bars ().range_drag_rect ()->visible ());
		EXPECT_FALSE (ed->time_bars ().cd_marker_drag_rect ()->visible ());

		ASSERT_NO_FATAL_FAILURE (press_and_move (c.bar, c.from, c.to, c.keys));
		if (c.from < c.to) {
			screenshot ("range-bar-drag");
		}
		ASSERT_NO_FATAL_FAILURE (release (c.keys));
		Location* l = made (c.flags);
		ASSERT_TRUE (l) << "a new location of that kind";
		// The leftward drag from pixel 500 to 200 is expected to give the same range as the one
		// from 200 to 500: the smaller position becomes the start.
		EXPECT_NEAR (20000.0, (double) l->start (), 100.0);
		EXPECT_NEAR (50000.0, (double) l->end (), 100.0);
		// The name has to begin with the expected word; what may follow, such as a number, is left
		// open.
		EXPECT_EQ (0u, l->name ().find (c.name)) << l->name ();
		EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
		EXPECT_EQ (c.command, s->undo ().next_undo ());
		EXPECT_FALSE (ed->time_bars ().range_drag_rect ()->visible ())
			<< "the bar's rectangle goes with the release";
		EXPECT_FALSE (ed->time_bars ().cd_marker_drag_rect ()->visible ());
		s->undo ().undo (1);
		run_pending ();
		EXPECT_EQ (count, s->locations ()->list ().size ()) << "undone in one";
		EXPECT_FALSE (made (c.flags));
	}

	/* the transport bar's drag offers its range to the loop or the punch */
	struct {
		char const* item;
		char const* command;
		// A function and not a pointer, because the loop or punch location may not exist until the
		// menu item has made it, and it has to be asked for after that.
		std::function<Location*()> range;
	} const offers[] = {
		{ "Set Loop Range", "set loop range", [&] { return s->locations ()->auto_loop_location (); } },
		{ "Set Punch Range", "set punch range", [&] { return s->locations ()->auto_punch_location (); } },
	};
	for (auto const& o : offers) {
		SCOPED_TRACE (o.item);
		// Both offers start from the same depth, as the first one is undone before the second
		// drag.
		uint32_t const depth = s->undo ().undo_depth ();
		ASSERT_NO_FATAL_FAILURE (press_and_move (TransportMarkerBarItem, 300, 600, "ctrl"));
		ASSERT_NO_FATAL_FAILURE (release ("ctrl"));
		ASSERT_TRUE (run_until ([&] {
			return ed->markers ().last_marker_menu () && ed->markers ().last_marker_menu ()->get_mapped ();
		}));
		EXPECT_EQ ((std::vector<std::string> { "Set Loop Range", "Set Punch Range" }),
			   labels (ed->markers ().last_marker_menu ()));
		activate (ed->markers ().last_marker_menu (), o.item);
		Location* l = o.range ();
		ASSERT_TRUE (l);
		EXPECT_NEAR (30000.0, (double) l->start (), 100.0);
		EXPECT_NEAR (60000.0, (double) l->end (), 100.0);
		EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
		EXPECT_EQ (o.command, s->undo ().next_undo ());
		EXPECT_FALSE (ed->time_bars ().transport_drag_rect ()->visible ()) << "hidden with the menu";
		s->undo ().undo (1);
		run_pending ();
	}

	/* the menu going away takes a drag still under way with it */
	size_t const count = s->locations ()->list ().size ();
	uint32_t const depth = s->undo ().undo_depth ();
	ASSERT_NO_FATAL_FAILURE (press_and_move (RangeMarkerBarItem, 200, 500, "ctrl"));
	// Called straight away while the button is still down, in place of a menu that closes. It ends
	// the drag, so the release after it just frees the button and the key and must not add the
	// range.
	new_transport_marker_menu_popdown (*ed);
	EXPECT_FALSE (ed->drag_active ());
	ASSERT_NO_FATAL_FAILURE (release ("ctrl"));
	EXPECT_EQ (count, s->locations ()->list ().size ()) << "the aborted drag adds nothing";
	EXPECT_EQ (depth, s->undo ().undo_depth ());

	ed->set_snap_mode (snap);
}
