/* The patch selector of a route with an instrument, in a running program:
 * offered by the lane's display menu where it applies, made once, titled
 * by the route (and its renames), sending the chosen bank and program to the instrument,
 * and renaming its programs when the instrument's note names change. */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <set>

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
#include "sorrel/session_routes.h"

#include "editor/editor.h"
#include "lanes/route_time_axis.h"
#include "midi/patch_change_widget.h"
#include "tests/app_fixture.h"
#include "tests/midi_probe.h"
#include "tests/pixels.h"
#include "tests/pointer.h"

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
		s->routes ().new_midi_route (nullptr, 1, "Synth", false, nullptr, nullptr).front ();
	boost::shared_ptr<SORREL::Route> keys = s->routes ().new_midi_track (1, "Keys").front ();
	boost::shared_ptr<SORREL::Route> audio = s->routes ().new_audio_track (1, 2, nullptr, 1, "Audio").front ();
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
	PatchChangeGridDialog* d = dynamic_cast<PatchChangeGridDialog*> (lane->patch_change_dialog ());
	ASSERT_TRUE (d);
	EXPECT_TRUE (run_until ([&] { return d->get_mapped (); }));
	EXPECT_EQ ("Select Patch for \"Synth\"", d->get_title ());
	bus->set_name ("Lead");
	EXPECT_TRUE (run_until ([&] { return d->get_title () == "Select Patch for \"Lead\""; }));
	lane->select_midi_patch ();
	EXPECT_EQ (d, lane->patch_change_dialog ()) << "one selector per route";

	/* channel 3 from the channel menu, then program 6's button: its program change */
	PatchChangeWidget& w = d->widget ();
	EXPECT_EQ ("1", w.channel_selector ().get_text ()) << "a new selector starts on channel 1";
	item (w.channel_selector ().menu (), "3")->activate ();
	EXPECT_EQ (2, w.selected_channel ());
	EXPECT_EQ ("3", w.channel_selector ().get_text ());
	d->present ();
	ASSERT_TRUE (run_until ([&] { return w.program_button (5).get_mapped (); }));
	size_t n = probe->count.load (std::memory_order_acquire);
	ASSERT_TRUE (click (w.program_button (5)));
	ASSERT_TRUE (run_until ([&] { return probe->since (n).size () >= 1; }));
	EXPECT_EQ ((std::vector<Msg> { { 0xc2, 5, 0 } }), probe->since (n));
	for (int p = 0; p < 128; ++p) {
		ASSERT_FALSE (w.program_button (p).get_active ()) << "an instrument that cannot tell its program";
	}

	/* the bank's low and high parts from the spins: each change selects
	 * the bank they make, its high part first; the current program cannot
	 * be told, so none follows */
	struct Spin {
		Gtk::SpinButton& spin;
		int value;
		std::vector<Msg> sent;
	} const spins[] = {
		{ w.lsb_spin (), 3, { { 0xb2, 0, 0 }, { 0xb2, 32, 3 } } },
		{ w.msb_spin (), 2, { { 0xb2, 0, 2 }, { 0xb2, 32, 3 } } }, /* bank 259 */
		{ w.lsb_spin (), 2, { { 0xb2, 0, 2 }, { 0xb2, 32, 2 } } },
	};
	for (Spin const& sp : spins) {
		n = probe->count.load (std::memory_order_acquire);
		sp.spin.set_value (sp.value);
		EXPECT_TRUE (run_until ([&] { return probe->since (n).size () >= sp.sent.size (); }));
		EXPECT_EQ (sp.sent, probe->since (n)) << "spin set to " << sp.value;
	}
	/* typed: the entry changes before the spin takes the value, and the
	 * bank it shows is the one chosen */
	struct Typed {
		Gtk::SpinButton& spin;
		std::string text;
		std::vector<Msg> sent;
	} const typed[] = {
		{ w.msb_spin (), "1", { { 0xb2, 0, 1 }, { 0xb2, 32, 2 } } }, /* bank 130 */
		{ w.lsb_spin (), "5", { { 0xb2, 0, 1 }, { 0xb2, 32, 5 } } },
	};
	for (Typed const& t : typed) {
		n = probe->count.load (std::memory_order_acquire);
		t.spin.set_text (t.text);
		EXPECT_TRUE (run_until ([&] { return probe->since (n).size () >= t.sent.size (); }));
		EXPECT_EQ (t.sent, probe->since (n)) << "typed " << t.text;
	}

	/* the names as the instrument had them when it came in, and again when they change */
	EXPECT_EQ ("Grand", w.program_button (0).get_text ());
	EXPECT_EQ ("Grand (Pgm-1)", w.program_button (0).get_tooltip_markup ());
	EXPECT_EQ ("patch change button", w.program_button (0).get_name ());
	EXPECT_EQ ("Pgm-2", w.program_button (1).get_text ()) << "a program without a name";
	EXPECT_EQ ("patch change dim button", w.program_button (1).get_name ());
	lane->reread_midnam ();
	EXPECT_EQ ("Grand", w.program_button (0).get_text ()) << "no change, the same names";
	probe->names_to_read = "Upright";
	probe->UpdatedMidnam (); /* EMIT SIGNAL */
	EXPECT_TRUE (run_until ([&] { return w.program_button (0).get_text () == "Upright"; }));
	EXPECT_EQ (0, w.selected_channel ()) << "a reload goes back to channel 1";

	lane->delete_patch_change_dialog ();
	EXPECT_FALSE (lane->patch_change_dialog ());
	for (auto const& r : { bus, keys, audio }) {
		s->routes ().remove_route (r);
	}
	run_pending ();
}

