/* The selection drags: the time-range drag that makes, trims, moves or
 * extends the time selection and sweeps lanes into the lane selection,
 * and the rubber-band rectangle that selects what lies inside it. Each is
 * one step of the editor's selection undo. */
#include "editor/drags/editor_drag.h"

#include <algorithm>
#include <set>

#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_solo.h"
#include "sorrel/session_transport.h"
#include "sorrel/tempo.h"
#include "tableau/rectangle.h"
#include "tableau/scroll_group.h"

#include "config/sorrel_keyboard.h"
#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "editor/ops/zoom.h"
#include "editor/pointer_dispatch.h"
#include "editor/selection_rules.h"
#include "editor/track_canvas.h"
#include "lanes/mouse_cursors.h"
#include "lanes/selection.h"
#include "lanes/time_axis_view.h"
#include "lanes/time_selection.h"
#include "midi/midi_time_axis.h"
#include "transport/transport_requests.h"

using namespace SORREL;

/* SelectionDrag */

SelectionDrag::SelectionDrag (Editor* e, SorrelCanvas::Item* i, Operation o)
	: EditorDrag (e, i, true)
	, _operation (o)
	, _add (false)
	, _time_selection_at_start (!e->get_selection ().time.empty ())
	, _start_at_start (0)
	, _end_at_start (0)
{
	// The old ends are kept because a click in extend mode rebuilds the range from them in
	// finished (). Without a time selection they stay 0, and the flag keeps them from being used.
	if (_time_selection_at_start) {
		_start_at_start = e->get_selection ().time.start ();
		_end_at_start = e->get_selection ().time.end_sample ();
	}
}

// Finds the pressed range by its id in the time selection. On a miss it returns false and leaves
// both arguments as they were, so callers that ignore the result go on with the values they set
// beforehand.
bool
SelectionDrag::clicked_range (samplepos_t& start, samplepos_t& end) const
{
	uint32_t const id = _editor->pointer ().clicked_selection ();
	for (AudioRange const& r : _editor->get_selection ().time) {
		if (r.id == id) {
			start = r.start;
			end = r.end;
			return true;
		}
	}
	return false;
}

// The offset is the distance from the dragged edge to the press, so that the pointer less the
// offset gives the edge and nothing jumps at the first motion. For a range from 1000 to 5000, a
// move pressed at 1200 gets 200; an end trim pressed at 4900 gets -100, and a pointer at 4950 then
// puts the end at 5050.
void
SelectionDrag::setup_pointer_sample_offset ()
{
	samplepos_t start = 0, end = 0;
	switch (_operation) {
	case CreateRange:
		_pointer_sample_offset = 0;
		break;
	case TrimRangeStart:
	case MoveRange:
		if (clicked_range (start, end)) {
			_pointer_sample_offset = _raw_grab_sample - start;
		}
		break;
	case TrimRangeEnd:
		if (clicked_range (start, end)) {
			_pointer_sample_offset = _raw_grab_sample - end;
		}
		break;
	case ExtendRange:
		break;
	}
}

void
SelectionDrag::start_grab (GdkEvent* event, Gdk::Cursor*)
{
	if (!_editor->session ()) {
		return;
	}
	switch (_operation) {
	case CreateRange:
		// The modifier is read at the press and acted on by the first motion, so letting go of the
		// key in between changes nothing.
		_add = Guikit::Keyboard::modifier_state_equals (state_of (event), Guikit::Keyboard::CopyModifier);
		Drag::start_grab (event, _editor->cursors ()->selector ());
		break;
	case TrimRangeStart:
	case TrimRangeEnd:
		if (TimeAxisView* tv = _editor->pointer ().clicked_axisview ()) {
			tv->order_selection_trims (_item, _operation == TrimRangeStart);
		}
		Drag::start_grab (event, _operation == TrimRangeStart ? _editor->cursors ()->left_side_trim ()
								      : _editor->cursors ()->right_side_trim ());
		break;
	case MoveRange:
	case ExtendRange:
		Drag::start_grab (event, 0);
		break;
	}
	// A move shows where the range starts, the other operations the adjusted pointer position. If
	// the pressed range is not found, a move shows the pointer too.
	samplepos_t start = 0, end = 0;
	if (_operation == MoveRange && clicked_range (start, end)) {
		show_verbose_cursor_time (start);
	} else {
		show_verbose_cursor_time (adjusted_current_sample (event));
	}
}

