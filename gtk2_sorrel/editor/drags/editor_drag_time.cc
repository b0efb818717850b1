/* The playhead and location-marker drags. */
#include "editor/drags/editor_drag_time.h"

#include <algorithm>
#include <cstdlib>

#include "guikit/keyboard.h"
#include "kiln/memento_command.h"
#include "sorrel/audioengine.h"
#include "sorrel/location.h"
#include "sorrel/session.h"
#include "sorrel/session_audition.h"
#include "sorrel/session_ports.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "tableau/line.h"

#include "config/i18n.h"
#include "config/sorrel_keyboard.h"
#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "editor/editor_cursor.h"
#include "editor/marker_display.h"
#include "editor/ops/marker_commands.h"
#include "editor/ops/zoom.h"
#include "editor/playhead_tracker.h"
#include "lanes/marker.h"
#include "lanes/selection.h"
#include "transport/transport_requests.h"

using namespace SORREL;

/* CursorDrag */

CursorDrag::CursorDrag (Editor* e, SorrelCanvas::Item* pressed, EditorCursor& c, bool stop)
	: EditorDrag (e, pressed ? pressed : &c.track_canvas_item (), false)
	, _cursor (c)
	, _stop (stop)
{
}

// The snap delta goes on before snapping, so the shifted position is what lands on the grid, not
// the pointer's own. Callers take the same delta off again before they place the line.
samplepos_t
CursorDrag::position_of (GdkEvent* ev) const
{
	MusicSample where (_editor->canvas_event_sample (ev) + snap_delta (state_of (ev)), 0);
	snap_to_with_modifier (where, ev);
	return where.sample;
}

// Shows t on the playhead line, the verbose cursor and the clocks without a locate request to the
// transport. Without a session nothing moves.
void
CursorDrag::fake_locate (samplepos_t t)
{
	if (!_editor->session ()) {
		return;
	}
	_cursor.set_position (t);
	Session* s = _editor->session ();
	// Read afresh on each call, so a suspension that arrives after the wait in start_grab() still
	// lets later moves reach the devices.
	if (s->ports ().timecode_transmission_suspended ()) {
		/* the devices follow the drag while the time code waits */
		s->ports ().send_mmc_locate (_cursor.current_sample ());
		s->ports ().request_full_timecode ();
	}
	show_verbose_cursor_time (t);
	_editor->TransportClocksUpdate (t); /* EMIT SIGNAL */
}

void
CursorDrag::start_grab (GdkEvent* ev, Gdk::Cursor* c)
{
	Drag::start_grab (ev, c);
	// Must come before position_of(), which reads the delta set here.
	setup_snap_delta (MusicSample (_cursor.current_sample (), 0));
	samplepos_t const where = position_of (ev);
	_editor->playhead_tracker ().set_dragging_playhead (true, where);
	if (Session* s = _editor->session ()) {
		if (_was_rolling && _stop) {
			TransportRequests::halt (s);
		}
		if (s->audition ().is_auditioning ()) {
			s->audition ().cancel_audition ();
		}
		// The wait is up to 2000 sleeps of 1000 microseconds, about two seconds. It also ends if
		// the engine stops meanwhile, and the drag goes on whether or not the suspension came.
		if (AudioEngine::instance ()->running ()) {
			s->ports ().request_suspend_timecode_transmission ();
			/* the process thread takes it up within a cycle; a stalled
			 * engine must not hold the GUI for good */
			for (int i = 0; i < 2000 && !s->ports ().timecode_transmission_suspended () &&
					AudioEngine::instance ()->running ();
			     ++i) {
				g_usleep (1000);
			}
		}
	}
	fake_locate (where - snap_delta (state_of (ev)));
	_last_y_step = 0;
}

void
CursorDrag::motion (GdkEvent* ev, bool)
{
	samplepos_t const where = position_of (ev);
	if (where != last_pointer_sample ()) {
		fake_locate (where - snap_delta (state_of (ev)));
	}
	if (!UIConfiguration::instance ().get_use_time_rulers_to_zoom_with_vertical_drag ()) {
		return;
	}
	double mx = 0, my = 0;
	gdk_event_get_coords (ev, &mx, &my);
	double const dx = std::abs (mx - _last_x);
	double const dy = std::abs (my - _last_y);
	// The difference is cut to a whole number before the integer division, so a step is two units
	// of height: 9 above the grab gives 9 / 2 = 4, and 1 above or below gives 0. Steps grow
	// upwards, so a step lower than the last one means the pointer went down.
	int const step = (int) (grab_y () - _drags->current_pointer_y ()) / 2;
	// Zooming needs an event that is more vertical than horizontal, after one with less than a
	// whole unit of sideways movement, so a slanting drag only moves the playhead. A jump over
	// several steps still zooms just once.
	if (dy > dx && _last_dx == 0 && step != _last_y_step) {
		horolog_zoom_step_mouse_focus_scale (*_editor, step < _last_y_step, 1.2);
		_last_y_step = step;
	}
	_last_x = (int) mx;
	_last_y = (int) my;
	_last_dx = (int) dx;
}

