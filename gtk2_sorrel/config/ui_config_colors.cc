/* UIConfiguration: named colours, aliases, modifiers and colour themes. */

#include <cmath>
#include <cstdio>
#include <iostream>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/xml++.h"

#include "config/gui_paths.h"
#include "config/i18n.h"
#include "config/ui_configuration.h"

// Includes the dot. color_file_name () appends it for reading and for writing alike.
std::string UIConfiguration::color_file_suffix = ".colors";

namespace {

/* Save guard of a theme load: every way out puts the count back. */
class SaveBlock
{
public:
	// Holds a reference to the caller's counter, which must therefore outlive the guard.
	explicit SaveBlock (uint32_t& c)
		: _count (c)
		, _old (c)
	{
		++_count;
	}
	// Puts back the remembered value instead of counting down, so changes made to the count in
	// between are undone as well.
	~SaveBlock () { _count = _old; }

private:
	uint32_t& _count;
	uint32_t _old;
};

/* optional blanks, optional 0x, hex digits up to the first other
 * character; the low 32 bits of what was read (0 without digits) in v.
 * False for a text without digits or with more than blanks after them:
 * "#ff0000" or "red" would read as transparent black. */
bool
parse_hex_color (std::string const& s, uint32_t& v)
{
	std::string::size_type i = 0;
	while (i < s.size () && isspace ((unsigned char) s[i])) {
		++i;
	}
	// The size test comes first so that s[i + 1] is never read past the end. A bare "0x" is taken
	// as a prefix with no digits after it and so fails.
	if (i + 1 < s.size () && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
		i += 2;
	}
	uint32_t r = 0;
	std::string::size_type const first = i;
	for (; i < s.size (); ++i) {
		int d = g_ascii_xdigit_value (s[i]);
		if (d < 0) {
			break;
		}
		// Older digits are shifted out at the top: "1ff0000ff" ends as ff0000ff.
		r = (r << 4) | (uint32_t) d;
	}
	bool const digits = i > first;
	while (i < s.size () && isspace ((unsigned char) s[i])) {
		++i;
	}
	v = r;
	// "ff00zz" leaves ff00 in v but returns false, because the scan stopped before the end of the
	// text.
	return digits && i == s.size ();
}

} // namespace

// Looks the name up as an alias first and then as a colour. Only one alias step is taken: an alias
// whose target is itself an alias is not followed and counts as missing.
uint32_t
UIConfiguration::color (std::string const& name, bool* failed) const
{
	ColorAliases::const_iterator e = color_aliases.find (name);
	std::string const& key = (e != color_aliases.end ()) ? e->second : name;

	if (failed) {
		*failed = false;
	}
	Colors::const_iterator rc = colors.find (key);
	if (rc != colors.end ()) {
		return rc->second;
	}
	// A caller that passes failed deals with the miss itself and nothing is printed. Otherwise
	// each name is reported once, since insert () gives true only the first time, and under the
	// name asked for rather than its alias target.
	if (failed) {
		*failed = true;
	} else if (_reported_missing_colors.insert (name).second) {
		std::cerr << string_compose (_ ("Color %1 not found"), name) << std::endl;
	}
	return missing_color;
}

Guikit::SVAModifier
UIConfiguration::modifier (std::string const& name) const
{
	Modifiers::const_iterator m = modifiers.find (name);
	if (m != modifiers.end ()) {
		return m->second;
	}
	// An unknown name gives a default modifier, with no message.
	return Guikit::SVAModifier ();
}

uint32_t
UIConfiguration::color_mod (uint32_t c, std::string const& modifier_name) const
{
	Guikit::HSV hsv (c);
	Guikit::HSV out = hsv.mod (modifier (modifier_name));
	return Guikit::hsva_to_color (out.h, out.s, out.v, out.a);
}

uint32_t
UIConfiguration::color_mod (std::string const& color_name, std::string const& modifier_name) const
{
	// A missing colour is not singled out: the modifier is then applied to missing_color.
	return color_mod (color (color_name), modifier_name);
}

uint32_t
UIConfiguration::quantized (uint32_t c) const
{
	Guikit::HSV hsv (c);
	// Snaps the hue to the nearest multiple of 18: 100 / 18 is about 5.56, rounds to 6 and gives
	// 108. Saturation, value and alpha stay as they are.
	hsv.h = std::round (hsv.h * (1.0 / 18.0)) * 18.0;
	return Guikit::hsva_to_color (hsv.h, hsv.s, hsv.v, hsv.a);
}

// Changes existing colours only; an unknown name is ignored, with no dirty mark and no signal. The
// value and the mark are set before the signal, so handlers already see both.
void
UIConfiguration::set_color (std::string const& name, uint32_t c)
{
	Colors::iterator i = colors.find (name);
	if (i == colors.end ()) {
		return;
	}
	i->second = c;
	colors_dirty = true;
	ColorsChanged ();
}

