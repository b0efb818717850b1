/* What the processor offers for denormal numbers: flush-to-zero (results
 * too small to be normal become zero) and denormals-are-zero (such inputs
 * read as zero), both switched in the floating-point control register.
 *
 * Found out once, on first use; any thread after that. */
#pragma once

namespace Kiln {

class FPU
{
public:
	static FPU const& instance ();

	bool has_flush_to_zero () const { return _flush_to_zero; }
	bool has_denormals_are_zero () const { return _denormals_are_zero; }

private:
	FPU ();

	bool _flush_to_zero;
	bool _denormals_are_zero;
};

} // namespace Kiln
