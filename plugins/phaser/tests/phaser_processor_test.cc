// Unit tests of the phaser processor, linked directly against the DSP code.
#include <gtest/gtest.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "lfo_state.h"
#include "phaser_fixture.h"

using vkfa_test::PhaserRig;
using namespace vkfa;

namespace {

// --- An independent model of the processor, written from the description of
// its algorithms, for a mono instance in free-run mode. ---
struct RefSection {
  // Type 4 selects a first-order high-pass and 10 a peaking filter; other values, 13 in this
  // model, give a notch.
  int type;
  // Names ending in t are targets and those ending in s the smoothed values that the coefficients
  // use. T is the sample period. The feedback coefficients a1 and a2 are stored negated, so tick()
  // adds them.
  double gt, gs, ft, fs, qt, qs, T, z1 = 0, z2 = 0, b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  // Besides computing coefficients this moves the smoothed values 5 % towards their targets, so it
  // has to run exactly once per update period. A further call would advance the glide and part the
  // model from the processor.
  void coefficients() {
    // The tiny constant keeps a value that decays towards 0 out of the subnormal range.
    fs = 0.05f * ft + 0.95f * fs + 1e-24;
    gs = 0.05f * gt + 0.95f * gs + 1e-24;
    qs = 0.95f * qs + 0.05f * qt + 1e-24;
    // This is the frequency warp of the bilinear transform: at a quarter of the rate K is 1, and
    // towards half the rate it grows without limit, so targets have to stay below that.
    const double K = std::tan(M_PI * fs * T);
    if (type == 4) {
      const double m = 1 / (K + 1);
      a1 = (1 - K) * m, a2 = 0, b0 = m, b1 = -m, b2 = 0;
    } else if (type == 10) {
      // Boost and cut are mirror images: A comes from the size of the gain, and its sign decides
      // whether numerator or denominator gets the narrower width. At 0 dB both widths are equal,
      // numerator and denominator cancel, and the section passes its input unchanged.
      const double A = std::pow(10.0, std::fabs(gs) / 20.0);
      // The threshold is the square root of 3, where A * A - 2 equals 1, so the two branches meet
      // without a jump. It corresponds to about 4.8 dB.
      const double w = (A > 1.732050808 ? std::sqrt(A * A - 2) : 1.0) / (2 * qs);
      const double u = gs >= 0 ? w : w / A, q = gs >= 0 ? w / A : w;
      const double t = 1 / (K * K + 2 * q * K + 1);
      a1 = -2 * (K * K - 1) * t, a2 = -(K * K - 2 * q * K + 1) * t;
      b0 = (K * K + 2 * u * K + 1) * t, b1 = 2 * (K * K - 1) * t, b2 = (K * K - 2 * u * K + 1) * t;
    } else {
      // The notch ignores the gain. Its numerator lacks the K / qs term, which puts the zero at
      // the centre frequency, while the response at 0 Hz stays at 1.
      const double t = 1 / (K * K + K / qs + 1);
      a1 = -2 * (K * K - 1) * t, a2 = -(K * K - K / qs + 1) * t;
      b0 = b2 = (1 + K * K) * t, b1 = 2 * (K * K - 1) * t;
    }
  }
  float tick(float x) {
    const double y = b0 * x + z1;
    // z1 takes the old z2, so these two lines must keep their order. The state stays in double
    // precision, but the result is rounded to float between stages.
    z1 = b1 * x + a1 * y + z2;
    z2 = b2 * x + a2 * y;
    return static_cast<float>(y);
  }
};

// Smoothed values start at their targets, so a new section does not glide until a target changes.
// The high-pass starts at 10 Hz, the others at 800 Hz.
RefSection section(int type, double gain, double q, double rate) {
  RefSection s{};
  s.type = type, s.gt = s.gs = gain, s.ft = s.fs = (type == 4 ? 10 : 800), s.qt = s.qs = q,
  s.T = 1 / rate;
  return s;
}

// Expects a phase that has already been wrapped, normally 0 to 1. Negative phases are accepted
// too, since the tests for positions below zero compare against this function.
float ref_lfo(int shape, float p, float bias, const float* pts) {
  // Raises the magnitude to a power and keeps the sign. Powers below 1 push the curve towards a
  // square wave, powers above 1 make it linger around the middle.
  auto sp = [](float s, float q) { return std::copysign(std::pow(std::fabs(s), q), s); };
  switch (shape) {
    case 0:
      // The added angle is three quarters of a turn, so the wave starts at its bottom and peaks at
      // phase 0.5. At bias 0.78 the exponent is 4 * 0.22 + 0.05 = 0.93, almost a plain sine.
      return 0.5f +
             0.5f * sp(std::sin(2 * float(M_PI) * p + 4.71238898038469f), 4 * (1 - bias) + 0.05f);
    case 1:
      // Rises until the bias point and falls after it: with bias 0.25, phase 0.625 gives 1 - 0.375
      // / 0.75 = 0.5. The separate case for bias 1 avoids dividing by zero when the phase is 1.
      return p < bias ? p / bias : (bias == 1 ? 1 - p : 1 - (p - bias) / (1 - bias));
    case 2: {
      const float t = p < 0.5f ? 2 * p : (p - 0.5f) * -2 + 1;
      return 0.5f + 0.5f * sp(2 * (t - 0.5f), 4 * (1 - bias) + 0.2f);
    }
    case 3: {
      // Points sit at the middle of their eighths, hence the half step: phase 2.5 / 8 gives d = 2,
      // exactly point 2. Phase 0 gives d = -0.5, halfway between point 7 and point 0.
      const float d = 8 * p - 0.5f;
      int i0 = d < 0 ? 7 : int(std::floor(d));
      int i1 = int(std::floor(d + 1));
      // At d = 7 exactly the index is 8 and is not wrapped, but the clamp below makes it 7 and the
      // fraction is 0, so the result is still point 7.
      if (d + 1 > 8) i1 -= 8;
      i0 = std::min(std::max(i0, 0), 7), i1 = std::min(std::max(i1, 0), 7);
      return pts[i0] + (d - std::floor(d)) * (pts[i1] - pts[i0]);
    }
    case 4:
      return 8 * p < 0 ? pts[7] : pts[std::min(std::max(int(std::floor(8 * p)), 0), 7)];
    case 5:
      return 0;
    case 6:
      return p;
    default:
      return 1 - p;
  }
}

std::vector<float> reference_mono(const float* c, const std::vector<float>& input, double rate,
                                  size_t block) {
  // Here 0.1 is added after the floor, while the shape below adds it before: 0.95 stays voicing 0
  // but selects shape 1. Values must lie in 0 to 5, as they index the tables that follow.
  const int v = int(std::floor(c[kPortVoicing]) + 0.1f);
  // Feedback scale and number of stages, both indexed by voicing.
  const float ks[] = {0.72f, 0.4f, 0.45f, 0.33f, 0.68f, 0.68f};
  const int ns[] = {5, 7, 11, 9, 16, 16};
  // Voicings 4 and 5 use a bank of sixteen peaking stages whose sweeps are spread over the cycle;
  // the others move a shorter cascade with one shared LFO.
  const bool bankb = v > 3;
  const int n = ns[v];
  const float gfb = c[kPortRegen] * ks[v];
  std::vector<RefSection> st;
  // In the shorter cascade stage 0 is a broad cut, odd stages boost by 9 dB and the remaining even
  // ones are notches.
  for (int k = 0; k < n; ++k) {
    if (bankb)
      st.push_back(section(10, -9, 1.1, rate));
    else if (k == 0)
      st.push_back(section(10, -7, 0.5, rate));
    else if (k % 2)
      st.push_back(section(10, 9, 1.1, rate));
    else
      st.push_back(section(13, 6, 1.1, rate));
  }
  // A 10 Hz high-pass after the cascade keeps a constant offset out of both the output and the
  // feedback.
  RefSection post = section(4, 0, 1.1, rate);
  const int shape = int(std::floor(c[kPortShape] + 0.1f));
  const float bias = c[kPortBias], off = std::fmod(c[kPortPhase], 1.0f);
  const float period = c[kPortDivision];
  const float* pts = &c[kPortPoint0];
  // One-pole smoothing with a time constant of 0.12 s, or 5760 samples at 48 kHz.
  const float a = std::exp(-1.0f / (float(rate) * 0.12f));
  int32_t seed = 1;
  // The position counts beats, not samples or seconds.
  double pos = 0;
  float fb = 0, ei = 0, eo = 0;
  const size_t U = rate <= 60000 ? 32 : 64;
  std::vector<float> out(input.size());
  for (size_t i = 0; i < input.size(); ++i) {
    // The update grid restarts with each block, so the block size must equal the one given to
    // process(). With 100 samples, updates fall at 0, 32, 64 and 96, and the next comes at 100.
    if ((i % block) % U == 0) {
      for (int k = 0; k < n; ++k) {
        if (bankb) {
          // One LFO cycle lasts eight divisions, and stage k runs k / 16 of a cycle ahead of stage
          // 0.
          const float per = 8 * period;
          const float r = float(std::fmod(pos, per) / per);
          float p = std::fmod(r + float(k) / n, 1.0f);
          const float V = v == 4 ? p : 1 - p;
          // V from 0 to 1 sweeps eight octaves, from 40 Hz to 10240 Hz.
          st[k].ft = std::min(std::max(40 * std::exp2(8.0 * V), 20.0), 16000.0);
          // The gain is 0 at both ends of the sweep, so a stage is inaudible when its frequency
          // jumps back. Halfway, even stages reach -30 dB and odd ones 10 dB.
          const float l = V < 0.5f ? 2 * V : (V - 0.5f) * -2 + 1;
          st[k].gt = k % 2 ? 10 * l : -30 * l;
          st[k].qt = k % 2 ? 10.1 : 20.1;
        } else {
          const float r = float(std::fmod(pos, period) / period);
          const float L = ref_lfo(shape, std::fmod(r + off, 1.0f), bias, pts);
          const float d = c[kPortLoFreq], range = c[kPortRange];
          double step, f0, q = 1.1;
          // Voicing 3 keeps its lowest frequency and moves the spacing instead: with range 4 the
          // step goes from 0.25 to 0.75 as L goes from 0 to 1.
          if (v == 3)
            step = L * range * 0.125f + 0.25f, f0 = 0.25f * d, q = 2.8;
          else
            step = v == 2 ? 0.25 : (v == 1 ? 1.0 : 0.5),
            f0 = std::exp2(L * range) * (v == 0 ? d : 0.25f * d);
          st[k].ft = std::min(std::max(std::pow(1 + step, k) * f0, 20.0), 16000.0);
          // Stage 0 keeps the Q of 0.5 it was created with.
          if (k) st[k].qt = q;
        }
        st[k].coefficients();
      }
      post.coefficients();
      // The position moves by a full period even if the block ends sooner, so four updates in a
      // 100-sample block advance it by 128 samples. This comes after the stages are set, so the
      // first update uses position 0.
      pos += U * ((c[kPortBpm] / 60.0) / rate);
    }
    // The product is taken unsigned because it is meant to wrap. Starting from 1 and multiplying
    // by an odd number, the seed stays odd and so never becomes 0. Scaled below, the noise stays
    // within about 1e-6.
    seed = int32_t(uint32_t(seed) * 16807u);
    float x = gfb * fb + input[i] + float(seed) * 4.6566e-16f;
    for (auto& s : st) x = s.tick(x);
    const float y = post.tick(x);
    // The input envelope is compared with one taken from a quarter of the filtered signal, so
    // limiting starts only once the cascade is about four times as loud as its input.
    ei = std::fabs(input[i]) * (1 - a) + ei * a + 1e-24f;
    eo = std::fabs(y) * 0.25f * (1 - a) + eo * a + 1e-24f;
    const float G = eo > ei ? ei / (eo + 1e-6f) : 1.0f;
    // The gain acts on the feedback for the next sample, not on the output of this one.
    fb = y * G;
    // The wet share is 1e-6 even at mix 0, which the tolerances of the mix test allow for.
    const float wet = c[kPortMix] / 100 + 1e-6f;
    out[i] = y * wet + input[i] * (1 - wet);
  }
  return out;
}

// A 330 Hz sine plus repeatable noise, so a run gives the same numbers each time. The peak cannot
// exceed 0.6 + 0.2 = 0.8 of the level, 0.4 by default.
std::vector<float> test_signal(size_t n, double rate, float level = 0.5f) {
  std::vector<float> x(n);
  uint32_t r = 12345;
  for (size_t i = 0; i < n; ++i) {
    r = r * 1664525u + 1013904223u;
    x[i] = level * (0.6f * float(std::sin(2 * M_PI * 330 * i / rate)) +
                    0.4f * (float(r >> 8) / 16777216.f - 0.5f));
  }
  return x;
}

// Runs the rig over `input` in blocks of `block`, left channel only.
std::vector<float> process(PhaserRig& rig, const std::vector<float>& input, uint32_t block) {
  std::vector<float> out;
  // The last block may be shorter. The block size must not exceed the rig's 4096-sample buffers.
  // State carries over between calls, so one rig can be fed several signals in a row.
  for (size_t at = 0; at < input.size(); at += block) {
    const uint32_t n = uint32_t(std::min<size_t>(block, input.size() - at));
    std::memcpy(rig.in(0), &input[at], n * sizeof(float));
    if (rig.stereo) std::memcpy(rig.in(1), &input[at], n * sizeof(float));
    rig.run(n);
    out.insert(out.end(), rig.out(0), rig.out(0) + n);
  }
  return out;
}

}  // namespace

