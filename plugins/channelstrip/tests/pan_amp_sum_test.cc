// Gain, pan and sum: pan law, the glide per chunk, and the silence report.
#include <gtest/gtest.h>

#include <cmath>

#include "strip_host.h"
#include "strip_reference.h"

namespace striptest {
namespace {

// Port numbers used as indices into control() and audio(); a run reads the first three and writes
// kSilent.
enum : unsigned long {
  kStereo = 0,
  kGain = 1,
  kPan = 2,
  kSilent = 3,
  kInL = 4,
  kInR = 5,
  kOutL = 6,
  kOutR = 7
};

// Entry i is sin(i * pi / 2048), a quarter sine, so table(512) is sin(pi/4) = 0.7071. Indices past
// 1023 give exactly 1, which hard left needs because it looks up entry 1024.
float table(int i) {
  if (i < 0) return 0.0f;
  if (i > 1023) return 1.0f;
  return i == 0 ? 0.0f : static_cast<float>(std::sin((static_cast<float>(i) * 0.5) * M_PI / 1024));
}

// Both inputs hold 1.0, so every output sample is the channel gain itself and the tests can read
// the glide straight from the audio.
struct Pan : Processor {
  explicit Pan(unsigned long rate = 48000) : Processor(Library::shared(), kPanAmpSum, rate) {
    std::fill(audio(kInL), audio(kInL) + frames(), 1.0f);
    std::fill(audio(kInR), audio(kInR) + frames(), 1.0f);
  }
  void set(bool stereo, float gain, float pan) {
    control(kStereo) = stereo ? 1.0f : 0.0f;
    control(kGain) = gain;
    control(kPan) = pan;
  }
};

// Left looks up (1 - pan) * 1024 and right pan * 1024, both rounded: pan 0.25 gives entries 768
// and 256.
struct LawCase {
  bool stereo;
  float gain, pan;
  float left, right;
  const char* why;
};

TEST(PanAmpSum, PanLawSettles) {
  const float centre = table(512);
  const LawCase cases[] = {
      {false, 1, 0.5f, centre, centre, "mono centre is -3 dB"},
      {true, 1, 0.5f, static_cast<float>(centre * 1.4142135),
       static_cast<float>(centre * 1.4142135), "stereo centre is unity"},
      {false, 1, 0.0f, 1.0f, 0.0f, "index 1024 reads as 1"},
      {false, 1, 1.0f, 0.0f, 1.0f, "pan right"},
      {true, 2, 0.0f, static_cast<float>(2 * 1.4142135), 0.0f, "stereo lift on the favoured side"},
      {false, 0.5f, 0.25f, table(static_cast<int>(0.75f * 1024 + 0.5f)) * 0.5f,
       table(static_cast<int>(0.25f * 1024 + 0.5f)) * 0.5f, "quarter pan"},
  };
  EXPECT_FLOAT_EQ(centre, 0.70710677f);
  for (const LawCase& c : cases) {
    SCOPED_TRACE(c.why);
    Pan p;
    p.set(c.stereo, c.gain, c.pan);
    // At 48 kHz this is 2560 steps of 64 frames, each leaving 95% of the distance. The tolerance
    // scales with gain because a float glide stalls once 5% of the rest rounds away.
    for (int k = 0; k < 40; ++k) p.run(4096);
    EXPECT_NEAR(p.audio(kOutL)[4095], c.left, 2e-6 * c.gain);
    EXPECT_NEAR(p.audio(kOutR)[4095], c.right, 2e-6 * c.gain);
    EXPECT_EQ(p.control(kSilent), 0.0f);
  }
}

TEST(PanAmpSum, GainsStepOncePerChunkFromTheBlockStart) {
  Pan p;
  p.set(false, 1, 0.5f);
  p.run(100);
  const float* out = p.audio(kOutL);
  const float target = table(512);
  // The glide starts at 0 and closes 5% of the gap per step: about 0.03536, then 0.06894. The
  // comparison is exact, so the sum stays in double and is rounded to float once per step.
  const float g1 = static_cast<float>(0.0f + (target - 0.0f) * 0.05 + ref::kEps);
  const float g2 = static_cast<float>(g1 + (target - g1) * 0.05 + ref::kEps);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(out[i], g1) << i;
  // The second chunk has only 36 frames but still takes a full step.
  for (int i = 64; i < 100; ++i) ASSERT_EQ(out[i], g2) << i;
}

TEST(PanAmpSum, ChunkLengthFollowsTheSampleRate) {
  const struct {
    unsigned long rate;
    int chunk;
  } cases[] = {{30000, 64},   {30001, 64},   {48000, 64},   {67000, 64}, {67001, 128},
               {135000, 128}, {135001, 256}, {199999, 256}, {200000, 64}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    Pan p(c.rate);
    p.set(false, 1, 0.5f);
    p.run(600);
    const float* out = p.audio(kOutL);
    // With constant input the output first changes where the second chunk begins, so this index is
    // the chunk length; -1 means no change was seen.
    int first_change = -1;
    for (int i = 1; i < 600 && first_change < 0; ++i)
      if (out[i] != out[0]) first_change = i;
    EXPECT_EQ(first_change, c.chunk);
  }
}

TEST(PanAmpSum, SilenceReport) {
  Pan p;
  p.set(false, 0, 0.5f);
  p.mark_outputs();
  p.run(256);
  EXPECT_EQ(p.control(kSilent), 1.0f);
  // A silent run leaves the audio outputs alone, so the marker survives.
  EXPECT_EQ(p.audio(kOutL)[0], kUnwritten);
  EXPECT_EQ(p.audio(kOutR)[255], kUnwritten);

  // Settle at gain 1, then switch to 0: silent only once both glides fall
  // below 1e-6, one chunk of 64 per run.
  p.set(false, 1, 0.5f);
  for (int k = 0; k < 2000; ++k) p.run(64);
  float g = p.audio(kOutL)[63];
  p.set(false, 0, 0.5f);
  int expected = 0;
  // Replays the glide from 0.7071 down, about 263 steps.
  while (!(g < 1e-6)) {
    g = static_cast<float>(g + (0.0f - g) * 0.05 + ref::kEps);
    ++expected;
  }
  int runs = 0;
  for (; runs < 1000; ++runs) {
    p.run(64);
    if (p.control(kSilent) == 1.0f) break;
  }
  // The first `expected` runs still count as sounding; the next one starts below the threshold and
  // reports silence.
  EXPECT_EQ(runs, expected);
  EXPECT_GT(runs, 200);
}

TEST(PanAmpSum, InPlaceAndZeroLength) {
  Pan p;
  p.set(true, 1, 0.5f);
  std::vector<float> buf(64, 0.5f);
  p.connect(kInL, buf.data());
  p.connect(kOutL, buf.data());
  // An empty run must neither write audio nor advance the glide, since the value below assumes
  // exactly one step from 0.
  p.run(0);
  EXPECT_EQ(buf[0], 0.5f);
  p.run(64);
  const float g = static_cast<float>(
      0.0f + (static_cast<float>(table(512) * 1.4142135) - 0.0f) * 0.05 + ref::kEps);
  EXPECT_EQ(buf[10], 0.5f * g);
}

TEST(PanAmpSum, ActivateRestartsTheGlide) {
  Pan p;
  p.set(false, 1, 0.0f);
  for (int k = 0; k < 100; ++k) p.run(4096);
  // Left had settled near 1; after activate the first chunk is back at 5% of it.
  p.activate();
  p.run(64);
  EXPECT_FLOAT_EQ(p.audio(kOutL)[0], static_cast<float>(0.05 + ref::kEps));
}

}  // namespace
}  // namespace striptest
