/* Audio lanes of a running program with a session: the region views of a
 * track's playlist placed at the editor's zoom, their names, colours and
 * layering following the regions, views going with their regions, the
 * lane's header styles and background, and a take recorded on the dummy
 * back end showing up on its lane when the transport stops. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include <gtkmm/box.h>
#include <sndfile.h>

#include "guikit/action_manager.h"
#include "guikit/colors.h"
#include "kiln/undo.h"
#include "peakdraw/wave_view.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/panner_shell.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_undo.h"
#include "tableau/canvas.h"
#include "tableau/rectangle.h"
#include "tableau/text.h"

#include "config/ui_configuration.h"
#include "editing_dialogs/audio_region_editor.h"
#include "editor/editor.h"
#include "lanes/audio_region_view.h"
#include "lanes/audio_streamview.h"
#include "lanes/audio_time_axis.h"
#include "lanes/automation_time_axis.h"
#include "lanes/ghostregion.h"
#include "lanes/selection.h"
#include "lanes/tape_region_view.h"

#include "audio_lane_fixture.h"

using SORREL::samplecnt_t;
using SORREL::samplepos_t;
using namespace SorrelCanvas;

namespace {

class AudioLaneTest : public AudioLaneFixture
{
protected:
	static void SetUpTestSuite () { start_on_new_session ("/tmp/mz-audiolane-XXXXXX"); }

	static void TearDownTestSuite () { remove_home (); }
};

/* the regions' names in the order their views are drawn, bottom first */
std::vector<std::string>
drawn_order (StreamView& sv)
{
	std::vector<std::string> names;
	for (Item* i : sv.canvas_item ()->items ()) {
		for (RegionView* rv : sv.region_view_list ()) {
			if (rv->get_canvas_group () == i) {
				names.push_back (rv->region ()->name ());
			}
		}
	}
	return names;
}

/* a mono file at another rate than the session's, opened as it is */
boost::shared_ptr<SORREL::Source>
foreign_rate_source (SORREL::Session& s, std::string const& path)
{
	SF_INFO info = {};
	info.samplerate = 44100;
	info.channels = 1;
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	EXPECT_TRUE (sf);
	std::vector<float> buf (44100, 0.1f);
	sf_writef_float (sf, buf.data (), (sf_count_t) buf.size ());
	sf_close (sf);
	return boost::shared_ptr<SORREL::Source> (new SORREL::AudioFileSource (s, path));
}

/* a mono file at the session's rate rising from 0 to 0.5 over a second */
boost::shared_ptr<SORREL::Source>
ramp_source (SORREL::Session& s, std::string const& path)
{
	SF_INFO info = {};
	info.samplerate = 48000;
	info.channels = 1;
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	EXPECT_TRUE (sf);
	std::vector<float> buf (48000);
	for (size_t i = 0; i < buf.size (); ++i) {
		buf[i] = 0.5f * i / buf.size ();
	}
	sf_writef_float (sf, buf.data (), (sf_count_t) buf.size ());
	sf_close (sf);
	return boost::shared_ptr<SORREL::Source> (new SORREL::AudioFileSource (s, path));
}

/* a peak as the editor's entry shows it */
std::string
peak_text (SORREL::AudioRegion const& r)
{
	char buf[32];
	snprintf (buf, sizeof (buf), "%.2f", AudioRegionEditor::gain_to_db (r.maximum_amplitude ()));
	return buf;
}

} // namespace