TEST(PhaserDescriptor, IndicesAndUris) {
  ASSERT_NE(phaser_descriptor(0), nullptr);
  ASSERT_NE(phaser_descriptor(1), nullptr);
  EXPECT_STREQ(phaser_descriptor(0)->URI, VKFA_PHASER_MONO_URI);
  EXPECT_STREQ(phaser_descriptor(1)->URI, VKFA_PHASER_STEREO_URI);
  // A host counts upwards until it gets null, so the index after the last form must return it.
  EXPECT_EQ(phaser_descriptor(2), nullptr);
}

// Neither form offers an interface, also not the host's inline display,
// whose picture the host would otherwise ask for.
TEST(PhaserDescriptor, ExtensionDataIsNoneForAnyUri) {
  const char* const uris[] = {
      "http://martenzeta.invalid/ns/lv2/inline-display#interface",
      LV2_STATE__interface,
      LV2_WORKER__interface,
      LV2_OPTIONS__interface,
      LV2_URID__map,
      "",
  };
  for (uint32_t d = 0; d < 2; ++d) {
    ASSERT_NE(phaser_descriptor(d)->extension_data, nullptr);
    for (const char* uri : uris)
      EXPECT_EQ(phaser_descriptor(d)->extension_data(uri), nullptr) << d << " " << uri;
  }
}

