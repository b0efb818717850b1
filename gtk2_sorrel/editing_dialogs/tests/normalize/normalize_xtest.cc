/* The normalise dialog of a running program with a session: its widgets
 * and remembered values, the gains it sets through the editor's command
 * (one undo step), what the playlist then plays, and a Cancel during the
 * measurement. */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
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

#include "editing_dialogs/normalize_dialog.h"
#include "editor/editor.h"
#include "lanes/region_view.h"
#include "lanes/selection.h"
#include "tests/app_fixture.h"
#include "tests/wav_file.h"

using SORREL::AudioRegion;
using SORREL::samplepos_t;

namespace {

// Walks every toplevel window and keeps the last one that is a mapped NormalizeDialog, or null
// when there is none. A dialog that exists but is hidden counts as gone, which Answer::tick ()
// relies on to tell that its answer has been taken.
NormalizeDialog*
shown_dialog ()
{
	NormalizeDialog* r = nullptr;
	GList* tops = gtk_window_list_toplevels ();
	for (GList* l = tops; l; l = l->next) {
		GtkWidget* w = GTK_WIDGET (l->data);
		if (GTK_IS_DIALOG (w) && gtk_widget_get_mapped (w)) {
			if (NormalizeDialog* d = dynamic_cast<NormalizeDialog*> (Glib::wrap (GTK_WINDOW (w)))) {
				r = d;
			}
		}
	}
	// The caller owns only the list cells, not the windows in them, so the list alone is freed.
	g_list_free (tops);
	return r;
}

// Clicks the dialog's own button instead of emitting the response directly, so whatever hangs on
// the button runs as it would for a user. A missing button fails the test but returns only from
// this helper.
void
click_response (NormalizeDialog& d, int response)
{
	GtkWidget* b = gtk_dialog_get_widget_for_response (GTK_DIALOG (d.gobj ()), response);
	ASSERT_TRUE (b);
	gtk_button_clicked (GTK_BUTTON (b));
}

/* the other radio button, "... the peak value of all regions" */
void
choose_peak_of_all (NormalizeDialog& d)
{
	ASSERT_TRUE (d.individually_button ());
	// A GTK radio button cannot be switched off on its own; it goes off when another of its group
	// goes on. So the group is searched for the member that is not the known button, and that one
	// is activated.
	for (GSList* l = gtk_radio_button_get_group (d.individually_button ()->gobj ()); l; l = l->next) {
		if (l->data != (gpointer) d.individually_button ()->gobj ()) {
			gtk_toggle_button_set_active (GTK_TOGGLE_BUTTON (l->data), TRUE);
		}
	}
	EXPECT_FALSE (d.normalize_individually ());
}

/* Answers the next normalise dialog: set () fills its widgets, then the
 * button of the response is clicked; with cancel_during, Cancel is then
 * clicked while the progress bar shows the measurement under way. */
struct Answer {
	Answer (std::function<void (NormalizeDialog&)> s, int r, bool c = false)
		: set (s)
		, response (r)
		, cancel_during (c)
	{
	}

	std::function<void (NormalizeDialog&)> set;
	int response;
	bool cancel_during;

	// 0 until a dialog has been seen, 1 once its widgets are filled and the click is queued, 2
	// once it has gone away or been cancelled while measuring.
	int stage = 0;
	// Stays at -1 unless Cancel was clicked during the measurement, so a test can tell that from a
	// cancel at fraction 0.
	float fraction_at_cancel = -1;

	// Timer callback: returning true keeps the polling going, false ends it. With no dialog on
	// screen it waits in stage 0, but takes stage 1 as finished.
	bool tick ()
	{
		NormalizeDialog* d = shown_dialog ();
		if (!d) {
			/* answered and gone */
			if (stage == 1) {
				stage = 2;
				return false;
			}
			return true;
		}
		if (stage == 0) {
			set (*d);
			stage = 1;
			int const r = response;
			// The click waits for an idle callback so that this tick has returned first. GLib does
			// not dispatch a source again while its callback is running, so if the click leads
			// into a nested main loop, a click made from here would block the later ticks that
			// look for the progress bar.
			Glib::signal_idle ().connect_once ([d, r] { click_response (*d, r); });
			return true;
		}
		// If the measurement ends before a tick sees the bar, this branch is missed and the stage
		// still reaches 2 when the dialog goes; only fraction_at_cancel then shows that no cancel
		// took place.
		if (cancel_during && stage == 1 && d->progress_bar ().get_visible ()) {
			fraction_at_cancel = (float) d->progress_bar ().get_fraction ();
			click_response (*d, Gtk::RESPONSE_CANCEL);
			stage = 2;
			return false;
		}
		return true;
	}

