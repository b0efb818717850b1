/* The strip-silence dialog of a running program with a session: the
 * values it starts with and keeps in the session, the silences it shows
 * on the region views while it is open, the regions its Apply leaves (one
 * undo step), a Cancel that changes nothing, and the fade length the
 * analysis leaves beside the sounds. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "guikit/action_manager.h"
#include "kiln/string_convert.h"
#include "kiln/xml++.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_undo.h"
#include "tableau/canvas.h"

#include "editing_dialogs/strip_silence_dialog.h"
#include "editor/editor.h"
#include "lanes/region_view.h"
#include "lanes/selection.h"
#include "tests/app_fixture.h"
#include "tests/wav_file.h"
#include "transport/audio_clock.h"

using SORREL::AudioRegion;
using SORREL::samplecnt_t;
using SORREL::samplepos_t;

namespace {

StripSilenceDialog*
shown_dialog ()
{
	StripSilenceDialog* r = nullptr;
	GList* tops = gtk_window_list_toplevels ();
	for (GList* l = tops; l; l = l->next) {
		GtkWidget* w = GTK_WIDGET (l->data);
		if (GTK_IS_DIALOG (w) && gtk_widget_get_mapped (w)) {
			if (StripSilenceDialog* d = dynamic_cast<StripSilenceDialog*> (Glib::wrap (GTK_WINDOW (w)))) {
				r = d;
			}
		}
	}
	g_list_free (tops);
	return r;
}

/* a clock set as its own editing would leave it */
void
edit_clock (AudioClock& c, samplecnt_t v)
{
	c.set (v, true);
	c.ValueEdited (); /* EMIT SIGNAL */
}

/* Answers the next strip-silence dialog: opened () sees it as it comes
 * up, set () fills its widgets; then, once a complete analysis is shown
 * (unless the answer is to come at once), analysed () looks at it and the
 * button of the response is clicked. */
struct Answer {
	std::function<void (StripSilenceDialog&)> opened;
	std::function<void (StripSilenceDialog&)> set;
	std::function<void (StripSilenceDialog&)> analysed;
	int response;
	bool at_once = false;

	int stage = 0;
	sigc::connection timer = {};

	bool tick ()
	{
		StripSilenceDialog* d = shown_dialog ();
		if (!d) {
			return true;
		}
		if (stage == 0) {
			if (opened) {
				opened (*d);
			}
			if (set) {
				set (*d);
				/* every change starts the analysis again */
				EXPECT_FALSE (d->apply_button ()->is_sensitive ());
				EXPECT_EQ ("Analyzing", d->progress_bar ().get_text ());
			}
			stage = 1;
		}
		if (!at_once && !d->apply_button ()->is_sensitive ()) {
			return true;
		}
		if (!at_once && analysed) {
			analysed (*d);
		}
		stage = 2;
		GtkWidget* b = gtk_dialog_get_widget_for_response (GTK_DIALOG (d->gobj ()), response);
		EXPECT_TRUE (b);
		if (b) {
			gtk_button_clicked (GTK_BUTTON (b));
		}
		return false;
	}

	void start () { timer = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &Answer::tick), 5); }
};

class StripSilenceTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	SORREL::Session* s = nullptr;
	boost::shared_ptr<SORREL::AudioTrack> track;

	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-strip-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		/* tone, silence, tone */
		write_wav (home + "/tst.wav", 40000, 1, [] (int i, int) {
			return i < 10000 || i >= 30000 ? 0.5 * std::sin (2.0 * M_PI * 1000.0 * i / 48000.0) : 0.0;
		});
		write_wav (home + "/long.wav", 48000 * 120, 1, [] (int i, int) {
			return (i / 48000) % 2 ? 0.5 * std::sin (2.0 * M_PI * 1000.0 * i / 48000.0) : 0.0;
		});
	}

	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		ASSERT_TRUE (ed && ui->session ());
		s = ui->session ();
		ui->main_window_ref ().resize (1200, 800);
		ActionManager::get_action ("Common", "show-editor")->activate ();
		ui->main_window_ref ().present ();
		ASSERT_TRUE (run_until (
			[] { return ed->track_canvas ()->get_mapped () && ed->visible_canvas_width () > 300; }));
		ed->get_selection ().clear ();
		run_pending ();
	}

	/* a new track with one region of the file at 2000, selected */
	boost::shared_ptr<AudioRegion> selected_region (std::string const& name, std::string const& file)
	{
		std::list<boost::shared_ptr<SORREL::AudioTrack>> tl =
			s->routes ().new_audio_track (1, 2, nullptr, 1, name);
		EXPECT_EQ (1u, tl.size ());
		std::vector<boost::shared_ptr<SORREL::AudioFileSource>> srcs =
			s->media ().import_audio_file (home + "/" + file);
		EXPECT_FALSE (srcs.empty ());
		SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
		boost::shared_ptr<AudioRegion> r = AudioRegion::create (*s, sl, name);
		track = tl.front ();
		track->playlist ()->add_region (r, 2000);
		run_pending ();
		RegionView* v = view_of (r);
		EXPECT_TRUE (v);
		if (v) {
			RegionSelection rs;
			rs.push_back (v);
			ed->get_selection ().set (rs);
		}
		return r;
	}

	RegionView* view_of (boost::shared_ptr<SORREL::Region> r)
	{
		RegionView* v = nullptr;
		run_until ([&] {
			RegionSelection one;
			ed->get_regionviews_by_id (r->id (), one);
			v = one.empty () ? nullptr : one.front ();
			return v != nullptr;
		});
		return v;
	}

	void strip_with (Answer& a)
	{
		a.start ();
		ActionManager::get_action ("Region", "strip-region-silence")->activate ();
		a.timer.disconnect ();
		run_pending ();
	}

	std::string remembered (char const* what)
	{
		XMLNode* n = s->extra_xml ("StripSilence");
		std::string v;
		if (n) {
			n->get_property (what, v);
		}
		return v;
	}

	static std::vector<std::pair<samplepos_t, samplepos_t>> bounds (boost::shared_ptr<SORREL::Playlist> pl)
	{
		std::vector<std::pair<samplepos_t, samplepos_t>> v;
		for (auto const& r : pl->region_list ()) {
			v.push_back (std::make_pair (r->position (), r->end ()));
		}
		std::sort (v.begin (), v.end ());
		return v;
	}
};

} // namespace

/* Runs first: with nothing kept in the session the dialog starts with
 * -60 dBFS, 1000 and 64 samples and analyses at once; the silence shows
 * on the region's view. Cancel, during the analysis or after it, keeps
 * nothing and changes nothing, and takes the silence off the view. */
TEST_F (StripSilenceTest, StartingValuesAndCancel)
{
	ASSERT_EQ (nullptr, s->extra_xml ("StripSilence"));
	boost::shared_ptr<AudioRegion> r = selected_region ("Cancelled", "tst.wav");
	boost::shared_ptr<SORREL::Playlist> pl = r->playlist ();
	RegionView* v = view_of (r);
	ASSERT_TRUE (v);
	uint32_t const depth = s->undo ().undo_depth ();

	for (bool at_once : { true, false }) {
		SCOPED_TRACE (at_once ? "cancelled at once" : "cancelled after the analysis");
		size_t shown = 0;
		Answer a { [] (StripSilenceDialog& d) {
				  EXPECT_EQ ("Strip Silence", d.get_title ());
				  EXPECT_DOUBLE_EQ (-60.0, d.threshold_spinner ().get_value ());
				  EXPECT_EQ (1u, d.threshold_spinner ().get_digits ());
				  EXPECT_EQ (1000, d.minimum_length ());
				  EXPECT_EQ (64, d.fade_length ());
				  EXPECT_TRUE (d.cancel_button ()->is_sensitive ());
			  },
			   nullptr,
			   [&shown, v] (StripSilenceDialog& d) {
				   EXPECT_EQ ("", d.progress_bar ().get_text ());
				   shown = v->silent_frames ().size ();
				   screenshot ("strip-silence");
			   },
			   Gtk::RESPONSE_CANCEL, at_once };
		strip_with (a);
		EXPECT_EQ (2, a.stage);
		if (!at_once) {
			EXPECT_EQ (1u, shown) << "the silence between the tones";
		}
		EXPECT_TRUE (v->silent_frames ().empty ());
		EXPECT_EQ (depth, s->undo ().undo_depth ());
		ASSERT_EQ (1u, pl->n_regions ());
		EXPECT_EQ (r, pl->region_list ().front ());
		EXPECT_EQ (nullptr, s->extra_xml ("StripSilence"));
	}
	s->routes ().remove_route (track);
	run_pending ();
}

