/* SorrelDialog: the base of the program's dialogs. It keeps the start-up
 * splash out of the dialog's way, reports focus changes to the keyboard
 * object, registers itself with the window registry under its title and
 * hides itself when the application asks every dialog to close. A
 * dialog that is not modal closes on the program's "close current dialog"
 * key, as a tool window does; its other keys stay its own.
 *
 * GUI thread only.
 */
#pragma once

#include <memory>
#include <string>

#include <gtkmm/dialog.h>

#include "sorrel/session_handle.h"

namespace WM {
class ProxyTemporary;
}

class SorrelDialog : public Gtk::Dialog, public SORREL::SessionHandlePtr
{
public:
	SorrelDialog (std::string title, bool modal = false, bool use_separator = false);
	SorrelDialog (Gtk::Window& parent, std::string title, bool modal = false, bool use_separator = false);
	~SorrelDialog ();

	void set_ui_sensitive (bool yn) { _ui_sensitive = yn; }
	bool ui_sensitive () const { return _ui_sensitive; }

	/* the close-all signal's handler */
	void close_self ();
	/* gives the splash back if this dialog pushed it away */
	void pop_splash ();

	bool splash_pushed () const { return _splash_pushed; }

protected:
	void on_show ();
	void on_unmap ();
	bool on_delete_event (GdkEventAny*);
	bool on_focus_in_event (GdkEventFocus*);
	bool on_focus_out_event (GdkEventFocus*);
	bool on_key_press_event (GdkEventKey*);
	void on_response (int);

private:
	bool _ui_sensitive;
	std::unique_ptr<WM::ProxyTemporary> proxy;
	bool _splash_pushed;

	void init ();
};
