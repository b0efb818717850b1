/* The on-screen MIDI keyboard window in a running program: what it plays
 * reaches a MIDI track whose input is connected to the session's virtual
 * keyboard port, on the window's channel and with its velocity; the bend
 * wheel and keys send pitch bend, panic ends every note; the window's
 * choices come back from the session's saved state. */
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

#include <notewire/parser.h>

#include <gtkmm/menuitem.h>

#include "kiln/xml++.h"
#include "sorrel/async_midi_port.h"
#include "sorrel/midi_track.h"
#include "sorrel/session.h"
#include "sorrel/session_ports.h"
#include "sorrel/session_routes.h"

#include "config/ui_configuration.h"
#include "guikit/action_manager.h"
#include "midi/virtual_keyboard_window.h"
#include "routing/port_group.h"
#include "tests/app_fixture.h"
#include "tests/pixels.h"
#include "tests/pointer.h"

namespace {

typedef std::vector<uint8_t> Bytes;

/* what reached the track's input, fed by the engine's thread */
struct Received {
	// The link below is declared after the parser and so is destroyed before it: the connection
	// ends while the signal it refers to still exists.
	MIDI::Parser parser;
	Kiln::ScopedConnection link;
	std::mutex lock;
	std::vector<Bytes> got;

	Received ()
	{
		// The handler runs in the thread that feeds the parser, while the test's thread reads
		// through take and size, so each touches the list under the lock. The bytes are copied
		// because the pointer is the caller's.
		parser.any.connect_same_thread (link, [this] (MIDI::Parser&, uint8_t* m, size_t n, int64_t) {
			std::lock_guard<std::mutex> lm (lock);
			got.push_back (Bytes (m, m + n));
		});
	}
	std::vector<Bytes> take ()
	{
		std::lock_guard<std::mutex> lm (lock);
		std::vector<Bytes> r;
		// Swapping under the lock takes the list and empties it in one step: a message that
		// arrives meanwhile goes to this batch or to the next, not to both and not to neither.
		r.swap (got);
		return r;
	}
	size_t size ()
	{
		std::lock_guard<std::mutex> lm (lock);
		return got.size ();
	}
};

/* a chooser's item chosen as from its menu */
void
choose (SorrelWidgets::SorrelDropdown& d, std::string const& item)
{
	for (Gtk::Widget* w : d.menu ().get_children ()) {
		Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
		if (mi && mi->get_label () == item) {
			// Activating the item runs the chooser's own handler, so the window reacts as to a
			// real choice, not just to a changed text.
			mi->activate ();
			return;
		}
	}
	// This failure doesn't stop the test, which goes on with the choice it had. Look for this
	// message first when later comparisons fail too.
	ADD_FAILURE () << "no item " << item;
}

// The tests share one program, one session and one track, and one Received that watches the
// track's input. The windows are the tests' own.
class VirtualKeyboardTest : public AppFixture
{
protected:
	static inline Received* received = nullptr;

	static void SetUpTestSuite ()
	{
		start_on_new_session ("/tmp/mz-vkbd-XXXXXX");
		ASSERT_TRUE (ui && ui->session ());
		// The name matters: keys () finds the track by it.
		ASSERT_EQ (ui->session ()->routes ().new_midi_track (1, "Keys").size (), 1u);
		connect_keys ();
	}

	static void TearDownTestSuite ()
	{
		if (ui && ui->session () && keys ()) {
			// The port keeps a plain pointer to the parser inside received, and the engine's
			// thread feeds it. It is taken back before the delete, or the port would be left
			// pointing at freed memory.
			keys ()->midi_input ()->set_trace (nullptr);
		}
		delete received;
		received = nullptr;
		remove_home ();
	}

	static boost::shared_ptr<SORREL::MidiTrack> keys ()
	{
		// Null if there is no route of that name or if it is not a MIDI track; the teardown relies
		// on this when the setup failed half way.
		return boost::dynamic_pointer_cast<SORREL::MidiTrack> (
			ui->session ()->routes ().route_by_name ("Keys"));
	}

