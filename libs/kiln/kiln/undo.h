/* UndoTransaction and UndoHistory: the session's history of named steps.

   An UndoTransaction is one named step made of commands, which it owns;
   undo runs them backwards, redo forwards. A command that asks to be
   dropped (its object died) leaves the transaction and is freed at the
   transaction's next operation (not inside the signal that announced it).

   UndoHistory owns the transactions on its undo and redo lists; adding one
   clears the redo list; a depth above 0 limits how many are kept. Changed
   is emitted once after every operation that alters the lists.

   One thread (the GUI thread) uses a history; everything allocates. */

#ifndef KILN_UNDO_H
#define KILN_UNDO_H

#include <list>
#include <string>
#include <sys/time.h>

#include "kiln/command.h"
#include "kiln/scoped_connections.h"
#include "kiln/signals.h"

class UndoTransaction : public Command
{
public:
	UndoTransaction ();
	~UndoTransaction ();

	/* takes ownership */
	void add_command (Command* const);
	/* removes without freeing */
	void remove_command (Command* const);
	void clear ();
	bool empty () const override;
	size_t size () const { return _actions.size (); }

	void operator() () override;
	void undo () override;
	void redo () override;

	XMLNode& get_state () override;

	void set_timestamp (struct timeval& t) { _timestamp = t; }
	struct timeval const& timestamp () const { return _timestamp; }

	bool clearing () const { return _clearing; }

private:
	void command_dropped (Command*);
	void free_dropped ();

	std::list<Command*> _actions;
	std::list<Command*> _dropped;
	struct timeval _timestamp;
	bool _clearing;

	UndoTransaction (UndoTransaction const&) = delete;
	UndoTransaction& operator= (UndoTransaction const&) = delete;
};

class UndoHistory : public Kiln::ScopedConnectionList
{
public:
	UndoHistory ();
	~UndoHistory ();

	/* takes ownership; an empty transaction is freed and not added */
	void add (UndoTransaction* ut);
	void undo (unsigned int n);
	void redo (unsigned int n);

	unsigned long undo_depth () const { return _undo_list.size (); }
	unsigned long redo_depth () const { return _redo_list.size (); }

	std::string next_undo () const { return _undo_list.empty () ? std::string () : _undo_list.back ()->name (); }
	std::string next_redo () const { return _redo_list.empty () ? std::string () : _redo_list.back ()->name (); }

	void clear ();
	void clear_undo ();
	void clear_redo ();

	/* the newest depth transactions, oldest first (all for a negative
	   depth); a new node owned by the caller */
	XMLNode& get_state (int32_t depth = 0);

	/* 0 keeps every transaction */
	void set_depth (uint32_t);
	uint32_t depth () const { return _depth; }

	Kiln::Signal0<void> Changed;
	Kiln::Signal0<void> BeginUndoRedo;
	Kiln::Signal0<void> EndUndoRedo;

private:
	void remove (UndoTransaction*);
	void trim ();
	void prune ();

	bool _clearing;
	uint32_t _depth;
	std::list<UndoTransaction*> _undo_list;
	std::list<UndoTransaction*> _redo_list;
};

#endif
