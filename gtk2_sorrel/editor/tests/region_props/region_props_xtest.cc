/* The editor's commands on the regions the user points at, in a running
 * program with a session: property, gain and fade commands with their
 * undo and redo, the reverse and strip-silence filters, and the pointer
 * and the verbose cursor during a region drag. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gdk/gdk.h>
#include <glibmm/miscutils.h>
#include <sys/stat.h>

#include "guikit/action_manager.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/record_enable_control.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/source_factory.h"
#include "sorrel/tempo.h"
#include "tableau/canvas.h"
#include "tableau/text.h"

#include "config/ui_configuration.h"
#include "editing_dialogs/strip_silence_dialog.h"
#include "editor/editor.h"
#include "editor/ops/region_filters.h"
#include "editor/ops/region_props.h"
#include "editor/pointer_dispatch.h"
#include "editor/region_actions.h"
#include "editor/visual_change_queue.h"
#include "lanes/mouse_cursors.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/verbose_cursor.h"
#include "tests/app_fixture.h"
#include "tests/dialog_answers.h"
#include "tests/pointer.h"
#include "tests/wav_file.h"
#include "transport/main_clock.h"

using SORREL::AudioRegion;
using SORREL::samplepos_t;

namespace {

/* what the commands change of an audio region */
struct State {
	// State::of fills these members by position, so their order here has to match the order of its
	// initialiser. Seven flags of one type stand side by side, and two of them swapped would still
	// compile.
	bool muted, opaque, locked, video_locked, envelope, fade_in, fade_out;
	float gain;
	SORREL::samplecnt_t fade_in_length, fade_out_length;
	SORREL::FadeShape fade_in_shape;
	size_t envelope_points;

	// Takes a copy of the values, so a snapshot stays as it was while the region changes under
	// later commands. Of the gain envelope only the number of points is kept, not their places or
	// values.
	static State of (AudioRegion const& r)
	{
		return State {
			r.muted (),           r.opaque (),          r.locked (),          r.video_locked (),
			r.envelope_active (), r.fade_in_active (),  r.fade_out_active (), r.scale_amplitude (),
			r.fade_in_length (),  r.fade_out_length (), r.fade_in_shape (),   r.envelope ()->size ()
		};
	}
};

// Uses EXPECT for each member, so one wrong property does not hide the others, and the trace tells
// whether the mismatch came after the command, the undo or the redo.
void
expect_state (State const& want, State const& got, char const* when)
{
	SCOPED_TRACE (when);
	EXPECT_EQ (want.muted, got.muted);
	EXPECT_EQ (want.opaque, got.opaque);
	EXPECT_EQ (want.locked, got.locked);
	EXPECT_EQ (want.video_locked, got.video_locked);
	EXPECT_EQ (want.envelope, got.envelope);
	EXPECT_EQ (want.fade_in, got.fade_in);
	EXPECT_EQ (want.fade_out, got.fade_out);
	// The expected gains are decibel factors written with six digits (1.12202 for 1 dB up,
	// 0.891251 for 1 dB down), so the gain is compared with a tolerance and not exactly.
	EXPECT_NEAR (want.gain, got.gain, 1e-4);
	EXPECT_EQ (want.fade_in_length, got.fade_in_length);
	EXPECT_EQ (want.fade_out_length, got.fade_out_length);
	EXPECT_EQ (want.fade_in_shape, got.fade_in_shape);
	EXPECT_EQ (want.envelope_points, got.envelope_points);
}

// One running program and one session serve the whole suite. What a test leaves in the session,
// such as a track, a tempo or a mode, is therefore seen by the next one, which is why the tests
// remove their routes and put modes back at their end.
class RegionEditsTest : public AppFixture
{
protected:
	// Set once for the suite. It stays null when the folders could not be made, and SetUp turns
	// that into a failure of each test.
	static inline Editor* ed = nullptr;
	SORREL::Session* s = nullptr;

	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-region-edits-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		// A rising saw that starts again every 4800 samples and goes from 0 to 4799/9600, just
		// under 0.5. It does not read the same backwards, so the reverse test can tell the two
		// directions apart.
		write_wav (home + "/ramp.wav", 48000, 1, [] (int i, int) { return (float) (i % 4800) / 9600.f; });
		/* tone, silence, tone */
		write_wav (home + "/tst.wav", 40000, 1, [] (int i, int) {
			// Samples 0 to 9999 and 30000 to 39999 hold a 1 kHz tone at half scale, the 20000
			// between them are exact zeros. The strip-silence test takes its expected edges from
			// these numbers.
			return i < 10000 || i >= 30000 ? 0.5 * std::sin (2.0 * M_PI * 1000.0 * i / 48000.0) : 0.0;
		});
	}

	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		// A fatal failure in SetUp keeps the test body from running, so the tests can use ed and s
		// without checking them again.
		ASSERT_TRUE (ed && ui->session ());
		s = ui->session ();
		ui->main_window_ref ().resize (1200, 800);
		ActionManager::get_action ("Common", "show-editor")->activate ();
		ui->main_window_ref ().present ();
		// Region views, pointer positions and canvas cursors need a canvas that is on screen and
		// has a real width, and the window gets there only while the main loop runs.
		ASSERT_TRUE (run_until (
			[] { return ed->track_canvas ()->get_mapped () && ed->visible_canvas_width () > 300; }));
		// Each test starts in object mode with nothing selected, whatever the test before it ended
		// with.
		ed->set_mouse_mode (Editing::MouseObject, true);
		ed->get_selection ().clear ();
		run_pending ();
	}

	/* a new track with a region of the file at each position */
	boost::shared_ptr<SORREL::AudioTrack> track_of (std::string const& name, std::string const& file,
							std::vector<samplepos_t> const& at, SORREL::samplecnt_t len)
	{
		std::list<boost::shared_ptr<SORREL::AudioTrack>> tl =
			s->routes ().new_audio_track (1, 2, nullptr, 1, name);
		// The checks in this helper are EXPECTs because the fatal ASSERT macros return without a
		// value and cannot be used in a function that returns one.
		EXPECT_EQ (1u, tl.size ());
		std::vector<boost::shared_ptr<SORREL::AudioFileSource>> srcs =
			s->media ().import_audio_file (home + "/" + file);
		EXPECT_FALSE (srcs.empty ());
		SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
		for (samplepos_t p : at) {
			// Each region starts at sample 0 of the same sources and takes the track's name. The
			// rename test relies on this: both of its regions begin as "Ren".
			tl.front ()->playlist ()->add_region (AudioRegion::create (*s, sl, name, 0, len), p);
		}
		run_pending ();
		return tl.front ();
	}

	/* the views of the regions, selected, in position order */
	void select_all_of (boost::shared_ptr<SORREL::Playlist> pl)
	{
		// Waits for the view of each region in turn, since a view may appear some time after its
		// region is added. A failed wait ends this helper but not the calling test, so a caller
		// that needs the full selection has to check its size.
		RegionSelection rs;
		for (auto const& r : pl->region_list ()) {
			ASSERT_TRUE (run_until ([&] {
				// A new list for each try, so nothing found by an earlier try is counted twice.
				RegionSelection one;
				ed->get_regionviews_by_id (r->id (), one);
				if (one.empty ()) {
					return false;
				}
				rs.push_back (one.front ());
				return true;
			}));
		}
		// Set in one go, so the selection changes from the old regions to the full new list
		// without passing through partial ones.
		ed->get_selection ().set (rs);
	}

	// An element is null for a region that is not audio, so this is meant for playlists of audio
	// tracks. The pointers keep their regions alive after a command takes them out of the
	// playlist, which lets a test compare them later.
	static std::vector<boost::shared_ptr<AudioRegion>> audio_regions (boost::shared_ptr<SORREL::Playlist> pl)
	{
		std::vector<boost::shared_ptr<AudioRegion>> v;
		for (auto const& r : pl->region_list ()) {
			v.push_back (boost::dynamic_pointer_cast<AudioRegion> (r));
		}
		return v;
	}

	static std::vector<float> samples_of (AudioRegion const& r)
	{
		// Sized by the region and read from the region's start in the source, so index 0 is the
		// first sample the region plays.
		std::vector<float> v ((size_t) r.length ());
		r.audio_source ()->read (v.data (), r.start (), r.length ());
		return v;
	}

	GdkCursorType canvas_cursor () const
	{
		GdkCursor* c = gdk_window_get_cursor (ed->track_canvas ()->get_window ()->gobj ());
		// A window without a cursor of its own gives null here. It is reported as the pixmap type,
		// which cannot be mistaken for a built-in shape such as GDK_XTERM.
		return c ? gdk_cursor_get_cursor_type (c) : GDK_CURSOR_IS_PIXMAP;
	}
};

} // namespace

