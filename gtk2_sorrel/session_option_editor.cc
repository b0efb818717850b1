/*
 * Titles the properties window and hands the session to SessionHandlePtr.
 */
#include "session_option_editor.h"

#include "i18n.h"

SessionOptionEditor::SessionOptionEditor (SORREL::Session* s)
	: SorrelWindow (_("Session Properties"))
{
	SessionHandlePtr::set_session (s);
}
