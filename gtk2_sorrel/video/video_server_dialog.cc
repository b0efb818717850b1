/*
 * Collects the launch settings for the video server in a modal form. The constructor fills the
 * fields from the configuration, the tool search and the session, and the browse handlers later
 * overwrite two of the entries. The entries and spin buttons are the only store for these values:
 * the getters read the widgets directly, so the caller must read them while the dialog still
 * exists.
 */
#include "video/video_server_dialog.h"

#include <glibmm/miscutils.h>
#include <gtkmm/box.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "kiln/compose.h"
#include "kiln/error.h"

#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/video_tool_paths.h"

#include "config/i18n.h"
#include "config/program_name.h"
#include "video/video_utils.h"

using std::string;

namespace {

// Gives folder names one form, so a chosen folder and the session's folder compare and display
// alike: "/srv/film" becomes "/srv/film/", while "/srv/film/" comes back unchanged.
string
with_slash (string s)
{
	if (s.empty () || s[s.size () - 1] != '/') {
		s += '/';
	}
	return s;
}

} // namespace

// Each spin button is handed its adjustment here, so the adjustment must already exist. Members
// are built in the order the class declares them, not in the order of this list, so keep each
// adjustment declared before its spinner. The port range begins at 1025, above the ports that need
// privileges on Unix systems.
VideoServerDialog::VideoServerDialog (SORREL::Session* s)
	: SorrelDialog (_ ("Launch Video Server"), false, false)
	, path_label (_ ("Server Executable:"), Gtk::ALIGN_LEFT)
	, path_browse_button (_ ("Browse"))
	, docroot_label (_ ("Server Docroot:"), Gtk::ALIGN_LEFT)
	, docroot_browse_button (_ ("Browse"))
	/* 65535 is the highest port there is */
	, listenport_adjustment (1554, 1025, 65535, 1, 10, 0)
	, listenport_spinner (listenport_adjustment)
	, cachesize_adjustment (256, 32, 32768, 1, 32, 0)
	, cachesize_spinner (cachesize_adjustment)
	, showagain_checkbox (_ ("Don't show this dialog again. (Reset in Edit->Preferences)."))
{
	// Must come before the docroot is worked out below, which reads _session.
	set_session (s);
	set_name ("VideoServerDialog");
	set_modal (true);
	set_skip_taskbar_hint (true);
	set_resizable (false);

	path_entry.set_width_chars (38);
	docroot_entry.set_width_chars (38);
	// Ports and cache sizes are whole numbers; without decimals the getters' casts to int lose
	// nothing the user can see.
	listenport_spinner.set_digits (0);
	cachesize_spinner.set_digits (0);
	/* a server for this program only: no other machine reaches it */
	listenaddr_combo.append_text ("127.0.0.1");
	// The active row has to be set, since get_listen_address returns the active text and a combo
	// with no active row yields an empty one.
	listenaddr_combo.set_active (0);

	// This path is only a fallback: a program found by the search replaces it. When the search
	// fails the fallback stays in the entry and a warning is logged, but the dialog still opens,
	// so the user can type or browse to another path.
	path_entry.set_text ("/usr/bin/mirvox");
	string exe;
	if (SORREL::SorrelVideoToolPaths::mirvox_exe (exe)) {
		path_entry.set_text (exe);
	} else {
		Kiln::warning << string_compose (_ ("The external video server 'mirvox' can not be found.\nThe tool is "
						    "included with the %1 releases from martenzeta.org, alternatively "
						    "you can download it from http://mirvox.martenzeta.org/ or acquire "
						    "it from your distribution.\n\nsee also "
						    "http://manual.martenzeta.org/video-timeline/setup/"),
						 PROGRAM_NAME)
			      << endmsg;
	}

	/* the session's folder, not the whole file system, unless the
	 * advanced setup names a folder that holds the session's (an earlier
	 * launch for another session's folder serves none of this one's) */
	string docroot = SORREL::Config && SORREL::Config->get_video_advanced_setup ()
				 ? VideoUtils::video_get_docroot (SORREL::Config)
				 : string ();
	if (_session && !VideoUtils::video_docroot_holds (docroot, _session->path ())) {
		docroot = with_slash (_session->path ());
	}
	// Filled in either setup mode. In the simple mode the entry is never packed, yet get_docroot
	// still reads this text from it.
	docroot_entry.set_text (docroot);

	Gtk::VBox* vbox = get_vbox ();
	vbox->set_spacing (4);

	// Widgets made with Gtk::manage belong to the container they are packed into, while the member
	// widgets belong to the dialog object. Only the former may be created with new and then
	// forgotten.
	Gtk::Label* l = Gtk::manage (new Gtk::Label (
		string_compose (_ ("%1 relies on an external video server for the videotimeline.\nThe server "
				   "configured in Edit -> Preferences -> Video is not reachable.\nDo you want %1 to "
				   "launch 'mirvox' on this machine?"),
				PROGRAM_NAME)));
	l->set_max_width_chars (80);
	l->set_line_wrap ();
	vbox->pack_start (*l, true, true, 4);

	Gtk::HBox* hbox = Gtk::manage (new Gtk::HBox);
	hbox->pack_start (path_label, false, false, 3);
	hbox->pack_start (path_entry, true, true, 3);
	hbox->pack_start (path_browse_button, false, false, 3);
	vbox->pack_start (*hbox, false, false);

	// Only the advanced setup shows the docroot row. In the simple setup the port spinner is
	// greyed out but keeps its starting value, so get_listen_port returns 1554.
	if (SORREL::Config && SORREL::Config->get_video_advanced_setup ()) {
		hbox = Gtk::manage (new Gtk::HBox);
		hbox->pack_start (docroot_label, false, false, 3);
		hbox->pack_start (docroot_entry, true, true, 3);
		hbox->pack_start (docroot_browse_button, false, false, 3);
		vbox->pack_start (*hbox, false, false);
	} else {
		/* the built-in address names the default port */
		listenport_spinner.set_sensitive (false);
	}

	Gtk::Label* options = Gtk::manage (new Gtk::Label ("", Gtk::ALIGN_LEFT));
	options->set_markup (_ ("<b>Options</b>"));
	vbox->pack_start (*options, false, true, 4);

	Gtk::Table* t = Gtk::manage (new Gtk::Table (3, 2));
	t->set_spacings (4);
	// The labels are marked with N_ for the translators and translated by _ only when the row is
	// built. The position in this array is the table row, so a new entry also needs the table's
	// size of three rows raised.
	struct {
		char const* label;
		Gtk::Widget* w;
	} const rows[] = {
		{ N_ ("Listen Address:"), &listenaddr_combo },
		{ N_ ("Listen Port:"), &listenport_spinner },
		{ N_ ("Cache Size:"), &cachesize_spinner },
	};
	int row = 0;
	for (auto const& r : rows) {
		Gtk::Label* rl = Gtk::manage (new Gtk::Label (_ (r.label), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER));
		t->attach (*rl, 0, 1, row, row + 1, Gtk::FILL, Gtk::FILL);
		t->attach (*r.w, 1, 2, row, row + 1, Gtk::EXPAND | Gtk::FILL, Gtk::FILL);
		++row;
	}
	vbox->pack_start (*t, false, true, 4);
	vbox->pack_start (showagain_checkbox, false, false);
	// Ticked when the configuration has the dialog turned off, and also when there is no
	// configuration at all. The box means the opposite of the setting, hence the negation.
	showagain_checkbox.set_active (!(SORREL::Config && SORREL::Config->get_show_video_server_dialog ()));

	path_browse_button.signal_clicked ().connect (sigc::mem_fun (*this, &VideoServerDialog::open_path_dialog));
	docroot_browse_button.signal_clicked ().connect (
		sigc::mem_fun (*this, &VideoServerDialog::open_docroot_dialog));

	// Reaches only widgets that are already packed, so anything added to the form must be packed
	// above this call.
	show_all_children ();
	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::EXECUTE, Gtk::RESPONSE_ACCEPT);
}

VideoServerDialog::~VideoServerDialog () {}

void
VideoServerDialog::on_show ()
{
	Gtk::Dialog::on_show ();
}

void
VideoServerDialog::open_path_dialog ()
{
	// The chooser lives on the stack and run blocks in a nested main loop, so it is gone when the
	// handler returns. Cancel, or a choice without a local file name, leaves the entry as it was.
	Gtk::FileChooserDialog dialog (_ ("Set Video Server Executable"), Gtk::FILE_CHOOSER_ACTION_OPEN);
	dialog.set_filename (path_entry.get_text ());
	dialog.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	dialog.add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	if (dialog.run () == Gtk::RESPONSE_OK) {
		string const filename = dialog.get_filename ();
		if (!filename.empty ()) {
			path_entry.set_text (filename);
		}
	}
}

void
VideoServerDialog::open_docroot_dialog ()
{
	Gtk::FileChooserDialog dialog (_ ("Server docroot"), Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER);
	dialog.set_filename (docroot_entry.get_text ());
	dialog.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	dialog.add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	if (dialog.run () == Gtk::RESPONSE_OK) {
		docroot_entry.set_text (with_slash (dialog.get_filename ()));
	}
}
