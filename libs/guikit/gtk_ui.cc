#include "guikit/gtk_ui.h"

#include <iostream>

#include <glib/gi18n-lib.h>
#include <gtkmm/messagedialog.h>

#include "kiln/receiver.h"

using namespace Guikit;

UI* UI::theGtkUI = 0;

void
Guikit::init (const char* localedir)
{
	if (localedir) {
		bindtextdomain ("guikit", localedir);
		bind_textdomain_codeset ("guikit", "UTF-8");
	}
}

UI::UI (std::string const& application_name, std::string const& thread_name, int* argc, char*** argv)
	: AbstractUI<UIRequest> (thread_name)
	, global_bindings (0)
	, _application_name (application_name)
	, _running (false)
	, _receiver (0)
{
	if (!Gtk::Main::instance ()) {
		_main.reset (new Gtk::Main (argc, argv));
	}
	if (!theGtkUI) {
		theGtkUI = this;
	}
	Glib::set_application_name (application_name);
	/* engine signals connected to us run at once when emitted here */
	attach_to_main_context (Glib::MainContext::get_default ());
	Kiln::EventLoop::set_event_loop_for_thread (this);
}

UI::~UI ()
{
	/* no request may reach a half-destroyed loop */
	stop_request_processing ();
	if (theGtkUI == this) {
		theGtkUI = 0;
	}
}

bool
UI::caller_is_ui_thread ()
{
	return theGtkUI && theGtkUI->caller_is_self ();
}

void
UI::run (Receiver& old_receiver)
{
	_receiver = &old_receiver;
	if (starting () != 0) {
		/* the start failed and said why; nothing to run */
		_receiver = 0;
		return;
	}
	_running = true;
	Gtk::Main::run ();
	_running = false;
	_receiver = 0;
}

void
UI::quit ()
{
	if (Gtk::Main::level () > 0) {
		Gtk::Main::quit ();
	}
}

void
UI::display_message (const char* prefix, gint, Glib::RefPtr<Gtk::TextBuffer::Tag>,
                     Glib::RefPtr<Gtk::TextBuffer::Tag>, const char* msg)
{
	std::cerr << (prefix ? prefix : "") << msg << std::endl;
}

void
UI::popup_error (std::string const& text)
{
	if (!caller_is_ui_thread ()) {
		std::string copy (text);
		call_slot (0, [this, copy] () { popup_error (copy); });
		return;
	}
	Gtk::MessageDialog msg (text, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
	msg.set_position (Gtk::WIN_POS_MOUSE);
	msg.run ();
}

void
UI::flush_pending (float)
{
	while (Gtk::Main::events_pending ()) {
		Gtk::Main::iteration (false);
	}
}

void
UI::handle_fatal (const char* msg)
{
	std::cerr << msg << std::endl;
	popup_error (msg);
}
