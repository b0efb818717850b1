/* What moves the editor from outside: the transport (the playhead follows
 * the session's position, locates and loops) and the control surfaces
 * (lane stepping, saved views, lane heights, track selection); and the
 * scrolling of the view by pages, lines, buttons and a surface's jog. */
#include "editor/editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "sorrel/control_protocol.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/stripable.h"

#include "config/application_hooks.h"
#include "config/i18n.h"
#include "config/sorrel_message_dialog.h"
#include "editor/editor_cursor.h"
#include "editor/editor_summary.h"
#include "lanes/selection.h"
#include "lanes/time_axis_view.h"

using SORREL::samplecnt_t;
using SORREL::samplepos_t;

/* the transport */

void
Editor::map_transport_state ()
{
	ensure_gui_thread ("map_transport_state");
	update_loop_range_view ();
}

void
Editor::map_position_change (samplepos_t p)
{
	ensure_gui_thread ("map_position_change");
	if (!_session) {
		return;
	}
	/* a zoom still queued places the view itself: following now would
	 * work from the old zoom's page and undo it */
	if (_follow_playhead && !(_pending_visual_change.pending & VisualChange::ZoomLevel)) {
		center_screen (p);
	}
	_playhead_cursor->set_position (p);
}

void
Editor::located ()
{
	ensure_gui_thread ("located");
	if (_session) {
		samplepos_t const was = _playhead_cursor->current_sample ();
		_playhead_cursor->set_position (_session->audible_sample ());
		/* the locate set_session asks for places the playhead without
		 * scrolling the saved view; a queued zoom places the view itself;
		 * a playhead already there (a playhead drag's, a repeated locate)
		 * gives the view nothing to follow; while a command's centre waits
		 * for its own report, a late report of an earlier locate neither
		 * follows nor drops it */
		samplepos_t const centre = locate_centre_waiting () ? _locate_centre : -1;
		if (centre >= 0 && centre == _session->audible_sample ()) {
			_locate_centre = -1;
			samplecnt_t const page = current_page_samples ();
			samplepos_t const left = leftmost_sample_to_be ();
			if (centre < left || centre >= left + page) {
				center_screen_internal (centre, page);
			}
		} else if (centre < 0 && _follow_playhead && !_pending_initial_locate &&
			   was != _session->audible_sample () &&
			   !(_pending_visual_change.pending & VisualChange::ZoomLevel)) {
			reset_x_origin_to_follow_playhead ();
		}
	}
	_pending_locate_request = false;
	_pending_initial_locate = false;
	_last_update_time = 0;
}

void
Editor::transport_looped ()
{
	_last_update_time = 0;
}

/* control surfaces */

void
Editor::connect_control_surfaces ()
{
	using SORREL::ControlProtocol;
	Guikit::UI* gui = Guikit::UI::instance ();
	Kiln::ScopedConnectionList& c = _control_protocol_connections;
	ControlProtocol::ZoomToSession.connect (
		c, invalidator (*this), [this] () { horolog_zoom_session (); }, gui);
	ControlProtocol::ZoomIn.connect (
		c, invalidator (*this), [this] () { horolog_zoom_step (false); }, gui);
	ControlProtocol::ZoomOut.connect (
		c, invalidator (*this), [this] () { horolog_zoom_step (true); }, gui);
	ControlProtocol::Undo.connect (
		c, invalidator (*this), [this] () { undo (1); }, gui);
	ControlProtocol::Redo.connect (
		c, invalidator (*this), [this] () { redo (1); }, gui);
	ControlProtocol::ScrollTimeline.connect (
		c, invalidator (*this), [this] (float f) { control_scroll (f); }, gui);
	ControlProtocol::StepTracksUp.connect (
		c, invalidator (*this), [this] () { control_step_tracks_up (); }, gui);
	ControlProtocol::StepTracksDown.connect (
		c, invalidator (*this), [this] () { control_step_tracks_down (); }, gui);
	ControlProtocol::GotoView.connect (
		c, invalidator (*this), [this] (uint32_t n) { control_view (n); }, gui);
	ControlProtocol::CloseDialog.connect (
		c, invalidator (*this), [] () { Guikit::Keyboard::close_current_dialog (); }, gui);
	ControlProtocol::VerticalZoomInAll.connect (
		c, invalidator (*this), [this] () { control_vertical_zoom_in_all (); }, gui);
	ControlProtocol::VerticalZoomOutAll.connect (
		c, invalidator (*this), [this] () { control_vertical_zoom_out_all (); }, gui);
	ControlProtocol::VerticalZoomInSelected.connect (
		c, invalidator (*this), [this] () { control_vertical_zoom_in_selected (); }, gui);
	ControlProtocol::VerticalZoomOutSelected.connect (
		c, invalidator (*this), [this] () { control_vertical_zoom_out_selected (); }, gui);
	typedef boost::shared_ptr<SORREL::Stripable> SP;
	ControlProtocol::AddStripableToSelection.connect (
		c, invalidator (*this), [this] (SP s) { control_select (s, Selection::Add); }, gui);
	ControlProtocol::RemoveStripableFromSelection.connect (
		c, invalidator (*this), [this] (SP s) { control_select (s, Selection::Toggle); }, gui);
	ControlProtocol::ToggleStripableSelection.connect (
		c, invalidator (*this), [this] (SP s) { control_select (s, Selection::Toggle); }, gui);
	ControlProtocol::SetStripableSelection.connect (
		c, invalidator (*this), [this] (SP s) { control_select (s, Selection::Set); }, gui);
	ControlProtocol::ClearStripableSelection.connect (
		c, invalidator (*this), [this] () { control_unselect (); }, gui);
	SORREL::BasicUI::AccessAction.connect (
		c, invalidator (*this), [this] (std::string g, std::string n) { access_action (g, n); }, gui);
}

