#include "preferences/session_option_editor.h"

#include "config/i18n.h"

SessionOptionEditor::SessionOptionEditor (SORREL::Session* s)
	: SorrelWindow (_ ("Session Properties"))
{
	SessionHandlePtr::set_session (s);
}
