// Every processor against hostile hosts: control values far outside their
// bounds, inputs that are not finite, ports left unconnected, empty runs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "strip_host.h"

namespace striptest {
namespace {

const unsigned long kAll[] = {kChannelPre, kChannelEq,  kChannelComp, kMartenPre,
                              kMartenEq,   kMartenComp, kMasterPre,   kMasterEq,
                              kMasterComp, kMasterPost, kPanAmpSum};

constexpr float kInf = std::numeric_limits<float>::infinity();

// Switches every processor's sections in so that the extremes reach them.
void engage(Processor& p) {
  const LADSPA_Descriptor& d = p.descriptor();
  for (unsigned long k = 0; k < d.PortCount; ++k) {
    const std::string name = d.PortNames[k];
    if (name.find("Enable") != std::string::npos || name == "gain" || name == "stereo")
      p.control(k) = 1.0f;
  }
}

void fill_program(Processor& p, float peak) {
  for (unsigned long in : p.audio_inputs()) {
    const auto s = sine(997 + 13 * in, 48000, p.frames(), 0.5);
    float* a = p.audio(in);
    std::copy(s.begin(), s.end(), a);
    a[17] = peak;
    a[18] = -peak;
    a[19] = 1e-40f;
  }
}

void expect_finite_outputs(Processor& p, unsigned long n, const std::string& what) {
  const LADSPA_Descriptor& d = p.descriptor();
  for (unsigned long k = 0; k < d.PortCount; ++k) {
    if (!LADSPA_IS_PORT_OUTPUT(d.PortDescriptors[k])) continue;
    if (LADSPA_IS_PORT_CONTROL(d.PortDescriptors[k])) {
      const float v = p.control(k);
      ASSERT_TRUE(std::isfinite(v) || v == kUnwritten) << what << " port " << k;
      continue;
    }
    for (unsigned long i = 0; i < n; ++i)
      ASSERT_TRUE(std::isfinite(p.audio(k)[i])) << what << " port " << k << " @" << i;
  }
}

TEST(Robustness, ExtremeControlValuesKeepOutputsFinite) {
  const float extremes[] = {-1e30f, -1e6f, -50.5f, -1.0f, 0.0f,          0.5f, 0.95f, 1.0f,
                            3.1f,   20.0f, 1e6f,   1e30f, std::nanf(""), kInf, -kInf};
  for (unsigned long index : kAll) {
    const LADSPA_Descriptor* d = Library::shared()->descriptor(index);
    for (unsigned long port = 0; port < d->PortCount; ++port) {
      const LADSPA_PortDescriptor kind = d->PortDescriptors[port];
      if (!LADSPA_IS_PORT_CONTROL(kind) || !LADSPA_IS_PORT_INPUT(kind)) continue;
      for (float v : extremes) {
        const std::string what =
            std::string(d->Label) + " " + d->PortNames[port] + "=" + std::to_string(v);
        Processor p(Library::shared(), index, 48000, 1024);
        engage(p);
        fill_program(p, 4.0f);
        p.control(port) = v;
        for (int k = 0; k < 6; ++k) {
          p.run(1024);
          expect_finite_outputs(p, 1024, what);
        }
      }
    }
  }
}

TEST(Robustness, OutOfRangeControlsActAsTheirBounds) {
  const struct {
    unsigned long index;
    const char* port;
    float value, same_as;
  } cases[] = {
      {kChannelEq, "Hi Gain", 5.0f, 1.0f},      {kChannelEq, "Lo Gain", -3.0f, 0.0f},
      {kChannelEq, "HP Freq", 7.0f, 1.0f},      {kChannelEq, "Hi Mid Freq", -1.0f, 0.0f},
      {kMartenEq, "Mid Gain", 20.0f, 9.0f},     {kMasterEq, "Hi Gain", -40.0f, -6.0f},
      {kChannelComp, "Makeup", 50.0f, 20.0f},   {kChannelComp, "Threshold", -90.0f, -50.0f},
      {kMasterComp, "Speed", 4.0f, 1.0f},       {kMartenPre, "Tape Drive", 25.0f, 10.0f},
      {kMartenPre, "Stereo Width", 3.0f, 1.0f}, {kMasterPre, "Tape Drive", 6.0f, 0.0f},
      {kPanAmpSum, "gain", 100.0f, 20.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.port) + " " + std::to_string(c.value));
    // Each in a library of its own: the master input stage moves the
    // library's noise table on every run.
    Processor a(Library::fresh(), c.index, 48000, 1024), b(Library::fresh(), c.index, 48000, 1024);
    for (Processor* p : {&a, &b}) {
      engage(*p);
      fill_program(*p, 0.9f);
    }
    a.control(c.port) = c.value;
    b.control(c.port) = c.same_as;
    for (int k = 0; k < 4; ++k) {
      a.run(1024);
      b.run(1024);
      for (unsigned long out : a.audio_outputs())
        for (int i = 0; i < 1024; ++i)
          ASSERT_EQ(a.audio(out)[i], b.audio(out)[i]) << out << " @" << i;
    }
  }
}

TEST(Robustness, TrackEqStaysStableWhenKnobsPassNyquist) {
  // At 32 kHz the top knob positions put the high bell and the low-pass
  // above the Nyquist frequency.
  for (unsigned long rate : {30001ul, 32000ul, 44100ul}) {
    for (float hb : {0.0f, 1.0f}) {
      Processor eq(Library::shared(), kChannelEq, rate, 1024);
      eq.control("EQ Enable") = 1;
      eq.control("Filt Enable") = 1;
      eq.control("Hi Bell Enable") = hb;
      for (const char* k :
           {"Hi Freq", "Hi Gain", "Hi Mid Freq", "Lo Mid Freq", "Lo Freq", "LP Freq", "HP Freq"})
        eq.control(k) = 1.0f;
      fill_program(eq, 1.0f);
      double peak = 0;
      for (int k = 0; k < 200; ++k) {
        eq.run(1024);
        for (unsigned long out : eq.audio_outputs())
          for (int i = 0; i < 1024; ++i)
            peak = std::max(peak, static_cast<double>(std::fabs(eq.audio(out)[i])));
      }
      EXPECT_LT(peak, 100.0) << rate << " bell " << hb;
    }
  }
}

TEST(Robustness, NonFiniteInputsDoNotPoisonTheState) {
  const float bad[] = {std::nanf(""), kInf, -kInf, 3e38f, -3e38f};
  for (unsigned long index : kAll) {
    const std::string label = Library::shared()->descriptor(index)->Label;
    Processor p(Library::shared(), index, 48000, 512);
    engage(p);
    if (index == kPanAmpSum) p.control("gain") = 1.0f;
    fill_program(p, 1.0f);
    for (unsigned long in : p.audio_inputs())
      for (int k = 0; k < 5; ++k) p.audio(in)[100 + 37 * k] = bad[k];
    p.run(512);
    // The gain stage passes values through sample by sample; everything
    // with memory must shrug the bad samples off at once.
    if (index != kPanAmpSum && index != kMasterPost) {
      // 3e38 may overflow a boosting stage; only the non-numbers must go.
      for (unsigned long out : p.audio_outputs())
        for (int i = 0; i < 512; ++i)
          ASSERT_FALSE(std::isnan(p.audio(out)[i])) << label << " @" << i;
    }
    fill_program(p, 1.0f);
    for (int k = 0; k < 4; ++k) {
      p.run(512);
      // The limiter still holds the bad block in its delay line for one run.
      if (index != kMasterPost || k > 0) expect_finite_outputs(p, 512, label + " after");
    }
  }
}

TEST(Robustness, OneHugeSampleUnderBoostLeavesNoLastingHarm) {
  // Settings that boost a sample near the single-precision limit past it,
  // and how long the processor may take to run as an untouched copy again:
  // the equalisers at once, the drive stages after their level hold has
  // released from the huge peak (about 80 ms per factor e).
  const struct {
    unsigned long index;
    std::vector<std::pair<const char*, float>> controls;
    float huge;
    double settle;  // seconds
  } cases[] = {
      {kChannelEq,
       {{"EQ Enable", 1},
        {"Hi Freq", 1},
        {"Hi Gain", 1},
        {"Hi Mid Freq", 1},
        {"Hi Mid Gain", 1},
        {"Lo Mid Freq", 1},
        {"Lo Mid Gain", 1},
        {"Lo Freq", 1},
        {"Lo Gain", 1}},
       1e38f,
       0.5},
      {kChannelEq,
       {{"EQ Enable", 1},
        {"Filt Enable", 1},
        {"Hi Bell Enable", 1},
        {"Lo Bell Enable", 1},
        {"Hi Gain", 1},
        {"Hi Mid Gain", 1},
        {"Lo Mid Gain", 1},
        {"Lo Gain", 1}},
       -3.4e38f,
       0.5},
      {kMartenEq, {{"Enable", 1}, {"Hi Gain", 9}, {"Mid Gain", 9}, {"Lo Gain", 9}}, 3e38f, 0.5},
      {kMasterEq, {{"Enable", 1}, {"Hi Gain", 6}, {"Mid Gain", 6}, {"Lo Gain", 6}}, 3e38f, 0.5},
      {kMartenPre, {{"Tape Drive", 10}}, 3e38f, 8},
      {kMasterPre, {{"Tape Drive", 0}}, 3.4e38f, 8},
      {kMasterPre, {{"Tape Drive", -20}}, -3.4e38f, 8},
  };
  constexpr unsigned long kBlock = 512;
  // ASSERT inside leaves one case only.
  auto check = [](const auto& c) {
    // Each in a library of its own, so that both see the same noise table.
    Processor hit(Library::fresh(), c.index, 48000, kBlock),
        calm(Library::fresh(), c.index, 48000, kBlock);
    for (Processor* p : {&hit, &calm})
      for (const auto& [name, value] : c.controls) p->control(name) = value;
    const int settled = 201 + static_cast<int>(c.settle * 48000 / kBlock), blocks = settled + 50;
    const auto left = sine(441, 48000, blocks * kBlock, 0.25),
               right = sine(613, 48000, blocks * kBlock, 0.25);
    std::vector<float> spiked(left.begin() + 200 * kBlock, left.begin() + 201 * kBlock);
    spiked[100] = c.huge;
    for (int b = 0; b < blocks; ++b) {
      const float* l = left.data() + b * kBlock;
      const float* r = right.data() + b * kBlock;
      hit.run_with({b == 200 ? spiked.data() : l, r}, kBlock);
      calm.run_with({l, r}, kBlock);
      if (b < settled) continue;
      for (unsigned long out : hit.audio_outputs())
        for (unsigned long i = 0; i < kBlock; ++i)
          ASSERT_NEAR(hit.audio(out)[i], calm.audio(out)[i], 1e-5)
              << "block " << b << " port " << out << " @" << i;
      const LADSPA_Descriptor& d = hit.descriptor();
      for (unsigned long k = 0; k < d.PortCount; ++k)
        if (LADSPA_IS_PORT_CONTROL(d.PortDescriptors[k]) &&
            LADSPA_IS_PORT_OUTPUT(d.PortDescriptors[k])) {
          ASSERT_NEAR(hit.control(k), calm.control(k), 1e-4) << "block " << b << " port " << k;
        }
    }
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(Library::shared()->descriptor(c.index)->Label) + " " +
                 std::to_string(c.huge));
    check(c);
  }
}

