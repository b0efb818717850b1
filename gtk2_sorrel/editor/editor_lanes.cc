/* The editor's lanes: one per track and bus of the session (none for the
 * monitor bus, the auditioner and foldback busses), built as routes come,
 * deleted as they go, kept in presentation order and laid out top to
 * bottom in the header column and on the canvas. */
#include "editor/editor_lanes.h"
#include "editor/editor.h"
#include "editor/editor_dialogs.h"
#include "editor/editor_group_tabs.h"
#include "editor/editor_history.h"
#include "editor/editor_mixer.h"
#include "editor/lane_heights.h"

#include "tableau/rectangle.h"

#include <algorithm>

#include "guikit/gtk_ui.h"
#include "kiln/event_loop.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/stripable.h"
#include "sorrel/track.h"
#include "sorrel/vca.h"
#include "sorrel/vca_manager.h"
#include "tableau/canvas.h"
#include "tableau/scroll_group.h"

#include "editing_dialogs/audio_region_editor.h"
#include "editing_dialogs/playlist_selector.h"
#include "editing_dialogs/region_editor.h"
#include "editor/editor_routes.h"
#include "editor/editor_side_panel.h"
#include "editor/editor_summary.h"
#include "editor/pointer_dispatch.h"
#include "editor/region_view_index.h"
#include "editor/track_canvas.h"
#include "lanes/audio_region_view.h"
#include "lanes/audio_time_axis.h"
#include "lanes/automation_time_axis.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "lanes/stripable_time_axis.h"
#include "lanes/vca_time_axis.h"
#include "midi/midi_time_axis.h"

EditorLanes::EditorLanes (Editor* e)
	: EditorComponent (e)
{
}

RouteTimeAxisView*
EditorLanes::new_route_lane (boost::shared_ptr<SORREL::Route> r)
{
	/* the lane class of each kind of route */
	if (r->takes_midi ()) {
		return new MidiTimeAxisView (*_editor, _editor->_session, *_editor->canvas ().gtk_canvas ());
	}
	return new AudioTimeAxisView (*_editor, _editor->_session, *_editor->canvas ().gtk_canvas ());
}

void
EditorLanes::add_routes (SORREL::RouteList& routes)
{
	SORREL::StripableList sl (routes.begin (), routes.end ());
	add_stripables (sl);
}

void
EditorLanes::add_stripables (SORREL::StripableList& sl)
{
	bool const had_lanes = !_editor->_track_views.empty ();
	TrackViewList new_selection;
	/* every new lane, VCAs' too, in the order made */
	std::list<TimeAxisView*> added;

	sl.sort (SORREL::Stripable::Sorter (false));

	/* each lane's set-up asks for the lanes to be laid out again: once for
	 * the lot */
	{
		RedisplaySuspension one_layout;
		for (boost::shared_ptr<SORREL::Stripable> const& s : sl) {
			SORREL::PresentationInfo::Flag const f = s->presentation_info ().flags ();
			if (f & (SORREL::PresentationInfo::FoldbackBus | SORREL::PresentationInfo::Auditioner |
				 SORREL::PresentationInfo::MonitorOut)) {
				continue;
			}
			boost::shared_ptr<SORREL::Route> r = boost::dynamic_pointer_cast<SORREL::Route> (s);
			if (!r) {
				if (boost::shared_ptr<SORREL::VCA> v = boost::dynamic_pointer_cast<SORREL::VCA> (s)) {
					if (TimeAxisView* lane = add_vca_lane (v)) {
						added.push_back (lane);
					}
				}
				continue;
			}
			RouteTimeAxisView* lane = new_route_lane (r);
			lane->set_route (r);
			lane->init ();
			_editor->_track_views.push_back (lane);
			new_selection.push_back (lane);
			added.push_back (lane);
			if (StreamView* v = lane->view ()) {
				v->ViewAdded.connect (sigc::mem_fun (*_editor, &Editor::region_view_added));
				v->ViewRemoved.connect (sigc::mem_fun (_editor->region_views (),
								       &RegionViewIndex::region_view_removed));
				/* a lane made after the first idle shows its playlist at once,
				 * before these connections */
				v->foreach_regionview (sigc::mem_fun (*_editor, &Editor::region_view_added));
			}
			follow_lane_order (r);
			lane->set_samples_per_pixel ((double) _editor->_samples_per_pixel);
		}
	}

	/* the track and bus list gets a row for each */
	if (_editor->side_panel ().routes_list () && !added.empty ()) {
		_editor->side_panel ().routes_list ()->time_axis_views_added (added);
	}

	sync_track_view_list_and_routes ();

	if (had_lanes && !new_selection.empty ()) {
		_editor->_selection->set (new_selection);
		_editor->_edit_history->begin_selection_op_history ();
	}
	if (_editor->_mixer->show_editor_mixer_when_tracks_arrive () && !new_selection.empty ()) {
		_editor->_mixer->show_editor_mixer (true);
	}
}

