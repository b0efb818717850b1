/* The editor's selection and cut buffer, its lanes as a selection sees
 * them, and the undo steps that bring the selection back. */
#include "editor/editor.h"

#include <iostream>

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/memento_command.h"
#include "kiln/undo.h"
#include "kiln/xml++.h"
#include "sorrel/playlist.h"
#include "sorrel/presentation_info.h"
#include "sorrel/region.h"
#include "sorrel/session.h"
#include "sorrel/stripable.h"
#include "sorrel/track.h"

#include "app/i18n.h"
#include "app/sorrel_ui.h"
#include "editor/editor_drag.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/selection_memento.h"
#include "lanes/stripable_time_axis.h"

using namespace Editing;

void
Editor::setup_selection ()
{
	_selection = new Selection (this, true);
	_cut_buffer = new Selection (this, false);
	_selection_memento = new SelectionMemento ();
	_selection_op_history_it = 0;
	_selection_op_depth = 0;
	TimeAxisView::CatchDeletion.connect (
		_selection_connections, MISSING_INVALIDATOR, [this] (TimeAxisView* tv) { timeaxisview_deleted (tv); },
		Guikit::UI::instance ());
	RegionView::RegionViewGoingAway.connect (
		_selection_connections, MISSING_INVALIDATOR, [this] (RegionView* rv) {
			_region_views.remove (rv);
			if (_clicked_regionview == rv) {
				_clicked_regionview = 0;
			}
			/* a dragged view that goes ends the drag, unless the drag's
			 * own end is what removes it */
			if (_drags && !_drags->ending () && _drags->have_item (rv->get_canvas_group ())) {
				_drags->abort ();
			}
		},
		Guikit::UI::instance ());
	SORREL::PresentationInfo::Change.connect (
		_selection_connections, MISSING_INVALIDATOR,
		[this] (Kiln::PropertyChange const& what) { presentation_info_changed (what); },
		Guikit::UI::instance ());
}

void
Editor::drop_selection ()
{
	_selection_connections.drop_connections ();
	for (std::list<XMLNode*>* l : { &_selection_op_history, &_before }) {
		for (XMLNode* n : *l) {
			delete n;
		}
		l->clear ();
	}
	delete _selection_memento;
	delete _cut_buffer;
	delete _selection;
}

void
Editor::add_time_axis_view (TimeAxisView* tv)
{
	_track_views.push_back (tv);
}

void
Editor::presentation_info_changed (Kiln::PropertyChange const& what)
{
	if (what.contains (SORREL::Properties::selected)) {
		for (TimeAxisView* tv : _selection->tracks) {
			tv->set_selected (false);
			tv->hide_selection ();
		}
	}
	_selection->core_selection_changed (what);
	if (what.contains (SORREL::Properties::selected)) {
		for (TimeAxisView* tv : _selection->tracks) {
			tv->set_selected (true);
		}
	}
}

TrackViewList
Editor::axis_views_from_routes (boost::shared_ptr<SORREL::RouteList> routes) const
{
	TrackViewList t;
	if (!routes) {
		return t;
	}
	for (auto const& r : *routes) {
		if (AxisView* av = axis_view_by_stripable (r)) {
			if (TimeAxisView* tv = dynamic_cast<TimeAxisView*> (av)) {
				t.push_back (tv);
			}
		}
	}
	return t;
}

AxisView*
Editor::axis_view_by_stripable (boost::shared_ptr<SORREL::Stripable> s) const
{
	for (TimeAxisView* tv : _track_views) {
		if (tv->stripable () == s) {
			return tv;
		}
	}
	return 0;
}

AxisView*
Editor::axis_view_by_control (boost::shared_ptr<SORREL::AutomationControl> c) const
{
	for (TimeAxisView* tv : _track_views) {
		if (tv->control () == c) {
			return tv;
		}
		for (auto const& child : tv->get_child_list ()) {
			if (child->control () == c) {
				return child.get ();
			}
		}
	}
	return 0;
}

StripableTimeAxisView*
Editor::get_stripable_time_axis_by_id (Kiln::ID const& id) const
{
	for (TimeAxisView* tv : _track_views) {
		StripableTimeAxisView* stv = dynamic_cast<StripableTimeAxisView*> (tv);
		if (stv && stv->stripable () && stv->stripable ()->id () == id) {
			return stv;
		}
	}
	return 0;
}

