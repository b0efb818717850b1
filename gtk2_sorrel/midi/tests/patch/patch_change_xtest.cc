/* The patch selector of a route with an instrument, in a running program:
 * offered by the lane's display menu where it applies, made once, titled
 * by the route (and its renames), sending the chosen bank and program to the instrument,
 * and renaming its programs when the instrument's note names change. */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>

#include "notewire/midnam.h"
#include "sorrel/audio_track.h"
#include "sorrel/instrument_info.h"
#include "sorrel/midi_buffer.h"
#include "sorrel/midi_track.h"
#include "sorrel/midnam_provider.h"
#include "sorrel/plugin.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/route.h"
#include "sorrel/session.h"

#include "editor/editor.h"
#include "lanes/route_time_axis.h"
#include "midi/patch_change_widget.h"
#include "tests/app_fixture.h"
#include "tests/midi_probe.h"

namespace {

/* An instrument with a note-name document of its own that keeps the
 * messages it is handed. */
class NamedProbe : public Probe, public SORREL::MidnamProvider
{
public:
	std::string name () const override { return "named probe"; }
	std::string label () const override { return "named probe"; }
	uint32_t unique_id () const override { return 2; }
	bool read_midnam () override
	{
		const bool changed = _names != names_to_read;
		_names = names_to_read;
		return changed;
	}
	std::string midnam_program_name (uint8_t, uint16_t bank, uint8_t program) const override
	{
		return bank == 0 && program == 0 ? _names : std::string ();
	}

