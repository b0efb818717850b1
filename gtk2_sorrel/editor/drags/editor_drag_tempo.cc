/*
 * Lets the user edit the session's tempo map with the pointer: tempo and meter marks are moved,
 * copied or changed, and the tempo around a grabbed beat is stretched or twisted. The drags share
 * a base that, on the first motion, saves the map's state and opens an undo command; motions then
 * change the live map. A release stores the states before and after as one undo step, and an abort
 * loads the saved state back. From the first motion on, the pointer grab rests on a hidden
 * rectangle, so it does not depend on a marker that a redraw of the map may replace.
 */
#include "editor/drags/editor_drag_tempo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "kiln/memento_command.h"
#include "kiln/xml++.h"
#include "sorrel/session.h"
#include "sorrel/session_undo.h"
#include "tableau/rectangle.h"

#include "config/i18n.h"
#include "config/sorrel_keyboard.h"
#include "editor/editor.h"
#include "editor/marker_display.h"
#include "editor/ops/marker_commands.h"
#include "editor/pointer_dispatch.h"
#include "lanes/marker.h"

using namespace SORREL;

namespace {

// Three decimals in fixed notation, so 120 reads 120.000 and the text keeps its shape while the
// value changes.
std::string
fixed3 (double v)
{
	std::ostringstream s;
	s.setf (std::ios::fixed);
	s.precision (3);
	s << v;
	return s.str ();
}

/* the pointer's lift over the grab: 5 pixels up add 1; it counts only up
 * to the top of the lanes, so going down into them lowers nothing more */
double
lift (double grab_y, double y)
{
	// Above the lanes y is negative and grows downwards. A grab at -20 with the pointer at -45
	// gives 25 * 0.2 = 5; a pointer at 30 counts as -1 and gives -19 * 0.2 = -3.8.
	return (grab_y - std::min (-1.0, y)) * 0.2;
}

/* the grab's beat rounded down to the grid's beat division, to quarter
 * beats without one, as a quarter note */
double
grabbed_quarter_note (Editor* e, TempoMap const& map, samplepos_t raw)
{
	double b = map.beat_at_sample (raw);
	// Written as a negated test so that a value that is not a number also becomes 0, like a beat
	// before the start.
	if (!(b > 0.0)) {
		b = 0.0;
	}
	int32_t d = e->get_grid_beat_divisions (0);
	// The replacement also keeps the division below from dividing by zero.
	if (d == 0) {
		d = 4;
	}
	// Whole beats and the fraction are rounded apart: beat 5.6 with 4 divisions gives 5 + floor
	// (2.4) / 4 = 5.5.
	const double beat = std::floor (b) + std::floor ((b - std::floor (b)) * d) / d;
	return map.quarter_note_at_beat (beat);
}

} // namespace

TempoMapDrag::TempoMapDrag (Editor* e, SorrelCanvas::Item* i)
	: EditorDrag (e, i, true)
{
}

TempoMapDrag::~TempoMapDrag () {}

// Needs an open session, as do all the drags here that go through it.
TempoMap&
TempoMapDrag::map () const
{
	return _editor->session ()->tempo_map ();
}

// Must run before the first change to the map, since undo and restore () both go back to the state
// saved here. Each drag calls it on its first motion, so a plain click opens no command.
void
TempoMapDrag::begin (std::string const& name)
{
	_before.reset (&map ().get_state ());
	_editor->begin_reversible_command (name);
	_holder.reset (new SorrelCanvas::Rectangle (_editor->get_trackview_group (), SorrelCanvas::Rect (0, 0, 1, 1)));
	_holder->hide ();
	SorrelCanvas::Rectangle* h = _holder.get ();
	Editor* e = _editor;
	/* the grab's motion and release reach the editor's drag handling */
	_holder->Event.connect ([e, h] (GdkEvent* ev) {
		// Only motion and release are passed on; other events count as not handled. The plain
		// pointer to the rectangle is good for as long as the handler, which is connected to that
		// same rectangle.
		return (ev->type == GDK_MOTION_NOTIFY || ev->type == GDK_BUTTON_RELEASE) &&
		       e->pointer ().typed_event (h, ev, TempoMarkerItem);
	});
	swap_grab (h, 0, 0);
}

