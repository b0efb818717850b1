/*
 * Builds the GUI's settings object from its files and writes changes back. Construction sets the
 * value ranges, reads the default file and then the user's over it through read_config_file,
 * set_state and set_variables, and only then connects the change handlers. From then on a changed
 * setting emits ParameterChanged, and parameter_changed marks the configuration dirty, reloads the
 * style file or colour theme if that setting names one, and calls save_state. Separate dirty flags
 * decide whether the settings file, the colour theme or both are written. A user file that does
 * not load goes through salvage_user_file, which lets it be replaced only after a copy was kept.
 */
#include "config/ui_configuration.h"

#include <cstdlib>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/file_utils.h"
#include "kiln/xml++.h"

#include "config/gui_paths.h"
#include "config/i18n.h"
#include "config/utils.h"

static char const* ui_config_file_name = "ui_config";
static char const* default_ui_config_file_name = "default_ui_config";

// The object is a function-local static, so the first call runs the constructor and with it all
// the file reading. Nothing the constructor runs may call instance (): entering the initialisation
// of a local static again from within itself is undefined.
UIConfiguration&
UIConfiguration::instance ()
{
	static UIConfiguration s_instance;
	// Set after construction has finished, so code that runs during loading does not find this
	// object through _instance.
	_instance = &s_instance;
	return s_instance;
}

namespace {

/* What a configuration file may set the numeric options to: what the
 * preferences offer and what drawing them takes; the rest have the range
 * of their type. */
Kiln::ConfigRange const ui_ranges[] = {
	{ "waveform-gradient-depth", 0, 1 },
	{ "timeline-item-gradient-depth", 0, 1 },
	{ "vertical-region-gap", 0, 64 }, /* pixels */
	{ "draggable-playhead-speed", 0.01, 1 },
	{ "extra-ui-extents-time", 0, 24 * 60 },  /* minutes */
	{ "font-scale", 102400 / 2, 102400 * 4 }, /* 50 % to 400 % */
	{ "meter-hold", 0, 1000 },
	{ "meter-peak", -60, 6 },            /* dBFS */
	{ "waveform-clip-level", -60, 0 },   /* dBFS */
	{ "waveform-cache-size", 1, 65536 }, /* MB */
	{ "recent-session-sort", -7, 7 },    /* a column, negative descending */
	{ "max-inline-controls", 0, 1024 },
	{ "action-table-columns", 0, 63 }, /* one bit a column */
	{ "snap-threshold", 1, 1000 },     /* pixels */
	{ "marten-strip-scale", 0.5, 2 },
};

} // namespace

// The variable lists are included several times, each time with the macro defined to produce
// something else: here the member initialisers, below the range calls. A new setting therefore
// needs a line in the list, not code here.
UIConfiguration::UIConfiguration ()
	:
#define UI_CONFIG_VARIABLE(Type, var, name, val) var (name, val),
#include "config/ui_config_vars.h"
#undef UI_CONFIG_VARIABLE
#define CANVAS_FONT_VARIABLE(var, name) var (name, std::string ()),
#include "config/canvas_vars.h"
#undef CANVAS_FONT_VARIABLE
	config_dirty (false)
	, aliases_dirty (false)
	, colors_dirty (false)
	, modifiers_dirty (false)
	, save_block_count (0)
{
	// Has to precede load_state: an enumerator name that is not known when a file is read is
	// ignored with a warning in apply_entry.
	register_engine_enums ();

// Ranges go in before load_state so that they are in place when values from the files arrive. It
// runs over the whole list, including variables without a row in the table.
#define UI_CONFIG_VARIABLE(Type, var, name, val) Kiln::apply_range (var, ui_ranges);
#include "config/ui_config_vars.h"
#undef UI_CONFIG_VARIABLE

	/* whatever could be applied stays; the rest keeps the built-in defaults */
	load_state ();

	/* connected only now, so reading the files neither dirties nor saves */
	ColorsChanged.connect (sigc::mem_fun (*this, &UIConfiguration::colors_changed));
	// From here on each announced change marks the configuration dirty and saves it.
	ParameterChanged.connect (sigc::mem_fun (*this, &UIConfiguration::parameter_changed));
}

// Nothing is saved here; a change still held back by a blocked or failed save is lost unless
// save_state succeeds first.
UIConfiguration::~UIConfiguration () {}

