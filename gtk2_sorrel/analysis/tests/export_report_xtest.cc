/* The export report in a real window: its figures against measurements
 * made apart from the engine, the page image written beside each file,
 * the waveform toggles, the image areas' clicks, and the pages of files
 * that cannot be read. */
#include "tests/gtk_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include <gdkmm/pixbuf.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm.h>
#include <sndfile.h>

#include "sorrel/export_analysis.h"
#include "sorrel/export_status.h"

#include "analysis/export_report.h"
#include "config/ui_configuration.h"
#include "tests/pixels.h"

using namespace SORREL;

namespace {

const int rate = 48000;

class ExportReportTest : public GtkTest
{
protected:
	void SetUp () override
	{
		char t[] = "/tmp/mz-export-report-XXXXXX";
		dir = mkdtemp (t);
		UIConfiguration::instance ().set_save_export_analysis_image (true);
	}
	void TearDown () override
	{
		UIConfiguration::instance ().set_save_export_analysis_image (false);
		std::system (("rm -rf '" + dir + "'").c_str ());
	}

	static void run_pending ()
	{
		while (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration (false);
		}
	}

	/* a stereo tone written and analysed as an export would be */
	std::string tone_file (std::string const& name, double seconds, float amp, std::vector<float>* keep = 0)
	{
		const size_t frames = (size_t) (seconds * rate);
		std::vector<float> v (frames * 2);
		for (size_t i = 0; i < frames; ++i) {
			v[2 * i] = v[2 * i + 1] = amp * (float) std::sin (2 * M_PI * 997.0 * i / rate + 0.3);
		}
		SF_INFO info {};
		info.channels = 2;
		info.samplerate = rate;
		info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
		const std::string path = dir + "/" + name;
		SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
		EXPECT_TRUE (sf);
		sf_writef_float (sf, v.data (), (sf_count_t) frames);
		sf_close (sf);
		if (keep) {
			*keep = v;
		}
		return path;
	}

	ExportAnalysisPtr analyse (std::string const& path)
	{
		ExportAnalysisPtr a (new ExportAnalysis);
		std::string err;
		EXPECT_TRUE (analyse_export_file (path, *a, err)) << err;
		return a;
	}

	/* the number a figure line shows after its caption */
	static double figure (std::string const& figures, std::string const& caption)
	{
		std::smatch m;
		const std::regex re (caption + " (-?[0-9.]+|-inf)");
		if (!std::regex_search (figures, m, re)) {
			ADD_FAILURE () << caption << " not in " << figures;
			return NAN;
		}
		return std::stod (m[1]);
	}

	std::string dir;
};

double
loudness_measured_apart (std::string const& raw, std::vector<float> const& v)
{
	if (access ("/usr/bin/python3", X_OK) != 0 ||
	    std::system ("/usr/bin/python3 -c 'import numpy, scipy.signal' 2>/dev/null") != 0) {
		return NAN;
	}
	FILE* f = fopen (raw.c_str (), "wb");
	fwrite (v.data (), sizeof (float), v.size (), f);
	fclose (f);
	FILE* p = popen (("/usr/bin/python3 '" LOUDNESS_CHECK "' '" + raw + "' 2").c_str (), "r");
	double lufs = NAN;
	if (p && fscanf (p, "%lf", &lufs) != 1) {
		lufs = NAN;
	}
	if (p) {
		pclose (p);
	}
	return lufs;
}

} // namespace

/* A known tone exported and analysed: the report's peak and loudness
 * figures within 0.1 dB of measurements made apart, and the page image
 * written beside the file, of the page's size and with the images drawn
 * into it. */
