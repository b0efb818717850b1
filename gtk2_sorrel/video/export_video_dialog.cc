/* The video export dialog's settings, presets and saved state, and the
 * export run: the master bus rendered by the engine, then ffmpeg. */
#include "video/export_video_dialog.h"

#include <cmath>
#include <sstream>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>

#include <gtkmm/filechooserdialog.h>
#include <gtkmm/main.h>
#include <gtkmm/stock.h>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/string_convert.h"
#include "kiln/xml++.h"
#include "sorrel/export_channel.h"
#include "sorrel/export_channel_configuration.h"
#include "sorrel/export_filename.h"
#include "sorrel/export_format_specification.h"
#include "sorrel/export_handler.h"
#include "sorrel/export_status.h"
#include "sorrel/export_timespan.h"
#include "sorrel/io.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_directory.h"
#include "sorrel/session_metadata.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_timecode.h"

#include "guikit/gtk_ui.h"
#include "guikit/utils.h"

#include "config/i18n.h"
#include "video/transcode_ffmpeg.h"
#include "video/video_utils.h"

using std::string;

namespace {

// The row order of these tables is part of the code: preset_combo_changed selects codecs, bitrates
// and sample rates by row number, so an entry inserted in the middle silently shifts the presets.
// The constructor puts "(default for format)" in front of the codecs, which makes audio row 2
// "aac" and video row 2 "libtheora".
char const* const presets[] = { "none",  "dvd-mp2",      "dvd-NTSC", "dvd-PAL", "flv",
				"mpeg4", "mp4/h264/aac", "ogg",      "webm",    "you-tube" };
char const* const audio_codecs[] = { "ac3", "aac", "libmp3lame", "libvorbis", "mp2", "pcm_s16le" };
char const* const video_codecs[] = { "flv", "libtheora", "mjpeg", "mpeg2video", "mpeg4", "h264", "vpx (webm)", "copy" };
// In the combo "(default)" comes first, so row 1 is 64k and row 4 is 256k. The sample rates below
// get no such entry: their row 2 is 48000.
char const* const audio_bitrates[] = { "64k", "128k", "192k", "256k", "320k" };
char const* const sample_rates[] = { "22050", "44100", "48000" };
// Two entries, "(default)" and "(retain)", precede these in the combo, so row 2 is 200k and row 5
// is 5000k.
char const* const video_bitrates[] = { "200k", "800k", "2000k", "5000k", "8000k" };
// apply_state parses these texts as numbers to find the row for a rate, and encode_pass hands the
// chosen text to ffmpeg, so an entry must stay a plain decimal with a point.
char const* const frame_rates[] = { "23.976", "24", "24.976", "25", "29.97", "30", "59.94", "60" };

// The label is managed, so the container it is packed into owns it and callers need not keep the
// pointer. Markup is opt-in because set_markup would interpret characters such as & and < in plain
// text.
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

/* selects the entry showing text; false when there is none */
bool
select_text (Gtk::ComboBoxText& c, string const& text)
{
	// Compares the visible text in column 0. When nothing matches, the active row stays as it was,
	// which lets apply_state fall back on the defaults it has set beforehand.
	int const n = c.get_model ()->children ().size ();
	for (int i = 0; i < n; ++i) {
		Glib::ustring t;
		c.get_model ()->children ()[i].get_value (0, t);
		if (t == text) {
			c.set_active (i);
			return true;
		}
	}
	return false;
}

// Uses the default stream format of six significant digits without trailing zeros: 8.0 gives "8"
// and 12.3456789 gives "12.3457".
string
number_text (double v)
{
	std::ostringstream s;
	s << v;
	return s.str ();
}

/* position rounded to a whole video frame; apv -1 leaves it */
int64_t
frame_aligned (int64_t pos, float apv)
{
	// apv is the number of audio samples per video frame. At 48000 Hz and 25 frames per second it
	// is 1920, so position 5000 is 2.6 frames, rounds to 3 and becomes 5760.
	return (int64_t) (apv * (double) nearbyintf ((float) pos / apv));
}

} // namespace