TEST_F (AudioLaneTest, RegionViewsSitAtTheZoomAndFollowTheirRegions)
{
	boost::shared_ptr<SORREL::AudioTrack> track = new_track ("Drums");
	SORREL::Region::SourceList const srcs = tone ("drums");
	boost::shared_ptr<SORREL::AudioRegion> a = add_region (track, srcs, "kick", 48000, 96000);
	boost::shared_ptr<SORREL::AudioRegion> b = add_region (track, srcs, "snare", 96000, 96000);
	boost::shared_ptr<SORREL::AudioRegion> c = add_region (track, srcs, "hat", 300000, 24000);
	zoom (480);

	AudioTimeAxisView* lane = lane_for (track);
	ASSERT_TRUE (lane);
	AudioStreamView* sv = lane->audio_view ();
	ASSERT_TRUE (sv) << "an audio lane has an audio container";
	ASSERT_EQ (3u, sv->region_view_list ().size ()) << "the editor has idled: the playlist is shown at once";

	for (int64_t spp : { 480, 1200 }) {
		zoom (spp);
		for (auto const& r : { a, b, c }) {
			SCOPED_TRACE (r->name () + " at " + std::to_string (spp));
			AudioRegionView* rv = view_of (*sv, r);
			ASSERT_TRUE (rv);
			EXPECT_DOUBLE_EQ (std::round (r->position () / (double) spp),
					  rv->get_canvas_group ()->position ().x);
			EXPECT_NEAR (r->length () / (double) spp, rv->get_canvas_frame ()->get ().width (), 1.0);
			EXPECT_NEAR (r->length () / (double) spp, rv->pending_peak_rectangle ()->get ().width (), 1.0);
			EXPECT_EQ (r->name (), rv->get_item_name ());
			EXPECT_EQ (r->name (), rv->get_name_text ()->text ());
			/* the program's small font, not the toolkit's fallback */
			EXPECT_EQ (std::string (UIConfiguration::instance ().get_SmallFont ().to_string ()),
				   std::string (rv->get_name_text ()->font_description ().to_string ()));
		}
	}
	zoom (480);

	/* the three layers of the stacking, as the playlist orders them */
	EXPECT_EQ ((std::vector<std::string> { "kick", "hat", "snare" }), drawn_order (*sv));
	a->raise_to_top ();
	ASSERT_TRUE (run_until ([&] { return drawn_order (*sv).back () == "kick"; })) << "raised, drawn on top";

	/* colours from the theme by state */
	UIConfiguration& cfg (UIConfiguration::instance ());
	AudioRegionView* rv = view_of (*sv, b);
	uint32_t const plain = cfg.color_mod ("time axis view item base", "time axis view item base");
	EXPECT_EQ (Guikit::HSV (plain).mod (cfg.modifier ("opaque region base")).color (),
		   rv->get_canvas_frame ()->fill_color ());
	rv->set_selected (true);
	EXPECT_EQ (Guikit::HSV (cfg.color ("selected region base")).mod (cfg.modifier ("opaque region base")).color (),
		   rv->get_canvas_frame ()->fill_color ());
	ASSERT_TRUE (rv->get_selection_frame ());
	EXPECT_TRUE (rv->get_selection_frame ()->visible ());
	rv->set_selected (false);
	EXPECT_FALSE (rv->get_selection_frame ()->visible ());
	rv->drag_start ();
	EXPECT_EQ (Guikit::HSV (cfg.color_mod ("time axis view item base", "dragging region"))
			   .mod (cfg.modifier ("transparent region base"))
			   .color (),
		   rv->get_canvas_frame ()->fill_color ());
	rv->drag_end ();
	EXPECT_EQ (Guikit::HSV (plain).mod (cfg.modifier ("opaque region base")).color (),
		   rv->get_canvas_frame ()->fill_color ());
	b->set_muted (true);
	ASSERT_TRUE (run_until ([&] { return rv->get_item_name () == "!snare"; })) << "the mute mark once";
	EXPECT_EQ (Guikit::HSV (plain).mod (cfg.modifier ("transparent region base")).color (),
		   rv->get_canvas_frame ()->fill_color ());
	b->set_muted (false);
	ASSERT_TRUE (run_until ([&] { return rv->get_item_name () == "snare"; }));
	screenshot ("audio-lane-regions");

	/* the gain in the name */
	char minus_inf[32];
	snprintf (minus_inf, sizeof (minus_inf), " (%.1fdB)", -HUGE_VAL);
	struct Gain {
		float g;
		std::string suffix;
	} const gains[] = { { 0.5f, " (-6.0dB)" }, { 2.f, " (6.0dB)" }, { 0.f, minus_inf }, { 1.f, "" } };
	for (Gain const& g : gains) {
		b->set_scale_amplitude (g.g);
		EXPECT_TRUE (run_until ([&] { return rv->get_item_name () == "snare" + g.suffix; }))
			<< g.g << " shows " << rv->get_item_name ();
	}

	/* a new gap between the region rows lays the views out again */
	double const row = sv->child_height ();
	EXPECT_EQ (row, rv->height ());
	cfg.set_vertical_region_gap (6);
	run_pending ();
	EXPECT_EQ (row - 6, rv->height ());
	EXPECT_EQ (row - 6, view_of (*sv, c)->get_canvas_frame ()->get ().height ());
	cfg.set_vertical_region_gap (0);
	run_pending ();
	EXPECT_EQ (row, rv->height ());

	/* a region moved and renamed */
	b->set_position (400000);
	b->set_name ("rimshot");
	ASSERT_TRUE (run_until ([&] { return rv->get_name_text ()->text () == "rimshot"; }));
	EXPECT_DOUBLE_EQ (std::round (400000 / 480.0), rv->get_canvas_group ()->position ().x);

	/* a region taken off the playlist takes its view along, and nothing else */
	track->playlist ()->remove_region (c);
	ASSERT_TRUE (run_until ([&] { return sv->region_view_list ().size () == 2u; }));
	EXPECT_FALSE (sv->find_view (c));
	EXPECT_TRUE (view_of (*sv, a) && view_of (*sv, b));
}

