/*
 * Records the property changes of one object as a command that can be run, undone and written as
 * XML. They come from the object's present diff or from a saved Changes node, and both
 * constructors leave _changes non-null, which the other methods rely on. The object is held
 * weakly: once it is gone, running and undoing do nothing, and its drop_request is passed on as
 * the command's own.
 */
#include "kiln/stateful_diff_command.h"
#include "kiln/demangle.h"
#include "kiln/xml++.h"

#include <boost/bind/bind.hpp>

namespace Kiln {

StatefulDiffCommand::StatefulDiffCommand (boost::shared_ptr<StatefulDestructible> s)
	: _object (s)
	, _changes (nullptr)
{
	_changes = s->get_changes_as_properties (this);
	if (!_changes) {
		_changes = new PropertyList;
	}
	s->drop_request.connect_same_thread (*this, boost::bind (&StatefulDiffCommand::object_going_away, this));
}

StatefulDiffCommand::StatefulDiffCommand (boost::shared_ptr<StatefulDestructible> s, XMLNode const& n)
	: _object (s)
	, _changes (nullptr)
{
	XMLNode const* changes = n.child ("Changes");
	_changes = changes ? s->property_factory (*changes) : new PropertyList;
	s->drop_request.connect_same_thread (*this, boost::bind (&StatefulDiffCommand::object_going_away, this));
}

StatefulDiffCommand::~StatefulDiffCommand ()
{
	delete _changes;
}

void
StatefulDiffCommand::object_going_away ()
{
	drop_request ();
}

void
StatefulDiffCommand::operator() ()
{
	if (boost::shared_ptr<Stateful> s = _object.lock ()) {
		s->apply_changes (*_changes);
	}
}

void
StatefulDiffCommand::undo ()
{
	if (boost::shared_ptr<Stateful> s = _object.lock ()) {
		// An owning list clones its properties when copied, so inverting p leaves _changes as it
		// was for a redo.
		PropertyList p (*_changes);
		p.invert ();
		s->apply_changes (p);
	}
}

XMLNode&
StatefulDiffCommand::get_state ()
{
	boost::shared_ptr<Stateful> s = _object.lock ();
	// Returned by reference but made with new: the caller has to delete it.
	XMLNode* node = new XMLNode ("StatefulDiffCommand");
	if (!s) {
		return *node; /* the object is gone: nothing to write */
	}
	node->set_property ("obj-id", s->id ().to_s ());
	node->set_property ("type-name", demangled_name (*s.get ()));
	XMLNode* changes = new XMLNode ("Changes");
	_changes->get_changes_as_xml (changes);
	node->add_child_nocopy (*changes);
	return *node;
}

bool
StatefulDiffCommand::empty () const
{
	return _changes->empty ();
}

} // namespace Kiln
