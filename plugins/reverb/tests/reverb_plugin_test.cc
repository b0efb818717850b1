// The reverb instance: control limits, gain and fade schedules, the pre-delay
// and robustness against any control value and against denormals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "reverb_fixture.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

bool all_finite(const std::vector<float>& v) {
  for (float x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

// Finite and far from growing without bound (a noise input of level 1 and
// the largest wet level stay well below it).
bool bounded(const std::vector<float>& v) {
  for (float x : v)
    if (!(std::fabs(x) < 1000.0f)) return false;
  return true;
}

template <typename T>
size_t count_subnormal(const T* p, size_t n) {
  size_t k = 0;
  for (size_t i = 0; i < n; ++i) k += std::fpclassify(p[i]) == FP_SUBNORMAL;
  return k;
}

size_t subnormals_in(const ty_gverb* g) {
  size_t k = count_subnormal(g->tap_delay->buffer, g->tap_delay->size);
  for (int i = 0; i < 4; ++i) {
    k += count_subnormal(g->fdn_delays[i]->buffer, g->fdn_delays[i]->size);
    k += count_subnormal(&g->fdn_dampers[i]->state, 1);
    k += count_subnormal(g->left_diffusers[i]->buffer, g->left_diffusers[i]->size);
    k += count_subnormal(g->right_diffusers[i]->buffer, g->right_diffusers[i]->size);
  }
  return k + count_subnormal(&g->input_damper->state, 1);
}

size_t subnormals_in(ty_reverb* p) {
  size_t k = subnormals_in(p->engine_a) + subnormals_in(p->engine_b);
  k += count_subnormal(p->predelay, kPredelayLength) + count_subnormal(&p->predelay_smoothed, 1);
  for (const ty_biquad* f : {&p->input_hp, &p->low_pass_left, &p->low_pass_right, &p->engine_a_hp})
    k += count_subnormal(&f->x1, 4);
  return k;
}

TEST(ReverbPlugin, AnyControlValueKeepsOutputFinite) {
  const float values[] = {-kInf, -1e30f,   -1000.0f, -1.0f, 0.0f, 0.5f,
                          1.0f,  20000.0f, 1e30f,    kInf,  kNaN};
  for (bool stereo : {false, true}) {
    for (int port = 0; port < 12; ++port) {
      for (float v : values) {
        SCOPED_TRACE(std::string(stereo ? "stereo" : "mono") + " port " + std::to_string(port) +
                     " = " + std::to_string(v));
        ReverbInstance r(stereo);
        r.set(port, v);
        r.run(noise_block(4096, 1.0f), noise_block(4096, 1.0f, 99));
        ASSERT_TRUE(all_finite(r.left()) && all_finite(r.right()));
        r.run_silence(96000);
        ASSERT_TRUE(bounded(r.left()) && bounded(r.right()));
      }
    }
  }
}

// A short decay takes the tail far below the smallest normal float within
// the silence; every state must stay clear of subnormal values.
TEST(ReverbPlugin, SilenceAfterLoudBlockLeavesNoDenormals) {
  struct Case {
    int port;
    float during_silence;
    const char* why;
  };
  const Case cases[] = {
      {kPortDecay, 0.1f, "plain decay"},
      {kPortBandwidth, 0.0f, "input damper closed after the loud block"},
      {kPortDamping, 1.0f, "feedback dampers hold"},
      {kPortWetLevel, -90.0f, "wet part muted"},
      {kPortPredelay, 0.0f, "smoothed delay decays toward 0"},
  };
  for (bool stereo : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(stereo ? "stereo: " : "mono: ") + c.why);
      ReverbInstance r(stereo);
      r.set(kPortDecay, 0.1f);
      r.run(noise_block(8192, 1.0f));
      r.set(c.port, c.during_silence);
      for (int i = 0; i < 5; ++i) r.run_silence(48000);
      EXPECT_EQ(subnormals_in(r.state()), 0u);
      EXPECT_EQ(count_subnormal(r.left().data(), r.left().size()), 0u);
    }
  }
}

