// A small LADSPA host for the channel-strip tests: loads the library with
// dlopen, and makes processor instances with every port connected to a
// buffer of its own (controls at their defaults, audio buffers of a fixed
// size), so that a test only sets what it cares about.
//
// Test-thread only; allocates freely.
#pragma once

#include <ladspa.h>

#include <memory>
#include <string>
#include <vector>

namespace striptest {

// Descriptor indices of the library.
enum Index : unsigned long {
  kChannelPre = 0,
  kChannelEq = 1,
  kChannelComp = 2,
  kMartenPre = 3,
  kMartenEq = 5,
  kMartenComp = 6,
  kMasterPre = 7,
  kMasterEq = 8,
  kMasterComp = 9,
  kMasterPost = 10,
  kPanAmpSum = 11,
};

class Library {
 public:
  // The library as the run tree holds it, shared by the whole test program.
  static std::shared_ptr<Library> shared();
  // A private copy loaded under another name: its library-wide tables start
  // as a freshly loaded library's do (noise table all zero).
  static std::shared_ptr<Library> fresh();

  const LADSPA_Descriptor* descriptor(unsigned long index) const { return entry_(index); }
  static std::string path();

 private:
  explicit Library(const std::string& file);
  LADSPA_Descriptor_Function entry_ = nullptr;
};

constexpr float kUnwritten = -12345.0f;

class Processor {
 public:
  Processor(std::shared_ptr<Library> lib, unsigned long index, unsigned long rate = 48000,
            size_t frames = 8192);
  ~Processor();
  Processor(const Processor&) = delete;
  Processor& operator=(const Processor&) = delete;

  const LADSPA_Descriptor& descriptor() const { return *d_; }
  // Port number of the nth port with this name.
  unsigned long port(const std::string& name, int nth = 0) const;
  float& control(unsigned long port) { return controls_[port]; }
  float& control(const std::string& name) { return controls_[port(name)]; }
  float* audio(unsigned long port) { return audio_[port].data(); }
  size_t frames() const { return frames_; }
  // Input and output audio ports in table order (left first).
  std::vector<unsigned long> audio_inputs() const;
  std::vector<unsigned long> audio_outputs() const;

  void connect(unsigned long port, float* data) { d_->connect_port(h_, port, data); }
  void disconnect(unsigned long port) { d_->connect_port(h_, port, nullptr); }
  void activate() { d_->activate(h_); }
  void run(unsigned long n) { d_->run(h_, n); }
  // Fills every output audio buffer with kUnwritten.
  void mark_outputs();
  // Copies the signals into the inputs (one per input, in order), runs the
  // given number of frames, and returns nothing; outputs stay in audio().
  void run_with(const std::vector<const float*>& inputs, unsigned long n);

 private:
  std::shared_ptr<Library> lib_;
  const LADSPA_Descriptor* d_;
  LADSPA_Handle h_;
  size_t frames_;
  std::vector<float> controls_;
  std::vector<std::vector<float>> audio_;
};

// Signals.
std::vector<float> sine(double freq, double rate, size_t n, double amp = 0.5, double phase = 0.0);
// Amplitude of the component at freq over [from, from + n), by projection.
double amplitude(const float* x, size_t n, double freq, double rate);
double db(double ratio);

}  // namespace striptest
