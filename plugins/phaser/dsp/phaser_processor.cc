/*
 * Runs a mono and a stereo LV2 phaser on one instance type, with a single templated run() behind
 * both. Each call reads transport and controls into a RunSetup, then alternates a modulation
 * update with a short stretch of audio. The update moves the LFOs and filter targets and
 * recomputes coefficients; process_block() then sends the samples through the active filter bank
 * and the post filter, with limited feedback around the loop. Filter state, feedback and envelopes
 * are copied out of the instance at the start of a call and back at its end, so the instance is
 * not current in between.
 */
#include "phaser_processor.h"

#include <emmintrin.h>
#include <lv2/atom/util.h>
#include <lv2/time/time.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vkfa {
namespace {

// k scales the regeneration control, and stages must be a count block_function() has a case for.
// stage_shape matters for bank B, whose stages each have their own LFO.
struct VoicingInfo {
  float k;
  int stages;
  bool bank_b;
  int32_t stage_shape;
};

VoicingInfo voicing_info(int v) {
  switch (v) {
    case 1:
      return {0.4f, 7, false, 0};
    case 2:
      return {0.45f, 11, false, 0};
    case 3:
      return {0.33f, 9, false, 0};
    case 4:
      return {0.68f, 16, true, kLfoRampUp};
    case 5:
      return {0.68f, 16, true, kLfoRampDown};
    default:
      // Any other number gets five stages: 0 and below use bank A, 6 and above bank B.
      return {0.72f, 5, v > 3, kLfoRampUp};
  }
}

// Port values may be anything a host sends, NaN included; a huge value
// keeps its side of zero.
int to_int(float x) {
  // NaN fails both range tests and is caught by the self-comparison. All three tests must precede
  // the cast, since converting NaN or an out-of-range float to int is undefined.
  if (x >= 1e6f) return 1000000;
  if (x <= -1e6f) return -1000000;
  if (!(x == x)) return 0;
  return static_cast<int>(x);
}

// NaN goes to the lower bound.
template <typename T>
T clamp_nan_low(T x, T lo, T hi) {
  // The negated comparison is what catches NaN: x < lo would be false for it and let it through.
  if (!(x > lo)) return lo;
  return x < hi ? x : hi;
}

float port_or_zero(const float* p) { return p ? *p : 0.0f; }

// Both channels share the post filter's coefficients. The left state lives in the section itself
// and the right state in post_z_right, so the two must be cleared together.
void init_post_filter(PhaserInstance& p) {
  filter_section_init(p.post, kFilterHighPass1, 0.0, 10.0, 1.1, p.section_rate);
  p.post_z_right[0] = p.post_z_right[1] = 0;
}

// Sets up every stage of both banks, whatever the voicing uses, and clears their state. The gains
// given to bank A stay in force, because the modulation moves just its frequency and Q; bank B
// gets new gain targets at each update.
void rebuild_banks(PhaserInstance& p) {
  for (int c = 0; c < 2; ++c) {
    for (int k = 0; k < kStages; ++k) {
      if (k == 0)
        filter_section_init(p.bank_a[c][k], kFilterPeaking, -7.0, 800.0, 0.5, p.section_rate);
      else if (k & 1)
        filter_section_init(p.bank_a[c][k], kFilterPeaking, 9.0, 800.0, 1.1, p.section_rate);
      else
        filter_section_init(p.bank_a[c][k], kFilterNotch, 6.0, 800.0, 1.1, p.section_rate);
      filter_section_init(p.bank_b[c][k], kFilterPeaking, -9.0, 800.0, 1.1, p.section_rate);
    }
  }
}

// Goes through all events before any audio is processed, so with several position events in one
// block the last valid value wins. Tempo and frame are taken on their own, while position, speed
// and beat unit need the whole set of fields.
void read_transport(PhaserInstance& p) {
  if (!p.control) return;
  const PhaserUrids& u = p.uris;
  LV2_ATOM_SEQUENCE_FOREACH(p.control, ev) {
    if (ev->body.type != u.atom_Blank && ev->body.type != u.atom_Object) continue;
    const auto* obj = reinterpret_cast<const LV2_Atom_Object*>(&ev->body);
    if (obj->body.otype != u.time_Position) continue;
    // These must start as null: lv2_atom_object_get() writes just the keys it finds, and the null
    // tests below depend on that. Each type is checked before its cast because a host may send a
    // field as another atom type.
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
      const float beats = (static_cast<float>(reinterpret_cast<const LV2_Atom_Long*>(bar)->body) *
                               reinterpret_cast<const LV2_Atom_Float*>(beats_per_bar)->body +
                           reinterpret_cast<const LV2_Atom_Float*>(bar_beat)->body) *
                          static_cast<float>(p.host_beat_unit);
      p.host_position = beats * 0.25;
    }
  }
}

