// Library-wide blocks seen from outside: the noise table and its generator,
// the track input stage that adds it, the control tick counted over an
// instance's life, and the floating-point mode a run leaves behind.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <limits>

#include "strip_host.h"
#include "strip_reference.h"

namespace striptest {
namespace {

TEST(Noise, ZeroUntilTheMasterStageIsActivated) {
  auto lib = Library::fresh();
  Processor pre(lib, kChannelPre);
  pre.run(8192);
  for (int i = 0; i < 8192; ++i) ASSERT_EQ(pre.audio(1)[i], 0.0f) << i;
}

TEST(Noise, ActivateFillsTheTableFromStateOne) {
  auto lib = Library::fresh();
  Processor master(lib, kMasterPre);  // instantiate activates
  Processor pre(lib, kChannelPre);
  pre.run(8192);
  uint32_t s = 1;
  for (int i = 0; i < 8192; ++i) {
    s = static_cast<uint32_t>(static_cast<uint64_t>(s) * 16807u);
    const float v = static_cast<float>(static_cast<int32_t>(s)) * 4.6566000234774684e-18f;
    ASSERT_EQ(pre.audio(1)[i], v) << i;
  }
  EXPECT_EQ(pre.audio(1)[0], ref::noise(1));
  EXPECT_EQ(pre.audio(1)[0], static_cast<float>(16807) * 4.6566000234774684e-18f);
}

TEST(Noise, MasterRunsRefreshFromTheContinuedState) {
  auto lib = Library::fresh();
  Processor master(lib, kMasterPre);
  master.run(100);
  Processor pre(lib, kChannelPre);
  pre.run(200);
  // Entries 0..99 were replaced with steps 8193..8292; the rest keep the fill.
  EXPECT_EQ(pre.audio(1)[0], ref::noise(8193));
  EXPECT_EQ(pre.audio(1)[99], ref::noise(8292));
  EXPECT_EQ(pre.audio(1)[100], ref::noise(101));
  // A second activate refills from state 1.
  master.activate();
  pre.run(1);
  EXPECT_EQ(pre.audio(1)[0], ref::noise(1));
}

TEST(Noise, BlocksLongerThanTheTableWrapItsIndex) {
  auto lib = Library::fresh();
  Processor master(lib, kMasterPre);
  Processor pre(lib, kChannelPre, 48000, 20000);
  pre.run(20000);
  for (int i : {0, 8191, 8192, 8193, 19999})
    EXPECT_EQ(pre.audio(1)[i], ref::noise((i & 8191) + 1)) << i;
  // Every processor takes such a block without reading past its tables.
  for (unsigned long index : {kChannelEq, kChannelComp, kMartenPre, kMartenEq, kMartenComp,
                              kMasterPre, kMasterEq, kMasterComp, kMasterPost, kPanAmpSum}) {
    Processor p(lib, index, 48000, 20000);
    p.control(1) = 1.0f;
    for (unsigned long in : p.audio_inputs()) std::fill(p.audio(in), p.audio(in) + 20000, 0.25f);
    p.run(20000);
    for (unsigned long out : p.audio_outputs())
      EXPECT_TRUE(std::isfinite(p.audio(out)[19999])) << index;
  }
}

TEST(ChannelPre, LimitsAndReplacesNotANumber) {
  auto lib = Library::fresh();
  Processor master(lib, kMasterPre);
  Processor pre(lib, kChannelPre);
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float in, out;
  } cases[] = {{12.0f, 10.0f},        {-12.0f, -10.0f}, {0.5f, 0.5f},  {10.0f, 10.0f},
               {std::nanf(""), 0.0f}, {inf, 10.0f},     {-inf, -10.0f}};
  int i = 0;
  for (const auto& c : cases) pre.audio(0)[i++] = c.in;
  pre.run(i);
  i = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(pre.audio(1)[i], c.out + ref::noise(i + 1)) << c.in;
    ++i;
  }
}

// The makeup glide of the track compressor moves only at ticks, so its
// output shows where the ticks fall.
std::vector<int> tick_positions(Processor& comp, int n) {
  comp.run(n);
  std::vector<int> at;
  const float* out = comp.audio(9);
  for (int i = 1; i < n; ++i)
    if (out[i] != out[i - 1]) at.push_back(i);
  return at;
}

TEST(ControlTick, CountedOverTheInstanceLife) {
  Processor comp(Library::fresh(), kChannelComp);
  comp.control("Enable") = 1.0f;
  comp.control("Makeup") = 20.0f;
  comp.control("Threshold") = 3.0f;
  std::fill(comp.audio(7), comp.audio(7) + 8192, 0.001f);
  comp.run(10);
  EXPECT_EQ(tick_positions(comp, 60), std::vector<int>{54});
  EXPECT_EQ(tick_positions(comp, 128), (std::vector<int>{58, 122}));
}

TEST(FloatingPointMode, RunRestoresTheCallersMode) {
  const unsigned before = _mm_getcsr();
  for (unsigned long index :
       {kChannelPre, kChannelEq, kChannelComp, kMartenPre, kMartenEq, kMartenComp, kMasterPre,
        kMasterEq, kMasterComp, kMasterPost, kPanAmpSum}) {
    Processor p(Library::shared(), index);
    p.control(1) = 1.0f;
    p.run(512);
    EXPECT_EQ(_mm_getcsr(), before) << index;
  }
}

}  // namespace
}  // namespace striptest
