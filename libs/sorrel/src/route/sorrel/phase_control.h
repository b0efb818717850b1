/* PhaseControl: the polarity (phase invert) of each of a route's channels,
 * one bit per channel. Its value is the bit set of the first 53 channels
 * as a number; the state keeps every channel ("phase-invert", a '0' or '1'
 * per channel).
 *
 * Non-audio threads set it (and emit Changed); inverted() is a lock-free
 * atomic read for the process thread. */
#pragma once

#include <atomic>
#include <memory>

#include "sorrel/automation_control.h"

namespace SORREL {

class PhaseControl : public AutomationControl
{
public:
	explicit PhaseControl (uint32_t channels);

	/* at most this many channels */
	static constexpr uint32_t max_channels = 64;

	uint32_t size () const { return _size.load (); }
	/* n channels; the one at `removed` (when below the count) goes and
	 * those after it keep their polarity (the process lock held, or
	 * before the route plays) */
	void set_size (uint32_t n, uint32_t removed = UINT32_MAX);
	/* how many channels are inverted */
	uint32_t count () const;
	bool any () const { return count () > 0; }
	/* any thread, the audio thread too; false past the last channel */
	bool inverted (uint32_t chn) const
	{
		return chn < _size.load (std::memory_order_relaxed) &&
		       (_bits[chn / 64].load (std::memory_order_relaxed) >> (chn % 64)) & 1;
	}
	void set_phase_invert (uint32_t chn, bool yn);

	void set_value (double v, GroupControlDisposition gcd = NoGroup) override;

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

protected:
	/* the channels the value holds take their polarity from it */
	void played_rt (double v) noexcept override;

private:
	/* the value from the bits, and Changed when it moved */
	void bits_changed (GroupControlDisposition);

	std::atomic<uint32_t> _size;
	uint32_t _words;
	std::unique_ptr<std::atomic<uint64_t>[]> _bits;
};

} // namespace SORREL
