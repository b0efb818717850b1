// Compressors: steady-state gains of every kernel against the log-domain
// formulas, the mode selection, makeup and meter glides, attack shapes,
// mono use and the side-chain key.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "strip_host.h"
#include "strip_reference.h"

namespace striptest {
namespace {

// Feeds the compressors constant levels, a single loud frame and unconnected ports, and compares
// gain, makeup and meter with values worked out here. A Comp is switched on with its mode,
// threshold and speed when it is built; a test then fills the input buffers, runs blocks and reads
// the last block's output, dividing it by the input to get the gain. Levels stay in the buffers
// from one run to the next, and so does the processor's state, so the number and length of earlier
// runs matter. The port numbers hold for all three compressors, except the key, which only the bus
// compressor has.
enum : unsigned long { kInL = 7, kInR = 8, kOutL = 9, kOutR = 10, kKey = 11 };
constexpr double kRate = 48000;

struct Comp : Processor {
  Comp(unsigned long index, float mode, float thr, float speed,
       std::shared_ptr<Library> lib = Library::fresh())
      : Processor(std::move(lib), index) {
    control("Enable") = 1;
    control("Mode") = mode;
    control(index == kMartenComp ? "Thresh" : "Threshold") = thr;
    control("Speed") = speed;
  }
  // Covers the half-open range from..to, so fill(port, v, 100, 101) changes frame 100 alone. The
  // default 8192 frames outlast the longest run here, 4096.
  void fill(unsigned long port, float v, size_t from = 0, size_t to = 8192) {
    std::fill(audio(port) + from, audio(port) + to, v);
  }
};

// Steady gain that each kernel settles at for a constant input x (or key).
double steady_gain(int mode, float T, float speed, float x) {
  const float pw = x * x;
  double o;
  if (mode == 0 || mode == 3) {
    // The square of x is a power, so 10 dB are log2(10) = 3.32 doublings, and the offset of 127
    // matches the one in L. For T = -20 and x = 0.5, thr is about 119.56 and L about 125, which
    // gives o = 0.107 * 5.44 = 0.58 in mode 0.
    const float thr = static_cast<float>((T - 2.4) * 0.332192808 + 127);
    o = (mode == 0 ? 0.10714286f : 0.5) * (ref::L(pw) - thr);
    o = std::fmin(10.0, std::fmax(o, 1e-12));
  } else {
    const float thr = static_cast<float>(T * 0.166096404);
    double k = 1.0;
    if (mode == 1) {
      const float c = static_cast<float>(std::log(10.0) * 0.5);
      // The ratio runs exponentially with speed: 3.16 * exp(1.151 * speed) is 1 at -1, 3.16 at 0
      // and 10 at 1. The slope k is then 0, 0.68 and 0.9. The casts to float are part of the
      // expected value.
      const float R =
          static_cast<float>(static_cast<float>(std::exp(-c) * 10.0) * std::exp(c * speed));
      k = static_cast<float>(1 - 1.0 / R);
    }
    // Halving the log of the power gives the log of the amplitude, so the threshold scale is half
    // that of the other branch. Below threshold the difference is negative and the floor of 1e-12
    // takes over.
    o = std::fmax(k * ((ref::L(pw) - 127) * 0.5 - thr), 1e-12);
  }
  return ref::E(static_cast<float>(o));
}

struct SteadyCase {
  unsigned long index;
  float mode_value;
  int kernel;
  float T, speed, x;
  const char* why;
};

TEST(Compressor, SteadyGainFollowsTheLogDomainFormulas) {
  const SteadyCase cases[] = {
      {kChannelComp, 0, 0, -20, 0, 0.5f, "RMS kernel"},
      {kChannelComp, 1, 1, -20, 1, 0.5f, "peak kernel at ratio 10"},
      {kChannelComp, 1, 1, -20, 0, 0.5f, "peak kernel at ratio 3.16"},
      {kChannelComp, 1, 1, -20, -1, 0.5f, "ratio 1 does nothing"},
      {kChannelComp, 2, 2, -10, 0, 0.8f, "program-dependent kernel"},
      {kChannelComp, 0.95f, 1, -20, 1, 0.5f, "0.95 + 0.1 truncates to mode 1"},
      {kChannelComp, 3, 0, -20, 0, 0.5f, "mode 3 on a track runs mode 0"},
      {kChannelComp, 3.1f, 0, -20, 0, 0.5f, "mode 3.1 on a track runs mode 0"},
      {kMasterComp, 2.89f, 2, -10, 0.5f, 0.9f, "2.89 runs mode 2"},
      {kMasterComp, 0, 0, -10, -0.5f, 0.9f, "master RMS kernel"},
      {kMasterComp, 3, 0, -10, 0, 0.9f, "mode 3 on the master runs mode 0"},
      {kMartenComp, 1, 1, -30, 0.5f, 0.3f, "bus peak kernel"},
      {kMartenComp, 0, 0, 0, 0, 0.05f, "below threshold"},
      {kMartenComp, 1, 1, 0, 1, 0.05f, "below threshold, peak"},
      {kMartenComp, 2, 2, 0, 0, 0.05f, "below threshold, program"},
  };
  for (const SteadyCase& c : cases) {
    SCOPED_TRACE(c.why);
    Comp comp(c.index, c.mode_value, c.T, c.speed);
    comp.fill(kInL, c.x);
    // The right side is the left inverted, so a detector that summed the two signed inputs would
    // hear silence.
    comp.fill(kInR, -c.x);
    for (int k = 0; k < 60; ++k) comp.run(4096);
    const double want = steady_gain(c.kernel, c.T, c.speed, c.x);
    // The single-precision glides of env and s stall a few ulps short of
    // their fixed points; with (1 - a) near 0.004 that is up to about 1e-5.
    const double tol = c.kernel == 0 ? 2e-5 : 2e-6;
    EXPECT_NEAR(comp.audio(kOutL)[4095] / c.x, want, tol);
    EXPECT_NEAR(comp.audio(kOutR)[4095] / -c.x, want, tol);
    EXPECT_NEAR(comp.control("redux"), want, tol);
    // Checks the formula rather than the processor: these cases must expect a gain of 1, or they
    // would not test what their text says. rfind with position 0 matches only at the start of the
    // string.
    if (std::string(c.why).rfind("below", 0) == 0 || c.speed == -1) {
      EXPECT_LT(1 - want, 1e-6);
    }
  }
  EXPECT_EQ(ref::E(1e-12), 0.99999994f);
}

TEST(Compressor, SideChainKeysModeThree) {
  Comp keyed(kMartenComp, 3, -20, 0);
  keyed.fill(kInL, 0.1f);
  keyed.fill(kInR, 0.1f);
  // The input alone, at 0.1, would call for o of about 0.4, while the key at 0.7 calls for about
  // 3.2, so the two possible sources cannot be confused.
  keyed.fill(kKey, 0.7f);
  for (int k = 0; k < 60; ++k) keyed.run(4096);
  EXPECT_NEAR(keyed.audio(kOutL)[100] / 0.1f, steady_gain(3, -20, 0, 0.7f), 2e-6);

  Comp unkeyed(kMartenComp, 3, -30, 0);
  // The input stands far above the threshold, so a gain of 1 shows that mode 3 does not fall back
  // to the input when the key is missing.
  unkeyed.disconnect(kKey);
  unkeyed.fill(kInL, 0.9f);
  unkeyed.fill(kInR, 0.9f);
  for (int k = 0; k < 10; ++k) unkeyed.run(4096);
  EXPECT_NEAR(unkeyed.audio(kOutL)[4095], 0.9f, 1e-6);
  EXPECT_NEAR(unkeyed.control("redux"), 1.0f, 1e-6);
}

TEST(Compressor, MakeupGlidesPerTick) {
  Comp comp(kChannelComp, 0, 3, 0);
  comp.control("Makeup") = 20;
  comp.fill(kInL, 0.01f);
  float makeup = 1.0f;
  const float M = static_cast<float>(std::pow(10.0, 0.05 * 20));
  for (int k = 0; k < 100; ++k) {
    comp.run(64);
    // Each run of 64 frames holds one tick, so the first step gives 0.95 + 0.5 = 1.45. The mix of
    // double arithmetic and a float result must stay as it is, since the comparison is exact.
    makeup = static_cast<float>(makeup * 0.95 + M * 0.05 + ref::kEps);
    // Below threshold the gain stays at 1: a step of half an ulp rounds away.
    ASSERT_EQ(comp.audio(kOutL)[10], 0.01f * (1.0f * makeup)) << k;
  }
  EXPECT_NEAR(makeup, 10.0f, 0.1f);
}

TEST(Compressor, DisabledFadesOutAndMeterReleasesPerTick) {
  Comp comp(kChannelComp, 0, -50, 0);
  comp.fill(kInL, 0.9f);
  comp.fill(kInR, 0.9f);
  for (int k = 0; k < 20; ++k) comp.run(4096);
  float meter = comp.control("redux");
  EXPECT_LT(meter, 0.5f);
  comp.control("Enable") = 0;
  comp.run(4096);  // whole ticks: each 64-sample run below holds one
  meter = comp.control("redux");
  for (int k = 0; k < 20; ++k) {
    comp.run(64);
    // The meter closes 1.44 % of its distance to 1 per tick: 0.3 becomes 0.31008.
    meter = static_cast<float>(meter * 0.9856 + 0.014399999999999968);
    ASSERT_EQ(comp.control("redux"), meter) << k;
  }
  for (int k = 0; k < 40; ++k) comp.run(4096);
  // The release stalls where 1.44 % of the distance is below half an ulp.
  EXPECT_NEAR(comp.control("redux"), 1.0f, 5e-6);
  EXPECT_NEAR(comp.audio(kOutL)[100], 0.9f, 1e-6);
}

TEST(Compressor, AttackShapes) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    Comp comp(kChannelComp, mode, -50, 1);
    comp.fill(kInL, 0.01f);
    comp.fill(kInR, 0.0f);
    comp.run(4096);
    // Frame 100 is a multiple of four after 4096 earlier frames, and the four steps checked below
    // start on that very frame.
    comp.fill(kInL, 1.0f, 100, 101);
    comp.run(200);
    const float* y = comp.audio(kOutL);
    const double before = y[99] / 0.01, g0 = y[100] / 1.0, g1 = y[101] / 0.01, g2 = y[102] / 0.01,
                 g3 = y[103] / 0.01;
    if (mode == 2) {
      EXPECT_LT(g0, 0.5 * before) << "instant attack";
    } else {
      // The gain glides to its new value in four equal steps.
      EXPECT_LT(g0, before);
      EXPECT_NEAR(g1 - g0, g0 - before, 2e-6);
      EXPECT_NEAR(g2 - g1, g0 - before, 2e-6);
      EXPECT_NEAR(g3 - g2, g0 - before, 2e-6);
    }
  }
}

