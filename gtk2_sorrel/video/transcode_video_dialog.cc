/* The import dialog's settings from the probe, and the transcode and
 * extraction runs its OK button starts. */
#include "video/transcode_video_dialog.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <sstream>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <gtkmm/filechooserdialog.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/event_loop.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_directory.h"

#include "guikit/gtk_ui.h"
#include "guikit/utils.h"

#include "config/i18n.h"
#include "config/utils.h"
#include "video/transcode_ffmpeg.h"
#include "video/video_utils.h"

using std::string;

namespace {

// The text is what the scale menu shows, and it must begin with the width, because the chosen row
// is read back by parsing its leading number. The width field only decides which rows are offered.
struct WidthPreset {
	char const* text;
	int width;
};

WidthPreset const width_presets[] = {
	{ "1920 (hd1080)", 1920 },   { "1408 (16cif)", 1408 },   { "1280 (sxga, hd720)", 1280 },
	{ "1024 (xga)", 1024 },      { " 852 (hd480)", 852 },    { " 768 (PAL)", 768 },
	{ " 720 (PAL)", 720 },       { " 640 (vga, ega)", 640 }, { " 352 (cif)", 352 },
	{ " 320 (cga, qvga)", 320 }, { " 176 (qcif)", 176 },
};

string
format_duration (int64_t frames, double fps)
{
	if (frames == 0 || fps == 0) {
		return _ ("??");
	}
	unsigned const secs = (unsigned) (frames / fps);
	// Below 1 fps the whole-number divisor would be 0, so 1 takes its place and the frame field is
	// printed as 0.
	int64_t const ff = frames % (int64_t) floor (fps < 1 ? 1 : fps);
	char buf[64];
	snprintf (buf, sizeof (buf), "%02u:%02u:%02u:%02lld", secs / 3600, (secs / 60) % 60, secs % 60,
		  (long long) (fps < 1 ? 0 : ff));
	return buf;
}

// The label is managed, so the container it is packed into deletes it. Only fixed texts are passed
// with markup on; values read from the file go in as plain text, where a "<" or "&" does no harm.
Gtk::Label*
left_label (string const& text, bool markup = false)
{
	Gtk::Label* l = Gtk::manage (new Gtk::Label ());
	if (markup) {
		l->set_markup (text);
	} else {
		l->set_text (text);
	}
	l->set_alignment (Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER);
	return l;
}

} // namespace

