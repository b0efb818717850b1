/*
 * Sends a route's signal out through one set of ports and takes back what returns through another.
 * In normal running each channel's buffer is published on a send port and then overwritten with
 * the input of the matching return port. While latency detection is on, the detector's tones go
 * out instead and the first return port feeds the detector. The _detecting flag carries that
 * choice from the control methods to run. On restore, the names are set first, then the ports are
 * made, then each IO takes its own state.
 */
#include "sorrel/port_insert.h"
#include "sorrel/route_context.h"

#include <algorithm>
#include <cstring>

#include <kiln/error.h>
#include <kiln/tsan_lock.h>
#include <kiln/xml++.h>

#include "sorrel/audioengine.h"
#include "sorrel/io.h"
#include "sorrel/port_manager.h"
#include "sorrel/route.h"

namespace SORREL {

PortInsert::PortInsert (RouteContext& s, std::string const& name, uint32_t channels)
	: Processor (s, name)
	, _channels (channels)
	, _input (new IO (name + "/return", IO::Input))
	, _output (new IO (name + "/send", IO::Output))
	, _tones (Route::max_block, 0.f)
{
}

PortInsert::~PortInsert () {}

// Either both sides get their ports or neither keeps any: with the engine running, one port
// without a handle cuts both to zero before the throw, and no change is signalled. Without a
// running engine, ports that have no handle yet are accepted.
void
PortInsert::ensure_io (uint32_t n)
{
	_output->ensure_ports (n);
	_input->ensure_ports (n);
	AudioEngine* e = AudioEngine::instance ();
	if (e && e->running ()) {
		for (IO* io : { _output.get (), _input.get () }) {
			for (Port* p : io->ports ()) {
				if (!p->port_handle ()) {
					// The name is read before the ports are cut, since p may not outlive that.
					const std::string why = "cannot register " + p->name ();
					_output->ensure_ports (0);
					_input->ensure_ports (0);
					throw PortManager::PortRegistrationFailure (why);
				}
			}
		}
	}
	_output->changed (IOChange (IOChange::ConfigurationChanged), this); /* EMIT SIGNAL */
	_input->changed (IOChange (IOChange::ConfigurationChanged), this);  /* EMIT SIGNAL */
}

void
PortInsert::set_name (std::string const& n)
{
	Processor::set_name (n);
	_output->set_name (n + "/send");
	_input->set_name (n + "/return");
}

void
PortInsert::drop_ports ()
{
	stop_latency_detection ();
	for (IO* io : { _output.get (), _input.get () }) {
		io->disconnect_all ();
		io->ensure_ports (0);
		io->changed (IOChange (IOChange::ConfigurationChanged), this); /* EMIT SIGNAL */
	}
}

void
PortInsert::set_measured_latency (samplecnt_t l)
{
	// A negative measurement is stored as 0.
	_latency.store (std::max<samplecnt_t> (0, l));
}

void
PortInsert::start_latency_detection ()
{
	/* the detector starts afresh while no cycle runs */
	AudioEngine* e = AudioEngine::instance ();
	if (e) {
		// The lock keeps the reset from falling in the middle of a block's _mtdm.process, and the
		// flag goes up last so that detection begins with a cleared detector.
		Kiln::TsanLock lm (e->process_lock ());
		_mtdm.reset ();
		_detecting.store (true);
	} else {
		_mtdm.reset ();
		_detecting.store (true);
	}
}

void
PortInsert::stop_latency_detection ()
{
	_detecting.store (false);
}

void
PortInsert::run (BufferSet& bufs, samplepos_t, pframes_t nframes) noexcept
{
	// Detection runs even on an inactive insert. Outside the process callback the buffers are left
	// as they came, so the signal passes through.
	if (!AudioEngine::in_process_callback () || (!active () && !_detecting.load (std::memory_order_relaxed))) {
		return;
	}
	nframes = std::min (nframes, Route::max_block);
	// A channel needs a port on both sides: 3 sends with 2 returns give n = 2.
	const uint32_t n = std::min (_output->n_audio_rt (), _input->n_audio_rt ());
	if (_detecting.load (std::memory_order_relaxed)) {
		Sample const* in = n ? _input->audio_rt (0)->backend_input (nframes) : nullptr;
		_mtdm.process (nframes, in, _tones.data ());
		/* the route hears silence, the other ports send it */
		for (uint32_t c = 0; c < bufs.count (); ++c) {
			memset (bufs.channel (c), 0, sizeof (Sample) * nframes);
		}
		// Channel 0 was zeroed just above and serves as the silence for ports 1 and up, so with no
		// channels nothing is published.
		for (uint32_t i = 0; i < n && bufs.count (); ++i) {
			AudioPort& p = *_output->audio_rt (i);
			p.set_buffer (i == 0 ? _tones.data () : bufs.channel (0), nframes);
			p.publish (nframes);
		}
		return;
	}
	// The sends need their own loop ahead of the next one, which overwrites the same buffers with
	// the returns.
	for (uint32_t i = 0; i < n && i < bufs.count (); ++i) {
		AudioPort& p = *_output->audio_rt (i);
		p.set_buffer (bufs.channel (i), nframes);
		p.publish (nframes);
	}
	for (uint32_t c = 0; c < bufs.count (); ++c) {
		// With 2 port pairs and 4 channels, channels 2 and 3 get a null input and fall silent.
		Sample const* in = c < n ? _input->audio_rt (c)->backend_input (nframes) : nullptr;
		if (in) {
			memcpy (bufs.channel (c), in, sizeof (Sample) * nframes);
		} else {
			/* nothing comes back on this channel: what went out is gone */
			memset (bufs.channel (c), 0, sizeof (Sample) * nframes);
		}
	}
}

XMLNode&
PortInsert::get_state ()
{
	XMLNode& node = Processor::get_state ();
	node.set_property ("type", std::string ("port"));
	node.set_property ("latency", (int64_t) _latency.load ());
	node.add_child_nocopy (_output->get_state ());
	node.add_child_nocopy (_input->get_state ());
	return node;
}

int
PortInsert::set_state (XMLNode const& node, int version)
{
	Processor::set_state (node, version);
	int result = 0;
	set_name (name ());
	int64_t l;
	if (node.get_property ("latency", l)) {
		set_measured_latency (l);
	}
	// Both sides get the larger saved port count: 2 sends and 1 return restore as 2 and 2.
	uint32_t n = 0;
	for (XMLNode* io : node.children ("IO")) {
		n = std::max (n, (uint32_t) io->children ("Port").size ());
	}
	try {
		ensure_io (n);
	} catch (PortManager::PortRegistrationFailure const& e) {
		Kiln::warning << "\"" << name () << "\": " << e.what () << endmsg;
		result = -1;
	}
	for (XMLNode* io : node.children ("IO")) {
		std::string dir;
		// The direction decides which side takes the state, so the order of the IO children does
		// not matter; anything but "Input" goes to the send side.
		io->get_property ("direction", dir);
		(dir == "Input" ? _input : _output)->set_state (*io, version);
	}
	/* without its ports the insert is kept, but the caller learns of it */
	return result;
}

} // namespace SORREL
