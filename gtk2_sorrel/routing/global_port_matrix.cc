#include "routing/global_port_matrix.h"

#include "config/i18n.h"

GlobalPortMatrixWindow::GlobalPortMatrixWindow (SORREL::Session* s, SORREL::DataType type)
	: SorrelWindow ("reset me soon")
{
	SessionHandlePtr::set_session (s);
	switch (type.symbol ()) {
	case SORREL::DataType::AUDIO:
		set_title (_ ("Audio Connection Manager"));
		break;
	case SORREL::DataType::MIDI:
		set_title (_ ("MIDI Connection Manager"));
		break;
	default:
		break;
	}
}

void
GlobalPortMatrixWindow::set_session (SORREL::Session* s)
{
	SessionHandlePtr::set_session (s);
	/* nothing to connect without a session */
	if (!s) {
		hide ();
	}
}
