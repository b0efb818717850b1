// Times every channel-strip processor beside the Debian LADSPA peers of its
// kind through one harness: libraries loaded by path, every port connected,
// 512-frame blocks of a stereo program at 48 kHz, controls set so that every
// stage works. Mono peers run as two instances, one per channel, so every
// figure is nanoseconds per stereo frame. A second set of cases runs on
// silence after a loud passage, to show that nothing slows down as values
// decay. Prints each figure and its ratio to the fastest peer of its kind.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <ladspa.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Main builds one table of cases and registers a benchmark for each case whose library can be
// used. When a benchmark runs, its case is turned into a host that owns the plug-in instances and
// their buffers, and blocks are pushed through it, with setup and warm-up outside the timed loop.
// The reporter catches each run and keeps the lowest time under the case name. After the last run,
// main joins table and times by that name, so the prefixes in the names steer the whole summary.
constexpr unsigned long kRate = 48000;
constexpr unsigned long kBlock = 512;
constexpr size_t kProgram = 48000;

// Set at the start of main, before the table is built. run_case compares a case's path with it to
// decide on a private copy, and main uses it to tell our library from the peers.
std::string g_ours;

// dlopen by path; a private copy gives a library with its own globals.
void* open_library(const std::string& path, bool private_copy) {
  // Without a private copy, opening the same path again yields the library already loaded, so its
  // globals are shared between cases.
  std::string file = path;
  if (private_copy) {
    char name[] = "/tmp/mzbench-XXXXXX.so";
    // The 3 is the length of the ".so" suffix, which mkstemps must leave alone when it fills in
    // the X characters.
    const int fd = mkstemps(name, 3);
    if (fd < 0) throw std::runtime_error("mkstemps");
    close(fd);
    std::ifstream src(path, std::ios::binary);
    std::ofstream dst(name, std::ios::binary);
    dst << src.rdbuf();
    // Both streams close at the end of this block, which flushes the copy to disk before dlopen
    // reads it.
    file = name;
  }
  void* h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  // A mapped library survives the removal of its file. Unlinking before the check below also
  // removes the copy when loading failed.
  if (private_copy) unlink(file.c_str());
  if (!h) throw std::runtime_error(std::string("dlopen ") + path + ": " + dlerror());
  return h;
}

const LADSPA_Descriptor* find(void* lib, const std::string& label) {
  auto fn = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(lib, "ladspa_descriptor"));
  if (!fn) throw std::runtime_error("no ladspa_descriptor");
  // LADSPA libraries return null for an index past their last plug-in, so the search ends there
  // with an exception if the label never matched.
  for (unsigned long i = 0;; ++i) {
    const LADSPA_Descriptor* d = fn(i);
    if (!d) throw std::runtime_error("no plug-in " + label);
    if (label == d->Label) return d;
  }
}

// Turns a port's range hint into a starting value for controls that a case doesn't set. On a
// logarithmic port the mix is geometric: with bounds 20 and 20000, LOW gives about 112, where the
// linear mix would give 5015. Ports without a default hint get 0.
float default_value(const LADSPA_PortRangeHint& h) {
  const int hd = h.HintDescriptor;
  float lo = h.LowerBound, hi = h.UpperBound;
  // Such bounds are fractions of the sample rate: an upper bound of 0.5 becomes 24000.
  if (LADSPA_IS_HINT_SAMPLE_RATE(hd)) lo *= kRate, hi *= kRate;
  // The logarithm needs positive bounds, so a range touching zero falls back to the linear mix.
  const bool lg = LADSPA_IS_HINT_LOGARITHMIC(hd) && lo > 0 && hi > 0;
  auto mix = [&](float w) { return lg ? std::exp(std::log(lo) * (1 - w) + std::log(hi) * w) : lo * (1 - w) + hi * w; };
  switch (hd & LADSPA_HINT_DEFAULT_MASK) {
    case LADSPA_HINT_DEFAULT_MINIMUM: return lo;
    case LADSPA_HINT_DEFAULT_LOW: return mix(0.25f);
    case LADSPA_HINT_DEFAULT_MIDDLE: return mix(0.5f);
    case LADSPA_HINT_DEFAULT_HIGH: return mix(0.75f);
    case LADSPA_HINT_DEFAULT_MAXIMUM: return hi;
    case LADSPA_HINT_DEFAULT_1: return 1;
    case LADSPA_HINT_DEFAULT_100: return 100;
    case LADSPA_HINT_DEFAULT_440: return 440;
    default: return 0;
  }
}

// The kind decides which peers a case is compared with, and the name must start with "ours/" or
// "peer/" for the summary to sort it. Controls are keyed by the exact LADSPA port name; a key that
// matches no port has no effect.
struct Case {
  std::string name, kind, path, label;
  std::map<std::string, float> controls;
  bool silence = false;
};

