/* The editor's selection, range and playback actions that take the
 * selection or the edit point as their range. */
#include "editor/editor.h"
#include "editor/ops/insert_time.h"
#include "editor/ops/moves.h"
#include "editor/ops/playback.h"
#include "editor/ops/region_props.h"
#include "editor/ops/select_all.h"
#include "editor/ops/split.h"
#include "editor/ops/tempo_bar.h"
#include "editor/ops/trim.h"

#include "guikit/action_manager.h"
#include "sorrel/location.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"

#include "config/actions.h"
#include "config/i18n.h"
#include "lanes/selection.h"

using SORREL::samplepos_t;

// Registers the selection, range and playback actions from two local tables plus a few single
// calls, and files each handle in a sensitivity list: session_sensitive_actions for most,
// time_selection_sensitive_actions for those that need a time range. It needs editor_action_group
// to exist and register_region_edit_actions to have run, because it picks up the crop action made
// there.
void
Editor::register_edit_range_actions ()
{
	using namespace ActionManager;
	Glib::RefPtr<Gtk::ActionGroup> g = editor_action_group;
	// The flags in the rows choose the direction or the strictness of a shared function. For
	// select_all_selectables_using_edit, true goes with the "after" labels and false with
	// "before"; for select_all_selectables_between, true takes what lies inside the edit range and
	// false what overlaps it. The alternate- rows repeat a handler under a second name, so a
	// second key binding can reach it.
	struct {
		char const* name;
		char const* label;
		// A sigc slot lets one column hold both lambdas and bound member functions. Rows built on
		// Editor::redo bind the count 1, which leaves a slot without arguments.
		sigc::slot<void> slot;
	} const actions[] = {
		{ "select-all-objects", N_ ("Select All Objects"),
		  [this] () { select_all_objects (*this, Selection::Set); } },
		{ "select-loop-range", N_ ("Set Range to Loop Range"), [this] () { set_selection_from_loop (*this); } },
		{ "select-punch-range", N_ ("Set Range to Punch Range"),
		  [this] () { set_selection_from_punch (*this); } },
		{ "select-from-regions", N_ ("Set Range to Selected Regions"),
		  [this] () { set_selection_from_region (*this); } },
		{ "select-all-after-edit-cursor", N_ ("Select All After Edit Point"),
		  [this] () { select_all_selectables_using_edit (*this, true, false); } },
		{ "alternate-select-all-after-edit-cursor", N_ ("Select All After Edit Point"),
		  [this] () { select_all_selectables_using_edit (*this, true, false); } },
		{ "select-all-before-edit-cursor", N_ ("Select All Before Edit Point"),
		  [this] () { select_all_selectables_using_edit (*this, false, false); } },
		{ "alternate-select-all-before-edit-cursor", N_ ("Select All Before Edit Point"),
		  [this] () { select_all_selectables_using_edit (*this, false, false); } },
		{ "select-all-between-cursors", N_ ("Select All Overlapping Edit Range"),
		  [this] () { select_all_selectables_between (*this, false); } },
		{ "select-all-within-cursors", N_ ("Select All Inside Edit Range"),
		  [this] () { select_all_selectables_between (*this, true); } },
		{ "select-range-between-cursors", N_ ("Select Edit Range"),
		  [this] () { select_range_between (*this); } },
		{ "select-all-in-punch-range", N_ ("Select All in Punch Range"),
		  [this] () { select_all_selectables_using_punch (*this); } },
		{ "select-all-in-loop-range", N_ ("Select All in Loop Range"),
		  [this] () { select_all_selectables_using_loop (*this); } },
		{ "set-loop-from-edit-range", N_ ("Set Loop from Selection"),
		  [this] () { set_loop_from_selection (*this, false); } },
		{ "set-punch-from-edit-range", N_ ("Set Punch from Selection"),
		  [this] () { set_punch_from_selection (*this); } },
		{ "set-session-from-edit-range", N_ ("Set Session Start/End from Selection"),
		  [this] () { set_session_extents_from_selection (*this); } },
		{ "main-menu-play-selected-regions", N_ ("Play Selected Regions"),
		  [this] () { play_selected_region (*this); } },
		{ "main-menu-tag-selected-regions", N_ ("Tag Selected Regions"),
		  [this] () { tag_selected_region (*this); } },
		{ "play-from-edit-point", N_ ("Play from Edit Point"), [this] () { play_from_edit_point (*this); } },
		{ "play-edit-range", N_ ("Play Edit Range"), [this] () { play_edit_range (*this); } },
		{ "alternate-redo", N_ ("Redo"), sigc::bind (sigc::mem_fun (*this, &Editor::redo), 1u) },
		{ "alternate-alternate-redo", N_ ("Redo"), sigc::bind (sigc::mem_fun (*this, &Editor::redo), 1u) },
		{ "export-audio", N_ ("Export Audio"), sigc::mem_fun (*this, &Editor::export_audio) },
		{ "export-range", N_ ("Export Range"), sigc::mem_fun (*this, &Editor::export_range) },
		{ "editor-fade-range", N_ ("Fade Range Selection"), [this] () { fade_range (*this); } },
		{ "remove-last-capture", N_ ("Remove Last Capture"),
		  sigc::mem_fun (*this, &Editor::remove_last_capture) },
		{ "tag-last-capture", N_ ("Tag Last Capture"), [this] () { tag_last_capture (*this); } },
	};
	// Registration gets its own copy of the slot, so the table can go away at the end of the
	// method. Each row added to the table becomes session sensitive here; an action that should
	// depend on something else has to be registered apart from it.
	for (auto const& a : actions) {
		session_sensitive_actions.push_back (register_action (g, a.name, _ (a.label), a.slot));
	}
	// A toggle carries an on/off state and needs register_toggle_action, so it cannot be a row of
	// the table above.
	session_sensitive_actions.push_back (
		register_toggle_action (g, "toggle-skip-playback", _ ("Use Skip Ranges"),
					sigc::mem_fun (*this, &Editor::toggle_skip_playback)));
	// The two flags are independent and give four actions: move_end picks which edge of the range
	// moves, next picks the direction of the search. The row with true, false therefore moves the
	// end of the range to the previous region boundary.
	struct {
		char const* name;
		char const* label;
		bool move_end, next;
	} const range_moves[] = {
		{ "move-range-start-to-previous-region-boundary", N_ ("Move Range Start to Previous Region Boundary"),
		  false, false },
		{ "move-range-start-to-next-region-boundary", N_ ("Move Range Start to Next Region Boundary"), false,
		  true },
		{ "move-range-end-to-previous-region-boundary", N_ ("Move Range End to Previous Region Boundary"), true,
		  false },
		{ "move-range-end-to-next-region-boundary", N_ ("Move Range End to Next Region Boundary"), true, true },
	};
	for (auto const& m : range_moves) {
		// Both flags are copied into the lambda, because m refers to a row of a local table that
		// no longer exists when the action is activated.
		session_sensitive_actions.push_back (
			register_action (g, m.name, _ (m.label), [this, move_end = m.move_end, next = m.next] () {
				move_range_selection_start_or_end_to_region_boundary (*this, move_end, next);
			}));
	}
	/* cropping needs a time range to crop to */
	if (Glib::RefPtr<Gtk::Action> crop = get_action ("Editor", "editor-crop", false)) {
		// The crop action is already in session_sensitive_actions from its registration, so it
		// ends up in both lists. The false in the lookup allows for a missing action, and the null
		// test then leaves the list as it was.
		time_selection_sensitive_actions.push_back (crop);
	}
	session_sensitive_actions.push_back (register_action (g, "play-from-edit-point-and-return",
							      _ ("Play from Edit Point and Return"),
							      [this] () { play_from_edit_point_and_return (*this); }));
	session_sensitive_actions.push_back (register_action (g, "set-auto-punch-range",
							      _ ("Set Auto Punch In/Out from Playhead"),
							      [this] () { set_auto_punch_range (*this); }));
	/* offered whenever there is a time range, with or without a session */
	time_selection_sensitive_actions.push_back (register_action (g, "set-tempo-from-edit-range",
								     _ ("Set Tempo from Edit Range = Bar"),
								     [this] () { use_range_as_bar (*this); }));
}

