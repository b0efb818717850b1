/* The editor's clipboard on track playlists in a running program, driven
 * with the real pointer and keyboard (xdotool): a range dragged over two
 * tracks is cut with Ctrl+X and pasted twice with Ctrl+V at the moved edit
 * point, and the engine's export plays the moved sound at exactly the
 * pasted places; regions cut and pasted the same way keep their distance,
 * each track taking the copies of its own kind. */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <glibmm/miscutils.h>
#include <sndfile.h>

#include "guikit/action_manager.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/source_factory.h"
#include "tableau/canvas.h"

#include "editor/editor.h"
#include "editor/editor_side_panel.h"
#include "editor/editor_sources.h"
#include "editor/ops/clipboard.h"
#include "editor/ops/export.h"
#include "editor/ops/import.h"
#include "editor/visual_change_queue.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "midi/midi_time_axis.h"
#include "tests/app_fixture.h"
#include "tests/pointer.h"
#include "tests/wav_file.h"

using namespace Editing;
using SORREL::samplepos_t;
using SorrelCanvas::Duple;

namespace {

// One second at the sample rate the numbers here assume. It is also the length of the sawtooth
// files in frames, so a region over a whole file has exactly this length.
samplepos_t const sec = 48000;
// Samples per pixel, handed to reset_zoom () before each test. With the view's origin at 0, sample
// 12000 lies at pixel 120, and a canvas wider than 900 pixels shows more than 90000 samples,
// enough for the places the pointer goes to.
double const spp = 100;

/* a sawtooth of its own period per track: no stretch of it repeats a
 * stretch at another place nearby, so a shift by one sample shows */
double
saw (int track, samplepos_t i)
{
	// The values run from 0.1 up to just under 0.5 and so are never zero: silence can't be taken
	// for sound, and dividing by a value is possible. One sample further on the value differs by
	// about 0.0004, far above the 1e-5 that the comparison of the export allows. For example, saw
	// (0, 100) is 0.1 + 40 / 997, about 0.140.
	int const period = track == 0 ? 997 : 1009;
	return 0.1 + 0.4 * (double) (i % period) / period;
}

// Tuples compare member by member from the first, so sorting orders by position, and comparing two
// Spans checks the number of regions as well as their places.
typedef std::vector<std::tuple<samplepos_t, samplepos_t, samplepos_t>> Spans;

// Program, session and undo history are shared by the tests of the suite; SetUp () only empties
// the first two tracks and resets the view, the modes and the clipboard. A test therefore has to
// compare undo depths with one it read itself, and must put back a setting that SetUp () doesn't
// touch, such as the Ripple edit mode.
class CutPasteTest : public AppFixture
{
protected:
	// Set once for the suite. It stays null if the suite's set-up stops early, and SetUp () then
	// ends each test before it does anything.
	static inline Editor* ed = nullptr;
	SORREL::Session* s = nullptr;

