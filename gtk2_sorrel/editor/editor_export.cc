/* The editor's export commands. The export dialogs are not built yet:
 * each command says so rather than pretend to export. GUI thread. */
#include "kiln/compose.h"

#include "app/i18n.h"
#include "config/sorrel_message_dialog.h"
#include "editor/editor.h"

namespace {

void
not_built (char const* what)
{
	SorrelMessageDialog msg (string_compose (_ ("%1 is not available yet."), what), false, Gtk::MESSAGE_INFO,
				 Gtk::BUTTONS_OK, false);
	msg.run ();
}

} // namespace

void
Editor::export_audio ()
{
	if (_session) {
		not_built (_ ("Export"));
	}
}

void
Editor::stem_export ()
{
	if (_session) {
		not_built (_ ("Stem export"));
	}
}

void
Editor::export_selection ()
{
	if (_session) {
		not_built (_ ("Export of the selection"));
	}
}

void
Editor::export_range ()
{
	if (_session) {
		not_built (_ ("Export of a range"));
	}
}
