/*
 * Loads a plug-in through lilv, wires its ports to buffers held in Impl, and runs it a block at a
 * time. The constructor calls load(), which finds the plug-in, classifies its ports, offers the
 * host features, then instantiates, connects and activates; after that it fills the inputs. From
 * then on the plug-in and the host communicate through the connected memory: set_control writes
 * into it, run_block resets the atom buffers and runs the instances, and output and control read
 * the results. The error string doubles as the success flag behind ok().
 */
#include "lv2_bench_host.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <unordered_map>

namespace mzbench {
namespace {

constexpr size_t kAtomCapacity = 8192;

// LV2_PATH first, then the folders a desktop host would search. Relative
// entries are made absolute: lilv turns each into a file URI and fails on
// relative ones.
std::string
search_path ()
{
	std::string path;
	if (const char* env = std::getenv ("LV2_PATH")) {
		std::string list = env;
		// The bound is <= so that an empty last entry still ends the loop: for "a:b" start goes 0,
		// 2, 4 and stops, since 4 is past the size of 3. Empty entries, as in "a::b", are skipped.
		for (size_t start = 0; start <= list.size ();) {
			size_t end = list.find (':', start);
			if (end == std::string::npos)
				end = list.size ();
			const std::string dir = list.substr (start, end - start);
			if (!dir.empty ()) {
				if (!path.empty ())
					path += ':';
				std::error_code ec;
				const auto abs = std::filesystem::absolute (dir, ec);
				path += ec ? dir : abs.lexically_normal ().string ();
			}
			start = end + 1;
		}
	}
	const char* home = std::getenv ("HOME");
	std::vector<std::string> system = { std::string (home ? home : "") + "/.lv2", "/usr/local/lib/lv2",
					    "/usr/lib/x86_64-linux-gnu/lv2", "/usr/lib/lv2" };
	for (const auto& dir : system) {
		if (!path.empty ())
			path += ':';
		path += dir;
	}
	return path;
}

// Numbers URIs from 1 in order of first use, because LV2 reserves URID 0 for "none". Id n is
// stored at uris[n - 1], so entries must not be removed or reordered.
struct UridMap {
	std::unordered_map<std::string, LV2_URID> ids;
	std::vector<std::string> uris;
	LV2_URID map (const char* uri)
	{
		auto it = ids.find (uri);
		if (it != ids.end ())
			return it->second;
		uris.emplace_back (uri);
		LV2_URID id = static_cast<LV2_URID> (uris.size ());
		ids.emplace (uri, id);
		return id;
	}
	const char* unmap (LV2_URID id) const
	{
		return (id == 0 || id > uris.size ()) ? nullptr : uris[id - 1].c_str ();
	}
};

enum class PortKind { AudioIn, AudioOut, ControlIn, ControlOut, AtomIn, AtomOut, Other };

struct PortInfo {
	PortKind kind;
	std::string symbol;
	float value = 0.f; // control inputs
};

// Atom buffers are kept 8-byte aligned as the atom extension requires.
struct AtomBuffer {
	std::vector<uint64_t> words = std::vector<uint64_t> (kAtomCapacity / 8);
	LV2_Atom* atom () { return reinterpret_cast<LV2_Atom*> (words.data ()); }
};

} // namespace

// Owns everything the instances point into. Its own address is given to plug-ins as the handle for
// map and unmap, so it lives on the heap behind impl_ and must not be moved or copied. plugin
// belongs to world and is not freed separately.
struct Lv2BenchHost::Impl {
	Lv2BenchOptions opt;
	std::string error;
	LilvWorld* world = nullptr;
	const LilvPlugin* plugin = nullptr;
	std::vector<LilvInstance*> instances;
	std::vector<PortInfo> ports;
	UridMap urids;
	LV2_URID_Map map_feature {};
	LV2_URID_Unmap unmap_feature {};
	std::vector<LV2_Options_Option> options;
	// Members rather than locals of load(), because the options array passes their addresses to
	// the plug-in.
	int32_t block_i = 0;
	float rate_f = 0.f;
	LV2_URID atom_sequence = 0, atom_chunk = 0;

	// Per instance: one float buffer per port (controls use element 0).
	std::vector<std::vector<std::vector<float>>> buffers;
	std::vector<std::vector<AtomBuffer>> atoms;
	std::vector<float> in[2], out[2];
	std::vector<std::pair<unsigned, uint32_t>> out_map[2]; // (instance, port)
	std::vector<std::pair<unsigned, uint32_t>> in_map[2];  // (instance, port)