	static void SetUpTestSuite ()
	{
		// Leaving here starts no program. SetUp () tests ed before it looks at ui, so the missing
		// program shows as a failed assertion there.
		if (!fresh_folders ("/tmp/mz-cut-paste-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		ASSERT_TRUE (ui->session ());
		// The tracks' names matter: lane () finds them again as "Track 1" and "Track 2".
		ASSERT_EQ (2u, ui->session ()->routes ().new_audio_track (1, 2, nullptr, 2, "Track").size ());
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		for (int n = 0; n < 2; ++n) {
			write_wav (home + "/saw" + std::to_string (n) + ".wav", (int) sec, 1,
				   [n] (int i, int) { return saw (n, i); });
		}
	}

	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		ASSERT_TRUE (ed && ui->session ());
		s = ui->session ();
		ui->main_window_ref ().resize (1200, 700);
		ActionManager::get_action ("Common", "show-editor")->activate ();
		only_the_main_window ();
		// Pointer positions are counted in the canvas window, so it has to be on the screen and
		// wide enough before a test points at anything.
		ASSERT_TRUE (run_until (
			[] { return ed->track_canvas ()->get_mapped () && ed->visible_canvas_width () > 900; }));
		for (int n = 0; n < 2; ++n) {
			playlist (n)->clear ();
		}
		// A test may leave the range mode on, as the one that presses "r" does. With the edit
		// point at the playhead, locate () decides where a paste lands, and without snapping it
		// lands on just that sample.
		ed->set_mouse_mode (MouseObject, true);
		ed->set_edit_point_preference (EditAtPlayhead);
		ed->set_snap_mode (SnapOff);
		ed->reset_y_origin (0);
		ed->reset_zoom (spp);
		ed->reset_x_origin (0);
		settle ();
		ed->get_selection ().clear ();
		ed->get_cut_buffer ().clear ();
		locate (0);
		run_pending ();
	}

	void settle ()
	{
		// Zoom and origin changes wait in a queue. Until it is empty, sample_to_pixel () could
		// still answer for the old view, and at () would point to the wrong place.
		ASSERT_TRUE (run_until ([] { return ed->visual_changes ().pending ().pending == 0; }));
		run_pending ();
	}

	void locate (samplepos_t p)
	{
		s->transport ().request_locate (p);
		// The editor's playhead is a value of its own beside the transport's. Both must have
		// arrived, since a paste goes to the edit point, which is the playhead here.
		ASSERT_TRUE (run_until ([this, p] {
			return s->transport ().transport_sample () == p && ed->playhead_cursor_sample () == p;
		})) << p;
	}

	RouteTimeAxisView* lane (int n) const
	{
		// Lanes count from 0 and the names from 1, so lane (0) is "Track 1". The result is used
		// without a check, so n has to be 0 or 1.
		return ed->rtav_from_route (s->routes ().route_by_name ("Track " + std::to_string (n + 1)));
	}
	boost::shared_ptr<SORREL::Playlist> playlist (int n) const { return lane (n)->track ()->playlist (); }

	/* the track's sawtooth from its start, at pos */
	boost::shared_ptr<SORREL::Region> add_region (int n, samplepos_t pos, samplepos_t length)
	{
		// The file is imported again on each call. The region starts at sample 0 of it, so the
		// length may be at most sec, the file's whole length.
		auto srcs = s->media ().import_audio_file (home + "/saw" + std::to_string (n) + ".wav");
		SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
		boost::shared_ptr<SORREL::Region> r = SORREL::AudioRegion::create (*s, sl, "saw", 0, length);
		playlist (n)->add_region (r, pos);
		// Tests select a region through its view, which comes after the region itself. Without the
		// wait find_view () could give null to the selection.
		EXPECT_TRUE (run_until ([&] { return lane (n)->view ()->find_view (r) != 0; }));
		return r;
	}

	/* position, length and start of each region, in position order */
	Spans spans (int n) const
	{
		Spans v;
		for (auto const& r : playlist (n)->region_list ()) {
			v.push_back (std::make_tuple (r->position (), r->length (), r->start ()));
		}
		// The order of region_list () is not relied on; the expected lists in the tests have to be
		// written in position order to match.
		std::sort (v.begin (), v.end ());
		return v;
	}

	/* the canvas window's point of a sample, halfway down a lane */
	Duple at (samplepos_t sample, int n) const
	{
		// The lane's top is asked of the canvas, which accounts for the lanes above it, while x is
		// worked out from the zoom and the scroll position. Sample 25000 at 100 samples per pixel
		// and origin 0 gives x = 250.
		Duple const top = lane (n)->canvas_display ()->item_to_window (Duple (0, 0));
		return Duple (ed->sample_to_pixel (sample) - ed->horizontal_position (),
			      top.y + lane (n)->current_height () * 0.5);
	}

	void pointer_to (Duple p)
	{
		pointer_at (*ed->track_canvas (), (int) p.x, (int) p.y);
		// xdotool moves the real pointer, and the program hears of it later. A button pressed
		// before that could act at the old place. Both sides cut the coordinates to whole pixels
		// in the same way, or the wait would not end for a fraction.
		ASSERT_TRUE (run_until ([&] {
			int x, y;
			ed->track_canvas ()->get_pointer (x, y);
			return x == (int) p.x && y == (int) p.y;
		}));
		run_pending ();
	}

	void mouse_drag (Duple from, Duple to)
	{
		ASSERT_NO_FATAL_FAILURE (pointer_to (from));
		xdo_step ("mousedown 1");
		ASSERT_TRUE (run_until ([] { return ed->drag_active (); })) << "the press started a drag";
		// Five moves stand for a hand's motion, so the drag sees places in between. From pixel 120
		// to 300 they are 156, 192, 228, 264 and 300; the last is exactly the end point.
		for (int i = 1; i <= 5; ++i) {
			ASSERT_NO_FATAL_FAILURE (pointer_to (
				Duple (from.x + (to.x - from.x) * i / 5, from.y + (to.y - from.y) * i / 5)));
		}
		xdo_step ("mouseup 1");
		ASSERT_TRUE (run_until ([] { return !ed->drag_active (); }));
		settle ();
	}

	void keys (std::string const& k)
	{
		// Keys go to the window that has the focus, so a key sent before the main window has it
		// would be lost to the test.
		ASSERT_TRUE (run_until ([] { return ui->main_window_ref ().property_has_toplevel_focus (); }));
		ASSERT_TRUE (xdo ({ "key", "--clearmodifiers", k }));
		run_pending ();
	}

	/* the stems of the session range: per track its first channel */
	std::vector<std::vector<float>> export_stems (samplepos_t& frames)
	{
		std::string const folder = home + "/stems";
		// Stems of an earlier export must go first, or a failed export could be mistaken for a
		// good one by reading the old files.
		std::filesystem::remove_all (folder);
		std::filesystem::create_directories (folder);
		std::vector<ExportTarget> const targets = stem_targets (*ed, folder);
		EXPECT_EQ ("", export_session_range (*ed, targets));
		std::vector<std::vector<float>> got (2);
		for (int n = 0; n < 2; ++n) {
			std::string const path = folder + "/" + lane (n)->route ()->name () + ".wav";
			// libsndfile wants the format field to be zero when it opens a file for reading, hence
			// the cleared structure.
			SF_INFO info = SF_INFO ();
			SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &info);
			EXPECT_TRUE (sf) << path;
			// A stem that can't be opened leaves its entry empty and the frame count as it was;
			// the caller's check of the sizes then fails.
			if (!sf) {
				continue;
			}
			std::vector<float> v (info.frames * info.channels);
			sf_readf_float (sf, v.data (), info.frames);
			sf_close (sf);
			for (sf_count_t f = 0; f < info.frames; ++f) {
				// The samples of a frame lie side by side. In a stereo file the first channel is
				// at 0, 2, 4 and so on.
				got[n].push_back (v[f * info.channels]);
			}
			frames = info.frames;
		}
		return got;
	}
};

} // namespace

