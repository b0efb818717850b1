// The three compressors: a detector on the squared input, a gain computer
// in the bit-pattern log2 domain with peak and hold stages, a gain gliding
// between detector updates, smoothed makeup and a gain-reduction meter.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "strip_common.h"
#include "strip_processors.h"

namespace strip {
namespace {

enum : uint8_t {
  kEnable = 1,
  kThreshold = 2,
  kSpeed = 3,
  kMode = 4,
  kMakeup = 5,
  kRedux = 6,
  kInL = 7,
  kInR = 8,
  kOutL = 9,
  kOutR = 10,
  kSidechain = 11,
};

constexpr float kOvershoot = 2.781828f;

struct Comp {
  Instance head;
  float gain, step, makeup, meter, env, s, pk, hold, integ, floor;
  // Mode 2's least level above threshold and the threshold it is for (a
  // search too costly for every short run). NaN matches nothing.
  float above_thr, above;
};

struct Kind {
  float thr_lo, thr_hi, makeup_hi;
  int max_mode;
  bool track;  // track strips: left ports required, mono without a right input
};
constexpr Kind kChannel{-50.0f, 3.0f, 20.0f, 2, true};
constexpr Kind kMarten{-30.0f, 3.0f, 10.0f, 3, false};
constexpr Kind kMaster{-20.0f, 3.0f, 10.0f, 2, false};

// Per-run constants of the selected kernel.
struct Params {
  float thr, k, a, a1, b, r, f, w, inc, fa;
  float above;  // mode 2: the least hold whose excess o exceeds 1e-12
};

// Mode 2's excess over the threshold, in log2 units of amplitude.
inline double excess2(float hold, float thr) { return (bits_log(hold) - 127.0) * 0.5 - thr; }

// The least non-negative float x with excess2(x, thr) > 1e-12 (infinity if
// none): the excess only grows with the bit pattern, so the integrator's
// test becomes one comparison that does not wait for the logarithm.
float least_above(float thr) {
  uint32_t lo = 0, hi = 0x7f800000u;  // +0 .. +infinity
  if (excess2(0.0f, thr) > 1e-12) return 0.0f;
  while (hi - lo > 1) {
    const uint32_t mid = lo + (hi - lo) / 2;
    float x;
    std::memcpy(&x, &mid, sizeof x);
    (excess2(x, thr) > 1e-12 ? hi : lo) = mid;
  }
  float x;
  std::memcpy(&x, &hi, sizeof x);
  return x;
}

Params params(int mode, double T, double speed, double rate) {
  Params p{};
  if (mode == 0 || mode == 3) {
    p.thr = static_cast<float>((T - 2.4) * 0.332192808 + 127.0);
    if (mode == 0) {
      p.k = 0.10714286f;
      const float A = static_cast<float>(std::exp(speed * 1.609437912) * 20.0);
      p.a = A > 0.0f ? coef(-1.0 / (rate * 2.5e-4 * A)) : 0.0f;
      p.r = coef(-2.0 / (rate * 2.5e-4 * 20.0));
    } else {
      p.k = 0.5f;
      p.a = coef(-1.0 / (rate * 2.5e-4 * 5.0));
      const float e = static_cast<float>(std::exp(speed * 1.844439) * 316.227);
      p.r = e > 0.0f ? coef(-2.0 / (rate * 2.5e-4 * e)) : 0.0f;
    }
  } else if (mode == 1) {
    p.thr = static_cast<float>(T * 0.166096404);
    const float c = static_cast<float>(std::log(10.0) * 0.5);
    const float R =
        static_cast<float>(static_cast<float>(std::exp(-c) * 10.0) * std::exp(c * speed));
    p.k = R > 0.0f ? static_cast<float>(1.0 - 1.0 / R) : 0.0f;
    p.a = coef(-1.0 / (rate * 2.5e-4 * 5.0));
    p.b = coef(-1.0 / (rate * 2.5e-4 * 15.0));
  } else {
    p.thr = static_cast<float>(T * 0.166096404);
    const double d = rate * 0.001;
    p.a = coef(-1.0 / (d * 5.0));
    const double ln15 = static_cast<float>(std::log(15.0));
    p.f = coef(-1.0 / (std::exp(ln15 * speed) * d * 15.0));
    p.w = coef(-1.0 / (d * 300.0));
    p.inc = static_cast<float>(1.0 / (rate * 0.4));
    p.fa = std::min(p.f, p.a);
  }
  p.a1 = 1.0f - p.a;
  return p;
}

inline double limit_o(double o) { return o > 1e-12 ? (o < 10.0 ? o : 10.0) : 1e-12; }

struct Io {
  const float *inL, *inR, *key;
  float *outL, *outR;
  bool stereo;
};

// Samples are taken in chunks: a vector pass forms the inputs with noise and
// the detector input of every frame (frames are independent there), a
// scalar pass runs the detector and the gain, and a vector pass writes the
// outputs. A chunk's inputs are all read before any of its outputs are
// written, so in-place buffers work. Chunks start at multiples of 4 and
// never straddle the end of the noise table.
constexpr uint32_t kChunk = 256;
static_assert(kNoiseSize % kChunk == 0 && kChunk % 4 == 0,
              "chunks keep the 4-sample phase and the table");

struct Frames {
  float xl[kChunk], xr[kChunk], pw[kChunk], t[kChunk], g[kChunk];
};

// The detector input of every frame; for mode 2 also its limit to 10 and
// the overshoot t of the first kernel step. Unconnected inputs give 0.
template <int kM>
STRIP_INLINE void detect(const Io& io, uint32_t i0, uint32_t len, Frames& f) {
  const float* inL = io.inL ? io.inL + i0 : nullptr;
  const float* inR = io.stereo && io.inR ? io.inR + i0 : nullptr;
  const float* key = io.key ? io.key + i0 : nullptr;
  uint32_t k = 0;
#if defined(__SSE2__)
  const __m128 abs_mask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 inf = _mm_set1_ps(__builtin_inff());
  const __m128 ten = _mm_set1_ps(10.0f), top = _mm_set1_ps(27.81828f);
  const __m128d over = _mm_set1_pd(2.781828);
  const __m128 zero = _mm_setzero_ps();
  // finite_or_zero plus noise, four frames at a time.
  auto take = [&](const float* in, __m128 nz) {
    const __m128 v = _mm_loadu_ps(in + k);
    return _mm_add_ps(_mm_and_ps(v, _mm_cmplt_ps(_mm_and_ps(v, abs_mask), inf)), nz);
  };
  for (; k + 4 <= len; k += 4) {
    const __m128 nz = _mm_loadu_ps(&g_noise[(i0 + k) & (kNoiseSize - 1)]);
    const __m128 a = inL ? take(inL, nz) : zero;
    const __m128 b = inR ? take(inR, nz) : zero;
    _mm_storeu_ps(f.xl + k, a);
    _mm_storeu_ps(f.xr + k, b);
    __m128 p;
    if (kM == 3) {
      const __m128 c = key ? take(key, nz) : nz;
      p = _mm_mul_ps(c, c);
    } else {
      // Squares are never -0, so the order of the maximum does not matter.
      p = _mm_max_ps(_mm_mul_ps(a, a), _mm_mul_ps(b, b));
    }
    if (kM == 2) {
      const __m128 big = _mm_cmpgt_ps(p, ten);
      const __m128d lo = _mm_mul_pd(_mm_cvtps_pd(p), over);
      const __m128d hi = _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(p, p)), over);
      const __m128 t = _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
      _mm_storeu_ps(f.t + k, _mm_or_ps(_mm_and_ps(big, top), _mm_andnot_ps(big, t)));
      p = _mm_or_ps(_mm_and_ps(big, ten), _mm_andnot_ps(big, p));
    }
    _mm_storeu_ps(f.pw + k, p);
  }
#endif
  for (; k < len; ++k) {
    const float nz = noise_at(i0 + k);
    const float xl = inL ? finite_or_zero(inL[k]) + nz : 0.0f;
    const float xr = inR ? finite_or_zero(inR[k]) + nz : 0.0f;
    f.xl[k] = xl;
    f.xr[k] = xr;
    float pw;
    if (kM == 3) {
      const float c = (key ? finite_or_zero(key[k]) : 0.0f) + nz;
      pw = c * c;
    } else {
      pw = std::max(xl * xl, xr * xr);
    }
    if (kM == 2) {
      if (pw > 10.0f) {
        f.t[k] = 27.81828f;
        pw = 10.0f;
      } else {
        f.t[k] = static_cast<float>(pw * 2.781828);
      }
    }
    f.pw[k] = pw;
  }
}

