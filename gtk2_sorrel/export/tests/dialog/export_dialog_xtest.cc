/* The export window of a running program on a session of two tracks, each
 * playing a sawtooth of its own: a range exported as 24-bit FLAC holds the
 * session's mix of that range, a stem export writes one file per track
 * with only that track, impossible formats are refused in the window with
 * the reason, and presets come back with the choices they were saved with.
 * A MIDI region is written as a MIDI file through its own chooser. */
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <sndfile.h>

#include <gdkmm/pixbuf.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/markup.h>
#include <glibmm/miscutils.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/scrolledwindow.h>

#include <tessera/smf.h>

#include "kiln/error.h"
#include "kiln/receiver.h"
#include "kiln/xml++.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/automation_control.h"
#include "sorrel/core_selection.h"
#include "sorrel/export_analysis.h"
#include "sorrel/export_handler.h"
#include "sorrel/export_profile_store.h"
#include "sorrel/export_status.h"
#include "sorrel/io.h"
#include "sorrel/location.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/mute_control.h"
#include "sorrel/playlist.h"
#include "sorrel/port.h"
#include "sorrel/session.h"
#include "sorrel/session_audition.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_media.h"
#include "sorrel/session_metadata.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"

#include "guikit/action_manager.h"

#include "analysis/export_report.h"
#include "config/gui_paths.h"
#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "editor/ops/export.h"
#include "export/export_channel_selector.h"
#include "export/export_dialog.h"
#include "export/midi_export_dialog.h"
#include "export/region_export_channel_selector.h"
#include "export/soundcloud_export_selector.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "tests/app_fixture.h"
#include "tests/dialog_answers.h"
#include "tests/pixels.h"
#include "tests/wav_file.h"

using SORREL::samplepos_t;

namespace {

// Samples in one second at 48 kHz, the rate the first test expects in its file. Positions and
// lengths are written as parts or multiples of it, so sec / 4 is sample 12000.
samplepos_t const sec = 48000;

// The value of a track's source at frame i. It climbs from 0.1 to just below 0.5 and is never
// zero, so dividing by it is possible at any frame. The periods differ, so one track cannot pass
// for the other: at frame 997 track 0 is back at 0.1 while track 1 stands at 0.1 + 0.4 * 997 /
// 1009, about 0.495.
double
saw (int track, samplepos_t i)
{
	int const period = track == 0 ? 997 : 1009;
	return 0.1 + 0.4 * (double) (i % period) / period;
}

// A sound file read whole into memory. An empty v also stands for a file that could not be opened,
// which is why the tests look at v before they look at samples.
struct Audio {
	SF_INFO info = SF_INFO ();
	std::vector<float> v; // interleaved
	// Frame f of channel c, both counted from 0: in a stereo file at (100, 1) is v[201]. The index
	// is not checked, so f must stay below info.frames and c below info.channels.
	float at (sf_count_t f, int c) const { return v[f * info.channels + c]; }
};

// Reads all frames as floats; integer formats come out scaled to the range -1 to 1, so files of
// different depths can be compared with each other and with saw. A failed open returns an Audio
// with an empty v and raises no test failure of its own.
Audio
read_file (std::string const& path)
{
	Audio a;
	SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &a.info);
	if (!sf) {
		return a;
	}
	// One float per channel and frame, since sf_readf_float counts its length in frames and not in
	// single samples.
	a.v.resize (a.info.frames * a.info.channels);
	sf_readf_float (sf, a.v.data (), a.info.frames);
	sf_close (sf);
	return a;
}

// One program and one session serve the whole suite. SetUpTestSuite makes them once; SetUp only
// clears the two playlists, the output folder and the outputs kept with the session. Anything else
// a test adds, such as ranges, presets, tracks or changed faders, is still there for the tests
// after it unless the test takes it back.
class ExportDialogTest : public AppFixture
{
protected:
	// Static because it is found once for the suite. It stays null when the setup did not get that
	// far, and a test that reloads the session has to fetch it again.
	static inline Editor* ed = nullptr;
	SORREL::Session* s = nullptr;
	std::string out;

	static void SetUpTestSuite ()
	{
		// Without the folders nothing is started and ed stays null, so the assertion in SetUp then
		// fails each test instead of letting it run without a program.
		if (!fresh_folders ("/tmp/mz-export-dialog-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		ASSERT_TRUE (ui->session ());
		// Two audio tracks with one input and two outputs each. The session names them "Track 1"
		// and "Track 2", and the helper track () finds them again by these names.
		ASSERT_EQ (2u, ui->session ()->routes ().new_audio_track (1, 2, nullptr, 2, "Track").size ());
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		// One second of each sawtooth as a mono file, saw0.wav and saw1.wav. add_region imports
		// them by number, so file n belongs to track n. The capture of n is by value, as each file
		// needs its own.
		for (int n = 0; n < 2; ++n) {
			write_wav (home + "/saw" + std::to_string (n) + ".wav", (int) sec, 1,
				   [n] (int i, int) { return saw (n, i); });
		}
	}

	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		// A fatal failure here keeps the test body from running, so the tests themselves need not
		// check the editor or the session.
		ASSERT_TRUE (ed && ui->session ());
		s = ui->session ();
		for (int n = 0; n < 2; ++n) {
			track (n)->playlist ()->clear ();
		}
		out = home + "/out";
		// Removed and made again, so that a test may take any entry in the folder as its own work;
		// several tests demand that it is empty at the end.
		std::filesystem::remove_all (out);
		std::filesystem::create_directories (out);
		/* each test's window begins afresh, not from the outputs the
		 * last test's window left with the session */
		forget_outputs ();
	}

	void forget_outputs ()
	{
		// The dialog's last outputs live as "Outputs" nodes below the session's extra node.
		// Without that node there is nothing to forget. Tests also call this between two windows
		// when the second one has to start from the defaults.
		if (XMLNode* kept = s->extra_xml ("ExportOutputs")) {
			kept->remove_nodes_and_delete ("Outputs");
		}
	}

	boost::shared_ptr<SORREL::Track> track (int n) const
	{
		// Tracks are counted from 0 here but named from 1, so track (0) is "Track 1". A name that
		// is not found, or a route that is no track, gives null.
		return boost::dynamic_pointer_cast<SORREL::Track> (
			s->routes ().route_by_name ("Track " + std::to_string (n + 1)));
	}

	/* the track's sawtooth from its start, at pos for length samples; its
	 * fades off so that every sample is the source's */
	boost::shared_ptr<SORREL::Region> add_region (int n, samplepos_t pos = 0, samplepos_t length = sec)
	{
		// Each call imports the file anew and builds a region of its own from the result, so two
		// calls for the same track do not share a region and one may be changed without the other.
		auto srcs = s->media ().import_audio_file (home + "/saw" + std::to_string (n) + ".wav");
		SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
		auto r = boost::dynamic_pointer_cast<SORREL::AudioRegion> (
			SORREL::AudioRegion::create (*s, sl, "saw", 0, length));
		r->set_fade_in_active (false);
		r->set_fade_out_active (false);
		track (n)->playlist ()->add_region (r, pos);
		// Reports the region's extent to the session's range, because the span named after the
		// session takes its start and end from there. A region ending at sample 48000 asks for a
		// range from 0 to 48000.
		s->ranges ().maybe_update_session_range (0, pos + length);
		return r;
	}

	/* a row of spans or channels checked when its name is one of names */
	static void check_only (Glib::RefPtr<Gtk::ListStore> m, std::vector<std::string> const& names)
	{
		// Column 0 holds the tick and column 1 the name. Every row is written, also those that
		// keep their value, and the page reacts to the changed rows. An empty list of names
		// unticks all rows; a name without a row is passed over silently.
		for (Gtk::TreeModel::Row r : m->children ()) {
			Glib::ustring name;
			r.get_value (1, name);
			r.set_value (0, std::find (names.begin (), names.end (), name) != names.end ());
		}
	}

	/* a click on the tick of a row: the view flips it, then its page reacts */
	static void click_tick (Gtk::TreeView& v, int row)
	{
		// The renderer in view column 0 is the tick. Its toggled signal carries the row's path as
		// text, and for a row of a flat list that is simply its number, "0" for the first.
		Gtk::CellRendererToggle* t = dynamic_cast<Gtk::CellRendererToggle*> (v.get_column_cell_renderer (0));
		ASSERT_TRUE (t);
		g_signal_emit_by_name (t->gobj (), "toggled", std::to_string (row).c_str ());
	}

	/* a stem page's rows ticked exactly when their name is one of names */
	static void tick_only (TrackExportChannelSelector& t, std::vector<std::string> const& names)
	{
		int n = 0;
		for (Gtk::TreeModel::Row r : t.store ()->children ()) {
			const std::string name = r[t.cols ().route_name];
			const bool want = std::find (names.begin (), names.end (), name) != names.end ();
			// A click flips the tick, so only rows whose tick differs from the wanted one are
			// clicked; clicking the others would turn them the wrong way.
			if (bool (r[t.cols ().export_flag]) != want) {
				click_tick (t.tree (), n);
			}
			++n;
		}
	}

	static void choose (Gtk::ComboBoxText& c, std::string const& text)
	{
		// Tries the entries in order until the active text is the wanted one. The entries before
		// it become active on the way, so the page reacts to these as well. When nothing matches,
		// the last entry stays chosen and the test is marked as failed.
		for (int i = 0; i < (int) c.get_model ()->children ().size (); ++i) {
			c.set_active (i);
			if (c.get_active_text () == text) {
				return;
			}
		}
		ADD_FAILURE () << "no choice " << text;
	}

	void press_export (ExportDialog& d)
	{
		// Checked before the click so that a refused choice shows its reason as the failure. A
		// fatal assertion only leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
		// to stop their own test too.
		ASSERT_TRUE (d.export_button ()->get_sensitive ()) << d.warning_text ();
		d.export_button ()->clicked ();
		run_pending ();
		EXPECT_EQ ("", d.failure ());
	}

	/* the file holds gain times the track's sawtooth in every channel,
	 * from offset into the source on */
	static void expect_saw (Audio const& a, int n, samplepos_t offset, double tolerance)
	{
		// Frame 100 is read below to measure the gain, so a missing or very short file has to stop
		// here.
		ASSERT_GT (a.info.frames, 200);
		for (int c = 0; c < a.info.channels; ++c) {
			// The gain is measured from one frame of each channel and not given by the caller, so
			// a file passes whatever the panner or normalising made of its level; a centred
			// panner, for example, gives about 0.71. What is compared is the shape of the wave.
			double const k = a.at (100, c) / saw (n, offset + 100);
			// Silence would give a gain of 0 and then match 0 times the sawtooth at each frame, so
			// a lower bound on the gain is needed.
			ASSERT_GT (k, 0.3) << "channel " << c;
			sf_count_t bad = -1;
			// Stops at the first frame that is off, so the failure message shows where the file
			// goes wrong and not its last difference.
			for (sf_count_t f = 0; f < a.info.frames && bad < 0; ++f) {
				if (std::fabs (a.at (f, c) - k * saw (n, offset + f)) > tolerance) {
					bad = f;
				}
			}
			EXPECT_EQ (-1, bad) << "channel " << c << ": " << a.at (bad < 0 ? 0 : bad, c);
		}
	}
};

} // namespace

// Goes from one range to two. The first export is compared sample by sample with a float rendering
// of the same span, then two spans are written in one run, and last the first name is chosen again
// to see the warning about the file that is now there.
TEST_F (ExportDialogTest, ARangeAsFlac24HoldsTheSessionsMixOfThatRangeUnderTheChosenName)
{
	add_region (0);
	// Samples 12000 to 36000. Both lie inside the one-second region, so the file must hold 24000
	// frames of sound with no silence at either end.
	samplepos_t const from = sec / 4, to = 3 * sec / 4;
	SORREL::Location* range = new SORREL::Location (*s, from, to, "part", SORREL::Location::IsRangeMarker);
	s->locations ()->add (range);

	ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
	d.set_session (s);
	d.show ();
	run_pending ();
	check_only (d.span_rows (), { "part" });
	choose (d.type_combo (), "FLAC");
	choose (d.depth_combo (), "24-bit integer");
	d.folder_entry ().set_text (out);
	d.label_entry ().set_text ("take one");
	// With one span and a label the label alone names the file; the span's name is not added.
	EXPECT_EQ (std::vector<std::string> { out + "/take one.flac" }, d.planned_paths ());
	ASSERT_NO_FATAL_FAILURE (press_export (d));

	Audio const a = read_file (out + "/take one.flac");
	ASSERT_FALSE (a.v.empty ()) << "no file";
	EXPECT_EQ (SF_FORMAT_FLAC | SF_FORMAT_PCM_24, a.info.format);
	EXPECT_EQ (to - from, a.info.frames) << "the range, no more";
	EXPECT_EQ (48000, a.info.samplerate);
	EXPECT_EQ ((int) s->routes ().master_out ()->output ()->n_ports ().n_audio (), a.info.channels);
	/* within a 24-bit step of the master's mix of the range, as the engine
	 * renders it into a float file */
	std::vector<boost::weak_ptr<SORREL::AudioPort>> master;
	// All audio outputs of the master bus, in order, become the channels of the reference file,
	// matching what the window offers by default. The sizes compared below would differ with any
	// other channel count.
	for (uint32_t n = 0; n < s->routes ().master_out ()->output ()->n_ports ().n_audio (); ++n) {
		master.push_back (s->routes ().master_out ()->output ()->audio (n));
	}
	std::string const ref = home + "/reference.wav";
	ASSERT_EQ ("", export_span (*ed, { ExportTarget { ref, master } }, from, to, "ref", "ref"));
	Audio const r = read_file (ref);
	ASSERT_EQ (a.v.size (), r.v.size ());
	float peak = 0, diff = 0;
	// Finds the loudest sample and the largest difference in one pass. The sizes were asserted
	// equal before, so one index serves both vectors.
	for (size_t i = 0; i < r.v.size (); ++i) {
		peak = std::max (peak, std::fabs (r.v[i]));
		diff = std::max (diff, std::fabs (a.v[i] - r.v[i]));
	}
	// Two silent files would agree perfectly, so the comparison counts only when something is
	// heard.
	EXPECT_GT (peak, 0.1f) << "the track is heard";
	// A 24-bit step is 1 / 8388608, about 1.2e-7, so the bound leaves room for roughly two steps
	// and no more.
	EXPECT_LT (diff, 2.5e-7f);
	// The whole folder is listed rather than one path tested, so a leftover working file or a
	// second output would show up too.
	EXPECT_EQ (std::vector<std::string> { "take one.flac" }, [&] {
		std::vector<std::string> v;
		for (auto const& e : std::filesystem::directory_iterator (out)) {
			v.push_back (e.path ().filename ().string ());
		}
		return v;
	}()) << "no file beside it";

	/* two spans at once: a file each, named after its span */
	check_only (d.span_rows (), { "part", "Song" });
	// With two spans chosen the label no longer tells the files apart, so each span's name follows
	// it after an underscore: both_part and both_Song.
	d.label_entry ().set_text ("both");
	ASSERT_NO_FATAL_FAILURE (press_export (d));
	EXPECT_EQ (to - from, read_file (out + "/both_part.flac").info.frames);
	EXPECT_EQ (s->ranges ().current_end_sample () - s->ranges ().current_start_sample (),
		   read_file (out + "/both_Song.flac").info.frames);

	/* the same name again: the window says it overwrites */
	check_only (d.span_rows (), { "part" });
	d.label_entry ().set_text ("take two");
	d.label_entry ().set_text ("take one");
	// The first export left "take one.flac" in the folder. Naming it again warns the user but
	// keeps the button usable, since replacing a file is allowed.
	EXPECT_NE (std::string::npos, d.warning_text ().find ("will be overwritten")) << d.warning_text ();
	EXPECT_TRUE (d.export_button ()->get_sensitive ());
}

// Runs the same window twice, first without and then with analysis, and counts the report windows
// that a timer sees. The plain run comes first to show that the report is tied to the switch and
// not to exporting as such.
TEST_F (ExportDialogTest, AnAnalysedExportOpensItsReportWithAPagePerFileAndAPlainOneNone)
{
	add_region (0);
	ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
	d.set_session (s);
	d.show ();
	run_pending ();
	d.folder_entry ().set_text (out);

	/* the report runs modally: it is read and closed from a timer */
	int reports = 0, pages = -1;
	// The export click does not return while the report is open, so code after the click could not
	// close it. The timer runs inside the report's own main loop, notes what it finds and sends
	// the closing response.
	auto close_report = [&] () {
		GList* tops = gtk_window_list_toplevels ();
		for (GList* l = tops; l; l = l->next) {
			Gtk::Widget* w = Glib::wrap (GTK_WIDGET (l->data));
			if (ExportReport* r = dynamic_cast<ExportReport*> (w)) {
				// A report that still exists but is hidden is passed over, so one report is not
				// counted twice when the timer comes round again.
				if (r->get_visible ()) {
					++reports;
					pages = r->notebook ().get_n_pages ();
					r->response (Gtk::RESPONSE_CLOSE);
				}
			}
		}
		// The list itself belongs to the caller and is freed here; the windows in it do not.
		g_list_free (tops);
		// Returning true keeps the timer alive, so it serves both exports until it is
		// disconnected.
		return true;
	};
	sigc::connection timer = Glib::signal_timeout ().connect (close_report, 50);

	d.label_entry ().set_text ("plain");
	ASSERT_NO_FATAL_FAILURE (press_export (d));
	EXPECT_EQ (0, reports) << "nothing analysed, no report";

	// A finished export closes the window, so it is shown again before the second run.
	d.show ();
	d.analyse_button ().set_active (true);
	d.label_entry ().set_text ("analysed");
	ASSERT_NO_FATAL_FAILURE (press_export (d));
	timer.disconnect ();
	EXPECT_EQ (1, reports);
	EXPECT_EQ (1, pages) << "one file, one page";
	EXPECT_FALSE (read_file (out + "/analysed.wav").v.empty ());
}

/* In the running program the report hears of the audition's progress
 * from the engine: the auditioned page's playhead moves while it plays,
 * and the report stops listening when it is gone. */
TEST_F (ExportDialogTest, TheReportsPlayheadFollowsTheEnginesProgressWhileItAuditions)
{
	std::string const path = out + "/heard.wav";
	// Four seconds of sound, so that the audition lasts long enough for the playhead to be caught
	// between its two ends.
	write_wav (path, (int) (4 * sec), 1, [] (int i, int) { return saw (0, i); });
	SORREL::ExportAnalysisPtr a (new SORREL::ExportAnalysis);
	std::string err;
	ASSERT_TRUE (SORREL::analyse_export_file (path, *a, err)) << err;
	SORREL::ExportStatusPtr status (new SORREL::ExportStatus);
	status->add_analysis (path, a);

	// Counted before the report exists. The test then expects one more while it lives and the same
	// number again afterwards, whatever else in the program listens to the signal.
	size_t const listeners = s->audition ().AuditionProgress.size ();
	{
		ExportReport r (s, status);
		EXPECT_EQ (listeners + 1, s->audition ().AuditionProgress.size ());
		run_pending ();
		ASSERT_TRUE (r.play ());
		r.play ()->clicked ();
		// True once each playhead of page 0 stands strictly between the start and the end. Values
		// at 0 or 1 do not count, as a playhead that had not moved, or had already run through,
		// would show them.
		auto moving = [&] () {
			for (CimgPlayheadArea* p : r.playheads (0)) {
				if (p->playhead <= 0.f || p->playhead >= 1.f) {
					return false;
				}
			}
			// With no playheads the loop above finds nothing to object to, so an empty list has to
			// be refused here.
			return !r.playheads (0).empty ();
		};
		EXPECT_TRUE (run_until (moving)) << "the playheads follow the audition";
		r.stop ()->clicked ();
		// The page index returns to -1 when nothing is auditioned. The test waits for it before
		// the report goes, so that the audition has ended by then.
		EXPECT_TRUE (run_until ([&] () { return r.auditioned_page () == -1; }));
	}
	// The block above has closed and destroyed the report. A count one too high here would mean a
	// slot left behind that refers to a dead window.
	EXPECT_EQ (listeners, s->audition ().AuditionProgress.size ()) << "not after the report is gone";
}

