/* Commands that select many objects at once: all of some lanes, those
 * before or after a point, those inside the loop, punch or time range, and
 * the inverse of the selection on the clicked lane; and the time range
 * taken from a location or from the selected regions. */
#include <algorithm>
#include <limits>
#include <list>
#include <set>

#include "sorrel/location.h"
#include "sorrel/session.h"

#include "config/i18n.h"
#include "editor/editor.h"
#include "editor/editor_cursor.h"
#include "lanes/region_selection.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selectable.h"
#include "lanes/selection.h"
#include "lanes/time_selection.h"
#include "midi/midi_region_view.h"

using namespace Editing;
using SORREL::samplepos_t;

namespace {

samplepos_t const latest = std::numeric_limits<samplepos_t>::max ();
double const whole_height = std::numeric_limits<double>::max ();

/* the objects of a lane and its shown child lanes in [start, end] */
void
collect (TimeAxisView* tv, samplepos_t start, samplepos_t end, bool within, std::list<Selectable*>& found)
{
	if (tv->hidden ()) {
		return;
	}
	tv->get_selectables (start, end, 0, whole_height, found, within);
	for (boost::shared_ptr<TimeAxisView> const& c : tv->get_child_list ()) {
		if (!c->hidden ()) {
			c->get_selectables (start, end, 0, whole_height, found, within);
		}
	}
}

/* in internal-edit mode: the notes of the selected MIDI region views, then
 * of the one under the pointer; true when any took part */
bool
select_all_internal_edit (Selection& sel, RegionView* entered)
{
	bool any = false;
	/* selecting notes changes the selection's lists: walk a copy */
	std::list<RegionView*> const views (sel.regions.begin (), sel.regions.end ());
	for (RegionView* rv : views) {
		if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv)) {
			mrv->select_all_notes ();
			any = true;
		}
	}
	if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (entered)) {
		mrv->select_all_notes ();
		any = true;
	}
	return any;
}

/* the selected MIDI region views select their notes starting in [start, end] */
void
select_notes_between (Selection& sel, samplepos_t start, samplepos_t end)
{
	std::list<RegionView*> const views (sel.regions.begin (), sel.regions.end ());
	for (RegionView* rv : views) {
		if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv)) {
			mrv->select_range (start, end);
		}
	}
}

} // namespace

TrackViewList
Editor::working_lanes () const
{
	return _selection->tracks.empty () ? _track_views : TrackViewList (_selection->tracks);
}

std::list<Selectable*>
Editor::selectables_of_working_lanes (samplepos_t start, samplepos_t end, bool within) const
{
	std::list<Selectable*> found;
	for (TimeAxisView* tv : working_lanes ()) {
		collect (tv, start, end, within, found);
	}
	/* a track lane answers for its child lanes too: each object once */
	std::set<Selectable*> seen;
	found.remove_if ([&seen] (Selectable* o) { return !seen.insert (o).second; });
	return found;
}

bool
Editor::get_edit_op_range (samplepos_t& start, samplepos_t& end) const
{
	if ((_mouse_mode == MouseRange || get_smart_mode ()) && !_selection->time.empty ()) {
		start = _selection->time.start ();
		end = _selection->time.end_sample ();
		return true;
	}
	start = end = 0;
	return false;
}

void
Editor::select_all_objects (Selection::Operation op)
{
	if (internal_editing () && select_all_internal_edit (*_selection, _entered_regionview)) {
		return;
	}
	std::list<Selectable*> const found = selectables_of_working_lanes (0, latest, false);
	begin_reversible_selection_op (_ ("select all"));
	if (op != Selection::Extend) {
		_selection->apply (op, found);
	}
	commit_reversible_selection_op ();
}

void
Editor::select_all_in_track (Selection::Operation op)
{
	if (!_clicked_routeview) {
		return;
	}
	begin_reversible_selection_op (_ ("Select All in Track"));
	std::list<Selectable*> found;
	_clicked_routeview->get_selectables (0, latest, 0, whole_height, found, false);
	/* a toggle adds here too: a lane's own objects are never taken out */
	if (op != Selection::Extend) {
		_selection->apply (op == Selection::Toggle ? Selection::Add : op, found);
	}
	commit_reversible_selection_op ();
}

void
Editor::invert_selection_in_track ()
{
	if (!_clicked_routeview) {
		return;
	}
	begin_reversible_selection_op (_ ("Invert Selection in Track"));
	std::list<Selectable*> found;
	_clicked_routeview->get_inverted_selectables (*_selection, found);
	_selection->set (found);
	commit_reversible_selection_op ();
}

void
Editor::select_all_between_points (samplepos_t start, samplepos_t end, bool within, std::string const& name)
{
	std::list<Selectable*> const found = selectables_of_working_lanes (start, end, within);
	begin_reversible_selection_op (name);
	_selection->set (found);
	commit_reversible_selection_op ();
}

