/* RCOptionEditor: the preferences window over the engine and GUI
 * configurations; one of the main window's tabbed views. */
#pragma once

#include <gtkmm/box.h>

#include "controls/tabbable.h"

class RCOptionEditor : public SorrelWidgets::Tabbable
{
public:
	RCOptionEditor ();
	~RCOptionEditor ();

	Gtk::Window* use_own_window (bool and_pack_it);
	/* "Preferences" with the tab state as its child */
	XMLNode& get_state ();

	/* the least size of its own window */
	static constexpr int usable_width = 600;
	static constexpr int usable_height = 400;

private:
	Gtk::VBox _vbox;
};
