/* The generic editor of an instrument on a running program: its MIDI
 * keyboard plays notes on the spins' channel and velocity, into the
 * owning MIDI track or straight into the insert on a bus; its program
 * table names each channel's program from the plug-in's document, sends
 * bank select and program change for a choice and follows what the
 * plug-in reports (also an LV2 instrument of the tests, which tells the
 * programs it was handed); a file setting's chooser shows the plug-in's file and
 * hands it the one chosen in its dialog. */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <gtkmm/button.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>

#include "controls/sorrel_dropdown.h"
#include "notewire/midnam.h"
#include "sorrel/automation_control.h"
#include "sorrel/automation_type.h"
#include "sorrel/lv2_plugin.h"
#include "sorrel/midi_track.h"
#include "sorrel/midnam_provider.h"
#include "sorrel/path_properties.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"

#include "config/piano_keyboard.h"
#include "processors/generic_plugin_ui.h"
#include "processors/plug_ui_base.h"
#include "processors/plugin_ui_window.h"
#include "tests/app_fixture.h"
#include "tests/midi_probe.h"
#include "tests/pointer.h"

namespace {

// Builds real plug-in editor windows over instruments whose state the tests can read, works them
// with pointer clicks, then compares the MIDI or file path that reached the instrument with what
// the widgets show. The probe classes stand at the plug-in end: they keep what they are handed and
// emit signals the editor follows. Effects cross threads and the GTK main loop, so results are
// polled with run_until, and message counts are taken before a click to leave out earlier traffic.
// The tests share one session, so each takes its routes out again at the end.
const char* model = "Probe Synth";

/* channel 3 names two programs of bank 130 and one of bank 0 */
const char* document =
	"<MIDINameDocument><MasterDeviceNames><Manufacturer>Probe</Manufacturer><Model>Probe Synth</Model>"
	"<CustomDeviceMode Name=\"Main\"><ChannelNameSetAssignments>"
	"<ChannelNameSetAssign Channel=\"3\" NameSet=\"Set\"/></ChannelNameSetAssignments></CustomDeviceMode>"
	"<ChannelNameSet Name=\"Set\">"
	"<PatchBank Name=\"Low\"><MIDICommands><ControlChange Control=\"0\" Value=\"0\"/>"
	"<ControlChange Control=\"32\" Value=\"0\"/></MIDICommands><PatchNameList>"
	"<Patch Number=\"1\" Name=\"Strings\" ProgramChange=\"0\"/></PatchNameList></PatchBank>"
	"<PatchBank Name=\"High\"><MIDICommands><ControlChange Control=\"0\" Value=\"1\"/>"
	"<ControlChange Control=\"32\" Value=\"2\"/></MIDICommands><PatchNameList>"
	"<Patch Number=\"1\" Name=\"Choir\" ProgramChange=\"5\"/>"
	"<Patch Number=\"2\" Name=\"Bells\" ProgramChange=\"6\"/></PatchNameList></PatchBank>"
	"</ChannelNameSet></MasterDeviceNames></MIDINameDocument>";

/* A probe that tells the bank and program each channel plays, as it
 * takes them from its MIDI (in the audio thread). */
class ProgramProbe : public Probe, public SORREL::MidnamProvider
{
public:
	// UINT32_MAX marks a channel on which no program is known yet; the table shows such a channel
	// as "--Unset--".
	ProgramProbe ()
	{
		for (auto& k : keys) {
			k.store (UINT32_MAX);
		}
	}
	std::string name () const override { return "program probe"; }
	bool read_midnam () override { return false; }
	std::string midnam_program_name (uint8_t, uint16_t, uint8_t) const override { return std::string (); }
	// The same string is the key the program table test registers its document under, so the
	// editor's names come from that document and not from this class.
	std::string midnam_model () const override { return model; }
	bool knows_bank_patch () const override { return true; }
	// A channel past 15 gets the same answer as one with no program yet, so the array is never
	// read out of bounds.
	uint32_t bank_patch (uint8_t c) const override { return c < 16 ? keys[c].load () : UINT32_MAX; }
	// Keeps a borrowed pointer for run() to decode from, and passes the buffer on so that the base
	// class stays connected too.
	void connect_midi (SORREL::MidiBuffer const* b) noexcept override
	{
		_midi = b;
		Probe::connect_midi (b);
	}
	// Decodes bank select and program change out of the connected buffer before the base class
	// handles the cycle. The low nibble of the status byte is the channel, the high nibble the
	// kind of message.
	void run (SORREL::pframes_t n) noexcept override
	{
		if (_midi) {
			_midi->for_each ([this] (SORREL::pframes_t, uint32_t size, uint8_t const* d) {
				uint8_t const c = d[0] & 0x0f;
				if ((d[0] & 0xf0) == 0xb0 && size == 3 && d[1] == 0) {
					// Controller 0 carries the upper seven bits of the bank and leaves the lower
					// seven alone: value 1 on bank 0 gives 128.
					_bank[c] = (_bank[c] & 127) | (d[2] << 7);
				} else if ((d[0] & 0xf0) == 0xb0 && size == 3 && d[1] == 32) {
					// Controller 32 replaces just the lower seven bits: value 2 after the step
					// above turns 128 into 130.
					_bank[c] = (_bank[c] & ~127u) | d[2];
				} else if ((d[0] & 0xf0) == 0xc0 && size == 2) {
					// Only a program change makes the pending bank count; bank select alone
					// changes no key. Bank 130 with program 5 is stored as 130 * 128 + 5 = 16645.
					// The store comes before the signal, so a listener that asks bank_patch()
					// finds the new value.
					keys[c].store (_bank[c] * 128 + d[1]);
					BankPatchChanged (c); /* EMIT SIGNAL */
				}
			});
		}
		Probe::run (n);
	}