void write_empty_notify(PhaserInstance& p) {
  LV2_Atom_Sequence* seq = p.notify;
  // On entry the atom size holds the room the host provides for the body; on return it must hold
  // the size written, here a sequence header with no events.
  if (!seq || seq->atom.size < 16) return;
  seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
  seq->atom.type = p.uris.atom_Sequence;
  seq->body.unit = 0;
  seq->body.pad = 0;
}

// The settings of one run() call. ModulationUpdate holds a reference and advances position in it,
// and run() saves the final position back to the instance.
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
  // Adding 0.1 before floor() absorbs small rounding errors from the host: 2.95 becomes 3, while
  // 2.8 stays 2. Numbers outside 1 to 7 select shape 0, the sine.
  const int shape = to_int(std::floor(port_or_zero(port[kPortShape]) + 0.1f));
  a.shape = (shape >= 1 && shape <= 7) ? shape : 0;
  a.bias = clamp_nan_low(port_or_zero(port[kPortBias]), 0.0f, 1.0f);
  // fmod() keeps the sign, so 1.25 turns into 0.25 but -0.25 stays negative and is clamped to 0.
  a.phase_offset = clamp_nan_low(std::fmod(port_or_zero(port[kPortPhase]), 1.0f), 0.0f, 1.0f);
  a.period = port_or_zero(port[kPortDivision]);
  for (int k = 0; k < 8; ++k) a.points[k] = port_or_zero(port[kPortPoint0 + k]);
  for (int i = 0; i < s.info.stages; ++i) {
    LfoState& l = p.stage_lfo[i];
    l.shape = s.info.stage_shape;
    l.bias = a.bias;
    // The stages are spread evenly over one cycle: with 16 stages, stage 4 runs a quarter cycle
    // ahead of stage 0. The period is eight times the division and set_stage_b() sweeps eight
    // octaves, so a ramp moves one octave per division.
    l.phase_offset = static_cast<float>(i) / s.info.stages;
    l.period = 8.0f * a.period;
    std::memcpy(l.points, a.points, sizeof a.points);
  }
}

// The modulation update due every U samples: the LFO values and every
// stage's targets, then the coefficients of the whole bank (both stereo
// channels' sections in one vector computation), then the post filter; it
// advances the position.
class ModulationUpdate {
 public:
  ModulationUpdate(PhaserInstance& p, RunSetup& s, int channels, double advance)
      : p_(p), s_(s), stages_(s.info.stages), channels_(channels), advance_(advance) {}

  // The targets must be set before the coefficients, which glide towards them. The position
  // advances last, so the first update of a call uses the starting position.
  void run() {
    for (int k = 0; k < stages_; ++k) set_targets(k);
    FilterSection* const a = s_.info.bank_b ? p_.bank_b[0] : p_.bank_a[0];
    FilterSection* const b = s_.info.bank_b ? p_.bank_b[1] : p_.bank_a[1];
    // In mono the second bank pointer is null, so the right channel's sections are neither glided
    // nor redesigned.
    phaser_compute_coefficients_bank(a, channels_ == 2 ? b : nullptr, stages_);
    // The post filter's targets do not move, but its coefficients are zero after
    // init_post_filter() and need this call before they are first loaded.
    phaser_compute_coefficients(p_.post);
    s_.position += advance_;
  }

 private:
  void prepare_bank_a(int c, float extra);
  void set_stage_b(int c, int k);
  void set_targets(int k);

  PhaserInstance& p_;
  RunSetup& s_;
  const int stages_, channels_;
  const double advance_;
  // Filled for stage 0 of the left channel and reused by the other stages and the right channel
  // within the same update.
  float raw_ = 0;
  double ratio_[2][kStages] = {};
  float f0_[2] = {}, q_[2] = {};
};