TEST_F (AudioLaneTest, ViewsOfOddRegionsAndTheAmplitudeScale)
{
	boost::shared_ptr<SORREL::AudioTrack> track = new_track ("Odd");
	AudioTimeAxisView* lane = lane_for (track);
	ASSERT_TRUE (lane);
	AudioStreamView& sv = *lane->audio_view ();
	int announced = 0;
	sv.ViewAdded.connect ([&] (RegionView*) { ++announced; });

	/* one sample long, as a recording's placeholder starts: not to be grabbed */
	SORREL::Region::SourceList const srcs = tone ("odd");
	struct Len {
		samplecnt_t length;
		bool sensitive;
	} const lens[] = { { 1, false }, { 2, true } };
	for (Len const& l : lens) {
		boost::shared_ptr<SORREL::AudioRegion> r = add_region (track, srcs, "short", 0, l.length);
		ASSERT_TRUE (run_until ([&] { return view_of (sv, r); }));
		EXPECT_EQ (l.sensitive, view_of (sv, r)->sensitive ()) << l.length;
		track->playlist ()->remove_region (r);
		ASSERT_TRUE (run_until ([&] { return !sv.find_view (r); }));
	}

	/* every call makes a view, the newest first */
	boost::shared_ptr<SORREL::AudioRegion> twice = SORREL::AudioRegion::create (*s, srcs, "twice", 0, 4800);
	announced = 0;
	RegionView* first = sv.add_region_view_internal (twice, false);
	RegionView* second = sv.add_region_view_internal (twice, false);
	ASSERT_TRUE (first && second && first != second);
	EXPECT_EQ (second, sv.region_view_list ().front ());
	EXPECT_EQ (2, announced);

	/* a MIDI region gets no audio view */
	boost::shared_ptr<SORREL::Source> ms (
		new SORREL::MidiSource (*s, home + "/odd.mid", SORREL::MidiSource::Writable));
	boost::shared_ptr<SORREL::MidiRegion> mr =
		SORREL::MidiRegion::create (*s, SORREL::Region::SourceList (1, ms), "notes", 0, 4800);
	size_t const had = sv.region_view_list ().size ();
	EXPECT_FALSE (sv.add_region_view_internal (mr, false));
	EXPECT_EQ (had, sv.region_view_list ().size ());
	EXPECT_EQ (2, announced);

	/* the redisplay keeps only what the playlist has */
	sv.redisplay_track ();
	EXPECT_TRUE (sv.region_view_list ().empty ());

	/* a muted region of another rate: the mute mark, then the rate mark */
	boost::shared_ptr<SORREL::Source> foreign = foreign_rate_source (*s, home + "/foreign.wav");
	boost::shared_ptr<SORREL::AudioRegion> odd =
		SORREL::AudioRegion::create (*s, SORREL::Region::SourceList (1, foreign), "slow");
	odd->set_muted (true);
	track->playlist ()->add_region (odd, 0);
	ASSERT_TRUE (run_until ([&] { return view_of (sv, odd); }));
	EXPECT_EQ ("!*slow", view_of (sv, odd)->get_item_name ());

	struct Scale {
		double value;
		int result;
		double kept;
	} const scales[] = {
		{ 0.5, -1, 1.0 }, { NAN, -1, 1.0 }, { 1.0, 0, 1.0 }, { 2.5, 0, 2.5 }, { 0.99, -1, 2.5 },
	};
	for (Scale const& sc : scales) {
		EXPECT_EQ (sc.result, sv.set_amplitude_above_axis (sc.value)) << sc.value;
		EXPECT_EQ (sc.kept, sv.get_amplitude_above_axis ()) << sc.value;
		EXPECT_EQ (sc.kept, view_of (sv, odd)->get_amplitude_above_axis ()) << sc.value;
	}

	/* a view copied for a copied region keeps the amplitude scale */
	{
		boost::shared_ptr<SORREL::AudioRegion> dup = SORREL::AudioRegion::create (*s, srcs, "dup", 0, 9600);
		dup->set_position (96000);
		AudioRegionView copy (*view_of (sv, odd), dup);
		EXPECT_EQ (2.5, copy.get_amplitude_above_axis ());
		EXPECT_EQ ("dup", copy.get_item_name ());
		EXPECT_DOUBLE_EQ (ed->sample_to_pixel (96000), copy.get_canvas_group ()->position ().x);
	}

	/* the region height less the gap, never below 3 pixels */
	AudioRegionView* rv = view_of (sv, odd);
	struct Height {
		uint32_t gap;
		double asked;
		double got;
	} const heights[] = { { 0, 2, 3 }, { 0, 60, 60 }, { 4, 60, 56 }, { 4, 6, 3 } };
	for (Height const& h : heights) {
		UIConfiguration::instance ().set_vertical_region_gap (h.gap);
		rv->set_height (h.asked);
		EXPECT_EQ (h.got, rv->height ()) << h.gap << " " << h.asked;
		EXPECT_EQ (h.got, rv->get_canvas_frame ()->get ().height ()) << h.gap << " " << h.asked;
	}

	/* the ghost of a view in a child lane takes its place and width */
	zoom (480);
	GhostRegion* g = rv->add_ghost (*lane);
	ASSERT_TRUE (dynamic_cast<AudioGhostRegion*> (g));
	EXPECT_NEAR (odd->length () / 480.0, g->base_rect ()->get ().width (), 1.0);
	delete g;
	EXPECT_TRUE (rv->ghost_list ().empty ());
}

