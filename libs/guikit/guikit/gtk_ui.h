/* Guikit::UI: the application base of a GTK program and its GUI event loop.
 *
 * It owns the toolkit's main object, attaches its request rings to the
 * default main context in its constructor (so the constructing thread is
 * the GUI thread from then on) and runs the toolkit main loop in run().
 * Other threads hand work to the GUI thread through call_slot() or the
 * engine's cross-thread signals with theGtkUI as event loop; the requests
 * are drained in the GUI thread between toolkit events.
 *
 * call_slot() and caller_is_ui_thread() may be called from any thread and
 * do not block; everything else is GUI thread only. Posting allocates.
 */
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include <gtkmm/main.h>
#include <sigc++/signal.h>

#include "kiln/abstract_ui.h"
#include "kiln/transmitter.h"

class Receiver;

namespace Guikit {

class Bindings;

struct UIRequest : public BaseUI::BaseRequestObject {
};

/* Binds the toolkit extension's message catalogue. */
void init (const char* localedir);

class UI : public AbstractUI<UIRequest>
{
public:
	UI (std::string const& application_name, std::string const& thread_name, int* argc, char*** argv);
	virtual ~UI ();

	static UI* instance () { return theGtkUI; }
	/* the GUI event loop of the process; the first UI made */
	static UI* theGtkUI;

	/* Calls starting(); when it returns 0 runs the toolkit main loop until
	 * quit(). The receiver is the program's message printer, kept for the
	 * loop's lifetime. */
	void run (Receiver& old_receiver);
	/* Ends the toolkit main loop after the current callback. */
	void quit ();
	bool running () const { return _running; }

	static bool caller_is_ui_thread ();

	/* the start hook, run once inside run() before the main loop */
	virtual int starting () = 0;

	/* shows a message to the user; the default prints it */
	virtual void display_message (const char* prefix, gint prefix_len, Glib::RefPtr<Gtk::TextBuffer::Tag>,
				      Glib::RefPtr<Gtk::TextBuffer::Tag>, const char* msg);
	/* a modal error box in the GUI thread */
	void popup_error (std::string const& text);

	/* runs pending toolkit events; with block, waits for at least one */
	void flush_pending (float timeout = 0);

	/* The error messages sent since the queue was last emptied (any
	 * thread may send them), oldest first, each on a line of its own: at
	 * most `limit` of them, all with 0. The number written. */
	size_t dump_errors (std::ostream&, size_t limit = 0);
	void clear_errors ();

	void set_global_bindings (Bindings* b) { global_bindings = b; }
	Bindings* global_bindings;

	/* emitted after the toolkit style was re-applied */
	sigc::signal<void> theme_changed;

	std::string const& application_name () const { return _application_name; }

protected:
	void handle_fatal (const char* msg);

private:
	class ErrorQueue;
	std::unique_ptr<ErrorQueue> _errors;
	std::string _application_name;
	/* none when the toolkit was started before us (tests) */
	std::unique_ptr<Gtk::Main> _main;
	bool _running;
	Receiver* _receiver;
};

} // namespace Guikit
