/*
 * Changes the lists of selected objects and emits the signals that tell the rest of the program
 * about it. Adding regions, playlists, points or markers drops the time ranges and lanes through
 * clear_time_and_tracks, while making a time range drops the objects through clear_objects. Lane
 * calls take a round trip instead: they change the session's CoreSelection, and
 * core_selection_changed later rebuilds tracks from it and emits TracksChanged. Mixed lists of
 * Selectable are first split by kind and then handed to the overload for that kind. The note
 * buffers in midi_notes belong to the selection, so the order and the number of times they are
 * taken out matter.
 */
#include "lanes/selection.h"

#include <algorithm>
#include <iostream>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/string_convert.h"
#include "kiln/xml++.h"
#include "sorrel/automation_list.h"
#include "sorrel/core_selection.h"
#include "sorrel/playlist.h"
#include "sorrel/presentation_info.h"
#include "sorrel/region.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/stripable.h"

#include "config/i18n.h"
#include "config/sorrel_keyboard.h"
#include "guikit/gtk_ui.h"
#include "lanes/automation_line.h"
#include "lanes/marker.h"
#include "lanes/midi_cut_buffer.h"
#include "lanes/public_editor.h"
#include "lanes/region_view.h"
#include "lanes/stripable_time_axis.h"
#include "lanes/time_axis_view.h"
#include "lanes/vca_time_axis.h"

using namespace SORREL;

namespace {

/* every list holds each of its objects once: adding one already there
 * adds nothing, so one removal (a deletion's) always takes it out */
template <class List, class T>
bool
holds (List const& l, T const& x)
{
	return std::find (l.begin (), l.end (), x) != l.end ();
}

/* true when x was not there and is now */
template <class List, class T>
bool
add_once (List& l, T const& x)
{
	if (holds (l, x)) {
		return false;
	}
	l.push_back (x);
	return true;
}

/* true when x was there and is not now */
template <class List, class T>
bool
take_out (List& l, T const& x)
{
	auto i = std::find (l.begin (), l.end (), x);
	// A missing item must be caught here, because erasing end () is undefined.
	if (i == l.end ()) {
		return false;
	}
	l.erase (i);
	return true;
}

/* an empty list stays quiet */
template <class List, class Signal>
void
clear_list (List& l, bool with_signal, Signal& changed)
{
	// The signal goes out after the clear, so a handler that reads the list finds it empty.
	if (!l.empty ()) {
		l.clear ();
		if (with_signal) {
			changed (); /* EMIT SIGNAL */
		}
	}
}

} // namespace

Selection::Operation
Selection::operation_for (uint32_t state)
{
	switch (SorrelKeyboard::selection_type (state)) {
	case SorrelKeyboard::SelectionExtend:
		return Extend;
	case SorrelKeyboard::SelectionToggle:
		return Toggle;
	case SorrelKeyboard::SelectionAdd:
		return Add;
	case SorrelKeyboard::SelectionSet:
		// Set is also the answer for a selection type that no case names, so the caller gets a
		// usable operation for every modifier state.
		break;
	}
	return Set;
}

// The lists start out empty, so clear () matters here for its effect on the session: with mcs true
// and a session loaded it also drops the lanes selected in the core. It reads editor and
// manage_core_selection, so it has to run after the initialisers.
Selection::Selection (PublicEditor const* e, bool mcs)
	: tracks (e, TrackViewList ())
	, editor (e)
	, next_time_id (0)
	, manage_core_selection (mcs)
{
	clear ();
	// Markers and control points are held as raw pointers. These handlers take a deleted one out
	// of its list, which would otherwise keep a dangling pointer. They are handed the UI instance
	// as the event loop to run in, since the lists belong to the GUI thread.
	SorrelMarker::CatchDeletion.connect (
		*this, MISSING_INVALIDATOR, [this] (SorrelMarker* m) { remove (m); }, Guikit::UI::instance ());
	ControlPoint::CatchDeletion.connect (
		*this, MISSING_INVALIDATOR, [this] (ControlPoint* cp) { remove (cp); }, Guikit::UI::instance ());
}

// Deletes the owned note buffers directly rather than through clear_midi_notes, which would also
// call into the region views and emit a signal from an object that is going away.
Selection::~Selection ()
{
	for (MidiCutBuffer* cb : midi_notes) {
		delete cb;
	}
}

/* ---- whole selection ---- */