// Gives the saved state away to the undo command, together with the state the map has now. After
// this a restore () finds nothing saved and returns false.
void
TempoMapDrag::commit ()
{
	XMLNode* before = _before.release ();
	_editor->session ()->undo ().add_command (new MementoCommand<TempoMap> (map (), before, &map ().get_state ()));
	_editor->commit_reversible_command ();
}

// Loads the saved state back into the map. Before begin () there is none, and the false return
// tells that nothing was done.
bool
TempoMapDrag::restore ()
{
	if (!_before) {
		return false;
	}
	map ().set_state (*_before, Kiln::Stateful::current_state_version);
	return true;
}

/* ---- tempo marker ---- */

TempoMarkerDrag::TempoMarkerDrag (Editor* e, SorrelCanvas::Item* i, bool copy)
	: TempoMapDrag (e, i)
	, _marker (dynamic_cast<TempoMarker*> (static_cast<SorrelMarker*> (i->get_data ("marker"))))
	, _section (_marker ? &_marker->tempo () : 0)
	, _copy (copy)
	, _movable (_section && !_section->initial ())
	, _grab_tempo (_section ? *_section : Tempo (120, 4))
	, _refused (false)
{
}

// Measured from the mark, so the mark does not jump to the pointer: one at 48000 pressed at 48200
// gives 200. Without a section the offset is 0.
void
TempoMarkerDrag::setup_pointer_sample_offset ()
{
	_pointer_sample_offset = _section ? raw_grab_sample () - _section->sample () : 0;
}

void
TempoMarkerDrag::start_grab (GdkEvent* event, Gdk::Cursor* cursor)
{
	Drag::start_grab (event, cursor);
	if (_section && _section->active ()) {
		show_verbose_cursor_time (adjusted_current_sample (event));
	} else {
		show_verbose_cursor_text (_ ("inactive"));
	}
}

void
TempoMarkerDrag::motion (GdkEvent* event, bool first_move)
{
	if (!_section || !_section->active () || _refused) {
		return;
	}
	const uint32_t state = state_of (event);
	if (first_move) {
		TempoSection* const pressed = _section;
		begin (_copy ? _ ("copy tempo mark") : _ ("move tempo mark"));
		// The marker is given up once the map is about to change. Only a double click without
		// movement still uses it, in finished ().
		_marker = 0;
		if (_copy) {
			const samplepos_t pos = adjusted_current_sample (event) + 1;
			// A copy adds a new section, and the rest of the drag works on that one while the
			// pressed mark stays. A music-time section is placed by pulse, a quarter of the
			// quarter notes, so quarter note 6 is pulse 1.5; an audio-time section is placed by
			// sample.
			if (pressed->position_lock_style () == MusicTime) {
				_section = map ().add_tempo (
					*pressed,
					map ().exact_qn_at_sample (pos, _editor->get_grid_music_divisions (state)) /
						4.0,
					0, MusicTime);
			} else {
				_section = map ().add_tempo (*pressed, 0.0, pos, AudioTime);
			}
			if (!_section) {
				/* nothing more to do: the release drops the command */
				_refused = true;
				// Back to the pressed section, so that finished () gets past its section test and
				// reaches the branch that drops the command.
				_section = pressed;
				return;
			}
			// The copy can be moved even when the pressed section is the initial one, which
			// cannot.
			_movable = true;
		}
	}
	const double up = lift (grab_y (), current_pointer_y ());
	// Both modifiers are tested first, because the test for the constraint alone would match them
	// as well. Both change the end tempo, the constraint alone the start tempo, and neither moves
	// the mark.
	if (SorrelKeyboard::indicates_constraint (state) && SorrelKeyboard::indicates_copy (state)) {
		const double v = std::max (1.5, _grab_tempo.end_note_types_per_minute () + up);
		map ().gui_change_tempo (_section,
					 Tempo (_section->note_types_per_minute (), _section->note_type (), v));
		show_verbose_cursor_text ("end:" + fixed3 (v));
	} else if (SorrelKeyboard::indicates_constraint (state)) {
		// Counted from the tempo at the grab and not from the last motion, so the change does not
		// pile up: 120 lifted by 50 pixels is 130 however many motions it took. The result never
		// falls below 1.5.
		const double v = std::max (1.5, _grab_tempo.note_types_per_minute () + up);
		map ().gui_change_tempo (_section,
					 Tempo (v, _section->note_type (), _section->end_note_types_per_minute ()));
		show_verbose_cursor_text ("start:" + fixed3 (v));
	} else if (_movable && !_section->locked_to_meter ()) {
		// The position is snapped here only when the grid is not a musical one. The map gets the
		// grid's music divisions along with it.
		const samplepos_t pf = adjusted_current_sample (event, !_editor->grid_musical ());
		map ().gui_set_tempo_position (_section, pf, _editor->get_grid_music_divisions (state));
		// The time shown is read back from the section, so it is where the map has put the mark
		// and not where it was asked to go.
		show_verbose_cursor_time (_section->sample ());
		_editor->set_snapped_cursor_position (_section->sample ());
	}
}

