/* The editor's track and bus list in a running program with a session:
 * its rows follow the routes coming, going, renamed and reordered in the
 * engine; reordering the rows renumbers the engine's presentation order;
 * its toggles change the routes. */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/menuitem.h>

#include "sorrel/audio_track.h"
#include "sorrel/mute_control.h"
#include "sorrel/plugin.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/presentation_info.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/solo_control.h"
#include "sorrel/solo_isolate_control.h"
#include "sorrel/solo_safe_control.h"
#include "sorrel/vca.h"
#include "sorrel/vca_manager.h"
#include "tableau/canvas.h"

#include "sorrel/midi_track.h"

#include "editor/editor.h"
#include "editor/editor_routes.h"
#include "editor/editor_side_panel.h"
#include "guikit/action_manager.h"
#include "guikit/keyboard.h"
#include "lanes/route_time_axis.h"
#include "lanes/time_axis_view.h"
#include "midi/midi_time_axis.h"
#include "midi/step_entry.h"
#include "processors/plugin_setup_dialog.h"
#include "tests/app_fixture.h"
#include "tests/dialog_answers.h"
#include "tests/pixels.h"
#include "tests/pointer.h"

using boost::shared_ptr;

// A fixture whose editor list, list window, session and rows outlive the single test. Tests
// therefore meet rows that earlier ones left behind, and several add their tracks only when the
// row is not there yet, so they also work when run alone. The list under test is a second one
// beside the editor's own, and it gets its rows from lanes handed to it through
// time_axis_views_added.
class EditorRoutesTest : public AppFixture
{
protected:
	static void SetUpTestSuite () { start_on_new_session ("/tmp/mz-routes-XXXXXX"); }

	static void TearDownTestSuite () { remove_home (); }

	// Runs before each test. The editor and session pointers are fetched anew, since gtest makes a
	// new fixture object per test, while the list and its window are built only when the static
	// pointer is null.
	void SetUp () override
	{
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		s = ui->session ();
		// A fatal failure in SetUp makes gtest skip the test body, so the tests use both pointers
		// without checking them again.
		ASSERT_TRUE (ed && s);
		if (!list) {
			list = new EditorRoutes (ed);
			list->set_session (s);
			/* only the lanes the tests hand it, not the editor's own */
			for (TimeAxisView* tv : list->views ()) {
				list->route_removed (tv);
			}
			window = new Gtk::Window;
			window->add (list->widget ());
			window->set_default_size (300, 400);
			window->show ();
		}
		ui->main_window_ref ().resize (1200, 700);
		ActionManager::get_action ("Common", "show-editor")->activate ();
		ui->main_window_ref ().present ();
		run_pending ();
	}

	/* the rows' names, in row order */
	std::vector<std::string> rows () const
	{
		std::vector<std::string> n;
		for (Gtk::TreeModel::Row const& r : list->model ()->children ()) {
			n.push_back (Glib::ustring (r[list->columns ().route_name]));
		}
		return n;
	}

	/* the routes of the rows as the engine orders them */
	std::vector<std::string> engine_order () const
	{
		std::vector<shared_ptr<SORREL::Stripable>> st;
		for (Gtk::TreeModel::Row const& r : list->model ()->children ()) {
			st.push_back (r[list->columns ().stripable]);
		}
		// A stable sort leaves stripables that compare equal in row order, so a tie does not show
		// up as a difference from rows().
		std::stable_sort (st.begin (), st.end (), SORREL::Stripable::Sorter (false));
		std::vector<std::string> n;
		for (shared_ptr<SORREL::Stripable> const& x : st) {
			n.push_back (x->name ());
		}
		return n;
	}

	// Finds the first row of that name. Without a match it returns an empty row, which tests as
	// false; the tests use this both to ask whether a row exists and to wait for one to come or
	// go.
	Gtk::TreeModel::Row row (std::string const& name) const
	{
		for (Gtk::TreeModel::Row const& r : list->model ()->children ()) {
			if (Glib::ustring (r[list->columns ().route_name]) == name) {
				return r;
			}
		}
		return Gtk::TreeModel::Row ();
	}

	// Gives the path as the string the toggle handlers take, "2" for the third row. The row must
	// exist. Callers ask again for each call, since a path is a position and shifts when rows are
	// added, moved or removed.
	std::string path_of (std::string const& name) const
	{
		return list->model ()->get_path (row (name)).to_string ();
	}

	/* a lane for each new route, handed to the list as the editor does */
	std::list<shared_ptr<SORREL::Route>> add_tracks (std::string const& name, uint32_t n)
	{
		std::list<shared_ptr<SORREL::AudioTrack>> tl = s->routes ().new_audio_track (1, 2, nullptr, n, name);
		std::list<TimeAxisView*> lanes;
		std::list<shared_ptr<SORREL::Route>> made;
		for (shared_ptr<SORREL::AudioTrack> const& t : tl) {
			RouteTimeAxisView* lane = new RouteTimeAxisView (*ed, s, *ed->track_canvas ());
			// The route must be set before the lane is handed over: the list receives nothing but
			// the lane, so the row's name and stripable have to come from it.
			lane->set_route (t);
			lanes.push_back (lane);
			made.push_back (t);
		}
		list->time_axis_views_added (lanes);
		return made;
	}

	/* a MIDI track or bus with the lane the editor gives it */
	shared_ptr<SORREL::Route> add_midi (std::string const& name, bool track)
	{
		shared_ptr<SORREL::Route> r;
		if (track) {
			r = s->routes ().new_midi_track (1, name).front ();
		} else {
			r = s->routes ().new_midi_route (nullptr, 1, name, false, nullptr, nullptr).front ();
		}
		MidiTimeAxisView* lane = new MidiTimeAxisView (*ed, s, *ed->track_canvas ());
		lane->set_route (r);
		list->time_axis_views_added (std::list<TimeAxisView*> { lane });
		return r;
	}

