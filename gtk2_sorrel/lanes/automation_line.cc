/*
 * Draws an automation list as a polyline with a box per drawn event, and turns drags of the boxes
 * into list edits. Outward, a list signal leads through list_changed and queue_reset to reset,
 * which rebuilds points and line under the list's lock. Inward, a start_drag call gathers the
 * points, drag_motion moves just the drawing, and end_drag writes the result to the list.
 * _update_pending links the two: while it is up, list_changed queues no rebuild. A drag must keep
 * that order, since its point sets and undo states depend on it.
 */
#include "lanes/automation_line.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>

#include <glibmm/main.h>

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/event_loop.h"
#include "kiln/xml++.h"
#include "sorrel/decibels.h"
#include "sorrel/session.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/tempo.h"
#include "sorrel/value_as_string.h"
#include "tableau/canvas.h"
#include "tableau/rectangle.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "lanes/canvas_event_handler.h"
#include "lanes/point_selection.h"
#include "lanes/public_editor.h"
#include "lanes/selection.h"
#include "lanes/time_axis_view.h"

using namespace SorrelCanvas;
using SORREL::samplepos_t;

/* ---- ControlPoint ---- */

Kiln::Signal1<void, ControlPoint*> ControlPoint::CatchDeletion;

// The model iterator is the list's end until reset () gives the point an event, so the model of a
// new point must not be read. The item starts hidden; the line decides when it shows.
ControlPoint::ControlPoint (AutomationLine& line)
	: _line (line)
	, _model (line.the_list ()->end ())
	, _view_index (0)
	, _can_slide (true)
	, _x (0)
	, _y (0)
	, _size (4.0)
	, _shape (Full)
{
	_item = new Rectangle (&_line.canvas_group (), Rect ());
	_item->set_fill (true);
	_item->set_fill_color (UIConfiguration::instance ().color ("control point fill"));
	_item->set_outline_color (UIConfiguration::instance ().color ("control point outline"));
	_item->set_data ("control_point", this);
	_item->Event.connect (sigc::mem_fun (*this, &ControlPoint::event_handler));
	_item->hide ();
}

// A copy for drawing only: it connects no event handler and carries no "control_point" data, so
// its item does not answer as a point of the line.
ControlPoint::ControlPoint (ControlPoint const& o, bool)
	: Selectable ()
	, _line (o._line)
	, _model (o._model)
	, _view_index (o._view_index)
	, _can_slide (o._can_slide)
	, _x (o._x)
	, _y (o._y)
	, _size (o._size)
	, _shape (o._shape)
{
	_item = new Rectangle (&_line.canvas_group (), Rect ());
	_item->set_fill (true);
	_item->set_outline_color (UIConfiguration::instance ().color ("control point outline"));
	move_to (_x, _y, _shape);
	_item->hide ();
}

ControlPoint::~ControlPoint ()
{
	// Emitted while the object is still whole, so that whoever keeps pointers to points can drop
	// this one.
	CatchDeletion (this); /* EMIT SIGNAL */
	delete _item;
}

void
ControlPoint::set_selected (bool yn)
{
	Selectable::set_selected (yn);
	set_color ();
}

bool
ControlPoint::event_handler (GdkEvent* ev)
{
	return _line.trackview ().editor.canvas_events ().canvas_control_point_event (ev, _item, this);
}

void
ControlPoint::move_to (double x, double y, ShapeType shape)
{
	/* half sides round to the nearest integer, ties to even */
	const double half = std::nearbyint (_size * 0.5);
	double x0, x1;
	// Start and End draw half a box, so that a terminal point does not reach past the end: at x 0
	// with size 8, Start covers 0 to 4 where Full would cover -4 to 4. _x and _y keep the point's
	// true place whatever the shape.
	switch (shape) {
	case Full:
		x0 = x - half;
		x1 = x + half;
		break;
	case Start:
		x0 = x;
		x1 = x + half;
		break;
	case End:
		x0 = x - half;
		x1 = x;
		break;
	default:
		x0 = x1 = 0;
		break;
	}
	_item->set (Rect (x0, y - half, x1, y + half));
	_x = x;
	_y = y;
	_shape = shape;
}

void
ControlPoint::reset (double x, double y, SORREL::AutomationList::iterator model, uint32_t view_index, ShapeType shape)
{
	_model = model;
	_view_index = view_index;
	move_to (x, y, shape);
}

void
ControlPoint::set_size (double sz)
{
	_size = sz;
	move_to (_x, _y, _shape);
}

void
ControlPoint::set_color ()
{
	UIConfiguration const& ui = UIConfiguration::instance ();
	if (selected ()) {
		_item->set_outline_color (ui.color ("control point selected outline"));
		_item->set_fill_color (ui.color ("control point selected fill"));
	} else {
		_item->set_outline_color (ui.color ("control point outline"));
		_item->set_fill_color (ui.color ("control point fill"));
	}
}

void
ControlPoint::show ()
{
	_item->show ();
}

void
ControlPoint::hide ()
{
	_item->hide ();
}

bool
ControlPoint::visible () const
{
	return _item->visible ();
}

