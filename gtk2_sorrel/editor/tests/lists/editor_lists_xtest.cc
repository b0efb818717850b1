/* The editor's side lists in a running program on a session of two
 * tracks: the region list's rows, texts and cells against the engine's
 * regions, a region dragged from it onto a lane, the source list's insert
 * at the edit point and the files it follows, the group list's rows and clicks against the
 * session's groups, and the snapshot list loading, removing and renaming
 * snapshots of the session's folder. */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/notebook.h>

#include "guikit/action_manager.h"
#include "guikit/dndtreeview.h"
#include "guikit/keyboard.h"
#include "horolog/timecode.h"
#include "kiln/compose.h"
#include "kiln/undo.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/import_status.h"
#include "sorrel/midi_region.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_route_groups.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_timecode.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/tempo.h"
#include "tableau/canvas.h"
#include "tessera/smf.h"

#include "config/ui_configuration.h"
#include "controls/prompter.h"
#include "editor/editor.h"
#include "editor/editor_group_tabs.h"
#include "editor/editor_regions.h"
#include "editor/editor_route_groups.h"
#include "editor/editor_side_panel.h"
#include "editor/editor_snapshots.h"
#include "editor/editor_sources.h"
#include "editor/ops/import.h"
#include "editor/selection_rules.h"
#include "editor/track_canvas.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "tests/app_fixture.h"
#include "tests/dialog_answers.h"
#include "tests/fixture.h"
#include "tests/pointer.h"
#include "tests/wav_file.h"
#include "transport/audio_clock.h"
#include "transport/main_clock.h"

using boost::shared_ptr;
using SORREL::Region;
using SORREL::samplepos_t;

namespace {

class EditorListsTest : public AppFixture
{
protected:
	static inline SORREL::Region::SourceList sources;

	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-lists-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		ASSERT_TRUE (ui->session ());
		ASSERT_EQ (2u, ui->session ()->routes ().new_audio_track (1, 2, nullptr, 2, "Track").size ());
		write_wav (home + "/tone.wav", 192000);
		auto srcs = ui->session ()->media ().import_audio_file (home + "/tone.wav");
		sources.assign (srcs.begin (), srcs.end ());
	}

	static void TearDownTestSuite ()
	{
		sources.clear ();
		remove_home ();
	}

	void SetUp () override
	{
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		s = ui->session ();
		ASSERT_TRUE (ed && s);
		ASSERT_TRUE (show_editor ());
		ed->reset_x_origin (0);
		ed->reset_y_origin (0);
		ed->reset_zoom (480);
		ed->get_selection ().clear ();
		set_clock (AudioClock::Timecode);
		for (char const* t : { "Track 1", "Track 2" }) {
			playlist (t)->clear ();
		}
		run_pending ();
	}

	shared_ptr<SORREL::Playlist> playlist (std::string const& track) const
	{
		return boost::dynamic_pointer_cast<SORREL::Track> (s->routes ().route_by_name (track))->playlist ();
	}

	RouteTimeAxisView* lane (std::string const& track) const
	{
		return dynamic_cast<RouteTimeAxisView*> (
			ed->time_axis_view_from_stripable (s->routes ().route_by_name (track)));
	}

	static void set_clock (AudioClock::Mode m)
	{
		ui->primary_clock_ptr ()->set_mode (m);
		run_pending ();
	}

	/* a region of n channels of the tone, at pos on a track */
	shared_ptr<Region> place (std::string const& track, std::string const& name, samplepos_t pos,
				  samplepos_t len = 48000, size_t channels = 1)
	{
		/* the tone is mono: its one source on every channel */
		SORREL::Region::SourceList srcs (channels, sources.front ());
		shared_ptr<Region> r = SORREL::AudioRegion::create (*s, srcs, name, 0, len);
		playlist (track)->add_region (r, pos);
		return r;
	}

	EditorRegions& regions () const { return *ed->side_panel ().region_list (); }

	std::string cell (shared_ptr<Region> r, Gtk::TreeModelColumn<std::string> const& c) const
	{
		Gtk::TreeModel::Row row = regions ().row_of (r);
		return row ? std::string (row[c]) : std::string ("(no row)");
	}

	bool flag (shared_ptr<Region> r, Gtk::TreeModelColumn<bool> const& c) const
	{
		Gtk::TreeModel::Row row = regions ().row_of (r);
		return row && row[c];
	}

	std::string path_of (shared_ptr<Region> r) const
	{
		return regions ().model ()->get_path (regions ().row_of (r)).to_string ();
	}

	Editor* ed = nullptr;
	SORREL::Session* s = nullptr;
};

TEST_F (EditorListsTest, TheRegionListHoldsEveryRegionOfTheSessionsTracks)
{
	shared_ptr<Region> a = place ("Track 1", "Kick & <Snare>", 90000);
	shared_ptr<Region> b = place ("Track 2", "Wide", 200000, 48000, 2);
	shared_ptr<Region> c = place ("Track 2", "Later", 300000);
	EXPECT_TRUE (
		run_until ([&] { return regions ().row_of (a) && regions ().row_of (b) && regions ().row_of (c); }));
	EXPECT_EQ (3u, regions ().model ()->children ().size ());

	/* escaped for markup, so the name reads as typed; channels in brackets */
	EXPECT_EQ ("Kick &amp; &lt;Snare&gt;", cell (a, regions ().columns ().name));
	EXPECT_EQ ("Wide  [2]", cell (b, regions ().columns ().name));

	/* one removed from its playlist loses its row; the rest stay */
	playlist ("Track 2")->remove_region (c);
	EXPECT_TRUE (run_until ([&] { return !regions ().row_of (c); }));
	EXPECT_TRUE (regions ().row_of (a) && regions ().row_of (b));

	/* the engine's moves and mutes reach the cells */
	a->set_position (96000);
	b->set_muted (true);
	EXPECT_TRUE (run_until ([&] { return flag (b, regions ().columns ().muted); }));
	set_clock (AudioClock::Samples);
	EXPECT_EQ ("96000", cell (a, regions ().columns ().start_text));
}

/* Rebuilt from the engine, the list holds a row for each region of the
 * tracks' playlists, sorted by its sort column, each row found again by
 * its region; the rows go on following the regions. */
TEST_F (EditorListsTest, ARedisplayedListHoldsEveryRegionInItsOrder)
{
	std::vector<shared_ptr<Region>> placed;
	char const* names[] = { "delta", "alpha", "echo", "charlie", "bravo", "foxtrot" };
	for (int i = 0; i < 6; ++i) {
		placed.push_back (place (i % 2 ? "Track 2" : "Track 1", names[i], 100000 * (6 - i)));
	}
	auto rows_in_order = [&] () {
		std::vector<std::string> v;
		for (Gtk::TreeModel::Row const& r : regions ().model ()->children ()) {
			v.push_back (std::string (r[regions ().columns ().name]));
		}
		return v;
	};
	auto joined = [] (std::vector<std::string> const& v) {
		std::string j;
		for (auto const& x : v) {
			j += (j.empty () ? "" : ",") + x;
		}
		return j;
	};
	std::vector<std::string> const by_name { "alpha", "bravo", "charlie", "delta", "echo", "foxtrot" };
	for (int round = 0; round < 2; ++round) {
		regions ().redisplay ();
		EXPECT_EQ (by_name, rows_in_order ()) << "round " << round;
		for (auto const& r : placed) {
			Gtk::TreeModel::Row row = regions ().row_of (r);
			ASSERT_TRUE (row) << r->name ();
			EXPECT_EQ (r, shared_ptr<Region> (row[regions ().columns ().region])) << r->name ();
		}
	}
	/* by start: the sort the list had goes on after a rebuild */
	regions ().model ()->set_sort_column (regions ().columns ().position_samples, Gtk::SORT_ASCENDING);
	regions ().redisplay ();
	EXPECT_EQ ((std::vector<std::string> { "foxtrot", "bravo", "charlie", "echo", "alpha", "delta" }),
		   rows_in_order ());
	regions ().model ()->set_sort_column (regions ().columns ().name, Gtk::SORT_ASCENDING);

	/* after the rebuild rows still come, change and go with their regions */
	placed[0]->set_name ("zulu");
	playlist ("Track 2")->remove_region (placed[1]);
	shared_ptr<Region> later = place ("Track 1", "golf", 900000);
	EXPECT_TRUE (run_until ([&] {
		return rows_in_order () ==
		       std::vector<std::string> { "bravo", "charlie", "echo", "foxtrot", "golf", "zulu" };
	})) << joined (rows_in_order ());
	EXPECT_FALSE (regions ().row_of (placed[1]));
	EXPECT_EQ ("zulu", cell (placed[0], regions ().columns ().name));
	EXPECT_EQ (later, shared_ptr<Region> (regions ().row_of (later)[regions ().columns ().region]));
}