// Works out the frequencies of a whole channel from one LFO value, as a base f0_ times powers of 1
// + step. In voicing 1 with lo_freq 400, range 2 and an LFO value of 0.5, the base is 2^1 x 100 =
// 200 Hz and the stages aim at 200, 400, 800 Hz and so on.
void ModulationUpdate::prepare_bank_a(int c, float extra) {
  const RunSetup& s = s_;
  const float L = lfo_value(p_.lfo_a, s.position, extra);
  float step;
  if (s.v == 3) {
    // Here the LFO stretches the spacing while the base stands still: with range 4, the step goes
    // from 0.25 at LFO value 0 to 0.75 at 1.
    step = L * s.range * 0.125f + 0.25f;
    f0_[c] = 0.25f * s.lo_freq;
    q_[c] = 2.8f;
  } else {
    step = s.v == 2 ? 0.25f : (s.v == 1 ? 1.0f : 0.5f);
    const float d = (s.v == 1 || s.v == 2) ? 0.25f * s.lo_freq : s.lo_freq;
    f0_[c] = std::exp2(L * s.range) * d;
    q_[c] = 1.1f;
  }
  double ratio = 1.0;
  for (int k = 0; k < stages_; ++k) {
    ratio_[c][k] = ratio;
    ratio *= 1.0 + step;
  }
}

void ModulationUpdate::set_stage_b(int c, int k) {
  const float V = lfo_value_at(p_.stage_lfo[k], raw_, c == 0 ? 0.0f : s_.width);
  FilterSection& f = p_.bank_b[c][k];
  // V from 0 to 1 covers eight octaves from 40 Hz: 0.5 gives 640 Hz and 1 gives 10240 Hz.
  f.freq_t = clamp_nan_low(40.0 * std::exp2(8.0 * V), 20.0, 16000.0);
  // A triangle that is 0 at both ends of the sweep and 1 in the middle. The gain target is
  // therefore 0 dB where a ramp jumps back from top to bottom, and reaches +10 dB (odd stages) or
  // -30 dB (even stages) at V = 0.5.
  const float l = V < 0.5f ? 2.0f * V : (V - 0.5f) * -2.0f + 1.0f;
  if (k & 1) {
    f.gain_t = 10.0 * l;
    f.q_t = 10.1;
  } else {
    f.gain_t = -30.0 * l;
    f.q_t = 20.1;
  }
}

// Stage 0 must be handled first, because it prepares what later stages read: the shared raw phase
// for bank B, the ratios, base and Q for bank A.
void ModulationUpdate::set_targets(int k) {
  for (int c = 0; c < channels_; ++c) {
    if (s_.info.bank_b) {
      // Every stage LFO has the same period, so they share the raw phase.
      if (k == 0 && c == 0) raw_ = lfo_raw_phase(p_.stage_lfo[0].period, s_.position);
      set_stage_b(c, k);
    } else {
      if (k == 0) prepare_bank_a(c, c == 0 ? 0.0f : s_.width);
      FilterSection& f = p_.bank_a[c][k];
      f.freq_t = clamp_nan_low(ratio_[c][k] * f0_[c], 20.0, 16000.0);
      // Stage 0 keeps the broad Q of 0.5 it got in rebuild_banks().
      if (k >= 1) f.q_t = q_[c];
    }
  }
}

// A NaN or infinity in recursive state would feed itself for ever, so it is replaced by zero,
// which restarts that filter or envelope from silence.
void sanitize(double& z) {
  if (!std::isfinite(z)) z = 0;
}

void sanitize(float& z) {
  if (!std::isfinite(z)) z = 0;
}

// The sample loop keeps each stage's coefficients and state for both
// channels side by side in one register (lane 0 left, lane 1 right); in mono
// a plain double. The stages after the active bank's come last: the post
// filter.
template <int Channels>
struct Lanes;

template <>
struct Lanes<1> {
  using D = double;
  using F = float;
  // The mono version leaves the right channel out of pick(), pair() and store(), so right-hand
  // state in the instance survives a mono run unchanged.
  static D pick(const FilterSection* const f[2], double FilterSection::*m) { return f[0]->*m; }
  static D pair(double l, double) { return l; }
  static D widen(F x) { return x; }
  static F narrow(D y) { return static_cast<F>(y); }
  static void store(D v, double* l, double*) { *l = v; }
};

