// The equalisers against a plain frame-by-frame model, through knob moves,
// switching and the glides and redesign countdown that follow them.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "strip_host.h"
#include "strip_reference.h"

namespace striptest {
namespace {

struct Sec : ref::Biquad {
  double gain = 0, freq = 0.5, gain_t = 0, freq_t = 0.5, wet = 0, wet_t = 0, dry = 1, dry_t = 1;
  int countdown = 0;
  void smooth() {
    wet = 0.05 * wet_t + 0.95 * wet + ref::kEps;
    dry = 0.05 * dry_t + 0.95 * dry + ref::kEps;
    freq = 0.05 * freq_t + 0.95 * freq + ref::kEps;
  }
};

constexpr double kRate = 48000;

// Track equaliser. The model designs from the smoothed knob positions with
// the reference designs, which take the knob and compute R themselves.
struct ChannelEqModel {
  Sec sec[6];
  bool hi_bell = false, lo_bell = false;
  uint32_t counter = 0;

  void design(int k) {
    Sec& s = sec[k];
    switch (k) {
      case 0:
        s.c = hi_bell ? ref::eq_bell(s.freq, s.gain, 5.6e-9f, 2.7e-9f, kRate)
                      : ref::eq_high_shelf(s.freq, s.gain, kRate);
        break;
      case 1:
        s.c = ref::eq_bell(s.freq, s.gain, 1.2e-8f, 5.6e-9f, kRate);
        break;
      case 2:
        s.c = ref::eq_bell(s.freq, s.gain, 2.2e-8f, 1.2e-8f, kRate);
        break;
      case 3:
        s.c = lo_bell ? ref::eq_bell(s.freq, s.gain, 1e-7f, 5.6e-8f, kRate)
                      : ref::eq_low_shelf(s.freq, s.gain, kRate);
        break;
      case 4:
        s.c = ref::eq_low_pass(s.freq, kRate);
        break;
      default:
        s.c = ref::eq_high_pass(s.freq, kRate);
        break;
    }
  }