	~Impl ()
	{
		// Each instance is deactivated before it is freed, and the world goes last because the
		// instances' plug-in data belongs to it.
		for (auto* inst : instances) {
			lilv_instance_deactivate (inst);
			lilv_instance_free (inst);
		}
		if (world)
			lilv_world_free (world);
	}

	bool load (const std::string& uri);
	void reset_atoms ();
};

bool
Lv2BenchHost::Impl::load (const std::string& uri)
{
	world = lilv_world_new ();
	LilvNode* path = lilv_new_string (world, search_path ().c_str ());
	// The path has to be set before lilv_world_load_all, which searches it.
	lilv_world_set_option (world, LILV_OPTION_LV2_PATH, path);
	lilv_node_free (path);
	lilv_world_load_all (world);

	LilvNode* uri_node = lilv_new_uri (world, uri.c_str ());
	plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri_node);
	lilv_node_free (uri_node);
	if (!plugin) {
		error = "plug-in not found: " + uri;
		return false;
	}

	LilvNode* audio = lilv_new_uri (world, LV2_CORE__AudioPort);
	LilvNode* control = lilv_new_uri (world, LV2_CORE__ControlPort);
	LilvNode* input = lilv_new_uri (world, LV2_CORE__InputPort);
	LilvNode* atom_port = lilv_new_uri (world, LV2_ATOM__AtomPort);
	const uint32_t n = lilv_plugin_get_num_ports (plugin);
	std::vector<float> defaults (n), mins (n), maxs (n);
	lilv_plugin_get_port_ranges_float (plugin, mins.data (), maxs.data (), defaults.data ());
	unsigned audio_in = 0, audio_out = 0;
	for (uint32_t i = 0; i < n; ++i) {
		const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
		PortInfo info;
		info.symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
		const bool is_in = lilv_port_is_a (plugin, port, input);
		if (lilv_port_is_a (plugin, port, audio)) {
			info.kind = is_in ? PortKind::AudioIn : PortKind::AudioOut;
			(is_in ? audio_in : audio_out)++;
		} else if (lilv_port_is_a (plugin, port, control)) {
			info.kind = is_in ? PortKind::ControlIn : PortKind::ControlOut;
			float d = defaults[i];
			// lilv reports a missing value as NaN. A port with no default but a minimum of -24
			// starts at -24; with neither it starts at 0.
			if (std::isnan (d))
				d = std::isnan (mins[i]) ? 0.f : mins[i];
			info.value = d;
		} else if (lilv_port_is_a (plugin, port, atom_port)) {
			info.kind = is_in ? PortKind::AtomIn : PortKind::AtomOut;
		} else {
			info.kind = PortKind::Other;
		}
		ports.push_back (info);
	}
	lilv_node_free (audio);
	lilv_node_free (control);
	lilv_node_free (input);
	lilv_node_free (atom_port);

	if (audio_in == 0 || audio_out == 0) {
		error = "plug-in has no audio input or output: " + uri;
		return false;
	}
	// Only one input with one output is doubled. One input with two outputs stays a single
	// instance, fed from the left channel.
	const unsigned count = (audio_in == 1 && audio_out == 1) ? 2 : 1;

