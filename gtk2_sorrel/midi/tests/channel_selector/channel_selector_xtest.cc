/* The MIDI channel selectors in a real window, clicked with the real
 * pointer: one channel kept on like radio buttons; a mode with a mask,
 * All, None, Invert and Force each announcing the result once, force mode
 * keeping one channel; the grid's place in the table and its colours. */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include <gtkmm/window.h>

#include "midi/midi_channel_selector.h"
#include "tests/gtk_fixture.h"
#include "tests/pointer.h"

namespace {

// In filter mode the value is a 16-bit mask with bit n for channel index n; in force mode it is
// the channel index itself. So { 1, 0x0040 } and { 2, 6 } both speak of index 6. Comparing whole
// lists also checks how many announcements came and in what order.
typedef std::vector<std::pair<int, int>> Modes; // mode, value

class ChannelSelectorTest : public GtkTest
{
protected:
	// A member of the fixture, so it outlives the selector that a test keeps on its own stack and
	// adds here.
	Gtk::Window win;

	template <class S>
	void show (S& s)
	{
		win.add (s);
		win.move (0, 0);
		win.show_all ();
		// GTK gives a widget a 1 by 1 allocation until it is laid out, so a wider last button
		// tells that the grid has its place. Without this wait the pointer would aim at positions
		// that do not exist yet.
		ASSERT_TRUE (until (
			[&] { return s.get_window () && s.channel_button (15).get_allocation ().get_width () > 1; }));
		settle ();
	}
	// Reads the buttons themselves, not the selector's own idea of its channels, and gives
	// zero-based indices in ascending order, so it compares directly with a literal list.
	static std::vector<int> on (MidiChannelSelector& s)
	{
		std::vector<int> v;
		for (uint8_t i = 0; i < 16; ++i) {
			if (s.channel_button (i).get_active ()) {
				v.push_back (i);
			}
		}
		return v;
	}
};

} // namespace

TEST_F (ChannelSelectorTest, OneChannelStaysOnLikeRadioButtons)
{
	SingleMidiChannelSelector s (9);
	std::vector<int> chosen;
	int clicks = 0;
	s.channel_selected.connect ([&] (uint8_t c) { chosen.push_back (c); });
	s.clicked.connect ([&] () { ++clicks; });
	ASSERT_NO_FATAL_FAILURE (show (s));
	EXPECT_EQ (on (s), std::vector<int> { 9 });
	// Labels count from one, indices from zero: index 9 reads "10".
	EXPECT_EQ (static_cast<Gtk::Label*> (s.channel_button (9).get_child ())->get_text (), "10");
	int bx, by, ax, ay;
	ASSERT_TRUE (centre_of (s.channel_button (9), bx, by));
	ASSERT_TRUE (centre_of (s.channel_button (0), ax, ay));
	EXPECT_GT (by, ay) << "channel 10 in the third row";
	EXPECT_TRUE (chosen.empty ()) << "construction announces nothing";
	auto* stateful = dynamic_cast<SorrelWidgets::StatefulToggleButton*> (&s.channel_button (3));
	ASSERT_TRUE (stateful) << "the widget set's stateful kind";
	EXPECT_EQ (stateful->get_widget_name (), "MidiChannelSelectorButton");
	EXPECT_EQ (stateful->get_name (), "MidiChannelSelectorButton") << "the theme finds it by that name";

	EXPECT_TRUE (click (s.channel_button (2)));
	EXPECT_EQ (on (s), std::vector<int> { 2 });
	EXPECT_EQ (s.get_active_channel (), 2);
	EXPECT_EQ (chosen, std::vector<int> { 2 });
	// A plain toggle button would go off at the second click. Here it stays on and the channel is
	// not announced again, yet clicked still fires, which makes two clicks against one
	// announcement.
	EXPECT_TRUE (click (s.channel_button (2)));
	EXPECT_EQ (on (s), std::vector<int> { 2 }) << "the chosen one stays on";
	EXPECT_EQ (chosen, std::vector<int> { 2 });
	EXPECT_EQ (clicks, 2);
}

