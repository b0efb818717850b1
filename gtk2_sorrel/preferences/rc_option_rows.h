/* The preferences window's own rows: a bit set of table columns as check
 * buttons, the waveform clip level and plug-in scan time-out sliders, the
 * list of control-surface protocols and the video server settings.
 *
 * GUI thread only. */
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/treeview.h>

#include "sorrel/config_types.h"

#include "preferences/option.h"
#include "preferences/option_editor.h"

namespace SORREL {
class RCConfiguration;
struct ControlProtocolInfo;
} // namespace SORREL

/* The denormal modes the processor can switch, in value order; a stored
 * mode it cannot is set back to none, and with nothing but none to offer
 * the combo is greyed out. */
void add_denormal_models (ComboOption<SORREL::DenormalModel>&, SORREL::RCConfiguration&, bool flush_to_zero,
			  bool denormals_are_zero);

/* bit i of the value shows column i + 1; bits above the n columns are
 * carried through untouched */
class ColumVisibilityOption : public Option
{
public:
	ColumVisibilityOption (std::string const& id, std::string const& name, unsigned int n,
			       boost::function<uint32_t ()> get, boost::function<bool (uint32_t)> set);

	void set_state_from_config ();
	void add_to_page (OptionEditorPage*);
	Gtk::Widget& tip_widget () { return _vbox; }

	Gtk::CheckButton* button (unsigned int column) { return _buttons.at (column); }

private:
	void column_toggled (unsigned int column);

	Gtk::VBox _vbox;
	OptionEditorHeading _heading;
	boost::function<uint32_t ()> _get;
	boost::function<bool (uint32_t)> _set;
	std::vector<Gtk::CheckButton*> _buttons;
};

/* how many undo steps the engine keeps and saves; each row reads as a
 * sentence: the check button, the number, "commands" */
class UndoOptions : public OptionEditorComponent
{
public:
	UndoOptions (SORREL::RCConfiguration*);

	void parameter_changed (std::string const&);
	void set_state_from_config ();
	void add_to_page (OptionEditorPage*);
	Gtk::Widget& tip_widget () { return _limit_button; }

	Gtk::CheckButton& limit_button () { return _limit_button; }
	Gtk::SpinButton& limit_spin () { return _limit_spin; }
	Gtk::CheckButton& save_button () { return _save_button; }
	Gtk::SpinButton& save_spin () { return _save_spin; }

private:
	void limit_undo_toggled ();
	void limit_undo_changed ();
	void save_undo_toggled ();
	void save_undo_changed ();

	SORREL::RCConfiguration* _rc;
	Gtk::Adjustment _limit_adj;
	Gtk::Adjustment _save_adj;
	Gtk::CheckButton _limit_button;
	Gtk::SpinButton _limit_spin;
	Gtk::CheckButton _save_button;
	Gtk::SpinButton _save_spin;
	/* while a value is shown, the widgets' handlers store nothing */
	bool _showing;
};

/* seconds of disk buffering: a preset by session size, or the two
 * sliders, movable only with the custom preset */
class BufferingOptions : public OptionEditorComponent
{
public:
	BufferingOptions (SORREL::RCConfiguration*);

	void parameter_changed (std::string const&);
	void set_state_from_config ();
	void add_to_page (OptionEditorPage*);
	Gtk::Widget& tip_widget () { return _combo; }

	Gtk::ComboBoxText& combo () { return _combo; }
	HSliderOption& playback () { return _playback; }
	HSliderOption& capture () { return _capture; }

private:
	void preset_changed ();

	SORREL::RCConfiguration* _rc;
	Gtk::Label _label;
	HSliderOption _playback;
	HSliderOption _capture;
	Gtk::ComboBoxText _combo;
};

/* the metronome's sounds: the built-in ones or two files, the emphasis
 * on a bar's first beat, and the click's gain */
class ClickOptions : public OptionEditorMiniPage
{
public:
	ClickOptions (SORREL::RCConfiguration*);
	~ClickOptions ();

	void parameter_changed (std::string const&);
	void set_state_from_config ();

