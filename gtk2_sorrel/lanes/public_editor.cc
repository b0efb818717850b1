/*
 * Defines the editor's static members and base set-up; the destructor clears _instance only if it
 * points to this editor.
 */
#include "lanes/public_editor.h"

#include <gtkmm/actiongroup.h>

#include "config/i18n.h"

PublicEditor* PublicEditor::_instance = 0;
sigc::signal<void> PublicEditor::DropDownKeys;

PublicEditor::PublicEditor (Gtk::Widget& contents)
	: SorrelWidgets::Tabbable (contents, _ ("Editor"), true)
	, key_bindings (0)
	, redisplay_suspend_count (0)
{
}

PublicEditor::~PublicEditor ()
{
	if (_instance == this) {
		_instance = 0;
	}
}
