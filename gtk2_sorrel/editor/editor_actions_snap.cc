/* The edit point, edit mode, snap mode and grid type actions, the
 * playhead's follow and stationary toggles, each set to the editor's own
 * value once registered. */
#include "editor/editor.h"
#include "editor/editor_grid_choices.h"
#include "editor/ops/toolbar.h"

#include <gtkmm/radioaction.h>
#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"

#include "config/actions.h"
#include "config/i18n.h"

using namespace Editing;
using namespace EditorGrid;

void
Editor::register_snap_actions ()
{
	using namespace ActionManager;
	Glib::RefPtr<Gtk::ActionGroup> g = editor_action_group;

	Gtk::RadioAction::Group edit_point_group;
	struct {
		EditPoint ep;
		char const* name;
		char const* label;
	} const edit_points[] = {
		{ EditAtPlayhead, "edit-at-playhead", N_ ("Playhead") },
		{ EditAtMouse, "edit-at-mouse", N_ ("Mouse") },
		{ EditAtSelectedMarker, "edit-at-selected-marker", N_ ("Marker") },
	};
	for (auto const& e : edit_points) {
		register_radio_action (g, edit_point_group, e.name, _ (e.label),
				       [this, ep = e.ep] () { edit_point_chosen (*this, ep); });
	}
	register_action (g, "cycle-edit-point", _ ("Change Edit Point"),
			 [this] () { cycle_edit_point (*this, false); });
	register_action (g, "cycle-edit-point-with-marker", _ ("Change Edit Point Including Marker"),
			 [this] () { cycle_edit_point (*this, true); });

	struct {
		SORREL::EditMode m;
		char const* name;
		char const* label;
	} const edit_modes[] = {
		{ SORREL::Ripple, "set-edit-ripple", N_ ("Ripple") },
		{ SORREL::Slide, "set-edit-slide", N_ ("Slide") },
		{ SORREL::Lock, "set-edit-lock", N_ ("EditMode|Lock") },
	};
	for (auto const& e : edit_modes) {
		register_action (g, e.name, e.m == SORREL::Lock ? Q_ ("EditMode|Lock") : _ (e.label),
				 [m = e.m] () { set_edit_mode (m); });
	}
	register_action (g, "cycle-edit-mode", _ ("Cycle Edit Mode"), &cycle_edit_mode);

	register_action (g, "GridChoice", _ ("Snap & Grid"));
	Gtk::RadioAction::Group snap_group;
	for (SnapInfo const& s : snaps) {
		register_radio_action (g, snap_group, s.action, _ (s.label),
				       sigc::bind (sigc::mem_fun (*this, &Editor::snap_mode_chosen), s.mode));
	}
	_snap_mode_button.set_text (_ ("Snap"));
	_snap_mode_button.set_name ("mouse mode button");
	_snap_mode_button.signal_button_press_event ().connect (sigc::mem_fun (*this, &Editor::snap_mode_button_press),
								false);
	register_action (g, "cycle-snap-mode", _ ("Toggle Snap"), sigc::mem_fun (*this, &Editor::cycle_snap_mode));
	register_action (g, "next-grid-choice", _ ("Next Quantize Grid Choice"),
			 sigc::mem_fun (*this, &Editor::next_grid_choice));
	register_action (g, "prev-grid-choice", _ ("Previous Quantize Grid Choice"),
			 sigc::mem_fun (*this, &Editor::prev_grid_choice));

	Glib::RefPtr<Gtk::ActionGroup> snap = create_action_group (key_bindings, "Snap");
	Gtk::RadioAction::Group grid_group;
	for (GridType t : grid_registration_order) {
		register_radio_action (snap, grid_group, grids[t].action, _ (grids[t].label),
				       sigc::bind (sigc::mem_fun (*this, &Editor::grid_type_chosen), t));
	}

	session_sensitive_actions.push_back (
		register_toggle_action (g, "toggle-follow-playhead", _ ("Follow Playhead"),
					sigc::mem_fun (*this, &Editor::follow_playhead_toggled)));
	register_toggle_action (g, "toggle-stationary-playhead", _ ("Stationary Playhead"),
				sigc::mem_fun (*this, &Editor::stationary_playhead_toggled));

	/* the first member of a radio group starts active: the editor's own
	 * values instead, whose handlers then find nothing changed */
	grid_type_selection_done (_grid_type);
	snap_mode_selection_done (_snap_mode);
	Glib::RefPtr<Gtk::RadioAction>::cast_dynamic (
		get_action ("Editor", _edit_point == EditAtMouse ? "edit-at-mouse" : "edit-at-playhead"))
		->set_active (true);
	get_toggle_action ("Editor", "toggle-follow-playhead")->set_active (_follow_playhead);
	get_toggle_action ("Editor", "toggle-stationary-playhead")->set_active (_stationary_playhead);
}