// Uses the two different sawtooths to show that a stem holds its own track and nothing of the
// other. The first run writes both tracks; the second leaves one out, adds label and span name,
// and normalises.
TEST_F (ExportDialogTest, AStemExportWritesOneFilePerChosenTrackWithOnlyThatTrack)
{
	add_region (0);
	add_region (1);
	StemExportDialog d (*ed);
	d.set_session (s);
	d.show ();
	run_pending ();
	ASSERT_TRUE (d.track_selector ());
	d.track_selector ()->processing_button ().set_active (true);
	d.track_selector ()->select_tracks ();
	choose (d.depth_combo (), "32-bit float");
	d.folder_entry ().set_text (out);
	// Without a label, and with the files told apart by their tracks, only the track's name is
	// left: "Track 1.wav" and "Track 2.wav".
	d.label_entry ().set_text ("");
	ASSERT_NO_FATAL_FAILURE (press_export (d));
	for (int n = 0; n < 2; ++n) {
		SCOPED_TRACE (n);
		Audio const a = read_file (out + "/Track " + std::to_string (n + 1) + ".wav");
		ASSERT_FALSE (a.v.empty ()) << "no file";
		EXPECT_EQ (sec, a.info.frames);
		// The second sawtooth has another period, so any part of the other track in this file
		// would break the match within a few frames, even at a low level.
		expect_saw (a, n, 0, 1e-5);
	}

	/* one track left out: its file is not written */
	std::filesystem::remove_all (out);
	// The files of the first run are gone, so whatever exists after the second run was written by
	// it.
	std::filesystem::create_directories (out);
	tick_only (*d.track_selector (), { "Track 2" });
	d.label_entry ().set_text ("mix");
	d.span_name_button ().set_active (true);
	/* its peak brought to -6 dBFS */
	d.normalize_button ().set_active (true);
	d.normalize_spin ().set_value (-6);
	ASSERT_NO_FATAL_FAILURE (press_export (d));
	// Label, span and track are joined in that order, so an unwanted file of the first track would
	// have exactly this name.
	EXPECT_FALSE (std::filesystem::exists (out + "/mix_Song_Track 1.wav"));
	Audio const a = read_file (out + "/mix_Song_Track 2.wav");
	ASSERT_FALSE (a.v.empty ()) << "no file";
	// Normalising changes only the level, so the shape must still match. The source peaks at 0.1 +
	// 0.4 * 1008 / 1009, about 0.4996, and the file at about 0.501, which makes the measured gain
	// close to 1.
	expect_saw (a, 1, 0, 1e-5);
	float peak = 0;
	for (float x : a.v) {
		peak = std::max (peak, std::fabs (x));
	}
	// -6 dBFS as an amplitude is 10 to the power of -6 / 20, about 0.501.
	EXPECT_NEAR (std::pow (10., -6. / 20), peak, 1e-4);
}

/* with the option on, a picture of the mixer beside each file: the
 * first written, the others the same picture */
TEST_F (ExportDialogTest, AMixerPictureIsSavedBesideEachExportedFileWhenAsked)
{
	// Exports the same two stems twice into the same folder, first with the option as it stands
	// and then with it on, so the pictures can only come from the option.
	add_region (0);
	add_region (1);
	StemExportDialog d (*ed);
	d.set_session (s);
	d.show ();
	run_pending ();
	d.track_selector ()->processing_button ().set_active (true);
	d.track_selector ()->select_tracks ();
	d.folder_entry ().set_text (out);
	d.label_entry ().set_text ("");
	ASSERT_NO_FATAL_FAILURE (press_export (d));
	EXPECT_FALSE (std::filesystem::exists (out + "/Track 1-mixer.png")) << "off by default";

	UIConfiguration::instance ().set_save_export_mixer_screenshot (true);
	ASSERT_NO_FATAL_FAILURE (press_export (d));
	// The setting belongs to the whole program. It is put back straight after the export, before
	// the checks, because a failing assertion would leave the test and pass the setting on to the
	// later ones.
	UIConfiguration::instance ().set_save_export_mixer_screenshot (false);
	std::string const first = out + "/Track 1-mixer.png", second = out + "/Track 2-mixer.png";
	Glib::RefPtr<Gdk::Pixbuf> pic = Gdk::Pixbuf::create_from_file (first);
	ASSERT_TRUE (pic);
	// A width and height above 100 pixels tell a real picture from an empty or token image.
	EXPECT_GT (pic->get_width (), 100);
	EXPECT_GT (pic->get_height (), 100);
	ASSERT_TRUE (std::filesystem::exists (second));
	// equivalent compares the files behind the two names and not their contents, so a second copy
	// with the same bytes would not pass.
	EXPECT_TRUE (std::filesystem::equivalent (first, second)) << "the same picture, linked";
	EXPECT_TRUE (std::filesystem::exists (out + "/Track 2.wav"));
	// The picture is not left behind under its working name.
	EXPECT_FALSE (std::filesystem::exists (first + ".part"));
}

/* the upload options: out of sight (no page offers an upload), their
 * values handed to the export, progress shown as the bytes go */
TEST_F (ExportDialogTest, TheUploadOptionsGoToTheExportAndShowItsProgress)
{
	// The metadata object is shared by the program, and the upload box reads the address from it
	// when it is built. The address therefore has to be set before the window is made.
	SORREL::SessionMetadata* user = SORREL::SessionMetadata::_metadata;
	if (!user) {
		user = SORREL::SessionMetadata::_metadata = new SORREL::SessionMetadata;
	}
	user->set_user_email ("mix@example.org");
	add_region (0);
	ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
	d.set_session (s);
	d.show ();
	run_pending ();
	SoundcloudExportSelector& box = d.upload_box ();
	EXPECT_FALSE (box.get_visible ()) << "no page asks for an upload";
	EXPECT_EQ ("mix@example.org", box.email_entry.get_text ());
	EXPECT_FALSE (box.password_entry.get_visibility ()) << "the password is typed hidden";
	EXPECT_FALSE (box.public_toggle.get_active () || box.browser_toggle.get_active () ||
		      box.downloadable_toggle.get_active ());

	box.password_entry.set_text ("pw");
	box.downloadable_toggle.set_active (true);
	d.folder_entry ().set_text (out);
	ASSERT_NO_FATAL_FAILURE (press_export (d));
	// Taken from the session after the export, this is the handler the window filled. The checks
	// compare each field with what the box held at the moment of the click, including the choices
	// left off.
	SORREL::ExportHandlerPtr h = SORREL::get_export_handler (*s);
	EXPECT_EQ ("mix@example.org", h->upload.email);
	EXPECT_EQ ("pw", h->upload.password);
	EXPECT_TRUE (h->upload.downloadable);
	EXPECT_FALSE (h->upload.make_public || h->upload.open_in_browser);

	/* the engine's reports reach the bar through the GUI's loop */
	struct Case {
		double total, done;
		double fraction;
		std::string text;
	} const cases[] = {
		{ 2048, 512, 0.25, "take: 512 of 2048 bytes uploaded" },
		{ 0, 0, 0, "take: 0 of 0 bytes uploaded" },
		{ 4e6, 1e6, 0.25, "take: 1e+06 of 4e+06 bytes uploaded" },
	};
	// The counts are doubles and are printed in the stream's default form, which is why 4000000
	// reads 4e+06 in the text. A total of 0 must give a fraction of 0 rather than a division by
	// zero.
	for (Case const& c : cases) {
		h->SoundcloudProgress (c.total, c.done, "take");
		run_pending ();
		EXPECT_DOUBLE_EQ (c.fraction, box.upload_bar.get_fraction ()) << c.text;
		EXPECT_EQ (c.text, box.upload_bar.get_text ());
	}
	// The session is saved so that its file takes part in the search below; a password that had
	// slipped into the state would be on disk now.
	s->state ().save_state ("");
	std::string saved;
	// Searches the whole home folder of the test, with the user's settings as well as the session.
	// Sound files are skipped, as their samples could hold the same bytes by chance.
	for (auto const& e : std::filesystem::recursive_directory_iterator (home)) {
		if (e.is_regular_file () && e.path ().extension () != ".wav") {
			std::string const text = Glib::file_get_contents (e.path ().string ());
			// Looks for the password where XML would put it: before the closing quote of an
			// attribute, or as the whole content of an element. The paths found are collected so
			// that the failure names them.
			if (text.find ("pw\"") != std::string::npos || text.find (">pw<") != std::string::npos) {
				saved += e.path ().string () + " ";
			}
		}
	}
	EXPECT_EQ ("", saved) << "the password is kept nowhere";
	// Cleared before the next box is built, because that box reads the address from the same
	// object and is expected to be empty.
	user->set_user_email ("");

	/* a new box starts afresh: no address without one, nothing typed,
	 * nothing chosen, nothing sent */
	SoundcloudExportSelector fresh;
	EXPECT_EQ ("", fresh.email_entry.get_text ());
	EXPECT_EQ ("", fresh.password_entry.get_text ());
	EXPECT_FALSE (fresh.public_toggle.get_active () || fresh.browser_toggle.get_active () ||
		      fresh.downloadable_toggle.get_active ());
	EXPECT_DOUBLE_EQ (0, fresh.upload_bar.get_fraction ());
	// NaN is not greater than 0, so the fraction falls back to 0. The return value of 0 lets the
	// upload go on, as a strange total is no reason to stop it.
	EXPECT_EQ (0, fresh.do_progress_callback (std::nan (""), 5, "take"));
	EXPECT_DOUBLE_EQ (0, fresh.upload_bar.get_fraction ()) << "a total that is not a number";
}

// Each row of the table makes one choice impossible and expects three things: the reason in the
// window, a disabled button, and no file even when the response is sent without the button.
TEST_F (ExportDialogTest, ImpossibleChoicesAreRefusedWithTheirReasonAndWriteNothing)
{
	add_region (0);
	ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
	d.set_session (s);
	d.show ();
	run_pending ();
	d.folder_entry ().set_text (out);
	// A row sets the type, depth, dither, rate and folder together, so it does not depend on what
	// the row before it left in the window.
	struct Case {
		const char* type;
		const char* depth;
		const char* dither;
		const char* rate;
		const char* folder; // beneath out, or none
		const char* says;
	} const cases[] = {
		{ "FLAC", "32-bit integer", "None", "Session rate", nullptr,
		  "FLAC files cannot hold 32-bit integer samples." },
		{ "FLAC", "32-bit float", "None", "Session rate", nullptr,
		  "FLAC files cannot hold 32-bit float samples." },
		{ "WAV", "32-bit float", "Triangular", "Session rate", nullptr,
		  "Dithering is for 16- and 24-bit files only." },
		{ "Ogg Vorbis", "16-bit integer", "Shaped", "Session rate", nullptr,
		  "Dithering is for 16- and 24-bit files only." },
		{ "MP3", "16-bit integer", "None", "96000 Hz", nullptr, "MP3 files hold sample rates up to 48 kHz." },
		{ "WAV", "16-bit integer", "None", "Session rate", "missing", "does not exist" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.says);
		choose (d.type_combo (), c.type);
		choose (d.depth_combo (), c.depth);
		choose (d.dither_combo (), c.dither);
		choose (d.rate_combo (), c.rate);
		// Null stands for the existing output folder; a name makes a path below it that nobody
		// creates, so the folder is missing.
		d.folder_entry ().set_text (c.folder ? out + "/" + c.folder : out);
		// Searched for as a part of the text, since one choice may bring several warnings and the
		// folder's message also has its path around these words.
		EXPECT_NE (std::string::npos, d.warning_text ().find (c.says)) << d.warning_text ();
		EXPECT_FALSE (d.export_button ()->get_sensitive ());
		// Sends the export response directly, past the disabled button, so the window's own
		// handling has to refuse as well.
		d.response (ExportDialog::RESPONSE_EXPORT);
		run_pending ();
		EXPECT_TRUE (std::filesystem::is_empty (out));
	}
	/* nothing chosen to export */
	choose (d.type_combo (), "WAV");
	choose (d.dither_combo (), "None");
	choose (d.rate_combo (), "Session rate");
	d.folder_entry ().set_text (out);
	// After the refused rows the window must recover: with possible choices the button comes back
	// without the window being opened anew.
	EXPECT_TRUE (d.export_button ()->get_sensitive ()) << d.warning_text ();
	// All spans are unticked. The format is fine at this point, so the only reason left for
	// refusing is the missing span.
	check_only (d.span_rows (), {});
	EXPECT_NE (std::string::npos, d.warning_text ().find ("No time span is chosen.")) << d.warning_text ();
	EXPECT_FALSE (d.export_button ()->get_sensitive ());
}

// Sets values that differ from the defaults in the first window, saves them and loads them in a
// second one. The removal at the end is checked in a third, which shows that it reached the store
// and not just the list on screen.
TEST_F (ExportDialogTest, APresetSavedInOneWindowComesBackInTheNext)
{
	// The slash cannot stand in a file name and the quotes need escaping in XML, so the name comes
	// back whole only if it is stored apart from the file's name and escaped.
	std::string const name = "CD master / \"loud\"";
	{
		ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
		d.set_session (s);
		choose (d.type_combo (), "FLAC");
		choose (d.depth_combo (), "24-bit integer");
		choose (d.rate_combo (), "44100 Hz");
		d.normalize_button ().set_active (true);
		choose (d.normalize_mode_combo (), "LUFS loudness");
		d.normalize_spin ().set_value (-16);
		d.true_peak_spin ().set_value (-2);
		d.label_entry ().set_text ("master");
		d.span_name_button ().set_active (true);
		d.command_entry ().set_text ("flac --test %f");
		d.preset_combo ().get_entry ()->set_text (name);
		d.preset_save_button ().clicked ();
		run_pending ();
	}
	/* without the last window's outputs the next one starts from the defaults */
	forget_outputs ();
	ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
	d.set_session (s);
	// Confirms that FLAC is not shown before the preset is loaded, so the values found afterwards
	// must come from the preset.
	EXPECT_EQ ("WAV", d.type_combo ().get_active_text ()) << "a new window starts from the defaults";
	auto rows = d.preset_combo ().get_model ()->children ();
	ASSERT_EQ (1u, rows.size ());
	d.preset_combo ().set_active (0);
	run_pending ();
	EXPECT_EQ (name, d.preset_combo ().get_active_text ());
	EXPECT_EQ ("FLAC", d.type_combo ().get_active_text ());
	EXPECT_EQ ("24-bit integer", d.depth_combo ().get_active_text ());
	EXPECT_EQ ("44100 Hz", d.rate_combo ().get_active_text ());
	EXPECT_TRUE (d.normalize_button ().get_active ());
	EXPECT_EQ ("LUFS loudness", d.normalize_mode_combo ().get_active_text ());
	EXPECT_EQ (-16, d.normalize_spin ().get_value ());
	EXPECT_EQ (-2, d.true_peak_spin ().get_value ());
	EXPECT_EQ ("master", d.label_entry ().get_text ());
	EXPECT_TRUE (d.span_name_button ().get_active ());
	EXPECT_EQ ("flac --test %f", d.command_entry ().get_text ());

	/* saved again under its name: still one; removed: none */
	d.preset_save_button ().clicked ();
	// Saving under the same name replaces the preset. A second row would mean that a save adds one
	// each time.
	EXPECT_EQ (1u, d.preset_combo ().get_model ()->children ().size ());
	{
		// The removal asks first and waits for the answer inside the click, so the answer has to
		// be ready before it.
		Answers yes { { { true, Gtk::RESPONSE_YES } } };
		yes.start ();
		d.preset_remove_button ().clicked ();
	}
	EXPECT_EQ (0u, d.preset_combo ().get_model ()->children ().size ());
	ExportDialog e (*ed, "Export", ExportDialog::SessionExport);
	e.set_session (s);
	EXPECT_EQ (0u, e.preset_combo ().get_model ()->children ().size ());
}

/* The strip lists the engine's presets and drives its manager: a preset
 * the manager makes shows in the strip, and choosing it in the strip
 * makes it the manager's current one with its outputs. */
TEST_F (ExportDialogTest, ThePresetStripDrivesTheProfileManager)
{
	// Works on the same preset from both sides: first the manager makes it and the strip has to
	// show and load it, then the strip saves and removes it and the manager has to follow.
	ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
	d.set_session (s);
	SORREL::ExportProfileManagerPtr m = d.profile_manager ();
	// The typed label goes into the manager's file name state, which is what the new preset then
	// stores.
	d.label_entry ().set_text ("from the engine");
	ASSERT_TRUE (m->new_preset ("Made by the manager")) << m->errors ();
	// The preset was made without the strip, so its list is read again before the rows are
	// counted.
	d.preset_selector ().sync_with_manager ();
	auto rows = d.preset_combo ().get_model ()->children ();
	ASSERT_EQ (1u, rows.size ());
	// Changed away from the stored text, so that loading the preset has something visible to bring
	// back.
	d.label_entry ().set_text ("changed");
	d.preset_combo ().set_active (0);
	run_pending ();
	ASSERT_TRUE (m->current_preset ());
	EXPECT_EQ ("Made by the manager", m->current_preset ()->name ());
	EXPECT_EQ ("from the engine", m->get_filenames ().front ()->filename->get_label ());
	EXPECT_EQ ("from the engine", d.label_entry ().get_text ());

	/* what the strip saves, the manager lists */
	d.preset_combo ().get_entry ()->set_text ("Renamed");
	// Typing the full name back makes the preset the current one for the buttons again, and saving
	// then replaces it, so the manager still lists exactly one.
	d.preset_combo ().get_entry ()->set_text ("Made by the manager");
	d.preset_save_button ().clicked ();
	ASSERT_EQ (1u, m->get_presets ().size ());
	{
		Answers yes { { { true, Gtk::RESPONSE_YES } } };
		yes.start ();
		d.preset_remove_button ().clicked ();
	}
	// Removal empties both the list and the current preset; a current preset without a stored one
	// behind it would keep Save and Remove alive.
	EXPECT_TRUE (m->get_presets ().empty ());
	EXPECT_FALSE (m->current_preset ());
}

/* Save and Remove act on the current preset, which the entry keeps only
 * while it holds exactly that preset's name; New needs a name no preset
 * has. Loading announces itself once; a removal is asked about first. */
