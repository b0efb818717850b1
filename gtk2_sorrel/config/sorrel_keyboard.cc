#include "config/sorrel_keyboard.h"

#include <cstdlib>

#include <glib.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "guikit/bindings.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/file_utils.h"
#include "kiln/string_convert.h"
#include "kiln/xml++.h"
#include "sorrel/sorrel.h"

#include "config/command_line.h"
#include "config/gui_paths.h"
#include "config/i18n.h"
#include "config/program_name.h"
#include "config/ui_configuration.h"

using Guikit::Keyboard;

uint32_t SorrelKeyboard::constraint_mod = Keyboard::PrimaryModifier;
uint32_t SorrelKeyboard::trim_contents_mod = Keyboard::PrimaryModifier;
uint32_t SorrelKeyboard::trim_overlap_mod = Keyboard::TertiaryModifier;
uint32_t SorrelKeyboard::trim_anchored_mod = Keyboard::PrimaryModifier | Keyboard::TertiaryModifier;
uint32_t SorrelKeyboard::fine_adjust_mod = Keyboard::PrimaryModifier | Keyboard::SecondaryModifier;
uint32_t SorrelKeyboard::push_points_mod = Keyboard::PrimaryModifier | Keyboard::Level4Modifier;
uint32_t SorrelKeyboard::note_size_relative_mod = Keyboard::TertiaryModifier;

namespace {

struct RoleProperty {
	const char* name;
	uint32_t* mask;
};

const RoleProperty role_properties[] = {
	{ "constraint-modifier", &SorrelKeyboard::constraint_mod },
	{ "trim-contents-modifier", &SorrelKeyboard::trim_contents_mod },
	{ "trim-overlap-modifier", &SorrelKeyboard::trim_overlap_mod },
	{ "trim-anchored-modifier", &SorrelKeyboard::trim_anchored_mod },
	{ "fine-adjust-modifier", &SorrelKeyboard::fine_adjust_mod },
	{ "push-points-modifier", &SorrelKeyboard::push_points_mod },
	{ "note-size-relative-modifier", &SorrelKeyboard::note_size_relative_mod },
};

bool
exists (std::string const& path)
{
	return Glib::file_test (path, Glib::FILE_TEST_EXISTS);
}

} // namespace

SorrelKeyboard::SorrelKeyboard (SORREL_UI& the_ui)
	: ui (&the_ui)
{
	RelevantModifierKeysChanged.connect (sigc::mem_fun (*this, &SorrelKeyboard::reset_relevant_modifier_key_mask));
	reset_relevant_modifier_key_mask ();
}

SorrelKeyboard::SorrelKeyboard ()
	: ui (0)
{
	RelevantModifierKeysChanged.connect (sigc::mem_fun (*this, &SorrelKeyboard::reset_relevant_modifier_key_mask));
	reset_relevant_modifier_key_mask ();
}

void
SorrelKeyboard::reset_relevant_modifier_key_mask ()
{
	for (RoleProperty const& r : role_properties) {
		RelevantModifierKeyMask |= *r.mask;
	}
}

#define ROLE_SETTER(fn, member)                                                                                        \
	void SorrelKeyboard::fn (uint32_t mod)                                                                         \
	{                                                                                                              \
		member = mod;                                                                                          \
		Keyboard::reset_relevant_modifier_key_mask ();                                                         \
	}

ROLE_SETTER (set_constraint_modifier, constraint_mod)
ROLE_SETTER (set_trim_contents_modifier, trim_contents_mod)
ROLE_SETTER (set_trim_overlap_modifier, trim_overlap_mod)
ROLE_SETTER (set_trim_anchored_modifier, trim_anchored_mod)
ROLE_SETTER (set_fine_adjust_modifier, fine_adjust_mod)
ROLE_SETTER (set_push_points_modifier, push_points_mod)
ROLE_SETTER (set_note_size_relative_modifier, note_size_relative_mod)

