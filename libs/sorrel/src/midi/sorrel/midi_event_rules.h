/* The rules every player and writer of MIDI events in the engine keeps
 * alike: what a note-on and a note-off are, in which order events at one
 * time play, which events a region's span keeps (RegionClip) and how the
 * notes a player left sounding are counted and ended (SoundingNotes).
 *
 * Header only, no allocation, no lock: fit for the audio thread. */

#pragma once

#include <cstddef>
#include <cstdint>

namespace SORREL {

namespace MidiEventRules {

/* a note-on of a velocity above zero */
inline bool
is_note_on (uint8_t const* b, size_t size)
{
	return size == 3 && (b[0] & 0xf0) == 0x90 && b[2] > 0;
}

/* a note-off, or a note-on of velocity zero, which ends a note as well */
inline bool
is_note_off (uint8_t const* b, size_t size)
{
	return size >= 2 && size <= 3 && ((b[0] & 0xf0) == 0x80 || ((b[0] & 0xf0) == 0x90 && size == 3 && b[2] == 0));
}

/* Where an event goes among those at one time: note-offs first, so that a
 * note that starts again where it ends sounds again, then the others,
 * then note-ons. */
enum AtOneTime { OffsFirst = 0, OthersBetween = 1, OnsLast = 2 };

inline AtOneTime
place_at_one_time (uint8_t const* b, size_t size)
{
	return is_note_off (b, size) ? OffsFirst : is_note_on (b, size) ? OnsLast : OthersBetween;
}

/* for a stable sort that keeps the order of all but the note-offs */
inline bool
off_goes_first (uint8_t const* a, size_t a_size, uint8_t const* b, size_t b_size)
{
	return place_at_one_time (a, a_size) == OffsFirst && place_at_one_time (b, b_size) != OffsFirst;
}

/* What a region plays of its source's events, given one by one in time
 * order with their time T (samples or beats) on the same scale as the
 * region's span [from, to): an event outside the span is left out, but a
 * note still sounding when its note-off lies past the span ends at end_at;
 * a note-off whose note-on lies before the span is left out; finish ()
 * ends at end_at what still sounds. */
template <typename T>
class RegionClip
{
public:
	RegionClip (T from, T to, T end_at)
		: _from (from)
		, _to (to)
		, _end_at (end_at)
	{
	}

	/* emit (T at, uint32_t size, uint8_t const* bytes) for what is kept */
	template <typename Emit>
	void add (T at, uint32_t size, uint8_t const* b, Emit const& emit)
	{
		const bool on = is_note_on (b, size), off = is_note_off (b, size);
		const uint8_t chn = b[0] & 0x0f, note = size >= 2 ? (b[1] & 0x7f) : 0;
		if (at < _from || at >= _to) {
			if (off && at >= _to && _on[chn][note]) {
				_on[chn][note] = false;
				end_note (chn, note, emit);
			}
			return;
		}
		if (off && !_on[chn][note]) {
			return;
		}
		if (on || off) {
			_on[chn][note] = on;
		}
		emit (at, size, b);
	}

	template <typename Emit>
	void finish (Emit const& emit)
	{
		for (uint8_t c = 0; c < 16; ++c) {
			for (uint8_t n = 0; n < 128; ++n) {
				if (_on[c][n]) {
					_on[c][n] = false;
					end_note (c, n, emit);
				}
			}
		}
	}

private:
	template <typename Emit>
	void end_note (uint8_t chn, uint8_t note, Emit const& emit) const
	{
		const uint8_t b[3] = { (uint8_t) (0x80 | chn), note, 0 };
		emit (_end_at, 3, b);
	}

	T _from, _to, _end_at;
	bool _on[16][128] = {};
};

/* The notes a player has sent that still sound, counted per channel and
 * note (a note struck twice needs two note-offs), so that a stop, a jump
 * or a mute can end each of them. */
class SoundingNotes
{
public:
	/* counts what an event sent starts or ends */
	void sent (uint8_t const* b, size_t size)
	{
		if (size < 2) {
			return;
		}
		uint8_t& n = _count[b[0] & 0x0f][b[1] & 0x7f];
		if (is_note_on (b, size)) {
			n += n < 255;
		} else if (is_note_off (b, size) && n > 0) {
			--n;
		}
	}

	/* emit (uint8_t const bytes[3]) one note-off for each sounding; none
	 * sounds after */
	template <typename Emit>
	void end_all (Emit const& emit)
	{
		for (uint8_t c = 0; c < 16; ++c) {
			for (uint8_t n = 0; n < 128; ++n) {
				for (; _count[c][n] > 0; --_count[c][n]) {
					const uint8_t off[3] = { (uint8_t) (0x80 | c), n, 0 };
					emit (off);
				}
			}
		}
	}

	void forget ()
	{
		for (auto& c : _count) {
			for (uint8_t& n : c) {
				n = 0;
			}
		}
	}

	bool any () const
	{
		for (auto const& c : _count) {
			for (uint8_t n : c) {
				if (n) {
					return true;
				}
			}
		}
		return false;
	}

private:
	uint8_t _count[16][128] = {};
};

} // namespace MidiEventRules

} // namespace SORREL
