/* Lanes and region views of a running program with a session: a track lane
 * built on the lane bases, its region container showing the track's
 * playlist at two zoom levels and restacking when a layer changes, and
 * the lane base's heights, placing and y tests. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include <gtkmm/box.h>
#include <gtkmm/main.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_playlists.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "tableau/canvas.h"
#include "tableau/polygon.h"
#include "tableau/rectangle.h"
#include "tableau/text.h"

#include "config/gui_object_state.h"
#include "config/ui_configuration.h"
#include "controls/sorrel_button.h"
#include "editing_dialogs/playlist_selector.h"
#include "editing_dialogs/region_editor.h"
#include "editor/editor.h"
#include "editor/editor_dialogs.h"
#include "editor/visual_change_queue.h"
#include "guikit/action_manager.h"
#include "kiln/stateful_diff_command.h"
#include "kiln/undo.h"
#include "kiln/xml++.h"
#include "lanes/audio_time_axis.h"
#include "lanes/ghostregion.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/streamview.h"
#include "lanes/time_selection.h"
#include "tests/app_fixture.h"
#include "tests/catalogue.h"
#include "tests/wav_file.h"

using SORREL::samplepos_t;
using namespace SorrelCanvas;

namespace {

// Its zoom hook is empty: the place and duration that PlainRegionView::add_ghost works out are in
// canvas units for the zoom at that moment, and this class does not recompute them itself when the
// zoom changes.
class PlainGhost : public GhostRegion
{
public:
	using GhostRegion::GhostRegion;
	void set_samples_per_pixel (double) override {}
};

/* the least concrete region view: a frame, a name and the sync mark */
class PlainRegionView : public RegionView
{
public:
	// Constructing is half of the setup. init_view has to run on the finished object before the
	// view has its height, name, colours, width and position, as
	// PlainStreamView::add_region_view_internal does right after the new.
	PlainRegionView (Container* parent, TimeAxisView& tv, boost::shared_ptr<SORREL::Region> r, double spp,
			 uint32_t c)
		: RegionView (parent, tv, r, spp, c)
	{
	}
	// The signal goes out from this destructor's body, while the object is still a whole
	// PlainRegionView; once the body ends only the base parts are left for a listener to look at.
	~PlainRegionView () override { RegionViewGoingAway (this); /* EMIT SIGNAL */ }
	// Gives the view what the region holds now: the width comes from the length at the editor's
	// zoom and the place from the position. The height set here is the whole lane's, so a
	// container that stacks its layers has to set the row's height afterwards.
	void init_view ()
	{
		RegionView::init (false);
		set_height (trackview.current_height ());
		region_renamed ();
		set_colors ();
		reset_width_dependent_items (trackview.editor.sample_to_pixel (_region->length ()));
		set_position (_region->position (), 0);
		region_sync_changed ();
	}
	GhostRegion* add_ghost (TimeAxisView& tv) override
	{
		// The x passed on is in canvas units, not samples: a view at sample 48000 with 480 samples
		// per pixel puts its ghost at 100. The duration is divided the same way.
		GhostRegion* g =
			new PlainGhost (*this, tv.ghost_group (), tv, trackview, get_position () / samples_per_pixel);
		g->set_duration (_region->length () / samples_per_pixel);
		// The view lists the ghost as its own, so that moving the view can take the ghost along.
		// The lane that hosts it lists it too, and when that lane is destroyed the ghost has to
		// leave this list.
		ghosts.push_back (g);
		return g;
	}
};

// The least container that can show a playlist. The base asks it to redisplay or to add a view; it
// makes PlainRegionViews and leaves stacking and following the playlist to the base.
class PlainStreamView : public StreamView
{
public:
	explicit PlainStreamView (RouteTimeAxisView& tv)
		: StreamView (tv)
	{
	}
	// A mark and sweep over the views: all are marked invalid, then the walk over the playlist
	// marks those whose region is still there as valid and makes views for new regions. What is
	// still invalid after the walk shows a region that is not on the playlist. Without a playlist
	// they all stay invalid.
	void redisplay_track () override
	{
		for (RegionView* rv : _region_views) {
			rv->set_valid (false);
		}
		if (boost::shared_ptr<SORREL::Playlist> pl = _trackview.playlist ()) {
			pl->foreach_region ([this] (boost::shared_ptr<SORREL::Region> r) {
				add_region_view_internal (r, false, false);
			});
		}
		// Stacking comes after the walk, when the new views are in the list as well.
		layer_regions ();
	}
	// Returns the new view, or 0 when the region already has one. That 0 is no failure: the
	// existing view has been marked valid, which redisplay_track relies on, and a second view of
	// the same region is never made.
	RegionView* add_region_view_internal (boost::shared_ptr<SORREL::Region> r, bool, bool) override
	{
		if (RegionView* rv = find_view (r)) {
			rv->set_valid (true);
			return 0;
		}
		PlainRegionView* rv =
			new PlainRegionView (_canvas_group, _trackview, r, _samples_per_pixel, region_color);
		rv->init_view ();
		// Has to follow init_view, which sets the height of the whole lane. With two stacked
		// layers the view would otherwise cover both rows instead of its own half.
		rv->set_height (child_height ());
		_region_views.push_front (rv);
		// Announced last, so that listeners find the view in the list with its height and position
		// set.
		ViewAdded (rv); /* EMIT SIGNAL */
		return rv;
	}
	void color_handler () override { apply_color (0x404850ff, Background); }
	/* the base's recording boxes are driven by hand here */
	void setup_rec_box () override { ++rec_setups; }
	// Counts how often the base asked for its recording boxes to be looked at. The tests note the
	// number, cause an event and wait for it to grow, so the absolute value means nothing.
	int rec_setups = 0;
};

class PlainLane : public RouteTimeAxisView
{
public:
	// The editor passed in has to be a real Editor, since the static cast to reach its canvas is
	// unchecked. The route is set before the container is made, because the container reads the
	// playlist through the lane.
	PlainLane (EditorCommands& ed, SORREL::Session* s, boost::shared_ptr<SORREL::Route> r)
		: RouteTimeAxisView (ed, s, *static_cast<Editor&> (ed).track_canvas ())
	{
		set_route (r);
		set_height (preset_height (HeightLarge));
		_view = new PlainStreamView (*this);
		_view->apply_color (0x8aa6c1ff, StreamView::RegionViews);
		_view->color_handler ();
		_view->set_height (current_height ());
		// Attaching comes after the colours and height are set. From here on the container holds
		// views of the regions already on the playlist, so a test can look one up straight after
		// building the lane, even without show_at.
		_view->attach ();
	}
};

// The program and its session are started once for the whole suite, while each test gets a new
// track with an empty playlist. Whatever a test changes in the session or the configuration is
// still there for the next one unless the test puts it back.
class LaneTest : public AppFixture
{
protected:
	Editor* ed = nullptr;
	SORREL::Session* s = nullptr;
	boost::shared_ptr<SORREL::AudioTrack> track;
	Gtk::VBox headers;

