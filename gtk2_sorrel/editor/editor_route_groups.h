/* EditorRouteGroups: the side panel's page "Track & Bus Groups": one row
 * per route group of the session with its tab colour, name, whether it is
 * shown and enabled, and what its members share. A click on a cell
 * changes the group; the name is edited in place; the buttons below add a
 * group and remove the selected one; a right click opens the group menu
 * of the editor's group tabs. The rows follow the session's groups.
 * GUI thread only.
 */
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/colorselection.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include "kiln/property_basics.h"
#include "kiln/scoped_connections.h"
#include "sorrel/session_handle.h"

#include "editor/editor_component.h"

namespace SORREL {
class RouteGroup;
}

class EditorRouteGroups : public EditorComponent, public SORREL::SessionHandlePtr, public sigc::trackable
{
public:
	explicit EditorRouteGroups (Editor*);
	~EditorRouteGroups ();

	Gtk::Widget& widget () { return _page_box; }

	void set_session (SORREL::Session*) override;
	void clear ();
	void run_new_group_dialog ();
	void remove_selected ();

	struct Columns : public Gtk::TreeModel::ColumnRecord {
		Columns ()
		{
			add (tab_color);
			add (group_name);
			add (visible);
			add (shares_gain);
			add (relative_gain);
			add (shares_mute);
			add (shares_solo);
			add (shares_recenable);
			add (shares_monitoring);
			add (shares_selection);
			add (shares_route_active);
			add (enabled);
			add (route_group);
		}
		Gtk::TreeModelColumn<Gdk::Color> tab_color;
		Gtk::TreeModelColumn<std::string> group_name;
		Gtk::TreeModelColumn<bool> visible;
		Gtk::TreeModelColumn<bool> shares_gain;
		Gtk::TreeModelColumn<bool> relative_gain;
		Gtk::TreeModelColumn<bool> shares_mute;
		Gtk::TreeModelColumn<bool> shares_solo;
		Gtk::TreeModelColumn<bool> shares_recenable;
		Gtk::TreeModelColumn<bool> shares_monitoring;
		Gtk::TreeModelColumn<bool> shares_selection;
		Gtk::TreeModelColumn<bool> shares_route_active;
		Gtk::TreeModelColumn<bool> enabled;
		Gtk::TreeModelColumn<SORREL::RouteGroup*> route_group;
	};

	/* for tests */
	Columns const& columns () const { return _columns; }
	Glib::RefPtr<Gtk::ListStore> model () const { return _model; }
	Gtk::TreeView& display () { return _view; }
	Gtk::Button& add_button () { return _add_button; }
	Gtk::Button& remove_button () { return _remove_button; }

	/* a click on a row's cell of view column `col`, as the mouse gives it */
	bool click_cell (Gtk::TreeModel::Path const&, int col);
	void name_edit (std::string const& path, std::string const& new_text);

private:
	void add (SORREL::RouteGroup*);
	void groups_changed ();
	void property_changed (SORREL::RouteGroup*);
	void fill_row (Gtk::TreeModel::Row const&, SORREL::RouteGroup*, bool pick_color);
	void row_change (Gtk::TreeModel::Path const&, Gtk::TreeModel::iterator const&);
	void row_deleted (Gtk::TreeModel::Path const&);
	bool button_press_event (GdkEventButton*);

	Columns _columns;
	Glib::RefPtr<Gtk::ListStore> _model;
	Gtk::TreeView _view;
	Gtk::ScrolledWindow _scroller;
	Gtk::VBox _page_box;
	Gtk::HBox _button_box;
	Gtk::Button _add_button;
	Gtk::Button _remove_button;
	Gtk::ColorSelectionDialog _color_dialog;

	Kiln::ScopedConnectionList _group_connections;
	bool _in_property_update;
	bool _in_rebuild;
};
