/* Region and selection drags made with the real pointer and keyboard
 * (xdotool) in a running program on a session of two tracks with regions:
 * a move by a bar with grid snap, a move to the other track, a copy, trims
 * of either end, Escape in the middle of a drag, a rubber-band selection;
 * then undo of every step back to the playlists the session started with.
 * Cut-tool clicks, and regions drawn on a MIDI track. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <gdk/gdk.h>
#include <gtkmm/separatormenuitem.h>

#include "guikit/action_manager.h"
#include "guikit/keyboard.h"
#include "kiln/xml++.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_undo.h"
#include "sorrel/track.h"
#include "tableau/canvas.h"

#include "config/sorrel_keyboard.h"
#include "config/ui_configuration.h"
#include "editing_dialogs/region_editor.h"
#include "editor/editor.h"
#include "editor/editor_context_menus.h"
#include "editor/editor_history.h"
#include "editor/visual_change_queue.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "tests/app_fixture.h"
#include "tests/pointer.h"
#include "tests/region_layout.h"
#include "tests/wav_file.h"

using namespace Editing;
using SORREL::samplepos_t;
using SorrelCanvas::Duple;

namespace {

class MouseDragsTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	static inline int64_t const spp = 480;
	SORREL::Session* s = nullptr;

	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-mouse-drags-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		ASSERT_TRUE (ui->session ());
		ASSERT_EQ (2u, ui->session ()->routes ().new_audio_track (1, 2, nullptr, 2, "Track").size ());
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		/* two seconds of sound */
		write_wav (home + "/tone.wav", 96000);
	}

	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		ASSERT_TRUE (ed && ui->session ());
		s = ui->session ();
		ui->main_window_ref ().resize (1200, 700);
		ActionManager::get_action ("Common", "show-editor")->activate ();
		only_the_main_window ();
		ASSERT_TRUE (run_until (
			[] { return ed->track_canvas ()->get_mapped () && ed->visible_canvas_width () > 900; }));
		ed->set_mouse_mode (MouseObject, true);
		ed->reset_y_origin (0);
		ed->reset_zoom (spp);
		ed->reset_x_origin (0);
		ed->set_snap_mode (SnapOff);
		settle ();
		ed->get_selection ().clear ();
		run_pending ();
	}

	void settle ()
	{
		ASSERT_TRUE (run_until ([] { return ed->visual_changes ().pending ().pending == 0; }));
		run_pending ();
	}

	RouteTimeAxisView* lane (int n) const
	{
		return ed->rtav_from_route (s->routes ().route_by_name ("Track " + std::to_string (n + 1)));
	}
	boost::shared_ptr<SORREL::Playlist> playlist (int n) const { return lane (n)->track ()->playlist (); }

	boost::shared_ptr<SORREL::Region> add_region (int n, std::string const& name, samplepos_t pos,
						      samplepos_t start, samplepos_t length)
	{
		auto srcs = s->media ().import_audio_file (home + "/tone.wav");
		SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
		boost::shared_ptr<SORREL::Region> r = SORREL::AudioRegion::create (*s, sl, name, start, length);
		playlist (n)->add_region (r, pos);
		EXPECT_TRUE (run_until ([&] { return lane (n)->view ()->find_view (r) != 0; }));
		return r;
	}

	/* the region of that name on a lane */
	boost::shared_ptr<SORREL::Region> region (int n, std::string const& name) const
	{
		for (auto const& r : playlist (n)->region_list ()) {
			if (r->name () == name) {
				return r;
			}
		}
		return boost::shared_ptr<SORREL::Region> ();
	}

	/* the canvas window's point of a sample, that far down a lane (a
	 * fraction of its height) */
	Duple at (samplepos_t sample, int n, double down = 0.75) const
	{
		Duple const top = lane (n)->canvas_display ()->item_to_window (Duple (0, 0));
		return Duple (ed->sample_to_pixel (sample) - ed->horizontal_position (),
			      top.y + lane (n)->current_height () * down);
	}

	void pointer_to (Duple p)
	{
		pointer_at (*ed->track_canvas (), (int) p.x, (int) p.y);
		ASSERT_TRUE (run_until ([&] {
			int x, y;
			ed->track_canvas ()->get_pointer (x, y);
			return x == (int) p.x && y == (int) p.y;
		}));
		run_pending ();
	}

	/* press at one point, move there in steps and release, with keys held;
	 * escape presses Escape before the release */
	void mouse_drag (Duple from, Duple to, std::string const& keys = "", bool escape = false)
	{
		ASSERT_NO_FATAL_FAILURE (pointer_to (from));
		if (!keys.empty ()) {
			xdo_step ("keydown " + keys);
		}
		xdo_step ("mousedown 1");
		ASSERT_TRUE (run_until ([] { return ed->drag_active (); })) << "the press started a drag";
		for (int i = 1; i <= 5; ++i) {
			ASSERT_NO_FATAL_FAILURE (pointer_to (
				Duple (from.x + (to.x - from.x) * i / 5, from.y + (to.y - from.y) * i / 5)));
		}
		if (escape) {
			xdo_step ("key Escape");
			ASSERT_TRUE (run_until ([] { return !ed->drag_active (); })) << "Escape ended the drag";
		}
		xdo_step ("mouseup 1");
		if (!keys.empty ()) {
			xdo_step ("keyup " + keys);
		}
		ASSERT_TRUE (run_until ([] { return !ed->drag_active (); }));
		settle ();
	}

	/* every playlist's saved state, as text */
	std::string saved () const
	{
		std::string all;
		for (int n = 0; n < 2; ++n) {
			XMLTree t;
			t.set_root (&playlist (n)->get_state ());
			all += t.write_buffer ();
		}
		return all;
	}
};

} // namespace

