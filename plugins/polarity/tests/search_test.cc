// The accumulator, its readers and the two polarity searches on small
// constructed inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "correlation.h"
#include "flip_opt.h"
#include "signals.h"

namespace {

using namespace PolarityOptimization;
using polarity_test::Channels;
using polarity_test::noise;
using polarity_test::pointers;
using polarity_test::scaled;

// Feeds everything as one block. Channel 0 gives the length, so the others must be at least as
// long; with no channels the length is 0.
CorrSimple accumulated(const Channels& ch) {
  CorrSimple acc;
  acc.init(ch.size());
  acc.accumulate(ch.empty() ? 0 : ch[0].size(), pointers(ch).data());
  return acc;
}

// Energy of the signed sum, straight from the samples, in double precision.
double direct_energy(const Channels& ch, const std::vector<int32_t>& s) {
  double e = 0;
  for (size_t t = 0; t < ch[0].size(); ++t) {
    double sum = 0;
    for (size_t i = 0; i < ch.size(); ++i) sum += s[i] * ch[i][t];
    e += sum * sum;
  }
  return e;
}

// init comes first because it gives the polarity list one entry per channel. The list is returned
// by value and so outlives the search object.
template <typename Search>
std::vector<int32_t> solve(const Correlation::Algorithm& acc) {
  Search s;
  s.init(acc);
  s.solve(acc);
  return s.polarities;
}

TEST(Correlation, AccumulatesPackedProductsAndPeaksOverBlocks) {
  const Channels a = {{1, 2, -3}, {0.5f, -1, 4}, {-2, 0, 1}};
  const Channels b = {{-4, 1}, {1, 1}, {0, 0}};
  CorrSimple acc;
  acc.init(3);
  acc.accumulate(3, pointers(a).data());
  acc.accumulate(2, pointers(b).data());
  EXPECT_EQ(acc.sample_count, 5u);
  ASSERT_EQ(acc.products.size(), 6u);
  // (0,0) (1,0) (1,1) (2,0) (2,1) (2,2)
  const std::vector<float> want = {14 + 17, -13.5f - 3, 17.25f + 2, -5 + 0, 3 + 0, 5 + 0};
  // For (1,0) the first block gives 0.5 - 2 - 12 = -13.5 and the second -4 + 1 = -3, in total
  // -16.5. All inputs are small multiples of one half, so the float sums are exact.
  EXPECT_EQ(acc.products, want);
  // Peaks are magnitudes kept across blocks: channel 0 reaches 3 in the first block and 4, from
  // the sample -4, in the second.
  EXPECT_EQ(acc.peaks, (std::vector<float>{4, 4, 2}));
  // Only one triangle is stored, so both index orders must lead to the same element.
  EXPECT_EQ(acc.entry(0, 2), acc.entry(2, 0));

  acc.init(2);  // a new run starts from nothing
  EXPECT_EQ(acc.sample_count, 0u);
  EXPECT_EQ(acc.products, (std::vector<float>{0, 0, 0}));
  acc.reset();
  EXPECT_EQ(acc.channel_count, 0u);
  EXPECT_TRUE(acc.products.empty() && acc.peaks.empty());
}

TEST(Correlation, NormalisationGivesUnitPeakOrRmsAndLeavesSilenceAlone) {
  const auto x = noise(1000, 0.3f, 1);
  // A quiet channel, a loud one and a silent one, whose peak and rms of 0 cannot be divided by.
  const Channels ch = {x, scaled(noise(1000, 1.0f, 2), 4.0f), std::vector<float>(1000, 0.0f)};
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    CorrSimple acc = accumulated(ch);
    // Normalisation overwrites the accumulator, so the comparison below needs a copy.
    const CorrSimple before = acc;
    normalize_correlation(acc, mode);
    for (uint64_t i = 0; i < 2; ++i) {
      if (mode == 1) {
        EXPECT_FLOAT_EQ(acc.peaks[i], 1.0f);
      }
      if (mode == 2) {
        EXPECT_NEAR(std::sqrt(acc.entry(i, i) / acc.sample_count), 1.0f, 1e-5f);
      }
    }
    EXPECT_EQ(acc.entry(2, 2), 0.0f);
    EXPECT_EQ(acc.peaks[2], 0.0f);
    // cross-products scale with both gains: the correlation coefficient stays
    const float r_before = before.entry(1, 0) / std::sqrt(before.entry(0, 0) * before.entry(1, 1));
    // With gains g and h the cross-product grows by g*h and the root of the energies by the same
    // g*h, so the ratio must not move.
    const float r_after = acc.entry(1, 0) / std::sqrt(acc.entry(0, 0) * acc.entry(1, 1));
    EXPECT_NEAR(r_after, r_before, 1e-5f);
  }
  CorrSimple acc = accumulated(ch);
  const auto products = acc.products;
  normalize_correlation(acc, 0);
  EXPECT_EQ(acc.products, products);
}

