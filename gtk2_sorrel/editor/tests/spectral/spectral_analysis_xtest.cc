/* The spectral analysis window opened by the editor's commands in a
 * running program with a session: the peak of a tone region at its
 * frequency, one row per track of a range (a bus left out), the window
 * kept and switched between modes, what the graph draws and the
 * frequency read-out under the pointer. */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <gtk/gtk.h>
#include <gtkmm.h>

#include "guikit/action_manager.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/playlist.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "tableau/canvas.h"

#include "analysis/analysis_window.h"
#include "analysis/fft_result.h"
#include "editor/editor.h"
#include "editor/editor_context_menus.h"
#include "lanes/region_selection.h"
#include "lanes/region_view.h"
#include "lanes/route_ui.h"
#include "lanes/selection.h"
#include "lanes/time_axis_view.h"
#include "tests/app_fixture.h"
#include "tests/pixels.h"
#include "tests/pointer.h"
#include "tests/wav_file.h"

using SORREL::samplepos_t;

namespace {

int const rate = 48000;

/* the visible analysis window, if any */
AnalysisWindow*
shown_window ()
{
	AnalysisWindow* found = nullptr;
	GList* tops = gtk_window_list_toplevels ();
	for (GList* l = tops; l; l = l->next) {
		GtkWidget* w = GTK_WIDGET (l->data);
		if (gtk_widget_get_visible (w)) {
			if (AnalysisWindow* d = dynamic_cast<AnalysisWindow*> (Glib::wrap (GTK_WINDOW (w)))) {
				found = d;
			}
		}
	}
	g_list_free (tops);
	return found;
}

struct Row {
	std::string name;
	Gdk::Color color;
	bool shown;
	FFTResult* result;
};

std::vector<Row>
rows_of (AnalysisWindow& w)
{
	std::vector<Row> v;
	AnalysisWindow::TrackListColumns const& c = w.track_columns ();
	for (Gtk::TreeModel::Row r : w.track_list ()->children ()) {
		v.push_back (Row { r[c.trackname], r[c.color], r[c.visible], r[c.graph] });
	}
	return v;
}

/* the frequency of the loudest bin of the average */
double
peak_hz (FFTResult const& r)
{
	uint32_t best = 1;
	for (uint32_t i = 1; i + 1 < r.size (); ++i) {
		if (r.avgAt (i, false) > r.avgAt (best, false)) {
			best = i;
		}
	}
	return (double) best * rate / r.window_size ();
}

bool
choose_range_item (Editor* ed, std::string const& label)
{
	ed->context_menus ().popup_track_context_menu (3, GDK_CURRENT_TIME, SelectionItem, true);
	Gtk::Menu* m = &ed->context_menus ().track_selection_context_menu ();
	m->popdown ();
	for (Gtk::Widget* w : m->get_children ()) {
		Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
		Gtk::Label* l = i ? dynamic_cast<Gtk::Label*> (i->get_child ()) : nullptr;
		if (l && l->get_text () == label && i->get_sensitive ()) {
			i->activate ();
			return true;
		}
	}
	return false;
}

class SpectralAnalysisTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	SORREL::Session* s = nullptr;

	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-spectral-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		for (int hz : { 1000, 3000 }) {
			write_wav (home + "/" + std::to_string (hz) + ".wav", 2 * rate, 1,
				   [hz] (int i, int) { return 0.5 * std::sin (2.0 * M_PI * hz * i / rate); });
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

	/* a mono track playing a tone file from 0 */
	boost::shared_ptr<SORREL::AudioTrack> tone_track (std::string const& name, int hz)
	{
		std::list<boost::shared_ptr<SORREL::AudioTrack>> tl =
			s->routes ().new_audio_track (1, 2, nullptr, 1, name);
		EXPECT_EQ (1u, tl.size ());
		if (tl.empty ()) {
			return nullptr;
		}
		std::vector<boost::shared_ptr<SORREL::AudioFileSource>> srcs =
			s->media ().import_audio_file (home + "/" + std::to_string (hz) + ".wav");
		EXPECT_FALSE (srcs.empty ());
		SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
		tl.front ()->playlist ()->add_region (SORREL::AudioRegion::create (*s, sl, name), 0);
		EXPECT_TRUE (run_until ([&] { return ed->time_axis_view_from_stripable (tl.front ()) != nullptr; }));
		return tl.front ();
	}

	/* the view of the track's region, made the selection */
	RegionView* select_region (boost::shared_ptr<SORREL::AudioTrack> const& t)
	{
		boost::shared_ptr<SORREL::Region> r = t->playlist ()->top_region_at (rate);
		EXPECT_TRUE (r);
		if (!r) {
			return nullptr;
		}
		RegionSelection rs;
		EXPECT_TRUE (run_until ([&] {
			rs.clear ();
			ed->get_regionviews_by_id (r->id (), rs);
			return !rs.empty ();
		}));
		if (rs.empty ()) {
			return nullptr;
		}
		ed->get_selection ().set (rs);
		run_pending ();
		return rs.front ();
	}

	AnalysisWindow* analyse_regions ()
	{
		Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Region", "spectral-analyze-region");
		EXPECT_TRUE (a->get_sensitive ()) << "offered for an audio region";
		a->activate ();
		run_pending ();
		return shown_window ();
	}

	/* the graph as it is on the screen, without the pointer's read-out */
	Glib::RefPtr<Gdk::Pixbuf> graph_pixels (AnalysisWindow& w)
	{
		pointer_to_corner ();
		w.present ();
		run_pending ();
		return grab_pixels (w.graph ());
	}
};

} // namespace

