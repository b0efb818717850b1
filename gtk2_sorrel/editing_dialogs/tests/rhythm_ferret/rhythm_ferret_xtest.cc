/* The onset-analysis window of a running program with a session, worked
 * through its buttons: the clicks of a click track found as the region's
 * onsets, an analysis replacing the one before, hiding taking them off,
 * and the split at them as one undo step, of every selected region at the
 * onsets of all; the note onset mode with its own controls. */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "guikit/action_manager.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_undo.h"
#include "tableau/canvas.h"

#include "editor/editor.h"
#include "editor/rhythm_ferret.h"
#include "lanes/region_view.h"
#include "lanes/selection.h"
#include "tests/app_fixture.h"
#include "tests/wav_file.h"

using SORREL::samplepos_t;

namespace {

std::vector<samplepos_t> const clicks = { 4000, 16321, 28000, 33333, 52000 };
samplepos_t const region_at = 2000;

RhythmFerret*
shown_ferret ()
{
	RhythmFerret* r = nullptr;
	GList* tops = gtk_window_list_toplevels ();
	for (GList* l = tops; l; l = l->next) {
		GtkWidget* w = GTK_WIDGET (l->data);
		if (GTK_IS_DIALOG (w) && gtk_widget_get_mapped (w)) {
			if (RhythmFerret* d = dynamic_cast<RhythmFerret*> (Glib::wrap (GTK_WINDOW (w)))) {
				r = d;
			}
		}
	}
	g_list_free (tops);
	return r;
}

class RhythmFerretTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	SORREL::Session* s = nullptr;

	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-ferret-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		/* 10 ms clicks of a decaying 1 kHz tone */
		write_wav (home + "/clicks.wav", 60000, 1, [] (int i, int) {
			for (samplepos_t c : clicks) {
				if (i >= c && i < c + 480) {
					int const k = i - (int) c;
					return 0.8 * std::exp (-k / 120.0) *
					       std::sin (2.0 * M_PI * 1000.0 * k / 48000.0);
				}
			}
			return 0.0;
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

	/* the click track's region on a track of its own at `at`, the only one selected */
	boost::shared_ptr<SORREL::AudioRegion> selected_region (samplepos_t at = region_at)
	{
		std::list<boost::shared_ptr<SORREL::AudioTrack>> tl =
			s->routes ().new_audio_track (1, 2, nullptr, 1, "Clicks");
		EXPECT_EQ (1u, tl.size ());
		std::vector<boost::shared_ptr<SORREL::AudioFileSource>> srcs =
			s->media ().import_audio_file (home + "/clicks.wav");
		EXPECT_FALSE (srcs.empty ());
		SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
		boost::shared_ptr<SORREL::AudioRegion> r = SORREL::AudioRegion::create (*s, sl, "Clicks");
		tl.front ()->playlist ()->add_region (r, at);
		run_pending ();
		RegionView* v = nullptr;
		run_until ([&] {
			RegionSelection one;
			ed->get_regionviews_by_id (r->id (), one);
			v = one.empty () ? nullptr : one.front ();
			return v != nullptr;
		});
		EXPECT_TRUE (v);
		if (v) {
			RegionSelection rs;
			rs.push_back (v);
			ed->get_selection ().set (rs);
		}
		return r;
	}

	RhythmFerret* show ()
	{
		ActionManager::get_action ("Region", "show-rhythm-ferret")->activate ();
		RhythmFerret* f = nullptr;
		run_until ([&] { return (f = shown_ferret ()) != nullptr; });
		return f;
	}

	static void expect_clicks (std::vector<samplepos_t> const& found, samplepos_t within = 96 /* 2 ms */,
				   samplepos_t at = region_at)
	{
		ASSERT_EQ (found.size (), clicks.size ());
		for (size_t k = 0; k < found.size (); ++k) {
			EXPECT_NEAR (found[k], at + clicks[k], within) << "click " << k;
		}
	}
};

} // namespace

TEST_F (RhythmFerretTest, StartingValues)
{
	/* the action waits for a region to work on */
	selected_region ();
	RhythmFerret* f = show ();
	ASSERT_TRUE (f);
	EXPECT_EQ ("Rhythm Ferret", f->get_title ());
	EXPECT_FALSE (f->get_modal ());
	EXPECT_EQ ("Percussive Onset", f->mode_choice ().get_active_text ());
	EXPECT_EQ ("Split region", f->operation_choice ().get_active_text ());
	EXPECT_DOUBLE_EQ (-35, f->cut_threshold ().get_value ());
	EXPECT_DOUBLE_EQ (-80, f->cut_threshold ().get_lower ());
	EXPECT_DOUBLE_EQ (-6, f->cut_threshold ().get_upper ());
	EXPECT_DOUBLE_EQ (40, f->sensitivity ().get_value ());
	EXPECT_FLOAT_EQ (0.f, RhythmFerret::detector_threshold (-80));
	EXPECT_NEAR (0.501, RhythmFerret::detector_threshold (-6), 0.001);
	EXPECT_EQ ("Complex Domain", f->onset_function_choice ().get_active_text ());
	EXPECT_EQ (3, f->get_note_onset_function ());
	EXPECT_DOUBLE_EQ (0.3, f->peak_threshold ().get_value ());
	EXPECT_DOUBLE_EQ (-90, f->silence_threshold ().get_value ());
	EXPECT_DOUBLE_EQ (-120, f->silence_threshold ().get_lower ());
	EXPECT_DOUBLE_EQ (3, f->trigger_gap ().get_value ());
	EXPECT_DOUBLE_EQ (100, f->trigger_gap ().get_upper ());

	/* each mode's own controls, and only those, can be used */
	Gtk::Widget* const percussive[] = { &f->cut_threshold_slider (), &f->sensitivity_slider () };
	Gtk::Widget* const note[] = { &f->onset_function_choice (), &f->peak_threshold_slider (),
				      &f->silence_threshold_slider (), &f->trigger_gap_spinner () };
	for (int mode : { 0, 1, 0 }) {
		SCOPED_TRACE (mode);
		f->mode_choice ().set_active (mode);
		run_pending ();
		EXPECT_EQ (mode, f->get_analysis_mode ());
		for (Gtk::Widget* w : percussive) {
			EXPECT_EQ (mode == 0, w->get_sensitive ());
		}
		for (Gtk::Widget* w : note) {
			EXPECT_EQ (mode == 1, w->get_sensitive ());
		}
	}
	f->hide ();
	run_pending ();
}

/* Analyze gives the region its clicks (again, not twice, when pressed
 * again); hiding takes them off; Apply splits at them as one step. */
TEST_F (RhythmFerretTest, AnalysisHideAndSplit)
{
	boost::shared_ptr<SORREL::AudioRegion> r = selected_region ();
	boost::shared_ptr<SORREL::Playlist> pl = r->playlist ();
	RhythmFerret* f = show ();
	ASSERT_TRUE (f);
	uint32_t const depth = s->undo ().undo_depth ();

	for (int pass = 0; pass < 2; ++pass) {
		SCOPED_TRACE (pass);
		f->analyse_button ().clicked ();
		run_pending ();
		expect_clicks (r->transients ());
	}
	EXPECT_EQ (s->undo ().undo_depth (), depth);

	f->hide ();
	run_pending ();
	EXPECT_TRUE (r->transients ().empty ());

	f = show ();
	ASSERT_TRUE (f);
	f->analyse_button ().clicked ();
	run_pending ();
	/* the split is announced as one bulk edit, so the side lists take the
	 * pieces in at once */
	int starts_told = 0, ends_told = 0;
	Kiln::ScopedConnectionList told;
	ed->RegionBulkEditStart.connect_same_thread (told, [&] { ++starts_told; });
	ed->RegionBulkEditEnd.connect_same_thread (told, [&] { ends_told += starts_told; });
	f->apply_button ().clicked ();
	run_pending ();
	told.drop_connections ();
	EXPECT_EQ (1, starts_told);
	EXPECT_EQ (1, ends_told) << "one end, after the start";
	EXPECT_EQ (s->undo ().undo_depth (), depth + 1);
	EXPECT_EQ (s->undo ().next_undo (), "split regions (rhythm ferret)");
	std::vector<samplepos_t> starts;
	for (auto const& x : pl->region_list ()) {
		starts.push_back (x->position ());
	}
	std::sort (starts.begin (), starts.end ());
	ASSERT_EQ (starts.size (), clicks.size () + 1);
	EXPECT_EQ (starts.front (), region_at);
	starts.erase (starts.begin ());
	expect_clicks (starts);

	ActionManager::get_action ("Editor", "undo")->activate ();
	run_pending ();
	ASSERT_EQ (1u, pl->n_regions ());
	EXPECT_EQ (region_at, pl->region_list ().front ()->position ());
	f->hide ();
	run_pending ();
}

/* Two selected regions, the second a little later: each is given its own
 * clicks, and Apply splits each at the clicks of both, as one undo step. */
TEST_F (RhythmFerretTest, EveryRegionSplitsAtTheOnsetsOfAll)
{
	samplepos_t const later = region_at + 1000;
	boost::shared_ptr<SORREL::AudioRegion> a = selected_region ();
	boost::shared_ptr<SORREL::AudioRegion> b = selected_region (later);
	RegionSelection both;
	for (boost::shared_ptr<SORREL::AudioRegion> const& r : { a, b }) {
		RegionSelection one;
		ed->get_regionviews_by_id (r->id (), one);
		ASSERT_EQ (1u, one.size ());
		both.push_back (one.front ());
	}
	ed->get_selection ().set (both);
	RhythmFerret* f = show ();
	ASSERT_TRUE (f);
	uint32_t const depth = s->undo ().undo_depth ();
	f->analyse_button ().clicked ();
	run_pending ();
	expect_clicks (a->transients ());
	expect_clicks (b->transients (), 96, later);
	screenshot ("rhythm-ferret");

	boost::shared_ptr<SORREL::Playlist> pa = a->playlist (), pb = b->playlist ();
	f->apply_button ().clicked ();
	run_pending ();
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
	EXPECT_EQ ("split regions (rhythm ferret)", s->undo ().next_undo ());
	/* the clicks of both lie inside each */
	EXPECT_EQ (2 * clicks.size () + 1, pa->n_regions ());
	EXPECT_EQ (2 * clicks.size () + 1, pb->n_regions ());

	ActionManager::get_action ("Editor", "undo")->activate ();
	run_pending ();
	EXPECT_EQ (1u, pa->n_regions ());
	EXPECT_EQ (1u, pb->n_regions ());
	f->hide ();
	run_pending ();
}

/* The note onset mode finds each click as a note with the function
 * chosen; a silence threshold above the clicks finds none. */
TEST_F (RhythmFerretTest, NoteOnsets)
{
	boost::shared_ptr<SORREL::AudioRegion> r = selected_region ();
	RhythmFerret* f = show ();
	ASSERT_TRUE (f);
	f->mode_choice ().set_active_text ("Note Onset");
	for (char const* fn : { "Complex Domain", "Spectral Difference", "Energy Based" }) {
		f->onset_function_choice ().set_active_text (fn);
		SCOPED_TRACE (f->onset_function_choice ().get_active_text ());
		f->analyse_button ().clicked ();
		run_pending ();
		expect_clicks (r->transients (), 48 * 12);
	}
	f->silence_threshold ().set_value (-3);
	f->analyse_button ().clicked ();
	run_pending ();
	EXPECT_TRUE (r->transients ().empty ());
	f->silence_threshold ().set_value (-90);
	f->mode_choice ().set_active_text ("Percussive Onset");
	f->hide ();
	run_pending ();
}