/* A tape-mode track shows every region, recorded or not, in tape views;
 * hiding the crossfades around a region reaches exactly the views whose
 * regions share a sample with it and tells which sides were shown. */
TEST_F (AudioLaneTest, TapeTracksGetTapeViewsAndCrossfadesHideByOverlap)
{
	SORREL::Region::SourceList const srcs = tone ("tape");
	boost::shared_ptr<SORREL::AudioTrack> tape = new_track ("Tape");
	tape->set_mode (SORREL::Destructive);
	AudioTimeAxisView* tlane = lane_for (tape);
	ASSERT_TRUE (tlane);
	AudioStreamView& tsv = *tlane->audio_view ();
	boost::shared_ptr<SORREL::AudioRegion> tr = add_region (tape, srcs, "reel", 0, 4800);
	ASSERT_TRUE (run_until ([&] { return view_of (tsv, tr); }));
	EXPECT_TRUE (dynamic_cast<TapeAudioRegionView*> (view_of (tsv, tr)));
	for (bool recording : { false, true }) {
		std::unique_ptr<RegionView> v (tsv.create_region_view (tr, false, recording));
		EXPECT_TRUE (dynamic_cast<TapeAudioRegionView*> (v.get ())) << recording;
	}

	boost::shared_ptr<SORREL::AudioTrack> track = new_track ("Fades");
	AudioTimeAxisView* lane = lane_for (track);
	ASSERT_TRUE (lane);
	AudioStreamView& sv = *lane->audio_view ();
	zoom (48);
	/* a at 0..47999 with both crossfades shown, b at 48000.. with only
	 * its start shown */
	boost::shared_ptr<SORREL::AudioRegion> a = add_region (track, srcs, "a", 0, 48000);
	boost::shared_ptr<SORREL::AudioRegion> b = add_region (track, srcs, "b", 48000, 48000);
	ASSERT_TRUE (run_until ([&] { return view_of (sv, a) && view_of (sv, b); }));
	struct Case {
		char const* what;
		samplepos_t at;
		samplecnt_t len;
		std::vector<boost::shared_ptr<SORREL::AudioRegion>> starts, ends;
	} const cases[] = {
		{ "one sample inside a", 1, 1, { a }, { a } },
		{ "ending just before b", 40000, 8000, { a }, { a } },
		{ "ending on b's first sample", 40000, 8001, { a, b }, { a } },
		{ "past both", 200000, 4800, {}, {} },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		for (auto const& r : { a, b }) {
			r->set_fade_in_length (4800);
			r->set_fade_out_length (r == a ? 4800 : 10);
		}
		run_pending ();
		ASSERT_TRUE (view_of (sv, a)->start_xfade_shown () && view_of (sv, a)->end_xfade_shown ());
		ASSERT_TRUE (view_of (sv, b)->start_xfade_shown () && !view_of (sv, b)->end_xfade_shown ());
		boost::shared_ptr<SORREL::AudioRegion> probe =
			SORREL::AudioRegion::create (*s, srcs, "probe", 0, c.len);
		probe->set_position (c.at);
		auto const shown = sv.hide_xfades_with (probe);
		std::list<AudioRegionView*> starts, ends;
		for (auto const& r : c.starts) {
			starts.push_back (view_of (sv, r));
		}
		for (auto const& r : c.ends) {
			ends.push_back (view_of (sv, r));
		}
		/* the list runs newest first */
		starts.sort ();
		ends.sort ();
		std::list<AudioRegionView*> got_starts = shown.first, got_ends = shown.second;
		got_starts.sort ();
		got_ends.sort ();
		EXPECT_EQ (starts, got_starts);
		EXPECT_EQ (ends, got_ends);
		for (auto const& r : { a, b }) {
			bool const hit = std::find (c.starts.begin (), c.starts.end (), r) != c.starts.end ();
			EXPECT_EQ (!hit, view_of (sv, r)->start_xfade_shown ()) << r->name ();
			EXPECT_FALSE (hit && view_of (sv, r)->end_xfade_shown ()) << r->name ();
		}
		/* the fades are redrawn for the next case */
		for (auto const& r : { a, b }) {
			r->set_fade_in_length (64);
			r->set_fade_out_length (64);
		}
		run_pending ();
	}
}

