/* The editor's snapping in a running program with a session: the grid of
 * each grid type at 120 and at 97 beats per minute with a change of meter,
 * at the grid's own division and at the rulers' density; timecode,
 * minutes:seconds and CD-frame grids; markers and region boundaries as
 * targets; the threshold in pixels; the snap modifier. */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "guikit/action_manager.h"
#include "guikit/keyboard.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/location.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/tempo.h"
#include "sorrel/track.h"
#include "tableau/canvas.h"

#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "editor/editor_toolbar.h"
#include "editor/ops/rulers.h"
#include "editor/time_bars.h"
#include "editor/visual_change_queue.h"
#include "lanes/route_time_axis.h"
#include "tests/app_fixture.h"
#include "tests/wav_file.h"

using namespace Editing;
using SORREL::MusicSample;
using SORREL::RoundMode;
using SORREL::samplepos_t;
using SORREL::SnapPref;

namespace {

SORREL::SnapPref const Any = SORREL::SnapToAny_Visual;
SORREL::SnapPref const Scaled = SORREL::SnapToGrid_Scaled;
SORREL::SnapPref const Own = SORREL::SnapToGrid_Unscaled;
RoundMode const Near = SORREL::RoundNearest;
RoundMode const Up = SORREL::RoundUpAlways;
RoundMode const Down = SORREL::RoundDownAlways;
RoundMode const UpMaybe = SORREL::RoundUpMaybe;

class EditorSnapTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	static inline SORREL::Session* s = nullptr;

	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-snap-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		s = ui->session ();
		ASSERT_TRUE (s);
		ASSERT_EQ (1u, s->routes ().new_audio_track (1, 2, nullptr, 1, "Track").size ());
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		write_wav (home + "/tone.wav", 48000 * 3);
		/* bars of four quarters, from the fifth bar of three */
		ASSERT_TRUE (s->tempo_map ().add_meter (5, 3, 4));
	}

	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		ASSERT_TRUE (ed && s);
		ASSERT_TRUE (show_editor ());
		tempo (120);
		ed->set_snap_mode (SnapMagnetic);
	}

	void TearDown () override
	{
		UIConfiguration& c = UIConfiguration::instance ();
		c.set_snap_to_marks (true);
		c.set_snap_to_grid (true);
		c.set_snap_to_region_start (true);
		c.set_snap_to_region_end (true);
		c.set_snap_to_region_sync (true);
		s->config.set_timecode_offset (0);
	}

	static void tempo (double bpm)
	{
		ASSERT_TRUE (s->tempo_map ().add_tempo (0, bpm, 4));
		run_pending ();
	}

	static double samples_per_quarter (double bpm) { return 48000.0 * 60.0 / bpm; }

	static void zoom_to (int64_t spp, samplepos_t left = 0)
	{
		ed->reposition_and_zoom (left, spp);
		ASSERT_TRUE (run_until ([] { return ed->visual_changes ().pending ().pending == 0; }, 10000));
		run_pending ();
		ASSERT_EQ (spp, ed->get_current_zoom ());
	}

	static void grid (GridType g)
	{
		ed->set_grid_to (g);
		/* the rulers' density for the grid type */
		compute_bbt_ruler_scale (*ed, ed->leftmost_sample (),
					 ed->leftmost_sample () + ed->current_page_samples ());
		compute_fixed_ruler_scale (*ed);
	}

	static samplepos_t snap (samplepos_t p, RoundMode dir, SnapPref pref, bool ensure)
	{
		MusicSample m (p, 7);
		ed->snap_to (m, dir, pref, ensure);
		EXPECT_EQ (0, m.division) << "a snapped position is not musical";
		return m.sample;
	}
};

char const*
dir_name (RoundMode d)
{
	return d == Near ? "nearest" : (d > 0 ? "up" : "down");
}

} // namespace

/* The grid type's own division of a quarter note, whatever the zoom: bars
 * and beats give quarter notes; the positions are in quarter notes. */
