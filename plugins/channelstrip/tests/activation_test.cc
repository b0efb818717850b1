// Re-activation: the equalisers and the gain stage start their processing
// again as a new instance would; the input stages, compressors and limiter
// carry on as if activate had not been called (a host may activate again
// mid-stream, and a compressor restarting at unity would burst).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "strip_host.h"

namespace striptest {
namespace {

const unsigned long kAll[] = {kChannelPre, kChannelEq,  kChannelComp, kMartenPre,
                              kMartenEq,   kMartenComp, kMasterPre,   kMasterEq,
                              kMasterComp, kMasterPost, kPanAmpSum};

// Every section in, with settings that move glides and envelopes.
void engage(Processor& p) {
  const LADSPA_Descriptor& d = p.descriptor();
  for (unsigned long k = 0; k < d.PortCount; ++k) {
    if (!LADSPA_IS_PORT_INPUT(d.PortDescriptors[k]) ||
        !LADSPA_IS_PORT_CONTROL(d.PortDescriptors[k]))
      continue;
    const std::string name = d.PortNames[k];
    if (name.find("Enable") != std::string::npos || name == "gain" || name == "stereo")
      p.control(k) = 1.0f;
  }
}

void feed(Processor& p, double freq, double amp, unsigned long n) {
  for (unsigned long in : p.audio_inputs()) {
    const auto s = sine(freq + 7 * in, 48000, n, amp);
    std::copy(s.begin(), s.end(), p.audio(in));
  }
}

// Audio outputs and control outputs after a run of n frames.
std::vector<float> outputs(Processor& p, unsigned long n) {
  std::vector<float> v;
  const LADSPA_Descriptor& d = p.descriptor();
  for (unsigned long k = 0; k < d.PortCount; ++k) {
    if (!LADSPA_IS_PORT_OUTPUT(d.PortDescriptors[k])) continue;
    if (LADSPA_IS_PORT_CONTROL(d.PortDescriptors[k]))
      v.push_back(p.control(k));
    else
      v.insert(v.end(), p.audio(k), p.audio(k) + n);
  }
  return v;
}

bool same(const std::vector<float>& a, const std::vector<float>& b, const std::string& what) {
  EXPECT_EQ(a.size(), b.size()) << what;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) {
      ADD_FAILURE() << what << " value " << i << ": " << a[i] << " vs " << b[i];
      return false;
    }
  return a.size() == b.size();
}

TEST(Activation, EqualisersAndGainStartAgainAsANewInstance) {
  const unsigned long n = 4096;
  for (unsigned long idx : {kChannelEq, kMartenEq, kMasterEq, kPanAmpSum}) {
    const std::string what = Processor(Library::shared(), idx).descriptor().Label;
    Processor used(Library::shared(), idx);
    engage(used);
    feed(used, 180.0, 0.9, n);
    used.run(n);
    used.run(n);
    used.activate();
    feed(used, 1000.0, 0.25, n);
    used.run(n);

    Processor fresh(Library::shared(), idx);
    engage(fresh);
    feed(fresh, 1000.0, 0.25, n);
    fresh.run(n);
    same(outputs(used, n), outputs(fresh, n), what);
  }
}

// A twin run alike but never activated again gives the same bits; the
// compressors and the limiter are caught in mid-reduction when it happens.
TEST(Activation, StagesCompressorsAndLimiterCarryOn) {
  const unsigned long n = 4096, odd = 1000;  // odd: activate between ticks
  for (unsigned long idx :
       {kChannelPre, kMartenPre, kChannelComp, kMartenComp, kMasterComp, kMasterPost}) {
    const std::string what = Processor(Library::shared(), idx).descriptor().Label;
    Processor used(Library::shared(), idx), twin(Library::shared(), idx);
    for (Processor* p : {&used, &twin}) {
      engage(*p);
      feed(*p, 180.0, 0.9, n);
      p->run(n);
      p->run(odd);
    }
    used.activate();
    for (Processor* p : {&used, &twin}) {
      feed(*p, 1000.0, 0.25, n);
      p->run(n);
    }
    same(outputs(used, n), outputs(twin, n), what);
  }
}

TEST(Activation, CompressorKeepsItsReductionAcrossActivate) {
  Processor c(Library::shared(), kMasterComp);
  c.control("Enable") = 1.0f;
  c.control("Threshold") = -20.0f;
  feed(c, 180.0, 0.9, 8192);
  c.run(8192);
  const float before = c.control("redux");
  ASSERT_LT(before, 0.9f);
  c.activate();
  c.run(64);
  // The first frames after activate stay reduced; the old reset played
  // them near full level.
  const float in = c.audio(c.audio_inputs()[0])[10], out = c.audio(c.audio_outputs()[0])[10];
  EXPECT_LT(std::fabs(out), 0.95f * std::fabs(in)) << in << " -> " << out;
  EXPECT_LE(c.control("redux"), before * 1.01f);
}

// The master stage restarts its saturation meter and refills the noise table
// from state 1; its gains and filters go on. Each side has its own library,
// as the table is library-wide; the twin's refill comes from a new instance.
TEST(Activation, MasterStageRestartsOnlyItsMeterAndNoise) {
  const unsigned long n = 4096;
  auto lib_a = Library::fresh(), lib_b = Library::fresh();
  Processor used(lib_a, kMasterPre), twin(lib_b, kMasterPre);
  for (Processor* p : {&used, &twin}) {
    engage(*p);
    p->control("Tape Drive") = 0.0f;
    feed(*p, 180.0, 0.99, n);
    p->run(n);
    // Quiet before the activate, so that only the held peak remains.
    for (unsigned long in : p->audio_inputs()) std::fill(p->audio(in), p->audio(in) + n, 0.0f);
    p->run(1000);
  }
  ASSERT_GT(twin.control("sat_meter"), 0.1f);
  used.activate();
  Processor refill(lib_b, kMasterPre);  // instantiate refills lib_b's table
  for (Processor* p : {&used, &twin}) {
    p->run(64);
  }
  EXPECT_LT(used.control("sat_meter"), 1e-3f);
  EXPECT_GT(twin.control("sat_meter"), 0.1f);
  for (size_t k = 0; k < 2; ++k) {
    const float* a = used.audio(used.audio_outputs()[k]);
    const float* b = twin.audio(twin.audio_outputs()[k]);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(a[i], b[i]) << k << " " << i;
  }
}

// Activate leaves the running sample counter alone: after 10 frames, the
// first tick of a 60-frame block is at index 54. Until that tick the reset
// sections are dry, so the output is the input itself (a fresh library adds
// no noise).
TEST(Activation, EqualisersKeepTheirTickPhase) {
  struct Case {
    unsigned long index;
    const char* enable;
    const char* boost;
    float value;
  };
  const Case cases[] = {{kChannelEq, "EQ Enable", "Hi Gain", 1.0f},
                        {kMartenEq, "Enable", "Hi Gain", 9.0f},
                        {kMasterEq, "Enable", "Hi Gain", 6.0f}};
  for (const Case& c : cases) {
    Processor eq(Library::fresh(), c.index);
    const std::string what = eq.descriptor().Label;
    eq.control(c.enable) = 1.0f;
    eq.control(c.boost) = c.value;
    feed(eq, 5000.0, 0.5, 128);
    eq.run(10);
    eq.activate();
    feed(eq, 5000.0, 0.5, 128);
    eq.run(60);
    const float* in = eq.audio(eq.audio_inputs()[0]);
    const float* out = eq.audio(eq.audio_outputs()[0]);
    int first = -1;
    for (int i = 0; i < 60 && first < 0; ++i)
      if (out[i] != in[i]) first = i;
    EXPECT_EQ(first, 54) << what;
  }
}

}  // namespace
}  // namespace striptest
