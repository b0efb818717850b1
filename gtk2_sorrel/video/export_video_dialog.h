/* ExportVideoDialog: the dialog that exports the session's mix together
 * with a video file: the engine renders the master bus into a temporary
 * WAV, then ffmpeg encodes it with the video, in one or two passes. One
 * instance, built on first use by the "video-export" window proxy and
 * kept; every opening goes through apply_state. The settings travel with
 * the session as its "Videoexport" node.
 *
 * GUI thread only. A run blocks in launch_export while the audio renders
 * (running the GUI loop meanwhile); the ffmpeg passes run in children. */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/table.h>

#include "kiln/scoped_connections.h"

#include "config/sorrel_dialog.h"
#include "lanes/time_selection.h"

class XMLNode;
class TranscodeFfmpeg;

namespace SORREL {
class ExportStatus;
}

class ExportVideoDialog : public SorrelDialog, public Kiln::ScopedConnectionList
{
public:
	/* where the video lies on the timeline: its first frame's sample
	   position, its length in samples and the audio samples per video frame
	   (-1 when no frame rate is known) */
	struct VideoPlacement {
		int64_t offset = 0;
		int64_t duration = 0;
		float apv = -1;
	};

	ExportVideoDialog ();
	~ExportVideoDialog ();

	/* the video timeline's placement; without one (duration 0) the input
	   video counts as lying at 0 for its own length */
	void set_video_placement (VideoPlacement const& p) { _placement = p; }
	VideoPlacement const& video_placement () const { return _placement; }

	void apply_state (TimeSelection& tme, bool range);
	XMLNode& get_state ();
	void set_state (XMLNode const&) {}

	/* the widgets, for the tests */
	Gtk::Entry& output_entry () { return outfn_path_entry; }
	Gtk::Entry& input_entry () { return invid_path_entry; }
	Gtk::ComboBoxText& range_options () { return insnd_combo; }
	Gtk::ComboBoxText& preset_options () { return preset_combo; }
	Gtk::ComboBoxText& video_codec_options () { return video_codec_combo; }
	Gtk::ComboBoxText& audio_codec_options () { return audio_codec_combo; }
	Gtk::ComboBoxText& sample_rate_options () { return audio_samplerate_combo; }
	Gtk::ComboBoxText& fps_options () { return fps_combo; }
	Gtk::CheckButton& scale_box () { return scale_checkbox; }
	Gtk::CheckButton& keep_aspect_box () { return scale_aspect; }
	Gtk::CheckButton& two_pass_box () { return twopass_checkbox; }
	Gtk::CheckButton& normalize_box () { return normalize_checkbox; }
	Gtk::CheckButton& optimizations_box () { return optimizations_checkbox; }
	Gtk::CheckButton& bframes_box () { return bframes_checkbox; }
	Gtk::CheckButton& metadata_box () { return meta_checkbox; }
	Gtk::Label& optimizations_text () { return optimizations_label; }
	Gtk::SpinButton& width_field () { return width_spinner; }
	Gtk::SpinButton& height_field () { return height_spinner; }
	Gtk::Button& export_button () { return transcode_button; }
	Gtk::Button& abort_button () { return abort_button_; }
	Gtk::ProgressBar& progress_bar () { return pbar; }
	std::string const& audio_file () const { return _insnd; }

protected:
	void on_show ();
	void on_response (int);

private:
	void launch_export ();
	void encode_pass (int);
	void change_file_extension (std::string);
	void set_original_file_information ();
	void open_outfn_dialog ();
	void open_invid_dialog ();
	void scale_checkbox_toggled ();
	void preset_combo_changed ();
	void video_codec_combo_changed ();
	void aspect_checkbox_toggled ();
	void fps_checkbox_toggled ();
	void width_value_changed ();
	void height_value_changed ();
	void abort_clicked ();
	void update_progress (int64_t, int64_t);
	void finished ();
	bool audio_progress_display ();
	void set_modified ();
	void close_with_cancel ();
	void remove_rows_widgets (bool show);
	void browse (Gtk::Entry&);

	TimeSelection export_range;
	VideoPlacement _placement;

	bool _aborted = false;
	bool _twopass = false;
	bool _firstpass = false;
	bool _normalize = false;
	bool _starting = false;
	boost::shared_ptr<SORREL::ExportStatus> status;
	sigc::connection audio_progress_connection;
	float _previous_progress = 0;
	std::unique_ptr<TranscodeFfmpeg> transcoder;
	std::string _insnd;
	float _video_source_aspect_ratio = -1;
	bool _suspend_signals = false;
	bool _suspend_dirty = false;

	Gtk::Label outfn_path_label;
	Gtk::Entry outfn_path_entry;
	Gtk::Button outfn_browse_button;
	Gtk::Label invid_path_label;
	Gtk::Entry invid_path_entry;
	Gtk::Button invid_browse_button;
	Gtk::ComboBoxText insnd_combo;
	Gtk::Button transcode_button;
	Gtk::Button* cancel_button = nullptr;
	Gtk::Button abort_button_;

	Gtk::VBox* vbox = nullptr;
	Gtk::VBox* progress_box = nullptr;
	Gtk::ProgressBar pbar;

	Gtk::Table* settings_table = nullptr;
	/* the codec, size, frame-rate and metadata rows a DVD preset fixes */
	std::vector<Gtk::Widget*> dvd_fixed;
	Gtk::ComboBoxText audio_codec_combo;
	Gtk::ComboBoxText video_codec_combo;
	Gtk::ComboBoxText video_bitrate_combo;
	Gtk::ComboBoxText audio_bitrate_combo;
	Gtk::ComboBoxText audio_samplerate_combo;
	Gtk::ComboBoxText preset_combo;

	Gtk::CheckButton scale_checkbox;
	Gtk::CheckButton scale_aspect;
	Gtk::SpinButton width_spinner;
	Gtk::SpinButton height_spinner;
	Gtk::CheckButton aspect_checkbox;
	Gtk::ComboBoxText aspect_combo;
	Gtk::CheckButton normalize_checkbox;
	Gtk::CheckButton twopass_checkbox;
	Gtk::CheckButton optimizations_checkbox;
	Gtk::Label optimizations_label;
	Gtk::CheckButton deinterlace_checkbox;
	Gtk::CheckButton bframes_checkbox;
	Gtk::CheckButton fps_checkbox;
	Gtk::ComboBoxText fps_combo;
	Gtk::CheckButton meta_checkbox;
	Gtk::CheckButton debug_checkbox;
};