/* The Length header sorts by the lengths, also in the modes whose texts
 * are not padded ("9000" after "100000" as text), and a stored sort by
 * length comes back. */
TEST_F (EditorListsTest, TheLengthColumnSortsByTheRegionsLengths)
{
	shared_ptr<Region> a = place ("Track 1", "a", 0, 100000);
	shared_ptr<Region> b = place ("Track 2", "b", 0, 9000);
	shared_ptr<Region> c = place ("Track 1", "c", 200000, 20000);
	ASSERT_TRUE (
		run_until ([&] { return regions ().row_of (a) && regions ().row_of (b) && regions ().row_of (c); }));
	EditorRegions::Columns const& col = regions ().columns ();
	Gtk::TreeViewColumn* header = regions ().display ().get_column (3);
	ASSERT_TRUE (header);
	EXPECT_EQ (col.length_text.index (), header->get_sort_column_id ());

	auto names = [&] () {
		std::string j;
		for (Gtk::TreeModel::Row const& r : regions ().model ()->children ()) {
			j += std::string (r[col.name]);
		}
		return j;
	};
	regions ().model ()->set_sort_column (col.length_text, Gtk::SORT_ASCENDING);
	for (AudioClock::Mode m : { AudioClock::Samples, AudioClock::Seconds, AudioClock::MinSec }) {
		set_clock (m);
		regions ().redisplay ();
		EXPECT_EQ ("bca", names ()) << "mode " << m;
	}
	/* a length changed re-sorts its row */
	b->set_length (500000);
	EXPECT_TRUE (run_until ([&] { return names () == "cab"; })) << names ();

	XMLNode& state = regions ().get_state ();
	regions ().model ()->set_sort_column (col.name, Gtk::SORT_ASCENDING);
	EXPECT_EQ (0, regions ().set_state (state));
	delete &state;
	int id;
	Gtk::SortType order;
	EXPECT_TRUE (regions ().model ()->get_sort_column_id (id, order));
	EXPECT_EQ (col.length_text.index (), id);
	regions ().model ()->set_sort_column (col.name, Gtk::SORT_ASCENDING);
}

TEST_F (EditorListsTest, StartAndLengthFollowThePrimaryClocksMode)
{
	shared_ptr<Region> r = place ("Track 1", "Clocked", 90000, 192000);
	ASSERT_TRUE (run_until ([&] { return (bool) regions ().row_of (r); }));

	Timecode::Time tc;
	s->timecode ().timecode_time (90000, tc);
	char tc_text[32];
	snprintf (tc_text, sizeof (tc_text), "%02d:%02d:%02d:%02d", (int) tc.hours, (int) tc.minutes, (int) tc.seconds,
		  (int) tc.frames);
	SORREL::BBT_Time const bbt = s->tempo_map ().bbt_at_sample (90000);
	char bbt_text[32];
	snprintf (bbt_text, sizeof (bbt_text), "%03d|%02d|%04d", (int) bbt.bars, (int) bbt.beats, (int) bbt.ticks);

	struct Case {
		AudioClock::Mode mode;
		std::string start;
		std::string length; // empty: not checked
	} const cases[] = {
		{ AudioClock::Samples, "90000", "192000" },
		{ AudioClock::Seconds, "1.9", "4.0" },
		{ AudioClock::MinSec, "00:00:01.875", "00:00:04.000" },
		{ AudioClock::Timecode, tc_text, "" },
		{ AudioClock::BBT, bbt_text, "" },
	};
	for (Case const& c : cases) {
		set_clock (c.mode);
		EXPECT_EQ (c.start, cell (r, regions ().columns ().start_text)) << "mode " << c.mode;
		if (!c.length.empty ()) {
			EXPECT_EQ (c.length, cell (r, regions ().columns ().length_text)) << "mode " << c.mode;
		}
	}
	/* the name is not touched by a mode change */
	EXPECT_EQ ("Clocked", cell (r, regions ().columns ().name));

	/* the shared formatting: parentheses unless plain, and "invalid" for a
	 * negative position in every mode, also when not plain */
	char buf[16];
	format_list_position (*s, AudioClock::Samples, 90000, buf, sizeof (buf), false, "EditorRegions");
	EXPECT_STREQ ("(90000)", buf);
	for (int mode : { 0, 1, 2, 3, 4, 17 }) {
		format_list_position (*s, mode, -1, buf, sizeof (buf), false, "EditorRegions");
		EXPECT_STREQ ("invalid", buf) << "mode " << mode;
	}
	format_list_position (*s, AudioClock::MinSec, 6024000, buf, sizeof (buf), true, "EditorRegions");
	EXPECT_STREQ ("00:02:05.500", buf);
	format_list_position (*s, AudioClock::Seconds, 6024000, buf, sizeof (buf), false, "EditorRegions");
	EXPECT_STREQ ("(125.5)", buf);
	format_list_position (*s, 17, 90000, buf, sizeof (buf), true, "EditorRegions");
	EXPECT_EQ (std::string (tc_text), buf) << "an unknown mode is timecode";
	format_list_position (*s, AudioClock::Samples, 1234567890123456789LL, buf, sizeof (buf), true, "x");
	EXPECT_EQ (15u, strlen (buf)) << "cut to the buffer";
}

TEST_F (EditorListsTest, NamesTagsAndFlagsEditedInTheListChangeTheRegion)
{
	shared_ptr<Region> r = place ("Track 1", "Take", 48000);
	ASSERT_TRUE (run_until ([&] { return (bool) regions ().row_of (r); }));
	EditorRegions::Columns const& c = regions ().columns ();

	regions ().name_edit (path_of (r), "Verse & Chorus");
	EXPECT_EQ ("Verse & Chorus", r->name ());
	EXPECT_EQ ("Verse &amp; Chorus", cell (r, c.name));
	/* a name the engine refuses is not taken, and the cell shows the old one */
	regions ().name_edit (path_of (r), "bad/name");
	EXPECT_EQ ("Verse & Chorus", r->name ());
	EXPECT_EQ ("Verse &amp; Chorus", cell (r, c.name));
	regions ().tag_edit (path_of (r), "keeper");
	EXPECT_EQ ("keeper", r->tags ());

	/* each toggle sets the opposite of the cell; the cell follows the engine */
	struct Toggle {
		void (EditorRegions::*click) (std::string const&);
		Gtk::TreeModelColumn<bool> const* col;
		bool (Region::*get) () const;
	} const toggles[] = {
		{ &EditorRegions::locked_changed, &c.locked, &Region::locked },
		{ &EditorRegions::muted_changed, &c.muted, &Region::muted },
		{ &EditorRegions::opaque_changed, &c.opaque, &Region::opaque },
	};
	for (Toggle const& t : toggles) {
		bool const before = ((*r).*t.get) ();
		ASSERT_EQ (before, flag (r, *t.col));
		(regions ().*t.click) (path_of (r));
		EXPECT_EQ (!before, ((*r).*t.get) ());
		EXPECT_TRUE (run_until ([&] { return flag (r, *t.col) == !before; }));
		(regions ().*t.click) (path_of (r));
		EXPECT_EQ (before, ((*r).*t.get) ());
		EXPECT_TRUE (run_until ([&] { return flag (r, *t.col) == before; }));
	}
	/* set in the engine: the cells follow */
	r->set_locked (true);
	r->set_muted (true);
	EXPECT_TRUE (run_until ([&] { return flag (r, c.locked) && flag (r, c.muted); }));
	r->set_locked (false);
	r->set_muted (false);
	EXPECT_TRUE (run_until ([&] { return !flag (r, c.locked) && !flag (r, c.muted); }));
}

