// The drive stages against a plain frame-by-frame model of the tape stage:
// shelves, level-controlled clipper, de-emphasis, and the four top cuts
// fading in with the saturation, with the noise the master stage makes.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "strip_host.h"
#include "strip_reference.h"

namespace striptest {
namespace {

// Repeats the tape stage one frame at a time and requires the processors' outputs to equal it bit
// for bit. Input gain, with stereo width on the mix bus or noise on the master, leads into a
// boost, a clipper, the opposite cut and four top cuts. Peaks gathered on the way set the
// clipper's scale and the mix of the cuts for later frames. Gains move on ticks of 64 frames
// counted across runs, while the peak groups start afresh with each run. State carries over, so
// model and processor must get the same blocks in the same order.
struct DriveModel {
  bool master;
  uint32_t mask = 63, counter = 0;
  float g_in = 1, g_out = 1, h = 0.5f, level = 0, hold = 1.5f, scale = 1, follower = 0, meter = 0;
  float rc, lc, xc;
  double wet[4] = {0, 0, 0, 0}, dry[4] = {1, 1, 1, 1};
  ref::Biquad pre, de, top[4];
  std::vector<float> noise;
  uint32_t state = 1;

  DriveModel(bool is_master, double rate) : master(is_master) {
    const double r = static_cast<float>(rate);
    // These factors are applied once per group of four frames, not per frame, so the times of 20,
    // 3.75 and 5 ms act as about 80, 15 and 20 ms.
    rc = std::exp(static_cast<float>(-1 / (r * 0.02)));
    lc = std::exp(static_cast<float>(-1 / (r * 0.00375)));
    xc = std::exp(static_cast<float>(-1 / (r * 0.005)));
    pre.c = ref::design(7, 350, 1, 2, rate);
    de.c = ref::design(-7, 350, 1, 2, rate);
    // The cuts lie a third of an octave apart, each frequency being the one before divided by
    // 2^(1/3).
    const double f[4] = {14000, 11111.8076171875, 8819.447265625, 7000};
    for (int k = 0; k < 4; ++k) top[k].c = ref::design(-3, f[k], 1, 3, rate);
    // Indexed by the frame within a run, so a run may not exceed 8192 frames. Filling it also
    // advances the generator by 8192 steps, which the first run's noise depends on.
    noise.assign(8192, 0.0f);
    if (master)
      for (float& v : noise) v = step();
  }
  // The product wraps at 32 bits and is read as signed, which gives values within about 1e-8 of
  // zero. The state starts odd and stays odd, so it cannot get stuck at 0.
  float step() {
    state = static_cast<uint32_t>(static_cast<uint64_t>(state) * 16807u);
    return static_cast<float>(static_cast<int32_t>(state)) * 4.6566000234774684e-18f;
  }

  float clip(float p, float& q) const {
    // The curve is c - 4/27 c^3: at c = 1.5, q is 0.5 and the result 1, and both limits meet it
    // there.
    const float c = std::min(1.5f, p * scale);
    if (c < -1.5f) {
      q = -0.5f;
      return -1;
    }
    q = static_cast<float>(c * (0.148148148 * c * c));
    return c - q;
  }

