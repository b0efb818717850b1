#include "kiln/fpu.h"

#include <cstdint>
#include <cstring>

namespace Kiln {

namespace {

#if defined(__x86_64__) || (defined(__i386__) && defined(__SSE__))
#define KILN_FPU_SSE 1
#endif

#ifdef KILN_FPU_SSE
/* the first processors with SSE2 lack denormals-are-zero, and setting its
 * bit there faults: the control register's mask in the save area says */
bool
mxcsr_has_daz ()
{
	alignas (16) unsigned char area[512];
	memset (area, 0, sizeof (area));
	__asm__ __volatile__("fxsave %0" : "=m"(area));
	uint32_t mask;
	memcpy (&mask, area + 28, sizeof (mask));
	return mask & 0x0040;
}
#endif

} // namespace

FPU::FPU ()
#ifdef KILN_FPU_SSE
	/* every SSE processor has flush-to-zero */
	: _flush_to_zero (true)
	, _denormals_are_zero (mxcsr_has_daz ())
#else
	: _flush_to_zero (false)
	, _denormals_are_zero (false)
#endif
{
}

FPU const&
FPU::instance ()
{
	static FPU const fpu;
	return fpu;
}

} // namespace Kiln
