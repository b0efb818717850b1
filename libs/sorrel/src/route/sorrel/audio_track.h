/* AudioTrack: a track of audio regions; each block it plays its
 * playlist's channels while the transport rolls, at the transport's
 * speed: in real time from its disk reader (what the session's butler
 * read ahead), otherwise (a render, no engine) from the playlist itself.
 *
 * Non-audio threads, except the audio-thread read of Route::process. */
#pragma once

#include "sorrel/disk_reader.h"
#include "sorrel/track.h"
#include "sorrel/write_source.h"

namespace SORREL {

class RouteContext;

class AudioRegion;

class AudioTrack : public Track
{
public:
	AudioTrack (RouteContext&, std::string const& name, uint32_t n_channels = 1);
	~AudioTrack () override;

	DiskReader* disk_reader () const { return _disk_reader.get (); }
	/* what channel n of the take being recorded is written to, with its
	 * peaks so far; null past the track's channels */
	boost::shared_ptr<WriteSource> write_source (uint32_t n) const { return disk_writer ()->write_source (n); }
	bool rt_seek_playback (samplepos_t pos, pframes_t n) override;

	/* In tape mode (Destructive) the track's takes go over its tape in
	 * place (see DiskWriter): the topmost region of its playlist whose
	 * sources are the session's own mono files, one per channel; null
	 * while it has none (its first take makes one). */
	boost::shared_ptr<AudioRegion> tape_region () const;

protected:
	void fill_buffers (samplepos_t position, pframes_t nframes, bool rolling) override;
	void fill_live_input (samplepos_t position, pframes_t nframes, bool rolling) override;
	void run_disk_io (samplepos_t position, pframes_t nframes, bool rolling) override;
	void playlist_changed () override;
	bool prepare_channels (uint32_t n) override;
	void take_channels (uint32_t n) noexcept override;
	void channels_taken () override;

private:
	/* the playlist's channels at the transport's speed into the buffers */
	void read_playlist (Playlist const&, samplepos_t position, pframes_t nframes);
	/* chan of n samples at speed from pos + frac, from the playlist */
	void read_at_speed (Playlist const&, uint32_t chan, samplepos_t pos, double frac, double speed, pframes_t n,
			    Sample* dst);
	std::vector<Sample> _speed_run;
	boost::shared_ptr<DiskReader> _disk_reader;
	std::vector<Sample*> _play_ptrs;
	/* what reached the disk I/O point when it sits past the chain's start */
	std::vector<SampleBuffer> _live;
	std::vector<Sample const*> _live_ptrs;
	/* what a new count of channels brings, and what it replaced */
	boost::shared_ptr<DiskReader> _pending_reader;
	std::vector<Sample*> _pending_play_ptrs;
	std::vector<SampleBuffer> _pending_live;
	std::vector<Sample const*> _pending_live_ptrs;
	/* the inputs are there only in the device's cycle, not in a render */
	bool live_input_heard () const;
	void add_live_input (pframes_t nframes);
	void copy_mono (pframes_t nframes);
	/* silence on the channels that copy_mono does not write */
	void silence_own_channels (pframes_t nframes);
	/* non-audio: the disk writer told of the tape (a mode or playlist change) */
	void update_tape ();
	Kiln::ScopedConnectionList _tape_connections;
	Kiln::ScopedConnection _tape_playlist_connection;
};

} // namespace SORREL
