/* A MIDI port lends what it carries each cycle to a parser: the bytes of
 * its events come out as whole messages stamped with the engine's sample
 * count; the port manager hands out its MIDI ports by list and name. */

#include <notewire/parser.h>

#include "sorrel/midi_port.h"
#include "sorrel/midi_track.h"
#include "sorrel/port_manager.h"
#include "sorrel/send.h"
#include "sorrel/session_routes.h"

#include "session_fixture.h"

using namespace SORREL;

namespace {

typedef std::vector<uint8_t> Bytes;

struct Message {
	Bytes bytes;
	int64_t time;
	bool operator== (Message const& o) const { return bytes == o.bytes && time == o.time; }
};

std::ostream&
operator<< (std::ostream& os, Message const& m)
{
	os << "@" << m.time << " [";
	for (uint8_t b : m.bytes) {
		os << " " << std::hex << (int) b << std::dec;
	}
	return os << " ]";
}

class MidiTraceTest : public SorrelTest::SessionTest
{
protected:
	void SetUp () override
	{
		SessionTest::SetUp ();
		session = make_session ("Trace");
		track = session->routes ().new_midi_track (1, "Keys").front ();
		feeder = make_port<MidiPort> ("feeder", true);
		ASSERT_TRUE (feeder->port_handle ());
		ASSERT_EQ (feeder->connect (track->midi_input ()->full_name ()), 0);
		parser.any.connect_same_thread (link, [this] (MIDI::Parser&, uint8_t* m, size_t n, int64_t t) {
			got.push_back (Message { Bytes (m, m + n), t });
		});
	}

	void TearDown () override
	{
		feeder.reset ();
		track.reset ();
		session.reset ();
		SessionTest::TearDown ();
	}

	/* one cycle run by the test, the feeder sending these events */
	void cycle (std::vector<std::pair<pframes_t, Bytes>> const& events)
	{
		PortEngine& pe = *engine->port_engine ();
		void* out = pe.get_buffer (feeder->port_handle (), block);
		pe.midi_clear (out);
		for (auto const& e : events) {
			ASSERT_EQ (pe.midi_event_put (out, e.first, e.second.data (), e.second.size ()), 0);
		}
		engine->process_callback (block);
	}

