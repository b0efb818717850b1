/* ChanCount: a channel count per data type of the engine (audio, MIDI).
 *
 * A plain value; any thread. */
#pragma once

#include <cstdint>

namespace SORREL {

class DataType
{
public:
	// AUDIO and MIDI double as indices into ChanCount's array; NIL lies past its end, so get() and
	// set() test for it first.
	enum Symbol { AUDIO = 0, MIDI = 1, NIL = 2 };
	// Not explicit, so a bare Symbol can be passed where a DataType is expected, as in get
	// (DataType::AUDIO).
	DataType (Symbol s)
		: _symbol (s)
	{
	}
	operator uint32_t () const { return (uint32_t) _symbol; }
	Symbol symbol () const { return _symbol; }
	static const uint32_t num_types = 2;
	bool operator== (DataType const& o) const { return _symbol == o._symbol; }
	bool operator!= (DataType const& o) const { return _symbol != o._symbol; }
	const char* to_string () const { return _symbol == AUDIO ? "audio" : _symbol == MIDI ? "midi" : "unknown"; }

private:
	Symbol _symbol;
};

class ChanCount
{
public:
	ChanCount ()
		: _counts { 0, 0 }
	{
	}
	ChanCount (DataType type, uint32_t n)
		: _counts { 0, 0 }
	{
		set (type, n);
	}

	uint32_t get (DataType t) const { return t.symbol () == DataType::NIL ? 0 : _counts[(uint32_t) t]; }
	void set (DataType t, uint32_t n)
	{
		// A count for NIL is dropped: ChanCount (DataType::NIL, 4) equals a default one.
		if (t.symbol () != DataType::NIL)
			_counts[(uint32_t) t] = n;
	}
	uint32_t n_audio () const { return _counts[0]; }
	uint32_t n_midi () const { return _counts[1]; }
	void set_audio (uint32_t n) { _counts[0] = n; }
	void set_midi (uint32_t n) { _counts[1] = n; }
	uint32_t n_total () const { return _counts[0] + _counts[1]; }

	// Adds type by type, so 2 audio and 1 MIDI plus 1 audio give 3 audio and 1 MIDI; sums wrap as
	// unsigned.
	ChanCount operator+ (ChanCount const& o) const
	{
		ChanCount r;
		r._counts[0] = _counts[0] + o._counts[0];
		r._counts[1] = _counts[1] + o._counts[1];
		return r;
	}
	// Both types must match: 2 audio differs from 2 MIDI although n_total() is the same.
	bool operator== (ChanCount const& o) const { return _counts[0] == o._counts[0] && _counts[1] == o._counts[1]; }
	bool operator!= (ChanCount const& o) const { return !(*this == o); }

	static const ChanCount ZERO;

private:
	uint32_t _counts[2];
};

} // namespace SORREL
