/*
 * Turns pointer drags into edits of automation: one control point, the segment between two points,
 * a time range across several lines, or a feature line inside an audio region. The automation
 * drags open an undo command on the first motion, pass the line a height fraction (1 at the top, 0
 * at the bottom) through drag_motion, and close with end_drag and a commit. Where there is nothing
 * to hold, a null pointer or a flag makes the later calls do nothing. The feature line drag opens
 * no command here and reports to its region view on release.
 */
#include "editor/drags/editor_drag_automation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <shared_mutex>

#include "guikit/keyboard.h"
#include "kiln/error.h"
#include "kiln/memento_command.h"
#include "sorrel/automation_control.h"
#include "sorrel/automation_list.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_undo.h"
#include "tableau/line.h"
#include "tableau/poly_line.h"
#include "tableau/rectangle.h"

#include "config/i18n.h"
#include "config/sorrel_keyboard.h"
#include "editor/editor.h"
#include "editor/ops/control_points.h"
#include "editor/pointer_dispatch.h"
#include "lanes/audio_region_view.h"
#include "lanes/audio_time_axis.h"
#include "lanes/automation_line.h"
#include "lanes/automation_region_view.h"
#include "lanes/automation_time_axis.h"
#include "lanes/mouse_cursors.h"
#include "lanes/region_gain_line.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "lanes/track_view_list.h"

using namespace SorrelCanvas;

// Shared by all control point drags; a negative value means it is not worked out yet, and the
// first drag constructed fills it in.
double ControlPointDrag::_zero_gain_fraction = -1.0;

// The point comes from the canvas item's data and may be null, so the other methods test it before
// use.
ControlPointDrag::ControlPointDrag (Editor* e, Item* i)
	: EditorDrag (e, i)
	, _point (reinterpret_cast<ControlPoint*> (i->get_data ("control_point")))
	, _fixed_grab_x (0)
	, _fixed_grab_y (0)
	, _cumulative_x_drag (0)
	, _cumulative_y_drag (0)
	, _pushing (false)
	, _final_index (0)
{
	if (_zero_gain_fraction < 0.0) {
		_zero_gain_fraction = SORREL::gain_to_slider_position_with_max (1.0, SORREL::Config->get_max_gain ());
	}
}

void
ControlPointDrag::start_grab (GdkEvent* event, Gdk::Cursor*)
{
	Drag::start_grab (event, _editor->cursors ()->fader ());
	if (!_point) {
		return;
	}
	AutomationLine& line = _point->line ();
	// The point's x counts from the start of its line; adding the line's offset in pixels lets
	// motion convert the sum straight to a sample position, and motion's upper limit adds the same
	// offset.
	_fixed_grab_x = _point->get_x () + _editor->sample_to_pixel_unrounded (line.offset ());
	_fixed_grab_y = _point->get_y ();
	setup_snap_delta (SORREL::MusicSample (_editor->pixel_to_sample (_fixed_grab_x), 0));
	const float fraction = 1.0f - (float) (_point->get_y () / line.height ());
	show_verbose_cursor_text (line.get_verbose_cursor_string (fraction));
	_pushing = Guikit::Keyboard::modifier_state_equals (state_of (event), SorrelKeyboard::push_points_mod);
	if (!_point->can_slide ()) {
		_x_constrained = true;
	}
}