	Editor* ed = nullptr;
	SORREL::Session* s = nullptr;
	// Static, so rows and lanes carry over from test to test. A test that deletes the list must
	// also null this pointer and the window's, or the next SetUp would go on using freed objects.
	static inline EditorRoutes* list = nullptr;
	static inline Gtk::Window* window = nullptr;
};

TEST_F (EditorRoutesTest, RowsFollowTheEngine)
{
	add_tracks ("Take", 3);
	run_pending ();
	EXPECT_EQ (engine_order (), rows ());
	// Counts on an empty list at the start, so no test that adds rows may run before this one.
	EXPECT_EQ (3u, rows ().size ());
	std::list<TimeAxisView*> const v = list->views ();
	ASSERT_EQ (rows ().size (), v.size ());
	EXPECT_EQ (v.front ()->stripable ()->name (), rows ().front ()) << "each row holds its lane";

	/* renamed */
	shared_ptr<SORREL::Route> t2 = s->routes ().route_by_name ("Take 2");
	ASSERT_TRUE (t2);
	ASSERT_TRUE (t2->set_name ("Chorus"));
	// Polled and not checked at once, because the row follows the engine through the main loop and
	// may still hold the old name when set_name returns.
	EXPECT_TRUE (run_until ([this] { return (bool) row ("Chorus"); }));
	EXPECT_FALSE (row ("Take 2"));

	/* reordered in the engine: the rows follow, once */
	shared_ptr<SORREL::Route> t1 = s->routes ().route_by_name ("Take 1");
	shared_ptr<SORREL::Route> t3 = s->routes ().route_by_name ("Take 3");
	// Both orders are read before either is set. After the first call below the two tracks share
	// one number, so reading the second order then would lose the swap.
	uint32_t const o1 = t1->presentation_info ().order ();
	uint32_t const o3 = t3->presentation_info ().order ();
	t1->set_presentation_order (o3);
	t3->set_presentation_order (o1);
	EXPECT_TRUE (run_until ([this] { return rows () == engine_order (); }));
	std::vector<std::string> const now = rows ();
	// Waiting for equality with the engine would also succeed if neither side had moved, so the
	// swap itself is checked: Take 3 now comes before Take 1.
	EXPECT_LT (std::find (now.begin (), now.end (), "Take 3"), std::find (now.begin (), now.end (), "Take 1"));

	/* removed: the lane goes with its route, and its row first */
	size_t const before = rows ().size ();
	s->routes ().remove_route (t2);
	// Drops the test's own reference, so that it does not keep the removed route, and with it the
	// lane, alive.
	t2.reset ();
	EXPECT_TRUE (run_until ([&] { return rows ().size () == before - 1; }));
	EXPECT_FALSE (row ("Chorus"));
	EXPECT_EQ (engine_order (), rows ());
}

TEST_F (EditorRoutesTest, MovingRowsRenumbersThePresentationOrder)
{
	// Three rows are enough for the rotation below to differ from a plain swap. Rows left by an
	// earlier test serve as well.
	if (rows ().size () < 3) {
		add_tracks ("Verse", 3);
	}
	// Cleared first, so that the dirty check further down can be put down to the move.
	s->set_clean ();
	std::vector<std::string> want = rows ();
	// The expected result of dragging the first row to the end: A B C becomes B C A.
	std::rotate (want.begin (), want.begin () + 1, want.end ());

	/* a drag: the row is put in again at its new place and then taken out */
	Glib::RefPtr<Gtk::ListStore> m = list->model ();
	Gtk::TreeModel::Row first = *m->children ().begin ();
	// Until the erase below, the model holds two rows with the same lane and stripable, the state
	// a drag passes through. The list has to cope with the duplicate and settle its order once the
	// old row is gone.
	Gtk::TreeModel::Row moved = *m->append ();
	EditorRoutes::ModelColumns const& c = list->columns ();
	// Each cell is cast to its value type, since the right-hand side is a proxy. The icon columns
	// are not copied, as no check in this test reads them.
	moved[c.route_name] = Glib::ustring (first[c.route_name]);
	moved[c.shown] = bool (first[c.shown]);
	moved[c.lane] = (TimeAxisView*) first[c.lane];
	moved[c.stripable] = shared_ptr<SORREL::Stripable> (first[c.stripable]);
	moved[c.route_row] = bool (first[c.route_row]);
	moved[c.track_row] = bool (first[c.track_row]);
	moved[c.solo_shown] = bool (first[c.solo_shown]);
	moved[c.isolate_safe_shown] = bool (first[c.isolate_safe_shown]);
	moved[c.renamable] = bool (first[c.renamable]);
	m->erase (first);
	EXPECT_EQ (want, rows ());

	// Expects consecutive numbers from 0 in row order, so the first row has 0 and the third 2.
	// There is no waiting here: the renumbering has to be finished when erase returns.
	uint32_t n = 0;
	for (Gtk::TreeModel::Row const& r : m->children ()) {
		shared_ptr<SORREL::Stripable> st = r[c.stripable];
		EXPECT_EQ (n++, st->presentation_info ().order ()) << st->name ();
	}
	EXPECT_TRUE (s->dirty ());
	EXPECT_EQ (want, engine_order ()) << "the engine's order is the rows'";

	std::vector<std::string> lanes;
	for (TimeAxisView* tv : list->views ()) {
		lanes.push_back (tv->stripable ()->name ());
	}
	EXPECT_EQ (want, lanes) << "the lanes in the rows' order";

	/* the same order again: nothing changes, nothing is dirty */
	s->set_clean ();
	// The identity permutation, 0 1 2 for three rows, still makes the store emit its reordered
	// signal. The list's handler thus runs, and must notice that no number changes and leave the
	// session clean.
	m->reorder (std::vector<int> ([&] {
		std::vector<int> same;
		for (size_t i = 0; i < m->children ().size (); ++i) {
			same.push_back ((int) i);
		}
		return same;
	}()));
	EXPECT_FALSE (s->dirty ());
}

