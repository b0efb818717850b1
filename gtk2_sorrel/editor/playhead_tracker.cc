#include "editor/playhead_tracker.h"

#include <cmath>

#include <glib.h>
#include <glibmm/main.h>

#include "sorrel/audioengine.h"
#include "sorrel/session.h"
#include "sorrel/session_audition.h"
#include "sorrel/session_render.h"
#include "sorrel/session_transport.h"

#include "config/timers.h"
#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "editor/editor_cursor.h"
#include "editor/editor_lanes.h"
#include "editor/editor_mixer.h"
#include "editor/ops/follow.h"
#include "editor/visual_change_queue.h"
#include "lanes/marker.h"
#include "lanes/selection.h"
#include "mixer/mixer_strip.h"

using namespace Editing;
using SORREL::samplecnt_t;
using SORREL::samplepos_t;

PlayheadTracker::PlayheadTracker (Editor* e)
	: EditorComponent (e)
{
}

void
PlayheadTracker::start_updates ()
{
	_super_rapid_screen_update_connection =
		Timers::super_rapid_connect (sigc::mem_fun (*this, &PlayheadTracker::super_rapid_screen_update));
}

void
PlayheadTracker::stop_updates ()
{
	_super_rapid_screen_update_connection.disconnect ();
}

void
PlayheadTracker::super_rapid_screen_update ()
{
	Editor& ed = *_editor;
	SORREL::Session* const session = ed._session;
	if (!session || !SORREL::AudioEngine::instance () || !SORREL::AudioEngine::instance ()->running ()) {
		return;
	}
	if (ed._mixer->meters_running () && ed.contents ().get_mapped ()) {
		ed._lanes->update_lane_meters ();
	}
	if (MixerStrip* strip = ed._mixer->current_mixer_strip (); strip && strip->get_parent ()) {
		strip->fast_update ();
	}

	/* where the playhead should be: the engine's position, moved on by
	 * the wall clock between its reports and pulled gently towards it */
	bool late = false;
	samplepos_t p = session->transport ().audible_sample (&late);
	int64_t const now = g_get_monotonic_time ();
	if (session->renderer ().rendering ()) {
		_last_update_time = 0;
	}
	if (session->transport ().transport_rolling () && !session->audition ().is_auditioning ()) {
		if (_last_update_time > 0) {
			double const advance =
				rint ((double) session->nominal_sample_rate () * 1e-6 *
				      (double) (now - _last_update_time) * session->transport ().transport_speed ());
			samplepos_t const guess = ed._playhead_cursor->current_sample () + (samplepos_t) advance;
			double const err = (double) (p - guess);
			double const e = _err_screen_engine;
			_err_screen_engine = e + 0.0144 * (err - e);
			if (err > 8192) {
				/* an xrun or a locate: straight to the engine */
				late = true;
			} else {
				p = (samplepos_t) ((double) guess + e + 0.12 * err);
			}
		} else {
			_err_screen_engine = 0;
		}
	} else {
		_last_update_time = 0;
		_err_screen_engine = 0;
	}
	/* a locate not yet carried out: the engine's old place, not a guess */
	if (late) {
		_last_update_time = 0;
		p = session->transport ().audible_sample ();
	} else {
		_last_update_time = now;
	}

	/* the snapped cursor */
	if (!UIConfiguration::instance ().get_show_snapped_cursor ()) {
		ed._snapped_cursor->hide ();
	} else if (ed._edit_point == EditAtMouse || (ed._edit_point == EditAtPlayhead && _dragging_playhead)) {
		samplepos_t where;
		if (ed.mouse_sample (where)) {
			ed._snapped_cursor->show ();
		} else {
			ed._snapped_cursor->hide ();
		}
	} else if (ed._edit_point == EditAtSelectedMarker && !ed._selection->markers.empty ()) {
		SORREL::MusicSample ms (ed._selection->markers.front ()->position (), 0);
		ed.snap_to (ms);
		ed._snapped_cursor->set_position (ms.sample);
		ed._snapped_cursor->show ();
	}

	if (_pending_locate_request || _dragging_playhead) {
		_last_update_time = 0;
		return;
	}
	if (ed._playhead_cursor->current_sample () == p) {
		return;
	}
	ed._playhead_cursor->set_position (p);
	if (session->transport ().requested_return_sample () >= 0) {
		_last_update_time = 0;
		return;
	}
	/* no follow requests pile up while the view is busy; a locate
	 * command's own report places the view */
	if (!ed.follow_playhead () || ed._visual_changes->pending ().being_handled || locate_centre_waiting ()) {
		return;
	}
	if (!ed.stationary_playhead ()) {
		reset_x_origin_to_follow_playhead (ed);
		return;
	}
	double target = (double) ed._playhead_cursor->current_sample () - (double) ed.current_page_samples () / 2.0;
	if (target < 0) {
		target = 0;
	}
	double const target_px = target / (double) ed._samples_per_pixel;
	if (rint (target_px) != rint (ed.sample_to_pixel_unrounded (ed._leftmost_sample))) {
		ed.reset_x_origin (ed.pixel_to_sample (target_px));
	}
}

