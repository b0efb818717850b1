// Descriptor identities and port tables: the contract with the engine and
// the console sections, which address ports by index.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "strip_host.h"

namespace striptest {
namespace {

// Compares what the library publishes about its processors with a table written out by hand, then
// checks how it answers odd requests. The table is walked entry by entry and port by port, so a
// changed name, hint, bound or position fails at that port. Further tests look up indices, make a
// first call past the end, create instances at rates outside the accepted range and connect ports
// that do not exist. They share one library, except for the first-call test, which needs one that
// nobody has asked yet.
constexpr int AIN = LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO;
constexpr int AOUT = LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO;
constexpr int CIN = LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL;
constexpr int COUT = LADSPA_PORT_OUTPUT | LADSPA_PORT_CONTROL;
constexpr int BB = LADSPA_HINT_BOUNDED_BELOW, BA = LADSPA_HINT_BOUNDED_ABOVE,
              TOG = LADSPA_HINT_TOGGLED;
// The default hints are values of one bit field, not separate flags: minimum is 0x40, low 0x80 and
// middle 0xC0. A port may therefore combine only one of them with the bound and toggle flags.
constexpr int D0 = LADSPA_HINT_DEFAULT_0, D1 = LADSPA_HINT_DEFAULT_1,
              DMIN = LADSPA_HINT_DEFAULT_MINIMUM;
constexpr int DMID = LADSPA_HINT_DEFAULT_MIDDLE, DMAX = LADSPA_HINT_DEFAULT_MAXIMUM;

// The bounds are compared even where no hint declares them valid, as with the toggles, so lo and
// hi must hold the exact published numbers.
struct Port {
  const char* name;
  int kind, hints;
  float lo, hi;
};
// The index is what the lookup takes and the id is the published UniqueID. The two do not run in
// step: index 1 has 9399 and index 2 has 9302.
struct Expected {
  unsigned long index, id;
  const char *label, *name;
  std::vector<Port> ports;
};

// Left comes before right in both pairs, and the names are the same, so only the position tells
// the sides apart.
const std::vector<Port> kStereoIo = {{"input", AIN, 0, 0, 0},
                                     {"input", AIN, 0, 0, 0},
                                     {"output", AOUT, 0, 0, 0},
                                     {"output", AOUT, 0, 0, 0}};

// The audio ports start at the number of controls, and the tail follows them. The seven controls
// of a compressor put the audio at 7 to 10 and the bus compressor's key at 11; the fifteen of the
// track equaliser put it at 15 to 18. Adding or removing a control moves every audio port behind
// it.
std::vector<Port> with_io(std::vector<Port> v, std::vector<Port> tail = {}) {
  v.insert(v.end(), kStereoIo.begin(), kStereoIo.end());
  v.insert(v.end(), tail.begin(), tail.end());
  return v;
}

// Index 4 has no entry because it returns the same descriptor as 3, which IndexMapping checks.
const std::vector<Expected>& expected() {
  static const std::vector<Expected> e = {
      {0, 9300, "plugin_channel_pre", "PRE", {{"input", AIN, 0, 0, 0}, {"output", AOUT, 0, 0, 0}}},
      {1, 9399, "plugin_channel_eq", "EQ",
       with_io({{"ruridiridivi6", COUT, 0, 0, 0},
                {"EQ Enable", CIN, TOG | D0, 0, 1},
                {"Filt Enable", CIN, TOG | D0, 0, 1},
                {"Hi Bell Enable", CIN, TOG | D0, 0, 1},
                {"Lo Bell Enable", CIN, TOG | D0, 0, 1},
                {"HP Freq", CIN, BB | BA | DMIN, 0, 1},
                {"LP Freq", CIN, BB | BA | DMAX, 0, 1},
                {"Hi Freq", CIN, BB | BA | DMID, 0, 1},
                {"Hi Gain", CIN, BB | BA | DMID, 0, 1},
                {"Hi Mid Freq", CIN, BB | BA | DMID, 0, 1},
                {"Hi Mid Gain", CIN, BB | BA | DMID, 0, 1},
                {"Lo Mid Freq", CIN, BB | BA | DMID, 0, 1},
                {"Lo Mid Gain", CIN, BB | BA | DMID, 0, 1},
                {"Lo Freq", CIN, BB | BA | DMID, 0, 1},
                {"Lo Gain", CIN, BB | BA | DMID, 0, 1}})},
      {2, 9302, "plugin_channel_comp", "Comp",
       with_io({{"ruridiridivi6", COUT, 0, 0, 0},
                {"Enable", CIN, BB | BA | TOG | D0, 0, 1},
                {"Threshold", CIN, BB | BA | D0, -50, 3},
                {"Speed", CIN, BB | BA | D0, -1, 1},
                {"Mode", CIN, BB | BA | D0, 0, 3.1f},
                {"Makeup", CIN, BB | BA | D0, 0, 20},
                {"redux", COUT, DMAX, 0, 1}})},
      {3, 9304, "plugin_marten_pre", "Input Stage",
       with_io({{"Tape Drive", CIN, BB | BA | DMID, -30, 10},
                {"Stereo Width", CIN, BB | BA | D1, 0, 1},
                {"sat_meter", COUT, BB | BA | D0, 0, 1}})},
      {5, 9305, "plugin_marten_eq", "EQ",
       with_io({{"ruridiridivi6", COUT, 0, 0, 0},
                {"Enable", CIN, TOG | D0, 0, 1},
                {"Hi Gain", CIN, BB | BA | D0, -9, 9},
                {"Mid Gain", CIN, BB | BA | D0, -9, 9},
                {"Lo Gain", CIN, BB | BA | D0, -9, 9}})},
      {6, 9306, "plugin_marten_comp", "Comp",
       with_io({{"ruridiridivi6", COUT, 0, 0, 0},
                {"Enable", CIN, TOG | D0, 0, 1},
                {"Thresh", CIN, BB | BA | D0, -30, 3},
                {"Speed", CIN, BB | BA | D0, -1, 1},
                {"Mode", CIN, BB | BA | D0, 0, 3.1f},
                {"Makeup", CIN, BB | BA | D0, 0, 10},
                {"redux", COUT, D0, 0, 1}},
               {{"#sidechain", AIN, 0, 0, 0}})},
      {7, 9336, "plugin_master_pre", "Input Stage",
       with_io({{"Tape Drive", CIN, BB | BA | DMID, -40, 0},
                {"sat_meter", COUT, BB | BA | D0, 0, 1},
                {"latency", COUT, 0, 0, 0}})},
      {8, 9337, "plugin_master_eq", "EQ",
       with_io({{"ruridiridivi6", COUT, 0, 0, 0},
                {"Enable", CIN, TOG | D0, 0, 1},
                {"Hi Gain", CIN, BB | BA | D0, -6, 6},
                {"Mid Gain", CIN, BB | BA | D0, -6, 6},
                {"Lo Gain", CIN, BB | BA | D0, -6, 6}})},
      {9, 9338, "plugin_master_comp", "Comp",
       with_io({{"ruridiridivi6", COUT, 0, 0, 0},
                {"Enable", CIN, TOG | D0, 0, 1},
                {"Threshold", CIN, BB | BA | D0, -20, 3},
                {"Speed", CIN, BB | BA | D0, -1, 1},
                {"Mode", CIN, BB | BA | D0, 0, 3.1f},
                {"Makeup", CIN, BB | BA | D0, 0, 10},
                {"redux", COUT, DMAX, 0, 1}})},
      {10, 9339, "plugin_master_post", "Marten Limiter",
       with_io({{"ruridiridivi6", COUT, 0, 0, 0},
                {"Limiter Enable", CIN, TOG | D1, 0, 1},
                {"lim redux", COUT, BB | BA, 0, 1},
                {"phase low", COUT, BB | BA, -1, 1},
                {"phase high", COUT, BB | BA, -1, 1},
                {"k14", COUT, BB | BA, 0, 1},
                {"latency", COUT, 0, 0, 0}})},
      {11, 9396, "plugin_pan_amp_sum", "PAN",
       with_io({{"stereo", CIN, TOG | D0, 0, 1},
                {"gain", CIN, BB | BA | D0, 0, 20},
                {"pan", CIN, BB | BA | D0, 0, 1},
                {"silent", COUT, TOG | D0, 0, 1}})},
  };
  return e;
}

TEST(Descriptors, IdentitiesAndPortTablesAreExact) {
  auto lib = Library::shared();
  for (const Expected& e : expected()) {
    SCOPED_TRACE(e.label);
    const LADSPA_Descriptor* d = lib->descriptor(e.index);
    // The lines below read through the pointer, so a null has to end the test here.
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->UniqueID, e.id);
    EXPECT_STREQ(d->Label, e.label);
    EXPECT_STREQ(d->Name, e.name);
    EXPECT_STREQ(d->Maker, "Tidewave Audio");
    EXPECT_NE(d->Copyright, nullptr);
    // Equality also rules out the other property bits. In particular
    // LADSPA_PROPERTY_INPLACE_BROKEN must be clear, which tells a host that it may use one buffer
    // for input and output.
    EXPECT_EQ(d->Properties, LADSPA_PROPERTY_HARD_RT_CAPABLE);
    EXPECT_EQ(d->ImplementationData, nullptr);
    EXPECT_EQ(d->run_adding, nullptr);
    EXPECT_EQ(d->set_run_adding_gain, nullptr);
    EXPECT_EQ(d->deactivate, nullptr);
    ASSERT_NE(d->activate, nullptr);
    // Has to stop the test on a mismatch, since the loop indexes the descriptor's arrays by the
    // size of the expected table.
    ASSERT_EQ(d->PortCount, e.ports.size());
    for (size_t p = 0; p < e.ports.size(); ++p) {
      SCOPED_TRACE("port " + std::to_string(p));
      EXPECT_STREQ(d->PortNames[p], e.ports[p].name);
      EXPECT_EQ(d->PortDescriptors[p], e.ports[p].kind);
      EXPECT_EQ(d->PortRangeHints[p].HintDescriptor, e.ports[p].hints);
      EXPECT_EQ(d->PortRangeHints[p].LowerBound, e.ports[p].lo);
      EXPECT_EQ(d->PortRangeHints[p].UpperBound, e.ports[p].hi);
    }
  }
}

TEST(Descriptors, IndexMapping) {
  auto lib = Library::shared();
  EXPECT_EQ(lib->descriptor(3), lib->descriptor(4));
  // A LADSPA host counts up until it gets null, so 12 must be the first index without a
  // descriptor.
  EXPECT_EQ(lib->descriptor(12), nullptr);
  EXPECT_EQ(lib->descriptor(1000000), nullptr);
  std::vector<const LADSPA_Descriptor*> seen;
  for (unsigned long i = 0; i < 12; ++i) seen.push_back(lib->descriptor(i));
  // Compares 65 of the 66 pairs by address; the one left out is the pair that must be equal.
  for (unsigned long i = 0; i < 12; ++i)
    for (unsigned long j = i + 1; j < 12; ++j)
      if (!(i == 3 && j == 4)) {
        EXPECT_NE(seen[i], seen[j]) << i << " " << j;
      }
}

TEST(Descriptors, FirstCallPastTheEndStillInitialises) {
  auto lib = Library::fresh();
  // This must be the library's first lookup. With a valid index before it, the test would no
  // longer show that a failed lookup does the set-up too.
  EXPECT_EQ(lib->descriptor(12), nullptr);
  const LADSPA_Descriptor* d = lib->descriptor(0);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->PortCount, 2u);
  EXPECT_STREQ(d->PortNames[0], "input");
  EXPECT_EQ(d->PortDescriptors[1], AOUT);
  // The quarter-sine table is built too: the pan law reads it.
  Processor pan(lib, kPanAmpSum);
  pan.control("gain") = 1.0f;
  pan.control("pan") = 0.5f;
  // Four control ports come first, so 4 is the left input and 6 the left output.
  std::fill(pan.audio(4), pan.audio(4) + 64, 1.0f);
  pan.run(64);
  EXPECT_GT(pan.audio(6)[0], 0.0f);
}