TEST_F (ExportDialogTest, ThePresetButtonsFollowTheEntryAndTheCurrentPreset)
{
	// Walks through the life of two presets and compares the three buttons as one short string
	// after each step. The counter of ProfileChanged follows along: one for each preset made or
	// chosen, none for typing.
	ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
	d.set_session (s);
	int loaded = 0;
	d.preset_selector ().ProfileChanged.connect ([&loaded] () { ++loaded; });
	Gtk::Entry* entry = d.preset_combo ().get_entry ();
	// One letter per button that can be pressed, in the order Save, Remove, New, and a dash for
	// the others: "SR-" is a current preset, "--N" a free name.
	auto buttons = [&d] () {
		return std::string (d.preset_save_button ().get_sensitive () ? "S" : "-") +
		       (d.preset_remove_button ().get_sensitive () ? "R" : "-") +
		       (d.preset_new_button ().get_sensitive () ? "N" : "-");
	};
	// Reads the names from column 1 of the combo's own model, so the result is the list as shown,
	// in its order.
	auto rows = [&d] () {
		std::vector<std::string> v;
		for (Gtk::TreeModel::Row const& r : d.preset_combo ().get_model ()->children ()) {
			Glib::ustring t;
			r.get_value (1, t);
			v.push_back (t);
		}
		return v;
	};
	// Looks the row up by name, as the position of a preset changes when others are saved or
	// removed. A name that is not listed chooses nothing.
	auto choose_row = [&] (std::string const& name) {
		for (Gtk::TreeModel::iterator i = d.preset_combo ().get_model ()->children ().begin (); i; ++i) {
			Glib::ustring t;
			i->get_value (1, t);
			if (t == name) {
				/* loading the preset lists the presets anew: i is stale */
				d.preset_combo ().set_active (i);
				break;
			}
		}
		run_pending ();
	};
	// With an empty entry and no current preset there is nothing to save, remove or make.
	EXPECT_EQ ("---", buttons ());

	// Both names are new when typed, so only New is offered. Pressing it makes the preset current,
	// which turns the state from "--N" to "SR-" and announces exactly one change.
	for (std::string const name : { "Quiet", "Loud" }) {
		entry->set_text (name);
		EXPECT_EQ ("--N", buttons ()) << name;
		int const before = loaded;
		d.preset_new_button ().clicked ();
		run_pending ();
		EXPECT_EQ (before + 1, loaded) << name;
		EXPECT_EQ ("SR-", buttons ()) << name;
		EXPECT_EQ (name, entry->get_text ());
	}
	// Made as Quiet, then Loud, but listed the other way round: the list is ordered by name, not
	// by when a preset was made.
	EXPECT_EQ ((std::vector<std::string> { "Loud", "Quiet" }), rows ());

	// Texts typed while "Loud" is the current preset, with the buttons they must give. Going from
	// "Loud!" back to "Loud" shows that the current preset is remembered while the entry holds
	// something else.
	struct Typed {
		const char* text;
		const char* buttons;
	} const typed[] = {
		{ "Loud!", "--N" }, /* one character more: a new name */
		{ "Loud", "SR-" },  /* back to the current preset's own */
		{ "Quiet", "---" }, /* another preset's name: nothing to do with it */
		{ "quiet", "--N" }, /* names differ by case */
		{ "", "---" },
	};
	for (Typed const& t : typed) {
		entry->set_text (t.text);
		EXPECT_EQ (t.buttons, buttons ()) << t.text;
	}

	choose_row ("Quiet");
	// Two from making the presets and one from this choice. The typing in between added none.
	EXPECT_EQ (3, loaded);
	EXPECT_EQ ("Quiet", entry->get_text ());
	EXPECT_EQ ("SR-", buttons ());

	/* declined: nothing changes */
	{
		Answers no { { { true, Gtk::RESPONSE_NO } } };
		no.start ();
		d.preset_remove_button ().clicked ();
		// Exactly one question was asked, so the unchanged list below is due to the answer and not
		// to a click that did nothing.
		ASSERT_EQ (1u, no.texts.size ());
		EXPECT_EQ ("Do you really want to remove this preset?|", no.texts[0]);
	}
	EXPECT_EQ (2u, rows ().size ());
	EXPECT_EQ ("Quiet", entry->get_text ());

	/* a preset whose file went is still chosen, with a warning */
	for (auto const& f : std::filesystem::directory_iterator (
		     Glib::build_filename (GuiPaths::user_config_directory (), "export"))) {
		std::string const n = f.path ().filename ().string ();
		std::string const suffix = SORREL::ExportProfileStore::preset_suffix;
		// The length is compared first, because the sizes are unsigned and subtracting a longer
		// suffix would wrap round. Only files that end in the preset suffix are removed; the
		// others in the folder stay.
		if (n.size () > suffix.size () && n.compare (n.size () - suffix.size (), suffix.size (), suffix) == 0) {
			std::filesystem::remove (f.path ());
		}
	}
	{
		Answers ok { { { true, Gtk::RESPONSE_OK } } };
		ok.start ();
		choose_row ("Loud");
		ASSERT_EQ (1u, ok.texts.size ());
		EXPECT_EQ ("The selected preset did not load successfully!\nPerhaps it references a format that has "
			   "been removed?|",
			   ok.texts[0]);
	}
	// The choice announced itself although its file was gone, so it counts as the fourth load.
	EXPECT_EQ (4, loaded);
	EXPECT_EQ ("SR-", buttons ());
	// Loading read the presets anew from the folder, where both files are gone, so the list is
	// empty while "Loud" stays current in the entry.
	EXPECT_TRUE (rows ().empty ()) << "the list is the store's";

	/* saved again, then removed: the entry empties and nothing is current */
	d.preset_save_button ().clicked ();
	run_pending ();
	// Saving writes the current preset to disk again, so only "Loud" returns; "Quiet" was not
	// current and stays lost.
	EXPECT_EQ ((std::vector<std::string> { "Loud" }), rows ());
	run_pending ();
	{
		Answers yes { { { true, Gtk::RESPONSE_YES } } };
		yes.start ();
		d.preset_remove_button ().clicked ();
	}
	EXPECT_EQ ("", entry->get_text ());
	EXPECT_TRUE (rows ().empty ());
	// The state is the same as at the start of the test, and with no preset left behind the later
	// tests find an empty list.
	EXPECT_EQ ("---", buttons ());
}

/* The span page lists the session first, then the ranges by where they
 * start, shows their times in the chosen format (which changes no choice)
 * and renames a range marker through its name. */
/* A range of no length is offered too, with an empty length in every
 * format. */
TEST_F (ExportDialogTest, ARangeOfNoLengthIsListedWithAnEmptyLength)
{
	add_region (0);
	SORREL::Location* zero = new SORREL::Location (*s, 3 * sec, 3 * sec, "zero", SORREL::Location::IsRangeMarker);
	s->locations ()->add (zero);
	// Makes sure that the location kept its zero length, as the rest of the test would prove
	// nothing about a range that had been stretched.
	ASSERT_EQ (zero->start (), zero->end ());
	{
		ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
		d.set_session (s);
		// The rows of the format combo: timecode, minutes and seconds, and bars and beats, as the
		// next test shows. The list is read again for each, because the lengths are written anew.
		for (int format : { 0, 1, 2 }) {
			d.time_format_combo ().set_active (format);
			int rows = 0;
			for (Gtk::TreeModel::Row const& r : d.span_rows ()->children ()) {
				std::string name, length;
				r.get_value (1, name);
				r.get_value (5, length);
				if (name == "zero") {
					++rows;
					EXPECT_EQ ("", length) << format;
				}
			}
			// Without this count a missing row would pass, since the check of the length runs only
			// for a row that is found.
			EXPECT_EQ (1, rows) << format;
		}
	}
	// Removed after the window has gone out of scope; otherwise the tests that follow would list
	// it among their spans.
	s->locations ()->remove (zero);
}

TEST_F (ExportDialogTest, TheSpanPageShowsTimesInTheChosenFormatWithTheSessionFirst)
{
	add_region (0);
	// The later range is added first, so a list in the order of adding would show "ten" before
	// "five" and fail.
	SORREL::Location* ten = new SORREL::Location (*s, 10 * sec, 12 * sec, "ten", SORREL::Location::IsRangeMarker);
	SORREL::Location* five = new SORREL::Location (*s, 5 * sec, 6 * sec, "five", SORREL::Location::IsRangeMarker);
	s->locations ()->add (ten);
	s->locations ()->add (five);
	/* made long ago, as a session file may say */
	{
		// The creation time is changed by way of the saved state, as loading a session would do:
		// take the state, replace its timestamp, set it back. The value is in seconds since 1970.
		XMLNode& old = five->get_state ();
		old.set_property ("timestamp", (int64_t) 1000000000);
		five->set_state (old, 0);
		// The state node was made for the caller, so it is deleted once it has been read back.
		delete &old;
	}

	ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
	d.set_session (s);
	/* the rows of these three (other cases leave ranges of their own) */
	auto ours = [&] (Gtk::TreeModel::Row const& r) {
		std::string n;
		r.get_value (1, n);
		// "fivefold" is the name "five" receives further down, so the filter goes on finding the
		// row after it is renamed.
		return n == s->name () || n == "five" || n == "ten" || n == "fivefold";
	};
	// One column of the rows that belong to this test, as text. Index 0 is the session, 1 the
	// range at five seconds and 2 the one at ten.
	auto column = [&] (int c) {
		std::vector<std::string> v;
		for (Gtk::TreeModel::Row const& r : d.span_rows ()->children ()) {
			std::string t;
			r.get_value (c, t);
			if (ours (r)) {
				v.push_back (t);
			}
		}
		return v;
	};
	// Column numbers in the model, which holds more than the view shows; they are not the
	// positions of the columns on screen.
	int const name = 1, length = 5, label = 7;
	EXPECT_EQ ((std::vector<std::string> { s->name (), "five", "ten" }), column (name));
	EXPECT_EQ ("00:00:05:00 to 00:00:06:00", column (label)[1]);
	// A result of 0 means that the text begins with this part; what follows the @ depends on the
	// frame rate and is not compared.
	EXPECT_EQ (0u, column (length)[1].find ("0:0:1:0.0 @")) << column (length)[1];
	/* each range's creation date, in local time to the minute */
	int const date = 8;
	// The sixth column of the view shows column 8 of the model, so the two numbers differ for the
	// same thing.
	EXPECT_EQ ("Creation Date", d.span_view ().get_column (5)->get_title ());
	// Builds the expected text with the same local time zone the program uses, so the test does
	// not depend on where it runs.
	auto local_date = [] (time_t when) {
		char text[64];
		struct tm local;
		strftime (text, sizeof text, "%F %H:%M", localtime_r (&when, &local));
		return std::string (text);
	};
	EXPECT_EQ (local_date (1000000000), column (date)[1]);
	EXPECT_EQ (local_date (ten->timestamp ()), column (date)[2]);

	// The ticks before the format is changed, kept by row so that they can be compared after two
	// changes.
	std::vector<bool> const chosen = [&] {
		std::vector<bool> v;
		for (Gtk::TreeModel::Row const& r : d.span_rows ()->children ()) {
			bool b = false;
			r.get_value (0, b);
			v.push_back (b);
		}
		return v;
	}();
	d.time_format_combo ().set_active (1);
	EXPECT_EQ ("00:00:05.000 to 00:00:06.000", column (label)[1]);
	EXPECT_EQ ((std::vector<std::string> { "00:00:01.000", "00:00:01.000", "00:00:02.000" }), column (length));
	d.time_format_combo ().set_active (2);
	// The first eleven characters are the start of the session: bar 1, beat 1, tick 0.
	EXPECT_EQ ("001|01|0000", column (label)[0].substr (0, 11));
	for (size_t i = 0; i < chosen.size (); ++i) {
		bool b = false;
		d.span_rows ()->children ()[i].get_value (0, b);
		EXPECT_EQ (chosen[i], b) << "the format chooses nothing";
	}

	// Pairs of a sample and a format with the text expected for it as a position and as a length.
	// The two differ only at 0, which is a valid position but an empty length. 4344000 samples are
	// 90.5 seconds, hence 00:01:30.500.
	struct Text {
		samplepos_t when;
		ExportDialog::TimeFormat format;
		const char* position;
		const char* length;
	} const texts[] = {
		{ 0, ExportDialog::MinSec, "00:00:00.000", "" },
		/* 999.79 ms rounds to a fourth digit, not into the seconds */
		{ 47990, ExportDialog::MinSec, "00:00:00.1000", "00:00:00.1000" },
		{ 60 * sec, ExportDialog::MinSec, "00:01:00.000", "00:01:00.000" },
		{ 4344000, ExportDialog::MinSec, "00:01:30.500", "00:01:30.500" },
		{ 60 * sec, ExportDialog::Samples, "2880000", "2880000" },
		{ 0, ExportDialog::BBT, "001|01|0000", "" },
	};
	for (Text const& t : texts) {
		EXPECT_EQ (t.position, d.position_text (t.when, t.format)) << t.when;
		EXPECT_EQ (t.length, d.length_text (t.when, t.format)) << t.when;
	}

	for (Gtk::TreeModel::iterator i = d.span_rows ()->children ().begin (); i; ++i) {
		std::string n;
		i->get_value (1, n);
		if (n == "five") {
			// The row is named by its path as text, the way an edited cell reports it. The search
			// ends here, so the iterator is not used after the change.
			d.rename_span (d.span_rows ()->get_string (i), "fivefold");
			break;
		}
	}
	// The new name must reach the session's location itself and also come back in the row.
	EXPECT_EQ ("fivefold", five->name ());
	EXPECT_EQ ("fivefold", column (name)[1]);

	/* one range: always exported, no check to take it out */
	ExportDialog one (*ed, "Export Range", ExportDialog::RangeMarkerExport);
	// The range is given before the session, and the window then offers this one row. Its tick
	// column is hidden, while the general window opened earlier keeps its own.
	one.set_range_id (ten->id ().to_s ());
	one.set_session (s);
	EXPECT_EQ (1u, one.span_rows ()->children ().size ());
	EXPECT_FALSE (one.span_view ().get_column (0)->get_visible ());
	EXPECT_TRUE (d.span_view ().get_column (0)->get_visible ());

	s->locations ()->remove (ten);
	s->locations ()->remove (five);
}

/* The span page keeps no spans of its own: the profile manager's first
 * time-span state holds the checked rows, in their order, and what it holds
 * when the page syncs is what the page checks. */
TEST_F (ExportDialogTest, TheSpanPageWritesTheCheckedRowsIntoTheProfileManager)
{
	add_region (0);
	// Added before the earlier range, so the order found in the manager later can only come from
	// the rows and not from the adding.
	SORREL::Location* late = new SORREL::Location (*s, 3 * sec, 4 * sec, "late", SORREL::Location::IsRangeMarker);
	SORREL::Location* early = new SORREL::Location (*s, 1 * sec, 2 * sec, "early", SORREL::Location::IsRangeMarker);
	s->locations ()->add (late);
	s->locations ()->add (early);

	ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
	d.set_session (s);
	ExportTimespanSelector& page = d.timespan_selector ();
	int changes = 0;
	page.ProfileChanged.connect ([&] () { ++changes; });
	// The list is held through its shared pointer, and the page fills that same list, so names ()
	// sees later changes without asking the manager again.
	SORREL::ExportProfileManager::TimespanListPtr spans =
		d.profile_manager ()->get_timespans ().front ()->timespans;
	auto names = [&] () {
		std::vector<std::string> v;
		for (SORREL::ExportTimespanPtr const& t : *spans) {
			// Name, start and realtime mark in one text: "late@144000+rt" is a span starting at
			// three seconds and marked for real time.
			v.push_back (t->name () + "@" + std::to_string (t->get_start ()) +
				     (t->realtime () ? "+rt" : ""));
		}
		return v;
	};
	check_only (d.span_rows (), { "late", "early" });
	EXPECT_EQ ((std::vector<std::string> { "early@" + std::to_string (sec), "late@" + std::to_string (3 * sec) }),
		   names ())
		<< "in the rows' order";
	// The span remembers which location it came from by its id, and this is how a row can be found
	// again when names or times are the same.
	EXPECT_EQ (late->id ().to_s (), spans->back ()->range_id ());
	EXPECT_GT (changes, 0);

	/* a row's realtime mark reaches its span only while realtime is allowed */
	for (Gtk::TreeModel::Row r : d.span_rows ()->children ()) {
		// Marks one row alone, so the session's common button can be neither on nor off and shows
		// the mixed state.
		r[d.span_realtime_column ()] = std::string (r[page.range_columns.name]) == "late";
	}
	EXPECT_EQ ("late@" + std::to_string (3 * sec) + "+rt", names ().back ());
	EXPECT_TRUE (d.realtime_button ().get_inconsistent ()) << "one row differs from the session";
	// The mark in the row is kept while realtime is not allowed; only the span loses it. Allowing
	// it again brings the mark back without a new click, which the last check shows.
	page.allow_realtime_export (false);
	EXPECT_EQ ("late@" + std::to_string (3 * sec), names ().back ());
	page.allow_realtime_export (true);
	EXPECT_EQ ("late@" + std::to_string (3 * sec) + "+rt", names ().back ());

	/* showing other times changes no span and announces nothing */
	SORREL::ExportTimespanPtr const first = spans->front ();
	// Set back to 0 so that the check below counts only what changing the format causes.
	changes = 0;
	d.time_format_combo ().set_active (2);
	EXPECT_EQ (SORREL::ExportProfileManager::BBT, d.profile_manager ()->get_timespans ().front ()->time_format);
	// The pointers are compared, so a list rebuilt with equal spans would fail: the spans have to
	// be the same objects as before.
	EXPECT_EQ (first, spans->front ());
	EXPECT_EQ (0, changes);

	/* what the state holds is what a new sync checks */
	spans->clear ();
	// A span that carries little but the id of "early". The sync finds the row by this id and then
	// writes full spans from the rows, which is why names () afterwards gives the name and the
	// start.
	SORREL::ExportTimespanPtr only (new SORREL::ExportTimespan (sec));
	only->set_range_id (early->id ().to_s ());
	spans->push_back (only);
	page.sync_with_manager ();
	// The ticks are read from the page itself, so both directions are covered: what the page shows
	// here and what it wrote back below.
	std::vector<std::string> checked;
	for (Gtk::TreeModel::Row const& r : d.span_rows ()->children ()) {
		if (r[page.range_columns.selected]) {
			checked.push_back (r[page.range_columns.name]);
		}
	}
	EXPECT_EQ (std::vector<std::string> { "early" }, checked);
	EXPECT_EQ ((std::vector<std::string> { "early@" + std::to_string (sec) }), names ());

	s->locations ()->remove (late);
	s->locations ()->remove (early);
}

/* Each narrower export names its window and offers only what it exports:
 * the stems every span and the track list, a range its own marker, the
 * selection its first time range, a region its own extent through a page
 * titled "Source". */
