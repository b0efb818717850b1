/*
 * Keeps the toolkit's shared keyboard state in static members: the keys held down, the modifiers
 * and buttons that stand for each gesture, and the window that last took the focus. The first
 * Keyboard built installs a GTK key snooper, which fills the set behind key_is_down and emits the
 * release signals. The event tests compare a button event with the configured button and modifier,
 * looking only at the bits of RelevantModifierKeyMask. That mask is derived from the modifier
 * settings, so the set_*_modifier calls go through set_modifier, which rebuilds it. Settings
 * travel to and from XML in get_state and set_state, while key bindings are read and written
 * through Bindings.
 */
#include "guikit/keyboard.h"

#include <set>

#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include "guikit/bindings.h"
#include "kiln/error.h"
#include "kiln/xml++.h"

using namespace Guikit;

namespace {

// Built on the first call, so it does not depend on the order in which static objects are
// initialised. Holds lower-case keyvals; snooper and key_is_down must fold case alike or lookups
// miss.
std::set<uint32_t>&
keys_down ()
{
	static std::set<uint32_t> s;
	return s;
}

} // namespace

Keyboard* Keyboard::_the_keyboard = 0;
int Keyboard::_snooper_id = 0;
// Borrowed, not owned: the focus handlers set and clear it, and it is null when no window is
// current.
Gtk::Window* Keyboard::_current_window = 0;
// While this is false save_keybindings refuses with -1.
bool Keyboard::_can_save_keybindings = false;
bool Keyboard::_some_magic_widget_has_focus = false;

uint32_t Keyboard::PrimaryModifier = GDK_CONTROL_MASK;
uint32_t Keyboard::SecondaryModifier = GDK_MOD1_MASK;
uint32_t Keyboard::ScrollZoomVerticalModifier = GDK_MOD1_MASK;
uint32_t Keyboard::TertiaryModifier = GDK_SHIFT_MASK;
uint32_t Keyboard::ScrollZoomHorizontalModifier = GDK_CONTROL_MASK;
uint32_t Keyboard::ScrollHorizontalModifier = GDK_SHIFT_MASK;
uint32_t Keyboard::Level4Modifier = GDK_MOD4_MASK;
/* not the primary modifier: that is the constrained drag's at start, and
 * a state equal to both means neither, so a copy drag would be out of reach */
uint32_t Keyboard::CopyModifier = GDK_MOD1_MASK;
uint32_t Keyboard::RangeSelectModifier = GDK_SHIFT_MASK;
uint32_t Keyboard::GainFineScaleModifier = GDK_CONTROL_MASK;
uint32_t Keyboard::GainExtraFineScaleModifier = GDK_MOD1_MASK;
uint32_t Keyboard::snap_mod = GDK_MOD1_MASK;
// Two bits, both needed for a match. With Control and Alt held, modifier_state_equals accepts this
// one and rejects snap_mod, but modifier_state_contains accepts both.
uint32_t Keyboard::snap_delta_mod = GDK_MOD1_MASK | GDK_CONTROL_MASK;
uint32_t Keyboard::edit_but = 3;
uint32_t Keyboard::edit_mod = GDK_CONTROL_MASK;
uint32_t Keyboard::delete_but = 3;
uint32_t Keyboard::delete_mod = GDK_SHIFT_MASK;
uint32_t Keyboard::insert_note_but = 1;
uint32_t Keyboard::insert_note_mod = GDK_CONTROL_MASK;
std::string Keyboard::_current_binding_name;

// Starting value for tests made before a Keyboard exists; the constructor replaces it with the
// union of the settings.
uint32_t Keyboard::RelevantModifierKeyMask = GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SHIFT_MASK | GDK_MOD4_MASK;
sigc::signal<void> Keyboard::RelevantModifierKeysChanged;
sigc::signal<void> Keyboard::ZoomVerticalModifierReleased;
sigc::signal1<void, uint32_t> Keyboard::ModifierReleased;
sigc::signal1<void, Gtk::Window*> Keyboard::HideMightMeanQuit;

// Binding name to file path; load_keybindings searches it backwards, from path to name.
std::map<std::string, std::string> Keyboard::binding_files;
std::string Keyboard::user_keybindings_path;
const char* Keyboard::binding_filename_suffix = ".keys";

Keyboard::Keyboard ()
{
	// Only the first instance installs the snooper and becomes the owner; a later one just
	// recomputes the mask, so key events are not handled twice.
	if (!_the_keyboard) {
		_the_keyboard = this;
		_snooper_id = gtk_key_snooper_install (&Keyboard::snooper, 0);
	}
	RelevantModifierKeyMask = PrimaryModifier | SecondaryModifier | TertiaryModifier | Level4Modifier |
				  CopyModifier | RangeSelectModifier | snap_mod | snap_delta_mod | edit_mod |
				  delete_mod | insert_note_mod;
}

Keyboard::~Keyboard ()
{
	// An instance that does not own the snooper leaves the shared state alone. The owner also
	// forgets the held keys, since their releases will no longer be seen.
	if (_the_keyboard == this) {
		_the_keyboard = 0;
		gtk_key_snooper_remove (_snooper_id);
		_snooper_id = 0;
		keys_down ().clear ();
	}
}