void
CursorDrag::finished (GdkEvent* ev, bool movement_occurred)
{
	_editor->playhead_tracker ().set_dragging_playhead (false, 0);
	if (!movement_occurred && _stop) {
		/* a click on the line only stops a rolling transport; the time
		 * code paused at the grab goes on all the same */
		if (Session* s = _editor->session ()) {
			s->ports ().request_resume_timecode_transmission ();
		}
		return;
	}
	// The release may lie elsewhere than the last motion event, so it is handled as one more
	// motion; the locate below then uses the cursor's final sample.
	motion (ev, false);
	if (Session* s = _editor->session ()) {
		s->transport ().request_locate (_cursor.current_sample (), _was_rolling ? MustRoll : MustStop, TRS_UI);
		_editor->playhead_tracker ().set_pending_locate_request ();
		s->ports ().request_resume_timecode_transmission ();
	}
}

void
CursorDrag::aborted (bool)
{
	// The flag has to be read before it is cleared below; it tells that start_grab() had taken
	// over the playhead.
	if (_editor->dragging_playhead ()) {
		if (Session* s = _editor->session ()) {
			if (s->ports ().timecode_transmission_suspended ()) {
				/* the devices followed the pointer; the transport
				 * stayed where it was */
				s->ports ().send_mmc_locate (s->transport ().transport_sample ());
			}
			s->ports ().request_resume_timecode_transmission ();
		}
	}
	_editor->playhead_tracker ().set_dragging_playhead (false, 0);
	// A grab at 48000 with an offset of 500 puts the line back at 47500. An offset larger than the
	// grab sample would give a negative position, so the result is held at 0.
	samplepos_t const back = grab_sample () - pointer_sample_offset ();
	_cursor.set_position (std::max<samplepos_t> (0, back));
}

/* MarkerDrag */

namespace {

Selection::Operation
marker_operation (uint32_t state)
{
	switch (SorrelKeyboard::selection_type (state)) {
	case SorrelKeyboard::SelectionExtend:
		return Selection::Extend;
	case SorrelKeyboard::SelectionToggle:
		return Selection::Toggle;
	default:
		return Selection::Set;
	}
}

bool
is_start_type (SorrelMarker::Type t)
{
	return t == SorrelMarker::SessionStart || t == SorrelMarker::RangeStart || t == SorrelMarker::LoopStart ||
	       t == SorrelMarker::PunchIn;
}

bool
is_end_type (SorrelMarker::Type t)
{
	return t == SorrelMarker::SessionEnd || t == SorrelMarker::RangeEnd || t == SorrelMarker::LoopEnd ||
	       t == SorrelMarker::PunchOut;
}

} // namespace

MarkerDrag::MarkerDrag (Editor* e, SorrelCanvas::Item* i)
	: EditorDrag (e, i, true)
	, _marker (static_cast<SorrelMarker*> (i->get_data ("marker")))
{
}

MarkerDrag::~MarkerDrag () {}

// The offset runs from the end that the marker shows: a range end at 2000 pressed at 2030 gives
// 30, so the marker keeps its distance from the pointer instead of jumping to it.
void
MarkerDrag::setup_pointer_sample_offset ()
{
	bool is_start = true;
	Location* l = _marker ? _editor->find_location_from_marker (_marker, is_start) : 0;
	/* a marker without a location is held where it was pressed */
	_pointer_sample_offset = l ? raw_grab_sample () - (is_start ? l->start () : l->end ()) : 0;
}

void
MarkerDrag::setup_video_sample_offset ()
{
	_video_sample_offset = 0;
	_preview_video = true;
}

// A negative start is refused and leaves the copy as it was. A mark has one position, so its end
// follows. A range's end is pushed along when the start passes it: 100 to 200 with a new start of
// 250 becomes 250 to 250.
void
MarkerDrag::move_start (Moved& m, samplepos_t s)
{
	if (s < 0) {
		return;
	}
	m.start = s;
	m.end = m.location->is_mark () ? s : std::max (s, m.end);
}

