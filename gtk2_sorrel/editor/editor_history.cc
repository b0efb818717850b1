/*
 * Runs two histories side by side: the session's reversible commands, and a local list of
 * selection states for steps that change nothing but the selection. An outermost command saves the
 * selection at its begin and adds the before and after states at its commit. Committing such a
 * command, undoing or redoing all restart the selection list, so selection steps never reach back
 * across an edit. Begin and commit calls must be paired, since both kinds of bracket nest and act
 * when the outermost one closes.
 */
#include "editor/editor_history.h"

#include <iostream>

#include <gtkmm/action.h>

#include "kiln/compose.h"
#include "kiln/memento_command.h"
#include "kiln/xml++.h"
#include "sorrel/session.h"
#include "sorrel/session_record.h"
#include "sorrel/session_undo.h"

#include "config/i18n.h"
#include "editor/editor.h"
#include "editor/ops/clipboard.h"
#include "lanes/drag.h"
#include "lanes/selection_memento.h"

EditorHistory::EditorHistory (Editor* e)
	: EditorComponent (e)
	, _selection_memento (new SelectionMemento ())
	, _selection_op_history_it (0)
	, _selection_op_depth (0)
{
}

// Defined here because the header merely declares SelectionMemento and XMLNode, and the unique_ptr
// members need the full types to delete them.
EditorHistory::~EditorHistory () {}

void
EditorHistory::set_actions (Glib::RefPtr<Gtk::Action> undo, Glib::RefPtr<Gtk::Action> redo,
			    Glib::RefPtr<Gtk::Action> undo_selection, Glib::RefPtr<Gtk::Action> redo_selection)
{
	_undo_action = undo;
	_redo_action = redo;
	_undo_selection_action = undo_selection;
	_redo_selection_action = redo_selection;
}

void
EditorHistory::register_selection_memento (SORREL::Session& s)
{
	// The factory gets a bare pointer while this object keeps ownership, so the memento has to
	// outlive the session's use of it.
	s.undo ().register_with_memento_command_factory (_selection_memento->id (), _selection_memento.get ());
}

void
EditorHistory::start_after_idle ()
{
	SORREL::Session* const s = _editor->session ();
	if (_undo_action) {
		_undo_action->set_sensitive (s && s->undo ().undo_depth () > 0);
	}
	if (_redo_action) {
		_redo_action->set_sensitive (false);
	}
	begin_selection_op_history ();
}

void
EditorHistory::begin_reversible_command (std::string const& name)
{
	SORREL::Session* const s = _editor->session ();
	if (!s) {
		return;
	}
	// Nested begins leave the first saved selection alone, so the undo step returns to the state
	// before the whole command.
	if (s->undo ().reversible_command_depth () == 0) {
		_before.reset (&_selection_memento->get_state ());
	}
	s->undo ().begin_reversible_command (name);
}

size_t
EditorHistory::reversible_command_depth () const
{
	SORREL::Session* const s = _editor->session ();
	return s ? s->undo ().reversible_command_depth () : 0;
}

void
EditorHistory::commit_reversible_command ()
{
	SORREL::Session* const s = _editor->session ();
	if (!s) {
		return;
	}
	// Read before the session's commit below, which closes the bracket. The selection step also
	// has to be added while the command is still open.
	const uint32_t depth = s->undo ().reversible_command_depth ();
	if (depth == 1 && _before) {
		/* the outermost bracket closes: the selection's step joins the command */
		s->undo ().add_command (new MementoCommand<SelectionMemento> (*_selection_memento, _before.release (),
									      &_selection_memento->get_state ()));
		if (_redo_action) {
			_redo_action->set_sensitive (false);
		}
		if (_undo_action) {
			_undo_action->set_sensitive (true);
		}
		begin_selection_op_history ();
	} else if (depth == 0) {
		std::cerr << "Please call begin_reversible_command() before commit_reversible_command()." << std::endl;
	}
	s->undo ().commit_reversible_command ();
}

void
EditorHistory::abort_reversible_command ()
{
	SORREL::Session* const s = _editor->session ();
	if (!s) {
		return;
	}
	// With the saved selection gone, a commit without a new outermost begin adds no selection
	// step.
	_before.reset ();
	s->undo ().abort_reversible_command ();
}

void
EditorHistory::begin_selection_op_history ()
{
	_selection_op_depth = 0;
	_selection_op_history_it = 0;
	_selection_op_history.clear ();
	for (Glib::RefPtr<Gtk::Action> const& a : { _undo_selection_action, _redo_selection_action }) {
		if (a) {
			a->set_sensitive (false);
		}
	}
	// The list starts with the present selection as its base entry, so the first change has
	// something to go back to.
	_selection_op_history.emplace_front (&_selection_memento->get_state ());
}

void
EditorHistory::begin_reversible_selection_op (std::string const&)
{
	if (_editor->session ()) {
		++_selection_op_depth;
	}
}