TEST_F (EditorSnapTest, EveryGridTypeAtItsOwnDivision)
{
	struct {
		GridType g;
		double at;
		RoundMode dir;
		double to;
	} const cases[] = {
		{ GridTypeBar, 1.4, Near, 1 },
		{ GridTypeBar, 1.4, Up, 2 },
		{ GridTypeBeat, 1.6, Near, 2 },
		{ GridTypeBeat, 1.6, Down, 1 },
		{ GridTypeBeatDiv2, 1.3, Near, 1.5 },
		{ GridTypeBeatDiv2, 1.3, Down, 1 },
		{ GridTypeBeatDiv4, 1.3, Near, 1.25 },
		{ GridTypeBeatDiv4, 1.25, UpMaybe, 1.25 },
		{ GridTypeBeatDiv8, 1.3, Near, 1.25 },
		{ GridTypeBeatDiv8, 1.3, Up, 1.375 },
		{ GridTypeBeatDiv16, 1.3, Near, 21.0 / 16 },
		{ GridTypeBeatDiv32, 1.3, Near, 42.0 / 32 },
		{ GridTypeBeatDiv3, 1.3, Near, 4.0 / 3 },
		{ GridTypeBeatDiv3, 1.3, Down, 1 },
		{ GridTypeBeatDiv6, 1.3, Near, 8.0 / 6 },
		{ GridTypeBeatDiv12, 1.3, Near, 16.0 / 12 },
		{ GridTypeBeatDiv24, 1.3, Near, 31.0 / 24 },
		{ GridTypeBeatDiv5, 1.31, Near, 1.4 },
		{ GridTypeBeatDiv10, 1.31, Near, 1.3 },
		{ GridTypeBeatDiv20, 1.31, Near, 1.3 },
		{ GridTypeBeatDiv7, 1.31, Near, 9.0 / 7 },
		{ GridTypeBeatDiv14, 1.31, Near, 18.0 / 14 },
		{ GridTypeBeatDiv28, 1.31, Near, 37.0 / 28 },
		{ GridTypeBeatDiv28, 21.31, Near, 21 + 9.0 / 28 },
	};
	ASSERT_NO_FATAL_FAILURE (zoom_to (4000));
	for (double bpm : { 120.0, 97.0 }) {
		ASSERT_NO_FATAL_FAILURE (tempo (bpm));
		double const q = samples_per_quarter (bpm);
		for (auto const& c : cases) {
			grid (c.g);
			EXPECT_NEAR (c.to * q, snap (llround (c.at * q), c.dir, Own, true), 1.0)
				<< bpm << " bpm, " << ed->toolbar ().grid_type_strings ()[c.g] << " from " << c.at
				<< " " << dir_name (c.dir);
		}
	}
}

/* At the rulers' density: zoomed in so far that only the grid type's own
 * floor holds the density up, and zoomed out to bars across the change of
 * meter (bars 5 and later have three quarters: bar 5 at 16, 6 at 19, 7 at 22). */