/* A lane's order, height or children changed: the lanes below move. */
void
EditorLanes::follow_lane_order (boost::shared_ptr<SORREL::Stripable> st)
{
	st->PresentationInfoChanged.connect (
		_lane_order_connections, invalidator (*this), [this] () { queue_lane_sync (); },
		Guikit::UI::instance ());
	st->gui_changed.connect (
		_lane_order_connections, invalidator (*this),
		[this] (std::string what, void*) {
			if (what == "track_height" || what == "visible_tracks") {
				queue_lane_sync ();
			}
		},
		Guikit::UI::instance ());
}

/* ---- VCA lanes ---- */

TimeAxisView*
EditorLanes::add_vca_lane (boost::shared_ptr<SORREL::VCA> v)
{
	if (_editor->axis_view_by_stripable (v)) {
		return 0;
	}
	VCATimeAxisView* lane = new VCATimeAxisView (*_editor, _editor->_session, *_editor->canvas ().gtk_canvas ());
	lane->set_vca (v);
	_editor->_track_views.push_back (lane);
	follow_lane_order (v);
	lane->set_samples_per_pixel ((double) _editor->_samples_per_pixel);
	return lane;
}

void
EditorLanes::vcas_added (SORREL::VCAList& vl)
{
	SORREL::StripableList sl (vl.begin (), vl.end ());
	add_stripables (sl);
}

void
EditorLanes::routes_added ()
{
	if (!_editor->_session) {
		return;
	}
	SORREL::RouteList fresh;
	for (boost::shared_ptr<SORREL::Route> const& r : *_editor->_session->routes ().get_routes ()) {
		if (!_editor->axis_view_by_stripable (r)) {
			fresh.push_back (r);
		}
	}
	if (!fresh.empty ()) {
		add_routes (fresh);
	}
}

void
EditorLanes::routes_removed ()
{
	if (!_editor->_session) {
		return;
	}
	/* lanes whose route left the session (a lane that let go of it has none) */
	boost::shared_ptr<SORREL::RouteList> routes = _editor->_session->routes ().get_routes ();
	TrackViewList gone;
	for (TimeAxisView* tv : _editor->_track_views) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (rtv &&
		    (!rtv->route () || std::find (routes->begin (), routes->end (), rtv->route ()) == routes->end ())) {
			gone.push_back (tv);
		}
	}
	for (TimeAxisView* tv : gone) {
		delete tv;
	}
}

void
EditorLanes::queue_lane_sync ()
{
	if (_lane_sync_connection.connected ()) {
		return;
	}
	/* many orders change at once: one sync after them */
	_lane_sync_connection = Glib::signal_idle ().connect (
		sigc::bind_return (sigc::mem_fun (*this, &EditorLanes::sync_track_view_list_and_routes), false), 200);
}

