/* A widget sized for a sample text asks for what a label showing that
 * text in the same font asks for, plus the padding; a settings label sits
 * at its side of a cell wider than its text. */
#include "toolkit_fixture.h"

#include <memory>

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <pangomm/fontdescription.h>

#include "guikit/aligned_labels.h"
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

TEST_F (SizeRequestTest, SettingsLabelsKeepToTheirSideOfAWideCell)
{
	struct Case {
		char const* side;
		Gtk::Label* (*make) (std::string const&);
		float xalign;
	} const cases[] = {
		{ "left", &Guikit::left_aligned_label, 0.f },
		{ "right", &Guikit::right_aligned_label, 1.f },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.side);
		/* markup characters are text here, not markup */
		std::unique_ptr<Gtk::Label> l (c.make ("a <b> & c:"));
		EXPECT_EQ ("a <b> & c:", l->get_text ());
		EXPECT_FALSE (l->get_use_markup ());
		float x = -1, y = -1;
		l->get_alignment (x, y);
		EXPECT_EQ (c.xalign, x);
		EXPECT_EQ (0.5f, y);
	}
}