bool
ControlPointSorter::operator() (ControlPoint const* a, ControlPoint const* b) const
{
	// Two x values count as equal when their floats are the same or direct neighbours, and then
	// the view index decides. Points stacked on one x, say with view indices 3 and 4, thus keep
	// their order along the line, which drag_motion relies on when it splits the points into runs.
	const float ax = (float) a->get_x (), bx = (float) b->get_x ();
	bool same = ax == bx;
	if (!same && std::signbit (ax) == std::signbit (bx)) {
		same = std::fabs (ax - bx) <= std::fabs (std::nextafter (ax, bx) - ax);
	}
	if (same) {
		return a->view_index () < b->view_index ();
	}
	return a->get_x () < b->get_x ();
}

/* ---- AutomationLine ---- */

AutomationLine::AutomationLine (std::string const& name, TimeAxisView& tv, Item& parent,
				boost::shared_ptr<SORREL::AutomationList> al, SORREL::ParameterDescriptor const& desc,
				Converter* converter)
	: _name (name)
	, _trackview (tv)
	, _height (0)
	, _line_color (0)
	, _alist (al)
	, _time_converter (converter ? converter : new Tessera::IdentityConverter<double, samplepos_t>)
	, _owns_time_converter (!converter)
	, _visibility (Line)
	, _terminal_points_can_slide (true)
	, _update_pending (false)
	, _have_reset_timeout (false)
	, _did_push (false)
	, _parent_group (&parent)
	, _contiguous_sets_built (false)
	, _drag_x (0)
	, _drag_distance (0)
	, _last_drag_fraction (0)
	, _offset (0)
	, _maximum_time (std::numeric_limits<samplepos_t>::max ())
	, _fill (false)
	, _desc (desc)
{
	Container* pc = dynamic_cast<Container*> (&parent);
	_group = new Container (pc);
	_group->set_position (Duple (0, 1.5));
	_group->set_name ("region gain envelope group");
	_line = new PolyLine (_group);
	_line->set_name ("region gain envelope line");
	_line->set_data ("line", this);
	_line->set_outline_width (2.0);
	_line->set_covers_threshold (4.0);
	_line->Event.connect (sigc::mem_fun (*this, &AutomationLine::event_handler));
	/* a line drag holds the pointer on the group: what the group hears
	 * while it does is the line's */
	_group->Event.connect ([this] (GdkEvent* ev) {
		SorrelCanvas::Canvas const* c = _group->canvas ();
		return c && c->grabbed_item () == _group && event_handler (ev);
	});
	_line->hide ();
	/* saved undo steps of the list find it through the line */
	if (SORREL::Session* s = tv.session ()) {
		s->undo ().register_with_memento_command_factory (_alist->id (), this);
	}
	// Nothing is drawn yet: the height is 0 and there are no points until a first reset, such as
	// the one set_height makes.
	connect_to_list ();
}

AutomationLine::~AutomationLine ()
{
	// Both timers call lambdas that hold a plain this, so they are cut before anything is taken
	// down.
	_reset_timeout.disconnect ();
	_idle_reset.disconnect ();
	// Each point deletes its own canvas item, which was made inside _group, so the points go
	// before the group.
	for (ControlPoint* cp : _control_points) {
		delete cp;
	}
	_control_points.clear ();
	delete _group;
	// A converter handed in stays the caller's; the identity one made by the constructor is
	// deleted here.
	if (_owns_time_converter) {
		delete _time_converter;
	}
}

XMLNode&
AutomationLine::get_state ()
{
	return _alist->get_state ();
}

int
AutomationLine::set_state (XMLNode const& node, int version)
{
	return _alist->set_state (node, version);
}

/* value mapping */

void
AutomationLine::model_to_view_coord_y (double& y) const
{
	// The plain linear scale applies when the list is set to Linear against its default; otherwise
	// the descriptor's own mapping is used. On the linear scale with a range of 0 to 2, the value
	// 1.5 gives the fraction 0.75. view_to_model_coord_y makes the same choice and must stay the
	// inverse, or values would shift on every drag.
	if (_alist->interpolation () !=
		    _alist->default_interpolation (_desc.toggled, _desc.logarithmic, get_uses_gain_mapping ()) &&
	    _alist->interpolation () == Tessera::ControlList::Linear) {
		y = (y - _desc.lower) / (_desc.upper - _desc.lower);
	} else {
		y = _desc.to_interface ((float) y);
	}
}

void
AutomationLine::view_to_model_coord_y (double& y) const
{
	if (_alist->interpolation () !=
		    _alist->default_interpolation (_desc.toggled, _desc.logarithmic, get_uses_gain_mapping ()) &&
	    _alist->interpolation () == Tessera::ControlList::Linear) {
		y = y * (_desc.upper - _desc.lower) + _desc.lower;
	} else {
		y = _desc.from_interface ((float) y);
	}
}

void
AutomationLine::model_to_view_coord (double& x, double& y) const
{
	model_to_view_coord_y (y);
	// The result is in samples counted from the offset, not in pixels.
	x = (double) (_time_converter->to (x) - _offset);
}

void
AutomationLine::view_to_model_coord (double& x, double& y) const
{
	x = std::trunc (_time_converter->from ((samplepos_t) x));
	view_to_model_coord_y (y);
}

samplepos_t
AutomationLine::session_position (SORREL::AutomationList::const_iterator p) const
{
	return _time_converter->to ((*p)->when) + origin () + _offset;
}

double
AutomationLine::compute_delta (double from, double to) const
{
	return _desc.compute_delta ((float) from, (float) to);
}