// Builds one of two layouts. Without the ffmpeg tools there is just a message and a closing
// button; otherwise the settings page and the progress page are packed into the same dialog, and
// launch_export later swaps one for the other. The values shown here are provisional: apply_state
// fills in the range choices and the actual settings.
ExportVideoDialog::ExportVideoDialog ()
	/* the trailing blank is part of the title */
	: SorrelDialog (_ ("Export Video File "), false, false)
	, outfn_path_label (_ ("File:"), Gtk::ALIGN_LEFT)
	, outfn_browse_button (_ ("Browse"))
	, invid_path_label (_ ("Video:"), Gtk::ALIGN_LEFT)
	, invid_browse_button (_ ("Browse"))
	, transcode_button (_ ("Export"))
	, abort_button_ (_ ("Abort"))
	, scale_checkbox (_ ("Scale Video (W x H):"))
	, scale_aspect (_ ("Retain Aspect"))
	, width_spinner (*Gtk::manage (new Gtk::Adjustment (768, 128, 1920, 1, 16, 0)))
	, height_spinner (*Gtk::manage (new Gtk::Adjustment (576, 128, 1920, 1, 16, 0)))
	, aspect_checkbox (_ ("Set Aspect Ratio:"))
	, normalize_checkbox (_ ("Normalize Audio"))
	, twopass_checkbox (_ ("2 Pass Encoding"))
	, optimizations_checkbox (_ ("Codec Optimizations:"))
	, optimizations_label ("-")
	, deinterlace_checkbox (_ ("Deinterlace"))
	, bframes_checkbox (_ ("Use [2] B-frames (MPEG 2 or 4 only)"))
	, fps_checkbox (_ ("Override FPS (Default is to retain FPS from the input video file):"))
	, meta_checkbox (_ ("Include Session Metadata"))
	, debug_checkbox (_ ("Debug Mode: Print ffmpeg command and output to stdout."))
{
	set_name ("ExportVideoDialog");
	set_modal (true);
	set_skip_taskbar_hint (true);
	set_resizable (false);

	vbox = Gtk::manage (new Gtk::VBox);
	progress_box = Gtk::manage (new Gtk::VBox);

	/* only looks for the programs */
	transcoder.reset (new TranscodeFfmpeg (string ()));
	// The transcoder is kept only long enough to ask this. Elsewhere a non-null transcoder means a
	// probe or an encode is in progress, and abort_clicked relies on that.
	bool const ffok = transcoder->tools_found ();
	transcoder.reset ();

	if (!ffok) {
		Gtk::Label* l =
			Gtk::manage (new Gtk::Label (_ ("ffmpeg installation was not found. Video Export is not "
							"possible. See the Log window for more information.")));
		l->set_line_wrap ();
		vbox->pack_start (*l, false, false, 8);
		get_vbox ()->pack_start (*vbox, false, false);
		// The button reads OK but answers RESPONSE_CANCEL, so whoever runs the dialog sees the
		// same result as for a cancelled export. Returning here also leaves the combos empty and
		// the signals unconnected.
		add_button (Gtk::Stock::OK, Gtk::RESPONSE_CANCEL);
		show_all_children ();
		return;
	}

	vbox->pack_start (*left_label (_ ("<b>Output:</b> (file extension defines format)"), true), false, false, 4);
	Gtk::HBox* path_hbox = Gtk::manage (new Gtk::HBox);
	path_hbox->pack_start (outfn_path_label, false, false, 3);
	path_hbox->pack_start (outfn_path_entry, true, true, 3);
	path_hbox->pack_start (outfn_browse_button, false, false, 3);
	vbox->pack_start (*path_hbox, false, false, 2);

	vbox->pack_start (*left_label (_ ("<b>Input Video:</b>"), true), false, false, 4);
	path_hbox = Gtk::manage (new Gtk::HBox);
	path_hbox->pack_start (invid_path_label, false, false, 3);
	path_hbox->pack_start (invid_path_entry, true, true, 3);
	path_hbox->pack_start (invid_browse_button, false, false, 3);
	vbox->pack_start (*path_hbox, false, false, 2);

	path_hbox = Gtk::manage (new Gtk::HBox);
	path_hbox->pack_start (*left_label (_ ("Audio:")), false, false, 3);
	path_hbox->pack_start (*left_label (_ ("Master Bus")), false, false, 2);
	vbox->pack_start (*path_hbox, false, false, 2);
	outfn_path_entry.set_width_chars (38);

	Gtk::VBox* options_box = Gtk::manage (new Gtk::VBox);
	options_box->pack_start (*left_label (_ ("<b>Settings:</b>"), true), false, true, 4);

	Gtk::Table* t = settings_table = Gtk::manage (new Gtk::Table (12, 4));
	t->set_spacings (4);
	auto cell = [t] (Gtk::Widget& w, int l, int r, int row) { t->attach (w, l, r, row, row + 1); };
	// Collects the widgets that lose their meaning with the dvd-PAL and dvd-NTSC presets, where
	// encode_pass replaces these settings by ffmpeg's -target. remove_rows_widgets hides and shows
	// exactly this list, so a new row of that kind has to be registered here, its label included.
	auto fixed = [this] (Gtk::Widget& w) { dvd_fixed.push_back (&w); };
	Gtk::Label* l;
	cell (*left_label (_ ("Range:")), 0, 1, 0);
	cell (insnd_combo, 1, 4, 0);
	cell (*left_label (_ ("Preset:")), 0, 1, 1);
	cell (preset_combo, 1, 4, 1);
	cell (*(l = left_label (_ ("Video Codec:"))), 0, 1, 2);
	fixed (*l);
	cell (video_codec_combo, 1, 2, 2);
	cell (*(l = left_label (_ ("Video KBit/s:"))), 2, 3, 2);
	fixed (*l);
	cell (video_bitrate_combo, 3, 4, 2);
	cell (*(l = left_label (_ ("Audio Codec:"))), 0, 1, 3);
	fixed (*l);
	cell (audio_codec_combo, 1, 2, 3);
	cell (*(l = left_label (_ ("Audio KBit/s:"))), 2, 3, 3);
	fixed (*l);
	cell (audio_bitrate_combo, 3, 4, 3);
	cell (*left_label (_ ("Audio Samplerate:")), 0, 1, 4);
	cell (audio_samplerate_combo, 1, 2, 4);
	cell (normalize_checkbox, 2, 4, 4);
	cell (scale_checkbox, 0, 1, 5);
	cell (scale_aspect, 1, 2, 5);
	cell (width_spinner, 2, 3, 5);
	cell (height_spinner, 3, 4, 5);
	cell (fps_checkbox, 0, 3, 6);
	cell (fps_combo, 3, 4, 6);
	cell (twopass_checkbox, 0, 2, 7);
	cell (aspect_checkbox, 2, 3, 7);
	cell (aspect_combo, 3, 4, 7);
	cell (bframes_checkbox, 0, 2, 8);
	cell (deinterlace_checkbox, 2, 4, 8);
	cell (meta_checkbox, 2, 4, 9);
	cell (optimizations_checkbox, 0, 1, 10);
	cell (optimizations_label, 1, 4, 10);
	cell (debug_checkbox, 0, 4, 11);
	for (Gtk::Widget* w :
	     std::initializer_list<Gtk::Widget*> { &video_codec_combo, &video_bitrate_combo, &audio_codec_combo,
						   &audio_bitrate_combo, &scale_checkbox, &scale_aspect, &width_spinner,
						   &height_spinner, &fps_checkbox, &fps_combo, &meta_checkbox }) {
		fixed (*w);
	}
	options_box->pack_start (*t, true, true, 4);
	vbox->pack_start (*options_box, false, true, 4);

	// The texts go in untranslated because preset_combo_changed and encode_pass compare them with
	// literals, and get_state saves them.
	for (char const* p : presets) {
		preset_combo.append_text (p);
	}
	audio_codec_combo.append_text (_ ("(default for format)"));
	for (char const* c : audio_codecs) {
		audio_codec_combo.append_text (c);
	}
	video_codec_combo.append_text (_ ("(default for format)"));
	for (char const* c : video_codecs) {
		video_codec_combo.append_text (c);
	}
	audio_bitrate_combo.append_text (_ ("(default)"));
	for (char const* b : audio_bitrates) {
		audio_bitrate_combo.append_text (b);
	}
	for (char const* r : sample_rates) {
		audio_samplerate_combo.append_text (r);
	}
	video_bitrate_combo.append_text (_ ("(default)"));
	video_bitrate_combo.append_text (_ ("(retain)"));
	for (char const* b : video_bitrates) {
		video_bitrate_combo.append_text (b);
	}
	for (char const* f : frame_rates) {
		fps_combo.append_text (f);
	}
	aspect_combo.append_text ("4:3");
	aspect_combo.append_text ("16:9");

	get_vbox ()->set_spacing (4);
	get_vbox ()->pack_start (*vbox, false, false);
	progress_box->pack_start (pbar, false, false);
	progress_box->pack_start (abort_button_, false, false);
	get_vbox ()->pack_start (*progress_box, false, false);

	// Connected after the combos have been filled, so building the dialog runs none of these
	// handlers. From here on changes made by code fire them just like changes made by the user,
	// hence the _suspend_signals and _suspend_dirty flags.
	scale_checkbox.signal_toggled ().connect (sigc::mem_fun (*this, &ExportVideoDialog::scale_checkbox_toggled));
	aspect_checkbox.signal_toggled ().connect (sigc::mem_fun (*this, &ExportVideoDialog::aspect_checkbox_toggled));
	fps_checkbox.signal_toggled ().connect (sigc::mem_fun (*this, &ExportVideoDialog::fps_checkbox_toggled));
	preset_combo.signal_changed ().connect (sigc::mem_fun (*this, &ExportVideoDialog::preset_combo_changed));
	video_codec_combo.signal_changed ().connect (
		sigc::mem_fun (*this, &ExportVideoDialog::video_codec_combo_changed));
	outfn_browse_button.signal_clicked ().connect (sigc::mem_fun (*this, &ExportVideoDialog::open_outfn_dialog));
	invid_browse_button.signal_clicked ().connect (sigc::mem_fun (*this, &ExportVideoDialog::open_invid_dialog));
	transcode_button.signal_clicked ().connect (sigc::mem_fun (*this, &ExportVideoDialog::launch_export));
	abort_button_.signal_clicked ().connect (sigc::mem_fun (*this, &ExportVideoDialog::abort_clicked));
	invid_path_entry.signal_changed ().connect (
		sigc::mem_fun (*this, &ExportVideoDialog::set_original_file_information));
	width_spinner.signal_value_changed ().connect (sigc::mem_fun (*this, &ExportVideoDialog::width_value_changed));
	height_spinner.signal_value_changed ().connect (
		sigc::mem_fun (*this, &ExportVideoDialog::height_value_changed));

	cancel_button = add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	get_action_area ()->pack_start (transcode_button, false, false);
	show_all_children ();
	// show_all_children has just revealed the progress page as well; it stays hidden until
	// launch_export starts.
	progress_box->hide ();
}

