/* The MIDI tracer: every kind of message formatted as its line, delta
 * times, the bounded history, and, through its action, the lines of what
 * a JACK client of the test's own sends into a track's MIDI input. */
#include <gtest/gtest.h>

#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <functional>
#include <sstream>
#include <thread>

#include <glibmm/miscutils.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/textview.h>

#include "guikit/action_manager.h"
#include "sorrel/async_midi_port.h"
#include "sorrel/audioengine.h"
#include "sorrel/midi_port.h"
#include "sorrel/midi_track.h"
#include "sorrel/session.h"
#include "sorrel/session_ports.h"
#include "sorrel/session_routes.h"

#include "midi/midi_tracer.h"
#include "tests/app_fixture.h"
#include "tests/jack_app_fixture.h"
#include "tests/jack_midi_sender.h"

namespace {

typedef std::vector<uint8_t> Bytes;

template <class W>
W*
find (Gtk::Widget& top, std::function<bool (W&)> const& which)
{
	if (W* w = dynamic_cast<W*> (&top)) {
		if (which (*w)) {
			return w;
		}
	}
	if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&top)) {
		for (Gtk::Widget* child : c->get_children ()) {
			if (W* w = find<W> (*child, which)) {
				return w;
			}
		}
	}
	return nullptr;
}

Gtk::CheckButton&
check (MidiTracer& t, std::string const& label)
{
	Gtk::CheckButton* b = find<Gtk::CheckButton> (t, [&] (Gtk::CheckButton& c) { return c.get_label () == label; });
	EXPECT_TRUE (b) << label;
	return *b;
}

std::string
text_of (MidiTracer& t)
{
	Gtk::TextView* v =
		find<Gtk::TextView> (t, [] (Gtk::TextView& w) { return w.get_name () == "MidiTracerTextView"; });
	EXPECT_TRUE (v);
	return v ? std::string (v->get_buffer ()->get_text ()) : std::string ();
}

Gtk::ComboBoxText&
chooser (MidiTracer& t)
{
	Gtk::ComboBoxText* c = find<Gtk::ComboBoxText> (t, [] (Gtk::ComboBoxText&) { return true; });
	EXPECT_TRUE (c);
	return *c;
}

/* what one message adds to the view, fed as the tracing thread would */
std::string
line_of (MidiTracer& t, Bytes m, int64_t when)
{
	const std::string before = text_of (t);
	MIDI::Parser p;
	t.tracer (p, m.data (), m.size (), when);
	/* from the GUI thread the update runs at once */
	while (Gtk::Main::events_pending ()) {
		Gtk::Main::iteration (false);
	}
	const std::string after = text_of (t);
	return after.size () >= before.size () ? after.substr (before.size ()) : after;
}

class MidiTracerTest : public AppFixture
{
protected:
	static inline JackSender* sender = nullptr;

	static void SetUpTestSuite ()
	{
		/* in step with its clients, so that a loaded machine delays the
		 * engine's cycle instead of skipping it and losing what was sent */
		start_on_jack_session ("/tmp/mz-tracer-XXXXXX", true);
		if (!jack_server || HasFatalFailure ()) {
			return;
		}
		ASSERT_EQ (ui->session ()->routes ().new_midi_track (1, "Keys").size (), 1u);
		sender = new JackSender;
		ASSERT_TRUE (sender->open ("sender"));
	}

	static void TearDownTestSuite ()
	{
		if (sender) {
			sender->close ();
			delete sender;
			sender = nullptr;
		}
		stop_jack_session ();
	}

	void SetUp () override
	{
		if (!jack_server) {
			GTEST_SKIP () << "no jackd: the tracer is not tried";
		}
	}

	static boost::shared_ptr<SORREL::MidiTrack> keys ()
	{
		return boost::dynamic_pointer_cast<SORREL::MidiTrack> (
			ui->session ()->routes ().route_by_name ("Keys"));
	}
};

