/* UIConfiguration: the GUI program's one configuration object.
 *
 * Holds every GUI setting as a typed variable with a built-in default
 * (ui_config_vars.h, canvas_vars.h), the named colours with their aliases
 * and modifiers, reads "default_ui_config" and the user's "ui_config",
 * loads colour themes, writes the user's files back (atomically) and carries
 * colours, style file and font resolution into the toolkit.
 *
 * GUI thread only. Setters announce a change synchronously on
 * ParameterChanged; once constructed, every change is saved at once.
 * Loading and saving do file I/O.
 */
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include <boost/function.hpp>
#include <pangomm/fontdescription.h>
#include <sigc++/signal.h>

#include "controls/ui_config_base.h"
#include "guikit/colors.h"
#include "kiln/configuration_variable.h"

#include "config/engine_enums.h"

class XMLNode;

class UIConfiguration : public SorrelWidgets::UIConfigurationBase
{
public:
	/* the one object; built (and its files read) on first use */
	static UIConfiguration& instance ();

	/* reads the configuration files; prefer instance() */
	UIConfiguration ();
	~UIConfiguration ();

	static std::string color_file_suffix;

	typedef std::map<std::string, uint32_t> Colors;
	typedef std::map<std::string, std::string> ColorAliases;
	typedef std::map<std::string, Guikit::SVAModifier> Modifiers;

	Colors colors;
	ColorAliases color_aliases;
	Modifiers modifiers;

	sigc::signal<void, std::string> ParameterChanged;

	/* state and files */
	int load_state ();
	int load_defaults ();
	int save_state ();
	XMLNode& get_state ();
	int set_state (XMLNode const&, int version);
	int pre_gui_init ();
	void post_gui_init ();
	void parameter_changed (std::string);

	/* walks over all variables */
	XMLNode* get_variables (std::string);
	void set_variables (XMLNode const&);
	void map_parameters (boost::function<void (std::string)>&);

	/* colours */
	uint32_t color (std::string const&, bool* failed = 0) const;
	uint32_t color_mod (std::string const& color_name, std::string const& modifier_name) const;
	uint32_t color_mod (uint32_t color, std::string const& modifier_name) const;
	Guikit::SVAModifier modifier (std::string const&) const;
	uint32_t quantized (uint32_t) const;

	void set_color (std::string const& name, uint32_t);
	void set_alias (std::string const& name, std::string const& alias);
	void set_modifier (std::string const&, Guikit::SVAModifier);

	static std::string color_to_hex_string (uint32_t c);
	static std::string color_to_hex_string_no_alpha (uint32_t c);

	std::string color_file_name (bool use_my, bool with_version) const;
	int load_color_theme (bool allow_own);
	int load_color_file (std::string const& path);
	int store_color_theme ();
	void load_colors (XMLNode const&);
	void load_color_aliases (XMLNode const&);
	void load_modifiers (XMLNode const&);

	/* toolkit */
	void reset_gtk_theme ();
	void load_rc_file (bool reapply, bool allow_own = true);
	void reset_dpi ();
	float get_ui_scale ();
	bool get_widget_prelight () const { return widget_prelight.get (); }
	/* the text reset_gtk_theme gives the toolkit's colour scheme */
	std::string color_scheme_string () const;

	bool dirty () const { return config_dirty; }
	bool colors_dirty_flag () const { return colors_dirty || aliases_dirty || modifiers_dirty; }

	/* The colour that stands in for an unknown name: fixed and loud, so a
	 * missing theme entry shows at once and the same way every run. */
	static constexpr uint32_t missing_color = 0xff00ffff;

#undef UI_CONFIG_VARIABLE
#undef UI_CONFIG_VARIABLE_NO_GETTER
#define UI_CONFIG_VARIABLE(Type, var, name, value)                                                                     \
	Type get_##var () const                                                                                        \
	{                                                                                                              \
		return var.get ();                                                                                     \
	}                                                                                                              \
	bool set_##var (Type val)                                                                                      \
	{                                                                                                              \
		return set_value (var, val);                                                                           \
	}
#define UI_CONFIG_VARIABLE_NO_GETTER(Type, var, name, value)                                                           \
	bool set_##var (Type val)                                                                                      \
	{                                                                                                              \
		return set_value (var, val);                                                                           \
	}
#include "config/ui_config_vars.h"
#undef UI_CONFIG_VARIABLE
#undef UI_CONFIG_VARIABLE_NO_GETTER

#define CANVAS_FONT_VARIABLE(var, name) Pango::FontDescription get_##var () const;
#include "config/canvas_vars.h"
#undef CANVAS_FONT_VARIABLE

private:
#define UI_CONFIG_VARIABLE(Type, var, name, value) Kiln::ConfigVariable<Type> var;
#include "config/ui_config_vars.h"
#undef UI_CONFIG_VARIABLE

#define CANVAS_FONT_VARIABLE(var, name) Kiln::ConfigVariable<std::string> var;
#include "config/canvas_vars.h"
#undef CANVAS_FONT_VARIABLE

	bool config_dirty;
	bool aliases_dirty;
	bool colors_dirty;
	bool modifiers_dirty;
	uint32_t save_block_count;

	mutable std::set<std::string> _reported_missing_colors;

	/* a float or double counts as unchanged unless less or greater, so NaN
	 * never changes a variable */
	template <typename T>
	static bool same_value (T const& a, T const& b)
	{
		return !(a < b) && !(b < a);
	}

	template <typename T>
	bool set_value (Kiln::ConfigVariable<T>& var, T val)
	{
		if (same_value (var.get (), val) || !var.set (val)) {
			return false;
		}
		ParameterChanged (var.name ());
		return true;
	}

	/* applies one variable's entry; a value that does not convert (an
	 * unknown enumerator name) keeps the old value */
	bool apply_entry (Kiln::ConfigVariableBase&, XMLNode const&);
	int read_config_file (std::string const& path, char const* unreadable, char const* refused);
	/* a user file that did not load: what can be read of it applies, and
	 * the file itself is kept aside before a save replaces it */
	void salvage_user_file (std::string const& path);
	void colors_changed ();

	/* the theme file being read, for the messages about its entries */
	std::string _reading;
};
