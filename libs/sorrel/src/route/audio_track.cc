#include "sorrel/audio_track.h"

#include <algorithm>
#include <cstring>

#include "sorrel/playlist.h"

namespace SORREL {

AudioTrack::AudioTrack (Session& s, std::string const& name, uint32_t n_channels)
	: Track (s, name, PresentationInfo::AudioTrack, n_channels)
{
}

AudioTrack::~AudioTrack ()
{
}

void
AudioTrack::fill_buffers (samplepos_t position, pframes_t nframes, bool rolling)
{
	capture_inputs (position, nframes, rolling);
	Playlist const* pl = _rt_playlist.load ();
	if (!rolling || !pl) {
		for (auto& b : _bufs) {
			memset (b.data (), 0, sizeof (Sample) * nframes);
		}
		return;
	}
	/* a mono track feeds its one channel to both sides of the strip */
	for (uint32_t c = 0; c < _bufs.size (); ++c) {
		const uint32_t chan = std::min (c, _n_channels - 1);
		if (c > 0 && chan == c - 1 && _n_channels == 1) {
			memcpy (_bufs[c].data (), _bufs[0].data (), sizeof (Sample) * nframes);
			continue;
		}
		pl->read (_bufs[c].data (), position, nframes, chan);
	}
}

} // namespace SORREL
