/* EditorSnapshots: the side panel's page "Snapshots": the state files of
 * the session's folder with the time each was last written. A click on a
 * row loads that snapshot; a right click offers to remove or rename one
 * (neither the current snapshot nor the one named like the session).
 * GUI thread only.
 */
#pragma once

#include <string>

#include <gtkmm/liststore.h>
#include <gtkmm/menu.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include "sorrel/session_handle.h"

#include "editor/editor_component.h"

class EditorSnapshots : public EditorComponent, public SORREL::SessionHandlePtr
{
public:
	explicit EditorSnapshots (Editor*);

	Gtk::Widget& widget () { return _scrolled_window; }

	void set_session (SORREL::Session*) override;
	void redisplay ();

	struct Columns : public Gtk::TreeModel::ColumnRecord {
		Columns ()
		{
			add (shown_name);
			add (state_name);
			add (date_text);
		}
		Gtk::TreeModelColumn<std::string> shown_name;
		Gtk::TreeModelColumn<std::string> state_name;
		Gtk::TreeModelColumn<std::string> date_text;
	};

	/* for tests */
	Columns const& columns () const { return _columns; }
	Glib::RefPtr<Gtk::ListStore> model () const { return _store; }
	Gtk::TreeView& display () { return _view; }
	Gtk::Menu& row_menu () { return _row_menu; }

	void popup_context_menu (int button, int time, std::string snapshot_name);
	void remove (std::string snapshot_name);
	void rename (std::string snapshot_name);

private:
	void selection_changed ();
	bool button_press (GdkEventButton*);

	Gtk::ScrolledWindow _scrolled_window;
	Columns _columns;
	Glib::RefPtr<Gtk::ListStore> _store;
	Gtk::TreeView _view;
	Gtk::Menu _row_menu;
};