void
AutomationLine::apply_delta (double& value, double delta) const
{
	// Deltas of a non-linear parameter are factors, and no factor lifts a value off 0. The value
	// one pixel above the bottom serves as the start instead: fraction 0.01 on a height of 100.
	if (value == 0 && !_desc.is_linear () && delta >= 1) {
		value = value_at_fraction (_height ? 1.0 / _height : 0.0);
		return;
	}
	value = _desc.apply_delta ((float) value, (float) delta);
}

double
AutomationLine::value_at_fraction (double fraction) const
{
	// The argument is a copy, which is mapped in place from fraction to value.
	view_to_model_coord_y (fraction);
	return fraction;
}

bool
AutomationLine::is_stepped () const
{
	return _desc.toggled || _alist->interpolation () == Tessera::ControlList::Discrete;
}

bool
AutomationLine::get_uses_gain_mapping () const
{
	// One bit per parameter type number; a type uses the gain mapping when its bit is 1. The bound
	// is tested first because shifting a 32-bit value by 32 or more is undefined. The mask rests
	// on the numbers of the type enum, so renumbering that enum changes the answer.
	const uint32_t t = (uint32_t) _desc.type;
	return t <= 27 && ((0x9200002u >> t) & 1u);
}

/* value texts */

std::string
AutomationLine::fraction_to_string (double fraction) const
{
	view_to_model_coord_y (fraction);
	return SORREL::value_as_string (_desc, fraction);
}

std::string
AutomationLine::get_verbose_cursor_string (double fraction) const
{
	return fraction_to_string (fraction);
}

std::string
AutomationLine::delta_to_string (double delta) const
{
	// Gain and linear parameters show a difference; other logarithmic ones show a factor.
	if (get_uses_gain_mapping () || !_desc.logarithmic) {
		return "\u0394 " + SORREL::value_as_string (_desc, delta);
	}
	return "x " + SORREL::value_as_string (_desc, delta);
}

std::string
AutomationLine::get_verbose_cursor_relative_string (double fraction, double delta) const
{
	return fraction_to_string (fraction) + " (" + delta_to_string (delta) + ")";
}

double
AutomationLine::string_to_fraction (std::string const& s) const
{
	double v = 0;
	/* a text without a number means 0 */
	if (sscanf (s.c_str (), "%lf", &v) != 1) {
		v = 0;
	}
	if (get_uses_gain_mapping ()) {
		// sscanf reads this text as minus infinity, so it is caught by name and set to 0 rather
		// than sent through the decibel conversion. A typed -6 becomes a coefficient of about
		// 0.501 before it is mapped to a fraction.
		if (s == "-inf") {
			v = 0;
		} else {
			v = SORREL::dB_to_coefficient ((float) v);
		}
	}
	model_to_view_coord_y (v);
	return v;
}

/* display */

void
AutomationLine::reset ()
{
	// Both waiting rebuilds are cancelled and their flags lowered first, since this one does their
	// work; a later change can then queue again. The lock is held for the whole of reset_callback,
	// so nothing called from there may take it.
	_update_pending = false;
	_have_reset_timeout = false;
	_reset_timeout.disconnect ();
	_idle_reset.disconnect ();
	std::unique_lock<std::shared_mutex> lm (_alist->lock ());
	reset_callback (*_alist);
}

void
AutomationLine::reset_callback (SORREL::AutomationList const& events)
{
	/* the list's lock is held: its own size () would wait for it */
	if (events.events ().empty ()) {
		for (ControlPoint* cp : _control_points) {
			delete cp;
		}
		_control_points.clear ();
		_line->hide ();
		return;
	}
	for (ControlPoint* cp : _control_points) {
		cp->hide ();
	}
	_line->hide ();

	PublicEditor& ed = _trackview.editor;
	const uint32_t n = (uint32_t) events.events ().size ();
	uint32_t vp = 0;
	uint32_t i = 0;
	// i counts every event and vp the drawn ones; they part as soon as one is skipped. With an
	// identity converter, an offset of 1000 and events at 800, 1500 and 2000, the first is left
	// out and the second has event index 1 but view index 0.
	for (auto ai = _alist->begin (); ai != _alist->end (); ++ai, ++i) {
		double fraction = (*ai)->value;
		model_to_view_coord_y (fraction);
		const double t = (double) _time_converter->to ((*ai)->when) - (double) _offset;
		if (std::isnan (fraction) || std::isnan (t)) {
			Kiln::warning << string_compose (_ ("Ignoring illegal points on AutomationLine \"%1\""), _name)
				      << endmsg;
			continue;
		}
		// The first bound is 2 to the 63rd, where the cast to a 64-bit samplepos_t below would
		// overflow. The others leave out events before the offset and events at or after the
		// maximum time.
		if (t >= 9223372036854775808.0 || t < 0 || t >= (double) _maximum_time) {
			continue;
		}
		const double x = ed.sample_to_pixel_unrounded ((samplepos_t) t);
		// y grows downwards: on a height of 100 the fraction 0.75 lies at 25.
		const double y = (1.0 - fraction) * _height;
		add_visible_control_point (vp, i, x, y, ai, n);
		++vp;
	}

	// Points are reused by position, and those left over from a longer list are deleted from the
	// back, so a remaining point's view index still equals its place in the vector.
	while (_control_points.size () > vp) {
		delete _control_points.back ();
		_control_points.pop_back ();
	}
	// When the list's last events were skipped, the last drawn point stands for an earlier one and
	// has not been pinned yet.
	if (!_terminal_points_can_slide && !_control_points.empty ()) {
		_control_points.back ()->set_can_slide (false);
	}
	// A line needs two points; with fewer it stays hidden.
	if (vp > 1) {
		_line_points.resize (vp);
		for (uint32_t k = 0; k < vp; ++k) {
			_line_points[k] = Duple (_control_points[k]->get_x (), _control_points[k]->get_y ());
		}
		_line->set_steps (_line_points, is_stepped ());
		update_visibility ();
	}
	// Runs last, so that points made in this pass get their selection flags and colours too.
	set_selected_points (ed.get_selection ().points);
}