void
UIConfiguration::set_alias (std::string const& name, std::string const& alias)
{
	ColorAliases::iterator i = color_aliases.find (name);
	if (i == color_aliases.end ()) {
		return;
	}
	// The target is not checked here; if no such colour exists, color () will report it as
	// missing.
	i->second = alias;
	aliases_dirty = true;
	ColorsChanged ();
}

void
UIConfiguration::set_modifier (std::string const& name, Guikit::SVAModifier svam)
{
	Modifiers::iterator m = modifiers.find (name);
	if (m == modifiers.end ()) {
		return;
	}
	m->second = svam;
	modifiers_dirty = true;
	ColorsChanged ();
}

std::string
UIConfiguration::color_to_hex_string (uint32_t c)
{
	char buf[16];
	// Eight digits with leading zeros, so 0x00ff0080 becomes "00ff0080", which parse_hex_color ()
	// reads back unchanged.
	snprintf (buf, sizeof (buf), "%08x", c);
	return buf;
}

std::string
UIConfiguration::color_to_hex_string_no_alpha (uint32_t c)
{
	char buf[16];
	// Alpha is the lowest byte and is shifted out: 0xff8000ff becomes "ff8000".
	snprintf (buf, sizeof (buf), "%06x", c >> 8);
	return buf;
}

// Builds the name from the part of the theme name before its first dash. With a color_file of
// "dark-x", revision "7.2-15" and both flags set, the result is "my-dark-martenzeta-7.2.colors".
std::string
UIConfiguration::color_file_name (bool use_my, bool with_version) const
{
	std::string basename;
	if (use_my) {
		basename += "my-";
	}
	std::string const cf = color_file.get ();
	std::string::size_type dash = cf.find ('-');
	basename += (dash == std::string::npos) ? cf : cf.substr (0, dash);
	basename += "-";
	basename += "martenzeta";

	std::string const rev = GuiPaths::revision ();
	std::string::size_type rdash = rev.find ('-');
	// A revision with no dash, or with one at the very start, gives no version part, so the
	// versioned and plain names are then the same.
	if (with_version && rdash != std::string::npos && rdash > 0) {
		basename += "-";
		basename += rev.substr (0, rdash);
	}
	basename += color_file_suffix;
	return basename;
}

int
UIConfiguration::load_color_theme (bool allow_own)
{
	// Lives until the function returns, so the count is still raised while the handlers of
	// ColorsChanged run.
	SaveBlock block (save_block_count);

	GuiPaths::Searchpath const sp = GuiPaths::theme_search_path ();
	std::string cfile;
	// The name with a version wins over the plain one. If neither is found, the colours stay as
	// they were and no signal goes out.
	if (!GuiPaths::find_file (sp, color_file_name (false, true), cfile) &&
	    !GuiPaths::find_file (sp, color_file_name (false, false), cfile)) {
		Kiln::warning << string_compose (_ ("Color file for %1 not found along %2"), color_file.get (),
						 GuiPaths::to_string (sp))
			      << endmsg;
		return -1;
	}

	load_color_file (cfile);

	// The user's copy is read after the shared theme because the loaders assign by name without
	// clearing: its entries replace those of the same name and the rest stay.
	if (allow_own) {
		std::string const own = GuiPaths::user_config_directory ();
		for (bool with_version : { true, false }) {
			std::string const mine = Glib::build_filename (own, color_file_name (true, with_version));
			/* also one that is no file: the reader says what it is instead */
			if (Glib::file_test (mine, Glib::FILE_TEST_EXISTS)) {
				load_color_file (mine);
				// At most one own file is read, even if loading it failed.
				break;
			}
		}
	}

	ColorsChanged ();
	return 0;
}

int
UIConfiguration::load_color_file (std::string const& path)
{
	Kiln::info << string_compose (_ ("Loading color file %1"), path) << endmsg;

	// Kept for the warning in load_colors (), which is given only a node and could not name the
	// file otherwise.
	_reading = path;
	XMLTree tree;
	// A tree without a root counts as unreadable too, as the root is dereferenced below.
	if (!tree.read (path) || !tree.root ()) {
		Kiln::error << string_compose (_ ("cannot read color file \"%1\""), path) << ": "
			    << tree.error_message () << endmsg;
		return -1;
	}
	if (set_state (*tree.root (), Kiln::Stateful::loading_state_version)) {
		Kiln::error << string_compose (_ ("color file \"%1\" not loaded successfully."), path) << endmsg;
		return -1;
	}
	return 0;
}