ExportVideoDialog::~ExportVideoDialog ()
{
	// Drops a transcoder that is still held before the widgets and the other members are
	// destroyed.
	transcoder.reset ();
}

void
ExportVideoDialog::on_show ()
{
	// Calls the base widget's handler directly, which bypasses any on_show override in the dialog
	// classes between.
	Gtk::Widget::on_show ();
}

void
ExportVideoDialog::on_response (int r)
{
	Gtk::Dialog::on_response (r);
}

// Marks the session as changed when a setting is altered. apply_state holds _suspend_dirty while
// it fills in the widgets, so merely opening the dialog does not leave the session dirty.
void
ExportVideoDialog::set_modified ()
{
	if (_session && !_suspend_dirty) {
		_session->set_dirty ();
	}
}

// Resets every control to a default, then overlays what the session has saved, then brings the
// dependent widgets in line. The defaults come first because a saved property that is absent or
// unreadable is skipped and must leave a sensible value behind. _placement has to be set
// beforehand, as the range labels depend on it.
void
ExportVideoDialog::apply_state (TimeSelection& tme, bool range)
{
	_suspend_dirty = true;
	export_range = tme;
	// -1 stands for unknown; the width and height handlers then leave each other's value alone.
	_video_source_aspect_ratio = -1;
	if (!_session) {
		_suspend_dirty = false;
		return;
	}

	outfn_path_entry.set_text (Glib::build_filename (_session->export_path (), "export.avi"));

	insnd_combo.clear_items ();
	insnd_combo.append_text (_ ("from session start marker to session end marker"));
	// A negative offset means the video begins before the session's zero point. That part cannot
	// be exported, so the choice is worded as starting from 00:00:00:00, matching the clamp to 0
	// in launch_export.
	if (_placement.offset < 0) {
		insnd_combo.append_text (_ ("from 00:00:00:00 to the video end"));
	} else {
		insnd_combo.append_text (_ ("from video start to video end"));
	}
	// This row exists only for a non-empty selection. launch_export and encode_pass identify the
	// ranges by row number, 0 session, 1 video, 2 selection, so the order of these entries must
	// not change.
	if (!export_range.empty ()) {
		insnd_combo.append_text (_ ("Selected range"));
	}
	insnd_combo.set_active (range ? 2 : 0);

	preset_combo.set_active (0);
	audio_codec_combo.set_active (0);
	video_codec_combo.set_active (0);
	audio_bitrate_combo.set_active (0);
	audio_samplerate_combo.set_active (2);
	video_bitrate_combo.set_active (0);
	aspect_combo.set_active (1);

	scale_checkbox.set_active (false);
	scale_aspect.set_active (true);
	aspect_checkbox.set_active (false);
	normalize_checkbox.set_active (false);
	twopass_checkbox.set_active (false);
	optimizations_checkbox.set_active (false);
	deinterlace_checkbox.set_active (false);
	bframes_checkbox.set_active (false);
	fps_checkbox.set_active (false);
	meta_checkbox.set_active (false);

	float tcfps = _session->timecode ().timecode_frames_per_second ();

	string invid;
	// The original file is preferred as input. If it is not recorded or no longer exists, the
	// timeline's own file serves, provided it is marked local; a relative name such as "clip.avi"
	// is looked up in the session's video folder. If neither is found the entry stays empty.
	if (XMLNode* node = _session->extra_xml ("Videotimeline")) {
		string orig, file;
		bool local = false;
		if (node->get_property ("OriginalVideoFile", orig) && !orig.empty () &&
		    Glib::file_test (orig, Glib::FILE_TEST_EXISTS)) {
			invid = orig;
		} else if (node->get_property ("Filename", file) && !file.empty () &&
			   node->get_property ("LocalFile", local) && local) {
			if (file[0] != '/') {
				file = Glib::build_filename (SORREL::SessionDirectory (_session->path ()).video_path (),
							     file);
			}
			if (Glib::file_test (file, Glib::FILE_TEST_EXISTS)) {
				invid = file;
			}
		}
	}
	// A changed text makes the entry's handler probe the file at once. The scale box is still off
	// at this point, so the probe is not skipped and the source aspect ratio is known before a
	// saved scaling choice is restored.
	invid_path_entry.set_text (invid);

	if (XMLNode* node = _session->extra_xml ("Videoexport")) {
		// The property names must match those in get_state character for character, or a saved
		// setting comes back as its default.
		struct Box {
			char const* name;
			Gtk::CheckButton& box;
		} const boxes[] = {
			{ "ChangeGeometry", scale_checkbox },    { "KeepAspect", scale_aspect },
			{ "ChangeAspect", aspect_checkbox },     { "NormalizeAudio", normalize_checkbox },
			{ "TwoPassEncode", twopass_checkbox },   { "CodecOptimzations", optimizations_checkbox },
			{ "Deinterlace", deinterlace_checkbox }, { "BSamples", bframes_checkbox },
			{ "ChangeFPS", fps_checkbox },           { "Metadata", meta_checkbox },
		};
		string v;
		bool yn;
		for (Box const& b : boxes) {
			if (node->get_property (b.name, v) && Kiln::string_to_bool (v, yn)) {
				b.box.set_active (yn);
			}
		}
		if (node->get_property ("Format", v) && !v.empty ()) {
			change_file_extension ("." + v);
		}
		double d;
		// Without this, restoring the width could recompute the height from the aspect ratio and
		// the other way round, instead of both keeping their saved values.
		_suspend_signals = true;
		if (node->get_property ("Width", v) && Kiln::string_to_double (v, d)) {
			width_spinner.set_value (d);
		}
		if (node->get_property ("Height", v) && Kiln::string_to_double (v, d)) {
			height_spinner.set_value (d);
		}
		_suspend_signals = false;
		// The saved rate counts only if the override was on. Otherwise the combo proposes the
		// session's timecode rate.
		if (fps_checkbox.get_active () && node->get_property ("FPS", v) && Kiln::string_to_double (v, d)) {
			tcfps = d;
		}
		struct Combo {
			char const* name;
			Gtk::ComboBoxText& combo;
		} const combos[] = {
			{ "Preset", preset_combo },
			{ "VCodec", video_codec_combo },
			{ "ACodec", audio_codec_combo },
			{ "VBitrate", video_bitrate_combo },
			{ "ABitrate", audio_bitrate_combo },
			{ "AspectRatio", aspect_combo },
			{ "SampleRate", audio_samplerate_combo },
		};
		for (Combo const& c : combos) {
			if (node->get_property (c.name, v)) {
				select_text (c.combo, v);
			}
		}
	}

	// Row 5 is "30", the fallback when no listed rate is close enough. The tolerance of 0.01 lets
	// 29.97003 match "29.97", yet is narrow enough to keep 23.976 apart from 24, which differ by
	// 0.024.
	int fps_row = 5;
	for (int i = 0; i < 8; ++i) {
		if (fabs (g_ascii_strtod (frame_rates[i], nullptr) - tcfps) < 0.01) {
			fps_row = i;
			break;
		}
	}
	fps_combo.set_active (fps_row);

	// With scaling off this puts the file's own size back into the spinners over any saved one;
	// with scaling on it returns early and the restored size stays.
	set_original_file_information ();
	// The toggle handlers run only when a box actually changes, so the sensitivity of the
	// dependent widgets is set explicitly for boxes that already had the right state.
	scale_checkbox_toggled ();
	aspect_combo.set_sensitive (aspect_checkbox.get_active ());
	fps_combo.set_sensitive (fps_checkbox.get_active ());
	video_codec_combo_changed ();

	_suspend_dirty = false;
	// This shows everything, including what should stay hidden, so the progress page and the rows
	// a DVD preset removes are hidden again afterwards.
	show_all_children ();
	progress_box->hide ();
	if (preset_combo.get_active_text () == "dvd-PAL" || preset_combo.get_active_text () == "dvd-NTSC") {
		remove_rows_widgets (false);
	}
}