// y = x × (gain × makeup) into the connected outputs.
STRIP_INLINE void emit(const Io& io, uint32_t i0, uint32_t len, const Frames& f) {
  for (int ch = 0; ch < 2; ++ch) {
    float* out = ch == 0 ? io.outL : (io.stereo ? io.outR : nullptr);
    if (!out) continue;
    out += i0;
    const float* x = ch == 0 ? f.xl : f.xr;
    uint32_t k = 0;
#if defined(__SSE2__)
    for (; k + 4 <= len; k += 4)
      _mm_storeu_ps(out + k, _mm_mul_ps(_mm_loadu_ps(x + k), _mm_loadu_ps(f.g + k)));
#endif
    for (; k < len; ++k) out[k] = x[k] * f.g[k];
  }
}

// The scalar state of a run, kept in locals so that the stores to the
// frame buffers do not force reloads of the record.
struct State {
  float gain, step, makeup, meter, env, s, pk, hold, integ, floor, m;

  explicit State(const Comp& c)
      : gain(c.gain),
        step(c.step),
        makeup(c.makeup),
        meter(c.meter),
        env(c.env),
        s(c.s),
        pk(c.pk),
        hold(c.hold),
        integ(c.integ),
        floor(c.floor),
        m(1e-12f) {}
  void store(Comp& c) const {
    c.gain = gain;
    c.step = step;
    c.makeup = makeup;
    c.meter = meter;
    c.env = env;
    c.s = s;
    c.pk = pk;
    c.hold = hold;
    c.integ = integ;
  }
};

