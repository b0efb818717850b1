#include "phaser_processor.h"

#include <lv2/atom/util.h>
#include <lv2/time/time.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vkfa {
namespace {

struct VoicingInfo {
  float k;
  int stages;
  bool bank_b;
  int32_t stage_shape;
};

VoicingInfo voicing_info(int v) {
  switch (v) {
    case 1: return {0.4f, 7, false, 0};
    case 2: return {0.45f, 11, false, 0};
    case 3: return {0.33f, 9, false, 0};
    case 4: return {0.68f, 16, true, kLfoRampUp};
    case 5: return {0.68f, 16, true, kLfoRampDown};
    default: return {0.72f, 5, v > 3, kLfoRampUp};
  }
}

// Port values may be anything a host sends, NaN included.
int to_int(float x) {
  if (!(x > -1e6f && x < 1e6f)) return 0;
  return static_cast<int>(x);
}

// NaN goes to the lower bound.
template <typename T>
T clamp_nan_low(T x, T lo, T hi) {
  if (!(x > lo)) return lo;
  return x < hi ? x : hi;
}

float port_or_zero(const float* p) { return p ? *p : 0.0f; }

void init_post_filter(PhaserInstance& p) {
  filter_section_init(p.post, kFilterHighPass1, 0.0, 10.0, 1.1, p.rate);
  p.post_z_right[0] = p.post_z_right[1] = 0;
}

void rebuild_banks(PhaserInstance& p) {
  for (int c = 0; c < 2; ++c) {
    for (int k = 0; k < kStages; ++k) {
      if (k == 0)
        filter_section_init(p.bank_a[c][k], kFilterPeaking, -7.0, 800.0, 0.5, p.rate);
      else if (k & 1)
        filter_section_init(p.bank_a[c][k], kFilterPeaking, 9.0, 800.0, 1.1, p.rate);
      else
        filter_section_init(p.bank_a[c][k], kFilterNotch, 6.0, 800.0, 1.1, p.rate);
      filter_section_init(p.bank_b[c][k], kFilterPeaking, -9.0, 800.0, 1.1, p.rate);
    }
  }
}

void read_transport(PhaserInstance& p) {
  if (!p.control) return;
  const PhaserUrids& u = p.uris;
  LV2_ATOM_SEQUENCE_FOREACH(p.control, ev) {
    if (ev->body.type != u.atom_Blank && ev->body.type != u.atom_Object) continue;
    const auto* obj = reinterpret_cast<const LV2_Atom_Object*>(&ev->body);
    if (obj->body.otype != u.time_Position) continue;
    const LV2_Atom *frame = nullptr, *bar = nullptr, *bar_beat = nullptr, *beat_unit = nullptr,
                   *beats_per_bar = nullptr, *bpm = nullptr, *speed = nullptr;
    lv2_atom_object_get(obj, u.time_frame, &frame, u.time_bar, &bar, u.time_barBeat, &bar_beat,
                        u.time_beatUnit, &beat_unit, u.time_beatsPerBar, &beats_per_bar,
                        u.time_beatsPerMinute, &bpm, u.time_speed, &speed, 0);
    const bool bpm_ok = bpm && bpm->type == u.atom_Float;
    if (bpm_ok) p.host_tempo = reinterpret_cast<const LV2_Atom_Float*>(bpm)->body;
    if (frame && frame->type == u.atom_Long)
      p.host_frame = reinterpret_cast<const LV2_Atom_Long*>(frame)->body;
    if (bpm_ok && beats_per_bar && beats_per_bar->type == u.atom_Float && bar &&
        bar->type == u.atom_Long && bar_beat && bar_beat->type == u.atom_Float && beat_unit &&
        beat_unit->type == u.atom_Int && speed && speed->type == u.atom_Float) {
      p.host_beat_unit = reinterpret_cast<const LV2_Atom_Int*>(beat_unit)->body;
      p.host_speed = reinterpret_cast<const LV2_Atom_Float*>(speed)->body;
      const float beats =
          (static_cast<float>(reinterpret_cast<const LV2_Atom_Long*>(bar)->body) *
               reinterpret_cast<const LV2_Atom_Float*>(beats_per_bar)->body +
           reinterpret_cast<const LV2_Atom_Float*>(bar_beat)->body) *
          static_cast<float>(p.host_beat_unit);
      p.host_position = beats * 0.25;
    }
  }
}

void write_empty_notify(PhaserInstance& p) {
  LV2_Atom_Sequence* seq = p.notify;
  if (!seq || seq->atom.size < 16) return;
  seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
  seq->atom.type = p.uris.atom_Sequence;
  seq->body.unit = 0;
  seq->body.pad = 0;
}

struct RunSetup {
  int v;
  VoicingInfo info;
  float g_fb;
  double position;
  double tempo;
  float lo_freq, range, width, wet;
};

void set_lfos(PhaserInstance& p, const RunSetup& s) {
  float* const* port = p.ports;
  LfoState& a = p.lfo_a;
  const int shape = to_int(std::floor(port_or_zero(port[kPortShape]) + 0.1f));
  a.shape = (shape >= 1 && shape <= 7) ? shape : 0;
  a.bias = clamp_nan_low(port_or_zero(port[kPortBias]), 0.0f, 1.0f);
  a.phase_offset = clamp_nan_low(std::fmod(port_or_zero(port[kPortPhase]), 1.0f), 0.0f, 1.0f);
  a.period = port_or_zero(port[kPortDivision]);
  for (int k = 0; k < 8; ++k) a.points[k] = port_or_zero(port[kPortPoint0 + k]);
  for (int i = 0; i < s.info.stages; ++i) {
    LfoState& l = p.stage_lfo[i];
    l.shape = s.info.stage_shape;
    l.bias = a.bias;
    l.phase_offset = static_cast<float>(i) / s.info.stages;
    l.period = 8.0f * a.period;
    std::memcpy(l.points, a.points, sizeof a.points);
  }
}

void update_bank_a(PhaserInstance& p, const RunSetup& s, int c, float extra) {
  const float L = lfo_value(p.lfo_a, s.position, extra);
  float step, f0, q;
  if (s.v == 3) {
    step = L * s.range * 0.125f + 0.25f;
    f0 = 0.25f * s.lo_freq;
    q = 2.8f;
  } else {
    step = s.v == 2 ? 0.25f : (s.v == 1 ? 1.0f : 0.5f);
    const float d = (s.v == 1 || s.v == 2) ? 0.25f * s.lo_freq : s.lo_freq;
    f0 = std::exp2(L * s.range) * d;
    q = 1.1f;
  }
  double ratio = 1.0;
  for (int k = 0; k < s.info.stages; ++k) {
    FilterSection& f = p.bank_a[c][k];
    f.freq_t = clamp_nan_low(ratio * f0, 20.0, 16000.0);
    if (k >= 1) f.q_t = q;
    phaser_compute_coefficients(f);
    ratio *= 1.0 + step;
  }
}

void update_bank_b(PhaserInstance& p, const RunSetup& s, int c, float extra) {
  for (int k = 0; k < s.info.stages; ++k) {
    const float V = lfo_value(p.stage_lfo[k], s.position, extra);
    FilterSection& f = p.bank_b[c][k];
    f.freq_t = clamp_nan_low(40.0 * std::exp2(8.0 * V), 20.0, 16000.0);
    const float l = V < 0.5f ? 2.0f * V : (V - 0.5f) * -2.0f + 1.0f;
    if (k & 1) {
      f.gain_t = 10.0 * l;
      f.q_t = 10.1;
    } else {
      f.gain_t = -30.0 * l;
      f.q_t = 20.1;
    }
    phaser_compute_coefficients(f);
  }
}

double post_tick(FilterSection& f, double* z, double x) {
  const double y = f.b0 * x + z[0];
  z[0] = f.b1 * x + f.c1 * y + z[1];
  z[1] = f.b2 * x + f.c2 * y;
  return y;
}

void sanitize(double& z) {
  if (!std::isfinite(z)) z = 0;
}

void sanitize(float& z) {
  if (!std::isfinite(z)) z = 0;
}

template <int Channels>
void run(PhaserInstance& p, uint32_t n) {
  float* const* port = p.ports;
  write_empty_notify(p);
  read_transport(p);
  if (!port[kPortInL] || !port[kPortOutL]) return;
  if (Channels == 2 && (!port[kPortInR] || !port[kPortOutR])) return;

  RunSetup s;
  s.v = to_int(std::floor(port_or_zero(port[kPortVoicing])) + 0.1f);
  s.info = voicing_info(s.v);
  // Regeneration beyond its range makes the loop diverge faster than the
  // limiter's envelope can follow.
  s.g_fb = clamp_nan_low(port_or_zero(port[kPortRegen]), 0.0f, 1.0f) * s.info.k;
  if (s.v != p.last_voicing) {
    rebuild_banks(p);
    p.last_voicing = s.v;
  }
  set_lfos(p, s);

  const float h = port_or_zero(port[kPortSync]);
  const float B = port_or_zero(port[kPortBpm]);
  const double R = p.rate;
  if (h == 2.0f) {
    s.position = static_cast<double>(p.host_frame) / R / 60.0 * B;
    s.tempo = B * p.host_speed;
  } else if (h == 1.0f) {
    s.position = p.host_position;
    s.tempo = p.host_speed * p.host_tempo;
  } else {
    s.position = p.lfo_position;
    s.tempo = B;
  }
  if (!std::isfinite(s.position)) s.position = 0;
  if (!std::isfinite(s.tempo)) s.tempo = 0;
  s.lo_freq = port_or_zero(port[kPortLoFreq]);
  s.range = port_or_zero(port[kPortRange]);
  s.width = Channels == 2 ? clamp_nan_low(port_or_zero(port[kPortWidth]), 0.0f, 1.0f) : 0.0f;
  s.wet = port_or_zero(port[kPortMix]) / 100.0f + 1e-6f;
  if (!std::isfinite(s.wet)) s.wet = 1e-6f;

  const uint32_t U = p.rate <= 60000 ? 32 : 64;
  const double advance = U * ((s.tempo / 60.0) / R);
  const int stages = s.info.stages;
  const bool bank_b = s.info.bank_b;
  const float* in[2] = {port[kPortInL], Channels == 2 ? port[kPortInR] : nullptr};
  float* out[2] = {port[kPortOutL], Channels == 2 ? port[kPortOutR] : nullptr};
  const float a = p.env_a, one_minus_a = p.env_1ma;
  float env_in = p.env_in, env_out = p.env_out;
  float G = 1.0f;

  for (uint32_t i = 0; i < n; ++i) {
    if (i % U == 0) {
      for (int c = 0; c < Channels; ++c) {
        const float extra = c == 0 ? 0.0f : s.width;
        if (bank_b)
          update_bank_b(p, s, c, extra);
        else
          update_bank_a(p, s, c, extra);
      }
      phaser_compute_coefficients(p.post);
      s.position += advance;
    }
    p.seed = static_cast<int32_t>(static_cast<uint32_t>(p.seed) * 16807u);
    const float noise = static_cast<float>(p.seed) * 4.6566e-16f;

    float y[2], x_in[2];
    float sum_in = 0, sum_out = 0;
    for (int c = 0; c < Channels; ++c) {
      x_in[c] = in[c][i];
      float x = s.g_fb * p.feedback[c] + x_in[c] + noise;
      FilterSection* bank = bank_b ? p.bank_b[c] : p.bank_a[c];
      for (int k = 0; k < stages; ++k) x = static_cast<float>(filter_section_tick(bank[k], x));
      y[c] = static_cast<float>(c == 0 ? filter_section_tick(p.post, x)
                                       : post_tick(p.post, p.post_z_right, x));
      sum_in += std::fabs(x_in[c]);
      sum_out += std::fabs(y[c]);
    }
    env_in = sum_in * one_minus_a + env_in * a + 1e-24f;
    env_out = sum_out * 0.25f * one_minus_a + env_out * a + 1e-24f;
    G = env_out > env_in ? env_in / (env_out + 1e-6f) : 1.0f;
    for (int c = 0; c < Channels; ++c) {
      p.feedback[c] = y[c] * G;
      out[c][i] = y[c] * s.wet + x_in[c] * (1.0f - s.wet);
    }
  }

  sanitize(env_in);
  sanitize(env_out);
  p.env_in = env_in;
  p.env_out = env_out;
  for (int c = 0; c < 2; ++c) {
    sanitize(p.feedback[c]);
    for (int k = 0; k < stages; ++k) {
      sanitize(p.bank_a[c][k].z1);
      sanitize(p.bank_a[c][k].z2);
      sanitize(p.bank_b[c][k].z1);
      sanitize(p.bank_b[c][k].z2);
    }
  }
  sanitize(p.post.z1);
  sanitize(p.post.z2);
  sanitize(p.post_z_right[0]);
  sanitize(p.post_z_right[1]);

  const double frames = static_cast<double>(n) * p.host_speed;
  if (std::isfinite(frames)) p.host_frame += static_cast<int64_t>(frames);
  p.lfo_position = s.position;
  p.host_position = s.position;
  if (port[kPortLfoOut]) *port[kPortLfoOut] = bank_b ? p.stage_lfo[0].raw_phase : p.lfo_a.raw_phase;
  if (port[kPortLimiterOut]) *port[kPortLimiterOut] = G < 1.0f ? 1.0f : 0.0f;
}

const LV2_Descriptor kDescriptors[2] = {
    {VKFA_PHASER_MONO_URI, phaser_instantiate, phaser_connect_port, phaser_activate,
     phaser_run_mono, phaser_deactivate, phaser_cleanup, [](const char*) -> const void* { return nullptr; }},
    {VKFA_PHASER_STEREO_URI, phaser_instantiate, phaser_connect_port, phaser_activate,
     phaser_run_stereo, phaser_deactivate, phaser_cleanup, [](const char*) -> const void* { return nullptr; }},
};

}  // namespace

