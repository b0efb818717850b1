/* The routing grid's model of one side: groups of bundles, their change
 * signals held back during a refill, duplicates; and one side gathered
 * from a session on a JACK server with ports of other programs. */
#include <gtest/gtest.h>

#include <sstream>

#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/auditioner.h"
#include "sorrel/bundle.h"
#include "sorrel/control_protocol_manager.h"
#include "sorrel/io.h"
#include "sorrel/plugin.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/port_engine.h"
#include "sorrel/port_insert.h"
#include "sorrel/session.h"
#include "sorrel/session_audition.h"
#include "sorrel/session_bundles.h"
#include "sorrel/session_routes.h"

#include "routing/port_group.h"
#include "routing_fixture.h"

using boost::shared_ptr;
using SORREL::Bundle;
using SORREL::DataType;

namespace {

// { { "P", "Q" }, { "R" } } is two channels, the first with two ports.
typedef std::vector<std::vector<std::string>> Ports; // per channel

// Builds a bundle of inputs whose channels are named by their index, "0", "1" and so on. All
// channels get the one type t.
shared_ptr<Bundle>
bundle (std::string const& name, Ports const& chans, DataType t = DataType::AUDIO)
{
	shared_ptr<Bundle> b (new Bundle (name, true));
	for (size_t i = 0; i < chans.size (); ++i) {
		b->add_channel (std::to_string (i), t);
		for (std::string const& p : chans[i]) {
			b->add_port_to_channel ((uint32_t) i, p);
		}
	}
	return b;
}

/* "group: bundle[channel channel] bundle[...] | group: ..." */
std::string
describe (PortGroupList const& l)
{
	// An empty list gives an empty string, which the tables below use for "no such group". A group
	// without bundles still gives its name and colon.
	std::ostringstream s;
	for (shared_ptr<PortGroup> const& g : l) {
		if (g != *l.begin ()) {
			s << " | ";
		}
		s << g->name << ":";
		for (PortGroup::BundleRecord const* br : g->bundles ()) {
			s << " " << br->bundle->name () << "[";
			for (uint32_t i = 0; i < br->bundle->n_total (); ++i) {
				s << (i ? " " : "") << br->bundle->channel_name (i);
			}
			s << "]";
		}
	}
	return s.str ();
}

std::string
group_names (PortGroupList const& l)
{
	std::string s;
	for (shared_ptr<PortGroup> const& g : l) {
		s += (s.empty () ? "" : ", ") + g->name;
	}
	return s;
}

// The first group of that name, or null. Callers that gather twice into one list rely on "first":
// a group left over from the earlier gather would be the one found.
shared_ptr<PortGroup>
group (PortGroupList const& l, std::string const& name)
{
	for (shared_ptr<PortGroup> const& g : l) {
		if (g->name == name) {
			return g;
		}
	}
	return shared_ptr<PortGroup> ();
}

} // namespace

class PortGroupTest : public RoutingFixture
{
};