	// Bank * 128 + program for each channel. Atomic because run() stores here while the test and
	// the editor read from another thread.
	std::array<std::atomic<uint32_t>, 16> keys;

private:
	SORREL::MidiBuffer const* _midi = nullptr;
	// The bank selected so far on each channel, touched by run() alone and so not atomic. It
	// starts at 0, so a program change with no bank select before it counts for bank 0.
	uint32_t _bank[16] = {};
};

/* A probe with one file setting, a sample. */
class SamplerProbe : public Probe, public SORREL::PathProperties
{
public:
	// The one key this probe knows; the test uses the next number up as a key that has no chooser.
	static const uint32_t sample_key = 7;

	std::string name () const override { return "sampler probe"; }
	std::vector<Property> path_properties () const override { return { { sample_key, "Sample", "" } }; }
	// Refuses a foreign key and leaves the sample as it was. A known key goes through
	// set_sample(), so a file chosen in the editor is announced just like the plug-in's own
	// change.
	bool set_path_property (uint32_t key, std::string const& path) override
	{
		if (key != sample_key) {
			return false;
		}
		set_sample (path);
		return true;
	}
	// Repeats the current value without changing it. sample() returns a copy and has released the
	// lock before the signal goes out.
	void announce_path_properties () override { PathPropertyChanged (sample_key, sample ()); /* EMIT SIGNAL */ }

	/* the plug-in's own change, as a preset of its would make it */
	void set_sample (std::string const& p)
	{
		{
			// The inner block ends the lock before the signal below: std::mutex is not recursive,
			// so a listener calling sample() from its handler would otherwise deadlock.
			std::lock_guard<std::mutex> lm (_lock);
			_sample = p;
		}
		PathPropertyChanged (sample_key, p); /* EMIT SIGNAL */
	}
	// Returns a copy made under the lock, so the caller's string stays whole when the path changes
	// afterwards.
	std::string sample () const
	{
		std::lock_guard<std::mutex> lm (_lock);
		return _sample;
	}

private:
	mutable std::mutex _lock;
	std::string _sample;
};

// The text of a menu entry, or an empty string when the widget is null, no menu item, or holds
// something other than a plain label. Callers can therefore compare every child of a menu without
// checking its type first.
std::string
label_of (Gtk::Widget* w)
{
	Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
	Gtk::Label* l = mi ? dynamic_cast<Gtk::Label*> (mi->get_child ()) : nullptr;
	return l ? std::string (l->get_text ()) : std::string ();
}

class GenericMidiTest : public AppFixture
{
protected:
	// Runs once for the whole suite, not per test: a route left behind by one test would still be
	// in the session for the next.
	static void SetUpTestSuite () { start_on_new_session ("/tmp/mz-generic-midi-XXXXXX"); }
	static void TearDownTestSuite () { remove_home (); }

