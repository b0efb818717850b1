/*
 * Keeps one application object that passes requests to open a path on to connected slots. A
 * request that comes before any slot is connected is held, and the next connect_open delivers it.
 */
#include "guikit/application.h"

#include <gtk/gtk.h>

using namespace Guikit;

Application*
Application::instance ()
{
	static Application* app = new Application ();
	return app;
}

Application::Application ()
	: _ready (false)
{
}

void
Application::ready ()
{
	_ready = true;
}

void
Application::request_open (std::string const& utf8_path)
{
	if (ShouldLoad.empty ()) {
		/* the latest request is the one that counts */
		_pending_open = utf8_path;
		return;
	}
	ShouldLoad (utf8_path);
}

sigc::connection
Application::connect_open (sigc::slot<void, std::string> const& s)
{
	sigc::connection c = ShouldLoad.connect (s);
	if (!_pending_open.empty ()) {
		// Copied and cleared before the emission, so a slot that calls back in here does not get
		// the same path again.
		std::string const p = _pending_open;
		_pending_open.clear ();
		ShouldLoad (p);
	}
	return c;
}

void
Application::cleanup ()
{
	_ready = false;
	_pending_open.clear ();
	ShouldQuit.clear ();
	ShouldLoad.clear ();
}

void
Application::hide ()
{
	GList* tops = gtk_window_list_toplevels ();
	for (GList* l = tops; l; l = l->next) {
		gtk_widget_hide (GTK_WIDGET (l->data));
	}
	g_list_free (tops);
}
