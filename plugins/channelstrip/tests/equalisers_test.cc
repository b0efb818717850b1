// Track equaliser and the bus and master tone equalisers: measured sine
// responses against the sections designed from the formulas, the
// crossfades, mono use, and the tone equalisers' idle return.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "strip_host.h"
#include "strip_reference.h"

namespace striptest {
namespace {

// Feeds stepped sines through the equaliser plugins and compares the settled gain, in dB, with the
// product of the section responses given by the reference formulas. The tests set the controls
// first, then measure runs the audio and returns one gain; expected_eq builds the matching figure
// for the track equaliser from the same control map. Other tests compare samples directly, since a
// gain cannot show a crossfade, a reset or an untouched buffer. For the last of these,
// mark_outputs is called before a run and kUnwritten is looked for afterwards.
constexpr double kRate = 48000;

// Gain of the processor at freq, from a stereo sine run long enough for
// every glide and redesign to settle; left and right must agree.
double measure(Processor& p, double freq, unsigned long inL, unsigned long inR, unsigned long outL,
               unsigned long outR) {
  // The run is 96256 samples, about two seconds, and only the last 24000 are evaluated. That half
  // second holds whole cycles of any even frequency (10 Hz gives 5), which all measured probes
  // have.
  const size_t total = 512 * 188, window = 24000;
  const auto x = sine(freq, kRate, total, 0.1);
  std::vector<float> yl(total), yr(total);
  for (size_t i = 0; i < total; i += 512) {
    std::copy(x.begin() + i, x.begin() + i + 512, p.audio(inL));
    std::copy(x.begin() + i, x.begin() + i + 512, p.audio(inR));
    p.run(512);
    std::copy(p.audio(outL), p.audio(outL) + 512, yl.begin() + i);
    std::copy(p.audio(outR), p.audio(outR) + 512, yr.begin() + i);
  }
  const double in = amplitude(x.data() + total - window, window, freq, kRate);
  const double l = amplitude(yl.data() + total - window, window, freq, kRate);
  const double r = amplitude(yr.data() + total - window, window, freq, kRate);
  // A mismatch is recorded but does not stop the caller, which goes on with the left channel's
  // gain.
  EXPECT_NEAR(l, r, 1e-6);
  return l / in;
}

// ---- track equaliser -------------------------------------------------------

enum : unsigned long { kEqInL = 15, kEqInR = 16, kEqOutL = 17, kEqOutR = 18 };

struct EqCase {
  const char* why;
  // Used twice: written to the processor's ports and passed to expected_eq. A control left out
  // keeps its starting value in the processor.
  std::map<std::string, float> controls;
  std::vector<double> probes;
};

// Expected response: the four bands in series, then the two filters when
// "Filt Enable" is on (the high-pass gain of 2 halved at the output).
double expected_eq(const std::map<std::string, float>& c, double f) {
  // The fallback values have to equal the values the processor starts with, because a case lists
  // only what it changes. A wrong fallback here would look like a wrong filter.
  auto get = [&](const char* name, float def) {
    auto it = c.find(name);
    return it == c.end() ? def : it->second;
  };
  double h = 1.0;
  // The section switches count as on above 0.5, the bell switches at any nonzero value. Gains are
  // linear factors, so bands in series multiply, and with both sections off the result stays 1.
  if (get("EQ Enable", 0) > 0.5f) {
    const double hf = get("Hi Freq", 0.5f), hg = get("Hi Gain", 0.5f);
    h *= get("Hi Bell Enable", 0) != 0
             ? ref::response(ref::eq_bell(hf, hg, 5.6e-9f, 2.7e-9f, kRate), f, kRate)
             : ref::response(ref::eq_high_shelf(hf, hg, kRate), f, kRate);
    h *= ref::response(
        ref::eq_bell(get("Hi Mid Freq", 0.5f), get("Hi Mid Gain", 0.5f), 1.2e-8f, 5.6e-9f, kRate),
        f, kRate);
    h *= ref::response(
        ref::eq_bell(get("Lo Mid Freq", 0.5f), get("Lo Mid Gain", 0.5f), 2.2e-8f, 1.2e-8f, kRate),
        f, kRate);
    const double lf = get("Lo Freq", 0.5f), lg = get("Lo Gain", 0.5f);
    h *= get("Lo Bell Enable", 0) != 0
             ? ref::response(ref::eq_bell(lf, lg, 1e-7f, 5.6e-8f, kRate), f, kRate)
             : ref::response(ref::eq_low_shelf(lf, lg, kRate), f, kRate);
  }
  if (get("Filt Enable", 0) > 0.5f) {
    h *= ref::response(ref::eq_low_pass(get("LP Freq", 1.0f), kRate), f, kRate);
    h *= 0.5 * ref::response(ref::eq_high_pass(get("HP Freq", 0.0f), kRate), f, kRate);
  }
  return h;
}

TEST(ChannelEq, ResponsesFollowTheCircuitModel) {
  const EqCase cases[] = {
      {"flat bands at the middle positions", {{"EQ Enable", 1}}, {60, 1000, 12000}},
      {"high shelf at full boost", {{"EQ Enable", 1}, {"Hi Gain", 1}}, {100, 3000, 18000}},
      {"high bell at full boost",
       {{"EQ Enable", 1}, {"Hi Gain", 1}, {"Hi Bell Enable", 1}},
       {1000, 5168, 18000}},
      {"high-mid cut, low knob",
       {{"EQ Enable", 1}, {"Hi Mid Gain", 0}, {"Hi Mid Freq", 0.2f}},
       {700, 2000}},
      {"low-mid boost, high knob",
       {{"EQ Enable", 1}, {"Lo Mid Gain", 0.8f}, {"Lo Mid Freq", 0.9f}},
       {500, 3000}},
      {"low shelf cut", {{"EQ Enable", 1}, {"Lo Gain", 0}}, {40, 700, 8000}},
      {"low bell boost", {{"EQ Enable", 1}, {"Lo Gain", 1}, {"Lo Bell Enable", 1}}, {268, 3000}},
      {"filters wide open", {{"Filt Enable", 1}}, {20, 1000, 15000}},
      {"filters at the middle",
       {{"Filt Enable", 1}, {"HP Freq", 0.5f}, {"LP Freq", 0.5f}},
       {100, 600, 3000}},
      {"everything in",
       {{"EQ Enable", 1},
        {"Filt Enable", 1},
        {"Hi Gain", 0.3f},
        {"Lo Mid Gain", 0.7f},
        {"HP Freq", 0.2f}},
       {50, 400, 6000}},
  };
  for (const EqCase& c : cases) {
    for (double f : c.probes) {
      SCOPED_TRACE(std::string(c.why) + " at " + std::to_string(f));
      // A new processor for every probe keeps filter memory and half-finished glides of the
      // previous frequency out of the measurement.
      Processor eq(Library::shared(), kChannelEq);
      for (const auto& [name, v] : c.controls) eq.control(name) = v;
      const double got = measure(eq, f, kEqInL, kEqInR, kEqOutL, kEqOutR);
      // 0.02 dB allows an amplitude error of roughly 0.23 %.
      EXPECT_NEAR(db(got), db(expected_eq(c.controls, f)), 0.02);
    }
  }
}

TEST(ChannelEq, StatedExtremes) {
  // Full high-shelf boost is about +18.2 dB at the top; the high-pass at
  // knob 0 passes the audio band at unity and cuts below about 32 Hz.
  EXPECT_NEAR(db(expected_eq({{"EQ Enable", 1}, {"Hi Gain", 1}}, 23999)), 18.2, 0.3);
  Processor hp(Library::shared(), kChannelEq);
  hp.control("Filt Enable") = 1;
  EXPECT_NEAR(db(measure(hp, 1000, kEqInL, kEqInR, kEqOutL, kEqOutR)), 0.0, 0.05);
  Processor low(Library::shared(), kChannelEq);
  low.control("Filt Enable") = 1;
  // Below -12 dB means that less than about a quarter of the 10 Hz amplitude is left.
  EXPECT_LT(db(measure(low, 10, kEqInL, kEqInR, kEqOutL, kEqOutR)), -12.0);
}

TEST(ChannelEq, SwitchedOutIsTransparent) {
  Processor eq(Library::fresh(), kChannelEq);
  // Neither enable switch is set. The strong band settings are there so that any part of the
  // sections left in the mix would show in the output.
  eq.control("Hi Gain") = 1;
  eq.control("Lo Gain") = 0;
  eq.control("HP Freq") = 0.7f;
  const auto x = sine(1234, kRate, 512, 0.3);
  // The same 512 samples are repeated, so the sine jumps in phase at block edges. That does no
  // harm, as output is compared with the input of the same block.
  for (int k = 0; k < 400; ++k) eq.run_with({x.data(), x.data()}, 512);
  // The settled weights leave about 2e-11 of the sections in the mix.
  for (int i = 0; i < 512; ++i) {
    // For samples above 1/64 in size neighbouring floats lie more than 1e-9 apart, so there the
    // tolerance amounts to exact equality.
    ASSERT_NEAR(eq.audio(kEqOutL)[i], x[i], 1e-9) << i;
    ASSERT_NEAR(eq.audio(kEqOutR)[i], x[i], 1e-9) << i;
  }
}

TEST(ChannelEq, MonoWithoutTheRightInput) {
  Processor mono(Library::shared(), kChannelEq), stereo(Library::shared(), kChannelEq);
  for (Processor* p : {&mono, &stereo}) {
    p->control("EQ Enable") = 1;
    p->control("Filt Enable") = 1;
    p->control("Hi Gain") = 0.8f;
    p->control("HP Freq") = 0.4f;
  }
  mono.disconnect(kEqInR);
  // Marked once before all 50 runs, so the check on the right output at the end covers every one
  // of them, not just the last.
  mono.mark_outputs();
  const auto x = sine(300, kRate, 512, 0.4);
  for (int k = 0; k < 50; ++k) {
    mono.run_with({x.data()}, 512);
    stereo.run_with({x.data(), x.data()}, 512);
  }
  for (int i = 0; i < 512; ++i) {
    ASSERT_EQ(mono.audio(kEqOutL)[i], stereo.audio(kEqOutL)[i]) << i;
    ASSERT_EQ(mono.audio(kEqOutR)[i], kUnwritten) << i;
  }
}

TEST(ChannelEq, ActivateResetsToSilentSections) {
  Processor eq(Library::fresh(), kChannelEq);
  eq.control("EQ Enable") = 1;
  eq.control("Hi Gain") = 1;
  const auto x = sine(10000, kRate, 512, 0.3);
  for (int k = 0; k < 100; ++k) eq.run_with({x.data(), x.data()}, 512);
  // After 51200 samples this makes the count odd. If the next run began on a tick, the sections
  // would be designed at once and the undesigned state could not be observed.
  eq.run_with({x.data(), x.data()}, 1);  // off the tick
  eq.activate();
  // Wet weights restart at 0 and the sections are undesigned: until the
  // next tick the output is the input.
  eq.run_with({x.data(), x.data()}, 1);
  EXPECT_EQ(eq.audio(kEqOutL)[0], x[0]);
}

// ---- bus and master tone equalisers ---------------------------------------

enum : unsigned long { kToneInL = 5, kToneInR = 6, kToneOutL = 7, kToneOutR = 8 };

TEST(ToneEq, IdleAfterActivateWritesNothing) {
  for (unsigned long index : {kMartenEq, kMasterEq}) {
    Processor eq(Library::shared(), index);
    for (unsigned long n : {0ul, 1ul, 64ul, 4096ul}) {
      eq.mark_outputs();
      eq.run(n);
      EXPECT_EQ(eq.audio(kToneOutL)[0], kUnwritten) << index << " " << n;
      // The last sample is checked on this side, the first on the other. With n at 0 the unsigned
      // n - 1 would wrap, hence index 0.
      EXPECT_EQ(eq.audio(kToneOutR)[n ? n - 1 : 0], kUnwritten);
    }
  }
}

TEST(ToneEq, FlatButEnabledGoesIdleWhenTheCountdownRunsOut) {
  // Each 64-sample block takes 32 off the countdown and gives 1 back, a net 31. After 193 blocks
  // 6000 has dropped to 17, and the 194th brings it to -14, so blocks 0 to 193 are written and
  // block 194 is the first idle one.
  int c = 6000, expected = 0;
  while (c > 0) {
    if (c > 0) c -= 32;
    c += 1;
    ++expected;
  }
  Processor eq(Library::fresh(), kMartenEq);
  eq.control("Enable") = 1;
  const auto x = sine(1000, kRate, 64 * 400, 0.5);
  // Stays -1 if the equaliser never goes idle within 400 blocks, which then fails the comparison
  // with expected.
  int first_idle = -1;
  for (int k = 0; k < 400 && first_idle < 0; ++k) {
    eq.mark_outputs();
    eq.run_with({x.data() + 64 * k, x.data() + 64 * k}, 64);
    if (eq.audio(kToneOutL)[0] == kUnwritten) {
      first_idle = k;
      break;
    }
    // Shelves and bell at 0 dB are flat while they are designed and mixed in.
    for (int i = 0; i < 64; ++i)
      ASSERT_NEAR(eq.audio(kToneOutL)[i], x[64 * k + i], 2e-6) << k << " " << i;
  }
  EXPECT_EQ(first_idle, expected);
  EXPECT_NEAR(expected, 194, 2);
}

TEST(ToneEq, BandsMatchTheDesigner) {
  const struct {
    unsigned long index;
    const char* port;
    float gain;
    double freq;
  } cases[] = {
      {kMasterEq, "Hi Gain", 6, 18000}, {kMasterEq, "Hi Gain", 6, 50},
      {kMartenEq, "Mid Gain", -9, 300}, {kMartenEq, "Mid Gain", -9, 3000},
      {kMartenEq, "Lo Gain", 9, 40},    {kMasterEq, "Lo Gain", -6, 90},
      {kMartenEq, "Hi Gain", -9, 8000},
  };
  // Holds the design type, frequency and third design parameter for each port name; a port used in
  // the cases needs an entry, or at() throws. The long constant is 0.7f widened to double, so the
  // reference starts from the same rounded value.
  const std::map<std::string, std::tuple<int, double, double>> bands = {
      {"Hi Gain", {3, 4000.0, 1.0}},
      {"Mid Gain", {1, 300.0, 0.699999988079071}},
      {"Lo Gain", {2, 90.0, 1.0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.port) + " " + std::to_string(c.freq));
    Processor eq(Library::shared(), c.index);
    eq.control("Enable") = 1;
    eq.control(c.port) = c.gain;
    const auto& [type, f0, q] = bands.at(c.port);
    const double want = ref::response(ref::design(c.gain, f0, q, type, kRate), c.freq, kRate);
    EXPECT_NEAR(db(measure(eq, c.freq, kToneInL, kToneInR, kToneOutL, kToneOutR)), db(want), 0.02);
  }
  // The stated shapes: +6 dB at the top and unity at 0 Hz for the high
  // shelf, -9 dB at 300 Hz for the bell.
  EXPECT_NEAR(db(ref::response(ref::design(6, 4000, 1, 3, kRate), 23999, kRate)), 6.0, 0.1);
  EXPECT_NEAR(db(ref::response(ref::design(6, 4000, 1, 3, kRate), 1, kRate)), 0.0, 0.01);
  EXPECT_NEAR(db(ref::response(ref::design(-9, 300, 0.7f, 1, kRate), 300, kRate)), -9.0, 0.3);
}

TEST(ToneEq, UnconnectedPortsAndInPlace) {
  Processor eq(Library::shared(), kMasterEq);
  eq.control("Enable") = 1;
  // The boost keeps the equaliser from being flat, so it has real filtering to do with its inputs
  // missing.
  eq.control("Hi Gain") = 6;
  for (unsigned long p : {kToneInL, kToneInR, kToneOutR}) eq.disconnect(p);
  eq.run(512);  // silence in, one output written
  for (int i = 0; i < 512; ++i) ASSERT_NEAR(eq.audio(kToneOutL)[i], 0.0f, 1e-6);

  Processor idle(Library::shared(), kMartenEq);
  std::vector<float> buf = sine(100, kRate, 256);
  const std::vector<float> copy = buf;
  // Input and output share one buffer. As Enable is not set, the run must leave it bit for bit as
  // it was.
  idle.connect(kToneInL, buf.data());
  idle.connect(kToneOutL, buf.data());
  idle.run(256);
  EXPECT_EQ(buf, copy);
}

}  // namespace
}  // namespace striptest
