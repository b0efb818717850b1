/*
 * Builds selections of timeline objects, MIDI notes and time ranges for the select commands. Apart
 * from the in-track commands, which use the clicked lane, object commands work on the selected
 * lanes, or on the full lane list when none is selected. They turn a span of samples into a list
 * of objects and hand it to the selection inside a reversible selection op. In internal-edit mode
 * some of them select notes in the selected MIDI region views instead. Object spans include both
 * ends, so loop, punch and range ends are passed as end - 1. The last group sets a time range
 * rather than objects.
 */
#include <algorithm>
#include <limits>
#include <list>
#include <set>

#include "sorrel/location.h"
#include "sorrel/session.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_transport.h"

#include "config/i18n.h"
#include "editor/editor_context.h"
#include "editor/editor_cursor.h"
#include "editor/mouse_modes.h"
#include "editor/ops/select_all.h"
#include "editor/pointer_dispatch.h"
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

// The two limits serve as open upper bounds: 0 to latest covers the whole timeline, and 0 to
// whole_height the full height of a lane.
samplepos_t const latest = std::numeric_limits<samplepos_t>::max ();
double const whole_height = std::numeric_limits<double>::max ();

/* the objects of a lane and its shown child lanes in [start, end] */
void
collect (TimeAxisView* tv, samplepos_t start, samplepos_t end, bool within, std::list<Selectable*>& found)
{
	// A hidden lane takes its child lanes with it, even those not marked hidden themselves.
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
	// The entered view may be null, in which case the cast gives null, or may already have been
	// handled in the loop; selecting all its notes again asks for the same result.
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
	// A copy is walked here too, because select_range on a view can change the selection's region
	// list.
	std::list<RegionView*> const views (sel.regions.begin (), sel.regions.end ());
	for (RegionView* rv : views) {
		if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv)) {
			mrv->select_range (start, end);
		}
	}
}

} // namespace

// Returns a copy of the lane list, so callers can change the selection while they walk it.
static TrackViewList
working_lanes (EditorContext& ed)
{
	return ed.get_selection ().tracks.empty () ? ed.get_track_views () : TrackViewList (ed.get_selection ().tracks);
}

static std::list<Selectable*>
selectables_of_working_lanes (EditorContext& ed, samplepos_t start, samplepos_t end, bool within)
{
	std::list<Selectable*> found;
	for (TimeAxisView* tv : working_lanes (ed)) {
		collect (tv, start, end, within, found);
	}
	/* a track lane answers for its child lanes too: each object once */
	std::set<Selectable*> seen;
	// insert reports false for an object already seen, which removes the later occurrence and
	// keeps the order: A, B, A becomes A, B.
	found.remove_if ([&seen] (Selectable* o) { return !seen.insert (o).second; });
	return found;
}

// In internal-edit mode the notes come first. If no MIDI region view is selected or under the
// pointer, the call goes on and selects objects as in the other modes.
void
select_all_objects (EditorContext& ed, Selection::Operation op)
{
	if (ed.mouse_modes ().internal_editing () &&
	    select_all_internal_edit (ed.get_selection (), ed.pointer ().entered_regionview ())) {
		return;
	}
	std::list<Selectable*> const found = selectables_of_working_lanes (ed, 0, latest, false);
	ed.begin_reversible_selection_op (_ ("select all"));
	// Extend has no meaning for a whole list here, so the op is opened and closed with the
	// selection unchanged.
	if (op != Selection::Extend) {
		ed.get_selection ().apply (op, found);
	}
	ed.commit_reversible_selection_op ();
}

// Works on the clicked lane alone, whatever tracks are selected, and does not look at the
// internal-edit mode.
void
select_all_in_track (EditorContext& ed, Selection::Operation op)
{
	if (!ed.pointer ().clicked_routeview ()) {
		return;
	}
	ed.begin_reversible_selection_op (_ ("Select All in Track"));
	std::list<Selectable*> found;
	ed.pointer ().clicked_routeview ()->get_selectables (0, latest, 0, whole_height, found, false);
	/* a toggle adds here too: a lane's own objects are never taken out */
	if (op != Selection::Extend) {
		ed.get_selection ().apply (op == Selection::Toggle ? Selection::Add : op, found);
	}
	ed.commit_reversible_selection_op ();
}

