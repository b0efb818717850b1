/* A MIDI lane's controller menus and lanes in a running program with a
 * session. The automation menu offers the bender, pressure, controllers
 * and polyphonic pressure of the channels the track plays: single items
 * for one channel, per-channel submenus for several, a note for none;
 * the controllers in blocks, or named and grouped after the instrument's
 * document; the entries that act on one lane are insensitive for a
 * selection of two. The items show, make and hide one lane per
 * parameter; "Show Existing Automation" shows the parameters the regions
 * hold data for. */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <glib/gstdio.h>
#include <glibmm/miscutils.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>

#include "notewire/midnam.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/source_factory.h"
#include "tableau/canvas.h"

#include "editor/editor.h"
#include "lanes/automation_time_axis.h"
#include "lanes/selection.h"
#include "lanes/track_view_list.h"
#include "midi/midi_time_axis.h"
#include "tests/app_fixture.h"

namespace {

/* the label as written, markup included */
std::string
label_of (Gtk::Widget* w)
{
	// A separator, or an item whose child is no label, gives an empty string instead of failing,
	// so labels () still has one entry per child and the positions stay comparable.
	Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
	Gtk::Label* l = mi ? dynamic_cast<Gtk::Label*> (mi->get_child ()) : nullptr;
	return l ? std::string (l->get_label ()) : std::string ();
}

std::vector<std::string>
labels (Gtk::Menu& m)
{
	std::vector<std::string> v;
	for (Gtk::Widget* w : m.get_children ()) {
		v.push_back (label_of (w));
	}
	return v;
}

Gtk::MenuItem*
item_of (Gtk::Menu& m, std::string const& label)
{
	// The first match wins. A non-empty label can only have come from a Gtk::MenuItem, which is
	// what makes the static_cast below valid; do not search for an empty one.
	for (Gtk::Widget* w : m.get_children ()) {
		if (label_of (w) == label) {
			return static_cast<Gtk::MenuItem*> (w);
		}
	}
	return nullptr;
}

Gtk::Menu*
submenu_of (Gtk::Menu& m, std::string const& label)
{
	// Null both when there is no such entry and when the entry has no submenu; tests that must
	// tell the two apart ask item_of first.
	Gtk::MenuItem* i = item_of (m, label);
	return i ? i->get_submenu () : nullptr;
}

/* "Tones" on channel 1 names the controllers of "list"; "Big" names 0 to 127 */
std::string
document (std::string const& model, std::string const& controls)
{
	// The text of controls goes into the XML as it stands, so names in it must already be escaped,
	// as "Low &amp; High" is further down.
	return R"(<?xml version="1.0" encoding="UTF-8"?>
<MIDINameDocument>
  <MasterDeviceNames>
    <Manufacturer>Acme</Manufacturer>
    <Model>)" + model +
	       R"(</Model>
    <CustomDeviceMode Name="Multi">
      <ChannelNameSetAssignments>
        <ChannelNameSetAssign Channel="1" NameSet="Tones"/>
      </ChannelNameSetAssignments>
    </CustomDeviceMode>
    <ChannelNameSet Name="Tones">
      <AvailableForChannels><AvailableChannel Channel="1" Available="true"/></AvailableForChannels>
      <UsesControlNameList Name="list"/>
    </ChannelNameSet>
    <ControlNameList Name="list">)" +
	       controls + R"(</ControlNameList>
  </MasterDeviceNames>
</MIDINameDocument>
)";
}

std::string
controls (int from, int to)
{
	// Both ends are included: controls (1, 2) gives C1 and C2. A from above to gives an empty
	// string.
	std::string s;
	for (int c = from; c <= to; ++c) {
		s += "<Control Type=\"7bit\" Number=\"" + std::to_string (c) + "\" Name=\"C" + std::to_string (c) +
		     "\"/>";
	}
	return s;
}

class ControllerLanesTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	SORREL::Session* s = nullptr;

	// One program and one session serve the whole suite, so tracks made by earlier tests are still
	// there. That is why each test names its own track.
	static void SetUpTestSuite () { start_on_new_session ("/tmp/mz-midi-controller-lanes-XXXXXX"); }
	static void TearDownTestSuite ()
	{
		// The patch manager is a singleton; emptying it keeps documents loaded by these tests from
		// outliving the suite.
		MIDI::Name::MidiPatchManager::instance ().reset ();
		remove_home ();
	}

	void SetUp () override
	{
		// Fetched before every test rather than once, because a test may reload the session and
		// leave the earlier pointers behind.
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		s = ui->session ();
		ASSERT_TRUE (ed && s);
		ASSERT_TRUE (show_editor ());
	}

	/* a new track playing the channels of mask, and its lane */
	MidiTimeAxisView* new_lane (std::string const& name, uint16_t mask,
				    boost::shared_ptr<SORREL::MidiTrack>* t = nullptr)
	{
		boost::shared_ptr<SORREL::MidiTrack> track = s->routes ().new_midi_track (1, name).front ();
		// Bit n stands for channel index n. The mask has to be in place before model_changed
		// below, which builds the controller menu from it.
		track->set_playback_channel_mask (mask);
		if (t) {
			*t = track;
		}
		MidiTimeAxisView* lane = nullptr;
		// The editor makes the lane some time after the route appears, so the main loop has to run
		// until the lookup succeeds. On a timeout the result is null, which callers must check
		// before using it.
		EXPECT_TRUE (run_until ([&] {
			return (lane = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (track))) != nullptr;
		}));
		if (lane) {
			/* the controller menu is made for the channels played when the model is set */
			lane->model_changed ("Generic");
		}
		return lane;
	}

	/* the entries the MIDI lane adds after the route lane's */
	static std::vector<std::string> midi_part (Gtk::Menu& m)
	{
		// Cuts the list at "Bender", the first MIDI entry. Without one, just the last entry is
		// returned, which is where the note for no played channels stands; an empty menu gives one
		// empty string.
		std::vector<std::string> all = labels (m);
		auto bender = std::find (all.begin (), all.end (), "Bender");
		if (bender == all.end ()) {
			return { all.empty () ? "" : all.back () };
		}
		return std::vector<std::string> (bender, all.end ());
	}
};

} // namespace

TEST_F (ControllerLanesTest, OneChannelGivesSingleItemsAndTheGenericControllerBlocks)
{
	// Bit 9 is channel index 9, which the item labels show as [10].
	MidiTimeAxisView* lane = new_lane ("Ten", 1 << 9);
	ASSERT_TRUE (lane);
	lane->build_automation_action_menu (false);
	Gtk::Menu& menu = *lane->automation_action_menu ();
	EXPECT_EQ (midi_part (menu),
		   (std::vector<std::string> { "Bender", "Pressure", "Controllers", "Polyphonic Pressure" }));
	EXPECT_TRUE (dynamic_cast<Gtk::CheckMenuItem*> (item_of (menu, "Bender"))) << "a check item, no submenu";
	EXPECT_FALSE (item_of (menu, "Bender")->get_submenu ());
	Gtk::Menu* poly = submenu_of (menu, "Polyphonic Pressure");
	ASSERT_TRUE (poly);
	EXPECT_TRUE (poly->get_children ().empty ());

	Gtk::Menu* ctl = lane->controller_menu ();
	ASSERT_TRUE (ctl);
	EXPECT_EQ (labels (*ctl), (std::vector<std::string> { "Controllers 1-31", "Controllers 33-63",
							      "Controllers 64-95", "Controllers 96-127" }));
	// 1 to 31 and 33 to 63 are 31 items each, 64 to 95 and 96 to 127 are 32 each: 126 in all, the
	// 128 controllers less the bank selects 0 and 32.
	const size_t sizes[] = { 31, 31, 32, 32 };
	int n = 0;
	for (Gtk::Widget* w : ctl->get_children ()) {
		Gtk::Menu* block = static_cast<Gtk::MenuItem*> (w)->get_submenu ();
		ASSERT_TRUE (block);
		EXPECT_EQ (block->get_children ().size (), sizes[n++]);
		EXPECT_FALSE (item_of (*block, "<b>0</b>: Controller 0 [10]"));
		EXPECT_FALSE (item_of (*block, "<b>32</b>: Controller 32 [10]")) << "bank selects have none";
	}
	Gtk::Menu* first = submenu_of (*ctl, "Controllers 1-31");
	ASSERT_TRUE (first);
	Gtk::CheckMenuItem* seven = dynamic_cast<Gtk::CheckMenuItem*> (item_of (*first, "<b>7</b>: Controller 7 [10]"));
	ASSERT_TRUE (seven);
	EXPECT_FALSE (seven->get_active ());

	/* ticking makes the lane of controller 7 on channel 10; unticking hides it */
	const Tessera::Parameter p (SORREL::MidiCCAutomation, 9, 7);
	// Menu items are found by parameter, and this must be the very item seen in the menu, not an
	// equal one; otherwise ticking one would leave the other behind.
	EXPECT_EQ (lane->automation_child_menu_item (p), seven);
	seven->set_active (true);
	run_pending ();
	// Held as a shared_ptr, so that the later comparison can tell the same lane hidden from a new
	// one made in its place.
	boost::shared_ptr<AutomationTimeAxisView> child = lane->automation_child (p);
	ASSERT_TRUE (child);
	EXPECT_TRUE (child->marked_for_display ());
	EXPECT_FALSE (child->control ()) << "the data is the regions'";
	seven->set_active (false);
	run_pending ();
	EXPECT_FALSE (child->marked_for_display ());
	EXPECT_EQ (lane->automation_child (p), child) << "hidden, not gone";

	/* the menu opened again keeps the controller menu, whose items follow
	 * the lanes shown and hidden all at once */
	lane->build_automation_action_menu (false);
	// The same object is hung under the rebuilt action menu. The pointer seven leads into it, so
	// the checks below rely on its not being made again.
	EXPECT_EQ (lane->controller_menu (), ctl);
	EXPECT_EQ (submenu_of (*lane->automation_action_menu (), "Controllers"), ctl);
	// Taken from the lane again: the action menu was rebuilt above, so the earlier reference to it
	// must not be used any more.
	item_of (*lane->automation_action_menu (), "Show All Automation")->activate ();
	EXPECT_TRUE (child->marked_for_display ());
	EXPECT_TRUE (seven->get_active ());
	item_of (*lane->automation_action_menu (), "Hide All Automation")->activate ();
	EXPECT_FALSE (child->marked_for_display ());
	EXPECT_FALSE (seven->get_active ());
}

