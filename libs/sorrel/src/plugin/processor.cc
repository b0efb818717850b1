/*
 * Keeps a processor's name and active flag, announces changes to them, and saves and restores them
 * as XML. The parameter queries all rest on automation_controls (), which gives an empty list
 * here, so with that list they yield empty sets, a null pointer or an empty string.
 */
#include "sorrel/processor.h"

#include <kiln/xml++.h>

#include "sorrel/automation_control.h"
#include "sorrel/automation_list.h"

namespace SORREL {

Processor::Processor (SessionContext& s, std::string const& name)
	: _session (s)
	, _name (name)
{
}

Processor::~Processor () {}

void
Processor::set_name (std::string const& n)
{
	if (n == _name) {
		return;
	}
	_name = n;
	send_change (Kiln::PropertyChange (Properties::name));
}

void
Processor::set_active (bool yn)
{
	// The exchange stores and compares in one step: if two threads both turn false into true, only
	// one sees the old false and emits.
	if (_active.exchange (yn) != yn) {
		ActiveChanged (yn); /* EMIT SIGNAL */
	}
}

std::vector<boost::shared_ptr<AutomationControl>>
Processor::automation_controls () const
{
	return std::vector<boost::shared_ptr<AutomationControl>> ();
}

std::set<Tessera::Parameter>
Processor::what_can_be_automated () const
{
	std::set<Tessera::Parameter> s;
	for (auto const& c : automation_controls ()) {
		s.insert (c->parameter ());
	}
	return s;
}

std::set<Tessera::Parameter>
Processor::what_has_data () const
{
	std::set<Tessera::Parameter> s;
	for (auto const& c : automation_controls ()) {
		if (!c->alist ()->empty ()) {
			s.insert (c->parameter ());
		}
	}
	return s;
}

boost::shared_ptr<AutomationControl>
Processor::automation_control (Tessera::Parameter const& p) const
{
	for (auto const& c : automation_controls ()) {
		if (c->parameter () == p) {
			return c;
		}
	}
	return boost::shared_ptr<AutomationControl> ();
}

std::string
Processor::describe_parameter (Tessera::Parameter const& p) const
{
	boost::shared_ptr<AutomationControl> c = automation_control (p);
	return c ? c->name () : std::string ();
}

XMLNode&
Processor::get_state ()
{
	// Nothing here keeps this heap node, so freeing it falls to the caller.
	XMLNode* node = new XMLNode ("Processor");
	node->set_property ("id", id ());
	node->set_property ("name", _name);
	node->set_property ("active", active ());
	return *node;
}

int
Processor::set_state (XMLNode const& node, int)
{
	/* a copy made while ids are regenerated is a processor of its own */
	set_id (node);
	node.get_property ("name", _name);
	bool a;
	// The flag has no initial value, so it is used only when the property was read; otherwise
	// _active stays as it was. Restoring emits no ActiveChanged.
	if (node.get_property ("active", a)) {
		_active = a;
	}
	return 0;
}

} // namespace SORREL