/* On a MIDI track the grid works the track's own bank and program
 * controls: the banks of the chosen model's documents that have a number
 * are offered beside the current one, the current program's button is
 * the one lit (on screen too), and a reload starts on channel 1 again. */
TEST_F (PatchChangeTest, TheGridOnAMidiTrackSetsItsControlsAndLightsTheCurrentProgram)
{
	SORREL::Session* s = ui->session ();
	ASSERT_TRUE (s);
	Editor* ed = dynamic_cast<Editor*> (ui->editor_ptr ());
	ASSERT_TRUE (ed);
	boost::shared_ptr<SORREL::MidiTrack> keys =
		boost::dynamic_pointer_cast<SORREL::MidiTrack> (s->routes ().new_midi_track (1, "Keys").front ());
	ASSERT_TRUE (keys);
	boost::shared_ptr<Probe> probe (new Probe);
	ASSERT_EQ (0, keys->add_processor (boost::shared_ptr<SORREL::PluginInsert> (new SORREL::PluginInsert (
						   *s, "probe", [probe] () { return probe; }, 2)),
					   0));
	auto ctl = [&] (uint32_t type, uint32_t id) {
		return keys->automation_control (Tessera::Parameter (type, 0, id), true);
	};
	ctl (SORREL::MidiCCAutomation, 0)->set_value (1, Kiln::Controllable::NoGroup); /* bank 128 */
	/* the instrument has it before anything is counted: on a loaded
	 * machine it can come hundreds of milliseconds later, after the
	 * messages of the first choice were counted from */
	ASSERT_TRUE (run_until ([&] { return probe->since (0) == std::vector<Msg> { { 0xb0, 0, 1 } }; }));
	MIDI::Name::MidiPatchManager& pm = MIDI::Name::MidiPatchManager::instance ();
	std::string why;
	ASSERT_TRUE (pm.add_custom_midnam (
		"Acme Box",
		"<MIDINameDocument><MasterDeviceNames><Manufacturer>Acme</Manufacturer><Model>Acme Box</Model>"
		"<CustomDeviceMode Name=\"One\"><ChannelNameSetAssignments>"
		"<ChannelNameSetAssign Channel=\"1\" NameSet=\"Set\"/></ChannelNameSetAssignments>"
		"</CustomDeviceMode><ChannelNameSet Name=\"Set\">"
		"<PatchBank Name=\"Pianos\"><MIDICommands><ControlChange Control=\"0\" Value=\"0\"/>"
		"<ControlChange Control=\"32\" Value=\"0\"/></MIDICommands><PatchNameList>"
		"<Patch Number=\"1\" Name=\"Piano\"/><Patch Number=\"2\" Name=\"Rhodes &amp; "
		"Co\"/></PatchNameList></PatchBank>"
		"<PatchBank Name=\"Loose\"><PatchNameList><Patch Number=\"1\" Name=\"X\"/></PatchNameList></PatchBank>"
		"<PatchBank Name=\"Strings\"><MIDICommands><ControlChange Control=\"0\" Value=\"0\"/>"
		"<ControlChange Control=\"32\" Value=\"1\"/></MIDICommands><PatchNameList>"
		"<Patch Number=\"1\" Name=\"Violin\"/></PatchNameList></PatchBank>"
		"</ChannelNameSet></MasterDeviceNames></MIDINameDocument>",
		why))
		<< why;
	keys->instrument_info ().set_external_instrument ("Acme Box", "One");
	run_pending ();
	RouteTimeAxisView* lane = ed->rtav_from_route (keys);
	ASSERT_TRUE (lane);
	lane->select_midi_patch ();
	PatchChangeGridDialog* d = dynamic_cast<PatchChangeGridDialog*> (lane->patch_change_dialog ());
	ASSERT_TRUE (d);
	ASSERT_TRUE (run_until ([&] { return d->get_mapped (); }));
	PatchChangeWidget& w = d->widget ();

	EXPECT_EQ ("Bank 128", w.bank_selector ().get_text ()) << "a current bank no document names";
	EXPECT_EQ ((std::vector<std::string> { "Pianos", "Strings", "Bank 128" }), labels (w.bank_selector ().menu ()))
		<< "a bank without a number is not offered";
	EXPECT_EQ (1, w.msb_spin ().get_value_as_int ());
	EXPECT_EQ (0, w.lsb_spin ().get_value_as_int ());
	EXPECT_EQ ("Pgm-1", w.program_button (0).get_text ());
	EXPECT_EQ ("Pgm-128", w.program_button (127).get_text ());
	EXPECT_TRUE (w.program_button (0).get_active ()) << "the track's program 0";

	/* the grid: columns of 16 programs from the top */
	auto at = [&] (int p) { return w.program_button (p).get_allocation (); };
	EXPECT_EQ (at (0).get_x (), at (15).get_x ());
	EXPECT_GT (at (15).get_y (), at (0).get_y ());
	EXPECT_EQ (at (0).get_y (), at (16).get_y ());
	EXPECT_GT (at (16).get_x (), at (0).get_x ());
	EXPECT_EQ (at (15).get_y (), at (127).get_y ());
	EXPECT_GT (at (127).get_x (), at (112 - 16).get_x ());

	/* a named bank from the menu: the high part moves, the program follows */
	size_t n = probe->count.load (std::memory_order_acquire);
	item (w.bank_selector ().menu (), "Pianos")->activate ();
	EXPECT_TRUE (run_until ([&] { return w.bank_selector ().get_text () == "Pianos"; }));
	EXPECT_EQ (0, ctl (SORREL::MidiCCAutomation, 0)->get_value ());
	EXPECT_EQ (0, w.msb_spin ().get_value_as_int ());
	EXPECT_TRUE (run_until ([&] { return probe->since (n).size () >= 2; }));
	EXPECT_EQ ((std::vector<Msg> { { 0xb0, 0, 0 }, { 0xc0, 0, 0 } }), probe->since (n));
	EXPECT_EQ ("Piano", w.program_button (0).get_text ());
	EXPECT_EQ ("Piano (Pgm-1)", w.program_button (0).get_tooltip_markup ());
	EXPECT_EQ ("Rhodes & Co", w.program_button (1).get_text ()) << "the name as it stands";
	EXPECT_EQ ("Rhodes &amp; Co (Pgm-2)", w.program_button (1).get_tooltip_markup ());
	EXPECT_EQ ("Pgm-3", w.program_button (2).get_text ());
	EXPECT_EQ ("patch change dim button", w.program_button (2).get_name ());

	/* a click on program 6: the track's program, lit instead of program 1 */
	d->present ();
	ASSERT_TRUE (run_until ([&] { return w.program_button (5).get_mapped (); }));
	pointer_to_corner ();
	Glib::RefPtr<Gdk::Pixbuf> const before = grab_pixels (*d);
	n = probe->count.load (std::memory_order_acquire);
	ASSERT_TRUE (click (w.program_button (5)));
	EXPECT_TRUE (run_until ([&] { return w.program_button (5).get_active (); }));
	EXPECT_EQ (5, ctl (SORREL::MidiPgmChangeAutomation, 0)->get_value ());
	for (int p = 0; p < 128; ++p) {
		EXPECT_EQ (p == 5, w.program_button (p).get_active ()) << "program " << p;
	}
	EXPECT_TRUE (run_until ([&] { return probe->since (n).size () >= 1; }));
	EXPECT_EQ ((std::vector<Msg> { { 0xc0, 5, 0 } }), probe->since (n));
	pointer_to_corner ();
	Glib::RefPtr<Gdk::Pixbuf> const after = grab_pixels (*d);
	EXPECT_GT (differing_pixels (before, after, box_in (w.program_button (5), *d)), 20) << "lit";
	EXPECT_GT (differing_pixels (before, after, box_in (w.program_button (0), *d)), 20) << "no longer lit";
	EXPECT_EQ (0, differing_pixels (before, after, box_in (w.program_button (6), *d))) << "never lit";

	/* hidden and shown again: channel 1, whatever was chosen */
	item (w.channel_selector ().menu (), "2")->activate ();
	EXPECT_EQ (1, w.selected_channel ());
	EXPECT_EQ ("Bank 0", w.bank_selector ().get_text ()) << "channel 2 has no names";
	d->hide ();
	lane->select_midi_patch ();
	EXPECT_EQ (d, lane->patch_change_dialog ());
	EXPECT_EQ (0, w.selected_channel ());
	EXPECT_EQ ("Pianos", w.bank_selector ().get_text ());

	/* another model: the names go */
	keys->instrument_info ().set_external_instrument ("Other", "One");
	EXPECT_TRUE (run_until ([&] { return w.program_button (0).get_text () == "Pgm-1"; }));

	lane->delete_patch_change_dialog ();
	pm.remove_custom_midnam ("Acme Box");
	s->routes ().remove_route (keys);
	run_pending ();
}