void
ControlPointDrag::motion (GdkEvent* event, bool first_move)
{
	if (!_point) {
		return;
	}
	AutomationLine& line = _point->line ();
	const double h = line.height ();
	double dx = current_pointer_x () - _last_pointer_x;
	double dy = current_pointer_y () - _last_pointer_y;
	const uint32_t state = state_of (event);
	bool fine = false;
	if (Guikit::Keyboard::modifier_state_equals (state, SorrelKeyboard::fine_adjust_mod)) {
		// Scaling the step and not the whole distance lets the modifier be pressed or released in
		// mid-drag without a jump: a 10 pixel step adds 1 pixel to what has built up so far.
		dx *= 0.1;
		dy *= 0.1;
		fine = true;
	}
	double cx = _fixed_grab_x + _cumulative_x_drag + dx;
	double cy = _fixed_grab_y + _cumulative_y_drag + dy;
	// The y of unity gain, a hair above its exact place: with h 100 and a fraction of 0.8 it is
	// 19.99, so a point lying at exactly 20 counts as below it.
	const double zero_gain_y = h * (1.0 - _zero_gain_fraction) - 0.01;
	if (_x_constrained) {
		cx = _fixed_grab_x;
	}
	if (_y_constrained) {
		cy = _fixed_grab_y;
	}
	// The totals are stored before the clamping below, so the point stays under the pointer after
	// an overshoot. Grabbed at y 10 and dragged up 30, the total is -30 and the point rests at 0;
	// coming back 15 gives -5, still 0, and it moves again only past the edge.
	_cumulative_x_drag = cx - _fixed_grab_x;
	_cumulative_y_drag = cy - _fixed_grab_y;
	cx = std::max (0.0, cx);
	cy = std::max (0.0, cy);
	cy = std::min (h, cy);
	/* a detent at unity gain */
	if ((cy < zero_gain_y && cy - dy > zero_gain_y) || (cy > zero_gain_y && cy - dy < zero_gain_y)) {
		// cy - dy is where the point was before this step, so the test catches a crossing in
		// either direction: from 25 with a step of -10, cy is 15 and is held at 19.99. The stored
		// total is unchanged, so the next step carries on past the detent.
		cy = zero_gain_y;
	}
	// The delta is added before snapping and taken off after, so that the shifted position is what
	// lands on the grid while the point keeps its distance from it. Fine adjustment skips the
	// snap, which would swallow such small steps.
	const SORREL::samplecnt_t delta = snap_delta (state);
	SORREL::MusicSample t (_editor->pixel_to_sample (cx) + delta, 0);
	if (!_x_constrained && !fine) {
		_editor->snap_to_with_modifier (t, event);
	}
	t.sample -= delta;
	t.sample = std::min (t.sample, line.offset () + line.maximum_time ());
	const float fraction = 1.0f - (float) (cy / h);
	// The command is opened here and not in start_grab, so a plain click leaves no undo step. The
	// line is told the height at the grab, not the height already moved to.
	if (first_move) {
		const float initial = 1.0f - (float) (_fixed_grab_y / h);
		_editor->begin_reversible_command (_ ("automation event move"));
		line.start_drag_single (_point, _fixed_grab_x, initial);
	}
	std::pair<float, float> r = line.drag_motion (_editor->sample_to_pixel_unrounded (t.sample), fraction, false,
						      _pushing, _final_index);
	show_verbose_cursor_text (line.get_verbose_cursor_relative_string (r.first, r.second));
}

void
ControlPointDrag::finished (GdkEvent* event, bool movement_occurred)
{
	if (!_point) {
		return;
	}
	if (!movement_occurred) {
		/* the click's selection was made by the button handlers */
		if (Guikit::Keyboard::modifier_state_equals (state_of (event), Guikit::Keyboard::TertiaryModifier)) {
			reset_point_selection (*_editor);
		}
		return;
	}
	// The index that drag_motion last wrote goes back to the line here, together with the pushing
	// flag fixed at the grab.
	_point->line ().end_drag (_pushing, _final_index);
	_editor->commit_reversible_command ();
}

void
ControlPointDrag::aborted (bool)
{
	if (_point) {
		_point->line ().reset ();
	}
}

LineDrag::LineDrag (Editor* e, Item* i)
	: EditorDrag (e, i)
	, _line (reinterpret_cast<AutomationLine*> (i->get_data ("line")))
	, _fixed_grab_x (0)
	, _fixed_grab_y (0)
	, _cumulative_y_drag (0)
	, _before (0)
	, _after (0)
	, _grabbed (false)
{
}

