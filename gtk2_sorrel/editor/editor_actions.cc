/* The editor's key bindings and the actions of what it does so far: zoom,
 * zoom focus, scrolling and the view's own undo. */
#include "editor/editor.h"
#include "editor/editor_history.h"
#include "editor/editor_mixer.h"
#include "editor/editor_side_panel.h"
#include "editor/ops/clipboard.h"
#include "editor/ops/ranges.h"
#include "editor/ops/view_nav.h"
#include "editor/ops/zoom.h"
#include "editor/view_history.h"
#include "editor/zoom_focus_setting.h"

#include <gtkmm/radioaction.h>

#include "guikit/bindings.h"

#include "config/actions.h"
#include "config/i18n.h"

using namespace Editing;

// Fetches the binding set named "Editor" into key_bindings and attaches the same pointer to the
// content box. register_actions passes key_bindings to create_action_group, so this has to run
// first, or the groups would be built without the set.
void
Editor::load_bindings ()
{
	key_bindings = Guikit::Bindings::get_bindings ("Editor");
	_content_hbox.set_data ("sorrel-bindings", key_bindings);
}

// Creates the action groups, then fills them, partly here and partly through helpers such as
// register_region_edit_actions that add to editor_action_group. _side_panel, _mixer, _edit_history
// and _zoom_focus_setting are dereferenced during this call and must exist before it;
// _view_history is reached when its action fires.
void
Editor::register_actions ()
{
	using namespace ActionManager;

	editor_action_group = create_action_group (key_bindings, "Editor");
	editor_menu_action_group = create_action_group (key_bindings, "EditorMenu");
	Glib::RefPtr<Gtk::ActionGroup> g = editor_action_group;

	register_action (g, "horolog-zoom-out", _ ("Zoom Out"), [this] () { ::horolog_zoom_step (*this, true); });
	register_action (g, "horolog-zoom-in", _ ("Zoom In"), [this] () { ::horolog_zoom_step (*this, false); });
	register_action (g, "zoom-to-session", _ ("Zoom to Session"), [this] () { horolog_zoom_session (*this); });
	register_action (g, "zoom-to-extents", _ ("Zoom to Extents"), [this] () { horolog_zoom_extents (*this); });
	register_action (g, "zoom-to-selection", _ ("Zoom to Selection"),
			 [this] () { horolog_zoom_selection (*this, Both); });
	register_action (g, "zoom-to-selection-horiz", _ ("Zoom to Selection (Horizontal)"),
			 [this] () { horolog_zoom_selection (*this, Horizontal); });
	register_action (g, "toggle-zoom", _ ("Toggle Zoom State"), [this] () { _view_history->swap_visual_state (); });
	register_action (g, "duplicate", _ ("Duplicate"), [this] () { duplicate_range (*this, false); });
	register_action (g, "multi-duplicate", _ ("Multi-Duplicate..."), [this] () { duplicate_range (*this, true); });

	// N_ marks the labels for translation without translating them; the loop below does that with
	// _ () at registration. Spans are in milliseconds, so five minutes is 5 * 60 * 1000 = 300000.
	struct {
		char const* name;
		char const* label;
		int64_t ms;
	} const presets[] = {
		{ "zoom_10_ms", N_ ("Zoom to 10 ms"), 10 },       { "zoom_100_ms", N_ ("Zoom to 100 ms"), 100 },
		{ "zoom_1_sec", N_ ("Zoom to 1 sec"), 1000 },     { "zoom_10_sec", N_ ("Zoom to 10 sec"), 10000 },
		{ "zoom_1_min", N_ ("Zoom to 1 min"), 60000 },    { "zoom_5_min", N_ ("Zoom to 5 min"), 300000 },
		{ "zoom_10_min", N_ ("Zoom to 10 min"), 600000 },
	};
	for (auto const& p : presets) {
		// The lambda copies the number out of the row. The table is a local that is gone when this
		// method returns, while the action can fire much later, so capturing p by reference would
		// dangle.
		register_action (g, p.name, _ (p.label), [this, ms = p.ms] () { set_zoom_preset (*this, ms); });
	}
	register_action (g, "scroll-backward", _ ("Scroll Backward"), [this] () { scroll_backward (*this, 0.8f); });
	register_action (g, "scroll-forward", _ ("Scroll Forward"), [this] () { scroll_forward (*this, 0.8f); });

	register_ruler_actions ();
	register_toggle_action (g, "show-editor-list", _ ("Show Editor List"),
				sigc::mem_fun (*_side_panel, &EditorSidePanel::editor_list_button_toggled));
	register_toggle_action (g, "show-editor-mixer", _ ("Show Editor Mixer"),
				sigc::mem_fun (*_mixer, &EditorMixer::editor_mixer_button_toggled));
	register_action (g, "lock", Q_ ("Session|Lock"), [this] () { _gui_lock.lock (); });
	register_toggle_action (g, "ToggleSummary", _ ("Show Summary"), sigc::mem_fun (*this, &Editor::set_summary));
	register_toggle_action (g, "ToggleGroupTabs", _ ("Show Group Tabs"),
				sigc::mem_fun (*this, &Editor::set_group_tabs));
	/* both rows show until a session's configuration says otherwise */
	_toggles_follow_config = true;
	// Switching on a toggle that is off makes GTK emit its signal, so set_summary and
	// set_group_tabs can run inside this loop, while the flag is raised. The lookup is by name, so
	// both toggles have to be registered first.
	for (char const* n : { "ToggleSummary", "ToggleGroupTabs" }) {
		ActionManager::get_toggle_action ("Editor", n)->set_active (true);
	}
	_toggles_follow_config = false;
	register_snap_actions ();
	/* the session's undo history, and the editor's own of selection changes */
	Glib::RefPtr<Gtk::Action> const undo =
		register_action (g, "undo", Q_ ("Command|Undo"), sigc::bind (sigc::mem_fun (*this, &Editor::undo), 1u));
	Glib::RefPtr<Gtk::Action> const redo =
		register_action (g, "redo", _ ("Redo"), sigc::bind (sigc::mem_fun (*this, &Editor::redo), 1u));
	Glib::RefPtr<Gtk::Action> const undo_selection =
		register_action (g, "undo-last-selection-op", _ ("Undo Selection Change"),
				 sigc::mem_fun (*this, &Editor::undo_selection_op));
	Glib::RefPtr<Gtk::Action> const redo_selection =
		register_action (g, "redo-last-selection-op", _ ("Redo Selection Change"),
				 sigc::mem_fun (*this, &Editor::redo_selection_op));
	// The four handles share one type, so a swapped pair would still compile; keep the order undo,
	// redo, selection undo, selection redo.
	_edit_history->set_actions (undo, redo, undo_selection, redo_selection);
	for (Glib::RefPtr<Gtk::Action> const& a : { undo, redo, undo_selection, redo_selection }) {
		session_sensitive_actions.push_back (a);
	}
	/* the clipboard */
	for (Glib::RefPtr<Gtk::Action> const& a : {
		     // The braced list registers the actions in the order written and collects the
		     // returned handles for the loop body. Two names run the same delete_, which lets each
		     // have a key binding of its own.
		     register_action (g, "editor-cut", _ ("Cut"), [this] () { cut (*this); }),
		     register_action (g, "editor-delete", _ ("Delete"), [this] () { delete_ (*this); }),
		     register_action (g, "alternate-editor-delete", _ ("Delete"), [this] () { delete_ (*this); }),
		     register_action (g, "editor-copy", _ ("Copy"), [this] () { copy (*this); }),
		     register_action (g, "editor-paste", _ ("Paste"), [this] () { keyboard_paste (*this); }),
	     }) {
		session_sensitive_actions.push_back (a);
	}

	// This call has to stay ahead of register_edit_range_actions: it creates "editor-crop", which
	// that method looks up by name to tie it to the time selection. With the order reversed the
	// lookup would find nothing and skip that step without an error.
	register_region_edit_actions ();
	register_nav_actions ();
	register_region_actions ();
	register_edit_range_actions ();
	register_script_actions ();
	register_track_actions ();
	register_action (g, "cycle-zoom-focus", _ ("Next Zoom Focus"), [this] () { cycle_zoom_focus (*this); });
	register_time_shift_actions ();

	Glib::RefPtr<Gtk::ActionGroup> zoom = create_action_group (key_bindings, "Zoom");
	// One group object is passed to each registration in the loop, which makes the zoom focus
	// choices exclude one another. Declared inside the loop, it would give each choice a group of
	// its own.
	Gtk::RadioAction::Group focus_group;
	for (ZoomFocusSetting::Action const& f : ZoomFocusSetting::actions ()) {
		Glib::RefPtr<Gtk::Action> a = register_radio_action (
			zoom, focus_group, f.name, _ (f.label),
			sigc::bind (sigc::mem_fun (*_zoom_focus_setting, &ZoomFocusSetting::zoom_focus_chosen),
				    f.focus));
		session_sensitive_actions.push_back (a);
	}
}