TEST_F (AudioLaneTest, TheAudioRegionEditorEditsTheGainAndShowsThePeak)
{
	boost::shared_ptr<SORREL::AudioTrack> track = new_track ("Props");
	AudioTimeAxisView* lane = lane_for (track);
	ASSERT_TRUE (lane);
	boost::shared_ptr<SORREL::AudioRegion> r = SORREL::AudioRegion::create (
		*s, SORREL::Region::SourceList (1, ramp_source (*s, home + "/ramp.wav")), "ramp", 0, 24000);
	track->playlist ()->add_region (r, 0);
	AudioRegionView* rv = 0;
	ASSERT_TRUE (run_until ([&] { return (rv = view_of (*lane->audio_view (), r)); }));

	/* made once, shown at every request */
	rv->show_region_editor ();
	AudioRegionEditor* re = dynamic_cast<AudioRegionEditor*> (rv->region_editor ());
	ASSERT_TRUE (re);
	rv->show_region_editor ();
	EXPECT_EQ (re, rv->region_editor ());
	ASSERT_TRUE (run_until ([&] { return re->get_mapped (); }));
	ASSERT_TRUE (run_until ([&] { return re->peak_entry ().get_text () != "Calculating..."; }));
	EXPECT_EQ (peak_text (*r), re->peak_entry ().get_text ());
	EXPECT_FALSE (re->peak_entry ().get_editable ());
	screenshot ("audio-region-editor");

	/* the gain in dB, one decimal, held within +-40 dB */
	struct Gain {
		float factor;
		char const* shown;
	} const gains[] = {
		{ 1.f, "0.0" }, { 0.5f, "-6.0" }, { 1000.f, "40.0" }, { 1e-6f, "-40.0" }, { 0.f, "-40.0" }
	};
	for (Gain const& g : gains) {
		SCOPED_TRACE (g.factor);
		r->set_scale_amplitude (g.factor);
		ASSERT_TRUE (run_until ([&] { return re->gain_spin ().get_text () == g.shown; }));
		EXPECT_EQ (g.factor, r->scale_amplitude ()) << "showing a bound sets nothing";
	}
	/* the spin sets the region's gain, without an undo step */
	r->set_scale_amplitude (1.f);
	ASSERT_TRUE (run_until ([&] { return re->gain_spin ().get_text () == "0.0"; }));
	size_t const steps = s->undo ().history ().undo_depth ();
	re->gain_spin ().set_value (-40.0);
	EXPECT_FLOAT_EQ (0.01f, r->scale_amplitude ());
	re->gain_spin ().set_value (0.0);
	EXPECT_FLOAT_EQ (1.f, r->scale_amplitude ());
	EXPECT_EQ (steps, s->undo ().history ().undo_depth ());

	/* trims ask for new peaks, each in turn, the last one shown; a move asks for none */
	for (SORREL::samplecnt_t len : { 6000, 12000, 36000 }) {
		r->set_length (len);
	}
	std::string const last = peak_text (*r);
	ASSERT_NE (peak_text (*r), re->peak_entry ().get_text ());
	ASSERT_TRUE (run_until ([&] { return re->peak_entry ().get_text () == last; }));
	/* a trim's peak can equal the last one's: wait for all three */
	ASSERT_TRUE (run_until ([&] { return !re->peaks_pending (); }));
	re->peak_entry ().set_text ("moved");
	r->set_position (4800);
	run_pending ();
	EXPECT_EQ ("moved", re->peak_entry ().get_text ());

	/* going away with peaks still asked for waits for them; their results are dropped */
	r->set_length (48000);
	r->set_length (30000);
	track->playlist ()->remove_region (r);
	ASSERT_TRUE (run_until ([&] { return !view_of (*lane->audio_view (), r); }));
	run_pending ();
}

