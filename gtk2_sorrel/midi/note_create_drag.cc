#include "midi/note_create_drag.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "sorrel/midi_region.h"
#include "sorrel/session.h"
#include "sorrel/tempo.h"
#include "tableau/rectangle.h"

#include "config/i18n.h"
#include "lanes/public_editor.h"
#include "lanes/route_time_axis.h"
#include "midi/midi_region_view.h"
#include "midi/midi_streamview.h"

using Horolog::Beats;
using SORREL::samplecnt_t;
using SORREL::samplepos_t;

namespace {

/* where the grid puts the pointer: the quarter note of its division
 * position (the pointer's own with no division), the division and the
 * grid step there */
struct GridPoint {
	double qn;
	int32_t divisions;
	Beats step;
};

GridPoint
grid_point (PublicEditor& e, MidiRegionView& rv, samplepos_t p, GdkEvent const* ev)
{
	GridPoint g;
	g.divisions = e.get_grid_music_divisions (Drag::state_of (ev));
	g.qn = e.session ()->tempo_map ().exact_qn_at_sample (p, g.divisions);
	g.step = rv.get_grid_beats (p);
	return g;
}

samplepos_t
sample_at_qn (PublicEditor& e, double qn)
{
	return e.session ()->tempo_map ().sample_at_quarter_note_rounded (qn);
}

/* a count of quarter notes as whole beats and ticks, the fraction
 * truncated; one that comes back less than slack ticks off its whole
 * tick is that tick */
Beats
beats_of (double qn, double slack)
{
	const double t = qn * Beats::PPQN;
	const double whole = std::round (t);
	return Beats::ticks ((int64_t) (std::fabs (t - whole) < std::max (slack, 1e-6) ? whole : std::floor (t)));
}

/* the region's end on the musical time line */
double
region_end_qn (MidiRegionView& rv)
{
	boost::shared_ptr<SORREL::MidiRegion> r = rv.midi_region ();
	return r->quarter_note () + r->length_beats ();
}

double
row_top (MidiRegionView& rv, double y)
{
	return rv.note_to_y (rv.y_to_note (y));
}

} // namespace

/* ---- NoteCreateDrag ---- */

NoteCreateDrag::NoteCreateDrag (PublicEditor* e, SorrelCanvas::Item* i, MidiRegionView* rv)
	: Drag (e, i, true)
	, _region_view (rv)
{
}

NoteCreateDrag::~NoteCreateDrag ()
{
	delete _drag_rect;
}

double
NoteCreateDrag::y_to_region (double y) const
{
	return _region_view->get_canvas_group ()->canvas_to_item (SorrelCanvas::Duple (0, y)).y;
}

samplecnt_t
NoteCreateDrag::grid_samples (samplepos_t t) const
{
	/* measured where the note starts, so that a tempo change further on
	 * does not change the length of a step here */
	SORREL::TempoMap const& map = _editor->session ()->tempo_map ();
	const Beats g = _region_view->get_grid_beats (t);
	const double b = map.quarter_note_at_sample (t);
	return map.sample_at_quarter_note_rounded (b + g.to_double ()) - map.sample_at_quarter_note_rounded (b);
}

void
NoteCreateDrag::start_grab (GdkEvent* ev, Gdk::Cursor* cursor)
{
	Drag::start_grab (ev, cursor);

	_drag_rect = new SorrelCanvas::Rectangle (_region_view->get_canvas_group (), SorrelCanvas::Rect ());

	const samplepos_t p = current_pointer_sample ();
	GridPoint g = grid_point (*_editor, *_region_view, p, ev);
	/* the grid line before the pointer, not the nearest one */
	if (g.divisions != 0 && g.qn - _editor->session ()->tempo_map ().quarter_note_at_sample (p) >= 0) {
		g.qn -= g.step.to_double ();
	}
	const samplepos_t pos = _region_view->region ()->position ();
	_note[0] = sample_at_qn (*_editor, g.qn) - pos;
	_note[1] = sample_at_qn (*_editor, g.qn + g.step.to_double ()) - pos;

	double ey = 0;
	gdk_event_get_coords (ev, nullptr, &ey);
	const double x0 = _editor->sample_to_pixel (_note[0]);
	const double x1 = _editor->sample_to_pixel (_note[1]);
	const double y = row_top (*_region_view, y_to_region (ey));

	double h = _region_view->note_height ();
	if (MidiStreamView* sv = _region_view->midi_stream_view ()) {
		const uint8_t range = (uint8_t) (sv->highest_note () + 1 - sv->lowest_note ());
		h = (sv->child_height () - TimeAxisViewItem::NAME_HIGHLIGHT_SIZE - 2.0) / std::max<uint8_t> (range, 1);
	}
	_drag_rect->set (SorrelCanvas::Rect (x0, y, x1, y + std::floor (h)));
	_drag_rect->set_outline_what (SorrelCanvas::Rectangle::ALL);
	_drag_rect->set_outline_color (0xffffff99);
	_drag_rect->set_fill_color (0xffffff66);
}

