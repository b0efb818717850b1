// Master limiter and meters: a look-ahead peak limiter whose gain follows a
// windowed maximum of recent overshoots, with mean-square and correlation
// meters on its output.
//
// The look-ahead state (delay line, peak ring, indices) lives in each
// instance so that a second limiter (another session, a scan, an export
// beside playback) cannot disturb the first.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "filter_section.h"
#include "strip_common.h"
#include "strip_processors.h"

namespace strip {
namespace {

enum : uint8_t {
  kEnable = 1,
  kLimRedux = 2,
  kPhaseLow = 3,
  kPhaseHigh = 4,
  kK14 = 5,
  kLatency = 6,
  kInL = 7,
  kInR = 8,
  kOutL = 9,
  kOutR = 10,
};

constexpr uint32_t kDelay = 2048;
constexpr float kThreshold = 126.66781f;

struct Limiter {
  Instance head;
  float delay[kDelay][2];
  // Slots 64..127 mirror 0..63 so that 64 consecutive slots never wrap.
  float peak[128];
  float weight[64];
  // The weights again with slot 0 at 0, for the scan of the older slots.
  float scan[64];
  uint32_t w, r;
  int32_t n, e;
  uint32_t D;
  // Largest weighted peak of slots r+1 .. r+63: constant while r stays, as
  // only slot r (and its mirror, which is not read) changes meanwhile.
  float older;
  // Closed slots in a row that hold the floor 1e-12, up to 64.
  uint32_t quiet;
  float env, gain, display, pL, pR, corr, high, low;
  float c, c1, cc, cc1, ph, ph1;
};

void setup(Limiter& s) {
  for (int j = 0; j <= 28; ++j) {
    const float wj = static_cast<float>(
        std::sin((static_cast<double>(static_cast<float>(j)) + 0.5) * M_PI / 58.0));
    s.weight[j] = wj;
    s.weight[63 - j] = wj;
  }
  for (int j = 29; j <= 34; ++j) s.weight[j] = 1.0f;
  std::memcpy(s.scan, s.weight, sizeof s.scan);
  s.scan[0] = 0.0f;
  const uint64_t rate = s.head.rate;
  if (rate < 67001) {
    s.e = 8;
    s.D = 280;
    s.c = std::exp(-0.125f);
  } else {
    s.e = 16;
    s.D = 560;
    s.c = std::exp(-0.0625f);
  }
  s.c1 = 1.0f - s.c;
  const double rf = static_cast<float>(rate);
  s.cc = coef(-1.0 / (rf * 0.005));
  s.cc1 = 1.0f - s.cc;
  s.ph = coef(-1.0 / (rf * 0.3));
  s.ph1 = 1.0f - s.ph;
}

typedef float v4f __attribute__((vector_size(16)));

// The largest of weight(j) × peak(r + j) for j = 1 to 63, or 0: slot 0
// takes part with the weight 0, which gives +0 as the peaks are never
// negative. Every product is at least +0, so the maximum is exact in any
// order and equals the slot-by-slot scan.
STRIP_INLINE float older_max(const Limiter& s) {
  const float* pk = s.peak + s.r;
  v4f a = {}, b = {};
  for (uint32_t j = 0; j < 64; j += 8) {
    v4f w0, w1, p0, p1;
    std::memcpy(&w0, s.scan + j, sizeof w0);
    std::memcpy(&w1, s.scan + j + 4, sizeof w1);
    std::memcpy(&p0, pk + j, sizeof p0);
    std::memcpy(&p1, pk + j + 4, sizeof p1);
    const v4f x = w0 * p0, y = w1 * p1;
    a = a > x ? a : x;
    b = b > y ? b : y;
  }
  a = a > b ? a : b;
  return std::max(std::max(a[0], a[1]), std::max(a[2], a[3]));
}

// The state lives in locals for the block: the output buffers are plain
// floats, so writing them would otherwise force every member to be reloaded.
// Samples are taken in chunks shorter than the shortest delay, so that a
// chunk's inputs can all enter the delay line before any of its outputs
// are read from it.
constexpr uint32_t kChunk = 256;
static_assert(kChunk < 280, "a chunk must not reach its own delayed samples");

STRIP_INLINE float overshoot(float xl, float xr) {
  const float o = static_cast<float>(bits_log(std::max(std::fabs(xl), std::fabs(xr))) - kThreshold);
  return o > 1e-12f ? o : 1e-12f;
}

// First pass over a chunk: the inputs with noise into the delay line from
// position w on, and each frame's overshoot. Frames are independent here,
// so four are done at a time, each lane with the scalar arithmetic.
STRIP_INLINE void enter(Limiter& s, uint32_t w, const float* l, const float* r, uint32_t i0,
                        uint32_t len, float* over) {
  uint32_t k = 0;
#if defined(__SSE2__)
  const __m128 abs_mask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 inf = _mm_set1_ps(__builtin_inff());
  const __m128d scale = _mm_set1_pd(1.192092896e-07), thr = _mm_set1_pd(kThreshold);
  const __m128 floor = _mm_set1_ps(1e-12f);
  for (; k + 4 <= len; k += 4) {
    // Block positions of a group are a multiple of 4 apart from 8192, so a
    // group never straddles the end of the noise table.
    const __m128 nz = _mm_loadu_ps(&g_noise[(i0 + k) & (kNoiseSize - 1)]);
    __m128 a = _mm_loadu_ps(l + k), b = _mm_loadu_ps(r + k);
    a = _mm_add_ps(_mm_and_ps(a, _mm_cmplt_ps(_mm_and_ps(a, abs_mask), inf)), nz);
    b = _mm_add_ps(_mm_and_ps(b, _mm_cmplt_ps(_mm_and_ps(b, abs_mask), inf)), nz);
    const __m128 lo = _mm_unpacklo_ps(a, b), hi = _mm_unpackhi_ps(a, b);
    _mm_storel_pi(reinterpret_cast<__m64*>(s.delay[(w + k) & (kDelay - 1)]), lo);
    _mm_storeh_pi(reinterpret_cast<__m64*>(s.delay[(w + k + 1) & (kDelay - 1)]), lo);
    _mm_storel_pi(reinterpret_cast<__m64*>(s.delay[(w + k + 2) & (kDelay - 1)]), hi);
    _mm_storeh_pi(reinterpret_cast<__m64*>(s.delay[(w + k + 3) & (kDelay - 1)]), hi);
    const __m128 m = _mm_max_ps(_mm_and_ps(a, abs_mask), _mm_and_ps(b, abs_mask));
    const __m128 f = _mm_cvtepi32_ps(_mm_castps_si128(m));
    const __m128d d0 = _mm_sub_pd(_mm_mul_pd(_mm_cvtps_pd(f), scale), thr);
    const __m128d d1 = _mm_sub_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(f, f)), scale), thr);
    const __m128 o = _mm_movelh_ps(_mm_cvtpd_ps(d0), _mm_cvtpd_ps(d1));
    _mm_storeu_ps(over + k, _mm_max_ps(o, floor));
  }