void
Selection::clear ()
{
	clear_tracks ();
	clear_regions ();
	clear_points ();
	clear_lines ();
	clear_time ();
	clear_playlists ();
	// Has to come before clear_midi_regions: it walks midi_regions to make each view drop its
	// selected notes, and with that list already empty the views would keep them.
	clear_midi_notes ();
	clear_midi_regions ();
	clear_markers ();
	pending_midi_notes.clear ();
}

void
Selection::clear_all ()
{
	clear_time ();
	clear_tracks ();
	clear_objects ();
}

void
Selection::clear_objects (bool with_signal)
{
	clear_regions (with_signal);
	clear_points (with_signal);
	clear_lines (with_signal);
	clear_playlists (with_signal);
	// Same order as in clear (): the views are reached through midi_regions, so the notes go
	// first.
	clear_midi_notes (with_signal);
	clear_midi_regions (with_signal);
}

bool
Selection::empty (bool internal_selection)
{
	// Notes still waiting in pending_midi_notes do not count as selected, whatever the argument.
	const bool objects = tracks.empty () && regions.empty () && points.empty () && playlists.empty () &&
			     time.empty () && markers.empty () && lines.empty () && midi_regions.empty ();
	return objects && (!internal_selection || midi_notes.empty ());
}

void
Selection::clear_time_and_tracks ()
{
	clear_time ();
	clear_tracks ();
}

bool
operator== (Selection const& a, Selection const& b)
{
	// The entries of lines and playlists are shared pointers and compare by address, so two copies
	// of one automation list are different. The casts pick the plain std::list comparison for
	// midi_regions, element by element and in order.
	return a.regions == b.regions && a.tracks == b.tracks && a.time == b.time && a.lines == b.lines &&
	       a.playlists == b.playlists && a.midi_notes == b.midi_notes &&
	       static_cast<std::list<RegionView*> const&> (a.midi_regions) ==
		       static_cast<std::list<RegionView*> const&> (b.midi_regions);
}

/* ---- lanes ---- */

void
Selection::clear_tracks (bool)
{
	// A selection that does not manage the core selection must leave the session's lanes alone, or
	// emptying it would deselect what the user sees selected. Neither path touches tracks or emits
	// TracksChanged: both happen in core_selection_changed once the core reports the change.
	if (!manage_core_selection) {
		return;
	}
	if (Session* s = editor->session ()) {
		s->selection ().clear_stripables ();
	}
}

TrackViewList
Selection::add_grouped_tracks (TrackViewList const& t) const
{
	/* lanes of active groups that share selection come first, then the
	 * given lanes */
	TrackViewList added;
	for (TimeAxisView* tv : t) {
		/* a VCA's lane brings no group along */
		RouteGroup* pg = dynamic_cast<VCATimeAxisView*> (tv) ? 0 : tv->route_group ();
		if (!pg || !pg->is_active () || !pg->is_select ()) {
			continue;
		}
		// Example: lanes A and B share an active group with selection on, and only A is given. The
		// loop adds B and skips A, then A is appended from the given lanes, so the result is B, A.
		boost::shared_ptr<RouteList> rl (new RouteList (pg->route_list ()));
		for (TimeAxisView* member : editor->axis_views_from_routes (rl)) {
			if (member != tv && !added.contains (member)) {
				added.push_back (member);
			}
		}
	}
	added.insert (added.end (), t.begin (), t.end ());
	return added;
}

template <class F>
void
Selection::core_each (TrackViewList const& t, F const& f)
{
	Session* s = editor->session ();
	if (!s) {
		return;
	}
	// Holds back the change signal so that many lanes are announced together rather than one by
	// one. Nothing between here and the unsuspend may return early, or the signal would stay
	// suspended.
	PresentationInfo::suspend_change_signal ();
	for (TimeAxisView* tv : t) {
		f (s->selection (), tv->stripable (), tv->control ());
	}
	PresentationInfo::unsuspend_change_signal ();
}

void
Selection::add (TrackViewList const& t)
{
	core_each (add_grouped_tracks (t), [] (CoreSelection& cs, boost::shared_ptr<Stripable> s,
					       boost::shared_ptr<AutomationControl> c) { cs.add (s, c); });
}

void
Selection::toggle (TrackViewList const& t)
{
	core_each (add_grouped_tracks (t), [] (CoreSelection& cs, boost::shared_ptr<Stripable> s,
					       boost::shared_ptr<AutomationControl> c) { cs.toggle (s, c); });
}

