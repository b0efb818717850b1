/* MidiTrack: a track of MIDI regions. There is no instrument in this
 * engine, so it plays silence through its strip.
 *
 * Non-audio threads, except fill_buffers (audio thread, no allocation). */
#pragma once

#include "sorrel/track.h"

namespace SORREL {

class MidiTrack : public Track
{
public:
	MidiTrack (Session&, std::string const& name, uint32_t n_channels = 2);
	~MidiTrack () override;

protected:
	void fill_buffers (samplepos_t position, pframes_t nframes, bool rolling) override;
};

} // namespace SORREL
