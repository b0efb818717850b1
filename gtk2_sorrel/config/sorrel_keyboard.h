/* SorrelKeyboard: the program's keyboard. Adds the editor's modifier roles
 * to the toolkit's (saved in the engine configuration's "Keyboard" node),
 * the modifier tests the editor's mouse handling makes, and the choice of
 * the key-binding file at start-up (-k, SORREL_KEYBOARD_LAYOUT, the GUI
 * configuration's "default-bindings").
 *
 * One, made by the application object. GUI thread only; the roles are
 * plain class-wide values.
 */
#pragma once

#include <map>
#include <string>

#include "guikit/keyboard.h"

class SORREL_UI;

class SorrelKeyboard : public Guikit::Keyboard
{
public:
	/* what a click with a modifier state means to a selection */
	enum SelectionOperation {
		SelectionToggle,
		SelectionSet,
		SelectionExtend,
		SelectionAdd,
	};

	explicit SorrelKeyboard (SORREL_UI&);
	/* without an application object, for tests */
	SorrelKeyboard ();

	XMLNode& get_state ();
	int set_state (XMLNode const&, int version);

	void setup_keybindings ();
	/* what the last setup found wrong with the user's own binding file,
	 * for the user to be shown; or "" */
	static std::string load_problem;
	/* every set back to the default file's keys; the user's own file is
	   kept beside as ".old" */
	void reset_bindings ();
	static void find_bindings_files (std::map<std::string, std::string>&);
	/* the user's own binding file for a version text */
	static std::string user_keybindings_file_name (std::string const& revision);

	static uint32_t constraint_mod;
	static uint32_t trim_contents_mod;
	static uint32_t trim_overlap_mod;
	static uint32_t trim_anchored_mod;
	static uint32_t fine_adjust_mod;
	static uint32_t push_points_mod;
	static uint32_t note_size_relative_mod;

	static void set_constraint_modifier (uint32_t);
	static void set_trim_contents_modifier (uint32_t);
	static void set_trim_overlap_modifier (uint32_t);
	static void set_trim_anchored_modifier (uint32_t);
	static void set_fine_adjust_modifier (uint32_t);
	static void set_push_points_modifier (uint32_t);
	static void set_note_size_relative_modifier (uint32_t);

	static bool indicates_copy (uint32_t state);
	static bool indicates_constraint (uint32_t state);
	static bool indicates_snap (uint32_t state);
	static bool indicates_snap_delta (uint32_t state);
	static SelectionOperation selection_type (uint32_t state);

	void reset_relevant_modifier_key_mask ();

private:
	/* the user's own file failed to load and the defaults did: what can
	 * be read of it goes over them, its text kept aside first */
	static void salvage_own_keybindings (std::string const& path);

	SORREL_UI* ui;
};