	static void SetUpTestSuite () { start_on_new_session ("/tmp/mz-lanes-XXXXXX"); }

	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		s = ui->session ();
		ASSERT_TRUE (ed && s);
		ASSERT_TRUE (show_editor ());
		// The counter is static and goes up before use, so the tests get "Lane 1", "Lane 2" and so
		// on. The name also names the sound file and goes into the ids of child lanes, so it must
		// not repeat within the suite.
		track = tone_track ("Lane " + std::to_string (++tracks));
	}

	void TearDown () override { track.reset (); }

	// Writes and imports a file of 480000 samples and makes a track of the same name. It also
	// replaces the fixture's sources, so regions made by add_region after a second call play the
	// file of that call, not the one of the test's own track.
	boost::shared_ptr<SORREL::AudioTrack> tone_track (std::string const& name)
	{
		std::string const wav = home + "/" + name + ".wav";
		write_wav (wav, 48000 * 10);
		std::vector<boost::shared_ptr<SORREL::AudioFileSource>> srcs = s->media ().import_audio_file (wav);
		std::list<boost::shared_ptr<SORREL::AudioTrack>> tl =
			s->routes ().new_audio_track (1, 2, nullptr, 1, name);
		EXPECT_EQ (1u, tl.size ());
		sources = SORREL::Region::SourceList (srcs.begin (), srcs.end ());
		return tl.front ();
	}

	// The region begins at sample 0 of its source and so has no material before its front. A test
	// that needs a front which can be trimmed outwards creates its region itself with a later
	// start.
	boost::shared_ptr<SORREL::Region> add_region (std::string const& name, samplepos_t at, SORREL::samplecnt_t len)
	{
		boost::shared_ptr<SORREL::Region> r = SORREL::AudioRegion::create (*s, sources, name, 0, len);
		track->playlist ()->add_region (r, at);
		return r;
	}

	// Takes samples per pixel and scrolls back to sample 0. The change is queued, not made at
	// once, so the helper waits until nothing is pending before it checks that the zoom was taken
	// exactly. Positions read without that wait could still be those of the old zoom.
	void zoom (int64_t spp)
	{
		ed->reposition_and_zoom (0, spp);
		ASSERT_TRUE (run_until ([this] { return ed->visual_changes ().pending ().pending == 0; }));
		run_pending ();
		ASSERT_EQ (spp, ed->get_current_zoom ());
	}

	SORREL::Region::SourceList sources;
	static inline int tracks = 0;
};

/* the order the views' groups are drawn in, bottom first */
std::vector<std::string>
drawn_order (StreamView& sv)
{
	std::vector<std::string> names;
	// Goes through the canvas items, since their order is the order of drawing, and not through
	// the container's view list. Items that belong to no view, such as the background, match
	// nothing and are passed over.
	for (Item* i : sv.canvas_item ()->items ()) {
		for (RegionView* rv : sv.region_view_list ()) {
			if (rv->get_canvas_group () == i) {
				names.push_back (rv->region ()->name ());
			}
		}
	}
	return names;
}

} // namespace

// Layers decide most of this test. "first" and "second" overlap between 96000 and 144000, so the
// later one lies on layer 1, while "apart" touches neither and stays on layer 0 beside "first".
TEST_F (LaneTest, ARegionContainerShowsThePlaylistAtTheZoomAndRestacksOnALayerChange)
{
	boost::shared_ptr<SORREL::Region> a = add_region ("first", 48000, 96000);
	boost::shared_ptr<SORREL::Region> b = add_region ("second", 96000, 96000);
	boost::shared_ptr<SORREL::Region> c = add_region ("apart", 300000, 24000);
	b->set_sync_position (120000);
	zoom (480);

	PlainLane lane (*ed, s, track);
	int nth = 0;
	lane.show_at (40, nth, &headers);
	StreamView& sv = *lane.view ();
	ASSERT_EQ (3u, sv.region_view_list ().size ());

	for (int64_t spp : { 480, 1200 }) {
		zoom (spp);
		for (auto const& r : { a, b, c }) {
			SCOPED_TRACE (r->name () + " at " + std::to_string (spp));
			RegionView* rv = sv.find_view (r);
			ASSERT_TRUE (rv);
			// The left edge is compared with the rounded quotient. "second" at 96000 gives 200 at
			// 480 samples per pixel and 80 at 1200. The widths below are allowed to be one unit
			// off.
			EXPECT_DOUBLE_EQ (std::round (r->position () / (double) spp),
					  rv->get_canvas_group ()->position ().x);
			EXPECT_NEAR (r->length () / (double) spp, rv->get_canvas_frame ()->get ().width (), 1.0);
			EXPECT_NEAR (r->length () / (double) spp, rv->pixel_width (), 1.0);
		}
		Polygon* mark = sv.find_view (b)->get_sync_mark ();
		ASSERT_TRUE (mark && mark->visible ());
		// The mark's points count from the region's own start. The sync point lies 24000 samples
		// after the position 96000, so the tip is at 50 at the first zoom and at 20 at the second.
		EXPECT_DOUBLE_EQ (24000.0 / spp, mark->get ()[2].x) << "the sync mark's tip at the sync point";
	}
	zoom (480);
	screenshot ("lane-overlaid");

	EXPECT_EQ ((std::vector<std::string> { "first", "apart", "second" }), drawn_order (sv))
		<< "equal layers in list order";
	a->raise_to_top ();
	ASSERT_TRUE (run_until ([&] { return drawn_order (sv).back () == "first"; }))
		<< "the raised region is drawn on top";

	lane.set_layer_display (Stacked);
	// Raising "first" put it on layer 1 and left the other two on layer 0, which makes two rows.
	// Rows count from the bottom while y grows downwards, so layer 1 has y 0 and layer 0 has y
	// equal to one row's height.
	EXPECT_EQ (2u, sv.layer_count ());
	double const row = sv.child_height ();
	EXPECT_DOUBLE_EQ (lane.current_height () / 2.0, row);
	EXPECT_DOUBLE_EQ (0, sv.find_view (a)->get_canvas_group ()->position ().y) << "layer 1 on the top row";
	EXPECT_DOUBLE_EQ (row, sv.find_view (b)->get_canvas_group ()->position ().y);
	EXPECT_DOUBLE_EQ (row, sv.find_view (c)->get_canvas_group ()->position ().y);
	screenshot ("lane-stacked");

	a->lower_to_bottom ();
	ASSERT_TRUE (run_until ([&] { return sv.find_view (b)->get_canvas_group ()->position ().y == 0; }))
		<< "lowering swaps the rows";
	EXPECT_DOUBLE_EQ (row, sv.find_view (a)->get_canvas_group ()->position ().y);

	/* a moved region's view follows, and undo brings it back */
	b->clear_changes ();
	b->set_position (400000);
	// The command holds what changed in the region since clear_changes, which here is the position
	// alone. Without that earlier call, changes from before the move could be recorded in the same
	// step and be undone with it.
	s->undo ().add_command (new Kiln::StatefulDiffCommand (b));
	// 400000 / 480 is 833.3, so the view lands on 833. After the undo it is back at 96000 / 480 =
	// 200. Both are waited for, as the view follows the region's change through the event loop.
	ASSERT_TRUE (run_until (
		[&] { return sv.find_view (b)->get_canvas_group ()->position ().x == std::round (400000 / 480.0); }));
	s->undo ().undo (1);
	ASSERT_TRUE (run_until ([&] { return sv.find_view (b)->get_canvas_group ()->position ().x == 200; }));

	/* a region taken off the playlist takes its view along */
	track->playlist ()->remove_region (c);
	ASSERT_TRUE (run_until ([&] { return sv.region_view_list ().size () == 2u; }));
	lane.hide ();
}

