// Creation, flushing and freeing of the reverb engine and its parts (set-up
// only: these allocate).
#include "gverb.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Builds the reverb engine from separately allocated parts, clears it, frees it and runs it over
// blocks of samples. gverb_new sets the line lengths first, because decay gains and diffuser sizes
// derive from them. gverb_process_block hands over to process_block, which copies the engine's
// state into locals, works in wrap-free stretches and stores the state back. Input reaches the
// feedback lines through the tap line, and both are summed into the output diffusers.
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

void fixeddelay_flush(ty_fixeddelay* p) {
  std::memset(p->buffer, 0, sizeof(float) * static_cast<size_t>(p->size));
}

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

void diffuser_flush(ty_diffuser* p) {
  std::memset(p->buffer, 0, sizeof(double) * static_cast<size_t>(p->size));
}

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
  // The extra 16 samples cover the offset of 5 added to the tap lengths. With a maximum room of
  // 300, 48000 Hz gives about 17380, so 44000 is used; 192000 Hz gives 69474.
  const double longest = 0.41 * rate * max_room_size / 340.0 + 16.0;
  return longest > kTapLineSize ? static_cast<int32_t>(longest) : kTapLineSize;
}

bool make_diffusers(ty_diffuser* out[4], float scale, float spread, float r1, float r2) {
  static constexpr float kCoeffs[4] = {0.75f, 0.78f, 0.625f, 0.635f};
  // Spread shifts length between the three output all-passes while a1 and a2 cancel in their sum,
  // 1131 times scale before truncation. With spread 15 and scale 1, the left factors give a1 = 1
  // and a2 = 38, so 160, 599 and 372; the right ones give -8 and -5, so 151, 565 and 415.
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

ty_gverb* gverb_new(int rate, float max_room_size, float room_size, float reverb_time,
                    float damping, float spread, float input_bandwidth, float early_level,
                    float tail_level) {
  // Zeroed memory leaves every part pointer null, so gverb_free can take a half-built engine at
  // the early returns below.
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
    // Sized from max_room_size because gverb_set_room_size later changes lengths without
    // reallocating. 48000 Hz and a maximum of 300 give 42352 + 1000 samples.
    p->fdn_delays[i] = fixeddelay_make(static_cast<int32_t>(p->max_delay) + 1000);
    p->fdn_dampers[i] = damper_make(p->fdn_damping);
    ok = ok && p->fdn_delays[i] && p->fdn_dampers[i];
  }
  if (!ok) {
    gverb_free(p);
    return nullptr;
  }

  // alpha is the per-sample gain that reaches 0.001 (-60 dB) after reverb_time seconds, which is
  // 96000 samples at 48000 Hz and 2 s. A positive product below 1 truncates to 0, making the
  // exponent infinite and alpha 0.
  const int32_t samples = static_cast<int32_t>(static_cast<float>(rate) * reverb_time);
  p->alpha = std::pow(0.001, 1.0 / samples);

  for (int i = 0; i < 4; ++i) {
    p->fdn_lengths[i] = gverb_detail::clamp_length(
        nearest_int(p->largest_delay * gverb_detail::kFdnFactors[i]), p->fdn_delays[i]->size);
  }
  // Needs alpha and the lengths from above. Each gain is minus alpha to the power of the line's
  // length, so long and short lines decay equally fast; with samples at 96000, a 48000-sample line
  // gets about -0.0316.
  gverb_detail::update_fdn_gains(p);

  // Diffusers scale with the shortest feedback line, 1341 samples being scale 1. Later room-size
  // changes leave their sizes alone.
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
    p->tap_lengths[i] = gverb_detail::clamp_length(
        static_cast<int32_t>(p->largest_delay * kCreationTaps[i] + 5.0f), p->tap_delay->size);
    p->tap_gains[i] =
        static_cast<float>(std::pow(p->alpha, static_cast<double>(p->tap_lengths[i])));
  }

  gverb_flush(p);
  return p;
}

// Dereferences every part, so the engine must be fully built. Settings and write positions stay;
// the positions do not matter once the buffers hold only zeros.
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