// An inactive section is left alone, even by a double click. After movement there is always a
// command open, which must be either aborted, if the copy was refused, or committed.
void
TempoMarkerDrag::finished (GdkEvent*, bool movement_occurred)
{
	if (!_section || !_section->active ()) {
		return;
	}
	if (!movement_occurred) {
		if (was_double_click () && _marker) {
			edit_tempo_marker (*_editor, *_marker);
		}
		return;
	}
	if (_refused) {
		_editor->abort_reversible_command ();
		return;
	}
	commit ();
}

// Without movement nothing was saved, and restore () then leaves the map alone.
void
TempoMarkerDrag::aborted (bool)
{
	/* the map's redraw puts the markers back */
	restore ();
}

/* ---- meter marker ---- */

MeterMarkerDrag::MeterMarkerDrag (Editor* e, SorrelCanvas::Item* i, bool copy)
	: TempoMapDrag (e, i)
	, _marker (dynamic_cast<MeterMarker*> (static_cast<SorrelMarker*> (i->get_data ("marker"))))
	, _section (_marker ? &_marker->meter () : 0)
	, _copy (copy)
	, _saved_grid_type (e->grid_type ())
	, _saved_snap_mode (e->snap_mode ())
	, _refused (false)
{
}

void
MeterMarkerDrag::setup_pointer_sample_offset ()
{
	_pointer_sample_offset = _section ? raw_grab_sample () - _section->sample () : 0;
}

void
MeterMarkerDrag::start_grab (GdkEvent* event, Gdk::Cursor* cursor)
{
	Drag::start_grab (event, cursor);
	show_verbose_cursor_time (adjusted_current_sample (event));
}

// Puts back the grid and snap mode noted when the drag was made. Motion may switch both to bars
// for its own use, so every end of a moved drag has to come through here or the user's grid stays
// changed.
void
MeterMarkerDrag::restore_grid ()
{
	_editor->set_grid_to (_saved_grid_type);
	_editor->set_snap_mode (_saved_snap_mode);
}