bool
SorrelKeyboard::indicates_copy (uint32_t state)
{
	return modifier_state_contains (state, CopyModifier) && !modifier_state_equals (state, constraint_mod);
}

bool
SorrelKeyboard::indicates_constraint (uint32_t state)
{
	return modifier_state_contains (state, constraint_mod) && !modifier_state_equals (state, CopyModifier);
}

bool
SorrelKeyboard::indicates_snap (uint32_t state)
{
	if (!modifier_state_contains (state, snap_mod)) {
		return false;
	}
	if (!modifier_state_contains (state, snap_delta_mod)) {
		return true;
	}
	return modifier_state_contains (snap_mod, snap_delta_mod);
}

bool
SorrelKeyboard::indicates_snap_delta (uint32_t state)
{
	if (!modifier_state_contains (state, snap_delta_mod)) {
		return false;
	}
	if (!modifier_state_contains (state, snap_mod)) {
		return true;
	}
	return modifier_state_contains (snap_delta_mod, snap_mod);
}

SorrelKeyboard::SelectionOperation
SorrelKeyboard::selection_type (uint32_t state)
{
	if (modifier_state_equals (state, RangeSelectModifier)) {
		return SelectionExtend;
	} else if (modifier_state_equals (state, PrimaryModifier)) {
		return SelectionToggle;
	}
	return SelectionSet;
}

XMLNode&
SorrelKeyboard::get_state ()
{
	XMLNode* node = &Keyboard::get_state ();
	std::string str;
	for (RoleProperty const& r : role_properties) {
		if (Kiln::uint32_to_string (*r.mask, str)) {
			node->set_property (r.name, str);
		}
	}
	return *node;
}

int
SorrelKeyboard::set_state (XMLNode const& node, int version)
{
	std::string str;
	for (RoleProperty const& r : role_properties) {
		if (node.get_property (r.name, str)) {
			Kiln::string_to_uint32 (str, *r.mask);
		}
	}
	return Keyboard::set_state (node, version);
}

void
SorrelKeyboard::find_bindings_files (std::map<std::string, std::string>& files)
{
	std::string const pattern = string_compose ("*%1", binding_filename_suffix);
	for (std::string const& folder : GuiPaths::config_search_path ()) {
		for (std::string const& path : GuiPaths::find_files_matching_pattern (folder, pattern)) {
			/* the first of a name in search-path order wins */
			files.insert (std::make_pair (Kiln::basename_nosuffix (path), path));
		}
	}
}

std::string
SorrelKeyboard::user_keybindings_file_name (std::string const& revision)
{
	std::string name = Glib::ustring (PROGRAM_NAME).lowercase ();
	std::string::size_type dash = revision.find ('-');
	if (dash != std::string::npos && dash != 0) {
		name += "-" + revision.substr (0, dash);
	}
	return name + binding_filename_suffix;
}

void
SorrelKeyboard::reset_bindings ()
{
	if (!user_keybindings_path.empty () && exists (user_keybindings_path)) {
		const std::string old = user_keybindings_path + ".old";
		g_unlink (old.c_str ());
		g_rename (user_keybindings_path.c_str (), old.c_str ());
	}
	for (Guikit::Bindings* b : Guikit::Bindings::all ()) {
		b->clear ();
	}
	setup_keybindings ();
	Guikit::Bindings::associate_all ();
}

std::string SorrelKeyboard::load_problem;

