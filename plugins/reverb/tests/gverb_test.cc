// The reverb engine on its own: creation sizes, setters and the input guard.
#include "gverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

struct GverbDeleter {
  void operator()(ty_gverb* p) const { gverb_free(p); }
};
using Gverb = std::unique_ptr<ty_gverb, GverbDeleter>;

// The room starts at 50 and the decay at 7 s, which is 48000 x 7 = 336000 samples at the default
// rate.
Gverb make(float spread, int rate = 48000) {
  return Gverb(gverb_new(rate, 240.0f, 50.0f, 7.0f, 0.5f, spread, 0.5f, 0.5f, 0.5f));
}

std::vector<int32_t> sizes(ty_diffuser* const d[4]) {
  return {d[0]->size, d[1]->size, d[2]->size, d[3]->size};
}

struct CreationCase {
  float spread;
  std::vector<int32_t> left;
  std::vector<int32_t> right;
};

TEST(Gverb, CreationSizesAt48k) {
  // In these cases spread only moves the split among the last three diffusers: the first stays 699
  // and a row sums to 4462 or 4463.
  const CreationCase cases[] = {
      {11.8f, {699, 532, 1967, 1264}, {699, 509, 1877, 1378}},
      {5.2f, {699, 529, 1914, 1321}, {699, 522, 1874, 1368}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spread);
    Gverb g = make(c.spread);
    ASSERT_TRUE(g);
    EXPECT_EQ(std::vector<int32_t>(g->fdn_lengths, g->fdn_lengths + 4),
              (std::vector<int32_t>{7059, 5763, 4991, 4464}));
    // The lines hold more than a room of 50 uses: the setter at 240 needs 48000 x 240 x 0.00294,
    // about 33869 samples, which still fits.
    for (auto* line : g->fdn_delays) EXPECT_EQ(line->size, 34882);
    EXPECT_EQ(sizes(g->left_diffusers), c.left);
    EXPECT_EQ(sizes(g->right_diffusers), c.right);
    EXPECT_EQ(std::vector<int32_t>(g->tap_lengths, g->tap_lengths + 4),
              (std::vector<int32_t>{2899, 2122, 1099, 5}));
    // alpha over a whole number of samples, in double precision
    EXPECT_DOUBLE_EQ(g->alpha, std::pow(0.001, 1.0 / 336000));
    EXPECT_FLOAT_EQ(g->tap_gains[0], static_cast<float>(std::pow(g->alpha, 2899.0)));
  }
}

TEST(Gverb, RoomSizeBelowOneOrNaNActsAsOne) {
  Gverb g = make(11.8f);
  for (float v : {0.5f, std::numeric_limits<float>::quiet_NaN(), -3.0f}) {
    // Going to 100 first makes a call that ignored v fail. Held to 1, largest is 141.12, so the
    // first line is 141 long and the last tap 1 + 5 = 6.
    gverb_set_room_size(g.get(), 100.0f);
    gverb_set_room_size(g.get(), v);
    EXPECT_EQ(g->room_size, 1.0f) << v;
    const float largest = 48000.0f * 1.0f * 0.00294f;
    EXPECT_EQ(g->fdn_lengths[0], nearest_int(largest));
    EXPECT_EQ(g->tap_lengths[3], nearest_int(0.01f * largest) + 5);
  }
}

TEST(Gverb, RoomSizeSetterUsesItsOwnTapFactors) {
  Gverb g = make(11.8f);
  gverb_set_room_size(g.get(), 50.0f);
  // largest is 7056, so tap 0 is 2893 + 5 = 2898 and tap 3 is 71 + 5 = 76, where creation with the
  // same room gives 2899 and 5.
  const float largest = 48000.0f * 50.0f * 0.00294f;
  EXPECT_EQ(g->tap_lengths[0], nearest_int(0.41f * largest) + 5);
  EXPECT_EQ(g->tap_lengths[3], nearest_int(0.01f * largest) + 5);
  EXPECT_EQ(g->fdn_gains[1],
            -powf(static_cast<float>(g->alpha), static_cast<float>(g->fdn_lengths[1])));
}

TEST(Gverb, ReverbTimeKeepsTapGains) {
  Gverb g = make(11.8f);
  const std::vector<float> taps(g->tap_gains, g->tap_gains + 4);
  const float fdn0 = g->fdn_gains[0];
  gverb_set_reverb_time(g.get(), 1.5f);
  EXPECT_EQ(std::vector<float>(g->tap_gains, g->tap_gains + 4), taps);
  EXPECT_NE(g->fdn_gains[0], fdn0);
  EXPECT_FLOAT_EQ(static_cast<float>(g->alpha), powf(0.001f, 1.0f / (48000.0f * 1.5f)));
}

TEST(Gverb, BadInputSamplesActAsSilence) {
  Gverb ref = make(11.8f);
  Gverb bad = make(11.8f);
  const float junk[] = {std::numeric_limits<float>::quiet_NaN(), 200000.0f, -200000.0f,
                        std::numeric_limits<float>::infinity()};
  // 4 and 7 share no factor, so every junk value gets used: samples 3, 10, 17 and 24 take entries
  // 3, 2, 1 and 0. A NaN reaching an output fails too, as it equals nothing.
  for (int i = 0; i < 20000; ++i) {
    const float x = (i % 100 == 0) ? 0.5f : 0.0f;
    const bool poison = i % 7 == 3;
    const gverb_output a = gverb_process(ref.get(), poison ? 0.0f : x);
    const gverb_output b = gverb_process(bad.get(), poison ? junk[i % 4] : x);
    ASSERT_EQ(a.left, b.left) << i;
    ASSERT_EQ(a.right, b.right) << i;
  }
}

