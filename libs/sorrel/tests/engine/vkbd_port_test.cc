/* The session's virtual keyboard port: what another thread writes reaches
 * the port's buffer, and a track input connected to it, in the next cycle,
 * in order, once; its connections stay with the session. */
#include <notewire/parser.h>

#include <thread>

#include <kiln/xml++.h>

#include "sorrel/async_midi_port.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/midi_track.h"
#include "sorrel/port_manager.h"
#include "sorrel/session_ports.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"

#include "seen_midi.h"
#include "session_fixture.h"

using namespace SORREL;

namespace {

using SorrelTest::Bytes;
typedef SorrelTest::SeenMidi Seen;

/* message i as a note on whose note and velocity count it */
Bytes
numbered (int i)
{
	return { (uint8_t) (0x90 | (i / 16384) % 16), (uint8_t) ((i / 128) % 128), (uint8_t) (i % 128) };
}

class VkbdPortTest : public SorrelTest::SessionTest
{
protected:
	void SetUp () override
	{
		SessionTest::SetUp ();
		session = make_session ("Keys");
		track = session->routes ().new_midi_track (1, "Keys").front ();
	}

	void TearDown () override
	{
		out_seen.reset ();
		in_seen.reset ();
		track.reset ();
		session.reset ();
		SessionTest::TearDown ();
	}

	/* traces both ends: the port's own buffer and the track's input */
	void watch (MidiPort& port)
	{
		out_seen.reset (new Seen);
		in_seen.reset (new Seen);
		port.set_trace (&out_seen->parser);
		track->midi_input ()->set_trace (&in_seen->parser);
	}
	void unwatch (MidiPort& port)
	{
		port.set_trace (nullptr);
		track->midi_input ()->set_trace (nullptr);
	}

