#include "session_dialogs/missing_plugin_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "guikit/utils.h"

#include "config/i18n.h"

MissingPluginDialog::MissingPluginDialog (SORREL::Session* s, std::list<std::string> const& plugins)
	: SorrelDialog (_ ("Missing Plugins"), true, false)
{
	set_position (Gtk::WIN_POS_CENTER);
	set_session (s);
	add_button (_ ("OK"), Gtk::RESPONSE_OK);
	set_default_response (Gtk::RESPONSE_OK);

	std::string m = _ ("This session contains the following plugins that cannot be found on this system:\n\n");
	for (std::string const& p : plugins) {
		m += Guikit::markup_escape_text (p) + "\n";
	}
	m += _ ("\nThose plugins will be replaced with inactive stubs.\n"
		"It is recommended that you install the missing plugins and re-load the session.\n"
		"(also check the blacklist, Window > Log and Preferences > Plugins)");

	Gtk::Label* l = Gtk::manage (new Gtk::Label);
	l->set_markup (m);
	get_vbox ()->pack_start (*l, false, false);
	show_all ();
}