TEST_F (ExportDialogTest, EachNarrowerExportOffersOnlyItsOwnSpanAndChannelPage)
{
	// Builds the four narrower windows from one table and asks each for its title, its tabs, its
	// buttons and its rows. The session holds two markers and a two-part selection throughout, so
	// a window that offered too much would show it.
	add_region (0);
	// Placed at sample 24000 for 12000 samples, so neither end falls together with the session's
	// own range.
	auto region = boost::dynamic_pointer_cast<SORREL::AudioRegion> (add_region (1, sec / 2, sec / 4));
	auto audio_track = boost::dynamic_pointer_cast<SORREL::AudioTrack> (track (1));
	ASSERT_TRUE (region && audio_track);
	SORREL::Location* mark = new SORREL::Location (*s, 2 * sec, 3 * sec, "mark", SORREL::Location::IsRangeMarker);
	SORREL::Location* other = new SORREL::Location (*s, 4 * sec, 5 * sec, "other", SORREL::Location::IsRangeMarker);
	s->locations ()->add (mark);
	s->locations ()->add (other);
	/* two ranges: only the first is exported */
	ed->get_selection ().set ((samplepos_t) 4800, (samplepos_t) 9599);
	ed->get_selection ().add ((samplepos_t) 20000, (samplepos_t) 29999);
	ASSERT_EQ (2u, ed->get_selection ().time.size ());
	// The first range runs from 4800 to 9599 with its last sample included. The exported span has
	// an exclusive end, so the expected row ends at 9600.
	SORREL::AudioRange const first = ed->get_selection ().time.front ();

	struct Span {
		std::string name, id;
		samplepos_t start, end;
		// All four fields count, so a row with the right name but another extent or id is not
		// taken for the wanted one.
		bool operator== (Span const& o) const
		{
			return name == o.name && id == o.id && start == o.start && end == o.end;
		}
	};
	struct Case {
		// The window is made by a function when its turn comes, so only one of them exists at a
		// time and each starts from the same session.
		std::function<ExportDialog*()> make;
		std::string title;
		std::string channel_tab;
		/* every row the span page offers, or only the ones that must be there */
		std::vector<Span> spans;
		bool only;
	} const cases[] = {
		{ [&] { return new StemExportDialog (*ed); },
		  "Stem Export",
		  "Channels",
		  { { s->name (), "session", s->ranges ().current_start_sample (), s->ranges ().current_end_sample () },
		    { "mark", mark->id ().to_s (), 2 * sec, 3 * sec },
		    { "other", other->id ().to_s (), 4 * sec, 5 * sec } },
		  false },
		{ [&] { return new ExportRangeDialog (*ed, mark->id ().to_s ()); },
		  "Export Range",
		  "Channels",
		  { { "mark", mark->id ().to_s (), 2 * sec, 3 * sec } },
		  true },
		{ [&] { return new ExportSelectionDialog (*ed); },
		  "Export Selection",
		  "Channels",
		  { { "selection", "selection", first.start, first.end + 1 } },
		  true },
		{ [&] { return new ExportRegionDialog (*ed, *region, *audio_track); },
		  "Export Region",
		  "Source",
		  { { region->name (), "region", sec / 2, sec / 2 + sec / 4 } },
		  true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.title);
		std::unique_ptr<ExportDialog> d (c.make ());
		d->set_session (s);
		EXPECT_EQ (c.title, d->get_title ());
		EXPECT_EQ (first.start, d->profile_manager ()->selection_start ()) << "the first range only";
		EXPECT_EQ (first.end, d->profile_manager ()->selection_end ());
		Gtk::Notebook* pages = nullptr;
		// Takes the first notebook among the children of the dialog's box; the ones after it are
		// left alone once it is found.
		for (Gtk::Widget* w : d->get_vbox ()->get_children ()) {
			pages = pages ? pages : dynamic_cast<Gtk::Notebook*> (w);
		}
		ASSERT_TRUE (pages);
		ASSERT_EQ (3, pages->get_n_pages ());
		EXPECT_EQ ("File format", pages->get_tab_label_text (*pages->get_nth_page (0)));
		EXPECT_EQ ("Time Span", pages->get_tab_label_text (*pages->get_nth_page (1)));
		EXPECT_EQ (c.channel_tab, pages->get_tab_label_text (*pages->get_nth_page (2)));
		/* one range: no buttons to choose among ranges, no scroll bars */
		const bool multi = !c.only;
		GtkWidget* span_page = GTK_WIDGET (d->timespan_selector ().gobj ());
		EXPECT_EQ (multi, find_button (span_page, "Select All") != nullptr);
		EXPECT_EQ (multi, find_button (span_page, "Deselect All") != nullptr);
		// The span list sits directly in its scrolled window, so the parent of the view is the one
		// whose scroll bars are asked for.
		Gtk::ScrolledWindow* scroll = dynamic_cast<Gtk::ScrolledWindow*> (d->span_view ().get_parent ());
		ASSERT_TRUE (scroll);
		Gtk::PolicyType h, v;
		scroll->get_policy (h, v);
		// A single row always fits, so its window has no scroll bars at all; a longer list gets
		// them when they are needed.
		EXPECT_EQ (multi ? Gtk::POLICY_AUTOMATIC : Gtk::POLICY_NEVER, h);
		EXPECT_EQ (multi ? Gtk::POLICY_AUTOMATIC : Gtk::POLICY_NEVER, v);
		std::vector<Span> rows;
		for (Gtk::TreeModel::Row const& r : d->span_rows ()->children ()) {
			Span sp;
			r.get_value (1, sp.name);
			r.get_value (2, sp.start);
			r.get_value (3, sp.end);
			r.get_value (4, sp.id);
			rows.push_back (sp);
		}
		// The number of rows is compared only for windows with a single span. The stem window
		// lists every range of the session, and other tests may have left some there.
		if (c.only) {
			EXPECT_EQ (c.spans.size (), rows.size ());
		}
		for (Span const& want : c.spans) {
			// Each wanted row must be among those listed, at any position, as the order is the
			// concern of another test.
			EXPECT_NE (rows.end (), std::find (rows.begin (), rows.end (), want)) << want.name;
		}
	}
	ed->get_selection ().clear ();
	{
		ExportSelectionDialog none (*ed);
		none.set_session (s);
		// Without a selection the manager must report none, rather than keep the range of an
		// earlier window.
		EXPECT_FALSE (none.profile_manager ()->has_selection_range ());
		EXPECT_EQ (0u, none.span_rows ()->children ().size ()) << "no selection, no span";
	}
	s->locations ()->remove (mark);
	s->locations ()->remove (other);
}

/* Cancel closes the window and lets the caller's modal run go; while an
 * export runs it reads "Stop Export" and stops it: no message, no file */
TEST_F (ExportDialogTest, CancelClosesTheWindowAndStopExportEndsTheRunWithoutAFile)
{
	// Checks the same button in its two roles. The first window is cancelled while idle; the
	// second runs a slow export, and the button is pressed while that is going on.
	add_region (0);
	{
		ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
		d.set_session (s);
		std::vector<int> responses;
		// All responses are recorded, so a second one sent by the closing window would be seen.
		d.signal_response ().connect ([&] (int id) { responses.push_back (id); });
		d.set_modal (true);
		d.show ();
		run_pending ();
		// At rest the button carries the stock id as its label and is found by that; during an
		// export it has to be looked up under its other text.
		GtkWidget* cancel = find_button (GTK_WIDGET (d.gobj ()), "gtk-cancel");
		ASSERT_TRUE (cancel);
		gtk_button_clicked (GTK_BUTTON (cancel));
		run_pending ();
		EXPECT_EQ (std::vector<int> { ExportDialog::RESPONSE_CANCEL }, responses);
		EXPECT_FALSE (d.get_visible ());
		EXPECT_FALSE (d.get_modal ());
	}

	ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
	d.set_session (s);
	d.set_modal (true);
	d.show ();
	run_pending ();
	check_only (d.span_rows (), { s->name () });
	d.folder_entry ().set_text (out);
	d.label_entry ().set_text ("stopped");
	/* at the engine's pace: running long enough to be stopped */
	d.realtime_button ().set_active (true);
	// Worked out before the run, so that the path is known even though the file is not supposed to
	// exist in the end.
	const std::string path = d.planned_paths ().at (0);
	boost::shared_ptr<SORREL::ExportStatus> status = SORREL::get_export_status (*s);
	bool stopped = false;
	// The click on Export does not return until the run is over, so the stop has to come from a
	// timer in the main loop that the export keeps turning.
	sigc::connection stopper = Glib::signal_timeout ().connect (
		[&] () {
			GtkWidget* stop = find_button (GTK_WIDGET (d.gobj ()), "Stop Export");
			// Not running yet, or the button not yet relabelled: look again in 20 milliseconds.
			// Pressing too early would find no button of that name.
			if (!status->running () || !stop) {
				return true;
			}
			stopped = true;
			gtk_button_clicked (GTK_BUTTON (stop));
			// Returning false ends the timer, so the button is pressed once.
			return false;
		},
		20);
	/* answers an error box, should one come, so that it is seen, not waited on */
	Answers a { { { true, Gtk::RESPONSE_OK } } };
	a.start ();
	d.export_button ()->clicked ();
	run_pending ();
	stopper.disconnect ();
	// The realtime setting belongs to the session, not to the window, so it is taken back for the
	// tests that follow.
	s->config.set_realtime_export (false);
	// Without this the test would also pass if the export had simply run to its end before the
	// timer saw it.
	EXPECT_TRUE (stopped);
	EXPECT_FALSE (status->running ());
	// The prepared answer must still be unused: a box that had come up would have taken it.
	EXPECT_EQ (0u, a.done) << "a stop is no error";
	EXPECT_FALSE (d.get_visible ());
	EXPECT_FALSE (d.get_modal ());
	EXPECT_FALSE (std::filesystem::exists (path));
}

/* Real time is offered only where the export is played through the
 * engine: a region through its track's output, a stem with its strip's
 * processing, and any range or selection. */
TEST_F (ExportDialogTest, RealtimeIsOfferedOnlyWhereTheExportIsPlayed)
{
	auto region = boost::dynamic_pointer_cast<SORREL::AudioRegion> (add_region (1, 0, sec / 4));
	auto audio_track = boost::dynamic_pointer_cast<SORREL::AudioTrack> (track (1));
	ASSERT_TRUE (region && audio_track);
	// Returns whether the realtime button can be used and at the same time checks that the RT
	// column is shown or hidden along with it.
	auto offered = [] (ExportDialog& d) {
		const bool sensitive = d.realtime_button ().get_sensitive ();
		EXPECT_EQ (sensitive, d.span_view ().get_column (1)->get_visible ()) << "the RT column goes with it";
		return sensitive;
	};
	{
		ExportRegionDialog d (*ed, *region, *audio_track);
		d.set_session (s);
		ASSERT_TRUE (d.region_selector ());
		// The window opens on the faded contents, so each entry is a real change, and the track's
		// output stands between two choices that do not allow realtime.
		struct {
			Gtk::RadioButton& choice;
			bool realtime;
		} const choices[] = {
			{ d.region_selector ()->plain_contents_button (), false },
			{ d.region_selector ()->track_output_choice (), true },
			{ d.region_selector ()->faded_contents_button (), false },
		};
		for (auto const& c : choices) {
			c.choice.set_active (true);
			EXPECT_EQ (c.realtime, offered (d)) << c.choice.get_label ();
		}
	}
	{
		StemExportDialog d (*ed);
		d.set_session (s);
		ASSERT_TRUE (d.track_selector ());
		for (bool processing : { false, true, false }) {
			// A click flips the switch, so it is pressed only when its state differs from the
			// wanted one; the first entry needs no click, as processing is off at first.
			if (d.track_selector ()->processing_button ().get_active () != processing) {
				d.track_selector ()->processing_button ().clicked ();
			}
			EXPECT_EQ (processing, offered (d)) << "processing " << processing;
		}
	}
	ed->get_selection ().set ((samplepos_t) 0, (samplepos_t) 4799);
	ExportSelectionDialog d (*ed);
	d.set_session (s);
	EXPECT_TRUE (offered (d));
	ed->get_selection ().clear ();
}

// Goes through the menu action instead of building the window, so the choice of region, the
// window's title and the written file are checked together.
TEST_F (ExportDialogTest, TheRegionCommandExportsTheFirstSelectedRegionsExtentThroughItsTrack)
{
	samplepos_t const pos = sec / 2, len = sec / 4;
	boost::shared_ptr<SORREL::Region> r = add_region (1, pos, len);
	boost::shared_ptr<SORREL::Region> other = add_region (0, 0, sec);
	RouteTimeAxisView* lane = ed->rtav_from_route (track (1));
	ASSERT_TRUE (lane);
	RegionView* rv = 0;
	// The region's view is made in the main loop some time after the region is added, so the test
	// waits for it; a selection needs the view and not only the region.
	ASSERT_TRUE (run_until ([&] { return (rv = lane->view ()->find_view (r)) != 0; }));
	RegionView* orv = 0;
	ASSERT_TRUE (
		run_until ([&] { return (orv = ed->rtav_from_route (track (0))->view ()->find_view (other)) != 0; }));
	RegionSelection sel;
	// Selected first, so this region is the one exported. The other lies on another track and
	// starts earlier, which shows that neither position nor track order decides.
	sel.push_back (rv);
	sel.push_back (orv);
	ed->get_selection ().set (sel);
	run_pending ();

	std::string title, source;
	// Prepared before the command runs, because the command opens the window and waits in it. The
	// function sets the window up and the given response then presses Export.
	Answers a { { { false, ExportDialog::RESPONSE_EXPORT,
			[&] (GtkWidget* w) {
				ExportDialog* d = dynamic_cast<ExportDialog*> (Glib::wrap (GTK_WINDOW (w)));
				ASSERT_TRUE (d);
				title = gtk_window_get_title (GTK_WINDOW (w));
				ASSERT_TRUE (d->region_selector ());
				d->region_selector ()->track_output_choice ().set_active (true);
				source = d->region_selector ()->track_output_choice ().get_label ();
				d->folder_entry ().set_text (out);
				d->label_entry ().set_text ("region");
			},
			true } } };
	a.start ();
	ActionManager::get_action ("Region", "export-region")->activate ();
	run_pending ();
	ed->get_selection ().clear ();
	EXPECT_EQ ("Export Region", title);
	EXPECT_EQ ("Track output (channels: 2)", source);
	Audio const got = read_file (out + "/region.wav");
	ASSERT_FALSE (got.v.empty ()) << "no file";
	// 12000 samples, the region's length; its position at 24000 adds no silence in front.
	EXPECT_EQ (len, got.info.frames) << "the region's extent, no more";
	/* the region's own track only: the other track's sawtooth is not in it */
	expect_saw (got, 1, 0, 1e-5);
}

/* the source page is a channel page like the others: it edits the first
 * configuration of the manager it is given and shows the choice stored
 * there, also when the manager is read again */
TEST_F (ExportDialogTest, TheRegionsSourcePageEditsTheManagersFirstConfiguration)
{
	// Builds the page without its window on managers made by hand, so the stored number can be any
	// value, even one the page does not know.
	auto r = boost::dynamic_pointer_cast<SORREL::AudioRegion> (add_region (0, 0, sec / 4));
	auto t = boost::dynamic_pointer_cast<SORREL::AudioTrack> (track (0));
	ASSERT_TRUE (r && t);
	SORREL::ExportProfileManagerPtr empty (new SORREL::ExportProfileManager);
	// The constructor syncs at once and finds no configuration to edit, so the exception leaves
	// the constructor and no half-built page remains.
	EXPECT_THROW (RegionExportChannelSelector (s, empty, r, t), std::runtime_error);

	// The stored number, the button expected for it and the channels it must give: one for the
	// mono region's contents, two for the track's outputs.
	struct Case {
		int stored;
		char const* active;
		uint32_t channels;
	} const cases[] = {
		{ 1, "plain", 1 },
		{ 2, "faded", 1 },
		{ 3, "track", 2 },
		{ 0, "faded", 1 } /* none stored: the default */,
		{ 7, "faded", 1 } /* unknown: the buttons stay */,
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.stored);
		SORREL::ExportProfileManagerPtr m (new SORREL::ExportProfileManager);
		SORREL::ExportChannelConfigPtr config = m->add_channel_config ()->config;
		m->add_channel_config (); // only the first is the page's
		config->set_region_processing_type (c.stored);
		RegionExportChannelSelector sel (s, m, r, t);
		// Names the active button for the comparison, or "none" when the group has no active one.
		auto active = [&sel] {
			return std::string (sel.plain_contents_button ().get_active ()   ? "plain"
					    : sel.faded_contents_button ().get_active () ? "faded"
					    : sel.track_output_choice ().get_active ()   ? "track"
											 : "none");
		};
		EXPECT_EQ (c.active, active ());
		// The constructor has already filled the configuration, without any click, so an export
		// can start from the page as it opens.
		EXPECT_EQ (c.channels, config->get_n_chans ());
		// The second configuration must stay empty, as the page writes only into the first.
		EXPECT_EQ (0u, m->get_channel_configs ().back ()->config->get_n_chans ());

		/* read again through the base: the stored choice wins over the shown one */
		int changed = 0;
		sel.ProfileChanged.connect ([&changed] { ++changed; });
		sel.plain_contents_button ().set_active (true);
		EXPECT_EQ (1u, config->get_n_chans ());
		// Changed behind the page's back: the plain button is still shown while the configuration
		// already says track output. The next sync has to settle this in favour of the stored
		// value.
		config->set_region_processing_type (3);
		// Called through the base type, as code that knows only the general channel page would do,
		// so the override has to be reached.
		static_cast<ExportChannelSelector&> (sel).sync_with_manager ();
		EXPECT_EQ ("track", active ());
		EXPECT_EQ (2u, config->get_n_chans ());
		EXPECT_GT (changed, 0);
	}
}

/* A mono region with half gain and a fade-in on a track with two outputs
 * at half gain: each source choice is heard in the export. */
