/* LocationEditRow: one location of the session in a row of widgets: its
 * name, start and end clocks and flags, written straight into the engine's
 * location and shown again whenever it changes.
 *
 * LocationUI: every location of a session in such rows: the loop and
 * punch ranges, the markers, the ranges, and the buttons that add one.
 *
 * LocationUIWindow: the tool window that holds a LocationUI, built on
 * first use by the "locations" window proxy.
 *
 * GUI thread only; the locations are the engine's and are not owned.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/table.h>

#include "controls/pane.h"
#include "controls/sorrel_button.h"
#include "kiln/signals.h"
#include "sorrel/session_handle.h"

#include "config/sorrel_window.h"
#include "transport/audio_clock.h"

class ClockGroup;
class XMLNode;

namespace SORREL {
class Location;
}

class LocationEditRow : public Gtk::HBox, public SORREL::SessionHandlePtr
{
public:
	explicit LocationEditRow (SORREL::Session* s = nullptr, SORREL::Location* l = nullptr);
	~LocationEditRow () override;

	void set_session (SORREL::Session*) override;
	void set_location (SORREL::Location*);
	SORREL::Location* location () const { return _location; }
	void focus_name () { _name_entry.grab_focus (); }
	/* the row's clocks follow the group's mode, and leave it with the row */
	void set_clock_group (ClockGroup&);
	void leave_clock_group ();

	Gtk::Entry& name_entry () { return _name_entry; }
	Gtk::Label& name_label () { return _name_label; }
	Gtk::Label& date_label () { return _date_label; }
	AudioClock& start_clock () { return *_start_clock; }
	AudioClock& end_clock () { return *_end_clock; }
	AudioClock& length_clock () { return *_length_clock; }
	SorrelWidgets::SorrelButton& start_from_playhead_button () { return _start_from_playhead_button; }
	SorrelWidgets::SorrelButton& end_from_playhead_button () { return _end_from_playhead_button; }
	SorrelWidgets::SorrelButton& start_locate_button () { return _start_locate_button; }
	SorrelWidgets::SorrelButton& end_locate_button () { return _end_locate_button; }
	Gtk::CheckButton& cd_button () { return _cd_button; }
	Gtk::CheckButton& hide_button () { return _hide_button; }
	Gtk::CheckButton& lock_button () { return _lock_button; }
	Gtk::CheckButton& glue_button () { return _glue_button; }
	Gtk::Button& remove_button () { return _remove_button; }
	Gtk::Widget& cd_details () { return _cd_details_box; }
	Gtk::Entry& isrc_entry () { return _isrc_entry; }
	Gtk::Entry& performer_entry () { return _performer_entry; }
	Gtk::Entry& composer_entry () { return _composer_entry; }
	Gtk::CheckButton& scms_button () { return _scms_button; }
	Gtk::CheckButton& preemph_button () { return _preemph_button; }

	sigc::signal<void, SORREL::Location*> removal_requested;
	/* the CD details line left the row */
	sigc::signal<void> relayout_requested;

