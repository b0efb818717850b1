/* The mixer window of a running program on a session of eight tracks and
 * two busses made by the scripting tool: a strip per route in the
 * session's order and the master apart; strips come and go with their
 * routes; the strips list reorders and hides strips in the engine, and
 * that, with the layout, survives saving and loading again; the mixer's
 * selection is the engine's; its own window's title. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include <gtkmm/image.h>
#include <gtkmm/main.h>
#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"
#include "kiln/xml++.h"
#include "sorrel/audio_track.h"
#include "sorrel/core_selection.h"
#include "sorrel/presentation_info.h"
#include "sorrel/route.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_route_groups.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"

#include "config/ui_configuration.h"
#include "console/marten_vca_strips.h"
#include "mixer/mixer_strip.h"
#include "mixer/mixer_ui.h"
#include "mixer/vca_master_strip.h"
#include "sorrel/automation_list.h"
#include "sorrel/vca.h"
#include "sorrel/vca_manager.h"
#include "tests/app_fixture.h"
#include "tests/dialog_answers.h"
#include "tests/pixels.h"
#include "tests/pointer.h"

using boost::shared_ptr;

namespace {

// Both ways of making the session have to give these names in this order, since the tests compare
// whole lists against it. A local variable in the setup and one in a VCA test are also called
// "made" and hide this list there.
std::vector<std::string> const made = { "Track 1", "Track 2", "Track 3", "Track 4", "Track 5",
					"Track 6", "Track 7", "Track 8", "Bus 1",   "Bus 2" };
// Copied from the first eight entries of the list above, so it has to be defined after it: globals
// of one source file are initialised from top to bottom.
std::vector<std::string> const tracks (made.begin (), made.begin () + 8);

} // namespace

// The tests share one program and one session, made once for the suite, so what a test changes is
// still there for the next. That is why tests end by putting order, visibility, areas and
// selection back, and why a new test should do the same.
class MixerWindowTest : public AppFixture
{
protected:
	// Set once while the suite is set up and kept static, so that a reload in a test opens the
	// same session again.
	static inline std::string folder;

	// The order matters: the session is written to disk first by a separate process where the tool
	// exists, then the UI and the engine start here, and then the session is loaded. A failed
	// ASSERT leaves just this function.
	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-mixer-XXXXXX")) {
			return;
		}
		folder = home + "/Mix";
		std::string const tool = std::string (getenv ("MZ_RUN_DIR")) + "/bin/martenzeta6-lua";
		if (std::filesystem::exists (tool)) {
			std::string const script = home + "/make.lua";
			{
				// The inner block ends the stream's life, which flushes and closes the script
				// before the shell hands it to the tool. Without it the tool could read an empty
				// or partial file.
				std::ofstream f (script);
				f << "create_session (\"" << folder << "\", \"Mix\", 48000)\n"
				  << "Session:new_audio_track (1, 2, 8, \"Track\")\n"
				  << "Session:new_audio_route (2, 2, 2, \"Bus\")\n"
				  << "print (\"saved\", Session:save_state (\"\"))\n";
			}
			// The tool reads the script from standard input. Both its outputs go to lua.log in the
			// test's own folder, and a non-zero exit status stops the setup.
			std::string const cmd = tool + " < " + script + " > " + home + "/lua.log 2>&1";
			ASSERT_EQ (0, system (cmd.c_str ()));
		}
		start_ui ();
		ASSERT_NO_FATAL_FAILURE (start_engine ());
		// Asked a second time because this way needs the engine of this process, which runs only
		// after start_engine, while the tool had to be finished before the UI came up.
		if (!std::filesystem::exists (tool)) {
			/* a build without the tools (the sanitizers'): the same session from the engine */
			SORREL::BusProfile bp;
			bp.master_out_channels = 2;
			// Held for this block alone, so the session is destroyed before the UI loads the same
			// folder below. The route arguments match those of the script: eight tracks of one
			// input and two outputs, two busses of two and two.
			std::unique_ptr<SORREL::Session> made (
				new SORREL::Session (*SORREL::AudioEngine::instance (), folder, "Mix", &bp));
			made->routes ().new_audio_track (1, 2, nullptr, 8, "Track");
			made->routes ().new_audio_route (2, 2, nullptr, 2, "Bus");
			ASSERT_EQ (0, made->state ().save_state (""));
		}
		// Checked for both ways of making it, so a session that was not written shows up here and
		// not as a puzzling load error.
		ASSERT_TRUE (std::filesystem::exists (folder + "/Mix.sorrel"));
		ui->attach_to_engine ();
		ASSERT_EQ (0, ui->load_session (folder, "Mix"));
		// Lets the work that loading queued in the main loop run, so the first test starts with
		// the strips in place.
		run_pending ();
	}

	// The session's changed mark is cleared, as the tests leave changes that nobody wants saved.
	// The UI may be missing if the setup stopped early, hence the check. With an error code passed
	// in, a folder that can't be removed is passed over without an exception.
	static void TearDownTestSuite ()
	{
		if (ui && ui->session ()) {
			ui->session ()->set_clean ();
		}
		std::error_code ec;
		std::filesystem::remove_all (home, ec);
	}

	// Googletest makes a new fixture object for each test, so both pointers are fetched again
	// here. The fixed window size and the mixer page brought to the front give the tests that
	// measure positions or pixels the same start.
	void SetUp () override
	{
		m = Mixer_UI::instance ();
		s = ui->session ();
		ASSERT_TRUE (m && s);
		ui->main_window_ref ().resize (1200, 800);
		ActionManager::get_action ("Common", "show-mixer")->activate ();
		ui->main_window_ref ().present ();
		run_pending ();
	}

	// Keeps the order of the given list, so a comparison with the result checks order and
	// membership at once.
	static std::vector<std::string> names (std::list<MixerStrip*> const& l)
	{
		std::vector<std::string> n;
		for (MixerStrip* ms : l) {
			n.push_back (ms->stripable ()->name ());
		}
		return n;
	}

	/* the strips shown in the mix-bus pane, cell by cell */
	std::vector<std::string> mix_busses () const
	{
		std::vector<std::string> n;
		// Casting a reference throws if a cell is not an event box, while casting the child's
		// pointer gives null, so an empty cell or one with some other child is skipped. A cell
		// that is itself hidden is left out even if it still holds a strip.
		for (int i = 0; i < 12; ++i) {
			Gtk::EventBox& cell = dynamic_cast<Gtk::EventBox&> (m->mix_bus_cell (i));
			MixerStrip* ms = dynamic_cast<MixerStrip*> (cell.get_child ());
			if (ms && cell.get_visible ()) {
				n.push_back (ms->stripable ()->name ());
			}
		}
		return n;
	}

	/* the rows of the strips list */
	std::vector<std::string> rows () const
	{
		std::vector<std::string> n;
		// Takes no notice of the tick in a row, so strips that are hidden are named here as well.
		for (Gtk::TreeModel::Row const& r : m->strips_model ()->children ()) {
			n.push_back (Glib::ustring (r[m->strips_columns ().text]));
		}
		return n;
	}

	// Gives the first row of that name, or an empty row that tests as false. Tests use that both
	// to wait for a row and to see it gone; reading a column needs a name that is in the list.
	Gtk::TreeModel::Row row (std::string const& name) const
	{
		for (Gtk::TreeModel::Row const& r : m->strips_model ()->children ()) {
			if (Glib::ustring (r[m->strips_columns ().text]) == name) {
				return r;
			}
		}
		return Gtk::TreeModel::Row ();
	}

	/* the routes of the list as the engine orders them */
	std::vector<std::string> engine_order () const
	{
		// The members come from the list itself and just their order from the engine. Comparing
		// this with rows() therefore checks the order but can't notice a row that is absent, which
		// needs a comparison with a list of names.
		std::vector<shared_ptr<SORREL::Stripable>> st;
		for (Gtk::TreeModel::Row const& r : m->strips_model ()->children ()) {
			st.push_back (r[m->strips_columns ().stripable]);
		}
		// A stable sort keeps entries that the sorter takes as equal in the order of the list.
		std::stable_sort (st.begin (), st.end (), SORREL::Stripable::Sorter ());
		std::vector<std::string> n;
		for (shared_ptr<SORREL::Stripable> const& x : st) {
			n.push_back (x->name ());
		}
		return n;
	}

	// Searches the mixer's list of all strips, the master's and the hidden ones included, not just
	// those packed in the pane. Null means no such strip. Looking up by name each time avoids
	// holding a pointer to a strip that went with its route.
	MixerStrip* strip (std::string const& name) const
	{
		for (MixerStrip* ms : m->strip_list ()) {
			if (ms->stripable ()->name () == name) {
				return ms;
			}
		}
		return 0;
	}

	/* a drag in the list: the row put in again at its new place, the old one taken out */
	void drag_row (std::string const& name, size_t to)
	{
		// The target index counts rows while the old one is still there, and the new row goes in
		// before it. With Track 8 at index 7 and a target of 0, the new row is 0, the old one
		// moves to 8 and is erased. To move a row down, the target is one more than its final
		// index; the number of rows appends.
		Glib::RefPtr<Gtk::ListStore> model = m->strips_model ();
		Mixer_UI::StripableDisplayModelColumns const& c = m->strips_columns ();
		// Stays valid over the insert below, because the iterators of a GTK list store persist for
		// as long as their row exists.
		Gtk::TreeModel::Row from = row (name);
		ASSERT_TRUE (from);
		Gtk::TreeModel::iterator at = model->children ().begin ();
		std::advance (at, to);
		// The row is announced when it is inserted, before its columns are filled, so whatever
		// listens to the model sees a row with no stripable for a moment, as in a real drag.
		Gtk::TreeModel::Row moved = *model->insert (at);
		// Indexing a row gives a proxy for the cell and not its value, so each value is first
		// converted to the column's type and then written to the new row.
		moved[c.text] = Glib::ustring (from[c.text]);
		moved[c.visible] = bool (from[c.visible]);
		moved[c.stripable] = shared_ptr<SORREL::Stripable> (from[c.stripable]);
		moved[c.strip] = (AxisView*) from[c.strip];
		model->erase (from);
	}

	/* the VCA strips the VCA pane shows, left to right */
	std::vector<std::string> shown_vcas () const
	{
		// The order is read from where the strips really stand and not from the mixer's own list.
		// A strip without a parent, a hidden one, or one whose position can't be worked out
		// relative to the area is left out.
		std::vector<std::pair<int, std::string>> at;
		for (VCAMasterStrip* vs : m->vca_strip_list ()) {
			int x, y;
			if (vs->get_parent () && vs->get_visible () &&
			    vs->translate_coordinates (m->vca_area (), 0, 0, x, y)) {
				at.emplace_back (x, vs->stripable ()->name ());
			}
		}
		// Pairs sort by their first member, here the x position; the name decides only if two are
		// equal.
		std::sort (at.begin (), at.end ());
		std::vector<std::string> n;
		for (auto const& a : at) {
			n.push_back (a.second);
		}
		return n;
	}

	/* every row's order is its place in the list, the master's number skipped */
	void expect_numbered_from_the_list (std::string const& when) const
	{
		// The master has no row but takes up a number in the engine's order. If it were 3, the
		// rows would have to be 0, 1, 2, 4, 5 and so on; if its number lies past the last row,
		// nothing is skipped.
		uint32_t const master = s->routes ().master_out ()->presentation_info ().order ();
		uint32_t n = 0;
		for (Gtk::TreeModel::Row const& r : m->strips_model ()->children ()) {
			if (n == master) {
				++n;
			}
			shared_ptr<SORREL::Stripable> st = r[m->strips_columns ().stripable];
			EXPECT_EQ (n++, st->presentation_info ().order ()) << when << ": " << st->name ();
		}
	}

	// Saves first, so that what is loaded is the state the test just made. An ASSERT in here
	// returns from this method alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as
	// well.
	void reload ()
	{
		ASSERT_EQ (0, ui->save_state_canfail ("", false));
		ASSERT_EQ (0, ui->unload_session (false));
		EXPECT_TRUE (m->strip_list ().empty ()) << "the strips go with their session";
		EXPECT_EQ (0u, m->strips_model ()->children ().size ());
		ASSERT_EQ (0, ui->load_session (folder, "Mix"));
		run_pending ();
		// The old pointer belonged to the session that was unloaded. Routes fetched before the
		// reload belong to that one too and have to be looked up again by name.
		s = ui->session ();
		ASSERT_TRUE (s);
	}

	// Neither pointer is owned by the fixture. The mixer stays the same over a reload, the session
	// does not.
	Mixer_UI* m = nullptr;
	SORREL::Session* s = nullptr;
};

