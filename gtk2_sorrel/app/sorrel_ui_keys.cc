/* The application object's key dispatch, through every key-binding set
 * from the focus widget out to the global set, and the numeric transport
 * pad. */
#include <gtk/gtk.h>
#include <gtkmm/entry.h>

#include "guikit/action_manager.h"
#include "guikit/bindings.h"
#include "guikit/keyboard.h"

#include "app/sorrel_ui.h"
#include "lanes/editor_commands.h"

namespace {

Guikit::Bindings*
bindings_of (Gtk::Widget* w)
{
	return w ? static_cast<Guikit::Bindings*> (w->get_data ("sorrel-bindings")) : 0;
}

/* the first of w and its ancestors that has a set; none when none has */
Gtk::Widget*
with_bindings (Gtk::Widget* w)
{
	while (w && !bindings_of (w)) {
		w = w->get_parent ();
	}
	return w;
}

} // namespace

bool
SORREL_UI::key_event_handler (GdkEventKey* ev, Gtk::Window* win)
{
	Gtk::Window* w = win ? win : &_main_window;

	if (Gtk::Window* vk = virtual_keyboard_window.get (false)) {
		if (vk->get_visible () && gtk_window_propagate_key_event (vk->gobj (), ev)) {
			return true;
		}
	}

	/* releases are not resolved through bindings */
	if (ev->type != GDK_KEY_PRESS) {
		return false;
	}

	Guikit::Bindings* set = 0;
	if (w == &_main_window) {
		set = bindings_of (_tabs.get_nth_page (_tabs.get_current_page ()));
	} else {
		set = bindings_of (w);
	}
	if (set && set->empty ()) {
		set = 0;
	}
	return key_press_focus_accelerator_handler (*w, ev, set);
}

bool
SORREL_UI::key_press_focus_accelerator_handler (Gtk::Window& window, GdkEventKey* ev, Guikit::Bindings* set)
{
	Gtk::Widget* focus = window.get_focus ();
	Gtk::Widget* binding_widget = 0;
	bool entry_case = false;

	if (focus && (dynamic_cast<Gtk::Entry*> (focus) || Guikit::Keyboard::some_magic_widget_has_focus ())) {
		entry_case = true;
	} else if (focus) {
		if ((binding_widget = with_bindings (focus))) {
			set = bindings_of (binding_widget);
		}
	}

	uint32_t const mods = ev->state & Guikit::Keyboard::RelevantModifierKeyMask & ~(GDK_SHIFT_MASK | GDK_LOCK_MASK);
	bool typed = false;
	if (entry_case) {
		binding_widget = focus;
		if (!mods) {
			/* plain keys (Shift too) are the entry's first */
			if (gtk_window_propagate_key_event (window.gobj (), ev)) {
				return true;
			}
			typed = true;
		} else if (gtk_widget_is_sensitive (focus->gobj ()) && focus->get_data ("sorrel-takes-modified-keys") &&
			   gtk_widget_event (focus->gobj (), (GdkEvent*) ev)) {
			/* a panner's fine steps before the mixer's bindings of the
			 * same keys; only the widget itself, not its parents */
			return true;
		} else if (gtk_widget_is_sensitive (focus->gobj ()) &&
			   gtk_bindings_activate_event (GTK_OBJECT (focus->gobj ()), ev)) {
			/* the entry's own editing keys (select all, the clipboard,
			 * word moves) before any set; its handlers are passed by,
			 * since one that swallows the keys it does not type would
			 * swallow the program's shortcuts too */
			return true;
		}
	}

	Guikit::KeyboardKey const k (ev->state, ev->keyval);
	if (!set && binding_widget) {
		/* from an entry: the nearest set outwards */
		binding_widget = with_bindings (binding_widget);
		set = bindings_of (binding_widget);
	}
	while (set) {
		if (set->activate (k)) {
			return true;
		}
		if (!binding_widget) {
			break;
		}
		binding_widget = with_bindings (binding_widget->get_parent ());
		set = bindings_of (binding_widget);
	}

	if (typed) {
		/* the entry has had it already */
		if (global_bindings) {
			global_bindings->activate (k);
		}
		return true;
	}
	if (global_bindings && global_bindings->activate (k)) {
		return true;
	}
	gtk_window_propagate_key_event (window.gobj (), ev);
	return true;
}

void
SORREL_UI::transport_numpad_event (int num)
{
	if (_numpad_locate_happening) {
		_pending_locate_num = _pending_locate_num * 10 + num;
		return;
	}
	/* the toggles flip through their actions, whose handlers keep the
	 * options in step */
	auto flip = [] (const char* group, const char* name) {
		if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action (group, name, false)) {
			a->activate ();
		}
	};
	switch (num) {
	case 0:
		toggle_roll (false, false);
		break;
	case 1:
		transport_rewind (1);
		break;
	case 2:
		transport_forward (1);
		break;
	case 3:
		transport_record (true);
		break;
	case 4:
		flip ("Transport", "Loop");
		break;
	case 5:
		transport_record (false);
		flip ("Transport", "Loop");
		break;
	case 6:
		flip ("Transport", "TogglePunch");
		break;
	case 7:
		flip ("Transport", "ToggleClick");
		break;
	case 8:
		flip ("Transport", "ToggleAutoReturn");
		break;
	case 9:
		flip ("Transport", "ToggleFollowEdits");
		break;
	default:
		break;
	}
}

void
SORREL_UI::transport_numpad_decimal ()
{
	_numpad_timeout_connection.disconnect ();
	if (_numpad_locate_happening) {
		if (editor) {
			editor->goto_nth_marker (_pending_locate_num - 1);
		}
		_numpad_locate_happening = false;
	} else {
		_pending_locate_num = 0;
		_numpad_locate_happening = true;
		_numpad_timeout_connection = Glib::signal_timeout ().connect (
			sigc::mem_fun (*this, &SORREL_UI::transport_numpad_timeout), 2000);
	}
}

bool
SORREL_UI::transport_numpad_timeout ()
{
	_numpad_locate_happening = false;
	return false;
}