// Writes the widgets' current values into a new node allocated on the heap. The dialog keeps no
// pointer to it, so it is the receiver's to deal with. Combos are stored by their visible text
// rather than by row, which is what select_text looks for on restoring.
XMLNode&
ExportVideoDialog::get_state ()
{
	XMLNode* node = new XMLNode ("Videoexport");
	string s;
	struct Box {
		char const* name;
		Gtk::CheckButton& box;
	} const boxes[] = {
		{ "ChangeGeometry", scale_checkbox },    { "KeepAspect", scale_aspect },
		{ "ChangeAspect", aspect_checkbox },     { "NormalizeAudio", normalize_checkbox },
		{ "TwoPassEncode", twopass_checkbox },   { "CodecOptimzations", optimizations_checkbox },
		{ "Deinterlace", deinterlace_checkbox }, { "BSamples", bframes_checkbox },
		{ "ChangeFPS", fps_checkbox },           { "Metadata", meta_checkbox },
	};
	for (Box const& b : boxes) {
		Kiln::bool_to_string (b.box.get_active (), s);
		node->set_property (b.name, s);
	}
	// Only the extension is remembered, not the path: apply_state proposes "export.avi" in the
	// export folder and then swaps in this extension.
	node->set_property ("Format", VideoUtils::get_file_extension (outfn_path_entry.get_text ()));
	Kiln::double_to_string (width_spinner.get_value (), s);
	node->set_property ("Width", s);
	Kiln::double_to_string (height_spinner.get_value (), s);
	node->set_property ("Height", s);
	node->set_property ("Preset", string (preset_combo.get_active_text ()));
	node->set_property ("VCodec", string (video_codec_combo.get_active_text ()));
	node->set_property ("ACodec", string (audio_codec_combo.get_active_text ()));
	node->set_property ("VBitrate", string (video_bitrate_combo.get_active_text ()));
	node->set_property ("ABitrate", string (audio_bitrate_combo.get_active_text ()));
	node->set_property ("AspectRatio", string (aspect_combo.get_active_text ()));
	node->set_property ("SampleRate", string (audio_samplerate_combo.get_active_text ()));
	node->set_property ("FPS", string (fps_combo.get_active_text ()));
	return *node;
}

// Fills the spinners and the aspect ratio from the input file. It runs for each change of the path
// entry, so half-typed paths are normal and are ignored while no such file exists. With scaling on
// the spinners hold the size the user wants, and they are left untouched.
void
ExportVideoDialog::set_original_file_information ()
{
	string const invid = invid_path_entry.get_text ();
	if (scale_checkbox.get_active () || invid.empty () || !Glib::file_test (invid, Glib::FILE_TEST_EXISTS)) {
		return;
	}
	transcoder.reset (new TranscodeFfmpeg (invid));
	if (transcoder->probe_succeeded ()) {
		// Forgetting the old ratio first keeps the two set_value calls from adjusting each other
		// by the previous file's proportions; the new ratio is stored once both are in place.
		_video_source_aspect_ratio = -1;
		width_spinner.set_value (transcoder->width ());
		height_spinner.set_value (transcoder->height ());
		_video_source_aspect_ratio = transcoder->aspect_ratio ();
	}
	transcoder.reset ();
}

// ext includes its dot, as in ".mpg". An empty one leaves the name unchanged instead of stripping
// its extension.
void
ExportVideoDialog::change_file_extension (string ext)
{
	if (ext.empty ()) {
		return;
	}
	outfn_path_entry.set_text (VideoUtils::strip_file_extension (outfn_path_entry.get_text ()) + ext);
}

// Despite the name nothing is removed: true shows the widgets in dvd_fixed and false hides them.
void
ExportVideoDialog::remove_rows_widgets (bool show)
{
	for (Gtk::Widget* w : dvd_fixed) {
		if (show) {
			w->show ();
		} else {
			w->hide ();
		}
	}
}