/* the transport */

void
PlayheadTracker::map_transport_state ()
{
	Editor::ensure_gui_thread ("map_transport_state");
	_editor->update_loop_range_view ();
}

void
PlayheadTracker::map_position_change (samplepos_t p)
{
	Editor& ed = *_editor;
	Editor::ensure_gui_thread ("map_position_change");
	if (!ed._session) {
		return;
	}
	/* a zoom still queued places the view itself: following now would
	 * work from the old zoom's page and undo it */
	if (ed.follow_playhead () && !(ed._visual_changes->pending ().pending & VisualChange::ZoomLevel)) {
		ed.center_screen (p);
	}
	ed._playhead_cursor->set_position (p);
}

void
PlayheadTracker::located ()
{
	Editor& ed = *_editor;
	Editor::ensure_gui_thread ("located");
	if (SORREL::Session* const session = ed._session) {
		samplepos_t const was = ed._playhead_cursor->current_sample ();
		ed._playhead_cursor->set_position (session->transport ().audible_sample ());
		/* the locate set_session asks for places the playhead without
		 * scrolling the saved view; a queued zoom places the view itself;
		 * a playhead already there (a playhead drag's, a repeated locate)
		 * gives the view nothing to follow; while a command's centre waits
		 * for its own report, a late report of an earlier locate neither
		 * follows nor drops it */
		samplepos_t const centre = locate_centre_waiting () ? _locate_centre : -1;
		if (centre >= 0 && centre == session->transport ().audible_sample ()) {
			_locate_centre = -1;
			samplecnt_t const page = ed.current_page_samples ();
			samplepos_t const left = ed.leftmost_sample_to_be ();
			if (centre < left || centre >= left + page) {
				ed.center_screen_internal (centre, page);
			}
		} else if (centre < 0 && ed.follow_playhead () && !_pending_initial_locate &&
			   was != session->transport ().audible_sample () &&
			   !(ed._visual_changes->pending ().pending & VisualChange::ZoomLevel)) {
			reset_x_origin_to_follow_playhead (ed);
		}
	}
	_pending_locate_request = false;
	_pending_initial_locate = false;
	_last_update_time = 0;
}

void
PlayheadTracker::transport_looped ()
{
	_last_update_time = 0;
}

void
PlayheadTracker::set_locate_centre (samplepos_t p)
{
	_locate_centre = p;
	_locate_centre_since = g_get_monotonic_time ();
}

bool
PlayheadTracker::locate_centre_waiting ()
{
	if (_locate_centre >= 0 && g_get_monotonic_time () - _locate_centre_since > 1000000) {
		_locate_centre = -1;
	}
	return _locate_centre >= 0;
}

/* a control surface's jog */

void
PlayheadTracker::control_scroll (float fraction)
{
	Editor& ed = *_editor;
	if (!ed._session) {
		return;
	}
	double const step = (double) (fraction * (float) ed.current_page_samples ());
	if (!_have_pending_control_scroll) {
		_pending_control_scroll = ed._session->transport ().transport_sample ();
		_have_pending_control_scroll = true;
		_dragging_playhead = true;
	}
	samplepos_t& target = _pending_control_scroll;
	if (fraction < 0 && target <= (samplepos_t) std::fabs (step)) {
		target = 0;
	} else if (fraction > 0 && step > (double) (SORREL::max_samplepos - target)) {
		target = SORREL::max_samplepos - 2 * ed.current_page_samples ();
	} else {
		target += (samplepos_t) step;
	}
	ed._playhead_cursor->set_position (target);
	ed.ShowPositionOnClocks (target);
	samplecnt_t const half = ed.current_page_samples () / 2;
	ed.reset_x_origin (target > half ? target - half : 0);

	_control_scroll_connection.disconnect ();
	_control_scroll_connection = Glib::signal_timeout ().connect (
		sigc::bind (sigc::mem_fun (*this, &PlayheadTracker::deferred_control_scroll), target), 250);
}

void
PlayheadTracker::cancel_control_scroll ()
{
	_control_scroll_connection.disconnect ();
}

bool
PlayheadTracker::deferred_control_scroll (samplepos_t)
{
	/* the target as it is now, not as it was bound */
	_editor->_session->transport ().request_locate (_pending_control_scroll, SORREL::RollIfAppropriate,
							SORREL::TRS_UI);
	_have_pending_control_scroll = false;
	_dragging_playhead = false;
	return false;
}