TEST_F (CutPasteTest, ARangeCutOverTwoTracksIsPastedTwiceAtTheEditPointSampleExactly)
{
	for (int n = 0; n < 2; ++n) {
		add_region (n, 0, sec);
	}
	s->ranges ().maybe_update_session_range (0, sec);
	// Taken after the regions are added, so that only the cut and the pastes count from here.
	uint32_t const depth = s->undo ().undo_depth ();

	/* a range from the first lane's middle part down into the second's */
	xdo_step ("key r");
	ASSERT_TRUE (run_until ([] { return ed->current_mouse_mode () == MouseRange; }));
	ASSERT_NO_FATAL_FAILURE (mouse_drag (at (12000, 0), at (30000, 1)));
	Selection& sel = ed->get_selection ();
	ASSERT_FALSE (sel.time.empty ());
	ASSERT_EQ (2u, sel.tracks.size ()) << "both lanes under the range";
	samplepos_t const rs = sel.time.start ();
	samplepos_t const re = sel.time.end_sample ();
	// The end sample belongs to the range, hence the + 1. A range of 12000..29999 is 18000 samples
	// long. The exact ends are read from the selection, as the pointer can only hit whole pixels;
	// the check below just makes sure that they are roughly where the drag was.
	samplepos_t const len = re - rs + 1;
	ASSERT_TRUE (rs > 6000 && re < 36000 && len > 6000) << rs << ".." << re;

	ASSERT_NO_FATAL_FAILURE (keys ("ctrl+x"));
	ASSERT_TRUE (run_until ([&] { return s->undo ().undo_depth () == depth + 1; }));
	EXPECT_EQ ("cut range", s->undo ().next_undo ());
	EXPECT_TRUE (sel.time.empty ());
	EXPECT_EQ (2u, ed->get_cut_buffer ().playlists.size ()) << "one playlist per track";
	// The cut splits the region in two and closes no gap. For 12000..29999 the second piece is at
	// 30000, 18000 long, and starts 30000 into the source, since position and source offset were
	// equal before the cut.
	Spans const gap { { 0, rs, 0 }, { re + 1, sec - re - 1, re + 1 } };
	for (int n = 0; n < 2; ++n) {
		EXPECT_EQ (gap, spans (n)) << n;
	}

	/* the edit point (the playhead) two seconds in; two pastes follow on */
	samplepos_t const p = 2 * sec;
	ASSERT_NO_FATAL_FAILURE (locate (p));
	ASSERT_NO_FATAL_FAILURE (keys ("ctrl+v"));
	ASSERT_TRUE (run_until ([&] { return s->undo ().undo_depth () == depth + 2; }));
	ASSERT_NO_FATAL_FAILURE (keys ("ctrl+v"));
	ASSERT_TRUE (run_until ([&] { return s->undo ().undo_depth () == depth + 3; }));
	EXPECT_EQ ("paste", s->undo ().next_undo ());
	Spans pasted = gap;
	// The copies play the source from rs on, wherever they lie. With 12000..29999 cut, they are at
	// 96000 and 114000. The playhead isn't located again between the two pastes, so the second
	// place shows that a paste leaves the edit point at its own end.
	pasted.push_back (std::make_tuple (p, len, rs));
	pasted.push_back (std::make_tuple (p + len, len, rs));
	for (int n = 0; n < 2; ++n) {
		EXPECT_EQ (pasted, spans (n)) << n;
	}
	/* the regions' own fades off, so that every sample is the source's */
	for (int n = 0; n < 2; ++n) {
		for (auto const& r : playlist (n)->region_list ()) {
			auto ar = boost::dynamic_pointer_cast<SORREL::AudioRegion> (r);
			ar->set_fade_in_active (false);
			ar->set_fade_out_active (false);
		}
	}

	samplepos_t const from = s->ranges ().current_start_sample ();
	ASSERT_EQ (0, from);
	ASSERT_EQ (p + 2 * len, s->ranges ().current_end_sample ()) << "the session grew to the last paste";
	samplepos_t frames = 0;
	std::vector<std::vector<float>> const got = export_stems (frames);
	ASSERT_EQ (p + 2 * len, frames);
	for (int n = 0; n < 2; ++n) {
		SCOPED_TRACE (n);
		ASSERT_EQ ((size_t) frames, got[n].size ());
		// What should sound at a sample: the source itself outside the cut, the cut stretch
		// repeated from p on, and silence in the gap and between sec and p. For a range from 12000
		// that is 18000 long, sample 114005 is 18005 after p, which wraps to 5 and so plays source
		// sample 12005.
		auto expected = [&] (samplepos_t i) {
			if (i < rs || (i > re && i < sec)) {
				return saw (n, i);
			}
			if (i >= p) {
				return saw (n, rs + (i - p) % len);
			}
			return 0.0;
		};
		/* one gain for the whole track (its pan and fader), the same at every sample */
		double const k = got[n][100] / saw (n, 100);
		ASSERT_GT (k, 0.3);
		samplepos_t first_bad = -1;
		// Stops at the first wrong sample, so that one shift gives one message with its place and
		// not one for each of the many samples after it.
		for (samplepos_t i = 0; i < frames && first_bad < 0; ++i) {
			if (std::fabs (got[n][i] - k * expected (i)) > 1e-5) {
				first_bad = i;
			}
		}
		EXPECT_EQ (-1, first_bad) << "got " << (first_bad >= 0 ? got[n][first_bad] : 0) << " for "
					  << (first_bad >= 0 ? k * expected (first_bad) : 0);
	}

	/* three steps back give the tracks as they were */
	ActionManager::get_action ("Editor", "undo")->activate ();
	ActionManager::get_action ("Editor", "undo")->activate ();
	ActionManager::get_action ("Editor", "undo")->activate ();
	run_pending ();
	for (int n = 0; n < 2; ++n) {
		EXPECT_EQ ((Spans { { 0, sec, 0 } }), spans (n)) << n;
	}
}

