// Every DSP processor of ours beside the Debian peers of its kind, through
// one harness: LADSPA and LV2 plug-ins alike get the same stereo program at
// 48 kHz in 512-frame blocks (--frames N for others), with controls set so
// that every stage works.
// Mono plug-ins run as a pair, so every figure is per stereo frame.
//
// Times are thread CPU time. The subjects of a kind are timed in turns, a
// batch of blocks each per round, so that all of them see the same load;
// the figure is the median over the rounds. Instruction counts come from
// callgrind (see run.sh, which drives --count) and are read back with
// --instructions.
//
//   dsp_bench [--rounds N] [--batch-ms MS] [--frames N] [--silence] [--off] [--instructions FILE] [KIND...]
//   dsp_bench --list [--silence] [--off] [KIND...]
//   dsp_bench --count ID [--blocks N] [--frames N]
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ladspa_bench_host.h"
#include "lv2_bench_host.h"

namespace {

constexpr unsigned kRate = 48000;
// Frames per run call (--frames, at most 4096).
unsigned kBlock = 512;
constexpr size_t kProgram = 48000;

// The match of a peer that is listed but compared with nothing.
const char* const kScaleOnly = "scale only";

struct Kind {
	std::string id, title;
	std::string unit;      // "band", "stage": compared per unit where both sides give a count
	std::string note = {}; // what a ratio of the kind stands for, beside its table
};

struct Subject {
	std::string id; // kind/who/name, no spaces
	bool lv2;
	std::string where; // library file (LADSPA) or URI (LV2)
	std::string label; // LADSPA label
	std::vector<std::pair<std::string, float>> controls;
	double units = 0;       // bands or stages; 0 when not published
	std::string match = {}; // a peer with a match is compared only with ours of the same match
	bool silence = false;
	float level = 1; // the program scaled by this
	// Switched to these after the warm-up, and run on until the switch has
	// faded out, before the timing starts.
	std::vector<std::pair<std::string, float>> off = {};