TEST_F (MouseDragsTest, DragsWithThePointerEditTheRegionsAndUndoTakesThemBack)
{
	/* a second of the sound from a quarter second in, on the second bar,
	 * and three short regions before it for the rubber band */
	add_region (0, "a", 96000, 12000, 48000);
	add_region (1, "b", 0, 0, 24000);
	add_region (0, "c", 30000, 0, 24000);
	add_region (1, "d", 50000, 0, 24000);
	settle ();
	std::string const original = saved ();
	Layout const two = layout (playlist (1));
	uint32_t const depth = s->undo ().undo_depth ();

	/* right by a bar and a little, with the grid: on the bar to the
	 * sample (120 beats a minute in 4/4 at 48 kHz: 96000 samples) */
	ed->set_grid_to (GridTypeBar);
	ed->set_snap_mode (SnapNormal);
	settle ();
	mouse_drag (at (120000, 0), at (120000 + 96000 + 3 * spp, 0));
	ASSERT_TRUE (region (0, "a"));
	EXPECT_EQ (192000, region (0, "a")->position ());
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ()) << "one step of undo";
	ed->set_snap_mode (SnapOff);
	settle ();

	/* down to the other track, at the same time */
	mouse_drag (at (216000, 0), at (216000, 1));
	EXPECT_FALSE (region (0, "a"));
	ASSERT_TRUE (region (1, "a"));
	EXPECT_EQ (192000, region (1, "a")->position ());
	EXPECT_EQ (depth + 2, s->undo ().undo_depth ());

	/* a copy back to the first track, 150 pixels later: the copy key, on
	 * its own, is neither the constraint nor a snap that would pull */
	ASSERT_TRUE (SorrelKeyboard::indicates_copy (GDK_MOD1_MASK));
	ed->set_grid_to (GridTypeNone);
	settle ();
	mouse_drag (at (216000, 1), at (216000 + 150 * spp, 0), "alt");
	ASSERT_TRUE (region (1, "a")) << "the original stays";
	EXPECT_EQ (192000, region (1, "a")->position ());
	ASSERT_TRUE (region (0, "a")) << "the copy";
	EXPECT_EQ (192000 + 150 * spp, region (0, "a")->position ());
	EXPECT_EQ (region (1, "a")->source (), region (0, "a")->source ()) << "sharing the sound";
	EXPECT_EQ (depth + 3, s->undo ().undo_depth ());

	/* the copy's start 20 pixels earlier and its end 20 pixels later,
	 * grabbing the frame handles just inside its edges */
	samplepos_t const cp = 192000 + 150 * spp;
	mouse_drag (at (cp + 3 * spp, 0), at (cp + 3 * spp - 20 * spp, 0));
	EXPECT_EQ (
		(std::make_tuple (samplepos_t (cp - 20 * spp), samplepos_t (48000 + 20 * spp),
				  samplepos_t (12000 - 20 * spp))),
		std::make_tuple (region (0, "a")->position (), region (0, "a")->length (), region (0, "a")->start ()));
	mouse_drag (at (cp + 48000 - 3 * spp, 0), at (cp + 48000 - 3 * spp + 20 * spp, 0));
	EXPECT_EQ (cp - 20 * spp, region (0, "a")->position ());
	EXPECT_EQ (48000 + 40 * spp, region (0, "a")->length ());
	EXPECT_EQ (depth + 5, s->undo ().undo_depth ());
	screenshot ("mouse-drags-trimmed");

	/* Escape in the middle of a move leaves everything as it was */
	std::string const before_escape = saved ();
	mouse_drag (at (216000, 1), at (216000 + 60 * spp, 0), "", true);
	EXPECT_EQ (before_escape, saved ());
	EXPECT_EQ (depth + 5, s->undo ().undo_depth ());
	EXPECT_EQ (0u, ed->edit_history ().reversible_command_depth ());

	/* a rubber band over both lanes from clear space picks b, c and d */
	ed->get_selection ().clear ();
	mouse_drag (at (84000, 1, 0.9), at (2 * spp, 0, 0.3));
	RegionSelection const& sel = ed->get_selection ().regions;
	std::vector<std::string> names;
	for (RegionView* rv : sel) {
		names.push_back (rv->region ()->name ());
	}
	std::sort (names.begin (), names.end ());
	EXPECT_EQ ((std::vector<std::string> { "b", "c", "d" }), names);
	EXPECT_EQ (depth + 5, s->undo ().undo_depth ()) << "selecting is no edit";
	screenshot ("mouse-drags-rubberband");

	for (int i = 0; i < 5; ++i) {
		ActionManager::get_action ("Editor", "undo")->activate ();
		run_pending ();
	}
	EXPECT_EQ (depth, s->undo ().undo_depth ());
	EXPECT_EQ (two, layout (playlist (1)));
	EXPECT_EQ (original, saved ()) << "the playlists as the session started";
}