TEST_F (CutPasteTest, RegionsCutFromTwoTracksArePastedOnThemKeepingTheirDistance)
{
	// The two are 3000 samples apart. The cut buffer holds them at 0 and 3000, and a paste at
	// 48000 puts them at 48000 and 51000.
	boost::shared_ptr<SORREL::Region> a = add_region (0, 10000, 5000);
	boost::shared_ptr<SORREL::Region> b = add_region (1, 13000, 4000);
	uint32_t const depth = s->undo ().undo_depth ();
	std::list<Selectable*> both { lane (0)->view ()->find_view (a), lane (1)->view ()->find_view (b) };
	ed->set_selection (both, Selection::Set);
	ASSERT_EQ (2u, ed->get_selection ().regions.size ());
	/* a range command would act on the regions' lanes, in the order met */
	TrackViewList const for_range = get_tracks_for_range_action (*ed);
	EXPECT_EQ ((std::vector<TimeAxisView*> { lane (0), lane (1) }),
		   std::vector<TimeAxisView*> (for_range.begin (), for_range.end ()));

	ASSERT_NO_FATAL_FAILURE (keys ("ctrl+x"));
	ASSERT_TRUE (run_until ([&] { return s->undo ().undo_depth () == depth + 1; }));
	EXPECT_EQ ("cut objects", s->undo ().next_undo ());
	EXPECT_TRUE (playlist (0)->empty ());
	EXPECT_TRUE (playlist (1)->empty ());
	EXPECT_TRUE (ed->get_selection ().regions.empty ());
	ASSERT_EQ (2u, ed->get_cut_buffer ().playlists.size ());
	EXPECT_EQ (0, ed->get_cut_buffer ().playlists.front ()->region_list ().front ()->position ())
		<< "the earliest region at 0";
	EXPECT_EQ (3000, ed->get_cut_buffer ().playlists.back ()->region_list ().front ()->position ());

	/* no lane selected: from the lane the cut came from on */
	ASSERT_NO_FATAL_FAILURE (locate (sec));
	ASSERT_NO_FATAL_FAILURE (keys ("ctrl+v"));
	ASSERT_TRUE (run_until ([&] { return s->undo ().undo_depth () == depth + 2; }));
	EXPECT_EQ ((Spans { { sec, 5000, 0 } }), spans (0));
	EXPECT_EQ ((Spans { { sec + 3000, 4000, 0 } }), spans (1));

	ActionManager::get_action ("Editor", "undo")->activate ();
	run_pending ();
	EXPECT_TRUE (playlist (0)->empty ());
	ActionManager::get_action ("Editor", "undo")->activate ();
	run_pending ();
	EXPECT_EQ ((Spans { { 10000, 5000, 0 } }), spans (0));
	EXPECT_EQ ((Spans { { 13000, 4000, 0 } }), spans (1));
	// Two steps were undone, the paste and then the cut; one redo brings back the cut alone, so
	// both tracks are empty again.
	ActionManager::get_action ("Editor", "redo")->activate ();
	run_pending ();
	EXPECT_TRUE (playlist (0)->empty ());
	EXPECT_TRUE (playlist (1)->empty ());
}