void
SorrelKeyboard::salvage_own_keybindings (std::string const& path)
{
	std::string text, why;
	std::string const cannot = string_compose (_ ("The key bindings file \"%1\" is damaged"), path);
	if (!Kiln::read_regular_file (path, text, why)) {
		/* nothing to keep, and nothing is saved over it */
		user_keybindings_path.clear ();
		load_problem = string_compose (_ ("The key bindings file \"%1\" cannot be used (%2); the default "
						  "bindings are used"),
					       path, why);
	} else {
		std::string const aside = Kiln::keep_damaged_copy (path, text);
		if (aside.empty ()) {
			/* the damaged file is not saved over without its copy */
			user_keybindings_path.clear ();
			load_problem = cannot + _ ("; it could not be copied aside, and the default bindings are used");
		} else if (Guikit::Bindings::salvage_file (path, why) == 0) {
			load_problem =
				string_compose (_ ("%1. It was kept as \"%2\"; the bindings that could be read "
						   "from it are used over the default ones and replace it at the "
						   "next save"),
						cannot, aside);
		} else {
			load_problem = string_compose (_ ("%1. It was kept as \"%2\"; none of its bindings could be "
							  "read, and the default ones are used"),
						       cannot, aside);
		}
	}
	Kiln::error << load_problem << endmsg;
}

void
SorrelKeyboard::setup_keybindings ()
{
	std::string keybindings_path = SORREL_COMMAND_LINE::keybindings_path;
	std::string const default_bindings =
		string_compose ("%1%2", UIConfiguration::instance ().get_default_bindings (), binding_filename_suffix);

	binding_files.clear ();
	find_bindings_files (binding_files);

	user_keybindings_path = Glib::build_filename (GuiPaths::user_config_directory (),
						      user_keybindings_file_name (SORREL::revision ()));
	if (exists (user_keybindings_path)) {
		binding_files.insert (std::make_pair (_ ("your own"), user_keybindings_path));
	}

	if (!keybindings_path.empty () && keybindings_path.find (binding_filename_suffix) == std::string::npos) {
		/* a layout style, not a file */
		const char* layout = getenv ("SORREL_KEYBOARD_LAYOUT");
		keybindings_path += "-";
		keybindings_path += (layout && layout[0]) ? layout : "us";
		keybindings_path += binding_filename_suffix;
	}

	if (keybindings_path.empty ()) {
		keybindings_path = exists (user_keybindings_path) ? user_keybindings_path : default_bindings;
	}
	load_problem.clear ();
	std::string damaged_own;

	for (;;) {
		if (!Glib::path_is_absolute (keybindings_path)) {
			std::string found;
			if (GuiPaths::find_file (GuiPaths::config_search_path (), keybindings_path, found)) {
				keybindings_path = found;
			} else if (keybindings_path == default_bindings) {
				Kiln::error << string_compose (
						       _ ("Default keybindings not found - %1 will be hard to use!"),
						       PROGRAM_NAME)
					    << endmsg;
				return;
			} else {
				Kiln::warning << string_compose (_ ("Key bindings file \"%1\" not found. Default "
								    "bindings used instead"),
								 keybindings_path)
					      << endmsg;
				keybindings_path = default_bindings;
				continue;
			}
		} else if (!exists (keybindings_path)) {
			if (keybindings_path == default_bindings) {
				Kiln::error << string_compose (
						       _ ("Default keybindings not found - %1 will be hard to use!"),
						       PROGRAM_NAME)
					    << endmsg;
				return;
			}
			keybindings_path = default_bindings;
			continue;
		}

		if (load_keybindings (keybindings_path) == 0) {
			if (!damaged_own.empty ()) {
				salvage_own_keybindings (damaged_own);
			}
			return;
		}
		/* a damaged file was named by the loader; the default stands in.
		 * The user's own file is saved over at quit: what can be read of
		 * it goes over the defaults, once its text is kept aside */
		if (keybindings_path == user_keybindings_path) {
			damaged_own = keybindings_path;
		}
		std::string found;
		if (!GuiPaths::find_file (GuiPaths::config_search_path (), default_bindings, found) ||
		    found == keybindings_path) {
			return;
		}
		Kiln::warning << string_compose (_ ("Default bindings used instead of \"%1\""), keybindings_path)
			      << endmsg;
		keybindings_path = found;
	}
}
