/*
 * Fills the toolbar's edit point and edit mode dropdowns and carries out the choices made there,
 * along with a few helpers for named actions, button settings and scripts. An edit point choice
 * goes to the editor context as a preference, while an edit mode choice goes to the global
 * configuration. The cycle functions step through the values the menus offer, starting from the
 * current one. The helpers look actions up by name and differ in how they treat a missing one.
 */
#include <iostream>

#include <gtkmm/action.h>
#include <gtkmm/actiongroup.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/radioaction.h>

#include "controls/sorrel_dropdown.h"
#include "guikit/action_manager.h"
#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/xml++.h"
#include "sorrel/rc_configuration.h"

#include "config/actions.h"
#include "config/application_hooks.h"
#include "config/i18n.h"
#include "editor/editor_context.h"
#include "editor/editor_toolbar.h"
#include "editor/ops/toolbar.h"
#include "lanes/editor_commands.h"
#include "scripting/lua_instance.h"

using namespace Editing;

namespace {

// Both tables are indexed by enum value when the menus are built, so their order has to follow
// EditPoint and EditMode, including the values that are not offered.
char const* const edit_point_names[] = { N_ ("Playhead"), N_ ("Marker"), N_ ("Mouse") };
char const* const edit_mode_names[] = { N_ ("Slide"), N_ ("Splice"), N_ ("Ripple"), N_ ("Lock") };

} // namespace

void
build_edit_point_menu (EditorContext& ed)
{
	std::vector<std::string>& strings = ed.toolbar ().edit_point_strings ();
	// Clearing both the strings and the items lets the menu be built again without doubling its
	// entries.
	strings.clear ();
	for (char const* n : edit_point_names) {
		strings.push_back (_ (n));
	}
	SorrelWidgets::SorrelDropdown& selector = ed.toolbar ().edit_point_selector ();
	selector.clear_items ();
	EditorContext* const e = &ed;
	/* the marker is never the edit point: not offered */
	for (EditPoint ep : { EditAtPlayhead, EditAtMouse }) {
		// The callback runs long after this function has returned, so it holds its own copies of
		// the pointer and the edit point.
		selector.add_menu_elem (strings[ep], [e, ep] () { edit_point_selection_done (*e, ep); });
	}
	// All the names take part in the sizing, even the one the menu leaves out.
	selector.set_sizing_texts (strings);
}

void
build_edit_mode_menu (EditorContext& ed)
{
	std::vector<std::string>& strings = ed.toolbar ().edit_mode_strings ();
	strings.clear ();
	for (char const* n : edit_mode_names) {
		strings.push_back (_ (n));
	}
	SorrelWidgets::SorrelDropdown& selector = ed.toolbar ().edit_mode_selector ();
	selector.clear_items ();
	// Splice is left out of the menu but keeps its string, because strings[m] is looked up by enum
	// value.
	for (SORREL::EditMode m : { SORREL::Slide, SORREL::Ripple, SORREL::Lock }) {
		selector.add_menu_elem (strings[m], [m] () { edit_mode_selection_done (m); });
	}
	selector.set_sizing_texts (strings);
}

// Returns null for a value outside the enum, for a missing action, which is also logged, and for
// an action that is not a radio action.
Glib::RefPtr<Gtk::RadioAction>
edit_point_action (EditPoint ep)
{
	char const* const names[] = { "edit-at-playhead", "edit-at-selected-marker", "edit-at-mouse" };
	// The cast turns a negative value into a very large one, so a single test covers both ends of
	// the names array.
	if ((unsigned) ep > EditAtMouse) {
		return Glib::RefPtr<Gtk::RadioAction> ();
	}
	Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Editor", names[ep], false);
	if (!a) {
		Kiln::error << string_compose (_ ("programming error: %1: %2"),
					       "Editor::edit_point_action could not find action to match edit point.",
					       names[ep])
			    << endmsg;
	}
	return Glib::RefPtr<Gtk::RadioAction>::cast_dynamic (a);
}

void
edit_point_chosen (EditorContext& ed, EditPoint ep)
{
	Glib::RefPtr<Gtk::RadioAction> a = edit_point_action (ep);
	// Switching a radio group also touches the member being turned off; only the one now active
	// may set the preference.
	if (a && a->get_active ()) {
		ed.set_edit_point_preference (ep, false);
	}
}

void
edit_point_selection_done (EditorContext& ed, EditPoint ep)
{
	ed.set_edit_point_preference (ep, false);
}

void
cycle_edit_point (EditorContext& ed, bool)
{
	// Anything other than the mouse, the marker included, moves to the mouse; the mouse goes back
	// to the playhead.
	ed.set_edit_point_preference (ed.edit_point () == EditAtMouse ? EditAtPlayhead : EditAtMouse);
}

void
set_edit_mode (SORREL::EditMode m)
{
	if (SORREL::Config) {
		SORREL::Config->set_edit_mode (m);
	}
}

void
edit_mode_selection_done (SORREL::EditMode m)
{
	set_edit_mode (m);
}

void
cycle_edit_mode ()
{
	if (!SORREL::Config) {
		return;
	}
	// The cycle runs Slide, Ripple, Lock and back to Slide. Splice is not in the menu, but a
	// configuration holding it still moves on, to Lock.
	switch (SORREL::Config->get_edit_mode ()) {
	case SORREL::Slide:
		set_edit_mode (SORREL::Ripple);
		break;
	case SORREL::Splice:
	case SORREL::Ripple:
		set_edit_mode (SORREL::Lock);
		break;
	case SORREL::Lock:
		set_edit_mode (SORREL::Slide);
		break;
	}
}

// Returns a copy, with an empty Buttons node when there are no hooks, settings or saved child, so
// callers need no null test.
XMLNode
button_settings ()
{
	XMLNode const* settings = ApplicationHooks::instance () ? ApplicationHooks::instance ()->editor_settings () : 0;
	XMLNode const* node = settings ? settings->child ("Buttons") : 0;
	return node ? *node : XMLNode ("Buttons");
}

void
access_action (EditorContext& ed, std::string const& group, std::string const& name)
{
	if (!ed.session ()) {
		return;
	}
	// The thread can be checked only once the UI object exists, so an earlier call skips the test.
	if (Guikit::UI::theGtkUI && !Guikit::UI::caller_is_ui_thread ()) {
		Kiln::fatal << "programming error: Editor::access_action called outside the GUI thread" << endmsg;
	}
	// The lookup may throw for an unknown name; that is reported on stderr, and the caller carries
	// on.
	try {
		Glib::RefPtr<Gtk::Action> a = ActionManager::get_action (group, name, true);
		if (a) {
			a->activate ();
		}
	} catch (ActionManager::MissingActionException const& e) {
		std::cerr << "MissingActionException:" << e.what () << std::endl;
	}
}

void
set_toggleaction (std::string const& group, std::string const& name, bool yn)
{
	ActionManager::set_toggleaction_state (group, name, yn);
}

// Gives null when the editor's action group is not set or has no such action, so the caller must
// test the result.
Gtk::MenuItem*
action_menu_item (EditorContext& ed, std::string const& name)
{
	Glib::RefPtr<Gtk::ActionGroup> const& g = ed.public_editor ().editor_action_group;
	Glib::RefPtr<Gtk::Action> a = g ? g->get_action (name) : Glib::RefPtr<Gtk::Action> ();
	return a ? a->create_menu_item () : 0;
}

void
trigger_script (int n)
{
	if (LuaInstance* l = LuaInstance::instance ()) {
		l->call_action (n);
	}
}