TEST_F (EditorSnapTest, BarsAndBeatsFollowTheRulersDensity)
{
	using namespace RulerScales;
	struct {
		int64_t spp;
		GridType g;
		BBTRulerScale level;
		double at;
		RoundMode dir;
		double to;
	} const cases[] = {
		{ 40, GridTypeBar, bbt_show_1, 17.4, Near, 16 },
		{ 40, GridTypeBeat, bbt_show_quarters, 1.6, Near, 2 },
		{ 40, GridTypeBeatDiv2, bbt_show_eighths, 1.3, Near, 1.5 },
		{ 40, GridTypeBeatDiv4, bbt_show_sixteenths, 1.3, Near, 1.25 },
		{ 40, GridTypeBeatDiv8, bbt_show_thirtyseconds, 1.3, Near, 1.25 },
		/* no finer than the thirty-seconds the rulers show */
		{ 40, GridTypeBeatDiv16, bbt_show_thirtyseconds, 1.3, Near, 1.25 },
		{ 40, GridTypeBeatDiv3, bbt_show_thirtyseconds, 1.3, Near, 16.0 / 12 },
		{ 40, GridTypeBeatDiv5, bbt_show_thirtyseconds, 1.31, Near, 26.0 / 20 },
		{ 40, GridTypeBeatDiv7, bbt_show_thirtyseconds, 1.31, Up, 37.0 / 28 },
		{ 4000, GridTypeBeatDiv4, bbt_show_1, 17.6, Near, 19 },
		{ 4000, GridTypeBar, bbt_show_1, 20, Near, 19 },
		{ 4000, GridTypeBar, bbt_show_1, 20, Up, 22 },
		{ 4000, GridTypeBar, bbt_show_1, 20, Down, 19 },
		{ 4000, GridTypeBar, bbt_show_1, 14.5, Up, 16 },
	};
	for (double bpm : { 120.0, 97.0 }) {
		ASSERT_NO_FATAL_FAILURE (tempo (bpm));
		double const q = samples_per_quarter (bpm);
		for (auto const& c : cases) {
			ASSERT_NO_FATAL_FAILURE (zoom_to (c.spp));
			grid (c.g);
			std::string const what = std::to_string (bpm) + " bpm, " +
						 ed->toolbar ().grid_type_strings ()[c.g] + " at zoom " +
						 std::to_string (c.spp) + " from " + std::to_string (c.at);
			ASSERT_EQ (c.level, ed->time_bars ().state ().bbt_ruler_scale) << what;
			EXPECT_NEAR (c.to * q, snap (llround (c.at * q), c.dir, Scaled, true), 1.0)
				<< what << " " << dir_name (c.dir);
		}
	}
}

/* 30 frames per second at 48 kHz: a frame is 1600 samples, a CD frame
 * 640. Zoom 600 shows seconds on both rulers, 64000 minutes. */
TEST_F (EditorSnapTest, TimecodeMinutesSecondsAndCDFrameGrids)
{
	struct {
		GridType g;
		int64_t spp;
		SnapPref pref;
		samplepos_t offset;
		samplepos_t at;
		RoundMode dir;
		samplepos_t to;
	} const cases[] = {
		{ GridTypeTimecode, 600, Own, 0, 16900, Near, 17600 },
		{ GridTypeTimecode, 600, Own, 0, 16700, Near, 16000 },
		{ GridTypeTimecode, 600, Own, 0, 16900, Down, 16000 },
		{ GridTypeTimecode, 600, Own, 0, 16000, UpMaybe, 16000 },
		/* whole seconds counted from an offset of half a second */
		{ GridTypeTimecode, 600, Scaled, 24000, 150000, Near, 168000 },
		{ GridTypeTimecode, 600, Scaled, 24000, 140000, Near, 120000 },
		{ GridTypeTimecode, 600, Scaled, 24000, 120000, UpMaybe, 120000 },
		{ GridTypeTimecode, 600, Scaled, 24000, 120000, Up, 120000 },
		{ GridTypeTimecode, 64000, Scaled, 0, 48000 * 100, Near, 48000 * 120 },
		{ GridTypeMinSec, 600, Own, 0, 168001, Near, 192000 },
		{ GridTypeMinSec, 600, Own, 0, 168000, Near, 144000 },
		{ GridTypeMinSec, 600, Scaled, 0, 170000, Down, 144000 },
		{ GridTypeMinSec, 64000, Scaled, 0, 48000 * 100, Near, 48000 * 120 },
		{ GridTypeMinSec, 64000, Scaled, 0, 48000 * 100, Down, 48000 * 60 },
		{ GridTypeCDFrame, 600, Own, 0, 3200 + 321, Near, 3840 },
		{ GridTypeCDFrame, 600, Own, 0, 3200 + 320, Near, 3200 },
		{ GridTypeCDFrame, 600, Own, 0, 3200, UpMaybe, 3200 },
		{ GridTypeCDFrame, 600, Own, 0, 3201, Up, 3840 },
		/* CD frames only at the finest minutes:seconds: here seconds */
		{ GridTypeCDFrame, 600, Scaled, 0, 60000, Near, 48000 },
	};
	for (auto const& c : cases) {
		s->config.set_timecode_offset (c.offset);
		ASSERT_NO_FATAL_FAILURE (zoom_to (c.spp));
		grid (c.g);
		EXPECT_EQ (c.to, snap (c.at, c.dir, c.pref, true))
			<< ed->toolbar ().grid_type_strings ()[c.g] << " at zoom " << c.spp << " from " << c.at << " "
			<< dir_name (c.dir);
	}
}