void
LineDrag::start_grab (GdkEvent* event, Gdk::Cursor*)
{
	// Both early returns come before the base grab, leaving _grabbed false, so motion and finished
	// then do nothing. This is the case when the press has no control point on one side of it.
	if (!_line) {
		return;
	}
	_item = &_line->canvas_group ();
	/* the event carries canvas coordinates */
	const Duple c = _item->canvas_to_item (Duple (event->button.x, event->button.y));
	// Pixels times samples per pixel: x 50 at a zoom of 512 is sample 25600.
	const SORREL::samplepos_t x = (SORREL::samplepos_t) std::floor (c.x * _editor->get_current_zoom ());
	if (!_line->control_points_adjacent ((double) x, _before, _after)) {
		return;
	}
	Drag::start_grab (event, _editor->cursors ()->fader ());
	_grabbed = true;
	ControlPoint* b = _line->nth (_before);
	ControlPoint* a = _line->nth (_after);
	// t is the weight of the point before the press. With the points at x 100, y 40 and x 200, y
	// 80, a press at x 125 gives t 0.75 and a grab y of 0.25 * 80 + 0.75 * 40 = 50, which is on
	// the line even if the press was slightly off it.
	const double t = (a->get_x () - c.x) / (a->get_x () - b->get_x ());
	_fixed_grab_x = c.x;
	_fixed_grab_y = (1.0 - t) * a->get_y () + t * b->get_y ();
	show_verbose_cursor_text (_line->get_verbose_cursor_string (1.0 - _fixed_grab_y / _line->height ()));
}

void
LineDrag::motion (GdkEvent* event, bool first_move)
{
	if (!_grabbed) {
		return;
	}
	double dy = current_pointer_y () - _last_pointer_y;
	if (Guikit::Keyboard::modifier_state_equals (state_of (event), SorrelKeyboard::fine_adjust_mod)) {
		dy *= 0.1;
	}
	double cy = _fixed_grab_y + _cumulative_y_drag + dy;
	_cumulative_y_drag = cy - _fixed_grab_y;
	cy = std::max (0.0, cy);
	cy = std::min (cy, (double) _line->height ());
	const float fraction = 1.0f - (float) (cy / _line->height ());
	if (first_move) {
		_editor->begin_reversible_command (_ ("automation range move"));
		_line->start_drag_line (_before, _after, 1.0f - (float) (_fixed_grab_y / _line->height ()));
	}
	// Nothing is pushed in a segment drag, so the index drag_motion writes is dropped and end_drag
	// is given 0.
	uint32_t scratch = 0;
	std::pair<float, float> r = _line->drag_motion (0.0, fraction, true, false, scratch);
	show_verbose_cursor_text (_line->get_verbose_cursor_relative_string (r.first, r.second));
}

void
LineDrag::finished (GdkEvent* event, bool movement_occurred)
{
	if (!_grabbed) {
		return;
	}
	if (movement_occurred) {
		// One more motion takes in the release position; first_move is false, so no second command
		// is opened.
		motion (event, false);
		_line->end_drag (false, 0);
		_editor->commit_reversible_command ();
		return;
	}
	/* a click on the line adds a point there */
	TimeAxisView* tv = _editor->pointer ().clicked_axisview ();
	if (AutomationTimeAxisView* atv = dynamic_cast<AutomationTimeAxisView*> (tv)) {
		// The grab y lies on the line, so the new point goes there and not at the pointer's own
		// height; add_automation_event is given it in canvas coordinates.
		const Duple c = _line->canvas_group ().item_to_canvas (Duple (0, _fixed_grab_y));
		atv->add_automation_event (event, _grab_sample, c.y, false);
	} else if (dynamic_cast<AudioTimeAxisView*> (tv)) {
		AudioRegionView* arv = dynamic_cast<AudioRegionView*> (_editor->pointer ().clicked_regionview ());
		if (arv && arv->get_gain_line ()) {
			arv->add_gain_point_event (&arv->get_gain_line ()->line_item (), event, false);
		}
	}
}

