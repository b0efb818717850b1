/*
 * Fills a GTK about dialog with the program's logo, credits, licence and version, and adds a
 * button that shows the build configuration. Everything but the configuration dialog is set up in
 * the constructor; that dialog is made on the first click, reused afterwards and deleted with the
 * box. Closing either window hides it, so both can be shown again.
 */
#include "analysis/about.h"

#include <gdkmm/pixbuf.h>
#include <gtkmm/button.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/stock.h>

#include <martenzeta_version.h>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/file_utils.h"
#include "kiln/open_uri.h"
#include "kiln/search_path.h"
#include "sorrel/sorrel.h"

#include "config/i18n.h"

#include "analysis/gpl_text.h"

namespace {

// Ends with a null entry, which is what the loop in the constructor stops at; so does the
// translators' list.
char const* const authors[] = {
	"The MartenZeta developers",
	0,
};

/* one block per language: the name, then a tab-indented line per translator */
char const* const translators[] = {
	"French:\n\tThe MartenZeta translators\n",
	"German:\n\tThe MartenZeta translators\n",
	"Italian:\n\tThe MartenZeta translators\n",
	"Portuguese:\n\tThe MartenZeta translators\n",
	"Brazilian Portuguese:\n\tThe MartenZeta translators\n",
	"Spanish:\n\tThe MartenZeta translators\n",
	"Russian:\n\tThe MartenZeta translators\n",
	"Greek:\n\tThe MartenZeta translators\n",
	"Swedish:\n\tThe MartenZeta translators\n",
	"Polish:\n\tThe MartenZeta translators\n",
	"Czech:\n\tThe MartenZeta translators\n",
	"Norwegian:\n\tThe MartenZeta translators\n",
	"Chinese:\n\tThe MartenZeta translators\n",
	"Japanese:\n\tThe MartenZeta translators\n",
	0,
};

char const* const notice = "MartenZeta comes with ABSOLUTELY NO WARRANTY.\n"
			   "This is free software, and you are welcome to redistribute it\n"
			   "under the terms of the GNU General Public License, version 2,\n"
			   "printed below.\n\n";

char const* const homepage = "https://www.martenzeta.example/";

} // namespace

About::About ()
	: config_info (0)
{
	Kiln::Searchpath spath (SORREL::sorrel_data_search_path ());
	spath.add_subdirectory_to_paths ("resources");
	std::string splash;
	// A missing logo is not fatal: the box is built without one. A file that is found but cannot
	// be decoded throws a Glib::Error and is reported in the same way.
	if (Kiln::find_file (spath, "MartenZeta-splash.png", splash)) {
		try {
			set_logo (Gdk::Pixbuf::create_from_file (splash));
		} catch (Glib::Error const&) {
			Kiln::error << "Could not find splash file" << endmsg;
		}
	} else {
		Kiln::error << "Could not find splash file" << endmsg;
	}

	std::vector<Glib::ustring> names;
	for (int i = 0; authors[i]; ++i) {
		names.push_back (authors[i]);
	}
	set_authors (names);

	std::string t;
	for (int i = 0; translators[i]; ++i) {
		t += translators[i];
		t += ' ';
	}
	set_translator_credits (t);
	set_copyright (_ ("The licence page tells how you may use and share this program."));
	set_license (std::string (notice) + gpl_text);
	set_program_name ("Marten Zeta");
	set_website (homepage);
	set_website_label (_ ("www.martenzeta.example"));
	set_version (string_compose (_ ("%1%2\n(rev %3)\n%4%5"), MARTENZETA_VERSION, "", SORREL::revision (),
				     _ ("Intel 64-bit"), ""));

	Gtk::Button* config = Gtk::manage (new Gtk::Button (_ ("Config")));
	get_action_area ()->pack_start (*config, false, false);
	/* the box's Credits and Licence buttons are secondary and sit at the
	 * left; only as a secondary child too does Config come before them */
	if (Gtk::ButtonBox* bb = dynamic_cast<Gtk::ButtonBox*> (get_action_area ())) {
		bb->set_child_secondary (*config, true);
	}
	// Position 0 puts the button first among the children, and being secondary like Credits and
	// Licence it then stands to their left.
	get_action_area ()->reorder_child (*config, 0);
	config->signal_clicked ().connect (sigc::mem_fun (*this, &About::show_config_info));
	config->show ();

	/* the box's own Close button only hides it: the proxy keeps it */
	if (GtkWidget* close = gtk_dialog_get_widget_for_response (GTK_DIALOG (gobj ()), GTK_RESPONSE_CANCEL)) {
		g_signal_connect_swapped (close, "clicked", G_CALLBACK (gtk_widget_hide), gobj ());
	}
	// Covers the ways of closing that arrive as a response, such as the window manager's close
	// button.
	signal_response ().connect ([this] (int r) {
		if (r == Gtk::RESPONSE_CANCEL || r == Gtk::RESPONSE_DELETE_EVENT) {
			hide ();
		}
	});

	// The hook is static and shared by all about dialogs, which is why the handler is a static
	// member that needs no instance.
	Gtk::AboutDialog::set_url_hook (sigc::ptr_fun (&About::launch_homepage));
}

About::~About ()
{
	// Still null if the button was never clicked, which delete accepts.
	delete config_info;
}

void
About::launch_homepage (Gtk::AboutDialog&, Glib::ustring const& uri)
{
	Kiln::open_uri (uri);
}

void
About::show_config_info ()
{
	if (!config_info) {
		config_info = new ConfigInfoDialog;
	}
	// run() blocks in a nested main loop and returns with the dialog still visible, so it has to
	// be hidden here.
	config_info->run ();
	config_info->hide ();
}

ConfigInfoDialog::ConfigInfoDialog ()
	: SorrelDialog (_ ("Build Configuration"), false, false)
{
	set_border_width (12);
	text.get_buffer ()->set_text (SORREL::sorrel_config_info ());
	text.set_wrap_mode (Gtk::WRAP_WORD);
	text.show ();
	scroller.set_shadow_type (Gtk::SHADOW_NONE);
	scroller.set_border_width (0);
	// Lines wrap at words, so only vertical scrolling is needed.
	scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	scroller.add (text);
	scroller.show ();
	get_vbox ()->pack_start (scroller, true, true, 0);
	set_size_request (400, 600);
	add_button (Gtk::Stock::CLOSE, Gtk::RESPONSE_ACCEPT);
}