TEST_F (MixerWindowTest, TheTabShowsAStripPerRouteInOrderAndTheMasterApart)
{
	// Positions and the mapped checks below mean something only once the page is on the screen,
	// which happens in the main loop and not at the moment the action is activated.
	ASSERT_TRUE (run_until ([this] { return m->contents ().get_mapped (); }));
	EXPECT_TRUE (m->tabbed ()) << "the mixer is a page of the main window";
	EXPECT_EQ (made, rows ()) << "the strips list names every strip but the master's, in order";
	EXPECT_EQ (tracks, names (m->packed_strips ())) << "the tracks in the strip pane";
	/* the engine's audio busses are its mix busses */
	EXPECT_EQ (std::vector<std::string> ({ "Bus 1", "Bus 2" }), mix_busses ()) << "the busses in their cells";
	// Eight tracks, two busses and the master: this list counts the master, the rows of the strips
	// list don't.
	EXPECT_EQ (11u, m->strip_list ().size ());
	MixerStrip* master = m->master_strip ();
	ASSERT_TRUE (master);
	EXPECT_TRUE (master->get_mapped ()) << "the master stands in the output pane";
	for (MixerStrip* ms : m->strip_list ()) {
		EXPECT_TRUE (ms->get_mapped ()) << ms->stripable ()->name ();
	}
	/* left to right in each pane; the panes scroll on their own */
	for (std::vector<std::string> const& pane : { tracks, std::vector<std::string> ({ "Bus 1", "Bus 2" }) }) {
		// Starts below zero so that a first strip at position 0 passes; after that each strip has
		// to stand strictly to the right of the one before.
		int x = -1;
		for (std::string const& n : pane) {
			Gtk::Widget* w = strip (n);
			int wx, wy;
			ASSERT_TRUE (w->translate_coordinates (*w->get_parent (), 0, 0, wx, wy)) << n;
			// Strips in the track pane share a parent, so their own positions can be compared. A
			// bus strip sits at the same place in its cell whichever cell that is, so its position
			// is replaced by that of the cell within the cells' parent.
			if (pane.front () == "Bus 1") {
				/* each mix bus in its own cell */
				ASSERT_TRUE (w->get_parent ()->translate_coordinates (*w->get_parent ()->get_parent (),
										      0, 0, wx, wy));
			}
			EXPECT_GT (wx, x) << n;
			x = wx;
		}
	}
	int bx, mx, y;
	// Bus and master are in different panes, so both are measured from the mixer's contents, which
	// hold them both.
	ASSERT_TRUE (strip ("Bus 1")->translate_coordinates (m->contents (), 0, 0, bx, y));
	ASSERT_TRUE (master->translate_coordinates (m->contents (), 0, 0, mx, y));
	EXPECT_GT (mx, bx) << "the master at the right";
	Gtk::Widget* pane = strip ("Track 1")->get_ancestor (GTK_TYPE_SCROLLED_WINDOW);
	ASSERT_TRUE (pane);
	EXPECT_TRUE (pane->get_can_default ()) << "the strip pane may be the window's default widget";
	screenshot ("mixer-tab");
}