namespace {

/* the labels of a menu's items, "-" for a separator, " (off)" when insensitive */
std::vector<std::string>
labels (Gtk::Menu& m)
{
	std::vector<std::string> v;
	for (Gtk::Widget* w : m.get_children ()) {
		if (dynamic_cast<Gtk::SeparatorMenuItem*> (w)) {
			v.push_back ("-");
		} else if (Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w)) {
			Gtk::Label* l = dynamic_cast<Gtk::Label*> (i->get_child ());
			v.push_back (std::string (l ? l->get_text () : "") + (i->get_sensitive () ? "" : " (off)"));
		}
	}
	return v;
}

void
choose (Gtk::Menu& m, std::string const& label)
{
	for (Gtk::Widget* w : m.get_children ()) {
		Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
		Gtk::Label* l = i ? dynamic_cast<Gtk::Label*> (i->get_child ()) : nullptr;
		if (l && l->get_text () == label) {
			m.popdown ();
			i->activate ();
			return;
		}
	}
	ADD_FAILURE () << "no item " << label;
}

/* where each region lies: position, length, start in the sound */
std::vector<std::tuple<samplepos_t, samplepos_t, samplepos_t>>
spans (boost::shared_ptr<SORREL::Playlist> const& pl)
{
	std::vector<std::tuple<samplepos_t, samplepos_t, samplepos_t>> v;
	for (auto const& r : pl->region_list ()) {
		v.emplace_back (r->position (), r->length (), r->start ());
	}
	return v;
}

} // namespace

