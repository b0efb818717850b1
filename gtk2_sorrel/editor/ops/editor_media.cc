/*
 * Runs the session's copying of embedded sources behind a small progress window. The copying calls
 * back with a file's number, the total and its name; each report goes through the GUI's call_slot
 * to the label, and pending events are then flushed so the new text is drawn while the copying
 * still occupies the GUI thread.
 */
#include <gtkmm/label.h>

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"

#include "config/i18n.h"
#include "config/sorrel_dialog.h"
#include "config/timers.h"
#include "editor/editor_context.h"
#include "editor/ops/media.h"
#include "lanes/editor_commands.h"

namespace {

void
update_bring_in_message (Gtk::Label* label, uint32_t n, uint32_t total, std::string name)
{
	Timers::TimerSuspender t;
	// The name is passed first but shown as %1, so file 3 of 12 reads "Copying kick.wav, 3 of 12".
	label->set_text (string_compose ("Copying %1, %2 of %3", name, n, total));
	Guikit::UI::instance ()->flush_pending (1.0);
}

void
bring_in_callback (EditorContext& ed, Gtk::Label* label, uint32_t n, uint32_t total, std::string name)
{
	Guikit::UI::instance ()->call_slot (invalidator (ed.public_editor ()), [label, n, total, name] () {
		update_bring_in_message (label, n, total, name);
	});
}

} // namespace

void
bring_all_sources_into_session (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	SorrelDialog w (_ ("Moving embedded files into session folder"), false, false);
	Gtk::Label msg;
	w.get_vbox ()->pack_start (msg, true, true);
	msg.show ();
	w.present ();

	/* the window is drawn before the copying holds the GUI thread */
	Timers::TimerSuspender t;
	Guikit::UI::instance ()->flush_pending (3.0);
	ed.session ()->media ().bring_all_sources_into_session (
		[&ed, &msg] (uint32_t n, uint32_t total, std::string const& name) {
			bring_in_callback (ed, &msg, n, total, name);
		});
}
