/* Command: one undoable step of a session's history. operator() does (and
   redoes) it, undo() takes it back, get_state() gives its XML form.
   A command announces through drop_request (DropReferences) that it can no
   longer run, e.g. because the object it changes was destroyed; its holder
   then discards it.

   Commands are built in the GUI thread and run where the undo history runs
   them. They allocate; never use them from the audio thread. */

#ifndef KILN_COMMAND_H
#define KILN_COMMAND_H

#include <string>

#include "kiln/scoped_connections.h"
#include "kiln/stateful_destructible.h"

class Command : public Kiln::StatefulDestructible, public Kiln::ScopedConnectionList
{
public:
	virtual ~Command () {}

	virtual void operator() () = 0;
	virtual void undo () = 0;
	virtual void redo () { (*this) (); }

	void set_name (std::string const& str) { _name = str; }
	std::string const& name () const { return _name; }

	/* a new node owned by the caller */
	XMLNode& get_state () override;
	/* commands are not restored from XML by themselves */
	int set_state (XMLNode const&, int /*version*/) override { return 0; }

	virtual bool empty () const { return false; }

protected:
	Command () {}
	explicit Command (std::string const& name)
		: _name (name)
	{
	}

	std::string _name;
};

#endif
