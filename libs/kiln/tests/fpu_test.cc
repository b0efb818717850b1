/* The processor features that the flags report do what they are for. */

#include <cfloat>

#include <gtest/gtest.h>

#include <kiln/fpu.h>

#if defined(__x86_64__) || (defined(__i386__) && defined(__SSE__))
#include <xmmintrin.h>

namespace {

/* one multiplication with the control register's bits set, in assembly so
 * that the compiler moves it neither before nor after the switch */
float
product_under (unsigned bits, float a, float b)
{
	unsigned const saved = _mm_getcsr ();
	unsigned const csr = saved | bits;
	float r = a;
	__asm__ __volatile__("ldmxcsr %1\n\tmulss %2, %0\n\tldmxcsr %3" : "+x"(r) : "m"(csr), "x"(b), "m"(saved));
	return r;
}

} // namespace

TEST (FPU, TheReportedDenormalModesChangeWhatTheProcessorComputes)
{
	Kiln::FPU const& fpu = Kiln::FPU::instance ();
	EXPECT_TRUE (fpu.has_flush_to_zero ());

	float const tiny = FLT_MIN;
	/* a denormal result: flushed to zero only with flush-to-zero */
	EXPECT_GT (product_under (0, tiny, 0.5f), 0.f);
	EXPECT_EQ (product_under (0x8000, tiny, 0.5f), 0.f);

	if (fpu.has_denormals_are_zero ()) {
		/* a denormal input reads as zero: a normal result becomes zero */
		float const denormal = tiny / 4;
		EXPECT_GT (product_under (0, denormal, 16.f), 0.f);
		EXPECT_EQ (product_under (0x0040, denormal, 16.f), 0.f);
	}
	EXPECT_EQ (&fpu, &Kiln::FPU::instance ());
}
#else
TEST (FPU, WithoutSSENoModeIsOffered)
{
	EXPECT_FALSE (Kiln::FPU::instance ().has_flush_to_zero ());
	EXPECT_FALSE (Kiln::FPU::instance ().has_denormals_are_zero ());
}
#endif
