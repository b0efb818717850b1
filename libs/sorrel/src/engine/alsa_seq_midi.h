/* AlsaSeqMidi: the ALSA back end's MIDI devices, through the ALSA
 * sequencer. A device is a sequencer port of another client; for each
 * device used the engine's client gets a port of its own subscribed to it,
 * one for what the device sends and one for what goes to it.
 *
 * A reader thread takes the device's events as they come, with the time
 * of arrival, into a lock-free ring per input; the process thread places
 * them in the cycle by that time. What the process thread puts out goes
 * through a ring per output to a writer thread that sends each event one
 * period after the cycle that made it, at its offset in the cycle.
 *
 * list(), start() and stop() are for the back end's set-up thread (they
 * block and allocate); cycle(), read_input() and write_output() are the
 * process thread's and never lock or allocate. */
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <alsa/asoundlib.h>

#include <kiln/ringbuffer.h>

#include "sorrel/types.h"

namespace SORREL {

class PortEngine;

class AlsaSeqMidi
{
public:
	struct Device {
		std::string name;
		int client;
		int port;
		/* the device sends (we can read from it), the device takes */
		bool sends;
		bool takes;
	};

	/* the sequencer's MIDI ports of other clients; empty without a sequencer */
	static std::vector<Device> list ();

	AlsaSeqMidi () {}
	~AlsaSeqMidi () { stop (); }

	/* opens the client, its ports and subscriptions, starts the threads;
	 * 0 on success (nothing stays open on failure) */
	int start (std::string const& client_name, std::vector<Device> const& devices, float rate, uint32_t block);
	void stop ();

	size_t n_inputs () const { return _inputs.size (); }
	size_t n_outputs () const { return _outputs.size (); }
	std::string const& input_name (size_t i) const { return _inputs[i]->name; }
	std::string const& output_name (size_t i) const { return _outputs[i]->name; }

	/* process thread: the start of a cycle, then the device events of
	 * each input into its port buffer, and each output's port buffer out */
	void cycle ();
	void read_input (size_t i, PortEngine&, void* buffer, pframes_t nframes);
	void write_output (size_t i, PortEngine&, void* buffer);

private:
	static const size_t max_event = 256;
	struct Header {
		int64_t time_ns;
		uint32_t size;
	};
	struct Endpoint {
		std::string name;
		int port = -1;
		int peer_client = -1;
		int peer_port = -1;
		snd_midi_event_t* codec = nullptr;
		std::unique_ptr<Kiln::RingBuffer<uint8_t>> ring;
		~Endpoint ();
	};

	void reader ();
	void writer ();
	static bool push (Kiln::RingBuffer<uint8_t>&, int64_t time_ns, uint8_t const*, size_t);
	static bool peek_header (Kiln::RingBuffer<uint8_t>&, Header&);

	snd_seq_t* _seq = nullptr;
	std::vector<std::unique_ptr<Endpoint>> _inputs;
	std::vector<std::unique_ptr<Endpoint>> _outputs;
	std::thread _reader;
	std::thread _writer;
	std::atomic<bool> _stop { false };
	double _rate = 48000;
	int64_t _period_ns = 0;
	/* the process thread's */
	int64_t _cycle_ns = 0;
	int64_t _last_cycle_ns = 0;
};

} // namespace SORREL