void
Editor::control_step_tracks_up ()
{
	scroll_tracks_up_line ();
}

void
Editor::control_step_tracks_down ()
{
	scroll_tracks_down_line ();
}

void
Editor::control_view (uint32_t n)
{
	goto_visual_state (n);
}

void
Editor::control_vertical_zoom_in_all ()
{
	tav_zoom_smooth (false, true);
}

void
Editor::control_vertical_zoom_out_all ()
{
	tav_zoom_smooth (true, true);
}

void
Editor::control_vertical_zoom_in_selected ()
{
	tav_zoom_smooth (false, false);
}

void
Editor::control_vertical_zoom_out_selected ()
{
	tav_zoom_smooth (true, false);
}

void
Editor::control_select (boost::shared_ptr<SORREL::Stripable> s, Selection::Operation op)
{
	TimeAxisView* tav = s ? dynamic_cast<TimeAxisView*> (axis_view_by_stripable (s)) : 0;
	if (!tav) {
		_selection->clear_tracks (true);
		return;
	}
	/* a surface has no lane to extend from */
	if (op != Selection::Extend) {
		_selection->apply (op, tav);
	}
}

void
Editor::control_unselect ()
{
	_selection->clear_tracks (true);
}

bool
Editor::edit_controls_button_release (GdkEventButton* ev)
{
	if (Guikit::Keyboard::is_context_menu_event (ev)) {
		ApplicationHooks::instance ()->add_route ();
	} else if (ev->button == 1) {
		_selection->clear_tracks (true);
	}
	return true;
}

/* the lane-header area scrolls as the canvas does */
bool
Editor::control_layout_scroll (GdkEventScroll* ev)
{
	return canvas_scroll_event (ev, false);
}

void
Editor::tie_vertical_scrolling ()
{
	/* a value set past the last page (the toolkit keeps it only within
	 * the upper bound) would show what lies below the last lane, where
	 * the header column has nothing to draw */
	double const end = std::max (0.0, _vertical_adjustment.get_upper () - _vertical_adjustment.get_page_size ());
	if (_vertical_adjustment.get_value () > end) {
		_vertical_adjustment.set_value (end);
		return;
	}
	/* a pending visual change redraws the summary when it is handled */
	if (_pending_visual_change.idle_handler_id < 0 && _summary) {
		_summary->set_overlays_dirty ();
	}
}

/* lane heights and saved views */

void
Editor::tav_zoom_smooth (bool smaller, bool all_lanes)
{
	TrackViewList const lanes = (all_lanes || _selection->tracks.empty ()) ? _track_views : _selection->tracks;
	RedisplaySuspension rs;
	uint32_t const least = TimeAxisView::preset_height (HeightSmall);
	for (TimeAxisView* tv : lanes) {
		uint32_t const h = tv->current_height ();
		if (smaller) {
			if (h > 5 && h - 5 >= least) {
				tv->set_height (h - 5);
			}
		} else {
			tv->set_height (h + 5);
		}
	}
}