void
AutomationLine::add_visible_control_point (uint32_t view_index, uint32_t event_index, double x, double y,
					   SORREL::AutomationList::iterator model, uint32_t n)
{
	// reset_callback counts the indices up from 0, so one new point is enough to reach view_index.
	if (view_index >= _control_points.size ()) {
		ControlPoint* cp = new ControlPoint (*this);
		cp->set_size (control_point_box_size ());
		_control_points.push_back (cp);
	}
	ControlPoint* cp = _control_points[view_index];
	ControlPoint::ShapeType shape = ControlPoint::Full;
	if (_terminal_points_can_slide) {
		cp->set_can_slide (true);
	} else if (event_index == 0) {
		// With three events and pinned ends, event 0 at x 0 gets a Start box, event 1 a Full one
		// and event 2 an End one. A first event further right has room on both sides and stays
		// Full.
		cp->set_can_slide (false);
		shape = x == 0 ? ControlPoint::Start : ControlPoint::Full;
	} else if (event_index == n - 1) {
		cp->set_can_slide (false);
		shape = ControlPoint::End;
	} else {
		cp->set_can_slide (true);
	}
	cp->reset (x, y, model, view_index, shape);
	if (_visibility & ControlPoints) {
		cp->show ();
	} else {
		cp->hide ();
	}
}

void
AutomationLine::update_visibility ()
{
	// SelectedControlPoints counts only while Line is set: without the line, either all points
	// show or none does.
	if (_visibility & Line) {
		if (_control_points.size () > 1) {
			_line->show ();
		} else {
			_line->hide ();
		}
		for (ControlPoint* cp : _control_points) {
			if (_visibility & ControlPoints) {
				cp->show ();
			} else if (_visibility & SelectedControlPoints) {
				cp->selected () ? cp->show () : cp->hide ();
			} else {
				cp->hide ();
			}
		}
	} else {
		_line->hide ();
		for (ControlPoint* cp : _control_points) {
			(_visibility & ControlPoints) ? cp->show () : cp->hide ();
		}
	}
}

// list_changed leaves _update_pending up until reset lowers it. While the timeout waits, further
// Dirty signals therefore return at once, and their changes are picked up together when it fires.
void
AutomationLine::queue_reset ()
{
	SORREL::Session* s = _trackview.session ();
	const SORREL::AutoState st = _alist->automation_state ();
	if (s && s->transport ().transport_rolling () &&
	    (st == SORREL::Write || ((st == SORREL::Touch || st == SORREL::Latch) && _alist->touching ()))) {
		/* the engine writes the list: one rebuild per quarter second */
		if (!_have_reset_timeout) {
			_reset_timeout = Glib::signal_timeout ().connect (
				[this] () {
					reset ();
					return false;
				},
				250);
			_have_reset_timeout = true;
		}
		return;
	}
	reset ();
}

void
AutomationLine::set_height (uint32_t h)
{
	if (h == _height) {
		return;
	}
	_height = h;
	const double bsz = control_point_box_size ();
	for (ControlPoint* cp : _control_points) {
		cp->set_size (bsz);
	}
	_line->set_fill_y1 (_fill ? (double) h : 0.0);
	// Every y was computed from the old height, so the points are rebuilt and not just resized.
	reset ();
}

double
AutomationLine::control_point_box_size () const
{
	if (_height > TimeAxisView::preset_height (HeightLarger)) {
		return 8.0;
	} else if (_height > TimeAxisView::preset_height (HeightNormal)) {
		return 6.0;
	}
	return 4.0;
}

void
AutomationLine::set_visibility (VisibleAspects v)
{
	if (_visibility != v) {
		_visibility = v;
		update_visibility ();
	}
}

void
AutomationLine::add_visibility (VisibleAspects v)
{
	set_visibility (VisibleAspects (_visibility | v));
}

void
AutomationLine::remove_visibility (VisibleAspects v)
{
	set_visibility (VisibleAspects (_visibility & ~v));
}

void
AutomationLine::hide ()
{
	remove_visibility (Line);
}

void
AutomationLine::track_entered ()
{
	add_visibility (ControlPoints);
}

void
AutomationLine::track_exited ()
{
	remove_visibility (ControlPoints);
}

void
AutomationLine::set_offset (samplepos_t o)
{
	if (o != _offset) {
		_offset = o;
		// The offset decides both where events lie and which are left out, so moving the drawing
		// sideways would not be enough.
		reset ();
	}
}

void
AutomationLine::set_maximum_time (samplepos_t t)
{
	if (t != _maximum_time) {
		_maximum_time = t;
		reset ();
	}
}

void
AutomationLine::set_colors ()
{
	set_line_color (UIConfiguration::instance ().color ("automation line"));
	for (ControlPoint* cp : _control_points) {
		cp->set_color ();
	}
}

