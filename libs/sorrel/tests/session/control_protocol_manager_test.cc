/* The control-surface protocol manager: registered protocols start and
 * stop through it, each change is announced once with its record, a
 * protocol that cannot be made leaves the record stopped and unannounced,
 * a protocol that starts late is handed the current selection, and the
 * protocols' settings and running state are saved and start them again. */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <kiln/signals.h>
#include <kiln/xml++.h>

#include "sorrel/control_protocol_manager.h"

using namespace SORREL;

namespace {

// Takes the one shared protocol manager through registering, starting, stopping, saving and
// restoring, using small protocols that record how they are called. The factory given to
// add_protocol makes a protocol on activate, and deactivate deletes it, so what it saw goes into a
// Counts that outlives it. Announcements listens to the manager's signal for as long as it is in
// scope. Records registered by one test remain for the next, so the tests use names of their own
// and stop what they have started.
struct Counts {
	int made = 0;
	int gone = 0;
	int guis_torn_down = 0;
	std::vector<StripableNotificationListPtr> selections;
};

class CountingProtocol : public ControlProtocol
{
public:
	CountingProtocol (Counts& c, bool editor)
		: _c (c)
		, _editor (editor)
	{
		++_c.made;
	}
	// Counting here shows that stopping really deletes the protocol and does not just forget it.
	~CountingProtocol () { ++_c.gone; }
	bool has_editor () const { return _editor; }
	void tear_down_gui () { ++_c.guis_torn_down; }
	// Keeps the pointers themselves, so a test can tell which list was handed over even when both
	// are empty.
	void stripable_selection_changed (StripableNotificationListPtr sl) { _c.selections.push_back (sl); }

private:
	Counts& _c;
	bool _editor;
};

struct Announcements {
	// Ends the connection together with this object; the handler below holds a pointer to it.
	Kiln::ScopedConnection c;
	std::vector<ControlProtocolInfo*> seen;
	std::vector<bool> running;
	Announcements ()
	{
		ControlProtocolManager::instance ().ProtocolStatusChange.connect_same_thread (
			c, [this] (ControlProtocolInfo* i) {
				seen.push_back (i);
				// Noted during the signal, because the record is shared and changes later: both
				// entries of seen point to the same record, while running keeps true for the start
				// and false for the stop.
				running.push_back (i->protocol != nullptr);
			});
	}
};

} // namespace

TEST (ControlProtocolManagerTest, ARegisteredProtocolStartsAndStopsAndEachChangeIsAnnouncedOnce)
{
	ControlProtocolManager& m = ControlProtocolManager::instance ();
	// Static because the manager keeps the factory, and with it the use of counts, after the test
	// has returned.
	static Counts counts;
	ControlProtocolInfo* info =
		m.add_protocol ("Counting Surface", [] () { return new CountingProtocol (counts, true); });
	ControlProtocolInfo* kept_out = m.add_protocol (
		"Kept Out", [] () { return nullptr; }, true);
	ASSERT_TRUE (info);
	EXPECT_EQ ("Counting Surface", info->name);
	EXPECT_FALSE (info->hidden);
	EXPECT_TRUE (kept_out->hidden);
	EXPECT_EQ (nullptr, info->protocol);
	/* in the order registered, after what was there */
	std::list<ControlProtocolInfo*> const& all = m.control_protocol_info ();
	// Stepping back two places from the end needs at least two entries.
	ASSERT_GE (all.size (), 2u);
	EXPECT_EQ (kept_out, all.back ());
	EXPECT_EQ (info, *std::prev (all.end (), 2));

	Announcements a;
	EXPECT_EQ (0, m.activate (*info));
	ASSERT_TRUE (info->protocol);
	EXPECT_EQ (1, counts.made);
	/* starting what runs makes no second one and announces nothing */
	ControlProtocol* const first = info->protocol;
	EXPECT_EQ (0, m.activate (*info));
	EXPECT_EQ (first, info->protocol);
	EXPECT_EQ (1, counts.made);

	EXPECT_EQ (0, m.deactivate (*info));
	EXPECT_EQ (nullptr, info->protocol);
	EXPECT_EQ (1, counts.gone);
	EXPECT_EQ (1, counts.guis_torn_down);
	// Stopping what is already stopped succeeds, and must not delete or announce a second time.
	EXPECT_EQ (0, m.deactivate (*info));
	EXPECT_EQ (1, counts.gone);

	// Four calls, two of them without effect, leave exactly two announcements.
	EXPECT_EQ ((std::vector<ControlProtocolInfo*> { info, info }), a.seen);
	EXPECT_EQ ((std::vector<bool> { true, false }), a.running);
}

TEST (ControlProtocolManagerTest, AProtocolThatCannotBeMadeStaysStoppedAndIsNotAnnounced)
{
	ControlProtocolManager& m = ControlProtocolManager::instance ();
	ControlProtocolInfo* broken = m.add_protocol ("Broken Surface", [] () { return nullptr; });
	// This factory holds nothing to call, so activate has to notice that and answer -1 without
	// trying it.
	ControlProtocolInfo* empty = m.add_protocol ("No Factory", ControlProtocolFactory ());
	Announcements a;
	for (ControlProtocolInfo* i : { broken, empty }) {
		EXPECT_EQ (-1, m.activate (*i)) << i->name;
		EXPECT_EQ (nullptr, i->protocol) << i->name;
	}
	EXPECT_TRUE (a.seen.empty ());
}