// An end before the start is refused and does not push the start, so a caller that shrinks a range
// leftwards must move the start first. An end equal to the start is accepted.
void
MarkerDrag::move_end (Moved& m, samplepos_t e)
{
	if (m.location->is_mark () || e < m.start) {
		return;
	}
	m.end = e;
}

void
MarkerDrag::select_on_press (uint32_t state)
{
	Selection& sel = _editor->get_selection ();
	Selection::Operation const op = marker_operation (state);
	/* a toggle waits for the release of a click; a press on a selected
	 * marker keeps the selection, to drag them all */
	if (op == Selection::Toggle || (op == Selection::Set && sel.selected (_marker))) {
		return;
	}
	std::list<SorrelMarker*> const items =
		op == Selection::Extend ? markers_to_extend_to (sel) : std::list<SorrelMarker*> { _marker };
	if (!items.empty ()) {
		sel.apply (op, items);
		_selection_touched = true;
	}
}

/* the markers of every location from the first selected marker or this
 * one to the last or this one */
std::list<SorrelMarker*>
MarkerDrag::markers_to_extend_to (Selection& sel) const
{
	samplepos_t s, e;
	sel.markers.range (s, e);
	s = std::min (s, _marker->position ());
	e = std::max (e, _marker->position ());
	s = std::min (s, e);
	e = std::max (s, e);
	// The guard keeps the increment from overflowing when the span already reaches max_samplepos.
	if (e < max_samplepos) {
		++e;
	}
	Locations::LocationList ll;
	_editor->session ()->locations ()->find_all_between (s, e, ll, Location::Flags (0));
	std::list<SorrelMarker*> found;
	for (Location* l : ll) {
		if (MarkerDisplay::LocationMarkers* lm = _editor->markers ().find_location_markers (l)) {
			if (lm->start) {
				found.push_back (lm->start);
			}
			if (lm->end) {
				found.push_back (lm->end);
			}
		}
	}
	return found;
}

// Reads the selection, so it must run after select_on_press(). The ends are copied for motion() to
// work on; selected markers without a location are left out.
void
MarkerDrag::collect_moved ()
{
	for (SorrelMarker* m : _editor->get_selection ().markers) {
		bool is_start;
		Location* l = _editor->find_location_from_marker (m, is_start);
		if (!l) {
			continue;
		}
		if (!l->is_mark ()) {
			// Both selected markers of a range must share one entry. Two entries would hold
			// separate copies of the range, each with only one end moved, and the later would
			// overwrite the earlier.
			auto same = std::find_if (_moved.begin (), _moved.end (),
						  [l] (Moved const& x) { return x.location == l; });
			if (same != _moved.end ()) {
				same->markers.push_back (m);
				same->both_ends = true;
				continue;
			}
		}
		_moved.push_back (Moved { l, l->start (), l->end (), { m } });
	}
}

void
MarkerDrag::start_grab (GdkEvent* ev, Gdk::Cursor* c)
{
	Drag::start_grab (ev, c);
	if (!_marker || !_editor->session ()) {
		return;
	}
	bool is_start;
	Location* l = _editor->find_location_from_marker (_marker, is_start);
	samplepos_t const p = l ? (is_start ? l->start () : l->end ()) : _marker->position ();
	show_verbose_cursor_time (p);
	show_view_preview (p + _video_sample_offset);
	setup_snap_delta (MusicSample (p, 0));
	select_on_press (state_of (ev));
	collect_moved ();
}