LV2_Handle phaser_instantiate(const LV2_Descriptor*, double rate, const char*,
                              const LV2_Feature* const* features) {
  const LV2_URID_Map* map = nullptr;
  for (int i = 0; features && features[i]; ++i) {
    if (!std::strcmp(features[i]->URI, LV2_URID__map))
      map = static_cast<const LV2_URID_Map*>(features[i]->data);
  }
  if (!map) return nullptr;
  auto* p = new (std::nothrow) PhaserInstance();
  if (!p) return nullptr;

  PhaserUrids& u = p->uris;
  u.atom_Blank = map->map(map->handle, LV2_ATOM__Blank);
  u.atom_Object = map->map(map->handle, LV2_ATOM__Object);
  u.atom_Sequence = map->map(map->handle, LV2_ATOM__Sequence);
  u.atom_Float = map->map(map->handle, LV2_ATOM__Float);
  u.atom_Int = map->map(map->handle, LV2_ATOM__Int);
  u.atom_Long = map->map(map->handle, LV2_ATOM__Long);
  u.time_Position = map->map(map->handle, LV2_TIME__Position);
  u.time_bar = map->map(map->handle, LV2_TIME__bar);
  u.time_barBeat = map->map(map->handle, LV2_TIME__barBeat);
  u.time_beatUnit = map->map(map->handle, LV2_TIME__beatUnit);
  u.time_beatsPerBar = map->map(map->handle, LV2_TIME__beatsPerBar);
  u.time_beatsPerMinute = map->map(map->handle, LV2_TIME__beatsPerMinute);
  u.time_speed = map->map(map->handle, LV2_TIME__speed);
  u.time_frame = map->map(map->handle, LV2_TIME__frame);
  lv2_atom_forge_init(&p->forge, const_cast<LV2_URID_Map*>(map));

  p->seed = 1;
  // Rates beyond int32 are meaningless; keep the truncation defined.
  p->rate = (rate > 0 && rate < 2e9) ? static_cast<int32_t>(rate) : 0;
  if (p->rate <= 0) p->rate = 44100;
  p->last_voicing = -1;
  init_post_filter(*p);
  p->env_a = std::exp(-1.0f / (static_cast<float>(p->rate) * 0.12f));
  p->env_1ma = 1.0f - p->env_a;
  return p;
}

