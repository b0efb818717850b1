/*
 * Holds the settings of one feed into a foldback target: level, pre-fader switch, enable switch
 * and pan, each an automation control with its own range. The target is kept both as an id, which
 * is what gets saved, and as a weak pointer, which feeds () compares. Loading builds a send with
 * default controls and then overwrites those found in the node.
 */
#include "sorrel/foldback_send.h"

#include <kiln/xml++.h>

#include "sorrel/automation_control.h"
#include "sorrel/panner_shell.h"
#include "sorrel/route.h"

namespace SORREL {

Kiln::Signal0<void> FoldbackSend::RouteSendsChanged;

namespace {

ParameterDescriptor
level_range ()
{
	ParameterDescriptor d (BusSendLevel);
	d.lower = 0.f;
	d.upper = 2.f;
	d.normal = 1.f;
	return d;
}

ParameterDescriptor
switch_range (float normal)
{
	ParameterDescriptor d (PluginAutomation);
	d.lower = 0.f;
	d.upper = 1.f;
	d.normal = normal;
	d.toggled = true;
	return d;
}

ParameterDescriptor
pan_range ()
{
	ParameterDescriptor d (PanAzimuthAutomation);
	d.lower = 0.f;
	d.upper = 1.f;
	d.normal = 0.5f;
	return d;
}

} // namespace

FoldbackSend::FoldbackSend ()
	: _gain (new AutomationControl ("foldback-level", level_range ()))
	, _pre (new AutomationControl ("foldback-pre-fader", switch_range (0.f)))
	, _enable (new AutomationControl ("foldback-enable", switch_range (1.f)))
	, _pan (new AutomationControl ("foldback-pan", pan_range ()))
	/* the kind its counts give: the feed is weighed where it is mixed */
	, _panner_shell (new PannerShell (boost::shared_ptr<Pannable> (new Pannable (_pan, nullptr)), nullptr, false))
{
}

FoldbackSend::FoldbackSend (boost::shared_ptr<Route> target)
	: FoldbackSend ()
{
	// The delegated constructor has already built the controls and the shell, so only the target
	// is left to set. A null target leaves both id and pointer unset.
	if (target) {
		_target_id = target->id ();
		set_target (target);
	}
}

bool
FoldbackSend::feeds (Route const& r) const
{
	// An expired or unset target locks to null, which equals no route's address, so the answer is
	// then false.
	boost::shared_ptr<Route> t = _target.lock ();
	return t.get () == &r;
}

boost::shared_ptr<Panner>
FoldbackSend::panner () const
{
	return _panner_shell->panner ();
}

bool
FoldbackSend::pre_fader () const
{
	// The switch is stored as a number: exactly 0.5 still reads as off.
	return _pre->get_value () > 0.5;
}

bool
FoldbackSend::enabled () const
{
	return _enable->get_value () > 0.5;
}

XMLNode&
FoldbackSend::get_state () const
{
	XMLNode* node = new XMLNode ("FoldbackSend");
	node->set_property ("target", _target_id);
	node->add_child_nocopy (_gain->get_state ());
	node->add_child_nocopy (_pre->get_state ());
	node->add_child_nocopy (_enable->get_state ());
	node->add_child_nocopy (_pan->get_state ());
	return *node;
}

boost::shared_ptr<FoldbackSend>
FoldbackSend::from_state (XMLNode const& node, int version)
{
	Kiln::ID id;
	if (!node.get_property ("target", id)) {
		return boost::shared_ptr<FoldbackSend> ();
	}
	boost::shared_ptr<FoldbackSend> s (new FoldbackSend ());
	// Only the id is restored here; the route itself is not looked up.
	s->_target_id = id;
	for (XMLNode* child : node.children ("Controllable")) {
		std::string name;
		child->get_property ("name", name);
		// Controls are matched by name, so the order of the children is free. Unknown names are
		// ignored, and a control without a child keeps its default.
		for (auto const& c : { s->_gain, s->_pre, s->_enable, s->_pan }) {
			if (c->name () == name) {
				c->restore_state (*child, version);
			}
		}
	}
	return s;
}

} // namespace SORREL