// Unlike add and toggle, this does not widen the list with add_grouped_tracks: the other lanes of
// a group stay selected.
void
Selection::remove (TrackViewList const& t)
{
	core_each (t, [] (CoreSelection& cs, boost::shared_ptr<Stripable> s, boost::shared_ptr<AutomationControl> c) {
		cs.remove (s, c);
	});
}

void
Selection::set (TrackViewList const& t)
{
	core_set (add_grouped_tracks (t));
}

// Makes the core selection equal to g, but leaves it alone when it already is, so that selecting
// the same lanes again causes no change signal and no rebuild of tracks.
void
Selection::core_set (TrackViewList const& g)
{
	Session* s = editor->session ();
	if (!s) {
		return;
	}
	CoreSelection::StripableAutomationControls sl;
	s->selection ().get_stripables (sl);
	bool changes = false;
	for (TimeAxisView* tv : g) {
		boost::shared_ptr<Stripable> st = tv->stripable ();
		boost::shared_ptr<AutomationControl> c = tv->control ();
		auto i =
			std::find_if (sl.begin (), sl.end (), [&] (CoreSelection::StripableAutomationControl const& e) {
				// Both parts must match: an automation lane has the same stripable as its parent
				// lane and differs only in the control.
				return e.stripable == st && e.controllable == c;
			});
		if (i == sl.end ()) {
			changes = true;
			break;
		}
		// Each match is struck off, so what is left in sl at the end is selected now but not
		// wanted. With A and B selected and g holding only A, B is left over and the selection is
		// rewritten; with g holding B and A nothing is left and the order does not matter.
		sl.erase (i);
	}
	if (!changes && sl.empty ()) {
		return;
	}
	PresentationInfo::suspend_change_signal ();
	s->selection ().clear_stripables ();
	for (TimeAxisView* tv : g) {
		s->selection ().add (tv->stripable (), tv->control ());
	}
	PresentationInfo::unsuspend_change_signal ();
}

void
Selection::set (TimeAxisView* tv)
{
	TrackViewList t;
	t.push_back (tv);
	set (t);
}

void
Selection::add (TimeAxisView* tv)
{
	TrackViewList t;
	t.push_back (tv);
	add (t);
}

void
Selection::toggle (TimeAxisView* tv)
{
	TrackViewList t;
	t.push_back (tv);
	toggle (t);
}

void
Selection::remove (TimeAxisView* tv)
{
	TrackViewList t;
	t.push_back (tv);
	remove (t);
}

bool
Selection::selected (TimeAxisView* tv) const
{
	Session* s = editor->session ();
	if (!s) {
		return false;
	}
	// A lane with a control is an automation lane and is looked up by that control; asking by
	// stripable would answer for the parent lane instead.
	if (boost::shared_ptr<AutomationControl> c = tv->control ()) {
		return s->selection ().selected (boost::shared_ptr<const AutomationControl> (c));
	}
	return s->selection ().selected (boost::shared_ptr<const Stripable> (tv->stripable ()));
}

// Brings tracks in line with the core selection. This is where a lane selected or dropped by any
// route, including the lane methods above, reaches the editor's own list.
void
Selection::core_selection_changed (Kiln::PropertyChange const& what_changed)
{
	if (!what_changed.contains (Properties::selected)) {
		return;
	}
	Session* s = editor->session ();
	// Objects are dropped only if some lane is still selected. Selecting an object clears the
	// lanes, which leads back here with an empty core selection; clearing without this test would
	// throw away the object just selected.
	if (s && s->selection ().selected ()) {
		clear_objects ();
	}
	tracks.clear ();
	if (s) {
		CoreSelection::StripableAutomationControls sl;
		s->selection ().get_stripables (sl);
		for (auto const& e : sl) {
			// A control means an automation lane, so the view is looked up by control first. An
			// entry without a view, or whose view is not a TimeAxisView, fails the cast below and
			// is left out of tracks.
			AxisView* av = e.controllable ? editor->axis_view_by_control (e.controllable)
						      : editor->axis_view_by_stripable (e.stripable);
			if (TimeAxisView* tv = dynamic_cast<TimeAxisView*> (av)) {
				tracks.push_back (tv);
			}
		}
	}
	TracksChanged (); /* EMIT SIGNAL */
}

/* ---- regions ---- */