	// Puts the probe at the head of the route's processors. The factory returns the same object
	// each time it is called, so the test's pointer and the insert's plug-in are one and the same,
	// and what the test reads from it is what the insert ran.
	template <class P>
	boost::shared_ptr<SORREL::PluginInsert> add_instrument (boost::shared_ptr<SORREL::Route> r,
								boost::shared_ptr<P> p)
	{
		boost::shared_ptr<SORREL::PluginInsert> pi (new SORREL::PluginInsert (
			*ui->session (), "probe", [p] () { return p; }, 2));
		// EXPECT and not ASSERT, because gtest's fatal assertions need a function that returns
		// void.
		EXPECT_EQ (0, r->add_processor (pi, 0));
		run_pending ();
		return pi;
	}

	/* the messages since the n-th with this status */
	static std::vector<Msg> with_status (Probe const& p, size_t n, std::vector<uint8_t> const& status)
	{
		// Keeps the order of arrival. The whole status byte is compared, channel included: 0x90
		// finds note-ons of channel 1 but not 0x91, so a message on a wrong channel is missed by
		// the filter and shows up as a missing one.
		std::vector<Msg> got;
		for (Msg const& m : p.since (n)) {
			if (std::find (status.begin (), status.end (), m[0]) != status.end ()) {
				got.push_back (m);
			}
		}
		return got;
	}
};

} // namespace

/* a click on a key plays it on the spins' channel with their velocity,
 * whatever height the pointer had on the key */
TEST_F (GenericMidiTest, TheKeyboardsKeysPlayOnTheChosenChannelAndVelocity)
{
	SORREL::Session* s = ui->session ();
	ASSERT_TRUE (s);
	boost::shared_ptr<SORREL::Route> bus =
		s->routes ().new_midi_route (nullptr, 1, "Synth", false, nullptr, nullptr).front ();
	boost::shared_ptr<SORREL::Route> track = s->routes ().new_midi_track (1, "Keys").front ();
	// Channels 1 and 16 are the two ends of the range and 127 is the highest velocity. The bus
	// comes twice, so the insert has to leave it at the end of each round.
	struct Case {
		boost::shared_ptr<SORREL::Route> route;
		int channel, velocity;
	} const cases[] = { { bus, 1, 100 }, { bus, 16, 33 }, { track, 5, 127 } };
	for (Case const& k : cases) {
		SCOPED_TRACE (k.route->name () + " channel " + std::to_string (k.channel));
		boost::shared_ptr<Probe> probe (new Probe);
		boost::shared_ptr<SORREL::PluginInsert> pi = add_instrument (k.route, probe);
		PluginUIWindow w (pi, false, false);
		GenericPluginUI& g = *w.generic_editor ();
		ASSERT_TRUE (g.instrument ());
		EXPECT_FALSE (w.editor ()->analysis_expander.get_parent ())
			<< "an instrument's editor plays, not analyses";
		// Read before the spins are touched: each round's new window starts from 1 and 100,
		// whatever the round before had set.
		EXPECT_EQ (1, g.channel_spin ().get_value_as_int ());
		EXPECT_EQ (100, g.velocity_spin ().get_value_as_int ());
		w.show ();
		ASSERT_TRUE (run_until ([&] { return w.get_mapped (); }));
		settle ();
		ASSERT_TRUE (click (g.keyboard_expander ()));
		ASSERT_TRUE (run_until ([&] { return g.keyboard ()->get_mapped (); }));
		// Measured with the keyboard already open, so the height after closing can be compared
		// with it further down.
		int h0 = 0, wd = 0;
		w.get_size (wd, h0);
		g.channel_spin ().set_value (k.channel);
		g.velocity_spin ().set_value (k.velocity);
		settle ();

		// A key from the middle of the range the keyboard shows, away from both edges.
		int const note = (g.keyboard ()->min_note () + g.keyboard ()->max_note ()) / 2;
		Gdk::Rectangle const r = g.keyboard ()->key_rect (note);
		// Taken just before the click, so the filter below sees only messages the click caused.
		size_t const n = probe->count.load ();
		/* near the top of the key, where the keyboard's own velocity is low */
		ASSERT_NO_FATAL_FAILURE (
			pointer_at (*g.keyboard (), r.get_x () + r.get_width () / 2, r.get_y () + 3, "click 1"));
		// Spins count channels from 1, MIDI bytes from 0: channel 16 becomes 15, giving status
		// 0x9f for the note-on and 0x8f for the note-off.
		uint8_t const c = k.channel - 1;
		std::vector<uint8_t> const notes = { (uint8_t) (0x90 | c), (uint8_t) (0x80 | c) };
		// Press and release may arrive in different cycles, so this waits for both before looking
		// at either.
		ASSERT_TRUE (run_until ([&] { return with_status (*probe, n, notes).size () >= 2; }));
		std::vector<Msg> const got = with_status (*probe, n, notes);
		EXPECT_EQ ((Msg { (uint8_t) (0x90 | c), (uint8_t) note, (uint8_t) k.velocity }), got[0]);
		EXPECT_EQ ((Msg { (uint8_t) (0x80 | c), (uint8_t) note, 0 }), got[1]);
		EXPECT_EQ (2u, got.size ());

		/* closed again, the window gives the keyboard's room back */
		/* on its title: the open expander's middle is the keyboard */
		ASSERT_TRUE (g.keyboard_expander ().get_label_widget ());
		ASSERT_TRUE (click (*g.keyboard_expander ().get_label_widget ()));
		ASSERT_TRUE (run_until ([&] { return !g.keyboard_expander ().get_child (); }));
		int h1 = 0;
		// GTK resizes the window some time after the expander closes, hence the polling and not a
		// single reading.
		EXPECT_TRUE (run_until ([&] {
			w.get_size (wd, h1);
			return h1 < h0;
		})) << h0
		    << " " << h1;
		// The window is hidden and pending events are run before the insert leaves the route. The
		// window object itself goes at the end of the round, before pi, which was declared ahead
		// of it and still holds the insert.
		w.hide ();
		run_pending ();
		k.route->remove_processor (pi);
		run_pending ();
	}
	s->routes ().remove_route (bus);
	s->routes ().remove_route (track);
	run_pending ();
}