template <>
struct Lanes<2> {
  using D = __m128d;
  using F = __m128;  // lanes 0 and 1
  static D pick(const FilterSection* const f[2], double FilterSection::*m) {
    return _mm_setr_pd(f[0]->*m, f[1]->*m);
  }
  static D pair(double l, double r) { return _mm_setr_pd(l, r); }
  static D widen(F x) { return _mm_cvtps_pd(x); }
  // The conversion sets the upper two float lanes to zero, so they carry nothing through the
  // feedback path.
  static F narrow(D y) { return _mm_cvtpd_ps(y); }
  static void store(D v, double* l, double* r) {
    _mm_storel_pd(l, v);
    _mm_storeh_pd(r, v);
  }
};

// The post filter sits at index stages, directly after the active stages and not at a fixed slot,
// so one loop covers both. Slots beyond it are left unset and must not be read.
template <int Channels>
struct alignas(16) Cascade {
  using D = typename Lanes<Channels>::D;
  D b0[kStages + 1], b1[kStages + 1], b2[kStages + 1], c1[kStages + 1], c2[kStages + 1];
  D z1[kStages + 1], z2[kStages + 1];
};

// What the sample loop carries from one sample (and block) to the next.
struct LoopState {
  int32_t seed;
  float feedback[2];
  float env_in, env_out;
  float G;
};

struct LoopConstants {
  float g_fb, wet, dry, a, one_minus_a;
};

// Replaces coefficients only. The state in z1 and z2 carries on, so the sound continues across
// updates without a restart.
template <int Channels>
void load_coefficients(Cascade<Channels>& q, FilterSection* const bank[2], int stages,
                       const FilterSection& post) {
  using L = Lanes<Channels>;
  for (int k = 0; k < stages; ++k) {
    const FilterSection* f[2] = {&bank[0][k], &bank[1][k]};
    q.b0[k] = L::pick(f, &FilterSection::b0);
    q.b1[k] = L::pick(f, &FilterSection::b1);
    q.b2[k] = L::pick(f, &FilterSection::b2);
    q.c1[k] = L::pick(f, &FilterSection::c1);
    q.c2[k] = L::pick(f, &FilterSection::c2);
  }
  // Both lanes take the same post section, as the channels differ just in its state.
  const FilterSection* f[2] = {&post, &post};
  q.b0[stages] = L::pick(f, &FilterSection::b0);
  q.b1[stages] = L::pick(f, &FilterSection::b1);
  q.b2[stages] = L::pick(f, &FilterSection::b2);
  q.c1[stages] = L::pick(f, &FilterSection::c1);
  q.c2[stages] = L::pick(f, &FilterSection::c2);
}

// Samples [begin, end) through N stages and the post filter: the per-sample
// steps of the run, with the state in registers where they suffice.
template <int Channels, int N>
void process_block(Cascade<Channels>& q, LoopState& st, const LoopConstants& k,
                   const float* const in[2], float* const out[2], uint32_t begin, uint32_t end) {
  using L = Lanes<Channels>;
  using D = typename L::D;
  // N must equal the stage count used to fill the cascade, since index N is read as the post
  // filter.
  D z1[N + 1], z2[N + 1];
  for (int j = 0; j <= N; ++j) {
    z1[j] = q.z1[j];
    z2[j] = q.z2[j];
  }
  int32_t seed = st.seed;
  float env_in = st.env_in, env_out = st.env_out, G = st.G;
  // The feedback stays in the lanes it came out of, so the loop from one
  // sample to the next holds no shuffle.
  typename L::F fb;
  if constexpr (Channels == 2)
    fb = _mm_setr_ps(st.feedback[0], st.feedback[1], 0.0f, 0.0f);
  else
    fb = st.feedback[0];

  for (uint32_t i = begin; i < end; ++i) {
    // The product is taken unsigned so that it wraps; signed overflow would be undefined. An odd
    // seed times an odd factor stays odd, so a seed started at 1 cannot reach zero and stall.
    seed = static_cast<int32_t>(static_cast<uint32_t>(seed) * 16807u);
    // Scales the full int32 range to about plus or minus 1e-6, a tiny signal that keeps the
    // filters fed when the input is silent.
    const float noise = static_cast<float>(seed) * 4.6566e-16f;
    float in_l = in[0][i], in_r = 0.0f;
    typename L::F x;
    if constexpr (Channels == 2) {
      in_r = in[1][i];
      const __m128 xin = _mm_setr_ps(in_l, in_r, 0.0f, 0.0f);
      // fb is the limited output of the previous sample, after the post filter. Both channels get
      // the same noise.
      x = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(k.g_fb), fb), xin), _mm_set1_ps(noise));
    } else {
      x = k.g_fb * fb + in_l + noise;
    }
    // Each stage in double precision (transposed direct form II), its
    // output rounded to single.
    D xd = L::widen(x);
