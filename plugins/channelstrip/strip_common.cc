/*
 * Allocates, wires and frees the records of all processors through the Instance head they start
 * with, so no function here needs the concrete type. It also fills the quarter-sine table and
 * picks a run variant by CPU.
 */
#include "strip_common.h"

#include <cstdlib>

namespace strip {

float g_sine[1024];
float g_noise[kNoiseSize];
int32_t g_noise_state;

void build_sine_table() {
  g_sine[0] = 0.0f;
  for (int i = 1; i < 1024; ++i)
    g_sine[i] = static_cast<float>(
        std::sin((static_cast<double>(static_cast<float>(i)) * 0.5) * M_PI / 1024.0));
}

void* allocate_instance(std::size_t size, uint32_t port_count, unsigned long rate) {
  // Zeroed memory leaves each port null, which connected() relies on until the host connects it.
  auto* in = static_cast<Instance*>(std::calloc(1, size));
  if (!in) return nullptr;
  in->port_count = port_count < kMaxPorts ? port_count : kMaxPorts;
  in->rate = 44100;
  in->mask = 63;
  // Rates outside this range run as 44100 with mask 63; 96000 gives mask 127, a control tick every
  // 128 frames.
  if (rate >= 30001 && rate <= 199999) {
    in->rate = rate;
    in->mask = rate > 135000 ? 255 : (rate >= 67001 ? 127 : 63);
  }
  in->counter = 0;
  return in;
}

void strip_connect_port(LADSPA_Handle h, unsigned long port, LADSPA_Data* data) {
  auto* in = static_cast<Instance*>(h);
  // A port the descriptor does not have is ignored instead of written past
  // the record.
  if (port < in->port_count) in->port[port] = data;
}

void strip_cleanup(LADSPA_Handle h) { std::free(h); }

RunFunction pick_run(RunFunction avx512, RunFunction avx2, RunFunction base) {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
  // Callers run during static initialisation, so the CPU data must be set up before it is queried.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
      __builtin_cpu_supports("avx512dq"))
    return avx512;
  if (__builtin_cpu_supports("avx2")) return avx2;
#else
  (void)avx512;
  (void)avx2;
#endif
  return base;
}

}  // namespace strip
