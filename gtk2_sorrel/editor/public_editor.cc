#include "editor/public_editor.h"

#include "app/i18n.h"

PublicEditor* PublicEditor::_instance = 0;

PublicEditor::PublicEditor (Gtk::Widget& contents)
	: SorrelWidgets::Tabbable (contents, _ ("Editor"), true)
{
	_instance = this;
}

PublicEditor::~PublicEditor ()
{
	if (_instance == this) {
		_instance = 0;
	}
}