void
Editor::save_visual_state (uint32_t n)
{
	if (n >= _saved_views.size ()) {
		_saved_views.resize (n + 1);
	}
	_saved_views[n] = current_visual_state (true);
	gdk_beep ();
}

void
Editor::start_visual_state_op (uint32_t n)
{
	save_visual_state (n);
	/* a note at the pointer for a second, gone with itself */
	Gtk::Window* pop = new Gtk::Window (Gtk::WINDOW_POPUP);
	char buf[32];
	snprintf (buf, sizeof (buf), _ ("Saved view %u"), n + 1);
	Gtk::Label* l = Gtk::manage (new Gtk::Label (buf));
	pop->add (*l);
	pop->set_border_width (6);
	pop->set_position (Gtk::WIN_POS_MOUSE);
	pop->show_all ();
	Glib::signal_timeout ().connect_once ([pop] () { delete pop; }, 1000);
}

void
Editor::cancel_visual_state_op (uint32_t n)
{
	goto_visual_state (n);
}

void
Editor::set_track_height (int preset)
{
	for (TimeAxisView* tv : _selection->tracks) {
		tv->set_height_enum ((Height) preset, false);
	}
}

void
Editor::tav_zoom_step (bool coarser)
{
	TrackViewList const lanes = _selection->tracks.empty () ? _track_views : _selection->tracks;
	RedisplaySuspension rs;
	for (TimeAxisView* tv : lanes) {
		tv->step_height (coarser);
	}
}

void
Editor::goto_visual_state (uint32_t n)
{
	if (n < _saved_views.size () && _saved_views[n]) {
		use_visual_state (*_saved_views[n]);
	}
}

/* fitting lanes into the visible height */

