/* The editor's selection and cut buffer, and its lanes as a selection
 * sees them. The undo steps that bring the selection back are
 * EditorHistory's; the editor's undo forwards there. */
#include "editor/editor.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "guikit/gtk_ui.h"
#include "kiln/undo.h"
#include "kiln/xml++.h"
#include "sorrel/control_protocol_manager.h"
#include "sorrel/core_selection.h"
#include "sorrel/playlist.h"
#include "sorrel/presentation_info.h"
#include "sorrel/region.h"
#include "sorrel/route.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/stripable.h"
#include "sorrel/track.h"
#include "sorrel/vca.h"

#include "config/actions.h"
#include "config/application_hooks.h"
#include "config/flag_holder.h"
#include "config/i18n.h"
#include "editing_dialogs/sound_file_browser.h"
#include "editor/drags/editor_drag.h"
#include "editor/editor_history.h"
#include "editor/editor_locations.h"
#include "editor/editor_regions.h"
#include "editor/editor_routes.h"
#include "editor/editor_side_panel.h"
#include "editor/marker_display.h"
#include "editor/ops/midi_follow.h"
#include "editor/region_actions.h"
#include "lanes/audio_time_axis.h"
#include "lanes/automation_line.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "lanes/stripable_time_axis.h"
#include "midi/midi_region_view.h"
#include "midi/midi_time_axis.h"

using namespace Editing;
using SORREL::samplepos_t;

void
Editor::setup_selection ()
{
	_selection.reset (new Selection (this, true));
	_cut_buffer.reset (new Selection (this, false));
	_edit_history.reset (new EditorHistory (this));
}