TEST_F (ExportDialogTest, TheRegionsSourcePageExportsItsPlainOrFadedContentsOrItsTracksOutput)
{
	// The region covers samples 24000 to 36000, with a fade of 1000 samples at its start.
	samplepos_t const pos = sec / 2, len = sec / 4, fade = 1000;
	// Gains and fade are chosen so that the three sources differ clearly: the plain contents
	// ignore them all, the faded ones use the region's two, and the track adds its fader.
	auto r = boost::dynamic_pointer_cast<SORREL::AudioRegion> (add_region (0, pos, len));
	r->set_scale_amplitude (0.5f);
	r->set_fade_in (SORREL::FadeLinear, fade);
	r->set_fade_in_active (true);
	track (0)->gain_control ()->set_value (0.5, Kiln::Controllable::NoGroup);

	// Opens a window for this region and checks that it has the source page. The region is set
	// before the session, and the window comes back through the reference because a fatal
	// assertion needs a function that returns nothing.
	auto open = [&] (std::unique_ptr<ExportDialog>& d) {
		d.reset (new ExportDialog (*ed, "Export Region", ExportDialog::SingleRegionExport));
		d->set_region (r, track (0));
		d->set_session (s);
		d->folder_entry ().set_text (out);
		ASSERT_TRUE (d->region_selector ());
	};
	std::unique_ptr<ExportDialog> d;
	ASSERT_NO_FATAL_FAILURE (open (d));
	RegionExportChannelSelector& sel = *d->region_selector ();
	EXPECT_EQ ("Region contents without fades nor region gain (channels: 1)",
		   sel.plain_contents_button ().get_label ());
	EXPECT_EQ ("Region contents with fades and region gain (channels: 1)",
		   sel.faded_contents_button ().get_label ());
	EXPECT_EQ ("Track output (channels: 2)", sel.track_output_choice ().get_label ());
	EXPECT_TRUE (sel.faded_contents_button ().get_active ()) << "the default";

	// Each choice doubles as the label, so the three files have names of their own and can be
	// compared after all are written.
	struct Case {
		char const* label;
		Gtk::RadioButton& button;
		int channels;
	} const cases[] = {
		{ "plain", sel.plain_contents_button (), 1 },
		{ "faded", sel.faded_contents_button (), 1 },
		{ "track", sel.track_output_choice (), 2 },
	};
	/* every switch first empties the channels: none left from before */
	for (Case const& c : cases) {
		// Runs through all three choices before settling on the wanted one. Channels left over
		// from any of them would raise the channel count of the file.
		for (Case const& other : cases) {
			other.button.set_active (true);
		}
		c.button.set_active (true);
		d->label_entry ().set_text (c.label);
		ASSERT_NO_FATAL_FAILURE (press_export (*d));
		Audio const a = read_file (out + "/" + c.label + ".wav");
		ASSERT_FALSE (a.v.empty ()) << c.label << ": no file";
		EXPECT_EQ (c.channels, a.info.channels) << c.label;
		EXPECT_EQ (len, a.info.frames) << c.label;
	}
	Audio const plain = read_file (out + "/plain.wav");
	Audio const faded = read_file (out + "/faded.wav");
	Audio const through = read_file (out + "/track.wav");
	ASSERT_EQ (len, plain.info.frames);
	ASSERT_EQ (len, faded.info.frames);
	ASSERT_EQ (len, through.info.frames);
	sf_count_t bad_plain = -1, bad_faded = -1;
	for (sf_count_t f = 0; f < len; ++f) {
		if (bad_plain < 0 && std::fabs (plain.at (f, 0) - saw (0, f)) > 1e-5) {
			bad_plain = f;
		}
		// The expected gain: the region's 0.5 times the rise of the fade. At frame 500 it is 0.25,
		// from frame 1000 on it stays at 0.5.
		double const g = 0.5 * std::min (1.0, (double) f / fade);
		if (bad_faded < 0 && std::fabs (faded.at (f, 0) - g * saw (0, f)) > 2e-3) {
			bad_faded = f;
		}
	}
	EXPECT_EQ (-1, bad_plain) << "the source as it is";
	EXPECT_EQ (-1, bad_faded) << "half gain, rising from silence over the fade";
	/* the track's own gain on top of the faded contents, in both outputs */
	for (int c = 0; c < 2; ++c) {
		// Taken at frame 6000, well past the fade. The fader's half and a centred panner's 0.71
		// together give about 0.35, which lies inside the bounds; an unheard fader would give
		// about 0.71 and fail.
		double const k = through.at (len / 2, c) / faded.at (len / 2, 0);
		EXPECT_GT (k, 0.1) << "channel " << c;
		EXPECT_LT (k, 0.6) << "channel " << c;
	}

	/* the choice is kept in a preset and shown again when it is read */
	std::string const name = "region through track";
	sel.track_output_choice ().set_active (true);
	d->preset_combo ().get_entry ()->set_text (name);
	d->preset_save_button ().clicked ();
	run_pending ();
	std::unique_ptr<ExportDialog> e;
	ASSERT_NO_FATAL_FAILURE (open (e));
	// The new window starts on the default, so the track output found after loading can only come
	// from the preset.
	EXPECT_TRUE (e->region_selector ()->faded_contents_button ().get_active ());
	ASSERT_EQ (1u, e->preset_combo ().get_model ()->children ().size ());
	e->preset_combo ().set_active (0);
	run_pending ();
	EXPECT_TRUE (e->region_selector ()->track_output_choice ().get_active ());
	e->label_entry ().set_text ("again");
	ASSERT_NO_FATAL_FAILURE (press_export (*e));
	// The file must follow the loaded choice as well: two channels show that the configuration was
	// filled and not just the button set.
	EXPECT_EQ (2, read_file (out + "/again.wav").info.channels);
	{
		Answers yes { { { true, Gtk::RESPONSE_YES } } };
		yes.start ();
		e->preset_remove_button ().clicked ();
	}
	EXPECT_EQ (0u, e->preset_combo ().get_model ()->children ().size ());
	// Brings the fader back to unity, as the track is shared with the later tests.
	track (0)->gain_control ()->set_value (1.0, Kiln::Controllable::NoGroup);
}

/* The name's components as the engine joins them, the span's name forced
 * in while nothing else would tell the files apart, and typed folders. */
TEST_F (ExportDialogTest, TheFileNameIsBuiltFromTheChosenComponentsAndTheSpanNameWhenNeeded)
{
	// Changes one part of the name at a time and compares the planned path with the example shown
	// on the page, then tries several spans, no span and finally folders that do not exist.
	add_region (0);
	SORREL::Location* range = new SORREL::Location (*s, 0, sec / 2, "verse", SORREL::Location::IsRangeMarker);
	s->locations ()->add (range);
	ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
	d.set_session (s);
	d.show ();
	run_pending ();
	ExportFilenameSelector& f = d.filename_selector ();
	check_only (d.span_rows (), { "verse" });
	d.folder_entry ().set_text (out);
	d.label_entry ().set_text ("mix");
	// The number can be edited only while the revision is part of the name.
	EXPECT_FALSE (f.revision_number ().get_sensitive ());
	EXPECT_FALSE (d.span_name_button ().get_inconsistent ());

	std::string const session = s->name (), snapshot = s->snapshot_name ();
	// Label, row of the name choice, revision and span switch, with the file name they give. Row 0
	// adds nothing, row 1 the session's name and row 2 the snapshot's; the parts are joined by
	// underscores in a fixed order.
	struct Case {
		char const* label;
		int name_row;
		bool revision;
		bool span;
		std::string file;
	} const cases[] = {
		{ "mix", 0, false, false, "mix.wav" },
		{ "mix", 1, false, false, "mix_" + session + ".wav" },
		{ "mix", 2, true, false, "mix_" + snapshot + "_r3.wav" },
		{ "mix", 0, true, true, "mix_r3_verse.wav" },
		{ "", 1, false, false, session + ".wav" },
		/* nothing else on: the span's name is forced in */
		{ "", 0, false, false, "verse.wav" },
	};
	// Set once before the cases; it shows in a name only where the revision is switched on.
	f.revision_number ().set_value (3);
	for (Case const& c : cases) {
		d.label_entry ().set_text (c.label);
		f.name_choice ().set_active (c.name_row);
		f.revision_button ().set_active (c.revision);
		d.span_name_button ().set_active (c.span);
		run_pending ();
		EXPECT_EQ (std::vector<std::string> { out + "/" + c.file }, d.planned_paths ())
			<< c.label << c.name_row;
		EXPECT_EQ (c.revision, f.revision_number ().get_sensitive ());
		// The example is markup, so the whole label with its tags is compared. It shows the name
		// alone, without the folder.
		EXPECT_EQ ("<i>Current (approximate) filename</i>: \"" + c.file + "\"",
			   std::string (f.example ().get_label ()));
	}
	// The last case left nothing else in the name, so the span's name is used although its switch
	// is off; the switch shows this as a mixed state.
	EXPECT_TRUE (d.span_name_button ().get_inconsistent ());
	/* a label again: the user's own choice (off) comes back */
	d.label_entry ().set_text ("mix");
	f.revision_button ().set_active (false);
	run_pending ();
	EXPECT_FALSE (d.span_name_button ().get_inconsistent ());
	EXPECT_EQ (std::vector<std::string> { out + "/mix.wav" }, d.planned_paths ());
	/* two spans: each file carries its span's name, whatever the box says */
	check_only (d.span_rows (), { "verse", session });
	run_pending ();
	EXPECT_TRUE (d.span_name_button ().get_inconsistent ());
	std::vector<std::string> two = d.planned_paths ();
	// Sorted before comparing, because the order of the paths is not what is tested here.
	std::sort (two.begin (), two.end ());
	EXPECT_EQ ((std::vector<std::string> { out + "/mix_" + session + ".wav", out + "/mix_verse.wav" }), two);
	check_only (d.span_rows (), { "verse" });
	ASSERT_NO_FATAL_FAILURE (press_export (d));
	EXPECT_TRUE (std::filesystem::exists (out + "/mix.wav"));

	/* no span: no example */
	check_only (d.span_rows (), {});
	run_pending ();
	EXPECT_EQ ("<small><i>Sorry, no example filename can be shown at the moment</i></small>",
		   std::string (f.example ().get_label ()));

	/* Enter on a folder that is not one: told, and cut to its folder */
	struct Typed {
		std::string text;
		std::string left;
	} const typed[] = {
		{ out + "/take.wav", out },
		{ "nowhere", "." },
		{ out, out },
	};
	for (Typed const& t : typed) {
		d.folder_entry ().set_text (t.text);
		// Only a text that is not an existing folder brings up the message, so the last entry must
		// pass without one.
		bool const told = !std::filesystem::is_directory (t.text);
		Answers a { { { true, Gtk::RESPONSE_OK } } };
		// Answers are started only when a box is expected; otherwise one would wait for a window
		// that does not come.
		if (told) {
			a.start ();
		}
		f.check_folder ();
		run_pending ();
		EXPECT_EQ (t.left, d.folder_entry ().get_text ()) << t.text;
		if (told) {
			ASSERT_EQ (1u, a.done) << t.text;
			EXPECT_NE (std::string::npos,
				   a.texts[0].find (t.text + ": this is only the directory/folder name"));
		}
	}
}

// Makes one change after another in a single window and asks after each whether the session counts
// as modified. Opening the window first has to leave it unmodified.
TEST_F (ExportDialogTest, EveryChoiceOnThePagesMarksTheSessionModifiedButSettingUpDoesNot)
{
	add_region (0);
	s->set_clean ();
	ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
	d.set_session (s);
	d.show ();
	run_pending ();
	// Filling the pages from the session runs the same widgets a user would touch, so this shows
	// that the setup is told apart from a choice.
	EXPECT_FALSE (s->dirty ()) << "opening the window changes nothing";
	// The changes are functions, since each works on a different widget; the text names the one
	// that failed.
	struct Case {
		char const* what;
		std::function<void ()> change;
	} const cases[] = {
		{ "file type", [&] { choose (d.type_combo (), "FLAC"); } },
		{ "sample format", [&] { choose (d.depth_combo (), "24-bit integer"); } },
		{ "sample rate", [&] { choose (d.rate_combo (), "44100 Hz"); } },
		{ "normalising", [&] { d.normalize_button ().set_active (true); } },
		{ "its target", [&] { d.normalize_spin ().set_value (-3); } },
		{ "tags", [&] { d.tag_button ().set_active (false); } },
		{ "folder", [&] { d.folder_entry ().set_text (out); } },
		{ "name", [&] { d.label_entry ().set_text ("other"); } },
		{ "command", [&] { d.command_entry ().set_text ("true"); } },
		{ "span", [&] { check_only (d.span_rows (), {}); } },
		{ "channel", [&] { click_tick (d.port_selector ()->grid (), 0); } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		// Cleared before each change, so a mark left by the one before cannot make this one pass.
		s->set_clean ();
		c.change ();
		run_pending ();
		EXPECT_TRUE (s->dirty ());
	}
	s->set_clean ();
}

// Gives the session some metadata, exports each file type and reads the tags back with the sound
// file library, independently of the code that wrote them.
TEST_F (ExportDialogTest, TheSessionsMetadataTagsTheFileTypesThatCarryTagsWhenAsked)
{
	add_region (0);
	SORREL::SessionMetadata& m = *SORREL::SessionMetadata::Metadata ();
	// The quotes here and the two-byte UTF-8 letter in the artist's name must come back unchanged,
	// so escaping and encoding are covered too.
	m.set_title ("Night \"Drive\"");
	m.set_artist ("Kr\xc3\xa4he");
	m.set_album ("Roads");
	m.set_year (2026);
	m.set_track_number (7);
	ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
	d.set_session (s);
	d.show ();
	run_pending ();
	d.folder_entry ().set_text (out);
	choose (d.depth_combo (), "24-bit integer");
	// Joins the five tags with a bar after each, a missing one as nothing. A file without tags
	// thus gives "|||||", and one that cannot be opened gives "no file", so the two are not
	// confused.
	auto tags = [] (std::string const& path) {
		std::string v;
		SF_INFO info {};
		SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &info);
		if (!sf) {
			return std::string ("no file");
		}
		for (int f : { SF_STR_TITLE, SF_STR_ARTIST, SF_STR_ALBUM, SF_STR_DATE, SF_STR_TRACKNUMBER }) {
			char const* t = sf_get_string (sf, f);
			v += std::string (t ? t : "") + "|";
		}
		sf_close (sf);
		return v;
	};
	// Year and track number are numbers in the metadata but text in a file, so they are expected
	// as plain digits.
	std::string const all = "Night \"Drive\"|Kr\xc3\xa4he|Roads|2026|7|";
	struct Case {
		char const* type;
		char const* file;
		bool shown;
	} const cases[] = {
		{ "FLAC", "tagged.flac", true }, { "Ogg Vorbis", "tagged.ogg", true }, { "MP3", "tagged.mp3", true },
		{ "WAV", "tagged.wav", false },  { "AIFF", "tagged.aiff", false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.type);
		// Shown again for each type, as the export before it closed the window.
		d.show ();
		choose (d.type_combo (), c.type);
		EXPECT_EQ (c.shown, d.tag_button ().get_visible ());
		// The switch stays on even where it is hidden, so WAV and AIFF lack tags because of their
		// type and not because the user turned them off.
		EXPECT_TRUE (d.tag_button ().get_active ());
		d.label_entry ().set_text ("tagged");
		ASSERT_NO_FATAL_FAILURE (press_export (d));
		EXPECT_EQ (c.shown ? all : "|||||", tags (out + "/" + c.file));
	}
	/* not asked for: no tags */
	d.show ();
	choose (d.type_combo (), "FLAC");
	d.tag_button ().set_active (false);
	d.label_entry ().set_text ("plain");
	ASSERT_NO_FATAL_FAILURE (press_export (d));
	EXPECT_EQ ("|||||", tags (out + "/plain.flac"));
	// The metadata is shared by the program, so the tags are cleared before another test exports a
	// file.
	m.clear ();
	s->set_clean ();
}

/* Last, as it adds a MIDI track to the session the other tests share. */
TEST_F (ExportDialogTest, TheRegionCommandWritesAMidiRegionAsAMidiFileAskingBeforeItReplacesOne)
{
	// Runs the region command four times' worth of answers through three rounds: a write that asks
	// before replacing, a cancelled one, and one into a folder that takes no files. The notes are
	// read back from the first.
	boost::shared_ptr<SORREL::MidiTrack> keys = s->routes ().new_midi_track (1, "Keys").front ();
	ASSERT_TRUE (keys);
	boost::shared_ptr<SORREL::MidiSource> src =
		SORREL::SourceFactory::createWritable (*s, Glib::build_filename (s->midi_path (), "keys.mid"));
	ASSERT_TRUE (src);
	{
		/* beats 1 and 2 of the source; the region starts at beat 0.5 */
		Glib::Threads::Mutex::Lock lm (src->mutex ());
		// The events are written between the started and completed marks with the source's lock
		// held throughout, and they are added in the order of their times.
		src->mark_streaming_write_started (lm, 0);
		// Each event is three bytes: note on or off for channel 1, the note number and the
		// velocity. Notes 60 and 67 differ, so the events can be told apart in the file.
		uint8_t const on1[] = { 0x90, 60, 100 }, off1[] = { 0x80, 60, 0 };
		uint8_t const on2[] = { 0x90, 67, 90 }, off2[] = { 0x80, 67, 0 };
		src->append_event_beats (lm, SORREL::MidiModel::Event (1, Horolog::Beats (1, 0), 3, on1));
		// 960 ticks are half a beat, so the first note lasts from beat 1 to beat 1.5.
		src->append_event_beats (lm, SORREL::MidiModel::Event (1, Horolog::Beats (1, 960), 3, off1));
		src->append_event_beats (lm, SORREL::MidiModel::Event (1, Horolog::Beats (2, 0), 3, on2));
		src->append_event_beats (lm, SORREL::MidiModel::Event (1, Horolog::Beats (3, 0), 3, off2));
		src->mark_streaming_write_completed (lm);
	}
	/* a quarter is half a second at 120 per minute */
	boost::shared_ptr<SORREL::MidiRegion> m =
		SORREL::MidiRegion::create (*s, SORREL::Region::SourceList (1, src), "phrase", sec / 4, 2 * sec);
	// Placed one second into the session. The times in the file count from the region's start, so
	// this position must not show in them.
	keys->playlist ()->add_region (m, sec);
	boost::shared_ptr<SORREL::Region> audio = add_region (0, 0, sec);
	RegionView* mv = 0;
	// The lane as well as the region's view are made in the main loop, so the search starts again
	// from the route at each try and accepts a missing lane for now.
	ASSERT_TRUE (run_until ([&] {
		RouteTimeAxisView* l = ed->rtav_from_route (keys);
		return l && l->view () && (mv = l->view ()->find_view (m)) != 0;
	}));
	RegionView* av = 0;
	ASSERT_TRUE (
		run_until ([&] { return (av = ed->rtav_from_route (track (0))->view ()->find_view (audio)) != 0; }));
	RegionSelection sel;
	// The MIDI region is first in the selection, which makes the command write a MIDI file
	// although an audio region is selected too.
	sel.push_back (mv);
	sel.push_back (av);
	ed->get_selection ().set (sel);
	run_pending ();

	/* a file of that name is there already */
	std::string const path = out + "/" + m->name () + ".mid";
	{
		std::ofstream old (path);
		old << "not MIDI";
	}
	// Gives null when the window is another kind, so each step can check that it is really the
	// chooser it answers.
	auto chooser = [] (GtkWidget* w) -> MidiExportDialog* {
		return dynamic_cast<MidiExportDialog*> (Glib::wrap (GTK_WINDOW (w)));
	};
	std::string title, suggested, again;
	// The four windows expected in turn: the chooser, the question about the existing file, the
	// chooser again, and the question once more, this time accepted.
	Answers a { {
		{ false, Gtk::RESPONSE_ACCEPT,
		  [&] (GtkWidget* w) {
			  MidiExportDialog* d = chooser (w);
			  ASSERT_TRUE (d);
			  title = gtk_window_get_title (GTK_WINDOW (w));
			  suggested = d->get_path ();
			  d->chooser ().set_current_folder (out);
			  /* the chooser takes a new folder in its own time */
			  EXPECT_TRUE (run_until ([&] { return d->get_path () == path; }));
		  } },
		/* the overwrite question, declined: the chooser comes back */
		{ false, Gtk::RESPONSE_CANCEL },
		{ false, Gtk::RESPONSE_ACCEPT,
		  [&] (GtkWidget* w) {
			  ASSERT_TRUE (chooser (w));
			  // Read before the folder is touched, so it shows that the chooser kept folder and
			  // name over the declined question.
			  again = chooser (w)->get_path ();
		  } },
		{ false, Gtk::RESPONSE_ACCEPT },
	} };
	a.start ();
	ActionManager::get_action ("Region", "export-region")->activate ();
	run_pending ();
	ed->get_selection ().clear ();
	// Checked fatally, as the texts of these windows are read by index below.
	ASSERT_EQ (4u, a.done);
	EXPECT_EQ ("Export MIDI: " + m->name (), title);
	// The first suggestion is the session's export folder with the region's name; the test changed
	// to its own folder only afterwards.
	EXPECT_EQ (s->export_path () + "/" + m->name () + ".mid", suggested);
	EXPECT_EQ (path, again) << "the same choice after declining";
	EXPECT_NE (std::string::npos, a.texts[1].find ("A file with the same name already exists")) << a.texts[1];
	EXPECT_NE (std::string::npos, a.texts[1].find ("Overwrite")) << a.texts[1];

	/* the region's notes from its start, by the engine's reader */
	std::vector<std::pair<int, double>> got;
	for (Tessera::SMF::MidiEvent const& e : Tessera::SMF::read (path)) {
		// Status byte and note number packed into one number: 0x90 and 60 become 0x903c. The time
		// is in beats.
		got.emplace_back (e.buffer ()[0] << 8 | e.buffer ()[1], e.time ().to_double ());
	}
	// The region starts half a beat into the source, so each time is 0.5 less than written: 1,
	// 1.5, 2 and 3 become 0.5, 1, 1.5 and 2.5. The old text in the file is gone, or the reader
	// would not find these events.
	EXPECT_EQ ((std::vector<std::pair<int, double>> {
			   { 0x903c, 0.5 }, { 0x803c, 1.0 }, { 0x9043, 1.5 }, { 0x8043, 2.5 } }),
		   got);

	/* Cancel writes nothing */
	std::filesystem::remove (path);
	Answers c { { { false, Gtk::RESPONSE_CANCEL, [&] (GtkWidget* w) {
			       ASSERT_TRUE (chooser (w));
			       chooser (w)->chooser ().set_current_folder (out);
		       } } } };
	// The selection was cleared after the first run, so the same two regions are selected again
	// for this one.
	ed->get_selection ().set (sel);
	c.start ();
	ActionManager::get_action ("Region", "export-region")->activate ();
	run_pending ();
	ed->get_selection ().clear ();
	EXPECT_EQ (1u, c.done);
	EXPECT_TRUE (std::filesystem::is_empty (out));

	/* a folder that takes no new file: the write fails, says why, and the
	 * chooser comes back */
	Answers f { {
		{ false, Gtk::RESPONSE_ACCEPT,
		  [&] (GtkWidget* w) {
			  ASSERT_TRUE (chooser (w));
			  // The kernel's process folder exists and can be browsed but takes no new files, even
			  // from a privileged user, so the write has to fail.
			  chooser (w)->chooser ().set_current_folder ("/proc");
			  /* the chooser takes a new folder in its own time */
			  for (int i = 0; i < 3000 && chooser (w)->chooser ().get_filename ().rfind ("/proc/", 0) != 0;
			       ++i) {
				  // The folder is loaded in the main loop, so waiting events are handled here
				  // while the test looks for the new path.
				  while (Gtk::Main::events_pending ()) {
					  Gtk::Main::iteration (false);
				  }
				  // Ten milliseconds between two looks, 3000 at most, so the wait gives up after
				  // about half a minute.
				  Glib::usleep (10000);
			  }
		  } },
		{ true, Gtk::RESPONSE_OK },
		{ false, Gtk::RESPONSE_CANCEL, [&] (GtkWidget* w) { EXPECT_TRUE (chooser (w)); } },
	} };
	ed->get_selection ().set (sel);
	f.start ();
	ActionManager::get_action ("Region", "export-region")->activate ();
	run_pending ();
	ed->get_selection ().clear ();
	// The chooser, the error box and the chooser that comes back: a failed write does not end the
	// command.
	ASSERT_EQ (3u, f.done);
	EXPECT_NE (std::string::npos, f.texts[1].find ("The MIDI file was not written")) << f.texts[1];
	EXPECT_NE (std::string::npos, f.texts[1].find (m->name () + ".mid")) << f.texts[1];
	EXPECT_TRUE (std::filesystem::is_empty (out));
}