void
NoteCreateDrag::motion (GdkEvent* ev, bool)
{
	const samplepos_t p = current_pointer_sample ();
	GridPoint g = grid_point (*_editor, *_region_view, p, ev);
	if (g.divisions != 0) {
		/* the grid line after the pointer's step */
		if (g.qn - _editor->session ()->tempo_map ().quarter_note_at_sample (p) >= 0) {
			g.qn -= g.step.to_double ();
		}
		g.qn += g.step.to_double ();
	}
	_note[1] = std::max (samplepos_t (0), sample_at_qn (*_editor, g.qn) - _region_view->region ()->position ());

	const double a = _editor->sample_to_pixel (_note[0]);
	const double b = _editor->sample_to_pixel (_note[1]);
	SorrelCanvas::Rect r = _drag_rect->get ();
	r.x0 = std::min (a, b);
	r.x1 = std::max (a, b);
	_drag_rect->set (r);
}

void
NoteCreateDrag::finished (GdkEvent* ev, bool)
{
	const samplepos_t start = std::min (_note[0], _note[1]);
	const samplepos_t at = start + _region_view->region ()->position ();
	samplecnt_t length = std::max (_editor->pixel_to_sample (1.0), (samplecnt_t) std::llabs (_note[0] - _note[1]));

	const uint32_t state = state_of (ev);
	if (_editor->get_grid_music_divisions (state) != 0) {
		length = std::max (length, grid_samples (at));
	}

	/* a grid line before the region's start: the note starts with the
	 * region and still ends where the grid put its end */
	const samplepos_t end = at + length;
	const samplepos_t from_sample = std::max (at, _region_view->region ()->position ());

	SORREL::TempoMap const& map = _editor->session ()->tempo_map ();
	const double from = map.quarter_note_at_sample (from_sample);
	/* both bounds were rounded to a sample: where a beat is no whole
	 * number of samples a click's step came out 1919 ticks, so what lies
	 * within a sample of a whole tick is that tick */
	const double sample_ticks = (map.quarter_note_at_sample (from_sample + 1) - from) * Beats::PPQN;
	Beats beats = beats_of (map.quarter_note_at_sample (end) - from, sample_ticks);
	beats = std::max (beats, Beats::ticks (1));

	_editor->begin_reversible_command (_ ("Create Note"));
	_region_view->clear_editor_note_selection ();
	_region_view->create_note_at (std::max (start, samplepos_t (0)), _drag_rect->get ().y0, beats, state, false);
	_editor->commit_reversible_command ();
}

/* ---- HitCreateDrag ---- */

HitCreateDrag::HitCreateDrag (PublicEditor* e, SorrelCanvas::Item* i, MidiRegionView* rv)
	: Drag (e, i, true)
	, _region_view (rv)
{
}

double
HitCreateDrag::y_to_region (double y) const
{
	return _region_view->get_canvas_group ()->canvas_to_item (SorrelCanvas::Duple (0, y)).y;
}

void
HitCreateDrag::start_grab (GdkEvent* ev, Gdk::Cursor* cursor)
{
	Drag::start_grab (ev, cursor);

	double ey = 0;
	gdk_event_get_coords (ev, nullptr, &ey);
	_y = row_top (*_region_view, y_to_region (ey));

	const GridPoint g = grid_point (*_editor, *_region_view, current_pointer_sample (), ev);
	if (g.qn >= region_end_qn (*_region_view)) {
		return;
	}
	const samplepos_t start = sample_at_qn (*_editor, g.qn) - _region_view->region ()->position ();
	_editor->begin_reversible_command (_ ("Create Hit"));
	_command_open = true;
	_region_view->clear_editor_note_selection ();
	/* the first hit is short, whatever the grid */
	_region_view->create_note_at (start, _y, Beats (0, 60), state_of (ev), false);
	_last_pos = start;
}

void
HitCreateDrag::motion (GdkEvent* ev, bool)
{
	const GridPoint g = grid_point (*_editor, *_region_view, current_pointer_sample (), ev);
	if (g.divisions == 0) {
		return;
	}
	const samplepos_t start = sample_at_qn (*_editor, g.qn) - _region_view->region ()->position ();
	if (start == _last_pos || g.qn >= region_end_qn (*_region_view)) {
		return;
	}
	_region_view->create_note_at (start, _y, g.step, state_of (ev), false);
	_last_pos = start;
}

void
HitCreateDrag::finished (GdkEvent*, bool)
{
	if (_command_open) {
		_command_open = false;
		_editor->commit_reversible_command ();
	}
}

void
HitCreateDrag::aborted (bool)
{
	/* the hits are in the model already: they keep their undo step
	 * rather than lose it with the command the manager drops */
	finished (nullptr, false);
}