	std::string kind () const { return id.substr (0, id.find ('/')); }
	bool ours () const { return id.compare (kind ().size () + 1, 5, "ours/") == 0; }
};

const std::vector<Kind> kKinds = {
	{ "gain", "gain stages (track input stage, gain and pan)", "" },
	{ "drive", "drive input stages", "",
	  "ours do more per sample than the peer, as their design asks: a chain of filter sections, the level "
	  "control, the clipper and the saturation follower" },
	{ "eq", "equalisers", "band" },
	{ "comp", "compressors", "",
	  "whole processors on the same stereo program, ours with their detector kernel named" },
	{ "limiter", "master limiter", "" },
	{ "phaser", "phasers", "stage",
	  "per stage: ours a second-order section against fomp's phaser of as many sections; swh's lfoPhaser "
	  "(first-order all-pass stages) is listed for scale; mono subjects run as a pair of instances, one per "
	  "channel" },
	{ "reverb", "reverbs", "" },
};

std::vector<Subject>
listed ()
{
	const char* strip = std::getenv ("MZ_STRIP_PLUGIN");
	const std::string ours = strip ? strip : MZ_STRIP_PLUGIN_DEFAULT;
	const char* dir = std::getenv ("MZ_PEER_DIR");
	const std::string peers = std::string (dir ? dir : "/usr/lib/ladspa") + "/";
	const std::string phaser = "http://martenzeta.invalid/vk/lv2/mtPhaser/";
	const std::string reverb = "http://martenzeta.invalid/vk/lv2/ambia_plus/";
	const std::string fomp = "http://drobilla.net/plugins/fomp/cs_phaser1_lfo";
	return {
		{ "gain/ours/channel_pre", false, ours, "plugin_channel_pre", {} },
		{ "gain/ours/pan_amp_sum",
		  false,
		  ours,
		  "plugin_pan_amp_sum",
		  { { "stereo", 1 }, { "gain", 0.8f }, { "pan", 0.3f } } },
		{ "gain/peer/cmt_amp_stereo", false, peers + "cmt.so", "amp_stereo", { { "Gain", 0.8f } } },
		{ "gain/peer/sdk_amp_stereo", false, peers + "amp.so", "amp_stereo", { { "Gain", 0.8f } } },

		{ "drive/ours/marten_pre",
		  false,
		  ours,
		  "plugin_marten_pre",
		  { { "Tape Drive", 0 }, { "Stereo Width", 0.7f } } },
		{ "drive/ours/master_pre", false, ours, "plugin_master_pre", { { "Tape Drive", -10 } } },
		{ "drive/peer/tap_tubewarmth",
		  false,
		  peers + "tap_tubewarmth.so",
		  "tap_tubewarmth",
		  { { "Drive", 5 } } },

		{ "eq/ours/channel_eq",
		  false,
		  ours,
		  "plugin_channel_eq",
		  { { "EQ Enable", 1 },
		    { "Filt Enable", 1 },
		    { "HP Freq", 0.2f },
		    { "LP Freq", 0.8f },
		    { "Hi Gain", 0.7f },
		    { "Hi Mid Gain", 0.3f },
		    { "Lo Mid Gain", 0.6f },
		    { "Lo Gain", 0.4f } },
		  6 },
		{ "eq/ours/marten_eq",
		  false,
		  ours,
		  "plugin_marten_eq",
		  { { "Enable", 1 }, { "Hi Gain", 3 }, { "Mid Gain", -3 }, { "Lo Gain", 2 } },
		  3 },
		{ "eq/ours/master_eq",
		  false,
		  ours,
		  "plugin_master_eq",
		  { { "Enable", 1 }, { "Hi Gain", 2 }, { "Mid Gain", -2 }, { "Lo Gain", 1 } },
		  3 },
		{ "eq/peer/swh_dj_eq",
		  false,
		  peers + "dj_eq_1901.so",
		  "dj_eq",
		  { { "Lo gain (dB)", 3 }, { "Mid gain (dB)", -3 }, { "Hi gain (dB)", 2 } },
		  3 },
		{ "eq/peer/swh_triplePara",
		  false,
		  peers + "triple_para_1204.so",
		  "triplePara",
		  { { "Low-shelving gain (dB)", 3 },
		    { "Low-shelving frequency (Hz)", 100 },
		    { "Band 1 gain (dB)", -3 },
		    { "Band 1 frequency (Hz)", 300 },
		    { "Band 2 gain (dB)", 3 },
		    { "Band 2 frequency (Hz)", 1000 },
		    { "Band 3 gain (dB)", -2 },
		    { "Band 3 frequency (Hz)", 4000 },
		    { "High-shelving gain (dB)", 2 },
		    { "High-shelving frequency (Hz)", 8000 } },
		  5 },
		{ "eq/peer/tap_equalizer",
		  false,
		  peers + "tap_eq.so",
		  "tap_equalizer",
		  { { "Band 1 Gain [dB]", 3 },
		    { "Band 2 Gain [dB]", -3 },
		    { "Band 3 Gain [dB]", 2 },
		    { "Band 4 Gain [dB]", -2 },
		    { "Band 5 Gain [dB]", 3 },
		    { "Band 6 Gain [dB]", -3 },
		    { "Band 7 Gain [dB]", 2 },
		    { "Band 8 Gain [dB]", -2 } },
		  8 },

		{ "comp/ours/channel_comp_mode0",
		  false,
		  ours,
		  "plugin_channel_comp",
		  { { "Enable", 1 }, { "Threshold", -20 }, { "Mode", 0 }, { "Makeup", 3 } } },
		{ "comp/ours/channel_comp_mode1",
		  false,
		  ours,
		  "plugin_channel_comp",
		  { { "Enable", 1 }, { "Threshold", -20 }, { "Mode", 1 }, { "Speed", 0.5f }, { "Makeup", 3 } } },
		{ "comp/ours/channel_comp_mode2",
		  false,
		  ours,
		  "plugin_channel_comp",
		  { { "Enable", 1 }, { "Threshold", -20 }, { "Mode", 2 }, { "Makeup", 3 } } },
		{ "comp/ours/marten_comp_mode3",
		  false,
		  ours,
		  "plugin_marten_comp",
		  { { "Enable", 1 }, { "Thresh", -20 }, { "Mode", 3 }, { "Makeup", 3 } } },
		{ "comp/ours/master_comp_mode0",
		  false,
		  ours,
		  "plugin_master_comp",
		  { { "Enable", 1 }, { "Threshold", -10 }, { "Mode", 0 }, { "Makeup", 2 } } },
		{ "comp/peer/swh_sc3",
		  false,
		  peers + "sc3_1427.so",
		  "sc3",
		  { { "Attack time (ms)", 10 },
		    { "Release time (ms)", 100 },
		    { "Threshold level (dB)", -20 },
		    { "Ratio (1:n)", 4 },
		    { "Knee radius (dB)", 3 },
		    { "Makeup gain (dB)", 3 },
		    { "Chain balance", 0 } } },
		{ "comp/peer/swh_sc4",
		  false,
		  peers + "sc4_1882.so",
		  "sc4",
		  { { "RMS/peak", 0.5f },
		    { "Attack time (ms)", 10 },
		    { "Release time (ms)", 100 },
		    { "Threshold level (dB)", -20 },
		    { "Ratio (1:n)", 4 },
		    { "Knee radius (dB)", 3 },
		    { "Makeup gain (dB)", 3 } } },
		{ "comp/peer/cmt_compress_peak",
		  false,
		  peers + "cmt.so",
		  "compress_peak",
		  { { "Threshold", 0.1f },
		    { "Compression Ratio", 0.25f },
		    { "Output Envelope Attack (s)", 0.01f },
		    { "Output Envelope Decay (s)", 0.1f } } },

		{ "limiter/ours/master_post", false, ours, "plugin_master_post", { { "Limiter Enable", 1 } } },
		{ "limiter/peer/swh_fastLookaheadLimiter",
		  false,
		  peers + "fast_lookahead_limiter_1913.so",
		  "fastLookaheadLimiter",
		  { { "Input gain (dB)", 3 }, { "Limit (dB)", -1 }, { "Release time (s)", 0.1f } } },
		{ "limiter/peer/tap_limiter",
		  false,
		  peers + "tap_limiter.so",
		  "tap_limiter",
		  { { "Limit Level [dB]", -4 }, { "Output Volume [dB]", 0 } } },

		{ "phaser/ours/stereo_vintage_5",
		  true,
		  phaser + "stereo",
		  "",
		  { { "mix", 100 }, { "voicing", 0 } },
		  5,
		  "5" },
		{ "phaser/ours/stereo_tight_11",
		  true,
		  phaser + "stereo",
		  "",
		  { { "mix", 100 }, { "voicing", 2 } },
		  11,
		  "11" },
		{ "phaser/ours/stereo_sawup_16",
		  true,
		  phaser + "stereo",
		  "",
		  { { "mix", 100 }, { "voicing", 4 } },
		  16,
		  "16" },
		{ "phaser/ours/mono_vintage_5",
		  true,
		  phaser + "mono",
		  "",
		  { { "mix", 100 }, { "voicing", 0 } },
		  5,
		  "5" },
		{ "phaser/peer/fomp_cs_phaser1_lfo_5", true, fomp, "", { { "sections", 5 } }, 5, "5" },
		{ "phaser/peer/fomp_cs_phaser1_lfo_11", true, fomp, "", { { "sections", 11 } }, 11, "11" },
		{ "phaser/peer/fomp_cs_phaser1_lfo_16", true, fomp, "", { { "sections", 16 } }, 16, "16" },
		// Six first-order all-pass stages in single precision, fixed in its
		// design: no like for ours, listed for scale.
		{ "phaser/peer/swh_lfoPhaser",
		  true,
		  "http://plugin.org.uk/swh-plugins/lfoPhaser",
		  "",
		  {},
		  6,
		  kScaleOnly },
		// Its stage count is not published: a whole-plug-in figure is no
		// peer for ours of 5, 11 or 16 stages.
		{ "phaser/peer/invada_phaser_stereo",
		  true,
		  "http://invadarecords.com/plugins/lv2/phaser/stereo",
		  "",
		  {},
		  0,
		  kScaleOnly },

		{ "reverb/ours/stereo", true, reverb + "stereo", "", {} },
		{ "reverb/ours/stereo_room240_10s",
		  true,
		  reverb + "stereo",
		  "",
		  { { "room_size", 240 }, { "decay", 10 } } },
		{ "reverb/ours/mono", true, reverb + "mono", "", {} },
		{ "reverb/peer/calf_Reverb", true, "http://calf.sourceforge.net/plugins/Reverb", "", {} },
		// Simpler designs (a few diffusers; a mono-in network), shown for scale.
		{ "reverb/peer/mda_Ambience", true, "http://drobilla.net/plugins/mda/Ambience", "", {}, 0, kScaleOnly },
		{ "reverb/peer/swh_gverb", true, "http://plugin.org.uk/swh-plugins/gverb", "", {}, 0, kScaleOnly },
	};
}

std::vector<Subject>
subjects ()
{
	std::vector<Subject> v = listed ();
	// The limiters again on the program 12 dB louder, where they work all the
	// time; each set is compared within itself.
	for (size_t k = 0, n = v.size (); k < n; ++k) {
		if (v[k].kind () != "limiter")
			continue;
		Subject hot = v[k];
		hot.id += "_hot";
		hot.level = 4;
		hot.match = "hot";
		v[k].match = "program";
		v.push_back (hot);
	}
	return v;
}

// The program: noise and tones at about -12 dBFS with short peaks every
// 200 ms, so that the dynamics processors work all the time.
const float*
program (unsigned channel)
{
	static std::vector<float> ch[2];
	if (ch[0].empty ()) {
		std::mt19937 rng (7);
		std::normal_distribution<float> g (0.0f, 0.1f);
		for (unsigned c = 0; c < 2; ++c) {
			ch[c].resize (kProgram + kBlock);
			for (size_t i = 0; i < ch[c].size (); ++i)
				ch[c][i] = g (rng) + 0.2f * std::sin (2 * M_PI * (220.0 + 110 * c) * i / kRate) +
					   ((i % 9600) < 48 ? 0.7f : 0.0f);
		}
	}
	return ch[channel & 1].data ();
}

// One subject, fed the program block by block (or silence after it).
class Runner
{
public:
	explicit Runner (const Subject& s)
		: silence_ (s.silence)
	{
		for (unsigned c = 0; c < 2; ++c) {
			source_[c] = program (c);
			if (s.level != 1) {
				scaled_[c].assign (source_[c], source_[c] + kProgram + kBlock);
				for (float& x : scaled_[c])
					x *= s.level;
				source_[c] = scaled_[c].data ();
			}
		}
		if (s.lv2) {
			lv2_ = std::make_unique<mzbench::Lv2BenchHost> (s.where,
									mzbench::Lv2BenchOptions { kRate, kBlock });
			if (!lv2_->ok ())
				error_ = lv2_->error ();
		} else {
			// Our silence cases load a private copy: an empty noise table is the
			// worst case for decay into denormals.
			ladspa_ = std::make_unique<mzbench::LadspaBenchHost> (s.where, s.label, s.silence && s.ours (),
									      kRate, kBlock);
			if (!ladspa_->ok ())
				error_ = ladspa_->error ();
		}
		if (!error_.empty ())
			return;
		for (const auto& [name, value] : s.controls) {
			if (!(lv2_ ? lv2_->set_control (name, value) : ladspa_->set_control (name, value))) {
				error_ = "no control " + name;
				return;
			}
		}
		for (size_t i = 0; i + kBlock <= kProgram; i += kBlock)
			run_block (); // past fades, ramps and the first peaks
		if (!s.off.empty ()) {
			for (const auto& [name, value] : s.off) {
				if (!ladspa_ || !ladspa_->set_control (name, value)) {
					error_ = "no control " + name;
					return;
				}
			}
			for (size_t i = 0; i + kBlock <= kProgram; i += kBlock)
				run_block ();
		}
		if (silence_) {
			static const std::vector<float> zeros (4096, 0.f);
			for (unsigned c = 0; c < 2; ++c)
				connect (c, zeros.data ());
			quiet_ = true;
			for (int k = 0; k < 8; ++k)
				run_block ();
		}
	}
	const std::string& error () const { return error_; }