// Follows one running count of Changed: 1 after the first add, 2 after the allowed duplicate, 3
// after its removal, then 4 and 5 for the two clears. A refused add and the removal of a bundle
// not held leave it alone.
TEST_F (PortGroupTest, RecordsRefuseSamePortsAndTellChanges)
{
	PortGroup g ("Other");
	int changed = 0;
	Kiln::ScopedConnection c;
	g.Changed.connect_same_thread (c, [&changed] () { ++changed; });

	shared_ptr<Bundle> a = bundle ("a", { { "x:1" }, { "x:2" } });
	shared_ptr<Bundle> same = bundle ("other name", { { "x:1" }, { "x:2" } });
	g.add_bundle (a);
	g.add_bundle (same);
	EXPECT_EQ (1u, g.bundles ().size ()) << "the same ports under another name";
	EXPECT_EQ (1, changed);
	g.add_bundle (same, true);
	EXPECT_EQ (2u, g.bundles ().size ()) << "duplicates allowed";
	EXPECT_EQ (2, changed);

	g.remove_bundle (bundle ("c", { { "y:1" } }));
	EXPECT_EQ (2, changed) << "a bundle the group does not hold";
	// Both records have the same ports, so this also shows that removal goes by the bundle object:
	// a, the earlier record, has to be the one that stays.
	g.remove_bundle (same);
	EXPECT_EQ (1u, g.bundles ().size ());
	EXPECT_EQ (a, g.only_bundle ());
	EXPECT_TRUE (g.has_port ("x:2"));
	EXPECT_FALSE (g.has_port ("x:3"));
	EXPECT_EQ (2u, g.total_channels ().n_audio ());

	g.clear ();
	g.clear ();
	EXPECT_EQ (5, changed) << "clearing an empty group still tells";

	/* a group's bundle that changes is told through the GUI event loop */
	shared_ptr<Bundle> b = bundle ("b", { { "z:1" } });
	g.add_bundle (b);
	std::vector<int> told;
	g.BundleChanged.connect_same_thread (c, [&told] (Bundle::Change w) { told.push_back (w); });
	b->set_name ("renamed");
	// The change is only delivered when the event loop runs; checked before this, told would still
	// be empty.
	run_pending ();
	EXPECT_EQ (std::vector<int> ({ Bundle::NameChanged }), told);
	g.remove_bundle (b);
	b->set_name ("gone");
	// The loop runs again so that a notice still on its way would arrive and be counted. Without
	// it the next check would pass even if the record were still connected.
	run_pending ();
	EXPECT_EQ (1u, told.size ()) << "a removed record no longer listens";
}

// A bundle goes when each of its channels has a port list equal to that of some channel in a
// bundle with more channels. The order of the channels does not matter: { C, A } goes because of {
// A, B, C }. An empty bundle meets the rule without any comparison.
TEST_F (PortGroupTest, RemoveDuplicates)
{
	// kept holds indices into bundles, in the order in which the group should still list them.
	struct Case {
		char const* why;
		std::vector<Ports> bundles;
		std::vector<size_t> kept;
	} const cases[] = {
		{ "a channel of a larger bundle, wherever it stands", { { { "P" }, { "Q" } }, { { "Q" } } }, { 0 } },
		{ "equal counts never remove each other", { { { "P" } }, { { "P" } } }, { 0, 1 } },
		{ "not every channel present", { { { "R" } }, { { "P" }, { "Q" } } }, { 0, 1 } },
		{ "no channels: gone for any bundle with one", { {}, { { "P" } } }, { 1 } },
		{ "a channel's port list must be equal", { { { "P", "Q" } }, { { "P" }, { "Q" } } }, { 0, 1 } },
		{ "each of several found",
		  { { { "A" }, { "B" }, { "C" } }, { { "C" }, { "A" } }, { { "B" } } },
		  { 0 } },
	};
	for (Case const& k : cases) {
		PortGroup g ("Hardware");
		std::vector<shared_ptr<Bundle>> made;
		for (Ports const& p : k.bundles) {
			made.push_back (bundle ("", p));
			// Duplicates must be allowed here: in the case of equal counts the second { P } would
			// otherwise be refused on adding, and remove_duplicates would never see it.
			g.add_bundle (made.back (), true);
		}
		int changed = 0;
		Kiln::ScopedConnection c;
		// Connected after the adds, so that only signals from remove_duplicates itself are
		// counted. It is expected to change the records silently.
		g.Changed.connect_same_thread (c, [&changed] () { ++changed; });
		g.remove_duplicates ();
		std::vector<size_t> kept;
		for (PortGroup::BundleRecord const* br : g.bundles ()) {
			// Turns each remaining record back into its index in the table by comparing pointers;
			// the names are all empty and could not tell the bundles apart.
			kept.push_back (std::find (made.begin (), made.end (), br->bundle) - made.begin ());
		}
		EXPECT_EQ (k.kept, kept) << k.why;
		EXPECT_EQ (0, changed) << k.why;
	}
}

