#include "preferences/rc_option_editor.h"

#include "kiln/xml++.h"

#include "config/application_hooks.h"
#include "config/i18n.h"

RCOptionEditor::RCOptionEditor ()
	: Tabbable (_vbox, _ ("Preferences"), false)
{
	if (ApplicationHooks* ui = ApplicationHooks::instance ()) {
		Tabbable::set_state (*ui->preferences_settings (), Kiln::Stateful::loading_state_version);
	}
}

RCOptionEditor::~RCOptionEditor () {}

Gtk::Window*
RCOptionEditor::use_own_window (bool and_pack_it)
{
	bool const new_window = !get (false);
	Gtk::Window* win = Tabbable::use_own_window (and_pack_it);
	if (win && new_window) {
		win->set_name ("PreferencesWindow");
		win->set_title (_ ("Preferences"));
		if (_vbox.get_children ().empty ()) {
			/* no pages yet, so no natural size: a window of no size at
			 * all could neither be seen nor closed */
			win->set_size_request (usable_width, usable_height);
		} else {
			/* its natural size */
			win->resize (1, 1);
			win->set_resizable (false);
		}
	}
	return win;
}

XMLNode&
RCOptionEditor::get_state ()
{
	XMLNode* node = new XMLNode ("Preferences");
	node->add_child_nocopy (Tabbable::get_state ());
	return *node;
}
