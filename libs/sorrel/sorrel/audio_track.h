/* AudioTrack: a track of audio regions; each block it reads its
 * playlist's regions for each of its channels (from the sources' memory,
 * never the disk) while the transport rolls.
 *
 * Non-audio threads, except the audio-thread read of Route::process. */
#pragma once

#include "sorrel/track.h"

namespace SORREL {

class AudioTrack : public Track
{
public:
	AudioTrack (Session&, std::string const& name, uint32_t n_channels = 1);
	~AudioTrack () override;

protected:
	void fill_buffers (samplepos_t position, pframes_t nframes, bool rolling) override;
};

} // namespace SORREL
