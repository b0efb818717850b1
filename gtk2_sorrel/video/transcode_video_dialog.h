/* TranscodeVideoDialog: imports a local video file: probes it, offers to
 * transcode it into the session (intra-only MJPEG), to reference it where
 * it lies or to take only its sound, and runs ffmpeg for that with its
 * progress shown in the dialog. The caller runs it modally and reads the
 * results only after the accept response.
 *
 * GUI thread only. Construction blocks while ffprobe reads the file. */
#pragma once

#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/spinbutton.h>

#include "kiln/scoped_connections.h"
#include "kiln/signals.h"

#include "config/sorrel_dialog.h"

class TranscodeFfmpeg;

namespace SORREL {
class Session;
}

class TranscodeVideoDialog : public SorrelDialog, public Kiln::ScopedConnectionList
{
public:
	TranscodeVideoDialog (SORREL::Session*, std::string infile);
	virtual ~TranscodeVideoDialog ();

	int import_option () { return video_combo.get_active_row_number (); }
	std::string output_file () { return path_entry.get_text (); }
	std::string audio_file () { return _audio_file; }
	bool ltc_requested () { return ltc_detect.get_active (); }

	/* the widgets, for the tests */
	Gtk::ComboBoxText& video_options () { return video_combo; }
	Gtk::ComboBoxText& scale_options () { return scale_combo; }
	Gtk::ComboBoxText& audio_options () { return audio_combo; }
	Gtk::CheckButton& height_box () { return aspect_checkbox; }
	Gtk::SpinButton& height_field () { return height_spinner; }
	Gtk::CheckButton& bitrate_box () { return bitrate_checkbox; }
	Gtk::SpinButton& bitrate_field () { return bitrate_spinner; }
	Gtk::CheckButton& ltc_box () { return ltc_detect; }
	Gtk::Entry& output_entry () { return path_entry; }
	Gtk::Button& ok_button () { return transcode_button; }
	Gtk::Button& abort_button () { return abort_button_; }
	Gtk::Label& progress_label () { return progress_label_; }
	Gtk::ProgressBar& progress_bar () { return pbar; }
	Gtk::Label& info_text () { return info_label; }
	std::string const& duration_text () const { return duration_str; }

protected:
	void on_show ();
	void on_response (int);

private:
	void open_browse_dialog ();
	void launch_transcode ();
	void launch_audioonly ();
	void launch_extract ();
	void dialog_progress_mode ();
	void finished ();
	void update_progress (int64_t, int64_t);
	void abort_clicked ();
	void scale_combo_changed ();
	void aspect_checkbox_toggled ();
	void video_combo_changed ();
	void audio_combo_changed ();
	void bitrate_checkbox_toggled ();
	void update_bitrate ();
	void connect_runner ();

	bool aborted = false;
	bool pending_audio_extract = false;
	bool transcode_started = false;
	bool starting = false;
	bool running = false;
	std::string _audio_file;
	std::string infn;
	double m_aspect = 4.0 / 3.0;
	int m_width = 0;
	int m_height = 0;

	Kiln::Signal0<void> StartNextStage;
	std::unique_ptr<TranscodeFfmpeg> transcoder;

	Gtk::Label path_label;
	Gtk::Entry path_entry;
	Gtk::Button browse_button;
	Gtk::Button transcode_button;
	Gtk::Button* cancel_button = nullptr;

	Gtk::Button abort_button_;
	Gtk::Label progress_label_;
	Gtk::ProgressBar pbar;
	Gtk::VBox* vbox = nullptr;
	Gtk::VBox* progress_box = nullptr;

	Gtk::ComboBoxText video_combo;
	Gtk::ComboBoxText scale_combo;
	Gtk::CheckButton aspect_checkbox;
	Gtk::SpinButton height_spinner;
	Gtk::ComboBoxText audio_combo;
	Gtk::CheckButton ltc_detect;
	Gtk::CheckButton bitrate_checkbox;
	Gtk::SpinButton bitrate_spinner;
	Gtk::CheckButton debug_checkbox;
	Gtk::Label info_label;
	std::string duration_str;
};