namespace {

/* a lane of no kind, as automation lanes hang below a track */
class PlainChild : public TimeAxisView
{
public:
	// Has no session and no route; its place under the parent comes from the parent passed to the
	// base. It still has to be handed to add_child before the parent shows it.
	PlainChild (EditorCommands& ed, TimeAxisView& parent, std::string const& id)
		: TimeAxisView (0, ed, &parent, *static_cast<Editor&> (ed).track_canvas ())
		, _id (id)
	{
	}
	Gdk::Color color () const override { return Gdk::Color ("#ff8000"); }
	boost::shared_ptr<SORREL::Stripable> stripable () const override
	{
		return boost::shared_ptr<SORREL::Stripable> ();
	}
	// The tests put the numbered track name into this id, as in "child a Lane 2", so that no two
	// child lanes of the suite share one.
	std::string state_id () const override { return _id; }

private:
	std::string _id;
};

} // namespace

TEST_F (LaneTest, HeightsChildrenAndYTestsOfTheLaneBase)
{
	PlainLane lane (*ed, s, track);
	uint32_t const least = TimeAxisView::preset_height (HeightSmall);
	uint32_t const normal = TimeAxisView::preset_height (HeightNormal);
	EXPECT_EQ (TimeAxisView::button_height + 6, least);
	EXPECT_EQ (normal + 50, TimeAxisView::preset_height (HeightLarge));
	{
		/* one row of the header's own (tight) buttons in a table of border 2 */
		SorrelWidgets::SorrelButton mute;
		mute.set_name ("mute button");
		mute.set_text ("M");
		mute.set_tweaks (SorrelWidgets::SorrelButton::TrackHeader);
		// The two pixels of border above and below the button make up the 4. If the style of the
		// header's buttons changes their height, the lanes' button height has to change with it.
		EXPECT_EQ ((uint32_t) mute.size_request ().height + 4, TimeAxisView::button_height);
	}

	lane.set_height (10);
	EXPECT_EQ (least, lane.current_height ()) << "never below the least height";
	// The height is stored as text, and it is the raised height that is stored, not the 10 that
	// was asked for.
	EXPECT_EQ (std::to_string (least), lane.gui_property ("height"));

	// Above the normal height a step is 25: normal + 1 goes down to normal - 24. From normal or
	// below, a step down goes straight to the least height, where it stops. A step up from the
	// least height goes to normal, and from there on by 25.
	struct Step {
		uint32_t from;
		bool smaller;
		uint32_t to;
	} const steps[] = {
		{ normal + 1, true, normal - 24 }, { normal, true, least },
		{ least + 1, true, least },        { least, true, least },
		{ least, false, normal },          { normal, false, normal + 25 },
	};
	for (Step const& st : steps) {
		lane.set_height (st.from);
		lane.step_height (st.smaller);
		EXPECT_EQ (st.to, lane.current_height ()) << st.from << (st.smaller ? " smaller" : " larger");
	}

	auto a = boost::shared_ptr<PlainChild> (new PlainChild (*ed, lane, "child a " + track->name ()));
	auto b = boost::shared_ptr<PlainChild> (new PlainChild (*ed, lane, "child b " + track->name ()));
	auto c = boost::shared_ptr<PlainChild> (new PlainChild (*ed, lane, "child c " + track->name ()));
	for (auto const& ch : { a, b, c }) {
		lane.add_child (ch);
	}
	c->set_marked_for_display (false);
	EXPECT_FALSE (c->set_marked_for_display (false)) << "the same mark twice writes nothing";
	a->set_height (normal);
	b->set_height (normal + 10);

	// The row number goes in and comes out through the reference. The lane takes row 3 and its two
	// shown children 4 and 5; the child not marked for display takes neither a row nor any height.
	int nth = 3;
	uint32_t const h = lane.show_at (100, nth, &headers);
	EXPECT_EQ (5, nth) << "the row of the last shown child";
	EXPECT_EQ (lane.current_height () + 2 * normal + 10, h);
	EXPECT_EQ (100 + lane.current_height (), a->y_position ());
	EXPECT_EQ (100 + lane.current_height () + normal, b->y_position ());
	EXPECT_TRUE (c->hidden ());
	// Three children were added, but the list leaves out the one that is not marked for display.
	EXPECT_EQ (2u, lane.get_child_list ().size ());

	// A total height is divided by the number of shown lanes: 600 over the lane and two children
	// gives 200. The hidden child is not counted in the division, yet it gets the same height, so
	// it would fit in when shown again.
	lane.set_height (3 * 200, TimeAxisView::TotalHeight);
	for (auto const& ch : { a, b, c }) {
		EXPECT_EQ (200u, ch->current_height ()) << "shared by the lane and its two shown children";
	}
	EXPECT_EQ (200u, lane.current_height ());
	lane.set_height (150, TimeAxisView::OnlySelf);
	EXPECT_EQ (200u, a->current_height ());

	nth = 0;
	lane.show_at (100, nth, &headers);
	// The lane now covers 100 up to 250. A lane owns its top edge but not its bottom one, so y 250
	// already belongs to the first child and 99 to nobody, which is reported as a null lane.
	double const bottom = 100 + lane.current_height ();
	EXPECT_EQ (&lane, lane.covers_y_position (100).first);
	EXPECT_EQ (a.get (), lane.covers_y_position (bottom).first) << "the bottom edge is the child's";
	EXPECT_EQ (0, lane.covers_y_position (99).first);
	EXPECT_FALSE (lane.covered_by_y_range (0, 99));
	EXPECT_TRUE (lane.covered_by_y_range (0, 1000));
	EXPECT_TRUE (lane.touched (0, 100)) << "grazing the top edge";

	/* three layers stacked: the layer under y counts from the bottom */
	boost::shared_ptr<SORREL::Region> r0 = add_region ("l0", 0, 48000);
	// The three regions lie on the same time, so each goes on a layer of its own. That makes rows
	// of 50 in the lane's 150: y 249 is layer 0, y 199 is layer 1 and y 100 is layer 2.
	add_region ("l1", 0, 48000);
	add_region ("l2", 0, 48000);
	lane.set_layer_display (Stacked);
	ASSERT_TRUE (run_until ([&] { return lane.view ()->layer_count () == 3u; }));
	double const row = lane.view ()->child_height ();
	EXPECT_EQ (0, lane.covers_y_position (bottom - 1).second);
	EXPECT_EQ (1, lane.covers_y_position (bottom - row - 1).second);
	EXPECT_EQ (2, lane.covers_y_position (100).second);

	/* a ghost of a region view on a child lane goes with the child */
	RegionView* rv = lane.view ()->find_view (r0);
	ASSERT_TRUE (rv);
	a->add_ghost (rv);
	ASSERT_EQ (1u, a->ghost_list ().size ());
	ASSERT_EQ (1u, rv->ghost_list ().size ());
	EXPECT_TRUE (rv->ghost_list ().front ()->is_automation_ghost ());
	// Two references keep the child alive, the lane's and the test's own. Both have to go before
	// its destructor runs and takes the ghost off the view's list; remove_child alone does not
	// destroy it.
	lane.remove_child (a);
	a.reset ();
	EXPECT_TRUE (rv->ghost_list ().empty ()) << "the host lane's end takes the ghost off its view";
	lane.hide ();
}

