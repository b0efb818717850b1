/*
 * Sets the translated window title through the base class constructor.
 */
#include "main_window/key_editor.h"

#include "config/i18n.h"

KeyEditor::KeyEditor ()
	: SorrelWindow (_ ("Keyboard Shortcuts"))
{
}
