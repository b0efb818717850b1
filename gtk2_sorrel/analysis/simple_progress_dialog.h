/* SimpleProgressDialog: a modal window with a title, a progress bar and
 * a Cancel button, for long work that runs in the GUI thread itself and
 * reports progress through update_progress(), which keeps the window
 * drawn and Cancel clickable. Cancel only calls the slot given.
 *
 * GUI thread only. */
#pragma once

#include <cstdint>
#include <string>

#include <gtkmm/messagedialog.h>
#include <gtkmm/progressbar.h>

class SimpleProgressDialog : public Gtk::MessageDialog
{
public:
	SimpleProgressDialog (std::string title, sigc::slot<void> const& cancel);

	void update_progress (int64_t current, int64_t total);

	Gtk::ProgressBar& bar () { return *progress_bar; }

private:
	Gtk::ProgressBar* progress_bar;
};