// At 480 samples per pixel the first range, 4800 to 48000, spans 10 to 100, with trims 6 units
// wide at its two ends. The second range has no width, and its rectangle is still shown, but
// without trims.
TEST_F (LaneTest, SelectionRectanglesAreReusedAndLeaveTheRegionGapFree)
{
	PlainLane lane (*ed, s, track);
	lane.set_height (60);
	int nth = 0;
	lane.show_at (0, nth, &headers);
	zoom (480);
	UIConfiguration::instance ().set_vertical_region_gap (4);

	TimeSelection ts;
	ts.push_back (SORREL::AudioRange (4800, 48000, 1));
	ts.push_back (SORREL::AudioRange (96000, 96000, 2));
	ts.push_back (SORREL::AudioRange (144000, 192000, 3));

	/* the height less the gap on an audio lane, the whole height on others */
	RouteTimeAxisView* audio = ed->rtav_from_route (track);
	// The editor has a lane of its own for this track, an audio lane, beside the plain one built
	// above. Both are 60 high and the rectangle ends one unit above that: at 59 on the plain lane,
	// and at 55 on the audio lane, where the gap of 4 comes off as well.
	ASSERT_TRUE (dynamic_cast<AudioTimeAxisView*> (audio));
	audio->set_height (60);
	struct Case {
		TimeAxisView* lane;
		double bottom;
	} const cases[] = { { audio, 55 }, { &lane, 59 } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.bottom);
		c.lane->show_selection (ts);
		ASSERT_EQ (3u, c.lane->used_selection_rect_list ().size ());
		SelectionRect const* r = c.lane->used_selection_rect_list ().front ();
		EXPECT_EQ (Rect (10, 0, 100, c.bottom), r->rect->get ());
		EXPECT_EQ (Rect (10, 0, 16, c.bottom), r->start_trim->get ());
		EXPECT_EQ (Rect (94, 1, 100, c.bottom), r->end_trim->get ());
	}
	audio->hide_selection ();
	// The used list keeps the order of the ranges, so its front belongs to the first range and the
	// next entry to the one without width. The pointers are kept to tell a reused rectangle from a
	// new one.
	SelectionRect const* first = lane.used_selection_rect_list ().front ();
	SelectionRect const* point = *std::next (lane.used_selection_rect_list ().begin ());
	EXPECT_TRUE (point->rect->visible ());
	EXPECT_FALSE (point->start_trim->visible ()) << "no trims on a range of no width";

	// Taking away the third range moves its rectangle to the free list, hidden but not deleted.
	// The next showing with a third range takes that same object out again, which the pointer
	// comparison below shows.
	ts.pop_back ();
	lane.show_selection (ts);
	EXPECT_EQ (2u, lane.used_selection_rect_list ().size ());
	EXPECT_EQ (first, lane.used_selection_rect_list ().front ()) << "the same range keeps its rectangle";
	ASSERT_EQ (1u, lane.free_selection_rect_list ().size ());
	SelectionRect const* spare = lane.free_selection_rect_list ().front ();
	EXPECT_FALSE (spare->rect->visible ());
	ts.push_back (SORREL::AudioRange (240000, 288000, 9));
	lane.show_selection (ts);
	EXPECT_EQ (spare, lane.used_selection_rect_list ().back ()) << "a spare one serves a new range";
	EXPECT_TRUE (lane.free_selection_rect_list ().empty ());

	lane.hide_selection ();
	EXPECT_FALSE (lane.selection_group ()->visible ());
	EXPECT_EQ (3u, lane.free_selection_rect_list ().size ());
	lane.hide ();
}

TEST_F (LaneTest, RecordingBoxesFollowTheLayoutAndZoomAndLayersOpenOnce)
{
	boost::shared_ptr<SORREL::Region> a = add_region ("under", 48000, 96000);
	boost::shared_ptr<SORREL::Region> b = add_region ("over", 96000, 96000);
	zoom (480);
	PlainLane lane (*ed, s, track);
	int nth = 0;
	lane.show_at (40, nth, &headers);
	PlainStreamView& sv = static_cast<PlainStreamView&> (*lane.view ());

	/* arming and the session's record state ask the container to look again */
	int const before = sv.rec_setups;
	track->rec_enable_control ()->set_value (1.0);
	ASSERT_TRUE (run_until ([&] { return sv.rec_setups > before; }));
	// Switched off again before a box is made. The part below needs a track that is not capturing,
	// because then the box's end follows the transport position.
	track->rec_enable_control ()->set_value (0.0);

	s->transport ().request_locate (96000);
	ASSERT_TRUE (run_until ([&] { return s->transport ().transport_sample () == 96000; }));
	// The box starts at 48000 / 480 = 100 without width. The transport was placed at 96000 before,
	// so the box then grows to 200 and its length becomes 96000 - 48000 = 48000 samples.
	sv.create_rec_box (48000, 0.0);
	ASSERT_EQ (1u, sv.rec_boxes ().size ());
	EXPECT_TRUE (sv.rec_box_active ());
	Rectangle const& box = *sv.rec_boxes ().front ().rectangle;
	EXPECT_DOUBLE_EQ (100.0, box.get ().x0);
	EXPECT_DOUBLE_EQ (100.0, box.get ().x1) << "a box starts without width";
	// Makes sure that there is a second item before the next line steps to it.
	ASSERT_LE (2u, sv.canvas_item ()->items ().size ());
	EXPECT_EQ (*std::next (sv.canvas_item ()->items ().begin ()), &box)
		<< "below the region views, above the background";
	/* not capturing, the box grows to the transport position */
	ASSERT_TRUE (run_until ([&] { return box.get ().x1 == 200.0; }));
	EXPECT_EQ (48000, sv.rec_boxes ().front ().length);

	struct Case {
		LayerDisplay display;
		double height;
		double y0, y1;
	};
	// The two regions overlap, so stacking gives two rows, and the box takes the top one: 0 to 45
	// of a height of 90. Overlaid, it takes the whole 120. The height is set first, and the box is
	// read after the display is set.
	for (Case const& c : { Case { Stacked, 90, 0, 45 }, Case { Overlaid, 120, 0, 120 } }) {
		ASSERT_EQ (0, sv.set_height (c.height));
		lane.set_layer_display (c.display);
		EXPECT_DOUBLE_EQ (c.y0, box.get ().y0) << c.height;
		EXPECT_DOUBLE_EQ (c.y1, box.get ().y1) << c.height;
	}
	zoom (1200);
	EXPECT_DOUBLE_EQ (40.0, box.get ().x0);
	EXPECT_DOUBLE_EQ (80.0, box.get ().x1);
	screenshot ("lane-rec-box");

	/* a tape track's box marks the capture point, two samples long */
	track->set_mode (SORREL::Destructive);
	ASSERT_TRUE (run_until ([&] { return sv.rec_boxes ().front ().length == 2; }));
	EXPECT_DOUBLE_EQ (ed->sample_to_pixel (track->current_capture_start ()), box.get ().x0);
	track->set_mode (SORREL::Normal);
	// Back in normal mode the box has its old start and length again: the tape mode had moved what
	// is drawn without losing where the take began.
	ASSERT_TRUE (run_until ([&] { return sv.rec_boxes ().front ().length == 48000; }));
	EXPECT_DOUBLE_EQ (40.0, box.get ().x0);

	/* a loop wrap stops the box and asks again once the notice is done */
	int const wraps = sv.rec_setups;
	// The signal is raised by hand, so no loop has to be set up or played. The request for a new
	// box comes later through the event loop, which is why the count is waited for.
	s->transport ().TransportLooped ();
	ASSERT_TRUE (run_until ([&] { return sv.rec_setups > wraps; }));
	EXPECT_FALSE (sv.rec_box_active ());
	// The start of 0 passed here is not the one used: with an earlier box in the list, the new one
	// starts at the transport position of 96000.
	sv.create_rec_box (0, 0.0);
	EXPECT_EQ (96000, sv.rec_boxes ().back ().start) << "a later box of the pass starts at the transport";

	/* while stacked, a take that reaches the next top layer's start goes on a layer of its own, once */
	lane.set_layer_display (Stacked);
	ASSERT_EQ (2u, sv.layer_count ());
	boost::shared_ptr<SORREL::Region> take = SORREL::AudioRegion::create (*s, sources, "take", 0, 10);
	take->set_position (0);
	// Works out the limit for the take from its position. Looking on from 0, the first region
	// found on top is "under" at 48000, as "over" covers it only from 96000. The limit itself
	// still fits, so 48000 opens no layer and 48001 does.
	sv.setup_new_rec_layer_time (take);
	sv.check_record_layers (take, 48000);
	EXPECT_EQ (2u, sv.layer_count ()) << "not past the start of the region above";
	sv.check_record_layers (take, 48001);
	EXPECT_EQ (3u, sv.layer_count ());
	EXPECT_EQ (2u, take->layer ());
	// The limit was used up by the check before, so a longer take stays on layer 2 and the count
	// stays at three. Without this, each later check during one take would open another layer.
	sv.check_record_layers (take, 96000);
	EXPECT_EQ (3u, sv.layer_count ());
	lane.set_layer_display (Overlaid);
	sv.setup_new_rec_layer_time (take);
	sv.check_record_layers (take, 1000000);
	EXPECT_EQ (3u, sv.layer_count ()) << "only stacked lanes open layers";
	(void) a;
	(void) b;
	lane.hide ();
}