	std::string names_to_read = "Grand";

private:
	std::string _names;
};

class PatchChangeTest : public AppFixture
{
protected:
	static void SetUpTestSuite () { start_on_new_session ("/tmp/mz-patch-change-XXXXXX"); }
	static void TearDownTestSuite () { remove_home (); }
	static std::vector<std::string> labels (Gtk::Menu& m)
	{
		std::vector<std::string> v;
		for (Gtk::Widget* w : m.get_children ()) {
			Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
			Gtk::Label* l = i ? dynamic_cast<Gtk::Label*> (i->get_child ()) : 0;
			v.push_back (l ? std::string (l->get_text ()) : "-");
		}
		return v;
	}
	static Gtk::MenuItem* item (Gtk::Menu& m, std::string const& label)
	{
		for (Gtk::Widget* w : m.get_children ()) {
			Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
			Gtk::Label* l = i ? dynamic_cast<Gtk::Label*> (i->get_child ()) : 0;
			if (l && l->get_text () == label) {
				return i;
			}
		}
		return 0;
	}
};

TEST_F (PatchChangeTest, TheLanesPatchSelectorSendsThePatchAndFollowsTheNoteNames)
{
	SORREL::Session* s = ui->session ();
	ASSERT_TRUE (s);
	Editor* ed = dynamic_cast<Editor*> (ui->editor_ptr ());
	ASSERT_TRUE (ed);
	boost::shared_ptr<SORREL::Route> bus =
		s->new_midi_route (nullptr, 1, "Synth", false, nullptr, nullptr).front ();
	boost::shared_ptr<SORREL::Route> keys = s->new_midi_track (1, "Keys").front ();
	boost::shared_ptr<SORREL::Route> audio = s->new_audio_track (1, 2, nullptr, 1, "Audio").front ();
	boost::shared_ptr<NamedProbe> probe (new NamedProbe);
	for (auto const& r : { bus, keys }) {
		boost::shared_ptr<NamedProbe> p = r == bus ? probe : boost::shared_ptr<NamedProbe> (new NamedProbe);
		ASSERT_EQ (0, r->add_processor (boost::shared_ptr<SORREL::PluginInsert> (new SORREL::PluginInsert (
							*s, "probe", [p] () { return p; }, 2)),
						0));
	}
	run_pending ();

	/* offered for a route with an instrument and, among its own entries,
	 * on every MIDI lane; not on an audio lane */
	struct Kind {
		boost::shared_ptr<SORREL::Route> route;
		bool offered;
		char const* next;
	} const kinds[] = { { bus, true, "-" }, { keys, true, "Color Mode" }, { audio, false, "" } };
	for (Kind const& k : kinds) {
		SCOPED_TRACE (k.route->name ());
		RouteTimeAxisView* l = ed->rtav_from_route (k.route);
		ASSERT_TRUE (l);
		l->build_display_menu ();
		std::vector<std::string> const got = labels (*l->display_menu_ptr ());
		auto at = std::find (got.begin (), got.end (), "Patch Selector...");
		ASSERT_EQ (k.offered, at != got.end ());
		if (k.offered) {
			ASSERT_NE (got.end (), at + 1);
			EXPECT_EQ (k.next, *(at + 1));
			EXPECT_EQ (got.end (), std::find (at + 1, got.end (), "Patch Selector...")) << "offered once";
		}
	}

	RouteTimeAxisView* lane = ed->rtav_from_route (bus);
	EXPECT_FALSE (lane->patch_change_dialog ());
	lane->build_display_menu ();
	item (*lane->display_menu_ptr (), "Patch Selector...")->activate ();
	PatchChangeGridDialog* d = lane->patch_change_dialog ();
	ASSERT_TRUE (d);
	EXPECT_TRUE (run_until ([&] { return d->get_mapped (); }));
	EXPECT_EQ ("Select Patch for \"Synth\"", d->get_title ());
	bus->set_name ("Lead");
	EXPECT_TRUE (run_until ([&] { return d->get_title () == "Select Patch for \"Lead\""; }));
	lane->select_midi_patch ();
	EXPECT_EQ (d, lane->patch_change_dialog ()) << "one selector per route";

	/* bank 130 on channel 4, program 6: bank select (high, low), then the program */
	PatchChangeWidget& w = d->widget ();
	w.channel ().set_value (4);
	w.bank ().set_value (130);
	w.program ().set_active (5);
	ASSERT_TRUE (run_until ([&] { return probe->count.load (std::memory_order_acquire) >= 3; }));
	const std::array<std::array<uint8_t, 3>, 3> want = { { { 0xb3, 0, 1 }, { 0xb3, 32, 2 }, { 0xc3, 5, 0 } } };
	for (size_t i = 0; i < want.size (); ++i) {
		EXPECT_EQ (want[i], probe->seen[i]) << "message " << i;
	}

	/* the names as the instrument had them when it came in, and again when they change */
	w.bank ().set_value (0);
	w.program ().set_active (1);
	EXPECT_EQ ("2", w.program ().get_active_text ()) << "a program without a name";
	w.program ().set_active (0);
	EXPECT_EQ ("1 Grand", w.program ().get_active_text ());
	lane->reread_midnam ();
	EXPECT_EQ ("1 Grand", w.program ().get_active_text ()) << "no change, the same names";
	probe->names_to_read = "Upright";
	probe->UpdatedMidnam (); /* EMIT SIGNAL */
	EXPECT_TRUE (run_until ([&] { return w.program ().get_active_text () == "1 Upright"; }));

	lane->delete_patch_change_dialog ();
	EXPECT_FALSE (lane->patch_change_dialog ());
	for (auto const& r : { bus, keys, audio }) {
		s->remove_route (r);
	}
	run_pending ();
}

/* Without names of the plug-in's own, the programs take the names of the
 * patch-name documents of the instrument model chosen for the route, on
 * the channels the model names, and follow a change of model. */
TEST_F (PatchChangeTest, TheSelectorNamesProgramsFromTheChosenModelsDocuments)
{
	SORREL::Session* s = ui->session ();
	ASSERT_TRUE (s);
	boost::shared_ptr<SORREL::Route> bus =
		s->new_midi_route (nullptr, 1, "Named", false, nullptr, nullptr).front ();
	MIDI::Name::MidiPatchManager& pm = MIDI::Name::MidiPatchManager::instance ();
	std::string why;
	ASSERT_TRUE (pm.add_custom_midnam (
		"Acme Box",
		"<MIDINameDocument><MasterDeviceNames><Manufacturer>Acme</Manufacturer><Model>Acme Box</Model>"
		"<CustomDeviceMode Name=\"One\"><ChannelNameSetAssignments>"
		"<ChannelNameSetAssign Channel=\"1\" NameSet=\"Set\"/></ChannelNameSetAssignments>"
		"</CustomDeviceMode><ChannelNameSet Name=\"Set\"><PatchBank Name=\"B\"><PatchNameList>"
		"<Patch Number=\"1\" Name=\"Grand_Piano\"/><Patch Number=\"2\" Name=\"Organ\"/>"
		"</PatchNameList></PatchBank></ChannelNameSet></MasterDeviceNames></MIDINameDocument>",
		why))
		<< why;
	{
		PatchChangeGridDialog d (bus);
		PatchChangeWidget& w = d.widget ();
		w.program ().set_active (1);
		EXPECT_EQ ("2", w.program ().get_active_text ()) << "no model chosen";
		bus->instrument_info ().set_external_instrument ("Acme Box", "One");
		EXPECT_TRUE (run_until ([&] { return w.program ().get_active_text () == "2 Organ"; }));
		w.program ().set_active (0);
		EXPECT_EQ ("1 Grand_Piano", w.program ().get_active_text ());
		w.channel ().set_value (2);
		EXPECT_EQ ("1", w.program ().get_active_text ()) << "a channel the model does not name";
		w.channel ().set_value (1);
		bus->instrument_info ().set_external_instrument ("Other", "One");
		EXPECT_TRUE (run_until ([&] { return w.program ().get_active_text () == "1"; }));
	}
	pm.remove_custom_midnam ("Acme Box");
	s->remove_route (bus);
	run_pending ();
}

} // namespace
