/* What an LTC decoder reads from samples: written to a mono float file at
 * path and read back frame by frame. */
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "sorrel/ltc_file_reader.h"

namespace SorrelTest {

inline std::vector<SORREL::LTCFileReader::LTCMap>
ltc_read_back (std::string const& path, std::vector<float> const& signal, int rate, double fps)
{
	SF_INFO info {};
	info.samplerate = rate;
	info.channels = 1;
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	EXPECT_TRUE (sf) << path;
	if (!sf) {
		return {};
	}
	sf_writef_float (sf, signal.data (), (sf_count_t) signal.size ());
	sf_close (sf);
	return SORREL::LTCFileReader (path, fps).read_ltc (0, 0);
}

} // namespace SorrelTest
