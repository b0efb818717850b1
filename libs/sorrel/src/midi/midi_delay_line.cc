/*
 * Delays MIDI by keeping events as packed records in one byte buffer, ordered by the absolute
 * sample at which each is due. Each process call first files its input at _now plus offset plus
 * delay, then sends what falls due in this cycle and closes the gap at the front, so a delay of 0
 * passes events in the same call.
 */
#include "sorrel/midi_delay_line.h"

#include <cstring>

#include "sorrel/midi_buffer.h"

namespace SORREL {

MidiDelayLine::MidiDelayLine (size_t capacity)
	: _data (capacity)
{
}

int64_t
MidiDelayLine::due_at (size_t off) const noexcept
{
	int64_t d;
	memcpy (&d, _data.data () + off, sizeof (d));
	return d;
}

void
MidiDelayLine::insert (int64_t due, uint32_t size, uint8_t const* bytes) noexcept
{
	const size_t need = header + padded (size);
	// An empty event, or one that does not fit in the space left, is dropped whole.
	if (size == 0 || _size + need > _data.size ()) {
		return;
	}
	/* after every record due no later, so equal times keep their order;
	 * with a steady delay that is the end */
	size_t at = _size;
	// A delay cut from 100 to 10 can make a new event due before stored ones, so its place is
	// searched from the front.
	if (_size > 0 && due < _last_due) {
		for (at = 0; at < _size;) {
			uint32_t s;
			memcpy (&s, _data.data () + at + sizeof (int64_t), sizeof (s));
			if (due_at (at) > due) {
				break;
			}
			at += header + padded (s);
		}
		memmove (_data.data () + at + need, _data.data () + at, _size - at);
	} else {
		_last_due = due;
	}
	uint8_t* p = _data.data () + at;
	memcpy (p, &due, sizeof (due));
	memcpy (p + sizeof (due), &size, sizeof (size));
	memcpy (p + header, bytes, size);
	_size += need;
}

void
MidiDelayLine::process (MidiBuffer const* in, samplecnt_t delay, pframes_t nframes, MidiBuffer& out) noexcept
{
	out.clear ();
	if (delay < 0) {
		delay = 0;
	}
	if (in) {
		in->for_each ([&] (pframes_t t, uint32_t size, uint8_t const* bytes) {
			insert (_now + (int64_t) t + delay, size, bytes);
		});
	}
	const int64_t end = _now + (int64_t) nframes;
	size_t off = 0;
	while (off < _size) {
		const int64_t due = due_at (off);
		if (due >= end) {
			break;
		}
		uint32_t size;
		memcpy (&size, _data.data () + off + sizeof (int64_t), sizeof (size));
		out.push_back ((pframes_t) (due - _now), size, _data.data () + off + header);
		off += header + padded (size);
	}
	if (off > 0) {
		memmove (_data.data (), _data.data () + off, _size - off);
		_size -= off;
	}
	_now = end;
}

} // namespace SORREL
