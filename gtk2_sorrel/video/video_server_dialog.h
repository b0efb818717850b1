/* VideoServerDialog: asks whether to launch the video server on this
 * machine and with what: its program, the folder it serves, its port and
 * cache size. It starts nothing; the caller reads it after an accept.
 * The server listens on the local host only, and serves the session's
 * folder unless the user picks another.
 *
 * GUI thread only; built afresh for each launch.
 */
#pragma once

#include <string>

#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>

#include "config/sorrel_dialog.h"

namespace SORREL {
class Session;
}

class VideoServerDialog : public SorrelDialog
{
public:
	VideoServerDialog (SORREL::Session*);
	~VideoServerDialog ();

	std::string get_docroot () { return docroot_entry.get_text (); }
	std::string get_executable () { return path_entry.get_text (); }
	std::string get_listen_address () { return listenaddr_combo.get_active_text (); }
	int get_listen_port () { return (int) listenport_spinner.get_value (); }
	int get_cache_size () { return (int) cachesize_spinner.get_value (); }
	bool dont_show_again () { return showagain_checkbox.get_active (); }

	Gtk::Entry& executable_entry () { return path_entry; }
	Gtk::Entry& docroot_field () { return docroot_entry; }
	Gtk::SpinButton& listen_port_field () { return listenport_spinner; }

protected:
	void on_show ();

private:
	Gtk::Label path_label;
	Gtk::Entry path_entry;
	Gtk::Button path_browse_button;
	Gtk::Label docroot_label;
	Gtk::Entry docroot_entry;
	Gtk::Button docroot_browse_button;
	Gtk::ComboBoxText listenaddr_combo;
	Gtk::Adjustment listenport_adjustment;
	Gtk::SpinButton listenport_spinner;
	Gtk::Adjustment cachesize_adjustment;
	Gtk::SpinButton cachesize_spinner;
	Gtk::CheckButton showagain_checkbox;

	void open_path_dialog ();
	void open_docroot_dialog ();
};
