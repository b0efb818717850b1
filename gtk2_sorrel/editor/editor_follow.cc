/* Playhead following: the periodic update that moves the playhead line,
 * smoothed between the engine's coarse reports, shows the snapped cursor,
 * and scrolls the view page by page or keeps the playhead in the middle. */
#include <cmath>

#include <glib.h>
#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"
#include "sorrel/audioengine.h"
#include "sorrel/session.h"

#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "editor/editor_cursor.h"
#include "editor/editor_lanes.h"
#include "editor/editor_mixer.h"
#include "editor/ops/follow.h"
#include "lanes/marker.h"
#include "lanes/selection.h"
#include "mixer/mixer_strip.h"

using namespace Editing;
using SORREL::samplecnt_t;
using SORREL::samplepos_t;

void
Editor::super_rapid_screen_update ()
{
	if (!_session || !SORREL::AudioEngine::instance () || !SORREL::AudioEngine::instance ()->running ()) {
		return;
	}
	if (_mixer->meters_running () && contents ().get_mapped ()) {
		_lanes->update_lane_meters ();
	}
	if (MixerStrip* strip = _mixer->current_mixer_strip (); strip && strip->get_parent ()) {
		strip->fast_update ();
	}

	/* where the playhead should be: the engine's position, moved on by
	 * the wall clock between its reports and pulled gently towards it */
	samplepos_t p = _session->audible_sample ();
	int64_t const now = g_get_monotonic_time ();
	bool late = false;
	if (_session->rendering ()) {
		_last_update_time = 0;
	}
	if (_session->transport_rolling () && !_session->is_auditioning ()) {
		if (_last_update_time > 0) {
			double const advance = rint ((double) _session->nominal_sample_rate () * 1e-6 *
						     (double) (now - _last_update_time) * _session->transport_speed ());
			samplepos_t const guess = _playhead_cursor->current_sample () + (samplepos_t) advance;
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
	if (late) {
		_last_update_time = 0;
		p = _session->audible_sample ();
	} else {
		_last_update_time = now;
	}

	/* the snapped cursor */
	if (!UIConfiguration::instance ().get_show_snapped_cursor ()) {
		_snapped_cursor->hide ();
	} else if (_edit_point == EditAtMouse || (_edit_point == EditAtPlayhead && _dragging_playhead)) {
		samplepos_t where;
		if (mouse_sample (where)) {
			_snapped_cursor->show ();
		} else {
			_snapped_cursor->hide ();
		}
	} else if (_edit_point == EditAtSelectedMarker && !_selection->markers.empty ()) {
		SORREL::MusicSample ms (_selection->markers.front ()->position (), 0);
		snap_to (ms);
		_snapped_cursor->set_position (ms.sample);
		_snapped_cursor->show ();
	}

	if (_pending_locate_request || _dragging_playhead) {
		_last_update_time = 0;
		return;
	}
	if (_playhead_cursor->current_sample () == p) {
		return;
	}
	_playhead_cursor->set_position (p);
	if (_session->requested_return_sample () >= 0) {
		_last_update_time = 0;
		return;
	}
	/* no follow requests pile up while the view is busy; a locate
	 * command's own report places the view */
	if (!_follow_playhead || _pending_visual_change.being_handled || locate_centre_waiting ()) {
		return;
	}
	if (!_stationary_playhead) {
		reset_x_origin_to_follow_playhead (*this);
		return;
	}
	double target = (double) _playhead_cursor->current_sample () - (double) current_page_samples () / 2.0;
	if (target < 0) {
		target = 0;
	}
	double const target_px = target / (double) _samples_per_pixel;
	if (rint (target_px) != rint (sample_to_pixel_unrounded (_leftmost_sample))) {
		reset_x_origin (pixel_to_sample (target_px));
	}
}

void
Editor::set_follow_playhead (bool yn, bool catch_up)
{
	if (_follow_playhead == yn) {
		return;
	}
	_follow_playhead = yn;
	if (yn && catch_up) {
		reset_x_origin_to_follow_playhead (*this);
	}
	instant_save ();
}

void
Editor::follow_playhead_toggled ()
{
	if (Glib::RefPtr<Gtk::ToggleAction> t =
		    ActionManager::get_toggle_action ("Editor", "toggle-follow-playhead", false)) {
		set_follow_playhead (t->get_active (), true);
	}
}

void
Editor::toggle_follow_playhead ()
{
	::toggle_follow_playhead ();
}

void
Editor::set_stationary_playhead (bool yn)
{
	if (_stationary_playhead == yn) {
		return;
	}
	_stationary_playhead = yn;
	instant_save ();
}

void
Editor::stationary_playhead_toggled ()
{
	if (Glib::RefPtr<Gtk::ToggleAction> t =
		    ActionManager::get_toggle_action ("Editor", "toggle-stationary-playhead", false)) {
		set_stationary_playhead (t->get_active ());
	}
}

void
Editor::toggle_stationary_playhead ()
{
	::toggle_stationary_playhead ();
}