TEST_F (ChannelSelectorTest, AModeWithAMaskOrAForcedChannel)
{
	MidiMultipleChannelSelector s (SORREL::FilterChannels, 0);
	Modes got;
	s.mode_changed.connect ([&] (SORREL::ChannelMode m, uint16_t v) { got.emplace_back ((int) m, v); });
	ASSERT_NO_FATAL_FAILURE (show (s));

	EXPECT_TRUE (click (s.channel_button (0)));
	EXPECT_TRUE (click (s.channel_button (15)));
	// The mask accumulates: index 0 gives 0x0001, then index 15 adds 0x8000 for 0x8001.
	EXPECT_EQ (got, (Modes { { 1, 0x0001 }, { 1, 0x8001 } }));
	got.clear ();
	EXPECT_TRUE (click (s.invert_button ()));
	EXPECT_TRUE (click (s.select_all_button ()));
	EXPECT_TRUE (click (s.select_none_button ()));
	// Invert flips the 0x8001 left by the two clicks to 0x7ffe; All and None then replace it
	// whatever it was.
	EXPECT_EQ (got, (Modes { { 1, 0x7ffe }, { 1, 0xffff }, { 1, 0 } })) << "one each";

	/* Force with channels 3 and 5 on: 3 alone */
	s.set_selected_channels (0x0014);
	EXPECT_EQ (s.get_selected_channels (), 0x0014);
	// Emptied after the set-up call, so that what follows in the list comes from the click alone.
	got.clear ();
	EXPECT_TRUE (click (s.force_channel_button ()));
	EXPECT_EQ (on (s), std::vector<int> { 2 });
	// The mask 0x0014 has indices 2 and 4 on; the lowest survives and is announced as an index,
	// not as a mask.
	EXPECT_EQ (got, (Modes { { 2, 2 } }));
	EXPECT_FALSE (s.select_all_button ().is_sensitive ());
	got.clear ();
	s.select_all (true);
	s.invert_selection ();
	EXPECT_TRUE (got.empty ()) << "nothing in force mode";
	EXPECT_TRUE (click (s.channel_button (6)));
	EXPECT_EQ (on (s), std::vector<int> { 6 });
	EXPECT_TRUE (click (s.channel_button (6)));
	EXPECT_EQ (on (s), std::vector<int> { 6 }) << "the forced one stays";
	// Unlike the single selector, a click on the channel already forced is announced again, hence
	// two equal entries.
	EXPECT_EQ (got, (Modes { { 2, 6 }, { 2, 6 } }));

	/* Force off: the channel stays, filtering by it */
	got.clear ();
	EXPECT_TRUE (click (s.force_channel_button ()));
	EXPECT_TRUE (s.invert_button ().is_sensitive ());
	// Index 6 becomes the mask 1 << 6, which is 0x0040.
	EXPECT_EQ (got, (Modes { { 1, 0x0040 } }));

	/* Force with nothing on: channel 1, announced twice */
	s.select_all (false);
	got.clear ();
	s.force_channel_button ().set_active (true);
	EXPECT_EQ (on (s), std::vector<int> { 0 });
	EXPECT_EQ (got, (Modes { { 2, 0 }, { 2, 0 } }));

	s.set_channel_mode (SORREL::ForceChannel, 4);
	EXPECT_EQ (on (s), std::vector<int> { 4 });
	EXPECT_TRUE (s.force_channel_button ().get_active ());
	// The value passed is 0, yet all sixteen buttons come on: with AllChannels it is not read as a
	// mask.
	s.set_channel_mode (SORREL::AllChannels, 0);
	EXPECT_FALSE (s.force_channel_button ().get_active ());
	EXPECT_EQ (s.get_selected_channels (), 0xffff);
	s.set_channel_mode (SORREL::FilterChannels, 0x00f0);
	EXPECT_EQ (on (s), (std::vector<int> { 4, 5, 6, 7 }));
}

