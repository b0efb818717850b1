/* The editor's video commands. There is no video timeline or video
 * monitor program here: the commands keep the actions' states and do
 * nothing else. GUI thread. */
#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"

#include "editor/editor.h"

namespace {

void
set_sensitive (char const* group, char const* name, bool yn)
{
	if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action (group, name, false)) {
		a->set_sensitive (yn);
	}
}

} // namespace

void
Editor::set_close_video_sensitive (bool yn)
{
	set_sensitive ("Main", "CloseVideo", yn);
}

void
Editor::toggle_ruler_video (bool yn)
{
	if (Glib::RefPtr<Gtk::ToggleAction> t =
		    ActionManager::get_toggle_action ("Rulers", "toggle-video-ruler", false)) {
		t->set_active (yn);
	}
}

/* the monitor program's commands: there is no such program, so its
 * action is never made and these change nothing */
void
Editor::toggle_pellum_proc (int)
{
}

void
Editor::toggle_pellum_viewoption (int, int)
{
}

void
Editor::set_pellum_sensitive (bool)
{
}