/* the re-check: the latest error first, then the warnings; files that an
 * export would replace are listed in their own window, folder and name
 * apart and any markup in a path shown as text */
TEST_F (ExportDialogTest, ErrorsStandLatestFirstAndReplacedFilesAreListedInTheirOwnWindow)
{
	// First brings up two errors and checks their order, then writes a file whose path is full of
	// markup characters and has the window list it as one to be replaced.
	add_region (0);
	ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
	d.set_session (s);
	d.show ();
	run_pending ();
	check_only (d.span_rows (), { s->name () });
	// The ampersand is valid in a folder name but has a meaning in markup, as has the < in the
	// label further down. Shown unescaped, the path would break the list.
	std::string const folder = out + "/a&b";
	std::filesystem::create_directories (folder);
	d.folder_entry ().set_text (folder);
	choose (d.type_combo (), "FLAC");
	choose (d.depth_combo (), "32-bit float");
	choose (d.dither_combo (), "Triangular");
	// The depth made the first error and the dither the second, so the dither stands on top.
	EXPECT_EQ ("Error: Dithering is for 16- and 24-bit files only.\n"
		   "Error: FLAC files cannot hold 32-bit float samples.",
		   d.warning_text ());
	EXPECT_FALSE (d.export_button ()->get_sensitive ());

	choose (d.type_combo (), "WAV");
	choose (d.depth_combo (), "24-bit integer");
	choose (d.dither_combo (), "None");
	d.label_entry ().set_text ("x<y");
	// All errors are gone together once the choices fit; old ones do not linger in the text.
	EXPECT_EQ ("", d.warning_text ());
	EXPECT_FALSE (d.overwrite_list_button ().is_drawable ());
	ASSERT_NO_FATAL_FAILURE (press_export (d));
	d.label_entry ().set_text ("x<y ");
	// The label already reads "x<y" and an entry does not announce an unchanged text, so it is
	// changed and set back to make the window look for existing files again.
	d.label_entry ().set_text ("x<y");
	EXPECT_EQ ("Some already existing files will be overwritten.", d.warning_text ());
	EXPECT_TRUE (d.export_button ()->get_sensitive ()) << "replacing a file does not block";
	ASSERT_TRUE (d.overwrite_list_button ().is_drawable ());
	// Taken from the planned path and not from the label, so the comparison holds whatever the
	// name builder makes of the characters.
	std::string const file = Glib::path_get_basename (d.planned_paths ().at (0));
	// The folder stands plain and the file bold; each is escaped by itself, before the tags are
	// put around it.
	EXPECT_EQ (Glib::Markup::escape_text (folder + "/") + "<b>" + Glib::Markup::escape_text (file) + "</b>\n",
		   d.overwrite_markup ());

	Answers a { { { false, 0 } } };
	std::string title;
	// Notes the title while the window is open, since it is gone when the click returns.
	a.steps[0].before = [&title] (GtkWidget* w) { title = gtk_window_get_title (GTK_WINDOW (w)); };
	a.start ();
	d.overwrite_list_button ().clicked ();
	ASSERT_EQ (1u, a.texts.size ());
	EXPECT_EQ ("Files that will be overwritten", title);
	// In the text as shown the path reads with its own characters, which proves that the markup
	// was understood and not displayed.
	EXPECT_NE (std::string::npos, a.texts[0].find (folder + "/" + file)) << a.texts[0];
}

/* the bar names the span being written; a file that cannot be written
 * ends in the error box that points to the log */
TEST_F (ExportDialogTest, TheProgressNamesTheSpanAndAFailedExportSaysSo)
{
	// Watches the bar during a good export and then lets a second one fail at opening its file, in
	// the same window.
	add_region (0);
	ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
	d.set_session (s);
	d.show ();
	run_pending ();
	check_only (d.span_rows (), { s->name () });
	d.folder_entry ().set_text (out);
	d.label_entry ().set_text ("bar");
	// A set, as the timer sees the same text many times and only the different ones matter.
	std::set<std::string> seen;
	sigc::connection probe = Glib::signal_timeout ().connect (
		[&] () {
			// The bar counts only while it is really on screen; a text set on a hidden bar would
			// be of no use to the user.
			if (d.progress_bar ().is_drawable ()) {
				seen.insert (d.progress_bar ().get_text ());
			}
			return true;
		},
		20);
	ASSERT_NO_FATAL_FAILURE (press_export (d));
	probe.disconnect ();
	EXPECT_EQ (1u, seen.count ("Exporting '" + s->name () + "' (timespan 1 of 1)"))
		<< (seen.empty () ? std::string ("nothing seen") : *seen.begin ());

	/* a folder where the file would go: the writer cannot open it */
	std::filesystem::remove (d.planned_paths ().at (0));
	// The path is now a folder, and one cannot be opened for writing as a file, so the failure
	// comes from the writer and not from the checks before the export.
	std::filesystem::create_directories (d.planned_paths ().at (0));
	d.label_entry ().set_text ("bar ");
	// Changed and set back, so that the window looks at the planned path again before the click.
	d.label_entry ().set_text ("bar");
	Answers a { { { true, Gtk::RESPONSE_OK } } };
	a.start ();
	d.export_button ()->clicked ();
	run_pending ();
	ASSERT_EQ (1u, a.texts.size ());
	EXPECT_EQ ("Export has been aborted due to an error!\nSee the Log for details.|", a.texts[0]);
	EXPECT_EQ (Gtk::MESSAGE_ERROR, a.message_types[0]);
	// Besides the box, the window keeps the reason itself, which press_export reads in the other
	// tests.
	EXPECT_NE ("", d.failure ());
}

/* a fault while the export is set up ends in the error box, not in the
 * program's end; nothing is written */
TEST_F (ExportDialogTest, AFaultWhileSettingUpTheExportIsReportedAndWritesNothing)
{
	// The window is ready to export, then its manager is emptied, so the fault strikes after the
	// button was enabled and before any file is opened.
	add_region (0);
	ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
	d.set_session (s);
	d.show ();
	run_pending ();
	d.folder_entry ().set_text (out);
	d.label_entry ().set_text ("set-up");
	ASSERT_TRUE (d.export_button ()->get_sensitive ());
	/* the manager's accessors throw on an empty list */
	d.profile_manager ()->clear_outputs ();
	Answers a { { { true, Gtk::RESPONSE_OK } } };
	a.start ();
	d.export_button ()->clicked ();
	run_pending ();
	ASSERT_EQ (1u, a.texts.size ());
	EXPECT_EQ ("Export has been aborted due to an error!\nSee the Log for details.|", a.texts[0]);
	// The exception's own text has to arrive in the window's failure, while the box shows only the
	// general sentence.
	EXPECT_NE (std::string::npos, d.failure ().find ("Uninitialized list")) << d.failure ();
	EXPECT_TRUE (std::filesystem::is_empty (out));
	// The status must be ended as well; left running it would make the session look busy to the
	// next export.
	EXPECT_FALSE (SORREL::get_export_status (*s)->running ());
}

/* the command's window is run once: a failed export closes it like a
 * finished one, it does not come back for another try */
TEST_F (ExportDialogTest, TheExportCommandEndsAfterAFailedExport)
{
	add_region (0);
	// The first step empties the manager in the open window and presses Export, the second answers
	// the error box. The third is a reserve that must stay unused.
	Answers a { { { false, ExportDialog::RESPONSE_EXPORT,
			[&] (GtkWidget* w) {
				ExportDialog* d = dynamic_cast<ExportDialog*> (Glib::wrap (GTK_WINDOW (w)));
				ASSERT_TRUE (d);
				d->folder_entry ().set_text (out);
				d->label_entry ().set_text ("again");
				d->profile_manager ()->clear_outputs ();
			},
			true },
		      { true, Gtk::RESPONSE_OK },
		      /* answers a second run, should there be one */
		      { false, ExportDialog::RESPONSE_CANCEL } } };
	a.start ();
	// The editor's own command is called, since the question is whether it runs the window again
	// and not what the window does.
	ed->export_audio ();
	run_pending ();
	// At least two windows must have been answered before the second text can be read.
	ASSERT_LE (2u, a.texts.size ());
	EXPECT_EQ ("Export has been aborted due to an error!\nSee the Log for details.|", a.texts[1]);
	EXPECT_EQ (2u, a.texts.size ()) << "the window came back after the failed export";
	EXPECT_TRUE (std::filesystem::is_empty (out));
}

/* realtime export: the session's setting marks every span, and such a
 * span renders at the engine's pace (never freewheeling) into the same
 * samples a freewheeling export writes */
TEST_F (ExportDialogTest, ARealtimeSpanRendersWithoutFreewheelingIntoTheSameFile)
{
	// Half a second of sound, as the realtime run takes as long as the span itself.
	add_region (0, 0, sec / 2);
	ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
	d.set_session (s);
	d.show ();
	run_pending ();
	check_only (d.span_rows (), { s->name () });
	d.folder_entry ().set_text (out);
	// The first export has to be the fast one, so the setting must be off here.
	ASSERT_FALSE (s->config.get_realtime_export ());
	d.label_entry ().set_text ("fast");
	ASSERT_NO_FATAL_FAILURE (press_export (d));

	d.realtime_button ().set_active (true);
	EXPECT_TRUE (s->config.get_realtime_export ());
	// The session's switch is expected to reach every row at once, without a click on the rows.
	for (Gtk::TreeModel::Row r : d.span_rows ()->children ()) {
		EXPECT_TRUE (bool (r[d.span_realtime_column ()]));
	}
	d.label_entry ().set_text ("slow");
	/* looked at while the span itself renders (its settling silence
	 * before it may freewheel) */
	boost::shared_ptr<SORREL::ExportStatus> status = SORREL::get_export_status (*s);
	int ticks = 0, freewheeling = 0;
	sigc::connection probe = Glib::signal_timeout ().connect (
		[&] () {
			const SORREL::samplecnt_t done = status->processed_samples_current_timespan;
			// Only looks in the middle of the span count: after its first sample is done and
			// before its last. At either end the engine may be changing its mode.
			if (status->running () && done > 0 && done < status->total_samples_current_timespan) {
				++ticks;
				// The flag counts as 0 or 1, so the sum is the number of looks at which the engine
				// was freewheeling.
				freewheeling += SORREL::AudioEngine::instance ()->freewheeling ();
			}
			return true;
		},
		20);
	ASSERT_NO_FATAL_FAILURE (press_export (d));
	probe.disconnect ();
	// Turned off through the same button, which also proves that it works in this direction, and
	// leaves the session as the later tests expect it.
	d.realtime_button ().set_active (false);
	EXPECT_FALSE (s->config.get_realtime_export ());
	EXPECT_EQ (0, freewheeling) << ticks << " looks";
	// With no look at all the 0 above would be true but say nothing.
	EXPECT_GT (ticks, 0) << "the span was looked at while it rendered";

	Audio const fast = read_file (out + "/fast.wav"), slow = read_file (out + "/slow.wav");
	ASSERT_FALSE (fast.v.empty ());
	ASSERT_EQ (fast.v.size (), slow.v.size ());
	float diff = 0;
	for (size_t i = 0; i < fast.v.size (); ++i) {
		diff = std::max (diff, std::fabs (fast.v[i] - slow.v[i]));
	}
	// Exactly equal, with no tolerance: the pace must not change a single sample.
	EXPECT_EQ (0.f, diff);
}

namespace {

/* the session's master output n rendered over the whole session */
Audio
master_reference (SORREL::Session* s, Editor* ed, std::string const& path, uint32_t n)
{
	// One port makes a file of one channel, so the result can be compared with any channel of an
	// exported file. A failed rendering is reported, and the returned Audio is then empty.
	std::vector<boost::weak_ptr<SORREL::AudioPort>> port { s->routes ().master_out ()->output ()->audio (n) };
	EXPECT_EQ ("", export_span (*ed, { ExportTarget { path, port } }, s->ranges ().current_start_sample (),
				    s->ranges ().current_end_sample (), "ref", "ref"));
	return read_file (path);
}

// The largest difference between channel ca of a and channel cb of b. Files of different length
// are as far apart as 1e9, so a file cut short cannot pass by agreeing in its first part.
float
channel_diff (Audio const& a, int ca, Audio const& b, int cb)
{
	float d = a.info.frames == b.info.frames ? 0 : 1e9;
	// Runs to the shorter length only, so neither file is read past its end when the lengths
	// differ.
	for (sf_count_t f = 0; f < std::min (a.info.frames, b.info.frames); ++f) {
		d = std::max (d, std::fabs (a.at (f, ca) - b.at (f, cb)));
	}
	return d;
}

} // namespace

/* the grid: the master bus alone, a choice per output and "(none)"; what
 * each channel's cell names is what that channel of the file holds */
