/* The editor's selection and cut buffer, and its lanes as a selection
 * sees them. The undo steps that bring the selection back are
 * EditorHistory's; the editor's undo forwards there. */
#include "editor/editor.h"

#include <set>

#include "guikit/gtk_ui.h"
#include "kiln/undo.h"
#include "kiln/xml++.h"
#include "sorrel/control_protocol_manager.h"
#include "sorrel/core_selection.h"
#include "sorrel/presentation_info.h"
#include "sorrel/region.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/stripable.h"
#include "sorrel/track.h"
#include "sorrel/vca.h"
#include "tableau/rectangle.h"

#include "config/actions.h"
#include "config/application_hooks.h"
#include "config/i18n.h"
#include "editing_dialogs/sound_file_browser.h"
#include "editor/drags/editor_drag.h"
#include "editor/editor_dialogs.h"
#include "editor/editor_history.h"
#include "editor/editor_locations.h"
#include "editor/editor_regions.h"
#include "editor/editor_routes.h"
#include "editor/editor_side_panel.h"
#include "editor/marker_display.h"
#include "editor/ops/clipboard.h"
#include "editor/ops/midi_follow.h"
#include "editor/pointer_dispatch.h"
#include "editor/region_actions.h"
#include "editor/region_view_index.h"
#include "editor/selection_rules.h"
#include "lanes/audio_time_axis.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/stripable_time_axis.h"
#include "midi/midi_time_axis.h"

using namespace Editing;
using SORREL::samplepos_t;

void
Editor::setup_selection ()
{
	// The history is made after both selections and dropped before them in drop_selection. The
	// editor's undo and selection calls below use these pointers without a test, so they may run
	// only between the two.
	_selection.reset (new Selection (this, true));
	_cut_buffer.reset (new Selection (this, false));
	_edit_history.reset (new EditorHistory (this));
}