void phaser_connect_port(LV2_Handle instance, uint32_t index, void* buffer) {
  auto* p = static_cast<PhaserInstance*>(instance);
  if (index == kPortControl)
    p->control = static_cast<const LV2_Atom_Sequence*>(buffer);
  else if (index == kPortNotify)
    p->notify = static_cast<LV2_Atom_Sequence*>(buffer);
  else if (index < kPortCount)
    p->ports[index] = static_cast<float*>(buffer);
}

void phaser_activate(LV2_Handle instance) {
  auto* p = static_cast<PhaserInstance*>(instance);
  p->feedback[0] = p->feedback[1] = 0;
  p->env_in = p->env_out = 0;
  p->last_voicing = -1;
  init_post_filter(*p);
  p->lfo_position = 0;
}

void phaser_run_mono(LV2_Handle instance, uint32_t n) { run<1>(*static_cast<PhaserInstance*>(instance), n); }
void phaser_run_stereo(LV2_Handle instance, uint32_t n) { run<2>(*static_cast<PhaserInstance*>(instance), n); }
void phaser_deactivate(LV2_Handle) {}
void phaser_cleanup(LV2_Handle instance) { delete static_cast<PhaserInstance*>(instance); }

const LV2_Descriptor* phaser_descriptor(uint32_t index) { return index < 2 ? &kDescriptors[index] : nullptr; }

}  // namespace vkfa
