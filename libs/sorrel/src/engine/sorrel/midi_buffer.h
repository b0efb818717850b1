/* MidiBuffer: one block's MIDI events for a route's processors, in time
 * order, in storage of a fixed size made when the buffer is.
 *
 * Made in a non-audio thread; clear(), push_back() and reading are the
 * audio thread's (no allocation: an event that does not fit is dropped). */
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "sorrel/types.h"

namespace SORREL {

class MidiBuffer
{
public:
	explicit MidiBuffer (size_t capacity = 8192)
		: _data (capacity)
	{
	}

	void clear () noexcept { _size = 0; }
	bool empty () const noexcept { return _size == 0; }
	size_t capacity () const noexcept { return _data.size (); }

	/* false when the event does not fit */
	bool push_back (pframes_t time, uint32_t size, uint8_t const* bytes) noexcept
	{
		const size_t need = header + padded (size);
		if (size == 0 || _size + need > _data.size ()) {
			return false;
		}
		uint8_t* p = _data.data () + _size;
		memcpy (p, &time, sizeof (time));
		memcpy (p + sizeof (time), &size, sizeof (size));
		memcpy (p + header, bytes, size);
		_size += need;
		return true;
	}

	/* f (time, size, bytes) for each event, in the order put */
	template <typename F>
	void for_each (F const& f) const noexcept
	{
		for (size_t off = 0; off < _size;) {
			pframes_t time;
			uint32_t size;
			memcpy (&time, _data.data () + off, sizeof (time));
			memcpy (&size, _data.data () + off + sizeof (time), sizeof (size));
			f (time, size, _data.data () + off + header);
			off += header + padded (size);
		}
	}

	/* this buffer becomes a and b in time order (both are), a's first at
	 * equal times; what does not fit is dropped */
	void merge (MidiBuffer const& a, MidiBuffer const& b) noexcept
	{
		clear ();
		size_t ia = 0, ib = 0;
		while (ia < a._size || ib < b._size) {
			const bool take_a = ib >= b._size || (ia < a._size && a.time_at (ia) <= b.time_at (ib));
			MidiBuffer const& from = take_a ? a : b;
			size_t& off = take_a ? ia : ib;
			uint32_t size;
			memcpy (&size, from._data.data () + off + sizeof (pframes_t), sizeof (size));
			push_back (from.time_at (off), size, from._data.data () + off + header);
			off += header + padded (size);
		}
	}

	void swap (MidiBuffer& o) noexcept
	{
		_data.swap (o._data);
		std::swap (_size, o._size);
	}

private:
	pframes_t time_at (size_t off) const noexcept
	{
		pframes_t t;
		memcpy (&t, _data.data () + off, sizeof (t));
		return t;
	}

	static constexpr size_t header = sizeof (pframes_t) + sizeof (uint32_t);
	static size_t padded (uint32_t n) { return (n + 3u) & ~size_t (3); }

	std::vector<uint8_t> _data;
	size_t _size = 0;
};

} // namespace SORREL