TEST_F (AudioLaneTest, TheEditorShowsAudioRoutesOnAudioLanesStyledByKind)
{
	boost::shared_ptr<SORREL::AudioTrack> track = new_track ("Vox");
	SORREL::RouteList busses = s->routes ().new_audio_route (2, 2, nullptr, 1, "FX");
	ASSERT_EQ (1u, busses.size ());
	boost::shared_ptr<SORREL::Route> midi =
		boost::shared_ptr<SORREL::Route> (s->routes ().new_midi_track (1, "Keys").front ());

	UIConfiguration& cfg (UIConfiguration::instance ());
	struct Kind {
		boost::shared_ptr<SORREL::Route> route;
		char const* unselected;
		char const* selected;
		char const* background;
	} const kinds[] = {
		{ track, "AudioTrackControlsBaseUnselected", "AudioTrackControlsBaseSelected", "audio track base" },
		{ busses.front (), "BusControlsBaseUnselected", "BusControlsBaseSelected", "audio bus base" },
		{ s->routes ().master_out (), "BusControlsBaseUnselected", "BusControlsBaseSelected",
		  "audio bus base" },
	};
	for (Kind const& k : kinds) {
		SCOPED_TRACE (k.route->name ());
		AudioTimeAxisView* lane = lane_for (k.route);
		ASSERT_TRUE (lane);
		EXPECT_EQ (k.unselected, lane->controls_event_box ().get_name ());
		ed->get_selection ().set (lane);
		EXPECT_EQ (k.selected, lane->controls_event_box ().get_name ());
		ed->get_selection ().clear_tracks ();
		EXPECT_EQ (k.unselected, lane->controls_event_box ().get_name ());
		EXPECT_EQ (cfg.color_mod (k.background, k.background), lane->view ()->background ()->fill_color ());
		if (!k.route->is_track ()) {
			EXPECT_TRUE (lane->view ()->region_view_list ().empty ()) << "a bus shows no regions";
		}
	}
	ASSERT_TRUE (run_until ([&] { return ed->rtav_from_route (midi); }));
	EXPECT_FALSE (dynamic_cast<AudioTimeAxisView*> (ed->rtav_from_route (midi))) << "no audio lane for MIDI";

	/* a theme change recolours the background */
	AudioTimeAxisView* fx = lane_for (busses.front ());
	uint32_t const before = cfg.color ("audio bus base");
	cfg.set_color ("lanes:audio bus", 0x204020ff);
	cfg.ColorsChanged ();
	EXPECT_EQ (cfg.color_mod ("audio bus base", "audio bus base"), fx->view ()->background ()->fill_color ());
	EXPECT_NE (before, fx->view ()->background ()->fill_color ());
	screenshot ("audio-lane-kinds");
	cfg.set_color ("lanes:audio bus", before);
	cfg.ColorsChanged ();

	/* whether a lane is shown is kept in its GUI state (the route's, which
	 * a second lane of the route shares) */
	AudioTimeAxisView own (*ed, s, *ed->track_canvas ());
	own.set_route (track);
	int nth = 0;
	own.show_at (2000, nth, &headers);
	EXPECT_EQ ("1", own.gui_property ("visible"));
	own.hide ();
	EXPECT_EQ ("0", own.gui_property ("visible"));
	own.show_at (2000, nth, &headers);
	EXPECT_EQ ("1", own.gui_property ("visible")) << "the editor's lane of the route stays shown";
}