#endif
  for (; k < len; ++k) {
    const float nz = noise_at(i0 + k);
    const float xl = finite_or_zero(l[k]) + nz;
    const float xr = finite_or_zero(r[k]) + nz;
    s.delay[(w + k) & (kDelay - 1)][0] = xl;
    s.delay[(w + k) & (kDelay - 1)][1] = xr;
    over[k] = overshoot(xl, xr);
  }
}

constexpr uint32_t kLag = 8;

// Closes the newest slot of the ring and opens the next one.
STRIP_INLINE void move_ring(Limiter& s, float& slot, float& older, uint32_t& r) {
  s.peak[r] = slot;
  s.peak[r + 64] = slot;
  // Once the last 63 closed slots all hold the floor 1e-12, the windowed
  // maximum is the floor (the window's top is 1, every weight at most 1)
  // and the scan can be left out.
  s.quiet = slot == 1e-12f ? std::min(s.quiet + 1, 64u) : 0;
  r = (r - 1) & 63;
  slot = 0.0f;
  s.r = r;
  older = s.quiet >= 63 ? 1e-12f : older_max(s);
}

template <bool kOn>
STRIP_INLINE void process(Limiter& s, const float* inL, const float* inR, float* outL, float* outR,
                          uint32_t n) {
  Instance& in = s.head;
  const uint32_t period = in.mask + 1;
  // Block position of the next control tick.
  uint32_t tick = (0u - in.counter) & in.mask;
  uint32_t w = s.w, r = s.r;
  int32_t left = s.n;
  const int32_t e = s.e;
  const uint32_t D = s.D;
  float older = s.older, env = s.env, gain = s.gain, display = s.display;
  float corr = s.corr, high = s.high, low = s.low;
  v2d power{s.pL, s.pR};
  // The newest slot is kept in a register and written back, with its
  // mirror, when the ring moves on and at the end of the block; the scan of
  // the older slots never reads it.
  float slot = s.peak[r];
  const float c = s.c, c1 = s.c1, cc = s.cc, cc1 = s.cc1, ph = s.ph, ph1 = s.ph1, w0 = s.weight[0];
  // A mono master writes both results to one buffer; they are equal, so
  // reading it back twice gives the right channel as well.
  auto meter = [&](float yl, float yr) {
    const v2d y{yl, yr};
    power = to_single(y * (y * 0.0002083120000000438) + power * 0.999791688 + kEps);
    corr = corr * cc + std::copysign(cc1, yl * yr) + 1e-12f;
    high = std::max(corr, high * ph - ph1);
    low = std::min(corr, low * ph + ph1);
  };
  float over[kChunk];
  uint32_t i0 = 0;  // block position of over[0]
  // Frames [i, stop): no tick and no wrap of the delay read among them
  // after the first; d points at the frame that leaves the delay line (on)
  // or at the frame just entered (off).
  auto frames = [&](auto on, auto metered, uint32_t& i, uint32_t stop, const float* d) {
    for (; i < stop; ++i, d += 2) {
      slot = std::max(slot, over[i - i0]);
      const float t = std::max(older, w0 * slot);
      env = t * c1 + env * c;
      gain = bits_exp_positive(env);  // env > 0 from the first frame on (t >= 1e-12)
      float yl, yr;
      if (decltype(on)::value) {
        yl = gain * d[0];
        yr = gain * d[1];
      } else {
        yl = d[0];
        yr = d[1];
      }
      outL[i] = yl;
      outR[i] = yr;
      if (--left < 0) {
        left += e;
        move_ring(s, slot, older, r);
      }
      // The meters run kLag frames behind, on frames already written, so
      // that their long chains do not wait on this frame's gain.
      if (decltype(metered)::value) meter(outL[i - kLag], outR[i - kLag]);
    }
  };
  for (; i0 < n; i0 += kChunk) {
    const uint32_t end = std::min(n, i0 + kChunk);
    enter(s, w, inL + i0, inR + i0, i0, end - i0, over);
    uint32_t i = i0;
    while (i < end) {
      if (i == tick) {
        display = std::min(gain, static_cast<float>(display * 0.9856 + 0.014399999999999968));
        tick += period;
      }
      // Up to the next tick, the wrap of the delay read, and the first
      // frame with a frame kLag before it.
      const uint32_t rd = kOn ? (w - D) & (kDelay - 1) : w;
      uint32_t stop = std::min(std::min(end, tick), i + (kDelay - rd));
      const bool metered = i >= kLag;
      if (!metered) stop = std::min(stop, kLag);
      const float* d = s.delay[rd];
      w = (w + (stop - i)) & (kDelay - 1);
      if (metered)
        frames(std::bool_constant<kOn>(), std::true_type(), i, stop, d);
      else
        frames(std::bool_constant<kOn>(), std::false_type(), i, stop, d);
    }
  }
  for (uint32_t i = n > kLag ? n - kLag : 0; i < n; ++i) meter(outL[i], outR[i]);
  s.peak[r] = slot;
  s.peak[r + 64] = slot;
  in.counter += n;
  s.w = w;
  s.r = r;
  s.n = left;
  s.older = older;
  s.env = env;
  s.gain = gain;
  s.display = display;
  s.pL = static_cast<float>(power[0]);
  s.pR = static_cast<float>(power[1]);
  s.corr = corr;
  s.high = high;
  s.low = low;
}

