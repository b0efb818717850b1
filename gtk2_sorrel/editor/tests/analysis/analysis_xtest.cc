/* The editor's analyses of a range, chosen from the range's context menu
 * in a running program with a session: a tone's loudness report, a
 * cancelled analysis that reports nothing, and the polarity search over
 * a track and its inverted copy. */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <regex>
#include <string>

#include <gtk/gtk.h>
#include <gtkmm.h>

#include "guikit/action_manager.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "tableau/canvas.h"

#include "analysis/export_report.h"
#include "analysis/flipscan_ui.h"
#include "analysis/simple_progress_dialog.h"
#include "config/sorrel_message_dialog.h"
#include "editor/editor.h"
#include "editor/editor_context_menus.h"
#include "lanes/region_selection.h"
#include "lanes/selection.h"
#include "tests/app_fixture.h"
#include "tests/wav_file.h"

using SORREL::samplepos_t;

namespace {

int const rate = 48000;
double const amplitude = 0.5;

/* the visible toplevel of that type, if any */
template <typename W>
W*
shown ()
{
	W* found = nullptr;
	GList* tops = gtk_window_list_toplevels ();
	for (GList* l = tops; l; l = l->next) {
		GtkWidget* w = GTK_WIDGET (l->data);
		if (gtk_widget_get_visible (w)) {
			if (W* d = dynamic_cast<W*> (Glib::wrap (GTK_WINDOW (w)))) {
				found = d;
			}
		}
	}
	g_list_free (tops);
	return found;
}

/* the number after a caption in the report's figures */
double
figure (std::string const& figures, std::string const& caption)
{
	std::smatch m;
	std::regex const re (caption + " (-?[0-9.]+)");
	if (!std::regex_search (figures, m, re)) {
		ADD_FAILURE () << caption << " not in " << figures;
		return NAN;
	}
	return std::stod (m[1]);
}

/* activates the item of that label of the editor's range menu */
bool
choose_range_item (Editor* ed, std::string const& label)
{
	/* as a right-click on the range opens it */
	ed->context_menus ().popup_track_context_menu (3, GDK_CURRENT_TIME, SelectionItem, true);
	Gtk::Menu* m = &ed->context_menus ().track_selection_context_menu ();
	m->popdown ();
	for (Gtk::Widget* w : m->get_children ()) {
		Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
		Gtk::Label* l = i ? dynamic_cast<Gtk::Label*> (i->get_child ()) : nullptr;
		if (l && l->get_text () == label) {
			if (!i->get_sensitive ()) {
				return false;
			}
			i->activate ();
			return true;
		}
	}
	return false;
}

class EditorAnalysisTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	SORREL::Session* s = nullptr;

	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-editor-analysis-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		for (double sign : { 1.0, -1.0 }) {
			write_wav (home + (sign > 0 ? "/tone.wav" : "/inverted.wav"), 6 * rate, 1, [sign] (int i, int) {
				return sign * amplitude * std::sin (2.0 * M_PI * 1000.0 * i / rate);
			});
		}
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

	/* a mono track playing the file from 0, its lane added to the selected lanes */
	boost::shared_ptr<SORREL::AudioTrack> select_track (std::string const& name, std::string const& file)
	{
		std::list<boost::shared_ptr<SORREL::AudioTrack>> tl =
			s->routes ().new_audio_track (1, 2, nullptr, 1, name);
		EXPECT_EQ (1u, tl.size ());
		if (tl.empty ()) {
			return nullptr;
		}
		std::vector<boost::shared_ptr<SORREL::AudioFileSource>> srcs =
			s->media ().import_audio_file (home + file);
		EXPECT_FALSE (srcs.empty ());
		SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
		tl.front ()->playlist ()->add_region (SORREL::AudioRegion::create (*s, sl, name), 0);
		TimeAxisView* tv = nullptr;
		run_until ([&] { return (tv = ed->time_axis_view_from_stripable (tl.front ())) != nullptr; });
		EXPECT_TRUE (tv);
		if (tv) {
			ed->get_selection ().add (tv);
		}
		return tl.front ();
	}

	/* runs the range item with a watcher in the loop: it closes any report
	 * (keeping its figures) and, when asked, cancels the progress dialog */
	bool analyse_range (std::string const& item, bool cancel, std::string* figures, bool* progress_seen)
	{
		return analyse ([&] () { EXPECT_TRUE (choose_range_item (ed, item)) << item; }, cancel, figures,
				progress_seen);
	}

	bool analyse (std::function<void ()> const& start, bool cancel, std::string* figures, bool* progress_seen)
	{
		bool reported = false;
		sigc::connection w = Glib::signal_idle ().connect ([&] () {
			if (SimpleProgressDialog* p = shown<SimpleProgressDialog> ()) {
				*progress_seen = true;
				if (cancel) {
					for (Gtk::Widget* b : p->get_action_area ()->get_children ()) {
						if (Gtk::Button* button = dynamic_cast<Gtk::Button*> (b)) {
							button->clicked ();
						}
					}
				}
			}
			if (ExportReport* r = shown<ExportReport> ()) {
				reported = true;
				if (figures && r->figures ().count (0)) {
					*figures = r->figures ().at (0);
				}
				r->response (Gtk::RESPONSE_CLOSE);
			}
			return true;
		});
		start ();
		w.disconnect ();
		run_pending ();
		return reported;
	}
};

} // namespace