TEST_F (EditorListsTest, SelectingRowsSelectsTheirRegionsOnTheCanvas)
{
	shared_ptr<Region> a = place ("Track 1", "One", 48000);
	/* not the same stretch of the tone: the list would take them for copies */
	shared_ptr<Region> b = place ("Track 2", "Two", 96000, 24000);
	ASSERT_TRUE (run_until ([&] {
		return regions ().row_of (a) && regions ().row_of (b) && lane ("Track 1")->view ()->find_view (a) &&
		       lane ("Track 2")->view ()->find_view (b);
	}));
	Glib::RefPtr<Gtk::TreeSelection> sel = regions ().display ().get_selection ();
	sel->unselect_all ();
	sel->select (regions ().row_of (a));
	sel->select (regions ().row_of (b));
	run_pending ();
	ASSERT_EQ (2u, ed->get_selection ().regions.size ());
	std::set<shared_ptr<Region>> on_canvas;
	for (RegionView* rv : ed->get_selection ().regions) {
		on_canvas.insert (rv->region ());
	}
	EXPECT_EQ (std::set<shared_ptr<Region>> ({ a, b }), on_canvas);

	/* one row less, one region less; none, none */
	sel->unselect (regions ().row_of (a));
	run_pending ();
	ASSERT_EQ (1u, ed->get_selection ().regions.size ());
	EXPECT_EQ (b, ed->get_selection ().regions.front ()->region ());
	sel->unselect_all ();
	run_pending ();
	EXPECT_TRUE (ed->get_selection ().regions.empty ());
}

/* A file picked in the source list stands for every region cut from it;
 * a region picked in the region list for its copies only. */
TEST_F (EditorListsTest, AWholeFileSelectsEveryRegionCutFromIt)
{
	ASSERT_FALSE (s->media ().whole_file_regions ().empty ());
	shared_ptr<Region> const whole = s->media ().whole_file_regions ().front ();
	shared_ptr<Region> a = place ("Track 1", "One", 48000, 24000);
	shared_ptr<Region> copy = place ("Track 2", "Copy", 48000, 24000);
	/* a later stretch of the same file */
	shared_ptr<Region> later = SORREL::AudioRegion::create (*s, sources, "Later", 96000, 24000);
	playlist ("Track 2")->add_region (later, 144000);
	ASSERT_TRUE (run_until ([&] {
		return lane ("Track 1")->view ()->find_view (a) && lane ("Track 2")->view ()->find_view (copy) &&
		       lane ("Track 2")->view ()->find_view (later);
	}));
	auto selected = [&] {
		std::set<shared_ptr<Region>> on_canvas;
		for (RegionView* rv : ed->get_selection ().regions) {
			on_canvas.insert (rv->region ());
		}
		return on_canvas;
	};
	ed->selection_rules ().set_selected_regionview_from_region_list (whole, Selection::Set);
	EXPECT_EQ (std::set<shared_ptr<Region>> ({ a, copy, later }), selected ());
	ed->selection_rules ().set_selected_regionview_from_region_list (a, Selection::Set);
	EXPECT_EQ (std::set<shared_ptr<Region>> ({ a, copy }), selected ()) << "the same stretch of the file";
}

/* The other way: regions selected on the canvas select their rows, and
 * only theirs. */
TEST_F (EditorListsTest, SelectingRegionsOnTheCanvasSelectsTheirRows)
{
	shared_ptr<Region> a = place ("Track 1", "One", 48000);
	shared_ptr<Region> b = place ("Track 2", "Two", 96000, 24000);
	ASSERT_TRUE (run_until ([&] {
		return regions ().row_of (a) && regions ().row_of (b) && lane ("Track 1")->view ()->find_view (a) &&
		       lane ("Track 2")->view ()->find_view (b);
	}));
	Glib::RefPtr<Gtk::TreeSelection> sel = regions ().display ().get_selection ();
	auto rows = [&] () {
		std::set<shared_ptr<Region>> v;
		for (Gtk::TreeModel::Path const& p : sel->get_selected_rows ()) {
			v.insert (shared_ptr<Region> (
				(*regions ().display ().get_model ()->get_iter (p))[regions ().columns ().region]));
		}
		return v;
	};
	sel->unselect_all ();
	run_pending ();
	ed->get_selection ().set (lane ("Track 1")->view ()->find_view (a));
	run_pending ();
	EXPECT_EQ (std::set<shared_ptr<Region>> ({ a }), rows ());
	ed->get_selection ().add (lane ("Track 2")->view ()->find_view (b));
	run_pending ();
	EXPECT_EQ (std::set<shared_ptr<Region>> ({ a, b }), rows ());
	EXPECT_EQ (2u, ed->get_selection ().regions.size ()) << "the rows did not push back";
	ed->get_selection ().set (lane ("Track 2")->view ()->find_view (b));
	run_pending ();
	EXPECT_EQ (std::set<shared_ptr<Region>> ({ b }), rows ());
	ed->get_selection ().clear_regions ();
	run_pending ();
	EXPECT_TRUE (rows ().empty ());
}

TEST_F (EditorListsTest, ARegionDraggedFromTheListLandsWhereItIsDropped)
{
	shared_ptr<Region> r = place ("Track 1", "Dragged", 48000);
	ASSERT_TRUE (run_until ([&] { return (bool) regions ().row_of (r); }));

	/* what the list's drag start leaves for the canvas: its view, its
	 * region column and the selected row */
	regions ().display ().get_selection ()->unselect_all ();
	regions ().display ().get_selection ()->select (regions ().row_of (r));
	Guikit::DnDTreeViewBase::drag_data.source = &regions ().display ();
	Guikit::DnDTreeViewBase::drag_data.data_column = regions ().columns ().region.index ();
	Guikit::DnDTreeViewBase::drag_data.object_type = "regions";
	shared_ptr<Region> dragged = EditorRegions::get_dragged_region ();
	Guikit::DnDTreeViewBase::drag_data = Guikit::DnDTreeViewBase::DragData ();
	ASSERT_EQ (r, dragged);

	RouteTimeAxisView* target = lane ("Track 2");
	ASSERT_TRUE (target);
	samplepos_t const at = 240000;
	SorrelCanvas::Duple const w = ed->track_canvas ()->canvas_to_window (
		SorrelCanvas::Duple (ed->sample_to_pixel (at), ed->trackview_group_canvas_y () + target->y_position () +
								       target->effective_height () / 2.0));
	size_t const undo_before = s->undo ().history ().undo_depth ();
	ASSERT_TRUE (ed->canvas ().drop_region (dragged, (int) w.x, (int) w.y));

	SORREL::RegionList const there = playlist ("Track 2")->region_list ();
	ASSERT_EQ (1u, there.size ());
	/* within the pixel the drop point stands for */
	EXPECT_NEAR ((double) at, (double) there.front ()->position (), 480.0);
	EXPECT_NE (r, there.front ()) << "a copy, the original stays";
	EXPECT_EQ (48000, r->position ());
	EXPECT_EQ (undo_before + 1, s->undo ().history ().undo_depth ());
	EXPECT_TRUE (run_until ([&] { return (bool) regions ().row_of (there.front ()); })) << "listed too";

	s->undo ().undo (1);
	EXPECT_TRUE (playlist ("Track 2")->region_list ().empty ());

	/* below the last lane nothing takes it */
	SorrelCanvas::Duple const below = ed->track_canvas ()->canvas_to_window (
		SorrelCanvas::Duple (10, ed->trackview_group_canvas_y () + 5000));
	EXPECT_FALSE (ed->canvas ().drop_region (dragged, (int) below.x, (int) below.y));
}

