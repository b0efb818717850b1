/* EditorHistory: the editor's undo. It brackets the session's reversible
 * commands with the selection before and after them, keeps the editor's
 * own history of selection changes, and keeps the undo and redo actions'
 * labels and sensitivity in step with the session's history. It owns the
 * selection memento the session's saved steps refer to. A component of
 * the editor. GUI thread only.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include <glibmm/refptr.h>

#include "editor/editor_component.h"

namespace Gtk {
class Action;
}

namespace SORREL {
class Session;
}

class SelectionMemento;
class XMLNode;

class EditorHistory : public EditorComponent
{
public:
	explicit EditorHistory (Editor*);
	~EditorHistory () override;

	/* the actions whose labels and sensitivity follow the histories */
	void set_actions (Glib::RefPtr<Gtk::Action> undo, Glib::RefPtr<Gtk::Action> redo,
			  Glib::RefPtr<Gtk::Action> undo_selection, Glib::RefPtr<Gtk::Action> redo_selection);
	/* every editing step holds the selection memento's states: a saved step
	 * comes back only when the session finds the memento again */
	void register_selection_memento (SORREL::Session&);

	void begin_reversible_command (std::string const& name);
	void commit_reversible_command ();
	void abort_reversible_command ();
	/* open begin_reversible_command brackets: the session counts them */
	size_t reversible_command_depth () const;
	/* a new history of selection changes, holding the current selection */
	void begin_selection_op_history ();
	void begin_reversible_selection_op (std::string const& name);
	void commit_reversible_selection_op ();
	void undo_selection_op ();
	void redo_selection_op ();
	/* the saved selections, newest first, and how far undo went back */
	size_t selection_op_history_length () const { return _selection_op_history.size (); }
	unsigned selection_op_history_position () const { return _selection_op_history_it; }
	/* the undo and redo actions' labels follow the session's history */
	void history_changed ();
	/* n steps of the session's history, none while recording */
	void undo (uint32_t n);
	void redo (uint32_t n);
	/* once the editor has idled: the actions as the session's history
	 * stands, and a new selection history */
	void start_after_idle ();

private:
	/* the session whose history undo and redo step through, a drag in
	 * progress ended first; none, and nothing touched, while it records */
	SORREL::Session* session_to_step ();
	std::unique_ptr<SelectionMemento> _selection_memento;
	/* the selection as the outermost open bracket found it */
	std::unique_ptr<XMLNode> _before;
	std::list<std::unique_ptr<XMLNode>> _selection_op_history;
	unsigned _selection_op_history_it;
	unsigned _selection_op_depth;
	Glib::RefPtr<Gtk::Action> _undo_action;
	Glib::RefPtr<Gtk::Action> _redo_action;
	Glib::RefPtr<Gtk::Action> _undo_selection_action;
	Glib::RefPtr<Gtk::Action> _redo_selection_action;
};