	// The slot holds a bare pointer to this object, so the timer must be disconnected before the
	// Answer goes out of scope; normalize_with () does that.
	sigc::connection timer;
	void start () { timer = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &Answer::tick), 5); }
};

class NormalizeTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	SORREL::Session* s = nullptr;
	// Keyed by file name and static, so the imported sources are reused across the tests of the
	// suite, not just within one.
	static inline std::map<std::string, SORREL::Region::SourceList> sources;

	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-normalize-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		// The amplitude gives the name: 0.5 becomes sine50.wav and 0.25 sine25.wav. One period is
		// 48 samples, so sample 12 falls right on the crest and the file's peak is the amplitude
		// itself.
		for (float a : { 0.5f, 0.25f }) {
			write_wav (home + "/sine" + std::to_string ((int) (a * 100)) + ".wav", 48000, 1,
				   [a] (int i, int) { return a * std::sin (2.0 * M_PI * 1000.0 * i / 48000.0); });
		}
		// Sixty times as long as the others, to give the cancel test a measurement that lasts.
		write_wav (home + "/long.wav", 48000 * 60, 1,
			   [] (int i, int) { return 0.5 * std::sin (2.0 * M_PI * 1000.0 * i / 48000.0); });
	}

	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		// ed stays null when the suite's set-up gave up early; it is tested first so that ui is
		// not touched in that case.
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

	/* a new track with one region of each file, one after the other, all selected */
	std::vector<boost::shared_ptr<AudioRegion>> selected_regions (std::string const& name,
								      std::vector<std::string> const& files)
	{
		std::list<boost::shared_ptr<SORREL::AudioTrack>> tl =
			s->routes ().new_audio_track (1, 2, nullptr, 1, name);
		// EXPECT rather than ASSERT, as gtest's ASSERT macros need a function that returns void.
		EXPECT_EQ (1u, tl.size ());
		std::vector<boost::shared_ptr<AudioRegion>> v;
		samplepos_t at = 0;
		for (std::string const& f : files) {
			/* a file is imported once, its regions share the source */
			SORREL::Region::SourceList& sl = sources[f];
			if (sl.empty ()) {
				std::vector<boost::shared_ptr<SORREL::AudioFileSource>> srcs =
					s->media ().import_audio_file (home + "/" + f);
				EXPECT_FALSE (srcs.empty ());
				sl.assign (srcs.begin (), srcs.end ());
			}
			boost::shared_ptr<AudioRegion> r = AudioRegion::create (*s, sl, name);
			tl.front ()->playlist ()->add_region (r, at);
			// Leaves a gap of 1000 samples: after a region of 48000 samples at 0 the next starts
			// at 49000. Without overlap, reading the playlist over one region yields that region
			// alone.
			at += r->length () + 1000;
			v.push_back (r);
		}
		run_pending ();
		RegionSelection rs;
		for (auto const& r : v) {
			// The view of a new region may turn up only after the main loop has run, so each is
			// polled for. The lambda adds to rs only on success, hence once per region.
			EXPECT_TRUE (run_until ([&] {
				RegionSelection one;
				ed->get_regionviews_by_id (r->id (), one);
				if (one.empty ()) {
					return false;
				}
				rs.push_back (one.front ());
				return true;
			}));
		}
		ed->get_selection ().set (rs);
		return v;
	}

	// The timer has to run before the action is activated and is cut off as soon as activate ()
	// returns, so the whole dialog must be played through inside that call. The last tick may
	// therefore not come, and a plain answer can end in stage 1 as well as 2.
	void normalize_with (Answer& a)
	{
		a.start ();
		ActionManager::get_action ("Region", "normalize-region")->activate ();
		a.timer.disconnect ();
		run_pending ();
	}

	/* the peak of what the region's playlist plays over the region, dBFS */
	static double played_peak_db (AudioRegion const& r)
	{
		std::vector<float> buf ((size_t) r.length (), 0.f);
		EXPECT_TRUE (r.playlist ()->read (buf.data (), r.position (), r.length (), 0, true));
		double m = 0;
		for (float x : buf) {
			m = std::max (m, (double) std::fabs (x));
		}
		// A peak of 0.5 gives about -6.02; pure silence gives minus infinity, which no expected
		// level matches.
		return 20.0 * std::log10 (m);
	}
};

} // namespace

/* Runs first: the first dialog of the program's run shows the class's
 * starting values; a Cancel still keeps what was shown for the next. */
