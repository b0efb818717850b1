// Processors switched off: once their crossfades, gain and makeup have
// settled they pass the input through bit for bit, in place or not, mono
// or stereo (the compressors' detectors and the limiter's look-ahead run on
// meanwhile; the model tests check where they stand when switched on).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "strip_host.h"

namespace striptest {
namespace {

constexpr unsigned long kBlock = 1024;

std::vector<float> program(std::mt19937& rng, float amp) {
  std::normal_distribution<float> g(0.0f, amp);
  std::vector<float> v(kBlock);
  for (float& x : v) x = g(rng);
  return v;
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

typedef std::vector<std::pair<std::string, float>> Controls;

struct OffCase {
  const char* what;
  unsigned long index;
  Controls on, off;
  unsigned long inL, inR, outL, outR;
};

const OffCase kOffCases[] = {
    {"channel eq, bands",
     kChannelEq,
     {{"EQ Enable", 1}, {"Hi Gain", 0.9f}, {"Lo Mid Gain", 0.1f}},
     {{"EQ Enable", 0}},
     15,
     16,
     17,
     18},
    {"channel eq, filters",
     kChannelEq,
     {{"Filt Enable", 1}, {"HP Freq", 0.4f}, {"LP Freq", 0.6f}},
     {{"Filt Enable", 0}},
     15,
     16,
     17,
     18},
    {"channel eq, both",
     kChannelEq,
     {{"EQ Enable", 1}, {"Filt Enable", 1}, {"Hi Gain", 0.2f}, {"HP Freq", 0.5f}},
     {{"EQ Enable", 0}, {"Filt Enable", 0}},
     15,
     16,
     17,
     18},
    // The makeup is above 0 dB, where its glide back to 1 stalls short of it.
    {"track compressor, mode 0",
     kChannelComp,
     {{"Enable", 1}, {"Mode", 0}, {"Threshold", -30}, {"Makeup", 12}},
     {{"Enable", 0}},
     7,
     8,
     9,
     10},
    {"track compressor, mode 1",
     kChannelComp,
     {{"Enable", 1}, {"Mode", 1}, {"Threshold", -30}, {"Speed", 0.5f}, {"Makeup", 20}},
     {{"Enable", 0}},
     7,
     8,
     9,
     10},
    {"track compressor, mode 2",
     kChannelComp,
     {{"Enable", 1}, {"Mode", 2}, {"Threshold", -30}, {"Makeup", 6}},
     {{"Enable", 0}},
     7,
     8,
     9,
     10},
    {"bus compressor, mode 3",
     kMartenComp,
     {{"Enable", 1}, {"Mode", 3}, {"Thresh", -20}, {"Makeup", 10}},
     {{"Enable", 0}},
     7,
     8,
     9,
     10},
    {"master compressor, mode 1",
     kMasterComp,
     {{"Enable", 1}, {"Mode", 1}, {"Threshold", -10}, {"Makeup", 3}},
     {{"Enable", 0}},
     7,
     8,
     9,
     10},
    // Off, the limiter passes the undelayed input at once.
    {"master limiter", kMasterPost, {{"Limiter Enable", 1}}, {{"Limiter Enable", 0}}, 7, 8, 9, 10},
};

void set(Processor& p, const Controls& c) {
  for (const auto& [name, value] : c) p.control(name) = value;
}

// On with a loud program, then off long enough for every glide to settle.
// Runs one block of a program; the bus compressor is keyed by its left side.
void run_block(Processor& p, const OffCase& c, const std::vector<float>& l,
               const std::vector<float>& r, bool mono) {
  if (mono)
    p.run_with({l.data()}, kBlock);
  else if (c.index == kMartenComp)
    p.run_with({l.data(), r.data(), l.data()}, kBlock);
  else
    p.run_with({l.data(), r.data()}, kBlock);
}

// On with a loud program, then off long enough for every glide to settle.
void switch_off_and_settle(Processor& p, const OffCase& c, std::mt19937& rng, bool mono) {
  set(p, c.on);
  for (int k = 0; k < 20; ++k) run_block(p, c, program(rng, 0.5f), program(rng, 0.5f), mono);
  set(p, c.off);
  for (int k = 0; k < 60; ++k) run_block(p, c, program(rng, 0.5f), program(rng, 0.5f), mono);
}

TEST(Disabled, SettledOffPassesTheInputBitForBit) {
  for (const OffCase& c : kOffCases)
    for (int layout = 0; layout < 3; ++layout) {
      const bool mono = layout == 1, in_place = layout == 2;
      SCOPED_TRACE(std::string(c.what) + (mono ? ", mono" : in_place ? ", in place" : ""));
      Processor p(Library::fresh(), c.index);
      std::mt19937 rng(11);
      if (mono) p.disconnect(c.inR);
      switch_off_and_settle(p, c, rng, mono);
      if (in_place) {
        p.connect(c.outL, p.audio(c.inL));
        p.connect(c.outR, p.audio(c.inR));
      }
      for (int k = 0; k < 3; ++k) {
        // Quiet, loud and over full scale: nothing of it reaches the state.
        const float amp = k == 0 ? 0.01f : k == 1 ? 0.7f : 3.0f;
        const auto l = program(rng, amp), r = program(rng, amp);
        p.mark_outputs();
        std::copy(l.begin(), l.end(), p.audio(c.inL));
        std::copy(r.begin(), r.end(), p.audio(c.inR));
        // Lengths that leave ticks, groups of four and chunks unaligned.
        const unsigned long len = k == 0 ? kBlock : k == 1 ? 333 : 1021;
        p.run(len);
        const float* yl = p.audio(in_place ? c.inL : c.outL);
        const float* yr = p.audio(in_place ? c.inR : c.outR);
        for (unsigned long i = 0; i < len; ++i) {
          ASSERT_TRUE(same_bits(yl[i], l[i])) << k << " @" << i << ": " << yl[i] << " " << l[i];
          // Mono, the track processors and the limiter leave the right
          // output alone; the bus compressors take an unconnected input as
          // silence.
          if (mono)
            ASSERT_EQ(yr[i], c.index == kMartenComp || c.index == kMasterComp ? 0.0f : kUnwritten)
                << k << " @" << i;
          else
            ASSERT_TRUE(same_bits(yr[i], r[i])) << k << " @" << i << ": " << yr[i] << " " << r[i];
        }
      }
    }
}

}  // namespace
}  // namespace striptest