// Probes the file first and builds the widgets from the result. A file with usable video gets the
// full set of import choices, one with only sound gets extraction, and with neither the OK button
// stays insensitive. Options and progress view are both packed here, and the latter stays hidden
// until a run starts.
TranscodeVideoDialog::TranscodeVideoDialog (SORREL::Session* s, string infile)
	: SorrelDialog (_ ("Transcode/Import Video File "), false, false)
	, infn (infile)
	, path_label (_ ("Output File:"), Gtk::ALIGN_LEFT)
	, browse_button (_ ("Browse"))
	, transcode_button (_ ("OK"))
	, abort_button_ (_ ("Abort"))
	, progress_label_ ()
	, aspect_checkbox (_ ("Height = "))
	, height_spinner (*Gtk::manage (new Gtk::Adjustment (128, 0, 1920, 1, 16, 0)))
	, ltc_detect (_ ("Extract LTC from audio and align video"))
	, bitrate_checkbox (_ ("Manual Override"))
	, bitrate_spinner (*Gtk::manage (new Gtk::Adjustment (2000, 500, 10000, 10, 100, 0)))
	, debug_checkbox (_ ("Debug Mode: Print ffmpeg command and output to stdout."))
{
	set_session (s);
	transcoder.reset (new TranscodeFfmpeg (infile));

	set_name ("TranscodeVideoDialog");
	set_modal (true);
	set_skip_taskbar_hint (true);
	set_resizable (false);

	vbox = Gtk::manage (new Gtk::VBox);
	Gtk::VBox* options_box = Gtk::manage (new Gtk::VBox);

	Gtk::HBox* path_hbox = Gtk::manage (new Gtk::HBox);
	path_hbox->pack_start (path_label, false, false, 3);
	path_hbox->pack_start (path_entry, true, true, 3);
	path_hbox->pack_start (browse_button, false, false, 3);
	path_entry.set_width_chars (38);

	height_spinner.set_sensitive (false);
	bitrate_spinner.set_sensitive (false);

	// Without a session the video path handed over is empty, which leaves the helper only the
	// configured docroot to go by.
	string const dstdir = VideoUtils::video_dest_dir (
		_session ? SORREL::SessionDirectory (_session->path ()).video_path () : string (),
		VideoUtils::video_get_docroot (SORREL::Config));
	path_entry.set_text (VideoUtils::video_dest_file (dstdir, infile));

	options_box->pack_start (*left_label (_ ("<b>File Information</b>"), true), false, true, 4);

	bool ffok = false;
	if (!transcoder->tools_found ()) {
		info_label.set_text (_ ("ffmpeg installation was not found. Video Import is not possible. See the Log "
					"window for more information."));
		info_label.set_line_wrap ();
	} else if (!transcoder->probe_succeeded ()) {
		info_label.set_text (string_compose (_ ("File-info can not be read. Most likely '%1' is not a valid "
							"video-file or an unsupported video codec or format."),
						     infn));
	} else {
		ffok = true;
	}

	// Stays empty when the probe failed, so the audio checks further down need no test of ffok.
	TranscodeFfmpeg::FFAudioStreams as;
	if (ffok) {
		m_width = transcoder->width ();
		m_height = transcoder->height ();
		as = transcoder->audio_streams ();
		m_aspect = transcoder->aspect_ratio ();
		duration_str = format_duration (transcoder->duration_frames (), transcoder->frame_rate ());

		Gtk::Table* t = Gtk::manage (new Gtk::Table (2, 4));
		t->set_spacings (4);
		options_box->pack_start (*t, true, true, 4);
		std::ostringstream fps;
		fps << transcoder->frame_rate ();
		t->attach (*left_label (_ ("FPS:")), 0, 1, 0, 1);
		t->attach (*left_label (fps.str ()), 1, 2, 0, 1);
		t->attach (*left_label (_ ("Duration:")), 2, 3, 0, 1);
		t->attach (*left_label (duration_str), 3, 4, 0, 1);
		t->attach (*left_label (_ ("Codec:")), 0, 1, 1, 2);
		t->attach (*left_label (transcoder->video_codec ()), 1, 2, 1, 2);
		t->attach (*left_label (_ ("Geometry:")), 2, 3, 1, 2);
		t->attach (*left_label (string_compose ("%1x%2", m_width, m_height)), 3, 4, 1, 2);
	} else {
		info_label.set_alignment (Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER);
		options_box->pack_start (info_label, false, true, 4);
		aspect_checkbox.set_sensitive (false);
		bitrate_checkbox.set_sensitive (false);
	}

	// A successful probe is not enough: size, frame rate and length must all be positive. A file
	// that fails this but has audio streams can still be used for its sound.
	bool const has_video = ffok && m_width > 0 && m_height > 0 && transcoder->frame_rate () > 0 &&
			       transcoder->duration_frames () > 0;

	options_box->pack_start (*left_label (_ ("<b>Import Settings</b>"), true), false, true, 4);
	if (has_video) {
		// The row numbers carry meaning: 0 references the file, 1 transcodes it, 2 takes only the
		// audio. launch_transcode (), the change handlers and import_option () all rely on this
		// order. Row 2 exists only if there is a stream to extract.
		video_combo.append_text (_ ("Reference from Current Location (Previously Transcoded Files Only)"));
		video_combo.append_text (_ ("Import/Transcode Video to Session"));
		if (!as.empty ()) {
			video_combo.append_text (_ ("Do Not Import Video (Audio Import Only)"));
		}
		video_combo.set_active (1);
		video_combo.set_sensitive (true);
		transcode_button.set_sensitive (true);
		path_entry.set_sensitive (true);
		browse_button.set_sensitive (true);
		audio_combo.set_sensitive (!as.empty ());
	} else {
		// This single entry is row 0, so the test for row 1 in launch_transcode () sends OK down
		// the audio path.
		video_combo.append_text (as.empty () ? _ ("Do Not Import Video")
						     : _ ("Do Not Import Video (Audio Import Only)"));
		video_combo.set_active (0);
		path_entry.set_text ("");
		path_entry.set_sensitive (false);
		browse_button.set_sensitive (false);
		video_combo.set_sensitive (false);
		audio_combo.set_sensitive (!as.empty ());
		transcode_button.set_sensitive (!as.empty ());
	}
	options_box->pack_start (video_combo, false, false, 4);

	Gtk::Table* t = Gtk::manage (new Gtk::Table (4, 4));
	t->set_spacings (4);
	options_box->pack_start (*t, true, true, 4);
	t->attach (*left_label (_ ("Scale Video: Width = ")), 0, 1, 0, 1);
	t->attach (scale_combo, 1, 2, 0, 1);
	t->attach (aspect_checkbox, 2, 3, 0, 1);
	t->attach (height_spinner, 3, 4, 0, 1);
	t->attach (*left_label (_ ("Bitrate (KBit/s):")), 0, 1, 1, 2);
	t->attach (bitrate_checkbox, 2, 3, 1, 2);
	t->attach (bitrate_spinner, 3, 4, 1, 2);
	t->attach (*left_label (_ ("Extract Audio:")), 0, 1, 2, 3);
	t->attach (audio_combo, 1, 4, 2, 3);
	t->attach (ltc_detect, 1, 4, 3, 4);

	scale_combo.append_text (_ ("Original Width"));
	// Offers only widths below the source, so the menu never scales up: a 1280 wide file starts at
	// 1024. After a failed probe m_width is 0 and "Original Width" stands alone.
	for (WidthPreset const& p : width_presets) {
		if (p.width < m_width) {
			scale_combo.append_text (p.text);
		}
	}
	scale_combo.set_active (0);
	height_spinner.set_value (m_height);

	if (as.empty ()) {
		audio_combo.append_text (_ ("No Audio Track Present"));
	} else {
		// Row 0 means no extraction, so row n stands for stream n - 1; launch_extract () does that
		// subtraction.
		audio_combo.append_text (_ ("Do Not Extract Audio"));
		for (auto const& a : as) {
			audio_combo.append_text (a.name);
		}
	}
	audio_combo.set_active (0);
	ltc_detect.set_sensitive (false);

	options_box->pack_start (debug_checkbox, false, true, 4);

	vbox->pack_start (*path_hbox, false, false);
	vbox->pack_start (*options_box, false, true);

	get_vbox ()->set_spacing (4);
	get_vbox ()->pack_start (*vbox, false, false);

	progress_box = Gtk::manage (new Gtk::VBox);
	progress_box->set_spacing (6);
	progress_box->pack_start (progress_label_, false, false);
	progress_box->pack_start (pbar, false, false);
	progress_box->pack_start (abort_button_, false, false);
	get_vbox ()->pack_start (*progress_box, false, false);

	// Connected after the menus are filled, so the set_active () calls above trigger no handler
	// while the dialog is half built. That is why update_bitrate () is called by hand below.
	browse_button.signal_clicked ().connect (sigc::mem_fun (*this, &TranscodeVideoDialog::open_browse_dialog));
	transcode_button.signal_clicked ().connect (sigc::mem_fun (*this, &TranscodeVideoDialog::launch_transcode));
	abort_button_.signal_clicked ().connect (sigc::mem_fun (*this, &TranscodeVideoDialog::abort_clicked));
	video_combo.signal_changed ().connect (sigc::mem_fun (*this, &TranscodeVideoDialog::video_combo_changed));
	audio_combo.signal_changed ().connect (sigc::mem_fun (*this, &TranscodeVideoDialog::audio_combo_changed));
	scale_combo.signal_changed ().connect (sigc::mem_fun (*this, &TranscodeVideoDialog::scale_combo_changed));
	aspect_checkbox.signal_toggled ().connect (
		sigc::mem_fun (*this, &TranscodeVideoDialog::aspect_checkbox_toggled));
	height_spinner.signal_changed ().connect (sigc::mem_fun (*this, &TranscodeVideoDialog::update_bitrate));
	bitrate_checkbox.signal_toggled ().connect (
		sigc::mem_fun (*this, &TranscodeVideoDialog::bitrate_checkbox_toggled));

	update_bitrate ();

	cancel_button = add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	get_action_area ()->pack_start (transcode_button, false, false);
	show_all_children ();
	// Has to follow show_all_children (), which would make the progress view visible again.
	progress_box->hide ();
}

