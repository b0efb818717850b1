#include "guikit/gtk_ui.h"

#include <deque>
#include <iostream>
#include <mutex>

#include <glib.h>
#include <glib/gi18n-lib.h>
#include <gtkmm/messagedialog.h>

#include "guikit/utils.h"
#include "kiln/error.h"
#include "kiln/receiver.h"

using namespace Guikit;

UI* UI::theGtkUI = 0;

/* The error stream's messages, kept for the failure messages that show
 * what went wrong before them; the oldest go past a bound. */
class UI::ErrorQueue : public Receiver
{
public:
	ErrorQueue () { listen_to (Kiln::error); }
	~ErrorQueue () { hangup (); }

	size_t dump (std::ostream& out, size_t limit)
	{
		std::lock_guard<std::mutex> lm (_lock);
		size_t n = 0;
		for (auto const& m : _messages) {
			if (limit && n == limit) {
				break;
			}
			out << m << std::endl;
			++n;
		}
		return n;
	}

	void clear ()
	{
		std::lock_guard<std::mutex> lm (_lock);
		_messages.clear ();
	}

protected:
	void receive (Transmitter::Channel, char const* msg) override
	{
		std::lock_guard<std::mutex> lm (_lock);
		_messages.push_back (msg);
		while (_messages.size () > 256) {
			_messages.pop_front ();
		}
	}

private:
	std::mutex _lock;
	std::deque<std::string> _messages;
};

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
	, _errors (new ErrorQueue)
	, _application_name (application_name)
	, _running (false)
	, _receiver (0)
{
	if (!Gtk::Main::instance ()) {
		_main.reset (new Gtk::Main (argc, argv));
	}
	/* the file choosers keep their recently-used list in the user's data
	 * folder and only warn when it is missing (a new home folder); the
	 * base-directory rules have a missing one made, private to the user */
	g_mkdir_with_parents (g_get_user_data_dir (), 0700);
	if (!theGtkUI) {
		theGtkUI = this;
	}
	Glib::set_application_name (application_name);
	/* a tooltip beside an open menu would stand over its items */
	keep_tooltips_off_menus ();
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
UI::display_message (const char* prefix, gint, Glib::RefPtr<Gtk::TextBuffer::Tag>, Glib::RefPtr<Gtk::TextBuffer::Tag>,
		     const char* msg)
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

size_t
UI::dump_errors (std::ostream& out, size_t limit)
{
	return _errors->dump (out, limit);
}

void
UI::clear_errors ()
{
	_errors->clear ();
}

void
UI::handle_fatal (const char* msg)
{
	std::cerr << msg << std::endl;
	popup_error (msg);
}