TEST_F (MixerWindowTest, MuteSoloAndAFaderAtMinus12dBLookDifferentFromTheDefaults)
{
	ASSERT_TRUE (run_until ([this] { return m->contents ().get_mapped (); }));
	// Moved away so that no strip is drawn highlighted under the pointer, which would change
	// pixels for a reason other than the control.
	pointer_to_corner ();
	Gtk::Window& top = ui->main_window_ref ();
	struct Case {
		char const* what;
		char const* track;
		std::function<shared_ptr<SORREL::AutomationControl> (shared_ptr<SORREL::Route>)> control;
		double value;
	};
	// The gain control takes a factor and not decibels: -12 dB is 10 to the power of -0.6, about
	// 0.251.
	Case const cases[] = {
		{ "muted", "Track 1", [] (shared_ptr<SORREL::Route> r) { return r->mute_control (); }, 1 },
		{ "soloed", "Track 2", [] (shared_ptr<SORREL::Route> r) { return r->solo_control (); }, 1 },
		{ "fader at -12 dB", "Track 3", [] (shared_ptr<SORREL::Route> r) { return r->gain_control (); },
		  pow (10.0, -12.0 / 20.0) },
	};
	for (Case const& c : cases) {
		MixerStrip* ms = strip (c.track);
		ASSERT_TRUE (ms) << c.track;
		shared_ptr<SORREL::AutomationControl> const ctl = c.control (s->routes ().route_by_name (c.track));
		double const was = ctl->get_value ();
		// The box is in the coordinates of the main window, because the pictures are of the whole
		// window. Only pixels inside the strip are compared, so a change elsewhere does not count.
		PixelBox const b = box_in (*ms, top);
		Glib::RefPtr<Gdk::Pixbuf> const before = grab_pixels (top);
		ctl->set_value (c.value, Kiln::Controllable::NoGroup);
		run_pending ();
		Glib::RefPtr<Gdk::Pixbuf> const after = grab_pixels (top);
		// Put back before anything is checked, so the picture taken first in the next case shows
		// the defaults again.
		ctl->set_value (was, Kiln::Controllable::NoGroup);
		run_pending ();
		EXPECT_GT (differing_pixels (before, after, b), 50) << c.what;
		// Guards against a grab that is blank or flat: a drawn strip has more than a hundred
		// colours.
		EXPECT_GT (colours_in (before, b), 100u) << c.what << ": the strip is drawn";
	}
}

TEST_F (MixerWindowTest, StripsComeAndGoWithTheirRoutes)
{
	size_t const before = m->strip_list ().size ();
	std::list<shared_ptr<SORREL::AudioTrack>> tl = s->routes ().new_audio_track (1, 2, nullptr, 1, "Extra");
	ASSERT_EQ (1u, tl.size ());
	// The strip is made in the main loop after the route, so the test waits for the count to rise
	// and does not expect it at once.
	ASSERT_TRUE (run_until ([&] { return m->strip_list ().size () == before + 1; }));
	std::vector<std::string> const shown = names (m->packed_strips ());
	ASSERT_FALSE (shown.empty ());
	EXPECT_EQ ("Extra", shown.back ()) << "a new track's strip comes last";
	EXPECT_TRUE (row ("Extra"));

	/* one put in the middle of the order: the list and the pane as the engine orders them */
	shared_ptr<SORREL::Route> t3 = s->routes ().route_by_name ("Track 3");
	ASSERT_TRUE (t3);
	// An order one above Track 3 asks for the place right after it, so the rows behind it have to
	// move on.
	s->routes ().new_audio_track (1, 2, nullptr, 1, "Middle", t3->presentation_info ().order () + 1);
	ASSERT_TRUE (run_until ([&] { return (bool) row ("Middle"); }));
	EXPECT_EQ (engine_order (), rows ());
	std::vector<std::string> listed_tracks;
	for (std::string const& n : rows ()) {
		// Busses have rows in the list but stand in cells of their own, so names that begin with
		// "Bus" are taken out before the list is compared with the track pane.
		if (n.find ("Bus") != 0) {
			listed_tracks.push_back (n);
		}
	}
	EXPECT_EQ (listed_tracks, names (m->packed_strips ()));

	for (std::string const n : { "Extra", "Middle" }) {
		shared_ptr<SORREL::Route> r = s->routes ().route_by_name (n);
		ASSERT_TRUE (r);
		size_t const had = m->strip_list ().size ();
		s->routes ().remove_route (r);
		// The test's own references are dropped, this one and the list from new_audio_track that
		// still holds Extra, so they don't keep the removed route alive while the test waits for
		// its strip to go.
		r.reset ();
		tl.clear ();
		ASSERT_TRUE (run_until ([&] { return m->strip_list ().size () == had - 1; })) << n;
		EXPECT_FALSE (row (n)) << n;
		EXPECT_FALSE (strip (n)) << n;
	}
	EXPECT_EQ (tracks, names (m->packed_strips ()));
	EXPECT_EQ (made, rows ());
}

