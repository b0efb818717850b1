// The reverb engine: input damper and diffuser, an early-reflection tap line,
// a four-line feedback delay network with a fixed mixing matrix and one damper
// per line, and two chains of three all-pass diffusers for the left and right
// outputs. Plain records and free functions, so the per-sample step and the
// setters inline into the plug-in's run loop.
//
// Threads: gverb_new and gverb_free allocate and belong to instantiate and
// clean-up; gverb_flush, the setters and gverb_process run in the audio
// thread and neither allocate nor block. One engine is used by one thread at
// a time.
#pragma once

#include <cmath>
#include <cstdint>

#include "gverb_parts.h"

struct ty_gverb {
  int32_t rate;
  float input_bandwidth;
  float tail_level;
  float early_level;
  ty_damper* input_damper;
  float max_room_size;
  float room_size;
  float reverb_time;
  float max_delay;
  float largest_delay;
  ty_fixeddelay* fdn_delays[4];
  float fdn_gains[4];
  int32_t fdn_lengths[4];
  ty_damper* fdn_dampers[4];
  float fdn_damping;
  ty_diffuser* left_diffusers[4];
  ty_diffuser* right_diffusers[4];  // [0] is made but never in the signal path
  ty_fixeddelay* tap_delay;
  int32_t tap_lengths[4];
  float tap_gains[4];
  float fdn_out[4];
  float tap_out[4];
  float matrix_out[4];
  double alpha;
};

struct gverb_output {
  float left;
  float right;
};

// Returns the engine flushed, or nullptr when memory cannot be obtained.
ty_gverb* gverb_new(int rate, float max_room_size, float room_size, float reverb_time,
                    float damping, float spread, float input_bandwidth, float early_level,
                    float tail_level);
void gverb_flush(ty_gverb* p);
void gverb_free(ty_gverb* p);

namespace gverb_detail {
constexpr float kFdnFactors[4] = {1.0f, 0.81649f, 0.7071f, 0.63245f};
constexpr float kTapFactors[4] = {0.41f, 0.3f, 0.155f, 0.01f};

inline void update_fdn_gains(ty_gverb* p) {
  const float a = static_cast<float>(p->alpha);
  for (int i = 0; i < 4; ++i) p->fdn_gains[i] = -powf(a, static_cast<float>(p->fdn_lengths[i]));
}

inline int32_t clamp_length(int32_t n, int32_t size) { return n < 0 ? 0 : (n > size ? size : n); }
}  // namespace gverb_detail

inline void gverb_set_room_size(ty_gverb* p, float v) {
  using namespace gverb_detail;
  // The feedback lines are sized for max_room_size; never read past them.
  p->room_size = v > 1.0f ? (v < p->max_room_size ? v : p->max_room_size) : 1.0f;
  p->largest_delay = static_cast<float>(p->rate) * p->room_size * 0.00294f;
  for (int i = 0; i < 4; ++i)
    p->fdn_lengths[i] =
        clamp_length(nearest_int(kFdnFactors[i] * p->largest_delay), p->fdn_delays[i]->size);
  update_fdn_gains(p);
  const float a = static_cast<float>(p->alpha);
  for (int i = 0; i < 4; ++i) {
    p->tap_lengths[i] =
        clamp_length(nearest_int(kTapFactors[i] * p->largest_delay) + 5, p->tap_delay->size);
    p->tap_gains[i] = powf(a, static_cast<float>(p->tap_lengths[i]));
  }
}

inline void gverb_set_reverb_time(ty_gverb* p, float v) {
  p->reverb_time = v;
  p->alpha = powf(0.001f, 1.0f / (static_cast<float>(p->rate) * v));
  gverb_detail::update_fdn_gains(p);
}

inline void gverb_set_damping(ty_gverb* p, float v) {
  p->fdn_damping = v;
  for (int i = 0; i < 4; ++i) p->fdn_dampers[i]->damping = v;
}

inline void gverb_set_input_bandwidth(ty_gverb* p, float v) {
  p->input_bandwidth = v;
  p->input_damper->damping = 1.0f - v;
}

inline void gverb_set_early_level(ty_gverb* p, float v) { p->early_level = v; }
inline void gverb_set_tail_level(ty_gverb* p, float v) { p->tail_level = v; }

namespace gverb_detail {
// Forced inline: it runs twice per sample in the run loops, where a call
// costs more than the step saves in code size. kRight = false leaves the
// right output chain idle for callers that only hear the left one.
template <bool kRight>
inline __attribute__((always_inline)) gverb_output step(ty_gverb* p, float x) {
  if (std::isnan(x) || std::fabs(x) > 100000.0f) x = 0.0f;

  float z = damper_process(p->input_damper, x);
  z = static_cast<float>(diffuser_process(p->left_diffusers[0], z));

  for (int i = 0; i < 4; ++i)
    p->tap_out[i] = p->tap_gains[i] * fixeddelay_read(p->tap_delay, p->tap_lengths[i]);
  fixeddelay_write(p->tap_delay, z);

  for (int i = 0; i < 4; ++i)
    p->fdn_out[i] = damper_process(
        p->fdn_dampers[i], p->fdn_gains[i] * fixeddelay_read(p->fdn_delays[i], p->fdn_lengths[i]));

  const float t = p->tail_level;
  const float e = p->early_level;
  const float sum =
      (t * p->fdn_out[0] + e * p->tap_out[0]) - (t * p->fdn_out[1] + e * p->tap_out[1]) +
      (t * p->fdn_out[2] + e * p->tap_out[2]) - (t * p->fdn_out[3] + e * p->tap_out[3]) + x * e;

  const float* d = p->fdn_out;
  p->matrix_out[0] = (d[0] + d[1] - d[2] - d[3]) * 0.5f;
  p->matrix_out[1] = (d[0] - d[1] - d[2] + d[3]) * 0.5f;
  p->matrix_out[2] = (d[1] - d[0] - d[2] + d[3]) * 0.5f;
  p->matrix_out[3] = (d[0] + d[1] + d[2] + d[3]) * 0.5f;

  for (int i = 0; i < 4; ++i) fixeddelay_write(p->fdn_delays[i], p->tap_out[i] + p->matrix_out[i]);

  double l = sum;
  for (int i = 1; i < 4; ++i) l = diffuser_process(p->left_diffusers[i], l);
  double r = 0.0;
  if constexpr (kRight) {
    r = sum;
    for (int i = 1; i < 4; ++i) r = diffuser_process(p->right_diffusers[i], r);
  }
  return {static_cast<float>(l), static_cast<float>(r)};
}
}  // namespace gverb_detail

inline __attribute__((always_inline)) gverb_output gverb_process(ty_gverb* p, float x) {
  return gverb_detail::step<true>(p, x);
}

// The left output alone; the right chain does not run.
inline __attribute__((always_inline)) float gverb_process_left(ty_gverb* p, float x) {
  return gverb_detail::step<false>(p, x).left;
}

// n steps at once, with the results of n calls of gverb_process (or of
// gverb_process_left when right is null), bit for bit: the run loops use it.
// in, left and right hold n samples and must not overlap.
void gverb_process_block(ty_gverb* p, const float* in, float* left, float* right, int32_t n);
