/* Where edits act and the commands that move things by small steps from
 * there: the preferred edit position, nudging regions, markers or the
 * playhead by the nudge clock, the playhead to the next grid line, time
 * ranges begun and finished from the keyboard, and the lane sets that
 * select, deselect and invert. GUI thread only. */
#include <cmath>
#include <limits>

#include "kiln/memento_command.h"
#include "kiln/stateful_diff_command.h"
#include "sorrel/location.h"
#include "sorrel/region.h"
#include "sorrel/route.h"
#include "sorrel/session.h"

#include "config/flag_holder.h"
#include "config/i18n.h"
#include "editor/editor.h"
#include "guikit/keyboard.h"
#include "lanes/marker.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "midi/midi_region_view.h"

using namespace Editing;
using SORREL::Location;
using SORREL::max_samplepos;
using SORREL::samplecnt_t;
using SORREL::samplepos_t;

samplepos_t
Editor::get_preferred_edit_position (EditIgnoreOption ignore, bool from_context_menu, bool from_outside_canvas)
{
	/* a selected marker counts only when the playhead is ignored */
	EditPoint ep = _edit_point == EditAtSelectedMarker ? EditAtPlayhead : _edit_point;
	if (from_outside_canvas && ep == EditAtMouse) {
		ep = EditAtPlayhead;
	} else if (from_context_menu && ep == EditAtMouse && _context_click_event) {
		return canvas_event_sample (_context_click_event);
	}
	if (_entered_marker) {
		return _entered_marker->position ();
	}
	if (ignore == EDIT_IGNORE_PHEAD && ep == EditAtPlayhead) {
		ep = EditAtSelectedMarker;
	} else if (ignore == EDIT_IGNORE_MOUSE && ep == EditAtMouse) {
		ep = EditAtPlayhead;
	}

	if (ep == EditAtPlayhead) {
		if (_dragging_playhead || !_session) {
			return playhead_cursor_sample ();
		}
		return _session->audible_sample ();
	}
	if (ep == EditAtSelectedMarker && !_selection->markers.empty ()) {
		bool is_start = false;
		if (Location* l = find_location_from_marker (_selection->markers.front (), is_start)) {
			return is_start ? l->start () : l->end ();
		}
	}
	samplepos_t where;
	if (!mouse_sample (where)) {
		return 0;
	}
	SORREL::MusicSample snapped (where, 0);
	snap_to (snapped);
	return snapped.sample;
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

RegionSelection
Editor::get_regions_from_selection_and_entered () const
{
	RegionSelection rs (_selection->regions);
	if (rs.empty () && _entered_regionview) {
		rs.add (_entered_regionview);
	}
	return rs;
}

namespace {

samplepos_t const largest = std::numeric_limits<samplepos_t>::max ();

/* the regions given, each moved by its own distance, as one undo step */
template <class Move>
void
move_regions (Editor& ed, SORREL::Session& s, RegionSelection const& rs, char const* name, Move to)
{
	ed.begin_reversible_command (name);
	for (RegionView* rv : rs) {
		boost::shared_ptr<SORREL::Region> r = rv->region ();
		r->clear_changes ();
		r->set_position (to (r->position ()));
		s.add_command (new Kiln::StatefulDiffCommand (r));
	}
	ed.commit_reversible_command ();
}

} // namespace

void
Editor::nudge_forward (bool next, bool force_playhead)
{
	if (!_session) {
		return;
	}
	RegionSelection const rs = get_regions_from_selection_and_entered ();
	auto distance = [this, next] (samplepos_t at) {
		samplecnt_t n;
		samplecnt_t const d = get_nudge_distance (at, n);
		return next ? n : d;
	};

	if (!force_playhead && !rs.empty ()) {
		move_regions (*this, *_session, rs, _ ("nudge regions forward"),
			      [&] (samplepos_t p) { return p + distance (p); });
		return;
	}
	if (!force_playhead && !_selection->markers.empty ()) {
		int32_t const divisions = get_grid_music_divisions (0);
		bool opened = false;
		for (SorrelMarker* m : _selection->markers) {
			bool is_start = false;
			Location* l = find_location_from_marker (m, is_start);
			if (!l) {
				continue;
			}
			XMLNode& before = l->get_state ();
			if (is_start) {
				samplecnt_t const d = distance (l->start ());
				/* the whole location stays within the largest position */
				l->set_start (l->end () < largest - d ? l->start () + d
								      : l->start () + (largest - l->end ()),
					      false, true, divisions);
			} else {
				samplecnt_t const d = distance (l->end ());
				l->set_end (l->end () < largest - d ? l->end () + d : largest, false, true, divisions);
				if (l->is_session_range ()) {
					/* a session end placed by hand no longer follows recording */
					_session->set_session_range_is_free (false);
				}
			}
			if (!opened) {
				begin_reversible_command (_ ("nudge location forward"));
				opened = true;
			}
			_session->add_command (new MementoCommand<Location> (*l, &before, &l->get_state ()));
		}
		if (opened) {
			commit_reversible_command ();
		}
		return;
	}
	samplecnt_t unused;
	samplepos_t const here = playhead_cursor_sample ();
	_session->request_locate (here + get_nudge_distance (here, unused), SORREL::RollIfAppropriate, SORREL::TRS_UI);
}

void
Editor::nudge_backward (bool next, bool force_playhead)
{
	if (!_session) {
		return;
	}
	RegionSelection const rs = get_regions_from_selection_and_entered ();
	auto distance = [this, next] (samplepos_t at) {
		samplecnt_t n;
		samplecnt_t const d = get_nudge_distance (at, n);
		return next ? n : d;
	};

	if (!force_playhead && !rs.empty ()) {
		move_regions (*this, *_session, rs, _ ("nudge regions backward"), [&] (samplepos_t p) {
			samplecnt_t const d = distance (p);
			return d < p ? p - d : 0;
		});
		return;
	}
	if (!force_playhead && !_selection->markers.empty ()) {
		int32_t const divisions = get_grid_music_divisions (0);
		bool opened = false;
		for (SorrelMarker* m : _selection->markers) {
			bool is_start = false;
			Location* l = find_location_from_marker (m, is_start);
			if (!l) {
				continue;
			}
			XMLNode& before = l->get_state ();
			if (is_start) {
				samplecnt_t const d = distance (l->start ());
				l->set_start (d < l->start () ? l->start () - d : 0, false, true, divisions);
			} else {
				samplecnt_t const d = distance (l->end ());
				l->set_end (d < l->start () ? l->end () - d : l->end () - l->start (), false, true,
					    divisions);
				if (l->is_session_range ()) {
					_session->set_session_range_is_free (false);
				}
			}
			if (!opened) {
				/* the same name as forwards, as the history has always shown it */
				begin_reversible_command (_ ("nudge location forward"));
				opened = true;
			}
			_session->add_command (new MementoCommand<Location> (*l, &before, &l->get_state ()));
		}
		if (opened) {
			commit_reversible_command ();
		}
		return;
	}
	samplecnt_t unused;
	samplepos_t const here = playhead_cursor_sample ();
	samplecnt_t const d = get_nudge_distance (here, unused);
	if (d < here) {
		_session->request_locate (here - d, SORREL::RollIfAppropriate, SORREL::TRS_UI);
	} else {
		_session->goto_start ();
	}
}

bool
Editor::nudge_forward_release (GdkEventButton* ev)
{
	nudge_forward (false, Guikit::Keyboard::modifier_state_contains (ev->state, Guikit::Keyboard::PrimaryModifier));
	return false;
}

bool
Editor::nudge_backward_release (GdkEventButton* ev)
{
	nudge_backward (false,
			Guikit::Keyboard::modifier_state_contains (ev->state, Guikit::Keyboard::PrimaryModifier));
	return false;
}

void
Editor::playhead_forward_to_grid ()
{
	if (!_session) {
		return;
	}
	samplepos_t p = playhead_cursor_sample ();
	double const page = current_page_samples ();
	if (_grid_type == GridTypeNone) {
		if (p < (double) largest - 0.1 * page) {
			p += (samplepos_t) (0.1 * page);
			_session->request_locate (p, SORREL::RollIfAppropriate, SORREL::TRS_UI);
		} else {
			_session->request_locate (0, SORREL::RollIfAppropriate, SORREL::TRS_UI);
		}
	} else if (p <= largest - 2) {
		p = snap_to_grid (SORREL::MusicSample (p + 2, 0), SORREL::RoundUpAlways, SORREL::SnapToGrid_Scaled)
			    .sample;
		_session->request_locate (p, SORREL::RollIfAppropriate, SORREL::TRS_UI);
	}
	if (p > leftmost_sample () + 0.9 * page) {
		reset_x_origin (p - (samplepos_t) (0.9 * page));
	}
}

void
Editor::playhead_backward_to_grid ()
{
	if (!_session) {
		return;
	}
	samplepos_t p = playhead_cursor_sample ();
	double const page = current_page_samples ();
	if (_grid_type == GridTypeNone) {
		if (p > 0.1 * page) {
			p -= (samplepos_t) (0.1 * page);
			_session->request_locate (p, SORREL::RollIfAppropriate, SORREL::TRS_UI);
		} else {
			_session->request_locate (0, SORREL::RollIfAppropriate, SORREL::TRS_UI);
		}
	} else if (p > 2) {
		samplepos_t const was = p;
		p = snap_to_grid (SORREL::MusicSample (p - 2, 0), SORREL::RoundDownAlways, SORREL::SnapToGrid_Scaled)
			    .sample;
		/* while rolling, a line just passed would hold the playhead there */
		if (_session->transport_rolling () && was - p < _session->sample_rate () / 2) {
			p = snap_to_grid (SORREL::MusicSample (p, 0), SORREL::RoundDownAlways,
					  SORREL::SnapToGrid_Scaled)
				    .sample;
		}
		_session->request_locate (p, SORREL::RollIfAppropriate, SORREL::TRS_UI);
	}
	if (p < leftmost_sample () + 0.1 * page) {
		samplepos_t const left = p - (samplepos_t) (0.1 * page);
		reset_x_origin (left > 0 ? left : 0);
	}
}

namespace {

/* the position a keyboard range takes its end from */
samplepos_t
keyboard_range_point (Editor& ed, SORREL::Session& s, EditIgnoreOption ign)
{
	if (s.transport_rolling () && ed.edit_point () == EditAtPlayhead) {
		return s.audible_sample ();
	}
	return ed.get_preferred_edit_position (ign, false, false);
}

} // namespace

void
Editor::keyboard_selection_begin (EditIgnoreOption ign)
{
	if (!_session) {
		return;
	}
	samplepos_t const start = keyboard_range_point (*this, *_session, ign);
	samplepos_t end = _selection->time.empty () ? 0 : _selection->time.end_sample ();
	if (end < start) {
		/* an open range until it is finished: four hours on */
		end = start + 14400 * _session->sample_rate ();
	}
	begin_reversible_selection_op (_ ("Start Range"));
	if (_selection->tracks.empty ()) {
		select_all_visible_lanes ();
	}
	_selection->set (start, end);
	commit_reversible_selection_op ();
	if (_session->get_play_range ()) {
		_session->request_cancel_play_range ();
	}
}

void
Editor::keyboard_selection_finish (bool, EditIgnoreOption ign)
{
	if (!_session) {
		return;
	}
	samplepos_t const end = keyboard_range_point (*this, *_session, ign);
	/* an end before the start leaves no range */
	samplepos_t const start = _selection->time.empty () ? 0 : _selection->time.start ();
	begin_reversible_selection_op (_ ("Finish Range"));
	if (edit_point () == EditAtPlayhead && _selection->tracks.empty ()) {
		select_all_visible_lanes ();
	}
	_selection->set (start, end);
	commit_reversible_selection_op ();
	if (_session->get_play_range ()) {
		_session->request_cancel_play_range ();
	}
}

void
Editor::select_all_visible_lanes ()
{
	/* the lanes are all shown: nothing to scroll to */
	FlagHolder no_scroll (_track_selection_change_without_scroll);
	TrackViewList shown;
	for (TimeAxisView* tv : _track_views) {
		if (tv->marked_for_display ()) {
			shown.push_back (tv);
		}
	}
	FlagHolder noscroll (_track_selection_change_without_scroll);
	_selection->set (shown);
}

void
Editor::select_all_tracks ()
{
	FlagHolder no_scroll (_track_selection_change_without_scroll);
	TrackViewList tracks;
	for (TimeAxisView* tv : _track_views) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (rtv && rtv->route ()->is_track ()) {
			tracks.push_back (tv);
		}
	}
	FlagHolder noscroll (_track_selection_change_without_scroll);
	_selection->set (tracks);
}