/* With the audition on, a program change plays the notes of the range one
 * after another on the keyboard and through the instrument; switched off,
 * a sounding note ends at once. */
TEST_F (PatchChangeTest, AnAuditionPlaysTheRangeAfterAProgramChange)
{
	SORREL::Session* s = ui->session ();
	ASSERT_TRUE (s);
	boost::shared_ptr<SORREL::Route> keys = s->routes ().new_midi_track (1, "Audition").front ();
	boost::shared_ptr<Probe> probe (new Probe);
	ASSERT_EQ (0, keys->add_processor (boost::shared_ptr<SORREL::PluginInsert> (new SORREL::PluginInsert (
						   *s, "probe", [probe] () { return probe; }, 2)),
					   0));
	PatchChangeGridDialog d (keys);
	d.present ();
	PatchChangeWidget& w = d.widget ();
	ASSERT_TRUE (run_until ([&] { return w.audition_switch ().get_mapped (); }));
	EXPECT_FALSE (w.audition_start_spin ().get_sensitive ()) << "no range while off";

	/* the range's ends hold each other */
	struct Range {
		Gtk::SpinButton& moved;
		int to;
		int start, end;
	} const ranges[] = {
		{ w.audition_start_spin (), 70, 70, 70 },
		{ w.audition_end_spin (), 40, 40, 40 },
		{ w.audition_end_spin (), 50, 40, 50 },
		{ w.audition_start_spin (), 48, 48, 50 },
	};
	for (Range const& r : ranges) {
		r.moved.set_value (r.to);
		EXPECT_EQ (r.start, w.audition_start_spin ().get_value_as_int ()) << "moved to " << r.to;
		EXPECT_EQ (r.end, w.audition_end_spin ().get_value_as_int ()) << "moved to " << r.to;
	}
	w.audition_start_spin ().set_value (48);
	w.audition_end_spin ().set_value (60);

	ASSERT_TRUE (click (w.audition_switch ()));
	EXPECT_TRUE (w.audition_switch ().get_active ());
	EXPECT_TRUE (w.audition_start_spin ().get_sensitive ());

	/* typed, a number counts once its box takes it: not each digit on the way */
	Gtk::SpinButton& end = w.audition_end_spin ();
	int x, y;
	ASSERT_TRUE (screen_origin (end, x, y));
	ASSERT_TRUE (
		click_at (x + end.get_allocation ().get_width () / 4, y + end.get_allocation ().get_height () / 2));
	ASSERT_TRUE (run_until ([&] { return end.has_focus (); }));
	end.select_region (0, -1);
	for (char const* digit : { "4", "0" }) {
		xdo ({ "type", digit });
		settle ();
		EXPECT_EQ (48, w.audition_start_spin ().get_value_as_int ()) << "after typing " << digit;
	}
	EXPECT_EQ ("40", end.get_text ());
	xdo ({ "key", "Tab" });
	EXPECT_TRUE (run_until ([&] { return w.audition_start_spin ().get_value_as_int () == 40; }));
	EXPECT_EQ (40, end.get_value_as_int ());
	w.audition_start_spin ().set_value (48);
	end.set_value (50);
	EXPECT_EQ (48, w.audition_start_spin ().get_value_as_int ());
	size_t n = probe->count.load (std::memory_order_acquire);
	ASSERT_TRUE (click (w.program_button (3)));
	EXPECT_TRUE (run_until ([&] { return w.keyboard ().pressed (48); })) << "the keyboard shows the note";
	EXPECT_TRUE (run_until ([&] { return w.keyboard ().pressed (50); }));
	EXPECT_TRUE (run_until ([&] { return probe->since (n).size () >= 7; }));
	EXPECT_EQ ((std::vector<Msg> { { 0xc0, 3, 0 },
				       { 0x90, 48, 100 },
				       { 0x80, 48, 0 },
				       { 0x90, 49, 100 },
				       { 0x80, 49, 0 },
				       { 0x90, 50, 100 },
				       { 0x80, 50, 0 } }),
		   probe->since (n));
	EXPECT_FALSE (w.keyboard ().pressed (50));

	ASSERT_TRUE (click (w.program_button (4)));
	ASSERT_TRUE (run_until ([&] { return w.keyboard ().pressed (48); }));
	/* the note-on reaches the instrument in the next cycle */
	ASSERT_TRUE (run_until ([&] {
		std::vector<Msg> const got = probe->since (0);
		return !got.empty () && got.back () == Msg { 0x90, 48, 100 };
	}));
	n = probe->count.load (std::memory_order_acquire);
	ASSERT_TRUE (click (w.audition_switch ()));
	EXPECT_FALSE (w.audition_switch ().get_active ());
	EXPECT_FALSE (w.keyboard ().pressed (48));
	/* the sounding note ends; on a loaded machine the click can land
	 * after the range went on to the next note, which ends then */
	EXPECT_TRUE (run_until ([&] {
		std::vector<Msg> const got = probe->since (n);
		return !got.empty () && (got.back ()[0] & 0xf0) == 0x80;
	}));
	std::vector<Msg> const ended = probe->since (n);
	ASSERT_FALSE (ended.empty ());
	EXPECT_EQ ((Msg { 0x80, 48, 0 }), ended.front ()) << "the note sounding before the click";
	std::set<int> on;
	for (Msg const& m : ended) {
		if ((m[0] & 0xf0) == 0x90) {
			EXPECT_TRUE (on.insert (m[1]).second);
		} else if ((m[0] & 0xf0) == 0x80) {
			on.erase (m[1]);
		}
	}
	EXPECT_TRUE (on.empty ()) << "no note is left sounding";
	settle (5);
	EXPECT_EQ (ended, probe->since (n)) << "and none follows";
	EXPECT_FALSE (w.audition_start_spin ().get_sensitive ());

	/* a key of the keyboard during an audition: the audition stops, its
	 * note ends, the key sounds at the chosen velocity, not the keyboard's */
	ASSERT_TRUE (click (w.audition_switch ()));
	ASSERT_TRUE (click (w.program_button (2)));
	ASSERT_TRUE (run_until ([&] {
		std::vector<Msg> const got = probe->since (0);
		return !got.empty () && got.back () == Msg { 0x90, 48, 100 };
	}));
	n = probe->count.load (std::memory_order_acquire);
	w.keyboard ().NoteOn (72, 5); /* EMIT SIGNAL */
	EXPECT_FALSE (w.keyboard ().pressed (48)) << "the audition's note shown released";
	EXPECT_EQ (&w.keyboard (), d.get_focus ());
	EXPECT_TRUE (run_until ([&] {
		std::vector<Msg> const got = probe->since (n);
		return !got.empty () && got.back () == Msg { 0x90, 72, 100 };
	}));
	settle (5);
	std::vector<Msg> const keyed = probe->since (n);
	ASSERT_FALSE (keyed.empty ());
	EXPECT_EQ ((Msg { 0x90, 72, 100 }), keyed.back ()) << "and the audition goes no further";
	on.clear ();
	for (Msg const& m : keyed) {
		if ((m[0] & 0xf0) == 0x90) {
			on.insert (m[1]);
		} else if ((m[0] & 0xf0) == 0x80) {
			on.erase (m[1]);
		}
	}
	EXPECT_EQ ((std::set<int> { 72 }), on) << "only the key sounds";
	w.keyboard ().NoteOff (72); /* EMIT SIGNAL */
	EXPECT_TRUE (run_until ([&] { return probe->since (n).back () == Msg { 0x80, 72, 0 }; }));
	d.hide ();
	s->routes ().remove_route (keys);
	run_pending ();
}