TEST(Compressor, TrackCompressorMonoWithoutTheRightInput) {
  Comp mono(kChannelComp, 1, -30, 0.5f, Library::shared()),
      stereo(kChannelComp, 1, -30, 0.5f, Library::shared());
  mono.disconnect(kInR);
  // The marks are set once, before all ten runs, so a write to the right output in any of them
  // would show.
  mono.mark_outputs();
  const auto x = sine(220, kRate, 4096, 0.8);
  for (int k = 0; k < 10; ++k) {
    mono.run_with({x.data()}, 4096);
    stereo.run_with({x.data(), nullptr}, 4096);
  }
  for (int i = 0; i < 4096; ++i) {
    ASSERT_EQ(mono.audio(kOutL)[i], stereo.audio(kOutL)[i]) << i;
    ASSERT_EQ(mono.audio(kOutR)[i], kUnwritten) << i;
  }
}

TEST(Compressor, BusCompressorsRunWithNothingConnected) {
  for (unsigned long index : {kMartenComp, kMasterComp}) {
    Comp comp(index, 3, -10, 0);
    for (unsigned long p : comp.audio_inputs()) comp.disconnect(p);
    comp.run(512);
    for (unsigned long p : comp.audio_outputs())
      for (int i = 0; i < 512; ++i) ASSERT_EQ(comp.audio(p)[i], 0.0f);
    // With the outputs gone as well, the meter is the one result left to check.
    for (unsigned long p : comp.audio_outputs()) comp.disconnect(p);
    comp.run(512);
    EXPECT_NEAR(comp.control("redux"), 1.0f, 1e-6);
  }
}

}  // namespace
}  // namespace striptest