void
MeterMarkerDrag::motion (GdkEvent* event, bool first_move)
{
	if (!_section || _refused) {
		return;
	}
	if (first_move) {
		MeterSection* const pressed = _section;
		begin (_copy ? _ ("copy meter mark") : _ ("move meter mark"));
		_marker = 0;
		if (_copy) {
			BBT_Time bbt = pressed->bbt ();
			// The copy starts one bar from the pressed meter, on the pointer's side: from bar 5 it
			// goes to bar 6 or bar 4. Bars do not go below 1, so a copy to the left of bar 1 is
			// asked for at bar 1.
			if (pressed->sample () < adjusted_current_sample (event, false)) {
				bbt.bars += 1;
			} else if (bbt.bars > 1) {
				bbt.bars -= 1;
			}
			_section = map ().add_meter (*pressed, bbt, map ().sample_at_bbt (bbt),
						     pressed->position_lock_style ());
			if (!_section) {
				// Later motions stop at this flag, and the release aborts the command instead of
				// committing it.
				_refused = true;
				_section = pressed;
				return;
			}
		}
		if (_section->position_lock_style () != AudioTime) {
			/* a music-time meter goes from bar to bar */
			_editor->set_grid_to (Editing::GridTypeBar);
			_editor->set_snap_mode (Editing::SnapMagnetic);
		}
	}
	samplepos_t pf = adjusted_current_sample (event);
	// An audio-time meter is not bound to bars, so a musical grid does not snap it; a grid that is
	// not musical still does.
	if (_section->position_lock_style () == AudioTime && _editor->grid_musical ()) {
		pf = adjusted_current_sample (event, false);
	}
	map ().gui_set_meter_position (_section, pf);
	show_verbose_cursor_time (_section->sample ());
	_editor->set_snapped_cursor_position (_section->sample ());
}

void
MeterMarkerDrag::finished (GdkEvent*, bool movement_occurred)
{
	if (!movement_occurred) {
		if (was_double_click () && _marker) {
			edit_meter_marker (*_editor, *_marker);
		}
		return;
	}
	// Done before the test for a refused copy, so that both outcomes give the grid back.
	restore_grid ();
	if (_refused) {
		_editor->abort_reversible_command ();
		return;
	}
	commit ();
}

void
MeterMarkerDrag::aborted (bool movement_occurred)
{
	// Neither the grid nor the map is touched before begin (), so an earlier abort has nothing to
	// put back.
	if (movement_occurred && begun ()) {
		restore_grid ();
		restore ();
	}
}

/* ---- BBT ruler ---- */

BBTRulerDrag::BBTRulerDrag (Editor* e, SorrelCanvas::Item* i)
	: TempoMapDrag (e, i)
	, _grab_quarter_note (0)
	, _section (0)
	, _valid (true)
{
}

// The drag holds the grid beat at or before the press, not the press itself. The beat is kept as a
// quarter note because its sample changes with the tempo; motion asks the map for it anew each
// time.
void
BBTRulerDrag::setup_pointer_sample_offset ()
{
	TempoMap const& m = map ();
	_grab_quarter_note = grabbed_quarter_note (_editor, m, raw_grab_sample ());
	_pointer_sample_offset = raw_grab_sample () - (samplepos_t) m.sample_at_quarter_note (_grab_quarter_note);
}

void
BBTRulerDrag::show_tempi ()
{
	std::string text;
	TempoSection const* prev = map ().previous_tempo_section (_section);
	// For a clamped section the end tempo of the one before is shown as well, and that section's
	// curve is marked too.
	if (_section->clamped () && prev) {
		_editor->markers ().tempo_curve_selected (const_cast<TempoSection*> (prev), true);
		text = "end: " + fixed3 (prev->end_note_types_per_minute ()) + "\n";
	}
	text += "start: " + fixed3 (_section->note_types_per_minute ());
	show_verbose_cursor_text (text);
}

void
BBTRulerDrag::start_grab (GdkEvent* event, Gdk::Cursor* cursor)
{
	Drag::start_grab (event, cursor);
	_section = &map ().tempo_section_at_sample (raw_grab_sample ());
	// The section has to start before the grabbed beat, or there would be no stretch of time
	// between them to change. Otherwise the drag is marked invalid and motion does nothing.
	if (_section->sample () < adjusted_current_sample (event, false)) {
		_editor->markers ().tempo_curve_selected (_section, true);
		show_tempi ();
	} else {
		_valid = false;
	}
}

