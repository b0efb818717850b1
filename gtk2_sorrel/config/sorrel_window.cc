#include "config/sorrel_window.h"

#include "guikit/keyboard.h"
#include "guikit/utils.h"

#include "config/application_hooks.h"
#include "config/utils.h"
#include "config/window_manager.h"

SorrelWindow::SorrelWindow (std::string title)
	: Gtk::Window (Gtk::WINDOW_TOPLEVEL)
	, VisibilityTracker (*static_cast<Gtk::Window*> (this))
{
	set_title (title);
	init ();
	set_position (Gtk::WIN_POS_MOUSE);
}

SorrelWindow::SorrelWindow (Gtk::Window& parent, std::string title)
	: Gtk::Window (Gtk::WINDOW_TOPLEVEL)
	, VisibilityTracker (*static_cast<Gtk::Window*> (this))
{
	init ();
	set_title (title);
	/* the given parent wins over the registry's */
	set_transient_for (parent);
	set_position (Gtk::WIN_POS_CENTER_ON_PARENT);
}

void
set_up_dialog_window (Gtk::Window& w)
{
	w.set_border_width (10);
	w.add_events (Gdk::FOCUS_CHANGE_MASK);
	w.set_type_hint (Gdk::WINDOW_TYPE_HINT_DIALOG);
	/* placed at the pointer or where it was saved, it still lands whole on the screen */
	Guikit::keep_on_screen (w);
	if (Gtk::Window* parent = WM::Manager::instance ().transient_parent ()) {
		w.set_transient_for (*parent);
	}
}

void
SorrelWindow::init ()
{
	set_up_dialog_window (*this);
	ApplicationHooks::CloseAllDialogs.connect (sigc::mem_fun (*this, &SorrelWindow::hide));
}

bool
SorrelWindow::relay_key (GdkEventKey* ev)
{
	/* the toolkit's key-press handling also for releases: mnemonics and
	 * the focus widget first */
	if (Gtk::Window::on_key_press_event (ev)) {
		return true;
	}
	if (get_modal ()) {
		return false;
	}
	return SORREL_UI_UTILS::relay_key_press (ev, this);
}

bool
SorrelWindow::on_key_press_event (GdkEventKey* ev)
{
	return relay_key (ev);
}

bool
SorrelWindow::on_key_release_event (GdkEventKey* ev)
{
	return relay_key (ev);
}

bool
SorrelWindow::on_delete_event (GdkEventAny*)
{
	return false;
}

bool
SorrelWindow::on_focus_in_event (GdkEventFocus* ev)
{
	Guikit::Keyboard::focus_in_window (ev, this);
	return Gtk::Window::on_focus_in_event (ev);
}

bool
SorrelWindow::on_focus_out_event (GdkEventFocus* ev)
{
	if (!get_modal ()) {
		Guikit::Keyboard::focus_out_window (ev, this);
	}
	return Gtk::Window::on_focus_out_event (ev);
}

void
SorrelWindow::on_unmap ()
{
	Guikit::Keyboard::leave_window (0, this);
	Gtk::Window::on_unmap ();
}
