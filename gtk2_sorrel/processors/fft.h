/* FFT: the power and phase spectrum of blocks of a fixed number of
 * samples, averaged over the blocks analysed since the last reset. Used
 * by the plug-in response analysis on impulse responses (rectangular) and
 * on live input and output (Hann window), and by the spectral analysis
 * window's graph one windowed block at a time.
 *
 * Not thread-safe: one thread per object (the GUI thread). The buffers and
 * the plan are made at construction; analysing allocates nothing, except
 * the Hann coefficients on their first use. */
#pragma once

#include <cstdint>

#include <fftw3.h>

namespace GTKSorrel {

class FFT
{
public:
	enum WindowingType { WINDOW_RECTANGULAR = 0, WINDOW_HANN = 1 };

	FFT (unsigned int window_size);
	~FFT ();
	FFT (FFT const&) = delete;
	FFT& operator= (FFT const&) = delete;

	/* adds the spectrum of window_size samples to the sums */
	void analyze (float* samples, WindowingType windowing = WINDOW_RECTANGULAR);
	/* the sums become means over the blocks analysed */
	void calculate ();
	void reset ();

	/* window_size coefficients that add up to 1, owned here */
	float* get_hann_window ();

	uint32_t bin_count () const { return _data_size; }
	float bin_power (uint32_t i) const { return _power_at_bin[i]; }
	float bin_phase (uint32_t i) const { return _phase_at_bin[i]; }

private:
	uint32_t _window_size;
	uint32_t _data_size;
	uint32_t _iterations;
	float* _hann_window;
	float* _fftInput;
	float* _fftOutput;
	float* _power_at_bin;
	float* _phase_at_bin;
	fftwf_plan _plan;
};

} // namespace GTKSorrel
