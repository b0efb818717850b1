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
Application::cleanup ()
{
	_ready = false;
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
