/*
 * Keeps the video actions and the video timeline in step, in both directions. Calls that report a
 * state set the toggle actions, while calls for the user's toggles read those actions and open,
 * close or adjust the monitor through the editor's video timeline. The toggles themselves hold the
 * state between calls.
 */
#include <gtkmm/toggleaction.h>

#include "kiln/error.h"

#include "guikit/action_manager.h"

#include "config/i18n.h"
#include "editor/editor_context.h"
#include "editor/ops/video.h"
#include "video/video_timeline.h"

namespace {

void
set_sensitive (char const* group, char const* name, bool yn)
{
	if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action (group, name, false)) {
		a->set_sensitive (yn);
	}
}

// The order is the option numbering: number n is entry n - 1, so 1 is toggle-vmon-ontop and 6 is
// toggle-vmon-letterbox. Reordering the names would pair the numbers with the wrong toggles.
char const* const monitor_options[] = { "toggle-vmon-ontop", "toggle-vmon-timecode",   "toggle-vmon-frame",
					"toggle-vmon-osdbg", "toggle-vmon-fullscreen", "toggle-vmon-letterbox" };

} // namespace

void
set_close_video_sensitive (bool yn)
{
	set_sensitive ("Main", "CloseVideo", yn);
}

void
toggle_ruler_video (bool yn)
{
	if (Glib::RefPtr<Gtk::ToggleAction> t =
		    ActionManager::get_toggle_action ("Rulers", "toggle-video-ruler", false)) {
		t->set_active (yn);
	}
}

void
set_video_timeline_locked (EditorContext& ed, bool yn)
{
	ed.video_timeline ()->set_offset_locked (yn);
}

void
update_video_timeline (EditorContext& ed, bool flush)
{
	// The flush does not depend on the ruler toggle; only the redraw below does.
	if (flush) {
		ed.video_timeline ()->flush_local_cache ();
	}
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Rulers", "toggle-video-ruler", false);
	if (t && t->get_active ()) {
		ed.video_timeline ()->update_video_timeline ();
	}
}

/* state 0 stops, 1 starts, anything else flips; the view options are
 * there exactly while the monitor toggle is on */
void
toggle_pellum_proc (int state)
{
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Editor", "TogglePellumView", true);
	t->set_active (state == 0 ? false : state == 1 ? true : !t->get_active ());
	// Read back after the change, so that a flip passes on the resulting state and not the
	// requested number.
	bool const yn = t->get_active ();
	for (char const* name : monitor_options) {
		set_sensitive ("Editor", name, yn);
	}
	set_sensitive ("Editor", "zoom-vmon-100", yn);
}

/* what the monitor reports: a changed toggle tells the monitor again */
void
toggle_pellum_viewoption (int what, int state)
{
	if (what < 1 || what > 6) {
		return;
	}
	Glib::RefPtr<Gtk::ToggleAction> t =
		ActionManager::get_toggle_action ("Editor", monitor_options[what - 1], true);
	t->set_active (state == 0 ? false : state == 1 ? true : !t->get_active ());
}

void
set_pellum_sensitive (bool yn)
{
	set_sensitive ("Editor", "TogglePellumView", yn);
}

/* the user's toggles */
void
set_pellum_proc (EditorContext& ed)
{
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Editor", "TogglePellumView", true);
	if (t->get_active ()) {
		// A monitor needs its program, a nonzero duration and a local file. If one is lacking, the
		// toggle goes back off so that it does not show a monitor that was never opened.
		if (!ed.video_timeline ()->monitor_program_found () || ed.video_timeline ()->duration_samples () == 0 ||
		    !ed.video_timeline ()->file_is_local ()) {
			Kiln::warning << _ ("The video monitor is not available.") << endmsg;
			t->set_active (false);
			return;
		}
		ed.video_timeline ()->open_video_monitor ();
		// The open call's outcome is not returned here, so the running state is asked for and the
		// toggle follows it.
		if (!ed.video_timeline ()->monitor_running ()) {
			t->set_active (false);
		}
	} else {
		ed.video_timeline ()->close_video_monitor ();
	}
}

void
set_pellum_viewoption (EditorContext& ed, int what)
{
	// Option 7 has no entry in the table and no toggle to read, so it goes out with a fixed 0.
	if (what == 7) {
		ed.video_timeline ()->control_video_monitor (7, 0);
		return;
	}
	if (what < 1 || what > 6) {
		return;
	}
	Glib::RefPtr<Gtk::ToggleAction> t =
		ActionManager::get_toggle_action ("Editor", monitor_options[what - 1], false);
	if (t) {
		ed.video_timeline ()->control_video_monitor (what, t->get_active () ? 1 : 0);
	}
}
