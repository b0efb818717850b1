/* The editor's video commands: the video lane's lock and layout, and the
 * actions of the video monitor, which follow what the video timeline
 * reports. GUI thread. */
#include <gtkmm/toggleaction.h>

#include "kiln/error.h"

#include "guikit/action_manager.h"

#include "config/i18n.h"
#include "editor/editor.h"
#include "video/video_timeline.h"

namespace {

void
set_sensitive (char const* group, char const* name, bool yn)
{
	if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action (group, name, false)) {
		a->set_sensitive (yn);
	}
}

char const* const monitor_options[] = { "toggle-vmon-ontop", "toggle-vmon-timecode",   "toggle-vmon-frame",
					"toggle-vmon-osdbg", "toggle-vmon-fullscreen", "toggle-vmon-letterbox" };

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

void
Editor::set_video_timeline_locked (bool yn)
{
	_video_timeline->set_offset_locked (yn);
}

void
Editor::update_video_timeline (bool flush)
{
	if (flush) {
		_video_timeline->flush_local_cache ();
	}
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Rulers", "toggle-video-ruler", false);
	if (t && t->get_active ()) {
		_video_timeline->update_video_timeline ();
	}
}

/* state 0 stops, 1 starts, anything else flips; the view options are
 * there exactly while the monitor toggle is on */
void
Editor::toggle_pellum_proc (int state)
{
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Editor", "TogglePellumView", true);
	t->set_active (state == 0 ? false : state == 1 ? true : !t->get_active ());
	bool const yn = t->get_active ();
	for (char const* name : monitor_options) {
		set_sensitive ("Editor", name, yn);
	}
	set_sensitive ("Editor", "zoom-vmon-100", yn);
}

/* what the monitor reports: a changed toggle tells the monitor again */
void
Editor::toggle_pellum_viewoption (int what, int state)
{
	if (what < 1 || what > 6) {
		return;
	}
	Glib::RefPtr<Gtk::ToggleAction> t =
		ActionManager::get_toggle_action ("Editor", monitor_options[what - 1], true);
	t->set_active (state == 0 ? false : state == 1 ? true : !t->get_active ());
}

void
Editor::set_pellum_sensitive (bool yn)
{
	set_sensitive ("Editor", "TogglePellumView", yn);
}

/* the user's toggles */
void
Editor::set_pellum_proc ()
{
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Editor", "TogglePellumView", true);
	if (t->get_active ()) {
		if (!_video_timeline->monitor_program_found () || _video_timeline->duration_samples () == 0 ||
		    !_video_timeline->file_is_local ()) {
			Kiln::warning << _ ("The video monitor is not available.") << endmsg;
			t->set_active (false);
			return;
		}
		_video_timeline->open_video_monitor ();
		if (!_video_timeline->monitor_running ()) {
			t->set_active (false);
		}
	} else {
		_video_timeline->close_video_monitor ();
	}
}

void
Editor::set_pellum_viewoption (int what)
{
	if (what == 7) {
		_video_timeline->control_video_monitor (7, 0);
		return;
	}
	if (what < 1 || what > 6) {
		return;
	}
	Glib::RefPtr<Gtk::ToggleAction> t =
		ActionManager::get_toggle_action ("Editor", monitor_options[what - 1], false);
	if (t) {
		_video_timeline->control_video_monitor (what, t->get_active () ? 1 : 0);
	}
}