// told keeps the order across both signals: -1 stands for Changed, the other values are the
// bundle's own change flags.
TEST_F (PortGroupTest, ListHoldsBackItsSignals)
{
	PortGroupList l;
	int changed = 0;
	std::vector<int> told;
	Kiln::ScopedConnectionList c;
	l.Changed.connect_same_thread (c, [&] () {
		++changed;
		told.push_back (-1);
	});
	l.BundleChanged.connect_same_thread (c, [&] (Bundle::Change w) { told.push_back (w); });

	shared_ptr<PortGroup> empty (new PortGroup ("Empty"));
	// An empty group is neither added nor announced.
	l.add_group_if_not_empty (empty);
	EXPECT_TRUE (l.empty ());
	EXPECT_EQ (0, changed);

	shared_ptr<Bundle> b = bundle ("b", { { "z:1" } });
	l.suspend_signals ();
	// Suspended twice but resumed once further down: a single resume has to release everything, so
	// calls need not be paired.
	l.suspend_signals ();
	for (char const* n : { "One", "Two", "Three" }) {
		shared_ptr<PortGroup> g (new PortGroup (n));
		// The same bundle sits in all three groups, so each change to it reaches the list by three
		// ways.
		g->add_bundle (b, true);
		l.add_group (g);
	}
	b->set_name ("first");
	// Each change is delivered before the next is made, so two separate changes reach the
	// suspended list: a new name, then a new channel. Only the later one may come out on resuming.
	run_pending ();
	b->add_channel ("second", DataType::AUDIO);
	run_pending ();
	EXPECT_TRUE (told.empty ());
	l.resume_signals ();
	// Three added groups, a rename and a new channel, each change seen through three groups,
	// shrink to two signals. Changed comes first, so a listener hears of the groups before a
	// change inside them.
	EXPECT_EQ (std::vector<int> ({ -1, Bundle::ConfigurationChanged }), told)
		<< "one Changed, then the last bundle change";
	EXPECT_EQ (3u, l.size ());

	told.clear ();
	l.remove_bundle (bundle ("not held", { { "q:1" } }));
	EXPECT_EQ (std::vector<int> ({ -1 }), told) << "the list tells in any case";
	EXPECT_EQ (3u, l.bundles ().size ());
	EXPECT_EQ (3u, l.bundles ().size ()) << "rebuilt, not appended";
	// The bundle began with one channel and got "second" above, so 2 channels in 3 groups make 6.
	// Bundles held more than once are counted each time.
	EXPECT_EQ (6u, l.total_channels ().n_audio ()) << "the two channels of one bundle in three groups";
}

// Looks an IO up by its bundle when the IO behind the first record no longer exists. The group
// then gives null, and the list moves on to the next group instead of stopping at the first one
// that holds the bundle.
TEST_F (PortGroupTest, IOOfTheFirstRecordOfABundle)
{
	shared_ptr<Bundle> b = bundle ("b", { { "z:1" } });
	shared_ptr<SORREL::IO> live (new SORREL::IO ("live", SORREL::IO::Input));
	shared_ptr<SORREL::IO> later (new SORREL::IO ("later", SORREL::IO::Input));
	shared_ptr<PortGroup> first (new PortGroup ("First"));
	shared_ptr<PortGroup> second (new PortGroup ("Second"));
	{
		// The record keeps only a weak reference, so the IO dies with this block while the record
		// and its bundle stay.
		shared_ptr<SORREL::IO> gone (new SORREL::IO ("gone", SORREL::IO::Input));
		first->add_bundle (b, gone);
	}
	first->add_bundle (b, true);
	second->add_bundle (b, later);
	PortGroupList l;
	l.add_group (first);
	l.add_group (second);
	EXPECT_FALSE (first->io_from_bundle (b)) << "the first record's IO has gone";
	EXPECT_EQ (later, l.io_from_bundle (b)) << "then the next group";
	EXPECT_FALSE (l.io_from_bundle (bundle ("x", {}))) << "a bundle nobody holds";
	(void) live;
}