TEST (ControlProtocolManagerTest, AProtocolStartedLaterIsHandedTheSelectionAndFollowsItWhileRunning)
{
	ControlProtocolManager& m = ControlProtocolManager::instance ();
	static Counts counts;
	ControlProtocolInfo* info =
		m.add_protocol ("Selection Surface", [] () { return new CountingProtocol (counts, false); });
	StripableNotificationListPtr before (new StripableNotificationList);
	// Sent while this protocol is stopped: the manager has to remember the list in order to hand
	// it over at the start.
	m.stripable_selection_changed (before);
	EXPECT_TRUE (counts.selections.empty ());

	ASSERT_EQ (0, m.activate (*info));
	ASSERT_EQ (1u, counts.selections.size ());
	EXPECT_EQ (before, counts.selections[0]);
	StripableNotificationListPtr after (new StripableNotificationList);
	m.stripable_selection_changed (after);
	ASSERT_EQ (2u, counts.selections.size ());
	EXPECT_EQ (after, counts.selections[1]);

	ASSERT_EQ (0, m.deactivate (*info));
	EXPECT_EQ (0, counts.guis_torn_down) << "it has no editor";
	// The protocol is deleted by now, so the manager must no longer reach it; the count stays at
	// 2.
	m.stripable_selection_changed (before);
	EXPECT_EQ (2u, counts.selections.size ());
}

namespace {

/* a protocol with one setting */
class SettingsProtocol : public ControlProtocol
{
public:
	SettingsProtocol ()
		: ControlProtocol ("Settings Surface")
	{
	}
	XMLNode& get_state () override
	{
		// The base class makes the node, and the setting is added to it.
		XMLNode& n = ControlProtocol::get_state ();
		n.set_property ("colour", colour);
		return n;
	}
	int set_state (XMLNode const& n, int) override
	{
		n.get_property ("colour", colour);
		return 0;
	}
	std::string colour = "grey";
};

} // namespace

TEST (ControlProtocolManagerTest, SettingsAndTheRunningStateAreSavedAndStartTheProtocolsAgain)
{
	ControlProtocolManager& m = ControlProtocolManager::instance ();
	XMLTree t;
	ASSERT_TRUE (t.read_buffer ("<ControlProtocols>"
				    "<Protocol name='Settings Surface' active='1' colour='blue'/>"
				    "<Protocol name='Surface Of Another Build' active='1' speed='9'/>"
				    "<Protocol active='1'/>"
				    "</ControlProtocols>"));
	/* read before the protocol was known: its settings wait for it */
	ASSERT_EQ (0, m.set_state (*t.root (), 7000));
	// Registering alone starts nothing, although the state already read says active='1'. It takes
	// the next set_state to start the protocol.
	ControlProtocolInfo* info = m.add_protocol ("Settings Surface", [] () { return new SettingsProtocol; });
	ASSERT_FALSE (info->protocol);
	ASSERT_EQ (0, m.set_state (*t.root (), 7000));
	ASSERT_TRUE (info->protocol);
	SettingsProtocol* p = dynamic_cast<SettingsProtocol*> (info->protocol);
	EXPECT_EQ ("blue", p->colour);
	// Differs from both the default "grey" and the "blue" that was read, so "red" in the saved
	// state can only come from the running protocol.
	p->colour = "red";

	// The caller owns the node that get_state returns, hence the unique_ptr.
	std::unique_ptr<XMLNode> saved (&m.get_state ());
	XMLNode const* mine = nullptr;
	XMLNode const* other = nullptr;
	for (XMLNode const* c : saved->children ("Protocol")) {
		std::string n;
		c->get_property ("name", n);
		if (n == "Settings Surface") {
			mine = c;
		} else if (n == "Surface Of Another Build") {
			other = c;
		}
	}
	ASSERT_TRUE (mine);
	ASSERT_TRUE (other) << "settings of a protocol this build lacks are kept";
	std::string v;
	EXPECT_TRUE (mine->get_property ("colour", v) && v == "red");
	EXPECT_TRUE (mine->get_property ("active", v) && v == "1");
	EXPECT_TRUE (other->get_property ("speed", v) && v == "9");

	/* stopped, it is saved as such with its last settings, and a state
	 * that says so starts nothing */
	ASSERT_EQ (0, m.deactivate (*info));
	// This deletes the earlier tree, so mine and other must not be used from here on.
	saved.reset (&m.get_state ());
	for (XMLNode* c : saved->children ("Protocol")) {
		std::string n;
		if (c->get_property ("name", n) && n == "Settings Surface") {
			EXPECT_TRUE (c->get_property ("active", v) && v == "0");
			EXPECT_TRUE (c->get_property ("colour", v) && v == "red");
		}
	}
	ASSERT_EQ (0, m.set_state (*saved, 7000));
	EXPECT_FALSE (info->protocol);
	ASSERT_EQ (0, m.activate (*info));
	// The object that was set to "red" is deleted and a new one begins as "grey", so the manager
	// must have kept the settings and passed them on at the start.
	EXPECT_EQ ("red", dynamic_cast<SettingsProtocol*> (info->protocol)->colour);
	ASSERT_EQ (0, m.deactivate (*info));
}