  void run(const float* inL, const float* inR, float* outL, float* outR, int n, float drive,
           float width, float& sat) {
    const float gin_t = static_cast<float>(std::pow(10.0, 0.05 * drive));
    const float gout_t = static_cast<float>(std::pow(10.0, -0.05 * drive));
    // Width 1 gives index 1024, one past the quarter sine, and so the full 0.025, which takes h to
    // 0.5. Width 0.25 gives index 256 and a target of 0.5 * sin(pi / 8) = 0.19.
    const int index = static_cast<int>(width * 1024.0f + 0.5f);
    const double t =
        index > 1023
            ? 0.025
            : static_cast<double>(
                  0.5f *
                  (index == 0 ? 0.0f : static_cast<float>(std::sin(index * 0.5 * M_PI / 1024)))) *
                  0.05;
    float m = static_cast<float>(meter + ref::kEps);
    float P = 0, S = 0;
    for (int i = 0; i < n; ++i) {
      if ((counter & mask) == 0) {
        g_in = static_cast<float>(g_in * 0.95 + 0.05 * gin_t + ref::kEps);
        g_out = static_cast<float>(g_out * 0.95 + 0.05 * gout_t + ref::kEps);
        if (!master) h = static_cast<float>(h * 0.95 + t);
        m = static_cast<float>(m * 0.9955654);
      }
      float x[2];
      if (master) {
        // The old value was left at this frame by an earlier run or by the constructor. Both
        // channels get the same noise.
        const float v = step(), o = noise[i];
        noise[i] = v;
        x[0] = (inL[i] + o + 10.0f * v) * g_in;
        x[1] = (inR[i] + o + 10.0f * v) * g_in;
      } else {
        // At h = 0.5 each side keeps its own signal; at h = 0 both become the average.
        const float A = static_cast<float>(0.5 + h + ref::kEps),
                    B = static_cast<float>(0.5 - h + ref::kEps);
        x[0] = (inL[i] * A + inR[i] * B) * g_in;
        x[1] = (inR[i] * A + inL[i] * B) * g_in;
      }
      float y[2];
      for (int ch = 0; ch < 2; ++ch) {
        const float p = static_cast<float>(pre.run(ch, x[ch]));
        float q;
        const float c = clip(p, q);
        P = std::max(P, std::fabs(p));
        S = std::max(S, std::fabs(q));
        m = std::max(m, std::fabs(q));
        // The de-emphasised signal enters the first cut unrounded; each
        // cut's mix is rounded to single.
        double s = de.run(ch, c) * g_out;
        for (int k = 0; k < 3; ++k) s = static_cast<float>(top[k].run(ch, s) * wet[k] + s * dry[k]);
        y[ch] = static_cast<float>(top[3].run(ch, s) * wet[3] + s * dry[3]);
      }
      outL[i] = y[0];
      outR[i] = y[1];
      // Frame 0 forms a group by itself, then 1 to 4 follow, and so on. Peaks after the last full
      // group are dropped when the run ends.
      if ((i & 3) == 0) {
        level = static_cast<float>(P * (1 - lc) + lc * level + ref::kEps);
        // Rises at once with the level, falls slowly and never goes below 1.5, so the scale never
        // exceeds 1.
        hold = std::max(level, std::max(1.5f, rc * hold));
        scale = 1.5f / hold;
        follower = std::max(S, static_cast<float>(rc * follower + ref::kEps));
        const double F[4] = {70.00552457, 24.75069057, 8.75069057, 3.09383632};
        for (int k = 0; k < 4; ++k) {
          // Each cut starts where the one before is fully in: the first covers 0.0078 to 0.022,
          // the last 0.177 to 0.5, the largest q the clipper gives.
          const double u = std::clamp(F[k] * follower - 0.54691816, 0.0, 1.0);
          wet[k] = u * (1 - xc) + xc * wet[k] + ref::kEps;
          dry[k] = (1 - u) * (1 - xc) + xc * dry[k] + ref::kEps;
        }
        P = S = 0;
      }
      ++counter;
    }
    meter = m;
    sat = 2 * m;
  }
};

TEST(DriveModel, OutputsAndMeterFollowTheModel) {
  for (unsigned long index : {kMartenPre, kMasterPre}) {
    const bool master = index == kMasterPre;
    SCOPED_TRACE(master ? "master" : "mix bus");
    Processor p(Library::fresh(), index);
    DriveModel model(master, 48000);
    std::mt19937 rng(5);
    std::normal_distribution<float> g(0.0f, 1.0f);
    std::vector<float> l(700), r(700), ml(700), mr(700);
    const float drives[] = {master ? -20.0f : -10.0f, 0.0f, master ? 0.0f : 10.0f, -5.0f};
    double worst = 0;
    for (int block = 0; block < 120; ++block) {
      // Quiet, then loud enough to bring in every top cut, then quiet again.
      const float amp = block < 20 ? 0.05f : (block < 80 ? 3.0f : 0.2f);
      for (int i = 0; i < 700; ++i) {
        l[i] = amp * g(rng);
        r[i] = amp * g(rng);
      }
      // Lengths from 100 to 699 fit the buffers and end runs in the middle of ticks and groups.
      const int n = 100 + (block * 37) % 600;
      const float drive = drives[block % 4], width = master ? 1.0f : 0.25f * (block % 5);
      p.control("Tape Drive") = drive;
      if (!master) p.control("Stereo Width") = width;
      p.run_with({l.data(), r.data()}, n);
      float sat;
      model.run(l.data(), r.data(), ml.data(), mr.data(), n, drive, width, sat);
      for (int i = 0; i < n; ++i) {
        worst = std::max({worst, std::fabs(p.audio(5)[i] - ml[i]) / (1e-3 + std::fabs(ml[i])),
                          std::fabs(p.audio(6)[i] - mr[i]) / (1e-3 + std::fabs(mr[i]))});
      }
      ASSERT_NEAR(p.control("sat_meter"), sat, 1e-6 + 1e-5 * sat) << block;
    }
    // The model takes the same steps in the same order and precision, so
    // the outputs agree bit for bit.
    EXPECT_EQ(worst, 0.0);
    EXPECT_GT(model.wet[3], 0.0) << "the loud passage reached the last top cut";
  }
}

}  // namespace
}  // namespace striptest