TEST_F (MixerWindowTest, TheListOrdersAndHidesStripsInTheEngineAndThatIsSaved)
{
	// Cleared first, so that the dirty mark found after the drag can have come only from the
	// reordering.
	s->set_clean ();
	/* Track 8 to the front */
	drag_row ("Track 8", 0);
	std::vector<std::string> want = made;
	// Brings index 7 to the front and moves the seven before it up by one: Track 8, Track 1 to
	// Track 7, Bus 1, Bus 2.
	std::rotate (want.begin (), want.begin () + 7, want.begin () + 8);
	EXPECT_EQ (want, rows ());
	EXPECT_EQ (want, engine_order ()) << "the list's order is the engine's";
	EXPECT_TRUE (s->dirty ());
	std::vector<std::string> shown (want.begin (), want.begin () + 8);
	EXPECT_EQ (shown, names (m->packed_strips ())) << "and the pane's";
	shared_ptr<SORREL::Route> master = s->routes ().master_out ();
	ASSERT_TRUE (master);
	uint32_t n = 0;
	for (Gtk::TreeModel::Row const& r : m->strips_model ()->children ()) {
		if (n == master->presentation_info ().order ()) {
			++n;
		}
		shared_ptr<SORREL::Stripable> st = r[m->strips_columns ().stripable];
		EXPECT_EQ (n++, st->presentation_info ().order ()) << st->name () << ": numbered past the master";
	}

	/* Track 4 and Bus 2 unticked: gone from the panes, hidden in the engine */
	for (std::string const name : { "Track 4", "Bus 2" }) {
		// Takes the row's path as text and flips its tick, so a second call for the same row would
		// show the strip again.
		m->track_visibility_changed (m->strips_model ()->get_path (row (name)).to_string ());
		run_pending ();
		EXPECT_FALSE (bool (row (name)[m->strips_columns ().visible])) << name;
		EXPECT_TRUE (s->routes ().route_by_name (name)->presentation_info ().hidden ()) << name;
	}
	// The pane's expected order loses Track 4 while the list's keeps it. Bus 2 was not in this
	// vector, as it holds just the first eight names.
	shown.erase (std::find (shown.begin (), shown.end (), "Track 4"));
	EXPECT_EQ (shown, names (m->packed_strips ()));
	EXPECT_EQ (std::vector<std::string> ({ "Bus 1" }), mix_busses ());
	EXPECT_EQ (want, rows ()) << "a hidden strip keeps its row";

	/* an order changed elsewhere: the list and the pane follow, nothing written back */
	s->set_clean ();
	shared_ptr<SORREL::Route> t1 = s->routes ().route_by_name ("Track 1");
	shared_ptr<SORREL::Route> t2 = s->routes ().route_by_name ("Track 2");
	// The first number is kept aside because the next line overwrites it. Both orders are set
	// before the one change signal below, so listeners see the finished swap.
	uint32_t const o1 = t1->presentation_info ().order ();
	t1->set_presentation_order (t2->presentation_info ().order ());
	t2->set_presentation_order (o1);
	SORREL::PresentationInfo::send_static_change (Kiln::PropertyChange (SORREL::Properties::order));
	// Waits until the rows agree with the engine; the checks that follow then compare with the
	// expected names, which also catches an engine order that is itself not the wanted one.
	ASSERT_TRUE (run_until ([this] { return rows () == engine_order (); }));
	auto swap12 = [] (std::vector<std::string>& v) {
		std::iter_swap (std::find (v.begin (), v.end (), "Track 1"),
				std::find (v.begin (), v.end (), "Track 2"));
	};
	swap12 (want);
	swap12 (shown);
	EXPECT_EQ (want, rows ());
	EXPECT_EQ (shown, names (m->packed_strips ()));
	EXPECT_FALSE (s->dirty ()) << "the engine's order is not written back";

	/* the layout: the side column hidden, a divider moved */
	ActionManager::get_toggle_action ("Mixer", "ToggleMixerList", true)->set_active (false);
	// A position well away from the defaults, so that the value found in the saved layout after
	// the reload has to come from here.
	m->pane (2).set_divider (0, 0.3f);

	ASSERT_NO_FATAL_FAILURE (reload ());
	EXPECT_EQ (want, rows ()) << "the order came back";
	EXPECT_EQ (shown, names (m->packed_strips ())) << "and the hidden strips stay hidden";
	EXPECT_EQ (std::vector<std::string> ({ "Bus 1" }), mix_busses ());
	EXPECT_FALSE (bool (row ("Track 4")[m->strips_columns ().visible]));
	EXPECT_FALSE (bool (row ("Bus 2")[m->strips_columns ().visible]));
	EXPECT_FALSE (ActionManager::get_toggle_action ("Mixer", "ToggleMixerList", true)->get_active ());
	XMLNode* saved = s->state ().instant_xml ("Mixer");
	ASSERT_TRUE (saved) << "the layout is in the session's instant state";
	float pos = 0;
	ASSERT_TRUE (saved->get_property ("mixer-list-hpane-pos", pos));
	// Compared with a little room, as the divider's position is a float that has been through a
	// text property.
	EXPECT_NEAR (0.3f, pos, 0.01f);

	/* back as it was for the other tests */
	ActionManager::get_toggle_action ("Mixer", "ToggleMixerList", true)->set_active (true);
	m->show_all_routes ();
	// Track 8 is at index 0 now. A target of 8 puts the new row before Bus 1, and once the old row
	// 0 is erased it is at index 7, behind the other tracks and where it began.
	drag_row ("Track 8", 8);
	// Fetched anew because the reload replaced the session; the swap is then done a second time,
	// which undoes the first.
	t1 = s->routes ().route_by_name ("Track 1");
	t2 = s->routes ().route_by_name ("Track 2");
	uint32_t const a = t1->presentation_info ().order ();
	t1->set_presentation_order (t2->presentation_info ().order ());
	t2->set_presentation_order (a);
	SORREL::PresentationInfo::send_static_change (Kiln::PropertyChange (SORREL::Properties::order));
	ASSERT_TRUE (run_until ([this] { return rows () == made; }));
	EXPECT_EQ (tracks, names (m->packed_strips ()));
	EXPECT_EQ (std::vector<std::string> ({ "Bus 1", "Bus 2" }), mix_busses ());
}

TEST_F (MixerWindowTest, TheSelectionIsTheEngines)
{
	SORREL::CoreSelection& cs = s->selection ();
	cs.clear_stripables ();
	run_pending ();
	EXPECT_TRUE (m->selection ().empty ());

	/* selected elsewhere: the strip shows it */
	shared_ptr<SORREL::Route> t3 = s->routes ().route_by_name ("Track 3");
	// An empty control means that the route itself is selected and not one of its controls.
	cs.add (t3, shared_ptr<SORREL::AutomationControl> ());
	ASSERT_TRUE (run_until ([&] { return m->selection ().selected (strip ("Track 3")); }));
	EXPECT_TRUE (strip ("Track 3")->selected ());
	EXPECT_EQ (1u, m->selection ().views ().size ());

	/* selected here: the engine has only it */
	m->selection ().set (strip ("Bus 1"));
	run_pending ();
	EXPECT_TRUE (cs.selected (s->routes ().route_by_name ("Bus 1")));
	EXPECT_FALSE (cs.selected (t3));
	// Without an argument this gives the number of selected stripables; with one it asks about
	// that stripable.
	EXPECT_EQ (1u, cs.selected ());
	EXPECT_FALSE (strip ("Track 3")->selected ());
	EXPECT_TRUE (strip ("Bus 1")->selected ());

	/* a group that shares selection comes along; one that does not, not */
	SORREL::RouteGroup* g = new SORREL::RouteGroup (*s, "Pair");
	// Handed to the session's groups, which the test asks to remove it again further down; nothing
	// here deletes it.
	s->groups ().add_route_group (g);
	g->add (s->routes ().route_by_name ("Track 5"));
	g->add (s->routes ().route_by_name ("Track 6"));
	struct Case {
		bool active, select;
		size_t selected;
	};
	// Two strips are selected only when the group is both active and set to share selection. The
	// two other cases switch off one condition each, so neither alone is enough. Setting the
	// selection replaces what the case before left.
	for (Case const& c : { Case { true, true, 2 }, Case { true, false, 1 }, Case { false, true, 1 } }) {
		g->set_active (c.active);
		g->set_select (c.select);
		m->selection ().set (strip ("Track 5"));
		run_pending ();
		EXPECT_EQ (c.selected, cs.selected ()) << c.active << c.select;
		EXPECT_EQ (c.selected, m->selection ().views ().size ());
		EXPECT_EQ (c.selected == 2, strip ("Track 6")->selected ());
	}
	m->selection ().remove (strip ("Track 5"), false);
	run_pending ();
	EXPECT_FALSE (cs.selected (s->routes ().route_by_name ("Track 5")));
	EXPECT_FALSE (m->selection ().selected (strip ("Track 5")));
	EXPECT_FALSE (strip ("Track 5")->selected ());
	m->selection ().clear ();
	run_pending ();
	EXPECT_EQ (0u, cs.selected ());
	s->groups ().remove_route_group (g);

	/* a strip that goes leaves the selection */
	shared_ptr<SORREL::Route> extra = s->routes ().new_audio_track (1, 2, nullptr, 1, "Gone").front ();
	ASSERT_TRUE (run_until ([&] { return strip ("Gone") != 0; }));
	// Selected on purpose before its route is removed, since otherwise the selection would be
	// empty for a trivial reason.
	m->selection ().add (strip ("Gone"), false);
	run_pending ();
	EXPECT_EQ (1u, m->selection ().views ().size ());
	s->routes ().remove_route (extra);
	extra.reset ();
	ASSERT_TRUE (run_until ([&] { return strip ("Gone") == 0; }));
	EXPECT_TRUE (m->selection ().views ().empty ());
	EXPECT_EQ (0u, cs.selected ());

	/* the processor clipboard: not empty while it holds one */
	RouteProcessorSelection& ps = m->selection ();
	int changes = 0;
	sigc::connection c = ps.Changed.connect ([&] { ++changes; });
	ps.set (new XMLNode ("add"));
	EXPECT_EQ (2, changes) << "set: emptied, then filled";
	EXPECT_TRUE (ps.empty ()) << "a clipboard without processors";
	ps.add (new XMLNode ("Processor"));
	EXPECT_FALSE (ps.empty ());
	changes = 0;
	ps.clear_processors ();
	ps.clear_processors ();
	// Clearing signals a change on each call, even when nothing was left to clear, so two calls
	// count two.
	EXPECT_EQ (2, changes);
	EXPECT_TRUE (ps.empty ());
	// The handler refers to the local counter, so it must not stay connected after the test
	// returns.
	c.disconnect ();
}

