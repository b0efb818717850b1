/* The options of uploading exported files to the online service: the
 * account, three choices and the upload's progress. The box uploads
 * nothing itself; the export window copies its values into the engine's
 * export handler and hands it the handler's progress reports. GUI thread
 * only. */
#pragma once

#include <string>

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/progressbar.h>

#include "sorrel/session_handle.h"

class SoundcloudExportSelector : public Gtk::VBox, public SORREL::SessionHandlePtr
{
public:
	SoundcloudExportSelector ();

	/* byte counts of the upload; 0 lets it go on, -1 asks it to stop */
	int do_progress_callback (double total, double done, std::string const& title);

	Gtk::Entry email_entry;
	Gtk::Entry password_entry;
	Gtk::CheckButton public_toggle;
	Gtk::CheckButton browser_toggle;
	Gtk::CheckButton downloadable_toggle;
	Gtk::ProgressBar upload_bar;

	/* nothing sets it yet; while set, a report empties the bar and stops */
	bool cancel = false;
};