void
AutomationLine::set_line_color (uint32_t c)
{
	_line_color = c;
	_line->set_outline_color (c);
	const double a = UIConfiguration::instance ().modifier ("automation line fill").a ();
	// The low byte of the RGBA colour is replaced by the fill's alpha: 0x336699ff with an alpha of
	// 0.5 becomes 0x3366997f, as 127.5 is cut to 127.
	_line->set_fill_color ((c & 0xffffff00u) + (uint32_t) (255.0 * a));
}

/* selection */

void
AutomationLine::set_selected_points (PointSelection const& points)
{
	for (ControlPoint* cp : _control_points) {
		// The base class's setter is enough, since set_colors at the end recolours every point
		// anyway.
		cp->Selectable::set_selected (false);
	}
	for (ControlPoint* cp : points) {
		if (&cp->line () == this) {
			cp->Selectable::set_selected (true);
		}
	}
	// The whole selection is tested, not just this line's share. With points selected on another
	// line alone, the bit is set here too but shows nothing, as no point of this line is selected.
	if (points.empty ()) {
		remove_visibility (SelectedControlPoints);
	} else {
		add_visibility (SelectedControlPoints);
	}
	set_colors ();
}

void
AutomationLine::get_selectables (samplepos_t start, samplepos_t end, double bottom, double top,
				 std::list<Selectable*>& results)
{
	const double h = _trackview.current_height ();
	// bottom and top are fractions counted from the lane's foot, while y counts from its head:
	// bottom 0.25 and top 0.75 on a height of 100 admit y from 25 to 75, both ends included.
	const double top_y = (1.0 - top) * h;
	const double bot_y = (1.0 - bottom) * h;
	for (ControlPoint* cp : _control_points) {
		const samplepos_t when = _time_converter->to ((*cp->model ())->when) + origin ();
		if (when >= start && when <= end && cp->get_y () >= top_y && cp->get_y () <= bot_y) {
			results.push_back (cp);
		}
	}
}

ControlPoint*
AutomationLine::nth (uint32_t n)
{
	// Null when there is no such point; compute_x_bounds tests its indices beforehand and so uses
	// the result directly.
	return n < _control_points.size () ? _control_points[n] : 0;
}

ControlPoint const*
AutomationLine::nth (uint32_t n) const
{
	return n < _control_points.size () ? _control_points[n] : 0;
}

bool
AutomationLine::is_first_point (ControlPoint& cp) const
{
	// Asks the list, not the drawing: the first drawn point is not the first event when earlier
	// ones were skipped.
	return !_alist->empty () && cp.model () == _alist->begin ();
}

bool
AutomationLine::is_last_point (ControlPoint& cp) const
{
	// The test for an empty list comes first, because stepping back from the end of one is
	// undefined.
	return !_alist->empty () && cp.model () == std::prev (_alist->end ());
}

bool
AutomationLine::control_points_adjacent (double xval, uint32_t& before, uint32_t& after)
{
	const double x = _trackview.editor.sample_to_pixel_unrounded ((samplepos_t) xval);
	ControlPoint* bcp = 0;
	ControlPoint* acp = 0;
	// Depends on the points being in x order, as the first one beyond x ends the search. before
	// and after are written only when x has a neighbour on both sides.
	for (ControlPoint* cp : _control_points) {
		if (cp->get_x () <= x) {
			if (!bcp || cp->get_x () > bcp->get_x ()) {
				bcp = cp;
			}
		} else {
			acp = cp;
			break;
		}
	}
	if (bcp && acp) {
		before = bcp->view_index ();
		after = acp->view_index ();
		return true;
	}
	return false;
}

std::pair<samplepos_t, samplepos_t>
AutomationLine::get_point_x_range () const
{
	// An empty list leaves the range turned round, with first at the largest position and second
	// at 0.
	std::pair<samplepos_t, samplepos_t> r (std::numeric_limits<samplepos_t>::max (), 0);
	for (auto i = _alist->begin (); i != _alist->end (); ++i) {
		const samplepos_t w = _time_converter->to ((*i)->when) + origin () + _offset;
		r.first = std::min (r.first, w);
		r.second = std::max (r.second, w);
	}
	return r;
}

void
AutomationLine::reset_line_coords (ControlPoint& cp)
{
	// A lone point may have no entry in _line_points, hence the test. Only the stored coordinates
	// change here; redraw_line puts them on the canvas.
	if (cp.view_index () < _line_points.size ()) {
		_line_points[cp.view_index ()] = Duple (cp.get_x (), cp.get_y ());
	}
}

void
AutomationLine::set_list (boost::shared_ptr<SORREL::AutomationList> l)
{
	_alist = l;
	queue_reset ();
	connect_to_list ();
}

bool
AutomationLine::event_handler (GdkEvent* ev)
{
	return _trackview.editor.canvas_events ().canvas_line_event (ev, _line, this);
}

void
AutomationLine::connect_to_list ()
{
	// The old connections go first, or after set_list the former list would still trigger rebuilds
	// of a line that no longer shows it.
	_list_connections.drop_connections ();
	_alist->Dirty.connect (
		_list_connections, invalidator (*this), [this] () { list_changed (); }, Guikit::UI::instance ());
	_alist->InterpolationChanged.connect (
		_list_connections, invalidator (*this),
		[this] (Tessera::ControlList::InterpolationStyle s) { interpolation_changed (s); },
		Guikit::UI::instance ());
	/* an undo or a load replaced every event: the points follow at once,
	 * so no point (a selected one least of all) stands on an event that
	 * is gone until the next idle turn */
	_alist->StateChanged.connect (
		_list_connections, invalidator (*this), [this] () { reset (); }, Guikit::UI::instance ());
}