void
Selection::clear_regions (bool with_signal)
{
	if (!regions.empty ()) {
		regions.clear_all ();
		if (with_signal) {
			RegionsChanged (); /* EMIT SIGNAL */
		}
	}
}

bool
Selection::selected (RegionView* rv) const
{
	return regions.contains (rv);
}

void
Selection::add (RegionView* r)
{
	if (regions.contains (r)) {
		return;
	}
	// Time and lanes are dropped only once the region is really in, so a region that is refused or
	// already selected leaves them as they were.
	if (regions.add (r)) {
		clear_time_and_tracks ();
		RegionsChanged (); /* EMIT SIGNAL */
	}
}

void
Selection::add (std::vector<RegionView*>& v)
{
	bool changed = false;
	for (RegionView* rv : v) {
		if (!regions.contains (rv)) {
			// The add stands before the || on purpose: the other way round, the first success
			// would short-circuit and the remaining regions would never be added.
			changed = regions.add (rv) || changed;
		}
	}
	if (changed) {
		clear_time_and_tracks ();
		RegionsChanged (); /* EMIT SIGNAL */
	}
}

void
Selection::add (RegionSelection const& rs)
{
	bool changed = false;
	for (RegionView* rv : rs) {
		if (!regions.contains (rv)) {
			changed = regions.add (rv) || changed;
		}
	}
	if (changed) {
		clear_time_and_tracks ();
		RegionsChanged (); /* EMIT SIGNAL */
	}
}

void
Selection::toggle (RegionView* r)
{
	clear_time_and_tracks ();
	if (!regions.contains (r)) {
		add (r);
	} else if (regions.remove (r)) {
		RegionsChanged (); /* EMIT SIGNAL */
	}
	RegionsChanged (); /* EMIT SIGNAL */
}

void
Selection::toggle (std::vector<RegionView*>& r)
{
	clear_time_and_tracks ();
	for (RegionView* rv : r) {
		if (!regions.contains (rv)) {
			add (rv);
		} else if (regions.remove (rv)) {
			RegionsChanged (); /* EMIT SIGNAL */
		}
	}
	RegionsChanged (); /* EMIT SIGNAL */
}

void
Selection::set (RegionView* r, bool)
{
	// A null region empties the object lists but keeps the time ranges and lanes.
	if (r) {
		clear_time_and_tracks ();
	}
	clear_objects ();
	if (r) {
		add (r);
	}
}

void
Selection::set (std::vector<RegionView*>& v)
{
	if (!v.empty ()) {
		clear_time_and_tracks ();
	}
	clear_objects ();
	add (v);
}

void
Selection::set (RegionSelection const& rs)
{
	if (!rs.empty ()) {
		clear_time_and_tracks ();
	}
	clear_objects ();
	// Assigned as a whole rather than added one by one. rs must not be this selection's own
	// regions, since clear_objects has emptied that list by now.
	regions = rs;
	RegionsChanged (); /* EMIT SIGNAL */
}

void
Selection::remove (RegionView* r)
{
	if (regions.remove (r)) {
		RegionsChanged (); /* EMIT SIGNAL */
	}
}

void
Selection::remove_regions (TimeAxisView* t)
{
	RegionSelection::iterator i = regions.begin ();
	while (i != regions.end ()) {
		// The next position is taken first, because remove erases the element at i and makes i
		// invalid. RegionsChanged goes out for each region removed.
		RegionSelection::iterator tmp = i;
		++tmp;
		if (&(*i)->get_time_axis_view () == t) {
			remove (*i);
		}
		i = tmp;
	}
}

void
Selection::dump_region_layers ()
{
	std::cerr << "region selection layer dump" << std::endl;
	for (RegionView* rv : regions) {
		std::cerr << "layer: " << (int) rv->region ()->layer () << std::endl;
	}
}

/* ---- time ---- */

void
Selection::clear_time (bool with_signal)
{
	// Unlike the object lists, this emits TimeChanged even if there was nothing to clear.
	time.clear ();
	if (with_signal) {
		TimeChanged (); /* EMIT SIGNAL */
	}
}

namespace {

void
sort_by_start (TimeSelection& t)
{
	/* list::sort is stable: equal starts keep their order */
	t.sort ([] (AudioRange const& a, AudioRange const& b) { return a.start < b.start; });
}

} // namespace

