/* The sound-file browser and the import options window over it.
 *
 * SoundFileBox: what a chosen file is (channels, rate, length, format)
 * and its audition through the session's auditioner, with a position bar
 * that follows the audition and seeks it when moved.
 * SoundFileBrowser: a file chooser with that pane and an Import button.
 * SoundFileOmega: the browser with the import options (mode, position,
 * channel mapping, conversion quality, copy), handing the chosen files to
 * the editor's import.
 * GUI thread only. */
#pragma once

#include <map>
#include <string>
#include <vector>

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/filechooserwidget.h>
#include <gtkmm/label.h>
#include <gtkmm/scale.h>
#include <gtkmm/table.h>

#include "config/editing.h"
#include "config/sorrel_dialog.h"
#include "session_dialogs/instrument_selector.h"
#include "sorrel/types.h"

class SoundFileBox : public Gtk::VBox, public SORREL::SessionHandlePtr
{
public:
	SoundFileBox ();
	~SoundFileBox ();

	void set_session (SORREL::Session*) override;
	/* shows what the file is; false (and why, in the pane) when it is
	 * neither an audio file nor a MIDI file */
	bool setup_labels (std::string const& path);
	void audition ();
	void stop_audition ();

	Gtk::Label& summary () { return _summary; }
	Gtk::Button& play_button () { return _play; }
	Gtk::Adjustment& position () { return _position; }

private:
	bool poll ();
	void seek ();

	std::string _path;
	bool _is_midi = false;
	Gtk::Label _name;
	Gtk::Label _summary;
	Gtk::Button _play;
	Gtk::Button _stop;
	Gtk::Adjustment _position;
	Gtk::HScale _seek_bar;
	bool _updating = false;
	sigc::connection _poll;
};

class SoundFileBrowser : public SorrelDialog
{
public:
	SoundFileBrowser (std::string const& title, SORREL::Session*);
	~SoundFileBrowser ();

	void set_session (SORREL::Session*) override;
	Gtk::FileChooserWidget& chooser () { return _chooser; }
	SoundFileBox& preview () { return _preview; }
	Gtk::Button& import_button () { return *_import_button; }
	/* the files chosen in the list, or else the regular file whose name
	 * is typed in the chooser's location entry */
	std::vector<std::string> chosen_files () const;

protected:
	virtual void do_something () {}
	void on_hide () override;
	bool on_key_release_event (GdkEventKey*) override;
	bool on_key_press_event (GdkEventKey*) override;

	Gtk::FileChooserWidget _chooser;
	SoundFileBox _preview;
	Gtk::HBox _chooser_and_preview;
	Gtk::Button* _import_button;
	/* the chosen files changed: the pane shows the first */
	virtual void selection_changed ();

private:
	void on_response (int) override;
	/* where the last browser closed was: the next opens there */
	static std::string persistent_folder;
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
	bool reset_options ();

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

	void do_something () override;

protected:
	void on_show () override;
	void selection_changed () override;

private:
	void reset_options_noret ();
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