TEST_F (LaneTest, AContainerFollowsTheTracksPlaylistWhenItIsSwitched)
{
	boost::shared_ptr<SORREL::Region> a = add_region ("own", 0, 48000);
	zoom (480);
	PlainLane lane (*ed, s, track);
	int nth = 0;
	lane.show_at (40, nth, &headers);
	StreamView& sv = *lane.view ();
	ASSERT_EQ (1u, sv.region_view_list ().size ());

	// Held here so that the playlist can still be changed and switched back to after the track has
	// left it.
	boost::shared_ptr<SORREL::Playlist> first = track->playlist ();
	ASSERT_EQ (0, track->use_new_playlist ());
	ASSERT_TRUE (run_until ([&] { return sv.region_view_list ().empty (); }));
	boost::shared_ptr<SORREL::Region> b = add_region ("other", 96000, 48000);
	ASSERT_TRUE (run_until ([&] { return sv.find_view (b); })) << "the new playlist's additions are shown";
	first->add_region (SORREL::AudioRegion::create (*s, sources, "behind", 0, 100), 200000);
	// There is no change to wait for, so the queued work is simply run. A container that still
	// listened to the old playlist would add a view at this point.
	run_pending ();
	EXPECT_EQ (1u, sv.region_view_list ().size ()) << "the old playlist is no longer followed";

	ASSERT_EQ (0, track->use_playlist (first));
	// Two views are expected because the region added to the first playlist behind the container's
	// back is read now, along with the track's own first region.
	ASSERT_TRUE (run_until ([&] { return sv.region_view_list ().size () == 2u && sv.find_view (a); }));
	EXPECT_FALSE (sv.find_view (b));
	lane.hide ();
}

/* the rows of a tree store, indented by depth, a star on selected ones */
std::vector<std::string>
rows (Gtk::TreeView& tree, Gtk::TreeModelColumn<std::string> const& text)
{
	std::vector<std::string> out;
	// A lambda cannot call itself by name through auto, so the walk is held in a std::function
	// declared beforehand. It puts a row's children right after the row, with two more spaces for
	// each level.
	std::function<void (Gtk::TreeModel::Children const&, std::string const&)> walk;
	walk = [&] (Gtk::TreeModel::Children const& c, std::string const& indent) {
		for (Gtk::TreeModel::iterator i = c.begin (); i != c.end (); ++i) {
			std::string const t = (*i)[text];
			out.push_back (indent + t + (tree.get_selection ()->is_selected (i) ? " *" : ""));
			walk (i->children (), indent + "  ");
		}
	};
	walk (tree.get_model ()->children (), "");
	return out;
}