void
AutomationLine::list_changed ()
{
	if (_update_pending) {
		return;
	}
	/* any number of changes before the next idle turn: one rebuild */
	_update_pending = true;
	_idle_reset = Glib::signal_idle ().connect ([this] () {
		queue_reset ();
		return false;
	});
}

void
AutomationLine::interpolation_changed (Tessera::ControlList::InterpolationStyle)
{
	if (_line_points.size () > 1) {
		// The interpolation also takes part in the choice of value scale, so the y positions are
		// rebuilt before the steps are drawn.
		reset ();
		_line->set_steps (_line_points, is_stepped ());
	}
}

void
AutomationLine::redraw_line ()
{
	if (_line_points.size () > 1) {
		_line->set_steps (_line_points, is_stepped ());
	}
}

/* ---- drags and edits ---- */

MementoCommandBinder<SORREL::AutomationList>*
AutomationLine::memento_command_binder ()
{
	return new SimpleMementoCommandBinder<SORREL::AutomationList> (*_alist);
}

// The undo step is split in two: a command with just the before state here, and one with just the
// after state in end_drag. Neither method opens or commits a reversible command, so the caller
// must keep one open around the whole drag.
void
AutomationLine::start_drag_single (ControlPoint* cp, double x, float fraction)
{
	_trackview.session ()->undo ().add_command (
		new MementoCommand<SORREL::AutomationList> (memento_command_binder (), &get_state (), 0));
	_drag_points.clear ();
	_drag_points.push_back (cp);
	// Grabbing a selected point takes the other selected ones along; an unselected one moves
	// alone.
	if (cp->selected ()) {
		for (ControlPoint* p : _control_points) {
			if (p != cp && p->selected ()) {
				_drag_points.push_back (p);
			}
		}
	}
	start_drag_common (x, fraction);
}

void
AutomationLine::start_drag_line (uint32_t i1, uint32_t i2, float fraction)
{
	_trackview.session ()->undo ().add_command (
		new MementoCommand<SORREL::AutomationList> (memento_command_binder (), &get_state (), 0));
	_drag_points.clear ();
	// Both ends belong to the drag, and an i2 past the last point is cut off by the size test.
	for (uint32_t i = i1; i <= i2 && i < _control_points.size (); ++i) {
		_drag_points.push_back (_control_points[i]);
	}
	start_drag_common (0, fraction);
}

// Here the before state comes from the caller, whereas the other two starts take it from the list
// themselves.
void
AutomationLine::start_drag_multiple (std::list<ControlPoint*> cps, float fraction, XMLNode* state)
{
	_trackview.session ()->undo ().add_command (
		new MementoCommand<SORREL::AutomationList> (memento_command_binder (), state, 0));
	_drag_points = cps;
	start_drag_common (0, fraction);
}

void
AutomationLine::start_drag_common (double x, float fraction)
{
	_drag_x = x;
	_drag_distance = 0;
	_last_drag_fraction = fraction;
	/* an aborted drag leaves its sets behind: they would move again */
	_contiguous_points.clear ();
	_contiguous_sets_built = false;
	_did_push = false;
	// Order matters: drag_motion finds runs by comparing each point's view index with the one
	// before it.
	_drag_points.sort (ControlPointSorter ());
}

double
AutomationLine::one_tick_at (double x) const
{
	SORREL::Session* s = _trackview.session ();
	if (!s) {
		return 1.0;
	}
	PublicEditor& ed = _trackview.editor;
	const samplepos_t where = ed.pixel_to_sample (x);
	SORREL::TempoMap const& map = s->tempo_map ();
	SORREL::Tempo const t = map.tempo_at_sample (where);
	SORREL::Meter const& m = map.meter_at_sample (where);
	// At 48000 samples per second and 120 quarter notes per minute, a beat under a meter divisor
	// of 4 is 24000 samples; under a divisor of 8 the factor 4/8 halves it to 12000. The tick is
	// then rounded up and is at least one sample, so the gap kept between neighbours does not
	// shrink to nothing.
	const double per_beat =
		60.0 * (double) s->sample_rate () / t.note_types_per_minute () * (t.note_type () / m.note_divisor ());
	const samplepos_t tick = (samplepos_t) std::ceil (per_beat / Horolog::Beats::PPQN);
	return ed.sample_to_pixel_unrounded (std::max<samplepos_t> (1, tick));
}

AutomationLine::ContiguousControlPoints::ContiguousControlPoints (AutomationLine& al)
	: _line (al)
	, _before_x (0)
	, _after_x (DBL_MAX)
{
}

// Keeps the run one tick clear of its neighbours: with these at pixels 100 and 200 and a tick of
// 0.5 pixel, it may range from 100.5 to 199.5. A side without a neighbour keeps the constructor's
// bound, and so do both sides when the run is the whole line. The run must be in view order, as
// front and back stand for its ends.
void
AutomationLine::ContiguousControlPoints::compute_x_bounds ()
{
	const uint32_t n = (uint32_t) size ();
	if (n == 0 || n >= _line.npoints ()) {
		return;
	}
	const uint32_t k = front ()->view_index ();
	if (k > 0) {
		ControlPoint* p = _line.nth (k - 1);
		_before_x = p->get_x () + _line.one_tick_at (p->get_x ());
	}
	const uint32_t m = back ()->view_index ();
	if (m < _line.npoints () - 1) {
		ControlPoint* q = _line.nth (m + 1);
		_after_x = q->get_x () - _line.one_tick_at (q->get_x ());
	}
}