// Switched off, the gain glides to 1 in steps too small to land there: from
// one or two units in the last place below it, a quarter of the distance
// rounds back to where it was. A glide that can no longer move is set on
// its target, so that the fade-out ends exactly at unity gain.
STRIP_INLINE void land(State& c, float G) {
  if (c.gain + c.step == c.gain) {
    c.gain = G;
    c.step = 0.0f;
  }
}

// Detector update of modes 0, 1 and 3 from the peak m since the last one
// (limited to 10 here: the limit commutes with the running maximum).
// Without kGain only the detector moves: switched off and settled, every
// target gain is 1 and the applied gain stays there. kOff: switched off.
template <int kM, bool kGain = true, bool kOff = false>
STRIP_INLINE void update(State& c, const Params& p) {
  const float m = std::min(10.0f, c.m);
  float G;
  if (kM == 1) {
    c.pk = std::max(static_cast<float>(m * 2.781828), p.a * c.pk);
    c.hold = std::min(c.pk, std::max(m, c.hold));
    double o = p.k * ((bits_log(c.hold) - 127.0) * 0.5 - p.thr);
    o = std::max(o, 1e-12);
    const float q = c.s < o ? p.a : p.b;
    c.s = static_cast<float>((1.0f - q) * o + c.s * q);
    if (!kGain) {
      c.m = 1e-12f;
      return;
    }
    G = bits_exp(c.s);
  } else {
    double o;
    if (kM == 0) {
      c.env = m * p.a1 + p.a * c.env;
      o = limit_o(p.k * (bits_log(c.env) - p.thr));
    } else {
      o = limit_o(0.5 * (bits_log(m) - p.thr));
    }
    c.s = static_cast<float>(p.a1 * o + p.a * c.s);
    const float x = c.s > c.hold ? static_cast<float>(c.s * 2.781828) : c.s;
    c.pk = std::max(x, c.pk * p.r);
    c.hold = std::min(c.pk, std::max(c.s, c.hold));
    if (!kGain) {
      c.m = 1e-12f;
      return;
    }
    G = bits_exp(c.hold);
  }
  G = std::max(c.floor, G);
  c.m = 1e-12f;
  c.meter = std::min(c.meter, G);
  c.step = (G - c.gain) * 0.25f;
  if (kOff) land(c, G);
}