void
EditorHistory::commit_reversible_selection_op ()
{
	SORREL::Session* const s = _editor->session ();
	if (!s) {
		return;
	}
	// Inner commits just lower the depth; the state is stored once, as the outermost bracket
	// closes.
	if (_selection_op_depth == 1) {
		// With states c, b, a (newest first) and one undo done, position 1 points at b. A new
		// selection d drops c, and the list becomes d, b, a at position 0.
		if (_selection_op_history_it > 0 && _selection_op_history_it < _selection_op_history.size ()) {
			/* the undone entries go: a new change replaces them */
			for (unsigned n = 0; n < _selection_op_history_it; ++n) {
				_selection_op_history.pop_front ();
			}
		}
		_selection_op_history.emplace_front (&_selection_memento->get_state ());
		_selection_op_history_it = 0;
		if (_undo_selection_action) {
			_undo_selection_action->set_sensitive (true);
		}
		if (_redo_selection_action) {
			_redo_selection_action->set_sensitive (false);
		}
	}
	// Keeps a surplus commit from wrapping the unsigned depth round to a huge value.
	if (_selection_op_depth > 0) {
		--_selection_op_depth;
	}
}

void
EditorHistory::undo_selection_op ()
{
	SORREL::Session* const s = _editor->session ();
	if (!s) {
		return;
	}
	// The position counts back from the newest entry, and undoing moves it without removing
	// anything, so redo can come forward again.
	++_selection_op_history_it;
	unsigned n = 0;
	for (std::unique_ptr<XMLNode> const& node : _selection_op_history) {
		if (n == _selection_op_history_it) {
			_selection_memento->set_state (*node, Kiln::Stateful::current_state_version);
			if (_redo_selection_action) {
				_redo_selection_action->set_sensitive (true);
			}
		}
		++n;
	}
	// The oldest entry is the base and has nothing before it: with three entries, undo goes grey
	// once the position reaches 2.
	if (_selection_op_history_it + 1 >= _selection_op_history.size () && _undo_selection_action) {
		_undo_selection_action->set_sensitive (false);
	}
}

void
EditorHistory::redo_selection_op ()
{
	SORREL::Session* const s = _editor->session ();
	if (!s) {
		return;
	}
	if (_selection_op_history_it > 0) {
		--_selection_op_history_it;
	}
	unsigned n = 0;
	for (std::unique_ptr<XMLNode> const& node : _selection_op_history) {
		if (n == _selection_op_history_it) {
			_selection_memento->set_state (*node, Kiln::Stateful::current_state_version);
			if (_undo_selection_action) {
				_undo_selection_action->set_sensitive (true);
			}
		}
		++n;
	}
	// Position 0 is the newest state, so there is nothing further to redo.
	if (_selection_op_history_it == 0 && _redo_selection_action) {
		_redo_selection_action->set_sensitive (false);
	}
}

void
EditorHistory::history_changed ()
{
	SORREL::Session* const s = _editor->session ();
	if (!s) {
		return;
	}
	if (_undo_action) {
		std::string const next = s->undo ().next_undo ();
		// The part before the bar is context for translators. With a next step named "import" the
		// label reads "Undo (import)".
		_undo_action->property_label () = s->undo ().undo_depth () == 0
							  ? Q_ ("Command|Undo")
							  : string_compose (Q_ ("Command|Undo (%1)"), next);
		/* steps made outside the editor (a fader's) are undone here too */
		_undo_action->set_sensitive (s->undo ().undo_depth () > 0);
	}
	if (_redo_action) {
		std::string const next = s->undo ().next_redo ();
		if (s->undo ().redo_depth () == 0) {
			_redo_action->property_label () = _ ("Redo");
			_redo_action->set_sensitive (false);
		} else {
			_redo_action->property_label () = string_compose (_ ("Redo (%1)"), next);
			_redo_action->set_sensitive (true);
		}
	}
}

SORREL::Session*
EditorHistory::session_to_step ()
{
	SORREL::Session* const s = _editor->session ();
	/* a take being recorded, or a drag going on, would be pulled from
	 * under the user */
	if (s && s->record ().actively_recording ()) {
		return 0;
	}
	if (_editor->drag_active ()) {
		// The drag ends before the history moves, since the step may change what is being dragged.
		_editor->drags ()->abort ();
	}
	_editor->clipboard ().paste_count = 0;
	return s;
}

void
EditorHistory::undo (uint32_t n)
{
	SORREL::Session* const s = session_to_step ();
	if (!s) {
		return;
	}
	s->undo ().undo (n);
	// Depth is asked after the steps have run, so undoing the last one greys the action.
	if (_undo_action && s->undo ().undo_depth () == 0) {
		_undo_action->set_sensitive (false);
	}
	if (_redo_action) {
		_redo_action->set_sensitive (true);
	}
	begin_selection_op_history ();
}

void
EditorHistory::redo (uint32_t n)
{
	SORREL::Session* const s = session_to_step ();
	if (!s) {
		return;
	}
	s->undo ().redo (n);
	if (_redo_action && s->undo ().redo_depth () == 0) {
		_redo_action->set_sensitive (false);
	}
	if (_undo_action) {
		_undo_action->set_sensitive (true);
	}
	begin_selection_op_history ();
}
