/*
 * Loads the plugin library with dlopen and drives its processors through the LADSPA descriptor
 * calls. A Library supplies descriptors, either from one copy shared by the program or from a
 * private copy with its own globals. A Processor instantiates one descriptor, connects every port
 * to memory it owns and cleans the instance up when destroyed. The plugin keeps those addresses,
 * so the buffers must not move while the instance lives. The signal helpers at the end generate
 * and measure test tones.
 */
#include "strip_host.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace striptest {

// A path set at build time wins; otherwise LADSPA_PATH is taken whole as one directory, or the
// current directory if it is unset.
std::string Library::path() {
#ifdef STRIP_PLUGIN_PATH
  return STRIP_PLUGIN_PATH;
#else
  const char* dir = std::getenv("LADSPA_PATH");
  return std::string(dir ? dir : ".") + "/tidewave_ruridiridivi6_zeta.so";
#endif
}

// The handle is not kept and never closed, so descriptors stay valid until the program exits.
// RTLD_LOCAL keeps the symbols of several loaded copies apart.
Library::Library(const std::string& file) {
  void* h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) throw std::runtime_error(std::string("dlopen: ") + dlerror());
  entry_ = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(h, "ladspa_descriptor"));
  if (!entry_) throw std::runtime_error("no ladspa_descriptor in " + file);
}

// Loaded on the first call; library-wide state left by one test is still there for the next.
std::shared_ptr<Library> Library::shared() {
  static std::shared_ptr<Library> lib(new Library(path()));
  return lib;
}

// dlopen hands back the already loaded library when given the same file again, so separate globals
// need a separate file.
std::shared_ptr<Library> Library::fresh() {
  char name[] = "/tmp/mzstrip-XXXXXX.so";
  // The 3 is the length of ".so", which mkstemps leaves in place after the random part.
  const int fd = mkstemps(name, 3);
  if (fd < 0) throw std::runtime_error("mkstemps");
  close(fd);
  {
    // The inner scope closes, and so flushes, the copy before it is loaded.
    std::ifstream src(path(), std::ios::binary);
    std::ofstream dst(name, std::ios::binary);
    dst << src.rdbuf();
  }
  std::shared_ptr<Library> lib(new Library(name));
  // The loaded mapping outlives the file name.
  unlink(name);
  return lib;
}

Processor::Processor(std::shared_ptr<Library> lib, unsigned long index, unsigned long rate,
                     size_t frames)
    : lib_(std::move(lib)), d_(lib_->descriptor(index)), frames_(frames) {
  if (!d_) throw std::runtime_error("no descriptor");
  h_ = d_->instantiate(d_, rate);
  if (!h_) throw std::runtime_error("instantiate failed");
  // Sized once, before any port is connected, because connect() passes out addresses of the
  // elements.
  controls_.assign(d_->PortCount, 0.0f);
  audio_.resize(d_->PortCount);
  for (unsigned long p = 0; p < d_->PortCount; ++p) {
    const LADSPA_PortDescriptor kind = d_->PortDescriptors[p];
    if (LADSPA_IS_PORT_AUDIO(kind)) {
      audio_[p].assign(frames_, 0.0f);
      connect(p, audio_[p].data());
      continue;
    }
    const LADSPA_PortRangeHint& hint = d_->PortRangeHints[p];
    const int def = hint.HintDescriptor & LADSPA_HINT_DEFAULT_MASK;
    // Default hints not handled below leave an input at 0.
    float v = LADSPA_IS_PORT_OUTPUT(kind) ? kUnwritten : 0.0f;
    if (def == LADSPA_HINT_DEFAULT_1) v = 1.0f;
    if (def == LADSPA_HINT_DEFAULT_MINIMUM) v = hint.LowerBound;
    if (def == LADSPA_HINT_DEFAULT_MAXIMUM) v = hint.UpperBound;
    if (def == LADSPA_HINT_DEFAULT_MIDDLE) v = 0.5f * (hint.LowerBound + hint.UpperBound);
    if (LADSPA_IS_PORT_OUTPUT(kind)) v = kUnwritten;
    controls_[p] = v;
    connect(p, &controls_[p]);
  }
}

Processor::~Processor() { d_->cleanup(h_); }

// nth drops only on a name match, so 1 finds the second port of that name.
unsigned long Processor::port(const std::string& name, int nth) const {
  for (unsigned long p = 0; p < d_->PortCount; ++p)
    if (name == d_->PortNames[p] && nth-- == 0) return p;
  throw std::runtime_error("no port " + name);
}

std::vector<unsigned long> Processor::audio_inputs() const {
  std::vector<unsigned long> v;
  for (unsigned long p = 0; p < d_->PortCount; ++p)
    if (LADSPA_IS_PORT_AUDIO(d_->PortDescriptors[p]) &&
        LADSPA_IS_PORT_INPUT(d_->PortDescriptors[p]))
      v.push_back(p);
  return v;
}

std::vector<unsigned long> Processor::audio_outputs() const {
  std::vector<unsigned long> v;
  for (unsigned long p = 0; p < d_->PortCount; ++p)
    if (LADSPA_IS_PORT_AUDIO(d_->PortDescriptors[p]) &&
        LADSPA_IS_PORT_OUTPUT(d_->PortDescriptors[p]))
      v.push_back(p);
  return v;
}

void Processor::mark_outputs() {
  // Assigning the same size reuses the storage, which keeps the connected pointers valid.
  for (unsigned long p : audio_outputs()) audio_[p].assign(frames_, kUnwritten);
}

// A null entry keeps that input's previous contents; n must not exceed frames().
void Processor::run_with(const std::vector<const float*>& inputs, unsigned long n) {
  const auto ins = audio_inputs();
  for (size_t k = 0; k < inputs.size() && k < ins.size(); ++k)
    if (inputs[k]) std::copy(inputs[k], inputs[k] + n, audio_[ins[k]].begin());
  run(n);
}

std::vector<float> sine(double freq, double rate, size_t n, double amp, double phase) {
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i)
    v[i] = static_cast<float>(amp * std::sin(2.0 * M_PI * freq * i / rate + phase));
  return v;
}

// Accurate over whole periods: a sine of amplitude 0.5 sums to 0.5 * n / 2, and the factor 2 / n
// restores 0.5.
double amplitude(const float* x, size_t n, double freq, double rate) {
  double re = 0.0, im = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double w = 2.0 * M_PI * freq * i / rate;
    re += x[i] * std::cos(w);
    im += x[i] * std::sin(w);
  }
  return 2.0 * std::sqrt(re * re + im * im) / n;
}

double db(double ratio) { return 20.0 * std::log10(ratio); }

}  // namespace striptest