TEST_F (ExportReportTest, ToneFiguresAndTheImageBesideTheFile)
{
	std::vector<float> samples;
	const float amp = 0.5f;
	const std::string path = tone_file ("tone.wav", 10.0, amp, &samples);
	ExportStatusPtr status (new ExportStatus);
	status->add_analysis (path, analyse (path));

	ExportReport r (0, status);
	run_pending ();
	ASSERT_EQ (r.notebook ().get_n_pages (), 1);
	std::string const& fig = r.figures ().at (0);

	float peak = 0;
	for (float s : samples) {
		peak = std::max (peak, std::fabs (s));
	}
	EXPECT_NEAR (figure (fig, "Peak:"), 20 * std::log10 (peak), 0.1);
	EXPECT_NEAR (figure (fig, "True Peak:"), 20 * std::log10 (amp), 0.1);
	const double lufs = loudness_measured_apart (dir + "/tone.raw", samples);
	if (std::isnan (lufs)) {
		ADD_FAILURE () << "python3 with numpy and scipy is needed for the loudness check";
	} else {
		EXPECT_NEAR (figure (fig, "Integrated Loudness:"), lufs, 0.1);
	}
	EXPECT_NEAR (figure (fig, "Loudness Range:"), 0.0, 0.1);
	EXPECT_EQ (fig.find ("Normalization Gain:"), std::string::npos) << "not normalised";

	ASSERT_EQ (r.images_written ().size (), 1u);
	EXPECT_EQ (r.images_written ().at (0), dir + "/tone.png");
	/* the image's header names the file by its digest, made apart here */
	std::string sha1;
	if (FILE* p = popen (("sha1sum '" + path + "'").c_str (), "r")) {
		char buf[41] = {};
		if (fscanf (p, "%40s", buf) == 1) {
			sha1 = buf;
		}
		pclose (p);
	}
	ASSERT_EQ (sha1.size (), 40u);
	std::string const& header = r.image_headers ().at (0);
	EXPECT_NE (header.find ("File: tone.wav (sha1: " + sha1 + ")\n"), std::string::npos) << header;
	EXPECT_NE (header.find ("Duration:  00:00:10:000\n"), std::string::npos) << header;
	EXPECT_EQ (header.find ("Timecode:"), std::string::npos) << "no session, no timecode";
	ASSERT_TRUE (Glib::file_test (dir + "/tone.png", Glib::FILE_TEST_IS_REGULAR));
	Glib::RefPtr<Gdk::Pixbuf> png = Gdk::Pixbuf::create_from_file (dir + "/tone.png");
	/* the 800 columns after the margin, the figures, two waveforms, the time axis and the spectrum */
	EXPECT_GT (png->get_width (), 800);
	EXPECT_GT (png->get_height (), 200 + 100 + 2 * 2 + 4 * 2);
	std::list<CimgWaveArea*> const& waves = r.waveforms ();
	ASSERT_EQ (waves.size (), 2u);
	const int margin = (int) waves.front ()->x_origin;
	EXPECT_GE (png->get_width (), margin + 800);
	/* the spectrum at the bottom: bright at the tone's row, not the grey background */
	const int bottom = png->get_height () - 1;
	EXPECT_GT (colours_in (png, { margin, bottom - 199, margin + 800, bottom }), 20u);
	EXPECT_GT (colours_in (png, { 0, 0, png->get_width (), png->get_height () / 2 }), 20u)
		<< "the header, figures and waveforms are drawn";

	/* the window shows the waveforms: grey peaks on black, not blank */
	CimgWaveArea* w = waves.front ();
	Glib::RefPtr<Gdk::Pixbuf> shot = grab_pixels (r);
	const PixelBox wb = box_in (*w, r);
	EXPECT_GE (colours_in (shot, { wb.x0 + margin, wb.y0, wb.x1, wb.y1 }), 3u);
}

/* The log-scale and rectified toggles switch every waveform of every
 * page at once and change what is shown. */
TEST_F (ExportReportTest, TogglesSwitchEveryWaveform)
{
	const std::string a = tone_file ("a.wav", 1.0, 0.1f), b = tone_file ("b.wav", 1.0, 0.1f);
	ExportReport::AnalysisMap m;
	m[a] = analyse (a);
	m[b] = analyse (b);
	ExportReport r ("Loudness", m);
	run_pending ();
	ASSERT_EQ (r.waveforms ().size (), 4u);
	CimgWaveArea* first = r.waveforms ().front ();
	Glib::RefPtr<Gdk::Pixbuf> before = grab_pixels (r);
	const PixelBox box = box_in (*first, r);

	std::vector<Gtk::ToggleButton*> toggles;
	std::function<void (Gtk::Widget&)> find = [&] (Gtk::Widget& w) {
		if (Gtk::ToggleButton* t = dynamic_cast<Gtk::ToggleButton*> (&w)) {
			toggles.push_back (t);
		}
		if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
			for (Gtk::Widget* k : c->get_children ()) {
				find (*k);
			}
		}
	};
	find (*r.notebook ().get_nth_page (0));
	ASSERT_EQ (toggles.size (), 2u);
	toggles[0]->set_active (true);
	for (CimgWaveArea* w : r.waveforms ()) {
		EXPECT_TRUE (w->logscale);
		EXPECT_FALSE (w->rectified);
	}
	Glib::RefPtr<Gdk::Pixbuf> log = grab_pixels (r);
	EXPECT_GT (differing_pixels (before, log, box), 100) << "a quiet tone is taller on the log scale";
	toggles[1]->set_active (true);
	for (CimgWaveArea* w : r.waveforms ()) {
		EXPECT_TRUE (w->logscale && w->rectified);
	}
	EXPECT_GT (differing_pixels (log, grab_pixels (r), box), 100);
}

/* A click on a timeline image seeks by its fraction of the span, both
 * ends included; outside it, with another button or over no span it
 * seeks nothing. */
