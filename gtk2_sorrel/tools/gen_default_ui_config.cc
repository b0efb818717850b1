/* Writes the installed "default_ui_config": every variable at its built-in
 * default, and the font descriptions the program ships with. */

#include <iostream>

#include "kiln/xml++.h"

#include "config/ui_configuration.h"

namespace {

struct Size {
	char const* word;
	char const* points;
};

Size const sizes[] = {
	{ "small", "9" },  { "smaller", "8" }, { "normal", "10" }, { "big", "13" },
	{ "large", "18" }, { "larger", "28" }, { "huger", "36" },  { "massive", "60" },
};

struct Style {
	char const* words;
	char const* description;
};

/* the family stays out of the plain styles so that "ui-font-family" fills it */
Style const styles[] = {
	{ "", "" },
	{ "bold ", "Bold " },
	{ "italic ", "Italic " },
	{ "monospace ", "Monospace " },
	{ "bold monospace ", "Monospace Bold " },
};

} // namespace

int
main (int argc, char** argv)
{
	if (argc != 2) {
		std::cerr << "usage: " << argv[0] << " OUTPUT" << std::endl;
		return 1;
	}

	UIConfiguration ui;

	XMLNode fonts ("Canvas");
	for (Style const& st : styles) {
		for (Size const& sz : sizes) {
			XMLNode* opt = fonts.add_child ("Option");
			opt->set_property ("name", std::string (sz.word) + " " + st.words + "font");
			opt->set_property ("value", std::string (st.description) + sz.points);
		}
	}
	ui.set_variables (fonts);

	XMLTree tree;
	tree.set_root (&ui.get_state ());
	if (!tree.write (argv[1])) {
		std::cerr << "cannot write " << argv[1] << ": " << tree.error_message () << std::endl;
		return 1;
	}
	return 0;
}
