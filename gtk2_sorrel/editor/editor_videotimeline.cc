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

/* the monitor's state as the timeline reports it: the toggles follow
 * without sending it back */
void
Editor::toggle_pellum_proc (int state)
{
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Editor", "TogglePellumView", false);
	if (!t) {
		return;
	}
	bool const yn = state < 0 ? !t->get_active () : state != 0;
	t->set_active (yn);
	set_sensitive ("Editor", "zoom-vmon-100", yn && _video_timeline->monitor_running ());
}

void
Editor::toggle_pellum_viewoption (int what, int state)
{
	if (what < 1 || what > 6) {
		return;
	}
	Glib::RefPtr<Gtk::ToggleAction> t =
		ActionManager::get_toggle_action ("Editor", monitor_options[what - 1], false);
	if (!t) {
		return;
	}
	_pellum_option_from_monitor = true;
	t->set_active (state < 0 ? !t->get_active () : state != 0);
	_pellum_option_from_monitor = false;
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
	set_sensitive ("Editor", "zoom-vmon-100", _video_timeline->monitor_running ());
}

void
Editor::set_pellum_viewoption (int what)
{
	if (_pellum_option_from_monitor) {
		return;
	}
	if (what == 7) {
		_video_timeline->control_video_monitor (7, 1);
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