TEST_F (CutPasteTest, FillRepeatsTheRegionsUpToTheSessionEndAndDeleteLeavesTheCutBuffer)
{
	s->ranges ().maybe_update_session_range (0, 100000);
	// The session may already be longer through an earlier test, so its real end is read back and
	// the places are counted from there.
	samplepos_t const e = s->ranges ().current_end_sample ();
	ASSERT_GE (e, 100000);
	boost::shared_ptr<SORREL::Region> a = add_region (0, e - 25000, 10000);
	uint32_t const depth = s->undo ().undo_depth ();
	ed->get_selection ().set (lane (0)->view ()->find_view (a));

	// The region ends 15000 samples before the session does, room for one full repeat and half of
	// another. With the end at 100000 the region is at 75000, and the repeats are at 85000 and at
	// 95000, the latter cut to 5000.
	region_fill_track (*ed);
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
	EXPECT_EQ ("region fill", s->undo ().next_undo ());
	EXPECT_EQ ((Spans { { e - 25000, 10000, 0 }, { e - 15000, 10000, 0 }, { e - 5000, 5000, 0 } }), spans (0))
		<< "the last repeat ends at the session end";
	EXPECT_EQ (2u, ed->get_selection ().regions.size ()) << "the repeats are selected, not the region";
	ActionManager::get_action ("Editor", "undo")->activate ();
	run_pending ();
	EXPECT_EQ ((Spans { { e - 25000, 10000, 0 } }), spans (0));

	/* a region that ends where the session does has no room */
	boost::shared_ptr<SORREL::Region> last = add_region (1, e - 10000, 10000);
	ed->get_selection ().set (lane (1)->view ()->find_view (last));
	region_fill_track (*ed);
	EXPECT_EQ (depth, s->undo ().undo_depth ()) << "no step";

	/* copied, then deleted: the copy stays in the cut buffer (the undo
	 * made the playlist's regions anew) */
	a = playlist (0)->region_list ().front ();
	ed->get_selection ().set (lane (0)->view ()->find_view (a));
	ActionManager::get_action ("Editor", "editor-copy")->activate ();
	ASSERT_EQ (1u, ed->get_cut_buffer ().playlists.size ());
	EXPECT_EQ (1u, ed->get_selection ().regions.size ()) << "a copy keeps the selection";
	ActionManager::get_action ("Editor", "editor-delete")->activate ();
	run_pending ();
	EXPECT_EQ ("delete objects", s->undo ().next_undo ());
	EXPECT_TRUE (playlist (0)->empty ());
	ASSERT_EQ (1u, ed->get_cut_buffer ().playlists.size ());
	EXPECT_EQ (1u, ed->get_cut_buffer ().playlists.front ()->n_regions ());
	ActionManager::get_action ("Editor", "undo")->activate ();
	run_pending ();
	EXPECT_EQ ((Spans { { e - 25000, 10000, 0 } }), spans (0));

	/* in the Ripple edit mode what follows a deleted region moves up by its length */
	SORREL::Config->set_edit_mode (SORREL::Ripple);
	a = playlist (0)->region_list ().front ();
	add_region (0, e - 12000, 2000);
	ed->get_selection ().set (lane (0)->view ()->find_view (a));
	ActionManager::get_action ("Editor", "editor-delete")->activate ();
	run_pending ();
	SORREL::Config->set_edit_mode (SORREL::Slide);
	EXPECT_EQ ((Spans { { e - 22000, 2000, 0 } }), spans (0));
}