TranscodeVideoDialog::~TranscodeVideoDialog ()
{
	/* closed while ffmpeg writes: stop it and leave no half-written file */
	if (running) {
		aborted = true;
		// Goes before cancel (), so that the end of the cancelled run can't call finished () on a
		// dialog being destroyed.
		drop_connections ();
		transcoder->cancel ();
		// The flag stays set during an extraction that follows a transcode, so closing at that
		// stage removes the completed video as well.
		if (transcode_started) {
			g_unlink (path_entry.get_text ().c_str ());
		}
		if (!_audio_file.empty ()) {
			g_unlink (_audio_file.c_str ());
		}
	}
	transcoder.reset ();
}

void
TranscodeVideoDialog::on_show ()
{
	// Names Gtk's handler directly, so an override in SorrelDialog would not run; on_response ()
	// does the same.
	Gtk::Widget::on_show ();
}

void
TranscodeVideoDialog::on_response (int r)
{
	Gtk::Dialog::on_response (r);
}

// Swaps the options for the progress view and Abort. Nothing switches back: each run ends in a
// response, whether it succeeds, fails or is aborted.
void
TranscodeVideoDialog::dialog_progress_mode ()
{
	vbox->hide ();
	cancel_button->hide ();
	transcode_button.hide ();
	pbar.set_size_request (300, -1);
	progress_box->show ();
}