void
Keyboard::reset_relevant_modifier_key_mask ()
{
	RelevantModifierKeyMask = PrimaryModifier | SecondaryModifier | TertiaryModifier | Level4Modifier |
				  CopyModifier | RangeSelectModifier | snap_mod | snap_delta_mod | edit_mod |
				  delete_mod | insert_note_mod;
	// Emitted after the mask is rebuilt, so handlers already test against the new one.
	RelevantModifierKeysChanged (); /* EMIT SIGNAL */
}

bool
Keyboard::modifier_state_contains (uint32_t state, uint32_t mask)
{
	// Every bit of mask must be set and extra ones are allowed; a mask of 0 therefore matches any
	// state.
	return (state & mask) == mask;
}

bool
Keyboard::modifier_state_equals (uint32_t state, uint32_t mask)
{
	// Bits outside the relevant mask are dropped first. Control plus Mod2 still equals Control as
	// long as no setting uses Mod2, while Control plus Shift does not. A mask with a bit outside
	// the relevant ones can never match.
	return (state & RelevantModifierKeyMask) == mask;
}

bool
Keyboard::no_modifiers_active (uint32_t state)
{
	return (state & RelevantModifierKeyMask) == 0;
}

bool
Keyboard::is_context_menu_event (GdkEventButton* ev)
{
	if (!ev) {
		return false;
	}
	/* button 3, or a Control click for a one-button pointer */
	return (ev->button == 3 && (ev->state & RelevantModifierKeyMask) == 0) ||
	       (ev->button == 1 && modifier_state_equals (ev->state, GDK_CONTROL_MASK | GDK_MOD1_MASK));
}

bool
Keyboard::is_button2_event (GdkEventButton* ev)
{
	return ev && ev->button == 2;
}

bool
Keyboard::is_edit_event (GdkEventButton* ev)
{
	// The exact match keeps the button 3 gestures apart. With the defaults, Control makes it an
	// edit, Shift a delete, no modifier a context menu, and Control with Shift none of these.
	return ev && ev->button == edit_but && modifier_state_equals (ev->state, edit_mod);
}

bool
Keyboard::is_delete_event (GdkEventButton* ev)
{
	return ev && ev->button == delete_but && modifier_state_equals (ev->state, delete_mod);
}

void
Keyboard::set_edit_modifier (uint32_t m)
{
	set_modifier (m, edit_mod);
}

void
Keyboard::set_delete_modifier (uint32_t m)
{
	set_modifier (m, delete_mod);
}

void
Keyboard::set_insert_note_modifier (uint32_t m)
{
	set_modifier (m, insert_note_mod);
}

void
Keyboard::set_snap_modifier (uint32_t m)
{
	set_modifier (m, snap_mod);
}

void
Keyboard::set_snap_delta_modifier (uint32_t m)
{
	set_modifier (m, snap_delta_mod);
}

// The caller passes the setting itself by reference, so it is stored before the mask is rebuilt
// from all of them.
void
Keyboard::set_modifier (uint32_t newval, uint32_t& var)
{
	var = newval;
	reset_relevant_modifier_key_mask ();
}

bool
Keyboard::key_is_down (uint32_t keyval)
{
	// Folding case lets a query for either A or a find the same key.
	return keys_down ().count (gdk_keyval_to_lower (keyval)) > 0;
}

namespace {

/* the modifier a key press sets, or 0 */
uint32_t
modifier_of_key (guint keyval)
{
	switch (keyval) {
	case GDK_KEY_Shift_L:
	case GDK_KEY_Shift_R:
		return GDK_SHIFT_MASK;
	case GDK_KEY_Control_L:
	case GDK_KEY_Control_R:
		return GDK_CONTROL_MASK;
	case GDK_KEY_Alt_L:
	case GDK_KEY_Alt_R:
	case GDK_KEY_Meta_L:
	case GDK_KEY_Meta_R:
		return GDK_MOD1_MASK;
	case GDK_KEY_Super_L:
	case GDK_KEY_Super_R:
		return GDK_MOD4_MASK;
	default:
		return 0;
	}
}

} // namespace

int
Keyboard::snooper (GtkWidget*, GdkEventKey* ev, gpointer)
{
	/* only watched, never taken */
	uint32_t const k = gdk_keyval_to_lower (ev->keyval);
	if (ev->type == GDK_KEY_PRESS) {
		// Auto-repeat sends more presses, which change nothing in a set. Lower case matters here:
		// press a, then Shift, and the release arrives as A, yet it still removes the a.
		keys_down ().insert (k);
	} else if (ev->type == GDK_KEY_RELEASE) {
		// Removed before the signals go out, so a handler that asks key_is_down finds the key up.
		keys_down ().erase (k);
		uint32_t const m = modifier_of_key (ev->keyval);
		// With the defaults, letting go of Alt emits both signals, this one first; letting go of
		// Shift emits only ModifierReleased.
		if (m & ScrollZoomVerticalModifier) {
			ZoomVerticalModifierReleased (); /* EMIT SIGNAL */
		}
		if (m) {
			ModifierReleased (m); /* EMIT SIGNAL */
		}
	}
	return FALSE;
}

