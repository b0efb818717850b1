// The library's entry point and the eleven descriptors with their port
// tables. The tables are the contract with the engine and the console
// sections, which address ports by index.
#include <ladspa.h>

#include "strip_common.h"
#include "strip_processors.h"

namespace strip {
namespace {

constexpr LADSPA_PortDescriptor AIN = LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO;
constexpr LADSPA_PortDescriptor AOUT = LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO;
constexpr LADSPA_PortDescriptor CIN = LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL;
constexpr LADSPA_PortDescriptor COUT = LADSPA_PORT_OUTPUT | LADSPA_PORT_CONTROL;

constexpr int BB = LADSPA_HINT_BOUNDED_BELOW;
constexpr int BA = LADSPA_HINT_BOUNDED_ABOVE;
constexpr int TOG = LADSPA_HINT_TOGGLED;
constexpr int D0 = LADSPA_HINT_DEFAULT_0;
constexpr int D1 = LADSPA_HINT_DEFAULT_1;
constexpr int DMIN = LADSPA_HINT_DEFAULT_MINIMUM;
constexpr int DMID = LADSPA_HINT_DEFAULT_MIDDLE;
constexpr int DMAX = LADSPA_HINT_DEFAULT_MAXIMUM;

struct PortRow {
  LADSPA_PortDescriptor kind;
  const char* name;
  int hints;
  float lower, upper;
};

const char kMarker[] = "ruridiridivi6";

const PortRow kChannelPre[] = {
    {AIN, "input", 0, 0, 0},
    {AOUT, "output", 0, 0, 0},
};

const PortRow kChannelEq[] = {
    {COUT, kMarker, 0, 0, 0},
    {CIN, "EQ Enable", TOG | D0, 0, 1},
    {CIN, "Filt Enable", TOG | D0, 0, 1},
    {CIN, "Hi Bell Enable", TOG | D0, 0, 1},
    {CIN, "Lo Bell Enable", TOG | D0, 0, 1},
    {CIN, "HP Freq", BB | BA | DMIN, 0, 1},
    {CIN, "LP Freq", BB | BA | DMAX, 0, 1},
    {CIN, "Hi Freq", BB | BA | DMID, 0, 1},
    {CIN, "Hi Gain", BB | BA | DMID, 0, 1},
    {CIN, "Hi Mid Freq", BB | BA | DMID, 0, 1},
    {CIN, "Hi Mid Gain", BB | BA | DMID, 0, 1},
    {CIN, "Lo Mid Freq", BB | BA | DMID, 0, 1},
    {CIN, "Lo Mid Gain", BB | BA | DMID, 0, 1},
    {CIN, "Lo Freq", BB | BA | DMID, 0, 1},
    {CIN, "Lo Gain", BB | BA | DMID, 0, 1},
    {AIN, "input", 0, 0, 0},
    {AIN, "input", 0, 0, 0},
    {AOUT, "output", 0, 0, 0},
    {AOUT, "output", 0, 0, 0},
};

const PortRow kChannelComp[] = {
    {COUT, kMarker, 0, 0, 0},
    {CIN, "Enable", BB | BA | TOG | D0, 0, 1},
    {CIN, "Threshold", BB | BA | D0, -50, 3},
    {CIN, "Speed", BB | BA | D0, -1, 1},
    {CIN, "Mode", BB | BA | D0, 0, 3.1f},
    {CIN, "Makeup", BB | BA | D0, 0, 20},
    {COUT, "redux", DMAX, 0, 1},
    {AIN, "input", 0, 0, 0},
    {AIN, "input", 0, 0, 0},
    {AOUT, "output", 0, 0, 0},
    {AOUT, "output", 0, 0, 0},
};

const PortRow kMartenPre[] = {
    {CIN, "Tape Drive", BB | BA | DMID, -30, 10},
    {CIN, "Stereo Width", BB | BA | D1, 0, 1},
    {COUT, "sat_meter", BB | BA | D0, 0, 1},
    {AIN, "input", 0, 0, 0},
    {AIN, "input", 0, 0, 0},
    {AOUT, "output", 0, 0, 0},
    {AOUT, "output", 0, 0, 0},
};

const PortRow kMartenEq[] = {
    {COUT, kMarker, 0, 0, 0},
    {CIN, "Enable", TOG | D0, 0, 1},
    {CIN, "Hi Gain", BB | BA | D0, -9, 9},
    {CIN, "Mid Gain", BB | BA | D0, -9, 9},
    {CIN, "Lo Gain", BB | BA | D0, -9, 9},
    {AIN, "input", 0, 0, 0},
    {AIN, "input", 0, 0, 0},
    {AOUT, "output", 0, 0, 0},
    {AOUT, "output", 0, 0, 0},
};

const PortRow kMartenComp[] = {
    {COUT, kMarker, 0, 0, 0},
    {CIN, "Enable", TOG | D0, 0, 1},
    {CIN, "Thresh", BB | BA | D0, -30, 3},
    {CIN, "Speed", BB | BA | D0, -1, 1},
    {CIN, "Mode", BB | BA | D0, 0, 3.1f},
    {CIN, "Makeup", BB | BA | D0, 0, 10},
    {COUT, "redux", D0, 0, 1},
    {AIN, "input", 0, 0, 0},
    {AIN, "input", 0, 0, 0},
    {AOUT, "output", 0, 0, 0},
    {AOUT, "output", 0, 0, 0},
    {AIN, "#sidechain", 0, 0, 0},
};

const PortRow kMasterPre[] = {
    {CIN, "Tape Drive", BB | BA | DMID, -40, 0},
    {COUT, "sat_meter", BB | BA | D0, 0, 1},
    {COUT, "latency", 0, 0, 0},
    {AIN, "input", 0, 0, 0},
    {AIN, "input", 0, 0, 0},
    {AOUT, "output", 0, 0, 0},
    {AOUT, "output", 0, 0, 0},
};

const PortRow kMasterEq[] = {
    {COUT, kMarker, 0, 0, 0},
    {CIN, "Enable", TOG | D0, 0, 1},
    {CIN, "Hi Gain", BB | BA | D0, -6, 6},
    {CIN, "Mid Gain", BB | BA | D0, -6, 6},
    {CIN, "Lo Gain", BB | BA | D0, -6, 6},
    {AIN, "input", 0, 0, 0},
    {AIN, "input", 0, 0, 0},
    {AOUT, "output", 0, 0, 0},
    {AOUT, "output", 0, 0, 0},
};

const PortRow kMasterComp[] = {
    {COUT, kMarker, 0, 0, 0},
    {CIN, "Enable", TOG | D0, 0, 1},
    {CIN, "Threshold", BB | BA | D0, -20, 3},
    {CIN, "Speed", BB | BA | D0, -1, 1},
    {CIN, "Mode", BB | BA | D0, 0, 3.1f},
    {CIN, "Makeup", BB | BA | D0, 0, 10},
    {COUT, "redux", DMAX, 0, 1},
    {AIN, "input", 0, 0, 0},
    {AIN, "input", 0, 0, 0},
    {AOUT, "output", 0, 0, 0},
    {AOUT, "output", 0, 0, 0},
};

const PortRow kMasterPost[] = {
    {COUT, kMarker, 0, 0, 0},
    {CIN, "Limiter Enable", TOG | D1, 0, 1},
    {COUT, "lim redux", BB | BA, 0, 1},
    {COUT, "phase low", BB | BA, -1, 1},
    {COUT, "phase high", BB | BA, -1, 1},
    {COUT, "k14", BB | BA, 0, 1},
    {COUT, "latency", 0, 0, 0},
    {AIN, "input", 0, 0, 0},
    {AIN, "input", 0, 0, 0},
    {AOUT, "output", 0, 0, 0},
    {AOUT, "output", 0, 0, 0},
};

const PortRow kPanAmpSum[] = {
    {CIN, "stereo", TOG | D0, 0, 1},  {CIN, "gain", BB | BA | D0, 0, 20},
    {CIN, "pan", BB | BA | D0, 0, 1}, {COUT, "silent", TOG | D0, 0, 1},
    {AIN, "input", 0, 0, 0},          {AIN, "input", 0, 0, 0},
    {AOUT, "output", 0, 0, 0},        {AOUT, "output", 0, 0, 0},
};

// The port arrays each descriptor points to, filled from the tables above.
struct PortArrays {
  LADSPA_PortDescriptor kinds[kMaxPorts];
  const char* names[kMaxPorts];
  LADSPA_PortRangeHint hints[kMaxPorts];
};

struct Entry {
  unsigned long id;
  const char* label;
  const char* name;
  const PortRow* ports;
  unsigned long port_count;
  LADSPA_Handle (*instantiate)(const LADSPA_Descriptor*, unsigned long);
  void (*activate)(LADSPA_Handle);
  void (*run)(LADSPA_Handle, unsigned long);
  void (*cleanup)(LADSPA_Handle);
};

template <std::size_t N>
constexpr unsigned long count(const PortRow (&)[N]) {
  return N;
}

const Entry kEntries[] = {
    {9300, "plugin_channel_pre", "PRE", kChannelPre, count(kChannelPre), channel_pre_instantiate,
     channel_pre_activate, channel_pre_run, strip_cleanup},
    {9399, "plugin_channel_eq", "EQ", kChannelEq, count(kChannelEq), channel_eq_instantiate,
     channel_eq_activate, channel_eq_run, strip_cleanup},
    {9302, "plugin_channel_comp", "Comp", kChannelComp, count(kChannelComp),
     channel_comp_instantiate, channel_comp_activate, channel_comp_run, strip_cleanup},
    {9304, "plugin_marten_pre", "Input Stage", kMartenPre, count(kMartenPre),
     marten_pre_instantiate, marten_pre_activate, marten_pre_run, strip_cleanup},
    {9305, "plugin_marten_eq", "EQ", kMartenEq, count(kMartenEq), marten_eq_instantiate,
     marten_eq_activate, marten_eq_run, strip_cleanup},
    {9306, "plugin_marten_comp", "Comp", kMartenComp, count(kMartenComp), marten_comp_instantiate,
     marten_comp_activate, marten_comp_run, strip_cleanup},
    {9336, "plugin_master_pre", "Input Stage", kMasterPre, count(kMasterPre),
     master_pre_instantiate, master_pre_activate, master_pre_run, strip_cleanup},
    {9337, "plugin_master_eq", "EQ", kMasterEq, count(kMasterEq), master_eq_instantiate,
     master_eq_activate, master_eq_run, strip_cleanup},
    {9338, "plugin_master_comp", "Comp", kMasterComp, count(kMasterComp), master_comp_instantiate,
     master_comp_activate, master_comp_run, strip_cleanup},
    {9339, "plugin_master_post", "Marten Limiter", kMasterPost, count(kMasterPost),
     master_post_instantiate, master_post_activate, master_post_run, master_post_cleanup},
    {9396, "plugin_pan_amp_sum", "PAN", kPanAmpSum, count(kPanAmpSum), pan_amp_sum_instantiate,
     pan_amp_sum_activate, pan_amp_sum_run, strip_cleanup},
};
constexpr int kCount = sizeof kEntries / sizeof kEntries[0];

PortArrays g_ports[kCount];
LADSPA_Descriptor g_descriptors[kCount];

void build_descriptors() {
  for (int k = 0; k < kCount; ++k) {
    const Entry& e = kEntries[k];
    PortArrays& a = g_ports[k];
    for (unsigned long p = 0; p < e.port_count; ++p) {
      a.kinds[p] = e.ports[p].kind;
      a.names[p] = e.ports[p].name;
      a.hints[p] = LADSPA_PortRangeHint{e.ports[p].hints, e.ports[p].lower, e.ports[p].upper};
    }
    LADSPA_Descriptor& d = g_descriptors[k];
    d.UniqueID = e.id;
    d.Label = e.label;
    d.Properties = LADSPA_PROPERTY_HARD_RT_CAPABLE;
    d.Name = e.name;
    d.Maker = "Tidewave Audio";
    d.Copyright = "Copyright (C) Tidewave Audio";
    d.PortCount = e.port_count;
    d.PortDescriptors = a.kinds;
    d.PortNames = a.names;
    d.PortRangeHints = a.hints;
    d.ImplementationData = nullptr;
    d.instantiate = e.instantiate;
    d.connect_port = strip_connect_port;
    d.activate = e.activate;
    d.run = e.run;
    d.run_adding = nullptr;
    d.set_run_adding_gain = nullptr;
    d.deactivate = nullptr;
    d.cleanup = e.cleanup;
  }
}

bool initialise() {
  build_sine_table();
  build_descriptors();
  return true;
}

}  // namespace
}  // namespace strip

// Indices 3 and 4 both name the mix-bus input stage and return one record.
extern "C" __attribute__((visibility("default"))) const LADSPA_Descriptor* ladspa_descriptor(
    unsigned long index) {
  // A function-local static makes the one-time set-up safe even if a host
  // asks from two threads at once.
  static const bool ready = strip::initialise();
  (void)ready;
  static const signed char kMap[12] = {0, 1, 2, 3, 3, 4, 5, 6, 7, 8, 9, 10};
  if (index > 11) return nullptr;
  return &strip::g_descriptors[kMap[index]];
}