TEST_F (EditorListsTest, ARowDraggedWithThePointerOntoALaneLandsThere)
{
	shared_ptr<Region> r = place ("Track 1", "By hand", 48000);
	ASSERT_TRUE (run_until ([&] { return (bool) regions ().row_of (r); }));
	ed->side_panel ().show_editor_list (true);
	Gtk::Notebook& nb = ed->side_panel ().the_notebook ();
	nb.set_current_page (nb.page_num (regions ().widget ()));
	only_the_main_window ();
	ASSERT_TRUE (run_until (
		[&] { return regions ().display ().get_visible () && regions ().display ().get_bin_window (); }));
	settle (5);

	Gdk::Rectangle const from = screen_cell (regions ().display (), path_of (r), 0);
	RouteTimeAxisView* target = lane ("Track 2");
	samplepos_t const at = 144000;
	SorrelCanvas::Duple const w = ed->track_canvas ()->canvas_to_window (
		SorrelCanvas::Duple (ed->sample_to_pixel (at), ed->trackview_group_canvas_y () + target->y_position () +
								       target->effective_height () / 2.0));
	int cx, cy;
	ed->track_canvas ()->get_window ()->get_origin (cx, cy);
	size_t const undo_before = s->undo ().history ().undo_depth ();
	ASSERT_TRUE (drag_between (from.get_x () + 20, from.get_y () + from.get_height () / 2, cx + (int) w.x,
				   cy + (int) w.y, 12));
	ASSERT_TRUE (run_until ([&] { return playlist ("Track 2")->region_list ().size () == 1; }));
	EXPECT_NEAR ((double) at, (double) playlist ("Track 2")->region_list ().front ()->position (), 480.0 * 2);
	EXPECT_EQ (48000, r->position ()) << "the original stays";
	EXPECT_EQ (undo_before + 1, s->undo ().history ().undo_depth ());
}

/* In Ripple edit mode with a beat grid a region dragged from the list
 * lands on the beat nearest the drop and pushes every later region of
 * that playlist on by its length, all in one undo step that puts them
 * back exactly. */
TEST_F (EditorListsTest, ARegionDroppedInRippleModeSnapsAndPushesTheLaterOnesOn)
{
	shared_ptr<Region> r = place ("Track 1", "Pushing", 48000, 30000);
	shared_ptr<Region> early = place ("Track 2", "Early", 0, 24000);
	shared_ptr<Region> later = place ("Track 2", "Later", 240000);
	shared_ptr<Region> last = place ("Track 2", "Last", 480000);
	ASSERT_TRUE (run_until ([&] { return (bool) regions ().row_of (r); }));
	ed->side_panel ().show_editor_list (true);
	Gtk::Notebook& nb = ed->side_panel ().the_notebook ();
	nb.set_current_page (nb.page_num (regions ().widget ()));
	only_the_main_window ();
	ASSERT_TRUE (run_until (
		[&] { return regions ().display ().get_visible () && regions ().display ().get_bin_window (); }));
	settle (5);

	Editing::GridType const grid = ed->grid_type ();
	Editing::SnapMode const snap = ed->snap_mode ();
	SORREL::EditMode const mode = SORREL::Config->get_edit_mode ();
	/* a beat is 24000 samples at 120 per minute */
	ed->set_grid_to (Editing::GridTypeBeat);
	ed->set_snap_mode (Editing::SnapNormal);
	SORREL::Config->set_edit_mode (SORREL::Ripple);
	run_pending ();

	Gdk::Rectangle const from = screen_cell (regions ().display (), path_of (r), 0);
	RouteTimeAxisView* target = lane ("Track 2");
	SorrelCanvas::Duple const w = ed->track_canvas ()->canvas_to_window (SorrelCanvas::Duple (
		ed->sample_to_pixel (148000),
		ed->trackview_group_canvas_y () + target->y_position () + target->effective_height () / 2.0));
	int cx, cy;
	ed->track_canvas ()->get_window ()->get_origin (cx, cy);
	size_t const undo_before = s->undo ().history ().undo_depth ();
	ASSERT_TRUE (drag_between (from.get_x () + 20, from.get_y () + from.get_height () / 2, cx + (int) w.x,
				   cy + (int) w.y, 12));
	ASSERT_TRUE (run_until ([&] { return playlist ("Track 2")->region_list ().size () == 4; }));
	EXPECT_EQ (undo_before + 1, s->undo ().history ().undo_depth ());

	shared_ptr<Region> copy;
	for (shared_ptr<Region> const& x : playlist ("Track 2")->region_list ()) {
		if (x != early && x != later && x != last) {
			copy = x;
		}
	}
	ASSERT_TRUE (copy);
	EXPECT_EQ (144000, copy->position ()) << "on the nearest beat";
	EXPECT_EQ (30000, copy->length ());
	EXPECT_EQ (0, early->position ()) << "before the insert point: stays";
	EXPECT_EQ (240000 + 30000, later->position ());
	EXPECT_EQ (480000 + 30000, last->position ());
	EXPECT_EQ (48000, r->position ()) << "the original stays";

	s->undo ().undo (1);
	EXPECT_EQ (3u, playlist ("Track 2")->region_list ().size ());
	EXPECT_EQ (0, early->position ());
	EXPECT_EQ (240000, later->position ());
	EXPECT_EQ (480000, last->position ());

	SORREL::Config->set_edit_mode (mode);
	ed->set_snap_mode (snap);
	ed->set_grid_to (grid);
	run_pending ();
}

/* A split of many selected regions: the region and source lists take the
 * new pieces in with their views holding no rows, unsorted, and show the
 * rows again once, sorted by name; the canvas keeps its selection and the
 * list shows it. A split of one region is no bulk edit. */