TEST_F (ChannelSelectorTest, ForceAtConstructionKeepsTheHighestChannel)
{
	// The constructor's value is read as a mask here, even in force mode: 0x0106 has bits 1, 2 and
	// 8, and 8 stays. The Force button keeps the lowest instead, and set_channel_mode takes an
	// index.
	MidiMultipleChannelSelector s (SORREL::ForceChannel, 0x0106);
	EXPECT_EQ (on (s), std::vector<int> { 8 });
	EXPECT_FALSE (s.force_channel_button ().get_active ());
	EXPECT_EQ (s.property_n_rows (), 4u);
	EXPECT_EQ (s.property_n_columns (), 6u);
}

TEST_F (ChannelSelectorTest, ChannelColoursShowDimmedWhenOff)
{
	SingleMidiChannelSelector s (0);
	uint32_t colors[16] = {};
	colors[0] = 0xff0000ff;
	// Colours are packed as red, green, blue, alpha from the top byte down, so this is 10, 20, 30
	// and opaque. Off, a button shows two fifths of each part: 4, 8, 12, and 255 becomes 102.
	colors[1] = 0x0a141eff;
	s.set_channel_colors (colors);
	struct Case {
		uint8_t channel;
		Gtk::StateType state;
		int r, g, b;
	};
	const Case cases[] = {
		{ 0, Gtk::STATE_ACTIVE, 255, 0, 0 },
		{ 0, Gtk::STATE_NORMAL, 102, 0, 0 },
		{ 1, Gtk::STATE_ACTIVE, 10, 20, 30 },
		{ 1, Gtk::STATE_NORMAL, 4, 8, 12 },
	};
	for (Case const& k : cases) {
		GtkRcStyle* rc = gtk_widget_get_modifier_style (GTK_WIDGET (s.channel_button (k.channel).gobj ()));
		// Without this flag the bg entry is not in use, and comparing its numbers would mean
		// nothing.
		ASSERT_TRUE (rc->color_flags[k.state] & GTK_RC_BG);
		GdkColor const& c = rc->bg[k.state];
		// GdkColor parts have 16 bits; the upper byte is the 8-bit value given.
		EXPECT_EQ (c.red >> 8, k.r) << (int) k.channel << " " << k.state;
		EXPECT_EQ (c.green >> 8, k.g);
		EXPECT_EQ (c.blue >> 8, k.b);
	}
	s.set_default_channel_color ();
	// Fetched again because changing a widget's modifier style can replace the GtkRcStyle object,
	// leaving an earlier pointer stale.
	GtkRcStyle* rc = gtk_widget_get_modifier_style (GTK_WIDGET (s.channel_button (0).gobj ()));
	EXPECT_FALSE (rc->color_flags[GTK_STATE_ACTIVE] & GTK_RC_BG);
}

/* a subclass's grid may start further in: the table grows to hold it */
TEST_F (ChannelSelectorTest, TheGridStartsWhereTheSubclassSays)
{
	// Four rows and four columns starting at row 2 and column 3 need 2 + 4 = 6 rows and 3 + 4 = 7
	// columns.
	struct Offset : public MidiChannelSelector {
		Offset ()
			: MidiChannelSelector (4, 4, 2, 3)
		{
		}
		void button_toggled (Gtk::ToggleButton*, uint8_t) override {}
	} s;
	EXPECT_EQ (s.property_n_rows (), 6u);
	EXPECT_EQ (s.property_n_columns (), 7u);
	Gtk::Table_Helpers::TableList& kids = s.children ();
	// Starts above any attach position in this table, so a table without children would leave 99
	// and fail the checks below.
	int min_row = 99, min_col = 99;
	for (auto it = kids.begin (); it != kids.end (); ++it) {
		min_row = std::min (min_row, (int) (*it).get_top_attach ());
		min_col = std::min (min_col, (int) (*it).get_left_attach ());
	}
	EXPECT_EQ (min_row, 2);
	EXPECT_EQ (min_col, 3);
}