#pragma GCC unroll 17
    for (int j = 0; j <= N; ++j) {
      const D y = q.b0[j] * xd + z1[j];
      // This line needs z2 from the previous sample, so z1 has to be updated before z2.
      z1[j] = q.b1[j] * xd + q.c1[j] * y + z2[j];
      z2[j] = q.b2[j] * xd + q.c2[j] * y;
      x = L::narrow(y);
      xd = L::widen(x);
    }
    float y_l, y_r = 0.0f, sum_in, sum_out;
    if constexpr (Channels == 2) {
      y_l = _mm_cvtss_f32(x);
      y_r = _mm_cvtss_f32(_mm_shuffle_ps(x, x, 1));
      sum_in = std::fabs(in_l) + std::fabs(in_r);
      sum_out = std::fabs(y_l) + std::fabs(y_r);
    } else {
      y_l = x;
      sum_in = std::fabs(in_l);
      sum_out = std::fabs(y_l);
    }
    env_in = sum_in * k.one_minus_a + env_in * k.a + 1e-24f;
    // The factor 0.25 lets the output envelope reach four times the input's, about 12 dB, before
    // the limiter acts. With env_in at 0.1 and an output envelope of 0.8 before scaling, env_out
    // is 0.2 and G comes to about 0.5.
    env_out = sum_out * 0.25f * k.one_minus_a + env_out * k.a + 1e-24f;
    // A real branch: while the limiter rests (the usual case) the feedback
    // does not wait for the division.
    if (__builtin_expect(env_out > env_in, 0)) {
      G = env_in / (env_out + 1e-6f);
      if constexpr (Channels == 2)
        fb = _mm_mul_ps(x, _mm_set1_ps(G));
      else
        fb = x * G;
    } else {
      G = 1.0f;
      fb = x;
    }
    // G acts on the feedback alone; the output mix uses the unlimited wet sample.
    out[0][i] = y_l * k.wet + in_l * k.dry;
    if constexpr (Channels == 2) out[1][i] = y_r * k.wet + in_r * k.dry;
  }

  for (int j = 0; j <= N; ++j) {
    q.z1[j] = z1[j];
    q.z2[j] = z2[j];
  }
  st.seed = seed;
  st.env_in = env_in;
  st.env_out = env_out;
  st.G = G;
  if constexpr (Channels == 2) {
    st.feedback[0] = _mm_cvtss_f32(fb);
    st.feedback[1] = _mm_cvtss_f32(_mm_shuffle_ps(fb, fb, 1));
  } else {
    st.feedback[0] = fb;
  }
}

template <int Channels>
using BlockFn = void (*)(Cascade<Channels>&, LoopState&, const LoopConstants&,
                         const float* const[2], float* const[2], uint32_t, uint32_t);

// Picks the instance compiled for a fixed stage count, so the inner loop has a constant length.
// The cases must match the counts in voicing_info(): one without a case here would run as five
// stages and take stage 5 for the post filter.
template <int Channels>
BlockFn<Channels> block_function(int stages) {
  switch (stages) {
    case 7:
      return process_block<Channels, 7>;
    case 9:
      return process_block<Channels, 9>;
    case 11:
      return process_block<Channels, 11>;
    case 16:
      return process_block<Channels, 16>;
    default:
      return process_block<Channels, 5>;
  }
}