TEST(PhaserDescriptor, InstantiateNeedsUridMap) {
  // Covers both ways the feature can be absent: an empty list and no list.
  const LV2_Feature* none[] = {nullptr};
  EXPECT_EQ(phaser_instantiate(phaser_descriptor(0), 48000, "/", none), nullptr);
  EXPECT_EQ(phaser_instantiate(phaser_descriptor(0), 48000, "/", nullptr), nullptr);
}

// Without a usable rate the sections take the period 1/44100 rounded to
// single precision; the rest of the run still sees 44100 and stays finite.
TEST(PhaserDescriptor, ARateThatIsNotPositiveGivesTheSinglePrecisionPeriod) {
  // The row with 48000.7 expects a period of 1 / 48000, so the rate is cut to a whole number
  // first. This is also why 0.5 belongs with the rates that are not positive.
  const struct {
    double rate;
    double want_T;
  } cases[] = {{0.0, static_cast<double>(1.0f / 44100.0f)},
               {0.5, static_cast<double>(1.0f / 44100.0f)},
               {-48000.0, static_cast<double>(1.0f / 44100.0f)},
               {48000.7, 1.0 / 48000}};
  for (const auto& c : cases) {
    PhaserRig rig(false, c.rate);
    ASSERT_NE(rig.p, nullptr);
    EXPECT_EQ(rig.p->post.T, c.want_T) << c.rate;
    for (int i = 0; i < 256; ++i) rig.in(0)[i] = 0.5f * float(std::sin(0.05 * i));
    rig.run(256);
    EXPECT_EQ(rig.p->bank_a[0][0].T, c.want_T) << c.rate;
    // The last stage of the second channel is checked even though the rig is mono, so both banks
    // must be set up in full.
    EXPECT_EQ(rig.p->bank_b[1][15].T, c.want_T) << c.rate;
    for (int i = 0; i < 256; ++i) ASSERT_TRUE(std::isfinite(rig.out(0)[i])) << c.rate;
  }
}

// The processor against the independent model, across voicings, shapes,
// regeneration and mix, in blocks that do not align with the update period.
struct RefCase {
  const char* what;
  float voicing, shape, regen, mix, bias;
};

class PhaserReference : public ::testing::TestWithParam<RefCase> {};

TEST_P(PhaserReference, MatchesModel) {
  const RefCase& c = GetParam();
  PhaserRig rig(false);
  rig.controls[kPortVoicing] = c.voicing;
  rig.controls[kPortShape] = c.shape;
  rig.controls[kPortRegen] = c.regen;
  rig.controls[kPortMix] = c.mix;
  rig.controls[kPortBias] = c.bias;
  rig.controls[kPortBpm] = 200;  // a quick sweep so 0.2 s covers much of it
  rig.controls[kPortDivision] = 0.25f;
  // These 9600 samples make 96 blocks that each advance the LFO by 128 samples, about 0.85 beats
  // at 200 BPM. That is over three cycles of the quarter-beat period, but less than half a cycle
  // for the saw voicings.
  const auto input = test_signal(9600, 48000);
  const auto got = process(rig, input, 100);
  const auto want = reference_mono(rig.controls, input, 48000, 100);
  double max_err = 0;
  for (size_t i = 0; i < got.size(); ++i)
    max_err = std::max(max_err, double(std::fabs(got[i] - want[i])));
  EXPECT_LT(max_err, 1e-4) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Voicings, PhaserReference,
                         ::testing::Values(RefCase{"vintage sine", 0, 0, 0.5f, 100, 0.78f},
                                           RefCase{"wide tri-saw", 1, 1, 0.8f, 60, 0.3f},
                                           RefCase{"tight triangle", 2, 2, 1.0f, 100, 0.5f},
                                           RefCase{"sprung freeform", 3, 3, 0.7f, 100, 0.78f},
                                           RefCase{"vintage stepped", 0, 4, 0.2f, 50, 0.1f},
                                           RefCase{"wide manual", 1, 5, 0.0f, 100, 0.78f},
                                           RefCase{"saw up", 4, 0, 0.9f, 100, 0.78f},
                                           RefCase{"saw down", 5, 0, 0.4f, 100, 0.78f},
                                           RefCase{"dry", 0, 0, 0.5f, 0, 0.78f}));