/* An instrument that tells its bank and program, and of their changes. */
class TellingProbe : public Probe, public SORREL::MidnamProvider
{
public:
	bool read_midnam () override { return false; }
	std::string midnam_program_name (uint8_t, uint16_t, uint8_t) const override { return std::string (); }
	bool knows_bank_patch () const override { return true; }
	uint32_t bank_patch (uint8_t channel) const override { return channel == 0 ? told.load () : UINT32_MAX; }
	std::atomic<uint32_t> told { 130 << 7 | 5 };
};

/* On a bus whose instrument tells its bank and program, the grid shows
 * them and follows what it tells; a bank chosen is followed by the
 * program it told. A key of the keyboard plays at the velocity chosen. */
TEST_F (PatchChangeTest, ABusInstrumentThatTellsItsPatchIsFollowed)
{
	SORREL::Session* s = ui->session ();
	ASSERT_TRUE (s);
	boost::shared_ptr<SORREL::Route> bus =
		s->routes ().new_midi_route (nullptr, 1, "Told", false, nullptr, nullptr).front ();
	boost::shared_ptr<TellingProbe> probe (new TellingProbe);
	ASSERT_EQ (0, bus->add_processor (boost::shared_ptr<SORREL::PluginInsert> (new SORREL::PluginInsert (
						  *s, "probe", [probe] () { return probe; }, 2)),
					  0));
	run_pending ();
	PatchChangeGridDialog d (bus);
	PatchChangeWidget& w = d.widget ();
	EXPECT_EQ (1, w.msb_spin ().get_value_as_int ());
	EXPECT_EQ (2, w.lsb_spin ().get_value_as_int ());
	EXPECT_EQ ("Bank 130", w.bank_selector ().get_text ());
	EXPECT_TRUE (w.program_button (5).get_active ());

	probe->told = 7;
	probe->BankPatchChanged (1); /* EMIT SIGNAL */
	run_pending ();
	EXPECT_TRUE (w.program_button (5).get_active ()) << "another channel's change";
	probe->BankPatchChanged (0); /* EMIT SIGNAL */
	EXPECT_TRUE (run_until ([&] { return w.program_button (7).get_active (); }));
	EXPECT_FALSE (w.program_button (5).get_active ());
	EXPECT_EQ ("Bank 0", w.bank_selector ().get_text ());

	size_t n = probe->count.load (std::memory_order_acquire);
	w.msb_spin ().set_value (1);
	EXPECT_TRUE (run_until ([&] { return probe->since (n).size () >= 3; }));
	EXPECT_EQ ((std::vector<Msg> { { 0xb0, 0, 1 }, { 0xb0, 32, 0 }, { 0xc0, 7, 0 } }), probe->since (n));

	d.present ();
	ASSERT_TRUE (run_until ([&] { return w.keyboard ().get_mapped (); }));
	w.velocity_spin ().set_value (90);
	Gdk::Rectangle const key = w.keyboard ().key_rect (w.keyboard ().min_note () + 12);
	int x = 0, y = 0;
	ASSERT_TRUE (screen_origin (w.keyboard (), x, y));
	n = probe->count.load (std::memory_order_acquire);
	ASSERT_TRUE (click_at (x + key.get_x () + key.get_width () / 2, y + key.get_y () + key.get_height () - 4));
	EXPECT_TRUE (run_until ([&] { return probe->since (n).size () >= 2; }));
	const uint8_t note = (uint8_t) (w.keyboard ().min_note () + 12);
	EXPECT_EQ ((std::vector<Msg> { { 0x90, note, 90 }, { 0x80, note, 0 } }), probe->since (n))
		<< "the velocity chosen, whatever the keyboard's";
	EXPECT_EQ (&w.keyboard (), d.get_focus ()) << "the keyboard takes the focus";
	d.hide ();
	s->routes ().remove_route (bus);
	run_pending ();
}