private:
	enum LocationPart { StartPart = 0, EndPart = 1, LengthPart = 2 };

	SORREL::Location* _location = nullptr;
	Gtk::Table _row_table;
	Gtk::Entry _name_entry;
	Gtk::Label _name_label;
	Gtk::Label _date_label;
	Gtk::HBox _start_box;
	std::unique_ptr<AudioClock> _start_clock;
	SorrelWidgets::SorrelButton _start_from_playhead_button;
	SorrelWidgets::SorrelButton _start_locate_button;
	Gtk::HBox _end_box;
	std::unique_ptr<AudioClock> _end_clock;
	SorrelWidgets::SorrelButton _end_from_playhead_button;
	SorrelWidgets::SorrelButton _end_locate_button;
	std::unique_ptr<AudioClock> _length_clock;
	Gtk::CheckButton _cd_button;
	Gtk::CheckButton _hide_button;
	Gtk::CheckButton _lock_button;
	Gtk::CheckButton _glue_button;
	Gtk::Button _remove_button;
	Gtk::HBox _cd_details_box;
	Gtk::Entry _isrc_entry;
	Gtk::Label _isrc_label;
	Gtk::Label _performer_label;
	Gtk::Entry _performer_entry;
	Gtk::Label _composer_label;
	Gtk::Entry _composer_entry;
	Gtk::CheckButton _scms_button;
	Gtk::Label _scms_label;
	Gtk::CheckButton _preemph_button;
	Gtk::Label _preemph_label;
	Kiln::ScopedConnectionList _connections;
	sigc::connection _name_connection;
	ClockGroup* _clock_group = nullptr;
	/* above 0 while the row writes into its own widgets */
	int _update_depth = 0;

	bool cd_allowed () const;
	void set_clock_editable_status ();
	void show_cd_track_details ();
	void cd_info_entry_changed (Gtk::Entry&, char const* key);
	void cd_info_toggled (Gtk::CheckButton&, char const* key);
	void name_entry_changed ();
	void clock_changed (LocationPart);
	void to_playhead_button_pressed (LocationPart);
	void locate_button_pressed (LocationPart);
	bool locate_to_clock (GdkEventButton*, AudioClock*);
	void set_part (LocationPart, SORREL::samplepos_t);
	void cd_toggled ();
	void hide_toggled ();
	void lock_toggled ();
	void glue_toggled ();

	void name_changed ();
	void start_changed ();
	void end_changed ();
	void location_changed ();
	void flags_changed ();
	void lock_changed ();
	void position_lock_style_changed ();
};

class LocationUI : public Gtk::HBox, public SORREL::SessionHandlePtr
{
public:
	/* state_node_name: the node of the list's saved clock mode, one per
	 * place the list is shown */
	explicit LocationUI (std::string const& state_node_name);
	~LocationUI () override;

	void set_session (SORREL::Session*) override;
	void session_going_away () override;

	void refresh_location_list ();
	void add_new_location ();
	void add_new_range ();

	LocationEditRow* row_of (SORREL::Location*);
	LocationEditRow& loop_row () { return _loop_row; }
	LocationEditRow& punch_row () { return _punch_row; }

	/* a node named as given at construction, with the clocks' mode */
	XMLNode& get_state () const;
	int set_state (XMLNode const&);
	/* the saved mode, the session's, or the primary clock's */
	AudioClock::Mode clock_mode_from_session_instant_xml ();
	AudioClock::Mode current_clock_mode () const;

private:
	SORREL::Location* _pending_marker = nullptr;
	LocationEditRow _loop_row;
	LocationEditRow _punch_row;
	Gtk::VBox _fixed_rows_box;
	SorrelWidgets::VPane _pane;
	Gtk::VBox _marker_frame_box;
	Gtk::VBox _range_frame_box;
	Gtk::VBox _marker_rows;
	Gtk::VBox _range_rows;
	Gtk::ScrolledWindow _marker_scroller;
	Gtk::ScrolledWindow _range_scroller;
	Gtk::Button _add_marker_button;
	Gtk::Button _add_range_button;
	Kiln::ScopedConnectionList _list_connections;
	std::unique_ptr<ClockGroup> _clock_group;
	AudioClock::Mode _clock_mode = AudioClock::Samples;
	bool _clock_mode_known = false;
	std::string _state_node_name;

	void clear_rows ();
	LocationEditRow* add_row (SORREL::Location*);
	void location_added (SORREL::Location*);
	void location_removed (SORREL::Location*);
	void location_remove_requested (SORREL::Location*);
	bool do_location_remove (SORREL::Location*);
	void locations_command (std::string const& name, std::function<void ()> change);
};

class LocationUIWindow : public SorrelWindow
{
public:
	LocationUIWindow ();

	void set_session (SORREL::Session*) override;
	void session_going_away () override;

	LocationUI& locations () { return _locations; }

protected:
	void on_map () override;

private:
	LocationUI _locations;
};