TEST_F (EditorRoutesTest, TogglesChangeTheRoutes)
{
	if (!row ("Solo take")) {
		add_tracks ("Solo take", 1);
	}
	shared_ptr<SORREL::Route> r = s->routes ().route_by_name ("Solo take");
	EditorRoutes::ModelColumns const& c = list->columns ();

	/* visible */
	TimeAxisView* lane = row ("Solo take")[c.lane];
	// The toggle flips whatever state it finds, so the checks below hold only if the lane starts
	// out shown.
	ASSERT_TRUE (lane && lane->marked_for_display ());
	// The lane's mark, the cell and the route's hidden flag are checked without running the main
	// loop, so all three must be up to date when the call returns.
	list->visible_changed (path_of ("Solo take"));
	EXPECT_FALSE (lane->marked_for_display ());
	EXPECT_FALSE (bool (row ("Solo take")[c.shown]));
	EXPECT_TRUE (r->presentation_info ().hidden ());
	list->visible_changed (path_of ("Solo take"));
	EXPECT_TRUE (lane->marked_for_display ());
	EXPECT_FALSE (r->presentation_info ().hidden ());

	/* a mix bus hides from the editor alone: the mixer keeps showing it */
	if (!row ("Mix A")) {
		shared_ptr<SORREL::Route> b = s->routes ().new_audio_route (2, 2, nullptr, 1, "Mix A").front ();
		// Numbered before the lane reaches the list, so that the list meets the route as a mix bus
		// from the start.
		b->set_mix_bus_number (1);
		RouteTimeAxisView* bl = new RouteTimeAxisView (*ed, s, *ed->track_canvas ());
		bl->set_route (b);
		list->time_axis_views_added (std::list<TimeAxisView*> { bl });
	}
	shared_ptr<SORREL::Route> mix = s->routes ().route_by_name ("Mix A");
	ASSERT_TRUE (mix && row ("Mix A"));
	list->visible_changed (path_of ("Mix A"));
	EXPECT_FALSE (bool (row ("Mix A")[c.shown]));
	// For a mix bus the same toggle sets the editor's own flag in place of the general hidden
	// flag, which is why hidden() stays false in the next check.
	EXPECT_TRUE (mix->presentation_info ().flags () & SORREL::PresentationInfo::MartenEditorHidden);
	EXPECT_FALSE (mix->presentation_info ().hidden ()) << "still shown in the mixer";
	list->visible_changed (path_of ("Mix A"));
	EXPECT_TRUE (bool (row ("Mix A")[c.shown]));
	EXPECT_FALSE (mix->presentation_info ().flags () & SORREL::PresentationInfo::MartenEditorHidden);
	mix->presentation_info ().set_hidden (true);
	// The cell is expected not to change, so waiting for the value would succeed at once and prove
	// nothing. The pending events are run first and then the cell is read.
	run_pending ();
	EXPECT_TRUE (bool (row ("Mix A")[c.shown])) << "hidden in the mixer, still shown here";
	mix->presentation_info ().set_hidden (false);
	run_pending ();

	/* record enable: the control, then the icon and the name cell */
	list->on_tv_rec_enable_changed (path_of ("Solo take"));
	EXPECT_EQ (1.0, r->rec_enable_control ()->get_value ());
	// The record icon is 0 when off and 2 when enabled. The control changes within the call, the
	// icon only later, hence the wait.
	EXPECT_TRUE (run_until ([&] { return uint32_t (row ("Solo take")[c.rec_icon]) == 2; }));
	// A record-enabled track must not be renamed, so its name cell refuses editing.
	EXPECT_FALSE (bool (row ("Solo take")[c.renamable]));
	list->on_tv_rec_enable_changed (path_of ("Solo take"));
	EXPECT_EQ (0.0, r->rec_enable_control ()->get_value ());
	EXPECT_TRUE (run_until ([&] { return uint32_t (row ("Solo take")[c.rec_icon]) == 0; }));

	/* mute and solo: the controls, then the icons; soloing one row
	 * mutes the others implicitly */
	if (!row ("Backing")) {
		add_tracks ("Backing", 1);
	}
	shared_ptr<SORREL::Route> b = s->routes ().route_by_name ("Backing");
	list->on_tv_mute_enable_toggled (path_of ("Solo take"));
	EXPECT_EQ (1.0, r->mute_control ()->get_value ());
	EXPECT_TRUE (run_until ([&] { return uint32_t (row ("Solo take")[c.mute_icon]) == 1; }));
	list->on_tv_mute_enable_toggled (path_of ("Solo take"));
	EXPECT_EQ (0.0, r->mute_control ()->get_value ());
	list->on_tv_solo_enable_toggled (path_of ("Backing"));
	EXPECT_EQ (1.0, b->solo_control ()->get_value ());
	// The mute icon tells two causes apart: 1 is the track's own mute, as above, and 2 a mute that
	// comes from another track's solo. The own mute was switched off before, so 2 can only come
	// from Backing.
	EXPECT_TRUE (run_until ([&] {
		return uint32_t (row ("Backing")[c.solo_icon]) == 1 && uint32_t (row ("Solo take")[c.mute_icon]) == 2;
	})) << "muted by the other's solo";
	list->on_tv_solo_isolate_toggled (path_of ("Solo take"));
	list->on_tv_solo_safe_toggled (path_of ("Solo take"));
	list->on_tv_rec_safe_toggled (path_of ("Solo take"));
	EXPECT_EQ (1.0, r->solo_isolate_control ()->get_value ());
	EXPECT_EQ (1.0, r->solo_safe_control ()->get_value ());
	EXPECT_EQ (1.0, r->rec_safe_control ()->get_value ());
	EXPECT_TRUE (run_until ([&] {
		return uint32_t (row ("Solo take")[c.isolate_icon]) == 1 &&
		       uint32_t (row ("Solo take")[c.solo_safe_icon]) == 1 &&
		       uint32_t (row ("Solo take")[c.rec_safe_icon]) == 1;
	}));
	window->move (40, 160);
	window->resize (420, 260);
	window->present ();
	screenshot ("track-list-states");
	// Calls the three handlers through member pointers a second time, which switches isolate, solo
	// safe and record safe off again.
	for (auto t : { &EditorRoutes::on_tv_solo_isolate_toggled, &EditorRoutes::on_tv_solo_safe_toggled,
			&EditorRoutes::on_tv_rec_safe_toggled }) {
		(list->*t) (path_of ("Solo take"));
	}
	// Ending the solo must also end the implicit mute, so the other row's icon goes from 2 back to
	// 0.
	list->on_tv_solo_enable_toggled (path_of ("Backing"));
	EXPECT_TRUE (run_until ([&] { return uint32_t (row ("Solo take")[c.mute_icon]) == 0; }));

	/* active: the route, then the toggle; the MIDI input of a MIDI track */
	list->active_changed (path_of ("Solo take"));
	EXPECT_FALSE (r->active ());
	EXPECT_TRUE (run_until ([&] { return !bool (row ("Solo take")[c.active_on]); }));
	list->active_changed (path_of ("Solo take"));
	EXPECT_TRUE (r->active ());
	EXPECT_TRUE (run_until ([&] { return bool (row ("Solo take")[c.active_on]); }));
	if (!row ("Keys")) {
		std::list<shared_ptr<SORREL::MidiTrack>> ml = s->routes ().new_midi_track (
			SORREL::ChanCount (SORREL::DataType::MIDI, 1), SORREL::ChanCount (SORREL::DataType::MIDI, 1),
			false, nullptr, nullptr, nullptr, 1, "Keys");
		ASSERT_EQ (1u, ml.size ());
		// A plain route lane, not a MIDI one: the row must be marked as MIDI because of the track
		// it holds, whatever the type of the lane.
		RouteTimeAxisView* midi_lane = new RouteTimeAxisView (*ed, s, *ed->track_canvas ());
		midi_lane->set_route (ml.front ());
		list->time_axis_views_added ({ midi_lane });
	}
	shared_ptr<SORREL::MidiTrack> keys =
		boost::dynamic_pointer_cast<SORREL::MidiTrack> (s->routes ().route_by_name ("Keys"));
	ASSERT_TRUE (keys);
	EXPECT_TRUE (bool (row ("Keys")[c.midi_row]));
	EXPECT_FALSE (bool (row ("Solo take")[c.midi_row]));
	EXPECT_TRUE (bool (row ("Keys")[c.input_active_icon]));
	// The icon starts on, so this first call switches the input off.
	list->on_input_active_changed (path_of ("Keys"));
	EXPECT_FALSE (keys->input_active ());
	EXPECT_TRUE (run_until ([&] { return !bool (row ("Keys")[c.input_active_icon]); }));
	list->on_input_active_changed (path_of ("Solo take")); /* no MIDI track: nothing */
	keys->set_input_active (true);
	EXPECT_TRUE (run_until ([&] { return bool (row ("Keys")[c.input_active_icon]); })) << "follows the engine";

	/* many changes at once: one refresh */
	uint64_t const before = list->state_refreshes ();
	// Ten is an even number of toggles, so record enable ends where it began while the list is
	// still told of ten changes.
	for (int i = 0; i < 10; ++i) {
		list->on_tv_rec_enable_changed (path_of ("Solo take"));
	}
	run_pending ();
	EXPECT_EQ (before + 1, list->state_refreshes ());
}