void
invert_selection_in_track (EditorContext& ed)
{
	if (!ed.pointer ().clicked_routeview ()) {
		return;
	}
	ed.begin_reversible_selection_op (_ ("Invert Selection in Track"));
	std::list<Selectable*> found;
	// The inverse is worked out from the current selection, so it has to be collected before set
	// replaces that selection.
	ed.pointer ().clicked_routeview ()->get_inverted_selectables (ed.get_selection (), found);
	ed.get_selection ().set (found);
	ed.commit_reversible_selection_op ();
}

static void
select_all_between_points (EditorContext& ed, samplepos_t start, samplepos_t end, bool within, std::string const& name)
{
	// The objects are gathered before the selection is replaced, since working_lanes reads the
	// selected tracks from that same selection.
	std::list<Selectable*> const found = selectables_of_working_lanes (ed, start, end, within);
	ed.begin_reversible_selection_op (name);
	ed.get_selection ().set (found);
	ed.commit_reversible_selection_op ();
}

// With after set, the span runs from the edit position to the session's end; otherwise from 0 to
// the sample before it. An edit position of 48000 gives 0 to 47999, so the position itself belongs
// only to the after case.
void
select_all_selectables_using_edit (EditorContext& ed, bool after, bool from_context_menu)
{
	if (!ed.session ()) {
		return;
	}
	samplepos_t const e = ed.get_preferred_edit_position (EDIT_IGNORE_NONE, from_context_menu);
	if (!after && e <= 1) {
		return;
	}
	samplepos_t const start = after ? e : 0;
	samplepos_t const end = after ? ed.session ()->ranges ().current_end_sample () : e - 1;
	// Note selection happens in the region views and returns before any selection op is opened.
	if (ed.mouse_modes ().internal_editing ()) {
		select_notes_between (ed.get_selection (), start, end);
		return;
	}
	select_all_between_points (ed, start, end, false,
				   after ? _ ("select all after edit") : _ ("select all before edit"));
}

// Same split as select_all_selectables_using_edit, but around a given cursor instead of the
// preferred edit position.
void
select_all_selectables_using_cursor (EditorContext& ed, EditorCursor* cursor, bool after)
{
	if (!ed.session () || !cursor) {
		return;
	}
	samplepos_t const p = cursor->current_sample ();
	// Stops p - 1 from going below zero. A cursor at sample 1 still selects, with the span 0 to 0,
	// whereas the edit-position variant stops there.
	if (!after && p < 1) {
		return;
	}
	samplepos_t const start = after ? p : 0;
	samplepos_t const end = after ? ed.session ()->ranges ().current_end_sample () : p - 1;
	if (ed.mouse_modes ().internal_editing ()) {
		select_notes_between (ed.get_selection (), start, end);
		return;
	}
	select_all_between_points (ed, start, end, false,
				   after ? _ ("select all after cursor") : _ ("select all before cursor"));
}

void
select_all_selectables_between (EditorContext& ed, bool within)
{
	samplepos_t start, end;
	// start and end have no value until this call fills them, so nothing may use them when it
	// returns false.
	if (!ed.get_edit_op_range (start, end)) {
		return;
	}
	if (ed.mouse_modes ().internal_editing ()) {
		select_notes_between (ed.get_selection (), start, end);
	} else {
		select_all_between_points (ed, start, end, within, _ ("Select all Selectables Between"));
	}
}

void
select_all_selectables_using_loop (EditorContext& ed)
{
	SORREL::Location* l = ed.session () ? ed.session ()->locations ()->auto_loop_location () : nullptr;
	// A location's end lies one past its last sample: a loop from 1000 to 2000 selects 1000 to
	// 1999. A loop of a single sample or less is ignored.
	if (l && l->end () - l->start () > 1) {
		select_all_between_points (ed, l->start (), l->end () - 1, false, _ ("select all from loop"));
	}
}

void
select_all_selectables_using_punch (EditorContext& ed)
{
	SORREL::Location* l = ed.session () ? ed.session ()->locations ()->auto_punch_location () : nullptr;
	// Follows the same length rule and end - 1 conversion as the loop variant above.
	if (l && l->end () - l->start () > 1) {
		select_all_between_points (ed, l->start (), l->end () - 1, false, _ ("select all from punch"));
	}
}

