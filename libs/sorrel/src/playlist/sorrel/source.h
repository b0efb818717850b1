/* Source: a stream of samples the session owns (one channel of audio kept
 * as a file in the session folder), identified by its id and name.
 *
 * Construction, state and file work in non-audio threads (they allocate
 * and do I/O); AudioSource::read() is audio-thread safe. */
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <boost/function.hpp>

#include <kiln/id.h>
#include <kiln/signals.h>
#include <kiln/stateful_destructible.h>

#include "sorrel/session_context.h"
#include "sorrel/types.h"

namespace SORREL {

class Session;

class Source : public Kiln::StatefulDestructible, public boost::enable_shared_from_this<Source>
{
public:
	Source (SessionContext& s, std::string const& name);
	~Source () override;

	std::string const& name () const { return _name; }
	Session& session () const { return _session.session (); }
	SessionContext& session_context () const { return _session; }
	/* the file an import made this from; empty for recorded ones */
	std::string const& origin () const { return _origin; }
	void set_origin (std::string const& o) { _origin = o; }
	/* where the first sample lay on the timeline when it was recorded
	 * (kept in the state of the kinds of source that record) */
	samplepos_t natural_position () const { return _natural_position; }
	void set_natural_position (samplepos_t p) { _natural_position = p; }

	virtual samplecnt_t length () const = 0;
	/* holds nothing to play */
	virtual bool empty () const { return length () == 0; }

	/* How many regions use the source; the session drops unused ones. */
	int use_count () const { return _use_count.load (); }
	void inc_use_count () { ++_use_count; }
	void dec_use_count () { --_use_count; }

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

protected:
	SessionContext& _session;
	std::string _name;
	std::string _origin;
	samplepos_t _natural_position = 0;
	std::atomic<int> _use_count { 0 };
};

/* The smallest and largest sample of a stretch of audio. */
struct PeakData {
	Sample min;
	Sample max;
};

/* A source of audio samples. read() copies from memory: the audio thread
 * may call it.
 *
 * Peaks: the smallest and largest sample of every frames_per_peak
 * samples, kept in a peak file in the session's peaks folder, made by the
 * engine's peak thread (SourceFactory::setup_peakfile) and trusted only
 * when its header, size and checksum hold and it was made from the file
 * as it is now; otherwise it is made again. PeaksReady is emitted in the
 * peak thread once they can be read. peaks_ready(), read_peaks() and
 * PeaksReady: any non-audio thread. */
class AudioSource : public Source
{
public:
	AudioSource (SessionContext& s, std::string const& name)
		: Source (s, name)
	{
	}

	static const samplecnt_t frames_per_peak = 256;
	/* build peak files at all; build those that do not exist yet (else
	 * only stale or damaged ones are made again) */
	static bool _build_peakfiles;
	static bool _build_missing_peakfiles;

	/* true when the peaks can be read; else connects done (through
	 * event_loop, or in the peak thread without one) to PeaksReady with
	 * a new connection stored in *connect_here, which the caller owns;
	 * ir drops a call the event loop has queued once its receiver is gone. */
	bool peaks_ready (boost::function<void ()> done, Kiln::ScopedConnection** connect_here,
			  Kiln::EventLoop* event_loop,
			  Kiln::EventLoop::InvalidationRecord* ir = MISSING_INVALIDATOR) const;
	mutable Kiln::Signal0<void> PeaksReady;

	/* npeaks visual peaks over [start, start + cnt), peak i over the
	 * samples from start + floor (i * samples_per_visual_peak) to the next
	 * one's; what lies past the source's end is 0. From the peak file at
	 * frames_per_peak samples per peak or more (whole peak-file entries,
	 * so a visual peak may take in up to frames_per_peak - 1 samples
	 * beyond either end of its stretch), else from the audio. Returns 0,
	 * or -1 for bad arguments. */
	virtual int read_peaks (PeakData* peaks, samplecnt_t npeaks, samplepos_t start, samplecnt_t cnt,
				double samples_per_visual_peak) const;

	/* Checks the peak file and makes it again when it is missing, stale
	 * or damaged, then marks the peaks ready and emits PeaksReady. Stops
	 * early (nothing written, not ready) when cancel becomes true. 0 when
	 * ready. Not the audio thread; the peak thread calls it. */
	int setup_peaks (std::atomic<bool> const& cancel);
	/* the peaks are no longer ready (their file is about to go) */
	void drop_peaks ();
	/* where the peak file is; empty for a source that keeps none */
	std::string peak_path () const;

	/* Copies up to cnt samples from position start into dst; returns the
	 * number copied (fewer past the end). Audio-thread safe. */
	virtual samplecnt_t read (Sample* dst, samplepos_t start, samplecnt_t cnt) const = 0;

	/* Largest absolute sample value (non-audio thread). */
	virtual Sample max_amplitude () const = 0;

	/* The onsets of the audio, as offsets into the source in time order:
	 * found as the audio comes in (imported or recorded) while the
	 * engine's "auto-analyse-audio" is on, none otherwise. A region with
	 * no transients of its own has those that lie within it. Any
	 * non-audio thread. */
	std::vector<samplepos_t> onsets () const;
	/* With "auto-analyse-audio" on, finds the onsets now (reading the
	 * whole source); with it off, does nothing. */
	void analyse_onsets ();

protected:
	/* The path of the audio file that peaks are made from; empty (the
	 * default) for a source without a file, whose peaks come from read (). */
	virtual std::string peak_input_path () const { return std::string (); }
	/* which channel of that file: each has a peak file of its own */
	virtual uint16_t peak_channel () const { return 0; }
	/* Reads cnt samples of the source from an open handle of its own
	 * (not the playback one); the default reads through read (). */
	virtual samplecnt_t read_for_peaks (void* handle, Sample* dst, samplepos_t start, samplecnt_t cnt) const;
	virtual void* open_for_peaks () const { return nullptr; }
	virtual void close_for_peaks (void*) const {}

private:
	int build_peakfile (std::string const& peakpath, std::string const& input, std::atomic<bool> const& cancel);
	void read_peaks_from_audio (PeakData* peaks, samplecnt_t npeaks, samplepos_t start, samplecnt_t end,
				    double spp) const;
	bool read_peaks_from_file (std::string const& file, PeakData* peaks, samplecnt_t npeaks, samplepos_t start,
				   samplecnt_t end, double spp) const;

	mutable std::mutex _peaks_lock;
	bool _peaks_built = false;
	mutable std::mutex _onset_lock;
	std::vector<samplepos_t> _onsets;
	/* the peak file to read; empty while there is none to trust */
	std::string _peakfile;
};

} // namespace SORREL