struct Case {
	const char* what;
	bool decimal;
	Bytes msg;
	const char* text; /* after the time column */
};

TEST_F (MidiTracerTest, EveryKindOfMessageHasItsLine)
{
	MidiTracer t;
	const Case cases[] = {
		{ "note on", false, { 0x90, 60, 100 }, "          NoteOn chn  1 3c 64\n" },
		{ "note on, decimal", true, { 0x90, 60, 100 }, "          NoteOn chn  1 60  100\n" },
		{ "note off, channel 16", true, { 0x8f, 1, 2 }, "         NoteOff chn 16 1   2  \n" },
		{ "polyphonic pressure shows one byte", false, { 0xa0, 0x40, 0x7f }, "    PolyPressure chn  1 40\n" },
		{ "controller", false, { 0xb2, 7, 99 }, "      Controller chn  3 07 63\n" },
		{ "controller, decimal", true, { 0xb2, 7, 99 }, "      Controller chn  3  7 99 \n" },
		{ "program change", false, { 0xc0, 5 }, "  Program Change chn  1 05\n" },
		{ "channel pressure, both ways", false, { 0xd5, 0x50 }, "Channel Pressure chn  6 50/80 \n" },
		{ "channel pressure, decimal the same", true, { 0xd5, 0x50 }, "Channel Pressure chn  6 50/80 \n" },
		{ "pitch bend", false, { 0xe1, 0x00, 0x40 }, "      Pitch Bend chn  2 00 40\n" },
		{ "clock", false, { 0xf8 }, "           Clock\n" },
		{ "start", false, { 0xfa }, "           Start\n" },
		{ "continue", false, { 0xfb }, "        Continue\n" },
		{ "stop", false, { 0xfc }, "            Stop\n" },
		{ "active sense", false, { 0xfe }, "    Active Sense\n" },
		{ "reset", false, { 0xff }, "           Reset\n" },
		{ "another one-byte message", false, { 0xf6 }, "           Sysex 00\n" },
		{ "song position", false, { 0xf2, 0x10, 0x02 }, "        Position 272\n" },
		{ "quarter frame as bytes", false, { 0xf1, 0x23 }, "           Sysex (2) = [f1 23]\n" },
		{ "song select as bytes", false, { 0xf3, 0x05 }, "           Sysex (2) = [f3 05]\n" },
		{ "MMC locate",
		  false,
		  { 0xf0, 0x7f, 0x7f, 0x06, 0x44, 0x06, 0x01, 1, 2, 3, 4, 5, 0xf7 },
		  " MMC locate to 01:02:03:04.05\n" },
		{ "MMC stop", false, { 0xf0, 0x7f, 0x00, 0x06, 0x01, 0xf7 }, " MMC command STOP\n" },
		{ "MMC deferred play", false, { 0xf0, 0x7f, 0x00, 0x06, 0x03, 0xf7 }, " MMC command DEFERRED PLAY\n" },
		{ "MMC record pause", false, { 0xf0, 0x7f, 0x00, 0x06, 0x08, 0xf7 }, " MMC command RECORD PAUSE\n" },
		{ "MMC other command", false, { 0xf0, 0x7f, 0x00, 0x06, 0x02, 0xf7 }, " MMC command 02\n" },
		{ "MMC 0x44 without a locate", false, { 0xf0, 0x7f, 0x00, 0x06, 0x44, 0xf7 }, " MMC command 44\n" },
		{ "MTC full frame, rate bits off the hours",
		  false,
		  { 0xf0, 0x7f, 0x7f, 0x01, 0x01, 0x61, 0x02, 0x03, 0x04, 0xf7 },
		  " MTC full sample to 01:02:03:04\n" },
		{ "other system exclusive",
		  false,
		  { 0xf0, 0x7e, 0x00, 0x06, 0x01, 0xf7 },
		  "           Sysex (6) = [f0 7e 00 06 01 f7]\n" },
		{ "a data byte first", false, { 0x40 }, "         Unknown\n" },
	};
	for (Case const& c : cases) {
		check (t, "Decimal").set_active (c.decimal);
		EXPECT_EQ (line_of (t, c.msg, 1000), std::string ("        1000") + c.text) << c.what;
	}

	/* a long message is cut to its buffer: 72 bytes after the absolute
	 * column, and with the wider delta column the line end is lost */
	check (t, "Decimal").set_active (false);
	Bytes big (100, 0x11);
	big.front () = 0xf0;
	big.back () = 0xf7;
	std::string bytes = "f0";
	for (int i = 1; i < 72; ++i) {
		bytes += " 11";
	}
	EXPECT_EQ (line_of (t, big, 1000), "        1000           Sysex (100) = [" + bytes + "]\n");
	check (t, "Delta times").set_active (true);
	EXPECT_EQ (line_of (t, big, 1480), "+         480           Sysex (100) = [" + bytes + "]");
}