TEST_F (EditorRoutesTest, TheStateColumnsFollowTheEngine)
{
	if (!row ("Followed")) {
		add_tracks ("Followed", 1);
	}
	shared_ptr<SORREL::Route> r = s->routes ().route_by_name ("Followed");
	EditorRoutes::ModelColumns const& c = list->columns ();
	// Looks the row up by name at every call, so a wait keeps reading the right row even if its
	// position changes meanwhile.
	auto icon = [&] (Gtk::TreeModelColumn<uint32_t> const& col) { return uint32_t (row ("Followed")[col]); };

	/* each control set in the engine, not through the list: its icon follows */
	struct Case {
		char const* what;
		boost::shared_ptr<Kiln::Controllable> control;
		Gtk::TreeModelColumn<uint32_t> const* col;
		// The icon value that stands for on. It is 1 except for record, where it is 2.
		uint32_t on;
	} const cases[] = {
		{ "mute", r->mute_control (), &c.mute_icon, 1 },
		{ "solo", r->solo_control (), &c.solo_icon, 1 },
		{ "solo isolate", r->solo_isolate_control (), &c.isolate_icon, 1 },
		{ "solo safe", r->solo_safe_control (), &c.solo_safe_icon, 1 },
		{ "record", r->rec_enable_control (), &c.rec_icon, 2 },
		{ "record safe", r->rec_safe_control (), &c.rec_safe_icon, 1 },
	};
	for (Case const& k : cases) {
		ASSERT_TRUE (k.control) << k.what;
		k.control->set_value (1.0, Kiln::Controllable::NoGroup);
		EXPECT_TRUE (run_until ([&] { return icon (*k.col) == k.on; })) << k.what;
		// Each control is set back and its icon awaited before the next case, so that one state
		// does not run into another: record enable, for one, is off again before record safe is
		// tried.
		k.control->set_value (0.0, Kiln::Controllable::NoGroup);
		EXPECT_TRUE (run_until ([&] { return icon (*k.col) == 0; })) << k.what;
	}
	r->set_active (false);
	EXPECT_TRUE (run_until ([&] { return !bool (row ("Followed")[c.active_on]); }));
	r->set_active (true);
	EXPECT_TRUE (run_until ([&] { return bool (row ("Followed")[c.active_on]); }));
}

/* A MIDI track in step entry shows the step picture in the record column
 * while it is not record-enabled; record enable shows over it. */
