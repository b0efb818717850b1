/* The application object's action-script buttons: twelve small buttons in
 * the transport bar, one per slot of the GUI interpreter, each running its
 * slot's script; the mouse assigns, re-assigns and removes the scripts. */
#include <iomanip>
#include <sstream>

#include "controls/sorrel_button.h"
#include "guikit/action_manager.h"
#include "guikit/keyboard.h"
#include "kiln/compose.h"

#include "app/key_editor.h"
#include "app/sorrel_ui.h"
#include "app/transport_bar.h"
#include "config/i18n.h"
#include "scripting/lua_instance.h"

namespace {

std::string
action_name (int slot)
{
	// Slot numbers count from 0 but names from 1, so slot 0 becomes "script-action-1".
	// Registration, button setup and updates build the name here, which keeps their lookups in
	// step.
	return string_compose ("script-action-%1", slot + 1);
}

} // namespace

void
SORREL_UI::register_lua_actions ()
{
	Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::create_action_group (global_bindings, "LuaAction");
	for (int i = 0; i < LuaInstance::max_slots; ++i) {
		// The lambda copies i, because the loop variable is gone by the time the action runs.
		Glib::RefPtr<Gtk::Action> a =
			ActionManager::register_action (g, action_name (i), string_compose (_ ("Unset #%1"), i + 1),
							[i] () { LuaInstance::instance ()->call_action (i); });
		a->set_tooltip (_ ("No action bound\nRight-click to assign"));
		a->set_sensitive (false);
	}
}

SorrelWidgets::SorrelButton&
SORREL_UI::action_script_button (int i)
{
	return transport_bar ().action_script_call_btn[i];
}

// Must run after register_lua_actions, since each button looks up its slot's action by name and
// dereferences it.
void
SORREL_UI::setup_action_script_buttons ()
{
	for (int i = 0; i < 12; ++i) {
		SorrelWidgets::SorrelButton& b = action_script_button (i);
		Glib::RefPtr<Gtk::Action> act = ActionManager::get_action ("LuaAction", action_name (i));
		b.set_name ("lua action button");
		std::ostringstream hex;
		// Hexadecimal keeps each label to one character: slot 9 shows "a" and slot 11 shows "c".
		hex << std::hex << (i + 1);
		b.set_text (hex.str ());
		b.set_related_action (act);
		// Connecting with false puts this handler ahead of the default one, so returning true
		// keeps the click from reaching it.
		b.signal_button_press_event ().connect (
			sigc::bind (sigc::mem_fun (*this, &SORREL_UI::bind_lua_action_script), i), false);
		b.set_visual_insensitive (!act->is_sensitive ());
		b.set_sizing_text ("88");
		b.set_no_show_all ();
	}
}

// An empty name means the slot has no script: label, tooltip and sensitivity go back to what
// register_lua_actions set.
void
SORREL_UI::update_action_script_btn (int i, std::string const& name)
{
	if (i < 0 || i > 11) {
		return;
	}
	SorrelWidgets::SorrelButton& b = action_script_button (i);
	LuaInstance* li = LuaInstance::instance ();
	if (li->lua_action_has_icon (i)) {
		// The pointer argument carries the slot number itself, not an address, and must never be
		// dereferenced.
		b.set_icon (&LuaInstance::render_action_icon, reinterpret_cast<void*> ((intptr_t) i));
	} else {
		b.set_icon (0, 0);
	}
	Glib::RefPtr<Gtk::Action> act = ActionManager::get_action ("LuaAction", action_name (i));
	if (!name.empty ()) {
		act->set_label (name);
		act->set_tooltip (string_compose (
			_ ("%1\n\nClick to run\nRight-click to re-assign\nShift+right-click to unassign"), name));
		act->set_sensitive (true);
	} else {
		act->set_label (string_compose (_ ("Unset #%1"), i + 1));
		act->set_tooltip (_ ("No action bound\nRight-click to assign"));
		act->set_sensitive (false);
	}
	/* an open key-binding editor lists the action under its new label */
	KeyEditor::UpdateBindings ();
}

bool
SORREL_UI::bind_lua_action_script (GdkEventButton* ev, int i)
{
	if (!_session) {
		return false;
	}
	LuaInstance* li = LuaInstance::instance ();
	std::string name;
	// A right click is handled for a filled or an empty slot, a left click only for an empty one.
	// A left click on a filled slot returns false, leaving the button to run the script.
	if (ev->button != 3 && !(ev->button == 1 && !li->lua_action_name (i, name))) {
		return false;
	}
	if (Guikit::Keyboard::modifier_state_equals (ev->state, Guikit::Keyboard::TertiaryModifier)) {
		li->remove_lua_action (i);
	} else {
		li->interactive_add (SORREL::LuaScriptInfo::EditorAction, i);
	}
	return true;
}