	void run_block ()
	{
		if (!quiet_) {
			for (unsigned c = 0; c < 2; ++c)
				connect (c, source_[c] + offset_);
			offset_ = (offset_ + kBlock) % kProgram;
		}
		if (lv2_)
			lv2_->run_block ();
		else
			ladspa_->run_block ();
	}
	float probe () const { return (lv2_ ? lv2_->output (0) : ladspa_->output (0))[kBlock / 2]; }

private:
	void connect (unsigned c, const float* data)
	{
		if (lv2_)
			lv2_->connect_input (c, data);
		else
			ladspa_->connect_input (c, data);
	}
	std::unique_ptr<mzbench::Lv2BenchHost> lv2_;
	std::unique_ptr<mzbench::LadspaBenchHost> ladspa_;
	std::string error_;
	const float* source_[2];
	std::vector<float> scaled_[2];
	bool silence_, quiet_ = false;
	size_t offset_ = 0;
};

volatile float g_sink;

// The only function callgrind counts (run.sh toggles collection on it).
__attribute__ ((noinline)) void
run_counted (Runner& r, unsigned blocks)
{
	for (unsigned b = 0; b < blocks; ++b)
		r.run_block ();
	g_sink = r.probe ();
}

double
cpu_ns ()
{
	timespec t;
	clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
	return t.tv_sec * 1e9 + t.tv_nsec;
}

double
median (std::vector<double> v)
{
	std::sort (v.begin (), v.end ());
	const size_t n = v.size ();
	return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

struct Result {
	double ns = NAN;    // median CPU ns per stereo frame
	double spread = 0;  // (third quartile - first) / median
	double instr = NAN; // instructions per stereo frame
};

// Times the subjects of one kind in turns; fills results. Subjects that
// cannot run are left out of the table and counted in failed.
void
time_kind (const std::vector<const Subject*>& list, int rounds, double batch_ms, std::map<std::string, Result>& results,
	   int& failed)
{
	std::vector<std::unique_ptr<Runner>> runners;
	std::vector<const Subject*> live;
	std::vector<unsigned> batch;
	for (const Subject* s : list) {
		auto r = std::make_unique<Runner> (*s);
		if (!r->error ().empty ()) {
			std::fprintf (stderr, "cannot run %s: %s\n", s->id.c_str (), r->error ().c_str ());
			++failed;
			continue;
		}
		const double t0 = cpu_ns ();
		for (int b = 0; b < 16; ++b)
			r->run_block ();
		const double per_block = std::max (1.0, (cpu_ns () - t0) / 16);
		batch.push_back (std::max (8u, static_cast<unsigned> (batch_ms * 1e6 / per_block)));
		runners.push_back (std::move (r));
		live.push_back (s);
	}
	std::vector<std::vector<double>> ns (live.size ());
	for (int round = 0; round < rounds; ++round) {
		for (size_t k = 0; k < live.size (); ++k) {
			const size_t i = (k + round) % live.size (); // each subject in every position in turn
			Runner& r = *runners[i];
			r.run_block ();
			r.run_block ();
			const double t0 = cpu_ns ();
			for (unsigned b = 0; b < batch[i]; ++b)
				r.run_block ();
			ns[i].push_back ((cpu_ns () - t0) / (static_cast<double> (batch[i]) * kBlock));
			g_sink = r.probe ();
		}
	}
	for (size_t i = 0; i < live.size (); ++i) {
		std::vector<double> v = ns[i];
		std::sort (v.begin (), v.end ());
		Result& res = results[live[i]->id];
		res.ns = median (v);
		res.spread = (v[(3 * v.size ()) / 4] - v[v.size () / 4]) / res.ns;
	}
}

std::string
who (const Subject& s)
{
	return s.id.substr (s.kind ().size () + 1);
}

// ours / peer, per unit when the kind has one and both sides give a count.
struct Ratio {
	const Subject* peer = nullptr;
	double time = NAN, instr = NAN;
	bool per_unit = false;
};

Ratio
ratio (const Subject& ours, const Subject& peer, const std::map<std::string, Result>& results, const Kind& kind)
{
	Ratio r;
	r.peer = &peer;
	const Result& a = results.at (ours.id);
	const Result& b = results.at (peer.id);
	double scale = 1;
	if (!kind.unit.empty () && ours.units > 0 && peer.units > 0) {
		scale = peer.units / ours.units;
		r.per_unit = true;
	}
	r.time = a.ns / b.ns * scale;
	r.instr = a.instr / b.instr * scale;
	return r;
}

bool
comparable (const Subject& ours, const Subject& peer)
{
	return peer.match.empty () || peer.match == ours.match;
}

void
print_kind (const Kind& kind, const std::vector<const Subject*>& list, const std::map<std::string, Result>& results,
	    std::vector<std::pair<const Subject*, Ratio>>& summary)
{
	std::printf ("\n%s\n", kind.title.c_str ());
	if (!kind.note.empty ())
		std::printf ("  (%s)\n", kind.note.c_str ());
	std::printf ("  %-40s %9s %7s %11s", "subject", "ns/frame", "spread", "instr/frame");
	if (!kind.unit.empty ())
		std::printf (" %8ss %14s", kind.unit.c_str (), ("ns/" + kind.unit).c_str ());
	std::printf ("\n");
	for (const Subject* s : list) {
		auto it = results.find (s->id);
		if (it == results.end ())
			continue;
		std::printf ("  %-40s %9.2f %6.0f%% %11.0f",
			     (who (*s) + (s->match == kScaleOnly ? " (for scale)" : "")).c_str (), it->second.ns,
			     100 * it->second.spread, it->second.instr);
		if (!kind.unit.empty ()) {
			if (s->units > 0)
				std::printf (" %9.0f %14.2f", s->units, it->second.ns / s->units);
			else
				std::printf (" %9s %14s", "?", "-");
		}
		std::printf ("\n");
	}
	for (const Subject* o : list) {
		if (!o->ours () || !results.count (o->id))
			continue;
		if (!o->off.empty ()) {
			// Against itself switched on, not against the peers.
			const std::string on = o->kind () + "/ours/" + who (*o).substr (9);
			if (results.count (on))
				std::printf ("  %s / on: %.3f (instr %.3f)\n", who (*o).c_str () + 5,
					     results.at (o->id).ns / results.at (on).ns,
					     results.at (o->id).instr / results.at (on).instr);
			continue;
		}
		Ratio worst;
		std::printf ("  %s / peer:", who (*o).c_str () + 5);
		for (const Subject* p : list) {
			if (p->ours () || !results.count (p->id) || !comparable (*o, *p))
				continue;
			const Ratio r = ratio (*o, *p, results, kind);
			std::printf ("  %s %.2f (instr %.2f%s)", who (*p).c_str () + 5, r.time, r.instr,
				     r.per_unit ? (" per " + kind.unit).c_str () : "");
			if (!worst.peer || r.time > worst.time)
				worst = r;
		}
		std::printf ("\n");
		if (worst.peer)
			summary.emplace_back (o, worst);
	}
}

void
usage ()
{
	std::fprintf (stderr, "usage: dsp_bench [--rounds N] [--batch-ms MS] [--frames N] [--silence] [--off] "
			      "[--instructions FILE] [KIND...]\n"
			      "       dsp_bench --list [--silence] [--off] [KIND...]\n"
			      "       dsp_bench --count ID [--blocks N] [--frames N]\n"
			      "kinds:");
	for (const Kind& k : kKinds)
		std::fprintf (stderr, " %s", k.id.c_str ());
	std::fprintf (stderr, "\n");
}

} // namespace

int
main (int argc, char** argv)
{
	setenv ("LV2_PATH", MZ_DEFAULT_LV2_PATH, 0); // an LV2_PATH already set wins
	int rounds = 11;
	double batch_ms = 20;
	unsigned blocks = 200;
	bool list = false, silence = false, off = false;
	std::string count, instructions;
	std::vector<std::string> kinds;
	for (int i = 1; i < argc; ++i) {
		const std::string a = argv[i];
		const bool more = i + 1 < argc;
		if (a == "--rounds" && more)
			rounds = std::max (1, std::atoi (argv[++i]));
		else if (a == "--batch-ms" && more)
			batch_ms = std::max (0.1, std::atof (argv[++i]));
		else if (a == "--blocks" && more)
			blocks = std::max (1, std::atoi (argv[++i]));
		else if (a == "--frames" && more) {
			const int f = std::atoi (argv[++i]);
			if (f < 1 || f > 4096) {
				std::fprintf (stderr, "dsp_bench: --frames takes 1 to 4096\n");
				return 2;
			}
			kBlock = static_cast<unsigned> (f);
		} else if (a == "--instructions" && more)
			instructions = argv[++i];
		else if (a == "--count" && more)
			count = argv[++i];
		else if (a == "--list")
			list = true;
		else if (a == "--silence")
			silence = true;
		else if (a == "--off")
			off = true;
		else if (!a.empty () && a[0] != '-' &&
			 std::any_of (kKinds.begin (), kKinds.end (), [&] (const Kind& k) { return k.id == a; }))
			kinds.push_back (a);
		else {
			usage ();
			return 2;
		}
	}

	std::vector<Subject> all = subjects ();
	if (silence) {
		// Each of our LADSPA processors again on silence after the program:
		// nothing may slow down as its state decays.
		std::vector<Subject> with;
		for (const Subject& s : all) {
			with.push_back (s);
			if (s.ours () && !s.lv2) {
				Subject q = s;
				q.id = s.kind () + "/ours/silence_" + who (s).substr (5);
				q.silence = true;
				with.push_back (q);
			}
		}
		all = with;
	}
	if (off) {
		// Each of our processors that can be switched off, switched off
		// after the program ran through it, on the program: what a strip
		// with its EQ, compressor or limiter out costs.
		std::vector<Subject> with;
		for (const Subject& s : all) {
			with.push_back (s);
			if (!s.ours () || s.lv2 || s.silence)
				continue;
			Subject q = s;
			for (const auto& [name, value] : s.controls)
				if (name.find ("Enable") != std::string::npos)
					q.off.emplace_back (name, 0.0f);
			if (q.off.empty ())
				continue;
			q.id = s.kind () + "/ours/off_" + who (s).substr (5);
			with.push_back (q);
		}
		all = with;
	}
	auto wanted = [&] (const Subject& s) {
		return kinds.empty () || std::count (kinds.begin (), kinds.end (), s.kind ());
	};

	if (!count.empty ()) {
		for (const Subject& s : all) {
			if (s.id != count)
				continue;
			Runner r (s);
			if (!r.error ().empty ()) {
				std::fprintf (stderr, "%s: %s\n", s.id.c_str (), r.error ().c_str ());
				return 1;
			}
			run_counted (r, blocks);
			std::printf ("%s %u\n", s.id.c_str (), blocks * kBlock);
			return 0;
		}
		std::fprintf (stderr, "unknown subject %s\n", count.c_str ());
		return 2;
	}
	if (list) {
		for (const Subject& s : all)
			if (wanted (s))
				std::printf ("%s\n", s.id.c_str ());
		return 0;
	}

	std::map<std::string, Result> results;
	int failed = 0;
	for (const Kind& k : kKinds) {
		std::vector<const Subject*> of;
		for (const Subject& s : all)
			if (s.kind () == k.id && wanted (s))
				of.push_back (&s);
		if (!of.empty ())
			time_kind (of, rounds, batch_ms, results, failed);
	}
	if (!instructions.empty ()) {
		std::ifstream in (instructions);
		std::string id;
		double n;
		while (in >> id >> n)
			if (results.count (id))
				results[id].instr = n;
	}

	std::printf ("ns per stereo frame: thread CPU time, median of %d rounds, 48 kHz, %u-frame blocks;\n"
		     "spread: interquartile range / median; instr/frame: callgrind, where counted\n",
		     rounds, kBlock);
	std::vector<std::pair<const Subject*, Ratio>> summary;
	for (const Kind& k : kKinds) {
		std::vector<const Subject*> of;
		for (const Subject& s : all)
			if (s.kind () == k.id && results.count (s.id))
				of.push_back (&s);
		if (!of.empty ())
			print_kind (k, of, results, summary);
	}
	std::printf ("\nours / fastest peer of its kind (below 1.00: ours is faster)\n");
	std::printf ("  %-8s %-32s %-34s %7s %7s\n", "kind", "ours", "fastest peer", "time", "instr");
	for (const auto& [o, r] : summary) {
		std::string unit;
		for (const Kind& k : kKinds)
			if (k.id == o->kind ())
				unit = k.unit;
		std::printf ("  %-8s %-32s %-34s %7.2f %7.2f\n", o->kind ().c_str (), who (*o).substr (5).c_str (),
			     (who (*r.peer).substr (5) + (r.per_unit ? " per " + unit : "")).c_str (), r.time, r.instr);
	}
	for (const Kind& k : kKinds)
		if (!k.note.empty ())
			std::printf ("  %s: %s\n", k.id.c_str (), k.note.c_str ());
	if (failed) {
		// A table with holes is no comparison: install the peers
		// (tools/deps/bench.txt) or name the kinds wanted.
		std::fprintf (stderr, "dsp_bench: %d subject(s) could not run (see above)\n", failed);
		return 1;
	}
	return 0;
}