	map_feature = { this,
			[] (LV2_URID_Map_Handle h, const char* u) { return static_cast<Impl*> (h)->urids.map (u); } };
	unmap_feature = { this, [] (LV2_URID_Unmap_Handle h, LV2_URID id) {
				 return static_cast<Impl*> (h)->urids.unmap (id);
			 } };
	atom_sequence = urids.map (LV2_ATOM__Sequence);
	atom_chunk = urids.map (LV2_ATOM__Chunk);
	block_i = static_cast<int32_t> (opt.block);
	rate_f = static_cast<float> (opt.sample_rate);
	const LV2_URID atom_int = urids.map (LV2_ATOM__Int);
	const LV2_URID atom_float = urids.map (LV2_ATOM__Float);
	// Minimum, maximum and nominal length all point at block_i, since run_block uses just one
	// size. The zeroed last entry ends the list.
	options = { { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), atom_int,
		      &block_i },
		    { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), atom_int,
		      &block_i },
		    { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), atom_int,
		      &block_i },
		    { LV2_OPTIONS_INSTANCE, 0, urids.map ("http://lv2plug.in/ns/ext/parameters#sampleRate"),
		      sizeof (float), atom_float, &rate_f },
		    { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
	// Bounded and fixed block length are promises to the plug-in: they hold only while each run
	// gets exactly opt.block frames.
	static const LV2_Feature bounded = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
	static const LV2_Feature fixed = { LV2_BUF_SIZE__fixedBlockLength, nullptr };
	const LV2_Feature map_f = { LV2_URID__map, &map_feature };
	const LV2_Feature unmap_f = { LV2_URID__unmap, &unmap_feature };
	const LV2_Feature options_f = { LV2_OPTIONS__options, options.data () };
	const LV2_Feature* features[] = { &map_f, &unmap_f, &options_f, &bounded, &fixed, nullptr };

	for (int c = 0; c < 2; ++c) {
		in[c].assign (opt.block, 0.f);
		out[c].assign (opt.block, 0.f);
	}
	// The outer vectors get their final size before any port is connected. Resizing them later
	// could move atom storage or control values that the instances still point at.
	buffers.resize (count);
	atoms.resize (count);
	for (unsigned k = 0; k < count; ++k) {
		LilvInstance* inst = lilv_plugin_instantiate (plugin, opt.sample_rate, features);
		if (!inst) {
			error = "instantiation failed: " + uri;
			return false;
		}
		instances.push_back (inst);
		buffers[k].resize (n);
		atoms[k].resize (n);
		unsigned ain = 0, aout = 0;
		for (uint32_t i = 0; i < n; ++i) {
			auto& buf = buffers[k][i];
			switch (ports[i].kind) {
			case PortKind::AudioIn: {
				// Mono plug-ins: instance k takes channel k; others cycle L, R.
				const unsigned ch = (count == 2) ? k : (ain++ % 2);
				lilv_instance_connect_port (inst, i, in[ch].data ());
				in_map[ch].emplace_back (k, i);
				break;
			}
			case PortKind::AudioOut: {
				const unsigned ch = (count == 2) ? k : aout;
				// Only the first output of a mono instance, or the first two of a single instance,
				// reach out[]. Further outputs get a scratch buffer, so the plug-in still has
				// valid memory to write to.
				if (aout < (count == 2 ? 1u : 2u)) {
					lilv_instance_connect_port (inst, i, out[ch].data ());
				} else {
					buf.assign (opt.block, 0.f);
					lilv_instance_connect_port (inst, i, buf.data ());
				}
				++aout;
				break;
			}
			case PortKind::ControlIn:
				buf.assign (1, ports[i].value);
				lilv_instance_connect_port (inst, i, buf.data ());
				break;
			case PortKind::AtomIn:
			case PortKind::AtomOut:
				lilv_instance_connect_port (inst, i, atoms[k][i].atom ());
				break;
			default:
				buf.assign (opt.block, 0.f);
				lilv_instance_connect_port (inst, i, buf.data ());
				break;
			}
		}
	}
	reset_atoms ();
	for (auto* inst : instances)
		lilv_instance_activate (inst);
	return true;
}

void
Lv2BenchHost::Impl::reset_atoms ()
{
	for (size_t k = 0; k < atoms.size (); ++k) {
		for (size_t i = 0; i < ports.size (); ++i) {
			LV2_Atom* a = atoms[k][i].atom ();
			if (ports[i].kind == PortKind::AtomIn) {
				auto* seq = reinterpret_cast<LV2_Atom_Sequence*> (a);
				// The size counts only the body header, without the atom header or any events, so
				// this is a valid empty sequence.
				seq->atom.size = sizeof (LV2_Atom_Sequence_Body);
				seq->atom.type = atom_sequence;
				seq->body.unit = 0;
				seq->body.pad = 0;
			} else if (ports[i].kind == PortKind::AtomOut) {
				// For an output the size tells the plug-in how much room it has: 8192 bytes less
				// the 8-byte atom header leaves 8184.
				a->size = kAtomCapacity - sizeof (LV2_Atom);
				a->type = atom_chunk;
			}
		}
	}
}