TEST_F (EditorListsTest, ASplitOfManyRegionsFillsTheListsOffTheViewAndShowsThemOnce)
{
	std::vector<shared_ptr<Region>> placed;
	std::vector<RegionView*> views;
	for (int i = 0; i < 6; ++i) {
		for (char const* t : { "Track 1", "Track 2" }) {
			/* layered over each other, all across the split point */
			placed.push_back (place (t, string_compose ("Bulk %1 %2", t, i), 10000 * i, 190000));
		}
	}
	ASSERT_TRUE (run_until ([&] {
		views.clear ();
		for (shared_ptr<Region> const& r : placed) {
			RouteTimeAxisView* l = lane (r->playlist () == playlist ("Track 1") ? "Track 1" : "Track 2");
			if (RegionView* rv = l->view ()->find_view (r)) {
				views.push_back (rv);
			}
		}
		return views.size () == placed.size ();
	}));
	SORREL::RegionSelectionAfterSplit const rule = SORREL::Config->get_region_selection_after_split ();
	SORREL::Config->set_region_selection_after_split (SORREL::Existing);
	ed->set_mouse_mode (Editing::MouseObject, true);
	ed->set_edit_point_preference (Editing::EditAtPlayhead);
	s->transport ().request_locate (150000);
	ASSERT_TRUE (run_until ([&] { return s->transport ().transport_sample () == 150000; }));
	for (RegionView* rv : views) {
		ed->get_selection ().add (rv);
	}
	run_pending ();
	ASSERT_EQ (placed.size (), ed->get_selection ().regions.size ());

	/* what each list's view did while the store changed */
	struct Watch {
		Gtk::TreeView& view;
		Glib::RefPtr<Gtk::TreeStore> store;
		int attached = 0;      // the view given its store again
		int rows_in_view = 0;  // rows added while the view showed the store
		int rows_off_view = 0; // rows added while it did not
		std::vector<sigc::connection> c;
		Watch (Gtk::TreeView& v, Glib::RefPtr<Gtk::TreeStore> s)
			: view (v)
			, store (s)
		{
			c.push_back (view.property_model ().signal_changed ().connect (
				[this] { attached += (bool) view.get_model (); }));
			c.push_back (store->signal_row_inserted ().connect (
				[this] (Gtk::TreeModel::Path const&, Gtk::TreeModel::iterator const&) {
					++(view.get_model () ? rows_in_view : rows_off_view);
				}));
		}
		~Watch ()
		{
			for (sigc::connection& x : c) {
				x.disconnect ();
			}
		}
	};
	{
		Watch reg (regions ().display (), regions ().model ());
		Watch src (ed->side_panel ().source_list ()->display (), ed->side_panel ().source_list ()->model ());
		size_t const sources_before = src.store->children ().size ();
		ActionManager::get_action ("Editor", "split-region")->activate ();
		run_pending ();

		EXPECT_EQ (0, reg.rows_in_view) << "no row drawn one by one";
		EXPECT_EQ ((int) placed.size (), reg.rows_off_view) << "one new piece per region";
		EXPECT_EQ (1, reg.attached) << "the rows shown once";
		EXPECT_EQ (1, src.attached);
		EXPECT_EQ (sources_before, src.store->children ().size ());
	}
	SORREL::Config->set_region_selection_after_split (rule);

	/* every region of both playlists has its row, and only those */
	std::set<shared_ptr<Region>> want, have;
	for (char const* t : { "Track 1", "Track 2" }) {
		for (shared_ptr<Region> const& r : playlist (t)->region_list ()) {
			want.insert (r);
		}
	}
	ASSERT_EQ (2 * placed.size (), want.size ());
	for (Gtk::TreeModel::Row const& row : regions ().model ()->children ()) {
		have.insert (shared_ptr<Region> (row[regions ().columns ().region]));
	}
	EXPECT_EQ (want, have);
	int col = -1;
	Gtk::SortType order;
	EXPECT_TRUE (regions ().model ()->get_sort_column_id (col, order));
	EXPECT_EQ (regions ().columns ().name.index (), col);

	/* the canvas kept what was selected, and the list shows it */
	std::set<shared_ptr<Region>> on_canvas, in_list;
	for (RegionView* rv : ed->get_selection ().regions) {
		on_canvas.insert (rv->region ());
	}
	EXPECT_EQ (std::set<shared_ptr<Region>> (placed.begin (), placed.end ()), on_canvas);
	for (Gtk::TreeModel::Path const& p : regions ().display ().get_selection ()->get_selected_rows ()) {
		in_list.insert (
			shared_ptr<Region> ((*regions ().model ()->get_iter (p))[regions ().columns ().region]));
	}
	EXPECT_EQ (on_canvas, in_list);

	/* one region: its piece comes into the list as it is shown */
	ed->get_selection ().clear ();
	ed->get_selection ().set (views.front ());
	s->transport ().request_locate (100000);
	ASSERT_TRUE (run_until ([&] { return s->transport ().transport_sample () == 100000; }));
	{
		Watch reg (regions ().display (), regions ().model ());
		ActionManager::get_action ("Editor", "split-region")->activate ();
		run_pending ();
		EXPECT_EQ (0, reg.attached);
		EXPECT_EQ (1, reg.rows_in_view);
	}
	EXPECT_EQ (2 * placed.size () + 1, regions ().model ()->children ().size ());
}

TEST_F (EditorListsTest, TheSourceListsRegionGoesToTheEditPointInOneStep)
{
	/* the import left one whole-file region for the tone */
	ASSERT_EQ (1u, s->media ().whole_file_regions ().size ());
	shared_ptr<Region> whole = s->media ().whole_file_regions ().front ();
	EditorSources& list = *ed->side_panel ().source_list ();
	list.redisplay ();
	ASSERT_EQ (1u, list.model ()->children ().size ());
	Gtk::TreeModel::Row row = *list.model ()->children ().begin ();
	EXPECT_EQ (whole->n_channels () > 1 ? whole->name () + "[" + std::to_string (whole->n_channels ()) + "]"
					    : whole->name (),
		   std::string (row[list.columns ().name]));
	EXPECT_EQ ("--", std::string (row[list.columns ().position_text]));

	list.display ().get_selection ()->select (row);
	ASSERT_EQ (whole, list.get_single_selection ());
	ed->set_edit_point_preference (Editing::EditAtPlayhead);
	s->transport ().request_locate (96000);
	ASSERT_TRUE (run_until ([&] { return s->transport ().transport_sample () == 96000; }));
	ed->get_selection ().set (TrackViewList (std::list<TimeAxisView*> { lane ("Track 1"), lane ("Track 2") }));

	size_t const undo_before = s->undo ().history ().undo_depth ();
	insert_source_list_selection (*ed, 1);
	for (char const* t : { "Track 1", "Track 2" }) {
		SORREL::RegionList const l = playlist (t)->region_list ();
		ASSERT_EQ (1u, l.size ()) << t;
		EXPECT_EQ (96000, l.front ()->position ()) << t;
		EXPECT_EQ (whole->length (), l.front ()->length ()) << t;
	}
	EXPECT_EQ (undo_before + 1, s->undo ().history ().undo_depth ()) << "both tracks in one step";
	s->undo ().undo (1);
	EXPECT_TRUE (playlist ("Track 1")->region_list ().empty ());
	EXPECT_TRUE (playlist ("Track 2")->region_list ().empty ());

	/* tags edited there go to the region */
	list.tag_edit ("0", "drums");
	EXPECT_EQ ("drums", whole->tags ());

	/* removing the regions that use the source: "No" keeps them, the
	 * second answer removes them from the playlists but keeps the source */
	shared_ptr<Region> user = place ("Track 1", "User", 48000);
	place ("Track 2", "Other", 48000);
	ASSERT_TRUE (run_until ([&] { return lane ("Track 1")->view ()->find_view (user) != 0; }));
	list.display ().get_selection ()->select (Gtk::TreeModel::Path ("0"));
	{
		Answers a { { { false, 0 } } };
		a.start ();
		list.remove_selected_sources ();
	}
	EXPECT_EQ (1u, playlist ("Track 1")->region_list ().size ());
	{
		Answers a { { { false, 1 } } };
		a.start ();
		list.remove_selected_sources ();
		EXPECT_TRUE (a.texts.at (0).find ("Do you want to remove the selected Sources?") != std::string::npos);
	}
	EXPECT_TRUE (playlist ("Track 1")->region_list ().empty ());
	EXPECT_TRUE (playlist ("Track 2")->region_list ().empty ()) << "it plays the same source";
	EXPECT_EQ (1u, list.model ()->children ().size ()) << "the source stays";
}

