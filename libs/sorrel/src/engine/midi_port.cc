/*
 * Keeps a MIDI port entered in the manager's lists of served and traced ports, and feeds a traced
 * port's events to its parser. The parser pointer is atomic because trace_cycle () may read it
 * while set_trace () swaps it.
 */
#include "sorrel/midi_port.h"

#include <notewire/parser.h>

#include <kiln/error.h>

#include "sorrel/port_manager.h"

namespace SORREL {

MidiPort::MidiPort (std::string const& name, bool is_output)
	: Port (name, DataType::MIDI, is_output)
{
}

MidiPort::~MidiPort ()
{
	set_trace (nullptr);
	set_served (false);
}

bool
MidiPort::set_served (bool yn)
{
	// With nothing to change, or no manager, the result tells whether the port is already in the
	// wanted state.
	if (!_manager || yn == _served) {
		return yn == _served;
	}
	if (yn) {
		_served = _manager->_served.add (this);
		if (!_served) {
			Kiln::warning << "too many MIDI ports served at once: " << name () << " is not" << endmsg;
		}
		return _served;
	}
	_served = false;
	_manager->_served.remove (this);
	return true;
}

void
MidiPort::set_trace (MIDI::Parser* p)
{
	MIDI::Parser* old = _trace.exchange (p);
	if (!_manager || old == p) {
		return;
	}
	// Only a change from or to null touches the list; swapping one parser for another keeps the
	// entry.
	if (!old) {
		if (!_manager->_traced.add (this)) {
			_trace.store (nullptr);
			Kiln::warning << "too many MIDI ports traced at once: " << name () << " is not" << endmsg;
		}
	} else if (!p) {
		_manager->_traced.remove (this);
	} else {
		/* the old parser may be in use by the cycle now running */
		_manager->_traced.wait ();
	}
}

void
MidiPort::trace_cycle (pframes_t nframes, samplepos_t cycle_start)
{
	MIDI::Parser* p = _trace.load ();
	PortEngine::PortHandle h = port_handle ();
	PortEngine* pe = p && h && _manager ? _manager->port_engine () : nullptr;
	void* buf = pe ? pe->get_buffer (h, nframes) : nullptr;
	if (!buf) {
		return;
	}
	const uint32_t n = pe->get_midi_event_count (buf);
	for (uint32_t i = 0; i < n; ++i) {
		pframes_t t;
		size_t size;
		uint8_t const* data;
		if (pe->midi_event_get (t, size, &data, buf, i) == 0) {
			// Event times count from the cycle's start: offset 64 in a cycle at 48000 is fed as
			// 48064.
			p->feed (data, size, cycle_start + t);
		}
	}
}

} // namespace SORREL