// Applies a preset to the other combos and locks them. "none" has no row in the table, so choosing
// it unlocks the combos but keeps the values of the preset used before as a starting point.
void
ExportVideoDialog::preset_combo_changed ()
{
	string const p = preset_combo.get_active_text ();
	scale_checkbox.set_sensitive (true);
	bool const session_48k =
		_session && (_session->nominal_sample_rate () == 48000 || _session->nominal_sample_rate () == 96000);
	// Rows of the sample rate combo: 2 is 48000 and 1 is 44100. A 96000 Hz session takes 48000,
	// exactly half its rate, and an 88200 Hz one takes 44100 for the same reason.
	int const by_session = session_48k ? 2 : 1;

	// The numbers are combo rows, counted with the default entries in front. For "webm", 4, 7, 3,
	// 4 select libvorbis, "vpx (webm)", 192k and 2000k; a sample rate of -1 means the one that
	// suits the session.
	struct Row {
		char const* preset;
		char const* ext;
		int acodec, vcodec, abitrate, vbitrate, samplerate;
	} const rows[] = {
		{ "dvd-mp2", ".mpg", 5, 4, 4, 5, 2 },   { "dvd-NTSC", ".mpg", 6, 4, 4, 5, 2 },
		{ "dvd-PAL", ".mpg", 6, 4, 4, 5, 2 },   { "flv", ".flv", 2, 1, 2, 3, 1 },
		{ "mpeg4", ".mp4", 1, 5, 4, 5, -1 },    { "mp4/h264/aac", ".mp4", 2, 6, 0, 0, -1 },
		{ "ogg", ".ogv", 4, 2, 3, 4, -1 },      { "webm", ".webm", 4, 7, 3, 4, -1 },
		{ "you-tube", ".avi", 3, 6, 2, 4, -1 },
	};
	for (Row const& r : rows) {
		if (p != r.preset) {
			continue;
		}
		change_file_extension (r.ext);
		audio_codec_combo.set_active (r.acodec);
		video_codec_combo.set_active (r.vcodec);
		audio_bitrate_combo.set_active (r.abitrate);
		video_bitrate_combo.set_active (r.vbitrate);
		audio_samplerate_combo.set_active (r.samplerate < 0 ? by_session : r.samplerate);
	}
	bool const dvd = p == "dvd-PAL" || p == "dvd-NTSC";
	if (dvd) {
		// The DVD targets prescribe the picture size, so scaling is switched off as well as
		// disabled; a box that was merely greyed out would still count as active.
		scale_checkbox.set_active (false);
		scale_checkbox.set_sensitive (false);
	}

	bool const free_choice = p == "none";
	audio_codec_combo.set_sensitive (free_choice);
	video_codec_combo.set_sensitive (free_choice);
	audio_bitrate_combo.set_sensitive (free_choice);
	video_bitrate_combo.set_sensitive (free_choice);
	audio_samplerate_combo.set_sensitive (free_choice);

	remove_rows_widgets (!dvd);
	// Needed even though setting the codec combo fires the same handler. Going from dvd-mp2 to
	// dvd-PAL keeps mpeg2video selected, so no change is signalled, yet B-frames and optimizations
	// must now be turned off.
	video_codec_combo_changed ();
}

// B-frames and codec optimizations are offered for the two MPEG codecs only, and not with the PAL
// and NTSC DVD presets. In other cases the boxes are cleared too, because encode_pass looks at
// their state and not at whether they are enabled.
void
ExportVideoDialog::video_codec_combo_changed ()
{
	string const c = video_codec_combo.get_active_text ();
	string const p = preset_combo.get_active_text ();
	if ((c == "mpeg4" || c == "mpeg2video") && p != "dvd-PAL" && p != "dvd-NTSC") {
		bframes_checkbox.set_sensitive (true);
		optimizations_checkbox.set_sensitive (true);
		// The label is just a display. The options really passed are built in encode_pass, so both
		// places have to be changed together.
		optimizations_label.set_text (c == "mpeg2video"
						      ? "-mbd rd -trellis 2 -cmp 2 -subcmp 2"
						      : "-mbd rd -flags +mv4+aic -trellis 2 -cmp 2 -subcmp 2 -g 300");
	} else {
		bframes_checkbox.set_sensitive (false);
		bframes_checkbox.set_active (false);
		optimizations_checkbox.set_sensitive (false);
		optimizations_checkbox.set_active (false);
		optimizations_label.set_text ("-");
	}
	set_modified ();
}

void
ExportVideoDialog::scale_checkbox_toggled ()
{
	bool const yn = scale_checkbox.get_active ();
	scale_aspect.set_sensitive (yn);
	width_spinner.set_sensitive (yn);
	height_spinner.set_sensitive (yn);
	set_modified ();
}

void
ExportVideoDialog::aspect_checkbox_toggled ()
{
	aspect_combo.set_sensitive (aspect_checkbox.get_active ());
	set_modified ();
}

void
ExportVideoDialog::fps_checkbox_toggled ()
{
	fps_combo.set_sensitive (fps_checkbox.get_active ());
	set_modified ();
}

void
ExportVideoDialog::width_value_changed ()
{
	if (_suspend_signals) {
		return;
	}
	set_modified ();
	if (!scale_checkbox.get_active () || !scale_aspect.get_active () || _video_source_aspect_ratio <= 0) {
		return;
	}
	// Keeps height_value_changed from answering with a new width. At 16:9 a width of 1281 gives a
	// height of 721, which would turn back into 1282 and alter what the user has just typed.
	_suspend_signals = true;
	height_spinner.set_value (nearbyintf (width_spinner.get_value () / _video_source_aspect_ratio));
	_suspend_signals = false;
}

void
ExportVideoDialog::height_value_changed ()
{
	if (_suspend_signals) {
		return;
	}
	set_modified ();
	if (!scale_checkbox.get_active () || !scale_aspect.get_active () || _video_source_aspect_ratio <= 0) {
		return;
	}
	// The same guard in the other direction: a height of 720 at 16:9 sets the width to 1280, and
	// the width handler stays quiet.
	_suspend_signals = true;
	width_spinner.set_value (nearbyintf (height_spinner.get_value () * _video_source_aspect_ratio));
	_suspend_signals = false;
}

// Serves both path entries. Cancelling leaves the entry as it was; a new text in the input entry
// goes on to probe the file through its change handler.
void
ExportVideoDialog::browse (Gtk::Entry& entry)
{
	Gtk::FileChooserDialog dialog (_ ("Save Exported Video File"), Gtk::FILE_CHOOSER_ACTION_SAVE);
	Guikit::add_volume_shortcuts (dialog);
	dialog.set_filename (entry.get_text ());
	dialog.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	dialog.add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	if (dialog.run () == Gtk::RESPONSE_OK) {
		string const filename = dialog.get_filename ();
		if (!filename.empty ()) {
			entry.set_text (filename);
		}
	}
}

void
ExportVideoDialog::open_outfn_dialog ()
{
	browse (outfn_path_entry);
}

void
ExportVideoDialog::open_invid_dialog ()
{
	browse (invid_path_entry);
}

// Common end of failed and aborted runs. The transcoder goes first, so none is left over when the
// response reaches the dialog's caller. Temporary files are the business of the calling code.
void
ExportVideoDialog::close_with_cancel ()
{
	transcoder.reset ();
	response (Gtk::RESPONSE_CANCEL);
}