// Passes the image surface option on through the environment, so it has to run before whatever
// reads that variable. The last argument of g_setenv replaces a value already present. The option
// turned off does not remove a variable that was set outside.
int
UIConfiguration::pre_gui_init ()
{
	if (get_cairo_image_surface ()) {
		g_setenv ("SORREL_IMAGE_SURFACE", "1", 1);
	}
	return 0;
}

void
UIConfiguration::post_gui_init ()
{
	load_color_theme (true);
}

void
UIConfiguration::parameter_changed (std::string param)
{
	// Set before save_state below, which skips the settings file while this flag is false. If the
	// save is blocked or fails, the flag stays set and the next save tries again.
	config_dirty = true;

	// These two settings name other files, so a new value takes effect only when the named file is
	// loaded.
	if (param == "ui-rc-file") {
		load_rc_file (true, true);
	} else if (param == "color-file") {
		load_color_theme (true);
	}

	save_state ();
}

/* Reads one configuration file into this object. -1 when it cannot be read
 * or is not ours; then nothing of it has been applied. */
int
UIConfiguration::read_config_file (std::string const& path, char const* unreadable, char const* refused)
{
	// Remembered before parsing, so that messages about single entries can name the file they came
	// from.
	_reading = path;
	XMLTree tree;
	if (!tree.read (path) || !tree.root ()) {
		// The callers mark both messages with N_ for extraction only; the translation happens
		// here, where the path is filled in.
		Kiln::error << string_compose (_ (unreadable), path) << ": " << tree.error_message () << endmsg;
		return -1;
	}
	// set_state refuses only a root element of another name, and does so before touching any
	// variable. A single bad value inside an accepted file does not lead here.
	if (set_state (*tree.root (), Kiln::Stateful::loading_state_version)) {
		Kiln::error << string_compose (_ (refused), path) << endmsg;
		return -1;
	}
	return 0;
}

void
UIConfiguration::salvage_user_file (std::string const& path)
{
	/* a FIFO or a device has nothing to salvage, and is neither copied nor
	 * saved over; the reader said what it is */
	std::string text, why;
	// The text is fetched before the salvaging parse and handed to keep_damaged_copy below,
	// independent of how much the parser can make of it.
	if (!Kiln::read_regular_file (path, text, why)) {
		return;
	}
	XMLTree tree;
	// Both the parse and the root check must succeed; a file with readable XML but a foreign root
	// counts as not salvaged.
	bool const salvaged = tree.read_salvaging (path) && tree.root () &&
			      set_state (*tree.root (), Kiln::Stateful::loading_state_version) == 0;
	std::string const aside = Kiln::keep_damaged_copy (path, text);
	if (aside.empty ()) {
		Kiln::error << string_compose (_ ("The damaged ui configuration file \"%1\" could not be copied aside"),
					       path)
			    << endmsg;
	} else if (salvaged) {
		Kiln::warning << string_compose (
					 _ ("The damaged ui configuration file \"%1\" was kept as \"%2\"; the "
					    "settings that could be read from it are used and replace it at the "
					    "next save"),
					 path, aside)
			      << endmsg;
	} else {
		Kiln::warning << string_compose (_ ("The damaged ui configuration file \"%1\" was kept as \"%2\"; none "
						    "of its settings could be read"),
						 path, aside)
			      << endmsg;
	}
	/* what was read is saved over the damaged file only once it is safe aside */
	config_dirty = salvaged && !aside.empty ();
}