void
Editor::select_all_selectables_using_edit (bool after, bool from_context_menu)
{
	if (!_session) {
		return;
	}
	samplepos_t const e = get_preferred_edit_position (EDIT_IGNORE_NONE, from_context_menu);
	if (!after && e <= 1) {
		return;
	}
	samplepos_t const start = after ? e : 0;
	samplepos_t const end = after ? _session->current_end_sample () : e - 1;
	if (internal_editing ()) {
		select_notes_between (*_selection, start, end);
		return;
	}
	select_all_between_points (start, end, false,
				   after ? _ ("select all after edit") : _ ("select all before edit"));
}

void
Editor::select_all_selectables_using_cursor (EditorCursor* cursor, bool after)
{
	if (!_session || !cursor) {
		return;
	}
	samplepos_t const p = cursor->current_sample ();
	if (!after && p < 1) {
		return;
	}
	samplepos_t const start = after ? p : 0;
	samplepos_t const end = after ? _session->current_end_sample () : p - 1;
	if (internal_editing ()) {
		select_notes_between (*_selection, start, end);
		return;
	}
	select_all_between_points (start, end, false,
				   after ? _ ("select all after cursor") : _ ("select all before cursor"));
}

void
Editor::select_all_selectables_between (bool within)
{
	samplepos_t start, end;
	if (!get_edit_op_range (start, end)) {
		return;
	}
	if (internal_editing ()) {
		select_notes_between (*_selection, start, end);
	} else {
		select_all_between_points (start, end, within, _ ("Select all Selectables Between"));
	}
}

void
Editor::select_all_selectables_using_loop ()
{
	SORREL::Location* l = _session ? _session->locations ()->auto_loop_location () : nullptr;
	if (l && l->end () - l->start () > 1) {
		select_all_between_points (l->start (), l->end () - 1, false, _ ("select all from loop"));
	}
}

void
Editor::select_all_selectables_using_punch ()
{
	SORREL::Location* l = _session ? _session->locations ()->auto_punch_location () : nullptr;
	if (l && l->end () - l->start () > 1) {
		select_all_between_points (l->start (), l->end () - 1, false, _ ("select all from punch"));
	}
}

void
Editor::select_all_selectables_using_time_selection ()
{
	TimeSelection& ts = _selection->time;
	if (ts.empty ()) {
		return;
	}
	for (SORREL::AudioRange const& r : ts) {
		if (r.id == _clicked_selection) {
			if (r.end - r.start >= 1) {
				select_all_between_points (r.start, r.end - 1, false, _ ("select all from range"));
			}
			return;
		}
	}
}

/* ---- time ranges ---- */

void
Editor::range_mode_unless_smart_object ()
{
	if (!(get_smart_mode () && _mouse_mode == MouseObject)) {
		set_mouse_mode (MouseRange, false);
	}
}

void
Editor::set_selection_from_range (SORREL::Location& loc)
{
	begin_reversible_selection_op (_ ("set selection from range"));
	_selection->set (loc.start (), loc.end ());
	if (_selection->tracks.empty ()) {
		select_all_visible_lanes ();
	}
	commit_reversible_selection_op ();
	range_mode_unless_smart_object ();
}

void
Editor::select_range_between ()
{
	if (!_session) {
		return;
	}
	if (!_selection->time.empty ()) {
		_selection->clear_time ();
	}
	samplepos_t const playhead = _session->audible_sample ();
	samplepos_t const edit = get_preferred_edit_position ();
	samplepos_t const start = std::min (playhead, edit);
	samplepos_t const end = std::max (playhead, edit);
	if (start == end) {
		return;
	}
	range_mode_unless_smart_object ();
	begin_reversible_selection_op (_ ("Select Range Between"));
	_selection->set (start, end);
	if (_selection->tracks.empty ()) {
		select_all_visible_lanes ();
	}
	commit_reversible_selection_op ();
}

void
Editor::set_selection_from_loop ()
{
	if (SORREL::Location* l = _session ? _session->locations ()->auto_loop_location () : nullptr) {
		set_selection_from_range (*l);
	}
}

void
Editor::set_selection_from_punch ()
{
	if (SORREL::Location* l = _session ? _session->locations ()->auto_punch_location () : nullptr) {
		set_selection_from_range (*l);
	}
}

void
Editor::set_selection_from_region ()
{
	if (_selection->regions.empty ()) {
		return;
	}
	TrackViewList lanes;
	for (RegionView* rv : _selection->regions) {
		TimeAxisView* tv = &rv->get_time_axis_view ();
		if (std::find (lanes.begin (), lanes.end (), tv) == lanes.end ()) {
			lanes.push_back (tv);
		}
	}
	samplepos_t const start = _selection->regions.start ();
	samplepos_t const end = _selection->regions.end_sample ();
	/* the time range clears the regions: their lanes are taken first */
	_selection->set (start, end);
	_selection->set (lanes);
	range_mode_unless_smart_object ();
}

void
Editor::select_range (samplepos_t start, samplepos_t end)
{
	begin_reversible_selection_op (_ ("Select Range"));
	if (_clicked_axisview) {
		_selection->add (_clicked_axisview);
	}
	_selection->clear_time ();
	_selection->set (start, end);
	commit_reversible_selection_op ();
}