// Runs the audio half of the export and then starts the video half. It blocks until the master bus
// has been written to a temporary WAV file, handling GUI events in the meantime, and returns once
// ffmpeg has been started through encode_pass; the rest arrives by way of finished.
void
ExportVideoDialog::launch_export ()
{
	if (!_session) {
		return;
	}
	// Saved before the output name is confirmed, so the settings survive even if the user declines
	// at that point.
	_session->add_extra_xml (get_state ());

	string const outfn = outfn_path_entry.get_text ();
	if (!VideoUtils::confirm_video_outfn (*this, outfn, string ())) {
		return;
	}

	vbox->hide ();
	cancel_button->hide ();
	transcode_button.hide ();
	pbar.set_size_request (300, -1);
	pbar.set_text (_ ("Exporting Audio..."));
	progress_box->show ();
	_aborted = false;
	// Copied now because the progress calculation and finished need values that stay fixed for the
	// whole run.
	_twopass = twopass_checkbox.get_active ();
	_firstpass = true;
	_normalize = normalize_checkbox.get_active ();

	SORREL::ExportHandlerPtr handler = SORREL::get_export_handler (*_session);
	SORREL::ExportTimespanPtr tsp = handler->add_timespan ();
	SORREL::ExportChannelConfigPtr ccp = handler->add_channel_config ();
	SORREL::ExportFilenamePtr fnp = handler->add_filename ();

	// Describes a 16-bit WAV in which only the sample rate and normalization vary. The rate is
	// inserted unescaped, which works because the combo's entries consist of digits.
	std::string const fmt =
		"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
		"<ExportFormatSpecification name=\"VTL-WAV-16\" id=\"3094591e-ccb9-4385-a93f-c9955ffeb1f0\">"
		"<Encoding id=\"F_WAV\" type=\"T_Sndfile\" extension=\"wav\" name=\"WAV\" has-sample-format=\"true\" "
		"channel-limit=\"256\"/>"
		"<SampleRate rate=\"" +
		string (audio_samplerate_combo.get_active_text ()) +
		"\"/>"
		"<SRCQuality quality=\"SRC_SincBest\"/>"
		"<EncodingOptions>"
		"<Option name=\"sample-format\" value=\"SF_16\"/>"
		"<Option name=\"dithering\" value=\"D_None\"/>"
		"<Option name=\"tag-metadata\" value=\"true\"/>"
		"<Option name=\"tag-support\" value=\"false\"/>"
		"<Option name=\"broadcast-info\" value=\"false\"/>"
		"</EncodingOptions>"
		"<Processing>"
		"<Normalize enabled=\"" +
		string (_normalize ? "true" : "false") +
		"\" target=\"0\"/>"
		"<Silence><Start><Trim enabled=\"false\"/><Add enabled=\"false\"><Duration format=\"Timecode\" "
		"hours=\"0\" minutes=\"0\" seconds=\"0\" frames=\"0\"/></Add></Start>"
		"<End><Trim enabled=\"false\"/><Add enabled=\"false\"><Duration format=\"Timecode\" hours=\"0\" "
		"minutes=\"0\" seconds=\"0\" frames=\"0\"/></Add></End></Silence>"
		"</Processing>"
		"</ExportFormatSpecification>";
	XMLTree tree;
	tree.read_buffer (fmt);
	SORREL::ExportFormatSpecPtr fmp = handler->add_format (*tree.root ());

	// An integer here, since positions are counted in whole samples. 250 frames at 25 per second
	// and 48000 Hz come to 480000 samples.
	int64_t const rate = _session->nominal_sample_rate ();
	int64_t start, end;
	int64_t const vo = _placement.offset;
	int64_t vd = _placement.duration;
	{
		/* the input's own length; the timeline's when it cannot be read */
		int64_t len = -1;
		transcoder.reset (new TranscodeFfmpeg (invid_path_entry.get_text ()));
		if (transcoder->probe_succeeded () && transcoder->frame_rate () > 0) {
			len = (int64_t) ((double) (rate * transcoder->duration_frames ()) / transcoder->frame_rate ());
		}
		transcoder.reset ();
		if (vd <= 0) {
			/* no video timeline: the video lies at 0 for its own length */
			vd = std::max<int64_t> (len, 0);
		}
		switch (insnd_combo.get_active_row_number ()) {
		case 1:
			if (len < 0) {
				Kiln::warning
					<< _ ("Export Video: Cannot query duration of video-file, using duration from "
					      "timeline instead.")
					<< endmsg;
				len = vd;
			}
			// With an offset of -96000 and a length of 480000 the range runs from 0 to 384000: the
			// two seconds before zero are dropped, and 8 of the 10 seconds remain at 48000 Hz.
			start = std::max<int64_t> (vo, 0);
			end = vo + len;
			break;
		case 2:
			start = export_range.start ();
			end = export_range.end_sample ();
			// Moves both ends of the selection to frame boundaries. Without a known frame length
			// they stay as selected.
			if (_placement.apv > 0) {
				start = frame_aligned (start, _placement.apv);
				end = frame_aligned (end, _placement.apv);
			}
			break;
		default:
			start = _session->ranges ().current_start_sample ();
			end = _session->ranges ().current_end_sample ();
			break;
		}
		// Nothing lies after the zero point, for example when the whole video is placed before it.
		// The session range takes over.
		if (end < 1) {
			start = _session->ranges ().current_start_sample ();
			end = _session->ranges ().current_end_sample ();
		}
	}

	// The video occupies vo to vo + vd. With 48000 and 480000 that is 48000 to 528000; a range
	// from 600000 on is refused, while partial overlap is accepted and filled up by the lead times
	// in encode_pass.
	if (start >= end || end < vo || start > vo + vd) {
		Kiln::warning << _ ("Export Video: export-range does not include video.") << endmsg;
		close_with_cancel ();
		return;
	}

	tsp->set_range (start, end);
	tsp->set_name ("mysession");
	tsp->set_range_id ("session");

	boost::shared_ptr<SORREL::Route> master = _session->routes ().master_out ();
	if (!master || !master->output ()) {
		Kiln::warning << _ ("Export Video: No Master Out Ports to Connect for Audio Export") << endmsg;
		close_with_cancel ();
		return;
	}
	boost::shared_ptr<SORREL::IO> out = master->output ();
	// One export channel for each audio port of the master, so a stereo master yields a
	// two-channel file. The shared pointer takes over the channel allocated here.
	for (uint32_t n = 0; n < out->n_ports ().n_audio (); ++n) {
		SORREL::PortExportChannel* channel = new SORREL::PortExportChannel ();
		channel->add_port (out->audio (n));
		ccp->register_channel (SORREL::ExportChannelPtr (channel));
	}

	fnp->set_timespan (tsp);
	fnp->set_label ("vtl");
	fnp->include_label = true;
	// Asked for once the timespan and label are set, since the name is made from them. The path is
	// kept in a member because encode_pass reads the file as its audio input and finished deletes
	// it.
	_insnd = fnp->get_path (fmp);
	fmp->set_soundcloud_upload (false);

	handler->reset ();
	handler->add_export_config (tsp, ccp, fmp, fnp, SORREL::BroadcastInfoPtr ());
	status = SORREL::get_export_status (*_session);
	if (handler->do_export () != 0) {
		status->finish (SORREL::ExportStatus::TRS_UI);
		g_unlink (_insnd.c_str ());
		close_with_cancel ();
		return;
	}

	audio_progress_connection = Glib::signal_timeout ().connect (
		sigc::mem_fun (*this, &ExportVideoDialog::audio_progress_display), 100);
	_previous_progress = 0;
	// A nested event loop: the render proceeds on its own while this loop keeps the window
	// painted, lets the progress timer fire and makes the Abort button work. The non-blocking
	// iteration and the 10 ms sleep make sure that the end of the render is noticed even when no
	// events arrive.
	while (status->running ()) {
		if (_aborted) {
			status->abort (false);
		}
		if (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration (false);
		} else {
			g_usleep (10000);
		}
	}
	handler->wait ();
	// The timer callback returns true and would go on forever, competing with update_progress for
	// the same bar during the encoding.
	audio_progress_connection.disconnect ();
	bool const audio_failed = status->aborted () || status->has_errors ();
	status->finish (SORREL::ExportStatus::TRS_UI);
	if (audio_failed) {
		g_unlink (_insnd.c_str ());
		close_with_cancel ();
		return;
	}
	pbar.set_text (_ ("Encoding Video..."));
	encode_pass (1);
}

