// Building blocks of the reverb engine: a one-pole damper, a fixed delay line
// and a Schroeder all-pass diffuser, kept as plain records with free functions
// so that the per-sample steps inline into the engine's loop.
//
// Threads: the makers and free functions allocate and belong to set-up; the
// process, read and write steps run in the audio thread and neither allocate
// nor block. A part is used by one thread at a time.
#pragma once

#include <cstdint>
#include <cstring>

struct ty_damper {
  float damping;  // weight of the previous output
  float state;
};

struct ty_fixeddelay {
  int32_t size;
  int32_t index;  // next write position
  float* buffer;
};

struct ty_diffuser {
  int32_t size;
  float coeff;
  int32_t index;
  double* buffer;  // double precision keeps the long all-pass loops clean
};

// Makers return nullptr when memory cannot be obtained.
ty_damper* damper_make(float damping);
void damper_flush(ty_damper* p);
void damper_free(ty_damper* p);

ty_fixeddelay* fixeddelay_make(int32_t size);
void fixeddelay_flush(ty_fixeddelay* p);
void fixeddelay_free(ty_fixeddelay* p);

ty_diffuser* diffuser_make(int32_t size, float coeff);
void diffuser_flush(ty_diffuser* p);
void diffuser_free(ty_diffuser* p);

// True for values with a biased single-precision exponent below 16, that is
// |x| below 2^-111, zero and subnormals included: flushing these keeps the
// feedback paths from decaying into denormal numbers.
inline bool gverb_is_tiny(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return ((bits >> 23) & 0xffu) < 16u;
}

// Nearest integer, ties to even, in single precision; valid for |v| < 2^22.
inline int32_t nearest_int(float v) {
  const float shifted = v + 12582912.0f;  // 1.5 x 2^23 puts the integer in the mantissa
  int32_t bits;
  std::memcpy(&bits, &shifted, sizeof bits);
  return (bits & 0x007fffff) - 0x00400000;
}

inline float damper_process(ty_damper* p, float x) {
  const float y = x * (1.0f - p->damping) + p->state * p->damping;
  p->state = y;
  return y;
}

// Distance n gives the sample written n steps ago; 0 and size both give the
// oldest one, in the slot about to be overwritten.
// The wraps below are (index - n + size) mod size and (index + 1) mod size
// without a division: n is kept within 0..size by the callers.
inline float fixeddelay_read(const ty_fixeddelay* p, int32_t n) {
  int32_t i = p->index - n;
  if (i < 0) i += p->size;
  return p->buffer[i];
}

inline void fixeddelay_write(ty_fixeddelay* p, float x) {
  p->buffer[p->index] = x;
  if (++p->index >= p->size) p->index = 0;
}

inline double diffuser_process(ty_diffuser* p, double x) {
  const double v = p->buffer[p->index];
  float w = static_cast<float>(x - v * p->coeff);
  if (gverb_is_tiny(w)) w = 0.0f;
  p->buffer[p->index] = w;
  if (++p->index >= p->size) p->index = 0;
  return v + static_cast<double>(w) * p->coeff;
}
