/* The sound-file browser and the import options window over it.
 *
 * SoundFileBox: what a chosen file is (channels, rate against the
 * session's, format, length, timestamp, a MIDI file's tracks and tempo),
 * its tags (kept in the engine's tag library) and its audition through
 * the session's auditioner, with a seek bar that follows the audition
 * and seeks it when let go, and the auto-play switch.
 * SoundFileBrowser: a file chooser and a search of the tag library, on two
 * pages, with that pane and an Import button.
 * SoundFileOmega: the browser with the import options (mode, position,
 * channel mapping, conversion quality, copy), handing the chosen files to
 * the editor's import.
 * GUI thread only. */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechooserwidget.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/notebook.h>
#include <gtkmm/scale.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/table.h>
#include <gtkmm/textview.h>
#include <gtkmm/treeview.h>
#include <sigc++/connection.h>

#include "kiln/scoped_connections.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/session_handle.h"

#include "config/editing.h"
#include "config/sorrel_window.h"
#include "session_dialogs/instrument_selector.h"
#include "sorrel/types.h"
#include "transport/audio_clock.h"

class GainMeter;

class SoundFileBox : public Gtk::VBox, public SORREL::SessionHandlePtr, public Kiln::ScopedConnectionList
{
public:
	/* the flag is the browser's and changes nothing */
	explicit SoundFileBox (bool persistent = false);
	~SoundFileBox ();

	void set_session (SORREL::Session*) override;
	/* shows what the file is and its tags; false when it is neither a
	 * MIDI file nor an audio file the engine can read (or the path is
	 * empty) */
	bool setup_labels (std::string const& path);
	void audition ();
	/* audition() once, as an idle handler */
	bool audition_oneshot ();
	void stop_audition ();
	bool autoplay () const;
	void update_autoplay ();
	void set_resample_quality (SORREL::SrcQuality q) { resample_quality = q; }
	void set_audition_position (Editing::ImportPosition p) { audition_position = p; }

	/* saves the tag text shown for the file shown */
	void tags_changed ();

	Gtk::Label& title () { return title_label; }
	Gtk::Label& format () { return format_value; }
	Gtk::Label& channels () { return channels_value; }
	Gtk::Label& rate () { return rate_value; }
	Gtk::Label& rate_title () { return rate_caption; }
	Gtk::Label& tempo () { return tempo_value; }
	AudioClock& length () { return length_clock; }
	AudioClock& timestamp () { return timestamp_clock; }
	Gtk::TextView& tags () { return tags_view; }
	Gtk::Button& play_button () { return play_button_; }
	Gtk::Button& stop_button () { return stop_button_; }
	Gtk::CheckButton& autoplay_button () { return autoplay_check; }
	Gtk::HScale& seek () { return seek_bar; }

private:
	bool setup_midi_labels ();
	void audition_active (bool);
	void audition_progress (SORREL::samplecnt_t pos, SORREL::samplecnt_t len);
	bool seek_button_press (GdkEventButton*);
	bool seek_button_release (GdkEventButton*);
	void autoplay_toggled ();
	void ui_parameter_changed (std::string);
	bool tags_entry_left (GdkEventFocus*);
	void save_tags (std::vector<std::string> const&);

	std::string current_path;
	SORREL::SoundFileInfo file_info;
	Gtk::Table info_table;
	Gtk::Label length_caption;
	Gtk::Label format_caption;
	Gtk::Label channels_caption;
	Gtk::Label rate_caption;
	Gtk::Label timestamp_caption;
	Gtk::Label tempo_caption;
	Gtk::Label channels_value;
	Gtk::Label rate_value;
	Gtk::Label tempo_value;
	Gtk::Label format_value;
	AudioClock length_clock;
	AudioClock timestamp_clock;
	Gtk::Frame info_frame;
	Gtk::Label title_label;
	Gtk::TextView tags_view;
	Gtk::VBox main_box;
	Gtk::HBox button_row;
	Gtk::Button play_button_;
	Gtk::Button stop_button_;
	Gtk::CheckButton autoplay_check;
	Gtk::HScale seek_bar;
	Kiln::ScopedConnectionList auditioner_connections;
	bool seeking = false;
	SORREL::SrcQuality resample_quality = (SORREL::SrcQuality) 0;
	Editing::ImportPosition audition_position = Editing::ImportAtTimestamp;
	/* the shown file is a MIDI file the engine could read */
	bool midi_readable = false;
};

