#include <gtest/gtest.h>

#include <gdk/gdk.h>

#include "guikit/keyboard.h"

using Guikit::Keyboard;

/* Lock keys and held buttons are no modifiers a click is read with. */
TEST (Keyboard, NoModifiersActiveLooksAtTheRelevantModifiersOnly)
{
	struct Case {
		uint32_t state;
		bool none;
	} const cases[] = {
		{ 0, true },
		{ GDK_LOCK_MASK, true },
		{ GDK_MOD2_MASK, true }, /* num lock */
		{ GDK_BUTTON2_MASK | GDK_BUTTON1_MASK, true },
		{ GDK_CONTROL_MASK, false },
		{ GDK_SHIFT_MASK, false },
		{ GDK_MOD1_MASK, false },
		{ GDK_MOD4_MASK | GDK_LOCK_MASK, false },
	};
	for (Case const& c : cases) {
		EXPECT_EQ (c.none, Keyboard::no_modifiers_active (c.state)) << std::hex << c.state;
	}
}