TEST(Correlation, SumEnergyIsTheEnergyOfTheSignedSum) {
  // Channels 0 and 2 come from the same seed with opposite signs, so their cross-product is large
  // and negative and the choice of signs matters.
  const Channels ch = {noise(500, 1, 1), noise(500, 0.5f, 2), scaled(noise(500, 1, 1), -0.7f),
                       noise(500, 2, 4)};
  const CorrSimple acc = accumulated(ch);
  const std::vector<std::vector<int32_t>> patterns = {
      {1, 1, 1, 1}, {1, -1, 1, -1}, {-1, 1, 1, 1}, {1, 1, -1, 1}};
  for (const auto& s : patterns) {
    const double want = direct_energy(ch, s);
    // The tolerance is relative because the accumulator sums in float and the reference in double.
    EXPECT_NEAR(sum_energy(acc, s), want, 1e-4 * want);
  }
  EXPECT_EQ(sum_energy(CorrSimple{}, {}), 0.0f);
}

TEST(Correlation, FlattenedValuesComeInRowOrder) {
  CorrSimple acc;
  acc.init(3);
  // Set by hand so that each value shows its position. The first output is half the diagonal sum,
  // (1 + 2 + 3) / 2 = 3; the pairs follow as stored.
  acc.products = {1, 10, 2, 20, 21, 3};  // (0,0) (1,0) (1,1) (2,0) (2,1) (2,2)
  std::vector<float> out = {-1};         // appended to, not replaced
  correlation_values(acc, out);
  EXPECT_EQ(out, (std::vector<float>{-1, 3, 10, 20, 21}));
}

TEST(Searches, InvertedPair) {
  const auto x = noise(256, 0.8f, 9);
  const CorrSimple acc = accumulated({x, scaled(x, -1)});
  EXPECT_LT(acc.entry(1, 0), 0.0f);
  // Greedy and exhaustive results are each other's negation here. Both have the same energy, and
  // the overall sign is left to orient_polarities.
  EXPECT_EQ(solve<FlipFast>(acc), (std::vector<int32_t>{1, -1}));
  EXPECT_EQ(solve<FlipSimple>(acc), (std::vector<int32_t>{-1, 1}));  // (+1, +1) sums to silence
}

TEST(Searches, SilentAndSingleChannels) {
  const CorrSimple silent = accumulated(Channels(4, std::vector<float>(64, 0.0f)));
  EXPECT_EQ(solve<FlipFast>(silent), (std::vector<int32_t>{1, 1, 1, 1}));
  // Every pattern ties at energy 0, so the lowest number wins: pattern 0 has all free channels at
  // -1 and the fixed last one at +1.
  EXPECT_EQ(solve<FlipSimple>(silent), (std::vector<int32_t>{-1, -1, -1, 1}));

  // A single channel is the fixed one, which leaves 2^0 = 1 pattern, and no pair for the greedy
  // search to start from.
  for (const Channels& one : {Channels{{0.5f}}, Channels{{0.0f}}, Channels{noise(100, 1, 3)}}) {
    const CorrSimple acc = accumulated(one);
    EXPECT_EQ(solve<FlipFast>(acc), (std::vector<int32_t>{1}));
    EXPECT_EQ(solve<FlipSimple>(acc), (std::vector<int32_t>{1}));
  }
  const CorrSimple none;  // no channels: both end with nothing to report
  EXPECT_TRUE(solve<FlipFast>(none).empty());
  EXPECT_TRUE(solve<FlipSimple>(none).empty());
}