// Copies the state of the toggle into the configuration when the two differ. With the toggle on
// and the setting off, true is written; called again, the values match and nothing is written, so
// a toggle being brought into line with the configuration does not cause another write.
void
Editor::toggle_skip_playback ()
{
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Editor", "toggle-skip-playback", false);
	// The order of the tests matters: the action and the configuration pointer are both checked
	// for null before either is read.
	if (t && SORREL::Config && t->get_active () != SORREL::Config->get_skip_playback ()) {
		SORREL::Config->set_skip_playback (t->get_active ());
	}
}

// Registers the split, separate and crop actions, all of them session sensitive. It runs before
// register_edit_range_actions, which fetches "editor-crop" by name.
void
Editor::register_region_edit_actions ()
{
	using namespace ActionManager;
	// The lambda needs no capture because the list belongs to the ActionManager namespace and is
	// not a local variable.
	auto sens = [] (Glib::RefPtr<Gtk::Action> const& a) { session_sensitive_actions.push_back (a); };
	Glib::RefPtr<Gtk::ActionGroup> e = editor_action_group;
	// The leading :: picks the free function from the ops headers, so that a member of Editor with
	// the same name could not be chosen instead.
	sens (register_action (e, "split-region", _ ("Split/Separate"), [this] () { ::split_region (*this); }));
	sens (register_action (e, "editor-separate", _ ("Separate"),
			       sigc::mem_fun (*this, &Editor::separate_region_from_selection)));
	sens (register_action (e, "separate-from-punch", _ ("Separate Using Punch Range"),
			       [this] () { separate_region_from_punch (*this); }));
	sens (register_action (e, "separate-from-loop", _ ("Separate Using Loop Range"),
			       [this] () { separate_region_from_loop (*this); }));
	// Two action names share one crop function. The name "editor-crop" is also looked up as a
	// string elsewhere, so renaming it here means changing that lookup too.
	sens (register_action (e, "editor-crop", _ ("Crop"), [this] () { crop_region_to_selection (*this); }));
	sens (register_action (e, "crop", _ ("Crop"), [this] () { crop_region_to_selection (*this); }));
}

void
Editor::register_time_shift_actions ()
{
	// Both actions are registered while the list is being built, before the loop body first runs.
	// The list holds counted references and push_back copies them, so the handles outlive the
	// temporary list.
	for (Glib::RefPtr<Gtk::Action> const& a : {
		     ActionManager::register_action (editor_action_group, "insert-time", _ ("Insert Time"),
						     [this] () { do_insert_time (*this); }),
		     ActionManager::register_action (editor_action_group, "remove-time", _ ("Remove Time"),
						     [this] () { do_remove_time (*this); }),
	     }) {
		ActionManager::session_sensitive_actions.push_back (a);
	}
}