class SoundFileBrowser : public SorrelWindow
{
public:
	/* the flag goes on to the information pane */
	SoundFileBrowser (std::string const& title, SORREL::Session*, bool persistent);
	~SoundFileBrowser ();

	void set_session (SORREL::Session*) override;
	/* modal until answered: the answer given, or Close (-7) when the
	 * window is hidden, destroyed or loses its session first */
	int run ();
	/* an answer: it ends a running run with it */
	virtual void do_something (int response);
	Gtk::HButtonBox& button_box () { return _button_box; }
	Gtk::FileChooserWidget& chooser () { return _chooser; }
	SoundFileBox& preview () { return _preview; }
	Gtk::Button& import_button () { return *_import_button; }
	Gtk::Notebook& notebook () { return _notebook; }
	Gtk::Entry& found_entry () { return _found_entry; }
	Gtk::Button& found_search_button () { return _found_search_btn; }
	Gtk::TreeView& found_list_view () { return _found_list_view; }
	/* On the file page: the files chosen in the list, or else the regular
	 * file whose name is typed in the chooser's location entry. On the
	 * tag page: the selected found paths, in list order. */
	std::vector<std::string> get_paths () const;
	/* asked before a choice on the tag page is taken; false when nothing
	 * can be imported now */
	virtual bool reset_options () { return true; }

	/* The audition meter: a fader and meter on the session's auditioner
	 * at the window's right edge, there exactly while a session is set,
	 * refreshed on the super-rapid timer while the window is mapped. */
	void add_gain_meter ();
	void remove_gain_meter ();
	void start_metering ();
	void stop_metering ();
	void meter ();
	GainMeter* gain_meter () const { return _gain_meter.get (); }
	Gtk::VBox& meter_packer () { return _meter_packer; }
	sigc::connection metering_connection () const { return _metering_connection; }

	/* the chooser's file under the cursor: shown, and played when
	 * auto-play is on */
	void update_preview ();

	/* the tag page's handlers */
	void found_search_clicked ();
	void found_list_view_selected ();
	void found_list_view_activated (Gtk::TreeModel::Path const&, Gtk::TreeViewColumn*);

protected:
	void on_show () override;
	void on_hide () override;
	void session_going_away () override;
	bool on_key_release_event (GdkEventKey*) override;
	bool on_key_press_event (GdkEventKey*) override;
	/* Return in the location entry on a folder's name: the list shows it */
	bool enter_typed_folder ();

	struct FoundTagColumns : public Gtk::TreeModel::ColumnRecord {
		FoundTagColumns () { add (pathname); }
		Gtk::TreeModelColumn<std::string> pathname;
	};

	FoundTagColumns _found_columns;
	Glib::RefPtr<Gtk::ListStore> _found_list;
	Gtk::FileChooserWidget _chooser;
	SoundFileBox _preview;
	Gtk::Entry _found_entry;
	Gtk::Button _found_search_btn;
	Gtk::TreeView _found_list_view;
	Gtk::Notebook _notebook;
	Gtk::VBox _found_page;
	Gtk::HBox _found_row;
	Gtk::ScrolledWindow _found_scroller;
	Gtk::VBox _vpacker;
	Gtk::HBox _chooser_and_preview;
	Gtk::HButtonBox _button_box;
	Gtk::Button* _import_button;
	/* the chosen files changed: the pane shows the first */
	virtual void selection_changed ();

private:
	bool _done = false;
	int _status = 0;
	/* set by the destructor, so that a run in progress stops at once */
	bool* _run_destroyed = nullptr;
	/* the file the pane shows, and whether it could */
	bool _preview_shown = false;
	std::string _preview_path;
	std::string _previewed_path;
	bool _preview_ok = false;
	/* where the last browser closed was: the next opens there */
	static std::string persistent_folder;
	std::unique_ptr<GainMeter> _gain_meter;
	Gtk::VBox _meter_packer;
	sigc::connection _metering_connection;
};

