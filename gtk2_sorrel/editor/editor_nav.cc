/* What moves the editor from outside: the transport (the playhead follows
 * the session's position, locates and loops) and the control surfaces
 * (lane stepping, saved views, lane heights, track selection). */
#include "editor/editor.h"

#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "sorrel/control_protocol.h"
#include "sorrel/session.h"
#include "sorrel/stripable.h"

#include "app/sorrel_ui.h"
#include "editor/editor_cursor.h"
#include "lanes/selection.h"
#include "lanes/time_axis_view.h"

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
	/* the view follows a rolling playhead (super_rapid_screen_update);
	 * scrolling here too would undo a zoom still queued */
	_playhead_cursor->set_position (p);
}

void
Editor::located ()
{
	ensure_gui_thread ("located");
	if (_session) {
		_playhead_cursor->set_position (_session->audible_sample ());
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
	ControlProtocol::ScrollTimeline.connect (
		c, invalidator (*this), [this] (float f) { control_scroll (f); }, gui);
	ControlProtocol::StepTracksUp.connect (
		c, invalidator (*this), [this] () { control_step_tracks_up (); }, gui);
	ControlProtocol::StepTracksDown.connect (
		c, invalidator (*this), [this] () { control_step_tracks_down (); }, gui);
	ControlProtocol::GotoView.connect (
		c, invalidator (*this), [this] (uint32_t n) { control_view (n); }, gui);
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
	switch (op) {
	case Selection::Add:
		_selection->add (tav);
		break;
	case Selection::Toggle:
		_selection->toggle (tav);
		break;
	case Selection::Set:
		_selection->set (tav);
		break;
	default:
		break;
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
		SORREL_UI::instance ()->add_route ();
	} else if (ev->button == 1) {
		_selection->clear_tracks (true);
	}
	return true;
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
			if (h > least) {
				tv->set_height (std::max (least, h - 5));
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
	_saved_views[n].reset (current_visual_state (true));
}

void
Editor::goto_visual_state (uint32_t n)
{
	if (n < _saved_views.size () && _saved_views[n]) {
		use_visual_state (*_saved_views[n]);
	}
}
