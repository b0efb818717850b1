#include "config/sorrel_message_dialog.h"

#include "config/application_hooks.h"

SorrelMessageDialog::SorrelMessageDialog (const Glib::ustring& message, bool use_markup, Gtk::MessageType type,
					  Gtk::ButtonsType buttons, bool modal)
	: Gtk::MessageDialog (message, use_markup, type, buttons, modal)
	, _splash_pushed (false)
{
	set_position (Gtk::WIN_POS_MOUSE);
}

SorrelMessageDialog::SorrelMessageDialog (Gtk::Window& parent, const Glib::ustring& message, bool use_markup,
					  Gtk::MessageType type, Gtk::ButtonsType buttons, bool modal)
	: Gtk::MessageDialog (parent, message, use_markup, type, buttons, modal)
	, _splash_pushed (false)
{
	/* at the pointer, not centred on the parent */
	set_position (Gtk::WIN_POS_MOUSE);
}

SorrelMessageDialog::~SorrelMessageDialog ()
{
	pop_splash ();
}

void
SorrelMessageDialog::push_splash ()
{
	if (ApplicationHooks::splash () && ApplicationHooks::splash ()->pop_back_for_dialog (*this)) {
		_splash_pushed = true;
	}
}

void
SorrelMessageDialog::pop_splash ()
{
	if (_splash_pushed) {
		if (ApplicationHooks::splash ()) {
			ApplicationHooks::splash ()->pop_front ();
		}
		_splash_pushed = false;
	}
}

void
SorrelMessageDialog::show ()
{
	push_splash ();
	Gtk::MessageDialog::show ();
}

void
SorrelMessageDialog::hide ()
{
	Gtk::MessageDialog::hide ();
	pop_splash ();
}

int
SorrelMessageDialog::run ()
{
	push_splash ();
	int const r = Gtk::MessageDialog::run ();
	pop_splash ();
	return r;
}
