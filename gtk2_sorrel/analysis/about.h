/* About: the program's About box, built on first use by the "about"
 * window proxy and kept while hidden. Its "Config" button opens the
 * engine's build configuration in a ConfigInfoDialog, made on the first
 * click and kept with the box.
 *
 * GUI thread only; building it allocates its widgets.
 */
#pragma once

#include <gtkmm/aboutdialog.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include "sorrel/session_handle.h"

#include "config/sorrel_dialog.h"

class ConfigInfoDialog : public SorrelDialog
{
public:
	ConfigInfoDialog ();

	Gtk::TextView& view () { return text; }

private:
	Gtk::TextView text;
	Gtk::ScrolledWindow scroller;
};

class About : public Gtk::AboutDialog, public SORREL::SessionHandlePtr
{
public:
	About ();
	~About ();

	void show_config_info ();
	ConfigInfoDialog* config_dialog () const { return config_info; }

	static void launch_homepage (Gtk::AboutDialog&, Glib::ustring const& uri);

private:
	ConfigInfoDialog* config_info;
};