TEST_F (ControllerLanesTest, SeveralChannelsGiveSubmenusAndShowAllMakesALanePerChannel)
{
	// The mask 1 | 4 is 5: indices 0 and 2, shown to the user as channels 1 and 3.
	MidiTimeAxisView* lane = new_lane ("Two", 1 | 4);
	ASSERT_TRUE (lane);
	lane->build_automation_action_menu (false);
	Gtk::Menu& menu = *lane->automation_action_menu ();
	const std::vector<std::string> per_channel = { "Hide all channels", "Show all channels", "Channel 1",
						       "Channel 3" };
	for (char const* entry : { "Bender", "Pressure" }) {
		Gtk::Menu* sub = submenu_of (menu, entry);
		ASSERT_TRUE (sub) << entry;
		EXPECT_EQ (labels (*sub), per_channel) << entry;
	}
	Gtk::Menu* block = submenu_of (*lane->controller_menu (), "Controllers 1-31");
	ASSERT_TRUE (block);
	// The label has no channel in brackets here, since the submenu's own items name the channels.
	Gtk::Menu* seven = submenu_of (*block, "<b>7</b>: Controller 7");
	ASSERT_TRUE (seven);
	EXPECT_EQ (labels (*seven), per_channel);

	item_of (*seven, "Show all channels")->activate ();
	run_pending ();
	for (int c : { 0, 2 }) {
		const Tessera::Parameter p (SORREL::MidiCCAutomation, c, 7);
		ASSERT_TRUE (lane->automation_child (p)) << c;
		EXPECT_TRUE (lane->automation_child (p)->marked_for_display ()) << c;
		EXPECT_TRUE (lane->automation_child_menu_item (p)->get_active ()) << c;
	}
	// One controller on two channels means two parameters, so the lanes must be distinct objects.
	EXPECT_NE (lane->automation_child (Tessera::Parameter (SORREL::MidiCCAutomation, 0, 7)),
		   lane->automation_child (Tessera::Parameter (SORREL::MidiCCAutomation, 2, 7)));
	item_of (*seven, "Hide all channels")->activate ();
	run_pending ();
	EXPECT_FALSE (
		lane->automation_child (Tessera::Parameter (SORREL::MidiCCAutomation, 2, 7))->marked_for_display ());

	/* the bender's items follow the mask at every opening; the controllers keep theirs */
	lane->midi_track ()->set_playback_channel_mask (2);
	lane->build_automation_action_menu (false);
	EXPECT_TRUE (dynamic_cast<Gtk::CheckMenuItem*> (item_of (*lane->automation_action_menu (), "Bender")));
	// The controller menu still has per-channel submenus because neither the model nor the lane's
	// channel mode changed. The last test shows set_channel_mode dropping it.
	EXPECT_TRUE (
		submenu_of (*submenu_of (*lane->controller_menu (), "Controllers 1-31"), "<b>7</b>: Controller 7"));

	/* none played: a note instead */
	lane->midi_track ()->set_playback_channel_mask (0);
	lane->build_automation_action_menu (false);
	EXPECT_EQ (midi_part (*lane->automation_action_menu ()),
		   (std::vector<std::string> { "<i>No MIDI Channels selected</i>" }));
}