namespace {

constexpr int32_t kMaxStretch = 256;

// A position in a line that moves on by one sample per step; the block loop
// runs in stretches in which no position wraps, so each access is a plain
// pointer and an offset.
struct Cursor {
  int32_t pos;
  int32_t size;
  int32_t room() const { return size - pos; }
  // One subtraction is enough because m is at most room(), so pos can reach size, which becomes 0,
  // but not pass it.
  void advance(int32_t m) {
    pos += m;
    if (pos >= size) pos -= size;
  }
};

// Relies on n lying within 0 to size, as clamp_length ensures, so one addition brings the position
// into range: size 1000, index 10 and n 30 give -20, then 980.
Cursor read_cursor(const ty_fixeddelay* line, int32_t n) {
  int32_t i = line->index - n;
  if (i < 0) i += line->size;
  return {i, line->size};
}

// Levels, gains and lengths are read once at the start, so a setter takes effect on the next call.
// With kRight false, right is not touched and the right diffusers keep their contents and
// positions.
template <bool kRight>
void process_block(ty_gverb* p, const float* in, float* left, float* right, int32_t n) {
  const float in_damping = p->input_damper->damping;
  const float in_keep = 1.0f - in_damping;
  float in_state = p->input_damper->state;
  float fdn_damping[4], fdn_keep[4], fdn_state[4], fdn_gain[4], tap_gain[4];
  for (int i = 0; i < 4; ++i) {
    fdn_damping[i] = p->fdn_dampers[i]->damping;
    fdn_keep[i] = 1.0f - fdn_damping[i];
    fdn_state[i] = p->fdn_dampers[i]->state;
    fdn_gain[i] = p->fdn_gains[i];
    tap_gain[i] = p->tap_gains[i];
  }
  const float t = p->tail_level;
  const float e = p->early_level;

  // Diffusers: the input one, then the left chain, then the right chain.
  constexpr int kDiffusers = kRight ? 7 : 4;
  ty_diffuser* diff[7] = {p->left_diffusers[0], p->left_diffusers[1],  p->left_diffusers[2],
                          p->left_diffusers[3], p->right_diffusers[1], p->right_diffusers[2],
                          p->right_diffusers[3]};
  double coeff[7];
  Cursor dc[7];
  for (int j = 0; j < kDiffusers; ++j) {
    coeff[j] = diff[j]->coeff;
    dc[j] = {diff[j]->index, diff[j]->size};
  }

  ty_fixeddelay* const tap = p->tap_delay;
  Cursor tap_w = {tap->index, tap->size}, tap_r[4];
  for (int i = 0; i < 4; ++i) tap_r[i] = read_cursor(tap, p->tap_lengths[i]);
  Cursor fdn_w[4], fdn_r[4];
  for (int i = 0; i < 4; ++i) {
    fdn_w[i] = {p->fdn_delays[i]->index, p->fdn_delays[i]->size};
    fdn_r[i] = read_cursor(p->fdn_delays[i], p->fdn_lengths[i]);
  }

  float fdn_out[4] = {p->fdn_out[0], p->fdn_out[1], p->fdn_out[2], p->fdn_out[3]};
  float tap_out[4] = {p->tap_out[0], p->tap_out[1], p->tap_out[2], p->tap_out[3]};
  float matrix_out[4] = {p->matrix_out[0], p->matrix_out[1], p->matrix_out[2], p->matrix_out[3]};

  for (int32_t done = 0; done < n;) {
    // A stretch ends at the nearest wrap or at 256 samples, the size of sum. Each position is
    // below its size, so m is at least 1 and the loop advances. Without wraps, 600 samples run as
    // 256, 256 and 88.
    int32_t m = std::min(n - done, kMaxStretch);
    m = std::min(m, tap_w.room());
    for (int i = 0; i < 4; ++i)
      m = std::min({m, tap_r[i].room(), fdn_w[i].room(), fdn_r[i].room()});
    for (int j = 0; j < kDiffusers; ++j) m = std::min(m, dc[j].room());

    float* const tw = tap->buffer + tap_w.pos;
    const float* tr[4];
    float* fw[4];
    const float* fr[4];
    for (int i = 0; i < 4; ++i) {
      tr[i] = tap->buffer + tap_r[i].pos;
      fw[i] = p->fdn_delays[i]->buffer + fdn_w[i].pos;
      fr[i] = p->fdn_delays[i]->buffer + fdn_r[i].pos;
    }
    double* db[7];
    for (int j = 0; j < kDiffusers; ++j) db[j] = diff[j]->buffer + dc[j].pos;

    // The diffuser step of gverb_parts.h on a slot of its own.
    auto diffuse = [&](int j, int32_t k, double x) {
      const double v = db[j][k];
      // The value is rounded to float although the slot is a double; keeping full precision would
      // change the results.
      float w = static_cast<float>(x - v * coeff[j]);
      if (gverb_is_tiny(w)) w = 0.0f;
      db[j][k] = w;
      return v + static_cast<double>(w) * coeff[j];
    };

    // First everything up to the network's sum, then the output chains over
    // the whole stretch: each line still sees its samples in order.
    float sum[kMaxStretch];
    for (int32_t k = 0; k < m; ++k) {
      float x = in[done + k];
      // A NaN or infinity let in here would circulate in the feedback lines until a flush, so it
      // counts as silence.
      if (std::isnan(x) || std::fabs(x) > 100000.0f) x = 0.0f;

      float z = x * in_keep + in_state * in_damping;
      in_state = z;
      z = static_cast<float>(diffuse(0, k, z));
#pragma GCC unroll 4
      // Read before the write below: a tap as long as the whole line shares its slot with the
      // writer and must get the oldest sample.
      for (int i = 0; i < 4; ++i) tap_out[i] = tap_gain[i] * tr[i][k];
      tw[k] = z;
#pragma GCC unroll 4
      for (int i = 0; i < 4; ++i) {
        const float y = fdn_gain[i] * fr[i][k] * fdn_keep[i] + fdn_state[i] * fdn_damping[i];
        fdn_state[i] = y;
        fdn_out[i] = y;
      }

      sum[k] = (t * fdn_out[0] + e * tap_out[0]) - (t * fdn_out[1] + e * tap_out[1]) +
               (t * fdn_out[2] + e * tap_out[2]) - (t * fdn_out[3] + e * tap_out[3]) + x * e;

      const float* d = fdn_out;
      // The matrix is orthogonal and keeps the energy of the four values, so decay comes from the
      // line gains and dampers. Inputs 1, 0, 0, 0 give 0.5, 0.5, -0.5, 0.5, whose squares add up
      // to 1; another sign or factor could make the loop grow.
      matrix_out[0] = (d[0] + d[1] - d[2] - d[3]) * 0.5f;
      matrix_out[1] = (d[0] - d[1] - d[2] + d[3]) * 0.5f;
      matrix_out[2] = (d[1] - d[0] - d[2] + d[3]) * 0.5f;
      matrix_out[3] = (d[0] + d[1] + d[2] + d[3]) * 0.5f;
#pragma GCC unroll 4
      for (int i = 0; i < 4; ++i) fw[i][k] = tap_out[i] + matrix_out[i];
    }

    if constexpr (kRight) {
      // Left and right chains side by side, lane 0 left.
      const __m128d ca = _mm_setr_pd(coeff[1], coeff[4]), cb = _mm_setr_pd(coeff[2], coeff[5]),
                    cc = _mm_setr_pd(coeff[3], coeff[6]);
      const __m128i exponent = _mm_set1_epi32(0x7f800000), tiny = _mm_set1_epi32(16 << 23);
      auto diffuse2 = [&](double* bl, double* br, __m128d c, __m128d x) {
        const __m128d v = _mm_loadh_pd(_mm_load_sd(bl), br);
        __m128 w = _mm_cvtpd_ps(_mm_sub_pd(x, _mm_mul_pd(v, c)));
        // Masking drops sign and mantissa, so a signed integer compare works. A lane with a biased
        // exponent below 16, a magnitude under 2^-111, becomes zero; a NaN has exponent 255 and
        // stays.
        const __m128i small = _mm_cmplt_epi32(_mm_and_si128(_mm_castps_si128(w), exponent), tiny);
        w = _mm_andnot_ps(_mm_castsi128_ps(small), w);
        const __m128d wd = _mm_cvtps_pd(w);
        _mm_storel_pd(bl, wd);
        _mm_storeh_pd(br, wd);
        return _mm_add_pd(v, _mm_mul_pd(wd, c));
      };
      for (int32_t k = 0; k < m; ++k) {
        __m128d y = _mm_set1_pd(sum[k]);
        y = diffuse2(db[1] + k, db[4] + k, ca, y);
        y = diffuse2(db[2] + k, db[5] + k, cb, y);
        y = diffuse2(db[3] + k, db[6] + k, cc, y);
        const __m128 f = _mm_cvtpd_ps(y);
        left[done + k] = _mm_cvtss_f32(f);
        right[done + k] = _mm_cvtss_f32(_mm_shuffle_ps(f, f, 1));
      }
    } else {
      for (int32_t k = 0; k < m; ++k) {
        double l = sum[k];
#pragma GCC unroll 4
        for (int j = 1; j < 4; ++j) l = diffuse(j, k, l);
        left[done + k] = static_cast<float>(l);
      }
    }

    tap_w.advance(m);
    for (int i = 0; i < 4; ++i) {
      tap_r[i].advance(m);
      fdn_w[i].advance(m);
      fdn_r[i].advance(m);
    }
    for (int j = 0; j < kDiffusers; ++j) dc[j].advance(m);
    done += m;
  }

  p->input_damper->state = in_state;
  for (int i = 0; i < 4; ++i) {
    p->fdn_dampers[i]->state = fdn_state[i];
    // Only write positions are stored. Read positions are derived again from index and length on
    // the next call, which is how a changed length takes effect.
    p->fdn_delays[i]->index = fdn_w[i].pos;
    p->fdn_out[i] = fdn_out[i];
    p->tap_out[i] = tap_out[i];
    p->matrix_out[i] = matrix_out[i];
  }
  tap->index = tap_w.pos;
  for (int j = 0; j < kDiffusers; ++j) diff[j]->index = dc[j].pos;
}

}  // namespace

void gverb_process_block(ty_gverb* p, const float* in, float* left, float* right, int32_t n) {
  // The choice is made once per block, so the sample loops carry no test for a null right.
  if (right)
    process_block<true>(p, in, left, right, n);
  else
    process_block<false>(p, in, left, right, n);
}
