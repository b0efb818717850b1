/* Editor: the timeline view, one of the main window's tabbed views. */
#pragma once

#include <gtkmm/box.h>

#include "editor/public_editor.h"

class Editor : public PublicEditor
{
public:
	Editor ();
	~Editor ();

	void set_session (SORREL::Session*);

	/* "Editor" with the tab state as its child */
	XMLNode& get_state ();
	int set_state (XMLNode const&, int version);

	void goto_nth_marker (int nth);

private:
	Gtk::HBox _content_hbox;
};