// Mode 2, one frame: instant attack with a release that slows after
// sustained work. Returns s, from which gains2() takes the gain.
STRIP_INLINE float update2(State& c, const Params& p, float pw, float t) {
  c.pk = std::max(t, p.fa * c.pk);
  c.hold = std::min(c.pk, std::max(pw, c.hold));
  const double o = excess2(c.hold, p.thr);
  // integ stays within [0, 1], so only the clamp on the side it moves to
  // can apply: both candidates form at once and the detector picks one.
  c.integ = c.hold >= p.above ? std::min(c.integ + p.inc, 1.0f) : std::max(c.integ - p.inc, 0.0f);
  const float q = c.integ > 0.5f ? p.w : p.f;
  // max(o', q × s) rounded to single, o' = max(o, 1e-12): q × s is a
  // single value, and rounding is monotonic, so taking the maximum after
  // rounding o' gives the same value and keeps s in single precision.
#if defined(__SSE2__)
  // Written out so that the compiler keeps it a select: as a branch it
  // mispredicts each time the program crosses the threshold.
  const float floor_o =
      _mm_cvtss_f32(_mm_cvtsd_ss(_mm_setzero_ps(), _mm_max_sd(_mm_set_sd(1e-12), _mm_set_sd(o))));
#else
  const float floor_o = static_cast<float>(std::max(o, 1e-12));
#endif
  c.s = std::max(q * c.s, floor_o);
  return c.s;
}

// Mode 2's gains of frames [j, stop) from the s that update2() left in
// f.g: G = max(floor, E(s)), the meter's minimum and G × makeup, four
// frames at a time. s is at least 1e-12 and at most about 11: o is at most
// (L(27.81828) - 127) / 2 - thr, about 2.4 + 8.31, as the peak stage never
// exceeds 27.81828 in any mode, and q × s never exceeds s.
STRIP_INLINE void gains2(State& c, Frames& f, uint32_t j, uint32_t stop, float makeup) {
  if (j == stop) return;
  float meter = c.meter, G = 0.0f;
#if defined(__SSE2__)
  const __m128d bias = _mm_set1_pd(127.0), scale = _mm_set1_pd(8388608.0);
  const __m128d zero = _mm_setzero_pd();
  const __m128 floor = _mm_set1_ps(c.floor), mk = _mm_set1_ps(makeup);
  __m128 low = _mm_set1_ps(meter);
  auto exp4 = [&](__m128 s) {
    const __m128d lo = _mm_max_pd((bias - _mm_cvtps_pd(s)) * scale, zero);
    const __m128d hi = _mm_max_pd((bias - _mm_cvtps_pd(_mm_movehl_ps(s, s))) * scale, zero);
    const __m128i bits = _mm_unpacklo_epi64(_mm_cvttpd_epi32(lo), _mm_cvttpd_epi32(hi));
    return _mm_max_ps(floor, _mm_castsi128_ps(bits));
  };
  for (; j + 4 <= stop; j += 4) {
    const __m128 g = exp4(_mm_loadu_ps(f.g + j));
    low = _mm_min_ps(low, g);
    _mm_storeu_ps(f.g + j, _mm_mul_ps(g, mk));
    G = _mm_cvtss_f32(_mm_shuffle_ps(g, g, 3));
  }
  low = _mm_min_ps(low, _mm_movehl_ps(low, low));
  meter = _mm_cvtss_f32(_mm_min_ss(low, _mm_shuffle_ps(low, low, 1)));
#endif
  for (; j < stop; ++j) {
    G = std::max(c.floor, bits_exp_positive(f.g[j]));
    meter = std::min(meter, G);
    f.g[j] = G * makeup;
  }
  c.meter = meter;
  c.gain = G;
}