// Where the cascade's gains spread widest: the lowest and highest rates,
// every stage pinned at the bottom or the top of the sweep, with full
// regeneration. Below about 33 kHz the top of the sweep passes the
// processor's guard below half the rate, which the model lacks: there the
// output need only stay finite and bounded.
TEST(PhaserReference, ExtremeRatesAndSweepsMatchModel) {
  struct Case {
    double rate;
    float voicing, lo_freq, range;
  } cases[] = {{8000, 0, 1000, 4},   {8000, 2, 40, 0},   {22050, 4, 200, 2}, {22050, 1, 1000, 4},
               {44100, 1, 1000, 4},  {44100, 4, 200, 2}, {192000, 0, 40, 0}, {192000, 5, 200, 2},
               {384000, 2, 1000, 4}, {384000, 3, 40, 4}};
  for (const Case& c : cases) {
    PhaserRig rig(false, c.rate);
    rig.controls[kPortVoicing] = c.voicing;
    rig.controls[kPortLoFreq] = c.lo_freq;
    rig.controls[kPortRange] = c.range;
    rig.controls[kPortRegen] = 1;
    rig.controls[kPortMix] = 100;
    rig.controls[kPortBpm] = 200;
    rig.controls[kPortDivision] = 0.25f;
    const auto input = test_signal(9600, c.rate);
    const auto got = process(rig, input, 100);
    // The limit is met from about 32.7 kHz upwards. Below it the output is compared with itself,
    // so the error is 0 and the finite and peak checks alone decide.
    const bool modelled = 16000 <= 0.49 * c.rate;
    const auto want = modelled ? reference_mono(rig.controls, input, c.rate, 100) : got;
    double max_err = 0, peak = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_TRUE(std::isfinite(got[i])) << c.rate << " voicing " << c.voicing << " at " << i;
      max_err = std::max(max_err, double(std::fabs(got[i] - want[i])));
      peak = std::max(peak, double(std::fabs(got[i])));
    }
    EXPECT_LT(max_err, 1e-4) << c.rate << " voicing " << c.voicing << " lo " << c.lo_freq;
    EXPECT_LT(peak, 8.0) << c.rate << " voicing " << c.voicing << " lo " << c.lo_freq;
  }
}

TEST(PhaserMix, DryPassesInputAndWetIsFilteredAlone) {
  const auto input = test_signal(4096, 48000);
  PhaserRig dry(false);
  dry.controls[kPortMix] = 0;
  const auto d = process(dry, input, 512);
  for (size_t i = 0; i < d.size(); ++i) ASSERT_NEAR(d[i], input[i], 1e-5f) << i;

  // Wet alone differs from the input, and half-and-half is their average.
  PhaserRig wet(false), half(false);
  wet.controls[kPortMix] = 100;
  half.controls[kPortMix] = 50;
  const auto w = process(wet, input, 512), h = process(half, input, 512);
  double diff = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    diff += std::fabs(w[i] - input[i]);
    // wet = 0.5 + 1e-6 takes 1e-6 more of the filtered signal
    ASSERT_NEAR(h[i], 0.5f * (w[i] + input[i]), 1e-5f) << i;
  }
  EXPECT_GT(diff / w.size(), 1e-3);
}

TEST(PhaserLfo, ShapesAtKnownPhases) {
  LfoState s;
  s.period = 1;
  for (int k = 0; k < 8; ++k) s.points[k] = 0.1f * k;
  struct Row {
    int shape;
    float bias;
    double pos;
    float want;
  };
  // With period 1 the position is the phase. For Stepped, 0.3 * 8 = 2.4 picks point 2, which is
  // 0.2; for Freeform, 3.0 / 8 gives d = 2.5, midway between 0.2 and 0.3.
  const Row rows[] = {
      {kLfoSine, 0.5f, 0.0, 0.0f},      {kLfoSine, 0.5f, 0.5, 1.0f},
      {kLfoSine, 0.75f, 0.25, 0.5f},    {kLfoTriSaw, 0.25f, 0.125, 0.5f},
      {kLfoTriSaw, 0.25f, 0.625, 0.5f}, {kLfoTriSaw, 1.0f, 0.75, 0.75f},
      {kLfoTriangle, 0.95f, 0.5, 1.0f}, {kLfoTriangle, 0.95f, 0.25, 0.5f},
      {kLfoFreeform, 0, 2.5 / 8, 0.2f}, {kLfoFreeform, 0, 3.0 / 8, 0.25f},
      {kLfoFreeform, 0, 0.0, 0.35f},  // halfway from P7 back to P0
      {kLfoStepped, 0, 0.3, 0.2f},      {kLfoManual, 0, 0.3, 0.0f},
      {kLfoRampUp, 0, 3.25, 0.25f},     {kLfoRampDown, 0, 0.25, 0.75f},
  };
  for (const Row& r : rows) {
    s.shape = r.shape;
    s.bias = r.bias;
    EXPECT_NEAR(lfo_value(s, r.pos), r.want, 1e-5) << "shape " << r.shape << " pos " << r.pos;
  }
  // Phase offset and the second channel's extra offset wrap round.
  s.shape = kLfoRampUp;
  s.phase_offset = 0.75f;
  // 0.5 + 0.75 = 1.25 wraps to 0.25, and so does 0 + 0.75 + 0.5 in the next line.
  EXPECT_NEAR(lfo_value(s, 0.5, 0.0f), 0.25f, 1e-6);
  EXPECT_NEAR(lfo_value(s, 0.0, 0.5f), 0.25f, 1e-6);
  // The raw phase leaves out both offsets; it depends on position and period alone.
  EXPECT_NEAR(s.raw_phase, 0.0f, 1e-6);
  s.period = 4;
  lfo_value(s, 5.0);
  EXPECT_NEAR(s.raw_phase, 0.25f, 1e-6);
}

TEST(PhaserSchedule, HundredSamplesAdvanceFourUpdates) {
  PhaserRig rig(false);
  rig.controls[kPortBpm] = 120;
  rig.run(100);
  // At 120 BPM one sample is 2 / 48000 beats. The position counts four whole periods of 32
  // samples, not the 100 samples played.
  EXPECT_NEAR(rig.p->lfo_position, 128 * (2.0 / 48000.0), 1e-12);
  // Above 60 kHz the update period is 64 samples.
  PhaserRig fast(false, 96000);
  fast.run(100);
  EXPECT_NEAR(fast.p->lfo_position, 128 * (2.0 / 96000.0), 1e-12);
  // Activation resets the position.
  rig.desc->activate(rig.handle);
  EXPECT_EQ(rig.p->lfo_position, 0.0);
}

