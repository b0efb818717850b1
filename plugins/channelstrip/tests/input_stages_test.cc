// Drive stages of the mix busses and the master bus: transparency at 0 dB,
// the stereo width, the clipper's level control and the saturation meter.
#include <gtest/gtest.h>

#include <cmath>

#include "strip_host.h"
#include "strip_reference.h"

namespace striptest {
namespace {

enum : unsigned long { kInL = 3, kInR = 4, kOutL = 5, kOutR = 6 };

struct Drive : Processor {
  Drive(std::shared_ptr<Library> lib, unsigned long index) : Processor(std::move(lib), index) {}
  // Runs the two signals through in blocks of 512 and returns the outputs.
  void feed(const std::vector<float>& l, const std::vector<float>& r, std::vector<float>& ol,
            std::vector<float>& or_) {
    ol.resize(l.size());
    or_.resize(l.size());
    for (size_t i = 0; i < l.size(); i += 512) {
      const size_t n = std::min<size_t>(512, l.size() - i);
      std::copy(l.begin() + i, l.begin() + i + n, audio(kInL));
      std::copy(r.begin() + i, r.begin() + i + n, audio(kInR));
      run(n);
      std::copy(audio(kOutL), audio(kOutL) + n, ol.begin() + i);
      std::copy(audio(kOutR), audio(kOutR) + n, or_.begin() + i);
    }
  }
};

TEST(DriveStage, ZeroDriveIsTransparentForSmallSignals) {
  for (unsigned long index : {kMartenPre, kMasterPre}) {
    SCOPED_TRACE(index);
    Drive d(Library::fresh(), index);
    d.control("Tape Drive") = 0.0f;
    const auto l = sine(200, 48000, 48000, 0.01), r = sine(3000, 48000, 48000, 0.01);
    std::vector<float> ol, or_;
    d.feed(l, r, ol, or_);
    // After the gains settle the output is the input through the +7/-7 dB
    // shelf pair, apart from the clipper's cubic term (below 1e-4 here) and
    // the noise (below 1e-7).
    for (size_t i = 24000; i < l.size(); ++i) {
      ASSERT_NEAR(ol[i], l[i], 2e-6) << i;
      ASSERT_NEAR(or_[i], r[i], 2e-6) << i;
    }
    EXPECT_LT(d.control("sat_meter"), 2 * 0.148148148 * std::pow(0.01 * 2.3, 3));
  }
}

TEST(DriveStage, StereoWidth) {
  const auto l = sine(440, 48000, 96000, 0.02), r = sine(660, 48000, 96000, 0.01);
  {
    Drive d(Library::fresh(), kMartenPre);
    d.control("Tape Drive") = 0.0f;
    d.control("Stereo Width") = 1.0f;
    std::vector<float> ol, or_;
    d.feed(l, r, ol, or_);
    for (size_t i = 48000; i < l.size(); ++i) {
      ASSERT_NEAR(ol[i], l[i], 5e-6);
      ASSERT_NEAR(or_[i], r[i], 5e-6);
    }
  }
  {
    Drive d(Library::fresh(), kMartenPre);
    d.control("Tape Drive") = 0.0f;
    d.control("Stereo Width") = 0.0f;
    std::vector<float> ol, or_;
    d.feed(l, r, ol, or_);
    for (size_t i = 48000; i < l.size(); ++i) {
      ASSERT_NEAR(ol[i], 0.5f * (l[i] + r[i]), 5e-6);
      ASSERT_NEAR(or_[i], ol[i], 1e-7);
    }
  }
}

TEST(DriveStage, LoudInputIsHeldByTheClipper) {
  for (unsigned long index : {kMartenPre, kMasterPre}) {
    SCOPED_TRACE(index);
    Drive d(Library::shared(), index);
    d.control("Tape Drive") = 0.0f;
    const auto l = sine(100, 48000, 48000, 8.0), r = sine(5000, 48000, 48000, 8.0);
    std::vector<float> ol, or_;
    d.feed(l, r, ol, or_);
    double peak = 0;
    for (size_t i = 4800; i < ol.size(); ++i)
      peak = std::max({peak, std::fabs(double(ol[i])), std::fabs(double(or_[i]))});
    // The clipper output is within +-1; the de-emphasis and top cuts keep
    // the result near it.
    EXPECT_LT(peak, 2.5);
    EXPECT_GT(peak, 0.3);
    EXPECT_GT(d.control("sat_meter"), 0.5f);
    EXPECT_LE(d.control("sat_meter"), 1.0f);
  }
}

TEST(DriveStage, FullyClippedNegativeInputReadsMeterOne) {
  Drive d(Library::fresh(), kMartenPre);
  d.control("Tape Drive") = 10.0f;
  std::fill(d.audio(kInL), d.audio(kInL) + 512, -10.0f);
  std::fill(d.audio(kInR), d.audio(kInR) + 512, -10.0f);
  d.run(512);
  EXPECT_NEAR(d.control("sat_meter"), 1.0f, 1e-6);
}

TEST(DriveStage, MeterDecaysPerTickAndZeroLengthRunsStillReport) {
  Drive d(Library::fresh(), kMasterPre);
  d.run(0);
  EXPECT_FLOAT_EQ(d.control("sat_meter"), static_cast<float>(2 * (0.0 + ref::kEps)));
  EXPECT_EQ(d.control("latency"), 0.0f);
  d.control("Tape Drive") = 0.0f;
  std::fill(d.audio(kInL), d.audio(kInL) + 64, 5.0f);
  std::fill(d.audio(kInR), d.audio(kInR) + 64, 5.0f);
  d.run(64);
  std::fill(d.audio(kInL), d.audio(kInL) + 512, 0.0f);
  std::fill(d.audio(kInR), d.audio(kInR) + 512, 0.0f);
  // Let the shelves' tails die away first; after that silence adds nothing
  // to the meter and it only decays, once per tick.
  d.run(512);
  float m = d.control("sat_meter") / 2;
  EXPECT_GT(m, 0.1f);
  for (int k = 0; k < 5; ++k) {
    d.run(64);
    m = static_cast<float>(static_cast<float>(m + ref::kEps) * 0.9955654);
    EXPECT_FLOAT_EQ(d.control("sat_meter"), 2 * m) << k;
  }
}

}  // namespace
}  // namespace striptest
