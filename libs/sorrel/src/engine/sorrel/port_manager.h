/* PortManager: the engine's registry of its own ports and the way to the
 * back end's port calls: physical ports, connections by name, pretty
 * names. The audio engine is the one port manager.
 *
 * Non-audio threads; calls may block. Ports add and remove themselves;
 * what the back end tells of ports coming and going is taken up in the
 * engine's notifier thread (reconnect what was waiting for a port). */
#pragma once

#include <atomic>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <boost/shared_ptr.hpp>

#include <kiln/signals.h>

#include "sorrel/midi_port_slots.h"
#include "sorrel/port_engine.h"

namespace SORREL {

class MidiPort;
class Port;

/* what the user says a MIDI port of a device or another program carries */
enum MidiPortFlags {
	MidiPortMusic = 0x1,     // music performance data
	MidiPortControl = 0x2,   // control data
	MidiPortSelection = 0x4, // the selected MIDI track's input follows it
};

struct MidiPortInformation {
	std::string pretty_name;
	bool input = false; // it sends to us
	MidiPortFlags properties = MidiPortFlags (0);
	bool exists = false; // the back end has it now
};

class PortManager
{
public:
	class PortRegistrationFailure : public std::runtime_error
	{
	public:
		explicit PortRegistrationFailure (std::string const& why = "port registration failed")
			: std::runtime_error (why)
		{
		}
	};

	PortManager () {}
	virtual ~PortManager ();

	/* the back end's ports; null without a back end */
	virtual PortEngine* port_engine () const = 0;

	/* "<client>:<name>" for a short name of ours; full names stay */
	std::string make_port_name_non_relative (std::string const&) const;
	std::string short_port_name_from_port_name (std::string const&) const;
	bool port_is_mine (std::string const&) const;
	bool port_name_exists (std::string const&) const;

	/* any ports the back end has, by full name; 0 on success */
	int connect (std::string const& a, std::string const& b);
	int disconnect (std::string const& a, std::string const& b);
	bool connected (std::string const&) const;
	/* the full names the port is connected to: for one of ours what it
	 * holds (see Port::get_connections), else the back end's view */
	int get_connections (std::string const&, std::vector<std::string>&) const;
	int get_ports (std::string const& pattern, DataType, PortFlags, std::vector<std::string>&) const;
	/* device ports: physical outputs receive from us (playback), physical
	 * inputs send to us (capture); in the back end's order */
	void get_physical_outputs (DataType, std::vector<std::string>&, int include_flags = 0,
				   int exclude_flags = 0) const;
	void get_physical_inputs (DataType, std::vector<std::string>&, int include_flags = 0,
				  int exclude_flags = 0) const;
	std::string get_pretty_name_by_name (std::string const&) const;
	int set_port_pretty_name (std::string const& port, std::string const& pretty);
	/* one of our ports by full or short name */
	Port* find_port (std::string const&) const;
	/* the same, held: empty for a name without a port of ours or for a
	 * port no shared pointer owns */
	boost::shared_ptr<Port> get_port_by_name (std::string const&) const;
	/* our registered ports of that type, in the back end's order */
	int get_ports (DataType, std::list<boost::shared_ptr<Port>>&) const;
	LatencyRange get_latency_range (std::string const& port, bool playback) const;

	/* engine side */
	void add_port (Port*);
	void remove_port (Port*);
	/* registers every port with the back end and makes their recorded
	 * connections */
	void reestablish_ports ();
	void drop_ports ();
	void reconnect_ports ();
	/* the back end told of ports or connections changing; true when it
	 * is to be called again shortly */
	bool refresh_ports ();
	/* A back end that names its port changes (names_port_changes) told
	 * of this one (any thread: only noted). Its looks then see just the
	 * ports named, those whose records changed and those with something
	 * left to settle, not every port of a large session. */
	void note_port_touched (std::string const& full_name);
	/* While one is held (a session loading, routes made in a batch), the
	 * notifier leaves the ports alone, and looks at them once the last
	 * goes: a look at each of thousands of ports for every few made would
	 * keep the maker waiting on them. */
	struct RefreshHold {
		explicit RefreshHold (PortManager&);
		~RefreshHold ();
		RefreshHold (RefreshHold const&) = delete;
		RefreshHold& operator= (RefreshHold const&) = delete;
		PortManager& _pm;
	};
	bool refresh_held () const { return _refresh_holds.load () > 0; }

	/* Process thread, at the end of each cycle: the traced MIDI ports
	 * feed their parsers (see MidiPort::set_trace). */
	void trace_midi_ports (pframes_t nframes);
	/* Process thread, every cycle whether a session runs or not: the MIDI
	 * ports served by the engine itself (MidiPort::set_served) take what
	 * waits for them or hand on what reached them. */
	void serve_midi_ports (pframes_t nframes);
	/* Process thread, in a cycle the session did not run: our outputs
	 * carry silence and no MIDI, not the last block again (the back
	 * ends keep an output's buffer from one cycle to the next). */
	void silence_outputs (pframes_t nframes);

