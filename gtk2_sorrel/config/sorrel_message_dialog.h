/* SorrelMessageDialog: the program's message box. It only keeps the
 * splash out of its way while it is shown or run; show, hide and run hide
 * the toolkit's (not virtual), so the splash handling happens only through
 * this type.
 *
 * GUI thread only; run() nests a main loop.
 */
#pragma once

#include <gtkmm/messagedialog.h>

class SorrelMessageDialog : public Gtk::MessageDialog
{
public:
	SorrelMessageDialog (const Glib::ustring& message, bool use_markup = false,
			     Gtk::MessageType type = Gtk::MESSAGE_INFO, Gtk::ButtonsType buttons = Gtk::BUTTONS_OK,
			     bool modal = false);
	SorrelMessageDialog (Gtk::Window& parent, const Glib::ustring& message, bool use_markup = false,
			     Gtk::MessageType type = Gtk::MESSAGE_INFO, Gtk::ButtonsType buttons = Gtk::BUTTONS_OK,
			     bool modal = false);
	~SorrelMessageDialog ();

	void show ();
	void hide ();
	int run ();

	void push_splash ();
	void pop_splash ();

	bool splash_pushed () const { return _splash_pushed; }

private:
	bool _splash_pushed;
};
