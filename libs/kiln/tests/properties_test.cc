/*
 * Checks typed properties from the single value up to whole objects. A descriptor ties a value
 * type to a GLib quark, a Property holds a value together with the one it had before the first
 * change, and a Stateful object such as Thing gathers its properties, turns them into XML and
 * back, and reports changes through PropertyChanged. The descriptors are shared by the tests; each
 * test builds its own properties and objects.
 */
#include <gtest/gtest.h>

#include <glib.h>

#include "kiln/properties.h"
#include "kiln/property_list.h"
#include "kiln/stateful.h"

namespace {

// The quark's text is also the name used in XML, both for the property of a node and for the child
// that records a change.
Kiln::PropertyDescriptor<unsigned int> const length (g_quark_from_static_string ("length"));
Kiln::PropertyDescriptor<long long> const position (g_quark_from_static_string ("position"));
Kiln::PropertyDescriptor<double> const gain (g_quark_from_static_string ("gain"));
Kiln::PropertyDescriptor<bool> const muted (g_quark_from_static_string ("muted"));
Kiln::PropertyDescriptor<std::string> const name (g_quark_from_static_string ("name"));

TEST (Property, RecordsTheFirstChangeAndClearsWhenSetBack)
{
	Kiln::Property<unsigned int> p (length, 3);
	EXPECT_FALSE (p.changed ());
	p = 5;
	EXPECT_TRUE (p.changed ());
	EXPECT_EQ (3u, p.original ());
	EXPECT_EQ (5u, p.val ());
	p = 7;
	EXPECT_EQ (3u, p.original ());
	p = 3;
	EXPECT_FALSE (p.changed ());
	EXPECT_EQ (3u, p.val ());

	p = 5;
	// invert () swaps the two values: 3 to 5 becomes 5 to 3, which is still a change.
	p.invert ();
	EXPECT_EQ (3u, p.val ());
	EXPECT_EQ (5u, p.original ());
	EXPECT_TRUE (p.changed ());
}

TEST (Property, ReadsAndWritesItsNode)
{
	Kiln::Property<long long> p (position, -9000000000LL);
	XMLNode node ("Region");
	p.get_value (node);
	EXPECT_EQ ("-9000000000", node.property ("position")->value ());

	Kiln::Property<long long> q (position, 0);
	// The result says whether the value changed, not whether the node was readable, so equal,
	// missing and unreadable text all give false.
	EXPECT_TRUE (q.set_value (node));
	EXPECT_EQ (-9000000000LL, q.val ());
	EXPECT_TRUE (q.changed ());
	EXPECT_FALSE (q.set_value (node)); /* same text again */

	XMLNode other ("Region");
	EXPECT_FALSE (q.set_value (other)); /* property missing */
	other.set_property ("position", "garbage");
	EXPECT_FALSE (q.set_value (other)); /* unreadable text changes nothing */
	EXPECT_EQ (-9000000000LL, q.val ());
}

TEST (Property, ChangeXmlRoundTrip)
{
	Kiln::Property<double> p (gain, 3.0);
	p = 5.25;
	XMLNode changes ("Changes");
	p.get_changes_as_xml (&changes);
	XMLNode const* c = changes.child ("gain");
	ASSERT_NE (nullptr, c);
	EXPECT_EQ ("3", c->property ("from")->value ());
	EXPECT_EQ ("5.25", c->property ("to")->value ());

	Kiln::PropertyBase* back = p.clone_from_xml (changes);
	ASSERT_NE (nullptr, back);
	auto* typed = dynamic_cast<Kiln::Property<double>*> (back);
	ASSERT_NE (nullptr, typed);
	EXPECT_EQ (3.0, typed->original ());
	EXPECT_EQ (5.25, typed->val ());
	EXPECT_TRUE (typed->changed ());
	// clone_from_xml () returns a new object that the caller owns, or null when the record is
	// missing or has no "to" value.
	delete back;

	XMLNode broken ("Changes");
	broken.add_child ("gain")->set_property ("from", "1");
	EXPECT_EQ (nullptr, p.clone_from_xml (broken));
	EXPECT_EQ (nullptr, p.clone_from_xml (XMLNode ("Changes")));

	Kiln::Property<std::string> s (name, "a");
	s = std::string ("b");
	XMLNode sc ("Changes");
	s.get_changes_as_xml (&sc);
	EXPECT_EQ ("b", sc.child ("name")->property ("to")->value ());
	EXPECT_EQ (nullptr, s.clone_from_xml (sc));
}

TEST (PropertyList, TypedAddKeepsTheFirstAndChangesAreCopied)
{
	Kiln::PropertyList list;
	EXPECT_TRUE (list.add (name, std::string ("first")));
	EXPECT_FALSE (list.add (name, std::string ("second")));
	EXPECT_TRUE (list.add (muted, true));
	ASSERT_EQ (2u, list.size ());
	EXPECT_EQ ("first", dynamic_cast<Kiln::Property<std::string>*> (list[name.property_id])->val ());

	Kiln::Property<bool> m (muted, false);
	Kiln::PropertyList changes;
	m.get_changes_as_properties (changes, nullptr);
	EXPECT_TRUE (changes.empty ());
	m = true;
	// clear_changes () makes true the new starting value, so going to false counts as a change
	// although the property was built with false.
	m.clear_changes ();
	m.get_changes_as_properties (changes, nullptr);
	EXPECT_TRUE (changes.empty ());
	m = false;
	m.get_changes_as_properties (changes, nullptr);
	EXPECT_EQ (1u, changes.size ());
}

/* a small stateful object with two properties */
class Thing : public Kiln::Stateful
{
public:
	Thing ()
		: _name (name, "thing")
		, _length (length, 10)
	{
		add_property (_name);
		add_property (_length);
	}