void
select_all_selectables_using_time_selection (EditorContext& ed)
{
	TimeSelection& ts = ed.get_selection ().time;
	if (ts.empty ()) {
		return;
	}
	for (SORREL::AudioRange const& r : ts) {
		// Only the range that was clicked counts, even when several are selected. The return ends
		// the walk at that range whether or not it was long enough to use.
		if (r.id == ed.pointer ().clicked_selection ()) {
			// A range of one sample is accepted here: 500 to 501 becomes the span 500 to 500. An
			// empty range would give an end before its start.
			if (r.end - r.start >= 1) {
				select_all_between_points (ed, r.start, r.end - 1, false, _ ("select all from range"));
			}
			return;
		}
	}
}

/* ---- time ranges ---- */

static void
range_mode_unless_smart_object (EditorContext& ed)
{
	// Smart mode with the object tool keeps its mode; in other cases the editor moves to the range
	// tool.
	if (!(ed.mouse_modes ().smart_mode () && ed.mouse_modes ().mode () == MouseObject)) {
		ed.mouse_modes ().set_mode (MouseRange, false);
	}
}

void
set_selection_from_range (EditorContext& ed, SORREL::Location& loc)
{
	ed.begin_reversible_selection_op (_ ("set selection from range"));
	ed.get_selection ().set (loc.start (), loc.end ());
	// A time range needs lanes to act on, so with no track selected the visible lanes are all
	// taken.
	if (ed.get_selection ().tracks.empty ()) {
		ed.select_all_visible_lanes ();
	}
	ed.commit_reversible_selection_op ();
	range_mode_unless_smart_object (ed);
}

void
select_range_between (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	// The old time range is cleared before the positions are compared, so a playhead sitting on
	// the edit point leaves no range selected.
	if (!ed.get_selection ().time.empty ()) {
		ed.get_selection ().clear_time ();
	}
	samplepos_t const playhead = ed.session ()->transport ().audible_sample ();
	samplepos_t const edit = ed.get_preferred_edit_position ();
	// Either point may come first: a playhead at 5000 and an edit point at 2000 give 2000 to 5000.
	samplepos_t const start = std::min (playhead, edit);
	samplepos_t const end = std::max (playhead, edit);
	if (start == end) {
		return;
	}
	range_mode_unless_smart_object (ed);
	ed.begin_reversible_selection_op (_ ("Select Range Between"));
	ed.get_selection ().set (start, end);
	if (ed.get_selection ().tracks.empty ()) {
		ed.select_all_visible_lanes ();
	}
	ed.commit_reversible_selection_op ();
}

void
set_selection_from_loop (EditorContext& ed)
{
	if (SORREL::Location* l = ed.session () ? ed.session ()->locations ()->auto_loop_location () : nullptr) {
		set_selection_from_range (ed, *l);
	}
}

void
set_selection_from_punch (EditorContext& ed)
{
	if (SORREL::Location* l = ed.session () ? ed.session ()->locations ()->auto_punch_location () : nullptr) {
		set_selection_from_range (ed, *l);
	}
}

void
set_selection_from_region (EditorContext& ed)
{
	if (ed.get_selection ().regions.empty ()) {
		return;
	}
	TrackViewList lanes;
	for (RegionView* rv : ed.get_selection ().regions) {
		TimeAxisView* tv = &rv->get_time_axis_view ();
		// Several regions can share a lane; the search keeps one entry per lane, in order of first
		// appearance.
		if (std::find (lanes.begin (), lanes.end (), tv) == lanes.end ()) {
			lanes.push_back (tv);
		}
	}
	// The bounds are read into locals now, because setting the time range below empties the region
	// list they come from.
	samplepos_t const start = ed.get_selection ().regions.start ();
	samplepos_t const end = ed.get_selection ().regions.end_sample ();
	/* the time range clears the regions: their lanes are taken first */
	ed.get_selection ().set (start, end);
	ed.get_selection ().set (lanes);
	range_mode_unless_smart_object (ed);
}

// Adds the clicked lane to the selected ones instead of replacing them, and unlike
// set_selection_from_range leaves the mouse mode alone.
void
select_range (EditorContext& ed, samplepos_t start, samplepos_t end)
{
	ed.begin_reversible_selection_op (_ ("Select Range"));
	if (ed.pointer ().clicked_axisview ()) {
		ed.get_selection ().add (ed.pointer ().clicked_axisview ());
	}
	ed.get_selection ().clear_time ();
	ed.get_selection ().set (start, end);
	ed.commit_reversible_selection_op ();
}