// Works out the range for the current pointer and writes it to the selection at once, so the
// selection itself is the drag's state. finished () calls it once more for the release position
// with first_move false, which means the setup done on the first motion is not repeated there.
void
SelectionDrag::motion (GdkEvent* event, bool first_move)
{
	Selection& selection = _editor->get_selection ();
	samplepos_t const p = adjusted_current_sample (event);
	// Trims and moves have nothing to do while the adjusted position stands still. Creating a
	// range goes on regardless, because a purely vertical movement still changes which lanes are
	// covered.
	if (_operation != CreateRange && p == _last_pointer_sample) {
		return;
	}
	if (first_move) {
		// The lanes selected before the drag changes anything. The sweep below does not take these
		// out again when it shrinks.
		_track_selection_at_start.assign (selection.tracks.begin (), selection.tracks.end ());
	}

	samplepos_t start = 0, end = 0, distance = 0;
	samplepos_t s0 = 0, e0 = 0;
	switch (_operation) {
	case CreateRange: {
		samplepos_t g = _grab_sample;
		if (first_move) {
			samplepos_t const raw = current_pointer_sample () > _pointer_sample_offset
							? current_pointer_sample () - _pointer_sample_offset
							: 0;
			MusicSample gs (raw, 0);
			/* the grab snaps away from the pointer, so the range covers it */
			snap_to (gs, raw < p ? -2 : 2, 0, false);
			g = gs.sample;
		}
		// The pointer may lie on either side of the grab: a grab at 4800 with the pointer at 1200
		// gives 1200 to 4800.
		start = std::min (p, g);
		end = std::max (p, g);

		if (first_move) {
			// Adding makes a further range beside the ones already there. In both branches the id
			// of the new range is stored as the clicked selection, and the replace () call at the
			// end of this and later motions uses it to resize that same range.
			if (_add) {
				_editor->selection_rules ().set_selected_track_as_side_effect (Selection::Add);
				_editor->pointer ().set_clicked_selection (selection.add (start, end));
				_add = false;
			} else {
				TimeAxisView* clicked = _editor->pointer ().clicked_axisview ();
				// A range drawn over a lane that is already selected keeps the whole lane
				// selection; only a press on an unselected lane makes that lane the selection.
				if (clicked && !selection.selected (clicked)) {
					_editor->selection_rules ().set_selected_track_as_side_effect (Selection::Set);
				}
				_editor->pointer ().set_clicked_selection (selection.set (start, end));
			}
		}

		TimeAxisView* clicked = _editor->pointer ().clicked_axisview ();
		if (clicked && clicked->get_parent ()) {
			/* an automation lane takes no others with it */
			selection.add (clicked);
			break;
		}
		double const top = _grab_y;
		double const bottom = current_pointer_y ();
		// A negative y at either end skips the lane sweep. The break leaves only the switch, so
		// the time range is still updated below.
		if (top < 0 || bottom < 0) {
			break;
		}
		TrackViewList covered;
		for (TimeAxisView* tv : _editor->get_track_views ()) {
			if (tv->covered_by_y_range (top, bottom)) {
				covered.push_back (tv);
			}
		}
		// Active groups sharing their selection that keep a lane in the selection or gain one now.
		// Lanes of these groups are spared from removal: if A and B share such a group and only A
		// is covered, B is listed for removal but stays, because A put the group in this set.
		std::set<RouteGroup*> selected_groups;
		TrackViewList to_remove;
		// The first motion has no earlier sweep that could have shrunk, so it removes nothing.
		if (!first_move) {
			for (TimeAxisView* tv : selection.tracks) {
				bool const at_start =
					std::find (_track_selection_at_start.begin (), _track_selection_at_start.end (),
						   tv) != _track_selection_at_start.end ();
				if (!covered.contains (tv) && !at_start) {
					to_remove.push_back (tv);
				} else if (RouteGroup* g = tv->route_group ()) {
					if (g->is_active () && g->is_select ()) {
						selected_groups.insert (g);
					}
				}
			}
		}
		TrackViewList to_add;
		for (TimeAxisView* tv : covered) {
			if (!selection.selected (tv)) {
				to_add.push_back (tv);
				RouteGroup* g = tv->route_group ();
				if (g && g->is_active () && g->is_select ()) {
					selected_groups.insert (g);
				}
			}
		}
		if (!to_add.empty ()) {
			selection.add (to_add);
		}
		if (!to_remove.empty ()) {
			TrackViewList rest;
			for (TimeAxisView* tv : to_remove) {
				// A lane without a group gives a null pointer. That is never put in the set, so
				// such a lane is removed.
				if (!selected_groups.count (tv->route_group ())) {
					rest.push_back (tv);
				}
			}
			if (!rest.empty ()) {
				selection.remove (rest);
			}
		}
		break;
	}
	// The start cannot pass the end. With a range from 1000 to 5000 and the pointer at 6000, both
	// become 5000, and the start != end test below then leaves the selection as the previous
	// motion made it.
	case TrimRangeStart:
		clicked_range (s0, e0);
		end = e0;
		start = p > end ? end : p;
		break;
	case TrimRangeEnd:
		clicked_range (s0, e0);
		start = s0;
		end = p < start ? start : p;
		break;
	case MoveRange: {
		// The range is read back as earlier motions left it, so the distance is the step since the
		// last motion and not since the grab. A range starting at 1000 with p at 1300 moves by
		// 300; with p at 1500 next, it starts at 1300 and moves by 200. The end worked out here
		// serves only the test for an empty range.
		clicked_range (s0, e0);
		distance = p - s0;
		start = p;
		MusicSample q (p, 0);
		snap_to (q, 0, 0, false);
		end = q.sample + (e0 - s0);
		break;
	}
	// Start and end both stay 0, so dragging writes nothing for this operation. The extending is
	// done by a click without movement, in finished ().
	case ExtendRange:
		break;
	}

	if (start != end) {
		if (_operation == MoveRange) {
			if (_time_selection_at_start) {
				selection.move_time (distance);
			}
		} else {
			selection.replace (_editor->pointer ().clicked_selection (), start, end);
		}
	}
	show_verbose_cursor_time (_operation == MoveRange ? start : p);
}