	/* The MIDI ports of the devices and the other programs: those the
	 * back end has, in its order, then those given flags before that are
	 * gone now. A change of flags or of a MIDI port's pretty name is told
	 * by MidiPortInfoChanged, and by MidiSelectionPortsChanged as well
	 * when the selection flag changed (in the thread that made it). */
	void get_known_midi_ports (std::vector<std::string>&) const;
	MidiPortInformation midi_port_information (std::string const&) const;
	void add_midi_port_flags (std::string const&, MidiPortFlags);
	void remove_midi_port_flags (std::string const&, MidiPortFlags);
	/* The flags are kept across runs in the file midi_port_flags of the
	 * user's configuration folder, written on every change; loading
	 * replaces the flags with the file's and tells it as a change. A
	 * damaged file is moved aside with a warning. */
	void load_midi_port_flags ();
	static std::string midi_port_flags_file ();
	Kiln::Signal0<void> MidiPortInfoChanged;
	Kiln::Signal0<void> MidiSelectionPortsChanged;

	/* both ports are connected to each other */
	bool connected_to (std::string const& a, std::string const& b) const;

	/* A back end that names every connection change (one made outside
	 * this program too) noted these: each that touches a port of ours
	 * is told on PortConnectedOrDisconnected, once; the changes this
	 * program made itself, told when they were made, are left out
	 * (notifier thread). */
	void take_named_connection_changes (std::vector<std::pair<std::pair<std::string, std::string>, bool>> const&);

	/* ports of the back end came, went or changed connections (emitted
	 * in the notifier thread or the thread that made the change) */
	Kiln::Signal0<void> PortsChanged;
	/* the back end's set of ports changed (notifier thread) */
	Kiln::Signal0<void> PortRegisteredOrUnregistered;
	/* a connection was made (true) or broken between the two full
	 * names, in the thread that did it; with empty names when the back
	 * end told of connections changing elsewhere (notifier thread) */
	Kiln::Signal3<void, std::string, std::string, bool> PortConnectedOrDisconnected;

private:
	friend class MidiPort;
	friend class Port;
	/* a port takes a name (kept beside its old one until unindex_name) */
	void index_name (Port*, std::string const& short_name);
	void unindex_name (Port*, std::string const& short_name);

	/* the traced MIDI ports (MidiPort::set_trace) and those the engine
	 * serves (MidiPort::set_served) */
	MidiPortSlots<64> _traced;
	MidiPortSlots<32> _served;
	/* samples of the cycles traced so far (process thread) */
	samplepos_t _trace_clock = 0;

	mutable std::recursive_mutex _ports_lock;
	std::set<Port*> _ports;
	/* Changes of our own the back end will tell again: noted before the
	 * back end is asked, forgotten when it refuses or tells them. */
	void expect_echo (std::string const& a, std::string const& b, bool connected);
	void cancel_echo (std::string const& a, std::string const& b, bool connected);
	bool take_echo (std::string const& a, std::string const& b, bool connected);
	std::mutex _echo_lock;
	std::deque<std::pair<std::pair<std::string, std::string>, bool>> _echoes;
	/* the same by short name, so a look-up does not walk every port */
	std::unordered_multimap<std::string, Port*> _by_name;
	void change_midi_port_flags (std::string const&, MidiPortFlags, bool on);
	void save_midi_port_flags () const;
	mutable std::mutex _midi_flags_lock;
	mutable std::mutex _midi_flags_save_lock;
	std::map<std::string, MidiPortFlags> _midi_flags; // by full name
	std::atomic<int> _refresh_holds { 0 };
	/* a hold went: the notifier is to look */
	virtual void refresh_released () {}
	/* a port's record of its connections changed */
	void record_changed (Port*);
	/* what the next look is to see: all, or what was named since */
	void look_at_all_next ();
	std::mutex _look_lock;
	std::mutex _touch_lock;
	bool _look_at_all = true;
	std::unordered_set<std::string> _touched_names;
	std::unordered_set<Port*> _touched_records;
	PortEngine* _looked_at = nullptr;
	/* ours looked at again at each look until they settle (notifier
	 * thread, under _ports_lock like all below) */
	std::unordered_set<Port*> _unsettled;
	/* A hash of the connections the back end shows and our records of
	 * them, as a sum of one term per port, so that a look updates the
	 * terms of only the ports it sees. */
	std::unordered_map<std::string, uint64_t> _backend_terms;
	std::unordered_map<Port*, uint64_t> _record_terms;
	uint64_t _backend_sum = 0;
	uint64_t _record_sum = 0;
	void set_record_term (Port*, uint64_t);
	/* the back end's port names and the hash at the last refresh */
	std::unordered_set<std::string> _known_ports;
	uint64_t _known_connections = 0;
};

} // namespace SORREL
