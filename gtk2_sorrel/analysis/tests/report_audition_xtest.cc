/* The export report's audition over a running session: play and stop,
 * the engine's start and end reports on the buttons and the tab's icon,
 * the playhead that follows the progress, and seeking by a click. */
#include "tests/gtk_fixture.h"

#include <cmath>

#include <glib/gstdio.h>
#include <glibmm/miscutils.h>
#include <gtkmm.h>
#include <sndfile.h>

#include "sorrel/audioengine.h"
#include "sorrel/export_analysis.h"
#include "sorrel/export_status.h"
#include "sorrel/session.h"
#include "sorrel/session_audition.h"

#include "analysis/export_report.h"
#include "app/gtk_sorrel_enums.h"
#include "config/ui_configuration.h"
#include "tests/dummy_session.h"
#include "tests/fixture.h"
#include "tests/pixels.h"

using namespace SORREL;

namespace {

class ReportAuditionTest : public DummySessionTest<GtkTest>
{
protected:
	static void SetUpTestSuite ()
	{
		GtkTest::SetUpTestSuite ();
		setup_gtk_sorrel_enums ();
		ASSERT_NO_FATAL_FAILURE (start_session ("audition"));
	}

	static void run_pending ()
	{
		while (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration (false);
		}
	}

	static std::string tone (std::string const& name)
	{
		const int frames = 48000 * 4;
		std::vector<float> v (frames);
		for (int i = 0; i < frames; ++i) {
			v[i] = 0.3f * (float) std::sin (2 * M_PI * 440.0 * i / 48000);
		}
		SF_INFO info {};
		info.channels = 1;
		info.samplerate = 48000;
		info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
		const std::string path = root + "/" + name;
		SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
		sf_writef_float (sf, v.data (), frames);
		sf_close (sf);
		return path;
	}

	static bool icon_shown (ExportReport& r, int page)
	{
		Gtk::Box* tab =
			dynamic_cast<Gtk::Box*> (r.notebook ().get_tab_label (*r.notebook ().get_nth_page (page)));
		std::vector<Gtk::Widget*> kids = tab->get_children ();
		return kids.front ()->get_visible ();
	}
};

} // namespace

TEST_F (ReportAuditionTest, PlayFollowSeekAndStop)
{
	ExportStatusPtr status (new ExportStatus);
	for (char const* n : { "a.wav", "b.wav" }) {
		const std::string p = tone (n);
		ExportAnalysisPtr a (new ExportAnalysis);
		std::string err;
		ASSERT_TRUE (analyse_export_file (p, *a, err)) << err;
		status->add_analysis (p, a);
	}
	ExportReport r (session, status);
	run_pending ();
	ASSERT_TRUE (r.play () && r.stop ());
	EXPECT_TRUE (r.play ()->get_sensitive ());
	EXPECT_FALSE (r.stop ()->get_sensitive ());

	r.notebook ().set_current_page (1);
	r.play ()->clicked ();
	run_pending ();
	EXPECT_TRUE (session->audition ().is_auditioning ());
	EXPECT_EQ (r.auditioned_page (), 1);
	EXPECT_FALSE (r.play ()->get_sensitive ()) << "the engine's start report switches the buttons";
	EXPECT_TRUE (r.stop ()->get_sensitive ());
	EXPECT_TRUE (icon_shown (r, 1));
	EXPECT_FALSE (icon_shown (r, 0));

	r.audition_progress (48000, 4 * 48000);
	for (CimgPlayheadArea* a : r.playheads (1)) {
		EXPECT_FLOAT_EQ (a->playhead, 0.25f);
	}
	for (CimgPlayheadArea* a : r.playheads (0)) {
		EXPECT_EQ (a->playhead, -1.f) << "only the auditioned page follows";
	}

	r.audition_seek (0, 0.5f);
	EXPECT_LT (session->audition ().audition_position (), 2 * 48000) << "a click on another page does not seek";
	r.audition_seek (1, 0.75f);
	EXPECT_GE (session->audition ().audition_position (), 3 * 48000 - 4800);

	r.notebook ().set_current_page (0);
	for (CimgPlayheadArea* a : r.playheads (1)) {
		EXPECT_EQ (a->playhead, -1.f) << "leaving the page hides its playheads";
	}
	r.notebook ().set_current_page (1);

	r.stop ()->clicked ();
	run_pending ();
	EXPECT_FALSE (session->audition ().is_auditioning ());
	EXPECT_EQ (r.auditioned_page (), -1);
	EXPECT_TRUE (r.play ()->get_sensitive ());
	EXPECT_FALSE (icon_shown (r, 1));
}

/* The time axis shades its span while the playhead shows: after a first
 * report at the very start, when the line is not drawn yet, the next one
 * shades the whole span, not only the strips around the line. The screen
 * is read as the updates left it, with no redraw of its own. */
