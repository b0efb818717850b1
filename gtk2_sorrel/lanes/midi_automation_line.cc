/*
 * Edits one MIDI parameter of a region's model through an automation list that mirrors the model's
 * control points. Point edits in the list are pushed to the model together in an idle turn, and
 * model changes are loaded back in another, after any waiting push. Automation state and
 * interpolation style are written to the model at once. The _loading flag marks changes that come
 * from the model, so that they are not pushed back. Without a model, loads and pushes do nothing.
 */
#include "lanes/midi_automation_line.h"

#include <algorithm>
#include <cmath>

#include <glibmm/main.h>

#include "guikit/gtk_ui.h"
#include "horolog/beats.h"
#include "kiln/event_loop.h"
#include "sorrel/automation_type.h"
#include "sorrel/midi_automation_list_binder.h"
#include "sorrel/midi_region.h"
#include "sorrel/tempo.h"

#include "lanes/route_time_axis.h"
#include "lanes/time_axis_view.h"

using SORREL::samplepos_t;

// Ticks count from the origin and pass through quarter notes, so tempo changes after the origin
// are honoured. At a steady 120 quarter notes a minute and 48 kHz, PPQN ticks give 24000 samples.
// The result is relative to the origin, not a timeline position.
samplepos_t
TicksSamplesConverter::to (double ticks) const
{
	const double qn = _map.quarter_note_at_sample (_origin) + ticks / Horolog::Beats::PPQN;
	return (samplepos_t) std::llround (_map.sample_at_quarter_note (qn)) - _origin;
}

double
TicksSamplesConverter::from (samplepos_t samples) const
{
	// Both ends are mapped through the tempo map, since the tempo may change between them; their
	// distance in quarter notes times PPQN gives the ticks.
	return (_map.quarter_note_at_sample (_origin + samples) - _map.quarter_note_at_sample (_origin)) *
	       Horolog::Beats::PPQN;
}

SORREL::ParameterDescriptor
MidiAutomationLine::describe (Tessera::Parameter const& p)
{
	SORREL::ParameterDescriptor d ((SORREL::AutomationType) p.type ());
	// The line works in raw MIDI values: 14 bits for pitch bend, whose rest position is the
	// centre, 8192, and 7 bits for the rest.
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
	return boost::shared_ptr<SORREL::AutomationList> (SORREL::MidiAutomationListBinder::new_list (p));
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
	// The list and its settings are filled before any signal is connected, so the first load
	// cannot come back as an edit.
	load_from_model ();
	load_settings ();
	if (SORREL::MidiModel* m = model ()) {
		Guikit::UI* gui = Guikit::UI::instance ();
		m->ContentsChanged.connect (
			_model_connections, invalidator (*this), [this] () { model_changed (); }, gui);
		m->Edited.connect (
			_model_connections, invalidator (*this), [this] () { model_changed (); }, gui);
		m->ControlSettingsChanged.connect (
			_model_connections, invalidator (*this),
			[this] (Tessera::Parameter p) {
				if (p == _parameter) {
					load_settings ();
				}
			},
			gui);
	}
	/* in the editing thread, inside the change, so no edit is missed */
	_alist->Dirty.connect_same_thread (_mirror_connections, [this] () { list_edited (); });
	_alist->StateChanged.connect_same_thread (_mirror_connections, [this] () { list_edited (); });
	/* the lane's state and mode are the model's: they decide what plays */
	_alist->automation_state_changed.connect_same_thread (_mirror_connections,
							      [this] (SORREL::AutoState) { push_settings (); });
	_alist->InterpolationChanged.connect_same_thread (
		_mirror_connections, [this] (Tessera::ControlList::InterpolationStyle) { push_settings (); });
}

void
MidiAutomationLine::load_settings ()
{
	SORREL::MidiModel* m = model ();
	if (!m) {
		return;
	}
	const SORREL::MidiModel::ControlSettings cs = m->control_settings (_parameter);
	// Covers both setters, as each can run push_settings: the first would otherwise write the new
	// state back together with the old style.
	_loading = true;
	_alist->set_automation_state (cs.state);
	_alist->set_interpolation (cs.style);
	_loading = false;
}

void
MidiAutomationLine::push_settings ()
{
	SORREL::MidiModel* m = model ();
	if (_loading || !m) {
		return;
	}
	m->set_control_settings (_parameter, SORREL::MidiModel::ControlSettings { _alist->automation_state (),
										  _alist->interpolation () });
}

MidiAutomationLine::~MidiAutomationLine ()
{
	// The idle callbacks hold a bare this, so they must not fire once the line is gone.
	_idle_push.disconnect ();
	_idle_load.disconnect ();
	_mirror_connections.drop_connections ();
	_model_connections.drop_connections ();
}

std::string
MidiAutomationLine::get_verbose_cursor_string (double fraction) const
{
	// Only controllers can have named values. If the parent is not a route lane, or it has no name
	// for this value, the base class's text is used.
	if (_parameter.type () != SORREL::MidiCCAutomation) {
		return AutomationLine::get_verbose_cursor_string (fraction);
	}
	RouteTimeAxisView* lane = dynamic_cast<RouteTimeAxisView*> (trackview ().get_parent ());
	// Clamped to 0 to 127, then floored: a fraction of 0.5 gives 63.5 and so value 63.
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
	// Null without a region or a source, which each caller checks. The result is borrowed: src is
	// released on return, so the region must keep the source alive.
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
	// Equal points are left alone, which ends the round trip when the model reports what this line
	// has just pushed. Sizes are compared first, so that e cannot run past the list's end.
	bool same = pts.size () == _alist->size ();
	if (same) {
		auto e = _alist->begin ();
		for (SORREL::MidiModel::ControlPoint const& p : pts) {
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
	// Must stay set until StateChanged has been emitted: list_edited listens to that signal and
	// would schedule a push of the points just loaded.
	_loading = true;
	_alist->clear ();
	for (SORREL::MidiModel::ControlPoint const& p : pts) {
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
	// False without a model, otherwise the result of the write.
	return m && SORREL::MidiAutomationListBinder::write_to_model (*m, _parameter, *_alist);
}

MementoCommandBinder<SORREL::AutomationList>*
MidiAutomationLine::memento_command_binder ()
{
	boost::shared_ptr<SORREL::MidiSource> src =
		_region ? _region->midi_source () : boost::shared_ptr<SORREL::MidiSource> ();
	if (!src) {
		return AutomationLine::memento_command_binder ();
	}
	/* the step's states are the list's: the model takes the edit now, or
	 * an undo before the next idle turn would be overwritten by it */
	if (_idle_push.connected ()) {
		_idle_push.disconnect ();
		push_to_model ();
	}
	/* bound to the source's model, not to this line's mirror: the step
	 * outlives the line and is saved with the history */
	return new SORREL::MidiAutomationListBinder (src, _parameter);
}

void
MidiAutomationLine::list_edited ()
{
	// One waiting push serves any number of edits, because it writes the whole list as it stands
	// when it runs. Its callback returns false and so runs once.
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
	// A burst of model signals leads to a single load, which reads the model's points as they are
	// at that later time.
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
