/*
 * Runs the plug-in manager's scan from start() and follows it through two of the manager's
 * signals, one for messages and one for the time left. Each handler updates the widgets and then
 * lets pending events run, since the scan holds up the main loop meanwhile. A "closeme" message
 * hides a visible dialog and drops the connections, after which it follows no further scan.
 */
#include "processors/plugin_scan_dialog.h"

#include <glibmm/miscutils.h>
#include <gtkmm/main.h>

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "sorrel/plugin_manager.h"

#include "config/delete_when_idle.h"
#include "config/i18n.h"
#include "config/sorrel_message_dialog.h"
#include "config/ui_configuration.h"

using namespace SORREL;

PluginScanDialog::PluginScanDialog (bool cache_only, bool verbose)
	: SorrelDialog (_ ("Scanning for plugins"), false, false)
	, _cache_only (cache_only)
	, _verbose (verbose)
	, _cancel_button (_ ("Cancel Plugin Scan"), false)
	, _timeout_button (_ ("Stop Timeout"), false)
{
	get_vbox ()->set_size_request (400, -1);
	_message_label.set_padding (12, 12);
	get_vbox ()->pack_start (_message_label, true, true, 0);

	_cancel_button.set_name ("EditorGTKButton");
	// Only asks the manager to stop; the dialog itself reacts when the next message finds
	// cancelled() true.
	_cancel_button.signal_clicked ().connect ([] () { PluginManager::instance ().cancel_plugin_scan (); });
	_cancel_button.show ();
	get_vbox ()->pack_start (_cancel_button, false, false, 0);

	_timeout_button.set_name ("EditorGTKButton");
	_timeout_button.signal_clicked ().connect ([this] () {
		PluginManager::instance ().cancel_plugin_timeout ();
		_timeout_button.set_sensitive (false);
	});
	_timeout_button.show ();
	_timeout_bar.set_orientation (Gtk::PROGRESS_RIGHT_TO_LEFT);
	_timeout_bar.set_text (_ ("Scan Timeout"));
	_timeout_bar.show ();
	_timeout_box.pack_start (_timeout_bar, true, true, 4);
	_timeout_box.pack_start (_timeout_button, false, false, 4);
	get_vbox ()->pack_start (_timeout_box, false, false, 4);

	PluginManager& pm = PluginManager::instance ();
	pm.PluginScanMessage.connect (
		_connections, invalidator (*this),
		[this] (std::string t, std::string p, bool c) { message_handler (t, p, c); }, Guikit::UI::instance ());
	pm.PluginScanTimeout.connect (
		_connections, invalidator (*this), [this] (int t) { plugin_scan_timeout (t); },
		Guikit::UI::instance ());
	/* the window stays hidden until a message shows it, but what it holds
	 * must then be there to see */
	get_vbox ()->show_all ();
}

// Handles what is queued and returns without waiting for more. Button clicks are delivered in
// here, so their handlers run in the middle of a scan.
void
PluginScanDialog::run_pending ()
{
	while (Gtk::Main::events_pending ()) {
		Gtk::Main::iteration (false);
	}
}

void
PluginScanDialog::start ()
{
	PluginManager::instance ().refresh (_cache_only);
	// Has to follow the refresh, whose list of skipped libraries it reads.
	tell_skipped ();
}

// Static, and the message box belongs to no dialog, so it can outlive the scan window. Its
// response handler is its owner.
void
PluginScanDialog::tell_skipped ()
{
	auto const& skipped = PluginManager::instance ().skipped_in_last_scan ();
	if (skipped.empty ()) {
		return;
	}
	std::string text;
	for (auto const& s : skipped) {
		text += s.first + ": " + s.second + "\n";
	}
	/* not modal, so the start goes on; it goes when answered */
	SorrelMessageDialog* m = new SorrelMessageDialog (_ ("Plug-in libraries skipped"), false, Gtk::MESSAGE_WARNING,
							  Gtk::BUTTONS_OK, false);
	m->set_title (_ ("Plug-in libraries skipped"));
	m->set_secondary_text (string_compose (
		_ ("These libraries could not be read and are skipped until they change:\n\n%1"), text));
	m->signal_response ().connect ([m] (int) {
		m->hide ();
		// Deleting it at once would destroy the object whose signal is still being emitted.
		delete_when_idle (m);
	});
	m->show ();
}

void
PluginScanDialog::message_handler (std::string type, std::string plugin, bool can_cancel)
{
	bool const cancelled = PluginManager::instance ().cancelled ();
	if (type == "closeme" && !get_mapped ()) {
		return;
	}
	// The quiet case: a message that cannot be cancelled opens no window, and a cancelled scan
	// closes one that is open. "closeme" is let past so that it can still hide a dialog shown
	// earlier.
	if (type != "closeme" && !_verbose && !UIConfiguration::instance ().get_show_plugin_scan_window ()) {
		if (cancelled) {
			if (get_mapped ()) {
				hide ();
				_connections.drop_connections ();
				run_pending ();
			}
			return;
		}
		if (!can_cancel) {
			return;
		}
	}
	if (type == "closeme") {
		_timeout_box.hide ();
		hide ();
		_connections.drop_connections ();
	} else {
		// Type "LADSPA" with "/usr/lib/ladspa/amp.so" reads "LADSPA: amp.so".
		_message_label.set_text (type + ": " + Glib::path_get_basename (plugin));
		show ();
	}
	if (!can_cancel) {
		_timeout_button.set_sensitive (false);
		_cancel_button.set_sensitive (false);
	} else if (cancelled) {
		_cancel_button.set_sensitive (false);
	} else {
		// Stop Timeout stays off for a new library until plugin_scan_timeout reports a positive
		// time.
		_timeout_button.set_sensitive (false);
		_cancel_button.set_sensitive (true);
	}
	run_pending ();
}

void
PluginScanDialog::plugin_scan_timeout (int timeout)
{
	if (!get_mapped ()) {
		return;
	}
	if (timeout > 0) {
		_timeout_bar.set_sensitive (false);
		_timeout_button.set_sensitive (true);
		// 15 left of 60 gives 0.25; the casts keep integer division from making that 0. A limit of
		// 0 is divided as 1, and a time above the limit is capped at a full bar.
		float const f =
			(float) timeout / (float) std::max (1, PluginManager::instance ().ladspa_scan_timeout ());
		_timeout_bar.set_fraction (std::min (1.f, f));
		_timeout_box.show ();
	} else {
		_timeout_bar.set_sensitive (false);
		_timeout_button.set_sensitive (false);
	}
	run_pending ();
}