/* Four seconds of a 1 kHz tone of amplitude 0.5: the report shows its
 * loudness, the mean square in dB (the K-weighting's gain at 1 kHz is
 * what the loudness formula takes off again), and its peak. */
TEST_F (EditorAnalysisTest, RangeLoudnessOfATone)
{
	ASSERT_TRUE (select_track ("Tone", "/tone.wav"));
	ed->get_selection ().set (samplepos_t (rate / 2), samplepos_t (rate / 2 + 4 * rate - 1));
	std::string figures;
	bool progress = false;
	ASSERT_TRUE (analyse_range ("Loudness Analysis", false, &figures, &progress));
	EXPECT_TRUE (progress) << "the progress dialog is shown while it runs";
	EXPECT_NEAR (figure (figures, "Integrated Loudness:"), 10 * std::log10 (amplitude * amplitude / 2), 0.1);
	EXPECT_NEAR (figure (figures, "Peak:"), 20 * std::log10 (amplitude), 0.1);
	EXPECT_FALSE (shown<SimpleProgressDialog> ()) << "the progress dialog is gone";
}

/* The region action measures the selected region as it plays: here half
 * the tone's level, so 6 dB less. */
TEST_F (EditorAnalysisTest, RegionLoudnessOfAScaledTone)
{
	auto t = select_track ("Region", "/tone.wav");
	ASSERT_TRUE (t);
	boost::shared_ptr<SORREL::AudioRegion> r =
		boost::dynamic_pointer_cast<SORREL::AudioRegion> (t->playlist ()->top_region_at (rate));
	ASSERT_TRUE (r);
	r->set_scale_amplitude (0.5);
	RegionSelection rs;
	ASSERT_TRUE (run_until ([&] {
		ed->get_regionviews_by_id (r->id (), rs);
		return !rs.empty ();
	}));
	ed->get_selection ().set (rs);
	run_pending ();
	std::string figures;
	bool progress = false;
	ASSERT_TRUE (analyse ([] () { ActionManager::get_action ("Region", "loudness-analyze-region")->activate (); },
			      false, &figures, &progress));
	EXPECT_TRUE (progress);
	EXPECT_NEAR (figure (figures, "Integrated Loudness:"),
		     10 * std::log10 (amplitude * amplitude / 2) + 20 * std::log10 (0.5), 0.1);
}

TEST_F (EditorAnalysisTest, CancelledRangeLoudnessReportsNothing)
{
	ASSERT_TRUE (select_track ("Long A", "/tone.wav"));
	ASSERT_TRUE (select_track ("Long B", "/tone.wav"));
	ed->get_selection ().set (samplepos_t (0), samplepos_t (6 * rate - 1));
	bool progress = false;
	EXPECT_FALSE (analyse_range ("Loudness Analysis", true, nullptr, &progress)) << "no report";
	EXPECT_TRUE (progress);
	EXPECT_FALSE (shown<SimpleProgressDialog> ());
}

/* A track and its inverted copy cancel: the result window proposes
 * inverting one of the two, and applying it makes them add. */
TEST_F (EditorAnalysisTest, PolarityOfATrackAndItsInvertedCopy)
{
	auto a = select_track ("Upright", "/tone.wav");
	auto b = select_track ("Inverted", "/inverted.wav");
	ASSERT_TRUE (a && b);
	/* a new track may take the lane selection: both lanes, chosen after */
	TrackViewList both;
	both.push_back (ed->time_axis_view_from_stripable (a));
	both.push_back (ed->time_axis_view_from_stripable (b));
	ed->get_selection ().set (both);
	ed->get_selection ().set (samplepos_t (rate / 2), samplepos_t (2 * rate - 1));
	ASSERT_EQ (ed->get_selection ().tracks.size (), 2u);
	/* a message instead of the search is a failure, closed and shown */
	std::string message;
	sigc::connection watch = Glib::signal_idle ().connect ([&] () {
		if (SorrelMessageDialog* d = shown<SorrelMessageDialog> ()) {
			message = d->property_text ().get_value ();
			d->response (Gtk::RESPONSE_OK);
		}
		return true;
	});
	EXPECT_TRUE (choose_range_item (ed, "Optimize Polarity"));
	watch.disconnect ();
	ASSERT_EQ (message, "");
	FlipscanResult* w = nullptr;
	ASSERT_TRUE (run_until ([&] { return (w = shown<FlipscanResult> ()) != nullptr; }));
	ASSERT_EQ (w->proposal (0).size (), 2u);
	EXPECT_NE (w->proposal (0)[0], w->proposal (0)[1]) << "one of the two inverted";
	EXPECT_FALSE (w->optimal ());
	EXPECT_EQ (w->applied (), 0);
	EXPECT_FALSE (shown<SimpleProgressDialog> ());
	w->hide ();
}
