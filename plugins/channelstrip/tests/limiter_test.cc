// Master limiter and meters, checked sample for sample against a plain
// transcription of the algorithm (64-slot windowed maximum taken in full at
// every sample), plus the stated behaviour around a single peak, bypass,
// correlation, mono use and two instances side by side.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "strip_host.h"
#include "strip_reference.h"

namespace striptest {
namespace {

// Checks the master limiter against RefLimiter, a slow model that keeps its own delay line, peak
// slots and meters. expect_same_run passes one block to both and demands equal samples and meter
// values, so a model must see exactly the blocks its processor sees, in the same order and with
// the same enable state. The remaining tests use hand-made signals, where the 280-sample delay at
// 48 kHz tells which output index belongs to which input.
enum : unsigned long {
  kEnable = 1,
  kLimRedux = 2,
  kPhaseLow = 3,
  kPhaseHigh = 4,
  kK14 = 5,
  kLatency = 6,
  kInL = 7,
  kInR = 8,
  kOutL = 9,
  kOutR = 10,
};

// Results are compared for equality, so the mix of float and double steps and their order belong
// to the algorithm. Rearranging an expression can change the last bit and fail the tests.
struct RefLimiter {
  float delay[2048][2] = {};
  // A ring of 64 slots stored twice, so that the window from r to r + 63 can be read without
  // wrapping.
  float peak[128] = {};
  float weight[64] = {};
  int w = 0, r = 0, n = 0, e, D;
  // mask + 1 is a power of two, so the tick rhythm survives the wrap of the 32-bit counter.
  uint32_t mask, counter = 0;
  float env = 0, gain = 0, display = 0, pL = 0, pR = 0, corr = 0, high = 0, low = 0;
  float c, cc, ph;

  explicit RefLimiter(unsigned long rate) {
    mask = rate > 135000 ? 255 : rate >= 67001 ? 127 : 63;
    // Half-sine flanks of 29 slots each, from about 0.027 up to 0.9996 and mirrored, enclose six
    // slots of weight 1.
    for (int j = 0; j <= 28; ++j)
      weight[j] = weight[63 - j] =
          static_cast<float>(std::sin((static_cast<float>(j) + 0.5) * M_PI / 58));
    for (int j = 29; j <= 34; ++j) weight[j] = 1.0f;
    e = rate < 67001 ? 8 : 16;
    // 280 / 8 and 560 / 16 are both 35 slots, so a peak has passed through the full-weight slots
    // 29 to 34 just before its sample leaves the delay line.
    D = rate < 67001 ? 280 : 560;
    c = std::exp(rate < 67001 ? -0.125f : -0.0625f);
    const double rf = static_cast<float>(rate);
    cc = std::exp(static_cast<float>(-1 / (rf * 0.005)));
    ph = std::exp(static_cast<float>(-1 / (rf * 0.3)));
  }