/* The region of a 1 kHz tone: one row named as its view, in its lane's
 * colour, whose average peaks within a bin of 1 kHz at about the tone's
 * level (a Hann window off the bin centre loses up to 1.5 dB). */
TEST_F (SpectralAnalysisTest, ToneRegionPeaksAtItsFrequency)
{
	auto t = tone_track ("Tone", 1000);
	ASSERT_TRUE (t);
	RegionView* rv = select_region (t);
	ASSERT_TRUE (rv);
	AnalysisWindow* w = analyse_regions ();
	ASSERT_TRUE (w);
	EXPECT_TRUE (w->regions_button ().get_active ());
	EXPECT_TRUE (w->track_list_ready ());

	std::vector<Row> rows = rows_of (*w);
	ASSERT_EQ (rows.size (), 1u);
	EXPECT_EQ (rows[0].name, rv->get_item_name ());
	EXPECT_TRUE (rows[0].color == rv->get_time_axis_view ().color ());
	EXPECT_TRUE (rows[0].shown);
	ASSERT_TRUE (rows[0].result);
	EXPECT_NEAR (peak_hz (*rows[0].result), 1000.0, (double) rate / 16384);
	EXPECT_NEAR (rows[0].result->maximum (false), 20 * std::log10 (0.5), 1.6);
	EXPECT_GT (rows[0].result->maximum (false) - rows[0].result->minimum (false), 60) << "a tone, not noise";
}

/* A range over two tone tracks and a bus: one row per track in the
 * selection's order, each peaking at its own tone; the bus has no audio
 * to read. The window is the one the region analysis opened, now in
 * range mode; switching the source alone changes nothing. */
TEST_F (SpectralAnalysisTest, RangeGivesOneRowPerTrack)
{
	auto low = tone_track ("Low", 1000);
	auto high = tone_track ("High", 3000);
	ASSERT_TRUE (low && high);
	SORREL::RouteList busses = s->routes ().new_audio_route (2, 2, nullptr, 1, "Bus");
	ASSERT_EQ (busses.size (), 1u);
	TimeAxisView* bus_lane = nullptr;
	ASSERT_TRUE (run_until ([&] { return (bus_lane = ed->time_axis_view_from_stripable (busses.front ())); }));

	ASSERT_TRUE (select_region (high));
	AnalysisWindow* w = analyse_regions ();
	ASSERT_TRUE (w);
	ASSERT_EQ (rows_of (*w).size (), 1u);

	TrackViewList lanes;
	lanes.push_back (ed->time_axis_view_from_stripable (low));
	lanes.push_back (bus_lane);
	lanes.push_back (ed->time_axis_view_from_stripable (high));
	ed->get_selection ().set (lanes);
	ed->get_selection ().set (samplepos_t (rate / 4), samplepos_t (rate + rate / 4 - 1));
	run_pending ();

	w->ranges_button ().set_active (true);
	run_pending ();
	ASSERT_EQ (rows_of (*w).size (), 1u) << "the source is read at the next analysis";

	ASSERT_TRUE (choose_range_item (ed, "Spectral Analysis"));
	run_pending ();
	EXPECT_EQ (shown_window (), w) << "the same window";
	EXPECT_TRUE (w->ranges_button ().get_active ());
	std::vector<Row> rows = rows_of (*w);
	ASSERT_EQ (rows.size (), 2u);
	EXPECT_EQ (rows[0].name, "Low");
	EXPECT_EQ (rows[1].name, "High");
	EXPECT_TRUE (rows[1].color == dynamic_cast<RouteUI*> (lanes.back ())->route_color ());
	EXPECT_NEAR (peak_hz (*rows[0].result), 1000.0, (double) rate / 16384);
	EXPECT_NEAR (peak_hz (*rows[1].result), 3000.0, (double) rate / 16384);

	/* re-analysed with the range gone, each track keeps a row with
	 * nothing in it to draw */
	ed->get_selection ().clear_time ();
	run_pending ();
	ASSERT_EQ (ed->get_selection ().tracks.size (), 3u);
	w->reanalyze_button ().clicked ();
	rows = rows_of (*w);
	ASSERT_EQ (rows.size (), 2u);
	for (Row const& r : rows) {
		EXPECT_EQ (r.result->minimum (false), r.result->maximum (false)) << r.name;
	}
}

/* Two tones draw two different pictures; with the row's "Show" unticked
 * both are the same empty plot. */