TEST_F (ControllerLanesTest, TheEntriesOfOneLaneAreInsensitiveForASelectionOfTwo)
{
	MidiTimeAxisView* a = new_lane ("SelA", 1);
	MidiTimeAxisView* b = new_lane ("SelB", 1);
	ASSERT_TRUE (a && b);
	TrackViewList both;
	both.push_back (a);
	both.push_back (b);
	ed->get_selection ().set (both);
	// Two lanes stay selected in both rounds. It is the argument that decides: true acts on the
	// selection, where these entries are insensitive; false acts on this lane alone.
	for (bool for_selection : { true, false }) {
		a->build_automation_action_menu (for_selection);
		Gtk::Menu& m = *a->automation_action_menu ();
		for (char const* entry : { "Bender", "Pressure", "Polyphonic Pressure" }) {
			EXPECT_EQ (item_of (m, entry)->get_sensitive (), !for_selection)
				<< entry << " " << for_selection;
		}
		EXPECT_TRUE (item_of (m, "Controllers")->get_sensitive ());
	}
	// The editor is shared by the suite, and a selection left here would carry over into the tests
	// after it.
	ed->get_selection ().clear_tracks ();
}

TEST_F (ControllerLanesTest, NamedControllersComeFromTheModelAndAreGroupedFromThirtyTwo)
{
	MIDI::Name::MidiPatchManager& pm = MIDI::Name::MidiPatchManager::instance ();
	pm.reset ();
	// Small names 31 controllers, but 0 is a bank select and gets no item, so 30 remain and the
	// menu stays flat. Big names all 128; without 0 and 32 there are 126, enough to be grouped.
	struct Case {
		char const* model;
		std::string controls;
		std::vector<std::string> want;
	} const cases[] = {
		/* a name with "&" stays text inside the label's markup */
		{ "Small",
		  controls (1, 29) + "<Control Number=\"30\" Name=\"Low &amp; High\"/>" +
			  "<Control Number=\"0\" Name=\"Bank\"/>",
		  [] {
			  std::vector<std::string> v;
			  for (int c = 1; c <= 29; ++c) {
				  v.push_back ("<b>" + std::to_string (c) + "</b>: C" + std::to_string (c) + " [1]");
			  }
			  v.push_back ("<b>30</b>: Low &amp; High [1]");
			  return v;
		  }() },
		{ "Big",
		  controls (0, 127),
		  { "Controllers 1-31", "Controllers 33-64", "Controllers 65-96", "Controllers 97-127" } },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.model);
		const std::string path =
			Glib::build_filename (Glib::get_tmp_dir (), std::string ("mz-") + k.model + ".midnam");
		// The stream is a temporary, closed at the end of this statement, so the file is complete
		// on disk before load_file reads it.
		std::ofstream (path) << document (k.model, k.controls);
		std::string why;
		ASSERT_TRUE (pm.load_file (path, why)) << why;
		g_remove (path.c_str ());
		// Lets the program react to the new document before the lane is made.
		run_pending ();
		MidiTimeAxisView* lane = new_lane (std::string ("Named") + k.model, 1);
		ASSERT_TRUE (lane);
		// new_lane has already built a menu for "Generic"; this change of model has to replace it
		// with one made from the document's names.
		lane->model_changed (k.model);
		ASSERT_TRUE (lane->controller_menu ()) << "made again for the new model";
		// Big's blocks hold 31, 32, 32 and 31 items, and their bounds differ from the generic
		// ones: 33 to 64 here, 33 to 63 there.
		EXPECT_EQ (labels (*lane->controller_menu ()), k.want);
		// Found for Small alone, as Big has block titles at this level. The shown text has the
		// bold tags gone and "&amp;" turned into "&", which proves the name was escaped exactly
		// once.
		if (Gtk::MenuItem* named = item_of (*lane->controller_menu (), "<b>30</b>: Low &amp; High [1]")) {
			EXPECT_EQ ("30: Low & High [1]", static_cast<Gtk::Label*> (named->get_child ())->get_text ());
		}

		/* Show All Automation: one lane per named controller of the played channel */
		lane->show_all_automation (false);
		EXPECT_TRUE (lane->automation_child (Tessera::Parameter (SORREL::MidiCCAutomation, 0, 5)));
		// Both documents name controller 0, yet no lane is made for it, in line with the menu.
		EXPECT_FALSE (lane->automation_child (Tessera::Parameter (SORREL::MidiCCAutomation, 0, 0)));
	}
	pm.reset ();
}