// Applies the default file first and the user's second, so an entry in the user's file wins and
// one it lacks keeps the default. Returns -1 if either file was found but did not load, even when
// the other one did. Finding no file at all is reported as an error but still returns 0, with the
// built-in values in force.
int
UIConfiguration::load_state ()
{
	GuiPaths::Searchpath const sp = GuiPaths::config_search_path ();
	bool found = false;
	int ret = 0;
	std::string rcfile;

	if (GuiPaths::find_file (sp, default_ui_config_file_name, rcfile)) {
		Kiln::info << string_compose (_ ("Loading default ui configuration file %1"), rcfile) << endmsg;
		/* A damaged default file must not keep the user's own settings from
		 * loading: a later save would replace them with built-in values. */
		if (read_config_file (rcfile, N_ ("cannot read default ui configuration file \"%1\""),
				      N_ ("default ui configuration file \"%1\" not loaded successfully."))) {
			// Only remembered: the user's file is still read, and the failure is returned at the
			// end.
			ret = -1;
		}
		found = true;
	}

	/* the search takes regular files only: one of the user's that is
	 * something else is said, and the defaults stand */
	std::string const own = Glib::build_filename (GuiPaths::user_config_directory (), ui_config_file_name);
	// find_file would pass over a directory or FIFO of that name as if nothing were there. Calling
	// the reader directly produces its error message, and the return keeps the object on the
	// defaults without salvaging.
	if (Glib::file_test (own, Glib::FILE_TEST_EXISTS) && !Glib::file_test (own, Glib::FILE_TEST_IS_REGULAR)) {
		read_config_file (own, N_ ("cannot read ui configuration file \"%1\""),
				  N_ ("user ui configuration file \"%1\" not loaded successfully."));
		return -1;
	}
	if (GuiPaths::find_file (sp, ui_config_file_name, rcfile)) {
		Kiln::info << string_compose (_ ("Loading user ui configuration file %1"), rcfile) << endmsg;
		if (read_config_file (rcfile, N_ ("cannot read ui configuration file \"%1\""),
				      N_ ("user ui configuration file \"%1\" not loaded successfully."))) {
			// Must come before any save, since salvage_user_file decides through config_dirty
			// whether the damaged file may be replaced.
			salvage_user_file (rcfile);
			return -1;
		}
		// The values now match what is on disk, so there is nothing to write.
		config_dirty = false;
		return ret;
	}

	if (!found) {
		Kiln::error << _ ("could not find any ui configuration file, canvas will look broken.") << endmsg;
	}
	return ret;
}

// Reads the default file over the current values; a setting the file does not mention keeps its
// present value. set_variables announces applied entries, so with the handlers connected,
// parameter_changed can run and save in the middle of this load.
int
UIConfiguration::load_defaults ()
{
	std::string rcfile;
	if (!GuiPaths::find_file (GuiPaths::config_search_path (), default_ui_config_file_name, rcfile)) {
		Kiln::warning << string_compose (_ ("Could not find default UI configuration file %1"),
						 default_ui_config_file_name)
			      << endmsg;
		return -1;
	}
	Kiln::info << string_compose (_ ("Loading default ui configuration file %1"), rcfile) << endmsg;
	if (read_config_file (rcfile, N_ ("cannot read default ui configuration file \"%1\""),
			      N_ ("default ui configuration file \"%1\" not loaded successfully."))) {
		return -1;
	}
	// Values from the default file do not count as changes of the user's that are waiting to be
	// saved.
	config_dirty = false;
	load_color_theme (false);
	return 0;
}

// Writes the settings file first and the colour theme second, each only if its flags say so. A
// failed settings write returns at once, leaving the theme untouched and all flags set for another
// attempt. A return of 0 also covers the case of nothing to do.
int
UIConfiguration::save_state ()
{
	// While the count is not zero nothing is written and the dirty flags survive, so one save
	// after the block ends covers all the changes made during it.
	if (save_block_count != 0) {
		return -1;
	}

	if (config_dirty) {
		std::string const dir = GuiPaths::user_config_directory ();
		std::string const rcfile = Glib::build_filename (dir, ui_config_file_name);
		// Creates missing parent folders too and leaves an existing folder alone. Its result is
		// not checked; a folder that could not be made shows up as a failed write below.
		g_mkdir_with_parents (dir.c_str (), 0755);
		XMLTree tree;
		tree.set_root (&get_state ());
		if (!tree.write (rcfile)) {
			Kiln::error << string_compose (_ ("Config file %1 not saved"), rcfile) << ": "
				    << tree.error_message () << endmsg;
			return -1;
		}
		config_dirty = false;
	}

	// One theme store covers colours, aliases and modifiers, so a single set flag is enough to
	// write, and success clears all three.
	if (!colors_dirty && aliases_dirty == false && !modifiers_dirty) {
		return 0;
	}

	if (store_color_theme () == 0) {
		colors_dirty = aliases_dirty = modifiers_dirty = false;
		return 0;
	}
	Kiln::error << string_compose (_ ("Color file %1 not saved"), color_file.get ()) << endmsg;
	return -1;
}

