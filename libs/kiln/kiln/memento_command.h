/* MementoCommand<T>: an undo step that keeps the whole XML state of one
   object from before an edit and from after it, and restores one or the
   other with the object's set_state().

   The command owns both nodes (either may be null: that direction then does
   nothing) and its binder, which finds the object and names it in the XML
   form ("obj-id", "type-name"). When the object is destroyed the binder and
   then the command emit drop_request, once; from then on the command must
   not run and its holder discards it.

   T needs id(), set_state() and the destruction_notice of a
   Kiln::Destructible. Built in the GUI thread; runs where the undo history
   runs it; the object's destruction reaches the command synchronously in
   the destroying thread. Allocates. */

#ifndef KILN_MEMENTO_COMMAND_H
#define KILN_MEMENTO_COMMAND_H

#include <string>

#include <boost/bind/bind.hpp>

#include "kiln/command.h"
#include "kiln/demangle.h"
#include "kiln/destructible.h"
#include "kiln/scoped_connections.h"
#include "kiln/stateful.h"
#include "kiln/xml++.h"

/* Finds the object of a memento command and writes how to find it again. */
template <class T>
class MementoCommandBinder : public Kiln::Destructible
{
public:
	virtual T& get () const = 0;

	/* the namespace-qualified class name of the object's dynamic type */
	virtual std::string type_name () const { return Kiln::demangled_name (get ()); }

	/* adds the properties that identify the object */
	virtual void add_state (XMLNode*) = 0;
};

/* The binder of an object reached directly; drops itself when it dies. */
template <class T>
class SimpleMementoCommandBinder : public MementoCommandBinder<T>
{
public:
	explicit SimpleMementoCommandBinder (T& o)
		: _object (o)
	{
		_object.destruction_notice.connect_same_thread (
			_object_death_connection, boost::bind (&SimpleMementoCommandBinder::object_died, this));
	}

	T& get () const override { return _object; }

	void add_state (XMLNode* node) override { node->set_property ("obj-id", _object.id ().to_s ()); }

	void object_died () { this->drop_request (); }

private:
	T& _object;
	Kiln::ScopedConnection _object_death_connection;
};

template <class T>
class MementoCommand : public Command
{
public:
	MementoCommand (T& object, XMLNode* before, XMLNode* after)
		: _binder (new SimpleMementoCommandBinder<T> (object))
		, _before (before)
		, _after (after)
	{
		connect_binder ();
	}

	/* takes ownership of the binder */
	MementoCommand (MementoCommandBinder<T>* binder, XMLNode* before, XMLNode* after)
		: _binder (binder)
		, _before (before)
		, _after (after)
	{
		connect_binder ();
	}

	~MementoCommand ()
	{
		delete _before;
		delete _after;
		delete _binder;
	}

	void binder_dying () { drop_request (); }

	void operator() () override
	{
		if (_after) {
			_binder->get ().set_state (*_after, Kiln::Stateful::current_state_version);
		}
	}

	void undo () override
	{
		if (_before) {
			_binder->get ().set_state (*_before, Kiln::Stateful::current_state_version);
		}
	}

	XMLNode& get_state () override
	{
		std::string name;
		if (_before && _after) {
			name = "MementoCommand";
		} else if (_before) {
			name = "MementoUndoCommand";
		} else {
			name = "MementoRedoCommand";
		}
		XMLNode* node = new XMLNode (name);
		_binder->add_state (node);
		node->set_property ("type-name", _binder->type_name ());
		if (_before) {
			node->add_child_copy (*_before);
		}
		if (_after) {
			node->add_child_copy (*_after);
		}
		return *node;
	}

	XMLNode const* before () const { return _before; }
	XMLNode const* after () const { return _after; }

protected:
	MementoCommandBinder<T>* _binder;
	XMLNode* _before;
	XMLNode* _after;
	Kiln::ScopedConnection _binder_death_connection;

private:
	void connect_binder ()
	{
		_binder->drop_request.connect_same_thread (_binder_death_connection,
							   boost::bind (&MementoCommand::binder_dying, this));
	}

	MementoCommand (MementoCommand const&) = delete;
	MementoCommand& operator= (MementoCommand const&) = delete;
};

#endif
