/*
 * Holds one process-wide choice of how denormal floats are treated and writes it into the
 * floating-point control register of whichever thread calls apply_denormal_model(). Setting the
 * model only stores it; a thread takes it up at its next apply call, which the back ends make just
 * before each engine cycle. The DC bias flag is merely stored and read back here.
 */
#include "sorrel/denormals.h"

#include <atomic>
#include <cstdint>

#include "kiln/fpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace SORREL {

namespace {

std::atomic<int> wanted { DenormalFTZDAZ };
// The control register belongs to the thread, so what was last written is remembered per thread;
// -1 means nothing yet.
thread_local int applied = -1;
std::atomic<bool> dc_bias_on { false };

#if defined(__x86_64__) || defined(__i386__)
const unsigned ftz_bit = 0x8000;
const unsigned daz_bit = 0x0040;

/* setting DAZ where the processor lacks it faults */
const bool cpu_has_daz = Kiln::FPU::instance ().has_denormals_are_zero ();
#endif

} // namespace

void
set_denormal_model (DenormalModel m) noexcept
{
	wanted.store ((int) m, std::memory_order_relaxed);
}

void
set_dc_bias_protection (bool yn) noexcept
{
	dc_bias_on.store (yn, std::memory_order_relaxed);
}

bool
dc_bias_protection () noexcept
{
	return dc_bias_on.load (std::memory_order_relaxed);
}

DenormalModel
denormal_model () noexcept
{
	return (DenormalModel) wanted.load (std::memory_order_relaxed);
}

void
apply_denormal_model () noexcept
{
	const int m = wanted.load (std::memory_order_relaxed);
	if (m == applied) {
		return;
	}
	applied = m;
#if defined(__x86_64__) || defined(__i386__)
	// Both bits are cleared first, so a change from DenormalFTZDAZ to DenormalFTZ drops DAZ; the
	// other control bits stay as they were.
	unsigned csr = _mm_getcsr () & ~(ftz_bit | daz_bit);
	if (m == DenormalFTZ || m == DenormalFTZDAZ) {
		csr |= ftz_bit;
	}
	if (cpu_has_daz && (m == DenormalDAZ || m == DenormalFTZDAZ)) {
		csr |= daz_bit;
	}
	_mm_setcsr (csr);
#elif defined(__aarch64__)
	/* one flush bit covers inputs and results */
	uint64_t fpcr;
	__asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
	const uint64_t fz = 1ull << 24;
	fpcr = m == DenormalNone ? (fpcr & ~fz) : (fpcr | fz);
	__asm__ __volatile__("msr fpcr, %0" : : "r"(fpcr));
#endif
}

} // namespace SORREL