// Both signals are routed through the GUI event loop, since progress is emitted in the reader
// thread and the handlers touch widgets. Call it once per launch: the extraction after a transcode
// reuses these connections, and a second set would run finished () twice for one end.
void
TranscodeVideoDialog::connect_runner ()
{
	transcoder->ProgressChanged.connect (
		*this, invalidator (*this), [this] (int64_t a, int64_t b) { update_progress (a, b); },
		Guikit::UI::instance ());
	transcoder->RunEnded.connect (
		*this, invalidator (*this), [this] () { finished (); }, Guikit::UI::instance ());
}

// Handler of the OK button. Any choice but row 1 goes to launch_audioonly (). For a transcode it
// returns once ffmpeg is started, and finished () takes over when the run ends. If the output name
// is not confirmed, the dialog stays open with its options.
void
TranscodeVideoDialog::launch_transcode ()
{
	if (video_combo.get_active_row_number () != 1) {
		launch_audioonly ();
		return;
	}
	string const outfn = path_entry.get_text ();
	if (!VideoUtils::confirm_video_outfn (*this, outfn, VideoUtils::video_get_docroot (SORREL::Config))) {
		return;
	}
	progress_label_.set_text (_ ("Transcoding Video.."));
	dialog_progress_mode ();
	if (debug_checkbox.get_active ()) {
		transcoder->set_debug_output (true);
	}
	aborted = false;
	// Set up before ffmpeg starts, because finished () reads pending_audio_extract to decide
	// between accepting and starting the second stage.
	if (audio_combo.get_active_row_number () != 0) {
		pending_audio_extract = true;
		StartNextStage.connect (
			*this, invalidator (*this), [this] () { launch_extract (); }, Guikit::UI::instance ());
	}

	// Width, height and bitrate stay 0 where the user made no choice of their own. atoi () skips
	// the leading blank of a preset and stops after the number, so " 852 (hd480)" gives 852.
	int scale_width = 0;
	if (scale_combo.get_active_row_number () != 0) {
		scale_width = atoi (scale_combo.get_active_text ().c_str ());
	}
	int const scale_height = aspect_checkbox.get_active () ? (int) floor (height_spinner.get_value ()) : 0;
	int const bitrate = bitrate_checkbox.get_active () ? (int) floor (bitrate_spinner.get_value ()) : 0;

	connect_runner ();
	// Marks the time inside the start call, so that a RunEnded delivered then is ignored by
	// finished () and the failure is answered once, below.
	starting = true;
	bool const ok = transcoder->transcode (outfn, scale_width, scale_height, bitrate);
	starting = false;
	if (!ok) {
		pending_audio_extract = false;
		Guikit::UI::instance ()->popup_error (_ ("Transcoding Failed."));
		response (Gtk::RESPONSE_CANCEL);
		return;
	}
	transcode_started = true;
	running = true;
}