	Gtk::CheckButton& use_default () { return _use_default; }
	Gtk::CheckButton& use_emphasis () { return _use_emphasis; }
	Gtk::Entry& click_entry () { return _click_path; }
	Gtk::Entry& emphasis_entry () { return _emphasis_path; }
	Gtk::Button& click_browse () { return _click_browse; }
	Gtk::Button& emphasis_browse () { return _emphasis_browse; }
	FaderOption& gain () { return *_gain; }

private:
	void use_emphasis_on_click_toggled ();
	void use_default_click_toggled ();
	void click_browse_clicked ();
	void click_emphasis_browse_clicked ();
	void click_changed ();
	void click_emphasis_changed ();
	/* the chooser's file, or nothing when it was not accepted */
	bool choose (std::string const& title, std::string& path);

	SORREL::RCConfiguration* _rc;
	Gtk::CheckButton _use_default;
	Gtk::CheckButton _use_emphasis;
	Gtk::Entry _click_path;
	Gtk::Entry _emphasis_path;
	Gtk::Button _click_browse;
	Gtk::Button _emphasis_browse;
	FaderOption* _gain;
};

/* the modifier keys and mouse buttons of the editor's mouse operations,
 * written to the keyboard objects at once, and the key-binding set */
class KeyboardOptions : public OptionEditorMiniPage
{
public:
	/* the roles, in the order of their rows */
	enum Role {
		EditRole,
		DeleteRole,
		InsertNoteRole,
		CopyRole,
		ConstraintRole,
		PushPointsRole,
		TrimContentsRole,
		TrimAnchoredRole,
		NoteSizeRelativeRole,
		SnapRole,
		SnapDeltaRole,
		TrimOverlapRole,
		FineAdjustRole,
		NRoles
	};
	enum Button { EditButton, DeleteButton, InsertNoteButton, NButtons };

	KeyboardOptions ();
	~KeyboardOptions ();

	void parameter_changed (std::string const&) {}
	void set_state_from_config ();
	void add_to_page (OptionEditorPage*);

	void reset_to_defaults ();

	Gtk::ComboBoxText& layout () { return _layout; }
	Gtk::ComboBoxText& modifier (Role r) { return _modifiers[r]; }
	Gtk::SpinButton& button (Button b) { return *_spins[b]; }
	Gtk::Button& reset_button () { return *_reset->button (); }

	/* the names offered, with their GDK masks, in order */
	struct Modifier {
		char const* name;
		unsigned int mask;
	};
	static Modifier const modifiers[];

private:
	void bindings_changed ();
	void modifier_chosen (Role);
	void button_changed (Button);

	Gtk::ComboBoxText _layout;
	Gtk::ComboBoxText _modifiers[NRoles];
	/* owned by their spin buttons, which the table holds */
	Gtk::Adjustment* _adjustments[NButtons];
	Gtk::SpinButton* _spins[NButtons];
	OptionEditorHeading* _reset_heading;
	RcActionButton* _reset;
};

/* the MIDI ports of the devices and other programs, inputs and outputs
 * apart: their kinds of data, which inputs follow the MIDI track
 * selection, their names. Written to the engine at once; shown as the
 * engine announces them, while the page is shown. */
class MidiPortOptions : public OptionEditorMiniPage, public sigc::trackable
{
public:
	MidiPortOptions ();

	void parameter_changed (std::string const&) {}
	void set_state_from_config () {}

	void refill ();

	struct MidiPortColumns : public Gtk::TreeModelColumnRecord {
		MidiPortColumns ()
		{
			add (pretty_name);
			add (music_data);
			add (control_data);
			add (selection);
			add (name);
			add (short_name);
		}
		Gtk::TreeModelColumn<std::string> pretty_name;
		Gtk::TreeModelColumn<bool> music_data;
		Gtk::TreeModelColumn<bool> control_data;
		Gtk::TreeModelColumn<bool> selection;
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> short_name;
	};
	MidiPortColumns const& columns () const { return _columns; }
	Gtk::TreeView& inputs () { return _inputs; }
	Gtk::TreeView& outputs () { return _outputs; }

	void pretty_name_edit (std::string const& path, std::string const& text, Gtk::TreeView*);
	void midi_music_column_toggled (std::string const& path, Gtk::TreeView*);
	void midi_control_column_toggled (std::string const& path, Gtk::TreeView*);
	void midi_selection_column_toggled (std::string const& path, Gtk::TreeView*);

private:
	void setup_midi_port_view (Gtk::TreeView&, bool for_input);
	bool refill_midi_ports (bool for_input, Gtk::TreeView&);
	void on_map ();
	void on_unmap ();
	void toggle_flag (std::string const& path, Gtk::TreeView*, Gtk::TreeModelColumn<bool> const&, int flag);