void
Keyboard::magic_widget_grab_focus ()
{
	// A flag, not a count: one drop ends any number of grabs.
	_some_magic_widget_has_focus = true;
}

void
Keyboard::magic_widget_drop_focus ()
{
	_some_magic_widget_has_focus = false;
}

void
Keyboard::close_current_dialog ()
{
	if (_current_window) {
		// Kept aside because hiding can bring a focus-out that clears _current_window, and because
		// the signal goes out after the member is reset.
		Gtk::Window* w = _current_window;
		_current_window->hide ();
		_current_window = 0;
		HideMightMeanQuit (w); /* EMIT SIGNAL */
	}
}

bool
Keyboard::focus_in_window (GdkEventFocus*, Gtk::Window* win)
{
	_current_window = win;
	return false;
}

bool
Keyboard::focus_out_window (GdkEventFocus*, Gtk::Window* win)
{
	// The next window's focus-in may come first; _current_window then already names that window
	// and must stay.
	if (_current_window == win) {
		_current_window = 0;
	}
	return false;
}

bool
Keyboard::leave_window (GdkEventCrossing*, Gtk::Window* win)
{
	/* an unmapped window can no longer take keys */
	if (_current_window == win) {
		_current_window = 0;
	}
	return false;
}

int
Keyboard::load_keybindings (std::string const& path)
{
	std::string why;
	// A non-zero result means failure. It is logged with the reason, and the current binding name
	// stays as it was.
	if (Bindings::load_file (path, why)) {
		Kiln::error << "key bindings file \"" << path << "\" could not be used: " << why << endmsg;
		return -1;
	}
	// The loop runs on after a match, so if two names share the path the last in key order wins. A
	// path that is not listed leaves the old name in place.
	for (auto const& b : binding_files) {
		if (b.second == path) {
			_current_binding_name = b.first;
		}
	}
	return 0;
}

int
Keyboard::save_keybindings ()
{
	if (!_can_save_keybindings || user_keybindings_path.empty ()) {
		return -1;
	}
	return Bindings::save_file (user_keybindings_path);
}

XMLNode&
Keyboard::get_state ()
{
	// Allocated here and returned by reference, so the receiver has to dispose of it.
	XMLNode* node = new XMLNode ("Keyboard");
	node->set_property ("copy-modifier", CopyModifier);
	node->set_property ("range-select-modifier", RangeSelectModifier);
	node->set_property ("snap-modifier", snap_mod);
	node->set_property ("snap-delta-modifier", snap_delta_mod);
	node->set_property ("edit-button", edit_but);
	node->set_property ("edit-modifier", edit_mod);
	node->set_property ("delete-button", delete_but);
	node->set_property ("delete-modifier", delete_mod);
	node->set_property ("insert-note-button", insert_note_but);
	node->set_property ("insert-note-modifier", insert_note_mod);
	return *node;
}

int
Keyboard::set_state (XMLNode const& node, int)
{
	// The property names must match those in get_state, or a saved setting is not read back.
	// Results are ignored, so the return value is 0 whatever the node holds.
	node.get_property ("copy-modifier", CopyModifier);
	node.get_property ("range-select-modifier", RangeSelectModifier);
	node.get_property ("snap-modifier", snap_mod);
	node.get_property ("snap-delta-modifier", snap_delta_mod);
	node.get_property ("edit-button", edit_but);
	node.get_property ("edit-modifier", edit_mod);
	node.get_property ("delete-button", delete_but);
	node.get_property ("delete-modifier", delete_mod);
	node.get_property ("insert-note-button", insert_note_but);
	node.get_property ("insert-note-modifier", insert_note_mod);
	return 0;
}

std::string
Keyboard::modifier_name (uint32_t mask)
{
	struct Name {
		uint32_t mask;
		const char* name;
	};
	// Table order fixes the order in the text: Alt and Control together give "Control+Alt". Bits
	// not listed are left out, and a mask of 0 gives an empty string.
	static Name const names[] = {
		{ GDK_CONTROL_MASK, "Control" }, { GDK_SHIFT_MASK, "Shift" }, { GDK_MOD1_MASK, "Alt" },
		{ GDK_MOD4_MASK, "Super" },      { GDK_MOD2_MASK, "Mod2" },   { GDK_MOD3_MASK, "Mod3" },
		{ GDK_MOD5_MASK, "Mod5" },
	};
	std::string s;
	for (Name const& n : names) {
		if (mask & n.mask) {
			s += s.empty () ? n.name : std::string ("+") + n.name;
		}
	}
	return s;
}

std::string
Keyboard::primary_modifier_name ()
{
	return modifier_name (PrimaryModifier);
}

std::string
Keyboard::secondary_modifier_name ()
{
	return modifier_name (SecondaryModifier);
}

std::string
Keyboard::tertiary_modifier_name ()
{
	return modifier_name (TertiaryModifier);
}

std::string
Keyboard::level4_modifier_name ()
{
	return modifier_name (Level4Modifier);
}
