/* The control-surface protocol manager: registered protocols start and
 * stop through it, each change is announced once with its record, a
 * protocol that cannot be made leaves the record stopped and unannounced,
 * and a protocol that starts late is handed the current selection. */
#include <gtest/gtest.h>

#include <vector>

#include <kiln/signals.h>

#include "sorrel/control_protocol_manager.h"

using namespace SORREL;

namespace {

// Drives the shared manager with a protocol that tallies what is done to it, since the manager
// makes and destroys that protocol itself. A factory lambda returns a CountingProtocol, whose
// constructor, destructor and overrides write into a Counts that outlives it, so the tests can
// still read the tally after the protocol is gone. Announcements listens to ProtocolStatusChange
// beside it. The manager is a single instance, so the tests look only at the records they add.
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
	~CountingProtocol () { ++_c.gone; }
	bool has_editor () const { return _editor; }
	void tear_down_gui () { ++_c.guis_torn_down; }
	void stripable_selection_changed (StripableNotificationListPtr sl) { _c.selections.push_back (sl); }

private:
	Counts& _c;
	bool _editor;
};

// Whether the protocol ran is noted when the signal comes, because the record is changed in place:
// after a start and a stop both entries in seen point to one record whose protocol is null by
// then. The scoped connection ends with this object.
struct Announcements {
	Kiln::ScopedConnection c;
	std::vector<ControlProtocolInfo*> seen;
	std::vector<bool> running;
	Announcements ()
	{
		ControlProtocolManager::instance ().ProtocolStatusChange.connect_same_thread (
			c, [this] (ControlProtocolInfo* i) {
				seen.push_back (i);
				running.push_back (i->protocol != nullptr);
			});
	}
};

} // namespace

TEST (ControlProtocolManagerTest, ARegisteredProtocolStartsAndStopsAndEachChangeIsAnnouncedOnce)
{
	ControlProtocolManager& m = ControlProtocolManager::instance ();
	// Static because the record keeps the factory beyond this call, and so that the lambda can use
	// it without a capture.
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
	// Stepping back two from the end below needs two entries, so a shorter list must stop the test
	// here.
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
	// Stopping what is already stopped succeeds too, and destroys nothing further.
	EXPECT_EQ (0, m.deactivate (*info));
	EXPECT_EQ (1, counts.gone);

	// Four successful calls, but only the first start and the first stop changed anything, so
	// there are two entries.
	EXPECT_EQ ((std::vector<ControlProtocolInfo*> { info, info }), a.seen);
	EXPECT_EQ ((std::vector<bool> { true, false }), a.running);
}

TEST (ControlProtocolManagerTest, AProtocolThatCannotBeMadeStaysStoppedAndIsNotAnnounced)
{
	ControlProtocolManager& m = ControlProtocolManager::instance ();
	ControlProtocolInfo* broken = m.add_protocol ("Broken Surface", [] () { return nullptr; });
	// This record holds a default-constructed factory, while the one above has a factory that runs
	// and returns null.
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
	// Both lists stay empty; the checks tell them apart by pointer, not by content.
	StripableNotificationListPtr before (new StripableNotificationList);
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
	m.stripable_selection_changed (before);
	EXPECT_EQ (2u, counts.selections.size ());
}