/* the channels' dropdowns take their names from the plug-in's document; a
 * choice sends bank select and program change on that channel, and the
 * dropdown names what the plug-in then reports */
TEST_F (GenericMidiTest, TheProgramTableSendsTheChosenProgramAndShowsTheReportedOne)
{
	SORREL::Session* s = ui->session ();
	ASSERT_TRUE (s);
	MIDI::Name::MidiPatchManager& pm = MIDI::Name::MidiPatchManager::instance ();
	std::string why;
	// Must come before the windows are built: the names are checked right after construction, with
	// no waiting. The manager is a singleton, which is why the document is taken out again at the
	// end.
	ASSERT_TRUE (pm.add_custom_midnam (model, document, why)) << why;
	boost::shared_ptr<SORREL::Route> bus =
		s->routes ().new_midi_route (nullptr, 1, "Synth", false, nullptr, nullptr).front ();
	boost::shared_ptr<SORREL::Route> track = s->routes ().new_midi_track (1, "Keys").front ();
	struct Case {
		boost::shared_ptr<SORREL::Route> route;
		std::string title;
	} const cases[] = { { bus, "MIDI Programs (volatile)" }, { track, "MIDI Programs (sent to track)" } };
	for (Case const& k : cases) {
		SCOPED_TRACE (k.route->name ());
		boost::shared_ptr<ProgramProbe> probe (new ProgramProbe);
		// Stored before the window exists, so the first text must come from asking the plug-in and
		// not from a signal.
		probe->keys[0].store (16645); /* bank 130, program 5, unnamed on channel 1 */
		boost::shared_ptr<SORREL::PluginInsert> pi = add_instrument (k.route, probe);
		PluginUIWindow w (pi, false, false);
		GenericPluginUI& g = *w.generic_editor ();
		ASSERT_TRUE (g.program_frame ());
		EXPECT_EQ (k.title, g.program_frame ()->get_label ());
		// Numbers stand in when no name is found, each shown one higher: bank 130 is 1 * 128 + 2
		// and reads "2,3", program 5 reads "6".
		EXPECT_EQ ("Bank 2,3 Pgm 6", g.program_selector (0)->get_text ());
		EXPECT_EQ ("--Unset--", g.program_selector (1)->get_text ());
		// The document assigns a name set to channel 3 only, so channel 1 has nothing to offer
		// even though it has a program.
		EXPECT_TRUE (g.program_selector (0)->menu ().get_children ().empty ());
		std::vector<std::string> names;
		for (Gtk::Widget* m : g.program_selector (2)->menu ().get_children ()) {
			names.push_back (label_of (m));
		}
		// In the document's order, both banks in one flat list, not sorted by name.
		EXPECT_EQ ((std::vector<std::string> { "Strings", "Choir", "Bells" }), names);

		w.show ();
		ASSERT_TRUE (run_until ([&] { return w.get_mapped (); }));
		settle ();
		/* channels 1 to 8 on the left, 9 to 16 on the right */
		int x1, y1, x3, y3, x9, y9;
		ASSERT_TRUE (centre_of (*g.program_selector (0), x1, y1));
		ASSERT_TRUE (centre_of (*g.program_selector (2), x3, y3));
		ASSERT_TRUE (centre_of (*g.program_selector (8), x9, y9));
		// Equal x means the same column, equal y the same row: channel 3 sits below channel 1, and
		// channel 9 beside it.
		EXPECT_EQ (x1, x3);
		EXPECT_LT (y1, y3);
		EXPECT_GT (x9, x1);
		EXPECT_EQ (y1, y9);

		SorrelWidgets::SorrelDropdown& d = *g.program_selector (2);
		size_t const n = probe->count.load ();
		ASSERT_TRUE (click (d));
		ASSERT_TRUE (run_until ([&] { return d.menu ().get_mapped (); }));
		settle ();
		Gtk::Widget* choir = nullptr;
		for (Gtk::Widget* m : d.menu ().get_children ()) {
			if (label_of (m) == "Choir") {
				choir = m;
			}
		}
		ASSERT_TRUE (choir);
		ASSERT_TRUE (click (*choir));
		// Control change and program change on channel 3, which is 2 in the low nibble.
		std::vector<uint8_t> const on_3 = { 0xb2, 0xc2 };
		ASSERT_TRUE (run_until ([&] { return with_status (*probe, n, on_3).size () >= 3; }));
		// Both bank selects have to precede the program change, since the probe takes the bank
		// over only at that moment. A program change has two bytes; the third entry here is the 0
		// that fills up the message.
		std::vector<Msg> const want = { { 0xb2, 0, 1 }, { 0xb2, 32, 2 }, { 0xc2, 5, 0 } };
		EXPECT_EQ (want, with_status (*probe, n, on_3));
		EXPECT_TRUE (run_until ([&] { return d.get_text () == "Choir"; })) << d.get_text ();
		EXPECT_EQ (16645u, probe->bank_patch (2));
		// The cast gives null for the bus, so the check of kept values runs for the track alone.
		if (boost::shared_ptr<SORREL::MidiTrack> t = boost::dynamic_pointer_cast<SORREL::MidiTrack> (k.route)) {
			/* the track keeps the choice in its own controls */
			Tessera::Parameter const kept[3] = { Tessera::Parameter (SORREL::MidiCCAutomation, 2, 0),
							     Tessera::Parameter (SORREL::MidiCCAutomation, 2, 32),
							     Tessera::Parameter (SORREL::MidiPgmChangeAutomation, 2,
										 0) };
			double const want_values[3] = { 1, 2, 5 };
			for (int i = 0; i < 3; ++i) {
				boost::shared_ptr<SORREL::AutomationControl> c = t->automation_control (kept[i], false);
				ASSERT_TRUE (c) << i;
				EXPECT_EQ (want_values[i], c->get_value ()) << i;
			}
		}

		w.hide ();
		run_pending ();
		k.route->remove_processor (pi);
		run_pending ();
	}
	s->routes ().remove_route (bus);
	s->routes ().remove_route (track);
	run_pending ();
	pm.remove_custom_midnam (model);
}