// Builds a new tree on each call, with the "UI" and "Canvas" children that set_state looks for.
// Colours are not included; they are written by store_color_theme.
XMLNode&
UIConfiguration::get_state ()
{
	XMLNode* root = new XMLNode ("Sorrel");
	root->add_child_nocopy (*get_variables ("UI"));
	root->add_child_nocopy (*get_variables ("Canvas"));
	if (_extra_xml) {
		// Copied, because this object keeps its own _extra_xml for the next save, whereas the two
		// nodes above were made for this tree and are handed over.
		root->add_child_copy (*_extra_xml);
	}
	return *root;
}

// Accepts settings and colour sections alike, in whatever combination the root holds; a missing
// section leaves its part unchanged.
int
UIConfiguration::set_state (XMLNode const& root, int /*version*/)
{
	if (root.name () != "Sorrel") {
		return -1;
	}

	// Keeps content this class does not interpret, so that get_state can write it back instead of
	// losing it.
	Stateful::save_extra_xml (root);

	XMLNodeList const& nlist = root.children ();
	for (XMLNodeConstIterator niter = nlist.begin (); niter != nlist.end (); ++niter) {
		XMLNode const& node (**niter);
		if (node.name () == "Canvas" || node.name () == "UI") {
			set_variables (node);
		}
	}

	if (XMLNode const* c = root.child ("Colors")) {
		load_colors (*c);
	}
	if (XMLNode const* a = root.child ("ColorAliases")) {
		load_color_aliases (*a);
	}
	if (XMLNode const* m = root.child ("Modifiers")) {
		load_modifiers (*m);
	}
	return 0;
}

// Returns a new node that the caller has to take over. The name selects the contents: "UI" gets
// the settings, "Canvas" the fonts, and any other name gives an empty node.
XMLNode*
UIConfiguration::get_variables (std::string which_node)
{
	XMLNode* node = new XMLNode (which_node);

#define UI_CONFIG_VARIABLE(Type, var, Name, value)                                                                     \
	if (node->name () == "UI") {                                                                                   \
		var.add_to_node (*node);                                                                               \
	}
#include "config/ui_config_vars.h"
#undef UI_CONFIG_VARIABLE

#define CANVAS_FONT_VARIABLE(var, Name)                                                                                \
	if (node->name () == "Canvas") {                                                                               \
		var.add_to_node (*node);                                                                               \
	}
#include "config/canvas_vars.h"
#undef CANVAS_FONT_VARIABLE

	return node;
}

void
UIConfiguration::set_variables (XMLNode const& node)
{
// The signal is emitted between entries, so a handler sees variables later in the list still at
// their old values.
#define UI_CONFIG_VARIABLE(Type, var, name, val)                                                                       \
	if (apply_entry (var, node)) {                                                                                 \
		ParameterChanged (name);                                                                               \
	}
#include "config/ui_config_vars.h"
#undef UI_CONFIG_VARIABLE

#define CANVAS_FONT_VARIABLE(var, name)                                                                                \
	if (apply_entry (var, node)) {                                                                                 \
		ParameterChanged (name);                                                                               \
	}
#include "config/canvas_vars.h"
#undef CANVAS_FONT_VARIABLE
}

// Catches the exception per variable, so one unknown enumerator name costs only its own entry and
// the rest of the file is still applied. False means there is nothing to announce.
bool
UIConfiguration::apply_entry (Kiln::ConfigVariableBase& var, XMLNode const& node)
{
	try {
		return var.set_from_node (node);
	} catch (Kiln::unknown_enumeration const&) {
		Kiln::warning << string_compose (_ ("GUI configuration: unknown value for \"%1\" ignored"), var.name ())
			      << endmsg;
	}
	return false;
}

// Calls the functor with the name of each UI setting, without changing anything. Canvas fonts are
// not visited.
void
UIConfiguration::map_parameters (boost::function<void (std::string)>& functor)
{
#define UI_CONFIG_VARIABLE(Type, var, name, value) functor (name);
#include "config/ui_config_vars.h"
#undef UI_CONFIG_VARIABLE
}

// Generates one getter per canvas font. The stored text is parsed again on each call, and a font
// without a family gets the UI font's, so a new UI font family shows up at the next call.
#define CANVAS_FONT_VARIABLE(var, name)                                                                                \
	Pango::FontDescription UIConfiguration::get_##var () const                                                     \
	{                                                                                                              \
		return SORREL_UI_UTILS::sanitized_font (var.get ());                                                   \
	}
#include "config/canvas_vars.h"
#undef CANVAS_FONT_VARIABLE