// Frames [j, stop) of a chunk starting at block position i0, none of them
// at a control tick.
template <int kM, bool kOff>
STRIP_INLINE void frames(State& c, const Params& p, Frames& f, uint32_t i0, uint32_t j,
                         uint32_t stop) {
  const float makeup = c.makeup;
  if (kM == 2) {
    const uint32_t first = j;
#pragma GCC unroll 2
    for (; j < stop; ++j) f.g[j] = update2(c, p, f.pw[j], f.t[j]);
    gains2(c, f, first, stop, makeup);
    return;
  }
  // Single frames up to the next update, then whole groups of four, each
  // opening with its update, then the rest.
  for (; j < stop && ((i0 + j) & 3) != 0; ++j) {
    c.m = std::max(c.m, f.pw[j]);
    c.gain += c.step;
    f.g[j] = c.gain * makeup;
  }
  for (; j + 4 <= stop; j += 4) {
    c.m = std::max(c.m, f.pw[j]);
    update<kM, true, kOff>(c, p);
    c.m = std::max(c.m, std::max(std::max(f.pw[j + 1], f.pw[j + 2]), f.pw[j + 3]));
    const float g0 = c.gain + c.step, g1 = g0 + c.step, g2 = g1 + c.step, g3 = g2 + c.step;
    c.gain = g3;
    f.g[j] = g0 * makeup;
    f.g[j + 1] = g1 * makeup;
    f.g[j + 2] = g2 * makeup;
    f.g[j + 3] = g3 * makeup;
  }
  if (j < stop) {
    c.m = std::max(c.m, f.pw[j]);
    update<kM, true, kOff>(c, p);
    c.gain += c.step;
    f.g[j] = c.gain * makeup;
    for (++j; j < stop; ++j) {
      c.m = std::max(c.m, f.pw[j]);
      c.gain += c.step;
      f.g[j] = c.gain * makeup;
    }
  }
}

// Frames [j, stop) of a chunk, switched off and settled: the detector runs
// on as in frames(), the gain and makeup stay at exactly 1.
template <int kM>
STRIP_INLINE void detector_frames(State& c, const Params& p, const Frames& f, uint32_t i0,
                                  uint32_t j, uint32_t stop) {
  if (kM == 2) {
    for (; j < stop; ++j) update2(c, p, f.pw[j], f.t[j]);
    return;
  }
  // As in frames(): single frames up to the next update, then groups of
  // four, each opening with its update.
  for (; j < stop && ((i0 + j) & 3) != 0; ++j) c.m = std::max(c.m, f.pw[j]);
  for (; j + 4 <= stop; j += 4) {
    c.m = std::max(c.m, f.pw[j]);
    update<kM, false>(c, p);
    c.m = std::max(c.m, std::max(std::max(f.pw[j + 1], f.pw[j + 2]), f.pw[j + 3]));
  }
  if (j < stop) {
    c.m = std::max(c.m, f.pw[j]);
    update<kM, false>(c, p);
    for (++j; j < stop; ++j) c.m = std::max(c.m, f.pw[j]);
  }
}

// The inputs with noise, as they are when multiplied by a gain of 1.
STRIP_INLINE void pass(const Io& io, uint32_t i0, uint32_t len, const Frames& f) {
  if (io.outL) std::memcpy(io.outL + i0, f.xl, len * sizeof(float));
  if (io.stereo && io.outR) std::memcpy(io.outR + i0, f.xr, len * sizeof(float));
}