TEST(PhaserSweep, ManualHoldsBottomOfSweep) {
  struct Row {
    float voicing;
    double f0;
    double step;
  };
  // Manual holds the LFO at 0, so the lowest stage sits at the set 300 Hz for voicing 0 and at a
  // quarter of it, 75 Hz, for the rest.
  const Row rows[] = {{0, 300, 0.5}, {1, 75, 1.0}, {2, 75, 0.25}, {3, 75, 0.25}};
  for (const Row& r : rows) {
    PhaserRig rig(false);
    rig.controls[kPortShape] = 5;
    rig.controls[kPortLoFreq] = 300;
    rig.controls[kPortRange] = 4;  // no effect in Manual
    rig.controls[kPortVoicing] = r.voicing;
    // 1600 updates at 5 % each leave nothing measurable of the glide from 800 Hz.
    for (int b = 0; b < 100; ++b) rig.run(512);
    const int n = r.voicing == 0 ? 5 : r.voicing == 1 ? 7 : r.voicing == 2 ? 11 : 9;
    for (int k = 0; k < n; ++k) {
      const double want = std::min(r.f0 * std::pow(1 + r.step, k), 16000.0);
      EXPECT_NEAR(rig.p->bank_a[0][k].freq_s, want, want * 1e-3)
          << "voicing " << r.voicing << " stage " << k;
    }
    EXPECT_NEAR(rig.p->bank_a[0][0].q_s, 0.5, 1e-6);
    EXPECT_NEAR(rig.p->bank_a[0][1].q_s, r.voicing == 3 ? 2.8 : 1.1, 1e-6);
  }
}

TEST(PhaserSweep, VoicingChangeRestartsAt800Hz) {
  PhaserRig rig(false);
  rig.controls[kPortShape] = 5;
  for (int b = 0; b < 20; ++b) rig.run(512);
  rig.controls[kPortVoicing] = 1;
  rig.run(1);  // one update: the glide's first step from 800 Hz
  // The expected value is 2.5 + 760 = 762.5 Hz. Without the restart the glide would continue from
  // where voicing 0 had settled, near 200 Hz.
  const double want = 0.05f * 50.0 + 0.95f * 800.0;  // stage 0 target 0.25 x 200 Hz
  EXPECT_NEAR(rig.p->bank_a[0][0].freq_s, want, 1e-6);
}

// Voicings beyond "Saw Down", however large, run bank B with five stages;
// those below zero (and NaN) run "Vintage".
TEST(PhaserSweep, OutOfRangeVoicingsPickTheirBank) {
  struct Case {
    float voicing;
    bool bank_b;
  };
  const Case cases[] = {{6, true},        {17.9f, true}, {1e6f, true},   {3e9f, true},
                        {INFINITY, true}, {-1, false},   {-5e9f, false}, {NAN, false}};
  for (const Case& c : cases) {
    PhaserRig rig(false);
    rig.controls[kPortVoicing] = c.voicing;
    rig.run(64);
    // Sections start at 800 Hz and move once they are updated, so a frequency still at exactly 800
    // shows that a stage was not in use.
    const auto& used = c.bank_b ? rig.p->bank_b[0] : rig.p->bank_a[0];
    const auto& idle = c.bank_b ? rig.p->bank_a[0] : rig.p->bank_b[0];
    EXPECT_NE(used[0].freq_s, 800.0) << c.voicing;
    EXPECT_NE(used[4].freq_s, 800.0) << c.voicing;
    EXPECT_EQ(used[5].freq_s, 800.0) << c.voicing << ": five stages only";
    EXPECT_EQ(idle[0].freq_s, 800.0) << c.voicing;
  }
}

TEST(PhaserFeedback, LimiterEngagesAndReports) {
  PhaserRig rig(false);
  rig.controls[kPortRegen] = 1;
  // A loud burst, then silence: the input envelope falls away while the
  // regenerating cascade still rings, so the feedback gets scaled down.
  bool limited = false;
  for (int b = 0; b < 40; ++b) {
    for (int i = 0; i < 512; ++i)
      rig.in(0)[i] = b < 4 ? 0.8f * float(std::sin(2 * M_PI * 300 * i / 48000.0)) : 0.f;
    rig.run(512);
    // The port shows the envelopes as they stand at the end of the run, so it can be checked
    // against them directly after each block.
    const bool above = rig.p->env_out > rig.p->env_in;
    EXPECT_EQ(rig.controls[kPortLimiterOut], above ? 1.0f : 0.0f) << "block " << b;
    limited = limited || above;
  }
  EXPECT_TRUE(limited);
  // Without regeneration a steady quiet input is never limited.
  PhaserRig quiet(false);
  quiet.controls[kPortRegen] = 0;
  process(quiet, test_signal(4800, 48000, 0.01f), 512);
  EXPECT_EQ(quiet.controls[kPortLimiterOut], 0.0f);
}

TEST(PhaserOutputs, LfoPhasePort) {
  PhaserRig rig(false);
  rig.controls[kPortBpm] = 120;
  rig.controls[kPortDivision] = 1;
  rig.run(512);  // 16 updates of 32 samples; the last at position 15 x 32 samples
  const double beats_per_sample = 2.0 / 48000;
  EXPECT_NEAR(rig.controls[kPortLfoOut], std::fmod(15 * 32 * beats_per_sample, 1.0), 1e-6);
  // The saw voicings report stage LFO 0, whose period is 8 divisions.
  PhaserRig saw(false);
  saw.controls[kPortVoicing] = 4;
  for (int i = 0; i < 10; ++i) saw.run(512);
  // Ten runs make 160 updates, and the port reports the last one, taken 159 periods after the
  // start.
  const double pos = (10 * 16 - 1) * 32 * beats_per_sample;
  EXPECT_NEAR(saw.controls[kPortLfoOut], std::fmod(pos, 8.0) / 8.0, 1e-6);
}

