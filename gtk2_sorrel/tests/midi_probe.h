/* An instrument for tests that keeps the MIDI messages it is handed. */
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "sorrel/midi_buffer.h"
#include "sorrel/plugin.h"

namespace {

typedef std::array<uint8_t, 3> Msg;

/* An instrument that keeps the messages it is handed (written in the
 * audio thread, counted for the GUI's). */
class Probe : public SORREL::Plugin
{
public:
	Probe ()
	{
		PortInfo out;
		out.is_audio = true;
		_ports.assign (2, out);
		_controls.assign (2, 0.f);
	}
	std::string name () const override { return "probe"; }
	std::string label () const override { return "probe"; }
	std::string maker () const override { return ""; }
	uint32_t unique_id () const override { return 3; }
	bool has_midi_input () const override { return true; }
	void connect_midi (SORREL::MidiBuffer const* b) noexcept override { _in = b; }
	void activate () override {}
	void deactivate () override {}
	void connect_audio (uint32_t, SORREL::Sample*) noexcept override {}
	void run (SORREL::pframes_t) noexcept override
	{
		if (!_in) {
			return;
		}
		/* shorter messages are kept with zeros after their bytes */
		_in->for_each ([this] (SORREL::pframes_t, uint32_t size, uint8_t const* d) {
			const size_t n = count.load (std::memory_order_relaxed);
			if (n < seen.size () && size >= 1 && size <= 3) {
				seen[n] = { d[0], size > 1 ? d[1] : (uint8_t) 0, size > 2 ? d[2] : (uint8_t) 0 };
				count.store (n + 1, std::memory_order_release);
			}
		});
	}
	/* the messages from the n-th on */
	std::vector<Msg> since (size_t n) const
	{
		const size_t c = count.load (std::memory_order_acquire);
		return std::vector<Msg> (seen.begin () + std::min (n, c), seen.begin () + c);
	}

	std::array<Msg, 256> seen {};
	std::atomic<size_t> count { 0 };

private:
	SORREL::MidiBuffer const* _in = nullptr;
};

} // namespace
