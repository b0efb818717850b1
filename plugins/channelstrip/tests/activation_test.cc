// Re-activation: an instance that has run and is activated again runs as a
// newly made one, so that a host can start a render from a known state.
#include <gtest/gtest.h>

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

TEST(Activation, ARunInstanceActivatedAgainMatchesANewOne) {
  const unsigned long n = 4096;
  for (unsigned long idx : kAll) {
    const std::string what = Processor(Library::shared(), idx).descriptor().Label;
    Processor used(Library::shared(), idx);
    engage(used);
    feed(used, 180.0, 0.9, n);  // loud: compressors, limiter and meters move
    used.run(n);
    used.run(n);
    used.activate();
    feed(used, 1000.0, 0.25, n);
    used.run(n);
    const std::vector<float> again = outputs(used, n);

    Processor fresh(Library::shared(), idx);
    engage(fresh);
    feed(fresh, 1000.0, 0.25, n);
    fresh.run(n);
    const std::vector<float> first = outputs(fresh, n);

    ASSERT_EQ(again.size(), first.size()) << what;
    for (size_t i = 0; i < first.size(); ++i)
      ASSERT_EQ(std::memcmp(&again[i], &first[i], sizeof(float)), 0)
          << what << " value " << i << ": " << again[i] << " vs " << first[i];
  }
}

}  // namespace
}  // namespace striptest
