/*
 * Adds the signal from its own input ports to a route's buffers. Each block is copied from the
 * ports into private buffers, run through the gain stage, metered if someone asked for it, and
 * then summed onto what the route already carries. The private samples belong to _bufs, while
 * _ptrs gives the processors their addresses. On restore, the ports are made before the IO takes
 * its state, and a failed registration is reported through the return value.
 */
#include "sorrel/return.h"
#include "sorrel/route_context.h"

#include <algorithm>
#include <cstring>

#include <kiln/error.h>
#include <kiln/xml++.h>

#include "sorrel/amp.h"
#include "sorrel/audioengine.h"
#include "sorrel/io.h"
#include "sorrel/meter.h"
#include "sorrel/port_manager.h"
#include "sorrel/route.h"

namespace SORREL {

namespace {

// The gain runs from 0, silence, to 2, twice the input; 1 leaves the level unchanged.
boost::shared_ptr<AutomationControl>
return_level ()
{
	ParameterDescriptor d (GainAutomation);
	d.lower = 0.f;
	d.upper = 2.f;
	d.normal = 1.f;
	return boost::shared_ptr<AutomationControl> (new AutomationControl ("return-level", d));
}

} // namespace

Return::Return (RouteContext& s, std::string const& name, uint32_t channels)
	: Processor (s, name)
	, _input (new IO (name, IO::Input))
	, _amp (new Amp (s, "amp", return_level (), ChanCount (DataType::AUDIO, channels)))
	, _meter (new PeakMeter (s, "meter", channels))
	, _bufs (channels, std::vector<Sample> (Route::max_block, 0.f))
{
	_meter->configure (ChanCount (DataType::AUDIO, channels));
	// _ptrs points into the storage of _bufs, so resizing those vectors later would mean filling
	// _ptrs again.
	for (auto& b : _bufs) {
		_ptrs.push_back (b.data ());
	}
}

Return::~Return () {}

boost::shared_ptr<AutomationControl>
Return::gain_control () const
{
	return _amp->gain_control ();
}

// With the engine running, one port without a handle removes them all and throws before the change
// is signalled. The loop must not go on after ensure_ports (0), as it walks the ports just
// removed.
void
Return::ensure_io (uint32_t n)
{
	_input->ensure_ports (n);
	AudioEngine* e = AudioEngine::instance ();
	for (Port* p : _input->ports ()) {
		if (e && e->running () && !p->port_handle ()) {
			const std::string why = "cannot register " + p->name ();
			_input->ensure_ports (0);
			throw PortManager::PortRegistrationFailure (why);
		}
	}
	_input->changed (IOChange (IOChange::ConfigurationChanged), this); /* EMIT SIGNAL */
}

void
Return::set_name (std::string const& n)
{
	Processor::set_name (n);
	_input->set_name (n);
}

void
Return::drop_ports ()
{
	_input->disconnect_all ();
	_input->ensure_ports (0);
	_input->changed (IOChange (IOChange::ConfigurationChanged), this); /* EMIT SIGNAL */
}

void
Return::set_metering (bool yn)
{
	// Requests are counted, so metering goes on until each set_metering (true) has been matched by
	// a false.
	if (yn) {
		++_metering;
		return;
	}
	int n = _metering.load ();
	// A failed exchange reloads n, and the loop ends at 0, so the count cannot go negative. If two
	// threads release a count of 1, one takes it to 0 and the other then sees 0 and stops.
	while (n > 0 && !_metering.compare_exchange_weak (n, n - 1)) {
	}
}

void
Return::run (BufferSet& bufs, samplepos_t pos, pframes_t nframes) noexcept
{
	/* a render outside the engine's cycle has no ports to read */
	if (!active () || !AudioEngine::in_process_callback ()) {
		return;
	}
	nframes = std::min (nframes, Route::max_block);
	const uint32_t np = _input->n_audio_rt ();
	// The same index is used for _ptrs and for the route's buffers, so the smaller count sets the
	// limit.
	const uint32_t n = std::min (channels (), bufs.count ());
	// One port and two channels give min (1, 0) = 0 for the second channel, so both hear port 0.
	// With no ports, p is null and the channel is silent.
	for (uint32_t c = 0; c < n; ++c) {
		/* fewer ports than channels: the last port feeds the rest */
		AudioPort* p = np ? _input->audio_rt (std::min (c, np - 1)) : nullptr;
		Sample const* in = p ? p->backend_input (nframes) : nullptr;
		if (in) {
			memcpy (_ptrs[c], in, sizeof (Sample) * nframes);
		} else {
			memset (_ptrs[c], 0, sizeof (Sample) * nframes);
		}
	}
	// This set refers to the private buffers, so the gain works on them in place and the route's
	// own signal is not scaled.
	BufferSet mine;
	mine.set (_ptrs.data (), n, nframes);
	_amp->run (mine, pos, nframes);
	if (_metering.load (std::memory_order_relaxed) > 0) {
		_meter->run (mine, pos, nframes);
	}
	for (uint32_t c = 0; c < n; ++c) {
		Sample* d = bufs.channel (c);
		Sample const* s = _ptrs[c];
		for (pframes_t i = 0; i < nframes; ++i) {
			d[i] += s[i];
		}
	}
}

XMLNode&
Return::get_state ()
{
	XMLNode& node = Processor::get_state ();
	node.set_property ("type", std::string ("return"));
	node.set_property ("gain", gain_control ()->get_value ());
	node.add_child_nocopy (_input->get_state ());
	return node;
}

int
Return::set_state (XMLNode const& node, int version)
{
	Processor::set_state (node, version);
	int result = 0;
	set_name (name ());
	double g;
	if (node.get_property ("gain", g)) {
		gain_control ()->set_value (g);
	}
	// Without an IO child the ports stay as they are, while an IO child without Port children cuts
	// them to none.
	if (XMLNode const* io = node.child ("IO")) {
		try {
			ensure_io ((uint32_t) io->children ("Port").size ());
		} catch (PortManager::PortRegistrationFailure const& e) {
			Kiln::warning << "\"" << name () << "\": " << e.what () << endmsg;
			result = -1;
		}
		_input->set_state (*io, version);
	}
	/* without its ports the return is kept, but the caller learns of it */
	return result;
}

} // namespace SORREL