// The tests share one session, made once for the suite, so each has to undo what it changes:
// presentation order, names, bundles, routes and active surfaces. Otherwise the exact lists
// expected by the others would no longer match.
class GatherTest : public RoutingFixture
{
protected:
	static void SetUpTestSuite ()
	{
		RoutingFixture::SetUpTestSuite ();
		// Leaves quietly without a session; SetUp then fails each test with a clear message before
		// it can use a null pointer.
		if (!ui || !ui->session ()) {
			return;
		}
		SORREL::Session* s = ui->session ();
		// One input, two outputs, two tracks: "Audio 1" and "Audio 2", each with audio_in 1 and
		// audio_out 1 and 2.
		s->routes ().new_audio_track (1, 2, nullptr, 2, "Audio");
		s->routes ().new_midi_track (1, "Keys");
		// The order matters. Neighbouring ports of one client share a bundle, so a's third port,
		// coming after b's, starts a second bundle: a[1 2] b[1] a[3]. The port of client c is in
		// none of the lists expected below.
		for (auto const& p : { std::make_pair ("a", "1"), std::make_pair ("a", "2"), std::make_pair ("b", "1"),
				       std::make_pair ("a", "3"), std::make_pair ("c", "Midi-Through Port-0") }) {
			foreign_port (p.first, p.second, true);
		}
		SORREL::PortEngine* pe = s->engine ().port_engine ();
		// "extra" belongs to no route or bundle and is expected under the program's own name in
		// Misc, while "Scene 1" is expected nowhere.
		pe->register_port ("extra", DataType::AUDIO, SORREL::IsOutput);
		pe->register_port ("Scene 1", DataType::AUDIO, SORREL::IsOutput);
		run_pending ();
	}

	void SetUp () override { ASSERT_TRUE (ui && ui->session ()); }
};

