/* PortGraphBackend: the ports of a back end without a server (the dummy
 * and ALSA back ends): the device's physical ports ("system:capture_N",
 * "system:playback_N") and the engine's, their connections, and one
 * buffer per port, an input's holding the sum of what is connected to it.
 *
 * The rate and block size the device runs at are set here, with the
 * limits every such back end shares, while it is stopped.
 *
 * Registration and connections change under a mutex in non-audio threads.
 * The process thread try-locks it for a whole cycle (cycle_begin/
 * cycle_end) and skips the engine for that cycle when it is held, so it
 * never waits. */
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "sorrel/audio_backend.h"

namespace SORREL {

class PortGraphBackend : public AudioBackend
{
public:
	PortGraphBackend (Client&, std::string const& client_name);
	~PortGraphBackend () override;

	std::string my_name () const override { return _client_name; }
	bool port_engine_available () const override { return true; }

	/* the shortest and longest block a device may run with */
	static constexpr uint32_t min_buffer_size = 16;
	static constexpr uint32_t max_buffer_size = 8192;

	/* refused (-1) while running or outside the limits */
	int set_sample_rate (float) override;
	int set_buffer_size (uint32_t) override;
	float sample_rate () const override { return _rate; }
	uint32_t buffer_size () const override { return _block; }

	PortHandle register_port (std::string const& shortname, DataType, PortFlags) override;
	void unregister_port (PortHandle) override;
	int set_port_name (PortHandle, std::string const&) override;
	std::string get_port_name (PortHandle) const override;
	PortHandle get_port_by_name (std::string const&) const override;
	PortFlags get_port_flags (PortHandle) const override;
	DataType port_data_type (PortHandle) const override;
	std::string get_pretty_name (std::string const&) const override;
	int set_pretty_name (PortHandle, std::string const&) override;
	int get_ports (std::string const& pattern, DataType, PortFlags, std::vector<std::string>&) const override;
	int connect (std::string const&, std::string const&) override;
	int disconnect (std::string const&, std::string const&) override;
	int disconnect_all (PortHandle) override;
	bool connected (PortHandle) const override;
	bool connected_to (PortHandle, std::string const&) const override;
	int get_connections (PortHandle, std::vector<std::string>&) const override;
	bool names_port_changes () const override { return true; }
	void* get_buffer (PortHandle, pframes_t) override;
	LatencyRange get_latency_range (PortHandle, bool for_playback) const override;
	void set_latency_range (PortHandle, bool for_playback, LatencyRange) override;
	/* the device's ports take them at once, stopped or running */
	int set_systemic_input_latency (uint32_t) override;
	int set_systemic_output_latency (uint32_t) override;
	uint32_t get_midi_event_count (void*) override;
	int midi_event_get (pframes_t&, size_t&, uint8_t const**, void*, uint32_t) override;
	int midi_event_put (void*, pframes_t, uint8_t const*, size_t) override;
	void midi_clear (void*) override;

protected:
	struct GraphPort;
	struct MidiEventBuffer;

	/* Non-audio: a MIDI device's port ("system:midi_capture_N" sends
	 * what the device played, "system:midi_playback_N" takes what goes
	 * to it); removed again with remove_physical_midi_ports(). */
	GraphPort* add_physical_midi_port (bool capture, std::string const& pretty, LatencyRange);
	void remove_physical_midi_ports ();
	/* Process thread, between cycle_begin and cycle_end: the buffer of a
	 * MIDI capture port, cleared, to put the device's events in; the
	 * merged events of a MIDI playback port. */
	void* midi_capture_buffer (GraphPort*);
	void* midi_playback_buffer (GraphPort*);

	/* Non-audio, while stopped: the device's ports for these counts
	 * ("system:capture_1" ...), pretty names given by the back end,
	 * latencies as the device adds them. */
	void make_physical_ports (uint32_t n_in, uint32_t n_out, std::string const& in_pretty,
				  std::string const& out_pretty, uint32_t max_block);
	void drop_physical_ports ();
	/* what the device adds on its way in and out: the systemic latencies,
	 * and what a back end's buffering adds to them */
	virtual uint32_t device_capture_latency () const { return systemic_input_latency (); }
	virtual uint32_t device_playback_latency () const { return systemic_output_latency (); }
	/* holding _lock: the device's audio ports take those */
	void set_device_latencies ();

	/* Process thread: false when the graph is being changed (the cycle
	 * then runs without the engine). */
	bool cycle_begin ();
	void cycle_end ();
	/* Process thread, between cycle_begin and cycle_end: a capture port's
	 * buffer to fill, a playback port's summed samples to send. */
	Sample* capture_buffer (uint32_t chn);
	Sample const* playback_buffer (uint32_t chn, pframes_t);

	Client& _client;
	float _rate = 48000.f;
	uint32_t _block = 1024;

private:
	GraphPort* find (std::string const&) const;
	bool valid (PortHandle) const;
	int make_connection (std::string const&, std::string const&, bool connect);
	void erase_ports (std::vector<GraphPort*> const&);
	/* holding _lock: takes the port in, found by its name from then on */
	GraphPort* add_port (GraphPort*);
	void forget_port (GraphPort*);
	/* holding _lock: the port and those connected to it are to be named
	 * to the client as changed */
	void touch (GraphPort*);
	/* not holding _lock: names what was touched, then tells of a change
	 * (wake) or leaves it for the client's next look */
	void tell (bool wake = true);

	std::string _client_name;
	mutable std::mutex _lock;
	std::vector<std::unique_ptr<GraphPort>> _ports;
	/* the same ports by name and by handle, so that a session of many
	 * tracks registers and looks up its ports in constant time */
	std::unordered_map<std::string, GraphPort*> _by_name;
	std::unordered_set<PortHandle> _handles;
	std::vector<GraphPort*> _capture;
	std::vector<GraphPort*> _playback;
	std::vector<GraphPort*> _midi_physical;
	/* the device's ports in the order of _ports: a look for them (one
	 * for every track made) need not walk the session's ports */
	std::vector<GraphPort*> _physical;
	std::vector<std::string> _touched;
	/* what a port's buffer holds: a block of the engine's, or the
	 * device's when that is longer (the back ends' periods) */
	uint32_t _max_block = 1024;
	uint32_t _device_block = 0;
};

} // namespace SORREL