void
Editor::connect_selection_signals ()
{
	TimeAxisView::CatchDeletion.connect (
		_selection_connections, invalidator (*this), [this] (TimeAxisView* tv) { timeaxisview_deleted (tv); },
		Guikit::UI::instance ());
	/* the editor mixer strip follows the lane selected last */
	_selection->TracksChanged.connect ([this] () {
		if (!_selection->tracks.empty ()) {
			set_selected_mixer_strip (*_selection->tracks.back ());
		}
	});
	RegionView::RegionViewGoingAway.connect (
		_selection_connections, invalidator (*this),
		[this] (RegionView* rv) {
			auto const places = _region_view_places.equal_range (rv);
			for (auto i = places.first; i != places.second; ++i) {
				_region_views.erase (i->second);
			}
			_region_view_places.erase (places.first, places.second);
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
	/* the selection's own signals, in the order the rest relies on */
	_selection->TimeChanged.connect (sigc::mem_fun (*this, &Editor::time_selection_changed));
	_selection->TracksChanged.connect ([this] () {
		/* the next paste starts again at the paste position */
		_paste_count = 0;
		track_selection_changed ();
		follow_midi_selection (*this);
	});
	_region_selection_change_connection =
		_selection->RegionsChanged.connect (sigc::mem_fun (*this, &Editor::region_selection_changed));
	_selection->PointsChanged.connect (sigc::mem_fun (*this, &Editor::point_selection_changed));
	_selection->MarkersChanged.connect (sigc::mem_fun (*_markers, &MarkerDisplay::marker_selection_changed));
}

void
Editor::connect_presentation_info ()
{
	SORREL::PresentationInfo::Change.connect (
		_selection_connections, invalidator (*this),
		[this] (Kiln::PropertyChange const& what) { presentation_info_changed (what); },
		Guikit::UI::instance ());
}

void
Editor::point_selection_changed ()
{
	for (TimeAxisView* tv : _track_views) {
		tv->set_selected_points (_selection->points);
	}
}

void
Editor::drop_selection ()
{
	_selection_connections.drop_connections ();
	_edit_history.reset ();
	_cut_buffer.reset ();
	_selection.reset ();
}

void
Editor::add_time_axis_view (TimeAxisView* tv)
{
	_track_views.push_back (tv);
}

void
Editor::presentation_info_changed (Kiln::PropertyChange const& what)
{
	bool const selected = what.contains (SORREL::Properties::selected);
	if (selected) {
		for (TimeAxisView* tv : _selection->tracks) {
			tv->set_selected (false);
			tv->hide_selection ();
		}
	}
	_selection->core_selection_changed (what);
	if (selected) {
		if (!_selection->tracks.empty () && !_track_selection_change_without_scroll &&
		    !_selected_track_as_side_effect) {
			ensure_time_axis_view_is_visible (*_selection->tracks.back (), false);
		}
		SORREL::StripableNotificationListPtr sl (new SORREL::StripableNotificationList);
		if (_session) {
			SORREL::CoreSelection::StripableAutomationControls sel;
			_session->selection ().get_stripables (sel);
			for (auto const& e : sel) {
				TimeAxisView* tv =
					e.stripable ? dynamic_cast<TimeAxisView*> (axis_view_by_stripable (e.stripable))
						    : 0;
				if (!tv) {
					continue;
				}
				if (!e.controllable) {
					tv->set_selected (true);
					tv->reshow_selection (_selection->time);
				} else {
					for (auto const& child : tv->get_child_list ()) {
						if (child->control () == e.controllable) {
							child->set_selected (true);
							child->reshow_selection (_selection->time);
						}
					}
				}
				sl->push_back (e.stripable);
			}
		}
		sensitize_selection_actions ();
		_region_actions->sensitize_the_right_actions (false);
		SORREL::ControlProtocolManager::instance ().stripable_selection_changed (sl);
		if (_import_dialog && _session && !_session->deletion_in_progress ()) {
			uint32_t audio = 0, midi = 0;
			for (TimeAxisView* tv : _selection->tracks) {
				if (AudioTimeAxisView* atv = dynamic_cast<AudioTimeAxisView*> (tv)) {
					audio += atv->is_audio_track () ? 1 : 0;
				} else if (MidiTimeAxisView* mtv = dynamic_cast<MidiTimeAxisView*> (tv)) {
					midi += mtv->is_midi_track () ? 1 : 0;
				}
			}
			_import_dialog->reset (audio, midi);
		}
	}
	/* the list's order follows once a batch of changes is done: a route
	 * added at a place moves the others first, and its row comes after */
	if (_side_panel->routes_list () && selected) {
		_side_panel->routes_list ()->sync_treeview_from_presentation_info (what);
	} else if (_side_panel->routes_list () &&
		   (what.contains (SORREL::Properties::order) || what.contains (SORREL::Properties::hidden))) {
		_side_panel->routes_list ()->queue_order_sync ();
	}
}

/* the commands that work on selected tracks, busses or VCAs */
void
Editor::sensitize_selection_actions ()
{
	bool stripable = false, track = false, bus = false, vca = false;
	if (_session) {
		SORREL::CoreSelection::StripableAutomationControls sel;
		_session->selection ().get_stripables (sel);
		for (auto const& e : sel) {
			if (!e.stripable || !axis_view_by_stripable (e.stripable)) {
				continue;
			}
			stripable = true;
			if (boost::dynamic_pointer_cast<SORREL::Track> (e.stripable)) {
				track = true;
			} else if (boost::dynamic_pointer_cast<SORREL::Route> (e.stripable)) {
				bus = true;
			} else if (boost::dynamic_pointer_cast<SORREL::VCA> (e.stripable)) {
				vca = true;
			}
		}
	}
	ActionManager::set_sensitive (ActionManager::stripable_selection_sensitive_actions, stripable);
	ActionManager::set_sensitive (ActionManager::track_selection_sensitive_actions, track);
	ActionManager::set_sensitive (ActionManager::bus_selection_sensitive_actions, bus);
	ActionManager::set_sensitive (ActionManager::route_selection_sensitive_actions, track || bus);
	ActionManager::set_sensitive (ActionManager::vca_selection_sensitive_actions, vca);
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
	_region_view_places.emplace (rv, _region_views.insert (_region_views.end (), rv));
	MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv);
	if (mrv && !_selection->pending_midi_notes.empty ()) {
		Kiln::ID const& id = rv->region ()->id ();
		for (auto i = _selection->pending_midi_notes.begin (); i != _selection->pending_midi_notes.end ();
		     ++i) {
			if (i->first == id) {
				mrv->select_notes (std::list<int32_t> (i->second.begin (), i->second.end ()));
				_selection->pending_midi_notes.erase (i);
				break;
			}
		}
	}
	region_view_removed ();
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
Editor::get_per_region_note_selection (
	std::list<std::pair<Kiln::ID, std::set<boost::shared_ptr<Tessera::Note<Horolog::Beats>>>>>& out) const
{
	for (TimeAxisView* tv : _track_views) {
		if (MidiTimeAxisView* mtv = dynamic_cast<MidiTimeAxisView*> (tv)) {
			mtv->get_per_region_note_selection (out);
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
	/* added, not set: a set would clear what the same saved state
	 * selected meanwhile (the notes of MIDI regions, points, regions that
	 * had views at once), and an empty set would clear it all */
	if (!rs.empty ()) {
		_selection->add (rs);
	}
}

void
Editor::set_selected_track (TimeAxisView& view, Selection::Operation op, bool no_remove)
{
	begin_reversible_selection_op (_ ("Set Selected Track"));
	if (op == Selection::Extend) {
		extend_selection_to_track (view);
	} else if (op == Selection::Toggle && _selection->selected (&view)) {
		/* the lane alone leaves: its group's other lanes stay */
		if (!no_remove) {
			_selection->remove (&view);
		}
	} else {
		_selection->apply (op == Selection::Toggle ? Selection::Add : op, &view);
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
	_selection->apply (op, s);
	commit_reversible_selection_op ();
}

bool
Editor::extend_selection_to_track (TimeAxisView& view)
{
	if (_selection->selected (&view)) {
		return false;
	}
	if (_selection->tracks.empty ()) {
		_selection->set (&view);
		return true;
	}
	std::vector<TimeAxisView*> sorted (_track_views.begin (), _track_views.end ());
	std::stable_sort (sorted.begin (), sorted.end (), [] (TimeAxisView const* a, TimeAxisView const* b) {
		return a->y_position () < b->y_position ();
	});
	/* the first selected lane from the top tells the way: down when the
	 * lane came before it */
	bool passed_clicked = false;
	bool forwards = true;
	for (TimeAxisView* tv : sorted) {
		if (tv == &view) {
			passed_clicked = true;
		}
		if (_selection->selected (tv)) {
			forwards = passed_clicked;
			break;
		}
	}
	std::vector<TimeAxisView*>::iterator at = std::find (sorted.begin (), sorted.end (), &view);
	TrackViewList to_add;
	to_add.push_back (&view);
	if (at != sorted.end ()) {
		if (forwards) {
			for (std::vector<TimeAxisView*>::iterator i = at + 1; i != sorted.end (); ++i) {
				if ((*i)->hidden ()) {
					continue;
				}
				if (_selection->selected (*i)) {
					break;
				}
				to_add.push_back (*i);
			}
		} else {
			for (std::vector<TimeAxisView*>::iterator i = at; i != sorted.begin ();) {
				--i;
				if ((*i)->hidden ()) {
					continue;
				}
				if (_selection->selected (*i)) {
					break;
				}
				to_add.push_back (*i);
			}
		}
	}
	_selection->add (to_add);
	return true;
}

void
Editor::begin_reversible_command (std::string const& name)
{
	_edit_history->begin_reversible_command (name);
}

void
Editor::commit_reversible_command ()
{
	_edit_history->commit_reversible_command ();
}

void
Editor::abort_reversible_command ()
{
	_edit_history->abort_reversible_command ();
}

void
Editor::begin_reversible_selection_op (std::string const& name)
{
	_edit_history->begin_reversible_selection_op (name);
}

void
Editor::commit_reversible_selection_op ()
{
	_edit_history->commit_reversible_selection_op ();
}

void
Editor::undo_selection_op ()
{
	_edit_history->undo_selection_op ();
}

void
Editor::redo_selection_op ()
{
	_edit_history->redo_selection_op ();
}

void
Editor::undo (uint32_t n)
{
	_edit_history->undo (n);
}

void
Editor::redo (uint32_t n)
{
	_edit_history->redo (n);
}

void
Editor::restore_selection (XMLNode const& editor_node)
{
	/* each part takes its own children and passes over the others */
	for (XMLNode const* c : editor_node.children ()) {
		_selection->set_state (*c, Kiln::Stateful::current_state_version);
		if (_side_panel->region_list ()) {
			_side_panel->region_list ()->set_state (*c);
		}
		if (_side_panel->locations_page ()) {
			_side_panel->locations_page ()->set_state (*c);
		}
	}
}

/* the clicks of the press dispatch, and the regions a group edits as one */

void
Editor::set_clicked_axisview (TimeAxisView* tv)
{
	_clicked_axisview = tv;
	_clicked_routeview = dynamic_cast<RouteTimeAxisView*> (tv);
}

void
Editor::mapover_tracks_with_unique_playlists (sigc::slot<void, RouteTimeAxisView&, uint32_t> sl, TimeAxisView* basis,
					      GroupShares shares) const
{
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (basis);
	if (!rtv) {
		return;
	}
	std::set<RouteTimeAxisView*> lanes;
	lanes.insert (rtv);
	SORREL::RouteGroup* group = rtv->route () ? rtv->route ()->route_group () : 0;
	if (group && group->is_active () && (group->*shares) ()) {
		std::set<boost::shared_ptr<SORREL::Playlist>> seen;
		for (TimeAxisView* tv : _track_views) {
			RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv);
			if (!r || !r->route () || r->route ()->route_group () != group) {
				continue;
			}
			boost::shared_ptr<SORREL::Track> t = r->track ();
			if (t) {
				/* lanes that share a playlist count once */
				if (seen.insert (t->playlist ()).second) {
					lanes.insert (r);
				}
			} else {
				lanes.insert (r);
			}
		}
	}
	for (RouteTimeAxisView* r : lanes) {
		sl (*r, (uint32_t) lanes.size ());
	}
}

void
Editor::mapover_tracks (sigc::slot<void, RouteTimeAxisView&, uint32_t> sl, TimeAxisView* basis,
			GroupShares shares) const
{
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (basis);
	if (!rtv) {
		return;
	}
	std::set<RouteTimeAxisView*> lanes;
	lanes.insert (rtv);
	SORREL::RouteGroup* group = rtv->route () ? rtv->route ()->route_group () : 0;
	if (group && group->is_active () && (group->*shares) ()) {
		for (TimeAxisView* tv : _track_views) {
			RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv);
			if (r && r->route () && r->route ()->route_group () == group) {
				lanes.insert (r);
			}
		}
	}
	for (RouteTimeAxisView* r : lanes) {
		sl (*r, (uint32_t) lanes.size ());
	}
}

void
Editor::mapped_get_equivalent_regions (RouteTimeAxisView& tv, uint32_t, RegionView* basis,
				       std::vector<RegionView*>* all_equivs) const
{
	boost::shared_ptr<SORREL::Track> t = tv.track ();
	if (!t || &tv == &basis->get_time_axis_view () || !t->playlist () || !tv.view ()) {
		return;
	}
	std::vector<boost::shared_ptr<SORREL::Region>> results;
	t->playlist ()->get_equivalent_regions (basis->region (), results);
	for (boost::shared_ptr<SORREL::Region> const& r : results) {
		if (RegionView* rv = tv.view ()->find_view (r)) {
			all_equivs->push_back (rv);
		}
	}
}

void
Editor::get_equivalent_regions (RegionView* basis, std::vector<RegionView*>& equivalent_regions,
				GroupShares shares) const
{
	mapover_tracks_with_unique_playlists (
		sigc::bind (sigc::mem_fun (*this, &Editor::mapped_get_equivalent_regions), basis, &equivalent_regions),
		&basis->get_time_axis_view (), shares);
	/* the basis itself last */
	equivalent_regions.push_back (basis);
}

RegionSelection
Editor::get_equivalent_regions (RegionSelection const& basis, GroupShares shares) const
{
	RegionSelection equivalent;
	for (RegionView* rv : basis) {
		std::vector<RegionView*> eq;
		mapover_tracks_with_unique_playlists (
			sigc::bind (sigc::mem_fun (*this, &Editor::mapped_get_equivalent_regions), rv, &eq),
			&rv->get_time_axis_view (), shares);
		for (RegionView* e : eq) {
			equivalent.add (e);
		}
		equivalent.add (rv);
	}
	return equivalent;
}

uint32_t
Editor::get_regionview_count_from_region_list (boost::shared_ptr<SORREL::Region> region) const
{
	uint32_t n = 0;
	for (TimeAxisView* tv : _track_views) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		boost::shared_ptr<SORREL::Track> t = rtv ? rtv->track () : boost::shared_ptr<SORREL::Track> ();
		if (!t || !t->playlist () || !rtv->view ()) {
			continue;
		}
		std::vector<boost::shared_ptr<SORREL::Region>> results;
		t->playlist ()->get_region_list_equivalent_regions (region, results);
		for (boost::shared_ptr<SORREL::Region> const& r : results) {
			if (rtv->view ()->find_view (r)) {
				++n;
			}
		}
	}
	return n;
}

bool
Editor::set_selected_regionview_from_click (bool press, Selection::Operation op)
{
	if (!_clicked_regionview || !_clicked_routeview) {
		return false;
	}
	if (press) {
		_region_click.forget ();
	}
	RegionView* const clicked = _clicked_regionview;
	bool const selected = _selection->selected (clicked);
	std::vector<RegionView*> all_equivs;

	switch (op) {
	case Selection::Set:
		if (_region_click.plain (press, selected, _selection->regions.size ()) == ObjectClick::Keep) {
			return false;
		}
		get_equivalent_regions (clicked, all_equivs, &SORREL::RouteGroup::is_select);
		_selection->set (all_equivs);
		return true;

	case Selection::Toggle:
		switch (_region_click.toggle (press, selected)) {
		case ObjectClick::Remove:
			_selection->remove (clicked);
			return true;
		case ObjectClick::Add:
			/* the equivalents come along only in a selected lane */
			if (_selection->selected (_clicked_routeview)) {
				get_equivalent_regions (clicked, all_equivs, &SORREL::RouteGroup::is_select);
			} else {
				all_equivs.push_back (clicked);
			}
			_selection->add (all_equivs);
			return !all_equivs.empty ();
		default:
			return false;
		}

	case Selection::Add:
		return false;

	case Selection::Extend:
		break;
	}

	/* extend: from the selected regions to the clicked one */
	boost::shared_ptr<SORREL::Region> const cr = clicked->region ();
	samplepos_t const p = cr->position ();
	samplepos_t const q = cr->last_sample ();
	samplepos_t first = SORREL::max_samplepos;
	samplepos_t last = 0;
	bool same_lane = false;
	for (RegionView* rv : _selection->regions) {
		if (&rv->get_time_axis_view () == &clicked->get_time_axis_view ()) {
			same_lane = true;
			first = std::min (first, rv->region ()->position ());
			last = std::max (last, rv->region ()->last_sample ());
		}
	}
	if (same_lane) {
		bool const partial = (first < p && last >= p && last < q) || (first == p && last < q) ||
				     (first > p && first <= q && last >= q);
		if (!partial) {
			if (last < p) {
				first = last;
				last = q;
			} else {
				last = first;
				first = p;
			}
		}
	} else {
		first = p;
		last = q;
		for (RegionView* rv : _selection->regions) {
			first = std::min (first, rv->region ()->position ());
			last = std::max (last, rv->region ()->last_sample ());
		}
	}

	std::list<RouteTimeAxisView*> search;
	for (TimeAxisView* tv : _selection->tracks) {
		if (RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv)) {
			search.push_back (r);
		}
	}
	if (search.empty () && !selected) {
		RouteTimeAxisView* own = dynamic_cast<RouteTimeAxisView*> (&clicked->get_time_axis_view ());
		if (own && own->route ()) {
			search.push_back (own);
			int32_t const key = (int32_t) own->route ()->presentation_info ().order ();
			RouteTimeAxisView* nearest = 0;
			int64_t best = 0;
			std::set<TimeAxisView*> lanes_with_regions;
			for (RegionView* rv : _selection->regions) {
				RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (&rv->get_time_axis_view ());
				if (!r || r == own || !r->route () || !lanes_with_regions.insert (r).second) {
					continue;
				}
				int64_t const d =
					std::llabs ((int64_t) r->route ()->presentation_info ().order () - key);
				if (!nearest || d < best) {
					nearest = r;
					best = d;
				}
			}
			if (nearest) {
				int32_t const other = (int32_t) nearest->route ()->presentation_info ().order ();
				int32_t const lo = std::min (key, other), hi = std::max (key, other);
				for (TimeAxisView* tv : _track_views) {
					RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv);
					if (!r || r == own || !r->route () || lanes_with_regions.count (r)) {
						continue;
					}
					int32_t const o = (int32_t) r->route ()->presentation_info ().order ();
					if (o >= lo && o <= hi) {
						search.push_back (r);
					}
				}
			}
		}
	}

	std::vector<RegionView*> found;
	for (RouteTimeAxisView* r : search) {
		std::list<Selectable*> items;
		r->get_selectables (first, last, -1, -1, items, false);
		for (Selectable* s : items) {
			if (RegionView* rv = dynamic_cast<RegionView*> (s)) {
				found.push_back (rv);
			}
		}
	}
	if (!found.empty ()) {
		_selection->add (found);
		return true;
	}
	if (_selection->regions.empty () && !selected) {
		_selection->set (clicked);
		return true;
	}
	return false;
}

