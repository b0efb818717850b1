/* The editor's edits of one control point: its value typed in a dialog,
 * its removal, and the reset of the selected points. */
#include "editor/ops/control_points.h"

#include <algorithm>
#include <cstdlib>
#include <shared_mutex>
#include <vector>

#include "kiln/error.h"
#include "tableau/item.h"

#include "config/i18n.h"
#include "editor/editor_context.h"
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
edit_control_point (SorrelCanvas::Item* item)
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
can_remove_control_point (SorrelCanvas::Item* item)
{
	ControlPoint* p = control_point_of (item);
	AutomationLine& line = p->line ();
	if (dynamic_cast<AudioRegionGainLine*> (&line)) {
		return !line.is_first_point (*p) && !line.is_last_point (*p);
	}
	return true;
}

void
remove_control_point (SorrelCanvas::Item* item)
{
	if (!can_remove_control_point (item)) {
		return;
	}
	ControlPoint* p = static_cast<ControlPoint*> (item->get_data ("control_point"));
	p->line ().remove_point (*p);
}

void
reset_point_selection (EditorContext& ed)
{
	/* gathered first: a changed list may redraw its line's points */
	struct Reset {
		boost::shared_ptr<SORREL::AutomationList> list;
		SORREL::AutomationList::iterator event;
		double value;
	};
	std::vector<Reset> resets;
	for (ControlPoint* p : ed.get_selection ().points) {
		boost::shared_ptr<SORREL::AutomationList> l = p->line ().the_list ();
		if (l) {
			resets.push_back ({ l, p->model (), p->line ().param ().normal });
		}
	}
	for (Reset const& r : resets) {
		r.list->modify (r.event, (*r.event)->when, r.value);
	}
}