TEST_F (ExportReportTest, ClicksOnTheTimelineImages)
{
	Cairo::RefPtr<Cairo::ImageSurface> s = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, 900, 20);
	struct Case {
		double x;
		guint button;
		float width;
		float expect; // -1: nothing
	} const cases[] = {
		{ 100, 1, 800, 0.f },  { 900, 1, 800, 1.f },  { 500, 1, 800, 0.5f }, { 99, 1, 800, -1.f },
		{ 901, 1, 800, -1.f }, { 500, 3, 800, -1.f }, { 100, 1, 0, -1.f },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (testing::Message () << "x " << c.x << " button " << c.button << " width " << c.width);
		Gtk::Window win;
		CimgPlayheadArea a (s, 100, c.width, true);
		win.add (a);
		win.show_all ();
		run_pending ();
		float got = -1.f;
		a.seek_playhead.connect ([&] (float f) { got = f; });
		GdkEvent* ev = gdk_event_new (GDK_BUTTON_PRESS);
		ev->button.window = GDK_WINDOW (g_object_ref (a.get_window ()->gobj ()));
		ev->button.x = c.x;
		ev->button.y = 5;
		ev->button.button = c.button;
		EXPECT_TRUE (gtk_widget_event (GTK_WIDGET (a.gobj ()), ev)) << "the click is always taken";
		gdk_event_free (ev);
		EXPECT_FLOAT_EQ (got, c.expect);
	}
}

/* The playhead shows only strictly inside the span, with the band over a
 * highlighted area. */
TEST_F (ExportReportTest, PlayheadOnlyInsideTheSpan)
{
	Cairo::RefPtr<Cairo::ImageSurface> s = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, 300, 20);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (s);
	cr->set_source_rgb (0, 0, 0);
	cr->paint ();
	Gtk::Window win;
	CimgPlayheadArea a (s, 100, 200, true);
	win.add (a);
	win.show_all ();
	run_pending ();
	Glib::RefPtr<Gdk::Pixbuf> hidden = grab_pixels (win);
	for (float p : { 0.f, 1.f, -1.f }) {
		a.playhead = p;
		EXPECT_EQ (differing_pixels (hidden, grab_pixels (win), { 0, 0, 300, 20 }), 0) << p;
	}
	a.playhead = 0.5f;
	Glib::RefPtr<Gdk::Pixbuf> shown = grab_pixels (win);
	const uint32_t line = pixel_at (shown, 200, 10);
	EXPECT_GT (line >> 16 & 0xff, 0xc0u) << "a red line at the middle of the span";
	EXPECT_LT (line >> 8 & 0xff, 0x60u);
	EXPECT_NE (pixel_at (shown, 150, 10), pixel_at (hidden, 150, 10)) << "the band over the span";
	EXPECT_EQ (pixel_at (shown, 50, 10), pixel_at (hidden, 50, 10)) << "nothing over the margin";
}

/* Of three files the second cannot be read: the first page shows its
 * facts and writes its image, the second shows the error, the third
 * neither; a report from a title never shows facts nor writes images. */
TEST_F (ExportReportTest, UnreadableFilesAndReportsWithoutFiles)
{
	const std::string a = tone_file ("a.wav", 1.0, 0.3f), c = tone_file ("c.wav", 1.0, 0.3f);
	const std::string b = dir + "/b.wav";
	ExportStatusPtr status (new ExportStatus);
	status->add_analysis (a, analyse (a));
	status->add_analysis (b, analyse (a));
	status->add_analysis (c, analyse (c));
	{
		ExportReport r (0, status);
		run_pending ();
		EXPECT_EQ (r.notebook ().get_n_pages (), 3);
		EXPECT_EQ (r.images_written ().size (), 1u);
		EXPECT_TRUE (Glib::file_test (dir + "/a.png", Glib::FILE_TEST_EXISTS));
		EXPECT_FALSE (Glib::file_test (dir + "/b.png", Glib::FILE_TEST_EXISTS));
		EXPECT_FALSE (Glib::file_test (dir + "/c.png", Glib::FILE_TEST_EXISTS));
		EXPECT_EQ (r.play (), nullptr);
		auto labels = [&] (int page) {
			std::string s;
			std::function<void (Gtk::Widget&)> walk = [&] (Gtk::Widget& w) {
				if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (&w)) {
					s += l->get_text () + "|";
				}
				if (Gtk::Container* k = dynamic_cast<Gtk::Container*> (&w)) {
					for (Gtk::Widget* ch : k->get_children ()) {
						walk (*ch);
					}
				}
			};
			walk (*r.notebook ().get_nth_page (page));
			return s;
		};
		EXPECT_NE (labels (0).find ("Format:"), std::string::npos);
		EXPECT_NE (labels (1).find ("Error:"), std::string::npos);
		EXPECT_EQ (labels (2).find ("File:"), std::string::npos);
	}
	std::remove ((dir + "/a.png").c_str ());
	ExportReport::AnalysisMap m;
	m[a] = analyse (a);
	ExportReport t ("Range Loudness Analysis", m);
	EXPECT_EQ (t.get_title (), "Range Loudness Analysis");
	EXPECT_TRUE (t.images_written ().empty ());
	EXPECT_FALSE (Glib::file_test (dir + "/a.png", Glib::FILE_TEST_EXISTS));
}