	XMLNode& get_state () override
	{
		// The caller owns the node behind the returned reference and has to delete it, as the
		// round-trip test does.
		XMLNode* node = new XMLNode ("Thing");
		node->set_property ("id", id ());
		add_properties (*node);
		add_extra_xml_to (*node);
		return *node;
	}

	int set_state (XMLNode const& node, int) override
	{
		set_id (node);
		Kiln::PropertyChange c = set_values (node);
		save_extra_xml (node);
		// The signal goes out last, so that listeners find the id, the values and the extra XML in
		// place; it names just the properties whose value differed.
		send_change (c);
		return 0;
	}

	void set_length (unsigned int l)
	{
		_length = l;
		send_change (Kiln::PropertyChange (length));
	}

	Kiln::Property<std::string> _name;
	Kiln::Property<unsigned int> _length;
};

TEST (Stateful, StateRoundTripAndChangeTracking)
{
	Thing a;
	a.set_length (20);
	a.extra_xml ("GUI", true)->set_property ("height", 44);
	XMLNode& state = a.get_state ();

	Thing b;
	std::vector<Kiln::PropertyChange> seen;
	Kiln::ScopedConnectionList conns;
	b.PropertyChanged.connect_same_thread (conns, [&] (Kiln::PropertyChange const& c) { seen.push_back (c); });
	b.set_state (state, Kiln::Stateful::current_state_version);
	EXPECT_EQ (a.id (), b.id ());
	EXPECT_EQ (20u, b._length.val ());
	// Both objects start with the name "thing", so length, going from 10 to 20, is the one
	// property in the signal.
	ASSERT_EQ (1u, seen.size ());
	EXPECT_TRUE (seen[0].contains (length));
	EXPECT_FALSE (seen[0].contains (name));
	ASSERT_NE (nullptr, b.extra_xml ("GUI"));
	EXPECT_EQ ("44", b.extra_xml ("GUI")->property ("height")->value ());

	EXPECT_TRUE (b.changed ());
	std::unique_ptr<Kiln::PropertyList> pl (b.get_changes_as_properties (nullptr));
	ASSERT_TRUE (pl);
	EXPECT_EQ (1u, pl->size ());
	b.clear_changes ();
	EXPECT_FALSE (b.changed ());
	EXPECT_EQ (nullptr, b.get_changes_as_properties (nullptr));
	delete &state;
}

TEST (Stateful, SuspendedChangesArriveTogetherOnResume)
{
	Thing t;
	int emissions = 0;
	Kiln::PropertyChange last;
	Kiln::ScopedConnectionList conns;
	t.PropertyChanged.connect_same_thread (conns, [&] (Kiln::PropertyChange const& c) {
		++emissions;
		last = c;
	});
	t.suspend_property_changes ();
	// Suspensions are counted: two calls need two resumes, and the second resume sends one signal
	// holding both changes.
	t.suspend_property_changes ();
	t.set_length (1);
	t.send_change (Kiln::PropertyChange (name));
	t.resume_property_changes ();
	EXPECT_EQ (0, emissions);
	t.resume_property_changes ();
	EXPECT_EQ (1, emissions);
	EXPECT_TRUE (last.contains (length) && last.contains (name));
	t.resume_property_changes (); /* unbalanced: harmless */
	EXPECT_EQ (1, emissions);
}

TEST (Stateful, RegeneratedIdsInThisThread)
{
	Thing a;
	XMLNode node ("Thing");
	node.set_property ("id", a.id ());
	Thing b;
	// While this is on, set_id () gives b a new id in place of the one in the node. It has to be
	// switched off again, or later set_id () calls in this thread would do the same.
	Kiln::Stateful::set_regenerate_xml_and_string_ids_in_this_thread (true);
	b.set_id (node);
	Kiln::Stateful::set_regenerate_xml_and_string_ids_in_this_thread (false);
	EXPECT_NE (a.id (), b.id ());
	b.set_id (node);
	EXPECT_EQ (a.id (), b.id ());
}

} // namespace