TEST_F (SpectralAnalysisTest, DrawnGraphFollowsTheTone)
{
	auto a = tone_track ("A", 1000);
	auto b = tone_track ("B", 3000);
	ASSERT_TRUE (a && b);

	auto picture = [&] (boost::shared_ptr<SORREL::AudioTrack> const& t, bool show) {
		EXPECT_TRUE (select_region (t));
		AnalysisWindow* w = analyse_regions ();
		EXPECT_TRUE (w);
		if (!show) {
			Gtk::TreeModel::Row r = *w->track_list ()->children ().begin ();
			r[w->track_columns ().visible] = false;
		}
		return graph_pixels (*w);
	};

	Glib::RefPtr<Gdk::Pixbuf> one = picture (a, true);
	Glib::RefPtr<Gdk::Pixbuf> three = picture (b, true);
	Glib::RefPtr<Gdk::Pixbuf> one_hidden = picture (a, false);
	Glib::RefPtr<Gdk::Pixbuf> three_hidden = picture (b, false);

	PixelBox const all { 0, 0, one->get_width (), one->get_height () };
	EXPECT_GT (differing_pixels (one, three, all), 200) << "the peak moves";
	EXPECT_GT (differing_pixels (one, one_hidden, all), 200) << "unticking takes the curve away";
	EXPECT_EQ (differing_pixels (one_hidden, three_hidden, all), 0) << "only the scales are left";
	EXPECT_GT (colours_in (one_hidden, all), 3u) << "the scales and the grid are drawn";
}

/* Each display option redraws the plot on its own: the power band, the
 * fitted dB span and the proportional spectrum each change the picture,
 * and taking the option back restores it exactly. */
TEST_F (SpectralAnalysisTest, EachDisplayOptionRedrawsThePlot)
{
	auto t = tone_track ("Options", 1000);
	ASSERT_TRUE (t && select_region (t));
	AnalysisWindow* w = analyse_regions ();
	ASSERT_TRUE (w);
	Glib::RefPtr<Gdk::Pixbuf> const plain = graph_pixels (*w);
	PixelBox const all { 0, 0, plain->get_width (), plain->get_height () };
	struct {
		char const* what;
		Gtk::CheckButton& box;
	} const options[] = {
		{ "power range", w->power_range_box () },
		{ "fit dB range", w->fit_box () },
		{ "proportional", w->proportional_box () },
	};
	for (auto const& o : options) {
		ASSERT_FALSE (o.box.get_active ()) << o.what;
		o.box.set_active (true);
		EXPECT_GT (differing_pixels (plain, graph_pixels (*w), all), 200) << o.what;
		o.box.set_active (false);
		EXPECT_EQ (differing_pixels (plain, graph_pixels (*w), all), 0) << o.what;
	}
}

/* The frequency under the pointer shows inside the plot only, and goes
 * when the pointer leaves. */
TEST_F (SpectralAnalysisTest, PointerReadOutInsideThePlot)
{
	auto t = tone_track ("Read-out", 1000);
	ASSERT_TRUE (t && select_region (t));
	AnalysisWindow* w = analyse_regions ();
	ASSERT_TRUE (w);
	Glib::RefPtr<Gdk::Pixbuf> const still = graph_pixels (*w);
	PixelBox const all { 0, 0, still->get_width (), still->get_height () };

	int x0, y0;
	ASSERT_TRUE (screen_origin (w->graph (), x0, y0));
	int const mid_y = y0 + w->graph ().get_allocation ().get_height () / 2;

	ASSERT_TRUE (move_pointer (x0 + 30, mid_y));
	EXPECT_EQ (differing_pixels (still, grab_pixels (w->graph ()), all), 0) << "over the dB labels";

	ASSERT_TRUE (move_pointer (x0 + w->graph ().get_allocation ().get_width () / 2, mid_y));
	EXPECT_GT (differing_pixels (still, grab_pixels (w->graph ()), all), 50) << "in the plot";

	pointer_to_corner ();
	EXPECT_EQ (differing_pixels (still, grab_pixels (w->graph ()), all), 0) << "gone with the pointer";
}

/* Closed by its title bar, the window is only hidden: the next request
 * shows the same window again. */
TEST_F (SpectralAnalysisTest, ClosedWindowComesBack)
{
	auto t = tone_track ("Closed", 1000);
	ASSERT_TRUE (t && select_region (t));
	AnalysisWindow* w = analyse_regions ();
	ASSERT_TRUE (w);
	GdkEvent* e = gdk_event_new (GDK_DELETE);
	e->any.window = GDK_WINDOW (g_object_ref (w->get_window ()->gobj ()));
	gtk_main_do_event (e);
	gdk_event_free (e);
	run_pending ();
	EXPECT_FALSE (shown_window ());
	EXPECT_EQ (analyse_regions (), w);
	ASSERT_EQ (rows_of (*w).size (), 1u);
	EXPECT_NEAR (peak_hz (*rows_of (*w)[0].result), 1000.0, (double) rate / 16384);
}
