/* Small audio files for tests that need media in a session. */
#pragma once

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

/* a float file of n frames of chans channels at 48 kHz, sample (i, c)
 * given by f */
template <typename F>
inline void
write_wav (std::string const& path, int n, int chans, F f)
{
	SF_INFO info = {};
	info.samplerate = 48000;
	info.channels = chans;
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	ASSERT_TRUE (sf);
	std::vector<float> buf ((size_t) n * chans);
	for (int i = 0; i < n; ++i) {
		for (int c = 0; c < chans; ++c) {
			buf[(size_t) i * chans + c] = (float) f (i, c);
		}
	}
	sf_writef_float (sf, buf.data (), n);
	sf_close (sf);
}

/* a mono float file of n samples */
inline void
write_wav (std::string const& path, int n)
{
	write_wav (path, n, 1, [] (int, int) { return 0.25f; });
}

/* n frames of a 1 kHz sine at amplitude amp, the same on each channel */
inline void
write_tone (std::string const& path, double amp, int n, int chans = 2)
{
	write_wav (path, n, chans, [amp] (int i, int) { return amp * std::sin (2.0 * M_PI * 1000.0 * i / 48000.0); });
}
