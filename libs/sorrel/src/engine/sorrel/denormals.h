/* The "denormal-model" setting in the engine's threads: flush-to-zero and
 * denormals-are-zero in the calling thread's floating-point control word.
 *
 * set_denormal_model() comes from any thread (the engine passes the
 * configuration's value on); apply_denormal_model() is lock-free, never
 * allocates, and touches the control word only when the setting changed
 * since the calling thread last applied it, so the process thread calls it
 * at every cycle and an engine worker thread at its start and every cycle. */
#pragma once

#include "sorrel/config_types.h"

namespace SORREL {

void set_denormal_model (DenormalModel) noexcept;
DenormalModel denormal_model () noexcept;
void apply_denormal_model () noexcept;

/* "denormal-protection": a DC bias far under anything a file or a
 * converter can hold (-400 dBFS) added to what every route processes, so
 * that filters and reverbs decaying towards silence settle on it instead
 * of on denormal numbers. Set from any thread; the process thread reads
 * it without a lock. */
void set_dc_bias_protection (bool) noexcept;
bool dc_bias_protection () noexcept;
const float dc_bias = 1e-20f;

} // namespace SORREL