TEST_F (EditorRoutesTest, AMidiTrackInStepEntryShowsTheStepIcon)
{
	/* the editor's own lane: a second lane of the track would start a
	 * second step editor, which takes the one entry window from the first
	 * and so ends step entry */
	shared_ptr<SORREL::MidiTrack> mt = s->routes ().new_midi_track (1, "Stepper").front ();
	ASSERT_TRUE (mt);
	// The editor makes its lane in the main loop after the track is created, so the lane has to be
	// waited for before it can be handed on.
	ASSERT_TRUE (run_until ([&] { return ed->time_axis_view_from_stripable (mt) != nullptr; }));
	list->time_axis_views_added ({ ed->time_axis_view_from_stripable (mt) });
	ASSERT_TRUE (row ("Stepper"));
	EditorRoutes::ModelColumns const& c = list->columns ();
	auto rec = [&] () { return uint32_t (row ("Stepper")[c.rec_icon]); };

	window->move (0, 0);
	// The window takes the area from 0,0 to 420,300. The wait for the entry window further down
	// uses the same two numbers and has to change with them.
	window->resize (420, 300);
	window->present ();
	Gtk::TreeView& tv = list->display ();
	// Kept for the whole test, which is possible because no row is added or moved after this
	// point.
	Gtk::TreeModel::Path const p (path_of ("Stepper"));
	tv.scroll_to_row (p);
	pointer_to_corner ();
	/* the record cell as it is drawn now */
	auto cell = [&] () {
		Gdk::Rectangle r;
		tv.get_cell_area (p, *list->view_column (EditorRoutes::RecColumn), r);
		int x, y;
		tv.convert_bin_window_to_widget_coords (r.get_x (), r.get_y (), x, y);
		return std::make_pair (grab_pixels (tv), PixelBox { x, y, x + r.get_width (), y + r.get_height () });
	};

	ASSERT_TRUE (run_until ([&] { return rec () == 0; }));
	// The reference picture, taken while the icon value is known to be 0. Its box is used for all
	// comparisons below.
	auto const off = cell ();
	struct Step {
		char const* what;
		std::function<void ()> act;
		// The expected value of the record icon after the step: 3 for step entry, 2 for record
		// enable. The steps go 3, 2, 3, so record enable must cover the step picture and then
		// uncover it again.
		uint32_t icon;
	} const steps[] = {
		{ "step entry on", [&] { mt->set_step_editing (true); }, 3 },
		{ "record-enabled while stepping",
		  [&] { mt->rec_enable_control ()->set_value (1.0, Kiln::Controllable::NoGroup); }, 2 },
		{ "record enable off, still stepping",
		  [&] { mt->rec_enable_control ()->set_value (0.0, Kiln::Controllable::NoGroup); }, 3 },
	};
	// Pictures by icon value. The third step replaces the picture of the first, as both have 3.
	std::map<uint32_t, Glib::RefPtr<Gdk::Pixbuf>> seen;
	for (Step const& k : steps) {
		k.act ();
		EXPECT_TRUE (run_until ([&] { return rec () == k.icon; })) << k.what;
		if (StepEntry* w = StepEntry::existing ()) {
			/* the entry window comes up with step entry: clear of the list */
			int ww, wh;
			w->get_size (ww, wh);
			// Puts the entry window into the bottom right corner: on a screen 1280 wide, a window
			// 300 wide goes to x 980.
			w->move (Gdk::Screen::get_default ()->get_width () - ww,
				 Gdk::Screen::get_default ()->get_height () - wh);
			// A move is only a request to the window manager, so the position is polled. Being
			// past the list's right or bottom edge is enough; a window still covering the list
			// would spoil the picture.
			ASSERT_TRUE (run_until ([&] {
				int x, y;
				w->get_position (x, y);
				return x >= 420 || y >= 300;
			}));
			window->present ();
			pointer_to_corner ();
		}
		auto const now = cell ();
		// The icon value alone does not show that the cell draws something for it, so the pixels
		// are compared, with a threshold above a few stray ones.
		EXPECT_GT (differing_pixels (off.first, now.first, off.second), 10)
			<< k.what << ": not the disabled picture";
		seen[k.icon] = now.first;
	}
	EXPECT_GT (differing_pixels (seen[2], seen[3], off.second), 10) << "the step picture is not the enabled one";

	mt->set_step_editing (false);
	EXPECT_TRUE (run_until ([&] { return rec () == 0; }));
	// Here no pixel may differ, since the same picture is drawn in the same place.
	EXPECT_EQ (0, differing_pixels (off.first, cell ().first, off.second)) << "back to the disabled picture";
}

/* A VCA's row follows its name, which the VCA tells only as a change of
 * its presentation, and a name typed in the row renames the VCA. */
TEST_F (EditorRoutesTest, AVcaRowFollowsAndGivesItsName)
{
	shared_ptr<SORREL::VCA> vca = s->vca_manager ().create_vca (1).front ();
	ASSERT_TRUE (vca);
	ASSERT_TRUE (run_until ([&] { return ed->time_axis_view_from_stripable (vca) != nullptr; }));
	list->time_axis_views_added ({ ed->time_axis_view_from_stripable (vca) });
	// A copy taken before the renaming, needed to check that the old row name is gone.
	std::string const first = vca->name ();
	ASSERT_TRUE (row (first));

	vca->set_name ("Drum master");
	EXPECT_TRUE (run_until ([&] { return (bool) row ("Drum master"); })) << "renamed in the engine";
	EXPECT_FALSE (row (first));

	/* typed into the name cell and taken */
	window->present ();
	// The tree view has a bin window only once it is realized, and a cell can be put into editing
	// only then.
	ASSERT_TRUE (run_until ([&] { return list->display ().get_bin_window (); }));
	// The last argument starts editing the cell. The entry made for it takes the focus, and that
	// is how the test gets hold of it below.
	list->display ().set_cursor (Gtk::TreeModel::Path (path_of ("Drum master")),
				     *list->view_column (EditorRoutes::NameColumn), true);
	run_pending ();
	Gtk::Entry* e = dynamic_cast<Gtk::Entry*> (window->get_focus ());
	ASSERT_TRUE (e) << "the name is being edited";
	e->set_text ("Strings");
	// Does what Enter does: the edit ends and its text is taken.
	e->activate ();
	run_pending ();
	EXPECT_EQ ("Strings", vca->name ()) << "renamed in the list";
	EXPECT_TRUE (run_until ([&] { return (bool) row ("Strings"); }));
	// Removed here so that the VCA does not turn up among the rows and stripables of later tests.
	s->vca_manager ().remove_vca (vca);
	run_pending ();
}