constexpr uint8_t kRequired[] = {kEnable, kLimRedux, kPhaseLow, kPhaseHigh,
                                 kK14,    kLatency,  kInL,      kOutL};

}  // namespace

LADSPA_Handle master_post_instantiate(const LADSPA_Descriptor* d, unsigned long rate) {
  auto* s = make_instance<Limiter>(d, rate);
  if (!s) return nullptr;
  setup(*s);
  d->activate(s);
  return s;
}

// The limiter's delay, envelope and meters carry over an activate.
void master_post_activate(LADSPA_Handle) {}

STRIP_INLINE void master_post_body(LADSPA_Handle h, unsigned long count) {
  auto& s = *static_cast<Limiter*>(h);
  Instance& in = s.head;
  if (!connected(in, kRequired)) return;
  const float* inL = in.port[kInL];
  const float* inR = in.port[kInR];
  float* outL = in.port[kOutL];
  float* outR = in.port[kOutR];
  // Mono master: the left input feeds both sides and the right result, equal
  // to the left, goes to the left output.
  if (!inR || !outR) {
    inR = inL;
    outR = outL;
  }
  const float enable = *in.port[kEnable];
  const bool on = !(enable == 0.0f);
  *in.port[kLatency] = on ? static_cast<float>(s.D) : 0.0f;
  {
    DenormalGuard guard;
    if (on)
      process<true>(s, inL, inR, outL, outR, static_cast<uint32_t>(count));
    else
      process<false>(s, inL, inR, outL, outR, static_cast<uint32_t>(count));
  }
  *in.port[kLimRedux] = on ? s.display : 1.0f;
  *in.port[kK14] = std::max(s.pL, s.pR);
  *in.port[kPhaseHigh] = s.high;
  *in.port[kPhaseLow] = s.low;
}

STRIP_RUN_VARIANTS(master_post_run, master_post_body)

void master_post_cleanup(LADSPA_Handle h) { strip_cleanup(h); }

}  // namespace strip
