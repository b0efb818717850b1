/*
 * Turns blocks of samples into power and phase sums per bin with one FFTW plan that is bound to
 * two buffers made in the constructor. Analysing adds a block to the sums and counts it,
 * calculating divides by that count, and resetting clears both, so a mean needs its blocks
 * analysed first and calculated after.
 */
#include "processors/fft.h"

#include <cmath>
#include <cstring>
#include <new>

namespace GTKSorrel {

FFT::FFT (unsigned int window_size)
	: _window_size (window_size)
	, _data_size (window_size / 2)
	, _iterations (0)
	, _hann_window (0)
{
	_fftInput = (float*) fftwf_malloc (sizeof (float) * _window_size);
	_fftOutput = (float*) fftwf_malloc (sizeof (float) * _window_size);
	_power_at_bin = new float[_data_size];
	_phase_at_bin = new float[_data_size];
	// The destructor does not run when a constructor throws, so what was allocated is released
	// here.
	if (!_fftInput || !_fftOutput) {
		fftwf_free (_fftInput);
		fftwf_free (_fftOutput);
		delete[] _power_at_bin;
		delete[] _phase_at_bin;
		throw std::bad_alloc ();
	}
	/* estimated, not measured: no trial transforms while the editor opens */
	_plan = fftwf_plan_r2r_1d (_window_size, _fftInput, _fftOutput, FFTW_R2HC, FFTW_ESTIMATE);
	reset ();
}

FFT::~FFT ()
{
	delete[] _hann_window;
	fftwf_destroy_plan (_plan);
	delete[] _power_at_bin;
	delete[] _phase_at_bin;
	fftwf_free (_fftOutput);
	fftwf_free (_fftInput);
}

void
FFT::reset ()
{
	for (uint32_t i = 0; i < _data_size; ++i) {
		_power_at_bin[i] = 0.f;
		_phase_at_bin[i] = 0.f;
	}
	_iterations = 0;
}

void
FFT::analyze (float* input, WindowingType windowing)
{
	_iterations++;

	// The plan reads this buffer only, and the copy lets the window be applied without changing
	// the caller's samples.
	memcpy (_fftInput, input, sizeof (float) * _window_size);

	if (windowing == WINDOW_HANN) {
		float const* w = get_hann_window ();
		for (uint32_t i = 0; i < _window_size; ++i) {
			_fftInput[i] *= w[i];
		}
	}

	fftwf_execute (_plan);

	_power_at_bin[0] += _fftOutput[0] * _fftOutput[0];
	_phase_at_bin[0] += 0.f;

	/* the last bin (and the Nyquist element) is left out on purpose */
	for (uint32_t i = 1; i + 1 < _data_size; ++i) {
		// FFTW's half-complex layout puts real parts upwards from 0 and imaginary parts downwards
		// from the end: with 8 samples, bin 1 is in elements 1 and 7.
		float const re = _fftOutput[i];
		float const im = _fftOutput[_window_size - i];
		float const power = re * re + im * im;
		float phase = 0.f;
		if (power >= 1e-16f) {
			phase = atanf (im / re);
			if (re < 0.f && im > 0.f) {
				phase += (float) M_PI;
			} else if (re < 0.f && im < 0.f) {
				phase -= (float) M_PI;
			}
		}
		_power_at_bin[i] += power;
		_phase_at_bin[i] += phase;
	}
}

void
FFT::calculate ()
{
	if (_iterations > 1) {
		for (uint32_t i = 0; i + 1 < _data_size; ++i) {
			_power_at_bin[i] /= (float) _iterations;
			_phase_at_bin[i] /= (float) _iterations;
		}
		// The mean now counts as one block, so calculating again changes nothing.
		_iterations = 1;
	}
}

float*
FFT::get_hann_window ()
{
	if (_hann_window) {
		return _hann_window;
	}
	_hann_window = new float[_window_size];
	double sum = 0.0;
	for (uint32_t i = 0; i < _window_size; ++i) {
		_hann_window[i] =
			0.81f * (0.5f - (0.5f * (float) cos (2.0 * M_PI * (double) i / (double) _window_size)));
		sum += _hann_window[i];
	}
	// Dividing by the sum cancels the factor 0.81: four samples give 0, 0.25, 0.5 and 0.25.
	double const isum = 1.0 / sum;
	for (uint32_t i = 0; i < _window_size; ++i) {
		_hann_window[i] *= (float) isum;
	}
	return _hann_window;
}

} // namespace GTKSorrel