	std::unique_ptr<Session> session;
	boost::shared_ptr<MidiTrack> track;
	boost::shared_ptr<MidiPort> feeder;
	MIDI::Parser parser;
	Kiln::ScopedConnection link;
	std::vector<Message> got;
};

TEST_F (MidiTraceTest, PortEventsReachTheParserAsWholeMessagesWithTheirTimes)
{
	ASSERT_EQ (engine->stop (), 0); // the test runs the cycles
	MidiPort* in = track->midi_input ();
	in->set_trace (&parser);
	EXPECT_EQ (in->trace_parser (), &parser);

	cycle ({ { 10, { 0x90, 60, 100 } }, { 20, { 62, 90 } } }); // the second by running status
	ASSERT_EQ (got.size (), 2u);
	const int64_t t0 = got[0].time;
	EXPECT_EQ (got[1], (Message { { 0x90, 62, 90 }, t0 + 10 }));

	/* a system exclusive message over two events and cycles, a clock
	 * byte inside a note and a note split over events */
	cycle ({ { 0, { 0xf0, 0x7f, 0x01 } }, { 100, { 0x06, 0x02, 0xf7 } }, { 200, { 0x80, 0xf8 } } });
	cycle ({ { 5, { 60, 0 } } });
	const int64_t c1 = t0 - 10 + block, c2 = c1 + block;
	EXPECT_EQ (std::vector<Message> (got.begin () + 2, got.end ()),
		   (std::vector<Message> { { { 0xf0, 0x7f, 0x01, 0x06, 0x02, 0xf7 }, c1 },
					   { { 0xf8 }, c1 + 200 },
					   { { 0x80, 60, 0 }, c1 + 200 } }));

	/* an output traces what was written to it */
	got.clear ();
	in->set_trace (nullptr);
	feeder->set_trace (&parser);
	cycle ({ { 3, { 0xc0, 7 } } });
	EXPECT_EQ (got, (std::vector<Message> { { { 0xc0, 7 }, c2 + block + 3 } }));

	got.clear ();
	feeder->set_trace (nullptr);
	EXPECT_EQ (feeder->trace_parser (), nullptr);
	cycle ({ { 3, { 0xc0, 8 } } });
	EXPECT_TRUE (got.empty ()) << "no trace once taken back";
	engine->start ();
}

/* An external send given a MIDI output sends the track's MIDI of each
 * block out there, and keeps the port and its connection in its state. */
TEST_F (MidiTraceTest, AnExternalSendCarriesTheTracksMidiOutOfItsMidiPort)
{
	ASSERT_EQ (engine->stop (), 0); // the test runs the cycles
	boost::shared_ptr<Send> send = Send::create_external (*session, track, "midi send");
	ChanCount counts (DataType::AUDIO, 0);
	counts.set_midi (1);
	send->ensure_io (counts);
	ASSERT_EQ (send->output ()->n_ports (), counts);
	std::vector<Port*> const ports = send->output ()->ports ();
	ASSERT_EQ (ports.size (), 1u);
	MidiPort* out = dynamic_cast<MidiPort*> (ports.front ());
	ASSERT_TRUE (out);
	EXPECT_EQ (out->name (), "midi send/midi_out 1");
	ASSERT_EQ (track->add_processor (send), 0);
	out->set_trace (&parser);
	cycle ({ { 10, { 0x90, 60, 100 } }, { 30, { 0x80, 60, 0 } } });
	ASSERT_EQ (got.size (), 2u);
	EXPECT_EQ (got[0].bytes, (Bytes { 0x90, 60, 100 }));
	EXPECT_EQ (got[1].time - got[0].time, 20);
	got.clear ();
	send->set_active (false);
	cycle ({ { 10, { 0x90, 61, 100 } } });
	EXPECT_TRUE (got.empty ()) << "an inactive send sends nothing";
	out->set_trace (nullptr);

	/* the state: the MIDI port and where it goes */
	boost::shared_ptr<MidiPort> listener = make_port<MidiPort> ("listener", false);
	ASSERT_EQ (out->connect (listener->full_name ()), 0);
	XMLNode& state = send->get_state ();
	/* its ports go with it, so the one made from its state can take their names */
	ASSERT_EQ (track->remove_processor (send), 0);
	boost::shared_ptr<Send> again = Send::create_external (*session, track, "midi send 2");
	EXPECT_EQ (again->set_state (state, Kiln::Stateful::current_state_version), 0);
	delete &state;
	EXPECT_EQ (again->output ()->n_ports ().n_midi (), 1u);
	EXPECT_TRUE (again->output ()->connected_to (listener->full_name ()));
	engine->start ();
}

TEST_F (MidiTraceTest, ATraceTakenBackWhileTheEngineRunsIsNotUsedAfterwards)
{
	/* nothing clears the feeder's output, so every cycle of the dummy
	 * back end's own thread carries this note again */
	ASSERT_EQ (engine->stop (), 0);
	cycle ({ { 0, { 0x90, 60, 100 } } });
	ASSERT_EQ (engine->start (), 0);
	/* the parser goes right after the trace is taken back (the thread
	 * checker watches this) */
	for (int round = 0; round < 20; ++round) {
		std::unique_ptr<MIDI::Parser> p (new MIDI::Parser);
		std::atomic<int> seen { 0 };
		Kiln::ScopedConnection c;
		p->any.connect_same_thread (c, [&] (MIDI::Parser&, uint8_t*, size_t, int64_t) { ++seen; });
		track->midi_input ()->set_trace (p.get ());
		feeder->set_trace (p.get ());
		while (seen.load () < 4) {
			std::this_thread::yield ();
		}
		track->midi_input ()->set_trace (nullptr);
		feeder->set_trace (nullptr);
		c.disconnect ();
		p.reset ();
	}
}

TEST_F (MidiTraceTest, ThePortManagerListsItsMidiPortsAndFindsThemByName)
{
	std::list<boost::shared_ptr<Port>> ports;
	engine->get_ports (DataType::MIDI, ports);
	std::set<std::string> names;
	for (auto const& p : ports) {
		EXPECT_EQ (p->type (), DataType (DataType::MIDI));
		names.insert (p->name ());
	}
	/* the session's own timecode, clock and machine control ports among them */
	EXPECT_EQ (names, (std::set<std::string> { "feeder", "Keys/midi_in 1", "Keys/midi_out 1", "MMC out", "MTC out",
						   "MIDI clock out", "MMC in" }));

	boost::shared_ptr<Port> found = engine->get_port_by_name (track->midi_input ()->full_name ());
	EXPECT_EQ (found.get (), track->midi_input ());
	EXPECT_TRUE (boost::dynamic_pointer_cast<MidiPort> (found));
	EXPECT_FALSE (engine->get_port_by_name ("nothing such"));
	found.reset ();

	/* a port that goes leaves the list */
	feeder.reset ();
	ports.clear ();
	engine->get_ports (DataType::MIDI, ports);
	EXPECT_EQ (ports.size (), 6u);
}

} // namespace
