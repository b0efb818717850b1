#include "lanes/automation_region_view.h"

#include <algorithm>
#include <cmath>

#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "horolog/beats.h"
#include "kiln/event_loop.h"
#include "kiln/memento_command.h"
#include "sorrel/automation_list.h"
#include "sorrel/automation_type.h"
#include "sorrel/event_type_map.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/region.h"
#include "sorrel/session.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/tempo.h"
#include "tableau/item.h"
#include "tessera/control_list.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "lanes/automation_time_axis.h"
#include "lanes/midi_automation_line.h"
#include "lanes/public_editor.h"

using SORREL::samplepos_t;

AutomationRegionView::AutomationRegionView (SorrelCanvas::Container* parent, AutomationTimeAxisView& lane,
					    boost::shared_ptr<SORREL::Region> r, Tessera::Parameter const& p,
					    double spp, uint32_t base_color)
	: RegionView (parent, lane, r, spp, base_color, true)
	, _lane (lane)
	, _parameter (p)
	, _source_converter (new TicksSamplesConverter (lane.session ()->tempo_map (), r->position () - r->start ()))
{
	TimeAxisViewItem::set_position (r->position (), this, 0);
	create_line ();
	group->raise_to_top ();
	lane.editor.MouseModeChanged.connect (
		_mouse_mode_connection, invalidator (*this), [this] () { mouse_mode_changed (); },
		Guikit::UI::instance ());
}

AutomationRegionView::~AutomationRegionView ()
{
	in_destructor = true;
	RegionViewGoingAway (this); /* EMIT SIGNAL */
	_mouse_mode_connection.disconnect ();
	_line.reset ();
}

void
AutomationRegionView::init (bool)
{
	_enable_display = false;
	RegionView::init (false);
	reset_width_dependent_items ((double) _region->length () / samples_per_pixel);
	set_height (trackview.current_height ());
	fill_color_name = "midi frame base";
	set_colors ();
	_enable_display = true;
}

boost::shared_ptr<AutomationLine>
AutomationRegionView::get_line () const
{
	return _line;
}

double
AutomationRegionView::line_height (double h) const
{
	return std::max (0.0, std::rint (h - NAME_HIGHLIGHT_SIZE - 2.5));
}

void
AutomationRegionView::create_line ()
{
	boost::shared_ptr<SORREL::MidiRegion> mr = boost::dynamic_pointer_cast<SORREL::MidiRegion> (_region);
	if (!mr || !SORREL::MidiModel::is_control_parameter (_parameter)) {
		return;
	}
	_line.reset (new MidiAutomationLine (SORREL::EventTypeMap::instance ().to_symbol (_parameter), _lane, *group,
					     mr, _parameter, _source_converter.get ()));
	_line->set_colors ();
	_line->set_height ((uint32_t) line_height (trackview.current_height ()));
	_line->set_visibility ((AutomationLine::VisibleAspects) (AutomationLine::Line | AutomationLine::ControlPoints));
	_line->set_maximum_time (_region->length ());
	_line->set_offset (_region->start ());
	_line->reset ();
}

void
AutomationRegionView::set_height (double h)
{
	RegionView::set_height (h);
	if (_line) {
		_line->set_height ((uint32_t) line_height (h));
	}
}

bool
AutomationRegionView::set_position (samplepos_t pos, void* src, double* delta)
{
	if (_line) {
		_line->set_maximum_time (_region->length ());
	}
	return RegionView::set_position (pos, src, delta);
}

uint32_t
AutomationRegionView::get_fill_color () const
{
	UIConfiguration const& c = UIConfiguration::instance ();
	std::string const mod = _dragging                              ? "dragging region"
				: trackview.editor.internal_editing () ? "editable region"
								       : "midi frame base";
	if (selected ()) {
		return c.color_mod ("selected region base", mod);
	}
	if (high_enough_for_name || !c.get_color_regions_using_track_color ()) {
		return c.color_mod ("midi frame base", mod);
	}
	return c.color_mod (fill_color, mod);
}