TEST(ReverbPlugin, LimitedPortsActAsTheirLimits) {
  struct Case {
    int port;
    float given;
    float acts_as;
  };
  const Case cases[] = {
      {kPortRoomSize, 5.0f, 10.0f},      {kPortRoomSize, 300.0f, 240.0f},
      {kPortPredelay, 200.0f, 150.0f},   {kPortPredelay, -5.0f, 0.0f},
      {kPortInputHighPass, 5.0f, 20.0f}, {kPortInputHighPass, 4000.0f, 1000.0f},
      {kPortWetLevel, -120.0f, -90.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.port) + ": " + std::to_string(c.given));
    ReverbInstance a(true), b(true);
    a.set(kPortMix, 0.7f);
    b.set(kPortMix, 0.7f);
    a.set(c.port, c.given);
    b.set(c.port, c.acts_as);
    const auto in = noise_block(9000, 0.5f);
    a.run(in, in);
    b.run(in, in);
    EXPECT_EQ(a.left(), b.left());
    EXPECT_EQ(a.right(), b.right());
  }
}

TEST(ReverbPlugin, WetLevelAtMinus90GivesNoReverb) {
  ReverbInstance r(true);
  r.set(kPortMix, 1.0f);
  r.set(kPortWetLevel, -90.0f);
  r.run(noise_block(8192, 0.8f), noise_block(8192, 0.8f, 7));
  for (size_t i = 640; i < 8192; ++i) {
    ASSERT_EQ(r.left()[i], 0.0f) << i;
    ASSERT_EQ(r.right()[i], 0.0f) << i;
  }
}

// With the mix at 0 from instantiation the dry gain climbs from 0 and the wet
// gain falls from 1; the output is the dry input alone from the step that
// lands on the targets.
TEST(ReverbPlugin, GainRampReachesDryAloneOnSchedule) {
  struct Case {
    bool stereo;
    size_t first_dry_only;  // sample of the landing step
  };
  for (const Case c : {Case{false, 50 * 64}, Case{true, 9 * 64}}) {
    SCOPED_TRACE(c.stereo);
    ReverbInstance r(c.stereo);
    r.set(kPortMix, 0.0f);
    const auto in = sine_block(6000, 0.5f, 0.01f);
    r.run(in, in);
    for (size_t i = c.first_dry_only - 64; i < c.first_dry_only; ++i)
      ASSERT_NE(r.left()[i], in[i]) << i;
    for (size_t i = c.first_dry_only; i < in.size(); ++i) ASSERT_EQ(r.left()[i], in[i]) << i;
  }
}

TEST(ReverbPlugin, RoomSizeChangeRestartsFadeOnlyForTheWetPart) {
  ReverbInstance r(false);
  r.set(kPortMix, 0.0f);
  r.run(noise_block(8192, 0.5f));
  EXPECT_GT(r.state()->fade, 1.0f);  // passes 1 at the 101st step and stays there
  const float settled = r.state()->fade;

  r.set(kPortRoomSize, 120.0f);
  const auto in = noise_block(6400, 0.5f, 3);
  r.run(in);
  EXPECT_EQ(r.left(), in);  // dry alone, untouched by the fade
  EXPECT_LT(r.state()->fade, 1.0f);
  r.run_silence(64);
  EXPECT_EQ(r.state()->fade, settled);

  r.set(kPortRoomSize, 60.0f);
  r.run_silence(1);
  EXPECT_FLOAT_EQ(r.state()->fade, 0.01f);
}