int
UIConfiguration::store_color_theme ()
{
	XMLNode* root = new XMLNode ("Sorrel");

	XMLNode* parent = root->add_child ("Colors");
	// Writes the complete maps, not just what was edited, so this copy later overrides every theme
	// entry it names.
	for (Colors::const_iterator i = colors.begin (); i != colors.end (); ++i) {
		XMLNode* node = parent->add_child ("Color");
		node->set_property ("name", i->first);
		node->set_property ("value", color_to_hex_string (i->second));
	}

	parent = root->add_child ("ColorAliases");
	for (ColorAliases::const_iterator i = color_aliases.begin (); i != color_aliases.end (); ++i) {
		XMLNode* node = parent->add_child ("ColorAlias");
		node->set_property ("name", i->first);
		node->set_property ("alias", i->second);
	}

	parent = root->add_child ("Modifiers");
	for (Modifiers::const_iterator i = modifiers.begin (); i != modifiers.end (); ++i) {
		XMLNode* node = parent->add_child ("Modifier");
		node->set_property ("name", i->first);
		node->set_property ("modifier", i->second.to_string ());
	}

	XMLTree tree;
	tree.set_root (root);

	std::string const dir = GuiPaths::user_config_directory ();
	// The versioned name is also the first one load_color_theme () tries for the user's own copy.
	std::string const colorfile = Glib::build_filename (dir, color_file_name (true, true));
	// Does nothing if the directory exists. If it cannot be made, the write below fails and
	// reports it.
	g_mkdir_with_parents (dir.c_str (), 0755);
	if (!tree.write (colorfile)) {
		Kiln::error << string_compose (_ ("Color file %1 not saved"), colorfile) << ": "
			    << tree.error_message () << endmsg;
		return -1;
	}
	return 0;
}

// Merges into the colours already there; for a name given twice, the last readable value wins.
// Entries lacking a name or a value are skipped without a message.
void
UIConfiguration::load_colors (XMLNode const& node)
{
	XMLNodeList const& nlist = node.children ();
	for (XMLNodeConstIterator niter = nlist.begin (); niter != nlist.end (); ++niter) {
		XMLNode const* child = *niter;
		if (child->name () != "Color") {
			continue;
		}
		XMLProperty const* name = child->property ("name");
		XMLProperty const* color = child->property ("value");
		if (!name || !color) {
			continue;
		}
		uint32_t v;
		if (parse_hex_color (color->value (), v)) {
			colors[name->value ()] = v;
			continue;
		}
		/* a theme's own colour stays rather than turn black */
		Colors::const_iterator const known = colors.find (name->value ());
		Kiln::warning << string_compose (_ ("Colour \"%1\" in \"%2\": \"%3\" is not a colour (RRGGBBAA in "
						    "hexadecimal); %4"),
						 name->value (), _reading, color->value (),
						 known != colors.end () ? _ ("the colour it had is kept")
									: _ ("it is read as far as it goes"))
			      << endmsg;
		// A name seen for the first time still gets an entry, so "ff00zz" is stored as 0000ff00
		// and color () finds it.
		if (known == colors.end ()) {
			colors[name->value ()] = v;
		}
	}
}

void
UIConfiguration::load_color_aliases (XMLNode const& node)
{
	XMLNodeList const& nlist = node.children ();
	for (XMLNodeConstIterator niter = nlist.begin (); niter != nlist.end (); ++niter) {
		XMLNode const* child = *niter;
		if (child->name () != "ColorAlias") {
			continue;
		}
		XMLProperty const* name = child->property ("name");
		XMLProperty const* alias = child->property ("alias");
		if (name && alias) {
			// Targets are not looked up here, so an alias may be loaded before the colour it
			// points to.
			color_aliases[name->value ()] = alias->value ();
		}
	}
}

void
UIConfiguration::load_modifiers (XMLNode const& node)
{
	XMLNodeList const& nlist = node.children ();
	for (XMLNodeConstIterator niter = nlist.begin (); niter != nlist.end (); ++niter) {
		XMLNode const* child = *niter;
		if (child->name () != "Modifier") {
			continue;
		}
		XMLProperty const* name = child->property ("name");
		XMLProperty const* mod = child->property ("modifier");
		if (name && mod) {
			// The text is parsed by the modifier's constructor, the counterpart of the to_string
			// () used when storing.
			modifiers[name->value ()] = Guikit::SVAModifier (mod->value ());
		}
	}
}

// Nothing tells this method which colour, alias or modifier changed, so each call redoes the whole
// theme.
void
UIConfiguration::colors_changed ()
{
	reset_gtk_theme ();
	/* reloads the style file and saves, the theme copy with it */
	parameter_changed ("ui-rc-file");
}
