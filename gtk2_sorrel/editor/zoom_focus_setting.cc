/*
 * Keeps the zoom focus in step between the dropdown, the radio actions and the stored value. A
 * dropdown choice only activates the matching radio action; zoom_focus_chosen then stores the
 * focus through set_zoom_focus, which updates the dropdown's text and saves.
 */
#include "editor/zoom_focus_setting.h"

#include <string>

#include <gtkmm/radioaction.h>

#include "config/actions.h"
#include "config/i18n.h"
#include "editor/editor.h"
#include "editor/editor_toolbar.h"

using namespace Editing;

namespace {

std::vector<ZoomFocusSetting::Action> const focus_actions = {
	{ ZoomFocusLeft, "zoom-focus-left", N_ ("Zoom Focus Left") },
	{ ZoomFocusRight, "zoom-focus-right", N_ ("Zoom Focus Right") },
	{ ZoomFocusCenter, "zoom-focus-center", N_ ("Zoom Focus Center") },
	{ ZoomFocusPlayhead, "zoom-focus-playhead", N_ ("Zoom Focus Playhead") },
	{ ZoomFocusMouse, "zoom-focus-mouse", N_ ("Zoom Focus Mouse") },
	{ ZoomFocusEdit, "zoom-focus-edit", N_ ("Zoom Focus Edit Point") },
};

// Gives an empty pointer for a focus that is not in the table or an action that is not a radio
// action, so callers test the result.
Glib::RefPtr<Gtk::RadioAction>
zoom_focus_action (ZoomFocus focus)
{
	for (ZoomFocusSetting::Action const& f : focus_actions) {
		if (f.focus == focus) {
			return Glib::RefPtr<Gtk::RadioAction>::cast_dynamic (
				ActionManager::get_action ("Zoom", f.name, false));
		}
	}
	return Glib::RefPtr<Gtk::RadioAction> ();
}

} // namespace

ZoomFocusSetting::ZoomFocusSetting (Editor* e)
	: EditorComponent (e)
{
}

std::vector<ZoomFocusSetting::Action> const&
ZoomFocusSetting::actions ()
{
	return focus_actions;
}

void
ZoomFocusSetting::set_zoom_focus (ZoomFocus f)
{
	EditorToolbar& toolbar = _editor->toolbar ();
	// The focus value is the index into the strings, so their order must follow the enum.
	std::string const& label = toolbar.zoom_focus_strings ()[f];
	if (label != toolbar.zoom_focus_selector ().get_text ()) {
		toolbar.zoom_focus_selector ().set_text (label);
	}
	if (f != _zoom_focus) {
		_zoom_focus = f;
		_editor->instant_save ();
	}
}

void
ZoomFocusSetting::hold_zoom_focus (ZoomFocus f)
{
	// Only the first hold records the chosen focus. A second hold before the release changes the
	// working focus, and the release still goes back to the user's choice.
	if (!_zoom_focus_held) {
		_held_zoom_focus = _zoom_focus;
		_zoom_focus_held = true;
	}
	_zoom_focus = f;
}

void
ZoomFocusSetting::release_zoom_focus ()
{
	if (_zoom_focus_held) {
		_zoom_focus = _held_zoom_focus;
		_zoom_focus_held = false;
	}
}

void
ZoomFocusSetting::zoom_focus_chosen (ZoomFocus focus)
{
	/* the member that has just become inactive is told too */
	Glib::RefPtr<Gtk::RadioAction> a = zoom_focus_action (focus);
	if (a && a->get_active ()) {
		set_zoom_focus (focus);
	}
}

void
ZoomFocusSetting::zoom_focus_selection_done (ZoomFocus focus)
{
	if (Glib::RefPtr<Gtk::RadioAction> a = zoom_focus_action (focus)) {
		a->set_active (true);
	}
}