TEST_F (GatherTest, SortsEveryPortIntoItsGroup)
{
	SORREL::Session* s = ui->session ();
	// groups gives every group name in list order. The contents of tracks and rest are checked
	// apart from that, and the contents of Busses are not compared. An empty string means that the
	// group is absent.
	struct Case {
		DataType type;
		bool inputs;
		char const* groups;
		char const* tracks;
		char const* rest; // Other, Misc and Hardware
	} const cases[] = {
		{ DataType::AUDIO, false, "Other, MartenZeta Busses, MartenZeta Tracks, MartenZeta Misc, Hardware",
		  "MartenZeta Tracks: Audio 1[audio_out 1 audio_out 2] Audio 2[audio_out 1 audio_out 2] Keys[audio_out "
		  "1 "
		  "audio_out 2]",
		  "Other: a[1 2] b[1] a[3] | MartenZeta Misc: auditioner[audio_out 1 audio_out 2] Click[audio_out 1] "
		  "LTC Out[LTC Out] martenzeta[extra] | Hardware: system[capture_1 capture_2]" },
		{ DataType::AUDIO, true, "MartenZeta Busses, MartenZeta Tracks, Hardware",
		  "MartenZeta Tracks: Audio 1[audio_in 1] Audio 2[audio_in 1] Keys[audio_in 1 audio_in 2 midi_in 1]",
		  "Hardware: system[playback_1 playback_2]" },
		/* a bundle with a channel of the type comes whole: the grid shows
		 * only the channels of its type */
		{ DataType::MIDI, true, "MartenZeta Tracks, MartenZeta Misc",
		  "MartenZeta Tracks: Keys[audio_in 1 audio_in 2 midi_in 1]", "MartenZeta Misc: Sync[MMC in]" },
		/* the virtual keyboard, the sync ports, then the program's own */
		{ DataType::MIDI, false, "MartenZeta Misc", "",
		  "MartenZeta Misc: Virtual MIDI[Virtual Keyboard] Sync[MTC out MIDI clock out MMC out] "
		  "martenzeta[midi_out 1]" },
		{ DataType::NIL, true, "MartenZeta Busses, MartenZeta Tracks, MartenZeta Misc, Hardware",
		  "MartenZeta Tracks: Audio 1[audio_in 1] Audio 2[audio_in 1] Keys[audio_in 1 audio_in 2 midi_in 1]",
		  "MartenZeta Misc: Sync[MMC in] | Hardware: system[playback_1 playback_2]" },
	};
	for (Case const& k : cases) {
		PortGroupList l;
		int changed = 0;
		Kiln::ScopedConnection c;
		l.Changed.connect_same_thread (c, [&changed] () { ++changed; });
		// gather runs between suspend and resume, so that filling several groups tells once rather
		// than once for each.
		l.suspend_signals ();
		l.gather (s, k.type, k.inputs);
		l.resume_signals ();
		std::string const what = std::string (k.type.to_string ()) + (k.inputs ? " inputs" : " outputs");
		EXPECT_EQ (1, changed) << what;
		EXPECT_EQ (k.groups, group_names (l)) << what;
		PortGroupList tracks;
		if (shared_ptr<PortGroup> g = group (l, "MartenZeta Tracks")) {
			tracks.add_group (g);
		}
		EXPECT_EQ (k.tracks, describe (tracks)) << what;
		PortGroupList rest;
		// The order here is that of these names, not of the gathered list, which the comparison of
		// groups has already checked. Absent groups are passed over.
		for (char const* n : { "Other", "MartenZeta Misc", "Hardware" }) {
			if (shared_ptr<PortGroup> g = group (l, n)) {
				rest.add_group (g);
			}
		}
		EXPECT_EQ (k.rest, describe (rest)) << what;
	}

	PortGroupList none;
	// Without a session the list stays empty rather than failing.
	none.gather (nullptr, DataType::AUDIO, true);
	EXPECT_TRUE (none.empty ());
}

// Swaps the places of two tracks and expects the gathered records to follow, each with its route's
// input and that input's full port name.
TEST_F (GatherTest, RoutesFollowPresentationOrderAndBringTheirIO)
{
	SORREL::Session* s = ui->session ();
	boost::shared_ptr<SORREL::Route> a1 = s->routes ().route_by_name ("Audio 1");
	boost::shared_ptr<SORREL::Route> a2 = s->routes ().route_by_name ("Audio 2");
	ASSERT_TRUE (a1 && a2);
	uint32_t const o1 = a1->presentation_info ().order ();
	uint32_t const o2 = a2->presentation_info ().order ();
	// The two orders are exchanged, not made up, so the tracks trade places with each other and
	// "Keys" stays last.
	a1->set_presentation_order (o2);
	a2->set_presentation_order (o1);

	PortGroupList l;
	l.gather (s, DataType::AUDIO, true);
	shared_ptr<PortGroup> t = group (l, "MartenZeta Tracks");
	ASSERT_TRUE (t);
	std::vector<std::string> names;
	for (PortGroup::BundleRecord const* br : t->bundles ()) {
		names.push_back (br->bundle->name ());
		// The route is looked up by the bundle's name, so this also holds the bundle's name to
		// that of its route.
		EXPECT_EQ (s->routes ().route_by_name (br->bundle->name ())->input (), br->io.lock ());
		EXPECT_EQ (std::vector<std::string> (
				   { s->engine ().make_port_name_non_relative (br->bundle->name () + "/audio_in 1") }),
			   br->bundle->channel_ports (0));
	}
	EXPECT_EQ (std::vector<std::string> ({ "Audio 2", "Audio 1", "Keys" }), names);
	a1->set_presentation_order (o1);
	a2->set_presentation_order (o2);

	/* a renamed route's bundle follows at the next gather */
	ASSERT_TRUE (a1->set_name ("Lead"));
	l.gather (s, DataType::AUDIO, true);
	EXPECT_TRUE (group (l, "MartenZeta Tracks")
			     ->has_port (s->engine ().make_port_name_non_relative ("Lead/audio_in 1")));
	// Other tests expect "Audio 1" by name, so the rename is undone.
	ASSERT_TRUE (a1->set_name ("Audio 1"));
}