TEST_F (EditorRoutesTest, TheListsCommandsShowHideAndMoveTracks)
{
	if (!row ("Mover 1")) {
		add_tracks ("Mover", 4);
	}
	EditorRoutes::ModelColumns const& c = list->columns ();
	auto shown = [&] (std::string const& n) { return bool (row (n)[c.shown]); };

	/* the menu's items, in order */
	GdkEventButton ev = {};
	// A right click made by hand and sent straight to the view, so its handler has run when
	// event() returns. The fields not set here stay zero.
	ev.type = GDK_BUTTON_PRESS;
	ev.button = 3;
	ev.window = list->display ().get_bin_window ()->gobj ();
	list->display ().event ((GdkEvent*) &ev);
	ASSERT_TRUE (list->context_menu ());
	std::vector<std::string> labels;
	for (Gtk::MenuItem& i : list->context_menu ()->items ()) {
		labels.push_back (i.get_label ());
	}
	// Takes the menu down again, so that its grab does not swallow the input of what follows.
	list->context_menu ()->popdown ();
	EXPECT_EQ (std::vector<std::string> ({ "Show All", "Hide All", "Show All Audio Tracks", "Hide All Audio Tracks",
					       "Show All Midi Tracks", "Hide All Midi Tracks", "Show All Busses",
					       "Hide All Busses", "Only Show Tracks with Regions Under Playhead" }),
		   labels);

	list->hide_all_audiotracks ();
	EXPECT_FALSE (shown ("Mover 1"));
	EXPECT_TRUE (s->routes ().route_by_name ("Mover 1")->presentation_info ().hidden ());
	list->hide_all_audiobus ();
	// Starts with audio tracks and busses hidden, so it has to bring lanes of both kinds back.
	list->show_all_routes ();
	EXPECT_TRUE (shown ("Mover 1") && shown ("Mover 4"));
	EXPECT_FALSE (s->routes ().route_by_name ("Mover 1")->presentation_info ().hidden ());

	/* no track of this session has a region under the playhead: all go */
	list->show_tracks_with_regions_at_playhead ();
	EXPECT_FALSE (shown ("Mover 3"));
	EXPECT_FALSE (list->views ().front ()->marked_for_display ());
	list->show_all_routes ();

	/* moving a selected block up past its neighbour keeps its inner order */
	std::vector<shared_ptr<SORREL::Stripable>> m;
	for (int i = 1; i <= 4; ++i) {
		m.push_back (s->routes ().route_by_name ("Mover " + std::to_string (i)));
	}
	// The orders before any move, at the same index as in m: Mover 1 at 0, Mover 4 at 3.
	std::vector<uint32_t> before;
	for (auto const& x : m) {
		before.push_back (x->presentation_info ().order ());
	}
	// The move acts on the selection, so a stripable left selected by anything earlier would move
	// along and upset the numbers.
	for (auto const& x : s->routes ().get_stripables ()) {
		x->set_selected (false);
	}
	m[1]->set_selected (true);
	m[2]->set_selected (true);
	// With the orders 4 5 6 7 and Mover 2 and 3 selected, the block takes 4 and 5, Mover 1 drops
	// to 6 and Mover 4 keeps 7.
	list->move_selected_tracks (true);
	EXPECT_EQ (before[0], m[1]->presentation_info ().order ());
	EXPECT_EQ (before[1], m[2]->presentation_info ().order ());
	EXPECT_EQ (before[2], m[0]->presentation_info ().order ());
	EXPECT_EQ (before[3], m[3]->presentation_info ().order ());
	// Moving down is the exact reverse: the block passes Mover 1 again and the orders are back at
	// 4 5 6 7.
	list->move_selected_tracks (false);
	for (size_t i = 0; i < m.size (); ++i) {
		EXPECT_EQ (before[i], m[i]->presentation_info ().order ()) << i;
	}
	for (auto const& x : m) {
		x->set_selected (false);
	}

	/* keys: s and m toggle the selected row's route, r its record enable */
	list->display ().get_selection ()->unselect_all ();
	list->display ().get_selection ()->select (row ("Mover 4"));
	shared_ptr<SORREL::Route> r4 = s->routes ().route_by_name ("Mover 4");
	GdkEventKey k = {};
	k.type = GDK_KEY_PRESS;
	for (guint key : { GDK_KEY_s, GDK_KEY_m, GDK_KEY_r }) {
		k.keyval = key;
		// The key for record enable also does its work, as the checks below show, but key_press
		// returns false for it, while s and m report the key as handled.
		EXPECT_EQ (key != GDK_KEY_r, list->key_press (&k));
	}
	EXPECT_EQ (1.0, r4->solo_control ()->get_value ());
	EXPECT_EQ (1.0, r4->mute_control ()->get_value ());
	EXPECT_EQ (1.0, r4->rec_enable_control ()->get_value ());
	// A second press toggles each of the three off again, leaving the track as it was for later
	// tests.
	for (guint key : { GDK_KEY_s, GDK_KEY_m, GDK_KEY_r }) {
		k.keyval = key;
		list->key_press (&k);
	}
	EXPECT_EQ (0.0, r4->solo_control ()->get_value ());
	EXPECT_EQ (0.0, r4->mute_control ()->get_value ());
	EXPECT_EQ (0.0, r4->rec_enable_control ()->get_value ());
}