// A release after movement settles the range and passes it on to transport and session; without
// movement it is a click or a double click. Everything runs between the begin and the commit of
// one selection step, so a new branch must not return early.
void
SelectionDrag::finished (GdkEvent* event, bool movement_occurred)
{
	Session* s = _editor->session ();
	Selection& selection = _editor->get_selection ();
	_editor->begin_reversible_selection_op ("Change Time Selection");

	if (movement_occurred) {
		motion (event, false);
		if (selection.time.consolidate ()) {
			selection.TimeChanged (); /* EMIT SIGNAL */
		}
		bool const follow = UIConfiguration::instance ().get_follow_edits ();
		if (s && !selection.time.empty ()) {
			// While the transport rolls, the new ranges are handed over to the playback that is
			// running; when it is stopped, the playhead goes to the start of the selection. The
			// follow preference governs the locate and the play range, but not a playing solo
			// selection.
			if (s->transport ().transport_rolling ()) {
				/* an outside clock owns the transport while it rolls */
				if (!s->config.get_external_sync ()) {
					if (s->solo ().solo_selection_active ()) {
						_editor->play_solo_selection (true);
					} else if (follow && s->transport ().get_play_range ()) {
						std::list<AudioRange> ranges (selection.time.begin (),
									      selection.time.end ());
						s->transport ().request_play_range (&ranges, true);
					}
				}
			} else if (follow) {
				s->transport ().request_locate (selection.time.start (), RollIfAppropriate, TRS_UI);
			}
		}
		/* the selection's own reaction held back while the drag ran */
		if (s) {
			// A selection without length clears the session's range, so the session does not keep
			// the one from before the drag.
			if (selection.time.length () > 0) {
				s->ranges ().set_range_selection (selection.time.start (),
								  selection.time.end_sample ());
			} else {
				s->ranges ().clear_range_selection ();
			}
		}
	} else if (was_double_click () && UIConfiguration::instance ().get_use_double_click_to_zoom_to_selection ()) {
		horolog_zoom_selection (*_editor, Editing::Both);
	} else {
		if (_operation == ExtendRange) {
			if (_time_selection_at_start) {
				// The new range covers both the old one and the click. With 1000 to 5000 selected,
				// a click at 7000 gives 1000 to 7000, one at 400 gives 400 to 5000, and one inside
				// leaves the ends alone.
				samplepos_t const pos = current_pointer_sample () > _pointer_sample_offset
								? current_pointer_sample () - _pointer_sample_offset
								: 0;
				selection.set (std::min (pos, _start_at_start), std::max (pos, _end_at_start));
			}
		} else if (Guikit::Keyboard::modifier_state_equals (state_of (event), Guikit::Keyboard::CopyModifier)) {
			// An id of 0 means that the press hit no range. A copy click then has nothing to
			// remove, while a plain click clears the time selection; a plain click on a range
			// keeps it.
			if (_editor->pointer ().clicked_selection ()) {
				selection.remove (_editor->pointer ().clicked_selection ());
			}
		} else if (!_editor->pointer ().clicked_selection ()) {
			selection.clear_time ();
		}
		TimeAxisView* clicked = _editor->pointer ().clicked_axisview ();
		if (clicked && !selection.selected (clicked)) {
			selection.set (clicked);
		}
		if (s && s->transport ().get_play_range () && s->transport ().transport_rolling ()) {
			TransportRequests::halt (s);
		}
	}

	_editor->stop_canvas_autoscroll ();
	// Reset only here, because motion () and the click handling above still need the id of the
	// pressed range.
	_editor->pointer ().set_clicked_selection (0);
	_editor->commit_reversible_selection_op ();
}

