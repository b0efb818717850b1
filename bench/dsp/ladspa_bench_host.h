// A minimal LADSPA host for benchmarks, the counterpart of Lv2BenchHost:
// loads one plug-in from a library file by label, connects every port to
// buffers it owns and runs fixed-size blocks.
//
// A plug-in with one audio input and output runs as two instances (left and
// right), so that figures are always per stereo frame. An input named as
// a side chain ("Sidechain", "#sidechain"), wherever it comes among the
// ports, is fed the left channel; the other inputs left and right in turn.
#pragma once

#include <ladspa.h>

#include <memory>
#include <string>
#include <vector>

namespace mzbench {

class LadspaBenchHost
{
public:
	// A private copy loads the library under a temporary name, so that it
	// gets globals of its own (tables nothing else has filled).
	LadspaBenchHost (const std::string& library, const std::string& label, bool private_copy = false,
			 unsigned long rate = 48000, unsigned long block = 512);
	~LadspaBenchHost ();
	LadspaBenchHost (const LadspaBenchHost&) = delete;
	LadspaBenchHost& operator= (const LadspaBenchHost&) = delete;

	bool ok () const { return error_.empty (); }
	const std::string& error () const { return error_; }

	// Sets an input control port by its name on every instance; false for
	// an unknown name. Ports not set keep the default their hints give.
	bool set_control (const std::string& name, float value);
	unsigned instances () const { return static_cast<unsigned> (handles_.size ()); }

	// Points every input of one channel (0 left, 1 right) at `data`, which
	// must hold block() samples until the next call.
	void connect_input (unsigned channel, const float* data);
	void run_block ();
	const float* output (unsigned channel) const { return out_[channel & 1].data (); }
	unsigned long block () const { return block_; }

private:
	struct Input {
		void* handle;
		unsigned long port;
		unsigned channel;
	};
	std::string error_;
	void* library_ = nullptr;
	const LADSPA_Descriptor* d_ = nullptr;
	unsigned long block_;
	std::vector<void*> handles_;
	std::vector<Input> inputs_;
	std::vector<std::vector<float>> out_;
	std::vector<std::vector<float>> controls_; // per instance, per port
	std::vector<float> silence_;
};

} // namespace mzbench