TEST_F (NormalizeTest, StartingAndRememberedValues)
{
	std::vector<boost::shared_ptr<AudioRegion>> rs = selected_regions ("Remember", { "sine50.wav", "sine25.wav" });
	// Taken after the track and regions are made, so that only what the dialog does is compared.
	uint32_t const depth = s->undo ().undo_depth ();

	Answer first { [] (NormalizeDialog& d) {
			      EXPECT_EQ ("Normalize regions", d.get_title ());
			      EXPECT_DOUBLE_EQ (0.0, d.peak_spinner ().get_value ());
			      EXPECT_EQ (2u, d.peak_spinner ().get_digits ());
			      EXPECT_FALSE (d.constrain_rms_button ().get_active ());
			      EXPECT_DOUBLE_EQ (-9.0, d.rms_spinner ().get_value ());
			      EXPECT_FALSE (d.rms_spinner ().is_sensitive ());
			      ASSERT_TRUE (d.individually_button ());
			      EXPECT_TRUE (d.individually_button ()->get_active ());
			      EXPECT_FALSE (d.progress_bar ().get_visible ());
			      /* out of range values are held to -112..0 */
			      d.peak_spinner ().set_value (-200);
			      EXPECT_DOUBLE_EQ (-112.0, d.peak_spinner ().get_value ());
			      d.peak_spinner ().set_value (4);
			      EXPECT_DOUBLE_EQ (0.0, d.peak_spinner ().get_value ());
			      d.peak_spinner ().set_value (-3.25);
			      d.constrain_rms_button ().set_active (true);
			      EXPECT_TRUE (d.rms_spinner ().is_sensitive ());
			      d.rms_spinner ().set_value (-20);
			      choose_peak_of_all (d);
		      },
		       Gtk::RESPONSE_CANCEL };
	normalize_with (first);
	EXPECT_GE (first.stage, 1);
	EXPECT_EQ (depth, s->undo ().undo_depth ());
	for (auto const& r : rs) {
		EXPECT_FLOAT_EQ (1.f, r->scale_amplitude ());
	}

	Answer again { [] (NormalizeDialog& d) {
			      EXPECT_DOUBLE_EQ (-3.25, d.peak_spinner ().get_value ());
			      EXPECT_TRUE (d.constrain_rms_button ().get_active ());
			      EXPECT_DOUBLE_EQ (-20.0, d.rms_spinner ().get_value ());
			      EXPECT_FALSE (d.individually_button ()->get_active ());
			      /* back to the start for the tests that follow */
			      d.peak_spinner ().set_value (0);
			      d.constrain_rms_button ().set_active (false);
			      d.rms_spinner ().set_value (-9);
			      d.individually_button ()->set_active (true);
		      },
		       Gtk::RESPONSE_CANCEL };
	normalize_with (again);
	EXPECT_GE (again.stage, 1);

	/* one region: no choice, and the choice kept stays as it was */
	ed->get_selection ().clear ();
	std::vector<boost::shared_ptr<AudioRegion>> one = selected_regions ("Remember one", { "sine50.wav" });
	Answer single { [] (NormalizeDialog& d) {
			       EXPECT_EQ ("Normalize region", d.get_title ());
			       EXPECT_FALSE (d.individually_button ());
			       EXPECT_TRUE (d.normalize_individually ());
		       },
			Gtk::RESPONSE_CANCEL };
	normalize_with (single);
	// Still the depth from the top of the test, so this also relies on adding the third region's
	// track leaving the undo history alone.
	EXPECT_EQ (depth, s->undo ().undo_depth ());
}

/* The values set in the dialog against the gains after "Normalize", one
 * undo step that undo and redo take back and forth. */
