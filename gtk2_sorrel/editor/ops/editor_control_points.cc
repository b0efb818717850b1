/* The editor's edits of one control point: its value typed in a dialog,
 * its removal, and the reset of the selected points. */
#include "editor/editor.h"

#include <algorithm>
#include <cstdlib>
#include <shared_mutex>
#include <vector>

#include "kiln/error.h"
#include "tableau/item.h"

#include "config/i18n.h"
#include "lanes/automation_line.h"
#include "lanes/control_point_dialog.h"
#include "lanes/region_gain_line.h"
#include "lanes/selection.h"

namespace {

ControlPoint*
control_point_of (SorrelCanvas::Item* item)
{
	ControlPoint* p = static_cast<ControlPoint*> (item->get_data ("control_point"));
	if (!p) {
		Kiln::fatal << _ ("programming error: control point canvas item has no control point object pointer!")
			    << endmsg;
		abort ();
	}
	return p;
}

} // namespace

void
Editor::edit_control_point (SorrelCanvas::Item* item)
{
	ControlPoint* p = control_point_of (item);
	/* the list may change while the dialog runs (the engine writes it,
	 * an undo): when the point went, or its event did, or the point now
	 * shows another event, the edit is dropped */
	bool gone = false;
	Kiln::ScopedConnection watch;
	ControlPoint::CatchDeletion.connect_same_thread (watch,
							 [p, &gone] (ControlPoint* cp) { gone = gone || cp == p; });
	boost::shared_ptr<SORREL::AutomationList> list = p->line ().the_list ();
	Tessera::ControlEvent* const event = list ? *p->model () : 0;
	ControlPointDialog d (p);
	const int response = d.run ();
	if (gone || response != Gtk::RESPONSE_APPLY || !list) {
		return;
	}
	bool same;
	{
		std::shared_lock<std::shared_mutex> lm (list->lock ());
		const SORREL::AutomationList::iterator still = std::find (list->begin (), list->end (), event);
		same = still != list->end () && still == p->model ();
	}
	if (!same) {
		return;
	}
	p->line ().modify_point_y (*p, d.get_y_fraction ());
}

bool
Editor::can_remove_control_point (SorrelCanvas::Item* item)
{
	ControlPoint* p = control_point_of (item);
	AutomationLine& line = p->line ();
	if (dynamic_cast<AudioRegionGainLine*> (&line)) {
		return !line.is_first_point (*p) && !line.is_last_point (*p);
	}
	return true;
}

void
Editor::remove_control_point (SorrelCanvas::Item* item)
{
	if (!can_remove_control_point (item)) {
		return;
	}
	ControlPoint* p = static_cast<ControlPoint*> (item->get_data ("control_point"));
	p->line ().remove_point (*p);
}

bool
Editor::set_selected_control_point_from_click (bool press, Selection::Operation op)
{
	ControlPoint* cp = _clicked_control_point;
	if (!cp) {
		return false;
	}
	if (press) {
		_point_click.forget ();
	}
	switch (op) {
	case Selection::Add:
		if (!press) {
			return false;
		}
		_selection->add (cp);
		return true;
	case Selection::Toggle:
		if (_point_click.toggle (press, _selection->selected (cp)) == ObjectClick::Keep) {
			return false;
		}
		/* in or out, and the point's own mark with it */
		_selection->toggle (cp);
		return true;
	case Selection::Set:
		if (_point_click.plain (press, _selection->selected (cp), _selection->points.size ()) ==
		    ObjectClick::Keep) {
			return false;
		}
		_selection->set (cp);
		return true;
	case Selection::Extend:
		break;
	}
	return false;
}

void
Editor::select_points_around_line (AutomationLine* line, double sample, Selection::Operation op)
{
	uint32_t before, after;
	if (!line || !line->control_points_adjacent (sample, before, after)) {
		return;
	}
	std::vector<ControlPoint*> const both { line->nth (before), line->nth (after) };
	if (op == Selection::Extend) {
		return;
	}
	_selection->apply (op, both);
	_button_selection_changed = true;
}

void
Editor::reset_point_selection ()
{
	/* gathered first: a changed list may redraw its line's points */
	struct Reset {
		boost::shared_ptr<SORREL::AutomationList> list;
		SORREL::AutomationList::iterator event;
		double value;
	};
	std::vector<Reset> resets;
	for (ControlPoint* p : _selection->points) {
		boost::shared_ptr<SORREL::AutomationList> l = p->line ().the_list ();
		if (l) {
			resets.push_back ({ l, p->model (), p->line ().param ().normal });
		}
	}
	for (Reset const& r : resets) {
		r.list->modify (r.event, (*r.event)->when, r.value);
	}
}
