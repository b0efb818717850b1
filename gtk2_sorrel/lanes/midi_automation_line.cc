#include "lanes/midi_automation_line.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

#include <glibmm/main.h>

#include "guikit/gtk_ui.h"
#include "horolog/beats.h"
#include "kiln/event_loop.h"
#include "sorrel/automation_type.h"
#include "sorrel/midi_region.h"
#include "sorrel/tempo.h"

#include "lanes/route_time_axis.h"
#include "lanes/time_axis_view.h"

using SORREL::samplepos_t;

samplepos_t
TicksSamplesConverter::to (double ticks) const
{
	const double qn = _map.quarter_note_at_sample (_origin) + ticks / Horolog::Beats::PPQN;
	return (samplepos_t) std::llround (_map.sample_at_quarter_note (qn)) - _origin;
}

double
TicksSamplesConverter::from (samplepos_t samples) const
{
	return (_map.quarter_note_at_sample (_origin + samples) - _map.quarter_note_at_sample (_origin)) *
	       Horolog::Beats::PPQN;
}

namespace {

typedef SORREL::MidiModel::ControlPoint Point;

/* ordered so that two lists of points compare as multisets */
bool
earlier (Point const& a, Point const& b)
{
	return a.time != b.time ? a.time < b.time : a.value < b.value;
}

} // namespace

SORREL::ParameterDescriptor
MidiAutomationLine::describe (Tessera::Parameter const& p)
{
	SORREL::ParameterDescriptor d ((SORREL::AutomationType) p.type ());
	d.lower = 0;
	d.upper = p.type () == SORREL::MidiPitchBenderAutomation ? 16383 : 127;
	d.normal = p.type () == SORREL::MidiPitchBenderAutomation ? 8192 : 0;
	d.toggled = false;
	d.logarithmic = false;
	d.integer_step = true;
	d.step = d.smallstep = 1;
	d.largestep = d.upper >= 16383 ? 1024 : 8;
	return d;
}

boost::shared_ptr<SORREL::AutomationList>
MidiAutomationLine::new_list (Tessera::Parameter const& p)
{
	/* controller data plays as steps: drawn as it sounds */
	boost::shared_ptr<SORREL::AutomationList> l (new SORREL::AutomationList (p, Tessera::ControlList::Discrete));
	l->set_range (0, describe (p).upper);
	return l;
}

MidiAutomationLine::MidiAutomationLine (std::string const& name, TimeAxisView& lane, SorrelCanvas::Item& parent,
					boost::shared_ptr<SORREL::MidiRegion> r, Tessera::Parameter const& p,
					TicksSamplesConverter* converter)
	: AutomationLine (name, lane, parent, new_list (p), describe (p), converter)
	, _region (r)
	, _parameter (p)
	, _converter (converter)
	, _loading (false)
{
	load_from_model ();
	if (SORREL::MidiModel* m = model ()) {
		Guikit::UI* gui = Guikit::UI::instance ();
		m->ContentsChanged.connect (
			_model_connections, invalidator (*this), [this] () { model_changed (); }, gui);
		m->Edited.connect (
			_model_connections, invalidator (*this), [this] () { model_changed (); }, gui);
	}
	/* in the editing thread, inside the change, so no edit is missed */
	_alist->Dirty.connect_same_thread (_mirror_connections, [this] () { list_edited (); });
	_alist->StateChanged.connect_same_thread (_mirror_connections, [this] () { list_edited (); });
}

MidiAutomationLine::~MidiAutomationLine ()
{
	_idle_push.disconnect ();
	_idle_load.disconnect ();
	_mirror_connections.drop_connections ();
	_model_connections.drop_connections ();
}

std::string
MidiAutomationLine::get_verbose_cursor_string (double fraction) const
{
	if (_parameter.type () != SORREL::MidiCCAutomation) {
		return AutomationLine::get_verbose_cursor_string (fraction);
	}
	RouteTimeAxisView* lane = dynamic_cast<RouteTimeAxisView*> (trackview ().get_parent ());
	const uint16_t v = (uint16_t) std::floor (std::max (0.0, std::min (127.0, 127.0 * fraction)));
	std::string name;
	if (lane && lane->controller_value_name ((uint8_t) _parameter.id (), v, name)) {
		return name;
	}
	return AutomationLine::get_verbose_cursor_string (fraction);
}

samplepos_t
MidiAutomationLine::origin () const
{
	return _converter ? _converter->origin () : 0;
}

SORREL::MidiModel*
MidiAutomationLine::model () const
{
	boost::shared_ptr<SORREL::MidiSource> src =
		_region ? _region->midi_source () : boost::shared_ptr<SORREL::MidiSource> ();
	return src ? &src->model () : nullptr;
}

void
MidiAutomationLine::load_from_model ()
{
	SORREL::MidiModel* m = model ();
	if (!m) {
		return;
	}
	SORREL::MidiModel::ControlPoints const pts = m->control_points (_parameter);
	bool same = pts.size () == _alist->size ();
	if (same) {
		auto e = _alist->begin ();
		for (Point const& p : pts) {
			if ((*e)->when != (double) p.time.to_ticks () || (*e)->value != (double) p.value) {
				same = false;
				break;
			}
			++e;
		}
	}
	if (same) {
		return;
	}
	_loading = true;
	_alist->clear ();
	for (Point const& p : pts) {
		_alist->fast_simple_add ((double) p.time.to_ticks (), (double) p.value);
	}
	/* every event was replaced: the points follow at once */
	_alist->StateChanged (); /* EMIT SIGNAL */
	_loading = false;
}

bool
MidiAutomationLine::push_to_model ()
{
	SORREL::MidiModel* m = model ();
	if (!m) {
		return false;
	}
	std::vector<Point> have = m->control_points (_parameter);
	std::vector<Point> want;
	const double top = describe (_parameter).upper;
	for (auto const* e : _alist->events ()) {
		const double v = std::max (0.0, std::min (top, std::round (e->value)));
		want.push_back (
			Point { Horolog::Beats::ticks (std::max<int64_t> (0, std::llround (e->when))), (uint16_t) v });
	}
	std::sort (have.begin (), have.end (), earlier);
	std::sort (want.begin (), want.end (), earlier);
	std::vector<Point> gone, added;
	std::set_difference (have.begin (), have.end (), want.begin (), want.end (), std::back_inserter (gone),
			     earlier);
	std::set_difference (want.begin (), want.end (), have.begin (), have.end (), std::back_inserter (added),
			     earlier);
	if (gone.empty () && added.empty ()) {
		return false;
	}
	std::unique_ptr<SORREL::MidiModel::ControlDiffCommand> c (
		m->new_control_diff_command ("edit controller", _parameter));
	if (!c) {
		return false;
	}
	for (Point const& p : gone) {
		c->remove (p);
	}
	for (Point const& p : added) {
		c->add (p);
	}
	/* the undo step is the list's: the model only follows it */
	(*c) ();
	return true;
}

void
MidiAutomationLine::list_edited ()
{
	if (_loading || _idle_push.connected ()) {
		return;
	}
	/* a drag's end changes point after point: the model takes them all
	 * at once, after the line holds no iterators into the list */
	_idle_push = Glib::signal_idle ().connect ([this] () {
		push_to_model ();
		return false;
	});
}

void
MidiAutomationLine::model_changed ()
{
	if (_idle_load.connected ()) {
		return;
	}
	_idle_load = Glib::signal_idle ().connect ([this] () {
		/* the list's own edit first, or it would be lost */
		if (_idle_push.connected ()) {
			_idle_push.disconnect ();
			push_to_model ();
		}
		load_from_model ();
		return false;
	});
}