double
AutomationLine::ContiguousControlPoints::clamp_dx (double dx)
{
	if (empty ()) {
		return dx;
	}
	// The leading point of the move is tested: the last one going right, the first one going left.
	// With the last point at 190, a bound of 199.5 and a dx of 20, the result is 9.5.
	ControlPoint* cp = dx > 0 ? back () : front ();
	double tx = cp->get_x () + dx;
	tx = std::max (tx, _before_x);
	tx = std::min (tx, _after_x);
	return tx - cp->get_x ();
}

void
AutomationLine::ContiguousControlPoints::move (double dx, double delta)
{
	const double h = _line.height ();
	for (ControlPoint* cp : *this) {
		// The value is read back from the drawn y, as the list stays untouched until end_drag. The
		// delta is applied to the value and not to y, so all points change by the same difference
		// or factor even where a curved scale moves them by different distances.
		double v = _line.value_at_fraction (h ? 1.0 - cp->get_y () / h : 0.0);
		_line.apply_delta (v, delta);
		double f = v;
		_line.model_to_view_coord_y (f);
		cp->move_to (cp->get_x () + dx, (1.0 - f) * h, ControlPoint::Full);
		_line.reset_line_coords (*cp);
	}
}

std::pair<float, float>
AutomationLine::drag_motion (double x, float fraction, bool ignore_x, bool with_push, uint32_t& final_index)
{
	if (_drag_points.empty ()) {
		// With nothing to drag the change is neutral: 0 where deltas are differences, 1 where they
		// are factors.
		return std::pair<float, float> (fraction, _desc.is_linear () ? 0 : 1);
	}
	double dx = ignore_x ? 0 : x - _drag_x;

	// Built on the first motion and not at the start, because end_drag takes their absence to mean
	// that nothing moved. View indices 2, 3 and 6 give two sets, one of 2 and 3 and one of 6.
	if (!_contiguous_sets_built) {
		boost::shared_ptr<ContiguousControlPoints> cur (new ContiguousControlPoints (*this));
		ControlPoint* prev = 0;
		for (ControlPoint* cp : _drag_points) {
			if (prev && cp->view_index () != prev->view_index () + 1) {
				_contiguous_points.push_back (cur);
				cur.reset (new ContiguousControlPoints (*this));
			}
			cur->push_back (cp);
			prev = cp;
		}
		if (!cur->empty ()) {
			_contiguous_points.push_back (cur);
		}
		for (auto const& c : _contiguous_points) {
			c->compute_x_bounds ();
		}
		_contiguous_sets_built = true;
	}

	// The tightest set decides for all, so the dragged points keep their spacing. A push to the
	// right is left unclamped, because the points in the way move along.
	if (dx < 0 || (dx > 0 && !with_push)) {
		for (auto const& c : _contiguous_points) {
			const double dxt = c->clamp_dx (dx);
			if (std::fabs (dxt) < std::fabs (dx)) {
				dx = dxt;
			}
		}
	}

	const double dy = fraction - _last_drag_fraction;
	const double new_fraction = _last_drag_fraction + dy;
	double delta = compute_delta (value_at_fraction (_last_drag_fraction), value_at_fraction (new_fraction));
	// From a value of 0 there is no factor to compute; 1 is the least that makes apply_delta lift
	// such a point off 0.
	if (delta == 0 && dy > 0 && !_desc.is_linear ()) {
		delta = 1;
	}
	// A point that would leave the range tightens the delta for all. On a linear range of 0 to 1
	// with points at 0.5 and 0.9 and a delta of 0.2, the second would reach 1.1, so the delta
	// becomes 0.1 and both move by that.
	for (ControlPoint* cp : _drag_points) {
		const double v = value_at_fraction (_height ? 1.0 - cp->get_y () / _height : 0.0);
		double w = v;
		apply_delta (w, delta);
		if (w < _desc.lower) {
			delta = compute_delta (v, _desc.lower);
		}
		if (w > _desc.upper) {
			delta = compute_delta (v, _desc.upper);
		}
	}

	if (dx != 0 || dy != 0) {
		for (auto const& c : _contiguous_points) {
			c->move (dx, delta);
		}
		if (with_push) {
			// The caller must hand this index on to end_drag, which writes the pushed points from
			// there. It is set only when something moved with with_push on.
			final_index = _contiguous_points.back ()->back ()->view_index () + 1;
			for (uint32_t i = final_index; i < _control_points.size (); ++i) {
				ControlPoint* p = _control_points[i];
				// A point that cannot slide stops the push, and what lies behind it stays put.
				// end_drag ends its walk by the same test, so the two must agree.
				if (!p->can_slide ()) {
					break;
				}
				p->move_to (p->get_x () + dx, p->get_y (), ControlPoint::Full);
				reset_line_coords (*p);
			}
		}
		redraw_line ();
	}

	ControlPoint* first = _drag_points.front ();
	// The list still holds the value from before the drag, so r is the total change and not that
	// of this one motion. A rise from 0 that has no factor is reported as infinity.
	const double s = (*first->model ())->value;
	const double c = value_at_fraction (_height ? 1.0 - first->get_y () / _height : 0.0);
	float r = (float) compute_delta (s, c);
	if (s == 0 && r == 0 && c > 0) {
		r = std::numeric_limits<float>::infinity ();
	}

	_last_drag_fraction += dy;
	_drag_distance += dx;
	// Advances by the clamped dx, so the unused rest counts in the next motion. Starting at 100
	// with the pointer at 120 and only 10 allowed, _drag_x becomes 110, and the points turn back
	// once the pointer falls below 110.
	_drag_x += dx;
	_did_push = with_push;
	return std::pair<float, float> ((float) _last_drag_fraction, r);
}

