/*
 * Gives an object a set of registered properties and moves their values between XML, change lists
 * and listeners. Applied changes are gathered in a PropertyChange, shown to post_set and passed to
 * send_change, which emits PropertyChanged or, while suspended, merges them into _pending_changed
 * until the last resume. _lock guards that pending set. The id and the Extra node are kept beside
 * the properties.
 */
#include "kiln/stateful.h"

namespace Kiln {

/* the engine's present state format; the engine may set its own at start */
int Stateful::current_state_version = 6000;
int Stateful::loading_state_version = 6000;

namespace {
// One flag per thread, so a thread that loads with fresh ids does not disturb ids being read in
// another.
thread_local bool regenerate_ids = false;
}

Stateful::Stateful ()
	: _extra_xml (nullptr)
	, _properties (new OwnedPropertyList)
	, _stateful_frozen (0)
{
}

Stateful::~Stateful ()
{
	delete _properties;
	delete _extra_xml;
}

void
Stateful::add_property (PropertyBase& s)
{
	_properties->add (s);
}

bool
Stateful::apply_changes (PropertyBase const& prop)
{
	auto i = _properties->find (prop.property_id ());
	if (i == _properties->end ()) {
		return false;
	}
	i->second->apply_changes (&prop);
	return true;
}

PropertyChange
Stateful::apply_changes (PropertyList const& list)
{
	PropertyChange c;
	// Suspended until post_set is done, so that changes it sends itself join these and listeners
	// get them together at the resume.
	suspend_property_changes ();
	for (auto const& p : list) {
		// Ids this object does not have are passed over. An id that is found is reported even if
		// its value stays the same.
		if (_properties->find (p.first) != _properties->end () && apply_changes (*p.second)) {
			c.add (p.first);
		}
	}
	post_set (c);
	send_change (c);
	resume_property_changes ();
	return c;
}

PropertyChange
Stateful::set_values (XMLNode const& node)
{
	PropertyChange c;
	for (auto const& p : *_properties) {
		if (p.second->set_value (node)) {
			c.add (p.first);
		}
	}
	// send_change is not called here: the changed ids go back to the caller.
	post_set (c);
	return c;
}

void
Stateful::add_properties (XMLNode& node)
{
	for (auto const& p : *_properties) {
		p.second->get_value (node);
	}
}

void
Stateful::clear_changes ()
{
	for (auto const& p : *_properties) {
		p.second->clear_changes ();
	}
	std::lock_guard<std::mutex> lm (_lock);
	_pending_changed.clear ();
}

void
Stateful::clear_owned_changes ()
{
	for (auto const& p : *_properties) {
		p.second->clear_owned_changes ();
	}
}

bool
Stateful::changed () const
{
	for (auto const& p : *_properties) {
		if (p.second->changed ()) {
			return true;
		}
	}
	return false;
}

PropertyList*
Stateful::get_changes_as_properties (Command* cmd) const
{
	PropertyList* pl = new PropertyList;
	for (auto const& p : *_properties) {
		p.second->get_changes_as_properties (*pl, cmd);
	}
	// No changes gives null, not an empty list. Otherwise the caller owns the list.
	if (pl->empty ()) {
		delete pl;
		return nullptr;
	}
	return pl;
}

void
Stateful::rdiff (std::vector<Command*>& cmds) const
{
	for (auto const& p : *_properties) {
		p.second->rdiff (cmds);
	}
}

PropertyList*
Stateful::property_factory (XMLNode const& history_node) const
{
	PropertyList* prop_list = new PropertyList;
	for (auto const& p : *_properties) {
		if (PropertyBase* prop = p.second->clone_from_xml (history_node)) {
			prop_list->add (prop);
		}
	}
	// May be empty but is never null; the caller owns it.
	return prop_list;
}

void
Stateful::suspend_property_changes ()
{
	++_stateful_frozen;
}

void
Stateful::resume_property_changes ()
{
	PropertyChange what_changed;
	{
		// The count and the pending set change under the lock send_change holds for its check, so
		// no change can be queued after the last resume took the set. After two suspends the first
		// resume only counts 2 down to 1; the second delivers.
		std::lock_guard<std::mutex> lm (_lock);
		if (_stateful_frozen.load () <= 0) {
			return; /* unbalanced resume */
		}
		if (--_stateful_frozen > 0) {
			return;
		}
		what_changed.swap (_pending_changed);
	}
	// Outside the lock, since mid_thaw and the listeners may suspend or send again.
	mid_thaw (what_changed);
	send_change (what_changed);
}

void
Stateful::send_change (PropertyChange const& what_changed)
{
	if (what_changed.empty ()) {
		return;
	}
	{
		std::lock_guard<std::mutex> lm (_lock);
		if (property_changes_suspended ()) {
			_pending_changed.add (what_changed);
			return;
		}
	}
	PropertyChanged (what_changed);
}

XMLNode*
Stateful::extra_xml (std::string const& str, bool add_if_missing)
{
	XMLNode* n = nullptr;
	if (_extra_xml) {
		n = _extra_xml->child (str);
	}
	if (!n && add_if_missing) {
		n = new XMLNode (str);
		add_extra_xml (*n);
	}
	return n;
}

void
Stateful::add_extra_xml (XMLNode& node)
{
	if (!_extra_xml) {
		_extra_xml = new XMLNode ("Extra");
	}
	// Extra takes ownership of node and deletes others of its name. A node it already holds is
	// left alone, or it would be deleted here and then added.
	if (_extra_xml->child (node.name ()) != &node) {
		_extra_xml->remove_nodes_and_delete (node.name ());
		_extra_xml->add_child_nocopy (node);
	}
}

void
Stateful::save_extra_xml (XMLNode const& node)
{
	for (XMLNode const* c : node.children ()) {
		// The first Extra child is copied in place of the old one; without such a child the old
		// one stays.
		if (c->name () == "Extra") {
			delete _extra_xml;
			_extra_xml = new XMLNode (*c);
			return;
		}
	}
}

void
Stateful::add_extra_xml_to (XMLNode& node) const
{
	if (_extra_xml) {
		node.add_child_copy (*_extra_xml);
	}
}

bool
Stateful::set_id (XMLNode const& node)
{
	// While ids are regenerated the one in the XML is ignored, and the result is true even if
	// there is none.
	if (regenerate_xml_or_string_ids ()) {
		reset_id ();
		return true;
	}
	XMLProperty const* p = node.property ("id");
	if (!p) {
		return false;
	}
	_id = p->value ();
	return true;
}

void
Stateful::set_id (std::string const& str)
{
	if (regenerate_xml_or_string_ids ()) {
		reset_id ();
	} else {
		_id = str;
	}
}

void
Stateful::reset_id ()
{
	_id.reset ();
}

void
Stateful::set_regenerate_xml_and_string_ids_in_this_thread (bool yn)
{
	regenerate_ids = yn;
}

bool
Stateful::regenerate_xml_or_string_ids ()
{
	return regenerate_ids;
}

} // namespace Kiln
