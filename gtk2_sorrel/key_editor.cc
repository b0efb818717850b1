/*
 * Opens as a plain SorrelWindow under a translated title.
 */
#include "key_editor.h"

#include "i18n.h"

KeyEditor::KeyEditor ()
	: SorrelWindow (_("Keyboard Shortcuts"))
{
}