TEST_F (MixerWindowTest, ItsOwnWindowIsTitledAfterTheSession)
{
	/* the tracks and the master alone fit on this screen */
	for (char const* area : { "ToggleMixerList", "ToggleMartenPane" }) {
		ActionManager::get_toggle_action ("Mixer", area, true)->set_active (false);
	}
	ActionManager::get_action ("Common", "detach-mixer")->activate ();
	ASSERT_TRUE (run_until ([this] { return m->window_visible (); }));
	Gtk::Window* w = m->get (false);
	ASSERT_TRUE (w);
	EXPECT_EQ ("MixerWindow", w->get_name ());
	ASSERT_TRUE (w->gobj ()->wmclass_name) << "made a top-level window of the program";
	EXPECT_STREQ ("martenzeta_mixer", w->gobj ()->wmclass_name);
	ASSERT_TRUE (run_until ([&] { return strip ("Track 8")->get_mapped (); }));
	run_pending ();
	// Each strip's left edge must be inside the window and its left edge plus width must not pass
	// the window's right edge, so a strip that is cut off fails.
	for (std::string const& n : tracks) {
		int x, y;
		ASSERT_TRUE (strip (n)->translate_coordinates (*w, 0, 0, x, y)) << n;
		EXPECT_GE (x, 0) << n;
		EXPECT_LE (x + strip (n)->get_allocation ().get_width (), w->get_width ())
			<< n << ": wide enough for every strip";
	}
	/* shown again, as a session's load does */
	m->show_window ();
	run_pending ();
	EXPECT_FALSE (strip ("Track 1")->output_button.get_visible ()) << "what a strip hides stays hidden";
	for (char const* area : { "ToggleMixerList", "ToggleMartenPane" }) {
		ActionManager::get_toggle_action ("Mixer", area, true)->set_active (true);
	}
	std::string const app = Glib::get_application_name ();
	s->set_clean ();
	run_pending ();
	EXPECT_EQ ("Mix - Mixer - " + app, w->get_title ());
	s->set_dirty ();
	// A star in front marks unsaved changes. The title follows the session's signal through the
	// main loop, hence the wait.
	ASSERT_TRUE (run_until ([&] { return w->get_title () == "*Mix - Mixer - " + app; }));
	s->set_clean ();

	/* the program's keys work in it: space rolls the transport */
	GdkEventKey ev = {};
	ev.type = GDK_KEY_PRESS;
	ev.window = w->get_window ()->gobj ();
	ev.send_event = TRUE;
	ev.keyval = GDK_space;
	gtk_widget_event (GTK_WIDGET (w->gobj ()), (GdkEvent*) &ev);
	EXPECT_TRUE (run_until ([&] { return s->transport ().transport_rolling (); }));
	s->transport ().request_stop ();
	// Waited for, so the transport does not roll on into the checks below or the next test.
	ASSERT_TRUE (run_until ([&] { return !s->transport ().transport_rolling (); }));

	/* full screen only in its own window, once */
	m->maximise_mixer_space ();
	m->maximise_mixer_space ();
	EXPECT_TRUE (m->maximised ());
	m->restore_mixer_space ();
	EXPECT_FALSE (m->maximised ());
	m->restore_mixer_space ();
	EXPECT_FALSE (m->maximised ());

	// Puts the mixer back in the main window, where the other tests expect it.
	ActionManager::get_action ("Common", "attach-mixer")->activate ();
	ASSERT_TRUE (run_until ([this] { return m->tabbed (); }));
	m->maximise_mixer_space ();
	EXPECT_FALSE (m->maximised ()) << "not while it is a page";
}

TEST_F (MixerWindowTest, ShowingAndHidingKindsOfStrips)
{
	struct Case {
		std::function<void ()> hide;
		std::vector<std::string> hidden;
	};
	std::vector<std::string> const busses = { "Bus 1", "Bus 2" };
	// Each entry pairs a command with the names it has to hide. The session has no MIDI tracks, so
	// that command must hide nothing, and hiding all routes still has to leave the master.
	Case const cases[] = {
		{ [this] { m->hide_all_audiotracks (); }, tracks },
		{ [this] { m->hide_all_audiobus (); }, busses },
		{ [this] { m->hide_all_miditracks (); }, {} },
		{ [this] { m->hide_all_routes (); }, made },
	};
	for (Case const& c : cases) {
		c.hide ();
		run_pending ();
		std::vector<std::string> hidden;
		for (std::string const& n : made) {
			// The tick in the list and the hidden flag in the engine are checked against each
			// other for each name, not just for those that should have changed. Walking the names
			// in their order makes the vector comparable with the expected one.
			bool const unticked = !row (n)[m->strips_columns ().visible];
			EXPECT_EQ (unticked, s->routes ().route_by_name (n)->presentation_info ().hidden ()) << n;
			if (unticked) {
				hidden.push_back (n);
			}
		}
		EXPECT_EQ (c.hidden, hidden);
		EXPECT_FALSE (s->routes ().master_out ()->presentation_info ().hidden ()) << "the master stays";
		EXPECT_TRUE (m->master_strip ()->get_visible ());
		// Every case starts from all strips shown, and the checks after this prove that showing
		// undoes the hiding.
		m->show_all_routes ();
		run_pending ();
		EXPECT_EQ (tracks, names (m->packed_strips ()));
		EXPECT_EQ (busses, mix_busses ());
	}
	m->set_all_audio_midi_visibility (7, false);
	EXPECT_EQ (tracks, names (m->packed_strips ())) << "no such kind: nothing changes";
}

