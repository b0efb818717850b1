/* The automation watch of the session the GUI shows: a pass that is still
 * open when its session is unbound, replaced or deleted lands in its list
 * and ends there; a held touch ends with it. */
#include "sorrel/automation_control.h"
#include "sorrel/automation_watch.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

TEST_F (SessionTest, TheWatchFinishesOpenPassesWhenItsSessionGoes)
{
	enum How { Unbound, Replaced, Deleted };
	struct Case {
		const char* what;
		How how;
		AutoState state;
	} const cases[] = {
		{ "Write, unbound", Unbound, Write },
		{ "Touch held, another session bound", Replaced, Touch },
		{ "Latch held, the session deleted", Deleted, Latch },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		std::unique_ptr<Session> s = make_session (std::string ("watched") + std::to_string (&c - cases));
		std::unique_ptr<Session> other;
		AutomationWatch::instance ().set_session (s.get ());

		AutomationControl::Range r;
		boost::shared_ptr<AutomationControl> ac (new AutomationControl ("level", r));
		ac->alist ()->fast_simple_add (0, 0.125);
		ac->alist ()->fast_simple_add (3000, 0.125);
		ac->set_automation_state (c.state);
		if (c.state == Write) {
			ac->set_value (0.75);
		} else {
			ac->start_touch (0);
			ac->set_value (0.75);
		}
		/* the transport rolls and no stop follows */
		for (samplepos_t pos = 0; pos < 500; pos += 100) {
			ac->automation_run (pos, 100, true);
		}

		switch (c.how) {
		case Unbound:
			AutomationWatch::instance ().set_session (nullptr);
			break;
		case Replaced:
			other = make_session (std::string ("next") + std::to_string (&c - cases));
			AutomationWatch::instance ().set_session (other.get ());
			break;
		case Deleted:
			s.reset ();
			break;
		}
		EXPECT_FALSE (ac->alist ()->in_write_pass ());
		EXPECT_FALSE (ac->touching ());
		EXPECT_DOUBLE_EQ (ac->alist ()->eval (200), 0.75);
		EXPECT_DOUBLE_EQ (ac->alist ()->eval (2500), 0.125) << "the pass ran past where it was written";
		AutomationWatch::instance ().set_session (nullptr);
	}
	EXPECT_EQ (AutomationWatch::instance ().session (), nullptr);
}