// Switched off with the gain and makeup landed on 1: every target gain is
// max(1, E(...)) = 1 and the makeup's step from 1 toward 1 stays at 1, so
// the output is the input with noise, bit for bit, and the meter only
// releases toward 1 (it never rises above it).
template <int kM>
STRIP_INLINE void process_off(Comp& comp, const Params& p, const Io& io, uint32_t n) {
  Instance& in = comp.head;
  State c(comp);
  const uint32_t period = in.mask + 1;
  uint32_t tick = (0u - in.counter) & in.mask;
  Frames f;
  for (uint32_t i0 = 0; i0 < n; i0 += kChunk) {
    const uint32_t len = std::min(n - i0, kChunk);
    detect<kM>(io, i0, len, f);
    uint32_t j = 0;
    while (j < len) {
      if (i0 + j == tick) {
        c.meter = std::min(1.0f, static_cast<float>(c.meter * 0.9856 + 0.014399999999999968));
        tick += period;
      }
      const uint32_t stop = std::min(len, tick - i0);
      detector_frames<kM>(c, p, f, i0, j, stop);
      j = stop;
    }
    pass(io, i0, len, f);
  }
  // As the updates leave it (mode 2 does not use it).
  if (kM != 2) c.step = 0.0f;
  c.store(comp);
  in.counter += n;
}

// The step left from the last run does not count: every run opens with an
// update (modes 0, 1, 3) or sets the gain itself (mode 2).
inline bool settled_off(const Comp& c) {
  return c.floor == 1.0f && c.gain == 1.0f && c.makeup == 1.0f;
}

template <int kM, bool kOff>
STRIP_INLINE void process_gain(Comp& comp, const Params& p, const Io& io, float M, uint32_t n) {
  Instance& in = comp.head;
  State c(comp);
  const uint32_t period = in.mask + 1;
  // Block position of the next control tick.
  uint32_t tick = (0u - in.counter) & in.mask;
  Frames f;
  for (uint32_t i0 = 0; i0 < n; i0 += kChunk) {
    const uint32_t len = std::min(n - i0, kChunk);
    detect<kM>(io, i0, len, f);
    uint32_t j = 0;
    while (j < len) {
      if (i0 + j == tick) {
        const float makeup = static_cast<float>(smooth(c.makeup, M));
        // Switched off, a makeup glide stuck within ten units in the last
        // place above 1 (0.95 of such a distance rounds back up) lands on 1.
        c.makeup = kOff && makeup == c.makeup ? M : makeup;
        c.meter = static_cast<float>(c.meter * 0.9856 + 0.014399999999999968);
        tick += period;
      }
      const uint32_t stop = std::min(len, tick - i0);
      frames<kM, kOff>(c, p, f, i0, j, stop);
      j = stop;
    }
    emit(io, i0, len, f);
  }
  c.store(comp);
  in.counter += n;
}

template <int kM>
STRIP_INLINE void process(Comp& comp, const Params& p, const Io& io, float M, uint32_t n) {
  if (settled_off(comp))
    process_off<kM>(comp, p, io, n);
  else if (comp.floor == 1.0f)
    process_gain<kM, true>(comp, p, io, M, n);
  else
    process_gain<kM, false>(comp, p, io, M, n);
}

// The mix-bus compressor's four kernels, selected per run call.
STRIP_INLINE void marten_comp_mode0(Comp& c, const Params& p, const Io& io, float M, uint32_t n) {
  process<0>(c, p, io, M, n);
}
STRIP_INLINE void marten_comp_mode1(Comp& c, const Params& p, const Io& io, float M, uint32_t n) {
  process<1>(c, p, io, M, n);
}
STRIP_INLINE void marten_comp_mode2(Comp& c, const Params& p, const Io& io, float M, uint32_t n) {
  process<2>(c, p, io, M, n);
}
STRIP_INLINE void marten_comp_mode3(Comp& c, const Params& p, const Io& io, float M, uint32_t n) {
  process<3>(c, p, io, M, n);
}