void
LineDrag::aborted (bool)
{
	if (_line) {
		_line->reset ();
	}
}

AutomationRangeDrag::AutomationRangeDrag (Editor* e, AutomationTimeAxisView* atv,
					  std::list<SORREL::AudioRange> const& r)
	: EditorDrag (e, atv->base_item ())
	, _ranges (r)
	, _y_origin (atv->y_position ())
	, _y_height (atv->effective_height ())
	, _nothing_to_drag (false)
	, _integral (false)
{
	// The raw pointer is the one used throughout; the shared pointer beside it keeps the line
	// alive as long as the drag's entry.
	std::list<std::pair<AutomationLine*, boost::shared_ptr<AutomationLine>>> lines;
	for (boost::shared_ptr<AutomationLine> const& l : atv->lines ()) {
		lines.push_back (std::make_pair (l.get (), l));
	}
	setup (lines);
}

// An empty list of views gives the base a null item; for_press makes sure there is at least one
// view before it calls this.
AutomationRangeDrag::AutomationRangeDrag (Editor* e, std::list<RegionView*> const& views,
					  std::list<SORREL::AudioRange> const& r, double y_origin, double y_height)
	: EditorDrag (e, views.empty () ? 0 : views.front ()->get_canvas_group ())
	, _ranges (r)
	, _y_origin (y_origin)
	, _y_height (y_height)
	, _nothing_to_drag (false)
	, _integral (false)
{
	std::list<std::pair<AutomationLine*, boost::shared_ptr<AutomationLine>>> lines;
	for (RegionView* rv : views) {
		AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv);
		AutomationRegionView* aurv = arv ? 0 : dynamic_cast<AutomationRegionView*> (rv);
		if (arv && arv->get_gain_line ()) {
			// A gain line comes with an empty shared pointer: the entry does not hold it, so it
			// must outlive the drag by other means.
			lines.push_back (std::make_pair ((AutomationLine*) arv->get_gain_line (),
							 boost::shared_ptr<AutomationLine> ()));
		} else if (aurv && aurv->get_line ()) {
			/* controller values are whole numbers */
			lines.push_back (std::make_pair (aurv->get_line ().get (), aurv->get_line ()));
			// The flag belongs to the whole drag: one such line makes value() round for the other
			// lines too.
			_integral = true;
		} else if (!arv && !aurv) {
			Kiln::error << _ ("Automation range drag created for invalid region type") << endmsg;
		}
	}
	setup (lines);
}

