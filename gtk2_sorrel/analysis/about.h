/* About: the program's About box, built on first use by the "about"
 * window proxy and kept while hidden.
 *
 * GUI thread only; building it allocates its widgets.
 */
#pragma once

#include <gtkmm/aboutdialog.h>

#include "sorrel/session_handle.h"

class About : public Gtk::AboutDialog, public SORREL::SessionHandlePtr
{
public:
	About ();

private:
	void response_handler (int);
};