// A user's bundle is shown in Hardware by default, one of the session's own only on request, and
// both only on the side of their direction.
TEST_F (GatherTest, UserBundlesJoinHardware)
{
	SORREL::Session* s = ui->session ();
	shared_ptr<Bundle> mine (new SORREL::UserBundle ("Mine", false));
	// Uses a port that the fixture made and that is offered under Other until now. Once "Mine" has
	// it as a channel by itself, a[1 2] shrinks to a[2].
	mine->add_channel ("L", DataType::AUDIO, "a:1");
	shared_ptr<Bundle> session_own (new Bundle ("Session's", false));
	session_own->add_channel ("L", DataType::AUDIO, "b:1");
	s->bundles ().add_bundle (mine);
	s->bundles ().add_bundle (session_own);

	PortGroupList l;
	l.gather (s, DataType::AUDIO, false);
	PortGroupList shown;
	shown.add_group (group (l, "Other"));
	shown.add_group (group (l, "Hardware"));
	// b[1] is still under Other, because the session's own bundle was not asked for and so does
	// not claim the port.
	EXPECT_EQ ("Other: a[2] b[1] a[3] | Hardware: Mine[L] system[capture_1 capture_2]", describe (shown))
		<< "a port a bundle offers alone gets no bundle of its own";
	l.gather (s, DataType::AUDIO, false, false, true);
	EXPECT_TRUE (group (l, "Hardware")->has_port ("b:1")) << "the session's own when asked for";
	// This also shows that gather refills the list: a Hardware group left from the earlier calls
	// would be found first, and it holds a:1.
	l.gather (s, DataType::AUDIO, true);
	EXPECT_FALSE (group (l, "Hardware")->has_port ("a:1")) << "bundles of outputs on the outputs side only";
	s->bundles ().remove_bundle (mine);
	s->bundles ().remove_bundle (session_own);
}

namespace {

/* one audio channel through, nothing done to it */
class Through : public SORREL::Plugin
{
public:
	Through ()
	{
		PortInfo in, out;
		// Sets three flags at once: both ports are audio and only the first is an input.
		// out.is_input is left as PortInfo makes it.
		in.is_audio = out.is_audio = in.is_input = true;
		_ports = { in, out };
		// As many control values as there are ports.
		_controls.assign (2, 0.f);
	}
	std::string name () const override { return "Through"; }
	std::string label () const override { return "through"; }
	std::string maker () const override { return "test"; }
	uint32_t unique_id () const override { return 0; }
	void activate () override {}
	void deactivate () override {}
	void connect_audio (uint32_t, SORREL::Sample*) noexcept override {}
	void run (SORREL::pframes_t) noexcept override {}
};

} // namespace

