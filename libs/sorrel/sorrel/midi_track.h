/* MidiTrack: a track of MIDI regions. There is no instrument in this
 * engine, so it plays silence through its strip. Its MIDI output port
 * ("<name>/midi_out 1") carries what the track sends out: the panic.
 *
 * Non-audio threads, except fill_buffers and publish_outputs (audio
 * thread, no allocation); request_panic from any thread. */
#pragma once

#include <atomic>
#include <memory>

#include "sorrel/track.h"

namespace SORREL {

class MidiTrack : public Track
{
public:
	MidiTrack (Session&, std::string const& name, uint32_t n_channels = 2);
	~MidiTrack () override;

	Port& midi_output () const { return *_midi_out; }
	/* the next cycle sends all notes off, all sound off and a controller
	 * reset on all 16 channels */
	void request_panic () { _panic_pending.store (true, std::memory_order_release); }

	/* Step entry: the GUI enters notes one by one instead of the track
	 * recording them. Not kept in the state; StepEditStatusChange tells
	 * of every change, in the setter's thread. */
	bool step_editing () const { return _step_editing; }
	void set_step_editing (bool);
	Kiln::Signal1<void, bool> StepEditStatusChange;

protected:
	void fill_buffers (samplepos_t position, pframes_t nframes, bool rolling) override;
	void publish_outputs (pframes_t nframes) override;

private:
	std::unique_ptr<Port> _midi_out;
	std::atomic<bool> _panic_pending { false };
	bool _step_editing = false;
	Kiln::ScopedConnectionList _midi_connections;
};

} // namespace SORREL
