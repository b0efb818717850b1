#include "sorrel/automation_control.h"

#include <algorithm>
#include <cmath>

#include <kiln/xml++.h>

namespace SORREL {

namespace {

ParameterDescriptor
descriptor_of (AutomationControl::Range const& r)
{
	ParameterDescriptor d (PluginAutomation);
	d.lower = (float) r.lower;
	d.upper = (float) r.upper;
	d.normal = (float) r.normal;
	d.toggled = r.toggled;
	d.integer_step = r.integer_step;
	d.logarithmic = r.logarithmic;
	return d;
}

Kiln::Controllable::Flag
flags_of (ParameterDescriptor const& d)
{
	return d.toggled ? Kiln::Controllable::Toggle : Kiln::Controllable::Flag (0);
}

} // namespace

AutomationControl::AutomationControl (std::string const& name, ParameterDescriptor const& desc)
	: Kiln::Controllable (name, flags_of (desc))
	, _desc (desc)
	, _value (desc.normal)
	, _list (new AutomationList (Tessera::Parameter ((uint32_t) desc.type),
				     Tessera::ControlList::default_interpolation (desc.toggled, desc.logarithmic,
										  desc.type == GainAutomation ||
											  desc.type == BusSendLevel)))
{
	_value.store (clamp (desc.normal));
	_list->set_range (desc.lower, desc.upper);
}

AutomationControl::AutomationControl (std::string const& name, Range const& range)
	: AutomationControl (name, descriptor_of (range))
{
}

AutomationControl::Range
AutomationControl::range () const
{
	Range r;
	r.lower = _desc.lower;
	r.upper = _desc.upper;
	r.normal = _desc.normal;
	r.toggled = _desc.toggled;
	r.integer_step = _desc.integer_step;
	r.logarithmic = _desc.logarithmic;
	return r;
}

double
AutomationControl::clamp (double v) const
{
	const double lo = _desc.lower;
	const double hi = _desc.upper;
	if (std::isnan (v)) {
		v = _desc.normal;
	}
	if (_desc.toggled) {
		return v >= 0.5 * (lo + hi) ? hi : lo;
	}
	if (_desc.integer_step) {
		v = std::round (v);
	}
	return std::min (hi, std::max (lo, v));
}

XMLNode&
AutomationControl::get_state ()
{
	XMLNode& node = Controllable::get_state ();
	if (_list->automation_state () != Off || !_list->empty ()) {
		node.add_child_nocopy (_list->get_state ());
	}
	return node;
}

bool
AutomationControl::restore_state (XMLNode const& node, int version)
{
	set_state (node, version);
	if (XMLNode const* l = node.child (AutomationList::xml_node_name.c_str ())) {
		_list->set_state (*l, version);
	} else if (_list->automation_state () != Off || !_list->empty ()) {
		_list->set_automation_state (Off);
		_list->clear ();
	}
	double saved;
	return node.get_property ("value", saved) && clamp (saved) != saved;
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

void
AutomationControl::automation_run (samplepos_t start, pframes_t) noexcept
{
	if (!_list->automation_playback ()) {
		return;
	}
	bool ok;
	const double v = _list->rt_safe_eval ((double) start, ok);
	if (ok) {
		_value.store (clamp (v), std::memory_order_relaxed);
	}
}

double
AutomationControl::internal_to_interface (double v, bool) const
{
	const double lo = _desc.lower;
	const double hi = _desc.upper;
	if (hi <= lo) {
		return 0.0;
	}
	if (_desc.type == GainAutomation && lo == 0.0) {
		return gain_to_slider_position_with_max (v, hi);
	}
	if (_desc.logarithmic && lo > 0.0) {
		return std::log (std::max (lo, v) / lo) / std::log (hi / lo);
	}
	return (v - lo) / (hi - lo);
}

double
AutomationControl::interface_to_internal (double p, bool) const
{
	p = std::min (1.0, std::max (0.0, p));
	const double lo = _desc.lower;
	const double hi = _desc.upper;
	if (_desc.type == GainAutomation && lo == 0.0) {
		return slider_position_to_gain_with_max (p, hi);
	}
	if (_desc.logarithmic && lo > 0.0) {
		return lo * std::pow (hi / lo, p);
	}
	return lo + p * (hi - lo);
}

ReadOnlyControl::ReadOnlyControl (std::string const& name, ParameterDescriptor const& desc)
	: AutomationControl (name, desc)
{
	_writable = false;
	/* a meter starts at its default, not clamped to a switch */
	_value.store (desc.normal);
}

ReadOnlyControl::ReadOnlyControl (std::string const& name, Range const& range)
	: AutomationControl (name, range)
{
	_writable = false;
	_value.store (range.normal);
}

} // namespace SORREL

double
SORREL::gain_to_slider_position_with_max (double gain, double max_gain)
{
	if (!(max_gain > 0.0) || !(gain > 0.0)) {
		return 0.0;
	}
	/* a fourth root: about 1 dB per step at the top, a wide run down to
	 * -60 dB, and nothing at the bottom */
	return std::min (1.0, std::pow (gain / max_gain, 0.25));
}

double
SORREL::slider_position_to_gain_with_max (double pos, double max_gain)
{
	double const p = std::min (1.0, std::max (0.0, pos));
	return p * p * p * p * max_gain;
}