void
MarkerDrag::motion (GdkEvent* ev, bool)
{
	uint32_t const state = state_of (ev);
	samplecnt_t const sd = snap_delta (state);
	samplepos_t const new_pos = adjusted_sample (current_pointer_sample () + sd, ev, true).sample - sd;
	bool const push = Guikit::Keyboard::modifier_state_contains (state, SorrelKeyboard::push_points_mod);

	// The pressed marker is missing here when a toggle press found it unselected; the drag then
	// moves nothing, even if other markers are selected.
	auto pressed = std::find_if (_moved.begin (), _moved.end (), [this] (Moved const& m) {
		return std::find (m.markers.begin (), m.markers.end (), _marker) != m.markers.end ();
	});
	bool is_start;
	Location* real = _editor->find_location_from_marker (_marker, is_start);
	if (pressed == _moved.end () || !real) {
		return;
	}
	// Measured against the drag's copy, which earlier motions have already moved, so this is the
	// step since then: a start of 1000 dragged to 1200 gives 200, and going on to 1250 gives 50.
	samplecnt_t delta;
	if (real->is_mark () || is_start_type (_marker->type ())) {
		delta = new_pos - pressed->start;
	} else if (is_end_type (_marker->type ())) {
		delta = new_pos - pressed->end;
	} else {
		return;
	}

	for (Moved& m : _moved) {
		bool starts;
		Location* l = _editor->find_location_from_marker (m.markers.front (), starts);
		if (!l || l->locked ()) {
			continue;
		}
		if (l->is_mark ()) {
			move_start (m, m.start + delta);
		} else {
			samplepos_t const new_start = m.start + delta, new_end = m.end + delta;
			if (starts) {
				// Both ends take the same delta, so the range keeps its length: 100 to 200 with a
				// delta of 50 becomes 150 to 250.
				if (push || m.both_ends) {
					move_start (m, new_start);
					move_end (m, new_end);
				} else if (new_start < m.end) {
					move_start (m, new_start);
				} else if (new_pos > 0) {
					/* past the other end: the range shrinks to the pointer */
					move_end (m, new_pos);
					move_start (m, new_pos);
				}
			} else {
				if (push || m.both_ends) {
					move_end (m, new_end);
					move_start (m, new_start);
				} else if (new_end > m.start) {
					move_end (m, new_end);
				} else if (new_pos > 0) {
					// The start goes first, because move_end() refuses an end before the start:
					// 100 to 200 with its end dragged to 60 becomes 60 to 200, then 60 to 60.
					move_start (m, new_pos);
					move_end (m, new_pos);
				}
			}
		}
		if (MarkerDisplay::LocationMarkers* lm = _editor->markers ().find_location_markers (l)) {
			lm->set_position (m.start, m.end);
		}
	}
	show_verbose_cursor_time (new_pos);
	show_view_preview (new_pos + _video_sample_offset);
	_editor->set_snapped_cursor_position (new_pos);
}

void
MarkerDrag::finished (GdkEvent* ev, bool movement_occurred)
{
	Selection& sel = _editor->get_selection ();
	uint32_t const state = state_of (ev);
	if (!movement_occurred) {
		if (was_double_click ()) {
			rename_marker (*_editor, _marker);
			return;
		}
		Selection::Operation const op = marker_operation (state);
		/* a click on one of several selected markers keeps it alone */
		if (op == Selection::Toggle ||
		    (op == Selection::Set && sel.selected (_marker) && sel.markers.size () > 1)) {
			sel.apply (op, _marker);
			_selection_touched = true;
		}
		// Set by a change at the press as well as by one just above; a click that changed nothing
		// records no selection step.
		if (_selection_touched) {
			_editor->begin_reversible_selection_op (_ ("Select Marker Release"));
			_editor->commit_reversible_selection_op ();
		}
		return;
	}

	Session* s = _editor->session ();
	if (!s) {
		return;
	}
	// Has to be taken before the loop changes any location. When no command is begun, nothing
	// takes this state over and it is deleted at the end.
	XMLNode& before = s->locations ()->get_state ();
	int32_t const divisions = _editor->get_grid_music_divisions (state);
	bool begun = false;
	for (Moved const& m : _moved) {
		bool is_start;
		Location* l = _editor->find_location_from_marker (m.markers.front (), is_start);
		if (!l || l->locked ()) {
			continue;
		}
		// Opened at the first unlocked location, so dragging only locked ones leaves no empty
		// command behind.
		if (!begun) {
			_editor->begin_reversible_command (_ ("move marker"));
			begun = true;
		}
		if (l->is_mark ()) {
			l->set_start (m.start, false, true, divisions);
		} else {
			l->set (m.start, m.end, true, divisions);
		}
		if (l->is_session_range ()) {
			s->ranges ().set_session_range_is_free (false);
		}
	}
	if (begun) {
		s->undo ().add_command (
			new MementoCommand<Locations> (*s->locations (), &before, &s->locations ()->get_state ()));
		_editor->commit_reversible_command ();
	} else {
		delete &before;
	}
}

void
MarkerDrag::aborted (bool movement_occurred)
{
	if (!movement_occurred) {
		return;
	}
	// motion() changed only the drag's copies and the drawn markers, so the old positions can
	// still be read from the locations.
	for (Moved const& m : _moved) {
		for (SorrelMarker* marker : m.markers) {
			bool is_start;
			if (Location* l = _editor->find_location_from_marker (marker, is_start)) {
				marker->set_position (is_start ? l->start () : l->end ());
			}
		}
	}
}
