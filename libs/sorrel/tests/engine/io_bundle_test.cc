/* Connecting an IO to a bundle and asking whether two bundles are
 * connected, on the dummy back end's ports and the session's routes. */
#include <atomic>
#include <mutex>
#include <thread>

#include <glib.h>
#include <gtest/gtest.h>

#include "session_fixture.h"

#include "sorrel/audio_track.h"
#include "sorrel/bundle.h"
#include "sorrel/io.h"
#include "sorrel/midi_track.h"
#include "sorrel/port.h"
#include "sorrel/route.h"
#include "sorrel/session_bundles.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"

#include <kiln/tsan_lock.h>

using namespace SORREL;
using namespace SorrelTest;

namespace {

// Fixture shared by the tests below: each starts from a fresh session with one track and two
// routes, the track unconnected on both sides. Two handlers write down what the engine says about
// single connections (told) and what the track's output says about itself (changes), so a test can
// check the effect of a call and its notices together. Tests that call more than once clear these
// lists before the step they want to count.
class IOBundleTest : public SessionTest
{
protected:
	void SetUp () override
	{
		SessionTest::SetUp ();
		s = make_session ("io");
		// Two inputs and two outputs, so the track fits the stereo route and the master channel by
		// channel. The mono route has one input channel but two outputs, which makes its input the
		// one that does not fit.
		track = s->routes ().new_audio_track (2, 2, nullptr, 1, "Gtr").front ();
		mono = s->routes ().new_audio_route (1, 2, nullptr, 1, "Mono").front ();
		stereo = s->routes ().new_audio_route (2, 2, nullptr, 1, "Verb").front ();
		// Done before the handlers below are attached, so breaking whatever the new track came
		// connected to leaves no entry in changes, and the tests count links from zero.
		track->output ()->disconnect (nullptr);
		track->input ()->disconnect (nullptr);
		engine->PortConnectedOrDisconnected.connect_same_thread (
			conns, [this] (std::string a, std::string b, bool yn) {
				/* the notifier thread's notices of the back end's changes carry no names */
				if (!a.empty ()) {
					// The handler runs in whichever thread emits the signal, so the list is filled
					// under a lock.
					std::lock_guard<std::mutex> lm (told_lock);
					// An entry reads "+from to" or "-from to"; the sign comes first because the
					// disconnect test checks just that character.
					told.push_back ((yn ? "+" : "-") + a + " " + b);
				}
			});
		// Keeps the source pointer as it was passed to the call, so a test can tell its own change
		// by the address it handed in.
		track->output ()->changed.connect_same_thread (
			conns, [this] (IOChange c, void* src) { changes.push_back (std::make_pair (c.type, src)); });
	}

	/* "a>b" for every connection of the track's output ports, in order */
	std::vector<std::string> output_links () const
	{
		// Reads the engine's record of each port and then asks, link by link, whether the
		// connection exists. A link that is recorded but not made fails the test and is still
		// listed. The left side is the port's short name, the right side the other end's full
		// name, as in "Gtr/audio_out 1>" followed by the back end's name, a colon and
		// "Master/audio_in 1".
		std::vector<std::string> v;
		for (Port* p : track->output ()->ports ()) {
			std::vector<std::string> c;
			engine->get_connections (p->full_name (), c);
			for (auto const& o : c) {
				EXPECT_TRUE (engine->connected_to (p->full_name (), o))
					<< "recorded but not made: " << o;
				v.push_back (p->name () + ">" + o);
			}
		}
		return v;
	}