void
EditorLanes::sync_track_view_list_and_routes ()
{
	_lane_sync_connection.disconnect ();
	std::vector<TimeAxisView*> lanes (_editor->_track_views.begin (), _editor->_track_views.end ());
	std::stable_sort (lanes.begin (), lanes.end (), [] (TimeAxisView* a, TimeAxisView* b) {
		boost::shared_ptr<SORREL::Stripable> sa = a->stripable (), sb = b->stripable ();
		if (!sa || !sb) {
			return (bool) sa && !sb;
		}
		return SORREL::Stripable::Sorter (false) (sa, sb);
	});
	_editor->_track_views.assign (lanes.begin (), lanes.end ());
	redisplay_track_views ();
}

void
EditorLanes::update_lane_meters ()
{
	/* only the lanes in view: one scrolled out reads its meter again on
	 * the tick after it shows */
	double const top = _editor->_vertical_adjustment.get_value ();
	double const bottom =
		top + std::max (_editor->visible_canvas_height (), _editor->_vertical_adjustment.get_page_size ());
	for (TimeAxisView* tv : _editor->_track_views) {
		if (tv->hidden () || tv->y_position () >= bottom || tv->y_position () + tv->current_height () <= top) {
			continue;
		}
		if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv)) {
			rtv->fast_update ();
		}
	}
}

void
EditorLanes::drop_lanes ()
{
	_lane_sync_connection.disconnect ();
	_lane_order_connections.drop_connections ();
	TrackViewList const lanes (_editor->_track_views);
	_editor->_track_views.clear ();
	for (TimeAxisView* tv : lanes) {
		delete tv;
	}
	redisplay_track_views ();
}

void
EditorLanes::redisplay_track_views ()
{
	if (_route_redisplay_suspended) {
		_route_redisplay_requested = true;
		return;
	}
	++_route_redisplays;

	double y = 0;
	int n = 0;
	for (TimeAxisView* tv : _editor->_track_views) {
		if (tv->marked_for_display ()) {
			y += tv->show_at (y, n, &_editor->_edit_controls_vbox);
			++n;
		} else {
			tv->hide ();
		}
	}
	_editor->_full_canvas_height = y;

	if (!_editor->_controls_hbox) {
		if (_editor->_canvas && _editor->_canvas->drop_zone ()) {
			_editor->_canvas->drop_zone ()->set_position (
				SorrelCanvas::Duple (0, _editor->_full_canvas_height));
		}
		return;
	}
	/* the header column scrolls with the canvas: as wide as its lanes */
	Gtk::Requisition const req = _editor->_controls_hbox->size_request ();
	_editor->_controls_layout.set_size_request (req.width, -1);
	_editor->_controls_layout.property_width () = (guint) req.width;
	_editor->reset_controls_layout_height (_editor->_full_canvas_height);
	if (_editor->_summary) {
		_editor->_summary->set_background_dirty ();
	}
	if (_editor->_group_tabs) {
		_editor->_group_tabs->set_dirty ();
	}
}

void
EditorLanes::suspend_route_redisplay ()
{
	_route_redisplay_suspended = true;
	_route_redisplay_requested = false;
}

void
EditorLanes::resume_route_redisplay ()
{
	_route_redisplay_suspended = false;
	bool const again = _route_redisplay_requested;
	_route_redisplay_requested = false;
	redisplay_track_views ();
	if (again) {
		redisplay_track_views ();
	}
}

/* the editor's own lane bookkeeping and lookups */

void
Editor::timeaxisview_deleted (TimeAxisView* tv)
{
	if (!tv) {
		return;
	}
	_selection->tracks.remove (tv);
	/* the clicked route lane is the clicked lane's */
	if (_pointer->clicked_axisview () == tv) {
		_pointer->set_clicked_axisview (0);
	}
	_lane_heights->lane_going_away (tv);
	if (tv->get_parent ()) {
		/* an automation lane: its lane stays */
		return;
	}
	auto const at = std::find (_track_views.begin (), _track_views.end (), tv);
	if (at == _track_views.end ()) {
		return;
	}
	TimeAxisView* const following = std::next (at) == _track_views.end () ? 0 : *std::next (at);
	_track_views.remove (tv);
	_mixer->editor_mixer_lane_gone (following);
	if (_session) {
		_lanes->redisplay_track_views ();
	}
}