uint32_t
Selection::set (samplepos_t start, samplepos_t end)
{
	clear_objects ();
	clear_time ();
	// 0 to 0 stands for no range, and an end before the start is refused too: 200 to 100 returns
	// 0, while 0 to 100 is taken. The old ranges are gone in either case, as they were cleared
	// above.
	if ((start == 0 && end == 0) || end < start) {
		return 0;
	}
	// The counter is raised before use, so the first id is 1 and 0 stays free to mean that no
	// range was made.
	time.push_back (AudioRange (start, end, ++next_time_id));
	time.consolidate ();
	TimeChanged (); /* EMIT SIGNAL */
	return time.front ().id;
}

// Stretches the outer edges of the existing ranges and keeps the gaps between them. With 100 to
// 200 and 300 to 400 selected, a call with 50 and 450 gives 50 to 200 and 300 to 450. A refused
// range leaves the old ones untouched.
void
Selection::set_preserving_all_ranges (samplepos_t start, samplepos_t end)
{
	clear_objects ();
	if ((start == 0 && end == 0) || end < start) {
		return;
	}
	if (time.empty ()) {
		time.push_back (AudioRange (start, end, ++next_time_id));
	} else {
		// front () and back () must be the earliest and the latest range by start, which holds
		// only after sorting. With a single range both are the same element, which then gets the
		// new start and end.
		sort_by_start (time);
		time.front ().start = start;
		time.back ().end = end;
	}
	time.consolidate ();
	TimeChanged (); /* EMIT SIGNAL */
}

uint32_t
Selection::add (samplepos_t start, samplepos_t end)
{
	clear_objects ();
	uint32_t const id = ++next_time_id;
	time.push_back (AudioRange (start, end, id));
	time.consolidate ();
	sort_by_start (time);
	TimeChanged (); /* EMIT SIGNAL */
	return id;
}

uint32_t
Selection::toggle (samplepos_t start, samplepos_t end)
{
	return add (start, end);
}

// Gives the range with this id new bounds under the same id, so a caller can go on using the id it
// holds, for example through a drag. An unknown id changes no range, but the objects have been
// dropped by then.
void
Selection::replace (uint32_t sid, samplepos_t start, samplepos_t end)
{
	clear_objects ();
	auto i = std::find_if (time.begin (), time.end (), [sid] (AudioRange const& r) { return r.id == sid; });
	if (i == time.end ()) {
		return;
	}
	time.erase (i);
	// Pushed at the end and sorted into place, as the new start may lie on the other side of a
	// neighbour. There is no consolidate () here, unlike in add.
	time.push_back (AudioRange (start, end, sid));
	sort_by_start (time);
	TimeChanged (); /* EMIT SIGNAL */
}

void
Selection::remove (uint32_t selection_id)
{
	auto i = std::find_if (time.begin (), time.end (),
			       [selection_id] (AudioRange const& r) { return r.id == selection_id; });
	if (i != time.end ()) {
		time.erase (i);
		TimeChanged (); /* EMIT SIGNAL */
	}
}

void
Selection::remove (samplepos_t, samplepos_t)
{
}

void
Selection::move_time (samplecnt_t distance)
{
	if (distance == 0) {
		return;
	}
	// Both ends move by the same distance, so lengths, gaps, ids and order stay: 100 to 200 moved
	// by -50 becomes 50 to 150.
	for (auto& r : time) {
		r.start += distance;
		r.end += distance;
	}
	TimeChanged (); /* EMIT SIGNAL */
}

/* ---- playlists ---- */

void
Selection::clear_playlists (bool with_signal)
{
	if (playlists.empty ()) {
		return;
	}
	// release () gives back the use () taken when the playlist was added, so it must run while the
	// list still holds the playlists.
	for (auto const& p : playlists) {
		p->drop_regions ();
		p->release ();
	}
	playlists.clear ();
	if (with_signal) {
		PlaylistsChanged (); /* EMIT SIGNAL */
	}
}

void
Selection::add (boost::shared_ptr<Playlist> pl)
{
	// A playlist already here must not reach use () a second time, since clear_playlists releases
	// it once per entry.
	if (holds (playlists, pl)) {
		return;
	}
	clear_time_and_tracks ();
	pl->use ();
	playlists.push_back (pl);
	PlaylistsChanged (); /* EMIT SIGNAL */
}