TEST_F (LaneTest, ThePlaylistSelectorGroupsByTrackAndSwitchesTheServedOne)
{
	// Needed so that the selector has a group under "Other tracks", and later as the served track
	// of the second showing.
	boost::shared_ptr<SORREL::AudioTrack> other = tone_track ("Neighbour");
	PlainLane lane (*ed, s, track);
	boost::shared_ptr<SORREL::Playlist> first = track->playlist ();
	ASSERT_EQ (0, track->use_new_playlist ());
	boost::shared_ptr<SORREL::Playlist> second = track->playlist ();
	EXPECT_EQ (track->id (), second->orig_track_id ());
	{
		std::unique_ptr<XMLNode> state (&second->get_state ());
		// A playlist made from the saved state has to name the same track. The selector groups by
		// that id, so if it were lost the playlist would drop out of its track's group when the
		// session is read back.
		SORREL::Playlist copy (*s, *state);
		EXPECT_EQ (track->id (), copy.orig_track_id ()) << "kept with the session";
	}
	boost::shared_ptr<SORREL::Playlist> loose (new SORREL::Playlist (*s, "loose"));
	// This playlist was not made by a track, so it has no track to be grouped under and is
	// expected in the last group, two levels down.
	s->playlists ().add (loose);

	PlaylistSelector& ps = ed->dialogs ().playlist_selector ();
	ps.show_for (&lane);
	ASSERT_TRUE (run_until ([&] { return ps.get_mapped (); }));
	EXPECT_EQ ("Playlist for " + track->name (), ps.get_title ());
	std::vector<std::string> const shown = rows (ps.tree (), ps.columns ().text);
	// Guards the fixed indices below, which read up to shown[3]. The order they check is the
	// served track, its two playlists and then the group of the other tracks.
	ASSERT_LE (4u, shown.size ());
	EXPECT_EQ (track->name (), shown[0]) << "the served track first";
	/* the session walks the playlists in use first */
	EXPECT_EQ ((std::vector<std::string> { "  " + second->name (), "  " + first->name () }),
		   std::vector<std::string> (shown.begin () + 1, shown.begin () + 3));
	EXPECT_EQ ("Other tracks", shown[3]);
	EXPECT_NE (shown.end (), std::find (shown.begin (), shown.end (), "  " + other->name ()));
	EXPECT_NE (shown.end (), std::find (shown.begin (), shown.end (), "  unassigned")) << "loose has no track";
	ASSERT_EQ ("    loose", shown.back ()) << "and is under Imported: " << shown[shown.size () - 2];
	EXPECT_EQ ("  Imported", shown[shown.size () - 2]);
	screenshot ("playlist-selector");

	/* a group row switches nothing; a playlist row switches and hides */
	ps.tree ().expand_all ();
	// Noted before the two selections, so that the comparison after the switch covers both of
	// them.
	size_t const steps = s->undo ().history ().undo_depth ();
	ps.tree ().get_selection ()->select (ps.tree ().get_model ()->children ().begin ());
	EXPECT_EQ (second, track->playlist ());
	EXPECT_TRUE (ps.get_mapped ());
	Gtk::TreeModel::iterator g = ps.tree ().get_model ()->children ().begin ();
	// Picks the second child of the served track's group, its first playlist, since the one in use
	// is listed before it. GTK ignores the selecting of a row whose parent is collapsed, so the
	// tree has to be expanded beforehand.
	ps.tree ().get_selection ()->select (std::next (g->children ().begin ()));
	EXPECT_EQ (first, track->playlist ());
	ASSERT_TRUE (run_until ([&] { return !ps.get_mapped () && ps.tree ().get_model ()->children ().empty (); }))
		<< "hiding empties it";
	EXPECT_EQ (steps, s->undo ().history ().undo_depth ()) << "no undo step";

	/* reopened for the other track: its group first */
	PlainLane next (*ed, s, other);
	ps.show_for (&next);
	ASSERT_TRUE (run_until ([&] { return ps.get_mapped (); }));
	std::vector<std::string> const again = rows (ps.tree (), ps.columns ().text);
	ASSERT_FALSE (again.empty ());
	EXPECT_EQ (other->name (), again.front ());
	ps.response (Gtk::RESPONSE_CANCEL);
	ASSERT_TRUE (run_until ([&] { return !ps.get_mapped (); }));
	// The session outlives this test, so the extra playlist is taken out again before the next
	// one.
	s->playlists ().remove (loose);
}

// Drives the window as a user would, but without key events: a clock is set and its handler is
// called by hand. The expected end is the region's last sample, so a region at 48000 with a length
// of 24000 ends at 71999.
TEST_F (LaneTest, TheRegionEditorShowsAndEditsItsRegionOneUndoStepEach)
{
	boost::shared_ptr<SORREL::Region> r = add_region ("props", 48000, 24000);
	zoom (480);
	PlainLane lane (*ed, s, track);
	RegionView* rv = lane.view ()->find_view (r);
	ASSERT_TRUE (rv);
	rv->show_region_editor ();
	RegionEditor* re = dynamic_cast<RegionEditor*> (rv->region_editor ());
	ASSERT_TRUE (re);
	ASSERT_TRUE (run_until ([&] { return re->get_mapped (); }));
	EXPECT_EQ ("Region 'props'", re->get_title ());
	EXPECT_EQ ("Source:", re->sources_label ().get_text ()) << "one channel";
	EXPECT_EQ (1u, re->sources ().size ());
	EXPECT_EQ (48000, re->position_clock ().current_time ());
	EXPECT_EQ (48000 + 24000 - 1, re->end_clock ().current_time ());
	EXPECT_EQ (24000, re->length_clock ().current_time ());
	EXPECT_EQ (0, re->start_clock ().current_time ());
	screenshot ("region-editor");

	/* each edit of a time is one named undo step; the other clocks follow */
	struct Case {
		AudioClock& clock;
		std::function<void ()> edited;
		samplepos_t value;
		char const* step;
		samplepos_t position, length, sync;
	};
	// The rows build on each other and cannot be reordered. Moved to 96000 and cut to 12000, the
	// region then gets the end 101999, which makes its length 6000. The sync point goes with the
	// position until the fourth row sets it 1000 samples in, at 97000.
	Case const cases[] = {
		{ re->position_clock (), [re] { re->position_clock_changed (); }, 96000, "change region start position",
		  96000, 24000, 96000 },
		{ re->length_clock (), [re] { re->length_clock_changed (); }, 12000, "change region length", 96000,
		  12000, 96000 },
		{ re->end_clock (), [re] { re->end_clock_changed (); }, 96000 + 5999, "change region end position",
		  96000, 6000, 96000 },
		{ re->sync_offset_relative_clock (), [re] { re->sync_offset_relative_clock_changed (); }, 1000,
		  "change region sync point", 96000, 6000, 97000 },
		{ re->sync_offset_absolute_clock (), [re] { re->sync_offset_absolute_clock_changed (); }, 98000,
		  "change region sync point", 96000, 6000, 98000 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.step);
		unsigned long const before = s->undo ().history ().undo_depth ();
		// Setting the clock makes no undo step by itself; the step comes from the handler called
		// next. The exact count of one more step would show it if both made one.
		c.clock.set (c.value, true);
		c.edited ();
		EXPECT_EQ (before + 1, s->undo ().history ().undo_depth ());
		EXPECT_EQ (c.step, s->undo ().history ().next_undo ());
		EXPECT_EQ (c.position, r->position ());
		EXPECT_EQ (c.length, r->length ());
		EXPECT_EQ (c.sync, r->sync_position ());
		run_pending ();
		EXPECT_EQ (r->position () + r->length () - 1, re->end_clock ().current_time ());
		EXPECT_EQ (c.sync, re->sync_offset_absolute_clock ().current_time ());
	}
	// Takes back the last row, the absolute sync point 98000, which leaves the 97000 of the row
	// before it.
	s->undo ().undo (1);
	run_pending ();
	EXPECT_EQ (97000, re->sync_offset_absolute_clock ().current_time ()) << "an undo refreshes the window too";

	/* the name follows every keystroke; the title keeps the first name */
	re->name_entry ().set_text ("");
	EXPECT_EQ ("", r->name ());
	re->name_entry ().set_text ("renamed");
	EXPECT_EQ ("renamed", r->name ());
	EXPECT_EQ ("Region 'props'", re->get_title ());

	/* a close only hides it, and the next showing reads every value again */
	re->response (Gtk::RESPONSE_ACCEPT);
	ASSERT_TRUE (run_until ([&] { return !re->get_mapped (); }));
	rv->show_region_editor ();
	// The view keeps its editor when it is closed and hands out the same object on the next
	// showing, so the pointer stays good after the window was hidden.
	EXPECT_EQ (re, rv->region_editor ());
	ASSERT_TRUE (run_until ([&] { return re->get_mapped (); }));
	rv->hide_region_editor ();
	ASSERT_TRUE (run_until ([&] { return !re->get_mapped (); }));

	/* a region on no playlist: no time edits but sync points, and the clocks snap back */
	boost::shared_ptr<SORREL::Region> lone = SORREL::AudioRegion::create (*s, sources, "lone", 0, 6000);
	lone->set_position (96000);
	// Built directly on the region, as there is no view to ask for an editor when the region is on
	// no playlist. A refused edit leaves the region and the undo history alone; the sync edit adds
	// one step and puts the sync point at 96000 + 10.
	RegionEditor own (s, lone);
	unsigned long const off = s->undo ().history ().undo_depth ();
	own.length_clock ().set (100, true);
	own.length_clock_changed ();
	EXPECT_EQ (6000, own.length_clock ().current_time ());
	own.position_clock ().set (5, true);
	own.position_clock_changed ();
	EXPECT_EQ (96000, lone->position ());
	EXPECT_EQ (off, s->undo ().history ().undo_depth ());
	own.sync_offset_relative_clock ().set (10, true);
	own.sync_offset_relative_clock_changed ();
	EXPECT_EQ (off + 1, s->undo ().history ().undo_depth ());
	EXPECT_EQ (96010, lone->sync_position ());
}