// The program: noise and tones at about -12 dBFS with occasional peaks, so
// that the dynamics processors work all the time.
const std::vector<float>& program(int channel) {
  static std::vector<float> ch[2];
  if (ch[0].empty()) {
    std::mt19937 rng(7);
    std::normal_distribution<float> g(0.0f, 0.1f);
    for (int c = 0; c < 2; ++c) {
      // The extra block lets a read start at any offset below kProgram: from 47616 a block runs to
      // 48127.
      ch[c].resize(kProgram + kBlock);
      for (size_t i = 0; i < ch[c].size(); ++i)
        ch[c][i] = g(rng) + 0.2f * std::sin(2 * M_PI * (220.0 + 110 * c) * i / kRate) +
                   ((i % 9600) < 48 ? 0.7f : 0.0f);
    }
  }
  return ch[channel];
}

// One processor with every port connected; a mono plug-in runs as two.
class Host {
 public:
  Host(const Case& c, bool private_copy) {
    void* lib = open_library(c.path, private_copy);
    d_ = find(lib, c.label);
    int ins = 0, outs = 0;
    for (unsigned long p = 0; p < d_->PortCount; ++p) {
      if (!LADSPA_IS_PORT_AUDIO(d_->PortDescriptors[p])) continue;
      (LADSPA_IS_PORT_INPUT(d_->PortDescriptors[p]) ? ins : outs)++;
    }
    // Only a plug-in with exactly one audio input and one audio output is doubled; any other
    // layout runs as a single instance.
    const int copies = (ins == 1 && outs == 1) ? 2 : 1;
    // The plug-ins keep raw pointers into these buffers and into controls_, so both get their full
    // size before the first connect_port and must not be resized afterwards.
    out_.assign(4, std::vector<float>(kBlock));
    controls_.resize(copies, std::vector<float>(d_->PortCount));
    for (int k = 0; k < copies; ++k) {
      LADSPA_Handle h = d_->instantiate(d_, kRate);
      handles_.push_back(h);
      int in_seen = 0, out_seen = 0;
      for (unsigned long p = 0; p < d_->PortCount; ++p) {
        const LADSPA_PortDescriptor pd = d_->PortDescriptors[p];
        if (LADSPA_IS_PORT_AUDIO(pd)) {
          if (LADSPA_IS_PORT_INPUT(pd)) {
            // Inputs are only noted here, because block() connects them afresh each time. In a
            // single instance they alternate between the channels, so a third input gets channel 0
            // again.
            inputs_.push_back({h, p, copies == 2 ? k : (in_seen++ % 2)});
          } else {
            d_->connect_port(h, p, out_[copies == 2 ? k : (out_seen++ % 4)].data());
          }
          continue;
        }
        float v = default_value(d_->PortRangeHints[p]);
        // A value from the case wins over the port's default.
        auto it = c.controls.find(d_->PortNames[p]);
        if (it != c.controls.end()) v = it->second;
        controls_[k][p] = v;
        d_->connect_port(h, p, &controls_[k][p]);
      }
      // LADSPA allows activate to be null.
      if (d_->activate) d_->activate(h);
    }
  }
  ~Host() {
    for (LADSPA_Handle h : handles_) d_->cleanup(h);
  }

  // Offset must stay below kProgram. A non-null silence replaces both channels, ignores the offset
  // and must hold kBlock samples.
  void block(size_t offset, const float* silence) {
    for (const Input& in : inputs_)
      d_->connect_port(in.h, in.port, silence ? const_cast<float*>(silence) : const_cast<float*>(program(in.channel).data()) + offset);
    for (LADSPA_Handle h : handles_) d_->run(h, kBlock);
  }
  float sample() const { return out_[0][kBlock / 2]; }

 private:
  struct Input {
    LADSPA_Handle h;
    unsigned long port;
    int channel;
  };
  const LADSPA_Descriptor* d_;
  std::vector<LADSPA_Handle> handles_;
  std::vector<Input> inputs_;
  std::vector<std::vector<float>> out_;
  std::vector<std::vector<float>> controls_;
};

