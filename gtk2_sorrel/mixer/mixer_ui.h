/* Mixer_UI: the mixer window, one for the whole program; one of the main
 * window's tabbed views. */
#pragma once

#include <gtkmm/box.h>

#include "controls/tabbable.h"
#include "kiln/scoped_connections.h"
#include "sorrel/session_handle.h"

class Mixer_UI : public SorrelWidgets::Tabbable, public Kiln::ScopedConnectionList, public SORREL::SessionHandlePtr
{
public:
	static Mixer_UI* instance ();
	~Mixer_UI ();

	void set_session (SORREL::Session*);

	/* "Mixer" with the tab state as its child */
	XMLNode& get_state ();
	int set_state (XMLNode const&, int version);

private:
	Mixer_UI ();
	static Mixer_UI* _instance;

	Gtk::VBox content_box;
};
