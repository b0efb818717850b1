/* SideListFocus: what the editor's region and source lists share of the
 * keyboard and the focus. While the pointer is over the list it takes
 * plain keys (the editor's bindings would take them otherwise) and gives
 * the focus back to where it was when the pointer leaves or the list
 * loses it; Tab and Shift+Tab end a cell edit in progress and step to the
 * next or previous row, into the column edited in place; an edit in
 * progress keeps the keys when the pointer comes back.
 *
 * The list keeps the cell editors of its edits in progress (or none);
 * this reads and forgets them at each change of focus. GUI thread only.
 */
#pragma once

#include <functional>
#include <vector>

#include <gdk/gdk.h>
#include <gtkmm/celleditable.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

class SideListFocus : public sigc::trackable
{
public:
	/* own_keys: the list's keys of its own, tried before Tab (true: taken) */
	SideListFocus (Gtk::ScrolledWindow& scroller, Gtk::TreeView& view, std::vector<Gtk::CellEditable**> edit_cells,
		       int edit_column, std::function<bool (GdkEventKey*)> own_keys = nullptr);

private:
	bool key_press (GdkEventKey*);
	bool focus_in (GdkEventFocus*);
	bool focus_out (GdkEventFocus*);
	bool enter_notify (GdkEventCrossing*);
	bool leave_notify (GdkEventCrossing*);
	bool editing () const;
	void forget_edits ();
	void give_focus_back ();

	Gtk::ScrolledWindow& _scroller;
	Gtk::TreeView& _view;
	std::vector<Gtk::CellEditable**> _edit_cells;
	int _edit_column;
	std::function<bool (GdkEventKey*)> _own_keys;
	Gtk::Widget* _focus_before_list = nullptr;
};