void
AutomationRegionView::mouse_mode_changed ()
{
	set_frame_color ();
}

bool
AutomationRegionView::canvas_group_event (GdkEvent* ev)
{
	if (in_destructor) {
		return false;
	}
	PublicEditor& ed = trackview.editor;
	const bool drawing = ed.internal_editing () && ed.current_mouse_mode () == Editing::MouseDraw;
	if (drawing && ev->type == GDK_BUTTON_PRESS && ev->button.button == 1) {
		/* the click is a point, not the start of a drag of the region */
		_pressed = true;
		return true;
	}
	/* only a release of a press here: one ending a drag aborted elsewhere adds nothing */
	const bool pressed_here = _pressed;
	if (ev->type == GDK_BUTTON_RELEASE && ev->button.button == 1) {
		_pressed = false;
	}
	if (drawing && ev->type == GDK_BUTTON_RELEASE && ev->button.button == 1 && pressed_here && !ed.drag_active ()) {
		SorrelCanvas::Duple p =
			_lane.canvas_display ()->canvas_to_item (SorrelCanvas::Duple (ev->button.x, ev->button.y));
		const double top = height () - NAME_HIGHLIGHT_SIZE;
		p.y = std::max (0.0, std::min (top, p.y));
		const samplepos_t when = ed.pixel_to_sample (p.x) - _region->position () + _region->start ();
		add_automation_event (
			when, p.y,
			Guikit::Keyboard::modifier_state_equals (ev->button.state, Guikit::Keyboard::PrimaryModifier));
		return true;
	}
	return RegionView::canvas_group_event (ev);
}

bool
AutomationRegionView::add_automation_event (samplepos_t when, double y, bool with_guard_points)
{
	if (!_line) {
		return false;
	}
	SORREL::MidiModel* model = _line->model ();
	SORREL::Session* s = _lane.session ();
	if (!model || !s) {
		return false;
	}
	const double h = trackview.current_height () - NAME_HIGHLIGHT_SIZE - 2;
	const double fraction = std::max (0.0, std::min (1.0, h > 0 ? 1.0 - y / h : 0.0));

	/* snapped where the point lands on the timeline */
	SORREL::MusicSample at (_region->position () - _region->start () + when);
	trackview.editor.snap_to (at);
	const samplepos_t from_source =
		std::max<samplepos_t> (0, at.sample - (_region->position () - _region->start ()));
	const double ticks = std::round (_source_converter->from (from_source));

	double value = fraction;
	_line->view_to_model_coord_y (value);
	const double top = MidiAutomationLine::describe (_parameter).upper;
	value = std::max (0.0, std::min (top, std::round (value)));

	SORREL::MidiModel::ControlPoint const pt { Horolog::Beats::ticks ((int64_t) ticks), (uint16_t) value };
	SORREL::MidiModel::ControlPoints const had = model->control_points (_parameter);
	for (SORREL::MidiModel::ControlPoint const& p : had) {
		if (p.time == pt.time) {
			/* one value at a time */
			return false;
		}
	}
	SORREL::MidiModel::ControlDiffCommand* c =
		model->new_control_diff_command (_ ("add automation event"), _parameter);
	if (!c) {
		return false;
	}
	if (with_guard_points) {
		for (SORREL::MidiModel::ControlPoint const& g : guard_points (had, pt.time)) {
			c->add (g);
		}
	}
	c->add (pt);
	model->apply_command (*s, c);
	s->set_dirty ();
	return true;
}