TEST_F (NormalizeTest, GainsSetAsOneUndoStep)
{
	// The RMS of a sine is its amplitude over the square root of 2: 0.354 here, about -9.03 dBFS.
	double const rms_of_half = 0.5 / std::sqrt (2.0);
	auto db = [] (double v) { return std::pow (10.0, v / 20.0); };
	struct Case {
		char const* what;
		std::vector<std::string> files;
		double peak, rms;
		bool constrain, individually;
		// Expected linear gains, in the order of files.
		std::vector<double> gains;
	};
	// Gain is target over measured level. At -6 dBFS the target is 0.501, so the sines get 1.002
	// and 2.005 by their own peaks, but 1.002 both by the loudest. With the RMS limit the smaller
	// gain wins: -15 gives 0.178 / 0.354 = 0.503 against 2 from the peak, while -3 would allow
	// 2.002 and the peak's 0.632 stands.
	Case const cases[] = {
		{ "one region to -1 dBFS", { "sine50.wav" }, -1, -9, false, true, { db (-1) / 0.5 } },
		{ "each by its own peak",
		  { "sine50.wav", "sine25.wav" },
		  -6,
		  -9,
		  false,
		  true,
		  { db (-6) / 0.5, db (-6) / 0.25 } },
		{ "all by the loudest peak",
		  { "sine50.wav", "sine25.wav" },
		  -6,
		  -9,
		  false,
		  false,
		  { db (-6) / 0.5, db (-6) / 0.5 } },
		{ "the RMS limit below the peak's", { "sine50.wav" }, 0, -15, true, true, { db (-15) / rms_of_half } },
		{ "the RMS limit above the peak's", { "sine50.wav" }, -10, -3, true, true, { db (-10) / 0.5 } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ed->get_selection ().clear ();
		std::vector<boost::shared_ptr<AudioRegion>> rs = selected_regions (c.what, c.files);
		uint32_t const depth = s->undo ().undo_depth ();
		Answer a { [&c] (NormalizeDialog& d) {
				  d.peak_spinner ().set_value (c.peak);
				  d.constrain_rms_button ().set_active (c.constrain);
				  d.rms_spinner ().set_value (c.rms);
				  if (d.individually_button ()) {
					  d.individually_button ()->set_active (c.individually);
					  // set_active (false) above does not by itself turn off the active radio
					  // button, so the other one is chosen explicitly.
					  if (!c.individually) {
						  choose_peak_of_all (d);
					  }
				  }
			  },
			   Gtk::RESPONSE_ACCEPT };
		normalize_with (a);
		// One step more even when two regions were changed.
		EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
		EXPECT_EQ ("normalize", s->undo ().next_undo ());
		for (size_t i = 0; i < rs.size (); ++i) {
			// The tolerance is 0.1 % of the gain, tight enough to tell 1.0024 from an untouched 1.
			EXPECT_NEAR (c.gains[i], rs[i]->scale_amplitude (), 1e-3 * c.gains[i]) << i;
		}
		// Only here does every region end at the requested peak. By the loudest peak the quieter
		// sine would play at about -12 dBFS, and an RMS limit can hold a region below the target.
		if (!c.constrain && c.individually) {
			for (auto const& r : rs) {
				EXPECT_NEAR (c.peak, played_peak_db (*r), 0.05);
			}
		}
		s->undo ().undo (1);
		run_pending ();
		for (auto const& r : rs) {
			EXPECT_FLOAT_EQ (1.f, r->scale_amplitude ());
		}
		s->undo ().redo (1);
		run_pending ();
		for (size_t i = 0; i < rs.size (); ++i) {
			EXPECT_NEAR (c.gains[i], rs[i]->scale_amplitude (), 1e-3 * c.gains[i]) << i;
		}
	}
	/* back to the starting values for the other tests */
	Answer reset { [] (NormalizeDialog& d) {
			      d.peak_spinner ().set_value (0);
			      d.constrain_rms_button ().set_active (false);
			      d.rms_spinner ().set_value (-9);
		      },
		       Gtk::RESPONSE_CANCEL };
	// Cancel is enough for the reset, since the dialog keeps its values on that answer too.
	normalize_with (reset);
}

/* Cancel while the regions are measured: the worker stops, no region's
 * gain changes and no undo step is made. */
TEST_F (NormalizeTest, CancelDuringTheMeasurementChangesNothing)
{
	// Forty one-minute regions over a single imported source: 115.2 million samples to measure for
	// the cost of one import.
	std::vector<std::string> files (40, "long.wav");
	std::vector<boost::shared_ptr<AudioRegion>> rs = selected_regions ("Cancelled", files);
	// A gain other than 1 shows that cancelling keeps the old value rather than resetting it. It
	// is set before the depth is read, so it cannot upset the comparison.
	rs.front ()->set_scale_amplitude (0.75f);
	uint32_t const depth = s->undo ().undo_depth ();
	Answer a { [] (NormalizeDialog& d) { d.peak_spinner ().set_value (-1); }, Gtk::RESPONSE_ACCEPT, true };
	normalize_with (a);
	EXPECT_EQ (2, a.stage);
	EXPECT_GE (a.fraction_at_cancel, 0.f);
	// Below 1 means that the measurement was cut short, not cancelled after its end.
	EXPECT_LT (a.fraction_at_cancel, 1.f);
	EXPECT_EQ (depth, s->undo ().undo_depth ());
	EXPECT_FLOAT_EQ (0.75f, rs.front ()->scale_amplitude ());
	for (size_t i = 1; i < rs.size (); ++i) {
		EXPECT_FLOAT_EQ (1.f, rs[i]->scale_amplitude ());
	}
}