void
Editor::set_selected_track_from_click (bool press, Selection::Operation op, bool no_remove)
{
	if (!press || !_clicked_routeview) {
		return;
	}
	set_selected_track (*_clicked_routeview, op, no_remove);
}

void
Editor::set_selected_track_as_side_effect (Selection::Operation op)
{
	if (!_clicked_axisview) {
		return;
	}
	/* the lane is where the pointer is: no scrolling to it */
	FlagHolder noscroll (_selected_track_as_side_effect);
	SORREL::RouteGroup* group =
		_clicked_routeview && _clicked_routeview->route () ? _clicked_routeview->route ()->route_group () : 0;
	bool const active_group = group && group->is_active ();
	TrackViewList members;
	if (active_group) {
		for (TimeAxisView* tv : _track_views) {
			if (tv->route_group () == group) {
				members.push_back (tv);
			}
		}
	}
	switch (op) {
	case Selection::Toggle:
		if (_selection->selected (_clicked_axisview)) {
			if (active_group) {
				_selection->remove (members);
			} else {
				_selection->remove (_clicked_axisview);
			}
		} else if (active_group) {
			_selection->add (members);
		} else {
			_selection->add (_clicked_axisview);
		}
		break;
	case Selection::Add:
		if (active_group) {
			_selection->add (members);
		} else {
			_selection->add (_clicked_axisview);
		}
		break;
	case Selection::Set:
		_selection->clear ();
		if (active_group) {
			_selection->add (members);
		} else {
			_selection->set (_clicked_axisview);
		}
		break;
	case Selection::Extend:
		_selection->clear ();
		break;
	}
}

