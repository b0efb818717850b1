#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"
#include "sorrel/session.h"
#include "sorrel/session_transport.h"

#include "editor/editor_context.h"
#include "editor/ops/follow.h"
#include "lanes/editor_commands.h"

using SORREL::samplecnt_t;
using SORREL::samplepos_t;

void
reset_x_origin_to_follow_playhead (EditorContext& ed)
{
	samplepos_t const x = ed.playhead_cursor_sample ();
	samplecnt_t const page = ed.current_page_samples ();
	/* a move of the view still queued (a locate command's own centring)
	 * is where the view already is, as far as following goes */
	samplepos_t const left = ed.leftmost_sample_to_be ();
	if (x >= left && x <= left + page) {
		return;
	}
	SORREL::Session* s = ed.session ();
	if (s && s->transport ().transport_speed () < 0) {
		ed.public_editor ().center_screen (x > page / 2 ? x - page / 2 : page / 2);
		return;
	}
	bool const rolling = s && s->transport ().transport_rolling ();
	samplepos_t l;
	if (x < left) {
		/* rolling: the playhead ends at the right edge */
		l = rolling ? x - page : x - page / 4;
	} else {
		/* rolling: the playhead ends at the left edge */
		l = rolling ? x : x - (3 * page) / 4;
	}
	if (l < 0) {
		l = 0;
	}
	ed.center_screen_internal (l + page / 2, page);
}

void
toggle_follow_playhead ()
{
	/* through the action, whose handler sets the mode */
	if (Glib::RefPtr<Gtk::ToggleAction> t =
		    ActionManager::get_toggle_action ("Editor", "toggle-follow-playhead", false)) {
		t->set_active (!t->get_active ());
	}
}

void
toggle_stationary_playhead ()
{
	if (Glib::RefPtr<Gtk::ToggleAction> t =
		    ActionManager::get_toggle_action ("Editor", "toggle-stationary-playhead", false)) {
		t->set_active (!t->get_active ());
	}
}