/* A file too short to gate shows the loudness as not available. */
TEST_F (ExportReportTest, TooShortForLoudness)
{
	const std::string a = tone_file ("short.wav", 0.2, 0.3f);
	ExportReport::AnalysisMap m;
	m[a] = analyse (a);
	ExportReport r ("Loudness", m);
	std::string const& fig = r.figures ().at (0);
	EXPECT_NE (fig.find ("Not Available"), std::string::npos) << fig;
	EXPECT_EQ (fig.find ("Integrated Loudness:"), std::string::npos) << fig;
}

/* Play and stop answer with a response that must not end the report;
 * closing the window does, with the close response. */
TEST_F (ExportReportTest, OnlyCloseEndsTheReport)
{
	const std::string a = tone_file ("a.wav", 0.5, 0.3f);
	ExportReport::AnalysisMap m;
	m[a] = analyse (a);
	ExportReport r ("Loudness", m);
	bool visible_after_accept = false;
	Glib::signal_idle ().connect_once ([&] () {
		r.response (Gtk::RESPONSE_ACCEPT);
		Glib::signal_idle ().connect_once ([&] () {
			visible_after_accept = r.get_visible ();
			r.response (Gtk::RESPONSE_DELETE_EVENT);
		});
	});
	EXPECT_EQ (r.run (), Gtk::RESPONSE_CLOSE);
	EXPECT_TRUE (visible_after_accept) << "the play and stop response neither ends nor hides it";
}

/* One channel's waveform drawn from made-up peaks: a clipping column red
 * from the top edge, a quiet one black there, a marked column orange
 * between the -1 dBFS levels, column 0 in the margin's last pixel. */
TEST_F (ExportReportTest, WaveformColumnsClipsAndMarks)
{
	ExportAnalysisPtr p (new ExportAnalysis);
	p->channel_count = 1;
	for (unsigned i = 0; i < ExportAnalysis::columns; ++i) {
		p->waveform_peaks[0][i][0] = -0.1f;
		p->waveform_peaks[0][i][1] = 0.1f;
	}
	p->waveform_peaks[0][0][0] = -0.9f;
	p->waveform_peaks[0][0][1] = 0.9f;
	p->waveform_peaks[0][10][1] = 1.0f;
	p->marked_columns[0].insert (30);
	const int M = 40, H = 50;
	Gtk::Window w;
	Cairo::RefPtr<Cairo::ImageSurface> s;
	ExportReport::draw_waveform (s, w.get_pango_context (), p, 0, M, ExportAnalysis::columns, 20, H, false, false);
	ASSERT_TRUE (s);
	EXPECT_EQ (s->get_width (), M + 800);
	EXPECT_EQ (s->get_height (), 2 * H);
	auto at = [&] (int x, int y) {
		return *reinterpret_cast<const uint32_t*> (s->get_data () + y * s->get_stride () + 4 * x);
	};
	struct Case {
		int x, y;
		uint32_t lo, hi; // the pixel's premultiplied ARGB within these bounds, channel by channel
		const char* why;
	} const cases[] = {
		{ M + 10 - 1, 2, 0xfff00000, 0xffff1010, "clipping column: red above the -1 dBFS level" },
		{ M + 20 - 1, 2, 0xff000000, 0xff101010, "quiet column: black plot area" },
		{ M + 30 - 1, 10, 0xffa06000, 0xffc09010, "marked column: orange over black" },
		{ M - 1, 10, 0xffa0a0a0, 0xffc0c0c0, "column 0 in the margin's last pixel, grey" },
		{ M - 2, 30, 0x00000000, 0x00000000, "the rest of the margin is clear" },
	};
	for (Case const& c : cases) {
		const uint32_t v = at (c.x, c.y);
		for (int shift = 0; shift < 32; shift += 8) {
			const uint32_t b = v >> shift & 0xff;
			EXPECT_GE (b, c.lo >> shift & 0xff) << c.why << std::hex << " 0x" << v;
			EXPECT_LE (b, c.hi >> shift & 0xff) << c.why << std::hex << " 0x" << v;
		}
	}
}