TEST_F (ExportDialogTest, ThePortGridOffersEachMasterOutputOrNoneAndEachChannelExportsItsChoice)
{
	// Follows one grid through its states: opened on the mix, unticked, widened and narrowed, then
	// edited so that the outputs are swapped. The written file is compared with separate
	// renderings of the two outputs.
	add_region (0);
	/* hard left: the master's two outputs differ */
	track (0)->pan_azimuth_control ()->set_value (0);
	run_pending ();
	Audio const left = master_reference (s, ed, home + "/left.wav", 0);
	Audio const right = master_reference (s, ed, home + "/right.wav", 1);
	// If both outputs held the same sound, swapped channels could not be noticed, so the
	// difference is asserted before anything rests on it.
	ASSERT_GT (channel_diff (left, 0, right, 0), 0.05f) << "the outputs must tell apart";

	ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
	d.set_session (s);
	d.show ();
	run_pending ();
	PortExportChannelSelector& sel = *d.port_selector ();
	PortExportChannelSelector::ChannelTreeView& grid = sel.grid ();
	PortExportChannelSelector::RouteCols& cols = grid.cols ();
	ASSERT_EQ (1u, grid.store ()->children ().size ()) << "the master bus alone";
	// Valid for these first looks at the opened grid; after a later sync the row is fetched again
	// by cell.
	Gtk::TreeModel::Row row = grid.store ()->children ()[0];
	EXPECT_EQ (s->routes ().master_out ()->output ()->name (), std::string (row[cols.route_name]));
	std::vector<std::string> labels;
	Glib::RefPtr<Gtk::ListStore> choices = row[cols.port_choices];
	for (Gtk::TreeModel::Row const& c : choices->children ()) {
		labels.push_back (Glib::ustring (c[cols.port_cols.choice_label]));
	}
	EXPECT_EQ ((std::vector<std::string> { "Out-1", "Out-2", "(none)" }), labels);
	/* a new synchronisation rebuilds the rows: each look takes the row anew */
	auto cell = [&] (uint32_t k) {
		Gtk::TreeModel::Row r = grid.store ()->children ()[0];
		return std::string (Glib::ustring (r[cols.get_channel (k)->label]));
	};
	// Asks the manager each time, so the checks see the configuration as it is and not one held
	// from before.
	auto config = [&] { return d.profile_manager ()->get_channel_configs ().front ()->config; };

	/* opened on the mix: ticked, each output in its own channel */
	EXPECT_TRUE (row[cols.export_flag]);
	EXPECT_EQ (2, sel.channel_count_spin ().get_value_as_int ());
	EXPECT_EQ ("Out-1", cell (1));
	EXPECT_EQ ("Out-2", cell (2));
	// The tick, the route's name and one column for each of the two channels.
	EXPECT_EQ (4u, grid.get_columns ().size ());

	/* unticked: blank cells, empty channels, nothing to export */
	click_tick (grid, 0);
	EXPECT_EQ ("", cell (1));
	// The channels remain when the route is unticked, but without a port, so the count alone does
	// not tell whether there is anything to export. That is why the window refuses below.
	EXPECT_EQ (2u, config ()->get_n_chans ());
	for (SORREL::ExportChannelPtr const& c : config ()->get_channels ()) {
		EXPECT_TRUE (dynamic_cast<SORREL::PortExportChannel&> (*c).get_ports ().empty ());
	}
	EXPECT_FALSE (d.export_button ()->get_sensitive ());
	EXPECT_NE (std::string::npos, d.warning_text ().find ("No channel is chosen.")) << d.warning_text ();

	/* four channels on a ticked two-output route: 3 and 4 stay "(none)";
	 * back to three removes the last column */
	sel.channel_count_spin ().set_value (4);
	click_tick (grid, 0);
	// The route has two outputs, so ticking it fills the first two channels in order and leaves
	// the other two without a port.
	EXPECT_EQ ((std::vector<std::string> { "Out-1", "Out-2", "(none)", "(none)" }),
		   (std::vector<std::string> { cell (1), cell (2), cell (3), cell (4) }));
	EXPECT_EQ (6u, grid.get_columns ().size ());
	sel.channel_count_spin ().set_value (3);
	EXPECT_EQ (5u, grid.get_columns ().size ());
	EXPECT_EQ (3u, config ()->get_n_chans ());

	/* the outputs swapped, the third silent */
	auto edit = [&] (uint32_t k, char const* text) {
		std::vector<Gtk::CellRenderer*> r = grid.get_column (k + 1)->get_cell_renderers ();
		ASSERT_EQ (1u, r.size ());
		g_signal_emit_by_name (dynamic_cast<Gtk::CellRendererCombo&> (*r[0]).gobj (), "edited", "0", text);
	};
	edit (1, "Out-2");
	edit (2, "Out-1");
	edit (3, "(none)");
	EXPECT_EQ ("Out-2", cell (1));
	choose (d.depth_combo (), "32-bit float");
	d.folder_entry ().set_text (out);
	d.label_entry ().set_text ("grid");
	ASSERT_NO_FATAL_FAILURE (press_export (d));
	Audio const a = read_file (out + "/grid.wav");
	ASSERT_EQ (3, a.info.channels);
	// Channel 0 was given the second output, which is the right one, and channel 1 the left: the
	// crosswise comparison proves the swap.
	EXPECT_LT (channel_diff (a, 0, right, 0), 1e-6f);
	EXPECT_LT (channel_diff (a, 1, left, 0), 1e-6f);
	float third = 0;
	// Looks through the whole third channel, as a silent channel still has to be in the file with
	// its full length.
	for (sf_count_t f = 0; f < a.info.frames; ++f) {
		third = std::max (third, std::fabs (a.at (f, 2)));
	}
	EXPECT_EQ (0.f, third) << "(none) is silence";

	/* the same configuration shown afresh by a new synchronisation */
	sel.sync_with_manager ();
	EXPECT_EQ (3, sel.channel_count_spin ().get_value_as_int ());
	EXPECT_EQ ("Out-2", cell (1));
	EXPECT_EQ ("Out-1", cell (2));
	EXPECT_EQ ("", cell (3)) << "an empty channel names no port to show";

	// The middle position again, since the other tests rely on both outputs being alike.
	track (0)->pan_azimuth_control ()->set_value (0.5);
}

/* "Split to mono files": a file per channel, each mono and equal to that
 * channel of the joint file */
TEST_F (ExportDialogTest, SplitToMonoFilesWritesEachChannelToAMonoFileOfItsOwn)
{
	// Exports the mix once as a joint file and once split, and uses the joint one as the reference
	// for both parts. The two tracks together make the content.
	add_region (0);
	add_region (1);
	ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
	d.set_session (s);
	d.show ();
	run_pending ();
	choose (d.depth_combo (), "32-bit float");
	d.folder_entry ().set_text (out);
	d.label_entry ().set_text ("mix");
	ASSERT_NO_FATAL_FAILURE (press_export (d));
	Audio const joint = read_file (out + "/mix.wav");
	ASSERT_EQ (2, joint.info.channels);

	d.port_selector ()->split_button ().set_active (true);
	EXPECT_TRUE (d.profile_manager ()->get_channel_configs ().front ()->config->get_split ());
	// The channel's number follows the name, counted from 1, so the split files do not collide
	// with mix.wav from the run before.
	EXPECT_EQ ((std::vector<std::string> { out + "/mix_1.wav", out + "/mix_2.wav" }), d.planned_paths ());
	ASSERT_NO_FATAL_FAILURE (press_export (d));
	for (int c = 0; c < 2; ++c) {
		SCOPED_TRACE (c);
		Audio const mono = read_file (out + "/mix_" + std::to_string (c + 1) + ".wav");
		ASSERT_EQ (1, mono.info.channels);
		// File c + 1 against channel c of the joint file. Both are 32-bit float, so there is no
		// rounding to allow for beyond a tiny margin.
		EXPECT_LT (channel_diff (mono, 0, joint, c), 1e-6f);
	}
}

/* a preset keeps the channel page: the count, the split and each
 * channel's ports, found again by their names in the next window */
TEST_F (ExportDialogTest, APresetKeepsTheChannelGrid)
{
	// Saves a grid that differs from the default in count, split and order, loads it into a new
	// window, then edits the stored file so that one port is unknown to the session and loads it
	// again.
	std::string const name = "swapped outputs";
	// What the grid shows for its first row, one text for each channel, so a wrong count shows as
	// a wrong list.
	auto cells = [] (PortExportChannelSelector& sel) {
		PortExportChannelSelector::ChannelTreeView& grid = sel.grid ();
		Gtk::TreeModel::Row r = grid.store ()->children ()[0];
		std::vector<std::string> v;
		for (uint32_t k = 1; k <= grid.channel_count (); ++k) {
			v.push_back (Glib::ustring (r[grid.cols ().get_channel (k)->label]));
		}
		return v;
	};
	/* per channel, the names of its ports */
	auto ports = [] (ExportDialog& d) {
		std::vector<std::vector<std::string>> v;
		for (SORREL::ExportChannelPtr const& c :
		     d.profile_manager ()->get_channel_configs ().front ()->config->get_channels ()) {
			v.emplace_back ();
			for (auto const& p : dynamic_cast<SORREL::PortExportChannel&> (*c).get_ports ()) {
				// The channel holds its ports weakly, so a port may have gone; it is then named as
				// such instead of being read.
				v.back ().push_back (p.lock () ? p.lock ()->name () : "(gone)");
			}
		}
		return v;
	};
	std::vector<std::vector<std::string>> saved;
	{
		ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
		d.set_session (s);
		PortExportChannelSelector& sel = *d.port_selector ();
		sel.channel_count_spin ().set_value (3);
		sel.split_button ().set_active (true);
		// Swaps the two outputs through the cells' lists; column k + 1 belongs to channel k, after
		// the tick and the name.
		for (auto const& [k, text] : { std::pair<uint32_t, char const*> { 1, "Out-2" }, { 2, "Out-1" } }) {
			std::vector<Gtk::CellRenderer*> r = sel.grid ().get_column (k + 1)->get_cell_renderers ();
			ASSERT_EQ (1u, r.size ());
			g_signal_emit_by_name (dynamic_cast<Gtk::CellRendererCombo&> (*r[0]).gobj (), "edited", "0",
					       text);
		}
		EXPECT_EQ ((std::vector<std::string> { "Out-2", "Out-1", "(none)" }), cells (sel));
		// Kept after the window is gone, as plain names, to be compared with what the next window
		// finds.
		saved = ports (d);
		ASSERT_EQ (3u, saved.size ());
		ASSERT_EQ (1u, saved[0].size ());
		ASSERT_EQ (1u, saved[1].size ());
		// The two names have to differ, or the swapped order could not be seen after loading.
		EXPECT_NE (saved[0], saved[1]);
		d.preset_combo ().get_entry ()->set_text (name);
		d.preset_save_button ().clicked ();
		run_pending ();
	}
	ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
	d.set_session (s);
	PortExportChannelSelector& sel = *d.port_selector ();
	EXPECT_EQ ((std::vector<std::string> { "Out-1", "Out-2" }), cells (sel)) << "a new window shows the mix";
	ASSERT_EQ (1u, d.preset_combo ().get_model ()->children ().size ());
	d.preset_combo ().set_active (0);
	run_pending ();
	EXPECT_EQ (3, sel.channel_count_spin ().get_value_as_int ());
	EXPECT_TRUE (sel.split_button ().get_active ());
	EXPECT_TRUE (d.profile_manager ()->get_channel_configs ().front ()->config->get_split ());
	EXPECT_EQ ((std::vector<std::string> { "Out-2", "Out-1", "" }), cells (sel));
	// Compares the ports themselves and not only the labels, since a label might be right while
	// the channel held another port or none.
	EXPECT_EQ (saved, ports (d));
	EXPECT_EQ (3u, d.planned_paths ().size ()) << "one mono file per channel";

	/* a port this session lacks is left out; its channel stays, empty */
	std::string const suffix = SORREL::ExportProfileStore::preset_suffix;
	for (auto const& f : std::filesystem::directory_iterator (
		     Glib::build_filename (GuiPaths::user_config_directory (), "export"))) {
		std::string const n = f.path ().string ();
		if (n.size () > suffix.size () && n.compare (n.size () - suffix.size (), suffix.size (), suffix) == 0) {
			std::string text = Glib::file_get_contents (n);
			// With its quotes the name matches a whole attribute value, so a port whose name
			// merely begins the same is not hit.
			std::string const port = "\"" + saved[0][0] + "\"";
			ASSERT_NE (std::string::npos, text.find (port));
			// A name that no port of this session has, as a preset from another session might
			// bring.
			text.replace (text.find (port), port.size (), "\"Gone/audio_out 9\"");
			Glib::file_set_contents (n, text);
		}
	}
	ExportDialog e (*ed, "Export", ExportDialog::SessionExport);
	e.set_session (s);
	ASSERT_EQ (1u, e.preset_combo ().get_model ()->children ().size ());
	e.preset_combo ().set_active (0);
	run_pending ();
	// The first channel is kept with no port, so the second stays in its place; dropping the lost
	// one would have moved every later channel up.
	EXPECT_EQ ((std::vector<std::vector<std::string>> { {}, saved[1], {} }), ports (e));
	EXPECT_EQ ((std::vector<std::string> { "(none)", "Out-1", "" }), cells (*e.port_selector ()));
	{
		Answers yes { { { true, Gtk::RESPONSE_YES } } };
		yes.start ();
		e.preset_remove_button ().clicked ();
	}
	EXPECT_EQ (0u, e.preset_combo ().get_model ()->children ().size ());
}

/* the stem page: active audio tracks and busses only, ticked as the user
 * selected them; the shortcuts and the configurations' names */
TEST_F (ExportDialogTest, TheStemPageListsActiveAudioTracksAndBussesAndNamesTheirFiles)
{
	// Adds one route of each kind the page treats in its own way: a bus, a MIDI track, an inactive
	// track and a hidden one. With the two tracks already there, one of them muted, every rule for
	// the list and the shortcuts has an example.
	SORREL::RouteList added = s->routes ().new_audio_route (2, 2, nullptr, 1, "Bus");
	ASSERT_EQ (1u, added.size ());
	for (auto const& t : s->routes ().new_midi_track (1, "Keys")) {
		// Collected along with the others, so that all the added routes can be removed at the end.
		added.push_back (t);
	}
	for (char const* name : { "Off", "Hidden" }) {
		for (auto const& t : s->routes ().new_audio_track (1, 2, nullptr, 1, name)) {
			added.push_back (t);
		}
	}
	ASSERT_EQ (4u, added.size ());
	boost::shared_ptr<SORREL::Route> bus = added.front ();
	run_pending ();
	s->routes ().route_by_name ("Off")->set_active (false);
	s->routes ().route_by_name ("Hidden")->presentation_info ().set_hidden (true);
	track (1)->mute_control ()->set_value (1);
	s->selection ().clear_stripables ();
	// The user's selection before the window opens; the page takes it over as its first ticks.
	s->selection ().add (track (0), boost::shared_ptr<SORREL::AutomationControl> ());
	run_pending ();
	ASSERT_TRUE (s->routes ().route_by_name ("Hidden")->presentation_info ().hidden ());

	StemExportDialog d (*ed);
	d.set_session (s);
	d.show ();
	run_pending ();
	TrackExportChannelSelector& sel = *d.track_selector ();
	// The names of the rows in the page's order, either all of them or the ticked ones alone.
	auto rows = [&] (bool ticked_only) {
		std::vector<std::string> v;
		for (Gtk::TreeModel::Row const& r : sel.store ()->children ()) {
			if (!ticked_only || r[sel.cols ().export_flag]) {
				v.push_back (r[sel.cols ().route_name]);
			}
		}
		return v;
	};
	// Each configuration as its name and number of channels: "Track 1:2" is a stem of two
	// channels. There is one configuration for each ticked row.
	auto names = [&] {
		std::vector<std::string> v;
		for (auto const& st : d.profile_manager ()->get_channel_configs ()) {
			v.push_back (st->config->name () + ":" + std::to_string (st->config->get_n_chans ()));
		}
		return v;
	};
	EXPECT_EQ ((std::vector<std::string> { "Track 1", "Track 2", "Bus", "Hidden" }), rows (false))
		<< "no MIDI track, no inactive one, no master bus; in presentation order";
	EXPECT_EQ ((std::vector<std::string> { "Track 1" }), rows (true)) << "the user's selection";
	EXPECT_EQ ((std::vector<std::string> { "Track 1:1" }), names ()) << "the mono track's own channel";

	sel.processing_button ().set_active (true);
	EXPECT_EQ ((std::vector<std::string> { "Track 1:2" }), names ()) << "a channel per output port";
	s->config.set_track_name_number (true);
	// The busses are ticked in addition to the track already chosen, so two names are expected,
	// and only the track's carries a number.
	sel.select_busses ();
	EXPECT_EQ ((std::vector<std::string> { "1-Track 1:2", "Bus:2" }), names ()) << "a bus has no number";
	sel.processing_button ().set_active (false);
	EXPECT_EQ ((std::vector<std::string> { "1-Track 1:1", "Bus:2" }), names ())
		<< "a bus's own signal is its summed input, a channel per input";
	sel.processing_button ().set_active (true);
	// A setting of the session, put back before the names are compared again without numbers.
	s->config.set_track_name_number (false);

	/* muted tracks are left out by default; hidden ones when asked */
	sel.select_tracks ();
	// Track 2 is muted and left out, the hidden track is taken in, and the bus is still ticked
	// from before, as the shortcut for tracks does not touch busses.
	EXPECT_EQ ((std::vector<std::string> { "Track 1", "Bus", "Hidden" }), rows (true));
	sel.select_none ();
	EXPECT_TRUE (names ().empty ());
	EXPECT_FALSE (d.export_button ()->get_sensitive ());
	EXPECT_NE (std::string::npos, d.warning_text ().find ("No track is chosen.")) << d.warning_text ();
	sel.exclude_hidden ().set_active (true);
	sel.exclude_muted ().set_active (false);
	sel.select_tracks ();
	// The two exclusions are now reversed, so the muted track comes in and the hidden one stays
	// out. No bus is ticked, because select_none had cleared it.
	EXPECT_EQ ((std::vector<std::string> { "Track 1", "Track 2" }), rows (true)) << "busses untouched";
	EXPECT_EQ ((std::vector<std::string> { "Track 1:2", "Track 2:2" }), names ());

	// Mute, selection and routes are put back, as the later tests share the session and count on
	// two audible tracks.
	track (1)->mute_control ()->set_value (0);
	s->selection ().clear_stripables ();
	for (auto const& r : added) {
		s->routes ().remove_route (r);
	}
	run_pending ();
}

/* with the strip's processing, a stem is what the strip gives: half the
 * fader's gain, half the samples; without, it is the region itself */
TEST_F (ExportDialogTest, AStemFollowsTheStripsGainOnlyWithProcessing)
{
	// Writes the same track three times: through the strip at unity, through it at half gain, and
	// without processing while the fader still stands at half. The three files are then compared
	// with each other and the source.
	add_region (0);
	StemExportDialog d (*ed);
	d.set_session (s);
	d.show ();
	run_pending ();
	EXPECT_FALSE (d.track_selector ()->processing_button ().get_active ()) << "off at first";
	d.track_selector ()->processing_button ().set_active (true);
	tick_only (*d.track_selector (), { "Track 1" });
	choose (d.depth_combo (), "32-bit float");
	d.folder_entry ().set_text (out);
	d.label_entry ().set_text ("unity");
	ASSERT_NO_FATAL_FAILURE (press_export (d));
	track (0)->gain_control ()->set_value (0.5);
	run_pending ();
	d.label_entry ().set_text ("half");
	ASSERT_NO_FATAL_FAILURE (press_export (d));
	d.track_selector ()->processing_button ().set_active (false);
	d.label_entry ().set_text ("raw");
	ASSERT_NO_FATAL_FAILURE (press_export (d));
	// Back to unity before the files are read, so that a failing assertion below does not leave
	// the fader down for other tests.
	track (0)->gain_control ()->set_value (1);

	Audio const unity = read_file (out + "/unity_Track 1.wav");
	Audio const half = read_file (out + "/half_Track 1.wav");
	Audio const raw = read_file (out + "/raw_Track 1.wav");
	ASSERT_EQ (2, unity.info.channels);
	ASSERT_EQ (unity.v.size (), half.v.size ());
	EXPECT_GT (*std::max_element (unity.v.begin (), unity.v.end ()), 0.1f) << "the track is heard";
	float d_max = 0;
	for (size_t i = 0; i < unity.v.size (); ++i) {
		// Twice the half file must be the unity file. Comparing them sample by sample needs no
		// knowledge of the panner, as it acts on both alike.
		d_max = std::max (d_max, std::fabs (half.v[i] - 0.5f * unity.v[i]));
	}
	EXPECT_LT (d_max, 1e-5f);

	/* the track's one channel as its region holds it, the fader unheard */
	ASSERT_EQ (1, raw.info.channels);
	ASSERT_EQ (unity.info.frames, raw.info.frames);
	// The session may be longer than the region, so the file has at least one second; what follows
	// is expected to be silent.
	ASSERT_GE (raw.info.frames, sec);
	sf_count_t bad = -1;
	for (sf_count_t f = 0; f < raw.info.frames && bad < 0; ++f) {
		/* silent past the region's end */
		if (std::fabs (raw.at (f, 0) - (f < sec ? (float) saw (0, f) : 0.f)) > 1e-6f) {
			bad = f;
		}
	}
	EXPECT_EQ (-1, bad) << raw.at (bad < 0 ? 0 : bad, 0);
	/* with processing, the same but for the panner and the fader's half */
	for (int c = 0; c < 2; ++c) {
		// The ratio at one frame gives the gain of the strip at unity for this channel; a centred
		// panner leaves each side at about 0.707.
		double const k = unity.at (100, c) / raw.at (100, 0);
		EXPECT_NEAR (std::sqrt (0.5), k, 0.05) << "the centred panner, channel " << c;
		float worst = 0;
		for (sf_count_t f = 0; f < raw.info.frames; ++f) {
			// The raw file times this gain and the fader's half must give the half file, which
			// ties the two kinds of export together over the whole length.
			worst = std::max (worst, std::fabs (half.at (f, c) - 0.5f * (float) k * raw.at (f, 0)));
		}
		EXPECT_LT (worst, 1e-5f) << "channel " << c;
	}
}