TEST_F (MidiTracerTest, DeltaTimesStartAbsoluteAndFollowThePreviousMessage)
{
	MidiTracer t;
	check (t, "Delta times").set_active (true);
	const Bytes on = { 0x90, 60, 100 };
	const std::string text = "          NoteOn chn  1 3c 64\n";
	EXPECT_EQ (line_of (t, on, 1000), "        1000" + text) << "nothing before the first";
	EXPECT_EQ (line_of (t, on, 1480), "+         480" + text);
	check (t, "Delta times").set_active (false);
	EXPECT_EQ (line_of (t, on, 2000), "        2000" + text);
	check (t, "Delta times").set_active (true);
	EXPECT_EQ (line_of (t, on, 2100), "+         100" + text) << "to the one recorded while off";
}

TEST_F (MidiTracerTest, TheHistoryKeepsTheNewestLines)
{
	MidiTracer t;
	Gtk::SpinButton* history = find<Gtk::SpinButton> (t, [] (Gtk::SpinButton&) { return true; });
	ASSERT_TRUE (history);
	EXPECT_EQ (history->get_value (), 200);
	history->set_value (10);
	for (int i = 1; i <= 30; ++i) {
		line_of (t, { 0xc0, (uint8_t) i }, 1000 + i);
	}
	const std::string text = text_of (t);
	/* each update trims to ten lines (the empty one after the last line
	 * end counts) before it appends */
	EXPECT_LE (std::count (text.begin (), text.end (), '\n'), 11);
	EXPECT_EQ (text.find ("        1001"), std::string::npos) << "the oldest went";
	EXPECT_NE (text.find ("        1030  Program Change chn  1 1e\n"), std::string::npos);
}

/* lines that arrive while the view is far behind are dropped, and no line
 * buffer is lost or handed out twice, also while the GUI drains the queue
 * as the tracing thread fills it */