void
Editor::get_onscreen_tracks (TrackViewList& lanes) const
{
	for (TimeAxisView* tv : _track_views) {
		if (tv->y_position () < _visible_canvas_height) {
			lanes.push_back (tv);
		}
	}
}

void
Editor::invert_selection ()
{
	if (internal_editing ()) {
		/* the notes of each view with a note selection, not the objects;
		 * a view whose last note goes leaves the list, so walk a copy */
		std::list<RegionView*> const views (_selection->midi_regions.begin (), _selection->midi_regions.end ());
		for (RegionView* rv : views) {
			if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv)) {
				mrv->invert_selection ();
			}
		}
		return;
	}
	if (!_selection->tracks.empty ()) {
		TrackViewList others;
		for (TimeAxisView* tv : _track_views) {
			if (!_selection->selected (tv)) {
				others.push_back (tv);
			}
		}
		begin_reversible_selection_op (_ ("Invert Track Selection"));
		_selection->set (others);
		commit_reversible_selection_op ();
		return;
	}
	std::list<Selectable*> touched;
	for (TimeAxisView* tv : _track_views) {
		if (!tv->hidden ()) {
			tv->get_inverted_selectables (*_selection, touched);
		}
	}
	begin_reversible_selection_op (_ ("Invert ObjectSelection"));
	_selection->set (touched);
	commit_reversible_selection_op ();
}