TEST(Robustness, MissingPortsNeverCrash) {
  for (unsigned long index : kAll) {
    const LADSPA_Descriptor* d = Library::shared()->descriptor(index);
    for (unsigned long port = 0; port < d->PortCount; ++port) {
      Processor p(Library::shared(), index, 48000, 256);
      engage(p);
      fill_program(p, 1.0f);
      p.disconnect(port);
      p.run(256);
      p.run(0);
    }
  }
}

TEST(Robustness, ZeroLengthRunsWriteMetersAndTouchNoAudio) {
  for (unsigned long index : kAll) {
    Processor p(Library::shared(), index, 48000, 16);
    engage(p);
    p.mark_outputs();
    p.run(0);
    for (unsigned long out : p.audio_outputs()) EXPECT_EQ(p.audio(out)[0], kUnwritten) << index;
    expect_finite_outputs(p, 0, std::to_string(index));
  }
}

TEST(Robustness, SilenceAfterLoudStaysClean) {
  // Long silence after a loud block: no value drifts into denormals or
  // non-finite territory on the way down.
  for (unsigned long index : kAll) {
    Processor p(Library::fresh(), index, 48000, 4096);
    engage(p);
    fill_program(p, 1.0f);
    p.run(4096);
    for (unsigned long in : p.audio_inputs()) std::fill(p.audio(in), p.audio(in) + 4096, 0.0f);
    for (int k = 0; k < 200; ++k) p.run(4096);
    for (unsigned long out : p.audio_outputs())
      for (int i = 0; i < 4096; ++i) {
        const float v = p.audio(out)[i];
        ASSERT_TRUE(v == 0.0f || v == kUnwritten ||
                    std::fabs(v) >= std::numeric_limits<float>::min())
            << index << " @" << i << " " << v;
      }
  }
}

}  // namespace
}  // namespace striptest
