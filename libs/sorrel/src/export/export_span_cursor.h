/* ExportSpanCursor: which frames of each rendered block an export takes.
 * The render hands over blocks in order from the timespan's start; the
 * cursor takes every frame of the span once and counts what is left, so
 * however long the render goes on, no more than the span is written. A
 * block that is not where the render should be (a block again, or one
 * after a gap) is taken as a fault and adds nothing.
 *
 * reset() from the thread setting up the export before the render starts;
 * take() in the render's thread (the audio thread: no allocation, no
 * locks); left() and faulted() from any thread. */
#pragma once

#include <algorithm>
#include <atomic>

#include "sorrel/types.h"

namespace SORREL {

class ExportSpanCursor
{
public:
	struct Take {
		pframes_t offset; // first frame of the block to write
		pframes_t frames; // frames to write from there
	};

	void reset (samplepos_t start, samplecnt_t length)
	{
		_start = start;
		_next = start;
		_fault.store (false);
		_left.store (std::max<samplecnt_t> (0, length));
	}

	Take take (samplepos_t position, pframes_t nframes)
	{
		const samplecnt_t left = _left.load ();
		const samplepos_t end = position + (samplepos_t) nframes;
		if (left == 0 || _fault.load ()) {
			return Take { 0, 0 };
		}
		if (_next == _start && end <= _start) {
			return Take { 0, 0 }; // not there yet
		}
		/* past frames not taken, before frames taken, or reaching back
		 * over them */
		if (position > _next || end <= _next || (position < _next && _next != _start)) {
			_fault.store (true);
			return Take { 0, 0 };
		}
		const pframes_t offset = (pframes_t) (_next - position);
		const pframes_t frames = (pframes_t) std::min<samplecnt_t> (nframes - offset, left);
		_next += frames;
		_left.store (left - frames);
		return Take { offset, frames };
	}

	samplecnt_t left () const { return _left.load (); }
	bool faulted () const { return _fault.load (); }

private:
	samplepos_t _start = 0;
	samplepos_t _next = 0;
	std::atomic<samplecnt_t> _left { 0 };
	std::atomic<bool> _fault { false };
};

} // namespace SORREL
