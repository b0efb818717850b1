/* MTDM: a multi-tone delay detector for round-trip latency measurement.
 * It sends eleven sine tones between fs/16 and 1.5 fs/16, each a whole
 * number of cycles in a window of 16384 samples, and compares what comes
 * back with what went out, window by window: the phase of the highest
 * tone gives the delay modulo 16 samples, the phase differences between it
 * and the others give it modulo 32, 64, ... 16384, so a delay up to 16383
 * samples is found to a fraction of a sample. All tones lie close
 * together, so a device's high-pass or anti-alias filter turns them alike
 * and the differences stay true.
 *
 * process() is the audio thread's (no locks, no allocation); the other
 * calls are for one non-audio thread, which reads the last whole window
 * through a sequence counter and never waits for the audio thread. */
#pragma once

#include <atomic>
#include <complex>
#include <cstdint>
#include <vector>

namespace SORREL {

class MTDM
{
public:
	static const uint32_t window = 16384;
	static const uint32_t n_tones = 11;

	MTDM ();

	/* starts afresh: the next whole window counts (non-audio thread,
	 * while process() does not run) */
	void reset ();

	/* audio thread: reads n input samples and writes n output samples
	 * (either may be null) */
	void process (uint32_t n, float const* in, float* out);

	/* resolves the delay of the last whole window; negative when no test
	 * signal came back (or no whole window yet) */
	int resolve ();
	/* the delay in samples, as of the last successful resolve() */
	double del () const { return _del; }
	/* how far the tones disagree, 0 (all agree) to 1 */
	double err () const { return _err; }
	/* the received signal is taken inverted */
	bool inv () const { return _inv.load (); }
	void invert () { _inv.store (!_inv.load ()); }
	/* the largest input magnitude since the last reset_peak() */
	float get_peak () const { return _peak.load (); }
	void reset_peak () { _peak.store (0.f); }

private:
	/* the tones' frequencies, in cycles per window */
	uint32_t _bin[n_tones];
	std::vector<float> _sin;
	std::vector<float> _cos;

	uint32_t _pos = 0;
	uint32_t _windows = 0;
	double _acc_re[n_tones];
	double _acc_im[n_tones];

	/* the last whole window, written by the audio thread: odd while it writes */
	std::atomic<uint32_t> _seq { 0 };
	std::atomic<double> _res_re[n_tones];
	std::atomic<double> _res_im[n_tones];
	std::atomic<uint32_t> _full_windows { 0 };

	std::atomic<bool> _inv { false };
	std::atomic<float> _peak { 0.f };
	double _del = 0;
	double _err = 0;
};

} // namespace SORREL