/* A marker at 100000, a region from 200000 to 290000, the 1/4 note grid:
 * at zoom 100 the threshold of 25 pixels is 2500 samples. Of equal
 * distances a marker wins over a region boundary, and both over the grid. */
TEST_F (EditorSnapTest, MarkersRegionEdgesAndTheGridWithinTheThreshold)
{
	SORREL::Location* mark = new SORREL::Location (*s, 100000, 100000, "mark", SORREL::Location::IsMark);
	s->locations ()->add (mark);
	auto srcs = s->media ().import_audio_file (home + "/tone.wav");
	SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
	boost::shared_ptr<SORREL::Region> r = SORREL::AudioRegion::create (*s, sl, "r", 0, 90000);
	boost::shared_ptr<SORREL::Track> t;
	for (boost::shared_ptr<SORREL::Route> const& rt : *s->routes ().get_routes ()) {
		if (!t) {
			t = boost::dynamic_pointer_cast<SORREL::Track> (rt);
		}
	}
	ASSERT_TRUE (t);
	t->playlist ()->add_region (r, 200000);
	run_pending ();
	ASSERT_NO_FATAL_FAILURE (zoom_to (100));
	grid (GridTypeBeat);

	enum On { Marks = 1, Regions = 2, Grid = 4, All = 7 };
	struct {
		double bpm;
		int on;
		samplepos_t at;
		RoundMode dir;
		SnapPref pref;
		bool ensure;
		samplepos_t to;
	} const cases[] = {
		{ 120, All, 101000, Near, Any, false, 100000 },
		{ 120, All, 98000, Near, Any, false, 100000 },  // marker and grid line 96000 equally far
		{ 120, All, 102500, Near, Any, false, 100000 }, // exactly at the threshold
		{ 120, All, 103000, Near, Any, false, 103000 }, // beyond it
		{ 120, All, 103000, Near, Any, true, 100000 },
		{ 120, All, 101000, Near, Scaled, false, 101000 }, // no marks: the grid's 96000 too far
		{ 120, All, 101000, Near, Scaled, true, 96000 },
		{ 120, All, 201000, Near, Any, false, 200000 },
		{ 120, All, 289000, Near, Any, false, 290000 }, // boundary and grid line 288000 equally far
		{ 120, All, 203000, Near, Any, false, 203000 },
		{ 120, All, 200000, Near, Any, false, 200000 },
		{ 120, Marks | Grid, 201000, Near, Any, false, 201000 },
		{ 120, Regions, 200000, Up, Any, true, 290000 },
		{ 120, Regions, 200000, Down, Any, true, 200000 },
		{ 120, Regions, 245000, Near, Any, true, 290000 }, // midway: the later one
		{ 120, Regions, 244999, Near, Any, true, 200000 },
		{ 120, Regions, 300000, Up, Any, true, 300000 }, // nothing after
		{ 120, Regions, 300000, Near, Any, true, 290000 },
		{ 120, Marks, 150000, Up, Any, true, 100000 }, // the only mark, whichever way
		{ 120, Marks, 99000, Near, Any, true, 100000 },
		{ 97, All, 118000, Near, Any, false, 118763 },
		{ 97, All, 121500, Near, Any, false, 121500 },
		{ 97, Grid, 98000, Near, Any, true, 89072 },
	};
	UIConfiguration& c = UIConfiguration::instance ();
	for (auto const& k : cases) {
		ASSERT_NO_FATAL_FAILURE (tempo (k.bpm));
		c.set_snap_to_marks (k.on & Marks);
		c.set_snap_to_region_start (k.on & Regions);
		c.set_snap_to_region_end (k.on & Regions);
		c.set_snap_to_region_sync (k.on & Regions);
		c.set_snap_to_grid (k.on & Grid);
		ed->mark_region_boundary_cache_dirty ();
		EXPECT_EQ (k.to, snap (k.at, k.dir, k.pref, k.ensure))
			<< k.bpm << " bpm, targets " << k.on << " from " << k.at << " " << dir_name (k.dir)
			<< (k.pref == Any ? "" : ", grid only") << (k.ensure ? ", ensured" : "");
	}

	/* the region moved: the boundaries follow */
	c.set_snap_to_region_start (true);
	c.set_snap_to_grid (false);
	r->set_position (400000);
	EXPECT_EQ (400000, snap (401000, Near, Any, false));
	t->playlist ()->remove_region (r);
	s->locations ()->remove (mark);
	run_pending ();
}