/* RubberbandSelectDrag */

RubberbandSelectDrag::RubberbandSelectDrag (Editor* e, SorrelCanvas::Item* i)
	: EditorDrag (e, i, true)
	, _vertical_only (false)
{
}

// The pointer less the grab offset, held at 0, and snapped only if the preference asks for it. It
// places the rectangle and the time shown; the span that is really selected comes from
// do_select_things ().
samplepos_t
RubberbandSelectDrag::pointer_position (GdkEvent const* event) const
{
	MusicSample pos (current_pointer_sample () > _pointer_sample_offset
				 ? current_pointer_sample () - _pointer_sample_offset
				 : 0,
			 0);
	if (UIConfiguration::instance ().get_rubberbanding_snaps_to_grid ()) {
		snap_to_with_modifier (pos, event);
	}
	return pos.sample;
}

void
RubberbandSelectDrag::start_grab (GdkEvent* event, Gdk::Cursor*)
{
	Drag::start_grab (event, 0);
	show_verbose_cursor_time (pointer_position (event));
}

void
RubberbandSelectDrag::motion (GdkEvent* event, bool)
{
	samplepos_t const pf = pointer_position (event);
	// Both ends of the rectangle get the same treatment, raw or snapped; otherwise one side would
	// sit on the grid and the other beside it.
	samplepos_t grab = _raw_grab_sample;
	if (UIConfiguration::instance ().get_rubberbanding_snaps_to_grid ()) {
		MusicSample g (_grab_sample, 0);
		snap_to_with_modifier (g, event, 0, 1);
		grab = g.sample;
	}
	samplepos_t const start = std::min (pf, grab);
	samplepos_t const end = std::max (pf, grab);
	double const y1 = std::min (current_pointer_y (), _grab_y);
	double y2 = std::max (current_pointer_y (), _grab_y);
	// Nothing to draw or select yet. A drag along one axis only goes on and gets its missing size
	// from the minimums below.
	if (start == end && y1 == y2) {
		return;
	}
	double const x1 = _editor->sample_to_pixel (start);
	double x2 = _editor->sample_to_pixel (end);
	// At least 2 pixels each way keep a thin rectangle visible. A vertical-only drag ignores the
	// pointer's time and draws a strip 10 pixels wide.
	if (_vertical_only) {
		x2 = x1 + 10;
	} else {
		x2 = std::max (x2, x1 + 2);
	}
	y2 = std::max (y2, y1 + 2);

	/* the rectangle lives in the lane area's scroll group */
	double const top = _editor->trackview_group_canvas_y () - _editor->get_hvscroll_group ()->position ().y;
	SorrelCanvas::Rectangle* rect = _editor->canvas ().rubberband_rect ();
	rect->set (SorrelCanvas::Rect (x1, y1 + top, x2, y2 + top));
	rect->show ();
	rect->raise_to_top ();

	show_verbose_cursor_time (pf);
	do_select_things (event, true);
}

