#include "sorrel/automation_control.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <vector>

#include <kiln/xml++.h>

namespace SORREL {

namespace {

ParameterDescriptor
descriptor_of (AutomationControl::Range const& r)
{
	ParameterDescriptor d (PluginAutomation);
	d.lower = (float) r.lower;
	d.upper = (float) r.upper;
	d.normal = (float) r.normal;
	d.toggled = r.toggled;
	d.integer_step = r.integer_step;
	d.logarithmic = r.logarithmic;
	return d;
}

Kiln::Controllable::Flag
flags_of (ParameterDescriptor const& d)
{
	return d.toggled ? Kiln::Controllable::Toggle : Kiln::Controllable::Flag (0);
}

/* every control, for the notifier's flush; never destroyed, as controls
 * held by other static objects go after the statics of this file */
std::mutex&
registry_lock ()
{
	static std::mutex* m = new std::mutex;
	return *m;
}

std::set<AutomationControl*>&
registry ()
{
	static std::set<AutomationControl*>* r = new std::set<AutomationControl*>;
	return *r;
}

} // namespace

AutomationControl::AutomationControl (std::string const& name, ParameterDescriptor const& desc)
	: Kiln::Controllable (name, flags_of (desc))
	, _desc (desc)
	, _value (desc.normal)
	, _list (new AutomationList (Tessera::Parameter ((uint32_t) desc.type),
				     Tessera::ControlList::default_interpolation (desc.toggled, desc.logarithmic,
										  desc.type == GainAutomation ||
											  desc.type == BusSendLevel)))
{
	fill_steps ();
	_value.store (clamp (desc.normal));
	_list->set_range (desc.lower, desc.upper);
	_notes.reset (new WriteNote[write_notes]);
	_list->set_rt_cue (&_rt_cue);
	std::lock_guard<std::mutex> lm (registry_lock ());
	registry ().insert (this);
}

AutomationControl::~AutomationControl ()
{
	/* others may keep the list */
	_list->set_rt_cue (nullptr);
	std::lock_guard<std::mutex> lm (registry_lock ());
	registry ().erase (this);
}

void
AutomationControl::fill_steps ()
{
	/* a control whose maker gave no steps moves by a hundredth and a tenth
	 * of its travel on the interface scale, so wheels and keys reach it */
	ParameterDescriptor& d = _desc;
	if (d.toggled || d.upper <= d.lower || d.smallstep != 0.f || d.largestep != 0.f) {
		return;
	}
	if (d.integer_step || d.enumeration) {
		d.smallstep = 1.f;
		d.largestep = std::max (1.f, std::round ((d.upper - d.lower) / 10.f));
		return;
	}
	const double base = internal_to_interface (d.lower, true);
	d.smallstep = (float) (interface_to_internal (base + 0.01, true) - d.lower);
	d.largestep = (float) (interface_to_internal (base + 0.1, true) - d.lower);
}

AutomationControl::AutomationControl (std::string const& name, Range const& range)
	: AutomationControl (name, descriptor_of (range))
{
}

AutomationControl::Range
AutomationControl::range () const
{
	Range r;
	r.lower = _desc.lower;
	r.upper = _desc.upper;
	r.normal = _desc.normal;
	r.toggled = _desc.toggled;
	r.integer_step = _desc.integer_step;
	r.logarithmic = _desc.logarithmic;
	return r;
}

double
AutomationControl::clamp (double v) const
{
	const double lo = _desc.lower;
	const double hi = _desc.upper;
	if (std::isnan (v)) {
		v = _desc.normal;
	}
	if (_desc.toggled) {
		return v >= 0.5 * (lo + hi) ? hi : lo;
	}
	if (_desc.integer_step) {
		v = std::round (v);
	}
	return std::min (hi, std::max (lo, v));
}

XMLNode&
AutomationControl::get_state ()
{
	XMLNode& node = Controllable::get_state ();
	if (_list->automation_state () != Off || !_list->empty ()) {
		node.add_child_nocopy (_list->get_state ());
	}
	return node;
}

bool
AutomationControl::restore_state (XMLNode const& node, int version)
{
	set_state (node, version);
	if (XMLNode const* l = node.child (AutomationList::xml_node_name.c_str ())) {
		_list->set_state (*l, version);
	} else if (_list->automation_state () != Off || !_list->empty ()) {
		_list->set_automation_state (Off);
		_list->clear ();
	}
	double saved;
	return node.get_property ("value", saved) && clamp (saved) != saved;
}

void
AutomationControl::set_value (double v, GroupControlDisposition gcd)
{
	const double nv = clamp (v);
	const double old = _value.exchange (nv);
	if (old != nv) {
		Changed (true, gcd); /* EMIT SIGNAL */
	}
}

bool
AutomationControl::note_rt (WriteNote const& n) noexcept
{
	const size_t in = _notes_in.load (std::memory_order_relaxed);
	if (in - _notes_out.load (std::memory_order_acquire) >= write_notes) {
		return false; // the flusher is behind: this value is not written
	}
	_notes[in % write_notes] = n;
	_notes_in.store (in + 1, std::memory_order_release);
	return true;
}

void
AutomationControl::run_list (samplepos_t start, pframes_t nframes, bool rolling) noexcept
{
	play_or_write (start, nframes, rolling);
	if (_rt_writing || !_list->rt_idle ()) {
		return;
	}
	/* the cue is cleared before the list is read again: a change made in
	 * between has either been seen here or set the cue anew */
	_rt_cue.store (false);
	if (!_list->rt_idle ()) {
		_rt_cue.store (true, std::memory_order_relaxed);
	}
}

void
AutomationControl::play_or_write (samplepos_t start, pframes_t nframes, bool rolling) noexcept
{
	/* a Touch as short as a wheel step still holds for one block */
	const bool brief_touch = _list->take_touch_begun () && _list->automation_state () == Touch;
	if (rolling && (_list->automation_write () || brief_touch)) {
		const double v = _value.load (std::memory_order_relaxed);
		if (_rt_writing && start != _rt_next) {
			/* a locate or a loop: the pass ends where the transport left */
			note_rt (WriteNote { (double) _rt_next, _rt_written, WriteNote::End });
			_rt_writing = false;
		}
		/* the value at the pass's start and at each change, which a
		 * held value meets at the block before it: a step stays one
		 * block long */
		if (!_rt_writing || v != _rt_written) {
			if (_rt_writing && _rt_held_from < _rt_last_start) {
				note_rt (WriteNote { (double) _rt_last_start, _rt_written, WriteNote::Value });
			}
			if (note_rt (WriteNote { (double) start, v, WriteNote::Value })) {
				_rt_writing = true;
				_rt_written = v;
				_rt_held_from = start;
			}
		}
		_rt_last_start = start;
		_rt_next = start + nframes;
		_rt_reached.store (_rt_next, std::memory_order_relaxed);
		return;
	}
	if (_rt_writing) {
		/* released, or stopped */
		note_rt (WriteNote { (double) _rt_next, _rt_written, rolling ? WriteNote::End : WriteNote::Stop });
		_rt_writing = false;
	}
	if (!_list->automation_playback () || brief_touch) {
		return;
	}
	bool ok;
	const double v = _list->rt_safe_eval ((double) start, ok);
	if (ok) {
		const double nv = clamp (v);
		if (_value.exchange (nv, std::memory_order_relaxed) != nv) {
			_played_change.store (true, std::memory_order_release);
		}
	}
}

namespace {

/* one flusher at a time: the notes of a control are read in order */
std::mutex&
flush_lock ()
{
	static std::mutex* m = new std::mutex;
	return *m;
}

} // namespace

void
AutomationControl::flush_rt ()
{
	bool played;
	{
		std::lock_guard<std::mutex> fl (flush_lock ());
		played = unlocked_flush_rt ();
	}
	if (played) {
		Changed (false, NoGroup); /* EMIT SIGNAL */
	}
}

bool
AutomationControl::unlocked_flush_rt ()
{
	const size_t in = _notes_in.load (std::memory_order_acquire);
	size_t out = _notes_out.load (std::memory_order_relaxed);
	for (; out != in; ++out) {
		WriteNote const n = _notes[out % write_notes];
		if (n.kind == WriteNote::Value && !_pass_open) {
			_list->start_write_pass (n.when);
			_pass_open = true;
			_pass_from = n.when;
		}
		if (_pass_open) {
			_list->add (n.when, n.value, false, true);
			_pass_to = n.when;
			_pass_value = n.value;
		}
		if (n.kind != WriteNote::Value) {
			if (_pass_open) {
				_list->write_pass_finished (n.when);
				/* straight runs of the pass become their ends */
				_list->thin (0.1 * (upper () - lower ()), _pass_from, _pass_to);
				_pass_open = false;
			}
			if (n.kind == WriteNote::Stop) {
				_list->transport_stopped ();
			}
		}
	}
	_notes_out.store (out, std::memory_order_release);
	return _played_change.exchange (false, std::memory_order_acq_rel);
}

void
AutomationControl::flush_all_rt ()
{
	std::vector<boost::shared_ptr<AutomationControl>> pending;
	{
		std::lock_guard<std::mutex> lm (registry_lock ());
		for (AutomationControl* c : registry ()) {
			if (c->_notes_in.load (std::memory_order_acquire) ==
				    c->_notes_out.load (std::memory_order_relaxed) &&
			    !c->_played_change.load (std::memory_order_acquire)) {
				continue;
			}
			/* a control being destroyed waits for the lock and has no
			 * owner any more */
			boost::shared_ptr<Kiln::Controllable> sp = c->weak_from_this ().lock ();
			if (sp) {
				pending.push_back (boost::static_pointer_cast<AutomationControl> (sp));
			}
		}
	}
	for (auto const& c : pending) {
		c->flush_rt ();
	}
}

void
AutomationControl::finish_pass (samplepos_t when)
{
	bool played;
	{
		std::lock_guard<std::mutex> fl (flush_lock ());
		played = unlocked_flush_rt ();
		if (_touching) {
			_touching = false;
			_list->stop_touch ((double) when);
		}
		if (_pass_open) {
			/* the value held since the last note lasts as far as the
			 * transport rolled with it */
			const double end = std::max (
				(double) std::max (when, _rt_reached.load (std::memory_order_relaxed)), _pass_to);
			if (end > _pass_to) {
				_list->add (end, _pass_value, false, true);
			}
			_list->write_pass_finished (end);
			_list->thin (0.1 * (upper () - lower ()), _pass_from, end);
			_pass_open = false;
		}
	}
	if (played) {
		Changed (false, NoGroup); /* EMIT SIGNAL */
	}
}

void
AutomationControl::finish_all_passes (samplepos_t when)
{
	std::vector<boost::shared_ptr<AutomationControl>> all;
	{
		std::lock_guard<std::mutex> lm (registry_lock ());
		for (AutomationControl* c : registry ()) {
			boost::shared_ptr<Kiln::Controllable> sp = c->weak_from_this ().lock ();
			if (sp) {
				all.push_back (boost::static_pointer_cast<AutomationControl> (sp));
			}
		}
	}
	for (auto const& c : all) {
		c->finish_pass (when);
	}
}

double
AutomationControl::internal_to_interface (double v, bool rotary) const
{
	const double lo = _desc.lower;
	const double hi = _desc.upper;
	if (hi <= lo) {
		return 0.0;
	}
	if (_desc.type == GainAutomation && lo == 0.0) {
		return gain_to_slider_position_with_max (v, hi);
	}
	if (_desc.logarithmic && lo > 0.0) {
		return std::log (std::max (lo, v) / lo) / std::log (hi / lo);
	}
	if (_desc.type == PanAzimuthAutomation && !rotary) {
		/* the console's knobs turn backwards over this position, so it runs
		 * from the right (0) to the left (1); rotary widgets go left to right */
		return (hi - v) / (hi - lo);
	}
	return (v - lo) / (hi - lo);
}

double
AutomationControl::interface_to_internal (double p, bool rotary) const
{
	p = std::min (1.0, std::max (0.0, p));
	const double lo = _desc.lower;
	const double hi = _desc.upper;
	if (_desc.type == GainAutomation && lo == 0.0) {
		return slider_position_to_gain_with_max (p, hi);
	}
	if (_desc.logarithmic && lo > 0.0) {
		return lo * std::pow (hi / lo, p);
	}
	if (_desc.type == PanAzimuthAutomation && !rotary) {
		return hi - p * (hi - lo);
	}
	return lo + p * (hi - lo);
}

ReadOnlyControl::ReadOnlyControl (std::string const& name, ParameterDescriptor const& desc)
	: AutomationControl (name, desc)
{
	_writable = false;
	/* a meter starts at its default, not clamped to a switch */
	_value.store (desc.normal);
}

ReadOnlyControl::ReadOnlyControl (std::string const& name, Range const& range)
	: AutomationControl (name, range)
{
	_writable = false;
	_value.store (range.normal);
}

} // namespace SORREL

double
SORREL::gain_to_slider_position_with_max (double gain, double max_gain)
{
	if (!(max_gain > 0.0) || !(gain > 0.0)) {
		return 0.0;
	}
	/* a fourth root: about 1 dB per step at the top, a wide run down to
	 * -60 dB, and nothing at the bottom */
	return std::min (1.0, std::pow (gain / max_gain, 0.25));
}

double
SORREL::slider_position_to_gain_with_max (double pos, double max_gain)
{
	double const p = std::min (1.0, std::max (0.0, pos));
	return p * p * p * p * max_gain;
}