/* The item furniture of a view follows its width: trim handles from 30
 * units on, the frame's outline from 2 units on (and never narrower than
 * 1), the name only where it fits past its offset. Durations outside the
 * bounds are refused, the bounds themselves taken; a locked position
 * stays, and a move within the same pixel stores the position only. */
TEST_F (LaneTest, AnItemsFurnitureFollowsItsWidthAndItsBounds)
{
	zoom (480);
	// At 480 samples per pixel the five lengths are 100, 30, 20, 1 and 0.5 units wide. The second
	// sits exactly on the bound for the handles, and the last is the one whose frame must be held
	// at 1 unit.
	struct Case {
		char const* name;
		SORREL::samplecnt_t length;
		bool handles;
		bool outline;
		bool name_shown;
	} const cases[] = {
		{ "wide", 48000, true, true, true },    { "handles", 14400, true, true, true },
		{ "narrow", 9600, false, true, true },  { "pixel", 480, false, false, false },
		{ "sliver", 240, false, false, false },
	};
	samplepos_t at = 0;
	for (Case const& c : cases) {
		add_region (c.name, at, c.length);
		// The regions start 96000 apart and the longest has 48000 samples, so none overlap and no
		// layers come into play.
		at += 96000;
	}
	PlainLane lane (*ed, s, track);
	int nth = 0;
	lane.show_at (0, nth, &headers);
	StreamView& sv = *lane.view ();
	ASSERT_EQ (5u, sv.region_view_list ().size ());
	for (RegionView* rv : sv.region_view_list ()) {
		Case const* c = 0;
		for (Case const& k : cases) {
			c = rv->region ()->name () == k.name ? &k : c;
		}
		ASSERT_TRUE (c);
		SCOPED_TRACE (c->name);
		ASSERT_TRUE (rv->get_start_handle () && rv->get_end_handle ());
		EXPECT_EQ (c->handles, rv->get_start_handle ()->visible ());
		EXPECT_EQ (c->handles, rv->get_end_handle ()->visible ());
		if (c->handles) {
			// The end handle is 10 units wide and is placed from the right, so its left edge moves
			// with the view's width.
			EXPECT_DOUBLE_EQ (rv->pixel_width () - 10, rv->get_end_handle ()->get ().x0);
		}
		EXPECT_EQ (c->outline, rv->get_canvas_frame ()->outlined ());
		EXPECT_GE (rv->get_canvas_frame ()->get ().x1, 1.0);
		if (rv->get_name_text ()) {
			EXPECT_EQ (c->name_shown, rv->get_name_text ()->visible ());
		}
	}

	RegionView* rv = sv.find_view (sv.region_view_list ().front ()->region ());
	SORREL::samplecnt_t const len = rv->get_duration ();
	rv->set_max_duration (len + 10, 0);
	rv->set_min_duration (len - 10, 0);
	EXPECT_TRUE (rv->set_duration (len + 10, 0)) << "the upper bound is inside";
	EXPECT_TRUE (rv->set_duration (len - 10, 0)) << "the lower bound is inside";
	EXPECT_FALSE (rv->set_duration (len + 11, 0));
	EXPECT_FALSE (rv->set_duration (len - 11, 0));
	EXPECT_EQ (len - 10, rv->get_duration ()) << "a refused duration changes nothing";
	// The bounds are opened again before the old duration goes back, so that the rest of the test
	// works on the view as it was found.
	rv->set_max_duration (INT64_MAX, 0);
	rv->set_min_duration (0, 0);
	rv->set_duration (len, 0);

	samplepos_t const pos = rv->get_position ();
	double const x = rv->get_canvas_group ()->position ().x;
	rv->set_position_locked (true, 0);
	EXPECT_FALSE (rv->set_position (pos + 48000, 0));
	EXPECT_EQ (pos, rv->get_position ());
	rv->set_position_locked (false, 0);
	// Starts at a value that the call would not give back for a view that stays in place. Reading
	// 0 afterwards shows that the call filled it in.
	double delta = -1;
	// The regions here start on multiples of 96000, which are whole pixels at this zoom. One
	// sample more rounds to the same pixel, so the new position is stored while the group stays
	// where it is.
	EXPECT_TRUE (rv->set_position (pos + 1, 0, &delta));
	EXPECT_EQ (pos + 1, rv->get_position ());
	EXPECT_EQ (0.0, delta);
	EXPECT_EQ (x, rv->get_canvas_group ()->position ().x) << "the same pixel: not moved";
	rv->set_position (pos, 0);
	lane.hide ();
}

/* A region view's name shows the region's state; a drag never moves it
 * left of 0 and takes its ghosts along; the coverage frames of stacked
 * layers show what is covered; trims refuse no-ops and keep butted
 * neighbours butted only when asked; the silence preview counts and
 * measures; a snap that lands before the region's start goes up. */