/* an LV2 instrument naming its programs shows them; a choice reaches
 * the plug-in itself, and a change the track hands it shows in the table */
TEST_F (GenericMidiTest, AnLV2InstrumentsProgramsShowAndFollowWhatItIsHanded)
{
	SORREL::Session* s = ui->session ();
	ASSERT_TRUE (s);
	SORREL::PluginManager::instance ().refresh ();
	std::shared_ptr<SORREL::PluginInfo> info;
	for (auto const& p : SORREL::PluginManager::instance ().lv2_plugin_info ()) {
		if (p->unique_id == "urn:martenzeta:test:probe-named") {
			info = p;
		}
	}
	ASSERT_TRUE (info) << "the tests' named instrument is installed";
	std::list<boost::shared_ptr<SORREL::MidiTrack>> tl = s->routes ().new_midi_track (
		SORREL::ChanCount (SORREL::DataType::MIDI, 1), SORREL::ChanCount (SORREL::DataType::AUDIO, 2), false,
		info, nullptr, nullptr, 1, "Named");
	ASSERT_EQ (1u, tl.size ());
	boost::shared_ptr<SORREL::MidiTrack> t = tl.front ();
	boost::shared_ptr<SORREL::PluginInsert> pi = t->the_instrument ();
	ASSERT_TRUE (pi);
	run_pending ();
	SORREL::LV2Plugin* lv2 = dynamic_cast<SORREL::LV2Plugin*> (pi->plugin ().get ());
	ASSERT_TRUE (lv2);
	/* the program the plug-in itself plays: its display's green byte - 1 */
	auto played = [lv2] () {
		// The inline display is used as a way to look inside the plug-in, past everything the host
		// believes it has sent. With no surface px stays 0 and the result is -1, which matches no
		// program.
		SORREL::Plugin::DisplayImageSurface const* d = lv2->render_inline_display (4, 4);
		uint32_t px = 0;
		if (d) {
			std::memcpy (&px, d->data, sizeof px);
		}
		return (int) ((px >> 8) & 0xff) - 1;
	};

	PluginUIWindow w (pi, false, false);
	GenericPluginUI& g = *w.generic_editor ();
	ASSERT_TRUE (g.program_frame ()) << "the table shows for an LV2 instrument with a document";
	EXPECT_EQ ("MIDI Programs (sent to track)", g.program_frame ()->get_label ());
	SorrelWidgets::SorrelDropdown& d = *g.program_selector (0);
	EXPECT_EQ ("--Unset--", d.get_text ());
	std::vector<std::string> names;
	for (Gtk::Widget* m : d.menu ().get_children ()) {
		names.push_back (label_of (m));
	}
	EXPECT_EQ ((std::vector<std::string> { "Probe Piano", "Probe Organ" }), names);
	// The plug-in's document covers channel 1, so channel 2 has an empty menu.
	EXPECT_TRUE (g.program_selector (1)->menu ().get_children ().empty ()) << "a channel it does not name";

	w.show ();
	ASSERT_TRUE (run_until ([&] { return w.get_mapped (); }));
	settle ();
	ASSERT_TRUE (click (d));
	ASSERT_TRUE (run_until ([&] { return d.menu ().get_mapped (); }));
	settle ();
	Gtk::Widget* organ = nullptr;
	for (Gtk::Widget* m : d.menu ().get_children ()) {
		if (label_of (m) == "Probe Organ") {
			organ = m;
		}
	}
	ASSERT_TRUE (organ);
	ASSERT_TRUE (click (*organ));
	// Three views of one choice: what the plug-in plays, what the dropdown says and what the host
	// side reports. Bank 0 with program 1 makes the key 1.
	EXPECT_TRUE (run_until ([&] { return played () == 1; })) << played ();
	EXPECT_TRUE (run_until ([&] { return d.get_text () == "Probe Organ"; })) << d.get_text ();
	EXPECT_EQ (1u, lv2->bank_patch (0));

	/* from the track, not the table */
	uint8_t const bank[3] = { 0xb0, 0x20, 1 };
	uint8_t const piano[2] = { 0xc0, 0 };
	uint8_t const other[2] = { 0xc0, 3 };
	// Written to the track behind the table's back, so the dropdown can change only by following
	// the instrument. The first argument is the number of bytes.
	t->write_immediate_event (2, piano);
	EXPECT_TRUE (run_until ([&] { return d.get_text () == "Probe Piano"; })) << d.get_text ();
	EXPECT_EQ (0, played ());
	// The bank goes first, as it takes effect with the next program change. Controller 0x20 is 32,
	// the lower part, so the bank is 1 and reads "1,2"; program 3 has no name there and reads "Pgm
	// 4".
	t->write_immediate_event (3, bank);
	t->write_immediate_event (2, other);
	EXPECT_TRUE (run_until ([&] { return d.get_text () == "Bank 1,2 Pgm 4"; })) << d.get_text ();

	w.hide ();
	run_pending ();
	// The instrument was made together with the track and goes with it, so there is no separate
	// removal as for the probes.
	s->routes ().remove_route (t);
	run_pending ();
}