// Picks the lines by what is under the press, in this order: an automation lane, a clicked
// automation region, the clicked audio region alone with the tertiary modifier held, then the
// audio regions that the ranges touch on the selected tracks. Null means there is nothing to drag;
// otherwise the caller gets a new drag.
AutomationRangeDrag*
AutomationRangeDrag::for_press (Editor* e, GdkEvent* ev)
{
	Selection& sel = e->get_selection ();
	if (sel.time.empty ()) {
		return 0;
	}
	std::pair<TimeAxisView*, double> const at = e->trackview_by_y_position (ev->button.y, false);
	if (!at.first) {
		return 0;
	}
	std::list<SORREL::AudioRange> const ranges (sel.time.begin (), sel.time.end ());
	if (AutomationTimeAxisView* atv = dynamic_cast<AutomationTimeAxisView*> (at.first)) {
		return new AutomationRangeDrag (e, atv, ranges);
	}
	TimeAxisView* lane = at.first;
	if (AutomationRegionView* rv = dynamic_cast<AutomationRegionView*> (e->pointer ().clicked_regionview ())) {
		return new AutomationRangeDrag (e, std::list<RegionView*> (1, rv), ranges,
						rv->get_time_axis_view ().y_position (),
						rv->get_time_axis_view ().current_height ());
	}
	if (Guikit::Keyboard::modifier_state_contains (state_of (ev), Guikit::Keyboard::TertiaryModifier)) {
		RegionView* rv = e->pointer ().clicked_regionview ();
		// The cast of a null view is null as well, so a press on no region also ends here.
		if (!dynamic_cast<AudioRegionView*> (rv)) {
			return 0;
		}
		return new AutomationRangeDrag (e, std::list<RegionView*> (1, rv), ranges,
						rv->get_time_axis_view ().y_position (),
						rv->get_time_axis_view ().current_height ());
	}
	std::list<RegionView*> views;
	for (TimeAxisView* tv : TrackViewList (sel.tracks).filter_to_unique_playlists ()) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!rtv || !rtv->view () || !rtv->is_audio_track () || !rtv->playlist ()) {
			continue;
		}
		for (SORREL::AudioRange const& r : ranges) {
			for (boost::shared_ptr<SORREL::Region> const& region :
			     rtv->playlist ()->regions_touched (r.start, r.end)) {
				if (RegionView* rv = rtv->view ()->find_view (region)) {
					views.push_back (rv);
				}
			}
		}
	}
	if (views.empty ()) {
		return 0;
	}
	// The lane under the pointer sets the vertical scale for all the lines, including those of
	// other tracks.
	double y = lane->y_position ();
	double h = lane->current_height ();
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (lane);
	StreamView* sv = rtv ? rtv->view () : 0;
	if (sv && sv->layer_display () == ::Stacked && sv->layer_count () > 1) {
		/* the layer row under the pointer */
		h /= sv->layer_count ();
		// Three layers in a lane 120 high make rows of 40; a pointer 95 down the lane is in row
		// floor(95 / 40) = 2, so the origin moves down by 80.
		const double in_lane = ev->button.y - e->trackview_group_canvas_y () - y;
		y += std::floor (in_lane / h) * h;
	}
	return new AutomationRangeDrag (e, views, ranges, y, h);
}

// A state handed over in motion was set to null there, so the delete skips it; list_before stays
// with the drag to the end.
AutomationRangeDrag::~AutomationRangeDrag ()
{
	for (Entry& l : _lines) {
		delete l.state;
		delete l.list_before;
	}
}

void
AutomationRangeDrag::setup (std::list<std::pair<AutomationLine*, boost::shared_ptr<AutomationLine>>> const& lines)
{
	for (auto const& l : lines) {
		// Lines other than region gain lines count as covering the whole timeline; a gain line
		// covers just the span of its points.
		std::pair<SORREL::samplepos_t, SORREL::samplepos_t> r (
			0, std::numeric_limits<SORREL::samplepos_t>::max ());
		if (dynamic_cast<AudioRegionGainLine*> (l.first)) {
			r = l.first->get_point_x_range ();
		}
		bool overlaps = false;
		for (SORREL::AudioRange const& a : _ranges) {
			// Ends are inclusive: a line over 1000 to 5000 overlaps a range of 5000 to 6000. A
			// range that ends before it starts matches nothing.
			if (a.start <= a.end && r.first <= r.second && r.first <= a.end && r.second >= a.start) {
				overlaps = true;
				break;
			}
		}
		if (overlaps) {
			_lines.push_back (Entry { l.first, l.second, std::list<ControlPoint*> (), r, 0, 0 });
		}
	}
}

// Not clamped: with the origin at 200 and a height of 80, y 220 gives 0.75 and y 180, above the
// lane, gives 1.25.
double
AutomationRangeDrag::y_fraction (double y) const
{
	return 1.0 - (y - _y_origin) / _y_height;
}