STRIP_INLINE void run(Comp& c, const Kind& kind, uint32_t n) {
  Instance& in = c.head;
  for (uint8_t port : {kEnable, kThreshold, kSpeed, kMode, kMakeup, kRedux})
    if (!in.port[port]) return;
  Io io{in.port[kInL],  in.port[kInR],  kind.max_mode == 3 ? in.port[kSidechain] : nullptr,
        in.port[kOutL], in.port[kOutR], true};
  if (kind.track) {
    if (!io.inL || !io.outL) return;
    io.stereo = io.inR && io.outR;
  }
  DenormalGuard guard;

  float M = 1.0f;
  c.floor = 1.0f;
  if (*in.port[kEnable] > 0.5f) {
    c.floor = 0.0f;
    M = static_cast<float>(
        std::pow(10.0, 0.05 * limit(*in.port[kMakeup], 0.0f, kind.makeup_hi, 0.0f)));
  }
  const double mode_value = static_cast<double>(*in.port[kMode]) + 0.1;
  int mode = mode_value >= 0.0 && mode_value < 4.0 ? static_cast<int>(mode_value) : 0;
  if (mode > kind.max_mode) mode = 0;
  const double T = limit(*in.port[kThreshold], kind.thr_lo, kind.thr_hi, 0.0f);
  const double speed = limit(*in.port[kSpeed], -1.0f, 1.0f, 0.0f);
  Params p = params(mode, T, speed, static_cast<float>(in.rate));
  if (mode == 2) {
    if (!(p.thr == c.above_thr)) {
      c.above_thr = p.thr;
      c.above = least_above(p.thr);
    }
    p.above = c.above;
  }

  switch (mode) {
    case 1:
      marten_comp_mode1(c, p, io, M, n);
      break;
    case 2:
      marten_comp_mode2(c, p, io, M, n);
      break;
    case 3:
      marten_comp_mode3(c, p, io, M, n);
      break;
    default:
      marten_comp_mode0(c, p, io, M, n);
      break;
  }
  *in.port[kRedux] = c.meter;
}

LADSPA_Handle instantiate(const LADSPA_Descriptor* d, unsigned long rate) {
  auto* c = make_instance<Comp>(d, rate);
  if (!c) return nullptr;
  c->gain = c->makeup = c->meter = 1.0f;
  c->above_thr = __builtin_nanf("");
  d->activate(c);
  return c;
}

STRIP_INLINE void channel_comp_body(LADSPA_Handle h, unsigned long n) {
  run(*static_cast<Comp*>(h), kChannel, static_cast<uint32_t>(n));
}
STRIP_INLINE void marten_comp_body(LADSPA_Handle h, unsigned long n) {
  run(*static_cast<Comp*>(h), kMarten, static_cast<uint32_t>(n));
}
STRIP_INLINE void master_comp_body(LADSPA_Handle h, unsigned long n) {
  run(*static_cast<Comp*>(h), kMaster, static_cast<uint32_t>(n));
}

}  // namespace

LADSPA_Handle channel_comp_instantiate(const LADSPA_Descriptor* d, unsigned long rate) {
  return instantiate(d, rate);
}
// The compressors keep gain, envelopes and meter across activate, so a
// host that activates again mid-stream hears no jump.
void channel_comp_activate(LADSPA_Handle) {}
STRIP_RUN_VARIANTS(channel_comp_run, channel_comp_body)

LADSPA_Handle marten_comp_instantiate(const LADSPA_Descriptor* d, unsigned long rate) {
  return instantiate(d, rate);
}
void marten_comp_activate(LADSPA_Handle) {}
STRIP_RUN_VARIANTS(marten_comp_run, marten_comp_body)

LADSPA_Handle master_comp_instantiate(const LADSPA_Descriptor* d, unsigned long rate) {
  return instantiate(d, rate);
}
void master_comp_activate(LADSPA_Handle) {}
STRIP_RUN_VARIANTS(master_comp_run, master_comp_body)

}  // namespace strip