/* The values set in the dialog against the regions Apply leaves, one
 * undo step that brings the region back; each dialog opens with the
 * values the one before applied. */
TEST_F (StripSilenceTest, ApplyLeavesTheSoundsAsOneUndoStep)
{
	typedef std::vector<std::pair<samplepos_t, samplepos_t>> Bounds;
	struct Case {
		char const* what;
		double threshold;
		samplecnt_t minimum, fade;
		size_t shown;
		Bounds expected; // each bound within the fade length
	};
	/* the region lies at 2000..42000, its silence at 12000..32000 */
	Case const cases[] = {
		{ "the starting values", -60, 1000, 64, 1, { { 2000, 12000 }, { 32000, 42000 } } },
		{ "longer fades, higher threshold", -42, 2000, 128, 1, { { 2000, 12000 }, { 32000, 42000 } } },
		{ "a silence shorter than the minimum", -60, 30000, 64, 0, { { 2000, 42000 } } },
		{ "a threshold over the tones", -3, 1000, 64, 1, {} },
		{ "no fades", -50, 500, 0, 1, { { 2000, 12000 }, { 32000, 42000 } } },
	};
	double last_threshold = -60;
	samplecnt_t last_minimum = 1000, last_fade = 64;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		boost::shared_ptr<AudioRegion> r = selected_region (c.what, "tst.wav");
		boost::shared_ptr<SORREL::Playlist> pl = r->playlist ();
		RegionView* v = view_of (r);
		ASSERT_TRUE (v);
		uint32_t const depth = s->undo ().undo_depth ();
		size_t shown = 99;
		Answer a { [&] (StripSilenceDialog& d) {
				  EXPECT_DOUBLE_EQ (last_threshold, d.threshold_spinner ().get_value ());
				  EXPECT_EQ (last_minimum, d.minimum_length ());
				  EXPECT_EQ (last_fade, d.fade_length ());
			  },
			   [&c] (StripSilenceDialog& d) {
				   /* twice, the first analysis cut short by the second */
				   d.threshold_spinner ().set_value (c.threshold - 10);
				   d.threshold_spinner ().set_value (c.threshold);
				   edit_clock (d.minimum_length_clock (), c.minimum);
				   edit_clock (d.fade_length_clock (), c.fade);
			   },
			   [&shown, v] (StripSilenceDialog&) { shown = v->silent_frames ().size (); },
			   Gtk::RESPONSE_OK };
		strip_with (a);
		EXPECT_EQ (2, a.stage);
		EXPECT_EQ (c.shown, shown);
		EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
		EXPECT_EQ ("strip silence", s->undo ().next_undo ());
		Bounds const got = bounds (pl);
		ASSERT_EQ (c.expected.size (), got.size ());
		/* a sample either way: the second tone starts on a zero */
		for (size_t i = 0; i < got.size (); ++i) {
			EXPECT_NEAR (c.expected[i].first, got[i].first, c.fade + 1) << i;
			EXPECT_NEAR (c.expected[i].second, got[i].second, c.fade + 1) << i;
			/* the sound is kept, not cut into */
			EXPECT_LE (got[i].first, c.expected[i].first + 1) << i;
			EXPECT_GE (got[i].second, c.expected[i].second - 1) << i;
		}
		for (auto const& p : pl->region_list ()) {
			/* no fade length leaves the regions' own fades */
			if (c.fade > 0) {
				EXPECT_EQ (c.fade, boost::dynamic_pointer_cast<AudioRegion> (p)->fade_in_length ());
			}
			EXPECT_EQ (r->source (0), p->source (0));
		}
		std::string t;
		Kiln::double_to_string (c.threshold, t);
		EXPECT_EQ (t, remembered ("threshold"));
		EXPECT_EQ (std::to_string (c.minimum), remembered ("min-length"));
		EXPECT_EQ (std::to_string (c.fade), remembered ("fade-length"));

		s->undo ().undo (1);
		run_pending ();
		ASSERT_EQ (1u, pl->n_regions ());
		EXPECT_EQ (r, pl->region_list ().front ());
		EXPECT_EQ (2000, r->position ());
		EXPECT_EQ (40000, r->length ());
		s->undo ().redo (1);
		run_pending ();
		EXPECT_EQ (c.expected.size (), pl->n_regions ());

		last_threshold = c.threshold;
		last_minimum = c.minimum;
		last_fade = c.fade;
		s->routes ().remove_route (track);
		run_pending ();
	}
}