	/* the port into the track, and what comes in watched */
	static void connect_keys ()
	{
		boost::shared_ptr<SORREL::AsyncMidiPort> vk = ui->session ()->ports ().vkbd_output_port ();
		ASSERT_TRUE (vk);
		// The assertions here leave only this function, so a failed connection means that no
		// parser is set on the port.
		ASSERT_EQ (vk->connect (keys ()->midi_input ()->full_name ()), 0);
		if (!received) {
			received = new Received;
		}
		keys ()->midi_input ()->set_trace (&received->parser);
	}

	/* the next n messages the track gets */
	static std::vector<Bytes> next (size_t n)
	{
		// With n = 0 this holds at once, and the call becomes a check for silence: the wait for
		// cycles below is then all it does. On a timeout the messages that did come are still
		// returned.
		EXPECT_TRUE (run_until ([n] () { return received->size () >= n; })) << received->size () << " of " << n;
		/* a few cycles more: nothing comes that was not sent */
		const uint64_t c = SORREL::AudioEngine::instance ()->processed_cycles () + 3;
		// With the counter at 100, c is 103 and the wait ends at 104, so four more cycles have
		// passed.
		run_until ([c] () { return SORREL::AudioEngine::instance ()->processed_cycles () > c; });
		// Everything received is returned, also beyond n. That is why the tests compare the whole
		// list: a message too many fails as surely as a missing one.
		return received->take ();
	}

	void SetUp () override
	{
		if (!ui || !ui->session ()) {
			GTEST_SKIP () << "no session";
		}
		// What the test before left unread is dropped, so that the first next () counts this
		// test's messages alone.
		received->take ();
	}

	/* a window of the test's own on the session, shown at the corner */
	struct Shown {
		VirtualKeyboardWindow w;
		Shown ()
		{
			w.set_session (ui->session ());
			w.move (0, 0);
			w.show ();
			// Key positions and pointer moves need a realized and laid out keyboard, so the
			// constructor waits for a window and a real width. It uses EXPECT because the fatal
			// assertions contain a return and don't compile in a constructor.
			EXPECT_TRUE (until ([this] {
				return w.keyboard ().get_window () &&
				       w.keyboard ().get_allocation ().get_width () > 100;
			}));
			settle ();
		}
	};