  // knobs: hi f, hi g, himid f, g, lomid f, g, lo f, g, lp, hp
  void run(const float* knobs, bool eq, bool filt, bool hb, bool lb, const float* l, const float* r,
           float* ol, float* orr, int n) {
    for (int b = 0; b < 4; ++b)
      if (knobs[2 * b + 1] != sec[b].gain_t || knobs[2 * b] != sec[b].freq_t) {
        sec[b].gain_t = knobs[2 * b + 1];
        sec[b].freq_t = knobs[2 * b];
        sec[b].countdown = 6000;
      }
    for (int k = 4; k < 6; ++k)
      if (knobs[4 + k] != sec[k].freq_t) {
        sec[k].freq_t = knobs[4 + k];
        sec[k].countdown = 6000;
      }
    for (int k = 0; k < 6; ++k) {
      sec[k].wet_t = (k < 4 ? eq : filt) ? 1 : 0;
      sec[k].dry_t = 1 - sec[k].wet_t;
    }
    hi_bell = hb;
    lo_bell = lb;
    for (int i = 0; i < n; ++i) {
      if ((counter & 63) == 0)
        for (int k = 0; k < 6; ++k) {
          Sec& s = sec[k];
          s.smooth();
          if (k < 4) s.gain = 0.95 * s.gain + 0.05 * s.gain_t + ref::kEps;
          if (s.countdown > 0) {
            design(k);
            s.countdown -= 32;
          }
          s.countdown += 1;
        }
      const float in[2] = {l[i], r[i]};
      float out[2];
      for (int ch = 0; ch < 2; ++ch) {
        float x = in[ch];
        for (int k = 0; k < 5; ++k)
          x = static_cast<float>(sec[k].run(ch, x) * sec[k].wet + x * sec[k].dry);
        out[ch] = static_cast<float>(sec[5].run(ch, x) * (0.5 * sec[5].wet) + x * sec[5].dry);
      }
      ol[i] = out[0];
      orr[i] = out[1];
      ++counter;
    }
  }
};

TEST(EqModel, ChannelEqFollowsTheModelThroughChanges) {
  Processor p(Library::fresh(), kChannelEq);
  ChannelEqModel model;
  std::mt19937 rng(9);
  std::normal_distribution<float> g(0.0f, 0.3f);
  std::uniform_real_distribution<float> knob(0.0f, 1.0f);
  std::vector<float> l(700), r(700), ml(700), mr(700);
  float knobs[10] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.0f};
  const char* names[10] = {"Hi Freq", "Hi Gain",     "Hi Mid Freq", "Hi Mid Gain", "Lo Freq",
                           "Lo Gain", "Lo Mid Freq", "Lo Mid Gain", "LP Freq",     "HP Freq"};
  // The model's band order is high, high-mid, low-mid, low.
  const int model_slot[10] = {0, 1, 2, 3, 6, 7, 4, 5, 8, 9};
  double worst = 0;
  for (int block = 0; block < 300; ++block) {
    for (int i = 0; i < 700; ++i) {
      l[i] = g(rng);
      r[i] = g(rng);
    }
    if (block % 25 == 0) knobs[(block / 25) % 10] = knob(rng);  // a knob moves now and then
    const bool eq = (block / 60) % 2 == 0, filt = (block / 90) % 2 == 0;
    const bool hb = (block / 40) % 2 == 1, lb = (block / 70) % 2 == 1;
    float mk[10];
    for (int k = 0; k < 10; ++k) {
      p.control(names[k]) = knobs[k];
      mk[model_slot[k]] = knobs[k];
    }
    p.control("EQ Enable") = eq;
    p.control("Filt Enable") = filt;
    p.control("Hi Bell Enable") = hb;
    p.control("Lo Bell Enable") = lb;
    const int n = 32 + (block * 41) % 600;
    p.run_with({l.data(), r.data()}, n);
    model.run(mk, eq, filt, hb, lb, l.data(), r.data(), ml.data(), mr.data(), n);
    for (int i = 0; i < n; ++i)
      worst = std::max({worst, double(std::fabs(p.audio(17)[i] - ml[i])),
                        double(std::fabs(p.audio(18)[i] - mr[i]))});
  }
  // Same operations in the same order; the model's tangents of 0.5 T / RC
  // group the divisions a little differently, which leaves the last bits.
  EXPECT_LT(worst, 1e-5);
}

// Switched out until the crossfade settles, the bands and the filters are
// left out of the chain; switched in again after a short pause (less than
// the input kept for them) and after a long one, they go on from the state
// the model's sections, running all along, have. Knobs moved while they
// are left out still glide and redesign them.
TEST(EqModel, ChannelEqSectionsLeftOutComeBackWhereTheModelIs) {
  struct Phase {
    bool eq, filt;
    int ticks;
    bool move = false;  // halfway through, knobs of both groups move
  };
  // 453 ticks take a full crossfade to within 1e-10 of its end.
  const Phase phases[] = {{true, true, 60},    {false, true, 480},         {true, true, 60},
                          {true, false, 480},  {true, true, 60},           {false, false, 480},
                          {true, true, 60},    {false, false, 1100, true}, {true, true, 100},
                          {false, false, 480}, {false, true, 60},          {true, true, 60}};
  Processor p(Library::fresh(), kChannelEq);
  ChannelEqModel model;
  std::mt19937 rng(21);
  std::normal_distribution<float> g(0.0f, 0.3f);
  float knobs[10] = {0.3f, 0.9f, 0.6f, 0.2f, 0.1f, 0.8f, 0.7f, 0.3f, 0.6f, 0.35f};
  const char* names[10] = {"Hi Freq", "Hi Gain",     "Hi Mid Freq", "Hi Mid Gain", "Lo Freq",
                           "Lo Gain", "Lo Mid Freq", "Lo Mid Gain", "LP Freq",     "HP Freq"};
  const int model_slot[10] = {0, 1, 2, 3, 6, 7, 4, 5, 8, 9};
  float mk[10];
  auto set_knobs = [&] {
    for (int k = 0; k < 10; ++k) {
      p.control(names[k]) = knobs[k];
      mk[model_slot[k]] = knobs[k];
    }
  };
  set_knobs();
  p.control("Lo Bell Enable") = 1;
  std::vector<float> l(700), r(700), ml(700), mr(700);
  int block = 0;
  for (const Phase& ph : phases) {
    SCOPED_TRACE(testing::Message() << "eq " << ph.eq << " filt " << ph.filt);
    p.control("EQ Enable") = ph.eq;
    p.control("Filt Enable") = ph.filt;
    double worst = 0;
    for (int64_t done = 0; done < 64 * ph.ticks; ++block) {
      if (ph.move && done >= 32 * ph.ticks && knobs[3] != 0.7f) {
        knobs[3] = 0.7f;   // Hi Mid Gain
        knobs[9] = 0.15f;  // HP Freq
        set_knobs();
      }
      const int n = 32 + (block * 41) % 600;
      for (int i = 0; i < n; ++i) {
        l[i] = g(rng);
        r[i] = g(rng);
      }
      p.run_with({l.data(), r.data()}, n);
      model.run(mk, ph.eq, ph.filt, false, true, l.data(), r.data(), ml.data(), mr.data(), n);
      for (int i = 0; i < n; ++i)
        worst = std::max({worst, double(std::fabs(p.audio(17)[i] - ml[i])),
                          double(std::fabs(p.audio(18)[i] - mr[i]))});
      done += n;
    }
    EXPECT_LT(worst, 1e-5);
  }
}

// Bus and master tone equalisers: shared designer on gains in dB.
TEST(EqModel, ToneEqFollowsTheModelThroughChanges) {
  for (unsigned long index : {kMartenEq, kMasterEq}) {
    SCOPED_TRACE(index);
    const float range = index == kMartenEq ? 9.0f : 6.0f;
    Processor p(Library::fresh(), index);
    Sec sec[3];
    const int type[3] = {3, 1, 2};
    const double freq[3] = {4000, 300, 90}, q[3] = {1, 0.699999988079071, 1};
    for (int k = 0; k < 3; ++k) sec[k].freq = sec[k].freq_t = freq[k];
    uint32_t counter = 0;
    std::mt19937 rng(4);
    std::normal_distribution<float> g(0.0f, 0.3f);
    std::uniform_real_distribution<float> gain(-range, range);
    std::vector<float> l(700), r(700);
    float gains[3] = {0, 0, 0};
    double worst = 0;
    int idle_runs = 0;
    for (int block = 0; block < 300; ++block) {
      for (int i = 0; i < 700; ++i) {
        l[i] = g(rng);
        r[i] = g(rng);
      }
      if (block % 30 == 5 && block < 200) gains[(block / 30) % 3] = gain(rng);
      if (block == 200) gains[0] = gains[1] = gains[2] = 0.0f;  // flat, then off: idle
      const bool on = block < 150 || (block > 180 && block < 240);
      p.control("Enable") = on;
      p.control("Hi Gain") = gains[0];
      p.control("Mid Gain") = gains[1];
      p.control("Lo Gain") = gains[2];
      const int n = 32 + (block * 41) % 600;
      p.mark_outputs();
      p.run_with({l.data(), r.data()}, n);

      const double w = on ? 1 : 0;
      int pending = 0;
      for (int k = 0; k < 3; ++k) {
        if (gains[k] != sec[k].gain_t) sec[k].gain_t = gains[k], sec[k].countdown = 6000;
        if (w != sec[k].wet_t) sec[k].wet_t = w, sec[k].countdown = 6000;
        sec[k].dry_t = 1 - sec[k].wet_t;
        pending += sec[k].countdown;
      }
      auto tiny = [](double v) { return std::fabs(static_cast<float>(v)) <= 2e-10; };
      if (pending <= 0 && ((tiny(sec[0].wet) && tiny(sec[1].wet) && tiny(sec[2].wet)) ||
                           (tiny(sec[0].gain) && tiny(sec[1].gain) && tiny(sec[2].gain)))) {
        ASSERT_EQ(p.audio(7)[0], kUnwritten) << block;
        ++idle_runs;
        continue;
      }
      for (int i = 0; i < n; ++i) {
        if ((counter & 63) == 0)
          for (int k = 0; k < 3; ++k) {
            sec[k].smooth();
            sec[k].gain = 0.05 * sec[k].gain_t + 0.95 * sec[k].gain + ref::kEps;
            if (sec[k].countdown > 0) {
              sec[k].c = ref::design(sec[k].gain, sec[k].freq, q[k], type[k], kRate);
              sec[k].countdown -= 32;
            }
            sec[k].countdown += 1;
          }
        const float in[2] = {l[i], r[i]};
        for (int ch = 0; ch < 2; ++ch) {
          float x = in[ch];
          x = static_cast<float>(sec[0].run(ch, x) * sec[0].wet + x * sec[0].dry);
          x = static_cast<float>(sec[1].run(ch, x) * sec[1].wet + x * sec[1].dry);
          const float y = static_cast<float>(sec[2].run(ch, x) * sec[2].wet + x * sec[2].dry);
          worst = std::max(worst, static_cast<double>(std::fabs(p.audio(7 + ch)[i] - y)));
        }
        ++counter;
      }
    }
    EXPECT_LT(worst, 1e-6);
    EXPECT_GT(idle_runs, 5) << "the idle return was reached";
  }
}

}  // namespace
}  // namespace striptest