TEST(ReverbPlugin, BalanceSplitsDecayBetweenEngines) {
  struct Case {
    float balance;
    float time_a, time_b, gain_b;
  };
  const float t = 2.0f;
  const Case cases[] = {
      {0.0f, t + 0.1f, t + 0.1f, 1.0f},
      {1.0f, t + 0.1f, t * (1.0f - 0.99f) + 0.1f, 1.0f - 0.99f},
      {-1.0f, t * (1.0f - 0.99f) + 0.1f, t + 0.1f, 1.0f},
      {0.5f, t + 0.1f, t * (1.0f - 0.495f) + 0.1f, 1.0f - 0.495f},
      {3.0f, t + 0.1f, t * (1.0f - 0.99f) + 0.1f, 1.0f - 0.99f},  // held to the -1..1 range
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.balance);
    ReverbInstance r(true);
    r.set(kPortDecay, t);
    r.set(kPortBalance, c.balance);
    const reverb_controls k = reverb_read_controls(r.state());
    EXPECT_FLOAT_EQ(k.time_a, c.time_a);
    EXPECT_FLOAT_EQ(k.time_b, c.time_b);
    EXPECT_FLOAT_EQ(k.gain_b, c.gain_b);
  }
}

TEST(ReverbPlugin, ZeroLengthRunAppliesPortsAndFirstRoomUsesCreationDecay) {
  ReverbInstance r(false);
  r.set(kPortRoomSize, 80.0f);
  r.set(kPortDecay, 1.0f);
  r.set(kPortDamping, 0.25f);
  r.run({});
  const ty_gverb* a = r.state()->engine_a;
  const ty_gverb* b = r.state()->engine_b;
  EXPECT_FLOAT_EQ(a->room_size, 0.707f * 80.0f);
  EXPECT_FLOAT_EQ(b->room_size, 80.0f);
  EXPECT_FLOAT_EQ(a->reverb_time, 1.1f);
  EXPECT_FLOAT_EQ(b->fdn_dampers[2]->damping, 0.25f);
  EXPECT_FLOAT_EQ(b->early_level, 0.5f);
  EXPECT_FLOAT_EQ(a->early_level, 0.25f);
  // the tap gains of the room change were computed with the 7 s the engines were made with
  const float alpha7 = static_cast<float>(std::pow(0.001, 1.0 / 336000));
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(b->tap_gains[i], powf(alpha7, static_cast<float>(b->tap_lengths[i])));

  r.set(kPortDecay, 4.0f);  // a decay change alone keeps them
  const float tap0 = b->tap_gains[0];
  r.run({});
  EXPECT_EQ(b->tap_gains[0], tap0);
}

// Activation clears what carries signal and restarts the fade, but the
// gains, the pre-delay's position and smoothing, the room size applied and
// the dither run on.
TEST(ReverbPlugin, ActivationClearsSignalsAndKeepsGainsDelayAndDither) {
  for (bool stereo : {false, true}) {
    SCOPED_TRACE(stereo);
    ReverbInstance r(stereo);
    r.set(kPortMix, 0.6f);
    r.set(kPortPredelay, 40.0f);
    const auto x = noise_block(48000, 0.3f);
    r.run(x, x);
    ty_reverb before = *r.state();
    ASSERT_GE(before.fade, 1.0f);
    activatePlugin(r.state());
    const ty_reverb& after = *r.state();
    EXPECT_EQ(after.fade, 0.0f);
    EXPECT_EQ(after.noise_seed, before.noise_seed);
    EXPECT_EQ(after.wet_gain, before.wet_gain);
    EXPECT_EQ(after.dry_gain, before.dry_gain);
    EXPECT_EQ(after.predelay_index, before.predelay_index);
    EXPECT_EQ(after.predelay_smoothed, before.predelay_smoothed);
    EXPECT_EQ(after.last_room_size, before.last_room_size);
    for (float v : after.predelay) ASSERT_EQ(v, 0.0f);
    for (const ty_biquad* f :
         {&after.input_hp, &after.low_pass_left, &after.low_pass_right, &after.engine_a_hp}) {
      EXPECT_EQ(f->x1, 0.0f);
      EXPECT_EQ(f->x2, 0.0f);
      EXPECT_EQ(f->y1, 0.0f);
      EXPECT_EQ(f->y2, 0.0f);
    }
    // the engines are clear: with the dither alone as input only a trace
    // of it comes out, nothing of the loud block before
    r.set(kPortMix, 1.0f);
    r.run_silence(4096);
    for (float v : r.left()) ASSERT_LT(std::fabs(v), 1e-3f);
  }
}