void
Editor::deselect_all ()
{
	begin_reversible_selection_op (_ ("Deselect All"));
	_selection->clear ();
	commit_reversible_selection_op ();
}

void
Editor::set_selected_regionview_from_region_list (boost::shared_ptr<SORREL::Region> region, Selection::Operation op)
{
	if (!region) {
		return;
	}
	/* a whole file stands for every region cut from it; any other row
	 * for its copies only */
	bool whole_file = false;
	if (_session) {
		SORREL::RegionList const wf = _session->whole_file_regions ();
		whole_file = std::find (wf.begin (), wf.end (), region) != wf.end ();
	}
	std::vector<RegionView*> views;
	get_regions_corresponding_to (region, views, whole_file);
	if (views.empty ()) {
		return;
	}
	begin_reversible_selection_op (_ ("set selected regions"));
	_selection->apply (op, views);
	commit_reversible_selection_op ();
}

bool
Editor::set_selected_regionview_from_map_event (GdkEventAny*, StreamView* sv, boost::weak_ptr<SORREL::Region> weak)
{
	boost::shared_ptr<SORREL::Region> r = weak.lock ();
	RegionView* rv = r && sv ? sv->find_view (r) : 0;
	if (rv && _selection->regions.size () <= 1) {
		begin_reversible_selection_op (_ ("set selected regions"));
		_selection->set (rv);
		commit_reversible_selection_op ();
	}
	return true;
}

