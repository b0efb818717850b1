// The compressors against a plain frame-by-frame model of the detector
// kernels, the gain glide, makeup and meter, through attack and release on
// a program that changes level, mode, speed and threshold between blocks.
// Switched off, the gain and makeup glides that stall short of 1 land on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "strip_host.h"
#include "strip_reference.h"

namespace striptest {
namespace {

struct CompModel {
  float gain = 1, step = 0, makeup = 1, meter = 1, env = 0, s = 0, pk = 0, hold = 0, integ = 0;
  uint32_t counter = 0;

  void run(int mode, float T, float speed, float makeup_db, bool enabled, const float* l,
           const float* r, const float* key, float* ol, float* orr, int n) {
    const double rate = 48000.0f;
    const float floor = enabled ? 0.0f : 1.0f;
    const float M = enabled ? static_cast<float>(std::pow(10.0, 0.05 * makeup_db)) : 1.0f;
    float thr, k = 0, a = 0, b = 0, rr = 0, f = 0, w = 0, inc = 0;
    if (mode == 0 || mode == 3) {
      thr = static_cast<float>((T - 2.4) * 0.332192808 + 127);
      if (mode == 0) {
        k = 0.10714286f;
        const float A = static_cast<float>(std::exp(speed * 1.609437912) * 20);
        a = A > 0 ? std::exp(static_cast<float>(-1 / (rate * 2.5e-4 * A))) : 0;
        rr = std::exp(static_cast<float>(-2 / (rate * 2.5e-4 * 20)));
      } else {
        k = 0.5f;
        a = std::exp(static_cast<float>(-1 / (rate * 2.5e-4 * 5)));
        const float e = static_cast<float>(std::exp(speed * 1.844439) * 316.227);
        rr = e > 0 ? std::exp(static_cast<float>(-2 / (rate * 2.5e-4 * e))) : 0;
      }
    } else {
      thr = static_cast<float>(T * 0.166096404);
      if (mode == 1) {
        const float c = static_cast<float>(std::log(10.0) * 0.5);
        const float R =
            static_cast<float>(static_cast<float>(std::exp(-c) * 10) * std::exp(c * speed));
        k = R > 0 ? static_cast<float>(1 - 1.0 / R) : 0;
        a = std::exp(static_cast<float>(-1 / (rate * 2.5e-4 * 5)));
        b = std::exp(static_cast<float>(-1 / (rate * 2.5e-4 * 15)));
      } else {
        const double d = rate * 0.001;
        a = std::exp(static_cast<float>(-1 / (d * 5)));
        f = std::exp(static_cast<float>(
            -1 / (std::exp(static_cast<float>(std::log(15.0)) * speed) * d * 15)));
        w = std::exp(static_cast<float>(-1 / (d * 300)));
        inc = static_cast<float>(1 / (rate * 0.4));
      }
    }
    float m = 1e-12f;
    for (int i = 0; i < n; ++i) {
      if ((counter & 63) == 0) {
        const float next = static_cast<float>(makeup * 0.95 + M * 0.05 + ref::kEps);
        // Switched off, a glide that no longer moves lands on its target.
        makeup = next == makeup && !enabled ? M : next;
        meter = static_cast<float>(meter * 0.9856 + 0.014399999999999968);
      }
      const float xl = l[i], xr = r[i];
      float p = mode == 3 ? key[i] * key[i] : std::max(xl * xl, xr * xr);
      if (mode == 2) {
        float t;
        if (p > 10) {
          t = 27.81828f;
          p = 10;
        } else {
          t = static_cast<float>(p * 2.781828);
        }
        pk = std::max(t, std::min(f, a) * pk);
        hold = std::min(pk, std::max(p, hold));
        const double o = (ref::L(hold) - 127) * 0.5 - thr;
        integ = o > 1e-12 ? integ + inc : integ - inc;
        float q;
        if (integ < 0) {
          integ = 0;
          q = f;
        } else if (integ > 1) {
          integ = 1;
          q = w;
        } else {
          q = integ > 0.5f ? w : f;
        }
        s = static_cast<float>(std::max(std::max(o, 1e-12), static_cast<double>(q * s)));
        const float G = std::max(floor, ref::E(s));
        gain = G;
        meter = std::min(meter, G);
      } else {
        m = std::min(10.0f, std::max(m, p));
        if ((i & 3) == 0) {
          float G;
          if (mode == 1) {
            pk = std::max(static_cast<float>(m * 2.781828), a * pk);
            hold = std::min(pk, std::max(m, hold));
            const double o = std::max(k * ((ref::L(hold) - 127) * 0.5 - thr), 1e-12);
            const float q = s < o ? a : b;
            s = static_cast<float>((1 - q) * o + s * q);
            G = ref::E(s);
          } else {
            double o;
            if (mode == 0) {
              env = m * (1 - a) + a * env;
              o = k * (ref::L(env) - thr);
            } else {
              o = 0.5 * (ref::L(m) - thr);
            }
            o = std::min(10.0, std::max(o, 1e-12));
            s = static_cast<float>((1 - a) * o + a * s);
            const float c = s > hold ? static_cast<float>(s * 2.781828) : s;
            pk = std::max(c, pk * rr);
            hold = std::min(pk, std::max(s, hold));
            G = ref::E(hold);
          }
          G = std::max(floor, G);
          m = 1e-12f;
          meter = std::min(meter, G);
          step = (G - gain) * 0.25f;
          if (!enabled && gain + step == gain) {
            gain = G;
            step = 0;
          }
        }
        gain += step;
      }
      ol[i] = xl * (gain * makeup);
      orr[i] = xr * (gain * makeup);
      ++counter;
    }
  }
};

TEST(CompressorModel, EveryKernelFollowsTheModel) {
  for (unsigned long index : {kChannelComp, kMartenComp, kMasterComp}) {
    SCOPED_TRACE(index);
    Processor p(Library::fresh(), index);
    CompModel model;
    std::mt19937 rng(3);
    std::normal_distribution<float> g(0.0f, 1.0f);
    std::vector<float> l(700), r(700), key(700), ml(700), mr(700);
    const int modes = index == kMartenComp ? 4 : 3;
    const char* thr_port = index == kMartenComp ? "Thresh" : "Threshold";
    for (int block = 0; block < 160; ++block) {
      const float amp = (block / 10) % 3 == 0 ? 0.02f : ((block / 10) % 3 == 1 ? 0.9f : 2.5f);
      for (int i = 0; i < 700; ++i) {
        l[i] = amp * g(rng);
        r[i] = 0.5f * amp * g(rng);
        key[i] = amp * g(rng);
      }
      const int n = 64 + (block * 53) % 600;
      const int mode = (block / 20) % modes;
      const float T = -3.0f * (block % 6), speed = -1.0f + 0.4f * (block % 6);
      const float makeup = static_cast<float>(block % 4);
      const bool enabled = block % 17 != 16;
      p.control("Mode") = static_cast<float>(mode);
      p.control(thr_port) = T;
      p.control("Speed") = speed;
      p.control("Makeup") = makeup;
      p.control("Enable") = enabled ? 1.0f : 0.0f;
      p.run_with({l.data(), r.data(), key.data()}, n);
      model.run(mode, T, speed, makeup, enabled, l.data(), r.data(), key.data(), ml.data(),
                mr.data(), n);
      for (int i = 0; i < n; ++i) {
        ASSERT_EQ(p.audio(9)[i], ml[i]) << "block " << block << " mode " << mode << " @" << i;
        ASSERT_EQ(p.audio(10)[i], mr[i]) << "block " << block << " mode " << mode << " @" << i;
      }
      ASSERT_EQ(p.control("redux"), model.meter) << block;
    }
  }
}

// On, off until the gain and makeup have landed on 1, on again: the
// detector runs through the pause, so every sample and the meter stay
// where the model (which never stops anything) has them, and while settled
// off the output is the input itself.
TEST(CompressorModel, SwitchedOffAndOnAgainFollowsTheModel) {
  struct Phase {
    bool enabled;
    int blocks;
  };
  const Phase phases[] = {{true, 30}, {false, 80}, {true, 30}, {false, 4}, {true, 10}};
  for (unsigned long index : {kChannelComp, kMartenComp, kMasterComp}) {
    const int modes = index == kMartenComp ? 4 : 3;
    const char* thr_port = index == kMartenComp ? "Thresh" : "Threshold";
    for (int mode = 0; mode < modes; ++mode) {
      SCOPED_TRACE(testing::Message() << "descriptor " << index << " mode " << mode);
      Processor p(Library::fresh(), index);
      CompModel model;
      std::mt19937 rng(9);
      std::normal_distribution<float> g(0.0f, 1.0f);
      std::vector<float> l(700), r(700), key(700), ml(700), mr(700);
      p.control("Mode") = static_cast<float>(mode);
      p.control(thr_port) = -20.0f;
      p.control("Speed") = 0.3f;
      p.control("Makeup") = 7.0f;
      int block = 0;
      for (const Phase& ph : phases) {
        p.control("Enable") = ph.enabled ? 1.0f : 0.0f;
        for (int k = 0; k < ph.blocks; ++k, ++block) {
          // Loud and quiet stretches, so that the detector has work to
          // carry through the pause.
          const float amp = (block / 7) % 2 ? 0.05f : 0.8f;
          for (int i = 0; i < 700; ++i) {
            l[i] = amp * g(rng);
            r[i] = amp * g(rng);
            key[i] = amp * g(rng);
          }
          const int n = 64 + (block * 151) % 630;
          p.run_with({l.data(), r.data(), key.data()}, n);
          model.run(mode, -20.0f, 0.3f, 7.0f, ph.enabled, l.data(), r.data(), key.data(), ml.data(),
                    mr.data(), n);
          // Landed: the last blocks of the long pause pass the input.
          const bool settled = !ph.enabled && ph.blocks > 40 && k >= 60;
          for (int i = 0; i < n; ++i) {
            ASSERT_EQ(p.audio(9)[i], ml[i]) << "block " << block << " @" << i;
            ASSERT_EQ(p.audio(10)[i], mr[i]) << "block " << block << " @" << i;
            if (settled) {
              ASSERT_EQ(p.audio(9)[i], l[i]) << "block " << block << " @" << i;
              ASSERT_EQ(p.audio(10)[i], r[i]) << "block " << block << " @" << i;
            }
          }
          ASSERT_EQ(p.control("redux"), model.meter) << block;
        }
      }
    }
  }
}

}  // namespace
}  // namespace striptest