TEST_F (LaneTest, ARegionViewShowsItsRegionAndEditsIt)
{
	zoom (480);
	boost::shared_ptr<SORREL::Region> left = add_region ("left", 48000, 48000);
	/* room in its source to grow at the front */
	boost::shared_ptr<SORREL::Region> right = SORREL::AudioRegion::create (*s, sources, "right", 48000, 48000);
	track->playlist ()->add_region (right, 96000);
	boost::shared_ptr<SORREL::Region> under = add_region ("under", 300000, 96000);
	boost::shared_ptr<SORREL::Region> over = add_region ("over", 324000, 24000);
	PlainLane lane (*ed, s, track);
	int nth = 0;
	lane.show_at (0, nth, &headers);
	StreamView& sv = *lane.view ();
	RegionView* lv = sv.find_view (left);
	ASSERT_TRUE (lv && sv.find_view (right) && sv.find_view (under) && sv.find_view (over));

	/* the two position locks show at the next renaming, not at once */
	struct Name {
		std::function<void (bool)> set;
		std::string shown;
		bool at_once;
	} const names[] = {
		{ [&] (bool y) { left->set_muted (y); }, "!left", true },
		{ [&] (bool y) { left->set_locked (y); }, "\u2629left", true },
		{ [&] (bool y) { left->set_position_locked (y); }, "\u21B9left", false },
		{ [&] (bool y) { left->set_video_locked (y); }, "[left]", false },
	};
	for (Name const& n : names) {
		n.set (true);
		if (!n.at_once) {
			run_pending ();
			// The queue has been run and the name is still the plain one, which shows that this
			// lock does not rename the view by itself. The call after it stands in for the next
			// renaming.
			EXPECT_EQ ("left", lv->get_item_name ());
			lv->region_renamed ();
		}
		EXPECT_TRUE (run_until ([&] { return lv->get_item_name () == n.shown; })) << n.shown;
		// The state is switched off before the next case, so that the marks never add up in one
		// name.
		n.set (false);
		if (!n.at_once) {
			lv->region_renamed ();
		}
		EXPECT_TRUE (run_until ([&] { return lv->get_item_name () == "left"; }));
	}

	/* a drag to the left stops at 0; the ghost goes the same way */
	auto child = boost::shared_ptr<PlainChild> (new PlainChild (*ed, lane, "ghost host " + track->name ()));
	lane.add_child (child);
	child->add_ghost (lv);
	ASSERT_EQ (1u, lv->ghost_list ().size ());
	double const gx = lv->ghost_list ().front ()->group ()->position ().x;
	ASSERT_DOUBLE_EQ (100, lv->get_canvas_group ()->position ().x);
	// The view stands at 100, so only 100 of the 150 units can be used. The ghost has to move by
	// that shortened distance, not by the one asked for, or the two would no longer line up.
	lv->move (-150, 0);
	EXPECT_DOUBLE_EQ (0, lv->get_canvas_group ()->position ().x);
	EXPECT_DOUBLE_EQ (gx - 100, lv->ghost_list ().front ()->group ()->position ().x);
	// The move changed what is drawn and not the region, whose position is still 48000, so setting
	// it again brings the view and its ghost back.
	lv->set_position (left->position (), 0);
	EXPECT_DOUBLE_EQ (gx, lv->ghost_list ().front ()->group ()->position ().x);
	lane.remove_child (child);
	child.reset ();

	/* stacked: the one on top is all uncovered, the one under it covered in its middle */
	struct Cover {
		boost::shared_ptr<SORREL::Region> r;
		std::vector<bool> clear;
	} const covers[] = { { over, { true } }, { under, { true, false, true } } };
	for (Cover const& c : covers) {
		SCOPED_TRACE (c.r->name ());
		RegionView* v = sv.find_view (c.r);
		v->update_coverage_frame (Overlaid);
		EXPECT_TRUE (v->coverage_frames ().empty ());
		v->update_coverage_frame (Stacked);
		std::vector<bool> clear;
		for (Rectangle* f : v->coverage_frames ()) {
			// The lowest byte of the fill colour is its opacity, so 0 marks an uncovered stretch.
			// "over" covers 324000 to 348000 of "under", which runs from 300000 to 396000; hence
			// three frames, clear, covered and clear.
			clear.push_back ((f->fill_color () & 0xff) == 0);
		}
		EXPECT_EQ (c.clear, clear);
		v->update_coverage_frame (Overlaid);
	}

	/* butted: the neighbour follows the trim only when asked */
	EXPECT_FALSE (lv->trim_front (left->position (), true)) << "the same start";
	// The left region ends on 95999, right before its neighbour at 96000. It is cut to 91199,
	// grown back to 95999 and cut again, this time with the flag set, so the neighbour's front
	// comes along to 91200.
	EXPECT_TRUE (lv->trim_end (left->last_sample () - 4800, false));
	EXPECT_EQ (96000, right->position ()) << "not asked: left alone";
	EXPECT_TRUE (lv->trim_end (left->last_sample () + 4800, false));
	ASSERT_EQ (96000, left->last_sample () + 1) << "butted again";
	EXPECT_TRUE (lv->trim_end (left->last_sample () - 4800, true));
	EXPECT_EQ (left->last_sample () + 1, right->position ()) << "kept butted";

	/* half a second of silence inside a two second region */
	RegionView* uv = sv.find_view (under);
	// The segments are given as positions in the source, so the region's start is added. 24000
	// samples are 500 ms at 48 kHz. The region has 24000 audible samples before the silence and
	// 48000 after it, which makes 500 ms the shortest audible part too.
	SORREL::samplepos_t const from = under->start () + 24000;
	uv->set_silent_frames ({ { from, from + 24000 } }, -60);
	ASSERT_EQ (1u, uv->silent_frames ().size ());
	ASSERT_TRUE (uv->silence_text ());
	EXPECT_EQ ("1 silent segment, shortest = 500 msecs\n  (shortest audible segment = 500 msecs)",
		   uv->silence_text ()->text ());
	{
		/* the count's plural forms come from the GUI's catalogue */
		PluralCatalogue const c ("%1 silent segment", "%1 silent segments", "%1 stilles Stück",
					 "%1 stille Stücke");
		ASSERT_TRUE (c.ok ());
		uv->set_silent_frames ({ { from, from + 24000 } }, -60);
		ASSERT_TRUE (uv->silence_text ());
		// Checks the beginning alone, which holds the count; the catalogue has an entry for that
		// part and not for the rest of the text.
		EXPECT_EQ (0u, uv->silence_text ()->text ().find ("1 stilles Stück, ")) << uv->silence_text ()->text ();
	}
	uv->drop_silent_frames ();
	EXPECT_TRUE (uv->silent_frames ().empty ());
	EXPECT_FALSE (uv->silence_text ());

	/* bars of 96000 samples; "under" starts 12000 past bar 4 */
	UIConfiguration& cfg (UIConfiguration::instance ());
	// The other snap targets are switched off further down so that the bar lines alone count. The
	// values are kept because the configuration is shared by the whole program, and they are put
	// back at the end together with the grid and the zoom.
	bool const marks = cfg.get_snap_to_marks (), starts = cfg.get_snap_to_region_start (),
		   ends = cfg.get_snap_to_region_end (), syncs = cfg.get_snap_to_region_sync ();
	cfg.set_snap_to_marks (false);
	cfg.set_snap_to_region_start (false);
	cfg.set_snap_to_region_end (false);
	cfg.set_snap_to_region_sync (false);
	Editing::GridType const grid = ed->grid_type ();
	zoom (4800);
	ed->set_grid_to (Editing::GridTypeBar);
	ed->set_snap_mode (Editing::SnapOff);
	EXPECT_EQ (100, uv->snap_sample_to_sample (100).sample) << "snap off";
	// The argument counts from the region's start, so 100 means 300100 in the session. The nearest
	// bar line is 288000, before the region, so the next one up at 384000 is taken, which is 84000
	// in. The second argument asks for a snap even though snapping is off.
	EXPECT_EQ (384000 - 300000, uv->snap_sample_to_sample (100, true).sample) << "before the start: upwards";
	// 80000 means 380000 in the session, and the nearest bar line is 384000. It lies after the
	// region's start, so here the plain nearest one is the answer.
	EXPECT_EQ (384000 - 300000, uv->snap_sample_to_sample (80000, true).sample);
	cfg.set_snap_to_marks (marks);
	cfg.set_snap_to_region_start (starts);
	cfg.set_snap_to_region_end (ends);
	cfg.set_snap_to_region_sync (syncs);
	ed->set_grid_to (grid);
	zoom (480);
	lane.hide ();
}
