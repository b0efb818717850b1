/*
 * Keeps undoable steps and moves them between an undo and a redo list. A transaction owns its
 * commands and runs them forwards, or backwards to undo; a history owns its transactions, newest
 * at the back of the undo list. Both unlink an entry when its drop_request arrives. _clearing
 * mutes those handlers during bulk deletes, so the list being walked does not change underneath
 * the loop.
 */
#include "kiln/undo.h"
#include "kiln/xml++.h"

#include <algorithm>

#include <boost/bind/bind.hpp>

UndoTransaction::UndoTransaction ()
	: _clearing (false)
{
	gettimeofday (&_timestamp, nullptr);
}

UndoTransaction::~UndoTransaction ()
{
	// Sent before the commands go, so that UndoHistory::remove unlinks this transaction while it
	// is still whole.
	drop_request ();
	clear ();
}

void
UndoTransaction::add_command (Command* const cmd)
{
	free_dropped ();
	cmd->drop_request.connect_same_thread (*this, boost::bind (&UndoTransaction::command_dropped, this, cmd));
	_actions.push_back (cmd);
}

void
UndoTransaction::remove_command (Command* const action)
{
	_actions.remove (action);
}

void
UndoTransaction::command_dropped (Command* cmd)
{
	if (_clearing) {
		return;
	}
	if (std::find (_actions.begin (), _actions.end (), cmd) == _actions.end ()) {
		return;
	}
	_actions.remove (cmd);
	/* we are inside cmd's own signal: free it later */
	_dropped.push_back (cmd);
}

void
UndoTransaction::free_dropped ()
{
	std::list<Command*> d;
	// Swapped out first: a drop that arrives during the deletes goes into _dropped, not into the
	// list being walked.
	d.swap (_dropped);
	for (Command* c : d) {
		delete c;
	}
}

void
UndoTransaction::clear ()
{
	_clearing = true;
	drop_connections ();
	for (Command* c : _actions) {
		delete c;
	}
	_actions.clear ();
	free_dropped ();
	_clearing = false;
}

bool
UndoTransaction::empty () const
{
	return _actions.empty ();
}

void
UndoTransaction::operator() ()
{
	free_dropped ();
	/* a command may drop another one while it runs: walk a copy */
	std::list<Command*> actions (_actions);
	for (Command* c : actions) {
		if (std::find (_actions.begin (), _actions.end (), c) != _actions.end ()) {
			(*c) ();
		}
	}
}

void
UndoTransaction::undo ()
{
	free_dropped ();
	std::list<Command*> actions (_actions);
	// Backwards, since a later command may build on an earlier one: A, B, C are undone as C, B, A.
	for (auto i = actions.rbegin (); i != actions.rend (); ++i) {
		if (std::find (_actions.begin (), _actions.end (), *i) != _actions.end ()) {
			(*i)->undo ();
		}
	}
}

void
UndoTransaction::redo ()
{
	free_dropped ();
	std::list<Command*> actions (_actions);
	for (Command* c : actions) {
		if (std::find (_actions.begin (), _actions.end (), c) != _actions.end ()) {
			c->redo ();
		}
	}
}

XMLNode&
UndoTransaction::get_state ()
{
	XMLNode* node = new XMLNode ("UndoTransaction");
	node->set_property ("tv-sec", static_cast<int64_t> (_timestamp.tv_sec));
	node->set_property ("tv-usec", static_cast<int64_t> (_timestamp.tv_usec));
	node->set_property ("name", _name);
	for (Command* c : _actions) {
		node->add_child_nocopy (c->get_state ());
	}
	return *node;
}

/* ---- UndoHistory -------------------------------------------------------- */

UndoHistory::UndoHistory ()
	: _clearing (false)
	, _depth (0)
{
}

UndoHistory::~UndoHistory ()
{
	_clearing = true;
	drop_connections ();
	for (UndoTransaction* ut : _undo_list) {
		delete ut;
	}
	for (UndoTransaction* ut : _redo_list) {
		delete ut;
	}
}

// A depth of 0 means no limit. With five steps held, a depth of 3 deletes the two oldest, at the
// front.
void
UndoHistory::set_depth (uint32_t d)
{
	_depth = d;
	if (_depth > 0 && _undo_list.size () > _depth) {
		trim ();
		Changed ();
	}
}