template <int Channels>
void run(PhaserInstance& p, uint32_t n) {
  float* const* port = p.ports;
  // Done before the early returns, so the host gets a valid notify sequence and transport is
  // followed even when audio ports are unconnected.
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
  // Changing the voicing clears the filter state as well as the settings, so nothing rings on from
  // the old one. Feedback and envelopes carry over.
  if (s.v != p.last_voicing) {
    rebuild_banks(p);
    p.last_voicing = s.v;
  }
  set_lfos(p, s);

  const float h = port_or_zero(port[kPortSync]);
  const float B = port_or_zero(port[kPortBpm]);
  const double R = p.rate;
  if (h == 2.0f) {
    // Turns the frame count into beats: at 48000 Hz and 120 BPM, frame 96000 is 2 seconds, or 4
    // beats. The tempo is scaled by the transport speed, so a stopped transport holds the LFO
    // still.
    s.position = static_cast<double>(p.host_frame) / R / 60.0 * B;
    s.tempo = B * p.host_speed;
  } else if (h == 1.0f) {
    s.position = p.host_position;
    s.tempo = p.host_speed * p.host_tempo;
  } else {
    s.position = p.lfo_position;
    s.tempo = B;
  }
  // The position is saved to the instance at the end, so a non-finite one left here would persist
  // into later calls.
  if (!std::isfinite(s.position)) s.position = 0;
  if (!std::isfinite(s.tempo)) s.tempo = 0;
  s.lo_freq = port_or_zero(port[kPortLoFreq]);
  s.range = port_or_zero(port[kPortRange]);
  s.width = Channels == 2 ? clamp_nan_low(port_or_zero(port[kPortWidth]), 0.0f, 1.0f) : 0.0f;
  s.wet = port_or_zero(port[kPortMix]) / 100.0f + 1e-6f;
  if (!std::isfinite(s.wet)) s.wet = 1e-6f;

  // The interval doubles at high rates to stay about equally long in time: 32 samples at 48000 Hz
  // and 64 at 96000 Hz both last 0.67 ms. The parameter glide takes one step per update, so its
  // speed depends on this.
  const uint32_t U = p.rate <= 60000 ? 32 : 64;
  const double advance = U * ((s.tempo / 60.0) / R);
  const int stages = s.info.stages;
  const bool bank_b = s.info.bank_b;
  const float* const in[2] = {port[kPortInL], Channels == 2 ? port[kPortInR] : nullptr};
  float* const out[2] = {port[kPortOutL], Channels == 2 ? port[kPortOutR] : nullptr};
  FilterSection* const bank[2] = {bank_b ? p.bank_b[0] : p.bank_a[0],
                                  bank_b ? p.bank_b[1] : p.bank_a[1]};

  using L = Lanes<Channels>;
  Cascade<Channels> q;
  for (int k = 0; k < stages; ++k) {
    q.z1[k] = L::pair(bank[0][k].z1, bank[1][k].z1);
    q.z2[k] = L::pair(bank[0][k].z2, bank[1][k].z2);
  }
  q.z1[stages] = L::pair(p.post.z1, p.post_z_right[0]);
  q.z2[stages] = L::pair(p.post.z2, p.post_z_right[1]);

  // G starts at 1 on every call and is not kept in the instance, so a call with no samples reports
  // the limiter as idle.
  LoopState st{p.seed, {p.feedback[0], p.feedback[1]}, p.env_in, p.env_out, 1.0f};
  const LoopConstants k{s.g_fb, s.wet, 1.0f - s.wet, p.env_a, p.env_1ma};
  const BlockFn<Channels> process = block_function<Channels>(stages);
  ModulationUpdate update(p, s, Channels, advance);
  for (uint32_t i = 0; i < n; i += U) {
    update.run();
    load_coefficients(q, bank, stages, p.post);
    // The last stretch may be shorter: with n = 100 and U = 32 the blocks end at 32, 64, 96 and
    // 100. Comparing n - i avoids overflow in i + U.
    process(q, st, k, in, out, i, n - i > U ? i + U : n);
  }

  for (int k = 0; k < stages; ++k) {
    L::store(q.z1[k], &bank[0][k].z1, &bank[1][k].z1);
    L::store(q.z2[k], &bank[0][k].z2, &bank[1][k].z2);
  }
  L::store(q.z1[stages], &p.post.z1, &p.post_z_right[0]);
  L::store(q.z2[stages], &p.post.z2, &p.post_z_right[1]);
  p.seed = st.seed;
  p.feedback[0] = st.feedback[0];
  // Mono does not fill the second feedback lane on its way out, so the stored value is kept.
  p.feedback[1] = Channels == 2 ? st.feedback[1] : p.feedback[1];
  float env_in = st.env_in, env_out = st.env_out;
  const float G = st.G;

  // The checks run once per call, not per sample. They follow the write-back, so the next call
  // starts from finite state.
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
  // Moves the frame count on by the transport speed, so frame sync keeps running between position
  // events. At speed 1 it grows by n.
  if (std::isfinite(frames)) p.host_frame += static_cast<int64_t>(frames);
  // Both positions take the result whatever the sync mode, so host sync continues between events
  // and a switch to free running carries on from the same place.
  p.lfo_position = s.position;
  p.host_position = s.position;
  if (port[kPortLfoOut]) *port[kPortLfoOut] = bank_b ? p.stage_lfo[0].raw_phase : p.lfo_a.raw_phase;
  // Reports the state at the last sample of the call; limiting that ended earlier in the block
  // does not show.
  if (port[kPortLimiterOut]) *port[kPortLimiterOut] = G < 1.0f ? 1.0f : 0.0f;
}

