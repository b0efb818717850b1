/*
 * Gathers edits into undo steps: commands added between begin and commit become one history entry.
 * Brackets nest by a depth count, so two begins need two commits before the entry is added. A
 * closed step that holds commands marks the session dirty, as do undo and redo.
 */
#include "sorrel/session_undo.h"

#include <sys/time.h>

#include <kiln/undo.h>

#include "sorrel/session.h"

namespace SORREL {

SessionUndo::SessionUndo (Session& s)
	: _session (s)
	, _history (new ::UndoHistory ())
{
}

SessionUndo::~SessionUndo ()
{
	delete _current_trans;
}

SessionUndo&
Session::undo ()
{
	return *_undo;
}

SessionUndo const&
Session::undo () const
{
	return *_undo;
}

void
SessionUndo::begin_reversible_command (std::string const& name)
{
	// The outermost begin names the step; a nested name is dropped.
	if (!_current_trans) {
		_current_trans = new ::UndoTransaction ();
		_current_trans->set_name (name);
	}
	++_trans_depth;
}

void
SessionUndo::commit_reversible_command (::Command* cmd)
{
	if (!_current_trans) {
		if (!cmd) {
			return;
		}
		// A lone command gets its own bracket, closed below.
		begin_reversible_command (cmd->name ());
	}
	if (cmd) {
		_current_trans->add_command (cmd);
	}
	if (_trans_depth > 1) {
		/* an inner bracket: the outermost commit closes the step */
		--_trans_depth;
		return;
	}
	_trans_depth = 0;
	if (_current_trans->empty ()) {
		delete _current_trans;
		_current_trans = nullptr;
		return;
	}
	struct timeval now;
	gettimeofday (&now, nullptr);
	_current_trans->set_timestamp (now);
	_history->add (_current_trans);
	// The history holds the transaction now; a pointer left here would let the destructor or an
	// abort delete it.
	_current_trans = nullptr;
	_session.set_dirty ();
}

void
SessionUndo::abort_reversible_command ()
{
	// Drops the whole step at any depth; outer commits still to come without a command then return
	// early.
	delete _current_trans;
	_current_trans = nullptr;
	_trans_depth = 0;
}

void
SessionUndo::add_command (::Command* cmd)
{
	if (!cmd) {
		return;
	}
	if (_current_trans) {
		_current_trans->add_command (cmd);
		return;
	}
	/* outside a bracket: the command is its own entry */
	commit_reversible_command (cmd);
}

void
SessionUndo::undo (uint32_t n)
{
	_history->undo (n);
	_session.set_dirty ();
}

void
SessionUndo::redo (uint32_t n)
{
	_history->redo (n);
	_session.set_dirty ();
}

std::string
SessionUndo::next_undo () const
{
	return _history->next_undo ();
}
std::string
SessionUndo::next_redo () const
{
	return _history->next_redo ();
}
uint32_t
SessionUndo::undo_depth () const
{
	return (uint32_t) _history->undo_depth ();
}
uint32_t
SessionUndo::redo_depth () const
{
	return (uint32_t) _history->redo_depth ();
}

} // namespace SORREL
