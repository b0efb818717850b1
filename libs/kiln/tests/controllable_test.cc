/* The default interface mapping and the saved state of controllables. */

#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include <kiln/controllable.h>
#include <kiln/xml++.h>

namespace {

// The smallest usable controllable: a stored number with a chosen range. It does not clamp, so the
// tests see exactly the value the base class hands to set_value.
struct Knob : public Kiln::Controllable {
	Knob (double lo = 0.0, double hi = 1.0)
		: Kiln::Controllable ("knob")
		, v (0)
		, lo (lo)
		, hi (hi)
	{
	}
	void set_value (double x, GroupControlDisposition gcd) override
	{
		v = x;
		last_gcd = gcd;
		// Sent on every call, even when the value is the same, so counting notices counts the
		// calls to set_value.
		Changed (true, gcd);
	}
	double get_value () const override { return v; }
	double lower () const override { return lo; }
	double upper () const override { return hi; }
	double v, lo, hi;
	GroupControlDisposition last_gcd = UseGroup;
};

} // namespace

// Over -1 to 1, the value 0 lies at (0 + 1) / 2 = 0.5, and position 0.25 gives -1 + 0.25 * 2 =
// -0.5. The value 3 maps to (3 + 1) / 2 = 2, outside 0 to 1.
TEST (Controllable, DefaultMappingIsLinearOverTheRange)
{
	Knob shuttle (-1.0, 1.0);
	shuttle.set_value (0.0, Kiln::Controllable::NoGroup);
	EXPECT_FLOAT_EQ (shuttle.get_interface (), 0.5f);
	shuttle.set_interface (0.25f);
	EXPECT_DOUBLE_EQ (shuttle.get_value (), -0.5);
	EXPECT_EQ (shuttle.last_gcd, Kiln::Controllable::NoGroup);
	EXPECT_DOUBLE_EQ (shuttle.internal_to_interface (3.0), 2.0); /* no clamping */
}

TEST (Controllable, SetInterfaceClamps)
{
	struct {
		float pos;
		double value;
	} const cases[] = {
		{ 1.7f, 1.0 },
		{ -2.0f, 0.0 },
		{ 0.0f, 0.0 },
		{ std::numeric_limits<float>::quiet_NaN (), 1.0 },
	};
	// NaN fails every ordered comparison, so where it lands depends on how the clamp is written;
	// the top of the range is expected.
	for (auto const& c : cases) {
		Knob k;
		k.set_interface (c.pos);
		EXPECT_DOUBLE_EQ (k.get_value (), c.value) << c.pos;
	}
	Knob k;
	EXPECT_DOUBLE_EQ (k.get_save_value (), k.get_value ());
	EXPECT_EQ (k.get_user_string (), "");
	EXPECT_DOUBLE_EQ (k.normal (), 0.0);
}

TEST (Controllable, StateRoundTrip)
{
	Knob a;
	a.set_flags (Kiln::Controllable::Toggle);
	a.set_value (0.75, Kiln::Controllable::NoGroup);
	// get_state returns a reference to a node the caller must delete, so the unique_ptr takes its
	// address.
	std::unique_ptr<XMLNode> node (&a.get_state ());
	EXPECT_EQ (node->name (), "Controllable");

	Knob b;
	int changes = 0;
	Kiln::ScopedConnection c;
	b.value_changed.connect_same_thread (
		c, [&changes] (bool, Kiln::Controllable::GroupControlDisposition) { ++changes; });
	EXPECT_EQ (b.set_state (*node, Kiln::Stateful::current_state_version), 0);
	EXPECT_DOUBLE_EQ (b.get_value (), 0.75);
	EXPECT_TRUE (b.toggled ());
	EXPECT_EQ (b.id (), a.id ());
	// Restoring has to announce the new value exactly once.
	EXPECT_EQ (changes, 1);
}

TEST (Controllable, FocusSignalIsClassWide)
{
	boost::shared_ptr<Knob> k (new Knob);
	boost::shared_ptr<Kiln::Controllable> seen;
	// The signal is static and outlives this test. The connection is declared after seen and so is
	// dropped before it, which keeps the lambda from writing to a dead variable.
	Kiln::ScopedConnection c;
	Kiln::Controllable::GUIFocusChanged.connect_same_thread (
		c, [&seen] (boost::weak_ptr<Kiln::Controllable> w) { seen = w.lock (); });
	Kiln::Controllable::GUIFocusChanged (k);
	EXPECT_EQ (seen, k);
	EXPECT_EQ (k->shared_from_this (), seen);
}
