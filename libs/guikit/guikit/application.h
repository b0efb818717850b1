/* Guikit::Application: the toolkit extension's platform application
 * integration: the desktop's requests to the program (quit, open a
 * document) and its side of the program's life (ready, hide, clean-up).
 *
 * On X11 there is no application menu or dock to send them, so the
 * requests come from whoever calls request_quit() and request_open() (the
 * session-manager client). An open that comes while nobody listens
 * (the manager answers before the start-up has a session to load into) is
 * kept and handed to the next listener that connects through
 * connect_open. GUI thread only; nothing blocks.
 */
#pragma once

#include <string>

#include <sigc++/signal.h>

namespace Guikit {

class Application
{
public:
	static Application* instance ();

	/* the program has started and can answer requests */
	void ready ();
	bool is_ready () const { return _ready; }
	/* after the main loop ended */
	void cleanup ();
	/* hides every top-level window of the program */
	void hide ();

	/* issue the platform's requests (the session-manager client does) */
	void request_quit () { ShouldQuit (); }
	void request_open (std::string const& utf8_path);
	/* connects to ShouldLoad and hands the slot the open that waits */
	sigc::connection connect_open (sigc::slot<void, std::string> const&);

	sigc::signal<void> ShouldQuit;
	sigc::signal<void, std::string> ShouldLoad;

private:
	Application ();
	bool _ready;
	std::string _pending_open;
};

} // namespace Guikit