// Puts a port insert and a plugin with a key input on a bus and checks where their IOs come out.
// The insert's join the bus in its group, after the bus's own; the key input goes to a group of
// its own, for inputs only.
TEST_F (GatherTest, ProcessorIOsFollowTheirRouteAndKeyInputsHaveTheirOwnGroup)
{
	SORREL::Session* s = ui->session ();
	boost::shared_ptr<SORREL::Route> r = s->routes ().new_audio_route (1, 1, nullptr, 1, "Keyed").front ();
	boost::shared_ptr<SORREL::PortInsert> insert (new SORREL::PortInsert (*s, "loop", 1));
	// The insert's IOs have to exist before gathering, as they are looked for below.
	insert->ensure_io (1);
	boost::shared_ptr<SORREL::PluginInsert> comp (new SORREL::PluginInsert (
		*s, "Through", [] () { return boost::shared_ptr<SORREL::Plugin> (new Through); }, 1));
	ASSERT_EQ (0, r->add_processor (insert));
	ASSERT_EQ (0, r->add_processor (comp));
	ASSERT_TRUE (comp->add_sidechain ());
	ASSERT_TRUE (comp->sidechain_input ());
	run_pending ();

	struct Case {
		DataType type;
		bool inputs;
		bool sidechains;
	} const cases[] = {
		{ DataType::AUDIO, true, true },
		{ DataType::AUDIO, false, false },
		/* no audio IO of a MIDI side, but the key input all the same */
		{ DataType::MIDI, true, true },
	};
	for (Case const& k : cases) {
		std::string const what = std::string (k.type.to_string ()) + (k.inputs ? " inputs" : " outputs");
		PortGroupList l;
		l.gather (s, k.type, k.inputs);
		std::vector<boost::shared_ptr<SORREL::IO>> ios;
		// Stays null on the MIDI side, where this bus has no IO to show, and the colour checks are
		// then skipped.
		PortGroup::BundleRecord const* main_record = nullptr;
		if (shared_ptr<PortGroup> g = group (l, "MartenZeta Busses")) {
			for (PortGroup::BundleRecord const* br : g->bundles ()) {
				boost::shared_ptr<SORREL::IO> io = br->io.lock ();
				if (io == r->input () || io == r->output ()) {
					main_record = br;
				}
				// Picks out this route's four IOs from whatever else Busses holds and keeps them
				// in gathered order, so the comparison below checks both their order and that the
				// other direction is missing.
				if (io == r->input () || io == r->output () || io == insert->input () ||
				    io == insert->output ()) {
					ios.push_back (io);
				}
			}
		}
		if (k.type.symbol () == DataType::AUDIO) {
			/* the main IO first, then the insert's of the same direction */
			EXPECT_EQ ((std::vector<boost::shared_ptr<SORREL::IO>> { k.inputs ? r->input () : r->output (),
										 k.inputs ? insert->input ()
											  : insert->output () }),
				   ios)
				<< what;
		} else {
			EXPECT_TRUE (ios.empty ()) << what;
		}
		shared_ptr<PortGroup> sc = group (l, "MartenZeta Sidechains");
		ASSERT_EQ (k.sidechains, (bool) sc) << what;
		if (!sc) {
			continue;
		}
		ASSERT_EQ (1u, sc->bundles ().size ()) << what;
		PortGroup::BundleRecord const* br = sc->bundles ().front ();
		EXPECT_EQ (comp->sidechain_input (), br->io.lock ()) << what;
		if (main_record) {
			/* drawn in the route's colour, as its own IO is */
			EXPECT_EQ (main_record->has_colour, br->has_colour) << what;
			EXPECT_TRUE (main_record->colour == br->colour) << what;
		}
		/* after the tracks and busses, before Misc and Hardware */
		std::string const names = group_names (l);
		// Positions in the joined names stand for the order of the groups. npos is tested first
		// because a group without bundles of this type is absent, which is no failure.
		size_t const at = names.find ("Sidechains");
		for (char const* before : { "Busses", "Tracks" }) {
			EXPECT_TRUE (names.find (before) == std::string::npos || names.find (before) < at) << names;
		}
		for (char const* after : { "Misc", "Hardware" }) {
			EXPECT_TRUE (names.find (after) == std::string::npos || names.find (after) > at) << names;
		}
	}

	// Processors go before the route, which leaves the shared session as the other tests expect
	// it.
	EXPECT_EQ (0, r->remove_processor (comp));
	EXPECT_EQ (0, r->remove_processor (insert));
	s->routes ().remove_route (r);
	run_pending ();
}