// The processor offers no interface for any URI.
const void* extension_data(const char*) { return nullptr; }

// The two plugins differ in their URI and run function. phaser_descriptor() hands these out by
// position, so index 0 is mono and 1 is stereo.
const LV2_Descriptor kDescriptors[2] = {
    {VKFA_PHASER_MONO_URI, phaser_instantiate, phaser_connect_port, phaser_activate,
     phaser_run_mono, phaser_deactivate, phaser_cleanup, extension_data},
    {VKFA_PHASER_STEREO_URI, phaser_instantiate, phaser_connect_port, phaser_activate,
     phaser_run_stereo, phaser_deactivate, phaser_cleanup, extension_data},
};

}  // namespace

LV2_Handle phaser_instantiate(const LV2_Descriptor*, double rate, const char*,
                              const LV2_Feature* const* features) {
  const LV2_URID_Map* map = nullptr;
  for (int i = 0; features && features[i]; ++i) {
    if (!std::strcmp(features[i]->URI, LV2_URID__map))
      map = static_cast<const LV2_URID_Map*>(features[i]->data);
  }
  // Without the host's URID map no event type can be recognised, so instantiation fails before
  // anything is allocated.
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
  // Taken before the fallback below: for an unusable rate it stays 0, and filter_section_init()
  // then chooses its own 44100 Hz period.
  p->section_rate = p->rate;
  if (p->rate <= 0) p->rate = 44100;
  p->last_voicing = -1;
  init_post_filter(*p);
  // One-pole factor for a time constant of 0.12 seconds: at 48000 Hz it is exp(-1/5760).
  p->env_a = std::exp(-1.0f / (static_cast<float>(p->rate) * 0.12f));
  p->env_1ma = 1.0f - p->env_a;
  return p;
}

// Control and notify are atom sequences and must be sorted out before the float ports. Indices
// from kPortCount up are ignored, which keeps the write inside the array.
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
  // No voicing from 0 up equals -1, so the next run rebuilds the banks for it and thereby clears
  // their state.
  p->last_voicing = -1;
  init_post_filter(*p);
  p->lfo_position = 0;
}

void phaser_run_mono(LV2_Handle instance, uint32_t n) {
  run<1>(*static_cast<PhaserInstance*>(instance), n);
}
void phaser_run_stereo(LV2_Handle instance, uint32_t n) {
  run<2>(*static_cast<PhaserInstance*>(instance), n);
}
void phaser_deactivate(LV2_Handle) {}

void phaser_cleanup(LV2_Handle instance) { delete static_cast<PhaserInstance*>(instance); }

const LV2_Descriptor* phaser_descriptor(uint32_t index) {
  // The null after the last index tells the host that the list has ended.
  return index < 2 ? &kDescriptors[index] : nullptr;
}

}  // namespace vkfa
