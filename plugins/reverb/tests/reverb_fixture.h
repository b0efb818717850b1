// Test fixture: one reverb instance at 48 kHz with every port connected,
// control ports at their defaults, activated and ready to run.
#pragma once

#include <cmath>
#include <vector>

#include "ambia_plus.h"

class ReverbInstance {
 public:
  explicit ReverbInstance(bool stereo, double rate = 48000.0)
      : stereo_(stereo), handle_(instantiatePlugin(nullptr, rate, "", nullptr)) {
    for (int i = 0; i < 12; ++i) controls_[i] = reverb_port_default(i);
    if (!handle_) return;
    for (int i = 0; i < 12; ++i) connectPortPlugin(handle_, i, &controls_[i]);
    activatePlugin(handle_);
  }
  ~ReverbInstance() { cleanupPlugin(handle_); }
  ReverbInstance(const ReverbInstance&) = delete;
  ReverbInstance& operator=(const ReverbInstance&) = delete;

  bool ok() const { return handle_ != nullptr; }
  ty_reverb* state() { return static_cast<ty_reverb*>(handle_); }
  void set(int port, float v) { controls_[port] = v; }

  // Runs one block; the right input is ignored by the mono variant.
  void run(const std::vector<float>& left, const std::vector<float>& right = {}) {
    const size_t n = left.size();
    in_l_ = left;
    in_r_ = right.empty() ? std::vector<float>(n, 0.0f) : right;
    out_l_.assign(n, -1.0f);
    out_r_.assign(n, -1.0f);
    connectPortPlugin(handle_, kPortInLeft, in_l_.data());
    connectPortPlugin(handle_, kPortOutLeft, out_l_.data());
    if (stereo_) {
      connectPortPlugin(handle_, kPortInRight, in_r_.data());
      connectPortPlugin(handle_, kPortOutRight, out_r_.data());
      runPlugin_stereo(handle_, static_cast<uint32_t>(n));
    } else {
      runPlugin(handle_, static_cast<uint32_t>(n));
    }
  }
  void run_silence(size_t n) { run(std::vector<float>(n, 0.0f)); }

  // Runs with every output buffer the same as its input, as hosts may;
  // the result is left in left() and right().
  void run_in_place(const std::vector<float>& left, const std::vector<float>& right) {
    out_l_ = left;
    out_r_ = right;
    connectPortPlugin(handle_, kPortInLeft, out_l_.data());
    connectPortPlugin(handle_, kPortOutLeft, out_l_.data());
    connectPortPlugin(handle_, kPortInRight, out_r_.data());
    connectPortPlugin(handle_, kPortOutRight, out_r_.data());
    if (stereo_)
      runPlugin_stereo(handle_, static_cast<uint32_t>(left.size()));
    else
      runPlugin(handle_, static_cast<uint32_t>(left.size()));
  }

  const std::vector<float>& left() const { return out_l_; }
  const std::vector<float>& right() const { return out_r_; }

 private:
  bool stereo_;
  LV2_Handle handle_;
  float controls_[12];
  std::vector<float> in_l_, in_r_, out_l_, out_r_;
};

// Deterministic test signals.
inline std::vector<float> noise_block(size_t n, float amplitude, uint32_t seed = 12345) {
  std::vector<float> v(n);
  for (auto& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
  }
  return v;
}

inline std::vector<float> sine_block(size_t n, float amplitude, float cycles_per_sample,
                                     size_t offset = 0) {
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i)
    v[i] = amplitude * std::sin(6.2831853f * cycles_per_sample * (i + offset));
  return v;
}