// The far end in time comes from the last-pointer fields and not from the event. This is why
// finished () sets them to the release position before it makes the final call.
void
RubberbandSelectDrag::do_select_things (GdkEvent* event, bool drag_in_progress)
{
	samplepos_t a, b;
	if (UIConfiguration::instance ().get_rubberbanding_snaps_to_grid ()) {
		a = _grab_sample;
		b = _last_pointer_sample;
	} else {
		a = _raw_grab_sample;
		// Pixels times samples per pixel: an x of 250 at 512 samples per pixel is sample 128000. A
		// pointer left of the start counts as 0.
		b = _last_pointer_x < 0 ? 0 : (samplepos_t) (_last_pointer_x * _editor->get_current_zoom ());
	}
	double const y1 = std::min (current_pointer_y (), _grab_y);
	double const y2 = std::max (current_pointer_y (), _grab_y);
	select_things (state_of (event), std::min (a, b), std::max (a, b), y1, y2, drag_in_progress);
}

void
RubberbandSelectDrag::finished (GdkEvent* event, bool movement_occurred)
{
	if (movement_occurred) {
		motion (event, false);
		/* the last motion moved the pointer bookkeeping on */
		_last_pointer_x = current_pointer_x ();
		_last_pointer_sample = adjusted_current_sample (event, false);
		do_select_things (event, false);
	} else {
		uint32_t const state = state_of (event);
		MidiTimeAxisView* midi = dynamic_cast<MidiTimeAxisView*> (_editor->pointer ().clicked_axisview ());
		if (midi && midi->is_midi_track () && _editor->get_selection ().empty () &&
		    _editor->current_mouse_mode () == Editing::MouseDraw) {
			/* a click with the pencil on an empty MIDI lane draws a region there */
			if (Session* s = _editor->session ()) {
				TempoMap const& map = s->tempo_map ();
				// The length is the distance between two positions on the tempo map, so it fits
				// the tempo at the grab: at 120 beats a minute and 48000 samples a second it is
				// 24000. The max below keeps the region at least one sample long.
				samplecnt_t const beat =
					map.sample_at_beat (map.beat_at_sample (_grab_sample) + 1) - _grab_sample;
				midi->add_region (_grab_sample, std::max (samplecnt_t (1), beat), true);
			}
		} else if (!Guikit::Keyboard::modifier_state_contains (state, Guikit::Keyboard::PrimaryModifier) &&
			   !Guikit::Keyboard::modifier_state_contains (state, Guikit::Keyboard::TertiaryModifier)) {
			deselect_things ();
		}
	}
	_editor->canvas ().rubberband_rect ()->hide ();
}

// Hiding the rectangle is enough for the editor's rubber band, which selects nothing before the
// release.
void
RubberbandSelectDrag::aborted (bool)
{
	_editor->canvas ().rubberband_rect ()->hide ();
}

/* EditorRubberbandSelectDrag */

EditorRubberbandSelectDrag::EditorRubberbandSelectDrag (Editor* e, SorrelCanvas::Item* i)
	: RubberbandSelectDrag (e, i)
{
}

void
EditorRubberbandSelectDrag::select_things (int state, samplepos_t x1, samplepos_t x2, double y1, double y2,
					   bool drag_in_progress)
{
	if (drag_in_progress) {
		/* the editor selects once, on release */
		return;
	}
	Selection::Operation op = Selection::operation_for ((uint32_t) state);
	if (op == Selection::Add) {
		op = Selection::Set;
	}
	_editor->begin_reversible_selection_op ("rubberband selection");
	// The end passed is one sample before x2, so a span from 1000 to 5000 is asked for as 1000 to
	// 4999.
	_editor->select_all_within (x1, x2 - 1, y1, y2, _editor->get_track_views (), op, false);
	_editor->commit_reversible_selection_op ();
}

// Clears the kinds of selection one by one, as a single undo step. The time selection is not among
// them, so a plain click here keeps it.
void
EditorRubberbandSelectDrag::deselect_things ()
{
	_editor->begin_reversible_selection_op ("Clear Selection (rubberband)");
	Selection& s = _editor->get_selection ();
	s.clear_tracks ();
	s.clear_regions ();
	s.clear_points ();
	s.clear_lines ();
	s.clear_midi_notes ();
	_editor->commit_reversible_selection_op ();
}