TEST(ReverbPlugin, PredelayReadsTheSmoothedDelayRoundedUp) {
  struct Case {
    double delay;
    int lag;  // samples between the write and the value read back
  };
  for (const Case c :
       {Case{0.0, 0}, Case{0.3, 1}, Case{1.0, 1}, Case{2.5, 3}, Case{28799.0, 28799}}) {
    SCOPED_TRACE(c.delay);
    ReverbInstance r(false);
    ty_reverb* p = r.state();
    p->predelay_target = p->predelay_smoothed = c.delay;
    for (int i = 1; i <= 30000; ++i) {
      const float got = reverb_predelay_step(p, static_cast<float>(i));
      ASSERT_EQ(got, i > c.lag ? static_cast<float>(i - c.lag) : 0.0f) << i;
    }
  }
}

TEST(ReverbPlugin, LongestPredelayStaysShortOfTheRing) {
  for (double rate : {48000.0, 192000.0, 384000.0}) {
    ReverbInstance r(true, rate);
    ASSERT_TRUE(r.ok());
    for (float ms : {150.0f, 1e9f, kNaN}) {
      r.set(kPortPredelay, ms);
      const double target = reverb_read_controls(r.state()).predelay_target;
      EXPECT_GE(target, 0.0);
      EXPECT_LT(target, kPredelayLength) << rate;
    }
  }
}

TEST(ReverbPlugin, BadInputSampleDoesNotSilenceTheReverb) {
  ReverbInstance r(true);
  r.set(kPortMix, 1.0f);
  r.set(kPortPredelay, 0.0f);
  auto in = noise_block(8192, 0.5f);
  in[100] = kNaN;
  in[200] = kInf;
  r.run(in, in);
  for (size_t i = 0; i < in.size(); ++i) {
    if (i == 100 || i == 200) continue;  // only the dry part of the bad sample itself
    ASSERT_TRUE(std::isfinite(r.left()[i])) << i;
  }
  r.run(noise_block(4096, 0.5f, 5));
  float energy = 0.0f;
  for (float x : r.left()) energy += x * x;
  EXPECT_GT(energy, 1.0f);
}

TEST(ReverbPlugin, StereoWetPartIsWideAndDryKeepsChannels) {
  ReverbInstance r(true);
  r.set(kPortMix, 1.0f);
  const auto in = noise_block(48000, 0.5f);
  r.run(in, std::vector<float>(in.size(), 0.0f));
  double ll = 0, rr = 0, lr = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    ll += r.left()[i] * r.left()[i];
    rr += r.right()[i] * r.right()[i];
    lr += r.left()[i] * r.right()[i];
  }
  EXPECT_GT(rr, 0.1 * ll);  // the left-only input reverberates on both sides
  EXPECT_LT(std::fabs(lr), 0.5 * std::sqrt(ll * rr));  // and the two sides are decorrelated
}

TEST(ReverbPlugin, InPlaceRunsMatchSeparateBuffers) {
  for (bool stereo : {false, true}) {
    ReverbInstance separate(stereo), in_place(stereo);
    for (ReverbInstance* r : {&separate, &in_place}) r->set(kPortMix, 0.6f);
    for (uint32_t block = 0; block < 4; ++block) {
      const auto l = noise_block(1000, 0.5f, block + 1);
      const auto rt = noise_block(1000, 0.5f, block + 100);
      separate.run(l, rt);
      in_place.run_in_place(l, rt);
      EXPECT_EQ(in_place.left(), separate.left()) << stereo;
      if (stereo) {
        EXPECT_EQ(in_place.right(), separate.right());
      }
    }
  }
}

TEST(ReverbPlugin, InstantiateRefusesUnusableRates) {
  for (double rate : {0.0, -48000.0, std::nan(""), 1e12}) {
    EXPECT_EQ(instantiatePlugin(nullptr, rate, "", nullptr), nullptr) << rate;
  }
}

}  // namespace
