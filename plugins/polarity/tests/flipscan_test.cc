// The Vamp plug-in: set-up, parameters, the three features, and the library
// entry point as a host loads it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <vamp/vamp.h>

#include <cmath>
#include <limits>
#include <string>

#include "signals.h"
#include "vamp_flipscan.h"

namespace {

using polarity_test::Channels;
using polarity_test::noise;
using polarity_test::pointers;
using polarity_test::scaled;

// The defaults are also what analyse returns when the plug-in gives no features: empty lists and a
// gain of 0.
struct Result {
  std::vector<float> polarities;
  float gain = 0;
  std::vector<float> corr;
};

// Feeds the channels in blocks of `block` samples (the last one zero-padded,
// as hosts do) and reads the features.
Result analyse(VampFlipscan& p, const Channels& ch, size_t block) {
  // Channel 0 sets the length for all channels, so there must be at least one and none may be
  // longer if all its samples are to count.
  const size_t n = ch[0].size();
  Channels buf(ch.size(), std::vector<float>(block));
  // 3000 samples in blocks of 512 make 6 blocks, the last with 440 samples and 72 zeros. The zeros
  // add no energy but do count as samples, so the rms is taken over 3072.
  for (size_t start = 0; start < n; start += block) {
    for (size_t c = 0; c < ch.size(); ++c)
      for (size_t t = 0; t < block; ++t) buf[c][t] = start + t < n ? ch[c][start + t] : 0.0f;
    // Every block must return an empty set, since results are due only at the end.
    EXPECT_TRUE(
        p.process(pointers(buf).data(), Vamp::RealTime::frame2RealTime(start, 48000)).empty());
  }
  auto fs = p.getRemainingFeatures();
  Result r;
  if (fs.empty()) return r;
  EXPECT_EQ(fs.size(), 3u);
  EXPECT_EQ(fs[0][0].label, "polarity");
  EXPECT_EQ(fs[1][0].label, "gain");
  EXPECT_EQ(fs[2][0].label, "corrmatrix");
  for (int o = 0; o < 3; ++o) EXPECT_FALSE(fs[o][0].hasTimestamp || fs[o][0].hasDuration);
  r.polarities = fs[0][0].values;
  r.gain = fs[1][0].values.at(0);
  r.corr = fs[2][0].values;
  return r;
}

// Uses a new instance each time, with the step equal to the block so that no samples overlap.
Result run(const Channels& ch, float norm = 0, float algo = 0, size_t block = 512) {
  VampFlipscan p(48000);
  p.setParameter("norm_t", norm);
  p.setParameter("algo_t", algo);
  EXPECT_TRUE(p.initialise(ch.size(), block, block));
  return analyse(p, ch, block);
}

TEST(Flipscan, InitialiseAcceptsOneTo512Channels) {
  // Both limits and the count just outside each of them.
  const std::pair<size_t, bool> cases[] = {
      {0, false}, {1, true}, {2, true}, {512, true}, {513, false}};
  for (auto [n, ok] : cases) {
    VampFlipscan p(44100);
    EXPECT_EQ(p.initialise(n, 1024, 1024), ok) << n;
  }
}

TEST(Flipscan, OverlappingBlocksCountOnlyTheirFirstStep) {
  // Only the first 512 of each 1024-sample block are read: there the
  // channels agree; the louder rest would call for a flip.
  const auto x = noise(512, 0.5f, 1);
  Channels ch(2, std::vector<float>(1024));
  for (size_t t = 0; t < 512; ++t) {
    // The first half has a cross-product of E, the second of -9E. Counting the whole block would
    // give -8E and the answer (+1, -1) instead of (+1, +1).
    ch[0][t] = ch[1][t] = x[t];
    ch[0][512 + t] = 3 * x[t];
    ch[1][512 + t] = -3 * x[t];
  }
  VampFlipscan p(48000);
  ASSERT_TRUE(p.initialise(2, 512, 1024));
  EXPECT_TRUE(p.process(pointers(ch).data(), {}).empty());
  const auto fs = p.getRemainingFeatures();
  EXPECT_EQ(fs.at(0)[0].values, (std::vector<float>{1, 1}));
}

TEST(Flipscan, ParametersTruncateAndUnknownOnesAreIgnored) {
  VampFlipscan p(48000);
  EXPECT_EQ(p.getParameter("norm_t"), 0.0f);
  p.setParameter("norm_t", 1.7f);
  EXPECT_EQ(p.getParameter("norm_t"), 1.0f);
  p.setParameter("algo_t", 1.0f);
  EXPECT_EQ(p.getParameter("algo_t"), 1.0f);
  p.setParameter("bogus", 5.0f);
  EXPECT_EQ(p.getParameter("bogus"), 0.0f);
  // NaN replaces the 1 stored above with 0; it does not leave the old mode in place.
  p.setParameter("norm_t", std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(p.getParameter("norm_t"), 0.0f);

  const auto params = p.getParameterDescriptors();
  ASSERT_EQ(params.size(), 2u);
  EXPECT_EQ(params[0].identifier, "norm_t");
  EXPECT_EQ(params[0].valueNames, (std::vector<std::string>{"None", "Peak", "RMS"}));
  EXPECT_EQ(params[1].identifier, "algo_t");
  EXPECT_EQ(params[1].valueNames, (std::vector<std::string>{"Fast", "Full (max. 31 chan)"}));
}

TEST(Flipscan, DescribesItsThreeOutputs) {
  // The descriptors do not depend on initialise, so a temporary instance is enough.
  const auto outs = VampFlipscan(48000).getOutputDescriptors();
  ASSERT_EQ(outs.size(), 3u);
  EXPECT_EQ(outs[0].identifier, "polarities");
  EXPECT_FALSE(outs[0].hasFixedBinCount);
  EXPECT_TRUE(outs[0].isQuantized && outs[0].hasKnownExtents);
  EXPECT_EQ(outs[1].identifier, "gain");
  EXPECT_EQ(outs[1].unit, "dB");
  EXPECT_TRUE(outs[1].hasFixedBinCount);
  EXPECT_EQ(outs[1].binCount, 1u);
  EXPECT_EQ(outs[2].identifier, "corrmatrix");
  for (const auto& o : outs)
    EXPECT_EQ(o.sampleType, Vamp::Plugin::OutputDescriptor::OneSamplePerStep);
}

// Every normalisation and both searches agree on the plain cases.
TEST(Flipscan, InvertedAndIdenticalPairs) {
  // The length is not a multiple of the block, so the zero-padded last block is covered too.
  const auto x = noise(3000, 0.5f, 7);
  for (float norm : {0.0f, 1.0f, 2.0f}) {
    for (float algo : {0.0f, 1.0f}) {
      SCOPED_TRACE("norm " + std::to_string(norm) + " algo " + std::to_string(algo));
      // The greedy search ends at (+1, -1) and the full one at (-1, +1). Both sum to 0 with
      // equally loud channels, so the orientation lets channel 0 lead and the results agree.
      const Result inverted = run({x, scaled(x, -1)}, norm, algo);
      EXPECT_EQ(inverted.polarities, (std::vector<float>{1, -1}));
      // Unflipped, the pair cancels exactly, so the gain divides by zero.
      EXPECT_EQ(inverted.gain, std::numeric_limits<float>::infinity());
      const Result same = run({x, x}, norm, algo);
      EXPECT_EQ(same.polarities, (std::vector<float>{1, 1}));
      EXPECT_NEAR(same.gain, 0.0f, 1e-5f);
    }
  }
}

TEST(Flipscan, OrientationPrefersMostChannelsUpright) {
  const auto x = noise(2048, 0.2f, 3);
  // the search settles on (+1, -1, -1); the suggestion flips channel 0 instead
  const Result r = run({x, scaled(x, -1), scaled(x, -1)});
  // The search result sums to -1, so all three signs are negated.
  EXPECT_EQ(r.polarities, (std::vector<float>{-1, 1, 1}));
  // Unflipped, the sum is -x with energy E; aligned it is 3x in size with energy 9E, a gain of
  // about 9.5 dB.
  EXPECT_GT(r.gain, 0.0f);
}

TEST(Flipscan, CorrelationValuesAfterNormalisation) {
  const auto x = noise(1024, 0.5f, 11);
  const Result r = run({x, scaled(x, -2)}, 1, 0);  // peak-normalised: both channels become x
  // One leading energy value and one pair.
  ASSERT_EQ(r.corr.size(), 2u);
  float e = 0;
  for (float v : x) e += v * v;
  // The peak is the largest magnitude, whichever sign the sample has.
  const float peak = std::fabs(*std::max_element(
      x.begin(), x.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }));
  // Each product carries the gains of both its channels, 1/peak each once the factor 2 is gone,
  // hence the square. The gains are positive, so the inverted channel keeps its negative
  // cross-product.
  const float normalised = e / (peak * peak);
  EXPECT_NEAR(r.corr[0], normalised, 1e-3f * normalised);   // half of the two energies
  EXPECT_NEAR(r.corr[1], -normalised, 1e-3f * normalised);  // the cross-product
}

TEST(Flipscan, FullSearchOnlyUpTo30Channels) {
  using PolarityOptimization::FlipFast;
  using PolarityOptimization::FlipSimple;
  EXPECT_NE(dynamic_cast<FlipSimple*>(VampFlipscan::make_search(1, 30).get()), nullptr);
  EXPECT_NE(dynamic_cast<FlipFast*>(VampFlipscan::make_search(1, 31).get()), nullptr);
  EXPECT_NE(dynamic_cast<FlipFast*>(VampFlipscan::make_search(0, 2).get()), nullptr);
  // An unknown mode selects the greedy search rather than failing.
  EXPECT_NE(dynamic_cast<FlipFast*>(VampFlipscan::make_search(7, 2).get()), nullptr);

  // Where the greedy search misses the best pattern, the full search's gain
  // is higher; at 31 channels the plug-in falls back to the greedy one.
  const Result full = run(polarity_test::greedy_trap(), 0, 1, 4);
  const Result fast = run(polarity_test::greedy_trap(), 0, 0, 4);
  // The 4 trap channels and 27 silent ones make 31, one more than the full search accepts.
  const Result wide = run(polarity_test::greedy_trap(27), 0, 1, 4);
  // The energies are 376 and 360 against the same unflipped sum, so the gains differ by about 0.19
  // dB.
  EXPECT_GT(full.gain, fast.gain);
  // Silent channels add no energy, so an equal gain shows that mode 1 ended with the greedy
  // pattern; the full search would have scored higher.
  EXPECT_EQ(wide.gain, fast.gain);
  ASSERT_EQ(wide.polarities.size(), 31u);
}

TEST(Flipscan, ResetGivesTheSameFeaturesAgain) {
  // Channels 0 and 2 share a seed, so the third is an inverted, quieter copy of the first.
  const Channels ch = {noise(2000, 0.5f, 1), noise(2000, 0.3f, 2),
                       scaled(noise(2000, 0.5f, 1), -0.8f)};
  VampFlipscan p(48000);
  p.setParameter("norm_t", 2);
  ASSERT_TRUE(p.initialise(3, 256, 256));
  const Result first = analyse(p, ch, 256);
  // The first analysis left rms-scaled products in the accumulator. Without this reset the second
  // would add its blocks to them.
  p.reset();
  const Result second = analyse(p, ch, 256);
  EXPECT_EQ(first.polarities, second.polarities);
  // Exact equality is right here, since the same float operations run in the same order.
  EXPECT_EQ(first.gain, second.gain);
  EXPECT_EQ(first.corr, second.corr);
}

TEST(Flipscan, SilentAndOneSampleInputsEnd) {
  for (float algo : {0.0f, 1.0f}) {
    const Result silent = run(Channels(3, std::vector<float>(1000, 0.0f)), 2, algo);
    ASSERT_EQ(silent.polarities.size(), 3u);
    // With silence no sign is better than another, so only the form of the result is checked:
    // never 0.
    for (float v : silent.polarities) EXPECT_TRUE(v == 1 || v == -1);
    EXPECT_TRUE(std::isnan(silent.gain));  // 0 / 0

    // The single product is -0.125, so the signs must differ. Their sum is 0 and the rms values
    // are 0.25 and 0.5, so channel 1 gets the +1.
    const Result one = run({{0.25f}, {-0.5f}}, 0, algo, 1);
    EXPECT_EQ(one.polarities, (std::vector<float>{-1, 1}));  // channel 1 is the louder one
  }
}

TEST(Flipscan, ProcessBeforeInitialiseOnlyComplains) {
  VampFlipscan p(48000);
  const Channels ch = {{1, 2, 3}};
  // Capture has to start before the call that writes the message.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(p.process(pointers(ch).data(), {}).empty());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ERROR: VampFlipscan::process: VampFlipscan has not been initialised\n");
  EXPECT_TRUE(p.getRemainingFeatures().empty());  // no channels: no search
  // A refused initialise must leave the instance as empty as one that was never set up.
  VampFlipscan refused(48000);
  EXPECT_FALSE(refused.initialise(600, 512, 512));
  EXPECT_TRUE(refused.getRemainingFeatures().empty());
}

TEST(FlipscanLibrary, ExportsOneDescriptor) {
  // RTLD_NOW resolves the library's functions at load time, so an undefined one fails here and not
  // in a later call.
  void* lib = dlopen(MZ_TIDEWAVE_VAMP_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto get =
      reinterpret_cast<VampGetPluginDescriptorFunction>(dlsym(lib, "vampGetPluginDescriptor"));
  ASSERT_NE(get, nullptr);
  EXPECT_EQ(get(0, 0), nullptr);
  EXPECT_EQ(get(2, 1), nullptr);
  const VampPluginDescriptor* d = get(2, 0);
  ASSERT_NE(d, nullptr);
  // The adapter is static, so every accepted version gets the same descriptor.
  EXPECT_EQ(d, get(1, 0));
  EXPECT_STREQ(d->identifier, "flipscan2");
  EXPECT_STREQ(d->name, "Polarity Maximizer");
  EXPECT_STREQ(d->copyright, "2-clause BSD");
  EXPECT_EQ(d->pluginVersion, 2);
  EXPECT_EQ(d->parameterCount, 2u);
  // The output and channel counts are asked of an instance, so one has to be created through the C
  // interface.
  VampPluginHandle h = d->instantiate(d, 44100.0f);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(d->getOutputCount(h), 3u);
  EXPECT_EQ(d->getMaxChannelCount(h), 512u);
  // Must come before dlclose, which may unmap the code that cleanup runs and the descriptor
  // itself.
  d->cleanup(h);
  dlclose(lib);
}

}  // namespace