TEST_F (MixerWindowTest, TheSavedLayoutIsReadAsItWasWritten)
{
	/* the dividers: a position above 1 or no number gives the default */
	XMLNode* node = ui->mixer_settings ();
	struct Divider {
		const char* text;
		float want;
	};
	// The bound itself is allowed, so "1" is taken as it stands. As 0.45 goes first, the 0.6
	// wanted for "1.5" has to be set and can't be left over from the start.
	for (Divider const& d :
	     { Divider { "0.45", 0.45f }, Divider { "1.5", 0.6f }, Divider { "half", 0.6f }, Divider { "1", 1.0f } }) {
		node->set_property ("mixer-rhs-pane1-pos", std::string (d.text));
		m->restore_dividers ();
		EXPECT_FLOAT_EQ (d.want, m->pane (0).get_divider (0)) << d.text;
	}
	m->pane (0).set_divider (0, 0.6f);

	/* the switchers: here the sections take turns (the screen is not tall
	 * enough), so each one on clears the others */
	struct Switchers {
		std::vector<const char*> props; /* name, value pairs */
		bool eqs, bus, ctrls;
	};
	// Without any properties the controls section is the one shown. A value that can't be read as
	// a yes or no, with the others absent, ends in the same default.
	Switchers const cases[] = {
		{ {}, false, false, true },
		{ { "switcher-show-eqs", "1", "switcher-show-bus", "0", "switcher-show-ctrls", "0" },
		  true,
		  false,
		  false },
		{ { "switcher-show-eqs", "0", "switcher-show-bus", "1", "switcher-show-ctrls", "0" },
		  false,
		  true,
		  false },
		{ { "switcher-show-eqs", "yes?" }, false, false, true },
	};
	for (Switchers const& c : cases) {
		XMLNode n ("Mixer");
		// Steps over name and value together. The bound also covers the empty list: with six
		// entries it runs for 0, 2 and 4, with none not at all.
		for (size_t i = 0; i + 1 < c.props.size (); i += 2) {
			n.set_property (c.props[i], std::string (c.props[i + 1]));
		}
		// Applied twice to show that the same state read again sets the switchers and does not
		// flip them.
		for (int twice = 0; twice < 2; ++twice) {
			EXPECT_EQ (0, m->set_state (n, 0));
			EXPECT_EQ (c.eqs, m->showing_strip_eqs ());
			EXPECT_EQ (c.bus, m->showing_strip_bus ());
			EXPECT_EQ (c.ctrls, m->showing_strip_ctrls ());
		}
		/* and what it writes reads back the same */
		XMLNode& out = m->get_state ();
		m->set_state (out, 0);
		EXPECT_EQ (c.eqs, m->showing_strip_eqs ());
		EXPECT_EQ (c.ctrls, m->showing_strip_ctrls ());
		delete &out;
	}
	/* an empty node shows every area again */
	ActionManager::get_toggle_action ("Mixer", "ToggleMartenPane", true)->set_active (false);
	EXPECT_FALSE (m->mix_bus_pane ().get_visible ());
	m->set_state (XMLNode ("Mixer"), 0);
	for (const char* a : { "ToggleMixerList", "ToggleMonitorSection", "ToggleFoldbackStrip", "ToggleVCAPane",
			       "ToggleMartenPane" }) {
		EXPECT_TRUE (ActionManager::get_toggle_action ("Mixer", a, true)->get_active ()) << a;
	}
	EXPECT_TRUE (m->mix_bus_pane ().get_visible ());
	EXPECT_FALSE (m->maximised ());
}

namespace {

/* a synthetic pointer event at the canvas item's own coordinates */
bool
send (MartenVcaFader* f, GdkEventType type, double y = 0, guint state = 0, GdkScrollDirection dir = GDK_SCROLL_UP)
{
	// A GDK event is a union, so the fields written have to be those of the event's type. The rest
	// stays zero. The y position is not used for a wheel step, and the direction only for that.
	GdkEvent ev = {};
	ev.type = type;
	if (type == GDK_SCROLL) {
		ev.scroll.direction = dir;
		ev.scroll.state = state;
	} else if (type == GDK_MOTION_NOTIFY) {
		ev.motion.y = y;
		ev.motion.state = state;
	} else {
		// Presses, releases and double clicks all come through here as button 1.
		ev.button.button = 1;
		ev.button.y = y;
		ev.button.state = state;
	}
	return f->vca_event (&ev);
}

} // namespace