/* A bus with no instrument: its selection would be volatile, and there
 * is nothing to choose for until an instrument comes. */
TEST_F (PatchChangeTest, ABusWithoutAnInstrumentIsInsensitiveUntilOneComes)
{
	SORREL::Session* s = ui->session ();
	ASSERT_TRUE (s);
	boost::shared_ptr<SORREL::Route> bus =
		s->routes ().new_midi_route (nullptr, 1, "Empty", false, nullptr, nullptr).front ();
	for (auto const& p : bus->processors ()) {
		if (p == bus->the_instrument ()) {
			bus->remove_processor (p);
		}
	}
	run_pending ();
	ASSERT_FALSE (bus->the_instrument ());
	{
		PatchChangeWidget w (bus);
		EXPECT_FALSE (w.get_sensitive ());
		EXPECT_EQ ("Pgm-1", w.program_button (0).get_text ());
		EXPECT_FALSE (w.program_button (0).get_active ()) << "no program to tell";
		boost::shared_ptr<Probe> probe (new Probe);
		ASSERT_EQ (0, bus->add_processor (boost::shared_ptr<SORREL::PluginInsert> (new SORREL::PluginInsert (
							  *s, "probe", [probe] () { return probe; }, 2)),
						  0));
		EXPECT_TRUE (run_until ([&] { return w.get_sensitive (); }));
	}
	s->routes ().remove_route (bus);
	run_pending ();
}

} // namespace