TEST_F (EditorListsTest, TheGroupListMakesChangesAndRemovesGroups)
{
	EditorRouteGroups& list = *ed->side_panel ().route_group_list ();
	EditorRouteGroups::Columns const& c = list.columns ();
	SORREL::RouteGroup* g = new SORREL::RouteGroup (*s, "Drums");
	s->groups ().add_route_group (g);
	g->add (s->routes ().route_by_name ("Track 1"));
	ASSERT_TRUE (run_until ([&] { return list.model ()->children ().size () == 1; }));
	Gtk::TreeModel::Row row = *list.model ()->children ().begin ();
	EXPECT_EQ ("Drums", std::string (row[c.group_name]));
	EXPECT_EQ (g, (SORREL::RouteGroup*) row[c.route_group]);
	Gtk::TreeModel::Path const p ("0");

	/* every toggle flips the group's flag, and the row shows it back */
	struct Case {
		int col;
		Gtk::TreeModelColumn<bool> const* cell;
		bool (SORREL::RouteGroup::*get) () const;
	} const cases[] = {
		{ 3, &c.enabled, &SORREL::RouteGroup::is_active },
		{ 4, &c.shares_gain, &SORREL::RouteGroup::is_gain },
		{ 5, &c.relative_gain, &SORREL::RouteGroup::is_relative },
		{ 6, &c.shares_mute, &SORREL::RouteGroup::is_mute },
		{ 7, &c.shares_solo, &SORREL::RouteGroup::is_solo },
		{ 8, &c.shares_recenable, &SORREL::RouteGroup::is_recenable },
		{ 9, &c.shares_monitoring, &SORREL::RouteGroup::is_monitoring },
		{ 10, &c.shares_selection, &SORREL::RouteGroup::is_select },
		{ 11, &c.shares_route_active, &SORREL::RouteGroup::is_route_active },
	};
	for (Case const& k : cases) {
		bool const before = (g->*k.get) ();
		EXPECT_TRUE (list.click_cell (p, k.col));
		EXPECT_EQ (!before, (g->*k.get) ()) << "column " << k.col;
		EXPECT_TRUE (run_until ([&] {
			return bool ((*list.model ()->children ().begin ())[*k.cell]) == !before;
		})) << "column "
		    << k.col;
	}

	/* "V" hides the group and its lanes; again shows them */
	RouteTimeAxisView* member = lane ("Track 1");
	ASSERT_TRUE (member && member->marked_for_display ());
	EXPECT_TRUE (list.click_cell (p, 2));
	EXPECT_TRUE (g->is_hidden ());
	EXPECT_TRUE (run_until ([&] { return !member->marked_for_display (); }));
	EXPECT_TRUE (lane ("Track 2")->marked_for_display ()) << "not a member";
	EXPECT_TRUE (list.click_cell (p, 2));
	EXPECT_FALSE (g->is_hidden ());
	EXPECT_TRUE (run_until ([&] { return member->marked_for_display (); }));

	/* renamed in place; the same name renames nothing */
	list.name_edit ("0", "Kit");
	EXPECT_EQ ("Kit", g->name ());
	EXPECT_TRUE (run_until (
		[&] { return std::string ((*list.model ()->children ().begin ())[c.group_name]) == "Kit"; }));

	/* the remove button: nothing without a selection, else the group */
	list.display ().get_selection ()->unselect_all ();
	list.remove_button ().clicked ();
	EXPECT_TRUE (s->groups ().route_group_by_name ("Kit"));
	list.display ().get_selection ()->select (p);
	list.remove_button ().clicked ();
	EXPECT_FALSE (s->groups ().route_group_by_name ("Kit"));
	EXPECT_TRUE (run_until ([&] { return list.model ()->children ().empty (); }));
}

TEST_F (EditorListsTest, TheGroupListsButtonsAndMenuAskTheGroupTabs)
{
	EditorRouteGroups& list = *ed->side_panel ().route_group_list ();
	size_t const groups = s->groups ().list ().size ();

	/* the add button opens the new group dialog; cancelled, no group */
	{
		Answers a { { { false, Gtk::RESPONSE_CANCEL } } };
		a.start ();
		list.add_button ().clicked ();
		ASSERT_TRUE (run_until ([&] { return a.done == 1 && !Answers::visible (false); }));
	}
	run_pending ();
	EXPECT_EQ (groups, s->groups ().list ().size ());
	EXPECT_EQ (groups, list.model ()->children ().size ());

	/* a right click below the rows: the group menu, for no group */
	ed->side_panel ().show_editor_list (true);
	ed->side_panel ().the_notebook ().set_current_page (
		ed->side_panel ().the_notebook ().page_num (list.widget ()));
	ASSERT_TRUE (run_until ([&] { return (bool) list.display ().get_bin_window (); }));
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_PRESS;
	ev.button = 3;
	ev.y = 2000;
	ev.window = list.display ().get_bin_window () ? list.display ().get_bin_window ()->gobj () : nullptr;
	ASSERT_TRUE (ev.window) << "the list is realized";
	list.display ().event ((GdkEvent*) &ev);
	ASSERT_TRUE (ed->editor_group_tabs ()->menu ());
	EXPECT_TRUE (ed->editor_group_tabs ()->menu ()->get_visible ());
	for (Gtk::MenuItem& i : ed->editor_group_tabs ()->menu ()->items ()) {
		EXPECT_NE ("Edit Group...", std::string (i.get_label ()));
	}
	ed->editor_group_tabs ()->menu ()->popdown ();
}

TEST_F (EditorListsTest, TheSnapshotListSwitchesRemovesAndRenamesSnapshots)
{
	/* a second snapshot with a track the first one does not have */
	ASSERT_EQ (0, s->state ().save_state ());
	ASSERT_EQ (0, s->state ().save_state ("Alt"));
	ASSERT_EQ (1u, s->routes ().new_audio_track (1, 2, nullptr, 1, "Only in Alt").size ());
	ASSERT_EQ (0, s->state ().save_state ("Alt"));
	/* saving "Alt" switched nothing: the session is still "Song" */
	std::string const first = s->snapshot_name ();
	ASSERT_EQ (0, s->state ().save_state ("Spare"));
	EditorSnapshots* list = ed->side_panel ().snapshot_list ();
	list->redisplay ();

	auto names = [&] {
		std::vector<std::string> n;
		for (Gtk::TreeModel::Row const& r : list->model ()->children ()) {
			n.push_back (std::string (r[list->columns ().state_name]));
		}
		std::sort (n.begin (), n.end ());
		return n;
	};
	auto select = [&] (std::string const& name) {
		for (Gtk::TreeModel::Row const& r : list->model ()->children ()) {
			if (std::string (r[list->columns ().state_name]) == name) {
				/* the load empties the list: the rows are gone after it */
				list->display ().get_selection ()->select (r);
				return;
			}
		}
	};
	auto selected = [&] {
		Gtk::TreeModel::iterator i = list->display ().get_selection ()->get_selected ();
		return i ? std::string ((*i)[list->columns ().state_name]) : std::string ();
	};
	EXPECT_EQ (std::vector<std::string> ({ "Alt", "Song", "Spare" }), names ());
	EXPECT_EQ (first, selected ()) << "the current one is selected, and nothing loads";
	EXPECT_EQ (first, ui->session ()->snapshot_name ());
	for (Gtk::TreeModel::Row const& r : list->model ()->children ()) {
		EXPECT_EQ (10u, std::string (r[list->columns ().date_text]).find (' ')) << "%F %H:%M";
	}

	/* switching: the session follows, with the track that snapshot has */
	if (ui->session ()->routes ().route_by_name ("Only in Alt")) {
		ui->session ()->routes ().remove_route (ui->session ()->routes ().route_by_name ("Only in Alt"));
	}
	ui->session ()->set_clean ();
	select ("Alt");
	ASSERT_TRUE (run_until ([&] { return ui->session () && ui->session ()->snapshot_name () == "Alt"; }));
	EXPECT_TRUE (ui->session ()->routes ().route_by_name ("Only in Alt"));
	EXPECT_TRUE (run_until ([&] { return selected () == "Alt"; })) << "the new session refills the list";
	ui->session ()->set_clean ();
	select (first);
	ASSERT_TRUE (run_until ([&] { return ui->session () && ui->session ()->snapshot_name () == first; }));
	EXPECT_FALSE (ui->session ()->routes ().route_by_name ("Only in Alt"));
	s = ui->session ();

	/* the menu: nothing for the current one, both items for another */
	list->popup_context_menu (3, GDK_CURRENT_TIME, first);
	for (Gtk::MenuItem& i : list->row_menu ().items ()) {
		EXPECT_FALSE (i.get_sensitive ());
	}
	list->row_menu ().popdown ();
	list->popup_context_menu (3, GDK_CURRENT_TIME, "Spare");
	ASSERT_EQ (2u, list->row_menu ().items ().size ());
	for (Gtk::MenuItem& i : list->row_menu ().items ()) {
		EXPECT_TRUE (i.get_sensitive ());
	}
	list->row_menu ().popdown ();

	/* removing: "No" keeps it, "Yes" removes the file and the row */
	{
		Answers a { { { false, 0 } } };
		a.start ();
		list->remove ("Spare");
		EXPECT_TRUE (std::filesystem::exists (s->state_file_path ("Spare")));
	}
	{
		Answers a { { { false, 1 } } };
		a.start ();
		list->remove ("Spare");
		EXPECT_FALSE (std::filesystem::exists (s->state_file_path ("Spare")));
		EXPECT_EQ (std::vector<std::string> ({ "Alt", "Song" }), names ());
	}

	/* renaming: a blank name does nothing; a real one renames the file */
	{
		Answers a { { { false, Gtk::RESPONSE_ACCEPT, [] (GtkWidget* d) {
				       Gtk::Dialog* dlg = dynamic_cast<Gtk::Dialog*> (Glib::wrap (d));
				       static_cast<SorrelWidgets::Prompter*> (dlg)->entry ().set_text ("   ");
			       } } } };
		a.start ();
		list->rename ("Alt");
		EXPECT_EQ (std::vector<std::string> ({ "Alt", "Song" }), names ());
	}
	{
		Answers a { { { false, Gtk::RESPONSE_ACCEPT, [] (GtkWidget* d) {
				       Gtk::Dialog* dlg = dynamic_cast<Gtk::Dialog*> (Glib::wrap (d));
				       static_cast<SorrelWidgets::Prompter*> (dlg)->entry ().set_text ("Bridge");
			       } } } };
		a.start ();
		list->rename ("Alt");
		EXPECT_EQ (std::vector<std::string> ({ "Bridge", "Song" }), names ());
		EXPECT_TRUE (std::filesystem::exists (s->state_file_path ("Bridge")));
	}
	/* a name taken or no file name: nothing moves, and the user is told */
	for (char const* bad : { "Song", "../Elsewhere", "a/b" }) {
		SCOPED_TRACE (bad);
		Messages log;
		Answers a { { { false, Gtk::RESPONSE_ACCEPT, [bad] (GtkWidget* d) {
				       Gtk::Dialog* dlg = dynamic_cast<Gtk::Dialog*> (Glib::wrap (d));
				       static_cast<SorrelWidgets::Prompter*> (dlg)->entry ().set_text (bad);
			       } } } };
		a.start ();
		list->rename ("Bridge");
		EXPECT_EQ (std::vector<std::string> ({ "Bridge", "Song" }), names ());
		EXPECT_TRUE (std::filesystem::exists (s->state_file_path ("Bridge")));
		EXPECT_TRUE (log.has (Transmitter::Error, "The snapshot \"Bridge\" was not renamed"));
	}
	EXPECT_FALSE (std::filesystem::exists (std::filesystem::path (s->path ()) / ".." / "Elsewhere.sorrel"));
}

