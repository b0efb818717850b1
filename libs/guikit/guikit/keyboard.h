/* Guikit::Keyboard: the toolkit extension's keyboard object: which window
 * has the keyboard focus, the modifier roles key and mouse handling test
 * against, the widget that owns the keyboard during a typed entry, the
 * known key-binding files, and loading one.
 *
 * The roles on this platform: Primary is Control, Secondary Alt, Tertiary
 * Shift, Level4 the Super key. There is one keyboard; the program's
 * keyboard class derives from it and makes it at start-up (the_keyboard()
 * is null before). GUI thread only.
 */
#pragma once

#include <stdint.h>

#include <map>
#include <string>

#include <gdk/gdk.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>
#include <sigc++/signal.h>

class XMLNode;

namespace Guikit {

class Keyboard : public sigc::trackable
{
public:
	Keyboard ();
	virtual ~Keyboard ();

	static Keyboard* the_keyboard () { return _the_keyboard; }

	static uint32_t PrimaryModifier;
	static uint32_t SecondaryModifier;
	static uint32_t TertiaryModifier;
	static uint32_t Level4Modifier;
	static uint32_t CopyModifier;
	static uint32_t RangeSelectModifier;
	/* scrolling with it held steps a lane's height */
	static uint32_t ScrollZoomVerticalModifier;
	/* the wheel with these zooms or scrolls the timeline instead */
	static uint32_t ScrollZoomHorizontalModifier;
	static uint32_t ScrollHorizontalModifier;
	/* finer steps of faders and knobs */
	static uint32_t GainFineScaleModifier;
	static uint32_t GainExtraFineScaleModifier;
	static uint32_t snap_mod;
	static uint32_t snap_delta_mod;
	/* the clicks that edit, delete and insert a note: a button with
	 * exactly that modifier state */
	static uint32_t edit_but;
	static uint32_t edit_mod;
	static uint32_t delete_but;
	static uint32_t delete_mod;
	static uint32_t insert_note_but;
	static uint32_t insert_note_mod;

	/* the roles the preferences set; each takes effect with the next event */
	static void set_edit_button (uint32_t b) { edit_but = b; }
	static void set_edit_modifier (uint32_t);
	static void set_delete_button (uint32_t b) { delete_but = b; }
	static void set_delete_modifier (uint32_t);
	static void set_insert_note_button (uint32_t b) { insert_note_but = b; }
	static void set_insert_note_modifier (uint32_t);
	static void set_snap_modifier (uint32_t);
	static void set_snap_delta_modifier (uint32_t);
	/* one of the role variables above, such as CopyModifier */
	static void set_modifier (uint32_t newval, uint32_t& variable);

	/* the modifiers key and mouse handling look at */
	static uint32_t RelevantModifierKeyMask;
	static sigc::signal<void> RelevantModifierKeysChanged;
	/* a key of the vertical-zoom scroll modifier went up */
	static sigc::signal<void> ZoomVerticalModifierReleased;
	/* a modifier key went up, with the modifier it had set */
	static sigc::signal1<void, uint32_t> ModifierReleased;
	/* rebuilds the mask from the roles, then tells */
	static void reset_relevant_modifier_key_mask ();

	static bool modifier_state_contains (uint32_t state, uint32_t mask);
	static bool modifier_state_equals (uint32_t state, uint32_t mask);
	/* none of the relevant modifiers is held */
	static bool no_modifiers_active (uint32_t state);
	static bool is_context_menu_event (GdkEventButton*);
	/* a middle-button click */
	static bool is_button2_event (GdkEventButton*);
	/* the edit and the delete click */
	static bool is_edit_event (GdkEventButton*);
	static bool is_delete_event (GdkEventButton*);
	/* the key is held down now, as the key events of every window said */
	static bool key_is_down (uint32_t keyval);
	/* the key names of the roles' modifiers, for texts that name them */
	static std::string primary_modifier_name ();
	static std::string secondary_modifier_name ();
	static std::string tertiary_modifier_name ();
	static std::string level4_modifier_name ();
	static std::string modifier_name (uint32_t mask);

	/* the widget taking plain keys during an entry */
	static void magic_widget_grab_focus ();
	static void magic_widget_drop_focus ();
	static bool some_magic_widget_has_focus () { return _some_magic_widget_has_focus; }
	static void close_current_dialog ();
	/* a window the keyboard handling hid; at start-up that may mean quit */
	static sigc::signal1<void, Gtk::Window*> HideMightMeanQuit;

	/* window focus changes, reported by the dialog and window bases */
	static bool focus_in_window (GdkEventFocus*, Gtk::Window*);
	static bool focus_out_window (GdkEventFocus*, Gtk::Window*);
	static bool leave_window (GdkEventCrossing*, Gtk::Window*);

	/* the window that last reported focus, or none */
	static Gtk::Window* current_window () { return _current_window; }

	static void set_can_save_keybindings (bool yn) { _can_save_keybindings = yn; }
	static bool can_save_keybindings () { return _can_save_keybindings; }

	/* display name to path */
	static std::map<std::string, std::string> binding_files;
	static std::string user_keybindings_path;
	static const char* binding_filename_suffix;

	/* reads a key-binding file into the binding sets; a damaged file
	 * changes nothing and is reported on the error stream, naming it.
	 * 0 when read; the name of binding_files it has is then current. */
	static int load_keybindings (std::string const& path);
	static std::string _current_binding_name;
	/* the binding sets as they are now, as the user's own file (when
	 * saving is allowed); 0 when written */
	static int save_keybindings ();

	/* the node "Keyboard" with the toolkit's own properties */
	virtual XMLNode& get_state ();
	virtual int set_state (XMLNode const&, int version);

	virtual void setup_keybindings () = 0;

private:
	static Keyboard* _the_keyboard;
	static int _snooper_id;
	static int snooper (GtkWidget*, GdkEventKey*, gpointer);
	static Gtk::Window* _current_window;
	static bool _can_save_keybindings;
	static bool _some_magic_widget_has_focus;
};

} // namespace Guikit