TEST_F (ControllerLanesTest, ChildLanesAreOnePerParameterAndShowExistingFindsTheRegionsData)
{
	boost::shared_ptr<SORREL::MidiTrack> t;
	MidiTimeAxisView* lane = new_lane ("Data", 0xffff, &t);
	ASSERT_TRUE (lane);
	const Tessera::Parameter p (SORREL::MidiCCAutomation, 1, 7);
	lane->create_automation_child (p, true);
	boost::shared_ptr<AutomationTimeAxisView> once = lane->automation_child (p);
	ASSERT_TRUE (once);
	// For a parameter that already has a lane, the flag just sets its visibility; a second lane
	// would split one parameter over two views.
	lane->create_automation_child (p, false);
	EXPECT_EQ (lane->automation_child (p), once) << "asked again, the same lane";
	EXPECT_FALSE (once->marked_for_display ());
	// Asking for the send level is answered with the gain lane, so the result is looked up under
	// GainAutomation.
	lane->create_automation_child (Tessera::Parameter (SORREL::BusSendLevel), true);
	EXPECT_TRUE (lane->automation_child (Tessera::Parameter (SORREL::GainAutomation))->marked_for_display ());

	/* a region holding the bender on channel 4 */
	boost::shared_ptr<SORREL::MidiSource> src = boost::dynamic_pointer_cast<SORREL::MidiSource> (
		SORREL::SourceFactory::createWritable (*s, Glib::build_filename (s->midi_path (), "data.mid")));
	ASSERT_TRUE (src);
	{
		// The write calls below take this lock as an argument, so it is held through all of them;
		// the block's end releases it before the region is made from the source.
		Glib::Threads::Mutex::Lock lm (src->mutex ());
		src->mark_streaming_write_started (lm, 0);
		// Status 0xe3 is a pitch bend on channel index 3. The data bytes are low then high: 0x40
		// << 7 is 8192, the centre position. Even a bend that changes nothing counts as existing
		// data.
		const uint8_t bend[] = { 0xe3, 0, 0x40 };
		src->append_event_beats (lm, SORREL::MidiModel::Event (1, Horolog::Beats (1, 0), 3, bend));
		src->mark_streaming_write_completed (lm);
	}
	t->playlist ()->add_region (
		SORREL::MidiRegion::create (*s, SORREL::Region::SourceList (1, src), "data", 0, 4 * 24000), 0);
	const Tessera::Parameter bender (SORREL::MidiPitchBenderAutomation, 3, 0);
	// Adding a region does not make lanes for its data; show_existing_automation has to look for
	// it. This check shows that the lane found afterwards is its doing.
	EXPECT_FALSE (lane->automation_child (bender));
	lane->show_existing_automation (false);
	ASSERT_TRUE (lane->automation_child (bender));
	EXPECT_TRUE (lane->automation_child (bender)->marked_for_display ());
}

