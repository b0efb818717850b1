/* SorrelWindow: the base of the program's tool windows that are not
 * dialogs. Focus and close-all behave as in SorrelDialog; keys the window
 * does not use go on to the application's key dispatch.
 * set_up_dialog_window: what it and SorrelDialog start with.
 *
 * GUI thread only.
 */
#pragma once

#include <string>

#include <gtkmm/window.h>

#include "guikit/activatable.h"
#include "sorrel/session_handle.h"

/* a border, focus events, the dialog hint, kept whole on the screen and
 * over the registry's transient parent */
void set_up_dialog_window (Gtk::Window&);

class SorrelWindow : public Gtk::Window, public SORREL::SessionHandlePtr, public Guikit::VisibilityTracker
{
public:
	SorrelWindow (std::string title);
	SorrelWindow (Gtk::Window& parent, std::string title);

protected:
	void on_unmap ();
	bool on_delete_event (GdkEventAny*);
	bool on_key_press_event (GdkEventKey*);
	bool on_key_release_event (GdkEventKey*);
	bool on_focus_in_event (GdkEventFocus*);
	bool on_focus_out_event (GdkEventFocus*);

private:
	void init ();
	bool relay_key (GdkEventKey*);
};
