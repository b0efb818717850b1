/* The application object's log window: every message of the error,
 * warning and info streams with its prefix, shown and hidden by the
 * "toggle-log-window" action (the error indicator is bound to it). */
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"
#include "kiln/error.h"
#include "kiln/receiver.h"

#include "app/sorrel_ui.h"
#include "config/i18n.h"
#include "config/sorrel_window.h"

/* messages of any thread, handed to the GUI thread */
class SORREL_UI::LogReceiver : public Receiver
{
public:
	explicit LogReceiver (SORREL_UI& u)
		: ui (u)
	{
	}
	// Disconnects while the receive () override still exists, so no stream is left calling into a
	// destroyed receiver.
	~LogReceiver () { hangup (); }

protected:
	void receive (Transmitter::Channel c, char const* msg)
	{
		const char* prefix;
		switch (c) {
		case Transmitter::Error:
		// Fatal messages share the error prefix, and log_message () therefore colours them as
		// errors too.
		case Transmitter::Fatal:
			prefix = _ ("[ERROR]: ");
			break;
		case Transmitter::Warning:
			prefix = _ ("[WARNING]: ");
			break;
		case Transmitter::Info:
			prefix = _ ("[INFO]: ");
			break;
		default:
			return;
		}
		// The lambda may run later on another thread, so it owns copies of both strings and does
		// not depend on the sender's buffer. It captures the application object, not the receiver,
		// which teardown_log () may delete in the meantime.
		std::string const p (prefix), m (msg);
		SORREL_UI* u = &ui;
		ui.call_slot (MISSING_INVALIDATOR, [u, p, m] () { u->log_message (p, m); });
	}

private:
	SORREL_UI& ui;
};

// The buffer and its three tags come before the receiver starts listening, because log_message ()
// looks the tags up by name in that buffer. The names here must match the ones it chooses.
void
SORREL_UI::setup_log ()
{
	log_buffer = Gtk::TextBuffer::create ();
	Glib::RefPtr<Gtk::TextBuffer::Tag> e = log_buffer->create_tag ("error");
	e->property_foreground () = "#f05050";
	Glib::RefPtr<Gtk::TextBuffer::Tag> w = log_buffer->create_tag ("warning");
	w->property_foreground () = "#f0a030";
	log_buffer->create_tag ("info");

	log_receiver = new LogReceiver (*this);
	log_receiver->listen_to (Kiln::error);
	log_receiver->listen_to (Kiln::fatal);
	log_receiver->listen_to (Kiln::warning);
	log_receiver->listen_to (Kiln::info);
}

void
SORREL_UI::teardown_log ()
{
	delete log_receiver;
	log_receiver = 0;
}

void
SORREL_UI::log_message (std::string const& prefix, std::string const& msg)
{
	// The prefix doubles as the severity. Both sides go through the same translation, so the
	// comparison holds in any language; whatever is neither error nor warning gets the "info" tag.
	std::string const tag =
		prefix == _ ("[ERROR]: ") ? "error" : (prefix == _ ("[WARNING]: ") ? "warning" : "info");
	Glib::RefPtr<Gtk::TextBuffer::Tag> t = log_buffer->get_tag_table ()->lookup (tag);
	display_message (prefix.c_str (), prefix.size (), t, t, msg.c_str ());
}

// Adds one message at the end of the buffer and supplies its newline. A null tag means plain text,
// and without a buffer the message is dropped.
void
SORREL_UI::append_to_log (std::string const& prefix, Glib::RefPtr<Gtk::TextBuffer::Tag> ptag,
			  Glib::RefPtr<Gtk::TextBuffer::Tag> mtag, std::string const& msg)
{
	if (!log_buffer) {
		return;
	}
	if (ptag) {
		log_buffer->insert_with_tag (log_buffer->end (), prefix, ptag);
	} else {
		log_buffer->insert (log_buffer->end (), prefix);
	}
	if (mtag) {
		log_buffer->insert_with_tag (log_buffer->end (), msg + "\n", mtag);
	} else {
		log_buffer->insert (log_buffer->end (), msg + "\n");
	}
	// There is no view until log_window () has built one; the buffer gathers text regardless, so
	// the first opening shows earlier messages.
	if (log_view) {
		log_view->scroll_to (log_buffer->get_insert ());
	}
}

void
SORREL_UI::register_log_action ()
{
	Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::get_action_group ("Editor");
	if (!g) {
		g = ActionManager::create_action_group (global_bindings, "Editor");
	}
	if (!g->get_action ("toggle-log-window")) {
		ActionManager::register_toggle_action (g, "toggle-log-window", Q_ ("Window|Log"),
						       sigc::mem_fun (*this, &SORREL_UI::toggle_log_window));
	}
}

Gtk::Window&
SORREL_UI::log_window ()
{
	if (!_log_window) {
		/* a tool window: the program's keys, its "close current dialog" among them, work in it */
		_log_window.reset (new SorrelWindow (_ ("Log")));
		_log_window->set_default_size (600, 300);
		Gtk::ScrolledWindow* sw = Gtk::manage (new Gtk::ScrolledWindow);
		sw->set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
		log_view = Gtk::manage (new Gtk::TextView (log_buffer));
		log_view->set_editable (false);
		log_view->set_wrap_mode (Gtk::WRAP_WORD);
		sw->add (*log_view);
		_log_window->add (*sw);
		/* closing it is unticking the action */
		_log_window->signal_delete_event ().connect ([] (GdkEventAny*) {
			if (Glib::RefPtr<Gtk::ToggleAction> t =
				    ActionManager::get_toggle_action ("Editor", "toggle-log-window", false)) {
				t->set_active (false);
			}
			// True stops GTK from destroying the window, which is kept for the next showing.
			return true;
		});
		/* and so is hiding it otherwise (a key, the close-all signal) */
		_log_window->signal_hide ().connect ([] () {
			Glib::RefPtr<Gtk::ToggleAction> t =
				ActionManager::get_toggle_action ("Editor", "toggle-log-window", false);
			// When toggle_log_window () did the hiding, the action is already inactive, and this
			// test ends the round trip.
			if (t && t->get_active ()) {
				t->set_active (false);
			}
		});
	}
	return *_log_window;
}

// The action's state decides, not the window's. Unticking never builds a window merely to hide it.
void
SORREL_UI::toggle_log_window ()
{
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Editor", "toggle-log-window", false);
	if (!t) {
		return;
	}
	if (t->get_active ()) {
		log_window ().show_all ();
		log_window ().present ();
	} else if (_log_window) {
		_log_window->hide ();
	}
}