namespace {

/* a control surface with a port of each direction */
class Surface : public SORREL::ControlProtocol
{
public:
	Surface ()
	{
		// in and out are declared below but already exist here: member initialisers run before the
		// constructor's body.
		in->add_channel ("fader in", DataType::MIDI, "surface:in");
		out->add_channel ("fader out", DataType::MIDI, "surface:out");
	}
	std::list<shared_ptr<Bundle>> bundles () override { return { in, out }; }

	shared_ptr<Bundle> in { new Bundle ("Surface in", true) };
	shared_ptr<Bundle> out { new Bundle ("Surface out", false) };
};

} // namespace

// A surface's bundles are shown only while it is active, each on the side of its own direction.
// The auditioner has outputs only and comes first in Misc.
TEST_F (GatherTest, ActiveSurfacesAndTheAuditionersOutputsJoinMisc)
{
	SORREL::Session* s = ui->session ();
	SORREL::ControlProtocolManager& cpm = SORREL::ControlProtocolManager::instance ();
	SORREL::ControlProtocolInfo* cpi = cpm.add_protocol (
		"Test Surface", [] () { return new Surface; }, true);

	// Gathers afresh at each call, so turning the surface on or off shows in the next result.
	// Without a Misc group it gives an empty string, in which find reports npos.
	auto misc = [&] (DataType t, bool inputs) {
		PortGroupList l;
		l.gather (s, t, inputs);
		PortGroupList m;
		if (shared_ptr<PortGroup> g = group (l, "MartenZeta Misc")) {
			m.add_group (g);
		}
		return describe (m);
	};
	EXPECT_EQ (std::string::npos, misc (DataType::MIDI, false).find ("Surface")) << "not while it is off";
	ASSERT_EQ (0, cpm.activate (*cpi));
	// A null shown means that neither of the surface's bundles may appear: both of its ports are
	// MIDI, so the audio side has none.
	struct Case {
		DataType type;
		bool inputs;
		char const* shown;
	} const cases[] = {
		{ DataType::MIDI, false, "Surface out[fader out]" },
		{ DataType::MIDI, true, "Surface in[fader in]" },
		{ DataType::NIL, false, "Surface out[fader out]" },
		{ DataType::AUDIO, false, nullptr },
	};
	for (Case const& k : cases) {
		std::string const what = std::string (k.type.to_string ()) + (k.inputs ? " inputs" : " outputs");
		std::string const m = misc (k.type, k.inputs);
		if (k.shown) {
			EXPECT_NE (std::string::npos, m.find (k.shown)) << what << ": " << m;
			// The bundle of the other direction must be missing as well; finding the right one
			// alone would not show that the sides are kept apart.
			EXPECT_EQ (std::string::npos, m.find (k.inputs ? "Surface out" : "Surface in")) << what;
		} else {
			EXPECT_EQ (std::string::npos, m.find ("Surface")) << what;
		}
	}
	cpm.deactivate (*cpi);
	EXPECT_EQ (std::string::npos, misc (DataType::MIDI, false).find ("Surface"));

	/* the auditioner's two outputs lead Misc, with their IO; no input */
	boost::shared_ptr<SORREL::IO> aud = s->audition ().the_auditioner ()->output ();
	// A find that returns 0 pins the start of the text: the auditioner is first and Click comes
	// directly after it.
	EXPECT_EQ (0,
		   misc (DataType::AUDIO, false).find ("MartenZeta Misc: auditioner[audio_out 1 audio_out 2] Click"));
	PortGroupList l;
	l.gather (s, DataType::AUDIO, false);
	shared_ptr<PortGroup> g = group (l, "MartenZeta Misc");
	ASSERT_TRUE (g && !g->bundles ().empty ());
	// Compares the bundle itself, so another one that happened to have the auditioner's name would
	// not pass.
	EXPECT_EQ (aud->bundle (), g->bundles ().front ()->bundle) << "first of Misc";
	EXPECT_EQ (aud, g->bundles ().front ()->io.lock ());
	EXPECT_EQ (std::string::npos, misc (DataType::AUDIO, true).find ("auditioner"));
}