void
Editor::fit_tracks (TrackViewList& tracks)
{
	if (tracks.empty ()) {
		return;
	}
	auto in = [&tracks] (TimeAxisView* tv) {
		return std::find (tracks.begin (), tracks.end (), tv) != tracks.end ();
	};
	uint32_t count = 0;
	double children = 0;
	for (TimeAxisView* tv : tracks) {
		if (tv->marked_for_display ()) {
			++count;
			children += (double) tv->effective_height () - tv->current_height ();
		}
	}
	if (count == 0) {
		return;
	}
	uint32_t const smallest = TimeAxisView::preset_height (HeightSmall);
	double const room = std::floor ((trackviews_height () - children) / count);
	uint32_t h = room < smallest ? smallest : (uint32_t) room;
	if (room < smallest) {
		SorrelMessageDialog msg (_ ("There are too many tracks to fit in the current window"), false,
					 Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
		msg.run ();
	}

	_visual_undo_stack.push_back (current_visual_state (true));
	struct Suppress {
		bool& flag;
		bool const was;
		explicit Suppress (bool& f)
			: flag (f)
			, was (f)
		{
			flag = true;
		}
		~Suppress () { flag = was; }
	} const nsv (_suppress_visual_save);

	/* every lane in display order, each followed by its child lanes */
	std::vector<TimeAxisView*> flat;
	for (TimeAxisView* tv : _track_views) {
		flat.push_back (tv);
		for (boost::shared_ptr<TimeAxisView> const& c : tv->get_child_list ()) {
			flat.push_back (c.get ());
		}
	}
	int top = -1;
	int bottom = -1;
	int n = 0;
	for (TimeAxisView* tv : flat) {
		if (!tv->marked_for_display ()) {
			continue;
		}
		if (in (tv)) {
			if (top < 0) {
				top = n;
			}
			bottom = n;
		}
		++n;
	}
	double first_y = std::numeric_limits<double>::max ();
	n = 0;
	for (TimeAxisView* tv : flat) {
		if (!tv->marked_for_display ()) {
			continue;
		}
		if (in (tv)) {
			tv->set_height (h);
			first_y = std::min (first_y, tv->y_position ());
		} else if (n > top && n < bottom) {
			/* a lane between the fitted ones goes out of the way */
			hide_track_in_display (tv, false);
		}
		++n;
	}
	reset_controls_layout_height (full_canvas_height ());
	if (first_y != std::numeric_limits<double>::max ()) {
		_vertical_adjustment.set_value (first_y);
	}
	_visual_redo_stack.push_back (current_visual_state (true));
	_visible_tracks_selector.set_text (_ ("Sel"));
}

void
Editor::fit_route_group (SORREL::RouteGroup* g)
{
	boost::shared_ptr<SORREL::RouteList> routes (new SORREL::RouteList (g->route_list ()));
	TrackViewList lanes = axis_views_from_routes (routes);
	fit_tracks (lanes);
}

/* scrolling */

void
Editor::scroll_tracks_down_line ()
{
	double const end = std::max (0.0, _vertical_adjustment.get_upper () - _visible_canvas_height);
	_vertical_adjustment.set_value (std::min (end, _vertical_adjustment.get_value () + 60));
}

void
Editor::scroll_tracks_down ()
{
	double const end = _vertical_adjustment.get_upper () - _visible_canvas_height;
	_vertical_adjustment.set_value (std::max (
		0.0, std::min (end, _vertical_adjustment.get_value () + _vertical_adjustment.get_page_size ())));
}

void
Editor::scroll_tracks_up ()
{
	_vertical_adjustment.set_value (
		std::max (0.0, _vertical_adjustment.get_value () - _vertical_adjustment.get_page_size ()));
}

void
Editor::scroll_tracks_up_line ()
{
	reset_y_origin (std::max (0.0, _vertical_adjustment.get_value () - 60));
}

void
Editor::control_scroll (float fraction)
{
	if (!_session) {
		return;
	}
	double const step = (double) (fraction * (float) current_page_samples ());
	if (!_have_pending_control_scroll) {
		_pending_control_scroll = _session->transport_sample ();
		_have_pending_control_scroll = true;
		_dragging_playhead = true;
	}
	samplepos_t& target = _pending_control_scroll;
	if (fraction < 0 && target <= (samplepos_t) std::fabs (step)) {
		target = 0;
	} else if (fraction > 0 && step > (double) (SORREL::max_samplepos - target)) {
		target = SORREL::max_samplepos - 2 * current_page_samples ();
	} else {
		target += (samplepos_t) step;
	}
	_playhead_cursor->set_position (target);
	ShowPositionOnClocks (target);
	samplecnt_t const half = current_page_samples () / 2;
	reset_x_origin (target > half ? target - half : 0);

	_control_scroll_connection.disconnect ();
	_control_scroll_connection = Glib::signal_timeout ().connect (
		sigc::bind (sigc::mem_fun (*this, &Editor::deferred_control_scroll), target), 250);
}

bool
Editor::deferred_control_scroll (samplepos_t)
{
	/* the target as it is now, not as it was bound */
	_session->request_locate (_pending_control_scroll, SORREL::RollIfAppropriate, SORREL::TRS_UI);
	_have_pending_control_scroll = false;
	_dragging_playhead = false;
	return false;
}

void
Editor::scroll_forward (float pages)
{
	samplecnt_t const one_page = (samplecnt_t) rint (_samples_per_pixel * _visible_canvas_width);
	samplecnt_t const cnt = (samplecnt_t) floorf (one_page * pages);
	samplepos_t frame;
	/* past the session's end is fine: only the largest position stops it */
	if (SORREL::max_samplepos - cnt < _leftmost_sample) {
		frame = SORREL::max_samplepos - cnt;
	} else {
		frame = _leftmost_sample + cnt;
	}
	reset_x_origin (frame);
}

void
Editor::scroll_backward (float pages)
{
	samplecnt_t const one_page = (samplecnt_t) rint (_samples_per_pixel * _visible_canvas_width);
	samplecnt_t const cnt = (samplecnt_t) floorf (one_page * pages);
	reset_x_origin (cnt > _leftmost_sample ? 0 : _leftmost_sample - cnt);
}

bool
Editor::scroll_press (Direction dir)
{
	++_scroll_callbacks;
	if (_scroll_connection.connected () && _scroll_callbacks <= 4) {
		/* the first repeat waits */
		return true;
	}
	switch (dir) {
	case LEFT:
		scroll_backward (1.0f);
		break;
	case RIGHT:
		scroll_forward (1.0f);
		break;
	case UP:
		scroll_up_one_track (false);
		break;
	case DOWN:
		scroll_down_one_track (false);
		break;
	default:
		break;
	}
	if (!_scroll_connection.connected ()) {
		_scroll_connection = Glib::signal_timeout ().connect (
			sigc::bind (sigc::mem_fun (*this, &Editor::scroll_press), dir), 100);
		_scroll_callbacks = 0;
	}
	return true;
}

void
Editor::scroll_release ()
{
	_scroll_connection.disconnect ();
}
