/* Small audio files for tests that need media in a session. */
#pragma once

#include <gtest/gtest.h>

#include <sndfile.h>

#include <string>
#include <vector>

/* a mono float file of n samples */
inline void
write_wav (std::string const& path, int n)
{
	SF_INFO info = {};
	info.samplerate = 48000;
	info.channels = 1;
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	ASSERT_TRUE (sf);
	std::vector<float> buf (n, 0.25f);
	sf_writef_float (sf, buf.data (), n);
	sf_close (sf);
}