// Covers both referencing the file and taking only its sound. With no stream chosen there is
// nothing to run, and finished () accepts at once because neither aborted nor
// pending_audio_extract is set.
void
TranscodeVideoDialog::launch_audioonly ()
{
	if (audio_combo.get_active_row_number () == 0) {
		finished ();
		return;
	}
	dialog_progress_mode ();
	if (debug_checkbox.get_active ()) {
		transcoder->set_debug_output (true);
	}
	connect_runner ();
	launch_extract ();
}

// Runs either as the only stage or as the second one after a transcode. Clearing
// pending_audio_extract here makes the next finished () accept instead of starting another
// extraction.
void
TranscodeVideoDialog::launch_extract ()
{
	// The suffix is added to the whole name, so "clip.avi" gives "clip.avi.wav" beside the video.
	_audio_file = path_entry.get_text () + ".wav";
	pending_audio_extract = false;
	aborted = false;
	// Callers get here only with a stream chosen; row 0 would wrap around in the unsigned type.
	// Row 1 gives stream 0.
	uint32_t const stream = audio_combo.get_active_row_number () - 1;
	progress_label_.set_text (_ ("Extracting Audio.."));
	starting = true;
	// A sample rate of 0 is passed when there is no session to take one from.
	bool const ok =
		transcoder->extract_audio (_audio_file, _session ? _session->nominal_sample_rate () : 0, stream);
	starting = false;
	if (!ok) {
		running = false;
		Guikit::UI::instance ()->popup_error (_ ("Audio Extraction Failed."));
		// Emptied so that audio_file () names no file after a failed start.
		_audio_file = "";
		response (Gtk::RESPONSE_CANCEL);
		return;
	}
	running = true;
}

// Handles the end of each stage: an abort deletes the output and cancels, a pending extraction is
// started, and otherwise the dialog accepts. It is not told whether ffmpeg succeeded.
void
TranscodeVideoDialog::finished ()
{
	/* the notice of a run that could not start: the starter answers */
	if (starting) {
		return;
	}
	running = false;
	if (aborted) {
		// Only a file this dialog began to write is deleted; an audio-only run leaves alone
		// whatever lies at the path in the entry. The entry is hidden during a run, so its text
		// still names the output.
		if (transcode_started) {
			g_unlink (path_entry.get_text ().c_str ());
		}
		if (!_audio_file.empty ()) {
			g_unlink (_audio_file.c_str ());
		}
		response (Gtk::RESPONSE_CANCEL);
	} else if (!pending_audio_extract) {
		response (Gtk::RESPONSE_ACCEPT);
	} else {
		StartNextStage (); /* EMIT SIGNAL */
	}
}

// With an unknown total, or a count beyond it, a fraction would mean nothing, so the bar only
// pulses.
void
TranscodeVideoDialog::update_progress (int64_t c, int64_t a)
{
	if (a == 0 || c > a) {
		pbar.set_pulse_step (.5);
		pbar.pulse ();
		return;
	}
	pbar.set_fraction ((double) c / (double) a);
}

// Only asks for the stop. The files are removed and the dialog is closed by finished () when
// RunEnded arrives.
void
TranscodeVideoDialog::abort_clicked ()
{
	aborted = true;
	transcoder->cancel ();
}