TEST_F (MidiTracerTest, AFullQueueDropsLinesAndLosesNoBuffer)
{
	MidiTracer t;
	Gtk::SpinButton* history = find<Gtk::SpinButton> (t, [] (Gtk::SpinButton&) { return true; });
	ASSERT_TRUE (history);
	history->set_value (2000);
	auto lines = [&t] () {
		const std::string text = text_of (t);
		return (int) std::count (text.begin (), text.end (), '\n');
	};
	auto drain = [] () {
		while (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration (false);
		}
	};
	/* n clocks from a tracing thread of our own, from timestamp first on */
	auto clocks = [&t] (int first, int n) {
		std::thread ([&t, first, n] () {
			MIDI::Parser p;
			uint8_t clock[] = { 0xf8 };
			for (int i = 0; i < n; ++i) {
				t.tracer (p, clock, 1, first + i);
			}
		}).join ();
	};

	/* nothing drained meanwhile: the queue keeps 1023 lines */
	clocks (1, 1100);
	drain ();
	EXPECT_EQ (lines (), 1023);
	EXPECT_NE (text_of (t).find ("        1023           Clock\n"), std::string::npos);
	EXPECT_EQ (text_of (t).find ("        1024           Clock\n"), std::string::npos);

	/* a tracing thread floods while the GUI drains */
	std::atomic<bool> done (false);
	std::thread flood ([&] () {
		MIDI::Parser q;
		uint8_t on[] = { 0x90, 60, 100 };
		for (int i = 0; i < 10000; ++i) {
			t.tracer (q, on, 3, 100000 + i);
		}
		done = true;
	});
	while (!done) {
		drain ();
		std::this_thread::yield ();
	}
	flood.join ();
	drain ();
	/* every line kept is whole and appears once, in order */
	std::istringstream in (text_of (t));
	std::string line;
	long last = 0;
	int flooded = 0;
	while (std::getline (in, line)) {
		long when = 0;
		char rest[64] = "";
		ASSERT_EQ (sscanf (line.c_str (), "%ld %63[^\n]", &when, rest), 2) << line;
		ASSERT_GT (when, last) << line;
		last = when;
		if (when >= 100000) {
			EXPECT_EQ (std::string (rest), "NoteOn chn  1 3c 64") << line;
			++flooded;
		}
	}
	EXPECT_GT (flooded, 0);

	/* and every buffer is back: a full queue's worth fits again */
	history->set_value (1);
	clocks (200001, 1100);
	drain ();
	EXPECT_EQ (lines (), 1023) << "the old lines trimmed, all the new ones kept";
	EXPECT_NE (text_of (t).find ("      200001           Clock\n"), std::string::npos);
	EXPECT_NE (text_of (t).find ("      201023           Clock\n"), std::string::npos);
}