SORREL::MidiModel::ControlPoints
AutomationRegionView::guard_points (SORREL::MidiModel::ControlPoints const& had, Horolog::Beats at)
{
	/* as an automation list guards an edit: the curve as it was, held a
	 * little before and after the new point where points lie further out
	 * and none lies that close */
	Horolog::Beats const g = Horolog::Beats::ticks ((int64_t) Tessera::ControlList::guard_distance);
	Horolog::Beats const before = at - g, after = at + g;
	bool earlier = false, near_before = false, later = false, near_after = false;
	for (SORREL::MidiModel::ControlPoint const& p : had) {
		earlier = earlier || p.time < before;
		near_before = near_before || (!(p.time < before) && p.time < at);
		later = later || after < p.time;
		near_after = near_after || (at < p.time && !(after < p.time));
	}
	/* controller data holds each value until the next point */
	auto held = [&had] (Horolog::Beats t) {
		uint16_t v = had.empty () ? 0 : had.front ().value;
		for (SORREL::MidiModel::ControlPoint const& p : had) {
			if (t < p.time) {
				break;
			}
			v = p.value;
		}
		return v;
	};
	SORREL::MidiModel::ControlPoints out;
	if (earlier && !near_before) {
		out.push_back ({ before, held (before) });
	}
	if (later && !near_after) {
		out.push_back ({ after, held (after) });
	}
	return out;
}

bool
AutomationRegionView::paste (samplepos_t pos, uint32_t paste_count, float,
			     boost::shared_ptr<Tessera::ControlList const> list)
{
	SORREL::Session* s = _lane.session ();
	boost::shared_ptr<SORREL::AutomationList> alist = _line ? _line->the_list () : nullptr;
	if (!alist || !list || !s) {
		return false;
	}
	if (s->transport ().transport_rolling () && alist->automation_write ()) {
		/* the engine writes this list now */
		return false;
	}
	double length = 0;
	{
		std::shared_lock<std::shared_mutex> lm (list->lock ());
		if (!list->empty ()) {
			length = list->events ().back ()->when;
		}
	}
	const uint32_t type = list->parameter ().type ();
	SORREL::samplecnt_t offset;
	if (type >= SORREL::MidiCCAutomation && type <= SORREL::MidiChannelPressureAutomation) {
		/* controller data: all earlier copies at once, then the grid */
		offset = trackview.editor.get_paste_offset (pos, paste_count > 0 ? 1 : 0,
							    (SORREL::samplecnt_t) std::llround (length * paste_count));
	} else {
		offset = trackview.editor.get_paste_offset (pos, paste_count, (SORREL::samplecnt_t) length);
	}
	pos += offset;

	const samplepos_t source_start = _region->position () - _region->start ();
	const double model_pos = _source_converter->from (pos - source_start);
	/* from samples and heights to this line's ticks and values */
	Tessera::ControlList values (*list);
	for (Tessera::ControlList::iterator i = values.begin (); i != values.end (); ++i) {
		const samplepos_t at = pos - source_start + (samplepos_t) std::llround ((*i)->when);
		(*i)->when = std::round (_source_converter->from (at) - model_pos);
		double v = (*i)->value;
		_line->view_to_model_coord_y (v);
		(*i)->value = v;
	}
	XMLNode& before = alist->get_state ();
	if (!alist->paste (values, model_pos)) {
		delete &before;
		return false;
	}
	s->undo ().add_command (
		new MementoCommand<SORREL::AutomationList> (*alist.get (), &before, &alist->get_state ()));
	return true;
}

void
AutomationRegionView::reset_width_dependent_items (double pixel_width)
{
	RegionView::reset_width_dependent_items (pixel_width);
	if (_line) {
		_line->reset ();
	}
}

void
AutomationRegionView::entered ()
{
	if (_line) {
		_line->track_entered ();
	}
}

void
AutomationRegionView::exited ()
{
	if (_line) {
		_line->track_exited ();
	}
}

void
AutomationRegionView::region_resized (Kiln::PropertyChange const& what)
{
	RegionView::region_resized (what);
	if (what.contains (SORREL::Properties::start) || what.contains (SORREL::Properties::position)) {
		_source_converter->set_origin (_region->position () - _region->start ());
	}
	if (!_line) {
		return;
	}
	if (what.contains (SORREL::Properties::start)) {
		_line->set_offset (_region->start ());
	}
	if (what.contains (SORREL::Properties::length)) {
		_line->set_maximum_time (_region->length ());
	}
	/* the origin moved under the same offset: the points follow */
	_line->reset ();
}