/* The dialog closed while it analyses a long region: the analysis is cut
 * short and the dialog goes, leaving nothing on the view. */
TEST_F (StripSilenceTest, ClosingDuringTheAnalysisStopsIt)
{
	boost::shared_ptr<AudioRegion> r = selected_region ("Closed", "long.wav");
	RegionView* v = view_of (r);
	ASSERT_TRUE (v);
	for (int turns : { 0, 3 }) {
		StripSilenceDialog* d = new StripSilenceDialog (s, { v });
		for (int i = 0; i < turns; ++i) {
			gtk_main_iteration_do (FALSE);
		}
		if (turns == 0) {
			EXPECT_FALSE (d->apply_button ()->is_sensitive ());
		}
		d->drop_rects ();
		delete d;
		EXPECT_TRUE (v->silent_frames ().empty ());
	}
	/* and left to finish it shows every silent second */
	StripSilenceDialog* d = new StripSilenceDialog (s, { v });
	EXPECT_TRUE (run_until ([d] { return d->apply_button ()->is_sensitive (); }));
	EXPECT_EQ (60u, v->silent_frames ().size ());
	std::map<boost::shared_ptr<SORREL::Region>, StripSilenceDialog::Intervals> found;
	d->silences (found);
	ASSERT_EQ (1u, found.size ());
	EXPECT_EQ (60u, found[r].size ());
	EXPECT_EQ (r->position (), found[r].front ().first);
	d->drop_rects ();
	delete d;
	EXPECT_TRUE (v->silent_frames ().empty ());
}

/* The lengths handed to the analysis and the strip keep to their floors:
 * a silence is at least one sample long, a fade never negative. */
TEST_F (StripSilenceTest, TheLengthsKeepToTheirFloors)
{
	boost::shared_ptr<AudioRegion> r = selected_region ("Floors", "tst.wav");
	RegionView* v = view_of (r);
	ASSERT_TRUE (v);
	{
		StripSilenceDialog d (s, { v });
		struct Row {
			samplecnt_t set, minimum, fade;
		} const rows[] = { { 0, 1, 0 }, { -64, 1, 0 }, { 1, 1, 1 }, { 4800, 4800, 4800 } };
		for (Row const& row : rows) {
			SCOPED_TRACE (row.set);
			edit_clock (d.minimum_length_clock (), row.set);
			edit_clock (d.fade_length_clock (), row.set);
			EXPECT_EQ (row.minimum, d.minimum_length ());
			EXPECT_EQ (row.fade, d.fade_length ());
		}
		d.drop_rects ();
	}
	s->routes ().remove_route (track);
	run_pending ();
}

/* The fade length reaches the analysis: each silence leaves it to the
 * tones beside it, so a new fade length shows other silences; a clock
 * edit that changes no value starts no new pass. */
TEST_F (StripSilenceTest, TheFadeLengthShapesTheSilencesShown)
{
	boost::shared_ptr<AudioRegion> r = selected_region ("Faded", "tst.wav");
	RegionView* v = view_of (r);
	ASSERT_TRUE (v);
	StripSilenceDialog d (s, { v });
	auto silence = [&d, &r] {
		std::map<boost::shared_ptr<SORREL::Region>, StripSilenceDialog::Intervals> found;
		d.silences (found);
		return found[r].size () == 1 ? found[r].front () : std::make_pair<samplepos_t, samplepos_t> (-1, -1);
	};
	/* the region lies at 2000..42000, its silence at 12000..32000 */
	for (samplecnt_t fade : { (samplecnt_t) 64, (samplecnt_t) 4800 }) {
		SCOPED_TRACE (fade);
		edit_clock (d.fade_length_clock (), fade);
		ASSERT_TRUE (run_until ([&d] { return d.apply_button ()->is_sensitive (); }));
		EXPECT_NEAR (12000 + fade, silence ().first, 2);
		EXPECT_NEAR (32000 - fade, silence ().second, 2);
		ASSERT_EQ (1u, v->silent_frames ().size ());
	}
	edit_clock (d.fade_length_clock (), 4800);
	EXPECT_TRUE (d.apply_button ()->is_sensitive ()) << "nothing to analyse again";
	EXPECT_EQ ("", d.progress_bar ().get_text ());
	d.drop_rects ();
	s->routes ().remove_route (track);
	run_pending ();
}