void
Editor::select_all_within (samplepos_t start, samplepos_t end, double top, double bottom, TrackViewList const& lanes,
			   Selection::Operation op, bool preserve_if_selected)
{
	std::list<Selectable*> found;
	for (TimeAxisView* tv : lanes) {
		if (tv->hidden ()) {
			continue;
		}
		if (tv->touched (top, bottom)) {
			tv->get_selectables (start, end, top, bottom, found, false);
		}
		for (boost::shared_ptr<TimeAxisView> const& c : tv->get_child_list ()) {
			if (!c->hidden () && c->touched (top, bottom)) {
				c->get_selectables (start, end, top, bottom, found, false);
			}
		}
	}
	/* a track lane answers for its child lanes too: each object once, or
	 * a toggle would take it back */
	std::set<Selectable*> seen;
	found.remove_if ([&seen] (Selectable* o) { return !seen.insert (o).second; });
	if (found.empty ()) {
		/* an empty rectangle means "none of these": no step of its own */
		_selection->clear_objects ();
		_selection->clear_time ();
		return;
	}
	if (preserve_if_selected && op != Selection::Toggle) {
		bool all_selected = true;
		for (Selectable* s : found) {
			if (!s->selected ()) {
				all_selected = false;
				break;
			}
		}
		if (all_selected) {
			return;
		}
	}
	begin_reversible_selection_op (_ ("select all within"));
	_selection->apply (op, found);
	commit_reversible_selection_op ();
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