void
BBTRulerDrag::motion (GdkEvent* event, bool first_move)
{
	if (!_valid) {
		return;
	}
	if (first_move) {
		begin (_ ("stretch tempo"));
	}
	const samplepos_t pf = adjusted_current_sample (event, !_editor->grid_musical ());
	// The map changes only while the constraint modifier is held; without it a motion just renews
	// the tempi shown.
	if (SorrelKeyboard::indicates_constraint (state_of (event))) {
		map ().gui_stretch_tempo (_section, (samplepos_t) map ().sample_at_quarter_note (_grab_quarter_note),
					  pf, _grab_quarter_note, map ().quarter_note_at_sample (pf));
	}
	show_tempi ();
}

void
BBTRulerDrag::finished (GdkEvent*, bool movement_occurred)
{
	if (!movement_occurred || !_section) {
		return;
	}
	_editor->markers ().tempo_curve_selected (_section, false);
	if (_section->clamped ()) {
		_editor->markers ().tempo_curve_selected (map ().previous_tempo_section (_section), false);
	}
	// An invalid drag never came to begin (), so it has neither a saved state nor an open command.
	if (_valid) {
		commit ();
	}
}

void
BBTRulerDrag::aborted (bool movement_occurred)
{
	if (movement_occurred) {
		restore ();
	}
}

/* ---- tempo twist ---- */

TempoTwistDrag::TempoTwistDrag (Editor* e, SorrelCanvas::Item* i)
	: TempoMapDrag (e, i)
	, _grab_quarter_note (0)
	, _grab_tempo (0, 4.0, 0)
	, _section (0)
	, _next_section (0)
	, _valid (true)
{
}

void
TempoTwistDrag::setup_pointer_sample_offset ()
{
	TempoMap const& m = map ();
	_grab_quarter_note = grabbed_quarter_note (_editor, m, raw_grab_sample ());
	_pointer_sample_offset = raw_grab_sample () - (samplepos_t) m.sample_at_quarter_note (_grab_quarter_note);
}

// Reads the next section without a test; the callers make sure there is one.
void
TempoTwistDrag::show_tempi ()
{
	show_verbose_cursor_text ("start: " + fixed3 (_section->note_types_per_minute ()) +
				  "\nend: " + fixed3 (_section->end_note_types_per_minute ()) +
				  "\nstart: " + fixed3 (_next_section->note_types_per_minute ()));
}

void
TempoTwistDrag::start_grab (GdkEvent* event, Gdk::Cursor* cursor)
{
	Drag::start_grab (event, cursor);
	_section = &map ().tempo_section_at_sample (raw_grab_sample ());
	// The return leaves _next_section null, which motion () tests for along with the flag.
	if (_section->locked_to_meter ()) {
		_valid = false;
		return;
	}
	_next_section = map ().next_tempo_section (_section);
	// The drag needs a next section and another one after it. If either is lacking, it stays
	// invalid and changes nothing.
	if (_next_section && map ().next_tempo_section (_next_section)) {
		_editor->markers ().tempo_curve_selected (_section, true);
		_editor->markers ().tempo_curve_selected (_next_section, true);
		show_tempi ();
	} else {
		_valid = false;
	}
	_grab_tempo = Tempo (_section->note_types_per_minute (), _section->note_type ());
}

void
TempoTwistDrag::motion (GdkEvent* event, bool first_move)
{
	if (!_next_section || !_valid) {
		return;
	}
	if (first_move) {
		begin (_ ("twist tempo"));
	}
	const samplepos_t pf = adjusted_current_sample (event, !_editor->grid_musical ());
	// Always counted from the tempo at the grab and held at 1.5 or more: 100 with the pointer 30
	// pixels below the grab, still above the lanes, gives 94. The same value is passed as start
	// and end tempo.
	const double v = std::max (1.5, _grab_tempo.note_types_per_minute () + lift (grab_y (), current_pointer_y ()));
	map ().gui_twist_tempi (_section, Tempo (v, 4.0, v),
				(samplepos_t) map ().sample_at_quarter_note (_grab_quarter_note), pf);
	show_tempi ();
}

