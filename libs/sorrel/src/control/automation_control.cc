#include "sorrel/automation_control.h"

#include <cmath>

#include <kiln/xml++.h>

namespace SORREL {

AutomationControl::AutomationControl (std::string const& name, Range const& range)
	: _name (name)
	, _range (range)
	, _value (range.normal)
{
	_value.store (clamp (range.normal));
}

double
AutomationControl::clamp (double v) const
{
	if (std::isnan (v)) {
		v = _range.normal;
	}
	if (_range.toggled) {
		return v >= 0.5 * (_range.lower + _range.upper) ? _range.upper : _range.lower;
	}
	if (_range.integer_step) {
		v = std::round (v);
	}
	return std::min (_range.upper, std::max (_range.lower, v));
}

void
AutomationControl::set_value (double v, GroupControlDisposition gcd)
{
	const double nv = clamp (v);
	const double old = _value.exchange (nv);
	if (old != nv) {
		Changed (true, gcd); /* EMIT SIGNAL */
	}
}

double
AutomationControl::internal_to_interface (double v) const
{
	const double lo = _range.lower;
	const double hi = _range.upper;
	if (hi <= lo) {
		return 0.0;
	}
	if (_range.logarithmic && lo > 0.0) {
		return std::log (std::max (lo, v) / lo) / std::log (hi / lo);
	}
	return (v - lo) / (hi - lo);
}

double
AutomationControl::interface_to_internal (double p) const
{
	p = std::min (1.0, std::max (0.0, p));
	const double lo = _range.lower;
	const double hi = _range.upper;
	if (_range.logarithmic && lo > 0.0) {
		return lo * std::pow (hi / lo, p);
	}
	return lo + p * (hi - lo);
}

XMLNode&
AutomationControl::get_state () const
{
	XMLNode* node = new XMLNode ("Controllable");
	node->set_property ("name", _name);
	node->set_property ("id", _id);
	node->set_property ("value", get_value ());
	return *node;
}

int
AutomationControl::set_state (XMLNode const& node, int)
{
	Kiln::ID id;
	if (node.get_property ("id", id)) {
		_id = id;
	}
	double v;
	if (node.get_property ("value", v)) {
		_value.store (clamp (v));
	}
	return 0;
}

ReadOnlyControl::ReadOnlyControl (std::string const& name, Range const& range)
	: AutomationControl (name, range)
{
	_writable = false;
	/* a meter starts at its default, not clamped to a toggle */
	_value.store (range.normal);
}

} // namespace SORREL
