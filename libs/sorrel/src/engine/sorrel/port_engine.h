/* PortEngine: the port side of a back end. Ports are registered under the
 * back end's client name ("<client>:<port>"), connected by full name, and
 * give one buffer per process cycle.
 *
 * Everything but get_buffer() is called from non-audio threads and may
 * block; get_buffer() is the process thread's, during a cycle, and never
 * blocks or allocates. A handle stays valid until it is unregistered or
 * the back end's ports go (stop of a server client). */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sorrel/chan_count.h"
#include "sorrel/types.h"

namespace SORREL {

enum PortFlags { IsInput = 0x1, IsOutput = 0x2, IsPhysical = 0x4, CanMonitor = 0x8, IsTerminal = 0x10 };

struct LatencyRange {
	uint32_t min = 0;
	uint32_t max = 0;
	bool operator== (LatencyRange const& o) const { return min == o.min && max == o.max; }
};

class PortEngine
{
public:
	typedef void* PortHandle;

	virtual ~PortEngine () {}

	/* the client name in front of this program's port names */
	virtual std::string my_name () const = 0;
	/* ports can be registered now (a server client is open) */
	virtual bool port_engine_available () const = 0;

	/* null when refused (name taken, no client) */
	virtual PortHandle register_port (std::string const& shortname, DataType, PortFlags) = 0;
	virtual void unregister_port (PortHandle) = 0;
	virtual int set_port_name (PortHandle, std::string const& shortname) = 0;
	virtual std::string get_port_name (PortHandle) const = 0;
	virtual PortHandle get_port_by_name (std::string const&) const = 0;
	virtual PortFlags get_port_flags (PortHandle) const = 0;
	virtual DataType port_data_type (PortHandle) const = 0;
	/* the name a device gives its port; empty when it gives none */
	virtual std::string get_pretty_name (std::string const& port) const = 0;
	virtual int set_pretty_name (PortHandle, std::string const&) = 0;

	/* full names of the ports of that type whose flags include all of
	 * flags and whose name matches the regular expression (empty: any) */
	virtual int get_ports (std::string const& pattern, DataType, PortFlags, std::vector<std::string>&) const = 0;

	/* either order of output and input is accepted; connecting ports that
	 * are already connected succeeds */
	virtual int connect (std::string const& a, std::string const& b) = 0;
	virtual int disconnect (std::string const& a, std::string const& b) = 0;
	virtual int disconnect_all (PortHandle) = 0;
	virtual bool connected (PortHandle) const = 0;
	virtual bool connected_to (PortHandle, std::string const&) const = 0;
	virtual int get_connections (PortHandle, std::vector<std::string>&) const = 0;
	/* the back end tells of every connection change by the ports' names
	 * (connection_changed_callback), our own changes included */
	virtual bool names_connection_changes () const { return false; }
	/* the back end names every port whose registration, name or
	 * connections it changed (port_touched_callback) before it tells of
	 * the change, and shows each change at once: a look at the ports
	 * needs to see only those */
	virtual bool names_port_changes () const { return false; }

	/* process thread: the port's samples for this cycle (an input's
	 * sources already summed), null for a handle without a buffer */
	virtual void* get_buffer (PortHandle, pframes_t) = 0;

	virtual LatencyRange get_latency_range (PortHandle, bool for_playback) const = 0;
	virtual void set_latency_range (PortHandle, bool for_playback, LatencyRange) = 0;

	/* Process thread, on the buffer get_buffer() gave for a MIDI port:
	 * the events of this cycle in time order (timestamps are sample
	 * offsets in the cycle). An output's buffer is cleared by its writer
	 * at the start of each cycle; put fails (non-zero) when the event is
	 * earlier than the last one put or the buffer is full. */
	virtual uint32_t get_midi_event_count (void* port_buffer);
	virtual int midi_event_get (pframes_t& timestamp, size_t& size, uint8_t const** data, void* port_buffer,
				    uint32_t index);
	virtual int midi_event_put (void* port_buffer, pframes_t timestamp, uint8_t const* data, size_t size);
	virtual void midi_clear (void* port_buffer);
};

} // namespace SORREL