void
Selection::add (PlaylistSelection const& pllist)
{
	bool changed = false;
	for (auto const& pl : pllist) {
		if (add_once (playlists, pl)) {
			pl->use ();
			changed = true;
		}
	}
	if (changed) {
		clear_time_and_tracks ();
		PlaylistsChanged (); /* EMIT SIGNAL */
	}
}

void
Selection::toggle (boost::shared_ptr<Playlist> pl)
{
	clear_time_and_tracks ();
	if (!take_out (playlists, pl)) {
		pl->use ();
		playlists.push_back (pl);
	}
	PlaylistsChanged (); /* EMIT SIGNAL */
}

void
Selection::set (boost::shared_ptr<Playlist> playlist)
{
	if (playlist) {
		clear_time_and_tracks ();
	}
	clear_objects ();
	if (playlist) {
		add (playlist);
	}
}

void
Selection::set (PlaylistSelection const& pllist)
{
	if (!pllist.empty ()) {
		clear_time ();
	}
	clear_objects ();
	add (pllist);
}

void
Selection::remove (boost::shared_ptr<Playlist> track)
{
	if (take_out (playlists, track)) {
		PlaylistsChanged (); /* EMIT SIGNAL */
	}
}

void
Selection::remove (PlaylistSelection const& pllist)
{
	bool changed = false;
	for (auto const& pl : pllist) {
		// take_out comes first so that it runs for each playlist; after changed, the || would skip
		// it once one had been found.
		changed = take_out (playlists, pl) || changed;
	}
	if (changed) {
		PlaylistsChanged (); /* EMIT SIGNAL */
	}
}

/* ---- control points ---- */

void
Selection::clear_points (bool with_signal)
{
	clear_list (points, with_signal, PointsChanged);
}

bool
Selection::selected (ControlPoint* cp) const
{
	return holds (points, cp);
}

void
Selection::add (ControlPoint* cp)
{
	clear_time_and_tracks ();
	// The point carries its own selected flag beside its place in points, and both are set here.
	cp->set_selected (true);
	add_once (points, cp);
	PointsChanged (); /* EMIT SIGNAL */
}

void
Selection::add (std::vector<ControlPoint*> const& cps)
{
	clear_time_and_tracks ();
	for (ControlPoint* cp : cps) {
		cp->set_selected (true);
		add_once (points, cp);
	}
	PointsChanged (); /* EMIT SIGNAL */
}

void
Selection::add (PointSelection const& ps)
{
	clear_time_and_tracks ();
	for (ControlPoint* cp : ps) {
		add_once (points, cp);
	}
}

void
Selection::toggle (ControlPoint* cp)
{
	clear_time_and_tracks ();
	cp->set_selected (!cp->selected ());
	if (!take_out (points, cp)) {
		points.push_back (cp);
	}
	PointsChanged (); /* EMIT SIGNAL */
}

void
Selection::toggle (std::vector<ControlPoint*> const& cps)
{
	clear_time_and_tracks ();
	for (ControlPoint* cp : cps) {
		toggle (cp);
	}
}

void
Selection::set (ControlPoint* cp)
{
	clear_time_and_tracks ();
	// The point is already the whole point selection, so nothing is cleared and no PointsChanged
	// goes out.
	if (cp->selected () && points.size () == 1) {
		return;
	}
	// Clearing points empties the list but does not touch the flags inside the points. The flags
	// along this line are lowered by hand, and add then raises the one on cp again.
	AutomationLine& line = cp->line ();
	for (uint32_t i = 0; i < line.npoints (); ++i) {
		line.nth (i)->set_selected (false);
	}
	clear_objects ();
	add (cp);
}

void
Selection::set (std::vector<ControlPoint*> const& cps)
{
	if (cps.empty ()) {
		clear_objects ();
		return;
	}
	// The first point goes through set, which clears the old selection, and the rest are added to
	// it. Calling set for each would leave only the last one selected.
	set (cps.front ());
	if (cps.size () > 1) {
		add (std::vector<ControlPoint*> (cps.begin () + 1, cps.end ()));
	}
}

void
Selection::remove (ControlPoint* cp)
{
	take_out (points, cp);
}

/* ---- markers ---- */

/* ---- automation lists ---- */