TEST_F (CutPasteTest, AShiftRightClickOnARegionRemovesItAsOneStep)
{
	boost::shared_ptr<SORREL::Region> a = add_region (0, 20000, 10000);
	add_region (0, 40000, 10000);
	uint32_t const depth = s->undo ().undo_depth ();
	ASSERT_NO_FATAL_FAILURE (pointer_to (at (25000, 0)));
	// Press, click and release go in one xdotool call, so shift is held during the click and not
	// left down for what follows. The pointer is already over the region, inside 20000..30000.
	xdo_step ("keydown shift click 3 keyup shift");
	ASSERT_TRUE (run_until ([&] { return s->undo ().undo_depth () == depth + 1; }));
	EXPECT_EQ ("remove region", s->undo ().next_undo ());
	EXPECT_EQ ((Spans { { 40000, 10000, 0 } }), spans (0)) << "only the clicked one";
	ActionManager::get_action ("Editor", "undo")->activate ();
	run_pending ();
	EXPECT_EQ ((Spans { { 20000, 10000, 0 }, { 40000, 10000, 0 } }), spans (0));
}

TEST_F (CutPasteTest, InTheRippleEditModeAPasteMakesRoomForItself)
{
	boost::shared_ptr<SORREL::Region> a = add_region (0, 10000, 5000);
	add_region (0, 30000, 5000);
	ed->get_selection ().set (lane (0)->view ()->find_view (a));
	ActionManager::get_action ("Editor", "editor-copy")->activate ();
	ed->get_selection ().clear ();
	ASSERT_NO_FATAL_FAILURE (locate (20000));
	// Switched on only after locate (), whose failure would leave the test early with the mode
	// still set. The paste of 5000 samples at 20000 pushes the region at 30000 to 35000, while the
	// one at 10000, before the edit point, stays.
	SORREL::Config->set_edit_mode (SORREL::Ripple);
	ActionManager::get_action ("Editor", "editor-paste")->activate ();
	SORREL::Config->set_edit_mode (SORREL::Slide);
	run_pending ();
	EXPECT_EQ ((Spans { { 10000, 5000, 0 }, { 20000, 5000, 0 }, { 35000, 5000, 0 } }), spans (0));
}