	std::unique_ptr<Session> session;
	boost::shared_ptr<MidiTrack> track;
	std::unique_ptr<Seen> out_seen, in_seen;
};

TEST_F (VkbdPortTest, WrittenEventsArriveInTheNextCycleInOrderOnce)
{
	boost::shared_ptr<AsyncMidiPort> vk = session->ports ().vkbd_output_port ();
	ASSERT_TRUE (vk);
	EXPECT_EQ (vk, session->ports ().vkbd_output_port ()) << "one port per session";
	EXPECT_EQ (vk->name (), "virtual-keyboard");
	EXPECT_TRUE (vk->sends_output ());
	ASSERT_TRUE (vk->port_handle ());
	ASSERT_EQ (vk->connect (track->midi_input ()->full_name ()), 0);
	ASSERT_EQ (engine->stop (), 0); // the test runs the cycles
	watch (*vk);

	engine->process_callback (block);
	EXPECT_TRUE (out_seen->take ().empty ());

	const std::vector<Bytes> sent = { { 0x90, 60, 100 }, { 0xe0, 0x00, 0x60 }, { 0xb3, 7, 64 }, { 0x80, 60, 0 } };
	for (Bytes const& m : sent) {
		EXPECT_EQ (vk->write (m.data (), m.size (), 0), 3);
	}
	EXPECT_TRUE (out_seen->take ().empty ()) << "nothing before a cycle ran";
	engine->process_callback (block);
	EXPECT_EQ (out_seen->take (), sent);
	EXPECT_EQ (in_seen->take (), sent) << "the track's input has them in the same cycle";
	engine->process_callback (block);
	EXPECT_TRUE (out_seen->take ().empty ()) << "not again";
	EXPECT_TRUE (in_seen->take ().empty ());

	/* what is no message of one to three bytes is refused */
	struct Bad {
		const char* what;
		Bytes bytes;
	} const bad[] = {
		{ "empty", {} },
		{ "a data byte first", { 0x40, 1, 2 } },
		{ "four bytes", { 0xf0, 1, 2, 0xf7 } },
	};
	for (Bad const& b : bad) {
		EXPECT_EQ (vk->write (b.bytes.data (), b.bytes.size (), 0), 0) << b.what;
	}
	engine->process_callback (block);
	EXPECT_TRUE (out_seen->take ().empty ());
	unwatch (*vk);
	engine->start ();
}

TEST_F (VkbdPortTest, WhatOneCycleCannotTakeWaitsForTheNext)
{
	/* more than the back end's buffer holds in one cycle; the test feeds
	 * this port as the session feeds its own */
	boost::shared_ptr<AsyncMidiPort> p = make_port<AsyncMidiPort> ("burst", 4000);
	ASSERT_EQ (p->connect (track->midi_input ()->full_name ()), 0);
	ASSERT_EQ (engine->stop (), 0);
	watch (*p);
	const int n = 3000;
	for (int i = 0; i < n; ++i) {
		ASSERT_EQ (p->write (numbered (i).data (), 3, 0), 3) << i;
	}
	std::vector<Bytes> all;
	int cycles = 0;
	while (all.size () < (size_t) n && cycles < 10) {
		p->cycle_start (block);
		engine->process_callback (block);
		++cycles;
		std::vector<Bytes> got = out_seen->take ();
		EXPECT_FALSE (got.empty ()) << "cycle " << cycles;
		all.insert (all.end (), got.begin (), got.end ());
	}
	EXPECT_GT (cycles, 1);
	ASSERT_EQ (all.size (), (size_t) n);
	for (int i = 0; i < n; ++i) {
		ASSERT_EQ (all[i], numbered (i)) << i;
	}
	p->cycle_start (block);
	engine->process_callback (block);
	EXPECT_TRUE (out_seen->take ().empty ());

	/* a full queue refuses, and takes again once a cycle emptied it */
	boost::shared_ptr<AsyncMidiPort> small = make_port<AsyncMidiPort> ("small", 4);
	int taken = 0;
	while (taken < 100 && small->write (numbered (taken).data (), 3, 0) == 3) {
		++taken;
	}
	EXPECT_GE (taken, 4);
	EXPECT_LT (taken, 100);
	EXPECT_EQ (small->write (numbered (0).data (), 3, 0), 0) << "still full";
	small->cycle_start (block);
	EXPECT_EQ (small->write (numbered (0).data (), 3, 0), 3);
	unwatch (*p);
	engine->start ();
}

TEST_F (VkbdPortTest, AWriterBesideTheRunningEngineLosesAndRepeatsNothing)
{
	boost::shared_ptr<AsyncMidiPort> vk = session->ports ().vkbd_output_port ();
	ASSERT_EQ (vk->connect (track->midi_input ()->full_name ()), 0);
	watch (*vk);
	const int n = 5000;
	std::thread writer ([&vk] () {
		for (int i = 0; i < n; ++i) {
			/* a full queue empties in the engine's next cycle */
			while (vk->write (numbered (i).data (), 3, 0) == 0) {
				std::this_thread::yield ();
			}
		}
	});
	writer.join ();
	ASSERT_TRUE (SorrelTest::eventually ([this] () { return in_seen->size () >= (size_t) n; }));
	/* some cycles more: nothing comes twice */
	const uint64_t c = engine->processed_cycles () + 4;
	ASSERT_TRUE (SorrelTest::eventually ([&] () { return engine->processed_cycles () > c; }));
	unwatch (*vk);
	std::vector<Bytes> got = in_seen->take ();
	ASSERT_EQ (got.size (), (size_t) n);
	for (int i = 0; i < n; ++i) {
		ASSERT_EQ (got[i], numbered (i)) << i;
	}
	EXPECT_EQ (out_seen->size (), (size_t) n);
}

TEST_F (VkbdPortTest, ItsConnectionsAreSavedWithTheSession)
{
	/* a session that never had the port saves none */
	ASSERT_EQ (session->state ().save_state (""), 0);
	EXPECT_EQ (SorrelTest::read_file (folder ("Keys") + "/Keys" + statefile_suffix).find ("<VirtualKeyboard"),
		   std::string::npos);

	const std::string in = track->midi_input ()->full_name ();
	ASSERT_EQ (session->ports ().vkbd_output_port ()->connect (in), 0);
	ASSERT_EQ (session->state ().save_state (""), 0);
	track.reset ();
	session.reset ();

	session = load_session ("Keys");
	track = boost::dynamic_pointer_cast<MidiTrack> (session->routes ().route_by_name ("Keys"));
	ASSERT_TRUE (track);
	boost::shared_ptr<AsyncMidiPort> vk = session->ports ().vkbd_output_port ();
	EXPECT_TRUE (vk->connected_to (in));
	EXPECT_TRUE (engine->connected_to (vk->full_name (), in));

	/* taken apart, it stays apart */
	ASSERT_EQ (vk->disconnect (in), 0);
	ASSERT_EQ (session->state ().save_state (""), 0);
	track.reset ();
	session.reset ();
	session = load_session ("Keys");
	EXPECT_FALSE (session->ports ().vkbd_output_port ()->connected ());
}

} // namespace
