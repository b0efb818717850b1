#include "config/sorrel_dialog.h"

#include "guikit/bindings.h"
#include "guikit/keyboard.h"
#include "sorrel/gui_support.h"

#include "config/application_hooks.h"
#include "config/sorrel_window.h"
#include "config/window_manager.h"

SorrelDialog::SorrelDialog (std::string title, bool modal, bool use_separator)
	: Gtk::Dialog (title, modal, use_separator)
	, _ui_sensitive (true)
	, _splash_pushed (false)
{
	init ();
	set_position (Gtk::WIN_POS_MOUSE);
}

SorrelDialog::SorrelDialog (Gtk::Window& parent, std::string title, bool modal, bool use_separator)
	: Gtk::Dialog (title, parent, modal, use_separator)
	, _ui_sensitive (true)
	, _splash_pushed (false)
{
	init ();
	set_position (Gtk::WIN_POS_CENTER_ON_PARENT);
}

SorrelDialog::~SorrelDialog ()
{
	pop_splash ();
	Guikit::Keyboard::focus_out_window (0, this);
	WM::Manager::instance ().remove (proxy.get ());
	/* the proxy must not destroy the dialog that is being destroyed */
	proxy->release_window ();
	proxy.reset ();
}

void
SorrelDialog::init ()
{
	set_up_dialog_window (*this);
	ApplicationHooks::CloseAllDialogs.connect (sigc::mem_fun (*this, &SorrelDialog::close_self));

	proxy.reset (new WM::ProxyTemporary (get_title (), this));
	WM::Manager::instance ().register_window (proxy.get ());
}

void
SorrelDialog::on_show ()
{
	Gtk::Dialog::on_show ();
	if (ApplicationHooks::splash () && ApplicationHooks::splash ()->pop_back_for_dialog (*this)) {
		_splash_pushed = true;
	}
	_ui_sensitive = true;
}

void
SorrelDialog::pop_splash ()
{
	if (_splash_pushed) {
		if (ApplicationHooks::splash ()) {
			ApplicationHooks::splash ()->pop_front ();
		}
		_splash_pushed = false;
	}
}

void
SorrelDialog::on_response (int id)
{
	pop_splash ();
	hide ();
	SORREL::GUIIdle (); /* EMIT SIGNAL */
	Gtk::Dialog::on_response (id);
}

void
SorrelDialog::close_self ()
{
	hide ();
	/* not through on_response: no derived response handler runs */
	Gtk::Dialog::on_response (Gtk::RESPONSE_CANCEL);
}

bool
SorrelDialog::on_delete_event (GdkEventAny*)
{
	hide ();
	return false;
}

bool
SorrelDialog::on_focus_in_event (GdkEventFocus* ev)
{
	Guikit::Keyboard::focus_in_window (ev, this);
	return Gtk::Dialog::on_focus_in_event (ev);
}

bool
SorrelDialog::on_focus_out_event (GdkEventFocus* ev)
{
	if (!get_modal ()) {
		Guikit::Keyboard::focus_out_window (ev, this);
	}
	return Gtk::Dialog::on_focus_out_event (ev);
}

bool
SorrelDialog::on_key_press_event (GdkEventKey* ev)
{
	if (Gtk::Dialog::on_key_press_event (ev)) {
		return true;
	}
	/* only that key: a dialog's other keys, unused, must not reach the
	 * editor's commands behind it */
	if (get_modal ()) {
		return false;
	}
	Guikit::Bindings* global = Guikit::Bindings::get_bindings ("Global");
	Guikit::KeyboardKey const k (ev->state, ev->keyval);
	return global && global->action_for (k) == "Main/close-current-dialog" && global->activate (k);
}

void
SorrelDialog::on_unmap ()
{
	Guikit::Keyboard::leave_window (0, this);
	Gtk::Dialog::on_unmap ();
}