// A rate outside 30001..199999 Hz is not refused: the instance runs as at
// 44100 Hz, so its filters and time constants are those of 44100 Hz. The
// drive stage designs its shelves from the rate and glides its gains per
// tick, so its output shows both the rate and the tick interval.
TEST(Descriptors, UnsupportedRatesRunAs44100) {
  auto lib = Library::shared();
  // The samples are computed for 44100 Hz whatever rate the instance gets, so a difference in the
  // output can only come from the processor.
  const auto l = sine(150, 44100, 4096, 0.6), r = sine(7000, 44100, 4096, 0.4);
  // Builds a new processor for each call, so that every rendering starts from the same state, and
  // copies both outputs, left then right, because the processor's buffers end with it.
  auto render = [&](unsigned long rate) {
    Processor p(lib, kMartenPre, rate);
    // Moves the drive away from 0 dB, so that the gains have somewhere to glide and the tick
    // interval shows in the samples.
    p.control("Tape Drive") = 6.0f;
    p.run_with({l.data(), r.data()}, l.size());
    const auto out = p.audio_outputs();
    std::vector<float> y(p.audio(out[0]), p.audio(out[0]) + l.size());
    y.insert(y.end(), p.audio(out[1]), p.audio(out[1]) + l.size());
    return y;
  };
  const std::vector<float> at44100 = render(44100);
  // 30000 and 200000 are the nearest rates that fall back; 30001 and 199999 below are the
  // outermost that are kept.
  for (unsigned long rate : {0ul, 8000ul, 30000ul, 200000ul, 1000000ul}) {
    SCOPED_TRACE(rate);
    EXPECT_EQ(render(rate), at44100);
  }
  for (unsigned long rate : {30001ul, 48000ul, 199999ul}) {
    SCOPED_TRACE(rate);
    EXPECT_NE(render(rate), at44100);
  }
}

TEST(Descriptors, ConnectPortIgnoresPortsPastTheTable) {
  Processor p(Library::shared(), kChannelPre);
  float dummy = 0;
  // The table holds ports 0 and 1, so 2 is the first index past it. The frame run afterwards shows
  // that the real connections survived both calls.
  p.connect(2, &dummy);
  p.connect(1000, &dummy);
  p.audio(0)[0] = 0.25f;
  p.run(1);
  EXPECT_NEAR(p.audio(1)[0], 0.25f, 1e-6);
}

}  // namespace
}  // namespace striptest