TEST_F (MixerWindowTest, VCAMastersHaveStripsInTheVCAPaneThatAssignSpillAndGo)
{
	SORREL::VCAManager& vm = s->vca_manager ();
	// Off beforehand, so that finding it on after the VCAs appear shows that making them did it.
	ActionManager::get_toggle_action ("Mixer", "ToggleVCAPane")->set_active (false);
	SORREL::VCAList made = vm.create_vca (2);
	ASSERT_EQ (2u, made.size ());
	shared_ptr<SORREL::VCA> first = made.front (), second = made.back ();
	ASSERT_TRUE (run_until ([&] { return m->vca_strip_list ().size () == 2; }));
	/* VCAs made by the user show the pane they land in */
	EXPECT_TRUE (ActionManager::get_toggle_action ("Mixer", "ToggleVCAPane")->get_active ());
	EXPECT_TRUE (m->vca_area ().get_visible ());

	/* a strip per VCA, with a colour it gave the VCA, in the shown pane */
	VCAMasterStrip* vs = m->vca_strip_by_vca (first);
	ASSERT_TRUE (vs);
	EXPECT_EQ (std::string ("vms-") + std::to_string (first->number ()), vs->state_id ());
	EXPECT_EQ (std::to_string (first->number ()), vs->number_label.get_text ());
	EXPECT_TRUE (first->presentation_info ().color_set ());
	/* the number sits on the VCA's colour, the button off; a new colour
	 * follows */
	bool fixed = false;
	EXPECT_EQ (first->presentation_info ().color (), vs->number_label.inactive_color (&fixed));
	EXPECT_TRUE (fixed);
	EXPECT_FALSE (vs->number_label.get_active ());
	uint32_t const was = first->presentation_info ().color ();
	first->presentation_info ().set_color (0x3060c0ff);
	// Setting the colour is done on the information object alone; the signal sent by hand is what
	// tells the strip to take the new colour.
	first->PresentationInfoChanged (); /* EMIT SIGNAL */
	EXPECT_TRUE (run_until ([&] { return vs->number_label.inactive_color () == 0x3060c0ff; }));
	first->presentation_info ().set_color (was);
	first->PresentationInfoChanged (); /* EMIT SIGNAL */
	EXPECT_TRUE (run_until ([&] { return vs->number_label.inactive_color () == was; }));
	EXPECT_FALSE (vs->number_label.get_active ());
	/* a plain click selects the strip and leaves the number drawn off, on
	 * the VCA's colour */
	{
		pointer_to_corner ();
		run_pending ();
		// The picture is of the label alone, so the box compared later starts at 0, 0 and covers
		// it all. The pointer is in the corner for both pictures, which keeps highlighting out of
		// the comparison.
		Glib::RefPtr<Gdk::Pixbuf> const off = grab_pixels (vs->number_label);
		int bx, by;
		ASSERT_TRUE (screen_origin (vs->number_label, bx, by));
		ASSERT_TRUE (
			click_at (bx + vs->number_label.get_width () / 2, by + vs->number_label.get_height () / 2));
		ASSERT_TRUE (run_until ([&] { return m->selection ().selected (vs); })) << "the strip is selected";
		pointer_to_corner ();
		run_pending ();
		EXPECT_EQ (0, differing_pixels (off, grab_pixels (vs->number_label),
						PixelBox { 0, 0, off->get_width (), off->get_height () }))
			<< "the number drawn off again";
		m->selection ().clear ();
	}
	EXPECT_TRUE (ActionManager::get_toggle_action ("Mixer", "ToggleVCAPane")->get_sensitive ());
	ActionManager::get_toggle_action ("Mixer", "ToggleVCAPane")->set_active (true);
	run_pending ();
	EXPECT_TRUE (m->vca_area ().get_visible ());
	EXPECT_TRUE (vs->is_drawable ());
	pointer_to_corner ();
	screenshot ("mixer-vcas");

	struct Size {
		float scale;
		int w, h;
	} const sizes[] = { { 1.f, 60, 376 }, { 1.5f, 90, 564 }, { 0.85f, 51, 319 } };
	// The base size of 60 by 376 is multiplied by the scale and cut to whole pixels: 376 times
	// 0.85 is 319.6 and gives 319, not 320.
	for (Size const& z : sizes) {
		int w, h;
		VCAMasterStrip::canvas_size (z.scale, w, h);
		EXPECT_EQ (z.w, w) << z.scale;
		EXPECT_EQ (z.h, h) << z.scale;
	}

	/* shown or not is the engine's hidden flag; asking for what is
	 * already so changes nothing */
	EXPECT_TRUE (vs->marked_for_display ());
	// The return value says whether anything changed, so repeating the present state gives false
	// both for shown and for hidden.
	EXPECT_FALSE (vs->set_marked_for_display (true));
	EXPECT_FALSE (first->presentation_info ().hidden ());
	EXPECT_TRUE (vs->set_marked_for_display (false));
	EXPECT_TRUE (first->presentation_info ().hidden ());
	EXPECT_FALSE (vs->set_marked_for_display (false));
	EXPECT_TRUE (vs->set_marked_for_display (true));
	EXPECT_FALSE (first->presentation_info ().hidden ());
	run_pending ();

	/* the block's fader and toggles are the VCA's */
	MartenVcaStrip* block = vs->canvas ()->block ();
	EXPECT_EQ (first->gain_control (), block->vca_fader->control ());
	EXPECT_EQ (first->mute_control (), block->mute_button->control ());
	EXPECT_EQ (first->solo_control (), block->solo_button->control ());
	EXPECT_EQ ("Spill", block->spill_button->label);

	shared_ptr<SORREL::AutomationControl> g = first->gain_control ();
	// Brought to its normal value first, so that the drag, double click and wheel checks all start
	// from one known position.
	g->set_value (g->normal (), Kiln::Controllable::NoGroup);
	float const p0 = g->get_interface (false);
	/* any button drags; 40 pixels up is a tenth of the range, a move under
	 * a pixel does nothing */
	EXPECT_TRUE (send (block->vca_fader, GDK_BUTTON_PRESS, 100));
	EXPECT_TRUE (g->touching ());
	send (block->vca_fader, GDK_MOTION_NOTIFY, 99.5);
	EXPECT_FLOAT_EQ (p0, g->get_interface (false));
	send (block->vca_fader, GDK_MOTION_NOTIFY, 60);
	// From 100 to 60 is 40 pixels upwards, where y gets smaller and the fader higher. A tenth of
	// the range for 40 pixels makes 400 for the whole of it.
	EXPECT_NEAR (p0 + 0.1f, g->get_interface (false), 0.004);
	send (block->vca_fader, GDK_BUTTON_RELEASE, 60);
	EXPECT_FALSE (g->touching ());
	// The control has its value at once, but the drawn position follows through the main loop.
	EXPECT_TRUE (run_until ([&] { return block->vca_fader->shown_position () == g->get_interface (false); }));
	/* a double click is unity again; a wheel step in Touch writes */
	EXPECT_TRUE (send (block->vca_fader, GDK_2BUTTON_PRESS));
	EXPECT_DOUBLE_EQ (g->normal (), g->get_value ());
	g->set_automation_state (SORREL::Touch);
	send (block->vca_fader, GDK_SCROLL, 0, 0, GDK_SCROLL_DOWN);
	EXPECT_EQ (SORREL::Write, g->automation_state ());
	// One wheel step is 0.02 of the range, counted from the normal position that the double click
	// restored.
	EXPECT_NEAR (p0 - 0.02f, g->get_interface (false), 1e-4);
	g->set_automation_state (SORREL::Off);
	g->set_value (g->normal (), Kiln::Controllable::NoGroup);

	/* "Assign Selected Channels" takes the mixer's selection; the spill
	 * button then shows only those strips */
	MixerStrip* t2 = strip ("Track 2");
	MixerStrip* t5 = strip ("Track 5");
	ASSERT_TRUE (t2 && t5);
	m->selection ().set (t2);
	m->selection ().add (t5, false);
	GdkEventButton ctx = {};
	ctx.type = GDK_BUTTON_RELEASE;
	ctx.button = 3;
	EXPECT_TRUE (vs->number_button_press (&ctx));
	ASSERT_TRUE (vs->context_menu ());
	/* built once: the next context click shows the same menu */
	Gtk::Menu* const built = vs->context_menu ();
	vs->context_menu ()->popdown ();
	EXPECT_TRUE (vs->number_button_press (&ctx));
	EXPECT_EQ (built, vs->context_menu ());
	std::vector<std::string> labels;
	Gtk::MenuItem* assign = 0;
	Gtk::MenuItem* drop_all = 0;
	for (Gtk::MenuItem& i : vs->context_menu ()->items ()) {
		Gtk::Label* l = dynamic_cast<Gtk::Label*> (i.get_child ());
		// An entry whose child is not a label, such as a separator, is noted as a dash, so the
		// groups of the menu are checked along with its words.
		labels.push_back (l ? std::string (l->get_text ()) : std::string ("-"));
		if (labels.back () == "Assign Selected Channels") {
			assign = &i;
		} else if (labels.back () == "Drop All Slaves") {
			drop_all = &i;
		}
	}
	vs->context_menu ()->popdown ();
	EXPECT_EQ ((std::vector<std::string> { "Rename", "Color...", "-", "Assign Selected Channels",
					       "Drop Selected Channels", "-", "Drop All Slaves", "-", "Remove" }),
		   labels);
	ASSERT_TRUE (assign && drop_all);
	// The entries can still be activated although the menu was popped down, because the menu is
	// kept and not rebuilt.
	assign->activate ();
	EXPECT_TRUE (t2->route ()->slaved_to (first));
	EXPECT_TRUE (t5->route ()->slaved_to (first));
	EXPECT_FALSE (strip ("Track 1")->route ()->slaved_to (first));

	size_t const shown = m->packed_strips ().size ();
	block->spill_button->spill_press (&ctx);
	run_pending ();
	EXPECT_TRUE (m->showing_spill_for (first));
	EXPECT_EQ ((std::vector<std::string> { "Track 2", "Track 5" }), names (m->packed_strips ()));
	/* a VCA slaved to the spilled one brings its own slaves along, one level down */
	second->assign (first);
	strip ("Track 3")->route ()->assign (second);
	// An empty pointer ends the spill. Ending it and starting it again has the pane worked out
	// from the assignments just made.
	m->show_spill (shared_ptr<SORREL::Stripable> ());
	m->show_spill (first);
	run_pending ();
	EXPECT_EQ ((std::vector<std::string> { "Track 2", "Track 3", "Track 5" }), names (m->packed_strips ()));
	// The extra assignments are undone and the spill restarted, so dropping the slaves below
	// concerns Tracks 2 and 5 alone.
	strip ("Track 3")->route ()->unassign (second);
	second->unassign (first);
	m->show_spill (shared_ptr<SORREL::Stripable> ());
	m->show_spill (first);
	run_pending ();
	EXPECT_EQ ((std::vector<std::string> { "Track 2", "Track 5" }), names (m->packed_strips ()));
	/* dropping every slave ends the spill of this VCA */
	drop_all->activate ();
	run_pending ();
	EXPECT_FALSE (t2->route ()->slaved_to (first));
	EXPECT_TRUE (m->showing_spill_for (shared_ptr<SORREL::Stripable> ()));
	EXPECT_EQ (shown, m->packed_strips ().size ());

	/* any button on a VCA master selects it alone, a modifier or not */
	for (guint button : { 1u, 3u }) {
		// Two strips are selected before each click, so that a single selected view afterwards
		// shows the click replaced them, even with the control key held.
		m->selection ().set (t2);
		m->selection ().add (t5, false);
		GdkEventButton r = {};
		r.type = GDK_BUTTON_RELEASE;
		r.button = button;
		r.state = GDK_CONTROL_MASK;
		EXPECT_TRUE (m->vca_button_release_event (&r, vs));
		EXPECT_EQ (1u, m->selection ().views ().size ()) << button;
		EXPECT_TRUE (m->selection ().selected (vs)) << button;
	}
	m->selection ().clear ();

	/* removal asks; only yes removes, and the strip goes when the VCA does */
	for (int answer : { (int) GTK_RESPONSE_CANCEL, (int) GTK_RESPONSE_ACCEPT }) {
		Answers a { { { true, answer } } };
		// The answer has to be lined up before the removal is asked for, since the dialog is
		// expected to be over by the time remove() returns.
		a.start ();
		m->vca_strip_by_vca (second)->remove ();
		ASSERT_EQ (1u, a.done);
		EXPECT_EQ ("Do you really want to remove this VCA?|This action cannot be undone.", a.texts[0]);
	}
	EXPECT_FALSE (vm.vca_by_number (second->number ()));
	EXPECT_TRUE (run_until ([&] { return m->vca_strip_list ().size () == 1; }));
	EXPECT_FALSE (m->vca_strip_by_vca (second));

	vm.remove_vca (first);
	EXPECT_TRUE (run_until ([&] { return m->vca_strip_list ().empty (); }));
	EXPECT_FALSE (ActionManager::get_toggle_action ("Mixer", "ToggleVCAPane")->get_sensitive ());
}

