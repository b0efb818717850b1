/* Where an owner's controls and group cues live: side by side, and for as
 * long as anyone holds them, whatever became of their owner. */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sorrel/automation_control.h"
#include "sorrel/automation_list.h"
#include "sorrel/control_arena.h"

using namespace SORREL;

TEST (ControlArena, ControlsSitTogetherAndOutliveTheirArena)
{
	boost::shared_ptr<AutomationControl> a, b;
	boost::shared_ptr<ReadOnlyControl> c;
	{
		ControlArena arena;
		a = arena.make<AutomationControl> ("a", AutomationControl::Range ());
		b = arena.make<AutomationControl> ("b", AutomationControl::Range ());
		c = arena.make<ReadOnlyControl> ("c", AutomationControl::Range ());
		const uintptr_t pa = (uintptr_t) a.get (), pc = (uintptr_t) c.get ();
		EXPECT_LT (pc - pa, ControlArena::block_size) << "made one after another, in one block";
		/* more than a block's worth: later ones go on in new blocks */
		std::vector<boost::shared_ptr<AutomationControl>> many;
		for (size_t i = 0; i < 3 * ControlArena::block_size / sizeof (AutomationControl); ++i) {
			many.push_back (arena.make<AutomationControl> ("m", AutomationControl::Range ()));
			many.back ()->set_value (0.5);
		}
		for (auto const& m : many) {
			ASSERT_EQ (m->get_value (), 0.5);
		}
	}
	/* the arena is gone; the controls still work and go when let go */
	a->set_value (0.25);
	b->set_value (0.75);
	c->set_value_rt (0.125);
	EXPECT_EQ (a->get_value (), 0.25);
	EXPECT_EQ (b->get_value (), 0.75);
	EXPECT_EQ (c->get_value (), 0.125);
	boost::weak_ptr<AutomationControl> w = a;
	a.reset ();
	EXPECT_TRUE (w.expired ());
}

TEST (GroupCue, EveryCueStartsRaisedEvenInASlotLetGo)
{
	/* a new owner looks at its controls at least once */
	for (int round = 0; round < 2; ++round) {
		std::vector<std::shared_ptr<std::atomic<bool>>> cues;
		for (int i = 0; i < 8; ++i) {
			cues.push_back (AutomationList::make_group_cue ());
		}
		for (auto const& c : cues) {
			EXPECT_TRUE (c->load ()) << "round " << round;
			c->store (false);
		}
	}
}