void
Selection::add (boost::shared_ptr<Tessera::ControlList> cl)
{
	// The cast gives null for another kind of list and for a null pointer alike; both end in the
	// warning and leave the selection as it was.
	boost::shared_ptr<SORREL::AutomationList> al = boost::dynamic_pointer_cast<SORREL::AutomationList> (cl);
	if (!al) {
		Kiln::warning << "Programming error: Selected list is not an SORREL::AutomationList" << endmsg;
		return;
	}
	if (!al->empty ()) {
		clear_time_and_tracks ();
	}
	/* a copy: the list given may change on after it was selected */
	lines.push_back (boost::shared_ptr<SORREL::AutomationList> (new SORREL::AutomationList (*al)));
	LinesChanged (); /* EMIT SIGNAL */
}

void
Selection::set (boost::shared_ptr<Tessera::ControlList> cl)
{
	clear_time_and_tracks ();
	clear_objects (true);
	add (cl);
}

// The match is by pointer, and add stores a copy. The pointer to pass is therefore one taken from
// lines, not the list that was once given to add.
void
Selection::remove (boost::shared_ptr<SORREL::AutomationList> al)
{
	if (take_out (lines, al)) {
		LinesChanged (); /* EMIT SIGNAL */
	}
}

void
Selection::clear_lines (bool with_signal)
{
	clear_list (lines, with_signal, LinesChanged);
}

void
Selection::clear_markers (bool with_signal)
{
	clear_list (markers, with_signal, MarkersChanged);
}

bool
Selection::selected (SorrelMarker* m) const
{
	return holds (markers, m);
}

void
Selection::add (SorrelMarker* m)
{
	clear_time_and_tracks ();
	if (add_once (markers, m)) {
		MarkersChanged (); /* EMIT SIGNAL */
	}
}

void
Selection::add (std::list<SorrelMarker*> const& m)
{
	clear_time_and_tracks ();
	for (SorrelMarker* x : m) {
		add_once (markers, x);
	}
	MarkersChanged (); /* EMIT SIGNAL */
}

void
Selection::toggle (SorrelMarker* m)
{
	if (selected (m)) {
		remove (m);
	} else {
		add (m);
	}
}

void
Selection::set (SorrelMarker* m)
{
	clear_time_and_tracks ();
	// Cleared directly instead of through clear_markers, so that MarkersChanged goes out once,
	// from add, and no handler sees the empty list in between.
	markers.clear ();
	add (m);
}

void
Selection::set (std::list<SorrelMarker*> const& m)
{
	clear_time_and_tracks ();
	markers.clear ();
	add (m);
}

void
Selection::toggle (std::list<SorrelMarker*> const& m)
{
	for (SorrelMarker* x : m) {
		toggle (x);
	}
}

void
Selection::remove (SorrelMarker* m)
{
	if (take_out (markers, m)) {
		MarkersChanged (); /* EMIT SIGNAL */
	}
}

/* ---- mixed lists ---- */

void
Selection::sort_selectables (std::list<Selectable*> const& selectables, char const* op, std::vector<RegionView*>& rvs,
			     std::vector<ControlPoint*>& cps) const
{
	// Splits the list by actual type and keeps the order within each kind. The name in op serves
	// only the error message. A null entry fails both casts and ends in the fatal branch like an
	// unknown type.
	for (Selectable* s : selectables) {
		if (RegionView* rv = dynamic_cast<RegionView*> (s)) {
			rvs.push_back (rv);
		} else if (ControlPoint* cp = dynamic_cast<ControlPoint*> (s)) {
			cps.push_back (cp);
		} else {
			Kiln::fatal << _ ("programming error: ")
				    << string_compose ("unknown selectable type passed to Selection::%1()", op)
				    << endmsg;
			abort (); /*NOTREACHED*/
		}
	}
}

void
Selection::add (std::list<Selectable*> const& selectables)
{
	clear_time_and_tracks ();
	std::vector<RegionView*> rvs;
	std::vector<ControlPoint*> cps;
	// Sorting first lets each kind go in as one batch, so a rubber-band over 50 regions emits
	// RegionsChanged once rather than 50 times.
	sort_selectables (selectables, "add", rvs, cps);
	if (!rvs.empty ()) {
		add (rvs);
	}
	if (!cps.empty ()) {
		add (cps);
	}
}

void
Selection::toggle (std::list<Selectable*> const& selectables)
{
	std::vector<RegionView*> rvs;
	std::vector<ControlPoint*> cps;
	sort_selectables (selectables, "toggle", rvs, cps);
	if (!rvs.empty ()) {
		toggle (rvs);
	}
	if (!cps.empty ()) {
		clear_time_and_tracks ();
		for (ControlPoint* cp : cps) {
			toggle (cp);
		}
	}
}