void
UndoHistory::trim ()
{
	_clearing = true;
	while (_depth > 0 && _undo_list.size () > _depth) {
		UndoTransaction* ut = _undo_list.front ();
		_undo_list.pop_front ();
		delete ut;
	}
	_clearing = false;
}

// Takes ownership of ut; an empty one is deleted at once. A new step also deletes the redo list,
// whose steps followed from a state that has now been left.
void
UndoHistory::add (UndoTransaction* const ut)
{
	if (ut->empty ()) {
		delete ut;
		return;
	}
	ut->drop_request.connect_same_thread (*this, boost::bind (&UndoHistory::remove, this, ut));
	_undo_list.push_back (ut);
	trim ();

	_clearing = true;
	for (UndoTransaction* r : _redo_list) {
		delete r;
	}
	_redo_list.clear ();
	_clearing = false;

	Changed ();
}

// Unlinks without deleting: ~UndoTransaction sends this signal, so a delete here would destroy ut
// twice.
void
UndoHistory::remove (UndoTransaction* const ut)
{
	if (_clearing) {
		return;
	}
	_undo_list.remove (ut);
	_redo_list.remove (ut);
	Changed ();
}

void
UndoHistory::prune ()
{
	/* steps whose every command was dropped (their objects died) */
	_clearing = true;
	for (auto* l : { &_undo_list, &_redo_list }) {
		for (auto i = l->begin (); i != l->end ();) {
			if ((*i)->empty ()) {
				delete *i;
				i = l->erase (i);
			} else {
				++i;
			}
		}
	}
	_clearing = false;
}

void
UndoHistory::undo (unsigned int n)
{
	prune ();
	if (n == 0 || _undo_list.empty ()) {
		return;
	}
	BeginUndoRedo ();
	// From A, B, C, undo (2) leaves A and a redo list of C, B; redo (1) then brings B back. A
	// larger n stops when the list runs out.
	while (n-- && !_undo_list.empty ()) {
		UndoTransaction* ut = _undo_list.back ();
		_undo_list.pop_back ();
		ut->undo ();
		_redo_list.push_back (ut);
	}
	EndUndoRedo ();
	Changed ();
}

void
UndoHistory::redo (unsigned int n)
{
	prune ();
	if (n == 0 || _redo_list.empty ()) {
		return;
	}
	BeginUndoRedo ();
	while (n-- && !_redo_list.empty ()) {
		UndoTransaction* ut = _redo_list.back ();
		_redo_list.pop_back ();
		ut->redo ();
		_undo_list.push_back (ut);
	}
	EndUndoRedo ();
	Changed ();
}

void
UndoHistory::clear_redo ()
{
	_clearing = true;
	for (UndoTransaction* ut : _redo_list) {
		delete ut;
	}
	_redo_list.clear ();
	_clearing = false;
	Changed ();
}

void
UndoHistory::clear_undo ()
{
	_clearing = true;
	for (UndoTransaction* ut : _undo_list) {
		delete ut;
	}
	_undo_list.clear ();
	_clearing = false;
	Changed ();
}

void
UndoHistory::clear ()
{
	_clearing = true;
	for (UndoTransaction* ut : _undo_list) {
		delete ut;
	}
	_undo_list.clear ();
	for (UndoTransaction* ut : _redo_list) {
		delete ut;
	}
	_redo_list.clear ();
	_clearing = false;
	Changed ();
}

// The caller owns the returned node. Redo steps are not saved. Depth 0 gives a bare node, a
// negative depth all undo steps, a positive one the newest: from A, B, C, depth 2 takes C, then
// puts B in front, so the oldest is written first.
XMLNode&
UndoHistory::get_state (int32_t depth)
{
	XMLNode* node = new XMLNode ("UndoHistory");
	if (depth == 0) {
		return *node;
	}
	std::list<UndoTransaction*> chosen;
	for (auto i = _undo_list.rbegin (); i != _undo_list.rend (); ++i) {
		if (depth > 0 && chosen.size () >= static_cast<size_t> (depth)) {
			break;
		}
		chosen.push_front (*i);
	}
	for (UndoTransaction* ut : chosen) {
		node->add_child_nocopy (ut->get_state ());
	}
	return *node;
}
