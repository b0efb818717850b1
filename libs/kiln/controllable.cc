/*
 * Holds a named, flagged value that can be set in its own units or as a fraction from 0 to 1 of
 * its range, and saves and restores it as XML. The mapping between the two is linear here, and
 * get_interface and set_interface go through it.
 */
#include <kiln/controllable.h>
#include <kiln/xml++.h>

using namespace Kiln;

std::string const Controllable::xml_node_name = "Controllable";

// Shared by all controllables; the weak pointer says which one is meant without keeping it alive.
Signal1<void, boost::weak_ptr<Controllable>> Controllable::GUIFocusChanged;
Signal1<bool, boost::weak_ptr<Controllable>> Controllable::StartLearning;
Signal1<void, boost::weak_ptr<Controllable>> Controllable::StopLearning;
Signal1<void, boost::weak_ptr<Controllable>> Controllable::ClearLearning;
Signal1<std::string, boost::weak_ptr<Controllable>> Controllable::DescribeBinding;
Signal1<std::string, boost::weak_ptr<Controllable>> Controllable::DescribeForUser;

Controllable::Controllable (std::string const& name, Flag f)
	: value_changed (Changed)
	, _name (name)
	, _flags (f)
{
}

// With a range of -20 to 20, the value 10 gives 30 / 40 = 0.75, and interface_to_internal() turns
// 0.75 back into 10.
double
Controllable::internal_to_interface (double val, bool) const
{
	double const lo = lower ();
	double const hi = upper ();
	return (val - lo) / (hi - lower ());
}

double
Controllable::interface_to_internal (double fraction, bool) const
{
	double const lo = lower ();
	double const hi = upper ();
	return lo + fraction * (hi - lower ());
}

float
Controllable::get_interface (bool rotary) const
{
	return (float) internal_to_interface (get_value (), rotary);
}

void
Controllable::set_interface (float fraction, bool rotary)
{
	if (fraction <= 0.f) {
		fraction = 0.f;
	} else if (!(fraction <= 1.f)) {
		/* above the range, or not a number */
		fraction = 1.f;
	}
	set_value (interface_to_internal (fraction, rotary), NoGroup);
}

XMLNode&
Controllable::get_state ()
{
	// The caller owns the node.
	XMLNode* node = new XMLNode (xml_node_name);
	node->set_property ("name", _name);
	node->set_property ("id", id ().to_s ());
	node->set_property ("flags", (int32_t) _flags);
	node->set_property ("value", get_save_value ());
	add_extra_xml_to (*node);
	return *node;
}

int
Controllable::set_state (XMLNode const& node, int /*version*/)
{
	set_id (node);

	int32_t f;
	// A property that is missing leaves the current setting. Flags come first, so set_value() runs
	// with the restored ones.
	if (node.get_property ("flags", f)) {
		_flags = Flag (f);
	}

	double val;
	if (node.get_property ("value", val)) {
		set_value (val, NoGroup);
	}

	save_extra_xml (node);
	return 0;
}
