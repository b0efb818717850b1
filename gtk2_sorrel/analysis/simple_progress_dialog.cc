/*
 * Shows a progress bar for work that blocks the main loop, and runs some pending GUI events at
 * each progress report.
 */
#include "analysis/simple_progress_dialog.h"

#include <gtkmm/button.h>
#include <gtkmm/main.h>
#include <gtkmm/stock.h>

SimpleProgressDialog::SimpleProgressDialog (std::string title, sigc::slot<void> const& cancel)
	: Gtk::MessageDialog (title, false, Gtk::MESSAGE_OTHER, Gtk::BUTTONS_NONE, true)
{
	get_vbox ()->set_size_request (400, -1);
	set_title (title);
	progress_bar = Gtk::manage (new Gtk::ProgressBar ());
	progress_bar->show ();
	get_vbox ()->pack_start (*progress_bar, false, false, 4);
	Gtk::Button* b = add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	b->signal_clicked ().connect (cancel);
	b->show ();
}

void
SimpleProgressDialog::update_progress (int64_t current, int64_t total)
{
	// The casts avoid an integer division, which would give 0 until the end; 250 of 1000 gives
	// 0.25. The cancel slot can run in the loop below, before this call returns.
	progress_bar->set_fraction ((float) current / (float) total);
	/* a bounded share of the pending events: the work goes on between calls */
	for (int i = 0; i < 29 && Gtk::Main::events_pending (); ++i) {
		Gtk::Main::iteration ();
	}
}
