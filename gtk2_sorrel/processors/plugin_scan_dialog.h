/* PluginScanDialog: the progress of a plug-in scan that it starts itself:
 * the library at hand, "Cancel Plugin Scan", and the time the library has
 * left with "Stop Timeout". A quiet dialog (not verbose, and the GUI
 * option off) shows itself only for a library that is really read.
 *
 * GUI thread only; the scan runs inside start(), which lets the toolkit
 * handle pending events at each message, so the buttons answer. */
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

#include "kiln/scoped_connections.h"

#include "config/sorrel_dialog.h"

class PluginScanDialog : public SorrelDialog
{
public:
	PluginScanDialog (bool cache_only, bool verbose);

	/* the manager's refresh; returns when the scan is over, with the
	 * libraries it had to skip told in a window of their own */
	void start ();

	Gtk::Label& message_label () { return _message_label; }
	Gtk::Button& cancel_button () { return _cancel_button; }
	Gtk::Button& timeout_button () { return _timeout_button; }
	Gtk::ProgressBar& timeout_bar () { return _timeout_bar; }

	void message_handler (std::string type, std::string plugin, bool can_cancel);
	void plugin_scan_timeout (int timeout);

private:
	bool _cache_only;
	bool _verbose;
	Gtk::Label _message_label;
	Gtk::Button _cancel_button;
	Gtk::Button _timeout_button;
	Gtk::ProgressBar _timeout_bar;
	Gtk::HBox _timeout_box;
	Kiln::ScopedConnectionList _connections;

	static void run_pending ();
	static void tell_skipped ();
};