TEST(Gverb, LeftOnlyStepGivesTheSameLeftOutput) {
  Gverb both = make(11.8f);
  Gverb left = make(11.8f);
  // 30000 samples pass the longest feedback length, 7059, four times, so a difference fed back
  // into the left side has time to show.
  for (int i = 0; i < 30000; ++i) {
    const float x = (i % 500 == 0) ? 0.8f : 0.0f;
    ASSERT_EQ(gverb_process(both.get(), x).left, gverb_process_left(left.get(), x)) << i;
  }
}

TEST(Gverb, FlushLeavesExactSilence) {
  Gverb g = make(5.2f);
  for (int i = 0; i < 48000; ++i) gverb_process(g.get(), std::sin(i * 0.05f));
  gverb_flush(g.get());
  for (int i = 0; i < 96000; ++i) {
    const gverb_output o = gverb_process(g.get(), 0.0f);
    ASSERT_EQ(o.left, 0.0f) << i;
    ASSERT_EQ(o.right, 0.0f) << i;
  }
}

// fixeddelay_read adds the size only once, so a distance above it would index before the buffer. A
// distance equal to the size is allowed and reads the oldest sample.
TEST(Gverb, TapsStayInsideTheLineAtHighRates) {
  for (int rate : {192000, 384000}) {
    Gverb g = make(11.8f, rate);
    ASSERT_TRUE(g);
    gverb_set_room_size(g.get(), 240.0f);
    for (int32_t len : g->tap_lengths) EXPECT_LE(len, g->tap_delay->size) << rate;
    for (int i = 0; i < 4; ++i) EXPECT_LE(g->fdn_lengths[i], g->fdn_delays[i]->size) << rate;
  }
}

// For -1.5 the sum 12582910.5 falls between two floats and rounds to the even 12582910; its
// mantissa bits are 4194302, and taking off 4194304 leaves -2.
TEST(Gverb, NearestIntRoundsTiesToEven) {
  const std::pair<float, int32_t> cases[] = {{0.5f, 0},   {1.5f, 2},       {2.5f, 2},
                                             {-1.5f, -2}, {7058.6f, 7059}, {3.49f, 3}};
  for (auto [v, want] : cases) EXPECT_EQ(nearest_int(v), want) << v;
}

}  // namespace

// The block step the run loops use gives what the per-sample step gives, to
// the bit, across block lengths that cross every line's wrap at odd places.
TEST(Gverb, BlockStepMatchesPerSampleStep) {
  struct Case {
    float spread;
    int rate;
    float room;
    bool right;
  };
  // Room 1 at 44100 Hz makes the longest feedback length 130 samples, so within the larger blocks
  // the output depends on samples written earlier in the same block.
  const Case cases[] = {{11.8f, 48000, 50.0f, true},  {5.2f, 48000, 240.0f, true},
                        {11.8f, 44100, 1.0f, false},  {5.2f, 192000, 120.0f, true},
                        {11.8f, 22050, 35.4f, false}, {5.2f, 96000, 240.0f, false}};
  const int32_t blocks[] = {1, 7, 64, 256, 300, 1000, 4096};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "spread " << c.spread << " rate " << c.rate << " room " << c.room);
    Gverb ref = make(c.spread, c.rate), blk = make(c.spread, c.rate);
    // Both engines need the same order of calls: the room change computes the tap gains from the 7
    // s decay, and the later change to 2.5 s keeps them.
    for (ty_gverb* g : {ref.get(), blk.get()}) {
      gverb_set_room_size(g, c.room);
      gverb_set_reverb_time(g, 2.5f);
    }
    std::vector<float> in, left, right;
    int32_t at = 0;
    for (int b = 0; at < 120000; ++b) {
      const int32_t n = blocks[b % 7];
      in.resize(n);
      // The signal follows the absolute position at + i, so block lengths do not alter it: a
      // 300-sample burst every 9000, then silence with a NaN at multiples of 977.
      for (int32_t i = 0; i < n; ++i)
        in[i] = ((at + i) % 9000 < 300) ? 0.6f * std::sin(0.05f * (at + i))
                                        : ((at + i) % 977 == 0 ? NAN : 0.0f);
      // A sample the block step failed to write would keep -1 and differ from the reference.
      left.assign(n, -1.0f);
      right.assign(n, -1.0f);
      gverb_process_block(blk.get(), in.data(), left.data(), c.right ? right.data() : nullptr, n);
      for (int32_t i = 0; i < n; ++i) {
        if (c.right) {
          const gverb_output o = gverb_process(ref.get(), in[i]);
          ASSERT_EQ(o.left, left[i]) << "sample " << at + i;
          ASSERT_EQ(o.right, right[i]) << "sample " << at + i;
        } else {
          ASSERT_EQ(gverb_process_left(ref.get(), in[i]), left[i]) << "sample " << at + i;
        }
      }
      at += n;
    }
  }
}
