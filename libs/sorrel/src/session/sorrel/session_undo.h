/* SessionUndo: the session's undo history and the command being built,
 * owned by the session (Session::undo ()). */

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <kiln/id.h>
#include <kiln/signals.h>

class Command;
class UndoHistory;
class UndoTransaction;

namespace Kiln {
class StatefulDestructible;
}

namespace SORREL {

class Session;

class SessionUndo
{
public:
	explicit SessionUndo (Session&);
	~SessionUndo ();

	SessionUndo (SessionUndo const&) = delete;
	SessionUndo& operator= (SessionUndo const&) = delete;

	/* Commands nest: an inner begin joins the open command (its name is
	 * the outermost's), and only the outermost commit adds the step to
	 * the history; an abort drops the open command whatever the depth. */
	void begin_reversible_command (std::string const& name);
	void commit_reversible_command (::Command* cmd = 0);
	void abort_reversible_command ();
	/* open begin_reversible_command brackets */
	uint32_t reversible_command_depth () const { return _trans_depth; }
	/* Takes ownership; joins the open command, or becomes one of its own. */
	void add_command (::Command*);
	void undo (uint32_t n = 1);
	void redo (uint32_t n = 1);
	::UndoHistory& history () { return *_history; }
	/* The undo steps saved beside the snapshot's state file (the current
	 * snapshot's for an empty name) become the history again. Steps of
	 * objects the engine cannot find again, or of kinds it cannot rebuild,
	 * are left out. 0 when read (also when there is no file), -1 when the
	 * file cannot be read. GUI thread, once the session is loaded. */
	int restore_history (std::string const& snapshot);
	/* An object outside the engine (a GUI one) whose undo steps the
	 * history holds: restore_history rebuilds the steps that name its id.
	 * The object leaves the factory when it is destroyed. */
	void register_with_memento_command_factory (Kiln::ID, Kiln::StatefulDestructible*);
	Kiln::StatefulDestructible* memento_command_object (Kiln::ID const&) const;
	std::string next_undo () const;
	std::string next_redo () const;
	uint32_t undo_depth () const;
	uint32_t redo_depth () const;

private:
	friend class Session;
	/* a full save writes the history beside the state */
	friend class SessionState;

	/* with "save-history": the newest "save-history-depth" undo steps
	 * beside the state file */
	void save_history (std::string const& snapshot);

	Session& _session;
	std::unique_ptr<::UndoHistory> _history; // complete type in the sources
	std::map<Kiln::ID, Kiln::StatefulDestructible*> _memento_objects;
	std::map<Kiln::ID, Kiln::ScopedConnection> _memento_object_connections;
	::UndoTransaction* _current_trans = nullptr;
	uint32_t _trans_depth = 0;
};

} // namespace SORREL