// Builds the ffmpeg options from the widgets and starts one run. In a two-pass export it is called
// twice with a fresh transcoder each time; the settings page is hidden meanwhile, so both passes
// see the same choices. Options sit in a map, so a later assignment to a key replaces the earlier
// one, and the order of the blocks below matters.
void
ExportVideoDialog::encode_pass (int pass)
{
	string outfn = outfn_path_entry.get_text ();
	string const invid = invid_path_entry.get_text ();
	transcoder.reset (new TranscodeFfmpeg (invid));
	if (!transcoder->tools_found () || !transcoder->probe_succeeded ()) {
		if (transcoder->tools_found ()) {
			Kiln::warning << _ ("Export Video: Video input file cannot be read.") << endmsg;
		}
		g_unlink (_insnd.c_str ());
		close_with_cancel ();
		return;
	}

	TranscodeFfmpeg::FFSettings ffs;
	string const vcodec = video_codec_combo.get_active_text ();
	string const acodec = audio_codec_combo.get_active_text ();
	string const vbitrate = video_bitrate_combo.get_active_text ();
	string const abitrate = audio_bitrate_combo.get_active_text ();
	string const preset = preset_combo.get_active_text ();

	if (fps_checkbox.get_active ()) {
		ffs["-r"] = fps_combo.get_active_text ();
		transcoder->set_frame_rate (g_ascii_strtod (fps_combo.get_active_text ().c_str (), nullptr));
	}
	if (scale_checkbox.get_active ()) {
		ffs["-s"] = string_compose ("%1x%2", width_spinner.get_value (), height_spinner.get_value ());
	}
	// The default entries are recognized by their translated text, which must therefore be the
	// same message as in the constructor. Leaving the option out lets ffmpeg choose by the output
	// file's format.
	if (vcodec != _ ("(default for format)")) {
		ffs["-vcodec"] = vcodec;
	}
	if (acodec != _ ("(default for format)")) {
		ffs["-acodec"] = acodec;
	}
	// Passes a quality setting in place of a bitrate, so -b:v is left out here.
	if (vbitrate == _ ("(retain)")) {
		ffs["-qscale"] = "0";
	} else if (vbitrate != _ ("(default)")) {
		ffs["-b:v"] = vbitrate;
	}
	if (abitrate != _ ("(default)")) {
		ffs["-b:a"] = abitrate;
	}
	// ffmpeg wants this for encoders it classes as experimental, which its own aac encoder was in
	// older releases.
	if (acodec == "aac") {
		ffs["-strict"] = "-2";
	}
	// The combo shows friendlier names than ffmpeg's encoders have, so the value stored above is
	// replaced by the real encoder name.
	if (vcodec == "h264") {
		ffs["-vcodec"] = "libx264";
	} else if (vcodec == "vpx (webm)") {
		ffs["-vcodec"] = "libvpx";
		ffs["-g"] = "120";
		ffs["-qmin"] = "11";
		ffs["-qmax"] = "51";
	}
	if (optimizations_checkbox.get_active ()) {
		if (vcodec == "mpeg2video") {
			ffs["-mbd"] = "rd";
			ffs["-trellis"] = "2";
			ffs["-cmp"] = "2";
			ffs["-subcmp"] = "2";
		} else if (vcodec == "mpeg4") {
			ffs["-mbd"] = "rd";
			ffs["-flags"] = "+mv4+aic";
			ffs["-trellis"] = "2";
			ffs["-cmp"] = "2";
			ffs["-subcmp"] = "2";
			ffs["-g"] = "300";
		}
	}
	if (bframes_checkbox.get_active () && (vcodec == "mpeg2video" || vcodec == "mpeg4")) {
		ffs["-bf"] = "2";
	}
	// -target brings its own codecs, bitrates and size, so all that was collected so far is
	// discarded. Whatever has to hold for a DVD as well, such as the aspect ratio, deinterlacing,
	// pass and duration, must be set after this point.
	if (preset == "dvd-PAL") {
		ffs.clear ();
		ffs["-target"] = "pal-dvd";
		ffs["-aspect"] = "4:3";
	} else if (preset == "dvd-NTSC") {
		ffs.clear ();
		ffs["-target"] = "ntsc-dvd";
		ffs["-aspect"] = "4:3";
	}
	// Comes after the DVD block so that an explicit choice of 16:9 replaces the 4:3 set there.
	if (aspect_checkbox.get_active ()) {
		ffs["-aspect"] = aspect_combo.get_active_text ();
	}
	if (deinterlace_checkbox.get_active ()) {
		/* ffmpeg reads "-deinterlace" as a flag; "-y" fills the value place */
		ffs["-deinterlace"] = "-y";
	}

	bool map = true;
	// Both passes must use the same log name, as the second reads what the first has written.
	// finished builds this name again to delete the logs.
	string const passlog = Glib::build_filename (Glib::path_get_dirname (outfn), "ffmpeg2pass");
	// The first of two passes only gathers statistics, so audio is dropped and the picture goes to
	// /dev/null. That name has no extension from which to derive a format, so -f gives one
	// explicitly. A single-pass run is also pass 1 but takes neither branch.
	if (pass == 1 && _twopass) {
		pbar.set_text (_ ("Encoding Video.. Pass 1/2"));
		ffs["-pass"] = "1";
		ffs["-an"] = "-y";
		ffs["-passlogfile"] = passlog;
		string const ext = VideoUtils::get_file_extension (invid);
		ffs["-f"] = ext.empty () ? "mov" : ext;
		outfn = "/dev/null";
		map = false;
	} else if (pass == 2) {
		pbar.set_text (_ ("Encoding Video.. Pass 2/2"));
		ffs["-pass"] = "2";
		ffs["-passlogfile"] = passlog;
	}

	// A double, unlike in launch_export, so that the divisions below give fractions of a second.
	double const rate = _session->nominal_sample_rate ();
	int64_t const vo = _placement.offset;
	int64_t vd = _placement.duration;
	/* a probe without a frame rate leaves the video's length unknown */
	if (vd <= 0 && transcoder->frame_rate () > 0) {
		vd = (int64_t) ((double) (rate * transcoder->duration_frames ()) / transcoder->frame_rate ());
	}
	double duration_s;
	int64_t range_start = 0, range_end = 0;
	switch (insnd_combo.get_active_row_number ()) {
	case 0:
		range_start = _session->ranges ().current_start_sample ();
		range_end = _session->ranges ().current_end_sample ();
		duration_s = (range_end - range_start) / rate;
		break;
	case 2:
		range_start = export_range.start ();
		range_end = export_range.end_sample ();
		duration_s = export_range.length () / rate;
		break;
	default:
		// A video that starts before zero loses that part: with vd 480000 and vo -96000 at 48000
		// Hz, 8 seconds are left, the same span the audio was rendered for.
		duration_s = (vo < 0 ? (vd + vo) : vd) / rate;
		break;
	}
	ffs["-t"] = number_text (duration_s);
	// A duration of 30 seconds at 25 frames per second makes 750 frames.
	transcoder->set_duration_frames ((int64_t) (duration_s * transcoder->frame_rate ()));

	// Lines the video up with the rendered range. For a video from 10 s to 25 s in a range from 0
	// to 30 s, lead-in is 10 and lead-out 5. If the range starts at 12 s instead, there is no
	// lead-in and the offset is -2, as the video is already two seconds along.
	int const row = insnd_combo.get_active_row_number ();
	if (row == 0 || row == 2) {
		double lead_in = 0, lead_out = 0;
		if (range_start < vo) {
			lead_in = (vo - range_start) / rate;
		} else {
			transcoder->set_av_offset ((vo - range_start) / rate);
		}
		if (range_end > vo + vd) {
			lead_out = (range_end - (vo + vd)) / rate;
		}
		transcoder->set_lead_times (lead_in, lead_out);
	} else if (vo < 0) {
		transcoder->set_av_offset (vo / rate);
	}

	TranscodeFfmpeg::FFSettings meta = transcoder->default_meta_data ();
	if (meta_checkbox.get_active ()) {
		SORREL::SessionMetadata::Metadata ()->av_export_tag (meta);
	}
	if (debug_checkbox.get_active ()) {
		transcoder->set_debug_output (true);
	}
	// Connected before encode starts, so that no notice is missed. Both are delivered through the
	// GUI's event loop, where widgets may be touched, and the invalidator ends them with the
	// dialog.
	transcoder->ProgressChanged.connect (
		*this, invalidator (*this), [this] (int64_t a, int64_t b) { update_progress (a, b); },
		Guikit::UI::instance ());
	transcoder->RunEnded.connect (
		*this, invalidator (*this), [this] () { finished (); }, Guikit::UI::instance ());

	// While this is set finished returns at once, so a run that fails during encode is reported
	// and closed only here and not a second time from the signal.
	_starting = true;
	bool const ok = transcoder->encode (outfn, _insnd, invid, ffs, meta, map);
	_starting = false;
	if (!ok) {
		Guikit::UI::instance ()->popup_error (_ ("Transcoding failed."));
		close_with_cancel ();
	}
}