void
Editor::region_view_added (RegionView* rv)
{
	_region_views.push_back (rv);
}

void
Editor::get_regionviews_by_id (Kiln::ID const& id, RegionSelection& regions) const
{
	/* the views that each track lane shows of the region in its current playlist */
	for (TimeAxisView* tv : _track_views) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		boost::shared_ptr<SORREL::Track> t = rtv ? rtv->track () : boost::shared_ptr<SORREL::Track> ();
		boost::shared_ptr<SORREL::Playlist> pl = t ? t->playlist () : boost::shared_ptr<SORREL::Playlist> ();
		boost::shared_ptr<SORREL::Region> r = pl ? pl->region_by_id (id) : boost::shared_ptr<SORREL::Region> ();
		if (!r) {
			continue;
		}
		for (RegionView* rv : _region_views) {
			if (&rv->get_time_axis_view () == tv && rv->region () == r) {
				regions.add (rv);
			}
		}
	}
}

void
Editor::select_pending_regions ()
{
	RegionSelection rs;
	for (Kiln::ID const& id : _selection->regions.pending) {
		get_regionviews_by_id (id, rs);
	}
	_selection->set (rs);
}

void
Editor::set_selected_track (TimeAxisView& view, Selection::Operation op, bool no_remove)
{
	begin_reversible_selection_op (_ ("Set Selected Track"));
	switch (op) {
	case Selection::Toggle:
		if (_selection->selected (&view)) {
			if (!no_remove) {
				_selection->remove (&view);
			}
		} else {
			_selection->add (&view);
		}
		break;
	case Selection::Add:
		_selection->add (&view);
		break;
	case Selection::Set:
		_selection->set (&view);
		break;
	case Selection::Extend:
		extend_selection_to_track (view);
		break;
	}
	commit_reversible_selection_op ();
}

void
Editor::set_selection (std::list<Selectable*> s, Selection::Operation op)
{
	if (s.empty ()) {
		return;
	}
	begin_reversible_selection_op (_ ("set selection"));
	switch (op) {
	case Selection::Toggle:
		_selection->toggle (s);
		break;
	case Selection::Set:
		_selection->set (s);
		break;
	case Selection::Extend:
	case Selection::Add:
		_selection->add (s);
		break;
	}
	commit_reversible_selection_op ();
}

bool
Editor::extend_selection_to_track (TimeAxisView& view)
{
	if (_selection->selected (&view)) {
		return false;
	}
	/* from the first to the last of the selected lanes and this one, in
	 * the editor's order; hidden lanes stay out */
	int first = -1, last = -1, at = -1, i = 0;
	for (TimeAxisView* tv : _track_views) {
		if (tv == &view) {
			at = i;
		}
		if (_selection->selected (tv)) {
			first = first < 0 ? i : first;
			last = i;
		}
		++i;
	}
	if (at < 0) {
		return false;
	}
	first = first < 0 ? at : std::min (first, at);
	last = std::max (last, at);
	TrackViewList to_add;
	i = 0;
	for (TimeAxisView* tv : _track_views) {
		if (i >= first && i <= last && (tv == &view || !tv->hidden ()) && !_selection->selected (tv)) {
			to_add.push_back (tv);
		}
		++i;
	}
	_selection->add (to_add);
	return true;
}

void
Editor::begin_reversible_command (std::string const& name)
{
	if (!_session) {
		return;
	}
	_before.push_back (&_selection_memento->get_state ());
	_session->begin_reversible_command (name);
}

void
Editor::commit_reversible_command ()
{
	if (!_session) {
		return;
	}
	if (_before.size () == 1) {
		/* the outermost bracket closes: the selection's step joins the command */
		_session->add_command (new MementoCommand<SelectionMemento> (*_selection_memento, _before.front (),
									     &_selection_memento->get_state ()));
		_before.clear ();
		if (_redo_action) {
			_redo_action->set_sensitive (false);
		}
		if (_undo_action) {
			_undo_action->set_sensitive (true);
		}
		begin_selection_op_history ();
	} else if (_before.empty ()) {
		std::cerr << "Please call begin_reversible_command() before commit_reversible_command()." << std::endl;
	} else {
		delete _before.back ();
		_before.pop_back ();
	}
	_session->commit_reversible_command ();
}