/* In the Ripple edit mode a duplicate first moves what follows by the
 * copies' span, the sources staying; the copies end up selected. */
TEST_F (CutPasteTest, InTheRippleEditModeADuplicateMakesRoomForItsCopies)
{
	boost::shared_ptr<SORREL::Region> a = add_region (0, 0, 100);
	add_region (0, 500, 100);
	ed->get_selection ().set (lane (0)->view ()->find_view (a));
	uint32_t const depth = s->undo ().undo_depth ();
	SORREL::Config->set_edit_mode (SORREL::Ripple);
	// Two copies of 100 samples need 200, so the region at 500 goes to 700 and the copies take 100
	// and 200. Move and copies have to be one undo step, which the single undo below relies on.
	duplicate_regions (*ed, 2);
	SORREL::Config->set_edit_mode (SORREL::Slide);
	run_pending ();
	EXPECT_EQ ((Spans { { 0, 100, 0 }, { 100, 100, 0 }, { 200, 100, 0 }, { 700, 100, 0 } }), spans (0));
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
	EXPECT_EQ ("duplicate region", s->undo ().next_undo ());
	EXPECT_EQ (2u, ed->get_selection ().regions.size ());
	for (RegionView* rv : ed->get_selection ().regions) {
		EXPECT_NE (a, rv->region ()) << "the copies are selected, not the source";
	}
	ActionManager::get_action ("Editor", "undo")->activate ();
	run_pending ();
	EXPECT_EQ ((Spans { { 0, 100, 0 }, { 500, 100, 0 } }), spans (0));
}

/* The region chosen in the sources list goes onto the selected lane at the
 * edit point; in the Ripple edit mode what follows moves by its length and
 * the new region stays at the edit point. */
TEST_F (CutPasteTest, InsertingFromTheSourcesListInTheRippleEditModeKeepsTheEditPoint)
{
	// Besides being the region that has to move, this brings the sawtooth file into the session,
	// so that the sources list has something to choose.
	add_region (0, 90000, 1000);
	EditorSources* list = ed->side_panel ().source_list ();
	ASSERT_TRUE (list);
	list->redisplay ();
	run_pending ();
	boost::shared_ptr<SORREL::Region> chosen;
	list->model ()->foreach_iter ([&] (Gtk::TreeModel::iterator const& i) {
		boost::shared_ptr<SORREL::Region> r = (*i)[list->columns ().region];
		// The length tells the whole-file region from shorter ones such as the 1000 samples just
		// added. Rows without a region are passed over, and returning true ends the walk at the
		// first match.
		if (r && r->length () == sec) {
			list->display ().get_selection ()->unselect_all ();
			list->display ().get_selection ()->select (i);
			chosen = r;
			return true;
		}
		return false;
	});
	ASSERT_TRUE (chosen) << "the sawtooth's whole-file region is listed";
	ASSERT_EQ (chosen, list->get_single_selection ());
	ed->get_selection ().clear ();
	// The insertion has no clipboard to tell it a track; the selected lane decides where the
	// region goes.
	ed->get_selection ().set (lane (0));
	ASSERT_NO_FATAL_FAILURE (locate (20000));
	uint32_t const depth = s->undo ().undo_depth ();
	SORREL::Config->set_edit_mode (SORREL::Ripple);
	insert_source_list_selection (*ed, 1);
	SORREL::Config->set_edit_mode (SORREL::Slide);
	run_pending ();
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
	EXPECT_EQ ("insert region", s->undo ().next_undo ());
	// The inserted region is 48000 long, so what was at 90000 is now at 138000.
	EXPECT_EQ ((Spans { { 20000, sec, 0 }, { 90000 + sec, 1000, 0 } }), spans (0));
	EXPECT_TRUE (playlist (1)->empty ()) << "the selected lane only";
	ActionManager::get_action ("Editor", "undo")->activate ();
	ed->get_selection ().clear ();
	run_pending ();
	EXPECT_EQ ((Spans { { 90000, 1000, 0 } }), spans (0));
}