// Keeps the height in step with the width as long as the user has not taken over the height; a
// height set by hand is left alone.
void
TranscodeVideoDialog::scale_combo_changed ()
{
	if (!aspect_checkbox.get_active ()) {
		int h;
		if (scale_combo.get_active_row_number () == 0) {
			h = m_height;
		} else {
			// Rounded down: 852 at an aspect of 16:9 is 479.25 and gives 479.
			h = floor (g_ascii_strtod (scale_combo.get_active_text ().c_str (), nullptr) / m_aspect);
		}
		height_spinner.set_value (h);
	}
	update_bitrate ();
}

// Ticking the box keeps the current value as a starting point; unticking it recomputes the height
// from the width.
void
TranscodeVideoDialog::aspect_checkbox_toggled ()
{
	height_spinner.set_sensitive (aspect_checkbox.get_active ());
	scale_combo_changed ();
}

void
TranscodeVideoDialog::video_combo_changed ()
{
	int const i = video_combo.get_active_row_number ();
	bool const transcode = i == 1;
	scale_combo.set_sensitive (transcode);
	aspect_checkbox.set_sensitive (transcode);
	height_spinner.set_sensitive (transcode);
	bitrate_checkbox.set_sensitive (transcode);
	bitrate_spinner.set_sensitive (transcode);
	// Audio only without a stream would do nothing, so the first stream is selected. That change
	// runs audio_combo_changed () through its signal; the other branch has to call it directly.
	if (i == 2 && audio_combo.get_active_row_number () == 0) {
		audio_combo.set_active (1);
	} else {
		audio_combo_changed ();
	}
}

// Keeps two rules: audio-only import always has a stream selected, and the LTC box is usable only
// when a stream is extracted along with a video that is referenced or transcoded. When it is not
// usable it is also unticked, so ltc_requested () can't report a stale choice.
void
TranscodeVideoDialog::audio_combo_changed ()
{
	if (video_combo.get_active_row_number () == 2 && audio_combo.get_active_row_number () == 0) {
		audio_combo.set_active (1);
		ltc_detect.set_sensitive (false);
		ltc_detect.set_active (false);
	}
	if (video_combo.get_active_row_number () != 2 && audio_combo.get_active_row_number () > 0) {
		ltc_detect.set_sensitive (true);
	} else {
		ltc_detect.set_sensitive (false);
		ltc_detect.set_active (false);
	}
}

void
TranscodeVideoDialog::bitrate_checkbox_toggled ()
{
	bitrate_spinner.set_sensitive (bitrate_checkbox.get_active ());
	if (!bitrate_checkbox.get_active ()) {
		update_bitrate ();
	}
}

// Suggests a bitrate of 0.7 bits per pixel and frame unless the user has set one. For 640x360 at
// 25 fps that is 4032000 bit/s; dividing by 10000, rounding down to 403 and multiplying by 10
// gives 4030 kbit/s. The spinner limits the result to 500 to 10000.
void
TranscodeVideoDialog::update_bitrate ()
{
	if (bitrate_checkbox.get_active () || !transcoder->probe_succeeded ()) {
		return;
	}
	double br = transcoder->frame_rate () * .7 * height_spinner.get_value ();
	if (scale_combo.get_active_row_number () == 0) {
		br *= m_width;
	} else {
		br *= g_ascii_strtod (scale_combo.get_active_text ().c_str (), nullptr);
	}
	// A missing dimension or rate makes the product 0, and the previous value is then kept.
	if (br != 0 && std::isfinite (br)) {
		bitrate_spinner.set_value (floor (br / 10000.0) * 10);
	}
}

// Only fills in the path entry. The name is checked by confirm_video_outfn () when OK is pressed,
// so a typed path and a chosen one go through the same test.
void
TranscodeVideoDialog::open_browse_dialog ()
{
	Gtk::FileChooserDialog dialog (_ ("Save Transcoded Video File"), Gtk::FILE_CHOOSER_ACTION_SAVE);
	Guikit::add_volume_shortcuts (dialog);
	dialog.set_filename (path_entry.get_text ());
	dialog.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	dialog.add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	if (dialog.run () == Gtk::RESPONSE_OK) {
		string const filename = dialog.get_filename ();
		if (!filename.empty ()) {
			path_entry.set_text (filename);
		}
	}
}