TEST(PhaserStereo, WidthOffsetsRightSweep) {
  const auto input = test_signal(9600, 48000);
  auto run_stereo = [&](float width, std::vector<float>& left, std::vector<float>& right) {
    PhaserRig rig(true);
    rig.controls[kPortWidth] = width;
    rig.controls[kPortBpm] = 208;
    rig.controls[kPortDivision] = 0.25f;
    // 480 samples are exactly 15 update periods, so here the LFO keeps pace with the audio.
    for (size_t at = 0; at < input.size(); at += 480) {
      std::memcpy(rig.in(0), &input[at], 480 * 4);
      std::memcpy(rig.in(1), &input[at], 480 * 4);
      rig.run(480);
      left.insert(left.end(), rig.out(0), rig.out(0) + 480);
      right.insert(right.end(), rig.out(1), rig.out(1) + 480);
    }
  };
  std::vector<float> l0, r0, l5, r5;
  run_stereo(0.0f, l0, r0);
  // Exact equality is intended: with equal inputs and no offset, both channels must go through the
  // same arithmetic.
  EXPECT_EQ(l0, r0);
  run_stereo(0.5f, l5, r5);
  double diff = 0;
  for (size_t i = 0; i < l5.size(); ++i) diff += std::fabs(l5[i] - r5[i]);
  EXPECT_GT(diff / l5.size(), 1e-3);
  // At 0.5 the right channel's stages sit where the left's were half a cycle before.
  PhaserRig rig(true);
  rig.controls[kPortShape] = 1;  // tri-saw with bias 0.5: a symmetric triangle
  rig.controls[kPortBias] = 0.5f;
  rig.controls[kPortWidth] = 0.5f;
  rig.controls[kPortDivision] = 1;
  rig.controls[kPortBpm] = 120;
  for (int i = 0; i < 200; ++i) rig.run(480);
  // A copy, because lfo_value() writes the raw phase back into the state it is given.
  LfoState l = rig.p->lfo_a;
  const double pos = rig.p->lfo_position;
  EXPECT_NEAR(lfo_value(l, pos, 0.5f), lfo_value(l, pos + 0.5, 0.0f), 1e-4);
}

TEST(PhaserTransport, HostSyncFollowsTimePosition) {
  PhaserRig rig(false);
  rig.controls[kPortSync] = 1;
  rig.run(512);  // no position yet: the sweep stands still
  EXPECT_EQ(rig.p->lfo_position, 0.0);
  EXPECT_EQ(rig.controls[kPortLfoOut], 0.0f);

  rig.send_position(96000, 140, 1, 3, 2, 4, 4);
  rig.run(64);
  EXPECT_EQ(rig.p->host_frame, 96000 + 64);
  EXPECT_FLOAT_EQ(rig.p->host_tempo, 140);
  EXPECT_EQ(rig.p->host_beat_unit, 4);
  // Bar 3 of four beats plus beat 2 makes 14 beats; the factor 4 * 0.25 converts from the beat
  // unit to quarter notes and is 1 here. The tempo comes from the event, not from the 120 of the
  // BPM control.
  const double start = (3 * 4 + 2) * 4 * 0.25;
  EXPECT_NEAR(rig.p->host_position, start + 2 * 32 * (140 / 60.0 / 48000), 1e-9);

  // Sync Play derives the position from the host frame and the set BPM.
  PhaserRig play(false);
  play.controls[kPortSync] = 2;
  play.controls[kPortBpm] = 100;
  play.send_position(48000 * 6, 90, 1, 0, 0, 4, 4);
  play.run(32);
  // Six seconds at 100 BPM are 10 beats, plus one update. The 90 BPM sent with the event must have
  // no influence.
  EXPECT_NEAR(play.p->lfo_position, 6.0 / 60 * 100 + 32 * (100 / 60.0 / 48000), 1e-9);
}

TEST(PhaserNotify, EmptySequenceOnlyWhenRoomy) {
  PhaserRig rig(false);
  auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(rig.notify_words.data());
  // A sequence header takes 16 bytes. With 15 the plug-in must leave the atom as it found it, type
  // 0 included; with 16 it writes an empty sequence whose size is the 8-byte body. The rig's own
  // run() would overwrite the capacity.
  rig.set_notify_capacity(15);
  rig.desc->run(rig.handle, 16);
  EXPECT_EQ(seq->atom.size, 15u);
  EXPECT_EQ(seq->atom.type, 0u);
  rig.set_notify_capacity(16);
  rig.desc->run(rig.handle, 16);
  EXPECT_EQ(seq->atom.size, 8u);
  EXPECT_EQ(seq->atom.type, rig.urids.map(LV2_ATOM__Sequence));
}

// Every control, in and out of range and non-finite, keeps the output finite.
TEST(PhaserRobustness, AnyControlValueKeepsOutputFinite) {
  const float inf = std::numeric_limits<float>::infinity();
  const float values[] = {-1e30f, -100, -1, -0.5f, 0, 0.25f, 1, 7, 16, 1000, 1e9f, inf, -inf, NAN};
  const uint32_t ports[] = {kPortMix,        kPortRegen, kPortVoicing, kPortLoFreq,   kPortRange,
                            kPortShape,      kPortBias,  kPortPhase,   kPortDivision, kPortPoint0,
                            kPortPoint0 + 5, kPortSync,  kPortBpm,     kPortWidth};
  const auto input = test_signal(2048, 48000, 1.0f);
  for (bool stereo : {false, true}) {
    for (uint32_t port : ports) {
      for (float v : values) {
        // A new rig per value keeps state left by one extreme from hiding or causing a failure in
        // the next.
        PhaserRig rig(stereo);
        rig.controls[kPortShape] = 3;  // freeform reads the points
        rig.controls[kPortSync] = port == kPortSync ? v : 0;
        // Set last, so the tested value replaces the defaults above when the port is Shape or
        // Sync.
        rig.controls[port] = v;
        for (size_t at = 0; at < input.size(); at += 256) {
          std::memcpy(rig.in(0), &input[at], 256 * 4);
          std::memcpy(rig.in(1), &input[at], 256 * 4);
          rig.run(256);
          for (int c = 0; c < (stereo ? 2 : 1); ++c)
            for (int i = 0; i < 256; ++i)
              ASSERT_TRUE(std::isfinite(rig.out(c)[i])) << "stereo " << stereo << " port " << port
                                                        << " value " << v << " sample " << at + i;
          ASSERT_TRUE(std::isfinite(rig.controls[kPortLfoOut]));
        }
      }
    }
  }
}

TEST(PhaserRobustness, SilenceAfterLoudBlockStaysNormal) {
  for (float voicing : {0.f, 2.f, 4.f}) {
    PhaserRig rig(true);
    rig.controls[kPortVoicing] = voicing;
    rig.controls[kPortRegen] = 1;
    // Full-scale samples of alternating sign load the filters with the highest frequency the rate
    // can hold.
    for (int i = 0; i < 512; ++i) rig.in(0)[i] = rig.in(1)[i] = (i % 2 ? 1.f : -1.f);
    rig.run(512);
    std::fill(rig.in(0), rig.in(0) + 512, 0.f);
    std::fill(rig.in(1), rig.in(1) + 512, 0.f);
    for (int b = 0; b < 2000; ++b) {  // about 21 s of silence
      rig.run(512);
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i) {
          const float y = rig.out(c)[i];
          ASSERT_TRUE(std::isfinite(y));
          ASSERT_NE(std::fpclassify(y), FP_SUBNORMAL) << "block " << b;
        }
      // Decaying filter states and envelopes would pass through the subnormal range, which is slow
      // on many processors, so they are checked along with the output.
      for (int k = 0; k < kStages; ++k) {
        const FilterSection& f = voicing < 4 ? rig.p->bank_a[0][k] : rig.p->bank_b[0][k];
        ASSERT_NE(std::fpclassify(f.z1), FP_SUBNORMAL);
        ASSERT_NE(std::fpclassify(f.z2), FP_SUBNORMAL);
      }
      ASSERT_NE(std::fpclassify(rig.p->env_in), FP_SUBNORMAL);
      ASSERT_NE(std::fpclassify(rig.p->feedback[0]), FP_SUBNORMAL);
    }
  }
}