/* Last, as it adds a MIDI track to the session the other tests share. */
TEST_F (CutPasteTest, EachTrackTakesTheNextCopiedPlaylistOfItsOwnKind)
{
	// In this test the name hides the fixture's keys () method, so the clipboard commands are run
	// as actions.
	boost::shared_ptr<SORREL::MidiTrack> keys = s->routes ().new_midi_track (1, "Keys").front ();
	ASSERT_TRUE (keys);
	boost::shared_ptr<SORREL::MidiSource> src =
		SORREL::SourceFactory::createWritable (*s, Glib::build_filename (s->midi_path (), "empty.mid"));
	ASSERT_TRUE (src);
	{
		// The marks are set with the source's own lock held, and the write is closed with nothing
		// written. The braces give the lock back before a region is made on the source.
		Glib::Threads::Mutex::Lock lm (src->mutex ());
		src->mark_streaming_write_started (lm, 0);
		src->mark_streaming_write_completed (lm);
	}
	boost::shared_ptr<SORREL::MidiRegion> m =
		SORREL::MidiRegion::create (*s, SORREL::Region::SourceList (1, src), "phrase", 0, 6000);
	keys->playlist ()->add_region (m, 14000);
	RouteTimeAxisView* keys_lane = 0;
	// The lane of a new track and the view of its region come some time after the track, and the
	// selection below needs both.
	ASSERT_TRUE (run_until ([&] {
		keys_lane = ed->rtav_from_route (keys);
		return keys_lane && keys_lane->view () && keys_lane->view ()->find_view (m);
	}));
	boost::shared_ptr<SORREL::Region> a = add_region (0, 10000, 5000);
	std::list<Selectable*> both { lane (0)->view ()->find_view (a), keys_lane->view ()->find_view (m) };
	ed->set_selection (both, Selection::Set);
	ActionManager::get_action ("Editor", "editor-copy")->activate ();
	ASSERT_EQ (2u, ed->get_cut_buffer ().playlists.size ());
	ed->get_selection ().clear ();

	/* from the first lane on: Track 2 finds no second audio playlist and
	 * leaves the MIDI one to the MIDI track */
	ASSERT_NO_FATAL_FAILURE (locate (sec));
	ActionManager::get_action ("Editor", "editor-paste")->activate ();
	run_pending ();
	EXPECT_EQ ((Spans { { 10000, 5000, 0 }, { sec, 5000, 0 } }), spans (0));
	EXPECT_TRUE (playlist (1)->empty ());
	/* (the copy of a region on an empty source is cut to the source's length) */
	std::vector<samplepos_t> got;
	for (auto const& r : keys->playlist ()->region_list ()) {
		got.push_back (r->position ());
		EXPECT_TRUE (boost::dynamic_pointer_cast<SORREL::MidiRegion> (r));
	}
	std::sort (got.begin (), got.end ());
	// The MIDI region lay 4000 samples after the audio one, at 14000 against 10000, and keeps that
	// distance: the audio copy is at 48000 and this one at 52000.
	EXPECT_EQ ((std::vector<samplepos_t> { 14000, sec + 4000 }), got);
}

/* A region drawn on a MIDI lane puts its new source in the sources list. */
TEST_F (CutPasteTest, ARegionDrawnOnAMidiLaneListsItsSource)
{
	boost::shared_ptr<SORREL::MidiTrack> synth = s->routes ().new_midi_track (1, "Synth").front ();
	ASSERT_TRUE (synth);
	MidiTimeAxisView* mlane = nullptr;
	ASSERT_TRUE (run_until ([&] {
		mlane = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (synth));
		return mlane && mlane->view ();
	}));
	boost::shared_ptr<SORREL::Region> drawn = mlane->add_region (2 * sec, sec / 2, true);
	ASSERT_TRUE (drawn);
	EditorSources* list = ed->side_panel ().source_list ();
	ASSERT_TRUE (list);
	ASSERT_TRUE (run_until ([&] {
		bool listed = false;
		list->model ()->foreach_iter ([&] (Gtk::TreeModel::iterator const& i) {
			boost::shared_ptr<SORREL::Region> r = (*i)[list->columns ().region];
			// Sources are compared and not regions, since the list may hold a region of its own
			// for the source. The list can be filled later than the region is drawn, so each round
			// of the wait walks it anew.
			listed = listed || (r && r->source (0) == drawn->source (0));
			return listed;
		});
		return listed;
	})) << "the drawn region's source \""
	    << drawn->source (0)->name () << "\" is not listed";
}