void
AutomationLine::end_drag (bool with_push, uint32_t final_index)
{
	if (!_contiguous_sets_built) {
		return;
	}
	// Keeps list_changed from queuing a rebuild for the writes made here, whose result is already
	// drawn.
	_update_pending = true;
	std::list<ControlPoint*> points = _drag_points;
	if (with_push) {
		for (uint32_t i = final_index; i < _control_points.size () && _control_points[i]->can_slide (); ++i) {
			points.push_back (_control_points[i]);
		}
	}
	const bool moved = sync_model_with_view_points (points);
	_update_pending = false;
	if (moved) {
		redraw_line ();
	}
	_trackview.session ()->undo ().add_command (
		new MementoCommand<SORREL::AutomationList> (memento_command_binder (), 0, &get_state ()));
	_trackview.session ()->set_dirty ();
	_did_push = false;
	_contiguous_points.clear ();
}

bool
AutomationLine::sync_model_with_view_point (ControlPoint& cp)
{
	const double fraction = _height ? 1.0 - cp.get_y () / _height : 0.0;
	const double value = value_at_fraction (fraction);
	PublicEditor& ed = _trackview.editor;
	double when = (*cp.model ())->when;
	const double drawn_x = ed.sample_to_pixel_unrounded (_time_converter->to (when) - _offset);
	// A point dragged only up or down keeps its exact time, which the way through pixels and back
	// could shift by rounding. For a moved point, the offset taken off in drawing is added back.
	if (cp.get_x () != drawn_x) {
		when = _time_converter->from (
			(samplepos_t) std::trunc ((double) ed.pixel_to_sample (cp.get_x ()) + _offset));
	}
	// Left up on return: the caller must lower it, or later Dirty signals would be ignored until
	// the next reset.
	_update_pending = true;
	_alist->modify (cp.model (), when, value);

	// The list may hold another value than the one asked for, so it is read again and the point
	// put where the list says. True tells the caller that the line needs redrawing.
	double f = (*cp.model ())->value;
	model_to_view_coord_y (f);
	const double y = (1.0 - f) * _height;
	if (y != cp.get_y ()) {
		cp.move_to (cp.get_x (), y, ControlPoint::Full);
		reset_line_coords (cp);
		return true;
	}
	return false;
}

bool
AutomationLine::sync_model_with_view_points (std::list<ControlPoint*> cps)
{
	_update_pending = true;
	bool moved = false;
	for (ControlPoint* cp : cps) {
		// The call stands on the left, so that every point is written even after an earlier one
		// has moved.
		moved = sync_model_with_view_point (*cp) || moved;
	}
	return moved;
}

void
AutomationLine::modify_point_y (ControlPoint& cp, double fraction)
{
	fraction = std::min (1.0, std::max (0.0, fraction));
	const double y = (1.0 - fraction) * _height;
	PublicEditor& ed = _trackview.editor;
	// x comes from the event's own time and not from the drawn place, so
	// sync_model_with_view_point finds it unchanged and leaves the time alone.
	const double x = ed.sample_to_pixel_unrounded (_time_converter->to ((*cp.model ())->when) - _offset);

	ed.begin_reversible_command (_ ("automation event move"));
	// Taken before the sync writes to the list, or undo would have nothing to go back to.
	XMLNode* before = &get_state ();
	cp.move_to (x, y, ControlPoint::Full);
	sync_model_with_view_point (cp);
	reset_line_coords (cp);
	redraw_line ();
	_update_pending = false;
	_trackview.session ()->undo ().add_command (
		new MementoCommand<SORREL::AutomationList> (memento_command_binder (), before, &get_state ()));
	ed.commit_reversible_command ();
	_trackview.session ()->set_dirty ();
}

void
AutomationLine::remove_point (ControlPoint& cp)
{
	PublicEditor& ed = _trackview.editor;
	ed.begin_reversible_command (_ ("remove control point"));
	XMLNode* before = &get_state ();
	// The iterator is kept apart from the point, and the selection is emptied before the event
	// goes, so that no selected point stands on an erased event. The box itself is reused or
	// deleted at the next rebuild.
	SORREL::AutomationList::iterator model = cp.model ();
	ed.get_selection ().clear_points (true);
	_alist->erase (model);
	_trackview.session ()->undo ().add_command (
		new MementoCommand<SORREL::AutomationList> (memento_command_binder (), before, &get_state ()));
	ed.commit_reversible_command ();
	_trackview.session ()->set_dirty ();
}

// Unlike remove_point, this opens no reversible command of its own and leaves that to the caller.
void
AutomationLine::clear ()
{
	XMLNode* before = &get_state ();
	_alist->clear ();
	_trackview.session ()->undo ().add_command (
		new MementoCommand<SORREL::AutomationList> (memento_command_binder (), before, &get_state ()));
}
