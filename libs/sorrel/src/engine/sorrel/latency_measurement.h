/* LatencyMeasurement: the engine's round-trip measurement. It registers
 * an output "latency_out" that sends the detector's test signal to a port
 * of the user's choice and an input "latency_in" that takes it back from
 * another, and runs the audio detector (MTDM) on them in each cycle; for
 * a MIDI device the same with "latency_midi_out", "latency_midi_in" and
 * the MIDI detector (MIDIDM).
 *
 * prepare(), start(), stop() and the port choice are for one non-audio
 * thread (they may block: port registration, connections, the process
 * lock); run() is the process thread's and neither locks nor allocates. */
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include <glibmm/threads.h>

#include <boost/shared_ptr.hpp>

#include "sorrel/mididm.h"
#include "sorrel/mtdm.h"
#include "sorrel/types.h"

namespace SORREL {

class AudioPort;
class MidiPort;
class Port;
class PortManager;

class LatencyMeasurement
{
public:
	LatencyMeasurement (PortManager&, Glib::Threads::Mutex& process_lock);
	~LatencyMeasurement ();

	/* registers the two ports; 0 when both are registered */
	int prepare ();
	/* the far ends by full name: where the signal goes, where it comes back */
	void set_output_port (std::string const& n) { _output_name = n; }
	void set_input_port (std::string const& n) { _input_name = n; }
	/* connects the ports and starts the audio or the MIDI detector
	 * afresh; 0 when started */
	int start (bool midi);
	/* stops the detector and drops the ports (may be called again) */
	void stop ();
	bool running () const { return _active.load (); }

	/* the detector, from the first prepare() on; it keeps its last
	 * result after stop() */
	MTDM* mtdm () const { return _prepared_once ? _mtdm.get () : nullptr; }
	MIDIDM* mididm () const { return _prepared_once ? _mididm.get () : nullptr; }
	/* what the back end itself counts between the two ports: the output's
	 * playback latency and the input's capture latency (after stop(), as
	 * it was then) */
	uint32_t signal_delay () const;

	/* process thread */
	void run (pframes_t nframes);

private:
	PortManager& _manager;
	Glib::Threads::Mutex& _process_lock;
	std::unique_ptr<MTDM> _mtdm;
	std::unique_ptr<MIDIDM> _mididm;
	boost::shared_ptr<AudioPort> _out;
	boost::shared_ptr<AudioPort> _in;
	boost::shared_ptr<MidiPort> _midi_out;
	boost::shared_ptr<MidiPort> _midi_in;
	/* the pair the process thread runs, set under the process lock */
	Port* _rt_out = nullptr;
	Port* _rt_in = nullptr;
	bool _rt_midi = false;
	bool _ports_ready = false;
	bool _prepared_once = false;
	uint32_t _last_signal_delay = 0;
	std::atomic<bool> _active { false };
	std::string _output_name;
	std::string _input_name;
};

} // namespace SORREL
