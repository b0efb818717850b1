/* A widget sized for a sample text asks for what a label showing that
 * text in the same font asks for, plus the padding. */
#include "toolkit_fixture.h"

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <pangomm/fontdescription.h>

#include "guikit/utils.h"

class SizeRequestTest : public ToolkitTest
{
};

TEST_F (SizeRequestTest, FitsTheGivenTextInTheWidgetsOwnFont)
{
	struct Case {
		char const* font;
		char const* text;
		int hpad, vpad;
	} const cases[] = {
		{ "Sans 8", "Kg/quite/a/reasonable/size", 5, 8 },
		{ "Sans 24", "Kg/quite/a/reasonable/size", 5, 8 },
		{ "Sans 10", "-80.g", 0, 0 },
	};
	std::vector<int> widths;
	for (auto const& c : cases) {
		SCOPED_TRACE (c.font);
		Pango::FontDescription const font (c.font);
		Gtk::Window win;
		Gtk::VBox box;
		Gtk::Label shown (c.text);
		Gtk::Entry entry;
		win.add (box);
		box.pack_start (shown);
		box.pack_start (entry);
		shown.modify_font (font);
		entry.modify_font (font);
		Gtk::Requisition const want = shown.size_request ();
		ASSERT_GT (want.width, 0);

		/* an entry showing something else, asked to fit the text */
		entry.set_text ("x");
		Guikit::set_size_request_to_display_given_text (entry, c.text, c.hpad, c.vpad);
		int w = 0, h = 0;
		entry.get_size_request (w, h);
		EXPECT_EQ (want.width + c.hpad, w);
		EXPECT_EQ (want.height + c.vpad, h);
		widths.push_back (w);
	}
	EXPECT_GT (widths[1], widths[0]) << "the widget's own font counts";
}