/* the chooser shows the plug-in's file and follows its changes; a file
 * chosen in the chooser's dialog reaches the plug-in */
TEST_F (GenericMidiTest, AFileSettingsChooserShowsThePluginsFileAndHandsItTheChosenOne)
{
	SORREL::Session* s = ui->session ();
	ASSERT_TRUE (s);
	std::string const dir = home + "/samples";
	std::filesystem::create_directories (dir);
	std::string const first = dir + "/first.wav", second = dir + "/second.wav", third = dir + "/third.wav";
	for (std::string const& f : { first, second, third }) {
		// The temporary stream closes at the end of the statement, so each file is on disk before
		// a chooser is asked to show it.
		std::ofstream (f) << "RIFF";
	}
	boost::shared_ptr<SORREL::Route> bus =
		s->routes ().new_midi_route (nullptr, 1, "Sampler", false, nullptr, nullptr).front ();
	boost::shared_ptr<SamplerProbe> probe (new SamplerProbe);
	// Nothing listens to the probe yet, so this signal is lost to the editor; the window built
	// later has to obtain the current path itself.
	probe->set_sample (first);
	boost::shared_ptr<SORREL::PluginInsert> pi = add_instrument (bus, probe);
	PluginUIWindow w (pi, false, false);
	Gtk::FileChooserButton* fc = w.generic_editor ()->path_chooser (SamplerProbe::sample_key);
	ASSERT_TRUE (fc);
	/* a file setting is laid out with the switches */
	Gtk::Frame* const frame = dynamic_cast<Gtk::Frame*> (fc->get_parent ()->get_parent ()->get_parent ());
	ASSERT_TRUE (frame);
	EXPECT_EQ ("Switches", frame->get_label ());
	// A key the plug-in did not list yields null, not an empty chooser.
	EXPECT_FALSE (w.generic_editor ()->path_chooser (SamplerProbe::sample_key + 1));
	w.show ();
	ASSERT_TRUE (run_until ([&] { return w.get_mapped (); }));
	EXPECT_TRUE (run_until ([&] { return fc->get_filename () == first; })) << fc->get_filename ();

	// Changed from the plug-in's side while the window is open: this time the chooser has to
	// follow the signal.
	probe->set_sample (third);
	EXPECT_TRUE (run_until ([&] { return fc->get_filename () == third; })) << fc->get_filename ();

	settle ();
	ASSERT_TRUE (click (*fc));
	Gtk::FileChooserDialog* dialog = nullptr;
	// The dialog belongs to the chooser button and is not handed out here, so it is looked up
	// among all toplevel windows. The mapped check passes over one that exists but is not on
	// screen.
	ASSERT_TRUE (run_until ([&] {
		for (Gtk::Window* t : Gtk::Window::list_toplevels ()) {
			if (Gtk::FileChooserDialog* d = dynamic_cast<Gtk::FileChooserDialog*> (t)) {
				if (d->get_mapped ()) {
					dialog = d;
				}
			}
		}
		return dialog != nullptr;
	})) << "the chooser's dialog opened";
	EXPECT_EQ ("Sample", dialog->get_title ());
	ASSERT_TRUE (dialog->select_filename (second));
	// GTK's chooser loads the folder asynchronously, so the selection may not be readable right
	// after select_filename().
	EXPECT_TRUE (run_until ([&] { return dialog->get_filename () == second; }));
	settle ();
	Gtk::Button* open = nullptr;
	for (Gtk::Widget* b : dialog->get_action_area ()->get_children ()) {
		Gtk::Button* const button = dynamic_cast<Gtk::Button*> (b);
		// A stock button returns its stock id as its label, not the translated text on screen, so
		// the comparison holds in any language.
		if (button && button->get_label () == "gtk-open") {
			open = button;
		}
	}
	ASSERT_TRUE (open);
	// The file is already selected in the dialog here; the plug-in still has the third one, which
	// shows that only the button commits the choice.
	EXPECT_EQ (third, probe->sample ()) << "nothing is handed over before the choice";
	ASSERT_TRUE (click (*open));
	EXPECT_TRUE (run_until ([&] { return probe->sample () == second; })) << probe->sample ();
	EXPECT_TRUE (run_until ([&] { return !dialog->get_mapped (); }));
	// Dialog, plug-in and chooser button end on the same path, though the plug-in announced it
	// back through its signal as well.
	EXPECT_EQ (second, fc->get_filename ());

	w.hide ();
	run_pending ();
	bus->remove_processor (pi);
	s->routes ().remove_route (bus);
	run_pending ();
}
