#include "sorrel/latent.h"

namespace SORREL {

std::atomic<bool> Latent::_zero_latency { false };
Kiln::Signal0<void> Latent::DisableSwitchChanged;

} // namespace SORREL
