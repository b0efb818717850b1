/*
 * Lends the keyboard to a side list while the pointer is over it and hands the focus back
 * afterwards. Entering the list claims the keys, gaining the focus records the window's focus
 * widget, and leaving or losing the focus returns to that widget. The cell editor pointers stay in
 * the owning list and are reached through their addresses, so each event sees the current edit.
 */
#include "editor/side_list_focus.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/window.h>

#include "guikit/keyboard.h"

SideListFocus::SideListFocus (Gtk::ScrolledWindow& scroller, Gtk::TreeView& view,
			      std::vector<Gtk::CellEditable**> edit_cells, int edit_column,
			      std::function<bool (GdkEventKey*)> own_keys)
	: _scroller (scroller)
	, _view (view)
	, _edit_cells (std::move (edit_cells))
	, _edit_column (edit_column)
	, _own_keys (std::move (own_keys))
{
	// The false puts a handler ahead of the widget's default one, so returning true keeps the
	// event from it; focus-out alone runs after the default.
	_scroller.signal_key_press_event ().connect (sigc::mem_fun (*this, &SideListFocus::key_press), false);
	_scroller.signal_focus_in_event ().connect (sigc::mem_fun (*this, &SideListFocus::focus_in), false);
	_scroller.signal_focus_out_event ().connect (sigc::mem_fun (*this, &SideListFocus::focus_out));
	_view.signal_enter_notify_event ().connect (sigc::mem_fun (*this, &SideListFocus::enter_notify), false);
	_view.signal_leave_notify_event ().connect (sigc::mem_fun (*this, &SideListFocus::leave_notify), false);
}

bool
SideListFocus::editing () const
{
	for (Gtk::CellEditable** c : _edit_cells) {
		if (*c) {
			return true;
		}
	}
	return false;
}

void
SideListFocus::forget_edits ()
{
	for (Gtk::CellEditable** c : _edit_cells) {
		*c = nullptr;
	}
}

void
SideListFocus::give_focus_back ()
{
	if (_focus_before_list) {
		_focus_before_list->grab_focus ();
		_focus_before_list = nullptr;
	}
}

bool
SideListFocus::key_press (GdkEventKey* ev)
{
	if (_own_keys && _own_keys (ev)) {
		return true;
	}
	if (ev->keyval != GDK_KEY_Tab && ev->keyval != GDK_KEY_ISO_Left_Tab) {
		return false;
	}
	// The open edit is finished before the cursor moves, since set_cursor below opens the next
	// editor.
	for (Gtk::CellEditable** c : _edit_cells) {
		if (*c) {
			(*c)->editing_done ();
			*c = nullptr;
		}
	}
	Gtk::TreeModel::Path p;
	Gtk::TreeViewColumn* col = nullptr;
	_view.get_cursor (p, col);
	Glib::RefPtr<Gtk::TreeModel> model = _view.get_model ();
	int const rows = model ? (int) model->children ().size () : 0;
	// Tab is taken even with no row to go to, so it does not move the focus out of the list.
	if (p.empty () || rows == 0) {
		return true;
	}
	bool const back = Guikit::Keyboard::modifier_state_equals (ev->state, Guikit::Keyboard::TertiaryModifier);
	Gtk::TreeModel::Path next;
	// Wraps at both ends: with 5 rows, back from row 0 gives (0 + 5 - 1) % 5 = 4, and forward from
	// row 4 gives 0.
	next.push_back (back ? (p.back () + rows - 1) % rows : (p.back () + 1) % rows);
	if (Gtk::TreeViewColumn* c = _view.get_column (_edit_column)) {
		_view.set_cursor (next, *c, true);
	}
	return true;
}

bool
SideListFocus::focus_in (GdkEventFocus*)
{
	Gtk::Window* win = dynamic_cast<Gtk::Window*> (_scroller.get_toplevel ());
	_focus_before_list = win ? win->get_focus () : nullptr;
	forget_edits ();
	return true;
}

bool
SideListFocus::focus_out (GdkEventFocus*)
{
	give_focus_back ();
	forget_edits ();
	return false;
}

bool
SideListFocus::enter_notify (GdkEventCrossing*)
{
	if (editing ()) {
		return true;
	}
	/* plain keys (Backspace, Tab) reach the list while the pointer is over it */
	Guikit::Keyboard::magic_widget_grab_focus ();
	return false;
}

bool
SideListFocus::leave_notify (GdkEventCrossing*)
{
	give_focus_back ();
	Guikit::Keyboard::magic_widget_drop_focus ();
	return false;
}