/* Each page of the file notebook is an output of its own: Add another
 * format copies the page shown, the copy is then changed apart, and the
 * export writes every page's file of the span. */
TEST_F (ExportDialogTest, EveryFilePageWritesItsOwnFormatAndAddCopiesThePageShown)
{
	// Starts with a single page, adds a second as its copy and changes that to FLAC. Besides the
	// lists in the manager it looks at the tabs on screen, and in the end at both files from one
	// run.
	add_region (0);
	ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
	d.set_session (s);
	d.show ();
	run_pending ();
	ExportFileNotebook& nb = d.file_notebook ();
	ASSERT_EQ (1u, nb.file_pages ().size ());
	EXPECT_EQ (2, nb.get_n_pages ()) << "the page and the add tab";
	ExportFileNotebook::FilePage& first = *nb.file_pages ()[0];
	EXPECT_EQ ("Format 1: WAV", first.tab_label ().get_text ());
	EXPECT_FALSE (first.remove_button ().get_sensitive ()) << "the only page stays";
	EXPECT_EQ ("Add another format", nb.add_button ().get_label ());
	d.folder_entry ().set_text (out);
	d.label_entry ().set_text ("mix");
	choose (d.depth_combo (), "24-bit integer");

	nb.add_button ().clicked ();
	run_pending ();
	ASSERT_EQ (2u, nb.file_pages ().size ());
	ExportFileNotebook::FilePage& second = *nb.file_pages ()[1];
	// The new page takes the place of the add tab, which moves one to the right.
	EXPECT_EQ (1, nb.page_num (second)) << "before the add tab";
	EXPECT_EQ ("Format 2: WAV", second.tab_label ().get_text ());
	EXPECT_EQ ("24-bit integer", second.depth_combo ().get_active_text ()) << "a copy of the page shown";
	EXPECT_EQ ("mix", second.get_filename_selector ().label_entry ().get_text ());
	EXPECT_TRUE (first.remove_button ().get_sensitive ());
	// The manager has to hold a format and a file name for each page, since the export goes by its
	// lists and not by the notebook.
	EXPECT_EQ (2u, d.profile_manager ()->get_formats ().size ());
	EXPECT_EQ (2u, d.profile_manager ()->get_filenames ().size ());
	// The copy still has the same folder, label and type, so both would write mix.wav. The window
	// refuses until one of them is changed.
	EXPECT_FALSE (d.export_button ()->get_sensitive ()) << "two pages would write one file";
	EXPECT_NE (std::string::npos, d.warning_text ().find ("Two files would be named " + out + "/mix.wav"))
		<< d.warning_text ();

	EXPECT_FALSE (second.tag_button ().get_visible ()) << "WAV carries no tags";
	pointer_to_corner ();
	// The notebook as drawn before the change, to be compared with later pictures of the same
	// size.
	Glib::RefPtr<Gdk::Pixbuf> const before = grab_pixels (nb);
	choose (second.type_combo (), "FLAC");
	/* the wider tab is laid out and drawn again in the main loop, which a
	 * loaded machine may take a while to reach */
	Glib::RefPtr<Gdk::Pixbuf> after;
	EXPECT_TRUE (run_until (
		[&] {
			after = grab_pixels (nb);
			// Only the area of the second tab's label is compared, and more than 20 pixels have to
			// differ, so a stray pixel elsewhere does not count as a new text.
			return differing_pixels (before, after, box_in (second.tab_label (), nb)) > 20;
		},
		500))
		<< "the tab names the format";
	// An area that was not drawn would hold a single colour; a label on its background has more.
	EXPECT_GT (colours_in (after, box_in (nb.add_button (), nb)), 2u) << "the add tab is drawn";
	EXPECT_TRUE (second.tag_button ().get_visible ());
	EXPECT_EQ ("WAV", first.type_combo ().get_active_text ()) << "changed apart";
	EXPECT_EQ ("Format 2: FLAC", second.tab_label ().get_text ());
	// The extension now tells the files apart, so both pages may keep the same label.
	EXPECT_EQ ((std::vector<std::string> { out + "/mix.wav", out + "/mix.flac" }), d.planned_paths ());
	EXPECT_EQ ("<i>Current (approximate) filename</i>: \"mix.flac\"",
		   std::string (second.get_filename_selector ().example ().get_label ()));
	/* the add tab itself is never shown: back to the page shown before */
	nb.set_current_page (1);
	nb.set_current_page (2);
	// Page 2 is the add tab, which holds nothing to show, so the notebook returns to page 1, where
	// it was before.
	EXPECT_EQ (1, nb.get_current_page ());
	/* the two files share one name, and so one mixer picture */
	UIConfiguration::instance ().set_save_export_mixer_screenshot (true);
	ASSERT_NO_FATAL_FAILURE (press_export (d));
	UIConfiguration::instance ().set_save_export_mixer_screenshot (false);
	EXPECT_TRUE (Gdk::Pixbuf::create_from_file (out + "/mix-mixer.png")) << "kept, not replaced by itself";

	Audio const wav = read_file (out + "/mix.wav");
	Audio const flac = read_file (out + "/mix.flac");
	ASSERT_FALSE (wav.v.empty () || flac.v.empty ()) << "a file each";
	EXPECT_EQ (SF_FORMAT_WAV | SF_FORMAT_PCM_24, wav.info.format);
	EXPECT_EQ (SF_FORMAT_FLAC | SF_FORMAT_PCM_24, flac.info.format);
	EXPECT_EQ (s->ranges ().current_end_sample () - s->ranges ().current_start_sample (), wav.info.frames);
	// The same number of samples is needed before the loop below may use one index for both.
	ASSERT_EQ (wav.v.size (), flac.v.size ());
	float diff = 0;
	for (size_t i = 0; i < wav.v.size (); ++i) {
		diff = std::max (diff, std::fabs (wav.v[i] - flac.v[i]));
	}
	// Both files hold 24-bit samples of the same rendering, and FLAC loses nothing, so they may
	// differ by no more than about two steps.
	EXPECT_LT (diff, 2.5e-7f) << "one render, two formats";
	EXPECT_GT (*std::max_element (wav.v.begin (), wav.v.end ()), 0.1f) << "the track is heard";
}

/* Pages keep their numbers until the next synchronisation; a lone page
 * cannot be removed; the manager loses the states of a removed page. */
TEST_F (ExportDialogTest, RemovingAFilePageKeepsTheOthersNumbersAndTheLastPageStays)
{
	// Adds and removes pages in turn and reads their numbers after each step. No sound is needed,
	// as nothing is exported.
	ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
	d.set_session (s);
	ExportFileNotebook& nb = d.file_notebook ();
	auto numbers = [&nb] () {
		std::vector<uint32_t> v;
		for (ExportFileNotebook::FilePage* p : nb.file_pages ()) {
			v.push_back (p->get_index ());
		}
		return v;
	};
	nb.add_button ().clicked ();
	nb.add_button ().clicked ();
	ASSERT_EQ ((std::vector<uint32_t> { 1, 2, 3 }), numbers ());
	// The middle page goes. The third keeps its number 3 instead of moving down to 2, so a user
	// does not see the remaining tabs renamed.
	nb.file_pages ()[1]->remove_button ().clicked ();
	run_pending ();
	EXPECT_EQ ((std::vector<uint32_t> { 1, 3 }), numbers ());
	EXPECT_EQ (2u, d.profile_manager ()->get_formats ().size ());
	EXPECT_EQ (2u, d.profile_manager ()->get_filenames ().size ());
	nb.add_button ().clicked ();
	EXPECT_EQ ((std::vector<uint32_t> { 1, 3, 4 }), numbers ()) << "numbers are not given again";
	/* the page shown goes: another file page is shown, never the add tab */
	nb.set_current_page (2);
	// Page 4 is shown and removed at the same time, so the notebook has to choose another page by
	// itself.
	nb.file_pages ()[2]->remove_button ().clicked ();
	run_pending ();
	EXPECT_EQ ((std::vector<uint32_t> { 1, 3 }), numbers ());
	// The cast succeeds only for a file page, so it would fail if the add tab had been left on
	// view.
	EXPECT_TRUE (dynamic_cast<ExportFileNotebook::FilePage*> (nb.get_nth_page (nb.get_current_page ())));
	// The new page gets number 5. The first page is then removed twice, which takes 1 and 3 and
	// leaves 5 alone.
	nb.add_button ().clicked ();
	nb.file_pages ()[0]->remove_button ().clicked ();
	nb.file_pages ()[0]->remove_button ().clicked ();
	run_pending ();
	ASSERT_EQ ((std::vector<uint32_t> { 5 }), numbers ());
	EXPECT_FALSE (nb.file_pages ()[0]->remove_button ().get_sensitive ());
	// Pressed although it is disabled: the last page has to stay in this case as well, together
	// with its state in the manager.
	nb.file_pages ()[0]->remove_button ().clicked ();
	EXPECT_EQ (1u, nb.file_pages ().size ()) << "a click on it changes nothing";
	EXPECT_EQ (1u, d.profile_manager ()->get_formats ().size ());
	nb.add_button ().clicked ();
	nb.sync_with_manager ();
	// The sync builds the pages anew from the manager, and the numbering begins at 1 again.
	EXPECT_EQ ((std::vector<uint32_t> { 1, 2 }), numbers ());
}

/* The next window begins from the outputs the last one left, also after
 * the session is saved and opened again. */
TEST_F (ExportDialogTest, TheNextWindowBeginsWithTheLastOnesFilePages)
{
	{
		// The window is left by going out of scope after an export, with two pages of different
		// type and depth. The same checks then run on a new window twice, before and after
		// reloading the session.
		ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
		d.set_session (s);
		ExportFileNotebook& nb = d.file_notebook ();
		d.label_entry ().set_text ("take");
		d.folder_entry ().set_text (out);
		// Copies label and folder from the first page, so only the type and depth have to be set
		// apart on the second.
		nb.add_button ().clicked ();
		run_pending ();
		choose (nb.file_pages ()[1]->type_combo (), "FLAC");
		choose (nb.file_pages ()[1]->depth_combo (), "16-bit integer");
		add_region (0);
		ASSERT_NO_FATAL_FAILURE (press_export (d));
	}
	for (bool reloaded : { false, true }) {
		SCOPED_TRACE (reloaded ? "the session saved and opened again" : "the same session");
		if (reloaded) {
			ASSERT_EQ (0, ui->save_state_canfail ());
			ASSERT_NO_FATAL_FAILURE (reload_session ());
			// The reload replaces the session and the editor, so both pointers are fetched again;
			// the old ones refer to objects that are gone.
			s = ui->session ();
			ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		}
		ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
		d.set_session (s);
		ExportFileNotebook& nb = d.file_notebook ();
		ASSERT_EQ (2u, nb.file_pages ().size ());
		EXPECT_EQ ("WAV", nb.file_pages ()[0]->type_combo ().get_active_text ());
		EXPECT_EQ ("FLAC", nb.file_pages ()[1]->type_combo ().get_active_text ());
		EXPECT_EQ ("16-bit integer", nb.file_pages ()[1]->depth_combo ().get_active_text ());
		EXPECT_EQ (out, d.folder_entry ().get_text ());
		EXPECT_EQ ("take", d.label_entry ().get_text ());
	}
}

/* "Analyze Exported Audio" sets the chosen profile's flag and writes that
 * profile at once, announcing nothing itself; a profile that cannot be
 * written is told on the error stream, with no window in the way. */
TEST_F (ExportDialogTest, TheAnalysisSwitchRewritesTheChosenProfileAndAFailedWriteIsLogged)
{
	// Has two halves: with no profile chosen the switch changes the page's settings alone, and
	// with one chosen it must also reach the disk. The last part takes the folder away to make
	// that writing fail.
	ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
	d.set_session (s);
	ExportFileNotebook& nb = d.file_notebook ();
	ExportFileNotebook::FilePage& page = *nb.file_pages ()[0];
	SORREL::ExportProfileManagerPtr pm = d.profile_manager ();
	ASSERT_FALSE (page.get_format_state ()->format) << "no profile chosen yet";
	int changes = 0;
	nb.ProfileChanged.connect ([&changes] () { ++changes; });
	s->set_clean ();
	page.analyse_button ().set_active (true);
	run_pending ();
	EXPECT_TRUE (page.get_format_state ()->settings->analyse ()) << "what the page writes";
	// The switch has no effect on names or warnings, so it must not make the rest of the window
	// refresh, nor mark the session as modified.
	EXPECT_EQ (0, changes) << "nothing else refreshed";
	EXPECT_FALSE (s->dirty ());
	page.analyse_button ().set_active (false);

	// A profile made from the page's own settings, named and saved, then set as the page's chosen
	// one; from here on the switch has a stored profile to rewrite.
	SORREL::ExportFormatSpecPtr f = pm->get_new_format (page.get_format_state ()->settings);
	f->set_name ("Kept");
	ASSERT_FALSE (pm->save_format_to_disk (f).empty ());
	page.get_format_state ()->format = f;
	std::string const folder = Glib::build_filename (GuiPaths::user_config_directory (), "export");
	// Reads the profiles from the folder with a store of its own, so the answer is what the disk
	// holds and not what the window remembers. It is -1 when the profile is not found.
	auto stored_analyse = [&] () {
		for (SORREL::ExportFormatSpecPtr const& g : SORREL::ExportProfileStore (folder).load_formats ()) {
			if (g->id () == f->id ()) {
				return (int) g->analyse ();
			}
		}
		return -1;
	};
	ASSERT_EQ (0, stored_analyse ());
	page.analyse_button ().set_active (true);
	run_pending ();
	EXPECT_TRUE (f->analyse ());
	EXPECT_EQ (1, stored_analyse ()) << "written at once";

	/* the folder cannot hold files: a file stands in its place */
	std::string const aside = folder + ".aside";
	// The folder is moved aside, not deleted, so the profiles in it can be brought back after the
	// failure.
	ASSERT_EQ (0, g_rename (folder.c_str (), aside.c_str ()));
	Glib::file_set_contents (folder, "");
	{
		/* a message window would wait for an answer: it is counted and answered */
		int boxes = 0;
		sigc::connection answering = Glib::signal_timeout ().connect (
			[&boxes] () {
				for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
					if (Gtk::MessageDialog* m = dynamic_cast<Gtk::MessageDialog*> (w)) {
						if (m->get_visible ()) {
							++boxes;
							m->response (Gtk::RESPONSE_OK);
						}
					}
				}
				return true;
			},
			50);
		// Collects what the program writes to its error stream. It begins to listen when it is
		// made and hangs up in its destructor, so no message can reach it after it is gone.
		struct Errors : public Receiver {
			std::string all;
			Errors () { listen_to (Kiln::error); }
			~Errors () { hangup (); }
			void receive (Transmitter::Channel, char const* m) override { all += std::string (m) + "\n"; }
		} log;
		page.analyse_button ().set_active (false);
		run_pending ();
		answering.disconnect ();
		EXPECT_NE (std::string::npos, log.all.find ("The export format \"Kept\" was not saved")) << log.all;
		// The timer would have counted and closed any message window, so 0 means that the failure
		// was only logged.
		EXPECT_EQ (0, boxes);
	}
	g_unlink (folder.c_str ());
	// The folder returns in two steps, as the file standing in its place has to be deleted before
	// the rename.
	ASSERT_EQ (0, g_rename (aside.c_str (), folder.c_str ()));
	// The saved profile would otherwise be offered in the windows of later tests.
	pm->remove_format_profile (f);
}

// Saves two pages that differ in type, depth, label and analysis, so a preset that stored only the
// first page, or the first page twice, would be noticed after loading.
TEST_F (ExportDialogTest, APresetKeepsEveryFilePage)
{
	std::string const name = "Two formats";
	{
		ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
		d.set_session (s);
		ExportFileNotebook& nb = d.file_notebook ();
		choose (d.type_combo (), "FLAC");
		d.label_entry ().set_text ("lossless");
		// Made after the first page was set, so the second begins as its copy. The changes that
		// follow must not reach back to the first.
		nb.add_button ().clicked ();
		ExportFileNotebook::FilePage& second = *nb.file_pages ()[1];
		choose (second.type_combo (), "AIFF");
		choose (second.depth_combo (), "16-bit integer");
		second.get_filename_selector ().label_entry ().set_text ("cd");
		second.analyse_button ().set_active (true);
		d.preset_combo ().get_entry ()->set_text (name);
		d.preset_save_button ().clicked ();
		run_pending ();
	}
	forget_outputs ();
	ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
	d.set_session (s);
	ExportFileNotebook& nb = d.file_notebook ();
	// Only one page is there before the preset is chosen, so loading it has to add the second and
	// not just fill in existing ones.
	EXPECT_EQ (1u, nb.file_pages ().size ()) << "without the last window's outputs, one page";
	d.preset_combo ().set_active (0);
	run_pending ();
	ASSERT_EQ (2u, nb.file_pages ().size ());
	ExportFileNotebook::FilePage& first = *nb.file_pages ()[0];
	ExportFileNotebook::FilePage& second = *nb.file_pages ()[1];
	EXPECT_EQ ("FLAC", first.type_combo ().get_active_text ());
	EXPECT_EQ ("lossless", first.get_filename_selector ().label_entry ().get_text ());
	EXPECT_FALSE (first.analyse_button ().get_active ());
	EXPECT_EQ ("AIFF", second.type_combo ().get_active_text ());
	EXPECT_EQ ("16-bit integer", second.depth_combo ().get_active_text ());
	EXPECT_EQ ("cd", second.get_filename_selector ().label_entry ().get_text ());
	EXPECT_TRUE (second.analyse_button ().get_active ());
	EXPECT_EQ ("Format 2: AIFF", second.tab_label ().get_text ());
	d.folder_entry ().set_text (out);
	// The pages keep separate folders, so the output folder is set on the second page too before
	// the planned paths are compared.
	second.get_filename_selector ().folder_entry ().set_text (out);
	EXPECT_EQ ((std::vector<std::string> { out + "/lossless.flac", out + "/cd.aiff" }), d.planned_paths ());
	{
		Answers yes { { { true, Gtk::RESPONSE_YES } } };
		yes.start ();
		d.preset_remove_button ().clicked ();
	}
	EXPECT_EQ (0u, d.preset_combo ().get_model ()->children ().size ());
}