void
Selection::set (std::list<Selectable*> const& selectables)
{
	clear_time_and_tracks ();
	clear_objects ();
	add (selectables);
}

/* ---- MIDI region views ---- */

void
Selection::add_midi_region (RegionView* v)
{
	clear_time_and_tracks ();
	if (add_once (midi_regions, v)) {
		MidiRegionsChanged (); /* EMIT SIGNAL */
	}
}

void
Selection::toggle_midi_region (RegionView* v)
{
	clear_time_and_tracks ();
	if (!take_out (midi_regions, v)) {
		add_midi_region (v);
	}
	MidiRegionsChanged (); /* EMIT SIGNAL */
}

void
Selection::set_midi_region (RegionView* v)
{
	// As with regions, null empties the object lists and leaves time and lanes alone.
	if (v) {
		clear_time_and_tracks ();
	}
	clear_objects ();
	if (v) {
		add_midi_region (v);
	}
}

void
Selection::remove_midi_region (RegionView* v)
{
	if (take_out (midi_regions, v)) {
		MidiRegionsChanged (); /* EMIT SIGNAL */
	}
}

void
Selection::clear_midi_regions (bool with_signal)
{
	clear_list (midi_regions, with_signal, MidiRegionsChanged);
}

/* ---- cut buffers of notes ---- */

void
Selection::add (MidiCutBuffer* cb)
{
	// Each entry is deleted once when the list is cleared, so a buffer held twice would be deleted
	// twice. From here on the buffer belongs to the selection.
	if (add_once (midi_notes, cb)) {
		MidiNotesChanged (); /* EMIT SIGNAL */
	}
}

void
Selection::add (MidiNoteSelection const& ns)
{
	// An empty list is no selection at all, so it must not cost the user the time ranges and
	// lanes.
	if (ns.empty ()) {
		return;
	}
	clear_time_and_tracks ();
	for (MidiCutBuffer* cb : ns) {
		add_once (midi_notes, cb);
	}
	MidiNotesChanged (); /* EMIT SIGNAL */
}

void
Selection::toggle (MidiCutBuffer* cb)
{
	// A buffer that is taken out is deleted, so the caller's pointer is dead after a toggle that
	// removes it.
	if (take_out (midi_notes, cb)) {
		delete cb;
	} else {
		midi_notes.push_back (cb);
	}
	MidiNotesChanged (); /* EMIT SIGNAL */
}

void
Selection::toggle (MidiNoteSelection const& ns)
{
	clear_time_and_tracks ();
	for (MidiCutBuffer* cb : ns) {
		toggle (cb);
	}
}

void
Selection::set (MidiNoteSelection const& ns)
{
	if (!ns.empty ()) {
		clear_time_and_tracks ();
	}
	// Deletes the buffers held so far, so ns must not contain any of them: add would store
	// pointers to deleted buffers.
	clear_objects ();
	add (ns);
}

void
Selection::remove (MidiCutBuffer* cb)
{
	if (take_out (midi_notes, cb)) {
		delete cb;
		MidiNotesChanged (); /* EMIT SIGNAL */
	}
}

void
Selection::remove (MidiNoteSelection const& ns)
{
	bool changed = false;
	for (MidiCutBuffer* cb : ns) {
		changed = take_out (midi_notes, cb) || changed;
	}
	if (changed) {
		MidiNotesChanged (); /* EMIT SIGNAL */
	}
}

// Does two jobs: deletes the copied note buffers, then has each listed MIDI region view drop its
// selected notes. The second part runs even if there were no buffers, and with_signal has no say
// in it.
void
Selection::clear_midi_notes (bool with_signal)
{
	if (!midi_notes.empty ()) {
		for (MidiCutBuffer* cb : midi_notes) {
			delete cb;
		}
		midi_notes.clear ();
		if (with_signal) {
			MidiNotesChanged (); /* EMIT SIGNAL */
		}
	}
	/* each view takes itself out of the list as it clears */
	for (auto i = midi_regions.begin (); i != midi_regions.end ();) {
		RegionView* v = *i;
		// The iterator moves on before the call, because clear_selection makes the view take
		// itself out of midi_regions, and an iterator still on that element would be invalid.
		++i;
		v->clear_selection ();
	}
}
