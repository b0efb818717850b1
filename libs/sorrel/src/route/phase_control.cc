/*
 * Keeps one invert bit per channel in atomic 64-bit words and mirrors the first 53 of them as a
 * number, so that automation can carry them. Edits change bits first and then call bits_changed,
 * which rebuilds the number and announces it; played_rt goes the other way and writes bits
 * straight from a played value. Bits at or past the size are kept clear.
 */
#include "sorrel/phase_control.h"

#include <bitset>
#include <cmath>

#include <kiln/xml++.h>

namespace SORREL {

namespace {

/* channels a double holds exactly */
constexpr uint32_t value_channels = 53;

ParameterDescriptor
mask_descriptor (uint32_t channels)
{
	ParameterDescriptor d (PhaseAutomation);
	d.lower = 0.f;
	// All bits set is the largest value: two channels give 2^2 - 1 = 3.
	d.upper = (float) (std::ldexp (1.0, (int) std::min (channels, value_channels)) - 1.0);
	d.normal = 0.f;
	d.integer_step = true;
	return d;
}

} // namespace

PhaseControl::PhaseControl (uint32_t channels)
	: AutomationControl ("phase", mask_descriptor (std::min (channels, max_channels)))
	, _size (std::min (channels, max_channels))
	/* room for the most a route may grow to: the bits never move */
	, _words ((max_channels + 63) / 64)
	, _bits (new std::atomic<uint64_t>[_words])
{
	for (uint32_t w = 0; w < _words; ++w) {
		_bits[w].store (0);
	}
	/* a set of channels between two points is one or the other */
	alist ()->set_interpolation (Tessera::ControlList::Discrete);
}

void
PhaseControl::played_rt (double v) noexcept
{
	const uint32_t n = std::min (_size.load (std::memory_order_relaxed), value_channels);
	const uint64_t mask = n >= 64 ? ~uint64_t (0) : (uint64_t (1) << n) - 1;
	const uint64_t played = (uint64_t) std::llround (std::max (0.0, v)) & mask;
	uint64_t bits = _bits[0].load (std::memory_order_relaxed);
	// Only the playable bits are replaced and the rest of the word is kept; a failed exchange
	// reloads bits, so an edit to another channel made meanwhile is not lost.
	while (!_bits[0].compare_exchange_weak (bits, (bits & ~mask) | played, std::memory_order_relaxed)) {
	}
}

void
PhaseControl::set_size (uint32_t n, uint32_t removed)
{
	n = std::min (n, max_channels);
	const uint32_t was = _size.load ();
	if (removed < was) {
		// Channels above the removed one move down by one, lowest first so that each is read
		// before it is overwritten: of four with 1 removed, 2 goes to 1 and 3 to 2.
		for (uint32_t c = removed; c + 1 < was; ++c) {
			const uint64_t bit = uint64_t (1) << (c % 64);
			if (inverted (c + 1)) {
				_bits[c / 64].fetch_or (bit);
			} else {
				_bits[c / 64].fetch_and (~bit);
			}
		}
	}
	/* a channel past the count is not inverted when it comes back */
	for (uint32_t c = n; c < max_channels; ++c) {
		_bits[c / 64].fetch_and (~(uint64_t (1) << (c % 64)));
	}
	_size.store (n);
	_desc.upper = mask_descriptor (n).upper;
	bits_changed (NoGroup);
}

uint32_t
PhaseControl::count () const
{
	uint32_t n = 0;
	for (uint32_t w = 0; w < _words; ++w) {
		// Counts whole words, which is right only because bits past the size are clear.
		n += (uint32_t) std::bitset<64> (_bits[w].load ()).count ();
	}
	return n;
}

void
PhaseControl::set_phase_invert (uint32_t chn, bool yn)
{
	if (chn >= _size.load () || inverted (chn) == yn) {
		return;
	}
	const uint64_t bit = uint64_t (1) << (chn % 64);
	if (yn) {
		_bits[chn / 64].fetch_or (bit);
	} else {
		_bits[chn / 64].fetch_and (~bit);
	}
	bits_changed (NoGroup);
}

void
PhaseControl::set_value (double v, GroupControlDisposition gcd)
{
	const uint64_t mask = (uint64_t) clamp (v);
	bool moved = false;
	for (uint32_t c = 0; c < std::min (_size.load (), value_channels); ++c) {
		const bool yn = (mask >> c) & 1;
		if (inverted (c) != yn) {
			const uint64_t bit = uint64_t (1) << c;
			if (yn) {
				_bits[0].fetch_or (bit);
			} else {
				_bits[0].fetch_and (~bit);
			}
			moved = true;
		}
	}
	// One notification covers the whole mask, and none goes out when no bit moved.
	if (moved) {
		bits_changed (gcd);
	}
}

void
PhaseControl::bits_changed (GroupControlDisposition gcd)
{
	uint64_t mask = 0;
	for (uint32_t c = 0; c < std::min (_size.load (), value_channels); ++c) {
		mask |= (uint64_t) inverted (c) << c;
	}
	_value.store ((double) mask);
	value_set (gcd);
}

XMLNode&
PhaseControl::get_state ()
{
	XMLNode& node = AutomationControl::get_state ();
	std::string bits;
	for (uint32_t c = 0; c < _size.load (); ++c) {
		bits += inverted (c) ? '1' : '0';
	}
	node.set_property ("phase-invert", bits);
	return node;
}

int
PhaseControl::set_state (XMLNode const& node, int version)
{
	std::string bits;
	/* a text that is no bit string inverts nothing (the load says so) */
	if (!node.get_property ("phase-invert", bits) || bits.find_first_not_of ("01") != std::string::npos) {
		return AutomationControl::set_state (node, version);
	}
	/* the bit string holds every channel; the value only the first ones */
	set_id (node);
	// Channels beyond the end of the saved string are set to not inverted.
	for (uint32_t c = 0; c < _size.load (); ++c) {
		set_phase_invert (c, c < bits.size () && bits[c] == '1');
	}
	return 0;
}

} // namespace SORREL
