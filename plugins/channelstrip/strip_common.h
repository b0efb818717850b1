// Building blocks shared by every channel-strip processor: the instance
// header with its port slots, sample-rate rule and control tick, the
// library-wide quarter-sine and noise tables, the bit-pattern logarithm and
// exponential, and the denormal guard used around every run.
//
// Threads: the tables are built by the first ladspa_descriptor call; the
// noise table is written by the master input stage's run (whole aligned
// floats) and read by the other processors' runs, possibly on other
// threads, without locks. Everything here used inside run neither blocks
// nor allocates.
#pragma once

#include <ladspa.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__SSE__)
#include <xmmintrin.h>
#endif

// A run built for the baseline x86-64 and again for the AVX2 and AVX-512
// machines, the widest one the machine supports taken when the library is
// loaded (so the first run takes no lock).
// Wider registers and three-operand forms change nothing in the arithmetic
// (no contraction into fused multiply-adds is allowed), so all give the same
// bits. body is an always-inlined function (handle, frame count).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define STRIP_RUN_VARIANTS(name, body)                                                        \
  __attribute__((target("avx2"))) static void name##_avx2(LADSPA_Handle h, unsigned long n) { \
    body(h, n);                                                                               \
  }                                                                                           \
  __attribute__((target("avx512f,avx512vl,avx512dq,avx2"))) static void name##_avx512(        \
      LADSPA_Handle h, unsigned long n) {                                                     \
    body(h, n);                                                                               \
  }                                                                                           \
  static void name##_base(LADSPA_Handle h, unsigned long n) { body(h, n); }                   \
  static const RunFunction name##_picked = pick_run(name##_avx512, name##_avx2, name##_base); \
  void name(LADSPA_Handle h, unsigned long n) { name##_picked(h, n); }
#else
#define STRIP_RUN_VARIANTS(name, body) \
  void name(LADSPA_Handle h, unsigned long n) { body(h, n); }
#endif
#define STRIP_INLINE inline __attribute__((always_inline))

namespace strip {

// The single-precision 1e-12 widened to double: added to smoothed values so
// that they never decay into denormals.
constexpr double kEps = static_cast<double>(1e-12f);

// The strip's glide of a control value (a gain, a frequency, a crossfade
// weight) at each control tick: a twentieth of the way to its target.
inline double smooth(double x, double target) { return 0.95 * x + 0.05 * target + kEps; }

constexpr uint32_t kNoiseSize = 8192;
constexpr float kNoiseAmplitude = 4.6566000234774684e-18f;

constexpr uint32_t kMaxPorts = 19;

// Common head of every instance record; each processor's record starts with
// it so that the shared connect_port and cleanup work on any of them.
struct Instance {
  LADSPA_Data* port[kMaxPorts];
  uint32_t port_count;
  uint64_t rate;
  uint32_t mask;
  uint32_t counter;
};

// Allocates a zero-filled record of the processor type T and applies the
// sample-rate rule. Returns null when the allocation fails.
void* allocate_instance(std::size_t size, uint32_t port_count, unsigned long rate);

template <class T>
T* make_instance(const LADSPA_Descriptor* d, unsigned long rate) {
  static_assert(std::is_trivial_v<T> && std::is_standard_layout_v<T>,
                "instances are zero-filled records");
  return static_cast<T*>(allocate_instance(sizeof(T), static_cast<uint32_t>(d->PortCount), rate));
}

// Every field but the instance head to zero, for the caller to set up. The
// head keeps its ports, rate and running sample counter: the equalisers'
// and gain stage's activate reset their processing state only, so the
// control ticks keep their place.
template <class T>
void clear_state(T& s) {
  const Instance head = s.head;
  std::memset(static_cast<void*>(&s), 0, sizeof s);
  s.head = head;
}

void strip_connect_port(LADSPA_Handle h, unsigned long port, LADSPA_Data* data);
void strip_cleanup(LADSPA_Handle h);

// True when every listed port has a buffer. Runs missing a required port do
// nothing rather than dereference a null pointer.
template <std::size_t N>
inline bool connected(const Instance& in, const uint8_t (&ports)[N]) {
  for (uint8_t p : ports)
    if (!in.port[p]) return false;
  return true;
}

inline bool at_tick(const Instance& in) { return (in.counter & in.mask) == 0; }

// Quarter sine, entry i = sin(i * pi / 2048).
extern float g_sine[1024];
void build_sine_table();

// Noise table shared by the library (see the master input stage).
extern float g_noise[kNoiseSize];
extern int32_t g_noise_state;

// Readers take plain loads: each entry is one aligned float written whole,
// and any mix of old and new entries is acceptable to them.
inline float noise_at(uint32_t i) { return g_noise[i & (kNoiseSize - 1)]; }
inline void noise_store(uint32_t i, float v) {
  __atomic_store(&g_noise[i & (kNoiseSize - 1)], &v, __ATOMIC_RELAXED);
}

// One step of the multiplicative generator, wrapping modulo 2^32.
inline float noise_step(int32_t& s) {
  s = static_cast<int32_t>(static_cast<uint32_t>(s) * 16807u);
  return static_cast<float>(s) * kNoiseAmplitude;
}

// Approximately log2(x) + 127, from the bit pattern of x.
inline double bits_log(float x) {
#if defined(__SSE2__)
  // The same conversions kept in vector registers, away from the integer
  // unit's round trip.
  const __m128 f = _mm_cvtepi32_ps(_mm_castps_si128(_mm_set_ss(x)));
  return _mm_cvtsd_f64(_mm_cvtss_sd(_mm_setzero_pd(), f)) * 1.192092896e-07;
#else
  int32_t i;
  std::memcpy(&i, &x, sizeof i);
  return static_cast<double>(static_cast<float>(i)) * 1.192092896e-07;
#endif
}

// Approximately 2^-y for 0 <= y < 127. Arguments whose pattern would fall
// outside the finite positive floats are held at 0 or at the largest float,
// so that no out-of-range conversion happens.
inline float bits_exp(double y) {
  const double v = (127.0 - y) * 8388608.0;
#if defined(__SSE2__)
  // max with 0 first: a value that is not a number also becomes 0.
  const __m128d c =
      _mm_min_sd(_mm_max_sd(_mm_set_sd(v), _mm_setzero_pd()), _mm_set_sd(2139095039.0));
  return _mm_cvtss_f32(_mm_castsi128_ps(_mm_cvttpd_epi32(c)));
#else
  int32_t i;
  if (!(v > 0.0))
    i = 0;
  else if (v >= 2139095039.0)
    i = 2139095039;
  else
    i = static_cast<int32_t>(v);
  float f;
  std::memcpy(&f, &i, sizeof f);
  return f;
#endif
}

// bits_exp for y > 0: the pattern stays below the largest float, so only
// its lower limit can apply and the upper one is left out.
inline float bits_exp_positive(double y) {
#if defined(__SSE2__)
  const double v = (127.0 - y) * 8388608.0;
  return _mm_cvtss_f32(
      _mm_castsi128_ps(_mm_cvttpd_epi32(_mm_max_sd(_mm_set_sd(v), _mm_setzero_pd()))));
#else
  return bits_exp(y);
#endif
}

typedef void (*RunFunction)(LADSPA_Handle, unsigned long);
RunFunction pick_run(RunFunction avx512, RunFunction avx2, RunFunction base);

// Limits a control value to its port bounds; a value that is not a number
// takes the given fallback.
inline float limit(float v, float lo, float hi, float nan_value) {
  if (v != v) return nan_value;
  return v < lo ? lo : (v > hi ? hi : v);
}

// Non-finite input samples become 0 before they reach any state.
inline float finite_or_zero(float x) {
#if defined(__SSE2__)
  const __m128 v = _mm_set_ss(x);
  const __m128 magnitude = _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
  const __m128 finite = _mm_cmplt_ss(magnitude, _mm_set_ss(__builtin_inff()));
  return _mm_cvtss_f32(_mm_and_ps(v, finite));
#else
  uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return (b & 0x7f800000u) == 0x7f800000u ? 0.0f : x;
#endif
}

// expf of a coefficient exponent formed in double and rounded to single,
// the way every time constant of the library is computed.
inline float coef(double exponent) { return std::exp(static_cast<float>(exponent)); }

// Flush-to-zero and denormals-are-zero for the duration of a run, restoring
// the caller's mode afterwards.
class DenormalGuard {
 public:
#if defined(__SSE__)
  DenormalGuard() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040u); }
  ~DenormalGuard() { _mm_setcsr(saved_); }

 private:
  unsigned saved_;
#else
  DenormalGuard() {}
#endif
  DenormalGuard(const DenormalGuard&) = delete;
  DenormalGuard& operator=(const DenormalGuard&) = delete;
};

}  // namespace strip