// Handles the end of an ffmpeg run: clean up after an abort, go on to the second pass, or complete
// the export. The abort check comes first, because a cancelled first pass must not lead on to a
// second.
void
ExportVideoDialog::finished ()
{
	/* the notice of a pass that could not start: encode_pass answers */
	if (_starting) {
		return;
	}
	if (_aborted) {
		g_unlink (outfn_path_entry.get_text ().c_str ());
		g_unlink (_insnd.c_str ());
		close_with_cancel ();
	} else if (_twopass && _firstpass) {
		// Cleared now so that the next notice takes the final branch, and so that update_progress
		// moves on to the second pass's part of the bar.
		_firstpass = false;
		transcoder.reset ();
		/* the second pass probes its input, whose end comes through the event
		   loop that is delivering this notice: start it once that is done */
		Glib::signal_idle ().connect_once (
			sigc::bind (sigc::mem_fun (*this, &ExportVideoDialog::encode_pass), 2));
	} else {
		if (twopass_checkbox.get_active ()) {
			string const passlog = Glib::build_filename (
				Glib::path_get_dirname (outfn_path_entry.get_text ()), "ffmpeg2pass");
			/* ffmpeg writes its pass log under the name given with the
			 * stream's number and ".log" added, x264 a second file beside */
			for (char const* suffix : { "", "-0.log", "-0.log.mbtree" }) {
				g_unlink ((passlog + suffix).c_str ());
			}
		}
		g_unlink (_insnd.c_str ());
		transcoder.reset ();
		response (Gtk::RESPONSE_ACCEPT);
	}
}

// Maps one pass's position c of a onto the part of the bar left after the audio stage. When the
// total is unknown or exceeded the bar just pulses.
void
ExportVideoDialog::update_progress (int64_t c, int64_t a)
{
	if (a == 0 || c > a) {
		pbar.set_pulse_step (.1);
		pbar.pulse ();
		return;
	}
	double const x = (double) c / (double) a;
	double f;
	// Each stage gets an equal share: rendering, normalizing if chosen, and each pass. Two passes
	// without normalization make thirds, so halfway through the first pass is 1/3 + 1/6 = 0.5;
	// with normalization they make quarters, and halfway through the second is 0.875.
	if (!_normalize) {
		f = !_twopass ? .5 + x / 2 : (_firstpass ? 1. / 3 + x / 3 : 2. / 3 + x / 3);
	} else {
		f = !_twopass ? 2. / 3 + x / 3 : (_firstpass ? .5 + x / 4 : .75 + x / 4);
	}
	pbar.set_fraction (f);
}

// Timer callback for the audio stage. Its shares must agree with those in update_progress, so that
// the bar carries on where the audio left off.
bool
ExportVideoDialog::audio_progress_display ()
{
	float const shares = (_twopass ? 2 : 1) + (_normalize ? 2 : 1);
	// Stays -1 when the engine is in neither of the two known stages, and the bar then pulses
	// instead of showing a fraction.
	float progress = -1;
	switch (status->active_job.load ()) {
	case SORREL::ExportStatus::Normalizing:
		pbar.set_text (_ ("Normalizing audio"));
		// Normalizing follows the export's share. With two passes it covers 1/4 to 1/2, otherwise
		// 1/3 to 2/3, which is where the encoding starts in update_progress. A cycle count of zero
		// is treated as no progress to avoid dividing by it.
		progress = (_twopass ? .25f : 1.f / 3) +
			   (status->total_normalize_cycles
				    ? (float) status->current_normalize_cycle / status->total_normalize_cycles
				    : 0.f) /
				   (_twopass ? 4.f : 3.f);
		break;
	case SORREL::ExportStatus::Exporting:
		pbar.set_text (_ ("Exporting audio"));
		progress = status->total_samples_current_timespan
				   ? ((float) status->processed_samples_current_timespan /
				      status->total_samples_current_timespan) /
					     shares
				   : 0.f;
		break;
	default:
		pbar.set_text (_ ("Exporting audio"));
		break;
	}
	if (progress < _previous_progress) {
		/* a step back: hiding and showing keeps the bar from animating backwards */
		pbar.hide ();
		pbar.show ();
	}
	_previous_progress = progress;
	if (progress >= 0) {
		pbar.set_fraction (progress);
	} else {
		pbar.set_pulse_step (.1);
		pbar.pulse ();
	}
	// True keeps the timer running; launch_export disconnects it.
	return true;
}

// Only requests the abort. During the audio stage there is no transcoder, and the loop in
// launch_export picks up the flag. During encoding the run is cancelled, and finished sees the
// flag when that run's end is announced, then deletes the files and closes.
void
ExportVideoDialog::abort_clicked ()
{
	_aborted = true;
	if (transcoder) {
		transcoder->cancel ();
	}
}