TEST(PhaserRobustness, NonFiniteStateIsClearedAtRunEnd) {
  PhaserRig rig(false);
  rig.run(64);
  rig.p->bank_a[0][2].z1 = NAN;
  rig.p->bank_a[0][3].z2 = INFINITY;
  // The output of this run is not checked, as the damaged state passes through it. The states must
  // be finite at its end, and the next run must sound normal again.
  rig.run(64);
  EXPECT_TRUE(std::isfinite(rig.p->bank_a[0][2].z1));
  EXPECT_TRUE(std::isfinite(rig.p->bank_a[0][3].z2));
  rig.run(64);
  for (int i = 0; i < 64; ++i) EXPECT_TRUE(std::isfinite(rig.out(0)[i]));
}

// Positions before zero (reverse play, a count-in bar) keep their sign: the
// raw phase is the plain remainder and every shape takes the phase as it
// stands (Stepped and Freeform reach back to P7 below zero).
TEST(PhaserLfo, NegativePositionsKeepTheirSign) {
  LfoState s;
  s.period = 1.5f;
  for (int k = 0; k < 8; ++k) s.points[k] = k / 7.0f;
  // Includes a value just below zero, exactly one period, where the remainder is a negative zero,
  // and a large one that needs double precision before the remainder is taken.
  const double positions[] = {-1e-12, -0.3, -1.5, -2.71, -37.0625, -1e6 - 0.1};
  for (int shape = kLfoSine; shape <= kLfoRampDown; ++shape) {
    for (float bias : {0.0f, 0.5f, 1.0f}) {
      for (float extra : {0.0f, 0.5f}) {
        for (double pos : positions) {
          s.shape = shape;
          s.bias = bias;
          const float v = lfo_value(s, pos, extra);
          // The remainder is taken in double and rounded to float once, after the division. The
          // comparison is exact, so another order of rounding could fail it.
          const float r = static_cast<float>(std::fmod(pos, 1.5) / 1.5f);
          ASSERT_EQ(s.raw_phase, r) << "pos " << pos;
          ASSERT_TRUE(r <= 0.0f && r > -1.0f) << "pos " << pos;
          float p = std::fmod(r + s.phase_offset, 1.0f) + extra;
          // The extra offset comes after the first wrap and is folded back once, and only above 1;
          // negative phases stay as they are.
          if (p > 1) p -= 1;
          const float want = shape == kLfoManual ? 0.0f : ref_lfo(shape, p, bias, s.points);
          // NaN does not compare equal to itself, so two NaN results are accepted explicitly;
          // infinities of the same sign pass the plain comparison.
          ASSERT_TRUE(v == want || (std::isnan(v) && std::isnan(want)))
              << "shape " << shape << " bias " << bias << " pos " << pos << " value " << v
              << " want " << want;
        }
      }
    }
  }
  s.phase_offset = 0;
  s.bias = 0.5f;
  s.shape = kLfoRampUp;
  EXPECT_FLOAT_EQ(lfo_value(s, -0.3), -0.2f);
  s.shape = kLfoRampDown;
  EXPECT_FLOAT_EQ(lfo_value(s, -0.3), 1.2f);
  s.shape = kLfoStepped;
  EXPECT_EQ(lfo_value(s, -0.3), s.points[7]);
  s.shape = kLfoFreeform;  // d = 8p - 0.5 < 0: from P7 towards P0
  EXPECT_FLOAT_EQ(lfo_value(s, -0.3),
                  s.points[7] + (-2.1f - std::floor(-2.1f)) * (s.points[0] - s.points[7]));

  struct Row {
    int shape;
    double pos;
    float want;
  };
  // Hexadecimal floats fix the results to the bit. For shape 6 at 37.0625 the remainder 1.0625
  // gives 0.70833; adding 0.2 and 0.25 and taking off 1 leaves 0.15833, the value listed.
  const Row rows[] = {
      {0, 0.3, 0x1.384cf8p-1f},    {0, 37.0625, 0x1.a563a6p-2f},
      {1, 0.3, 0x1p-1f},           {1, 37.0625, 0x1.0e38ep-1f},
      {2, 0.3, 0x1.10624ep-1f},    {2, 37.0625, 0x1.e6c2ap-2f},
      {3, 0.3, 0x1.57c57cp-1f},    {3, 37.0625, 0x1.c09c02p-4f},
      {4, 2.71, 0x1.24924ap-2f},   {5, 2.71, 0.0f},
      {6, 37.0625, 0x1.44444p-3f}, {7, 2.71, 0x1.7c963p-1f},
  };
  s.bias = 0.3f;
  s.phase_offset = 0.2f;
  for (const Row& r : rows) {
    s.shape = r.shape;
    EXPECT_EQ(lfo_value(s, r.pos, 0.25f), r.want) << "shape " << r.shape << " pos " << r.pos;
  }
}