	// A test that saves and loads replaces s; track, mono and stereo then still refer to routes of
	// the session before, so such a test looks its routes up again by name.
	std::unique_ptr<Session> s;
	boost::shared_ptr<AudioTrack> track;
	boost::shared_ptr<Route> mono, stereo;
	Kiln::ScopedConnectionList conns;
	std::mutex told_lock;
	std::vector<std::string> told;
	std::vector<std::pair<IOChange::Type, void*>> changes;
};

TEST_F (IOBundleTest, AnOutputConnectsToABundleChannelByChannel)
{
	// Its value is not used: the address alone serves as a mark that must come back in the change
	// notice.
	int src;
	std::string const m = engine->port_engine ()->my_name () + ":";
	boost::shared_ptr<Bundle> master = s->routes ().master_out ()->input ()->bundle ();
	// After the bundle come exclusive, then partial, then the source. Exclusive drops the other
	// connections of the ports; partial accepts a bundle that covers some of them.
	ASSERT_EQ (0, track->output ()->connect_ports_to_bundle (master, true, false, &src));
	EXPECT_EQ ((std::vector<std::string> { "Gtr/audio_out 1>" + m + "Master/audio_in 1",
					       "Gtr/audio_out 2>" + m + "Master/audio_in 2" }),
		   output_links ());
	ASSERT_EQ (1u, changes.size ());
	EXPECT_EQ (IOChange::ConnectionsChanged, changes[0].first);
	EXPECT_EQ (&src, changes[0].second);
	// One engine notice for each of the two port pairs, against a single change notice for the
	// whole call.
	EXPECT_EQ (2u, told.size ());

	/* not exclusive: added to what is there */
	ASSERT_EQ (0, track->output ()->connect_ports_to_bundle (stereo->input ()->bundle (), false, false, &src));
	// Two links to the master kept and two to Verb added: 2 + 2 = 4.
	EXPECT_EQ (4u, output_links ().size ());
	/* exclusive: only the new one stays */
	ASSERT_EQ (0, track->output ()->connect_ports_to_bundle (master, true, false, &src));
	// The master links were there already, so the count falls from 4 to 2 by losing the two to
	// Verb.
	EXPECT_EQ (2u, output_links ().size ());
	EXPECT_FALSE (engine->connected_to (track->output ()->audio (0)->full_name (), m + "Verb/audio_in 1"));
}

/* The engine finds its ports by full and short name, by the names they
 * have now: a renamed route's ports under the new name only. */
TEST_F (IOBundleTest, PortsAreFoundByTheirNamesAsTheyAreNow)
{
	// The port object stays the same through the renaming below, so p remains usable while the
	// strings copied here keep the old names for comparison.
	Port* p = track->input ()->ports ().front ();
	std::string const full = p->full_name (), short_name = p->name ();
	EXPECT_EQ (engine->find_port (full), p);
	EXPECT_EQ (engine->find_port (short_name), p);
	EXPECT_EQ (engine->get_port_by_name (full).get (), p);
	EXPECT_EQ (engine->find_port (engine->port_engine ()->my_name () + ":no such port"), nullptr);

	ASSERT_TRUE (track->set_name ("Bass"));
	EXPECT_NE (p->full_name (), full);
	EXPECT_EQ (engine->find_port (p->full_name ()), p);
	EXPECT_EQ (engine->find_port (p->name ()), p);
	EXPECT_EQ (engine->find_port (full), nullptr) << "the old name is free";
	EXPECT_EQ (engine->find_port (short_name), nullptr);
	/* and taken again by the next route that gets it */
	auto again = s->routes ().new_audio_track (2, 2, nullptr, 1, "Gtr").front ();
	// The new track takes the name "Gtr", so its first input gets exactly the full name the
	// renamed port gave up. The lookup must lead to the new port, not to p.
	EXPECT_EQ (engine->find_port (full), again->input ()->ports ().front ());

	/* a port gone is not found */
	std::string const gone = again->input ()->ports ().front ()->full_name ();
	s->routes ().remove_route (again);
	again.reset ();
	EXPECT_EQ (engine->find_port (gone), nullptr);
}

/* The notifier's looks at the back end tell of connections changed
 * elsewhere when they see a change, not at every look. */
TEST_F (IOBundleTest, LooksAtTheBackEndTellOnlyOfWhatChanged)
{
	// With the engine stopped, the looks at the back end are the ones this test makes itself, so
	// each notice can be put down to a particular call.
	ASSERT_EQ (engine->stop (), 0);
	int told_blank = 0;
	Kiln::ScopedConnection c;
	// Counts notices with both names empty, the form that reports a change seen in the back end.
	// Notices that carry names add 0.
	engine->PortConnectedOrDisconnected.connect_same_thread (
		c, [&] (std::string a, std::string b, bool) { told_blank += a.empty () && b.empty (); });
	// Takes up what was still pending from the set-up; the count is zeroed after it so that the
	// two looks that follow start from a settled state.
	engine->refresh_ports ();
	told_blank = 0;
	engine->refresh_ports ();
	engine->refresh_ports ();
	EXPECT_EQ (told_blank, 0) << "nothing changed";

	/* made outside the engine's calls, as another program would */
	PortEngine* pe = engine->port_engine ();
	std::string const out = track->output ()->audio (0)->full_name ();
	std::string const in = stereo->input ()->audio (0)->full_name ();
	// Goes straight to the back end, so the engine learns of the link at its next look. The count
	// goes to 1 there and stays at 1 on the look after it; undoing the link in the same way brings
	// it to 2.
	ASSERT_EQ (pe->connect (out, in), 0);
	engine->refresh_ports ();
	EXPECT_EQ (told_blank, 1);
	EXPECT_TRUE (engine->connected_to (out, in));
	engine->refresh_ports ();
	EXPECT_EQ (told_blank, 1);
	ASSERT_EQ (pe->disconnect (out, in), 0);
	engine->refresh_ports ();
	EXPECT_EQ (told_blank, 2);
	engine->start ();
}

/* A look after a change sees what changed without walking every port, and
 * still takes up what waits: a connection to a port not there yet, one
 * whose other end went and came back, one undone outside that is taken as
 * undone only a while later, with no notice in between. */
TEST_F (IOBundleTest, LooksTakeUpWhatWaitsAsWellAsWhatChanged)
{
	// Stopped so that each refresh_ports below is one known step; a look from another thread could
	// make a connection before the test checks that it is still waiting.
	ASSERT_EQ (engine->stop (), 0);
	PortEngine* pe = engine->port_engine ();
	Port* p = track->output ()->audio (0).get ();
	std::string const ext = pe->my_name () + ":ext in";
	// Asks the back end whether the link exists, whereas p->connected_to asks the port's own
	// record. The test depends on the two differing: while the other end is away the record says
	// yes and the back end has no link.
	auto made = [&] { return pe->connected_to (p->port_handle (), ext); };
	/* recorded, to be made when the port comes */
	ASSERT_EQ (0, p->connect (ext));
	engine->refresh_ports ();
	EXPECT_FALSE (made ());
	// Registered directly with the back end to play another program's port, so the test holds the
	// handle and has to unregister it itself. It is an input because p is an output.
	PortEngine::PortHandle h = pe->register_port ("ext in", DataType::AUDIO, IsInput);
	ASSERT_TRUE (h);
	engine->refresh_ports ();
	EXPECT_TRUE (made ()) << "made when the other end came";
	pe->unregister_port (h);
	engine->refresh_ports ();
	EXPECT_TRUE (p->connected_to (ext)) << "kept while the other end is away";
	h = pe->register_port ("ext in", DataType::AUDIO, IsInput);
	ASSERT_TRUE (h);
	engine->refresh_ports ();
	EXPECT_TRUE (made ()) << "made again when it came back";
	engine->refresh_ports ();

	/* undone outside: nothing names the port again, the looks go on */
	ASSERT_EQ (0, pe->disconnect (p->full_name (), ext));
	// A limit on the wait, in microseconds: 20 seconds from now. Each round sleeps 10 ms, so if
	// the record is not dropped the loop ends and the expectation after it fails, rather than the
	// test hanging.
	const int64_t give_up = g_get_monotonic_time () + 20 * G_USEC_PER_SEC;
	while (p->connected_to (ext) && g_get_monotonic_time () < give_up) {
		engine->refresh_ports ();
		g_usleep (10000);
	}
	EXPECT_FALSE (p->connected_to (ext)) << "taken as undone";
	EXPECT_FALSE (made ()) << "and not made again";
	pe->unregister_port (h);
	engine->refresh_ports ();
	EXPECT_FALSE (p->connected_to (ext));
	engine->start ();
}

// A refused call must leave the connections as they were. Each case asks for an exclusive
// connection, so code that broke the old links before checking the fit would show up as a
// difference from the list taken beforehand.
TEST_F (IOBundleTest, ABundleThatDoesNotFitIsRefusedUnlessPartialIsAllowed)
{
	boost::shared_ptr<Bundle> master = s->routes ().master_out ()->input ()->bundle ();
	ASSERT_EQ (0, track->output ()->connect_ports_to_bundle (master, true, false, nullptr));
	std::vector<std::string> const before = output_links ();
	struct Case {
		char const* why;
		boost::shared_ptr<Bundle> bundle;
		bool partial;
	} const refused[] = {
		{ "one channel for two ports", mono->input ()->bundle (), false },
		{ "a bundle of outputs", stereo->output ()->bundle (), false },
		{ "a bundle of outputs, even partially", stereo->output ()->bundle (), true },
		{ "no bundle", boost::shared_ptr<Bundle> (), true },
	};
	for (Case const& c : refused) {
		// Partial excuses a missing channel, not a wrong direction or a missing bundle: those two
		// are refused even with partial set.
		EXPECT_EQ (-1, track->output ()->connect_ports_to_bundle (c.bundle, true, c.partial, nullptr)) << c.why;
		EXPECT_EQ (before, output_links ()) << c.why << ": nothing broken";
	}
	changes.clear ();
	/* partial: the first port goes to the one channel, the second to nothing */
	ASSERT_EQ (0, track->output ()->connect_ports_to_bundle (mono->input ()->bundle (), true, true, nullptr));
	std::string const m = engine->port_engine ()->my_name () + ":";
	// The call was exclusive, so the second port also loses its link to the master although it
	// gets nothing in return; one entry is left out of two.
	EXPECT_EQ ((std::vector<std::string> { "Gtr/audio_out 1>" + m + "Mono/audio_in 1" }), output_links ());
	EXPECT_EQ (1u, changes.size ());
}

// Two bundles count as connected when each channel meets the channel at the same place in the
// other. Both the type asked for and the exclusive flag change the answer, which the table goes
// through against one fixed set of links.
TEST_F (IOBundleTest, BundlesAreConnectedPerTypeAndExclusively)
{
	boost::shared_ptr<Bundle> out = track->output ()->bundle ();
	boost::shared_ptr<Bundle> master = s->routes ().master_out ()->input ()->bundle ();
	boost::shared_ptr<Bundle> verb = stereo->input ()->bundle ();
	EXPECT_FALSE (out->connected_to (master, *engine, DataType::AUDIO, false)) << "nothing connected yet";

	ASSERT_EQ (0, track->output ()->connect_ports_to_bundle (master, true, false, nullptr));
	/* crossed: the bundle's channels in the other order */
	boost::shared_ptr<Bundle> crossed (new Bundle ("x", true));
	// Channel 0 here holds the master's second port and channel 1 its first. All four ports take
	// part in connections, but no channel meets its counterpart, so the answer must be no.
	crossed->add_channel ("L", DataType::AUDIO, master->channel_ports (1)[0]);
	crossed->add_channel ("R", DataType::AUDIO, master->channel_ports (0)[0]);
	// Made by hand from the master's ports in their own order: a different object with the same
	// ports must give the same answer as the master's bundle.
	boost::shared_ptr<UserBundle> same (new UserBundle ("Mains"));
	same->add_channel ("L", DataType::AUDIO, master->channel_ports (0)[0]);
	same->add_channel ("R", DataType::AUDIO, master->channel_ports (1)[0]);

	struct Case {
		char const* why;
		boost::shared_ptr<Bundle> other;
		DataType type;
		bool exclusive;
		bool connected;
	} const cases[] = {
		{ "one to one", master, DataType::AUDIO, true, true },
		{ "every type", master, DataType::NIL, true, true },
		{ "no MIDI channels on either side", master, DataType::MIDI, false, false },
		{ "another bundle of the same ports", same, DataType::AUDIO, true, true },
		{ "channels crossed", crossed, DataType::AUDIO, false, false },
		{ "not connected", verb, DataType::AUDIO, false, false },
		{ "the same direction", s->routes ().master_out ()->output ()->bundle (), DataType::AUDIO, false,
		  false },
		{ "itself", out, DataType::AUDIO, false, false },
	};
	for (Case const& c : cases) {
		// Asking for MIDI where neither side has any gives false; having nothing to compare does
		// not count as being connected.
		EXPECT_EQ (c.connected, out->connected_to (c.other, *engine, c.type, c.exclusive)) << c.why;
	}

	/* a further connection: still connected, no longer exclusively */
	ASSERT_EQ (0, track->output ()->connect_ports_to_bundle (verb, false, false, nullptr));
	EXPECT_TRUE (out->connected_to (master, *engine, DataType::AUDIO, false));
	// Exclusive looks at the ports of the bundle that is asked. The track's ports now go to Verb
	// as well, so the answer is no from here, while the master's inputs still have the track alone
	// and answer yes below.
	EXPECT_FALSE (out->connected_to (master, *engine, DataType::AUDIO, true));
	/* from the other end too */
	EXPECT_TRUE (master->connected_to (out, *engine, DataType::AUDIO, true));
}

// Two ports with two links each give four engine notices, all of them breaks, but a single change
// notice for the output.
TEST_F (IOBundleTest, DisconnectBreaksEveryConnectionAndTellsOfEach)
{
	ASSERT_EQ (0, track->output ()->connect_ports_to_bundle (s->routes ().master_out ()->input ()->bundle (), true,
								 false, nullptr));
	ASSERT_EQ (0, track->output ()->connect_ports_to_bundle (stereo->input ()->bundle (), false, false, nullptr));
	// Drops the notices of connecting, so that what is counted below comes from the disconnect
	// alone.
	told.clear ();
	changes.clear ();
	int src;
	EXPECT_EQ (0, track->output ()->disconnect (&src));
	EXPECT_TRUE (output_links ().empty ());
	EXPECT_EQ (4u, told.size ());
	for (auto const& t : told) {
		EXPECT_EQ ('-', t[0]) << t;
	}
	ASSERT_EQ (1u, changes.size ());
	EXPECT_EQ (&src, changes[0].second);
}

/* Undoing one bundle leaves the output's other connections alone. */
TEST_F (IOBundleTest, DisconnectingFromABundleBreaksOnlyItsChannels)
{
	std::string const m = engine->port_engine ()->my_name () + ":";
	boost::shared_ptr<Bundle> master = s->routes ().master_out ()->input ()->bundle ();
	ASSERT_EQ (0, track->output ()->connect_ports_to_bundle (master, true, false, nullptr));
	ASSERT_EQ (0, track->output ()->connect_ports_to_bundle (stereo->input ()->bundle (), false, false, nullptr));
	changes.clear ();
	int src;
	EXPECT_EQ (0, track->output ()->disconnect_ports_from_bundle (master, &src));
	EXPECT_EQ ((std::vector<std::string> { "Gtr/audio_out 1>" + m + "Verb/audio_in 1",
					       "Gtr/audio_out 2>" + m + "Verb/audio_in 2" }),
		   output_links ());
	EXPECT_FALSE (track->output ()->bundle ()->connected_to (master, *engine));
	ASSERT_EQ (1u, changes.size ());
	EXPECT_EQ (&src, changes[0].second);
	/* a bundle it is not connected to: nothing to break */
	EXPECT_EQ (0, track->output ()->disconnect_ports_from_bundle (master, nullptr));
	EXPECT_EQ (2u, output_links ().size ());
	EXPECT_EQ (-1, track->output ()->disconnect_ports_from_bundle (boost::shared_ptr<Bundle> (), nullptr));
}

TEST_F (IOBundleTest, TheSessionOffersThePhysicalPortsAsBundles)
{
	// What the machine captures comes out of the back end's ports, so the capture bundles are made
	// of output ports and the rows for "in" say false for ports_are_inputs; for playback it is the
	// reverse.
	std::vector<std::string> capture, playback;
	engine->get_physical_inputs (DataType::AUDIO, capture);
	engine->get_physical_outputs (DataType::AUDIO, playback);
	// The rows below take elements 0 and 1 of both lists, so fewer than two ports must end the
	// test here.
	ASSERT_GE (capture.size (), 2u);
	ASSERT_GE (playback.size (), 2u);
	struct Row {
		char const* name;
		bool ports_are_inputs;
		std::vector<std::string> ports; // one per channel
	} const rows[] = {
		{ "in 1", false, { capture[0] } },
		{ "in 2", false, { capture[1] } },
		{ "in 1+2", false, { capture[0], capture[1] } },
		{ "out 1+2", true, { playback[0], playback[1] } },
	};
	for (Row const& r : rows) {
		boost::shared_ptr<Bundle> b = s->bundles ().bundle_by_name (r.name);
		ASSERT_TRUE (b) << r.name;
		// These bundles are the session's own and must not appear as user bundles, the kind the
		// saving test further down picks out of the list.
		EXPECT_FALSE (boost::dynamic_pointer_cast<UserBundle> (b)) << r.name;
		EXPECT_EQ (r.ports_are_inputs, b->ports_are_inputs ()) << r.name;
		ASSERT_EQ (r.ports.size (), b->n_total ()) << r.name;
		for (uint32_t c = 0; c < b->n_total (); ++c) {
			// Each channel holds exactly one port: "in 1+2" has the first capture port in channel
			// 0 and the second in channel 1.
			EXPECT_EQ (std::vector<std::string> { r.ports[c] }, b->channel_ports (c)) << r.name;
		}
	}
	// Pairs run 1+2, 3+4 and so on, so a pair that begins at 2 must not be found.
	EXPECT_FALSE (s->bundles ().bundle_by_name ("in 2+3")) << "pairs start at odd ports";
	size_t const n = s->bundles ().list ()->size ();
	s->bundles ().setup_bundles ();
	EXPECT_EQ (n, s->bundles ().list ()->size ()) << "made anew, not added again";

	// Fetched after the second setup, so that this is a bundle now in the list and not one from
	// before it.
	boost::shared_ptr<Bundle> hw = s->bundles ().bundle_by_name ("in 1+2");
	ASSERT_EQ (0, track->input ()->connect_ports_to_bundle (hw, true, false, nullptr));
	EXPECT_TRUE (track->input ()->audio (0)->connected_to (capture[0]));
	EXPECT_TRUE (track->input ()->audio (1)->connected_to (capture[1]));
	EXPECT_TRUE (track->input ()->bundle ()->connected_to (hw, *engine, DataType::AUDIO, true));
}

TEST_F (IOBundleTest, APhysicalBundleTakesAnInputAndTheMidiPortCounts)
{
	std::vector<std::string> capture;
	engine->get_physical_inputs (DataType::AUDIO, capture);
	ASSERT_GE (capture.size (), 2u);
	boost::shared_ptr<Bundle> hw (new Bundle ("in", false));
	// The capture ports are put in swapped, so input 0 must end up on the second one. This shows
	// that the place of a channel in the bundle decides, not the number of the port.
	hw->add_channel ("1", DataType::AUDIO, capture[1]);
	hw->add_channel ("2", DataType::AUDIO, capture[0]);
	ASSERT_EQ (0, track->input ()->connect_ports_to_bundle (hw, true, false, nullptr));
	EXPECT_TRUE (track->input ()->audio (0)->connected_to (capture[1]));
	EXPECT_TRUE (track->input ()->audio (1)->connected_to (capture[0]));
	EXPECT_TRUE (track->input ()->bundle ()->connected_to (hw, *engine, DataType::AUDIO, true));

	boost::shared_ptr<MidiTrack> midi = s->routes ().new_midi_track (1, "Keys").front ();
	EXPECT_EQ (1u, midi->input ()->n_ports ().n_midi ());
	// The MIDI port is taken from the end of the list, hence the check that the list is not empty
	// before back () is used.
	std::vector<Port*> ports = midi->input ()->ports ();
	ASSERT_FALSE (ports.empty ());
	EXPECT_EQ (DataType::MIDI, ports.back ()->type ());
	EXPECT_TRUE (midi->input ()->has_port (ports.back ()->full_name ()));
	EXPECT_FALSE (track->input ()->has_port (ports.back ()->full_name ()));
	/* an audio-only bundle does not fit an input with a MIDI port */
	EXPECT_EQ (-1, midi->input ()->connect_ports_to_bundle (hw, true, false, nullptr));
	EXPECT_FALSE (midi->input ()->can_add_port (DataType::AUDIO));
	EXPECT_EQ (-1, midi->input ()->add_port ("", nullptr, DataType::AUDIO));
}

TEST_F (IOBundleTest, AnOutputTakesAndDropsPortsAtRunTime)
{
	boost::shared_ptr<IO> out = track->output ();
	EXPECT_TRUE (out->can_add_port (DataType::AUDIO));
	EXPECT_FALSE (out->can_add_port (DataType::MIDI));
	EXPECT_EQ (-1, out->add_port ("", nullptr, DataType::MIDI));

	std::string const verb1 = stereo->input ()->audio (0)->full_name ();
	std::string const master1 = s->routes ().master_out ()->input ()->audio (0)->full_name ();
	// Gives the first port a link of its own, so that removing that port later can show the link
	// going with it and not passing to the port that inherits the name.
	ASSERT_EQ (0, out->connect (0, master1));
	changes.clear ();
	int src;
	ASSERT_EQ (0, out->add_port (verb1, &src, DataType::AUDIO));
	// Must hold before audio (2), the third port, is used.
	ASSERT_EQ (3u, out->n_ports ().n_audio ());
	EXPECT_EQ ("Gtr/audio_out 3", out->audio (2)->name ());
	EXPECT_TRUE (engine->connected_to (out->audio (2)->full_name (), verb1));
	EXPECT_EQ (3u, out->bundle ()->n_total ());
	// Waited for, because the record at the other end may catch up some time after add_port has
	// returned.
	ASSERT_TRUE (eventually ([&] { return stereo->input ()->audio (0)->connected_to ("Gtr/audio_out 3"); }))
		<< "our port at the other end takes it in";
	// Adding a port and connecting it in one call is told as one change of configuration, with no
	// separate notice for the connection.
	ASSERT_EQ (1u, changes.size ());
	EXPECT_EQ (IOChange::ConfigurationChanged, changes[0].first);
	EXPECT_EQ (&src, changes[0].second);

	/* the later ports take the freed numbers and keep their connections,
	 * also in the record of our port at the other end */
	changes.clear ();
	// Of ports 1, 2 and 3 the first goes: 2 becomes 1 and 3 becomes 2. The link to Verb made by
	// "audio_out 3" must now be found under "audio_out 2" on both sides, and this time it is
	// checked without waiting.
	ASSERT_EQ (0, out->remove_port (out->audio (0).get (), &src));
	ASSERT_EQ (2u, out->n_ports ().n_audio ());
	EXPECT_EQ ("Gtr/audio_out 1", out->audio (0)->name ());
	EXPECT_EQ ("Gtr/audio_out 2", out->audio (1)->name ());
	std::string const moved = out->audio (1)->full_name ();
	EXPECT_TRUE (engine->connected_to (moved, verb1));
	EXPECT_TRUE (stereo->input ()->audio (0)->connected_to (moved));
	EXPECT_FALSE (stereo->input ()->audio (0)->connected_to ("Gtr/audio_out 3"));
	EXPECT_FALSE (s->routes ().master_out ()->input ()->audio (0)->connected_to (out->audio (0)->full_name ()))
		<< "the removed port's connection does not pass to the port now of its name";
	EXPECT_FALSE (engine->connected_to (out->audio (0)->full_name (), master1));
	ASSERT_EQ (1u, changes.size ());
	EXPECT_EQ (IOChange::ConfigurationChanged, changes[0].first);

	/* refused: another IO's port, a MIDI track's MIDI port (its shape is
	 * its own), the last port */
	EXPECT_EQ (-1, out->remove_port (stereo->output ()->audio (0).get (), nullptr));
	boost::shared_ptr<MidiTrack> midi = s->routes ().new_midi_track (1, "Keys").front ();
	EXPECT_EQ (-1, midi->input ()->remove_port (midi->input ()->ports ().back (), nullptr));
	// Leaves one port, the one added above, now named "audio_out 1" after its second renumbering
	// and still linked to Verb. The same call again must fail, since an output keeps at least one
	// port.
	ASSERT_EQ (0, out->remove_port (out->audio (0).get (), nullptr));
	EXPECT_EQ (-1, out->remove_port (out->audio (0).get (), nullptr));
	EXPECT_EQ (1u, out->n_ports ().n_audio ());
	EXPECT_TRUE (engine->connected_to (out->audio (0)->full_name (), verb1));
}

TEST_F (IOBundleTest, APortCountChangesOnlyBetweenCycles)
{
	IO io ("Count", IO::Output);
	io.ensure_ports (2);
	ASSERT_EQ (2u, io.n_ports ().n_audio ());
	std::string const fourth = engine->make_port_name_non_relative ("Count/audio_out 4");
	// Declared outside the block so that it can be joined after the lock is released. Joining it
	// inside would hang: the thread needs the lock to finish, and this thread would be holding it.
	std::thread grow;
	{
		/* as a cycle would: the new ports register, the list waits */
		Kiln::TsanLock pl (engine->process_lock ());
		// Goes from 2 ports to 4 while this thread holds the process lock. Registration can go
		// ahead, but the IO's list may not change under a running cycle, so the count must still
		// read 2.
		grow = std::thread ([&] () { io.ensure_ports (4); });
		/* the engine hands the new port out, from this thread, only once the
		 * other has made its owner */
		EXPECT_TRUE (eventually ([&] () { return engine->get_port_by_name (fourth) != nullptr; }));
		EXPECT_EQ (2u, io.n_ports ().n_audio ());
	}
	grow.join ();
	ASSERT_EQ (4u, io.n_ports ().n_audio ());
	EXPECT_EQ ("Count/audio_out 4", io.audio (3)->name ());

	// The count is also brought down, from 4 to 1: ports go from the end, the first keeps its
	// name, and the names of the dropped ones can no longer be found in the engine.
	io.ensure_ports (1);
	EXPECT_EQ (1u, io.n_ports ().n_audio ());
	EXPECT_EQ ("Count/audio_out 1", io.audio (0)->name ());
	EXPECT_FALSE (engine->get_port_by_name (fourth)) << "a dropped port leaves the engine";
	EXPECT_FALSE (engine->get_port_by_name (engine->make_port_name_non_relative ("Count/audio_out 2")));
}

TEST_F (IOBundleTest, AddedAndRemovedPortsAreSaved)
{
	std::string const verb2 = stereo->input ()->audio (1)->full_name ();
	ASSERT_EQ (0, track->output ()->add_port (verb2, nullptr, DataType::AUDIO));
	ASSERT_EQ (0, track->output ()->add_port ("", nullptr, DataType::AUDIO));
	// A change in the other direction: the mono route was made with two outputs and must come back
	// with one, so a loaded session cannot simply rely on the shape the route was created with.
	ASSERT_EQ (0, mono->output ()->remove_port (mono->output ()->audio (1).get (), nullptr));
	ASSERT_EQ (0, s->state ().save_state (""));
	// The first session has to go before one of the same name is loaded, since both would want the
	// same port names.
	s.reset ();

	s = load_session ("io");
	boost::shared_ptr<Route> gtr = s->routes ().route_by_name ("Gtr");
	boost::shared_ptr<Route> m = s->routes ().route_by_name ("Mono");
	ASSERT_TRUE (gtr && m);
	// Two ports as made plus two added. The third has its link to Verb again, while the fourth
	// comes back without any.
	ASSERT_EQ (4u, gtr->output ()->n_ports ().n_audio ());
	EXPECT_EQ ("Gtr/audio_out 4", gtr->output ()->audio (3)->name ());
	EXPECT_TRUE (engine->connected_to (gtr->output ()->audio (2)->full_name (), verb2));
	EXPECT_FALSE (gtr->output ()->audio (3)->connected ());
	EXPECT_EQ (1u, m->output ()->n_ports ().n_audio ());
	EXPECT_EQ (2u, gtr->input ()->n_ports ().n_audio ()) << "inputs as made";
}

TEST_F (IOBundleTest, UserBundlesAreSavedWithTheSession)
{
	std::string const verb1 = stereo->input ()->audio (0)->full_name ();
	std::string const verb2 = stereo->input ()->audio (1)->full_name ();
	// Built to try the awkward parts of saving: channel names with characters that mean something
	// in markup, a channel with two ports, and one with none. A second bundle covers the other
	// direction.
	boost::shared_ptr<UserBundle> b (new UserBundle ("Verb pair"));
	b->add_channel ("L", DataType::AUDIO);
	b->add_port_to_channel (0, verb1);
	b->add_channel ("R & more", DataType::AUDIO);
	b->add_port_to_channel (1, verb2);
	b->add_port_to_channel (1, verb1);
	b->add_channel ("<midi>", DataType::MIDI);
	boost::shared_ptr<UserBundle> outs (new UserBundle ("Sends", false));
	outs->add_channel ("1", DataType::AUDIO);
	s->bundles ().add_bundle (b);
	s->bundles ().add_bundle (outs);
	ASSERT_EQ (0, s->state ().save_state (""));
	s.reset ();

	s = load_session ("io");
	std::vector<boost::shared_ptr<UserBundle>> got;
	boost::shared_ptr<SessionBundles::BundleList> const all = s->bundles ().list ();
	// The list also holds the bundles the session makes for the hardware, so the user's are picked
	// out by type. They are expected in the order they were added.
	for (auto const& x : *all) {
		if (boost::shared_ptr<UserBundle> u = boost::dynamic_pointer_cast<UserBundle> (x)) {
			got.push_back (u);
		}
	}
	ASSERT_EQ (2u, got.size ());
	EXPECT_TRUE (*got[0] == *b) << "name, direction, channels, types and ports";
	EXPECT_TRUE (*got[1] == *outs);
	EXPECT_TRUE (got[1]->ports_are_outputs ());
	// The order of ports within a channel is kept as well: verb2 was added before verb1.
	EXPECT_EQ (std::vector<std::string> ({ verb2, verb1 }), got[0]->channel_ports (1));
	EXPECT_EQ (DataType::MIDI, got[0]->channel_type (2));
}

/* A look at the ports while a port is renamed (the notifier's, after any
 * notice) must not put the old name back in the other end's record: it
 * would be kept as a connection to make again with the next port of that
 * name. */
TEST_F (IOBundleTest, ARenameBesideALookAtThePortsLeavesNoOldName)
{
	/* the looker below stands in for the notifier, which alone looks */
	ASSERT_EQ (engine->stop (), 0);
	Port* p = track->output ()->audio (0).get ();
	Port* peer = stereo->input ()->audio (0).get ();
	ASSERT_EQ (0, p->connect (peer->full_name ()));
	std::atomic<bool> done { false };
	// Looks without a pause while the main thread renames, so that many looks fall in the middle
	// of a renaming. The flag is atomic because the two threads share it.
	std::thread looker ([&] {
		while (!done.load ()) {
			engine->refresh_ports ();
		}
	});
	/* every name once: an old name put back stays in the record */
	for (int i = 0; i < 500; ++i) {
		p->set_name ("renamed " + std::to_string (i));
	}
	done = true;
	looker.join ();
	// One last look after the looker has ended, when nothing runs beside it, so that the record is
	// settled before it is read.
	engine->refresh_ports ();
	std::vector<std::string> c;
	peer->get_connections (c);
	// Exactly one entry, the name from the final round, "renamed 499" in full form; any further
	// entry would be an old name left behind.
	EXPECT_EQ ((std::vector<std::string> { p->full_name () }), c);
	EXPECT_TRUE (engine->connected_to (p->full_name (), peer->full_name ()));
}

} // namespace