void run_case(benchmark::State& state, const Case& c) {
  // Our silence cases get a private copy of the library with an empty noise
  // table, the worst case for decay into denormals.
  Host host(c, c.silence && c.path == g_ours);
  static const std::vector<float> zeros(kBlock, 0.0f);
  size_t offset = 0;
  if (c.silence) {
    // This makes 93 blocks, the last starting at 47104. Eight silent blocks follow, about 85 ms,
    // so timing starts when the decay is already under way.
    for (size_t i = 0; i + kBlock <= kProgram; i += kBlock) host.block(i, nullptr);  // loud second first
    for (int k = 0; k < 8; ++k) host.block(0, zeros.data());
  }
  for (auto _ : state) {
    host.block(offset, c.silence ? zeros.data() : nullptr);
    benchmark::DoNotOptimize(host.sample());
    // 48000 is no multiple of 512, so the offset wraps from 47616 to 128, and later passes cut the
    // program at other places.
    offset = (offset + kBlock) % kProgram;
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

std::vector<Case> cases(const std::string& ours, const std::string& peers) {
  std::vector<Case> v = {
      {"ours/channel_pre", "input", ours, "plugin_channel_pre", {}},
      {"ours/marten_pre", "input", ours, "plugin_marten_pre", {{"Tape Drive", 0}, {"Stereo Width", 0.7f}}},
      {"ours/master_pre", "input", ours, "plugin_master_pre", {{"Tape Drive", -10}}},
      {"ours/channel_eq", "eq", ours, "plugin_channel_eq",
       {{"EQ Enable", 1}, {"Filt Enable", 1}, {"HP Freq", 0.2f}, {"LP Freq", 0.8f}, {"Hi Gain", 0.7f},
        {"Hi Mid Gain", 0.3f}, {"Lo Mid Gain", 0.6f}, {"Lo Gain", 0.4f}}},
      {"ours/marten_eq", "eq", ours, "plugin_marten_eq", {{"Enable", 1}, {"Hi Gain", 3}, {"Mid Gain", -3}, {"Lo Gain", 2}}},
      {"ours/master_eq", "eq", ours, "plugin_master_eq", {{"Enable", 1}, {"Hi Gain", 2}, {"Mid Gain", -2}, {"Lo Gain", 1}}},
      {"peer/triplePara", "eq", peers + "/triple_para_1204.so", "triplePara",
       {{"Low-shelving gain (dB)", 3}, {"Low-shelving frequency (Hz)", 100}, {"Band 1 gain (dB)", -3},
        {"Band 1 frequency (Hz)", 300}, {"Band 2 gain (dB)", 3}, {"Band 2 frequency (Hz)", 1000},
        {"Band 3 gain (dB)", -2}, {"Band 3 frequency (Hz)", 4000}, {"High-shelving gain (dB)", 2},
        {"High-shelving frequency (Hz)", 8000}}},
      {"peer/tap_equalizer", "eq", peers + "/tap_eq.so", "tap_equalizer",
       {{"Band 1 Gain [dB]", 3}, {"Band 2 Gain [dB]", -3}, {"Band 3 Gain [dB]", 2}, {"Band 4 Gain [dB]", -2},
        {"Band 5 Gain [dB]", 3}, {"Band 6 Gain [dB]", -3}, {"Band 7 Gain [dB]", 2}, {"Band 8 Gain [dB]", -2}}},
      {"ours/channel_comp_mode0", "comp", ours, "plugin_channel_comp",
       {{"Enable", 1}, {"Threshold", -20}, {"Mode", 0}, {"Makeup", 3}}},
      {"ours/channel_comp_mode1", "comp", ours, "plugin_channel_comp",
       {{"Enable", 1}, {"Threshold", -20}, {"Mode", 1}, {"Speed", 0.5f}, {"Makeup", 3}}},
      {"ours/channel_comp_mode2", "comp", ours, "plugin_channel_comp",
       {{"Enable", 1}, {"Threshold", -20}, {"Mode", 2}, {"Makeup", 3}}},
      {"ours/marten_comp_mode3", "comp", ours, "plugin_marten_comp",
       {{"Enable", 1}, {"Thresh", -20}, {"Mode", 3}, {"Makeup", 3}}},
      {"ours/master_comp_mode0", "comp", ours, "plugin_master_comp",
       {{"Enable", 1}, {"Threshold", -10}, {"Mode", 0}, {"Makeup", 2}}},
      {"peer/sc4", "comp", peers + "/sc4_1882.so", "sc4",
       {{"RMS/peak", 0.5f}, {"Attack time (ms)", 10}, {"Release time (ms)", 100}, {"Threshold level (dB)", -20},
        {"Ratio (1:n)", 4}, {"Knee radius (dB)", 3}, {"Makeup gain (dB)", 3}}},
      {"peer/compress_peak", "comp", peers + "/cmt.so", "compress_peak",
       {{"Threshold", 0.1f}, {"Compression Ratio", 0.25f}, {"Output Envelope Attack (s)", 0.01f},
        {"Output Envelope Decay (s)", 0.1f}}},
      {"ours/master_post", "limiter", ours, "plugin_master_post", {{"Limiter Enable", 1}}},
      {"peer/fastLookaheadLimiter", "limiter", peers + "/fast_lookahead_limiter_1913.so", "fastLookaheadLimiter",
       {{"Input gain (dB)", 3}, {"Limit (dB)", -1}, {"Release time (s)", 0.1f}}},
      {"peer/tap_limiter", "limiter", peers + "/tap_limiter.so", "tap_limiter",
       {{"Limit Level [dB]", -4}, {"Output Volume [dB]", 0}}},
      {"ours/pan_amp_sum", "gainpan", ours, "plugin_pan_amp_sum", {{"stereo", 1}, {"gain", 0.8f}, {"pan", 0.3f}}},
      {"peer/amp_stereo", "gainpan", peers + "/amp.so", "amp_stereo", {{"Gain", 0.8f}}},
  };
  // Each silence case runs right after its program case, so that both see
  // the same machine load.
  std::vector<Case> both;
  for (const Case& c : v) {
    both.push_back(c);
    Case s = c;
    // Main relies on this exact prefix to split the two tables and to find the matching program
    // case.
    s.name = "silence/" + s.name;
    s.silence = true;
    both.push_back(s);
  }
  return both;
}

// Keeps every run's time per frame for the summary.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // CPU time, the best of the repetitions: the figures stay meaningful on
    // a loaded machine.
    for (const Run& r : runs) {
      // Aggregates such as the mean over the repetitions arrive here too and must not count as
      // runs.
      if (r.run_type != Run::RT_Iteration) continue;
      // One iteration is one block for both channels, so 5120 ns becomes 10 ns per stereo frame.
      const double ns = r.GetAdjustedCPUTime() / kBlock;
      // The function name lacks the suffixes for minimum time and repetitions, so it equals the
      // case name.
      auto it = ns_.find(r.run_name.function_name);
      if (it == ns_.end() || ns < it->second) ns_[r.run_name.function_name] = ns;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> ns_;
};

}  // namespace

int main(int argc, char** argv) {
  const char* ours = std::getenv("MZ_STRIP_PLUGIN");
  g_ours = ours ? ours : MZ_STRIP_PLUGIN_DEFAULT;
  const std::string peers = std::getenv("MZ_PEER_DIR") ? std::getenv("MZ_PEER_DIR") : "/usr/lib/ladspa";
  benchmark::Initialize(&argc, argv);
  const std::vector<Case> all = cases(g_ours, peers);
  for (const Case& c : all) {
    // Peers that aren't installed are skipped with a message. Our own library isn't checked, so
    // its absence shows up as the exception from open_library.
    if (c.path != g_ours && access(c.path.c_str(), R_OK) != 0) {
      std::fprintf(stderr, "skipping %s: %s not found\n", c.name.c_str(), c.path.c_str());
      continue;
    }
    benchmark::RegisterBenchmark(c.name.c_str(), [c](benchmark::State& s) { run_case(s, c); })
        ->MinTime(0.1)
        ->Repetitions(5)
        ->ReportAggregatesOnly(false);
  }
  Collector rep;
  benchmark::RunSpecifiedBenchmarks(&rep);

  std::printf("\nns per stereo frame (48 kHz, %lu-frame blocks, best of 5); ratio = ours / fastest peer of the kind\n", kBlock);
  for (const std::string prefix : {"", "silence/"}) {
    std::printf("\n%s\n", prefix.empty() ? "program:" : "silence after loud:");
    std::map<std::string, double> fastest;
    for (const Case& c : all) {
      // Cases that were skipped or filtered out on the command line have no entry and drop out of
      // the table.
      auto it = rep.ns_.find(c.name);
      if (c.name.rfind(prefix + "peer/", 0) != 0 || it == rep.ns_.end()) continue;
      if (!fastest.count(c.kind) || it->second < fastest[c.kind]) fastest[c.kind] = it->second;
    }
    for (const Case& c : all) {
      auto it = rep.ns_.find(c.name);
      // The empty prefix matches every name, so the first table has to exclude silence cases
      // explicitly.
      if (it == rep.ns_.end() || c.name.rfind(prefix, 0) != 0 || (prefix.empty() && c.silence)) continue;
      std::printf("  %-36s %8.2f ns", c.name.c_str(), it->second);
      // A kind without a measured peer, such as "input", gets no ratio. Above 1 means ours is
      // slower.
      if (c.name.rfind(prefix + "ours/", 0) == 0 && fastest.count(c.kind))
        std::printf("   ratio %.2f", it->second / fastest[c.kind]);
      if (prefix == "silence/") {
        // Dropping the 8 characters of "silence/" gives the name of the program case; a ratio near
        // 1 means silence costs no more than the program.
        auto loud = rep.ns_.find(c.name.substr(8));
        if (loud != rep.ns_.end()) std::printf("   silence/program %.2f", it->second / loud->second);
      }
      std::printf("\n");
    }
  }
  return 0;
}
