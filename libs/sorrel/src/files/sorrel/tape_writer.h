/* TapeFile, TapeWriter: a take on a tape-mode (destructive) track, written
 * over the track's tape in place.
 *
 * TapeFile is one channel of a tape: a mono WAV file whose samples are
 * read and written at any offset. What lies past its end reads as silence;
 * a write past its end grows it, the gap between left as a hole of the
 * file system (silence that takes no room and no time to write); the
 * header's sizes follow on sync () and when it closes. It takes the
 * layouts this engine writes (PCM of 16, 24 or 32 bits, 32-bit float, a
 * format chunk of any of its lengths) and refuses any other (another
 * format, more channels, something after the samples, a file too long for
 * RIFF), so a file it cannot keep whole is never written to. A write that
 * fails leaves the file as long as it was (nothing half written past its
 * end), so the next take can use it.
 *
 * What a take writes over can be kept (keep (), TapeKeep) so that a
 * forgotten capture gives it back.
 *
 * TapeWriter puts one take on a tape: pass after pass (a loop round each),
 * each at its place on the timeline, the tape's first sample lying at
 * origin. Over the first and the last xfade samples of a pass the new
 * material crossfades (linear, equal gain) with what was on the tape, so a
 * punch in and a punch out make no click; a pass shorter than two
 * crossfades fades in and out at once. What a pass holds before the tape's
 * first sample cannot be written and is left out (counted when it lies on
 * the timeline; latency compensation may put a take's start before it, as
 * any track's). Once a write failed, nothing more is written: what was
 * written before stays.
 *
 * Plain blocking file I/O, allocation: the disk-writer thread. One thread
 * at a time. */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sorrel/types.h"

namespace SORREL {

class TapeKeep;

class TapeFile
{
public:
	/* an existing file, or null with why */
	static std::unique_ptr<TapeFile> open (std::string const& path, std::string& why);
	/* a new empty file at path (nothing may be there), in the sample
	 * format given, or null with why */
	static std::unique_ptr<TapeFile> create (std::string const& path, int rate, SampleFormat, std::string& why);
	~TapeFile ();
	TapeFile (TapeFile const&) = delete;
	TapeFile& operator= (TapeFile const&) = delete;

	std::string const& path () const { return _path; }
	samplecnt_t length () const { return _frames; }

	/* n samples from at (silence past the end); false on a read error */
	bool read (Sample* dst, samplecnt_t at, samplecnt_t n);
	/* n samples to at, growing the file past its end; false with why */
	bool write (Sample const* src, samplecnt_t at, samplecnt_t n, std::string& why);
	/* the header's sizes as the file is now, on disk; false with why */
	bool sync (std::string& why);
	/* what is written over from now on is kept first (TapeKeep); false
	 * with why when it cannot be */
	bool keep (std::string& why);
	/* the keep's path; empty without one */
	std::string keep_path () const;

private:
	TapeFile (int fd, std::string const& path);
	bool parse (std::string& why);

	int _fd;
	std::string _path;
	int _bytes = 4;     // of a sample
	bool _float = true; // else signed PCM (unsigned 8-bit is not taken)
	int64_t _data = 0;  // where the samples start
	int64_t _riff_size_at = 4;
	int64_t _data_size_at = 0;
	int64_t _fact_at = -1; // the fact chunk's frame count, when it has one
	samplecnt_t _frames = 0;
	samplecnt_t _synced = -1; // the frames the header tells
	std::vector<unsigned char> _bytes_buf;
	std::unique_ptr<TapeKeep> _keep;
	/* bytes at at are written, what they went over kept first */
	bool put_bytes (unsigned char const* b, size_t n, int64_t at, std::string& why);
};

class TapeWriter
{
public:
	TapeWriter (std::vector<std::unique_ptr<TapeFile>> files, samplepos_t origin, samplecnt_t xfade);
	~TapeWriter ();

	std::vector<std::unique_ptr<TapeFile>> const& files () const { return _files; }
	samplepos_t origin () const { return _origin; }

	/* a pass begins at this timeline sample (the one before, if any, ends) */
	bool begin (samplepos_t position, std::string& why);
	/* the next n samples of each channel of the pass */
	bool write (Sample const* const* chans, samplecnt_t n, std::string& why);
	/* the pass ends: its last samples crossfade back to the tape */
	bool end (std::string& why);
	/* the last pass ends and the files are synced */
	bool close (std::string& why);

	/* the timeline span written over, [from, to); empty when nothing was */
	samplepos_t written_from () const { return _from; }
	samplepos_t written_to () const { return _to; }
	/* samples of the passes that lay before the tape's first */
	samplecnt_t left_out () const { return _left_out; }

	/* the gain of the new material at sample i of a pass of length
	 * samples (the tape keeps 1 minus it) */
	static float gain (samplecnt_t i, samplecnt_t length, samplecnt_t xfade);

private:
	bool put (uint32_t c, Sample const* data, samplecnt_t n, samplecnt_t first, samplecnt_t length,
		  std::string& why);
	bool flush_held (bool all, std::string& why);

	std::vector<std::unique_ptr<TapeFile>> _files;
	samplepos_t const _origin;
	samplecnt_t const _xfade;
	bool _open = false;
	samplecnt_t _at = 0;   // the file offset of the pass's next sample to write
	samplecnt_t _done = 0; // samples of the pass written
	samplecnt_t _skip = 0; // samples still to leave out before the tape's start
	samplepos_t _next = 0; // where the pass's next sample lies on the timeline
	bool _broken = false;  // a write failed
	/* the last xfade samples of each channel, held until the pass's end is known */
	std::vector<std::vector<Sample>> _held;
	std::vector<Sample> _old;
	std::vector<Sample> _mixed;
	samplepos_t _from = 0;
	samplepos_t _to = 0;
	samplecnt_t _left_out = 0;
};

} // namespace SORREL