/* "Glue to Bars and Beats" through its action: a uniform selection flips,
 * a mixed one (the menu item shows it) all goes to audio time; one undo
 * step, undone and redone. */
TEST_F (RegionEditsTest, GlueToBarsAndBeatsFollowsTheSelectionsStyles)
{
	using SORREL::AudioTime;
	using SORREL::MusicTime;
	// The regions cover 0 to 47999 and 60000 to 107999, so they neither touch nor overlap.
	boost::shared_ptr<SORREL::AudioTrack> t = track_of ("Glue", "ramp.wav", { 0, 60000 }, 48000);
	boost::shared_ptr<SORREL::Playlist> pl = t->playlist ();
	std::vector<boost::shared_ptr<AudioRegion>> const rs = audio_regions (pl);
	ASSERT_EQ (2u, rs.size ());
	Glib::RefPtr<Gtk::Action> glue = ActionManager::get_action ("Region", "toggle-region-lock-style");
	ASSERT_TRUE (glue);

	typedef std::vector<SORREL::PositionLockStyle> Styles;
	// Reads the regions anew at each call, so the same helper serves after the command, after the
	// undo and after the redo.
	auto styles = [&] {
		Styles v;
		for (auto const& r : rs) {
			v.push_back (r->position_lock_style ());
		}
		return v;
	};
	// The mixed case tells the rule from a plain flip of each region: flipping { MusicTime,
	// AudioTime } one by one would give { AudioTime, MusicTime }, while the command has to give
	// audio time for both.
	struct Case {
		char const* what;
		Styles before, after;
	} const cases[] = {
		{ "both in audio time", { AudioTime, AudioTime }, { MusicTime, MusicTime } },
		{ "both glued", { MusicTime, MusicTime }, { AudioTime, AudioTime } },
		{ "mixed", { MusicTime, AudioTime }, { AudioTime, AudioTime } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		for (size_t i = 0; i < rs.size (); ++i) {
			rs[i]->set_position_lock_style (c.before[i]);
		}
		// The selection is emptied and made again after the styles are set, so the action meets a
		// selection made with the new styles and not one left from the case before.
		ed->get_selection ().clear ();
		run_pending ();
		select_all_of (pl);
		run_pending ();
		ASSERT_TRUE (glue->get_sensitive ());
		// Read after the styles are set by hand, so the difference counts the command alone.
		uint32_t const depth = s->undo ().undo_depth ();
		glue->activate ();
		run_pending ();
		EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
		EXPECT_EQ ("toggle region lock style", s->undo ().next_undo ());
		EXPECT_EQ (c.after, styles ());
		s->undo ().undo (1);
		run_pending ();
		// For the mixed case the undo has to give each region its own style back, not one common
		// style.
		EXPECT_EQ (c.before, styles ()) << "after undo";
		s->undo ().redo (1);
		run_pending ();
		EXPECT_EQ (c.after, styles ()) << "after redo";
	}
	s->routes ().remove_route (t);
}

/* "Set Tempo from Region = Bar" and "Set Tempo from Edit Range = Bar":
 * with one tempo and one meter the user is asked (Cancel changes
 * nothing), the answer sets the global tempo or adds a marker at the
 * start; a range starting on a tempo marker changes that marker. Each is
 * one undo step. */
TEST_F (RegionEditsTest, TempoFromARegionOrARangeMakesItOneBar)
{
	boost::shared_ptr<SORREL::AudioTrack> t = track_of ("Bar", "ramp.wav", { 24000 }, 48000);
	boost::shared_ptr<SORREL::Playlist> pl = t->playlist ();
	SORREL::TempoMap& map = s->tempo_map ();
	// The question comes up only with a single tempo and a single meter, and the counts below
	// start from one. A tempo left in the shared session by another test would show here first.
	ASSERT_EQ (1u, map.n_tempos ());
	ASSERT_EQ (1u, map.n_meters ());
	// Taken from the map, not assumed, because it is what the cancel and marker cases expect the
	// first tempo to keep.
	double const initial = map.tempos ().front ()->note_types_per_minute ();
	Glib::RefPtr<Gtk::Action> from_region = ActionManager::get_action ("Region", "set-tempo-from-region");
	Glib::RefPtr<Gtk::Action> from_range = ActionManager::get_action ("Editor", "set-tempo-from-edit-range");
	ASSERT_TRUE (from_region && from_range);
	select_all_of (pl);
	run_pending ();
	ASSERT_TRUE (from_region->get_sensitive ());

	/* 48000 samples over four divisions: 240 per minute */
	struct Case {
		char const* what;
		// The response the dialog is given: 0 cancels, 2 sets the global tempo, 1 adds a marker.
		// The two members after it are the tempo expected at the front of the map and the number
		// of tempos.
		int answer;
		double global;
		size_t tempos;
	} const cases[] = {
		{ "cancel", 0, initial, 1 },
		{ "global", 2, 240.0, 1 },
		{ "marker", 1, initial, 2 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		uint32_t const depth = s->undo ().undo_depth ();
		{
			// The block ends the prepared answers before the next case makes its own. The count of
			// one is checked right after activate(), so the dialog has been asked and answered by
			// the time the action returns.
			Answers a { { { false, c.answer } } };
			a.start ();
			from_region->activate ();
			EXPECT_EQ (1u, a.done);
		}
		run_pending ();
		EXPECT_EQ (c.global, map.tempos ().front ()->note_types_per_minute ());
		ASSERT_EQ (c.tempos, map.n_tempos ());
		if (c.answer == 0) {
			EXPECT_EQ (depth, s->undo ().undo_depth ());
			continue;
		}
		EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
		EXPECT_EQ ("set tempo from region", s->undo ().next_undo ());
		// In the marker case the first tempo keeps its value, and the new one stands where the
		// region starts, at 24000. This case has to be the last in the table, as it leaves the
		// loop with its marker still in the map.
		if (c.tempos == 2) {
			EXPECT_EQ (24000, map.tempos ().back ()->sample ());
			EXPECT_EQ (240.0, map.tempos ().back ()->note_types_per_minute ());
			break; // the marker stays for the range below
		}
		s->undo ().undo (1);
		run_pending ();
		EXPECT_EQ (initial, map.tempos ().front ()->note_types_per_minute ()) << "after undo";
		s->undo ().redo (1);
		run_pending ();
		EXPECT_EQ (240.0, map.tempos ().front ()->note_types_per_minute ()) << "after redo";
		// Undone once more after the redo, so that the marker case again starts from the initial
		// tempo and a single entry.
		s->undo ().undo (1);
		run_pending ();
	}

	/* a range of two seconds from the marker: no question, the marker
	 * takes 120 and no second one comes */
	ed->get_selection ().clear ();
	ed->set_mouse_mode (Editing::MouseRange, true);
	// The range starts exactly on the marker the loop left at 24000. That match is what makes the
	// command change the marker instead of adding one.
	ed->get_selection ().set (24000, 24000 + 96000);
	run_pending ();
	ASSERT_TRUE (from_range->get_sensitive ());
	uint32_t const depth = s->undo ().undo_depth ();
	from_range->activate ();
	run_pending ();
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
	ASSERT_EQ (2u, map.n_tempos ());
	// 96000 samples over four divisions are 24000 each, half a second at 48000 samples a second,
	// hence 120 per minute.
	EXPECT_EQ (120.0, map.tempos ().back ()->note_types_per_minute ());
	s->undo ().undo (1);
	run_pending ();
	EXPECT_EQ (240.0, map.tempos ().back ()->note_types_per_minute ()) << "after undo";
	// The first undo took back the range command. This one takes back the marker step left open by
	// the loop, so the map ends with the single tempo the test found.
	s->undo ().undo (1);
	run_pending ();
	EXPECT_EQ (1u, map.n_tempos ());
	ed->set_mouse_mode (Editing::MouseObject, true);
	s->routes ().remove_route (t);
}

/* Each command changes every audio region pointed at as its own rule
 * says, as one undo step of its name; undo brings back the state before
 * and redo the state after. */
TEST_F (RegionEditsTest, PropertyGainAndFadeCommandsUndoAndRedo)
{
	boost::shared_ptr<SORREL::AudioTrack> t = track_of ("Props", "ramp.wav", { 0, 60000 }, 48000);
	boost::shared_ptr<SORREL::Playlist> pl = t->playlist ();
	std::vector<boost::shared_ptr<AudioRegion>> const rs = audio_regions (pl);
	ASSERT_EQ (2u, rs.size ());
	// The fade length commands measure to the edit point, so it is tied to the playhead, which the
	// test can place. The locate is a request carried out later, and the commands must not run
	// before the playhead has arrived at 1000.
	ed->set_edit_point_preference (Editing::EditAtPlayhead);
	s->transport ().request_locate (1000);
	ASSERT_TRUE (run_until ([&] { return s->transport ().audible_sample () == 1000; }));

	// Turns a copy of the state before the command into the state expected after it. The index
	// lets a case expect different results for the two regions.
	typedef std::function<void (State&, size_t)> Change;
	struct Case {
		char const* what;
		char const* undo_name;
		// Prepares a region directly, outside the undo history, and runs before the snapshot and
		// before the undo depth is read.
		std::function<void (AudioRegion&, size_t)> before;
		std::function<void ()> command;
		Change after;
	};
	// Leaves the regions as the case before left them, since each case ends with its command
	// redone. The cut case thus starts from the boosted gains: 1.12202 times 0.891251 is about 1,
	// and the silent region stays at 0.
	auto nothing = [] (AudioRegion&, size_t) {};
	Case const cases[] = {
		{ "mute, one muted already: each flips", "mute regions",
		  [] (AudioRegion& r, size_t i) { r.set_muted (i == 0); },
		  [] { ed->region_actions ().toggle_region_mute (); },
		  [] (State& st, size_t) { st.muted = !st.muted; } },
		{ "opaque", "change region opacity", nothing, [] { ed->region_actions ().toggle_opaque_region (); },
		  [] (State& st, size_t) { st.opaque = !st.opaque; } },
		{ "lock", "toggle region lock", nothing, [] { ed->region_actions ().toggle_region_lock (); },
		  [] (State& st, size_t) { st.locked = !st.locked; } },
		{ "video lock", "Toggle Video Lock", nothing, [] { ed->region_actions ().toggle_region_video_lock (); },
		  [] (State& st, size_t) { st.video_locked = !st.video_locked; } },
		{ "boost: 1 dB up, silence stays silent", "adjust region gain",
		  [] (AudioRegion& r, size_t i) { r.set_scale_amplitude (i == 0 ? 1.f : 0.f); },
		  [] { adjust_region_gain (*ed, true); },
		  [] (State& st, size_t i) { st.gain = i == 0 ? 1.12202f : 0.f; } },
		{ "cut: 1 dB down", "adjust region gain", nothing, [] { adjust_region_gain (*ed, false); },
		  [] (State& st, size_t) { st.gain *= 0.891251f; } },
		{ "reset gain", "reset region gain",
		  [] (AudioRegion& r, size_t i) { r.set_scale_amplitude (i == 0 ? 0.25f : 2.f); },
		  [] { reset_region_gain (*ed); }, [] (State& st, size_t) { st.gain = 1.f; } },
		{ "envelope active", "region gain envelope active",
		  [] (AudioRegion& r, size_t i) { r.set_envelope_active (i == 1); },
		  [] { ed->region_actions ().toggle_gain_envelope_active (); },
		  [] (State& st, size_t) { st.envelope = !st.envelope; } },
		{ "reset envelope", "reset region gain",
		  [] (AudioRegion& r, size_t) { r.envelope ()->add (1000, 0.5); },
		  [] { reset_region_gain_envelopes (*ed); }, [] (State& st, size_t) { st.envelope_points = 2; } },
		{ "fade out toggle follows the first region", "toggle fade active",
		  [] (AudioRegion& r, size_t i) { r.set_fade_out_active (i == 0); },
		  [] { ed->region_actions ().toggle_region_fades (-1); },
		  [] (State& st, size_t) { st.fade_out = false; } },
		{ "both fades follow the first fade in", "toggle fade active",
		  [] (AudioRegion& r, size_t i) {
			  // Region 0 has only its fade in active, region 1 only its fade out. The first
			  // region's fade in is on, so all four go off. Flipping each fade by itself would
			  // instead turn on the fade out of region 0 and the fade in of region 1.
			  r.set_fade_in_active (i == 0);
			  r.set_fade_out_active (i == 1);
		  },
		  [] { ed->region_actions ().toggle_region_fades (0); },
		  [] (State& st, size_t) { st.fade_in = st.fade_out = false; } },
		{ "fade in shape", "set fade in shape", nothing, [] { set_fade_in_shape (*ed, SORREL::FadeSlow); },
		  [] (State& st, size_t) { st.fade_in_shape = SORREL::FadeSlow; } },
		{ "fade in length from the first region to the edit point", "set fade in length",
		  [] (AudioRegion& r, size_t) { r.set_fade_in_active (false); }, [] { set_fade_length (*ed, true); },
		  [] (State& st, size_t) {
			  // The edit point at 1000 less the first region's position 0. The second region takes
			  // the same 1000 although it starts at 60000, beyond the edit point, and the fade
			  // that was switched off becomes active.
			  st.fade_in_length = 1000;
			  st.fade_in = true;
		  } },
		{ "fade out length", "set fade out length", nothing, [] { set_fade_length (*ed, false); },
		  [] (State& st, size_t) {
			  // From the edit point to the first region's last sample: 47999 - 1000 = 46999, again
			  // for both regions. The fade outs were off since the case that toggled both fades,
			  // so the command has to switch them on as well.
			  st.fade_out_length = 47999 - 1000;
			  st.fade_out = true;
		  } },
	};

	// Selected once for all the cases, so the selection also has to survive each command, its undo
	// and its redo.
	select_all_of (pl);
	ASSERT_EQ (2u, ed->get_selection ().regions.size ());
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		std::vector<State> before, after;
		// The order matters: prepare the region, take its state, then derive the expected state
		// from that copy. Properties a case does not mention are expected to stay as they were.
		for (size_t i = 0; i < rs.size (); ++i) {
			c.before (*rs[i], i);
			before.push_back (State::of (*rs[i]));
			after.push_back (before.back ());
			c.after (after.back (), i);
		}
		uint32_t const depth = s->undo ().undo_depth ();
		c.command ();
		run_pending ();
		EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
		EXPECT_EQ (c.undo_name, s->undo ().next_undo ());
		for (size_t i = 0; i < rs.size (); ++i) {
			expect_state (after[i], State::of (*rs[i]), "after");
		}
		s->undo ().undo (1);
		run_pending ();
		for (size_t i = 0; i < rs.size (); ++i) {
			expect_state (before[i], State::of (*rs[i]), "after undo");
		}
		// The redo is not undone again, so the next case works on its result.
		s->undo ().redo (1);
		run_pending ();
		for (size_t i = 0; i < rs.size (); ++i) {
			expect_state (after[i], State::of (*rs[i]), "after redo");
		}
	}

	/* one region pointed at: the singular name */
	RegionSelection one;
	// No wait is needed here, as the selection made above already held this region's view.
	ed->get_regionviews_by_id (rs[0]->id (), one);
	ed->get_selection ().set (one);
	ed->region_actions ().toggle_region_mute ();
	EXPECT_EQ ("mute region", s->undo ().next_undo ());

	/* nothing pointed at, or the edit point outside the first region: no step */
	s->transport ().request_locate (50000);
	// 50000 lies in the gap between the regions, after the end of the first at 47999 and before
	// the second at 60000. The first region is still selected for the fade command that follows.
	ASSERT_TRUE (run_until ([&] { return s->transport ().audible_sample () == 50000; }));
	uint32_t const depth = s->undo ().undo_depth ();
	set_fade_length (*ed, true);
	ed->get_selection ().clear ();
	// A region can also be pointed at by the pointer resting on it, so emptying the selection
	// alone would not be enough to leave the commands without a target.
	ed->pointer ().set_entered_regionview (nullptr);
	ed->region_actions ().toggle_region_lock ();
	adjust_region_gain (*ed, true);
	ed->region_actions ().toggle_region_fades (0);
	// One check covers all four commands above, since a step added by any one of them would raise
	// the depth.
	EXPECT_EQ (depth, s->undo ().undo_depth ());
	s->routes ().remove_route (t);
}

/* A time range over the lane's regions fades those whose edge it
 * covers: the end of one, the start of the next; one undo step. */
TEST_F (RegionEditsTest, FadeRangeFadesTheRegionsAtTheRangesEdges)
{
	boost::shared_ptr<SORREL::AudioTrack> t = track_of ("Fr", "ramp.wav", { 0, 60000 }, 48000);
	std::vector<boost::shared_ptr<AudioRegion>> const rs = audio_regions (t->playlist ());
	RouteTimeAxisView* l = ed->rtav_from_route (t);
	ASSERT_TRUE (l);
	for (auto const& r : rs) {
		// All fades are off at the start, so an active fade afterwards can only come from the
		// command.
		r->set_fade_in_active (false);
		r->set_fade_out_active (false);
	}
	std::vector<State> const before { State::of (*rs[0]), State::of (*rs[1]) };
	ed->get_selection ().set (l);
	// The range covers the end of the first region (47999) and the start of the second (60000),
	// but not the start of the first or the end of the second, so each region gets one fade.
	ed->get_selection ().add (20000, 70000);
	ed->get_selection ().add (l);
	uint32_t const depth = s->undo ().undo_depth ();
	fade_range (*ed);
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
	EXPECT_EQ ("fade range", s->undo ().next_undo ());
	std::vector<State> after = before;
	after[0].fade_out = true;
	// Both ends are counted: samples 20000 to 47999 make 28000.
	after[0].fade_out_length = 47999 - 20000 + 1;
	after[1].fade_in = true;
	// The range's end is counted too: 60000 to 70000 makes 10001 samples.
	after[1].fade_in_length = 70000 - 60000 + 1;
	for (size_t i = 0; i < 2; ++i) {
		expect_state (after[i], State::of (*rs[i]), "after");
	}
	s->undo ().undo (1);
	for (size_t i = 0; i < 2; ++i) {
		expect_state (before[i], State::of (*rs[i]), "after undo");
	}
	s->undo ().redo (1);
	for (size_t i = 0; i < 2; ++i) {
		expect_state (after[i], State::of (*rs[i]), "after redo");
	}
	ed->get_selection ().clear ();
	s->routes ().remove_route (t);
}

/* Rename takes the entry's text without the spaces around it for the
 * first region pointed at; a name the engine refuses is told and the
 * region keeps its name. Tagging gives the text to every region. */
TEST_F (RegionEditsTest, RenameAndTagTakeTheDialogsText)
{
	boost::shared_ptr<SORREL::AudioTrack> t = track_of ("Ren", "ramp.wav", { 0, 60000 }, 48000);
	std::vector<boost::shared_ptr<AudioRegion>> const rs = audio_regions (t->playlist ());
	select_all_of (t->playlist ());
	std::string shown;
	// Makes a handler that notes what the dialog's entry held and then types the given text. It
	// refers to the local string shown, so the handlers must not outlive this test.
	auto type = [&shown] (char const* text) {
		return [&shown, text] (GtkWidget* d) {
			// A std::function, because a lambda has no name by which it could call itself while
			// walking down the widgets.
			std::function<void (GtkWidget*)> find = [&] (GtkWidget* w) {
				if (GTK_IS_ENTRY (w)) {
					// Copied into a string before the new text is set, since the text returned by
					// GTK belongs to the entry and goes with the change.
					shown = gtk_entry_get_text (GTK_ENTRY (w));
					gtk_entry_set_text (GTK_ENTRY (w), text);
				} else if (GTK_IS_CONTAINER (w)) {
					GList* kids = gtk_container_get_children (GTK_CONTAINER (w));
					for (GList* k = kids; k; k = k->next) {
						find (GTK_WIDGET (k->data));
					}
					// The list of children belongs to the caller, the widgets in it do not, so
					// only the list is freed.
					g_list_free (kids);
				}
			};
			find (d);
		};
	};
	uint32_t const depth = s->undo ().undo_depth ();
	{
		Answers a { { { false, GTK_RESPONSE_OK, type ("  Verse one  ") } } };
		a.start ();
		rename_region (*ed);
		EXPECT_EQ (1u, a.done);
		EXPECT_EQ ("Ren", shown) << "the entry starts with the first region's name";
	}
	EXPECT_EQ ("Verse one", rs[0]->name ());
	// Both regions are selected and both began as "Ren", so this shows that only the first was
	// renamed.
	EXPECT_EQ ("Ren", rs[1]->name ());
	{
		// Two dialogs in a row: the entry with a name that holds a slash, then the message about
		// the refusal.
		Answers a { { { false, GTK_RESPONSE_OK, type ("a/b") }, { true, GTK_RESPONSE_OK } } };
		a.start ();
		rename_region (*ed);
		// Fatal, because the next line reads the text of the second dialog, which exists only if
		// both were answered.
		ASSERT_EQ (2u, a.done);
		EXPECT_NE (std::string::npos, a.texts[1].find ("Rename failed")) << a.texts[1];
	}
	EXPECT_EQ ("Verse one", rs[0]->name ());
	{
		// Text is typed before the cancel, so the check shows that it is dropped and not merely
		// that nothing was entered.
		Answers a { { { false, GTK_RESPONSE_CANCEL, type ("Chorus") } } };
		a.start ();
		rename_region (*ed);
	}
	EXPECT_EQ ("Verse one", rs[0]->name ());

	/* tags go to every region pointed at; the dialog starts with "Good" */
	{
		Answers a { { { false, GTK_RESPONSE_OK, type (" Good take ") } } };
		a.start ();
		tag_selected_region (*ed);
		EXPECT_EQ (1u, a.done);
		EXPECT_EQ ("Good", shown);
	}
	EXPECT_EQ ("Good take", rs[0]->tags ());
	EXPECT_EQ ("Good take", rs[1]->tags ());
	{
		Answers a { { { false, GTK_RESPONSE_CANCEL, type ("Bad") } } };
		a.start ();
		tag_selected_region (*ed);
	}
	EXPECT_EQ ("Good take", rs[0]->tags ());
	/* without a recording the dialog still asks, and changes nothing */
	{
		Answers a { { { false, GTK_RESPONSE_OK, type ("Take") } } };
		a.start ();
		tag_last_capture (*ed);
		EXPECT_EQ (1u, a.done);
	}
	// Still the tag from the earlier step and not "Take".
	EXPECT_EQ ("Good take", rs[1]->tags ());
	EXPECT_EQ (depth, s->undo ().undo_depth ()) << "renaming and tagging are no undo steps";
	s->routes ().remove_route (t);
}

/* "Tag Last Capture" tags every region that plays the last take's files:
 * both pieces of a take split after the recording, not a region of other
 * material. */
TEST_F (RegionEditsTest, TagLastCaptureTagsEveryPieceOfTheTake)
{
	// A region made from an imported file, there to show that the tag goes by the recorded files
	// and not to every region of the session.
	boost::shared_ptr<SORREL::AudioTrack> other = track_of ("Other", "ramp.wav", { 0 }, 48000);
	boost::shared_ptr<SORREL::AudioTrack> t = record_take (s, "Take", 9600);
	ASSERT_TRUE (t);

	boost::shared_ptr<SORREL::Region> take = t->playlist ()->region_list ().front ();
	RegionSelection rs;
	ASSERT_TRUE (run_until ([&] {
		ed->get_regionviews_by_id (take->id (), rs);
		return !rs.empty ();
	}));
	// Split in the middle of the take, so that two regions play the same recorded files.
	ed->split_regions_at (SORREL::MusicSample (take->position () + take->length () / 2), rs);
	run_pending ();
	ASSERT_EQ (2u, t->playlist ()->n_regions ());

	// No text is typed, so the tag is the one the dialog starts with, "Good".
	Answers a { { { false, GTK_RESPONSE_OK } } };
	a.start ();
	tag_last_capture (*ed);
	EXPECT_EQ (1u, a.done);
	for (auto const& r : t->playlist ()->region_list ()) {
		EXPECT_EQ ("Good", r->tags ()) << r->name ();
	}
	EXPECT_EQ ("", other->playlist ()->region_list ().front ()->tags ());
	s->routes ().remove_route (t);
	s->routes ().remove_route (other);
}

/* Reverse puts a region on new files with the samples reversed in the
 * place of the region; strip-silence leaves the two tones around a
 * silence. Each is one undo step that brings the region back. */
TEST_F (RegionEditsTest, FiltersReplaceTheRegionsAsOneUndoStep)
{
	boost::shared_ptr<SORREL::AudioTrack> t = track_of ("Rev", "ramp.wav", { 5000 }, 30000);
	boost::shared_ptr<SORREL::Playlist> pl = t->playlist ();
	// Kept so that its source and id can still be compared once the playlist holds another region
	// in its place.
	boost::shared_ptr<AudioRegion> const orig = audio_regions (pl).front ();
	std::vector<float> const sound = samples_of (*orig);
	select_all_of (pl);
	uint32_t depth = s->undo ().undo_depth ();
	reverse_region (*ed);
	run_pending ();
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
	EXPECT_EQ ("reverse regions", s->undo ().next_undo ());
	// Called after the command and again after the redo, which has to give the same result. Its
	// ASSERTs leave only the lambda, not the test.
	auto reversed = [&] {
		std::vector<boost::shared_ptr<AudioRegion>> now = audio_regions (pl);
		ASSERT_EQ (1u, now.size ());
		EXPECT_NE (orig->source (), now[0]->source ());
		EXPECT_EQ (5000, now[0]->position ());
		std::vector<float> const got = samples_of (*now[0]);
		ASSERT_EQ (sound.size (), got.size ());
		// Read against the old samples from their end: the first sample now has to equal the last
		// one before, exactly and through the whole length.
		EXPECT_TRUE (std::equal (got.begin (), got.end (), sound.rbegin ()));
	};
	reversed ();
	s->undo ().undo (1);
	run_pending ();
	ASSERT_EQ (1u, pl->n_regions ());
	// The same id shows that the undo brings back the original region itself and not a copy with
	// equal content.
	EXPECT_EQ (orig->id (), pl->region_list ().front ()->id ());
	s->undo ().redo (1);
	run_pending ();
	reversed ();
	s->routes ().remove_route (t);

	t = track_of ("Strip", "tst.wav", { 2000 }, 40000);
	pl = t->playlist ();
	boost::shared_ptr<AudioRegion> const whole = audio_regions (pl).front ();
	select_all_of (pl);
	depth = s->undo ().undo_depth ();
	/* the dialog's starting values, applied once their analysis is shown */
	sigc::connection apply = Glib::signal_timeout ().connect (
		[] {
			GList* tops = gtk_window_list_toplevels ();
			for (GList* l = tops; l; l = l->next) {
				StripSilenceDialog* d =
					dynamic_cast<StripSilenceDialog*> (Glib::wrap (GTK_WINDOW (l->data)));
				// Other windows give a null cast and are passed over. An insensitive apply button
				// means the dialog is not ready yet, and the next tick tries again.
				if (d && d->get_mapped () && d->apply_button ()->is_sensitive ()) {
					d->response (Gtk::RESPONSE_OK);
				}
			}
			g_list_free (tops);
			// Keeps the timer running until it is disconnected below.
			return true;
		},
		5);
	// Does not return until its dialog is answered, so the timer has to be connected before this
	// call. It is disconnected right after, or it would go on answering later dialogs of this
	// kind.
	strip_region_silence (*ed);
	apply.disconnect ();
	run_pending ();
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
	EXPECT_EQ ("strip silence", s->undo ().next_undo ());
	std::vector<boost::shared_ptr<AudioRegion>> parts = audio_regions (pl);
	ASSERT_EQ (2u, parts.size ());
	// The region starts at 2000, so the first tone ends at 2000 + 10000 = 12000 and the second
	// starts at 2000 + 30000 = 32000. Each inner edge may keep up to 64 samples of the silence,
	// but no part of a tone may be cut. The outer edges stay at 2000 and at 2000 + 40000 = 42000.
	EXPECT_EQ (2000, parts[0]->position ());
	EXPECT_LE (12000, parts[0]->end ());
	EXPECT_GE (12000 + 64, parts[0]->end ());
	EXPECT_GE (32000, parts[1]->position ());
	EXPECT_LE (32000 - 64, parts[1]->position ());
	EXPECT_EQ (42000, parts[1]->end ());
	s->undo ().undo (1);
	run_pending ();
	ASSERT_EQ (1u, pl->n_regions ());
	EXPECT_EQ (whole->id (), pl->region_list ().front ()->id ());
	s->routes ().remove_route (t);

	/* MIDI regions alone: the dialog still opens, with nothing to strip */
	boost::shared_ptr<SORREL::MidiTrack> keys = s->routes ().new_midi_track (1, "Keys").front ();
	ASSERT_TRUE (keys);
	boost::shared_ptr<SORREL::MidiSource> src =
		SORREL::SourceFactory::createWritable (*s, Glib::build_filename (s->midi_path (), "strip.mid"));
	ASSERT_TRUE (src);
	{
		// Starting and completing the write with nothing in between gives a source without notes.
		// Both calls take the lock on the source's mutex, which is let go at the end of the block,
		// before the region is made.
		Glib::Threads::Mutex::Lock lm (src->mutex ());
		src->mark_streaming_write_started (lm, 0);
		src->mark_streaming_write_completed (lm);
	}
	keys->playlist ()->add_region (
		SORREL::MidiRegion::create (*s, SORREL::Region::SourceList (1, src), "phrase", 0, 6000), 1000);
	select_all_of (keys->playlist ());
	ASSERT_EQ (1u, ed->get_selection ().regions.size ());
	depth = s->undo ().undo_depth ();
	int opened = 0;
	apply = Glib::signal_timeout ().connect (
		[&opened] {
			GList* tops = gtk_window_list_toplevels ();
			for (GList* l = tops; l; l = l->next) {
				StripSilenceDialog* d =
					dynamic_cast<StripSilenceDialog*> (Glib::wrap (GTK_WINDOW (l->data)));
				// The apply button is not waited for here: there is no audio to analyse, so the
				// dialog is answered as soon as it is on screen.
				if (d && d->get_mapped ()) {
					++opened;
					d->response (Gtk::RESPONSE_OK);
				}
			}
			g_list_free (tops);
			return true;
		},
		5);
	strip_region_silence (*ed);
	apply.disconnect ();
	run_pending ();
	EXPECT_EQ (1, opened);
	// The dialog was answered with OK, yet without audio regions there must be no undo step.
	EXPECT_EQ (depth, s->undo ().undo_depth ());
	EXPECT_EQ (1u, keys->playlist ()->n_regions ());
	ed->get_selection ().clear ();
	s->routes ().remove_route (keys);
}

/* A region dragged with the real pointer: while the button is held the
 * verbose cursor shows the region's new position in the clock's format
 * beside the pointer, and the pointer takes the mode's shape. */
TEST_F (RegionEditsTest, TheVerboseCursorFollowsARegionDrag)
{
	boost::shared_ptr<SORREL::AudioTrack> t = track_of ("Drag", "ramp.wav", { 48000 }, 48000);
	boost::shared_ptr<SORREL::Playlist> pl = t->playlist ();
	boost::shared_ptr<SORREL::Region> r = pl->region_list ().front ();
	MainClock& clock = *ui->primary_clock_ptr ();
	AudioClock::Mode const was = clock.mode ();
	// In this mode the clock's format is a plain sample count, which can be compared with the
	// region's position as text. The old mode is put back at the end.
	clock.set_mode (AudioClock::Samples);
	ed->reset_zoom (480);
	ed->reset_x_origin (0);
	ed->reset_y_origin (0);
	// Zoom and origin changes are queued, so the region's place on screen holds only once none is
	// pending. At 480 samples a pixel the region starts 100 pixels from the origin and is 100
	// wide.
	ASSERT_TRUE (run_until ([] { return ed->visual_changes ().pending ().pending == 0; }));
	run_pending ();

	RegionSelection rs;
	ASSERT_TRUE (run_until ([&] {
		ed->get_regionviews_by_id (r->id (), rs);
		return !rs.empty ();
	}));
	int x, y;
	ASSERT_TRUE (centre_of (*rs.front ()->get_canvas_group (), x, y));
	ASSERT_TRUE (move_pointer (x, y));
	// The press has to land on the region, so the test waits until the editor itself has noticed
	// the pointer over this view.
	ASSERT_TRUE (until ([&] { return ed->pointer ().entered_regionview () == rs.front (); }));
	GdkCursorType const grabbing = canvas_cursor ();

	ASSERT_TRUE (xdo ({ "mousedown", "1" }));
	settle (2);
	/* 100 pixels at 480 samples a pixel */
	for (int i = 1; i <= 10; ++i) {
		// Ten small steps give the drag a series of motion events, as a hand would, and not one
		// jump.
		ASSERT_TRUE (xdo ({ "mousemove", "--sync", std::to_string (x + 10 * i), std::to_string (y) }));
		settle (1);
	}
	settle (3);
	VerboseCursor* vc = ed->verbose_cursor ();
	// What the cursor shows is only noted while the button is down and judged after the release,
	// so a failed expectation about it cannot end the test with the button still held.
	bool const shown = until ([&] { return vc->visible (); });
	auto* text = dynamic_cast<SorrelCanvas::Text*> (vc->canvas_item ());
	// Stays empty if the cursor's item is not a text, which then fails the comparison below.
	std::string const during = text ? text->text () : std::string ();
	ASSERT_TRUE (xdo ({ "mouseup", "1" }));
	settle (10);
	EXPECT_TRUE (shown) << "the verbose cursor shows during the drag";
	EXPECT_TRUE (until ([&] { return r->position () != 48000; }));
	// Compared with where the region really landed and not with a fixed 96000, as the point is
	// that the two agree.
	EXPECT_EQ (std::to_string (r->position ()), during) << "it shows where the region goes";
	EXPECT_TRUE (until ([&] { return !vc->visible (); })) << "and hides after it";

	/* the range mode shows the text cursor over the same region */
	ed->set_mouse_mode (Editing::MouseRange, true);
	settle (3);
	ASSERT_TRUE (move_pointer (x + 20, y + 2));
	EXPECT_TRUE (until ([&] { return canvas_cursor () == GDK_XTERM; })) << canvas_cursor ();
	// Without this the range mode check would prove little: it shows that the shape in object mode
	// was a different one.
	EXPECT_NE (grabbing, GDK_XTERM);
	ed->set_mouse_mode (Editing::MouseObject, true);
	clock.set_mode (was);
	s->routes ().remove_route (t);
}

/* An icon set of the data path gives the shapes it has images for, each
 * with the hotspot its hotspot file names (else the default one); the
 * shapes it lacks are the built-in ones. A hotspot file that is a FIFO
 * is no hotspot file. Going back to the default set rebuilds them all. */
TEST_F (RegionEditsTest, CursorSetsComeFromTheDataPathWithTheirHotspots)
{
	std::string const data = home + "/data";
	std::string const set = data + "/icons/testset";
	std::string const odd = data + "/icons/oddset";
	std::filesystem::create_directories (set);
	std::filesystem::create_directories (odd);
	Glib::RefPtr<Gdk::Pixbuf> pb = Gdk::Pixbuf::create (Gdk::COLORSPACE_RGB, true, 8, 24, 24);
	pb->fill (0xff0000ff);
	// Both sets get scissors and the text beam, and only the first also gets a move image, so the
	// shapes still missing have to fall back to built-in ones.
	for (std::string const& d : { set, odd }) {
		pb->save (d + "/scissors.png", "png");
		pb->save (d + "/i_beam_cursor.png", "png");
	}
	pb->save (set + "/move_cursor.png", "png");
	{
		std::ofstream h (set + "/hotspots");
		// Besides two good lines the file has a comment, a line that cannot be parsed and one with
		// a negative coordinate. The good line after the bad ones shows that reading goes on past
		// them.
		h << "# image x y\nscissors 7 3\nnot a line\ni_beam_cursor -1 2\nmove_cursor 9 4\n";
	}
	// Opening a FIFO for reading blocks until a writer comes, and none does here, so a program
	// that tried to read it would hang.
	ASSERT_EQ (0, mkfifo ((odd + "/hotspots").c_str (), 0600));
	char const* was_path = getenv ("SORREL_DATA_PATH");
	// Copied because setenv may invalidate the pointer from getenv. After this the pointer serves
	// only to tell whether the variable was set at all.
	std::string const old_path = was_path ? was_path : "";
	// Added behind the existing path, so the program's own data is still found first.
	setenv ("SORREL_DATA_PATH", (old_path.empty () ? data : old_path + ":" + data).c_str (), 1);

	// A cursor made from an image has the type GDK_CURSOR_IS_PIXMAP and a built-in one its own
	// type, which is how the checks tell where a shape came from. A missing cursor counts as
	// GDK_X_CURSOR and so cannot pass for an image.
	auto type_of = [] (Gdk::Cursor* c) { return c ? gdk_cursor_get_cursor_type (c->gobj ()) : GDK_X_CURSOR; };
	UIConfiguration::instance ().set_icon_set ("testset");
	run_pending ();
	MouseCursors const& mc = *ed->cursors ();
	EXPECT_EQ ("testset", mc.cursor_set ());
	EXPECT_EQ (GDK_CURSOR_IS_PIXMAP, type_of (mc.scissors ()));
	// The selector uses the text beam image even though its hotspot line is bad: a missing hotspot
	// does not cost the set its image.
	EXPECT_EQ (GDK_CURSOR_IS_PIXMAP, type_of (mc.selector ()));
	int x = -1, y = -1;
	EXPECT_TRUE (mc.hotspot ("scissors", x, y));
	EXPECT_EQ (7, x);
	EXPECT_EQ (3, y);
	EXPECT_FALSE (mc.hotspot ("i_beam_cursor", x, y)) << "a bad line is skipped";
	EXPECT_EQ (GDK_HAND2, type_of (mc.grabber ())) << "the set has no grabber image";
	EXPECT_EQ (GDK_PLUS, type_of (mc.zoom_in ())) << "nor a zoom image";
	ASSERT_EQ (GDK_CURSOR_IS_PIXMAP, type_of (mc.move ()));
	// GDK may return null when it cannot give the image, and then the hotspot is not checked.
	// Otherwise the caller owns a reference and has to drop it. The hotspot comes as text options,
	// hence the string comparison.
	if (GdkPixbuf* img = gdk_cursor_get_image (mc.move ()->gobj ())) {
		EXPECT_STREQ ("9", gdk_pixbuf_get_option (img, "x_hot")) << "the move shape's hotspot from the file";
		EXPECT_STREQ ("4", gdk_pixbuf_get_option (img, "y_hot"));
		g_object_unref (img);
	}
	if (GdkPixbuf* img = gdk_cursor_get_image (mc.scissors ()->gobj ())) {
		EXPECT_STREQ ("7", gdk_pixbuf_get_option (img, "x_hot"));
		EXPECT_STREQ ("3", gdk_pixbuf_get_option (img, "y_hot"));
		g_object_unref (img);
	}

	UIConfiguration::instance ().set_icon_set ("oddset");
	run_pending ();
	// The cursors are fetched from the editor again after each change of set, not through the
	// reference taken for the first one.
	EXPECT_EQ (GDK_CURSOR_IS_PIXMAP, type_of (ed->cursors ()->scissors ()));
	EXPECT_FALSE (ed->cursors ()->hotspot ("scissors", x, y)) << "the FIFO is not read";

	UIConfiguration::instance ().set_icon_set ("default");
	run_pending ();
	EXPECT_EQ (GDK_X_CURSOR, type_of (ed->cursors ()->scissors ()));
	EXPECT_EQ (GDK_XTERM, type_of (ed->cursors ()->selector ()));
	EXPECT_EQ (GDK_FLEUR, type_of (ed->cursors ()->move ()));
	// Puts back the old value, or removes the variable if there was none, since an empty value is
	// not the same as an unset one for the tests that follow.
	was_path ? setenv ("SORREL_DATA_PATH", old_path.c_str (), 1) : unsetenv ("SORREL_DATA_PATH");
}