TEST(Searches, GreedyCanMissTheBestPatternTheExhaustiveOneFinds) {
  const Channels ch = polarity_test::greedy_trap();
  const CorrSimple acc = accumulated(ch);
  const auto fast = solve<FlipFast>(acc);
  EXPECT_EQ(fast, (std::vector<int32_t>{1, 1, -1, 1}));
  // The energy is 4 times the squared length of the signed row sum of the mixing matrix. Here that
  // sum is (6, 2, -5, 5), so 36 + 4 + 25 + 25 = 90 gives 360. The pattern (-1, +1, -1, +1) gives
  // (2, -4, -7, 5), so 94 and 376.
  EXPECT_FLOAT_EQ(sum_energy(acc, fast), 360.0f);
  EXPECT_FLOAT_EQ(sum_energy(acc, solve<FlipSimple>(acc)), 376.0f);
}

TEST(Searches, ExhaustiveResultBeatsEveryPattern) {
  Channels ch;
  // Seeds repeat every third channel, so several channels are scaled copies of one another and
  // have strong cross-products.
  for (unsigned i = 0; i < 7; ++i) ch.push_back(noise(300, 1.0f + i, 20 + i % 3));
  ch[5] = scaled(ch[1], -0.5f);
  const CorrSimple acc = accumulated(ch);
  const auto best = solve<FlipSimple>(acc);
  ASSERT_EQ(best.back(), 1);
  const float best_e = sum_energy(acc, best);
  std::vector<int32_t> s(7, 1);
  // Six free channels make 2^6 = 64 patterns. The last stays at +1, since a pattern and its
  // negation have equal energy.
  for (uint32_t i = 0; i < 64; ++i) {
    // Bit j set means +1: i = 5 puts channels 0 and 2 at +1 and the other free ones at -1.
    for (int j = 0; j < 6; ++j) s[j] = (i >> j) & 1 ? 1 : -1;
    EXPECT_GE(best_e, sum_energy(acc, s)) << i;
  }
  EXPECT_GE(best_e, sum_energy(acc, solve<FlipFast>(acc)));
}

TEST(Orientation, FlipsTheWholeSuggestionToAPositiveOrLoudestLead) {
  struct Case {
    std::vector<float> v, peaks, rms, want;
    const char* why;
  };
  // The cases separate the rules in order: the sign of the sum first, then rms, peak and channel
  // number for a sum of 0. In the fifth, the loudest channel stays at -1 because the sum is
  // already positive.
  const Case cases[] = {
      {{-1, -1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, -1}, "negative sum"},
      {{1, -1}, {1, 1}, {1, 2}, {-1, 1}, "tie: louder channel 1 leads"},
      {{-1, 1}, {1, 1}, {1, 1}, {1, -1}, "tie everywhere: channel 0 leads"},
      {{1, -1}, {1, 3}, {1, 1}, {-1, 1}, "equal rms: larger peak leads"},
      {{1, 1, -1}, {1, 1, 1}, {1, 1, 9}, {1, 1, -1}, "positive sum stays"},
      {{1, -1, -1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, -1, -1, 1}, "tie, channel 0 at +1"},
  };
  for (const auto& c : cases) {
    // The function negates in place, so it works on a copy of the constant case.
    std::vector<float> v = c.v;
    orient_polarities(v.data(), v.size(), c.peaks.data(), c.rms.data());
    EXPECT_EQ(v, c.want) << c.why;
  }
}

}  // namespace
