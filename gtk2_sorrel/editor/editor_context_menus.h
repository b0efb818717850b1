/* EditorContextMenus: the editor's context menus of the lanes (track or
 * bus background, region, time range), of the fades, the control points
 * and the MIDI notes. Each is rebuilt on every popup, so that it shows the
 * state at the click. A component of the editor, which owns it and lends
 * it to its tests; GUI thread only.
 */
#pragma once

#include <functional>
#include <string>

#include <gdk/gdk.h>
#include <gtkmm/menu.h>
#include <sigc++/trackable.h>

#include <boost/shared_ptr.hpp>

#include "config/editing.h"
#include "editor/editor_component.h"

namespace SORREL {
class AudioRegion;
class Track;
} // namespace SORREL

namespace SorrelCanvas {
class Item;
}

class EditorContextMenus : public EditorComponent, public sigc::trackable
{
public:
	explicit EditorContextMenus (Editor*);

	void popup_track_context_menu (int button, int time, ItemType, bool with_selection);
	void popup_xfade_in_context_menu (int button, int time, SorrelCanvas::Item*, ItemType);
	void popup_xfade_out_context_menu (int button, int time, SorrelCanvas::Item*, ItemType);
	void popup_control_point_context_menu (SorrelCanvas::Item*, GdkEvent*);
	void popup_note_context_menu (SorrelCanvas::Item*, GdkEvent*);

	Gtk::Menu& note_context_menu () { return _note_context_menu; }
	Gtk::Menu& track_context_menu () { return _track_context_menu; }
	Gtk::Menu& track_region_context_menu () { return _track_region_context_menu; }
	Gtk::Menu& track_selection_context_menu () { return _track_selection_context_menu; }
	Gtk::Menu& xfade_in_context_menu () { return _xfade_in_context_menu; }
	Gtk::Menu& xfade_out_context_menu () { return _xfade_out_context_menu; }
	Gtk::Menu& control_point_context_menu () { return _control_point_context_menu; }

private:
	Gtk::Menu* build_track_context_menu ();
	Gtk::Menu* build_track_bus_context_menu ();
	Gtk::Menu* build_track_region_context_menu ();
	Gtk::Menu* build_track_selection_context_menu ();
	void add_dstream_context_items (Gtk::Menu_Helpers::MenuList&);
	void add_bus_context_items (Gtk::Menu_Helpers::MenuList&);
	void add_lane_context_items (Gtk::Menu_Helpers::MenuList&, bool track);
	void fade_edit (std::string const& name, std::function<void (SORREL::AudioRegion&)> const&);
	void add_selection_context_items (Gtk::Menu_Helpers::MenuList&);
	void add_region_context_items (Gtk::Menu_Helpers::MenuList&, boost::shared_ptr<SORREL::Track>);
	void fill_xfade_menu (Gtk::Menu_Helpers::MenuList&, bool start);

	Gtk::Menu _track_context_menu;
	Gtk::Menu _track_region_context_menu;
	Gtk::Menu _track_selection_context_menu;
	Gtk::Menu _xfade_in_context_menu;
	Gtk::Menu _xfade_out_context_menu;
	Gtk::Menu _control_point_context_menu;
	Gtk::Menu _note_context_menu;
	Gtk::MenuItem* _region_name_item = nullptr;
};
