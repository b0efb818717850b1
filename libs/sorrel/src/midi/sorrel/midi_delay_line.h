/* MidiDelayLine: holds MIDI events back by a number of samples, the way
 * an audio delay line holds samples, so that a MIDI key meets the signal
 * it keys as late as that signal is.
 *
 * Its storage is made by the constructor (non-audio thread); process()
 * and clear() are the audio thread's: they neither allocate nor lock. An
 * event that does not fit is dropped, as MidiBuffer drops one. */
#pragma once

#include <cstdint>
#include <vector>

#include "sorrel/types.h"

namespace SORREL {

class MidiBuffer;

class MidiDelayLine
{
public:
	explicit MidiDelayLine (size_t capacity = 16384);

	/* One block of nframes: the events of in (may be null) go in, due
	 * delay samples after their time; out becomes the events due in this
	 * block, in time order (after a delay shrank, new events may pass
	 * held ones). */
	void process (MidiBuffer const* in, samplecnt_t delay, pframes_t nframes, MidiBuffer& out) noexcept;
	/* drops what is held */
	void clear () noexcept { _size = 0; }
	bool empty () const noexcept { return _size == 0; }

private:
	/* records: due (the line's own clock), size, bytes padded to 4 */
	static constexpr size_t header = sizeof (int64_t) + sizeof (uint32_t);
	static size_t padded (uint32_t n) { return (n + 3u) & ~size_t (3); }
	int64_t due_at (size_t off) const noexcept;
	void insert (int64_t due, uint32_t size, uint8_t const* bytes) noexcept;

	std::vector<uint8_t> _data;
	size_t _size = 0;
	int64_t _now = 0;
	int64_t _last_due = 0; // of the last record, while there is one
};

} // namespace SORREL