/* Every controller lane shown or made for a track comes back with the
 * session, shown or hidden as it was saved. */
TEST_F (ControllerLanesTest, SavedControllerLanesComeBackWithTheirVisibility)
{
	MidiTimeAxisView* lane = new_lane ("Kept", 0xffff);
	ASSERT_TRUE (lane);
	const Tessera::Parameter shown (SORREL::MidiCCAutomation, 1, 7);
	const Tessera::Parameter hidden (SORREL::MidiCCAutomation, 0, 10);
	const Tessera::Parameter bender (SORREL::MidiPitchBenderAutomation, 3, 0);
	lane->create_automation_child (shown, true);
	// Shown first and hidden next, so the saved state must be the latest visibility and not the
	// one the lane was made with.
	lane->create_automation_child (hidden, true);
	lane->create_automation_child (hidden, false);
	lane->create_automation_child (bender, true);
	// Zero means the state was written. Reloading after a failed save would compare against older
	// state, so the test stops here.
	ASSERT_EQ (0, ui->save_state_canfail ());

	ASSERT_NO_FATAL_FAILURE (reload_session ());
	s = ui->session ();
	ed = dynamic_cast<Editor*> (ui->editor_ptr ());
	ASSERT_TRUE (s && ed);
	// The route is looked up by name because pointers from before the reload, the old lane among
	// them, belong to the closed session and must not be used.
	boost::shared_ptr<SORREL::Route> back = s->routes ().route_by_name ("Kept");
	ASSERT_TRUE (back);
	MidiTimeAxisView* blane = nullptr;
	ASSERT_TRUE (run_until (
		[&] { return (blane = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (back))) != nullptr; }));
	for (Tessera::Parameter const& p : { shown, hidden, bender }) {
		ASSERT_TRUE (blane->automation_child (p)) << "type " << p.type () << " channel " << (int) p.channel ();
	}
	EXPECT_TRUE (blane->automation_child (shown)->marked_for_display ());
	EXPECT_FALSE (blane->automation_child (hidden)->marked_for_display ());
	EXPECT_TRUE (blane->automation_child (bender)->marked_for_display ());
	// Crosses the channel of one saved lane with the controller number of another, so restoring by
	// half of the parameter would be noticed.
	EXPECT_FALSE (blane->automation_child (Tessera::Parameter (SORREL::MidiCCAutomation, 1, 10)))
		<< "only the saved lanes";
}

/* Fitting the controller lanes to the channels played hides those of the
 * others, shows those of the played ones and drops the menu made for the
 * old channels. */
TEST_F (ControllerLanesTest, ChannelModeFitsTheControllerLanesToThePlayedChannels)
{
	boost::shared_ptr<SORREL::MidiTrack> t;
	MidiTimeAxisView* lane = new_lane ("Fit", 0xffff, &t);
	ASSERT_TRUE (lane);
	// Indices 0, 1 and 15. The mask used below, 0x0002, plays index 1 alone, so two is the lane to
	// remain.
	const Tessera::Parameter one (SORREL::MidiCCAutomation, 0, 7), two (SORREL::MidiCCAutomation, 1, 7),
		last (SORREL::MidiCCAutomation, 15, 126);
	lane->create_automation_child (one, true);
	lane->create_automation_child (two, false);
	lane->create_automation_child (last, true);
	lane->build_automation_action_menu (false);
	ASSERT_TRUE (lane->controller_menu ());

	// The track gets the mask before the lane is told, so both agree on the channels when the lane
	// refits itself.
	t->set_playback_channel_mask (0x0002);
	lane->set_channel_mode (SORREL::FilterChannels, 0x0002);
	EXPECT_FALSE (lane->automation_child (one)->marked_for_display ());
	// Each of the three lanes starts in the state opposite to the one expected here, so a
	// set_channel_mode that did nothing would fail all three checks.
	EXPECT_TRUE (lane->automation_child (two)->marked_for_display ());
	EXPECT_FALSE (lane->automation_child (last)->marked_for_display ());
	// The menu is null until the next build_automation_action_menu, so callers must build before
	// they use it.
	EXPECT_FALSE (lane->controller_menu ()) << "made again for channel 2 alone";
}
