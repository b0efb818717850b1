/*
 * Processes the monitor bus in place: an optional mono mix, then one gain per channel that
 * combines cut, solo, dim, polarity and boost. The bus-wide switches and levels are
 * AutomationControls, while each channel's switches are atomics that run loads as other threads
 * set them. A change of either kind marks the session dirty and emits Changed. The channel
 * switches are saved as strings of 0 and 1, the controls as child nodes found again by name.
 */
#include "sorrel/monitor_processor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include <kiln/xml++.h>

#include "gain_ramp.h"
#include "sorrel/automation_control.h"
#include "sorrel/decibels.h"
#include "sorrel/route.h"
#include "sorrel/route_context.h"

namespace SORREL {

namespace {

boost::shared_ptr<AutomationControl>
make_switch (std::string const& name)
{
	ParameterDescriptor d (PluginAutomation);
	d.lower = 0.f;
	d.upper = 1.f;
	d.normal = 0.f;
	d.toggled = true;
	return boost::shared_ptr<AutomationControl> (new AutomationControl (name, d));
}

// The control is set to normal as well, so a dim of -12 dB, a gain of about 0.25, applies from the
// start.
boost::shared_ptr<AutomationControl>
make_level (std::string const& name, float lower, float upper, float normal)
{
	ParameterDescriptor d (GainAutomation);
	d.lower = lower;
	d.upper = upper;
	d.normal = normal;
	d.unit = ParameterDescriptor::DB;
	boost::shared_ptr<AutomationControl> c (new AutomationControl (name, d));
	c->set_value (normal);
	return c;
}

/* the channel switches as saved: one character per channel */
std::string
bits (std::vector<bool> const& v)
{
	// Of four channels with the first and third on, this makes "1010", which set_state reads back
	// by position.
	std::string s;
	for (bool b : v) {
		s += b ? '1' : '0';
	}
	return s;
}

} // namespace

MonitorProcessor::MonitorProcessor (RouteContext& s, uint32_t channels)
	: Processor (s, "monitor")
	, _mono_buf (Route::max_block, 0.f)
	, _cut_all (make_switch ("monitor-cut-all"))
	, _dim_all (make_switch ("monitor-dim-all"))
	, _mono (make_switch ("monitor-mono"))
	/* from silence to unity; -12 dB is where a dim is felt and talk heard */
	, _dim_level (make_level ("monitor-dim-level", 0.f, 1.f, dB_to_amplitude (-12.f)))
	, _solo_boost (make_level ("monitor-solo-boost", 1.f, dB_to_amplitude (10.f), 1.f))
{
	set_display_to_user (false);
	// There is at least one channel, even when 0 are asked for. Each is allocated separately
	// because its atomics cannot be moved when the vector grows.
	for (uint32_t c = 0; c < std::max<uint32_t> (1, channels); ++c) {
		_chan.emplace_back (new Channel);
	}
	// Connected after the levels got their first values, so construction does not mark the session
	// dirty.
	for (auto const& c : { _cut_all, _dim_all, _mono, _dim_level, _solo_boost }) {
		c->Changed.connect_same_thread (_control_connections,
						[this] (bool, Kiln::Controllable::GroupControlDisposition) {
							_session.set_dirty ();
							Changed (); /* EMIT SIGNAL */
						});
	}
}

MonitorProcessor::~MonitorProcessor () {}

// Null for an index past the last channel; the setters then do nothing and the getters return
// false.
MonitorProcessor::Channel*
MonitorProcessor::channel (uint32_t chn) const
{
	return chn < _chan.size () ? _chan[chn].get () : nullptr;
}

// what selects the switch to change. exchange gives the old value, so setting it again to the same
// value has no effect on the session and emits nothing.
void
MonitorProcessor::set (std::atomic<bool> Channel::*what, uint32_t chn, bool yn)
{
	Channel* c = channel (chn);
	if (!c || (c->*what).exchange (yn) == yn) {
		return;
	}
	_session.set_dirty ();
	Changed (); /* EMIT SIGNAL */
}

void
MonitorProcessor::set_cut (uint32_t chn, bool yn)
{
	set (&Channel::cut, chn, yn);
}
void
MonitorProcessor::set_dim (uint32_t chn, bool yn)
{
	set (&Channel::dim, chn, yn);
}
void
MonitorProcessor::set_solo (uint32_t chn, bool yn)
{
	set (&Channel::solo, chn, yn);
}
void
MonitorProcessor::set_polarity (uint32_t chn, bool yn)
{
	set (&Channel::invert, chn, yn);
}
void
MonitorProcessor::set_mono (bool yn)
{
	// The listener connected in the constructor marks the session dirty and emits Changed, so
	// nothing more is needed here.
	_mono->set_value (yn ? 1.0 : 0.0);
}
void
MonitorProcessor::set_cut_all (bool yn)
{
	_cut_all->set_value (yn ? 1.0 : 0.0);
}
void
MonitorProcessor::set_dim_all (bool yn)
{
	_dim_all->set_value (yn ? 1.0 : 0.0);
}

bool
MonitorProcessor::cut (uint32_t chn) const
{
	Channel* c = channel (chn);
	return c && c->cut.load ();
}

bool
MonitorProcessor::dimmed (uint32_t chn) const
{
	Channel* c = channel (chn);
	return c && c->dim.load ();
}

bool
MonitorProcessor::soloed (uint32_t chn) const
{
	Channel* c = channel (chn);
	return c && c->solo.load ();
}

bool
MonitorProcessor::inverted (uint32_t chn) const
{
	Channel* c = channel (chn);
	return c && c->invert.load ();
}

bool
MonitorProcessor::mono () const
{
	return _mono->get_value () > 0.5;
}
bool
MonitorProcessor::cut_all () const
{
	return _cut_all->get_value () > 0.5;
}
bool
MonitorProcessor::dim_all () const
{
	return _dim_all->get_value () > 0.5;
}

// One soloed channel is enough: run then silences each channel that is not soloed.
bool
MonitorProcessor::monitor_active () const
{
	for (auto const& c : _chan) {
		if (c->solo.load ()) {
			return true;
		}
	}
	return false;
}

void
MonitorProcessor::run (BufferSet& bufs, samplepos_t, pframes_t nframes) noexcept
{
	if (nframes == 0) {
		return;
	}
	// The mono buffer limits the block; frames past its size are left as they came.
	nframes = std::min<pframes_t> (nframes, (pframes_t) _mono_buf.size ());
	const uint32_t n = std::min<uint32_t> (bufs.count (), (uint32_t) _chan.size ());
	if (n == 0) {
		return;
	}
	if (mono () && n > 1) {
		/* every channel carries the mean, so a centred source keeps its level */
		float* m = _mono_buf.data ();
		memset (m, 0, sizeof (float) * nframes);
		for (uint32_t c = 0; c < n; ++c) {
			Sample const* b = bufs.channel (c);
			for (pframes_t i = 0; i < nframes; ++i) {
				m[i] += b[i];
			}
		}
		// Left 0.8 and right 0 become 0.4 on both, while 0.5 on both stays 0.5.
		const float scale = 1.f / (float) n;
		for (uint32_t c = 0; c < n; ++c) {
			Sample* b = bufs.channel (c);
			for (pframes_t i = 0; i < nframes; ++i) {
				b[i] = m[i] * scale;
			}
		}
	}
	const bool all_cut = cut_all ();
	const bool all_dim = dim_all ();
	const bool solo_active = monitor_active ();
	const float dim = (float) _dim_level->get_value ();
	// The boost applies only while something is being listened to; otherwise the gain starts from
	// unity.
	const float boost = _session.route_context ().listening () ? (float) _solo_boost->get_value () : 1.f;
	for (uint32_t c = 0; c < n; ++c) {
		Channel& ch = *_chan[c];
		float target = boost;
		if (all_cut || ch.cut.load (std::memory_order_relaxed) ||
		    (solo_active && !ch.solo.load (std::memory_order_relaxed))) {
			target = 0.f;
		}
		// Dimming the bus and the channel together lowers the level once, not twice. With a boost
		// of 1 and a dim of 0.25, an inverted channel ends at -0.25; a cut one stays at 0 whatever
		// follows.
		if (all_dim || ch.dim.load (std::memory_order_relaxed)) {
			target *= dim;
		}
		if (ch.invert.load (std::memory_order_relaxed)) {
			target = -target;
		}
		// current carries the gain over between blocks, so a switch glides to its new level
		// instead of clicking.
		glide_gain (bufs.channel (c), ch.current, target, nframes);
	}
}

XMLNode&
MonitorProcessor::get_state ()
{
	XMLNode& node = Processor::get_state ();
	node.set_property ("type", std::string (state_type ()));
	node.set_property ("channels", (uint32_t) _chan.size ());
	std::vector<bool> cut, dim, solo, invert;
	for (auto const& c : _chan) {
		cut.push_back (c->cut.load ());
		dim.push_back (c->dim.load ());
		solo.push_back (c->solo.load ());
		invert.push_back (c->invert.load ());
	}
	node.set_property ("cut", bits (cut));
	node.set_property ("dim", bits (dim));
	node.set_property ("solo", bits (solo));
	node.set_property ("invert", bits (invert));
	for (auto const& c : { _cut_all, _dim_all, _mono, _dim_level, _solo_boost }) {
		node.add_child_nocopy (c->get_state ());
	}
	return node;
}

int
MonitorProcessor::set_state (XMLNode const& node, int version)
{
	Processor::set_state (node, version);
	/* the bus keeps its own channel count: a saved channel past it is dropped */
	const std::pair<const char*, std::atomic<bool> Channel::*> switches[] = { { "cut", &Channel::cut },
										  { "dim", &Channel::dim },
										  { "solo", &Channel::solo },
										  { "invert", &Channel::invert } };
	for (auto const& s : switches) {
		std::string v;
		node.get_property (s.first, v);
		// A missing or short string turns the remaining channels off: "10" on three channels
		// leaves just the first on.
		for (size_t c = 0; c < _chan.size (); ++c) {
			(_chan[c].get ()->*s.second).store (c < v.size () && v[c] == '1');
		}
	}
	for (XMLNode* child : node.children ("Controllable")) {
		std::string n;
		child->get_property ("name", n);
		for (auto const& c : { _cut_all, _dim_all, _mono, _dim_level, _solo_boost }) {
			// A true result means a saved value had to be clamped, which is noted as a repair.
			if (c->name () == n && c->restore_state (*child, version)) {
				_session.note_repair ("control values outside their range were clamped");
			}
		}
	}
	Changed (); /* EMIT SIGNAL */
	return 0;
}

} // namespace SORREL
