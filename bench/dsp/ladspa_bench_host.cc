/*
 * Opens a LADSPA library, finds a plug-in by label and wires its ports to buffers held by the
 * host, so that benchmarks can time it block by block. The constructor does the set-up and reports
 * failure through error_ instead of throwing it. Ports keep raw pointers into out_, silence_ and
 * controls_, so these must not be resized once connected. After that, set_control writes into the
 * connected slots, connect_input redirects the audio inputs and run_block runs the instances in
 * order.
 */
#include "ladspa_bench_host.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace mzbench {
namespace {

void*
open_library (const std::string& path, bool private_copy, std::string& error)
{
	std::string file = path;
	if (private_copy) {
		// mkstemps rewrites the X's in place, so the array must be writable; 3 is the length of
		// the ".so" suffix it leaves alone.
		char name[] = "/tmp/mzbench-XXXXXX.so";
		const int fd = mkstemps (name, 3);
		if (fd < 0) {
			error = "mkstemps failed";
			return nullptr;
		}
		close (fd);
		std::ifstream src (path, std::ios::binary);
		std::ofstream dst (name, std::ios::binary);
		dst << src.rdbuf ();
		file = name;
	}
	void* h = dlopen (file.c_str (), RTLD_NOW | RTLD_LOCAL);
	// The name can go at once, whether or not dlopen succeeded: a loaded library stays mapped
	// without its directory entry.
	if (private_copy)
		unlink (file.c_str ());
	if (!h)
		error = "dlopen " + path + ": " + dlerror ();
	return h;
}

float
default_value (const LADSPA_PortRangeHint& h, unsigned long rate)
{
	const int hd = h.HintDescriptor;
	float lo = h.LowerBound, hi = h.UpperBound;
	if (LADSPA_IS_HINT_SAMPLE_RATE (hd))
		lo *= rate, hi *= rate;
	// Tested after the rate scaling, since log needs both bounds above zero; otherwise the blend
	// is linear.
	const bool lg = LADSPA_IS_HINT_LOGARITHMIC (hd) && lo > 0 && hi > 0;
	// With bounds 20 and 20000, w = 0.25 gives about 112 on the logarithmic scale and 5015 on the
	// linear one.
	auto mix = [&] (float w) {
		return lg ? std::exp (std::log (lo) * (1 - w) + std::log (hi) * w) : lo * (1 - w) + hi * w;
	};
	switch (hd & LADSPA_HINT_DEFAULT_MASK) {
	case LADSPA_HINT_DEFAULT_MINIMUM:
		return lo;
	case LADSPA_HINT_DEFAULT_LOW:
		return mix (0.25f);
	case LADSPA_HINT_DEFAULT_MIDDLE:
		return mix (0.5f);
	case LADSPA_HINT_DEFAULT_HIGH:
		return mix (0.75f);
	case LADSPA_HINT_DEFAULT_MAXIMUM:
		return hi;
	case LADSPA_HINT_DEFAULT_1:
		return 1;
	case LADSPA_HINT_DEFAULT_100:
		return 100;
	case LADSPA_HINT_DEFAULT_440:
		return 440;
	default:
		return 0;
	}
}

bool
is_side_chain (const char* name)
{
	std::string n (name ? name : "");
	for (char& c : n)
		c = static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
	return n.find ("side") != std::string::npos;
}

} // namespace

LadspaBenchHost::LadspaBenchHost (const std::string& library, const std::string& label, bool private_copy,
				  unsigned long rate, unsigned long block)
	: block_ (block)
	, out_ (4, std::vector<float> (block))
	, silence_ (block, 0.f)
{
	library_ = open_library (library, private_copy, error_);
	if (!library_)
		return;
	auto fn = reinterpret_cast<LADSPA_Descriptor_Function> (dlsym (library_, "ladspa_descriptor"));
	// The index runs until the library returns null; a missing entry point skips the loop and ends
	// in the same error as an unknown label.
	for (unsigned long i = 0; fn; ++i) {
		const LADSPA_Descriptor* d = fn (i);
		if (!d)
			break;
		if (label == d->Label) {
			d_ = d;
			break;
		}
	}
	if (!d_) {
		error_ = "no plug-in " + label + " in " + library;
		return;
	}
	unsigned ins = 0, outs = 0;
	for (unsigned long p = 0; p < d_->PortCount; ++p) {
		if (LADSPA_IS_PORT_AUDIO (d_->PortDescriptors[p]))
			(LADSPA_IS_PORT_INPUT (d_->PortDescriptors[p]) ? ins : outs)++;
	}
	const unsigned copies = (ins == 1 && outs == 1) ? 2 : 1;
	// Sized for all instances before the first connect_port, because the address of each slot is
	// handed to the plug-in.
	controls_.assign (copies, std::vector<float> (d_->PortCount));
	for (unsigned k = 0; k < copies; ++k) {
		void* h = d_->instantiate (d_, rate);
		if (!h) {
			error_ = "instantiation failed: " + label;
			return;
		}
		handles_.push_back (h);
		unsigned main_seen = 0, out_seen = 0;
		for (unsigned long p = 0; p < d_->PortCount; ++p) {
			const LADSPA_PortDescriptor pd = d_->PortDescriptors[p];
			if (LADSPA_IS_PORT_AUDIO (pd) && LADSPA_IS_PORT_INPUT (pd)) {
				// A side chain, wherever it comes, takes the left channel;
				// the other inputs are left and right in turn.
				const unsigned ch = copies == 2                        ? k
						    : is_side_chain (d_->PortNames[p]) ? 0
										       : main_seen++ % 2;
				inputs_.push_back ({ h, p, ch });
				// Inputs read silence until connect_input replaces the buffer.
				d_->connect_port (h, p, silence_.data ());
			} else if (LADSPA_IS_PORT_AUDIO (pd)) {
				// Paired instances write to out_[0] and out_[1]; a single one fills the four
				// buffers in turn, a fifth output sharing out_[0].
				d_->connect_port (h, p, out_[copies == 2 ? k : (out_seen++ % 4)].data ());
			} else {
				// Control outputs get a slot here too, as the plug-in needs somewhere to write
				// them.
				controls_[k][p] = default_value (d_->PortRangeHints[p], rate);
				d_->connect_port (h, p, &controls_[k][p]);
			}
		}
		if (d_->activate)
			d_->activate (h);
	}
}

LadspaBenchHost::~LadspaBenchHost ()
{
	for (void* h : handles_)
		d_->cleanup (h);
	// The library stays loaded: a plug-in may leave exit handlers behind.
}

bool
LadspaBenchHost::set_control (const std::string& name, float value)
{
	if (!d_)
		return false;
	for (unsigned long p = 0; p < d_->PortCount; ++p) {
		const LADSPA_PortDescriptor pd = d_->PortDescriptors[p];
		if (LADSPA_IS_PORT_CONTROL (pd) && LADSPA_IS_PORT_INPUT (pd) && name == d_->PortNames[p]) {
			// The ports already point at these slots, so the next run sees the value without
			// reconnecting.
			for (auto& c : controls_)
				c[p] = value;
			return true;
		}
	}
	return false;
}

void
LadspaBenchHost::connect_input (unsigned channel, const float* data)
{
	for (const Input& in : inputs_)
		if (in.channel == (channel & 1))
			d_->connect_port (in.handle, in.port, const_cast<float*> (data));
}

void
LadspaBenchHost::run_block ()
{
	for (void* h : handles_)
		d_->run (h, block_);
}

} // namespace mzbench