/* With no marker anywhere there is no marker candidate: snapping to marks
 * must not hold the position where it is against the grid. */
TEST_F (EditorSnapTest, NoMarkerAnywhereLeavesTheGridToPull)
{
	ASSERT_NO_FATAL_FAILURE (zoom_to (100));
	grid (GridTypeBeat);
	UIConfiguration::instance ().set_snap_to_marks (true);
	EXPECT_EQ (96000, snap (97000, Near, Any, true));
	EXPECT_EQ (96000, snap (97000, Near, Any, false));
	EXPECT_EQ (96000, snap (97000, Near, Scaled, true));
	UIConfiguration::instance ().set_snap_to_marks (false);
	EXPECT_EQ (96000, snap (97000, Near, Any, false));
}

/* Snap off snaps nothing but the ensured; the snap modifier inverts the
 * mode for a pointer event; the music division of an event follows. */
TEST_F (EditorSnapTest, SnapModeAndTheSnapModifier)
{
	ASSERT_NO_FATAL_FAILURE (zoom_to (100));
	grid (GridTypeBeat);
	UIConfiguration::instance ().set_snap_to_marks (false);
	GdkEvent ev = {};
	ev.button.type = GDK_BUTTON_PRESS;
	auto with_event = [&] (uint32_t state) {
		ev.button.state = state;
		MusicSample m (97000, 5);
		ed->snap_to_with_modifier (m, &ev);
		return m;
	};
	uint32_t const snap_mod = Guikit::Keyboard::snap_mod;
	ASSERT_NE (0u, snap_mod);

	ed->set_snap_mode (SnapOff);
	EXPECT_EQ (97000, snap (97000, Near, Any, false));
	EXPECT_EQ (96000, snap (97000, Near, Any, true));
	EXPECT_EQ (MusicSample (96000, 0), with_event (snap_mod));
	EXPECT_EQ (MusicSample (97000, 0), with_event (0));
	MusicSample none (97000, 5);
	ed->snap_to_with_modifier (none, nullptr);
	EXPECT_EQ (MusicSample (97000, 5), none) << "no event: nothing at all";

	ed->set_snap_mode (SnapMagnetic);
	EXPECT_EQ (MusicSample (96000, 0), with_event (0));
	EXPECT_EQ (MusicSample (97000, 0), with_event (snap_mod));

	grid (GridTypeBeatDiv2);
	EXPECT_EQ (2, ed->get_grid_music_divisions (0));
	EXPECT_EQ (0, ed->get_grid_music_divisions (snap_mod));
	grid (GridTypeBar);
	EXPECT_EQ (-1, ed->get_grid_music_divisions (0));

	bool ok = false;
	grid (GridTypeBeatDiv3);
	EXPECT_EQ (Horolog::Beats (0, 640), ed->get_grid_type_as_beats (ok, 0));
	EXPECT_TRUE (ok);
	grid (GridTypeTimecode);
	EXPECT_EQ (Horolog::Beats (), ed->get_grid_type_as_beats (ok, 0));
	EXPECT_FALSE (ok);

	/* the nth paste goes n durations on, to the grid when that is near */
	grid (GridTypeBeat);
	EXPECT_EQ (0, ed->get_paste_offset (1000, 0, 50000));
	EXPECT_EQ (48000, ed->get_paste_offset (0, 2, 23500));
	EXPECT_EQ (40000, ed->get_paste_offset (0, 2, 20000)) << "the grid too far";
	ed->set_snap_mode (SnapOff);
	EXPECT_EQ (47000, ed->get_paste_offset (0, 2, 23500));
}