// Takes the list's lock itself, and a std::shared_mutex is not recursive, so the caller must not
// hold it already.
double
AutomationRangeDrag::value (boost::shared_ptr<SORREL::AutomationList> list, double when) const
{
	/* the engine's threads read and write the same list */
	std::shared_lock<std::shared_mutex> lm (list->lock ());
	const double v = list->unlocked_eval (when);
	return _integral ? rint (v) : v;
}

void
AutomationRangeDrag::start_grab (GdkEvent* event, Gdk::Cursor* cursor)
{
	Drag::start_grab (event, cursor);
	for (Entry& l : _lines) {
		delete l.state;
		// Taken before motion adds the guard points, so the state the line gets as its "before"
		// has none of them.
		l.state = &l.line->get_state ();
	}
}

// Positions arrive on the timeline and are stored relative to the line's origin: 48000 with an
// origin of 40000 is converted from 8000.
void
AutomationRangeDrag::add_guard_points (Entry& l, SORREL::samplepos_t a, SORREL::samplepos_t b)
{
	boost::shared_ptr<SORREL::AutomationList> list = l.line->the_list ();
	AutomationLine::Converter const& tc = l.line->time_converter ();
	const double p = tc.from (a - l.line->origin ());
	const double q = tc.from (b - l.line->origin ());
	XMLNode& before = list->get_state ();
	/* each takes the curve's value at its time: the shape stays until the
	 * points between them move */
	const double vp = value (list, p);
	// Both values are read before either point is added, so the first addition cannot influence
	// the second value.
	const double vq = value (list, q);
	bool added = list->editor_add (p, vp, false);
	// The call stands left of the ||; the other way round, a successful first addition would skip
	// the second.
	added = list->editor_add (q, vq, false) || added;
	if (added) {
		_editor->session ()->undo ().add_command (
			new MementoCommand<SORREL::AutomationList> (*list.get (), &before, &list->get_state ()));
	} else {
		delete &before;
	}
}

void
AutomationRangeDrag::motion (GdkEvent*, bool first_move)
{
	if (_nothing_to_drag && !first_move) {
		return;
	}
	if (first_move) {
		_editor->begin_reversible_command (_ ("automation range move"));
		// The copies must come before any guard point is added, as restore_lists puts these back.
		for (Entry& l : _lines) {
			l.list_before = &l.line->the_list ()->get_state ();
		}
		for (SORREL::AudioRange const& r : _ranges) {
			// The midpoint keeps the two pairs of guards from crossing in a short range. For 1000
			// to 9000 they fall at 1000, 1064, 8936 and 9000; for 1000 to 1100 both inner ones
			// fall at 1050.
			const SORREL::samplepos_t half = (r.start + r.end) / 2;
			for (Entry& l : _lines) {
				if (l.range.first <= r.start && r.start <= l.range.second) {
					add_guard_points (l, r.start, std::min (r.start + 64, half));
				}
			}
			for (Entry& l : _lines) {
				if (l.range.first <= r.end && r.end <= l.range.second) {
					add_guard_points (l, std::max (r.end - 64, half), r.end);
				}
			}
		}
		_nothing_to_drag = true;
		for (Entry& l : _lines) {
			/* the line's points now include the guard points, so the
			 * moved span ramps back to the old values at each edge */
			l.line->reset ();
			AutomationLine::Converter const& tc = l.line->time_converter ();
			for (uint32_t i = 0; i < l.line->npoints (); ++i) {
				ControlPoint* cp = l.line->nth (i);
				const SORREL::samplepos_t w = tc.to ((*cp->model ())->when) + l.line->origin ();
				for (SORREL::AudioRange const& r : _ranges) {
					// Strict at both ends: the outer guards at r.start and r.end stay where they
					// are and the inner ones move. The break keeps a point that lies in two ranges
					// from being listed twice.
					if (r.start < w && w < r.end) {
						l.points.push_back (cp);
						_nothing_to_drag = false;
						break;
					}
				}
			}
		}
		if (_nothing_to_drag) {
			return;
		}
		for (Entry& l : _lines) {
			l.line->start_drag_multiple (l.points, (float) y_fraction (current_pointer_y ()), l.state);
			/* the line's undo step owns it now */
			l.state = 0;
		}
	}
	for (Entry& l : _lines) {
		const float f = (float) y_fraction (current_pointer_y ());
		uint32_t scratch = 0;
		std::pair<float, float> r = l.line->drag_motion (0, f, true, false, scratch);
		show_verbose_cursor_text (l.line->get_verbose_cursor_relative_string (r.first, r.second));
	}
}