TEST_F (MouseDragsTest, ContextClicksOpenTheRegionLaneAndRangeMenusAndSeparateSplits)
{
	for (int n = 0; n < 2; ++n) {
		playlist (n)->clear ();
	}
	add_region (0, "a_b", 48000, 0, 48000);
	add_region (1, "c", 60000, 0, 24000);
	settle ();
	std::vector<std::string> const track_items = {
		"Play", "Select", "Edit", "-", "Insert Selected Region", "Insert Existing Media", "-", "Nudge"
	};
	auto context_click = [&] (Duple p, Gtk::Menu& m) {
		ASSERT_NO_FATAL_FAILURE (pointer_to (p));
		xdo_step ("click 3");
		ASSERT_TRUE (run_until ([&] { return m.get_mapped (); })) << "the menu opened";
		xdo_step ("key Escape");
		ASSERT_TRUE (run_until ([&] { return !m.get_mapped (); }));
		settle ();
	};

	/* on a region: its name (underscore and all), then the track items */
	ASSERT_NO_FATAL_FAILURE (context_click (at (70000, 0), ed->context_menus ().track_region_context_menu ()));
	std::vector<std::string> region_items = { "a_b", "-" };
	region_items.insert (region_items.end (), track_items.begin (), track_items.end ());
	EXPECT_EQ (region_items, labels (ed->context_menus ().track_region_context_menu ()));
	/* on the lane's background: the track items */
	ASSERT_NO_FATAL_FAILURE (context_click (at (150000, 1), ed->context_menus ().track_context_menu ()));
	EXPECT_EQ (track_items, labels (ed->context_menus ().track_context_menu ()));

	/* a range over both lanes, then a context click inside it: the range
	 * menu, whose "Separate" splits both regions at its edges */
	ed->set_mouse_mode (MouseRange, true);
	settle ();
	uint32_t const depth = s->undo ().undo_depth ();
	auto const before = std::make_pair (spans (playlist (0)), spans (playlist (1)));
	mouse_drag (at (66000, 0), at (78000, 1));
	ASSERT_FALSE (ed->get_selection ().time.empty ());
	samplepos_t const rs = ed->get_selection ().time.start ();
	samplepos_t const re = ed->get_selection ().time.end_sample ();
	ASSERT_TRUE (rs > 60000 && re < 84000) << rs << ".." << re;
	ASSERT_NO_FATAL_FAILURE (
		context_click (at (72000, 0, 0.5), ed->context_menus ().track_selection_context_menu ()));
	std::vector<std::string> const range = labels (ed->context_menus ().track_selection_context_menu ());
	ASSERT_FALSE (range.empty ());
	EXPECT_EQ ("Play Range", range.front ());
	EXPECT_NE (range.end (), std::find (range.begin (), range.end (), "Separate"));
	choose (ed->context_menus ().track_selection_context_menu (), "Separate");
	settle ();
	typedef std::vector<std::tuple<samplepos_t, samplepos_t, samplepos_t>> Spans;
	EXPECT_EQ ((Spans { { 48000, rs - 48000, 0 },
			    { rs, re - rs + 1, rs - 48000 },
			    { re + 1, 96000 - re - 1, re + 1 - 48000 } }),
		   spans (playlist (0)));
	EXPECT_EQ ((Spans { { 60000, rs - 60000, 0 },
			    { rs, re - rs + 1, rs - 60000 },
			    { re + 1, 84000 - re - 1, re + 1 - 60000 } }),
		   spans (playlist (1)));
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ()) << "one step for both tracks";
	screenshot ("context-menu-separated");
	ActionManager::get_action ("Editor", "undo")->activate ();
	settle ();
	EXPECT_EQ (before, std::make_pair (spans (playlist (0)), spans (playlist (1))));
	ed->set_mouse_mode (MouseObject, true);
	ed->get_selection ().clear ();
	for (int n = 0; n < 2; ++n) {
		playlist (n)->clear ();
	}
	settle ();
}