void
Editor::abort_reversible_command ()
{
	if (!_session) {
		return;
	}
	for (XMLNode* n : _before) {
		delete n;
	}
	_before.clear ();
	_session->abort_reversible_command ();
}

void
Editor::begin_selection_op_history ()
{
	_selection_op_depth = 0;
	_selection_op_history_it = 0;
	for (XMLNode* n : _selection_op_history) {
		delete n;
	}
	_selection_op_history.clear ();
	for (Glib::RefPtr<Gtk::Action> const& a : { _undo_selection_action, _redo_selection_action }) {
		if (a) {
			a->set_sensitive (false);
		}
	}
	_selection_op_history.push_front (&_selection_memento->get_state ());
}

void
Editor::begin_reversible_selection_op (std::string const&)
{
	if (_session) {
		++_selection_op_depth;
	}
}

void
Editor::commit_reversible_selection_op ()
{
	if (!_session) {
		return;
	}
	if (_selection_op_depth == 1) {
		if (_selection_op_history_it > 0 && _selection_op_history_it < _selection_op_history.size ()) {
			/* the undone entries go: a new change replaces them */
			for (unsigned n = 0; n < _selection_op_history_it; ++n) {
				delete _selection_op_history.front ();
				_selection_op_history.pop_front ();
			}
		}
		_selection_op_history.push_front (&_selection_memento->get_state ());
		_selection_op_history_it = 0;
		if (_undo_selection_action) {
			_undo_selection_action->set_sensitive (true);
		}
		if (_redo_selection_action) {
			_redo_selection_action->set_sensitive (false);
		}
	}
	if (_selection_op_depth > 0) {
		--_selection_op_depth;
	}
}

void
Editor::undo_selection_op ()
{
	if (!_session) {
		return;
	}
	++_selection_op_history_it;
	unsigned n = 0;
	for (XMLNode* node : _selection_op_history) {
		if (n == _selection_op_history_it) {
			_selection_memento->set_state (*node, Kiln::Stateful::current_state_version);
			if (_redo_selection_action) {
				_redo_selection_action->set_sensitive (true);
			}
		}
		++n;
	}
	if (_selection_op_history_it + 1 >= _selection_op_history.size () && _undo_selection_action) {
		_undo_selection_action->set_sensitive (false);
	}
}

void
Editor::redo_selection_op ()
{
	if (!_session) {
		return;
	}
	if (_selection_op_history_it > 0) {
		--_selection_op_history_it;
	}
	unsigned n = 0;
	for (XMLNode* node : _selection_op_history) {
		if (n == _selection_op_history_it) {
			_selection_memento->set_state (*node, Kiln::Stateful::current_state_version);
			if (_undo_selection_action) {
				_undo_selection_action->set_sensitive (true);
			}
		}
		++n;
	}
	if (_selection_op_history_it == 0 && _redo_selection_action) {
		_redo_selection_action->set_sensitive (false);
	}
}

void
Editor::history_changed ()
{
	if (!_session) {
		return;
	}
	if (_undo_action) {
		std::string const next = _session->next_undo ();
		_undo_action->property_label () = _session->undo_depth () == 0
							  ? Q_ ("Command|Undo")
							  : string_compose (Q_ ("Command|Undo (%1)"), next);
	}
	if (_redo_action) {
		std::string const next = _session->next_redo ();
		if (_session->redo_depth () == 0) {
			_redo_action->property_label () = _ ("Redo");
			_redo_action->set_sensitive (false);
		} else {
			_redo_action->property_label () = string_compose (_ ("Redo (%1)"), next);
			_redo_action->set_sensitive (true);
		}
	}
}

void
Editor::undo (uint32_t n)
{
	if (_session) {
		_session->undo (n);
	}
}

void
Editor::redo (uint32_t n)
{
	if (_session) {
		_session->redo (n);
	}
}

void
Editor::restore_selection (XMLNode const& editor_node)
{
	for (XMLNode const* c : editor_node.children ()) {
		_selection->set_state (*c, Kiln::Stateful::current_state_version);
	}
}