void
Editor::connect_selection_signals ()
{
	// The handlers for lanes and region views that go, and for presentation changes, are kept in
	// _selection_connections, so drop_selection can cut them all at once. They are delivered
	// through the GUI's event loop.
	TimeAxisView::CatchDeletion.connect (
		_selection_connections, invalidator (*this), [this] (TimeAxisView* tv) { timeaxisview_deleted (tv); },
		Guikit::UI::instance ());
	/* the editor mixer strip follows the lane selected last */
	_selection->TracksChanged.connect ([this] () {
		// An empty selection leaves the mixer strip on the lane it showed last; back () on an
		// empty list would be undefined.
		if (!_selection->tracks.empty ()) {
			set_selected_mixer_strip (*_selection->tracks.back ());
		}
	});
	RegionView::RegionViewGoingAway.connect (
		_selection_connections, invalidator (*this),
		[this] (RegionView* rv) {
			// The index and the pointer's clicked view both hold plain pointers to region views,
			// so both must let go of rv here or they would keep a view that is gone.
			_region_views->forget (rv);
			if (_pointer->clicked_regionview () == rv) {
				_pointer->set_clicked_regionview (0);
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
	// This is the second handler on TracksChanged. Slots run in the order they were connected, so
	// the mixer strip has already switched when this one runs.
	_selection->TracksChanged.connect ([this] () {
		/* the next paste starts again at the paste position */
		_clipboard->paste_count = 0;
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
	// Every lane is handed the whole point selection, even when it is empty or has no point in
	// that lane.
	for (TimeAxisView* tv : _track_views) {
		tv->set_selected_points (_selection->points);
	}
}

void
Editor::drop_selection ()
{
	// The connections go first, so that no notice from the engine or a lane reaches a handler that
	// would use the pointers reset below.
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
	// One change can carry several properties, so the selection part below and the order part at
	// the end are tested separately.
	bool const selected = what.contains (SORREL::Properties::selected);
	if (selected) {
		// The marks are taken off while _selection->tracks is still the list from before the
		// change. After core_selection_changed the list may no longer name these lanes, and they
		// would stay drawn as selected.
		for (TimeAxisView* tv : _selection->tracks) {
			tv->set_selected (false);
			tv->hide_selection ();
		}
	}
	_selection->core_selection_changed (what);
	if (selected) {
		// The view scrolls to the lane selected last, unless the caller asked for no scrolling or
		// the track was selected only as a side effect of another selection.
		if (!_selection->tracks.empty () && !_track_selection_change_without_scroll &&
		    !_selection_rules->selected_track_as_side_effect ()) {
			ensure_time_axis_view_is_visible (*_selection->tracks.back (), false);
		}
		// This list goes to the control surfaces. It gets a stripable for each entry that has a
		// lane in this editor, so entries without one are left out, and with no session it is sent
		// empty.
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
				// An entry without a control stands for the lane itself. One with a control marks
				// the child lane that shows that control, and the parent stays unmarked; if no
				// child matches, nothing is marked but the stripable is still reported.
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
		// The import dialog is told how many selected lanes are real tracks: two audio tracks, one
		// MIDI track and an AudioTimeAxisView that is not a track give audio 2 and midi 1. It is
		// left alone while the session is being deleted.
		SoundFileOmega* const import_dialog = _dialogs->import_dialog ();
		if (import_dialog && _session && !_session->deletion_in_progress ()) {
			uint32_t audio = 0, midi = 0;
			for (TimeAxisView* tv : _selection->tracks) {
				if (AudioTimeAxisView* atv = dynamic_cast<AudioTimeAxisView*> (tv)) {
					audio += atv->is_audio_track () ? 1 : 0;
				} else if (MidiTimeAxisView* mtv = dynamic_cast<MidiTimeAxisView*> (tv)) {
					midi += mtv->is_midi_track () ? 1 : 0;
				}
			}
			import_dialog->reset (audio, midi);
		}
	}
	/* the list's order follows once a batch of changes is done: a route
	 * added at a place moves the others first, and its row comes after */
	if (_side_panel->routes_list () && selected) {
		// A change that includes the selection is passed to the list at once, with all its
		// properties. The queue is used only for order or hidden changes that come without it.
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
	// All flags start false, so without a session, or with nothing selected that has a lane, every
	// group of actions is switched off. A selected track and VCA together enable the stripable,
	// track, route and VCA actions, but not the bus ones.
	bool stripable = false, track = false, bus = false, vca = false;
	if (_session) {
		SORREL::CoreSelection::StripableAutomationControls sel;
		_session->selection ().get_stripables (sel);
		for (auto const& e : sel) {
			if (!e.stripable || !axis_view_by_stripable (e.stripable)) {
				continue;
			}
			stripable = true;
			// Track is tested before Route because the second branch takes any other route for a
			// bus; in the reverse order tracks would be counted as busses.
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
	// A null list gives an empty result. Routes without a lane are passed over, and the others
	// keep the order of the list.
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
	// The search compares pointers over all lanes and returns the first match. A null s would
	// match a lane that has no stripable, which is why the selection code above tests e.stripable
	// before it calls this.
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
	// A lane's own control is tried before those of its children, and the first match wins. The
	// child is returned as a plain pointer; its lane keeps ownership. A null c would match the
	// first lane or child without a control.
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
		// Lanes that are not stripable lanes, or have no stripable, are skipped before the id is
		// read.
		StripableTimeAxisView* stv = dynamic_cast<StripableTimeAxisView*> (tv);
		if (stv && stv->stripable () && stv->stripable ()->id () == id) {
			return stv;
		}
	}
	return 0;
}

void
Editor::select_pending_regions ()
{
	RegionSelection rs;
	// The regions found for all pending ids are collected in one set and added together. An id
	// whose region has no view yet adds nothing.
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
	// Each path below reaches the commit, so the begun step is always closed, even when a toggle
	// with no_remove changes nothing.
	begin_reversible_selection_op (_ ("Set Selected Track"));
	if (op == Selection::Extend) {
		extend_selection_to_track (view);
	} else if (op == Selection::Toggle && _selection->selected (&view)) {
		/* the lane alone leaves: its group's other lanes stay */
		if (!no_remove) {
			_selection->remove (&view);
		}
	} else {
		// Toggle arrives here only for a lane that is not selected, so it becomes Add; Set and the
		// other operations pass through unchanged.
		_selection->apply (op == Selection::Toggle ? Selection::Add : op, &view);
	}
	commit_reversible_selection_op ();
}

void
Editor::set_selection (std::list<Selectable*> s, Selection::Operation op)
{
	// An empty list returns before an undo step is begun. With Set it therefore leaves the present
	// selection as it is; deselect_all is the way to clear it.
	if (s.empty ()) {
		return;
	}
	begin_reversible_selection_op (_ ("set selection"));
	_selection->apply (op, s);
	commit_reversible_selection_op ();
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
		// The selection exists from setup_selection on, but the side panel's lists exist only
		// between make_lists and drop_lists, so they are tested for each child.
		_selection->set_state (*c, Kiln::Stateful::current_state_version);
		if (_side_panel->region_list ()) {
			_side_panel->region_list ()->set_state (*c);
		}
		if (_side_panel->locations_page ()) {
			_side_panel->locations_page ()->set_state (*c);
		}
	}
}

/* the selection's click rules forward there */

void
Editor::deselect_all ()
{
	_selection_rules->deselect_all ();
}

bool
Editor::extend_selection_to_track (TimeAxisView& view)
{
	return _selection_rules->extend_selection_to_track (view);
}

void
Editor::mapover_tracks (sigc::slot<void, RouteTimeAxisView&, uint32_t> sl, TimeAxisView* basis,
			GroupShares shares) const
{
	_selection_rules->mapover_tracks (sl, basis, shares);
}

void
Editor::get_equivalent_regions (RegionView* basis, std::vector<RegionView*>& out, Kiln::PropertyID prop) const
{
	_selection_rules->get_equivalent_regions (basis, out, prop);
}

void
Editor::select_all_within (samplepos_t start, samplepos_t end, double top, double bottom, TrackViewList const& lanes,
			   Selection::Operation op, bool preserve_if_selected)
{
	_selection_rules->select_all_within (start, end, top, bottom, lanes, op, preserve_if_selected);
}

/* the region views' index and the region lookups */

void
Editor::region_view_added (RegionView* rv)
{
	// The RegionViewGoingAway handler in connect_selection_signals is the counterpart: it takes
	// the view out of the index again.
	_region_views->region_view_added (rv);
}

void
Editor::get_regionviews_by_id (Kiln::ID const& id, RegionSelection& regions) const
{
	// Matches must be added to what `regions` already holds: select_pending_regions calls this
	// once per id with the same set.
	_region_views->get_regionviews_by_id (id, regions);
}

void
Editor::get_per_region_note_selection (
	std::list<std::pair<Kiln::ID, std::set<boost::shared_ptr<Tessera::Note<Horolog::Beats>>>>>& out) const
{
	_region_views->get_per_region_note_selection (out);
}

RegionView*
Editor::regionview_from_region (boost::shared_ptr<SORREL::Region> region) const
{
	return _region_views->regionview_from_region (region);
}

void
Editor::get_regions_at (RegionSelection& rs, samplepos_t where, TrackViewList const& lanes) const
{
	_region_views->get_regions_at (rs, where, lanes);
}

void
Editor::get_regions_after (RegionSelection& rs, samplepos_t where, TrackViewList const& lanes) const
{
	_region_views->get_regions_after (rs, where, lanes);
}

RegionSelection
Editor::get_regions_from_selection_and_mouse (samplepos_t where) const
{
	return _region_views->get_regions_from_selection_and_mouse (where);
}

RegionSelection
Editor::get_regions_from_selection_and_edit_point (EditIgnoreOption ignore, bool from_context_menu,
						   bool from_outside_canvas)
{
	return _region_views->get_regions_from_selection_and_edit_point (ignore, from_context_menu,
									 from_outside_canvas);
}