TEST_F (MouseDragsTest, ADoubleClickOnARegionOpensItsEditorWithoutMovingIt)
{
	boost::shared_ptr<SORREL::Region> r = add_region (0, "props", 48000, 0, 48000);
	settle ();
	RegionView* rv = lane (0)->view ()->find_view (r);
	ASSERT_TRUE (rv);
	ASSERT_FALSE (UIConfiguration::instance ().get_use_double_click_to_zoom_to_selection ());
	ASSERT_NO_FATAL_FAILURE (pointer_to (at (72000, 0)));
	xdo_step ("click --repeat 2 --delay 60 1");
	ASSERT_TRUE (run_until ([&] { return rv->region_editor () && rv->region_editor ()->get_mapped (); }));
	EXPECT_EQ ("Region 'props'", rv->region_editor ()->get_title ());
	EXPECT_EQ (48000, r->position ());
	rv->hide_region_editor ();
	ASSERT_TRUE (run_until ([&] { return !rv->region_editor ()->get_mapped (); }));
	playlist (0)->remove_region (r);
	settle ();
}

/* With the cut tool a click splits the region under the pointer where the
 * pointer is, on the grid when it snaps, as one step of undo; a click on
 * empty space and a press ended with Escape change nothing. */
TEST_F (MouseDragsTest, ACutClickSplitsTheRegionUnderThePointer)
{
	struct Restore {
		~Restore ()
		{
			ed->set_mouse_mode (MouseObject, true);
			ed->set_snap_mode (SnapOff);
			ed->set_grid_to (GridTypeNone);
		}
	} restore;
	typedef std::vector<std::tuple<samplepos_t, samplepos_t, samplepos_t>> Spans;
	struct {
		char const* what;
		GridType grid;
		samplepos_t click;
		Spans after;
	} const cases[] = {
		{ "no snap",
		  GridTypeNone,
		  72000 + 5 * spp,
		  { { 48000, 24000 + 5 * spp, 0 }, { 72000 + 5 * spp, 24000 - 5 * spp, 24000 + 5 * spp } } },
		/* 120 beats a minute at 48 kHz: a beat is 24000 samples */
		{ "on the beat", GridTypeBeat, 72000 + 5 * spp, { { 48000, 24000, 0 }, { 72000, 24000, 24000 } } },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		playlist (0)->clear ();
		playlist (1)->clear ();
		add_region (0, "a", 48000, 0, 48000);
		add_region (1, "b", 48000, 0, 48000);
		ed->get_selection ().clear ();
		ed->set_grid_to (c.grid);
		ed->set_snap_mode (c.grid == GridTypeNone ? SnapOff : SnapNormal);
		ed->set_mouse_mode (MouseCut, true);
		settle ();
		std::string const before = saved ();
		Spans const other = spans (playlist (1));
		uint32_t const depth = s->undo ().undo_depth ();

		mouse_drag (at (c.click, 0), at (c.click, 0));
		EXPECT_EQ (c.after, spans (playlist (0)));
		EXPECT_EQ (other, spans (playlist (1))) << "only the region under the pointer";
		EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
		ActionManager::get_action ("Editor", "undo")->activate ();
		run_pending ();
		EXPECT_EQ (before, saved ());

		mouse_drag (at (c.click, 0), at (c.click, 0), "", true);
		EXPECT_EQ (before, saved ()) << "Escape before the release";
		mouse_drag (at (150000, 0), at (150000, 0));
		EXPECT_EQ (before, saved ()) << "no region there, none selected";
		EXPECT_EQ (depth, s->undo ().undo_depth ());
	}
}