void
TempoTwistDrag::finished (GdkEvent*, bool movement_occurred)
{
	if (!movement_occurred || !_valid) {
		return;
	}
	_editor->markers ().tempo_curve_selected (_section, false);
	_editor->markers ().tempo_curve_selected (_next_section, false);
	commit ();
}

void
TempoTwistDrag::aborted (bool movement_occurred)
{
	if (movement_occurred) {
		restore ();
	}
}

/* ---- tempo end ---- */

TempoEndDrag::TempoEndDrag (Editor* e, SorrelCanvas::Item* i)
	: TempoMapDrag (e, i)
	, _grab_quarter_note (0)
	, _section (0)
	, _valid (true)
{
	// The grabbed point is the mark itself, with its pulse turned into quarter notes: pulse 1.5 is
	// quarter note 6. Without a tempo marker the section stays null and the drag invalid.
	if (TempoMarker* m = dynamic_cast<TempoMarker*> (static_cast<SorrelMarker*> (i->get_data ("marker")))) {
		_section = &m->tempo ();
		_grab_quarter_note = _section->pulse () * 4.0;
	} else {
		_valid = false;
	}
}

void
TempoEndDrag::setup_pointer_sample_offset ()
{
	_pointer_sample_offset = raw_grab_sample () - (samplepos_t) map ().sample_at_quarter_note (_grab_quarter_note);
}

// The section in force one sample before this one, whose end tempo the drag changes. A section at
// sample 0 has none. It is looked up at each call and needs _section to be set.
TempoSection*
TempoEndDrag::before () const
{
	return _section->sample () > 0 ? &map ().tempo_section_at_sample (_section->sample () - 1) : 0;
}

void
TempoEndDrag::show_tempi ()
{
	std::string text;
	if (TempoSection const* b = before ()) {
		text = "end: " + fixed3 (b->end_note_types_per_minute ());
	}
	if (_section->clamped ()) {
		text += (text.empty () ? "" : "\n") + std::string ("start: ") +
			fixed3 (_section->note_types_per_minute ());
	}
	show_verbose_cursor_text (text);
}

void
TempoEndDrag::start_grab (GdkEvent* event, Gdk::Cursor* cursor)
{
	Drag::start_grab (event, cursor);
	// The null test comes first, as the other two read the section.
	if (!_section || _section->locked_to_meter () || !map ().previous_tempo_section (_section)) {
		/* the first section ends no section before it */
		_valid = false;
		return;
	}
	_editor->markers ().tempo_curve_selected (map ().previous_tempo_section (_section), true);
	if (_section->clamped ()) {
		_editor->markers ().tempo_curve_selected (_section, true);
	}
	show_tempi ();
}

void
TempoEndDrag::motion (GdkEvent* event, bool first_move)
{
	if (!_valid) {
		return;
	}
	if (first_move) {
		begin (_ ("stretch end tempo"));
	}
	// Not snapped, whatever the grid is, so the end tempo can be set finely.
	const samplepos_t pf = adjusted_current_sample (event, false);
	map ().gui_stretch_tempo_end (before (), (samplepos_t) map ().sample_at_quarter_note (_grab_quarter_note), pf);
	show_tempi ();
}

void
TempoEndDrag::finished (GdkEvent*, bool movement_occurred)
{
	// The flag also guards the code below from a null section, since a drag without a marker is
	// never valid.
	if (!movement_occurred || !_valid) {
		return;
	}
	commit ();
	_editor->markers ().tempo_curve_selected (map ().previous_tempo_section (_section), false);
	if (_section->clamped ()) {
		_editor->markers ().tempo_curve_selected (_section, false);
	}
}

void
TempoEndDrag::aborted (bool movement_occurred)
{
	if (movement_occurred) {
		restore ();
	}
}
