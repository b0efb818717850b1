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
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "kiln/signals.h"
#include "sorrel/session_handle.h"

#include "config/sorrel_window.h"

class AudioClock;

namespace SORREL {
class Location;
}

class LocationEditRow : public Gtk::HBox, public SORREL::SessionHandlePtr
{
public:
	explicit LocationEditRow (SORREL::Session* s = nullptr, SORREL::Location* l = nullptr);
	~LocationEditRow () override;

	void set_location (SORREL::Location*);
	SORREL::Location* location () const { return _location; }
	void focus_name () { _name_entry.grab_focus (); }

	Gtk::Entry& name_entry () { return _name_entry; }
	AudioClock& start_clock () { return *_start_clock; }
	AudioClock& end_clock () { return *_end_clock; }
	Gtk::CheckButton& lock_button () { return _lock_button; }
	Gtk::CheckButton& glue_button () { return _glue_button; }
	Gtk::Button& remove_button () { return _remove_button; }

	sigc::signal<void, SORREL::Location*> removal_requested;

private:
	SORREL::Location* _location = nullptr;
	Gtk::Entry _name_entry;
	Gtk::Label _name_label;
	std::unique_ptr<AudioClock> _start_clock;
	std::unique_ptr<AudioClock> _end_clock;
	std::unique_ptr<AudioClock> _length_clock;
	Gtk::CheckButton _cd_button;
	Gtk::CheckButton _hide_button;
	Gtk::CheckButton _lock_button;
	Gtk::CheckButton _glue_button;
	Gtk::Button _remove_button;
	Kiln::ScopedConnectionList _connections;
	/* above 0 while the row writes into its own widgets */
	int _update_depth = 0;

	void show_all_fields ();
	void name_entry_changed ();
	void clock_edited (bool start);
	void cd_toggled ();
	void hide_toggled ();
	void lock_toggled ();
	void glue_toggled ();
};

class LocationUI : public Gtk::HBox, public SORREL::SessionHandlePtr
{
public:
	LocationUI ();
	~LocationUI () override;

	void set_session (SORREL::Session*) override;
	void session_going_away () override;

	void refresh_location_list ();
	void add_new_location ();
	void add_new_range ();

	LocationEditRow* row_of (SORREL::Location*);
	LocationEditRow& loop_row () { return _loop_row; }
	LocationEditRow& punch_row () { return _punch_row; }

private:
	SORREL::Location* _pending_marker = nullptr;
	LocationEditRow _loop_row;
	LocationEditRow _punch_row;
	Gtk::VBox _marker_rows;
	Gtk::VBox _range_rows;
	Gtk::ScrolledWindow _marker_scroller;
	Gtk::ScrolledWindow _range_scroller;
	Gtk::Button _add_marker_button;
	Gtk::Button _add_range_button;
	Kiln::ScopedConnectionList _list_connections;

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
