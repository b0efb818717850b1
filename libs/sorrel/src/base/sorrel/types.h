/* Basic engine value types: sample positions and counts, sample values,
 * data types and the sample and header formats of session audio files.
 *
 * Plain values, usable from any thread, including the audio thread. */
#pragma once

#include <cstdint>
#include <list>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

namespace SORREL {

typedef float Sample;

/* Storage that starts out zero without being written: pages of their
 * own for a large block (the system's zero pages, which cost memory only
 * once used), calloc's for a small one; elements made without a value
 * are left as they came. A block buffer sized for the longest block then
 * costs what the blocks in use touch. Only for buffers made at their
 * size: one grown again after shrinking would keep what the shrink left.
 * Not for the audio thread. */
void* zeroed_pages (size_t bytes);
void free_zeroed_pages (void*, size_t bytes) noexcept;

template <class T>
struct ZeroedAllocator {
	typedef T value_type;
	ZeroedAllocator () = default;
	template <class U>
	ZeroedAllocator (ZeroedAllocator<U> const&) noexcept
	{
	}
	T* allocate (size_t n) { return static_cast<T*> (zeroed_pages (n * sizeof (T))); }
	void deallocate (T* p, size_t n) noexcept { free_zeroed_pages (p, n * sizeof (T)); }
	template <class U>
	void construct (U*) noexcept
	{
	}
	template <class U, class... A>
	void construct (U* p, A&&... a)
	{
		::new ((void*) p) U (std::forward<A> (a)...);
	}
	template <class U>
	bool operator== (ZeroedAllocator<U> const&) const noexcept
	{
		return true;
	}
	template <class U>
	bool operator!= (ZeroedAllocator<U> const&) const noexcept
	{
		return false;
	}
};
/* a block of samples, silent when made (see ZeroedAllocator) */
typedef std::vector<Sample, ZeroedAllocator<Sample>> SampleBuffer;

typedef float gain_t;
typedef float pan_t;
typedef int64_t samplepos_t;
typedef int64_t samplecnt_t;
typedef int64_t sampleoffset_t;
typedef uint32_t pframes_t;
typedef uint32_t layer_t;

/* the largest block the process thread hands a route and its plug-ins */
static constexpr pframes_t max_block_size = 8192;

static const samplepos_t max_samplepos = INT64_MAX;

/* what a position keeps when the tempo changes: its time, or its place
 * in bars and beats */
/* how a track records: normal tracks layer new takes over what is there */
enum TrackMode { Normal = 0, NonLayered, Destructive };

/* where a processor sits against a route's fader */
enum Placement { PreFader = 0, PostFader = 1 };

/* where a track puts what it records: at the time it was captured, or
 * lined up with what was playing when it was played (the playback path's
 * latency earlier); automatic picks by the track's input connections */
enum AlignStyle { CaptureTime = 0, ExistingMaterial = 1 };
enum AlignChoice { UseCaptureTime = 0, UseExistingMaterial = 1, Automatic = 2 };

enum PositionLockStyle { AudioTime = 0, MusicTime = 1 };

/* which way a position is rounded; the "maybe" ones leave a position that
 * is on a unit boundary where it is */
enum RoundMode {
	RoundDownMaybe = -2,
	RoundDownAlways = -1,
	RoundNearest = 0,
	RoundUpAlways = 1,
	RoundUpMaybe = 2,
};

/* what a snap may land on: anything shown (marks, region edges, grid),
 * the grid at the rulers' density, or the grid at its own division */
enum SnapPref {
	SnapToAny_Visual = 0,
	SnapToGrid_Scaled = 1,
	SnapToGrid_Unscaled = 2,
};

/* what a file import is told: the rate-conversion quality, where names
 * from MIDI files come from, whether a MIDI file's tempo map replaces
 * the session's (1) or not (0) */
enum SrcQuality : int {
	SrcBest = 0,
	SrcGood = 1,
	SrcQuick = 2,
	SrcFast = 3,
	SrcFastest = 4,
};

enum MidiTrackNameSource : int {
	SMFTrackNumber = 0,
	SMFTrackName = 1,
	SMFInstrumentName = 2,
};

enum MidiTempoMapDisposition : int {
	SMFTempoIgnore = 0,
	SMFTempoUse = 1,
};

/* the mix busses a session can have, numbered 1 to n_mix_busses */
static constexpr uint32_t n_mix_busses = 12;

enum SampleFormat { FormatFloat = 0, FormatInt24, FormatInt16 };

/* stored by name in session files; the numbers are the GUI's */
enum HeaderFormat {
	BWF = 0,
	WAVE = 1,
	WAVE64 = 2,
	CAF = 3,
	AIFF = 4,
	iXML = 5,
	RF64 = 6,
	RF64_WAV = 7,
	MBWF = 8,
	FLAC = 9
};

/* who asks the transport to move (the GUI asks as TRS_UI) */
enum TransportRequestSource { TRS_Engine = 0, TRS_MTC = 1, TRS_MIDIClock = 2, TRS_LTC = 3, TRS_MMC = 4, TRS_UI = 5 };

/* what a locate does to the rolling state */
enum LocateTransportDisposition { MustRoll = 0, MustStop = 1, RollIfAppropriate = 2 };

/* what a track hears (bit flags): nothing, its input, its playlist, or
 * both */
enum MonitorState {
	MonitoringSilence = 0x1,
	MonitoringInput = 0x2,
	MonitoringDisk = 0x4,
	MonitoringCue = 0x6,
};

const char* sample_format_name (SampleFormat);
bool sample_format_from_name (std::string const&, SampleFormat&);

class Route;
class Track;
class AudioTrack;
class Stripable;
class Processor;
class Playlist;
class Region;
class Source;
class AutomationControl;

/* a position with the music division it was snapped to (0: none, -1: bars,
 * N: the beat divided by N) */
struct MusicSample {
	samplepos_t sample;
	int32_t division;

	MusicSample (samplepos_t s = 0, int32_t d = 0)
		: sample (s)
		, division (d)
	{
	}
	void set (samplepos_t s, int32_t d)
	{
		sample = s;
		division = d;
	}
	bool operator== (MusicSample const& o) const { return sample == o.sample && division == o.division; }
	bool operator!= (MusicSample const& o) const { return !(*this == o); }
};

/* a stretch of the timeline, end inclusive, with an id its holder gives */
struct AudioRange {
	samplepos_t start;
	samplepos_t end;
	uint32_t id;

	AudioRange (samplepos_t s, samplepos_t e, uint32_t i)
		: start (s)
		, end (e)
		, id (i)
	{
	}

	samplecnt_t length () const { return end - start + 1; }
	bool operator== (AudioRange const& o) const { return start == o.start && end == o.end && id == o.id; }
};

typedef std::list<boost::shared_ptr<Route>> RouteList;
typedef std::list<boost::shared_ptr<Stripable>> StripableList;
typedef std::list<boost::shared_ptr<AutomationControl>> ControlList;
typedef std::list<boost::shared_ptr<Region>> RegionList;
typedef std::list<boost::shared_ptr<Processor>> ProcessorList;
typedef std::list<boost::shared_ptr<AudioTrack>> AudioTrackList;

} // namespace SORREL
