// Creation, flushing and freeing of the reverb engine and its parts (set-up
// only: these allocate).
#include "gverb.h"

#include <cmath>
#include <cstdlib>

ty_damper* damper_make(float damping) {
  auto* p = static_cast<ty_damper*>(std::calloc(1, sizeof(ty_damper)));
  if (p) p->damping = damping;
  return p;
}

void damper_flush(ty_damper* p) { p->state = 0.0f; }
void damper_free(ty_damper* p) { std::free(p); }

ty_fixeddelay* fixeddelay_make(int32_t size) {
  if (size < 1) size = 1;
  auto* p = static_cast<ty_fixeddelay*>(std::calloc(1, sizeof(ty_fixeddelay)));
  if (!p) return nullptr;
  p->buffer = static_cast<float*>(std::calloc(static_cast<size_t>(size), sizeof(float)));
  if (!p->buffer) {
    std::free(p);
    return nullptr;
  }
  p->size = size;
  return p;
}

void fixeddelay_flush(ty_fixeddelay* p) { std::memset(p->buffer, 0, sizeof(float) * static_cast<size_t>(p->size)); }

void fixeddelay_free(ty_fixeddelay* p) {
  if (!p) return;
  std::free(p->buffer);
  std::free(p);
}

ty_diffuser* diffuser_make(int32_t size, float coeff) {
  if (size < 1) size = 1;  // a zero-length all-pass would divide by zero in its index step
  auto* p = static_cast<ty_diffuser*>(std::calloc(1, sizeof(ty_diffuser)));
  if (!p) return nullptr;
  p->buffer = static_cast<double*>(std::calloc(static_cast<size_t>(size), sizeof(double)));
  if (!p->buffer) {
    std::free(p);
    return nullptr;
  }
  p->size = size;
  p->coeff = coeff;
  return p;
}

void diffuser_flush(ty_diffuser* p) { std::memset(p->buffer, 0, sizeof(double) * static_cast<size_t>(p->size)); }

void diffuser_free(ty_diffuser* p) {
  if (!p) return;
  std::free(p->buffer);
  std::free(p);
}

namespace {

constexpr int32_t kTapLineSize = 44000;

// The early taps reach 0.41 of the largest delay; at high rates and large rooms
// that passes 44000 samples, so the line grows with the rate instead.
int32_t tap_line_size(int rate, float max_room_size) {
  const double longest = 0.41 * rate * max_room_size / 340.0 + 16.0;
  return longest > kTapLineSize ? static_cast<int32_t>(longest) : kTapLineSize;
}

bool make_diffusers(ty_diffuser* out[4], float scale, float spread, float r1, float r2) {
  static constexpr float kCoeffs[4] = {0.75f, 0.78f, 0.625f, 0.635f};
  const int32_t a1 = static_cast<int32_t>(spread * r1);
  const int32_t a2 = static_cast<int32_t>((3.0f * spread) * r2);
  const int32_t sizes[4] = {
      static_cast<int32_t>(scale * 210.0f),
      static_cast<int32_t>(static_cast<float>(159 + a1) * scale),
      static_cast<int32_t>(static_cast<float>(562 + a2 - a1) * scale),
      static_cast<int32_t>(static_cast<float>(410 - a2) * scale),
  };
  for (int i = 0; i < 4; ++i) {
    out[i] = diffuser_make(sizes[i], kCoeffs[i]);
    if (!out[i]) return false;
  }
  return true;
}

}  // namespace

ty_gverb* gverb_new(int rate, float max_room_size, float room_size, float reverb_time, float damping,
                    float spread, float input_bandwidth, float early_level, float tail_level) {
  auto* p = static_cast<ty_gverb*>(std::calloc(1, sizeof(ty_gverb)));
  if (!p) return nullptr;

  p->rate = rate;
  p->fdn_damping = damping;
  p->max_room_size = max_room_size;
  p->room_size = room_size;
  p->reverb_time = reverb_time;
  p->early_level = early_level;
  p->tail_level = tail_level;

  p->max_delay = static_cast<float>(rate) * max_room_size / 340.0f;
  p->largest_delay = static_cast<float>(rate) * room_size / 340.0f;

  p->input_bandwidth = input_bandwidth;
  p->input_damper = damper_make(1.0f - input_bandwidth);
  bool ok = p->input_damper != nullptr;

  for (int i = 0; i < 4; ++i) {
    p->fdn_delays[i] = fixeddelay_make(static_cast<int32_t>(p->max_delay) + 1000);
    p->fdn_dampers[i] = damper_make(p->fdn_damping);
    ok = ok && p->fdn_delays[i] && p->fdn_dampers[i];
  }
  if (!ok) {
    gverb_free(p);
    return nullptr;
  }

  const int32_t samples = static_cast<int32_t>(static_cast<float>(rate) * reverb_time);
  p->alpha = std::pow(0.001, 1.0 / samples);

  for (int i = 0; i < 4; ++i) {
    p->fdn_lengths[i] = gverb_detail::clamp_length(nearest_int(p->largest_delay * gverb_detail::kFdnFactors[i]),
                                                   p->fdn_delays[i]->size);
  }
  gverb_detail::update_fdn_gains(p);

  const float scale = static_cast<float>(p->fdn_lengths[3]) / 1341.0f;
  if (!make_diffusers(p->left_diffusers, scale, spread, 0.125541f, 0.854046f) ||
      !make_diffusers(p->right_diffusers, scale, spread, -0.568366f, -0.126815f)) {
    gverb_free(p);
    return nullptr;
  }

  p->tap_delay = fixeddelay_make(tap_line_size(rate, max_room_size));
  if (!p->tap_delay) {
    gverb_free(p);
    return nullptr;
  }
  static constexpr float kCreationTaps[4] = {0.41f, 0.3f, 0.155f, 0.0f};
  for (int i = 0; i < 4; ++i) {
    p->tap_lengths[i] = gverb_detail::clamp_length(static_cast<int32_t>(p->largest_delay * kCreationTaps[i] + 5.0f),
                                                   p->tap_delay->size);
    p->tap_gains[i] = static_cast<float>(std::pow(p->alpha, static_cast<double>(p->tap_lengths[i])));
  }

  gverb_flush(p);
  return p;
}

void gverb_flush(ty_gverb* p) {
  damper_flush(p->input_damper);
  for (int i = 0; i < 4; ++i) {
    fixeddelay_flush(p->fdn_delays[i]);
    damper_flush(p->fdn_dampers[i]);
    diffuser_flush(p->left_diffusers[i]);
    diffuser_flush(p->right_diffusers[i]);
    p->fdn_out[i] = 0.0f;
    p->tap_out[i] = 0.0f;
    p->matrix_out[i] = 0.0f;
  }
  fixeddelay_flush(p->tap_delay);
}

void gverb_free(ty_gverb* p) {
  if (!p) return;
  damper_free(p->input_damper);
  for (int i = 0; i < 4; ++i) {
    fixeddelay_free(p->fdn_delays[i]);
    damper_free(p->fdn_dampers[i]);
    diffuser_free(p->left_diffusers[i]);
    diffuser_free(p->right_diffusers[i]);
  }
  fixeddelay_free(p->tap_delay);
  std::free(p);
}