/* the browser as a chooser of one file, with no import; the session may
 * be none */
class SoundFileChooser : public SoundFileBrowser
{
public:
	SoundFileChooser (std::string const& title, SORREL::Session*);

	/* the chosen file when it is there, else empty */
	std::string get_filename ();
	Gtk::Button& ok_button () { return *_ok; }

protected:
	/* stops the meter and any audition */
	void on_hide () override;

private:
	Gtk::Button* _ok;
};

class SoundFileOmega : public SoundFileBrowser
{
public:
	SoundFileOmega (std::string const& title, SORREL::Session*, uint32_t selected_audio_tracks,
			uint32_t selected_midi_tracks, bool persistent, Editing::ImportMode mode_hint);

	void set_mode (Editing::ImportMode);
	Editing::ImportMode get_mode () const;
	Editing::ImportPosition get_position () const;
	Editing::ImportDisposition get_channel_disposition () const;
	SORREL::SrcQuality get_src_quality () const;
	SORREL::MidiTrackNameSource get_midi_track_name_source () const;
	/* the track counts of the editor's selection now */
	void reset (uint32_t selected_audio_tracks, uint32_t selected_midi_tracks);
	/* works the offered choices out from the chosen files; false when
	 * nothing can be imported now */
	bool reset_options () override;

	/* what the chosen files are: true when one of them is neither an audio
	 * file nor a MIDI file that can be read */
	bool check_info (std::vector<std::string> const& paths, bool& same_length, bool& src_needed, bool& multichannel,
			 bool& must_copy);
	/* whether a file can be hard-linked into the session's sound folder */
	static bool check_link_status (SORREL::Session const*, std::vector<std::string> const& paths);

	Gtk::ComboBoxText& mode_combo () { return _mode_combo; }
	Gtk::ComboBoxText& where_combo () { return _where_combo; }
	Gtk::ComboBoxText& mapping_combo () { return _mapping_combo; }
	Gtk::ComboBoxText& src_combo () { return _src_combo; }
	Gtk::ComboBoxText& track_name_combo () { return _track_name_combo; }
	Gtk::CheckButton& copy_button () { return _copy_to_session; }
	Gtk::CheckButton& tempo_map_button () { return _tempo_map_button; }
	InstrumentSelector& instrument_combo () { return _instrument_combo; }
	bool get_use_smf_tempo_map () const { return _tempo_map_button.get_active (); }

	void do_something (int response) override;

protected:
	void on_show () override;
	void selection_changed () override;

private:
	void reset_options_noret ();
	/* the chosen instrument is the one MIDI files are auditioned with */
	void instrument_combo_changed ();
	bool bad_file_message ();
	/* replaces a combo's entries, keeping its choice when still offered
	 * (else the first) */
	void refill (Gtk::ComboBoxText&, std::vector<std::string> const&);

	Gtk::Table _options;
	Gtk::ComboBoxText _mode_combo;
	Gtk::ComboBoxText _where_combo;
	Gtk::ComboBoxText _mapping_combo;
	Gtk::ComboBoxText _src_combo;
	Gtk::ComboBoxText _track_name_combo;
	Gtk::CheckButton _copy_to_session;
	Gtk::CheckButton _tempo_map_button;
	InstrumentSelector _instrument_combo;
	Gtk::VBox _copy_box;
	std::map<std::string, Editing::ImportDisposition> _disposition_by_text;
	uint32_t _selected_audio_tracks = 0;
	uint32_t _selected_midi_tracks = 0;
	bool _import_in_progress = false;
	bool _reset_after_import = false;
	/* set while this window changes its own choices */
	bool _resetting = false;
	/* the unusable-file message is waiting or shown */
	bool _bad_file_told = false;
	std::vector<std::string> _bad_choice_told;
};

/* the mode's text as the import window offers it */
std::string importmode2string (Editing::ImportMode);
