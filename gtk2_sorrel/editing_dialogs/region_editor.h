/* RegionEditor: the properties window of one region: its name, position,
 * end, length, sync point (relative and absolute), file start and
 * sources. Renaming applies at once; every edit of a time is one undo
 * step of the session through the editor. The window follows the region
 * wherever it is changed from, and holds it while it exists. A close
 * only hides it. GUI thread only. */
#pragma once

#include <boost/shared_ptr.hpp>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/listviewtext.h>
#include <gtkmm/table.h>
#include <gtkmm/togglebutton.h>

#include "kiln/property_basics.h"
#include "kiln/scoped_connections.h"

#include "config/sorrel_dialog.h"
#include "transport/audio_clock.h"

namespace SORREL {
class Region;
class Session;
} // namespace SORREL

class ClockGroup;

class RegionEditor : public SorrelDialog
{
public:
	RegionEditor (SORREL::Session*, boost::shared_ptr<SORREL::Region>);
	virtual ~RegionEditor ();

	/* for the tests and the derived editors */
	Gtk::Entry& name_entry () { return _name_entry; }
	Gtk::ToggleButton& audition_button () { return _audition_button; }
	AudioClock& position_clock () { return _position_clock; }
	AudioClock& end_clock () { return _end_clock; }
	AudioClock& length_clock () { return _length_clock; }
	AudioClock& sync_offset_relative_clock () { return _sync_offset_relative_clock; }
	AudioClock& sync_offset_absolute_clock () { return _sync_offset_absolute_clock; }
	AudioClock& start_clock () { return _start_clock; }
	Gtk::Label& sources_label () { return _sources_label; }
	Gtk::ListViewText& sources () { return _sources; }

	void position_clock_changed ();
	void end_clock_changed ();
	void length_clock_changed ();
	void sync_offset_relative_clock_changed ();
	void sync_offset_absolute_clock_changed ();
	void audition_button_toggled ();

protected:
	bool on_delete_event (GdkEventAny*) override;
	virtual void region_changed (Kiln::PropertyChange const&);

	Gtk::Table _table;
	int _table_row;
	boost::shared_ptr<SORREL::Region> _region;

private:
	Gtk::Label _name_label;
	Gtk::Entry _name_entry;
	Gtk::ToggleButton _audition_button;
	Gtk::Label _position_label;
	Gtk::Label _end_label;
	Gtk::Label _length_label;
	Gtk::Label _sync_relative_label;
	Gtk::Label _sync_absolute_label;
	Gtk::Label _start_label;
	ClockGroup* _clock_group;
	AudioClock _position_clock;
	AudioClock _end_clock;
	AudioClock _length_clock;
	AudioClock _sync_offset_relative_clock;
	AudioClock _sync_offset_absolute_clock;
	AudioClock _start_clock;
	Kiln::ScopedConnection _state_connection;
	Kiln::ScopedConnection _audition_connection;
	Gtk::Label _sources_label;
	Gtk::ListViewText _sources;

	void bounds_changed (Kiln::PropertyChange const&);
	void name_changed ();
	void audition_state_changed (bool);
	void name_entry_changed ();
	void set_clock_mode_from_primary ();
	void connect_editor_events ();
	void handle_response (int);
	/* one undo step of the region's change */
	template <class F>
	void region_command (char const* name, F const&);
	Kiln::PropertyChange all_bounds () const;
};