TEST_F (MidiTracerTest, TheActionTracesWhatComesIntoATrackInput)
{
	ActionManager::get_action ("Common", "NewMIDITracer")->activate ();
	run_pending ();
	ASSERT_EQ (ui->midi_tracer_windows ().size (), 1u);
	MidiTracer& t = *ui->midi_tracer_windows ().back ();
	EXPECT_TRUE (t.get_visible ());
	EXPECT_EQ (t.get_title (), "MIDI Tracer");

	SORREL::MidiPort* in = keys ()->midi_input ();
	chooser (t).set_active_text (in->name ());
	EXPECT_NE (in->trace_parser (), nullptr);
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	ASSERT_EQ (e->connect (jack_port_name (sender->out), in->full_name ()), 0);
	/* the server makes the connection in its own time */
	ASSERT_TRUE (run_until ([&] () { return jack_port_connected (sender->out) > 0; }));

	sender->send ({ 0x90, 60, 100 });
	EXPECT_TRUE (run_until ([&] () { return text_of (t).find ("NoteOn chn  1 3c 64\n") != std::string::npos; }))
		<< text_of (t);
	screenshot ("midi-tracer");

	/* "Enabled" off: nothing more; on again: traced again */
	check (t, "Enabled").set_active (false);
	EXPECT_EQ (in->trace_parser (), nullptr);
	const std::string before = text_of (t);
	sender->send ({ 0x90, 61, 100 });
	ASSERT_TRUE (run_until ([&] () { return !sender->armed.load (); })) << "sent";
	const uint64_t c = sender->cycles.load () + 4;
	ASSERT_TRUE (run_until ([&] () { return sender->cycles.load () > c; }));
	run_pending ();
	EXPECT_EQ (text_of (t), before);
	check (t, "Enabled").set_active (true);
	EXPECT_NE (in->trace_parser (), nullptr);
	/* the parser reaches the engine's thread in its own time: sent again
	 * until it is traced */
	EXPECT_TRUE (run_until ([&] () {
		if (!sender->armed.load ()) {
			sender->send ({ 0xfc });
		}
		return text_of (t).find ("            Stop\n") != std::string::npos;
	}));

	/* "Auto-Scroll" keeps the newest line in sight once the view is laid out */
	/* a burst from a thread of its own, as the engine's: one update takes it all */
	std::thread burst ([&t] () {
		MIDI::Parser p;
		uint8_t clock = 0xf8;
		for (int i = 0; i < 100; ++i) {
			t.tracer (p, &clock, 1, 5000 + i);
		}
	});
	burst.join ();
	EXPECT_TRUE (run_until (
		[&] () { return text_of (t).find ("        5099           Clock\n") != std::string::npos; }));
	Gtk::ScrolledWindow* sw = find<Gtk::ScrolledWindow> (t, [] (Gtk::ScrolledWindow&) { return true; });
	ASSERT_TRUE (sw);
	Gtk::Adjustment* adj = sw->get_vadjustment ();
	EXPECT_TRUE (run_until ([&] () {
		return adj->get_upper () > adj->get_page_size () &&
		       adj->get_value () + adj->get_page_size () >= adj->get_upper () - 1;
	})) << adj->get_value ()
	    << " + " << adj->get_page_size () << " of " << adj->get_upper ();

	/* hidden, the window comes back on the action; a second one is new */
	t.hide ();
	ActionManager::get_action ("Common", "NewMIDITracer")->activate ();
	EXPECT_EQ (ui->midi_tracer_windows ().size (), 1u);
	EXPECT_TRUE (t.get_visible ());
	ActionManager::get_action ("Common", "NewMIDITracer")->activate ();
	EXPECT_EQ (ui->midi_tracer_windows ().size (), 2u);
	ui->midi_tracer_windows ().back ()->hide ();

	/* a new port refills the chooser; the chosen one stays chosen */
	ASSERT_EQ (ui->session ()->routes ().new_midi_track (1, "Bass").size (), 1u);
	EXPECT_TRUE (run_until ([&] () {
		Glib::RefPtr<Gtk::TreeModel> m = chooser (t).get_model ();
		for (Gtk::TreeModel::iterator i = m->children ().begin (); i != m->children ().end (); ++i) {
			Glib::ustring s;
			i->get_value (0, s);
			if (s == "Bass/midi_in 1") {
				return true;
			}
		}
		return false;
	}));
	EXPECT_EQ (chooser (t).get_active_text (), in->name ());
	EXPECT_NE (in->trace_parser (), nullptr);
}

TEST_F (MidiTracerTest, TheVirtualKeyboardsPortIsTracedThroughItsOwnParser)
{
	boost::shared_ptr<SORREL::AsyncMidiPort> vk = ui->session ()->ports ().vkbd_output_port ();
	ASSERT_TRUE (vk);
	MidiTracer t;
	ASSERT_TRUE (run_until ([&] () {
		chooser (t).set_active_text (vk->name ());
		return chooser (t).get_active_text () == vk->name ();
	}));
	/* listened to, not lent our parser */
	EXPECT_EQ (vk->trace_parser (), nullptr);
	/* the port sends in its own time: written again until it is traced */
	const uint8_t on[] = { 0x91, 64, 90 };
	EXPECT_TRUE (run_until ([&] () {
		vk->write (on, sizeof (on), 0);
		return text_of (t).find ("NoteOn chn  2 40 5a\n") != std::string::npos;
	})) << text_of (t);
	/* off: what the port sends no longer reaches the window */
	check (t, "Enabled").set_active (false);
	const std::string before = text_of (t);
	const uint8_t off[] = { 0x81, 64, 0 };
	vk->write (off, sizeof (off), 0);
	/* some cycles of the server later the port has sent it */
	const uint64_t c = sender->cycles.load () + 8;
	ASSERT_TRUE (run_until ([&] () { return sender->cycles.load () > c; }));
	run_pending ();
	EXPECT_EQ (text_of (t).find ("NoteOff"), std::string::npos) << text_of (t);
	EXPECT_EQ (text_of (t).substr (0, before.size ()), before);
}

} // namespace