TEST_F (AudioLaneTest, ATakeRecordedOnTheDummyBackEndAppearsWhenTheTransportStops)
{
	record_a_take ("audio-lane-take", 2);
	record_a_take ("audio-lane-take-plain", 1, false);
}

/* An audio track's automation lanes: ghosts of its regions as their views
 * come, one child per parameter however often it is asked for, and pan
 * lanes made again when the panner changes. */
TEST_F (AudioLaneTest, AutomationChildrenGetGhostsAreMadeOnceAndFollowThePanner)
{
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Children");
	zoom (480);
	AudioTimeAxisView* lane = lane_for (t);
	ASSERT_TRUE (lane && lane->audio_view ());
	boost::shared_ptr<AutomationTimeAxisView> gain = lane->gain_track ();
	boost::shared_ptr<AutomationTimeAxisView> trim = lane->trim_track ();
	ASSERT_TRUE (gain && trim);
	Tessera::Parameter const g (SORREL::GainAutomation);
	lane->create_automation_child (g, true);
	EXPECT_EQ (gain, lane->gain_track ()) << "the same child, not a new one";
	EXPECT_TRUE (gain->marked_for_display ());
	ASSERT_FALSE (trim->marked_for_display ());

	boost::shared_ptr<SORREL::AudioRegion> r = add_region (t, tone ("children"), "children", 48000, 96000);
	ASSERT_TRUE (run_until ([&] { return view_of (*lane->audio_view (), r); }));
	RegionView* rv = view_of (*lane->audio_view (), r);
	auto ghosts_of = [rv] (AutomationTimeAxisView& child) {
		size_t n = 0;
		for (GhostRegion* gr : child.ghost_list ()) {
			n += &gr->owner_view () == rv;
		}
		return n;
	};
	EXPECT_EQ (1u, ghosts_of (*gain)) << "the region's view has its ghost in the shown gain lane";
	EXPECT_EQ (0u, ghosts_of (*trim)) << "a hidden lane waits";
	lane->create_automation_child (Tessera::Parameter (SORREL::TrimAutomation), true);
	EXPECT_EQ (trim, lane->trim_track ());
	EXPECT_EQ (1u, ghosts_of (*trim)) << "and gets it when it shows";
	lane->create_automation_child (g, true);
	EXPECT_EQ (1u, ghosts_of (*gain)) << "once";

	lane->create_automation_child (g, false);
	EXPECT_EQ (gain, lane->gain_track ());
	EXPECT_FALSE (gain->marked_for_display ());
	lane->create_automation_child (Tessera::Parameter (SORREL::TrimAutomation), false);

	ASSERT_TRUE (t->panner_shell ());
	ASSERT_FALSE (lane->pan_tracks ().empty ());
	boost::shared_ptr<AutomationTimeAxisView> pan = lane->pan_tracks ().front ();
	lane->create_automation_child (pan->parameter (), true);
	ASSERT_TRUE (pan->marked_for_display ());
	/* two inputs instead of one: another panner */
	t->panner_shell ()->configure (2, 2);
	EXPECT_TRUE (run_until ([&] { return !pan->marked_for_display (); }))
		<< "the pan lanes are set up again for the new panner";
	EXPECT_FALSE (lane->pan_tracks ().empty ());
	s->routes ().remove_route (t);
	run_pending ();
}