	Kiln::ScopedConnectionList _engine_connections;
	MidiPortColumns _columns;
	Gtk::TreeView _inputs;
	Gtk::TreeView _outputs;
};

/* the level above which waveforms show as clipped; the waveform views
 * take every stored level at once */
class ClipLevelOptions : public HSliderOption
{
public:
	ClipLevelOptions ();

	void parameter_changed (std::string const&);
	void set_state_from_config ();
	void changed ();

private:
	bool _reading;
};

/* how long a plug-in scan waits for one library, in tenths of a second;
 * 0 waits for ever */
class VstTimeOutSliderOption : public HSliderOption
{
public:
	VstTimeOutSliderOption (SORREL::RCConfiguration*);
};

/* the engine's control-surface protocols: each row starts or stops its
 * protocol through the engine's manager and follows the manager's status
 * announcements; a running protocol's own settings editor opens in a
 * window of its own */
class ControlSurfacesOptions : public OptionEditorMiniPage, public sigc::trackable
{
public:
	ControlSurfacesOptions ();

	void parameter_changed (std::string const&) {}
	void set_state_from_config ();

	Gtk::TreeView& view () { return _view; }
	Gtk::Button& edit_button () { return *_edit_button; }

	void view_changed (Gtk::TreeModel::Path const&, Gtk::TreeModel::iterator const&);
	void selection_changed ();
	void edit_btn_clicked ();
	bool edit_clicked (GdkEventButton*);
	void protocol_status_changed (SORREL::ControlProtocolInfo*);
	/* the message that a surface ticked here cannot listen (null while
	 * none is shown) */
	Gtk::MessageDialog* listen_message () const { return _listen_message.get (); }

private:
	struct ControlSurfacesModelColumns : public Gtk::TreeModelColumnRecord {
		ControlSurfacesModelColumns ()
		{
			add (name);
			add (enabled);
			add (protocol_info);
		}
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<bool> enabled;
		Gtk::TreeModelColumn<SORREL::ControlProtocolInfo*> protocol_info;
	};

	void set_edit_sensitivity ();
	void show_settings (SORREL::ControlProtocolInfo*);
	/* a surface ticked here that listens on a port of its own: whether it
	 * could, once it tried; when not, a message says so where the user
	 * looks, naming the port and offering the settings */
	void watch_listening (SORREL::ControlProtocolInfo*);
	void check_listening (SORREL::ControlProtocolInfo*);

	ControlSurfacesModelColumns _model;
	Glib::RefPtr<Gtk::ListStore> _store;
	Gtk::TreeView _view;
	Kiln::ScopedConnection _protocol_status_connection;
	/* above zero while a row shows what the engine announced: that
	 * change is not sent back */
	int32_t _ignore_view_change;
	Gtk::Button* _edit_button;
	/* the protocols ticked on here and not yet announced running */
	std::set<SORREL::ControlProtocolInfo*> _ticked;
	Kiln::ScopedConnectionList _listen_connections;
	std::unique_ptr<Gtk::MessageDialog> _listen_message;
};

/* the video server's address and folder, its dialogs and the video monitor */
class VideoTimelineOptions : public OptionEditorMiniPage
{
public:
	VideoTimelineOptions (SORREL::RCConfiguration*);

	void parameter_changed (std::string const&);
	void set_state_from_config ();

	Gtk::Entry& server_url () { return _url; }
	Gtk::Entry& server_docroot () { return _docroot; }
	Gtk::Entry& monitor_path () { return _monitor; }
	Gtk::CheckButton& export_info () { return _export_info; }
	Gtk::CheckButton& server_dialog () { return _server_dialog; }
	Gtk::CheckButton& advanced_setup () { return _advanced; }

	/* what the browse dialog does with a chosen file; false when it is
	 * neither an executable nor a bundle holding one */
	bool choose_monitor (std::string const& path);

private:
	void show_video_export_info_toggled ();
	void show_video_server_dialog_toggled ();
	void video_advanced_setup_toggled ();
	void server_url_changed ();
	void server_docroot_changed ();
	void custom_pellum_path_changed ();
	void pellum_browse_clicked ();

	SORREL::RCConfiguration* _rc;
	Gtk::Entry _url;
	Gtk::Entry _docroot;
	Gtk::Entry _monitor;
	Gtk::CheckButton _export_info;
	Gtk::CheckButton _server_dialog;
	Gtk::CheckButton _advanced;
	Gtk::Button _browse;
};