TEST_F (EditorRoutesTest, TabEndsARenameAndMovesToTheNextName)
{
	if (!row ("Named 1")) {
		add_tracks ("Named", 2);
	}
	window->present ();
	ASSERT_TRUE (run_until ([&] { return list->display ().get_bin_window (); }));
	// A position and not a name, so it still points at the same row after the track has been
	// renamed.
	Gtk::TreeModel::Path const first (path_of ("Named 1"));
	list->display ().set_cursor (first, *list->view_column (EditorRoutes::NameColumn), true);
	run_pending ();
	Gtk::Entry* e = dynamic_cast<Gtk::Entry*> (window->get_focus ());
	ASSERT_TRUE (e) << "the name is being edited";
	EXPECT_EQ ("RouteNameEditorEntry", std::string (e->get_name ()));
	EXPECT_EQ ("Named 1", std::string (e->get_text ()));
	// Only puts the text into the entry. Nothing is renamed until the edit ends, which here is
	// left to Tab.
	e->set_text ("Renamed");

	GdkEventKey k = {};
	k.type = GDK_KEY_PRESS;
	k.keyval = GDK_KEY_Tab;
	EXPECT_TRUE (list->key_press (&k));
	run_pending ();
	EXPECT_TRUE (s->routes ().route_by_name ("Renamed")) << "the edit ended and was taken";
	Gtk::TreeModel::Path at;
	Gtk::TreeViewColumn* col = 0;
	list->display ().get_cursor (at, col);
	Gtk::TreeModel::Path next = first;
	// Steps the path on by one, from "3" to "4" for instance. Two tracks were added, so there is a
	// row after the first.
	next.next ();
	EXPECT_EQ (next.to_string (), at.to_string ());
	EXPECT_EQ (list->view_column (EditorRoutes::NameColumn), col);
	Gtk::Entry* e2 = dynamic_cast<Gtk::Entry*> (window->get_focus ());
	ASSERT_TRUE (e2) << "the next name is being edited";
	// Compares with the name the model holds for that row, which ties the entry to the row under
	// the cursor.
	EXPECT_EQ (std::string (Glib::ustring ((*list->model ()->get_iter (next))[list->columns ().route_name])),
		   std::string (e2->get_text ()));
	// Ends the second edit, so that no open entry holds the focus when the next test starts.
	e2->editing_done ();
	run_pending ();
}

/* With the real pointer: over the list it takes the plain keys (the
 * keyboard's magic focus), leaving it gives them back; while a name is
 * being edited the entry keeps them. A typed "m" with the pointer over an
 * unselected row mutes that row's track. */
TEST_F (EditorRoutesTest, ThePointerOverTheListTakesThePlainKeys)
{
	if (!row ("Hover 1")) {
		add_tracks ("Hover", 2);
	}
	window->present ();
	// The pointer and the typed key are real input, and the key goes to whichever window has the
	// focus, so the list window must have it first.
	ASSERT_TRUE (run_until (
		[&] { return list->display ().get_bin_window () && window->property_has_toplevel_focus (); }));
	settle (5);
	int wx, wy;
	ASSERT_TRUE (screen_origin (*window, wx, wy));
	// A point 40 pixels right of the window's edge: with the window at x 100 and 300 wide, x is
	// 440.
	int const off_x = wx + window->get_width () + 40, off_y = wy + 20;
	// Moves the pointer to the middle of the row's name cell. The row is scrolled into view and
	// the events are run first, because the cell's place on the screen depends on the scroll
	// position.
	auto over = [&] (std::string const& name) {
		list->display ().scroll_to_row (Gtk::TreeModel::Path (path_of (name)));
		run_pending ();
		Gdk::Rectangle const c = screen_cell (list->display (), path_of (name), EditorRoutes::NameColumn);
		return move_pointer (c.get_x () + c.get_width () / 2, c.get_y () + c.get_height () / 2);
	};

	// Starts outside, so that the next move really enters the list and brings an enter event.
	ASSERT_TRUE (move_pointer (off_x, off_y));
	EXPECT_FALSE (Guikit::Keyboard::some_magic_widget_has_focus ());
	ASSERT_TRUE (over ("Hover 1"));
	EXPECT_TRUE (run_until ([] { return Guikit::Keyboard::some_magic_widget_has_focus (); }));
	ASSERT_TRUE (move_pointer (off_x, off_y));
	EXPECT_TRUE (run_until ([] { return !Guikit::Keyboard::some_magic_widget_has_focus (); }));

	/* a name edit keeps the keys for its entry */
	list->display ().set_cursor (Gtk::TreeModel::Path (path_of ("Hover 1")),
				     *list->view_column (EditorRoutes::NameColumn), true);
	run_pending ();
	Gtk::Entry* e = dynamic_cast<Gtk::Entry*> (window->get_focus ());
	ASSERT_TRUE (e);
	ASSERT_TRUE (over ("Hover 2"));
	// The focus is expected to stay away, so the enter event has to be worked off before the
	// check; a wait for false would succeed before the event had arrived.
	run_pending ();
	EXPECT_FALSE (Guikit::Keyboard::some_magic_widget_has_focus ());
	e->editing_done ();
	ASSERT_TRUE (move_pointer (off_x, off_y));
	run_pending ();

	shared_ptr<SORREL::Route> two = s->routes ().route_by_name ("Hover 2");
	ASSERT_TRUE (two);
	// The typed key toggles, so the mute must start from off for the check below to mean anything.
	two->mute_control ()->set_value (0.0, Kiln::Controllable::NoGroup);
	// With nothing selected, the row under the pointer is the one left for the key to act on.
	list->display ().get_selection ()->unselect_all ();
	list->display ().grab_focus ();
	ASSERT_TRUE (over ("Hover 2"));
	ASSERT_TRUE (run_until ([] { return Guikit::Keyboard::some_magic_widget_has_focus (); }));
	// The option lifts any held modifier keys for the stroke, so that a plain m arrives.
	ASSERT_TRUE (xdo ({ "key", "--clearmodifiers", "m" }));
	EXPECT_TRUE (run_until ([&] { return two->mute_control ()->muted (); }));
	EXPECT_EQ (0u, list->display ().get_selection ()->count_selected_rows ()) << "the row was not selected";
	// Leaving the list gives the plain keys back before the next test.
	ASSERT_TRUE (move_pointer (off_x, off_y));
	run_pending ();
}

