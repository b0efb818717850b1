// A minimal LV2 host for benchmarks: loads one plug-in by URI, connects every
// port to buffers it owns, and runs fixed-size blocks so that plug-ins of the
// same kind can be timed side by side.
//
// Plug-ins are found on LV2_PATH followed by the system's usual LV2 folders.
// A plug-in with one audio input and output runs as two instances (left and
// right), so that figures are always per stereo frame.
//
// Single-threaded: construct, configure and run from one thread. Construction
// allocates and may block on disk; run_block() allocates nothing itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mzbench {

struct Lv2BenchOptions {
	double sample_rate = 48000.0;
	uint32_t block = 512;
};

class Lv2BenchHost
{
public:
	explicit Lv2BenchHost (const std::string& uri, Lv2BenchOptions options = {});
	~Lv2BenchHost ();
	Lv2BenchHost (const Lv2BenchHost&) = delete;
	Lv2BenchHost& operator= (const Lv2BenchHost&) = delete;

	// False when the plug-in was not found or could not be instantiated;
	// error() then says why.
	bool ok () const;
	const std::string& error () const;

	// Sets an input control port (on every instance); false for an unknown
	// symbol. Ports not set keep the default the plug-in's data gives.
	bool set_control (const std::string& symbol, float value);
	float control (const std::string& symbol) const;

	// Number of plug-in instances (2 for a mono plug-in, else 1) and of
	// stereo channels processed per block (always 2 when ok()).
	unsigned instances () const;

	// Refills the inputs with a deterministic test signal (noise and a sine
	// at about -12 dBFS). Done once at construction.
	void fill_input (uint32_t seed = 1);

	// Points every input of one channel (0 left, 1 right) at `data`, which
	// must hold block() samples until the next call; fill_input's buffers
	// are the default.
	void connect_input (unsigned channel, const float* data);

	// Runs one block on every instance.
	void run_block ();

	// Runs `blocks` blocks after `warmup` untimed ones and returns the mean
	// wall-clock time in nanoseconds per stereo frame.
	double ns_per_frame (uint32_t blocks, uint32_t warmup = 16);

	// Output of channel 0 (left) or 1 (right) after the last block.
	const float* output (unsigned channel) const;
	uint32_t block () const;

private:
	struct Impl;
	std::unique_ptr<Impl> impl_;
};

} // namespace mzbench