/* Data dropped onto the region list, as a drag from a file manager
 * brings it: a local file comes in as a whole-file region of the source
 * list at no place on a track, copied when files are only copied and
 * otherwise (a mono file) used where it lies.
 * Rows dragged inside the list and text without a file bring nothing. */
TEST_F (EditorListsTest, FilesDroppedOnTheRegionListComeInAsSourceListRegions)
{
	write_wav (home + "/dropped.wav", 48000);
	std::string const uri = Glib::filename_to_uri (home + "/dropped.wav");
	auto drop = [&] (char const* target, std::string const& text) {
		GtkSelectionData raw;
		memset (&raw, 0, sizeof (raw));
		raw.target = gdk_atom_intern (target, FALSE);
		raw.type = raw.target;
		raw.format = 8;
		raw.data = (guchar*) text.c_str ();
		raw.length = (gint) text.size ();
		raw.display = gdk_display_get_default ();
		Gtk::SelectionData data (&raw, true);
		regions ().drag_data_received (Glib::RefPtr<Gdk::DragContext> (), 10, 10, data, 0, 0);
		run_pending ();
	};
	auto dropped = [&] {
		size_t n = 0;
		for (shared_ptr<Region> const& r : s->media ().whole_file_regions ()) {
			n += r->name ().find ("dropped") != std::string::npos;
		}
		return n;
	};
	size_t const regions_before = regions ().model ()->children ().size ();
	bool const only_copy = UIConfiguration::instance ().get_only_copy_imported_files ();

	drop ("GTK_TREE_MODEL_ROW", "x");
	drop ("text/plain", "http://example.invalid/dropped.wav\n");
	EXPECT_EQ (0u, dropped ());

	/* a mono file is used where it lies */
	UIConfiguration::instance ().set_only_copy_imported_files (false);
	drop ("text/uri-list", uri + "\r\n");
	ASSERT_EQ (1u, dropped ());
	bool in_place = false;
	for (shared_ptr<Region> const& r : s->media ().whole_file_regions ()) {
		shared_ptr<SORREL::AudioFileSource> f =
			boost::dynamic_pointer_cast<SORREL::AudioFileSource> (r->source (0));
		in_place |= f && f->path () == home + "/dropped.wav";
	}
	EXPECT_TRUE (in_place) << "embedded, not copied";

	UIConfiguration::instance ().set_only_copy_imported_files (true);
	drop ("text/uri-list", uri + "\r\n");
	UIConfiguration::instance ().set_only_copy_imported_files (only_copy);
	ASSERT_EQ (2u, dropped ());
	for (char const* t : { "Track 1", "Track 2" }) {
		EXPECT_TRUE (playlist (t)->region_list ().empty ()) << "on no track";
	}
	EXPECT_EQ (regions_before, regions ().model ()->children ().size ());
	bool listed = false;
	for (Gtk::TreeModel::Row const& r : ed->side_panel ().source_list ()->model ()->children ()) {
		listed |= std::string (r[ed->side_panel ().source_list ()->columns ().name]).find ("dropped") !=
			  std::string::npos;
	}
	EXPECT_TRUE (listed) << "the source list shows it at once";
}

/* The source list follows the session's whole-file regions without a
 * redisplay: an audio file and a MIDI file imported by the engine (as an
 * import from another session or a recorded take brings them) come in,
 * the MIDI one named by its source in the MIDI folder, and a source
 * removed from the session takes its row with it. */
TEST_F (EditorListsTest, TheSourceListFollowsImportsOfAudioAndMidiFiles)
{
	EditorSources& list = *ed->side_panel ().source_list ();
	list.redisplay ();
	auto row_of = [&] (char const* part) -> Gtk::TreeModel::iterator {
		for (Gtk::TreeModel::iterator i = list.model ()->children ().begin ();
		     i != list.model ()->children ().end (); ++i) {
			if (std::string ((*i)[list.columns ().name]).find (part) != std::string::npos) {
				return i;
			}
		}
		return Gtk::TreeModel::iterator ();
	};

	write_wav (home + "/later.wav", 24000);
	ASSERT_EQ (1u, s->media ().import_audio_file (home + "/later.wav").size ());
	EXPECT_TRUE (run_until ([&] { return (bool) row_of ("later"); }));

	std::vector<Tessera::SMF::MidiEvent> evs;
	uint8_t const on[3] = { 0x90, 60, 100 }, off[3] = { 0x80, 60, 0 };
	evs.push_back (Tessera::SMF::MidiEvent (Tessera::SMF::midi_event_type, Horolog::Beats (0, 0), 3, on));
	evs.push_back (Tessera::SMF::MidiEvent (Tessera::SMF::midi_event_type, Horolog::Beats (2, 0), 3, off));
	Tessera::SMF::write (home + "/riff.mid", evs);
	SORREL::ImportStatus st;
	st.paths.push_back (home + "/riff.mid");
	s->media ().import_files (st);
	ASSERT_TRUE (st.errors.empty ()) << st.errors.front ();
	ASSERT_EQ (1u, st.sources.size ());
	ASSERT_TRUE (run_until ([&] { return (bool) row_of ("riff"); }));
	shared_ptr<Region> midi = (*row_of ("riff"))[list.columns ().region];
	ASSERT_TRUE (boost::dynamic_pointer_cast<SORREL::MidiRegion> (midi));
	EXPECT_EQ (st.sources.front ()->name (), std::string ((*row_of ("riff"))[list.columns ().path]))
		<< "in the session's MIDI folder: the source's name";

	shared_ptr<Region> later = (*row_of ("later"))[list.columns ().region];
	s->media ().remove_source (later->source (0));
	EXPECT_TRUE (run_until ([&] { return !row_of ("later"); }));
	EXPECT_TRUE (row_of ("riff"));
	s->media ().remove_source (midi->source (0));
	EXPECT_TRUE (run_until ([&] { return !row_of ("riff"); }));
}