	/* the pointer on the middle of a key, low on it */
	static void pointer_to_key (APianoKeyboard& k, int note)
	{
		int x, y;
		ASSERT_TRUE (screen_origin (k, x, y));
		const Gdk::Rectangle r = k.key_rect (note);
		// Low on the key because the black keys cover the upper part of the white ones. The
		// assertions return from this helper only, hence the ASSERT_NO_FATAL_FAILURE around its
		// calls.
		ASSERT_TRUE (move_pointer (x + r.get_x () + r.get_width () / 2, y + r.get_height () * 9 / 10));
	}
};

TEST_F (VirtualKeyboardTest, AKeyClickSendsNoteOnAndOffOnTheChosenChannelAndVelocity)
{
	Shown s;
	choose (s.w.channel_chooser (), "3");
	choose (s.w.velocity_chooser (), "64");
	EXPECT_EQ (s.w.channel_chooser ().get_text (), "3");
	ASSERT_NO_FATAL_FAILURE (pointer_to_key (s.w.keyboard (), 60));
	ASSERT_TRUE (xdo ({ "click", "1" }));
	settle ();
	// The chooser counts channels from 1 and the status byte from 0: channel 3 gives 0x90 + 2 =
	// 0x92 and 0x80 + 2 = 0x82. The click is a press and a release, which makes the pair.
	EXPECT_EQ (next (2), (std::vector<Bytes> { { 0x92, 60, 64 }, { 0x82, 60, 0 } }));
	screenshot ("virtual-keyboard");

	/* transposed, and dropped once outside the notes */
	struct Case {
		const char* transpose;
		int note;
		std::vector<Bytes> sent;
	} const cases[] = {
		{ "12", 60, { { 0x92, 72, 64 }, { 0x82, 72, 0 } } },
		{ "-12", 60, { { 0x92, 48, 64 }, { 0x82, 48, 0 } } },
	};
	// The transpose is added to the key's note: 60 + 12 = 72 and 60 - 12 = 48.
	for (Case const& c : cases) {
		choose (s.w.transpose_chooser (), c.transpose);
		ASSERT_NO_FATAL_FAILURE (pointer_to_key (s.w.keyboard (), c.note));
		ASSERT_TRUE (xdo ({ "click", "1" }));
		settle ();
		EXPECT_EQ (next (2), c.sent) << c.transpose;
	}
	// The transpose is still -12 from the last case, so 120 goes out as 108. With 12 it would be
	// 132, and both its on and its off are dropped. The velocity sent is the 100 passed here, not
	// the chosen 64.
	s.w.keyboard ().NoteOn (120, 100);
	s.w.keyboard ().NoteOff (120);
	choose (s.w.transpose_chooser (), "12");
	s.w.keyboard ().NoteOn (120, 100);
	s.w.keyboard ().NoteOff (120);
	EXPECT_EQ (next (2), (std::vector<Bytes> { { 0x92, 108, 100 }, { 0x82, 108, 0 } }))
		<< "132 is no note: only the first pair goes";

	/* without a session nothing is sent */
	s.w.set_session (nullptr);
	s.w.keyboard ().NoteOn (60, 100);
	EXPECT_TRUE (next (0).empty ());
}

TEST_F (VirtualKeyboardTest, TheBendWheelAndKeysSendPitchBend)
{
	Shown s;
	/* the wheel over the slider moves the bend, which stays */
	int x, y;
	ASSERT_TRUE (centre_of (s.w.bend_slider (), x, y));
	ASSERT_TRUE (move_pointer (x, y));
	// In X11 button 4 is the wheel turned up and button 5 the wheel turned down.
	ASSERT_TRUE (xdo ({ "click", "4" }));
	settle ();
	const int up = (int) s.w.bend_adjustment ().get_value ();
	EXPECT_GT (up, 8192);
	// A bend is a 14-bit value sent as two 7-bit bytes, low one first. The centre 8192 is 00 40;
	// 8292 would be 64 40. The wheel's step is not fixed here, so the expected bytes come from the
	// value read back.
	EXPECT_EQ (next (1), (std::vector<Bytes> { { 0xe0, (uint8_t) (up & 0x7f), (uint8_t) (up >> 7) } }));
	EXPECT_NE (s.w.bend_tip ().find ("Pitchbend: " + std::to_string (up)), std::string::npos) << s.w.bend_tip ();
	/* another button's click is no drag: the bend stays */
	ASSERT_TRUE (xdo ({ "click", "3" }));
	settle ();
	EXPECT_EQ ((int) s.w.bend_adjustment ().get_value (), up);
	EXPECT_TRUE (next (0).empty ());

	/* a drag springs back to the centre when it ends */
	s.w.bend_adjustment ().set_value (8192);
	// Setting the centre by hand sends a bend of its own, which is taken away before the drag is
	// looked at.
	next (1);
	ASSERT_TRUE (xdo ({ "mousedown", "1" }));
	// The drag goes up in five moves of 5 pixels, and settling after each lets the slider handle
	// them one by one.
	for (int dy = 5; dy <= 25; dy += 5) {
		ASSERT_TRUE (move_pointer (x, y - dy));
		settle ();
	}
	ASSERT_TRUE (xdo ({ "mouseup", "1" }));
	settle ();
	std::vector<Bytes> dragged = next (2);
	// How many bends a drag makes is left open, so just the first and the last are compared. The
	// assertion guards front and back against an empty list.
	ASSERT_GE (dragged.size (), 2u);
	// The third byte holds the upper 7 bits, 0x40 at the centre; more than that means a bend of at
	// least 0x41 * 128 = 8320.
	EXPECT_GT (dragged.front ()[2], 0x40) << "up while dragged";
	EXPECT_EQ (dragged.back (), (Bytes { 0xe0, 0x00, 0x40 })) << "and back at the centre";
	EXPECT_EQ (s.w.bend_adjustment ().get_value (), 8192);

	/* a jump: F3 and its release */
	s.w.pitch_bend_key_event_handler (12288, false);
	s.w.pitch_bend_key_event_handler (8192, false);
	// 12288 is 96 * 128, so the low byte is 0 and the high one 0x60. With false as second argument
	// the value is reached in a single message.
	EXPECT_EQ (next (2), (std::vector<Bytes> { { 0xe0, 0x00, 0x60 }, { 0xe0, 0x00, 0x40 } }));

	/* arrow up held glides to the top, one bend every timer step */
	std::vector<int> values;
	s.w.bend_adjustment ().signal_value_changed ().connect (
		[&] () { values.push_back ((int) s.w.bend_adjustment ().get_value ()); });
	s.w.pitch_bend_key_event_handler (16383, true);
	EXPECT_TRUE (run_until ([&] () { return !values.empty () && values.back () == 16383; }));
	// Each step covers about 51 % of what is left, rounded: from 8192 there are 8191 to go, so
	// 4177 are added, then 2047 of the remaining 4014. Close to the target the rest is taken at
	// once, from 16380 to 16383. Another factor, rounding or threshold changes this list.
	EXPECT_EQ (values, (std::vector<int> { 12369, 14416, 15419, 15911, 16152, 16270, 16328, 16356, 16370, 16377,
					       16380, 16383 }));
	EXPECT_EQ (next (values.size ()).size (), values.size ()) << "one message a step";
	values.clear ();
	s.w.pitch_bend_key_event_handler (8192, true);
	EXPECT_TRUE (run_until ([&] () { return !values.empty () && values.back () == 8192; }));
	// The glide back to the centre takes 20 changes, against 12 on the way up.
	EXPECT_EQ (values.size (), 20u);
	// These bends are taken away so that the next comparison sees the modulation message alone.
	next (values.size ());

	/* the modulation wheel is controller 1 */
	s.w.modulation_adjustment ().set_value (100);
	EXPECT_EQ (next (1), (std::vector<Bytes> { { 0xb0, 1, 100 } }));
	EXPECT_EQ (s.w.modulation_tip (), "Modulation: 100");

	/* a knob sends its chosen controller, and its tooltip names it */
	EXPECT_EQ (s.w.knob (0).get_tooltip_text (), "CC-7: 127");
	EXPECT_EQ (s.w.knob (3).get_tooltip_text (), "CC-93: 127");
	s.w.knob_control (2)->set_value (64, Kiln::Controllable::NoGroup);
	EXPECT_EQ (s.w.knob (2).get_tooltip_text (), "CC-91: 64");
	choose (s.w.knob_cc_chooser (2), "74");
	EXPECT_EQ (s.w.knob (2).get_tooltip_text (), "CC-74: 64");
	s.w.knob_control (2)->set_value (65, Kiln::Controllable::NoGroup);
	// The whole list is two messages, so choosing another controller sends nothing by itself: the
	// knob's value goes out under the new number at its next change.
	EXPECT_EQ (next (2), (std::vector<Bytes> { { 0xb0, 91, 64 }, { 0xb0, 74, 65 } }));
	// In MIDI the numbers from 120 on are channel mode messages, not controllers; 121 resets the
	// controllers. The knob keeps 74.
	s.w.update_cc (2, 121);
	EXPECT_EQ (s.w.knob (2).get_tooltip_text (), "CC-74: 65") << "no such controller: nothing changes";
}

TEST_F (VirtualKeyboardTest, PanicEndsTheHeldKeysThenSendsAllNotesOff)
{
	Shown s;
	choose (s.w.channel_chooser (), "2");
	ASSERT_NO_FATAL_FAILURE (pointer_to_key (s.w.keyboard (), 64));
	ASSERT_TRUE (xdo ({ "mousedown", "1" }));
	settle ();
	EXPECT_EQ (next (1), (std::vector<Bytes> { { 0x91, 64, 100 } }));
	ASSERT_TRUE (xdo ({ "mouseup", "1" }));
	settle ();
	next (1);
	/* a key held through the panic button */
	s.w.keyboard ().NoteOn (67, 100);
	// NoteOn above sends the note, while this marks the key as held on the keyboard. The panic
	// goes by that mark when it lets go of the keys.
	s.w.keyboard ().set_note_on (67);
	next (1);
	int x, y;
	ASSERT_TRUE (centre_of (s.w.panic_button (), x, y));
	ASSERT_TRUE (move_pointer (x, y));
	ASSERT_TRUE (xdo ({ "click", "1" }));
	settle ();
	// The order is part of the check: first the off of the held key, then sustain off (64), all
	// notes off (123) and reset all controllers (121), on channel 2. Key 64 was let go before and
	// gets no second off.
	EXPECT_EQ (next (4),
		   (std::vector<Bytes> { { 0x81, 67, 0 }, { 0xb1, 64, 0 }, { 0xb1, 123, 0 }, { 0xb1, 121, 0 } }));
}

TEST_F (VirtualKeyboardTest, TheComputerKeysFollowTheConfiguredLayout)
{
	Shown s;
	s.w.present ();
	int x, y;
	ASSERT_TRUE (centre_of (s.w.keyboard (), x, y));
	ASSERT_TRUE (move_pointer (x, y));
	settle ();
	struct Case {
		const char* layout;
		// Zero stands for no message at all, not for note 0.
		uint8_t note; // what "a" plays in octave 4
	} const cases[] = {
		{ "", 60 },        // at first the single-row layout, whatever is configured
		{ "AZERTY", 72 },  // the second C
		{ "Colemak", 72 }, // not a layout: unchanged
		{ "QWERTY", 0 },   // consumed, plays nothing
		{ "QWERTY Single", 60 },
	};
	// The rows build on each other: "Colemak" expects 72 because "AZERTY" before it set that
	// layout. Reordering them changes what is expected.
	for (Case const& c : cases) {
		if (*c.layout) {
			UIConfiguration::instance ().set_vkeybd_layout (c.layout);
		}
		ASSERT_TRUE (xdo ({ "key", "a" }));
		settle ();
		if (c.note) {
			EXPECT_EQ (next (2), (std::vector<Bytes> { { 0x90, c.note, 100 }, { 0x80, c.note, 0 } }))
				<< c.layout;
		} else {
			EXPECT_TRUE (next (0).empty ()) << c.layout;
		}
	}
}

TEST_F (VirtualKeyboardTest, TheWheelSetsAnyVelocityAndTheArrowsTheOctave)
{
	Shown s;
	s.w.present ();
	int x, y;
	ASSERT_TRUE (centre_of (s.w.velocity_chooser (), x, y));
	ASSERT_TRUE (move_pointer (x, y));
	/* down raises, up lowers, one at a time: 100 is an item, 102 not */
	ASSERT_TRUE (xdo ({ "click", "--repeat", "3", "5" }));
	ASSERT_TRUE (xdo ({ "click", "4" }));
	settle ();
	// From 100, three steps down make 103 and one up makes 102.
	EXPECT_EQ (s.w.velocity_chooser ().get_text (), "102");
	choose (s.w.velocity_chooser (), "127");
	ASSERT_TRUE (xdo ({ "click", "5" }));
	settle ();
	EXPECT_EQ (s.w.velocity_chooser ().get_text (), "127") << "not above 127";
	choose (s.w.velocity_chooser (), "8");
	// Nine steps from 8 would end at -1, so the lower limit is really reached.
	ASSERT_TRUE (xdo ({ "click", "--repeat", "9", "4" }));
	settle ();
	EXPECT_EQ (s.w.velocity_chooser ().get_text (), "1") << "not below 1";
	// One step from 1 makes 2, the velocity the notes below carry.
	ASSERT_TRUE (xdo ({ "click", "5" }));
	settle ();

	ASSERT_TRUE (centre_of (s.w.keyboard (), x, y));
	ASSERT_TRUE (move_pointer (x, y));
	settle ();
	ASSERT_TRUE (xdo ({ "key", "a" }));
	settle ();
	EXPECT_EQ (next (2), (std::vector<Bytes> { { 0x90, 60, 2 }, { 0x80, 60, 0 } }))
		<< "every key plays the velocity";

	/* the arrows move the octave, within -1 to 7 */
	ASSERT_TRUE (xdo ({ "key", "Right" }));
	settle ();
	EXPECT_EQ (s.w.octave_chooser ().get_text (), "5");
	// The chooser's text and the keyboard's own octave are separate, so both are checked.
	EXPECT_EQ (s.w.keyboard ().octave (), 5);
	ASSERT_TRUE (xdo ({ "key", "a" }));
	settle ();
	// One octave up from 4: the same key now plays 60 + 12 = 72.
	EXPECT_EQ (next (2), (std::vector<Bytes> { { 0x90, 72, 2 }, { 0x80, 72, 0 } }));
	choose (s.w.octave_chooser (), "7");
	ASSERT_TRUE (xdo ({ "key", "Right" }));
	settle ();
	EXPECT_EQ (s.w.octave_chooser ().get_text (), "7");
	choose (s.w.octave_chooser (), "-1");
	ASSERT_TRUE (xdo ({ "key", "Left" }));
	settle ();
	EXPECT_EQ (s.w.octave_chooser ().get_text (), "-1");
	EXPECT_EQ (s.w.keyboard ().octave (), -1);
}

TEST_F (VirtualKeyboardTest, AFreshWindowsStateTheTransposeEdgesAndThePanicWithoutASession)
{
	{
		// This window gets no session and is not shown, so its state is made of the defaults
		// alone. The block destroys it before the next window is made.
		VirtualKeyboardWindow fresh;
		// The caller owns the node, so it is held in a unique_ptr.
		std::unique_ptr<XMLNode> node (fresh.get_state ());
		EXPECT_EQ (node->name (), "VirtualKeyboard");
		EXPECT_TRUE (node->children ().empty ());
		std::vector<std::pair<std::string, std::string>> props;
		for (XMLProperty const* p : node->properties ()) {
			props.emplace_back (p->name (), p->value ());
		}
		const std::vector<std::pair<std::string, std::string>> want = {
			{ "Channel", "1" }, { "Transpose", "0" }, { "KeyVelocity", "100" },
			{ "Octave", "4" },  { "Range", "7" },     { "CC-0", "7" },
			{ "CC-1", "8" },    { "CC-2", "91" },     { "CC-3", "93" },
		};
		// The properties are compared as a list, so their order counts as well as their values.
		EXPECT_EQ (props, want);

		/* the octave, range and velocity choosers are sized to their widest text */
		struct Sized {
			SorrelWidgets::SorrelDropdown& chooser;
			char const* text;
		} const sized[] = { { fresh.octave_chooser (), "88" },
				    { fresh.range_chooser (), "88" },
				    { fresh.velocity_chooser (), "888" } };
		for (Sized const& z : sized) {
			int tw, th, w, h;
			z.chooser.create_pango_layout (z.text)->get_pixel_size (tw, th);
			z.chooser.get_size_request (w, h);
			// The request is the text's size plus 19 across and 2 down, whatever the font: a text
			// 20 pixels wide asks for 39.
			EXPECT_EQ (w, tw + 19) << z.text;
			EXPECT_EQ (h, th + 2) << z.text;
		}
	}

	Shown s;
	struct Case {
		const char* transpose;
		int note;
		int sent; // -1: nothing
	} const cases[] = {
		{ "-12", 5, -1 },   { "-12", 12, 0 },  { "-12", 139, 127 }, // the piano's note, not the sent one
		{ "12", 115, 127 }, { "12", 116, -1 }, { "0", 0, 0 },
	};
	// The limits apply to the sum: 5 - 12 = -7 and 116 + 12 = 128 are dropped, 12 - 12 = 0 and 115
	// + 12 = 127 are still sent. Even 139, itself above the MIDI range, passes because 127 comes
	// out.
	for (Case const& c : cases) {
		choose (s.w.transpose_chooser (), c.transpose);
		s.w.keyboard ().NoteOn (c.note, 90);
		s.w.keyboard ().NoteOff (c.note);
		const std::vector<Bytes> want = c.sent < 0 ? std::vector<Bytes> ()
							   : std::vector<Bytes> { { 0x90, (uint8_t) c.sent, 90 },
										  { 0x80, (uint8_t) c.sent, 0 } };
		EXPECT_EQ (next (want.size ()), want) << c.transpose << " " << c.note;
	}

	/* without a session the panic still lets go of the keys, and sends nothing */
	s.w.set_session (nullptr);
	s.w.keyboard ().set_note_on (67);
	int x, y;
	ASSERT_TRUE (centre_of (s.w.panic_button (), x, y));
	ASSERT_TRUE (move_pointer (x, y));
	ASSERT_TRUE (xdo ({ "click", "1" }));
	settle ();
	// No message can show the release here, so the keyboard itself is asked.
	EXPECT_FALSE (s.w.keyboard ().pressed (67));
	EXPECT_TRUE (next (0).empty ());
}

/* above three octaves the keys a grand piano lacks are shaded */
TEST_F (VirtualKeyboardTest, TheRangeSwitchesTheGrandPianoShading)
{
	Shown s;
	choose (s.w.octave_chooser (), "-1");
	APianoKeyboard& k = s.w.keyboard ();
	auto colour_of = [&k] (Glib::RefPtr<Gdk::Pixbuf> const& p, int note) {
		const Gdk::Rectangle r = k.key_rect (note);
		// The sample is taken at seven eighths of the key's height, below the black keys.
		return pixel_at (p, r.get_x () + r.get_width () / 2, r.get_y () + r.get_height () * 7 / 8);
	};
	pointer_to_corner ();
	choose (s.w.range_chooser (), "4");
	Glib::RefPtr<Gdk::Pixbuf> four = grab_pixels (k);
	choose (s.w.range_chooser (), "3");
	Glib::RefPtr<Gdk::Pixbuf> three = grab_pixels (k);
	// A grand piano begins at A0, note 21: 12 lies below it and 24 above.
	EXPECT_NE (colour_of (four, 12), colour_of (three, 12)) << "C0 shaded with four octaves only";
	EXPECT_EQ (colour_of (four, 24), colour_of (three, 24)) << "C1 is a grand piano's";
	// Without shading the two keys look alike, which shows that the difference above comes from
	// the shading and not from the key.
	EXPECT_EQ (colour_of (three, 12), colour_of (three, 24));
	choose (s.w.octave_chooser (), "4");
	choose (s.w.range_chooser (), "7");
}

TEST (VKBDControlTest, ItClampsAndAnnouncesOnlyChanges)
{
	VKBDControl c ("CC", 127, 127);
	EXPECT_EQ (c.get_value (), 127);
	EXPECT_EQ (c.normal (), 127);
	std::vector<int> told;
	int changed = 0;
	// Declared after the control and the variables the handlers write to, so the connections are
	// destroyed first.
	Kiln::ScopedConnectionList l;
	c.ValueChanged.connect_same_thread (l, [&told] (int v) { told.push_back (v); });
	c.Changed.connect_same_thread (l,
				       [&changed] (bool, Kiln::Controllable::GroupControlDisposition) { ++changed; });
	struct Case {
		double set;
		double stored;
		std::vector<int> told;
	} const cases[] = {
		{ 127, 127, {} },       // equal: nothing
		{ NAN, 127, {} },       // not a number: nothing
		{ 63.6, 63.6, { 63 } }, // told truncated
		{ -5, 0, { 0 } },       { 300, 127, { 127 } },
		{ 300, 127, { 127 } }, // above the top again: stored as it is and told again
	};
	// Each row starts from the value the row before left: 300 is first set at 0, then at 127.
	for (Case const& k : cases) {
		told.clear ();
		changed = 0;
		c.set_value (k.set, Kiln::Controllable::NoGroup);
		EXPECT_EQ (c.get_value (), k.stored) << k.set;
		EXPECT_EQ (told, k.told) << k.set;
		// Both signals are given equally often, so a listener to either one misses no change.
		EXPECT_EQ (changed, (int) k.told.size ()) << k.set;
	}
	c.set_value (63.6, Kiln::Controllable::NoGroup);
	// The text is rounded, unlike the value told to the listeners, which was 63 for the same 63.6.
	EXPECT_EQ (c.get_user_string (), "64");
}

TEST_F (VirtualKeyboardTest, TheRoutingGridListsThePort)
{
	PortGroupList l;
	l.gather (ui->session (), SORREL::DataType::MIDI, false);
	const std::string port = ui->session ()->ports ().vkbd_output_port ()->full_name ();
	// Without this flag a missing bundle would let the test pass, as the checks in the loop would
	// not run.
	bool found = false;
	for (boost::shared_ptr<PortGroup> const& g : l) {
		for (PortGroup::BundleRecord const* br : g->bundles ()) {
			if (br->bundle->name () == "Virtual MIDI") {
				found = true;
				EXPECT_EQ (g->name, "MartenZeta Misc");
				EXPECT_EQ (br->bundle->channel_name (0), "Virtual Keyboard");
				EXPECT_EQ (br->bundle->channel_ports (0), std::vector<std::string> { port });
				EXPECT_FALSE (br->bundle->ports_are_inputs ());
			}
		}
	}
	EXPECT_TRUE (found);
}

// This test saves its choices in the shared session, so windows opened after it start on channel
// 9, transposed by -3, in octave 2. Tests that expect the defaults belong above it.
TEST_F (VirtualKeyboardTest, TheWindowsChoicesAndThePortsConnectionsSurviveARestart)
{
	// The action brings up the program's own window, whose choices are saved with the session. It
	// is looked up among the toplevels, as the action doesn't return it.
	ActionManager::get_toggle_action ("Window", "toggle-virtual-keyboard", false)->set_active (true);
	run_pending ();
	VirtualKeyboardWindow* w = nullptr;
	for (Gtk::Window* t : Gtk::Window::list_toplevels ()) {
		if (VirtualKeyboardWindow* v = dynamic_cast<VirtualKeyboardWindow*> (t)) {
			w = v;
		}
	}
	ASSERT_TRUE (w);
	choose (w->channel_chooser (), "9");
	choose (w->transpose_chooser (), "-3");
	choose (w->octave_chooser (), "2");
	choose (w->range_chooser (), "5");
	choose (w->knob_cc_chooser (3), "33");
	// The knob must keep a controller that its menu doesn't offer; after the restart its chooser
	// shows "1".
	w->update_cc (0, 1); // no item of the chooser
	ASSERT_EQ (0, ui->save_state_canfail ());

	// The reload replaces the session and its ports, while the parser lives on in received. So it
	// is taken from the old port before and given to the new one after.
	keys ()->midi_input ()->set_trace (nullptr);
	ASSERT_NO_FATAL_FAILURE (reload_session ());
	// The test doesn't connect the ports again: the connection has to come from the saved session.
	EXPECT_TRUE (ui->session ()->ports ().vkbd_output_port ()->connected_to (keys ()->midi_input ()->full_name ()));
	keys ()->midi_input ()->set_trace (&received->parser);

	Shown s;
	EXPECT_EQ (s.w.channel_chooser ().get_text (), "9");
	EXPECT_EQ (s.w.transpose_chooser ().get_text (), "-3");
	EXPECT_EQ (s.w.octave_chooser ().get_text (), "2");
	EXPECT_EQ (s.w.range_chooser ().get_text (), "5");
	EXPECT_EQ (s.w.velocity_chooser ().get_text (), "100");
	EXPECT_EQ (s.w.knob_cc_chooser (3).get_text (), "33");
	EXPECT_EQ (s.w.knob_cc_chooser (0).get_text (), "1");
	EXPECT_EQ (s.w.keyboard ().octave (), 2);
	s.w.knob_control (0)->set_value (10, Kiln::Controllable::NoGroup);
	s.w.keyboard ().NoteOn (60, 100);
	// All three restored choices show: channel 9 gives 0xb8 and 0x98, knob 0 sends controller 1,
	// and the note is 60 - 3 = 57.
	EXPECT_EQ (next (2), (std::vector<Bytes> { { 0xb8, 1, 10 }, { 0x98, 57, 100 } }));

	/* a node of another name, or a channel out of range, changes nothing */
	XMLNode other ("Keyboard");
	other.set_property ("Channel", "4");
	s.w.set_state (other);
	XMLNode bad ("VirtualKeyboard");
	bad.set_property ("Channel", "17");
	s.w.update_cc (1, 121);
	// Channels run from 1 to 16, so 17 is refused and 9 stays. Knob 1 likewise keeps its 8, since
	// 121 was refused just before.
	s.w.set_state (bad);
	EXPECT_EQ (s.w.channel_chooser ().get_text (), "9");
	EXPECT_EQ (s.w.knob_cc_chooser (1).get_text (), "8");
}

} // namespace