// Reverse speed and a count-in bar drive the position below zero; the
// reported phase is then the negative remainder, and extreme shape values
// (Tri-Saw at bias 0 gives -inf) still leave the filters finite.
TEST(PhaserTransport, NegativePositionsGiveANegativePhase) {
  struct Case {
    const char* what;
    float sync, bpm, speed;
    int64_t frame, bar;
  };
  // The count-in starts at -2 * 4 + 0.5 = -7.5 beats and is still below zero after the 60 blocks,
  // about 1.3 beats. The last case starts 4800 frames above zero and has to run backwards through
  // it.
  const Case cases[] = {
      {"free run, negative tempo", 0, -120, 1, 0, 0},
      {"host sync, reverse", 1, 120, -1, 0, 0},
      {"host sync, count-in bar", 1, 120, 1, 0, -2},
      {"sync play, reverse", 2, 120, -1, 4800, 0},
  };
  const auto input = test_signal(512, 48000);
  for (const Case& c : cases) {
    for (float shape : {0.f, 1.f, 2.f, 3.f, 4.f, 6.f, 7.f}) {
      PhaserRig rig(false);
      rig.controls[kPortSync] = c.sync;
      rig.controls[kPortBpm] = c.bpm;
      rig.controls[kPortShape] = shape;
      rig.controls[kPortBias] = 0;
      rig.controls[kPortDivision] = 0.25f;
      for (int b = 0; b < 60; ++b) {
        // Sent for the first block alone; after that the processor has to carry the transport
        // forward itself.
        if (b == 0) rig.send_position(c.frame, 120, c.speed, c.bar, 0.5f, 4, 4);
        std::memcpy(rig.in(0), input.data(), 512 * 4);
        rig.run(512);
        const float phase = rig.controls[kPortLfoOut];
        ASSERT_TRUE(phase > -1.0f && phase < 1.0f)
            << c.what << " shape " << shape << " block " << b;
        for (int i = 0; i < 512; ++i) ASSERT_TRUE(std::isfinite(rig.out(0)[i])) << c.what;
        ASSERT_TRUE(std::isfinite(rig.p->bank_a[0][0].freq_t)) << c.what;
      }
      EXPECT_LT(rig.p->lfo_position, 0.0) << c.what;
      EXPECT_LT(rig.controls[kPortLfoOut], 0.0f) << c.what << " shape " << shape;
    }
  }
  // One run of 100 samples at 48 kHz updates at 0, 32, 64 and 96: the phase
  // reported is the one of the last update, three steps below zero.
  PhaserRig rig(false);
  rig.controls[kPortBpm] = -120;
  rig.controls[kPortDivision] = 0.25f;
  rig.run(100);
  // One step is -0.00133 beats, so three steps over the period of 0.25 give a phase of about
  // -0.016.
  const double step = 32 * ((-120 / 60.0) / 48000);
  EXPECT_EQ(rig.controls[kPortLfoOut], static_cast<float>(std::fmod(3 * step, 0.25) / 0.25f));
  EXPECT_LT(rig.controls[kPortLfoOut], 0.0f);
}

// The coefficients against the model's, which takes the library's tan and
// pow: the design's faster forms must agree to far below anything audible,
// up to the top of the warp (0.49 of the rate, where tan is steepest).
TEST(PhaserSections, CoefficientsMatchTheLibraryFunctions) {
  const double rates[] = {8000, 44100, 48000, 192000};
  const double fractions[] = {1e-4, 0.01, 0.1, 0.2, 0.3, 0.4, 0.45, 0.48, 0.489};
  for (double rate : rates) {
    for (double at : fractions) {
      for (int32_t type : {kFilterHighPass1, kFilterPeaking, kFilterNotch}) {
        for (double gain : {-30.0, -9.0, 0.0, 9.0}) {
          FilterSection f;
          filter_section_init(f, type, gain, at * rate, 1.1, rate);
          RefSection r = section(type, gain, 1.1, rate);
          // Puts target and smoothed frequency at the tested point, as section() starts them at 10
          // or 800 Hz. Both sides then smooth once and stay comparable.
          r.ft = r.fs = at * rate;
          phaser_compute_coefficients(f);
          r.coefficients();
          const double got[] = {f.b0, f.b1, f.b2, f.c1, f.c2};
          const double want[] = {r.b0, r.b1, r.b2, r.a1, r.a2};
          for (int i = 0; i < 5; ++i)
            ASSERT_NEAR(got[i], want[i], 1e-12 * (1 + std::fabs(want[i])))
                << "rate " << rate << " at " << at << " type " << type << " gain " << gain
                << " coefficient " << i;
        }
      }
    }
  }
}

// The stereo update computes both channels' sections in one go; each must
// come out as the one-section computation gives it, to the bit, while the
// targets move, settle (the reused exp and tan) and cross zero gain.
TEST(PhaserSections, PairedUpdateMatchesSingleSections) {
  struct Case {
    int32_t type;
    double gain, q, rate;
  };
  const Case cases[] = {{kFilterPeaking, -9, 1.1, 48000},  {kFilterPeaking, 9, 0.5, 44100},
                        {kFilterNotch, 6, 1.1, 96000},     {kFilterHighPass1, 0, 1.1, 48000},
                        {kFilterPeaking, -30, 20.1, 8000}, {kFilterPeaking, 0.5, 10.1, 48000}};
  // Compares the bytes, so unlike == it tells 0 from -0 and accepts identical NaNs.
  auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  for (const Case& c : cases) {
    FilterSection single[2], pair[2];
    for (int ch = 0; ch < 2; ++ch) {
      filter_section_init(single[ch], c.type, c.gain, 800, c.q, c.rate);
      filter_section_init(pair[ch], c.type, c.gain, 800, c.q, c.rate);
    }
    for (int u = 0; u < 600; ++u) {
      for (int ch = 0; ch < 2; ++ch) {
        // Left sweeps then holds still; right keeps moving and swings its gain.
        const double f = u < 300 ? 100 + 40 * u : 12100;
        // The right channel swings between 0 and 20000 Hz, which goes past half the rate in the 8
        // kHz case, and its gain first changes sign near update 52.
        const double freq = ch == 0 ? f : 20000 * (0.5 + 0.5 * std::sin(0.05 * u));
        const double gain = ch == 0 ? c.gain : c.gain * std::cos(0.03 * u);
        for (FilterSection* s : {&single[ch], &pair[ch]}) {
          s->freq_t = freq;
          s->gain_t = gain;
          // For 200 updates the channels also differ in Q, so mixing up the two would show.
          s->q_t = c.q + (u < 200 ? 0.01 * ch : 0);
        }
        phaser_compute_coefficients(single[ch]);
      }
      phaser_compute_coefficients_pair(pair[0], pair[1]);
      for (int ch = 0; ch < 2; ++ch) {
        const FilterSection &a = single[ch], &b = pair[ch];
        // The smoothed values are compared as well as the coefficients, since a difference there
        // would carry into later updates.
        const double fields[][2] = {{a.b0, b.b0},         {a.b1, b.b1},  {a.b2, b.b2},
                                    {a.c1, b.c1},         {a.c2, b.c2},  {a.freq_s, b.freq_s},
                                    {a.gain_s, b.gain_s}, {a.q_s, b.q_s}};
        for (const auto& f : fields)
          ASSERT_TRUE(same(f[0], f[1]))
              << "type " << c.type << " update " << u << " channel " << ch;
      }
    }
  }
}