/* "Remove Unused" asks first; its "Yes" drops the whole-file regions of
 * files that no playlist plays, and the source list follows. It cannot
 * be undone, so it leaves no undo step. */
TEST_F (EditorListsTest, RemovingUnusedRegionsAsksAndKeepsThePlayedOnes)
{
	write_wav (home + "/unused.wav", 24000);
	s->media ().import_audio_file (home + "/unused.wav");
	ed->side_panel ().source_list ()->redisplay ();
	place ("Track 1", "Played", 48000);
	auto names = [&] {
		std::set<std::string> n;
		for (Gtk::TreeModel::Row const& r : ed->side_panel ().source_list ()->model ()->children ()) {
			n.insert (std::string (r[ed->side_panel ().source_list ()->columns ().name]));
		}
		return n;
	};
	auto has = [&] (char const* part) {
		for (std::string const& n : names ()) {
			if (n.find (part) != std::string::npos) {
				return true;
			}
		}
		return false;
	};
	ASSERT_TRUE (has ("unused"));
	ASSERT_TRUE (has ("tone"));
	size_t const whole_before = s->media ().whole_file_regions ().size ();
	size_t const undo_before = s->undo ().history ().undo_depth ();
	Glib::RefPtr<Gtk::Action> act = ActionManager::get_action ("RegionList", "removeUnusedRegions");
	ASSERT_TRUE (act);
	ASSERT_TRUE (act->get_sensitive ());
	{
		Answers a { { { false, 0 } } };
		a.start ();
		act->activate ();
		ASSERT_EQ (1u, a.texts.size ());
		EXPECT_NE (std::string::npos, a.texts.front ().find ("Do you really want to remove unused regions?"));
	}
	EXPECT_EQ (whole_before, s->media ().whole_file_regions ().size ());
	EXPECT_TRUE (has ("unused"));
	{
		Answers a { { { false, 1 } } };
		a.start ();
		act->activate ();
	}
	EXPECT_LT (s->media ().whole_file_regions ().size (), whole_before);
	EXPECT_FALSE (has ("unused"));
	EXPECT_TRUE (has ("tone")) << "a track plays it";
	EXPECT_EQ (undo_before, s->undo ().history ().undo_depth ());
	EXPECT_EQ (1u, regions ().model ()->children ().size ()) << "the played region keeps its row";
}

/* With the real pointer: over the region or the source list the list
 * takes the plain keys (the keyboard's magic focus), so that Backspace
 * and Tab reach it; leaving it gives them back. */
TEST_F (EditorListsTest, ThePointerOverARegionOrSourceListTakesThePlainKeys)
{
	ed->side_panel ().show_editor_list (true);
	Gtk::Notebook& nb = ed->side_panel ().the_notebook ();
	struct Case {
		char const* what;
		Gtk::Widget& page;
		Gtk::TreeView& view;
	} const cases[] = {
		{ "regions", regions ().widget (), regions ().display () },
		{ "sources", ed->side_panel ().source_list ()->widget (),
		  ed->side_panel ().source_list ()->display () },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		nb.set_current_page (nb.page_num (c.page));
		only_the_main_window ();
		ASSERT_TRUE (run_until ([&] { return c.view.get_visible () && c.view.get_bin_window (); }));
		settle (5);
		int x, y, ox, oy;
		ASSERT_TRUE (centre_of (c.view, x, y));
		ASSERT_TRUE (screen_origin (c.view, ox, oy));
		ASSERT_TRUE (move_pointer (ox - 60, oy + 20)) << "on the canvas, left of the list";
		EXPECT_TRUE (run_until ([] { return !Guikit::Keyboard::some_magic_widget_has_focus (); }));
		ASSERT_TRUE (move_pointer (x, y));
		EXPECT_TRUE (run_until ([] { return Guikit::Keyboard::some_magic_widget_has_focus (); }));
		ASSERT_TRUE (move_pointer (ox - 60, oy + 20));
		EXPECT_TRUE (run_until ([] { return !Guikit::Keyboard::some_magic_widget_has_focus (); }));
	}
}

/* The divider between the canvas and the side lists, dragged leftwards
 * by hand, widens the lists until the region list's Start and Length
 * columns come on screen, and the editor's state keeps the place it was
 * left at. */
TEST_F (EditorListsTest, TheSidePanelsDividerDragsTheListsWider)
{
	ed->side_panel ().show_editor_list (true);
	Gtk::Notebook& nb = ed->side_panel ().the_notebook ();
	nb.set_current_page (nb.page_num (regions ().widget ()));
	only_the_main_window ();
	Gtk::TreeView& view = regions ().display ();
	ASSERT_TRUE (run_until ([&] { return view.get_visible () && view.get_bin_window (); }));
	settle (5);
	/* the pane's right-hand child, the notebook's box */
	Gtk::Widget* const panel = nb.get_parent ();
	ASSERT_TRUE (panel);
	auto on_screen = [&] (int column) {
		Gdk::Rectangle seen;
		view.get_visible_rect (seen);
		int right = 0;
		for (int i = 0; i <= column; ++i) {
			right += view.get_column (i)->get_width ();
		}
		return right <= seen.get_x () + seen.get_width ();
	};
	int const before = panel->get_allocation ().get_width ();
	ASSERT_LT (before, 300) << "the lists start narrow";

	int px, py;
	ASSERT_TRUE (screen_origin (*panel, px, py));
	/* the divider: the two pixels left of the panel */
	ASSERT_TRUE (drag_between (px - 1, py + 200, px - 1 - 400, py + 200, 12));
	EXPECT_TRUE (run_until ([&] { return panel->get_allocation ().get_width () >= before + 390; }))
		<< "from " << before << " to " << panel->get_allocation ().get_width ();
	EXPECT_TRUE (run_until ([&] { return on_screen (2) && on_screen (3); })) << "Start and Length show";

	std::unique_ptr<XMLNode> const state (&ed->get_state ());
	float saved = -1.f;
	ASSERT_TRUE (state->get_property ("edit-horizontal-pane-pos", saved));
	Gtk::Allocation const whole = panel->get_parent ()->get_allocation ();
	/* the lists get what the divider leaves of the pane, less its width */
	float const room = (float) whole.get_width () - 2;
	EXPECT_NEAR (1.f - panel->get_allocation ().get_width () / room, saved, 0.005f) << "where it was left";

	/* back, for the tests after this one */
	ASSERT_TRUE (screen_origin (*panel, px, py));
	ASSERT_TRUE (drag_between (px - 1, py + 200, px - 1 + 400, py + 200, 12));
	EXPECT_TRUE (run_until ([&] { return panel->get_allocation ().get_width () < before + 50; }))
		<< "as narrow as the lists ask for";
}

} // namespace