Lv2BenchHost::Lv2BenchHost (const std::string& uri, Lv2BenchOptions options)
	: impl_ (std::make_unique<Impl> ())
{
	impl_->opt = options;
	if (impl_->load (uri)) {
		fill_input ();
	} else {
		// load() activates instances only as its last step, so after a failure they are freed
		// without deactivation. Clearing the list keeps ~Impl from freeing them again.
		for (auto* inst : impl_->instances)
			lilv_instance_free (inst);
		impl_->instances.clear ();
	}
}

Lv2BenchHost::~Lv2BenchHost () = default;

bool
Lv2BenchHost::ok () const
{
	return impl_->error.empty ();
}
const std::string&
Lv2BenchHost::error () const
{
	return impl_->error;
}
unsigned
Lv2BenchHost::instances () const
{
	return static_cast<unsigned> (impl_->instances.size ());
}
uint32_t
Lv2BenchHost::block () const
{
	return impl_->opt.block;
}
const float*
Lv2BenchHost::output (unsigned channel) const
{
	return impl_->out[channel & 1].data ();
}

bool
Lv2BenchHost::set_control (const std::string& symbol, float value)
{
	for (size_t i = 0; i < impl_->ports.size (); ++i) {
		if (impl_->ports[i].kind == PortKind::ControlIn && impl_->ports[i].symbol == symbol) {
			impl_->ports[i].value = value;
			// The port stays connected to this float, so the next run sees the new value without
			// reconnecting. The value is not clamped to the port's range.
			for (auto& inst : impl_->buffers)
				inst[i][0] = value;
			return true;
		}
	}
	return false;
}

float
Lv2BenchHost::control (const std::string& symbol) const
{
	for (size_t i = 0; i < impl_->ports.size (); ++i) {
		const auto& p = impl_->ports[i];
		// Reads instance 0 only, so for a doubled mono plug-in an output control shows the left
		// side. An unknown symbol gives NAN.
		if ((p.kind == PortKind::ControlIn || p.kind == PortKind::ControlOut) && p.symbol == symbol)
			return impl_->buffers.empty () ? p.value : impl_->buffers[0][i][0];
	}
	return NAN;
}

void
Lv2BenchHost::fill_input (uint32_t seed)
{
	const double w = 2.0 * M_PI * 220.0 / impl_->opt.sample_rate;
	for (int c = 0; c < 2; ++c) {
		for (uint32_t i = 0; i < impl_->opt.block; ++i) {
			// The unsigned product wraps modulo 2^32 by design. The top 24 bits fit a float
			// exactly and scale to [0, 1), so the noise lies in [-0.125, 0.125) and, with the
			// sine, a sample stays within 0.25. The seed runs on into the second channel and the
			// sine is shifted by one radian, so left and right differ.
			seed = seed * 1664525u + 1013904223u;
			const float noise = (static_cast<float> (seed >> 8) / 16777216.f - 0.5f) * 0.25f;
			impl_->in[c][i] = noise + 0.125f * static_cast<float> (std::sin (w * i + c));
		}
	}
}

void
Lv2BenchHost::connect_input (unsigned channel, const float* data)
{
	// in_map holds each (instance, port) pair fed by this channel, so a plug-in with four inputs
	// has two ports repointed.
	for (const auto& [k, port] : impl_->in_map[channel & 1])
		lilv_instance_connect_port (impl_->instances[k], port, const_cast<float*> (data));
}

void
Lv2BenchHost::run_block ()
{
	// Plug-ins overwrite size and type in their output atoms, so the capacity must be restored
	// before each run.
	impl_->reset_atoms ();
	for (auto* inst : impl_->instances)
		lilv_instance_run (inst, impl_->opt.block);
}

double
Lv2BenchHost::ns_per_frame (uint32_t blocks, uint32_t warmup)
{
	// A failed load or zero blocks gives NAN instead of a division by zero. Otherwise 2000 blocks
	// of 512 frames in 10.24 ms give 10 ns, with both instances of a mono plug-in counted in that
	// time.
	if (!ok () || blocks == 0)
		return NAN;
	for (uint32_t b = 0; b < warmup; ++b)
		run_block ();
	const auto t0 = std::chrono::steady_clock::now ();
	for (uint32_t b = 0; b < blocks; ++b)
		run_block ();
	const auto t1 = std::chrono::steady_clock::now ();
	const double ns = std::chrono::duration<double, std::nano> (t1 - t0).count ();
	return ns / (static_cast<double> (blocks) * impl_->opt.block);
}

} // namespace mzbench