RouteTimeAxisView*
Editor::rtav_from_route (boost::shared_ptr<SORREL::Route> r) const
{
	for (TimeAxisView* tv : _track_views) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (rtv && rtv->route () == r) {
			return rtv;
		}
	}
	return 0;
}

void
Editor::foreach_time_axis_view (sigc::slot<void, TimeAxisView&> theslot)
{
	TrackViewList const lanes (_track_views);
	for (TimeAxisView* tv : lanes) {
		theslot (*tv);
	}
}

void
Editor::hide_track_in_display (TimeAxisView* tv, bool apply_to_selection)
{
	if (!tv) {
		return;
	}
	RedisplaySuspension rs;
	SORREL::PresentationInfo::suspend_change_signal ();
	if (apply_to_selection) {
		TrackViewList const sel (_selection->tracks);
		for (TimeAxisView* t : sel) {
			hide_track_in_display (t, false);
		}
	} else if (tv->set_marked_for_display (false)) {
		_lanes->redisplay_track_views ();
	}
	SORREL::PresentationInfo::unsuspend_change_signal ();
}

void
Editor::show_track_in_display (TimeAxisView* tv, bool move_into_view)
{
	if (!tv) {
		return;
	}
	if (tv->set_marked_for_display (true)) {
		_lanes->redisplay_track_views ();
	}
	if (move_into_view) {
		ensure_time_axis_view_is_visible (*tv, false);
	}
}

void
Editor::reset_controls_layout_height (double height)
{
	if (_canvas && _canvas->drop_zone ()) {
		_canvas->drop_zone ()->set_position (SorrelCanvas::Duple (0, height));
	}
	/* the headers' column is drawn down to the canvas's foot, also where
	 * the lanes end above it; no further: the column shares the lanes'
	 * adjustment and sets its upper bound to its own height */
	reset_vertical_range ();
	_controls_layout.property_height () = (guint) std::max (height, _vertical_adjustment.get_page_size ());
}

void
Editor::reset_vertical_range ()
{
	/* a page is the canvas below the time bars, where the lanes are (the
	 * header column beside it is as high); the view goes down to the last
	 * lane's foot, never past it */
	double const bars = _canvas ? _canvas->hvscroll_group ()->position ().y : 0;
	double const page = std::max (0.0, visible_canvas_height () - bars);
	double const upper = std::max (_full_canvas_height, page);
	_vertical_adjustment.set_page_size (page);
	_vertical_adjustment.set_upper (upper);
	if (_vertical_adjustment.get_value () + page > upper) {
		_vertical_adjustment.set_value (std::max (0.0, upper - page));
	}
}

/* the windows the lanes and region views open, which are the editor's to build */

void
Editor::show_playlist_selector (RouteUI* lane)
{
	_dialogs->playlist_selector ().show_for (lane);
}

SorrelDialog*
Editor::new_region_editor (RegionView& rv)
{
	if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (&rv)) {
		return new AudioRegionEditor (_session, arv->audio_region ());
	}
	return new RegionEditor (_session, rv.region ());
}

std::vector<TimeAxisView*>
Editor::lanes_in_editor_order (TrackViewList const& only) const
{
	/* each lane, then its automation lanes by parameter */
	std::vector<TimeAxisView*> top (_track_views.begin (), _track_views.end ());
	std::stable_sort (top.begin (), top.end (),
			  [] (TimeAxisView const* a, TimeAxisView const* b) { return a->order () < b->order (); });
	std::vector<TimeAxisView*> all;
	for (TimeAxisView* tv : top) {
		all.push_back (tv);
		if (StripableTimeAxisView* stv = dynamic_cast<StripableTimeAxisView*> (tv)) {
			for (auto const& a : stv->automation_tracks ()) {
				if (a.second) {
					all.push_back (a.second.get ());
				}
			}
		}
	}
	std::vector<TimeAxisView*> v;
	for (TimeAxisView* tv : all) {
		if (std::find (only.begin (), only.end (), tv) != only.end ()) {
			v.push_back (tv);
		}
	}
	return v;
}