  void run(const float* inL, const float* inR, float* outL, float* outR, int count, bool on) {
    for (int i = 0; i < count; ++i) {
      // Runs before gain is updated and so sees the previous sample's value. The display drops at
      // once but climbs towards 1 by only 1.44 % of the distance per tick.
      if ((counter & mask) == 0)
        display = std::min(gain, static_cast<float>(display * 0.9856 + 0.014399999999999968));
      const float xl = inL[i], xr = inR[i];
      delay[w][0] = xl;
      delay[w][1] = xr;
      float over = static_cast<float>(ref::L(std::max(std::fabs(xl), std::fabs(xr))) - 126.66781f);
      // Written as a negated test so that NaN also ends up at the floor.
      if (!(over > 1e-12f)) over = 1e-12f;
      peak[r] = std::max(peak[r], over);
      peak[r + 64] = peak[r];
      float t = 0;
      for (int j = 0; j < 64; ++j) t = std::max(t, weight[j] * peak[r + j]);
      env = t * (1 - c) + env * c;
      gain = ref::E(env);
      float yl = xl, yr = xr;
      if (on) {
        // The mask handles negative positions: w = 0 with D = 280 reads slot 1768.
        yl = gain * delay[(w - D) & 2047][0];
        yr = gain * delay[(w - D) & 2047][1];
      }
      outL[i] = yl;
      outR[i] = yr;
      // n starts at 0, so the first slot closes after one sample and later ones after e samples.
      // Only the lower copy is cleared, since the next sample rewrites the upper one before it is
      // read.
      if (--n < 0) {
        n += e;
        r = (r - 1) & 63;
        peak[r] = 0;
      }
      w = (w + 1) & 2047;
      pL = static_cast<float>(yl * (yl * 0.0002083120000000438) + pL * 0.999791688 + ref::kEps);
      pR = static_cast<float>(yr * (yr * 0.0002083120000000438) + pR * 0.999791688 + ref::kEps);
      // Only the sign of the product counts, not its size. high then jumps up with corr and sinks
      // slowly towards -1, while low does the reverse.
      corr = corr * cc + std::copysign(1 - cc, yl * yr) + 1e-12f;
      high = std::max(corr, high * ph - (1 - ph));
      low = std::min(corr, low * ph + (1 - ph));
      ++counter;
    }
  }
};

std::vector<float> program(unsigned seed, size_t n) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> g(0.0f, 0.3f);
  std::uniform_int_distribution<int> spike(0, 400);
  std::vector<float> v(n);
  // About one sample in 401 is made eight times larger, to push the limiter well into reduction.
  for (size_t i = 0; i < n; ++i) v[i] = g(rng) * (spike(rng) == 0 ? 8.0f : 1.0f);
  return v;
}

void expect_same_run(Processor& lim, RefLimiter& model, const float* l, const float* r, int n,
                     bool on) {
  std::copy(l, l + n, lim.audio(kInL));
  std::copy(r, r + n, lim.audio(kInR));
  lim.control(kEnable) = on ? 1.0f : 0.0f;
  lim.run(n);
  std::vector<float> ml(n), mr(n);
  model.run(l, r, ml.data(), mr.data(), n, on);
  for (int i = 0; i < n; ++i) {
    // A failure here leaves only this helper; the calling test carries on with its next block.
    ASSERT_EQ(lim.audio(kOutL)[i], ml[i]) << i;
    ASSERT_EQ(lim.audio(kOutR)[i], mr[i]) << i;
  }
  EXPECT_EQ(lim.control(kLimRedux), on ? model.display : 1.0f);
  EXPECT_EQ(lim.control(kK14), std::max(model.pL, model.pR));
  EXPECT_EQ(lim.control(kPhaseHigh), model.high);
  EXPECT_EQ(lim.control(kPhaseLow), model.low);
  EXPECT_EQ(lim.control(kLatency), on ? static_cast<float>(model.D) : 0.0f);
}

TEST(Limiter, MatchesThePlainAlgorithmSampleForSample) {
  const int blocks[] = {1, 7, 64, 500, 1024, 333, 4096, 0, 2048};
  // One rate for each tick length: 64, 128 and 256 samples.
  for (unsigned long rate : {48000ul, 96000ul, 192000ul}) {
    SCOPED_TRACE(rate);
    Processor lim(Library::fresh(), kMasterPost, rate);
    RefLimiter model(rate);
    const auto l = program(1, 20000), r = program(2, 20000);
    size_t pos = 0;
    int k = 0;
    for (int round = 0; round < 2; ++round)
      for (int n : blocks) {
        if (pos + n > l.size()) pos = 0;
        // Runs 3, 8 and 13, counted from 0, are bypassed. The model still fills its delay and
        // peaks then, so switching back on must continue without a gap.
        expect_same_run(lim, model, l.data() + pos, r.data() + pos, n, (k++ % 5) != 3);
        pos += n;
      }
  }
}

TEST(Limiter, TwoInstancesDoNotShareTheLookAhead) {
  auto lib = Library::fresh();
  Processor a(lib, kMasterPost), b(lib, kMasterPost);
  RefLimiter ma(48000), mb(48000);
  const auto la = program(3, 8192), ra = program(4, 8192), lb = program(5, 8192),
             rb = program(6, 8192);
  // Alternating blocks with different signals would expose any state the two instances had in
  // common.
  for (size_t i = 0; i + 512 <= la.size(); i += 512) {
    expect_same_run(a, ma, la.data() + i, ra.data() + i, 512, true);
    expect_same_run(b, mb, lb.data() + i, rb.data() + i, 512, true);
  }
}

TEST(Limiter, SingleFullScalePeak) {
  Processor lim(Library::fresh(), kMasterPost);
  lim.audio(kInL)[100] = 1.0f;
  lim.run(1024);
  const float* y = lim.audio(kOutL);
  EXPECT_EQ(lim.control(kLatency), 280.0f);
  // The peak at 100 leaves 280 samples later, at 380.
  EXPECT_NEAR(y[380], 0.834f, 0.003f);
  for (int i = 0; i < 1024; ++i)
    if (i != 380) {
      ASSERT_EQ(y[i], 0.0f) << i;
    }

  Processor quiet(Library::fresh(), kMasterPost);
  quiet.audio(kInL)[100] = 0.83f;
  quiet.run(1024);
  EXPECT_NEAR(quiet.audio(kOutL)[380], 0.83f, 1e-6f);
}

TEST(Limiter, ReductionBuildsUpAheadOfThePeak) {
  Processor lim(Library::fresh(), kMasterPost);
  std::fill(lim.audio(kInL), lim.audio(kInL) + 2048, 0.1f);
  std::fill(lim.audio(kInR), lim.audio(kInR) + 2048, 0.1f);
  lim.audio(kInL)[1000] = 1.5f;
  lim.run(2048);
  const float* y = lim.audio(kOutL);
  // Gain before the peak leaves the delay line falls along the window, and
  // the peak comes out near the ceiling.
  EXPECT_NEAR(y[999], 0.1f, 1e-6f);
  // Both samples come from the constant 0.1 input, so the difference is gain alone; by 1500 the
  // peak has moved to the falling flank.
  EXPECT_LT(y[1270], y[1100]);
  EXPECT_NEAR(y[1280], 0.876f, 0.01f);
  EXPECT_GT(y[1500], y[1290]);
}

TEST(Limiter, BypassStillMeasures) {
  Processor lim(Library::fresh(), kMasterPost);
  lim.control(kEnable) = 0;
  const auto x = sine(1000, 48000, 4096, 0.5);
  std::vector<float> neg(x.size());
  for (size_t i = 0; i < x.size(); ++i) neg[i] = -x[i];
  // 81920 samples are over five time constants of the 0.3 s phase hold, enough for it to settle.
  for (int k = 0; k < 20; ++k) lim.run_with({x.data(), x.data()}, 4096);
  EXPECT_EQ(lim.audio(kOutL)[123], x[123]);
  EXPECT_EQ(lim.control(kLatency), 0.0f);
  EXPECT_EQ(lim.control(kLimRedux), 1.0f);
  EXPECT_NEAR(lim.control(kK14), 0.125f, 0.005f);  // mean square of a 0.5 sine
  EXPECT_GT(lim.control(kPhaseLow), 0.95f);
  EXPECT_GT(lim.control(kPhaseHigh), 0.95f);
  for (int k = 0; k < 20; ++k) lim.run_with({x.data(), neg.data()}, 4096);
  EXPECT_LT(lim.control(kPhaseLow), -0.95f);
  EXPECT_LT(lim.control(kPhaseHigh), -0.95f);
}

TEST(Limiter, MeterRisesFromZeroAfterInstantiate) {
  Processor lim(Library::fresh(), kMasterPost);
  float display = 0, gain = 0;
  for (int k = 0; k < 5; ++k) {
    lim.run(64);
    // The tick sees the gain of the previous sample: 0 before the first.
    display = std::min(gain, static_cast<float>(display * 0.9856 + 0.014399999999999968));
    EXPECT_EQ(lim.control(kLimRedux), display) << k;
    gain = 0.99999994f;
  }
  EXPECT_GT(lim.control(kLimRedux), 0.05f);
  EXPECT_EQ(ref::E(1e-12), 0.99999994f);
}

TEST(Limiter, MonoWithoutTheRightInput) {
  Processor mono(Library::fresh(), kMasterPost), stereo(Library::fresh(), kMasterPost);
  mono.disconnect(kInR);
  mono.mark_outputs();
  const auto x = program(7, 4096);
  mono.run_with({x.data()}, 4096);
  stereo.run_with({x.data(), x.data()}, 4096);
  for (int i = 0; i < 4096; ++i) {
    ASSERT_EQ(mono.audio(kOutL)[i], stereo.audio(kOutL)[i]) << i;
    ASSERT_EQ(mono.audio(kOutR)[i], kUnwritten);
  }
  // With one channel the correlation reading must still lean positive.
  EXPECT_GT(mono.control(kPhaseLow), 0.0f);
}

TEST(Limiter, InPlaceMatchesSeparateBuffers) {
  Processor sep(Library::fresh(), kMasterPost), inplace(Library::fresh(), kMasterPost);
  const auto l = program(8, 3000), r = program(9, 3000);
  std::vector<float> bl = l, br = r;
  inplace.connect(kInL, bl.data());
  inplace.connect(kInR, br.data());
  inplace.connect(kOutL, bl.data());
  inplace.connect(kOutR, br.data());
  inplace.run(3000);
  sep.run_with({l.data(), r.data()}, 3000);
  // Equality requires each input sample to be read before the output overwrites it.
  for (int i = 0; i < 3000; ++i) {
    ASSERT_EQ(bl[i], sep.audio(kOutL)[i]) << i;
    ASSERT_EQ(br[i], sep.audio(kOutR)[i]) << i;
  }
  EXPECT_EQ(inplace.control(kK14), sep.control(kK14));
  EXPECT_EQ(inplace.control(kPhaseLow), sep.control(kPhaseLow));
}

TEST(Limiter, RateSets) {
  const struct {
    unsigned long rate;
    float latency;
  } cases[] = {{44100, 280}, {48000, 280}, {67000, 280}, {67001, 560},
               {96000, 560}, {20000, 280}, {250000, 280}};
  // Latency is read after a run of one sample. For 250000 the expected value is 280, where
  // RefLimiter would pick 560, so the model does not apply at that rate.
  for (const auto& c : cases) {
    Processor lim(Library::shared(), kMasterPost, c.rate);
    lim.run(1);
    EXPECT_EQ(lim.control(kLatency), c.latency) << c.rate;
  }
}

}  // namespace
}  // namespace striptest