TEST_F (ReportAuditionTest, TheTimeAxisBandCoversTheSpanOnceTheLineShows)
{
	const std::string p = tone ("band.wav");
	ExportAnalysisPtr a (new ExportAnalysis);
	std::string err;
	ASSERT_TRUE (analyse_export_file (p, *a, err)) << err;
	ExportStatusPtr status (new ExportStatus);
	status->add_analysis (p, a);
	ExportReport r (session, status);
	run_pending ();
	r.play ()->clicked ();
	run_pending ();
	ASSERT_EQ (r.auditioned_page (), 0);
	CimgPlayheadArea* axis = 0;
	for (CimgPlayheadArea* h : r.playheads (0)) {
		if (h->highlight) {
			axis = h;
		}
	}
	ASSERT_TRUE (axis);
	Glib::RefPtr<Gdk::Window> win = axis->get_window ();
	auto as_left = [&] () {
		win->process_updates (true);
		gdk_flush ();
		int w, h;
		win->get_size (w, h);
		return Gdk::Pixbuf::create (Glib::RefPtr<Gdk::Drawable>::cast_static (win), 0, 0, w, h);
	};
	/* no main-loop turn from here: the engine's own progress would come in */
	const long long length = 4 * 48000;
	r.audition_progress (0, length);
	as_left ();
	r.audition_progress (length / 4, length);
	Glib::RefPtr<Gdk::Pixbuf> left = as_left ();
	axis->queue_draw ();
	Glib::RefPtr<Gdk::Pixbuf> whole = as_left ();
	const int x = (int) (axis->x_origin + 0.75f * axis->timeline_width), y = left->get_height () / 2;
	EXPECT_EQ (pixel_at (whole, x, y), pixel_at (left, x, y)) << "the band far from the line";
	EXPECT_EQ (0, differing_pixels (whole, left, { 0, 0, left->get_width (), left->get_height () }));
	r.stop ()->clicked ();
	run_pending ();
}

/* With a session the page image's header also gives the file's start
 * as the session's timecode. */
TEST_F (ReportAuditionTest, TheImageHeaderGivesTheTimecode)
{
	const std::string p = tone ("tc.wav");
	ExportAnalysisPtr a (new ExportAnalysis);
	std::string err;
	ASSERT_TRUE (analyse_export_file (p, *a, err)) << err;
	ExportStatusPtr status (new ExportStatus);
	status->add_analysis (p, a);
	UIConfiguration::instance ().set_save_export_analysis_image (true);
	std::string header;
	{
		ExportReport r (session, status);
		if (r.image_headers ().count (0)) {
			header = r.image_headers ().at (0);
		}
	}
	UIConfiguration::instance ().set_save_export_analysis_image (false);
	g_remove ((root + "/tc.png").c_str ());
	EXPECT_NE (header.find ("Timecode:  00:00:00:00\n"), std::string::npos) << header;
	EXPECT_NE (header.find ("Duration:  00:00:04:000\n"), std::string::npos) << header;
}

/* What became of the exported file by the time Play is pressed: gone, a
 * MIDI file, or no longer sound. A running audition is cancelled first in
 * each case and none starts; only a MIDI file goes without a message. */
TEST_F (ReportAuditionTest, PlayOnAFileThatCannotBeHeard)
{
	struct Case {
		char const* name;
		std::string bytes; /* empty: the file is removed */
		char const* warning;
		char const* error;
	};
	const Case cases[] = {
		{ "gone.wav", "", "Could not read file: ", 0 },
		{ "song.wav",
		  std::string ("MThd\0\0\0\6\0\0\0\1\1\xe0", 14) + std::string ("MTrk\0\0\0\4\0\xff\x2f\0", 12), 0, 0 },
		{ "noise.wav", "this is not sound at all", 0, "Could not access soundfile: " },
	};
	const std::string other = tone ("other.wav");
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		const std::string p = tone (c.name);
		ExportStatusPtr status (new ExportStatus);
		ExportAnalysisPtr a (new ExportAnalysis);
		std::string err;
		ASSERT_TRUE (analyse_export_file (p, *a, err)) << err;
		status->add_analysis (p, a);
		ExportReport r (session, status);
		run_pending ();
		if (c.bytes.empty ()) {
			ASSERT_EQ (0, g_remove (p.c_str ()));
		} else {
			Glib::file_set_contents (p, c.bytes);
		}
		session->audition ().audition_file (other);
		run_pending ();
		ASSERT_TRUE (session->audition ().is_auditioning ());

		Messages msgs;
		r.play ()->clicked ();
		run_pending ();
		EXPECT_FALSE (session->audition ().is_auditioning ())
			<< "the running audition is cancelled and none starts";
		EXPECT_EQ (r.auditioned_page (), -1);
		EXPECT_TRUE (r.play ()->get_sensitive ());
		EXPECT_FALSE (icon_shown (r, 0));
		EXPECT_EQ (msgs.count (Transmitter::Warning), c.warning ? 1 : 0);
		EXPECT_EQ (msgs.count (Transmitter::Error), c.error ? 1 : 0);
		if (c.warning) {
			EXPECT_TRUE (msgs.has (Transmitter::Warning, c.warning + p));
		}
		if (c.error) {
			EXPECT_TRUE (msgs.has (Transmitter::Error, c.error + p));
		}
	}
}