void
AutomationRangeDrag::finished (GdkEvent* event, bool movement_occurred)
{
	if (!movement_occurred) {
		return;
	}
	// Motion opened the command before it knew there were no points to move, so it still has to be
	// closed here.
	if (_nothing_to_drag) {
		/* the guard points alone are no edit worth an undo step */
		_editor->abort_reversible_command ();
		restore_lists ();
		return;
	}
	motion (event, false);
	for (Entry& l : _lines) {
		l.line->end_drag (false, 0);
	}
	_editor->commit_reversible_command ();
}

void
AutomationRangeDrag::restore_lists ()
{
	for (Entry& l : _lines) {
		// Null until the first motion, in which case the list was not touched and just the line is
		// reset.
		if (l.list_before) {
			l.line->the_list ()->set_state (*l.list_before, Kiln::Stateful::current_state_version);
		}
		l.line->reset ();
	}
}

void
AutomationRangeDrag::aborted (bool)
{
	/* the guard points go too: an abort leaves the lists as they were */
	restore_lists ();
}

FeatureLineDrag::FeatureLineDrag (Editor* e, Item* i)
	: EditorDrag (e, i)
	, _line (0)
	, _region_view (0)
	, _region_view_grab_x (0)
	, _cumulative_x_drag (0)
	, _before (0)
	, _max_x (0)
{
}

void
FeatureLineDrag::start_grab (GdkEvent* event, Gdk::Cursor*)
{
	Drag::start_grab (event, 0);
	_line = dynamic_cast<SorrelCanvas::Line*> (_item);
	_region_view = static_cast<AudioRegionView*> (_item->get_data ("regionview"));
	// Motion and finished test _line alone, so it is cleared when the region view is the part that
	// is absent.
	if (!_line || !_region_view) {
		_line = 0;
		return;
	}
	/* the event carries canvas coordinates */
	_region_view_grab_x = _line->parent ()->canvas_to_item (Duple (event->button.x, event->button.y)).x;
	if (float const* p = static_cast<float const*> (_item->get_data ("position"))) {
		_before = *p;
	}
	_max_x = (uint32_t) _editor->sample_to_pixel (_region_view->region ()->length ());
}

void
FeatureLineDrag::motion (GdkEvent*, bool)
{
	if (!_line) {
		return;
	}
	const double dx = current_pointer_x () - _last_pointer_x;
	double cx = _region_view_grab_x + _cumulative_x_drag + dx;
	// The total is kept unclamped: grabbed at 280 in a region 300 wide and moved 50 right, the
	// line stops at 300 and stays until the pointer has come back 30.
	_cumulative_x_drag += dx;
	/* inside the region */
	if (cx > _max_x) {
		cx = _max_x;
	} else {
		cx = std::max (cx, 0.0);
	}
	_line->set (Duple (cx, 2.0), Duple (cx, _line->bounding_box ().height ()));
	/* the region view finds the line by this, as it does its own */
	delete static_cast<float*> (_item->get_data ("position"));
	// The item stores a bare pointer to a float on the heap, which is why the previous one is
	// deleted, as a float, before it is replaced.
	_item->set_data ("position", new float ((float) cx));
	_before = (float) cx;
}

void
FeatureLineDrag::finished (GdkEvent*, bool)
{
	if (_line) {
		_region_view->update_transient (_before, _before);
	}
}