TEST_F (MixerWindowTest, VCAsHaveRowsInTheStripsListThatShowHideOrderAndRenameThem)
{
	SORREL::VCAManager& vm = s->vca_manager ();
	SORREL::VCAList vcas = vm.create_vca (2);
	ASSERT_EQ (2u, vcas.size ());
	shared_ptr<SORREL::VCA> first = vcas.front (), second = vcas.back ();
	// Copies of the names, needed after the second VCA is renamed and the first is released.
	std::string const a = first->name (), b = second->name ();
	ASSERT_TRUE (run_until ([&] { return row (a) && row (b); })) << "a row per VCA";
	ActionManager::get_toggle_action ("Mixer", "ToggleVCAPane")->set_active (true);
	run_pending ();
	std::vector<std::string> want = made;
	want.insert (want.end (), { a, b });
	EXPECT_EQ (want, rows ()) << "new ones come last";
	EXPECT_EQ (engine_order (), rows ()) << "in the engine's order";
	expect_numbered_from_the_list ("new rows are numbered by the list");
	EXPECT_EQ (std::vector<std::string> ({ a, b }), shown_vcas ());
	EXPECT_TRUE (m->vca_area ().get_visible ());
	/* a track made after them comes after them, in every view's numbering */
	shared_ptr<SORREL::Route> late = s->routes ().new_audio_track (1, 2, nullptr, 1, "Late").front ();
	ASSERT_TRUE (run_until ([&] { return (bool) row ("Late"); }));
	run_pending ();
	want.push_back ("Late");
	EXPECT_EQ (want, rows ());
	EXPECT_EQ (engine_order (), rows ());
	expect_numbered_from_the_list ("a track after the VCAs");
	// Taken out again, and its reference with it, so that the two VCAs are once more the last
	// rows.
	s->routes ().remove_route (late);
	late.reset ();
	ASSERT_TRUE (run_until ([&] { return !row ("Late"); }));
	want.pop_back ();

	/* the pane's add button after the last strip */
	Gtk::Button* add = 0;
	// Goes down through the containers and calls itself, which is why it is a std::function and
	// not a plain lambda. It looks for a button with an image as its child and does not go into
	// one it has found; if there are several, the last one counts.
	std::function<void (Gtk::Widget&)> find = [&] (Gtk::Widget& w) {
		Gtk::Button* b = dynamic_cast<Gtk::Button*> (&w);
		if (b && dynamic_cast<Gtk::Image*> (b->get_child ())) {
			add = b;
		} else if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
			for (Gtk::Widget* k : c->get_children ()) {
				find (*k);
			}
		}
	};
	find (m->vca_area ());
	ASSERT_TRUE (add);
	EXPECT_TRUE (add->get_mapped ());
	int ax, vx, y;
	ASSERT_TRUE (add->translate_coordinates (m->vca_area (), 0, 0, ax, y));
	ASSERT_TRUE (m->vca_strip_by_vca (second)->translate_coordinates (m->vca_area (), 0, 0, vx, y));
	EXPECT_GT (ax, vx);

	/* unticked: out of the pane and hidden in the engine; the last one
	 * unticked rests the pane */
	m->track_visibility_changed (m->strips_model ()->get_path (row (a)).to_string ());
	run_pending ();
	EXPECT_FALSE (bool (row (a)[m->strips_columns ().visible]));
	EXPECT_TRUE (first->presentation_info ().hidden ());
	EXPECT_EQ (std::vector<std::string> ({ b }), shown_vcas ());
	m->track_visibility_changed (m->strips_model ()->get_path (row (b)).to_string ());
	run_pending ();
	EXPECT_TRUE (shown_vcas ().empty ());
	EXPECT_FALSE (m->vca_area ().get_visible ());
	EXPECT_FALSE (ActionManager::get_toggle_action ("Mixer", "ToggleVCAPane")->get_sensitive ());
	for (std::string const& n : { a, b }) {
		m->track_visibility_changed (m->strips_model ()->get_path (row (n)).to_string ());
	}
	run_pending ();
	EXPECT_FALSE (first->presentation_info ().hidden ());
	EXPECT_EQ (std::vector<std::string> ({ a, b }), shown_vcas ());
	EXPECT_TRUE (m->vca_area ().get_visible ());

	/* dragged in the list: the engine and the pane follow */
	std::vector<std::string> const listed = rows ();
	// The ten routes come first, so the first VCA is at index 10 and the second at 11. The new row
	// goes in at 10, the old one is pushed to 12 and erased, and the two have changed places.
	drag_row (b, std::find (listed.begin (), listed.end (), a) - listed.begin ());
	run_pending ();
	EXPECT_EQ (engine_order (), rows ());
	EXPECT_EQ (std::vector<std::string> ({ b, a }), shown_vcas ());

	/* renamed in the engine: the row follows */
	second->set_name ("Strings");
	ASSERT_TRUE (run_until ([&] { return (bool) row ("Strings"); }));
	EXPECT_FALSE (row (b));

	/* removed: its row goes, the rows after it move up in the engine */
	vm.remove_vca (first);
	// The test lets go of its references, the list's included, so they don't keep the removed VCA
	// alive. The second VCA is still held by its own pointer.
	first.reset ();
	vcas.clear ();
	ASSERT_TRUE (run_until ([&] { return !row (a); }));
	// The numbers must close up behind the removed row, with no gap but the master's.
	expect_numbered_from_the_list ("after a removal");
	EXPECT_EQ (std::vector<std::string> ({ "Strings" }), shown_vcas ());
	vm.remove_vca (second);
	second.reset ();
	ASSERT_TRUE (run_until ([&] { return !row ("Strings"); }));
	// With no VCA left there is nothing to show, so the pane's toggle can't be used, as when all
	// of them were hidden.
	EXPECT_FALSE (ActionManager::get_toggle_action ("Mixer", "ToggleVCAPane")->get_sensitive ());
}