/* In draw mode a click on a MIDI track makes an empty region a beat long
 * there; a drag makes one from the press to the pointer, either way; each
 * is one step of undo, and Escape in the middle of a drag leaves none. */
TEST_F (MouseDragsTest, DrawingOnAMidiTrackMakesAnEmptyRegion)
{
	struct Restore {
		~Restore () { ed->set_mouse_mode (MouseObject, true); }
	} restore;
	auto tl = s->routes ().new_midi_track (1, "Keys");
	ASSERT_EQ (1u, tl.size ());
	boost::shared_ptr<SORREL::Playlist> pl = tl.front ()->playlist ();
	RouteTimeAxisView* keys = nullptr;
	ASSERT_TRUE (run_until ([&] { return (keys = ed->rtav_from_route (tl.front ())) != nullptr; }));
	ed->set_mouse_mode (MouseDraw, true);
	settle ();
	auto on_keys = [&] (samplepos_t sample) {
		Duple const top = keys->canvas_display ()->item_to_window (Duple (0, 0));
		return Duple (ed->sample_to_pixel (sample) - ed->horizontal_position (),
			      top.y + keys->current_height () * 0.5);
	};
	typedef std::vector<std::pair<samplepos_t, samplepos_t>> Places;
	auto places = [&] {
		Places v;
		for (auto const& r : pl->region_list ()) {
			v.emplace_back (r->position (), r->length ());
		}
		return v;
	};

	struct {
		char const* what;
		samplepos_t from, to;
		Places after;
	} const cases[] = {
		/* 120 beats a minute at 48 kHz: a beat is 24000 samples */
		{ "a click", 48000, 48000, { { 48000, 24000 } } },
		{ "to the right", 48000, 48000 + 100 * spp, { { 48000, 100 * spp - 1 } } },
		{ "to the left", 96000, 96000 - 100 * spp, { { 96000 - 100 * spp, 100 * spp + 1 } } },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		ASSERT_TRUE (pl->region_list ().empty ());
		uint32_t const depth = s->undo ().undo_depth ();
		mouse_drag (on_keys (c.from), on_keys (c.to));
		EXPECT_EQ (c.after, places ());
		EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
		EXPECT_EQ (0u, ed->edit_history ().reversible_command_depth ());
		ActionManager::get_action ("Editor", "undo")->activate ();
		run_pending ();
		EXPECT_EQ (Places (), places ());
		EXPECT_EQ (depth, s->undo ().undo_depth ());
	}

	/* with the grid on, a click a little after a beat starts the region on
	 * it, on a source named after the track */
	ed->set_grid_to (GridTypeBeat);
	ed->set_snap_mode (SnapNormal);
	mouse_drag (on_keys (48000 + 4 * spp), on_keys (48000 + 4 * spp));
	EXPECT_EQ ((Places { { 48000, 24000 } }), places ());
	ASSERT_EQ (1u, pl->region_list ().size ());
	EXPECT_EQ (0u, pl->region_list ().front ()->name ().find ("Keys-")) << pl->region_list ().front ()->name ();
	ActionManager::get_action ("Editor", "undo")->activate ();
	run_pending ();
	ed->set_snap_mode (SnapOff);
	ed->set_grid_to (GridTypeNone);

	uint32_t const depth = s->undo ().undo_depth ();
	size_t const sources = s->media ().sources ().size ();
	mouse_drag (on_keys (48000), on_keys (48000 + 100 * spp), "", true);
	EXPECT_EQ (Places (), places ()) << "Escape";
	EXPECT_EQ (depth, s->undo ().undo_depth ());
	EXPECT_EQ (0u, ed->edit_history ().reversible_command_depth ());
	EXPECT_EQ (sources, s->media ().sources ().size ()) << "no source left behind";
}