/* An audio ghost in an automation lane shows its background and the
 * ghost colours; in another lane its background stays hidden and its
 * waveforms take the source track's colour. Its channels share the host
 * lane's height from the top. */
TEST_F (AudioLaneTest, AudioGhostsShareTheHostLaneAndTakeItsKindsColours)
{
	zoom (480);
	std::list<boost::shared_ptr<SORREL::AudioTrack>> tl =
		s->routes ().new_audio_track (2, 2, nullptr, 1, "Ghostly");
	ASSERT_EQ (1u, tl.size ());
	boost::shared_ptr<SORREL::AudioTrack> t = tl.front ();
	AudioTimeAxisView* lane = lane_for (t);
	ASSERT_TRUE (lane && lane->audio_view () && lane->gain_track ());
	lane->set_color (0xff8000ff);
	SORREL::Region::SourceList srcs = tone ("ghost left");
	SORREL::Region::SourceList const right = tone ("ghost right");
	srcs.insert (srcs.end (), right.begin (), right.end ());
	boost::shared_ptr<SORREL::AudioRegion> r = add_region (t, srcs, "ghostly", 48000, 96000);
	ASSERT_TRUE (run_until ([&] { return view_of (*lane->audio_view (), r); }));
	RegionView* rv = view_of (*lane->audio_view (), r);
	EXPECT_EQ (0xff8000c8u, AudioGhostRegion (*rv, *lane, *lane, 0).source_track_color (200));

	UIConfiguration& c (UIConfiguration::instance ());
	struct Host {
		TimeAxisView* lane;
		bool background;
		uint32_t fill;
	} const hosts[] = {
		{ lane->gain_track ().get (), true, c.color ("ghost track wave fill") },
		{ lane, false, 0xff8000c8u },
	};
	for (Host const& h : hosts) {
		SCOPED_TRACE (h.lane->name ());
		h.lane->remove_ghost (rv);
		h.lane->add_ghost (rv);
		AudioGhostRegion* g = 0;
		for (GhostRegion* gr : h.lane->ghost_list ()) {
			g = &gr->owner_view () == rv ? dynamic_cast<AudioGhostRegion*> (gr) : g;
		}
		ASSERT_TRUE (g);
		EXPECT_EQ (h.background, g->base_rect ()->visible ());
		ASSERT_EQ (2u, g->wave_views.size ());
		h.lane->set_height (60);
		for (size_t i = 0; i < 2; ++i) {
			EXPECT_EQ (h.fill, g->wave_views[i]->fill_color ());
			EXPECT_DOUBLE_EQ (30, g->wave_views[i]->height ());
			EXPECT_DOUBLE_EQ (30.0 * i, g->wave_views[i]->position ().y);
		}
		h.lane->remove_ghost (rv);
	}
	s->routes ().remove_route (t);
	run_pending ();
}