/* A MIDI bus is left alone by the bus commands, which are for audio
 * lanes, and by the MIDI track ones. */
TEST_F (EditorRoutesTest, TheBusCommandsLeaveMidiBussesAlone)
{
	ASSERT_TRUE (add_midi ("Stepped", true));
	ASSERT_TRUE (add_midi ("Midi bus", false));
	ASSERT_TRUE (row ("Stepped") && row ("Midi bus"));
	EditorRoutes::ModelColumns const& c = list->columns ();

	auto shown = [&] (std::string const& n) { return bool (row (n)[c.shown]); };
	// Both rows start out shown, so staying shown here means that the command passed them over.
	list->hide_all_audiobus ();
	EXPECT_TRUE (shown ("Midi bus")) << "not an audio bus";
	EXPECT_TRUE (shown ("Stepped"));
	list->hide_all_miditracks ();
	EXPECT_TRUE (shown ("Midi bus")) << "not a MIDI track";
	EXPECT_FALSE (shown ("Stepped"));
	// Shows that the bus can be hidden at all, without which the two checks above would say
	// little.
	list->hide_all_routes ();
	EXPECT_FALSE (shown ("Midi bus"));
	list->show_all_routes ();
	EXPECT_TRUE (shown ("Midi bus") && shown ("Stepped"));
}

namespace {

/* an instrument of any output count */
class AnyOuts : public SORREL::Plugin
{
public:
	AnyOuts ()
	{
		// Two audio outputs and two controls at 0, enough for the engine to ask about it. The
		// processing methods below do nothing, as the test is about adding the plug-in and not
		// about its sound.
		PortInfo out;
		out.is_audio = true;
		_ports.assign (2, out);
		_controls.assign (2, 0.f);
	}
	std::string name () const override { return "AnyOuts"; }
	std::string label () const override { return "anyouts"; }
	std::string maker () const override { return "test"; }
	uint32_t unique_id () const override { return 9; }
	bool has_midi_input () const override { return true; }
	// The lone 0 stands for any number of outputs, not for none.
	std::set<uint32_t> possible_output () const override { return { 0 }; }
	void activate () override {}
	void deactivate () override {}
	void connect_audio (uint32_t, SORREL::Sample*) noexcept override {}
	void run (SORREL::pframes_t) noexcept override {}
};

} // namespace

/* The list answers the engine's question about a plug-in being added
 * with the plug-in setup dialog, once: Add puts it in, Cancel leaves it
 * out, and so does closing the dialog by its window, even with "Fan out"
 * counting. */
TEST_F (EditorRoutesTest, ThePluginSetupDialogSettlesAPluginBeingAdded)
{
	/* the editor's own list answers, alone */
	delete window;
	window = nullptr;
	delete list;
	list = nullptr;
	ASSERT_TRUE (ed->side_panel ().routes_list ());
	shared_ptr<SORREL::Route> bus = s->routes ().new_audio_route (4, 4, nullptr, 1, "Wide").front ();
	ASSERT_TRUE (bus);
	// Counted with the bus already there, so that any further route would be one fanned out by the
	// dialog.
	size_t const routes = s->routes ().get_routelist ().size ();
	struct Case {
		const char* why;
		// The response given to the dialog: 0 for Add, 1 for Cancel. The delete event is what GTK
		// reports when a dialog is closed by its window.
		int response;
		const char* count; // chosen first, or none
		bool added;
	} const cases[] = {
		{ "Add", 0, nullptr, true },
		{ "Cancel", 1, nullptr, false },
		{ "closed by its window with Fan out counting", Gtk::RESPONSE_DELETE_EVENT, "8 Channels", false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.why);
		// Filled in while the dialog is up, because it is gone by the time the plug-in has been
		// added or refused.
		bool fans = false;
		Answers a { { { false, c.response, [&] (GtkWidget*) {
				       PluginSetupDialog* d = PluginSetupDialog::running ();
				       if (!d || !c.count) {
					       return;
				       }
				       // Chooses the count as a user would, by activating the menu item whose
				       // label has the wanted text. Items without a label as their child are
				       // passed over.
				       for (Gtk::Widget* w : d->output_presets_dropdown ().menu ().get_children ()) {
					       Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
					       Gtk::Label* l =
						       mi ? dynamic_cast<Gtk::Label*> (mi->get_child ()) : nullptr;
					       if (l && l->get_text () == c.count) {
						       mi->activate ();
					       }
				       }
				       fans = d->fan_out ();
			       } } } };
		// Must come before the plug-in is added: the dialog runs inside that call, which does not
		// return until the dialog has been answered.
		a.start ();
		shared_ptr<SORREL::PluginInsert> pi (new SORREL::PluginInsert (
			*s, "Any", [] () { return shared_ptr<SORREL::Plugin> (new AnyOuts); }, bus->n_buffers ()));
		// The result is 0 for a cancelled plug-in as well, so it does not tell whether the plug-in
		// went in. That is read from the processors below.
		ASSERT_EQ (0, bus->add_processor_by_index (pi, 0, nullptr, true));
		EXPECT_EQ (1u, a.done) << "the dialog showed once";
		EXPECT_EQ (nullptr, PluginSetupDialog::running ());
		if (c.count) {
			EXPECT_TRUE (fans) << "Fan out counts for " << c.count;
		}
		// A copy, so that the begin and end used in the search belong to the same list.
		SORREL::ProcessorList const pl = bus->processors ();
		EXPECT_EQ (c.added, std::find (pl.begin (), pl.end (), pi) != pl.end ());
		if (c.added) {
			// Taken out again, so that the next case starts with a bus without the plug-in.
			ASSERT_EQ (0, bus->remove_processor (pi));
		}
		run_pending ();
		EXPECT_EQ (routes, s->routes ().get_routelist ().size ()) << "nothing fanned out";
	}
	s->routes ().remove_route (bus);
	run_pending ();
}
