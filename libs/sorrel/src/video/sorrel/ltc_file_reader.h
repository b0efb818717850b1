/* Reads the linear timecode recorded in an audio file: for each LTC frame
 * found, where in the file it starts and the time it carries, both in
 * seconds. Used to place a video whose sound track holds LTC. Any thread;
 * reads the file and allocates. */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace SORREL {

class LTCFileReader
{
public:
	struct LTCMap {
		double framepos_sec; // the frame's start in the file
		double timecode_sec; // the time the frame carries
	};

	/* expected_fps sets the decoder's first guess and the length of a
	   timecode frame; tv_standard (libltc's LTC_TV_STANDARD) is taken for
	   the callers that name it, decoding needs none */
	LTCFileReader (std::string const& path, double expected_fps, int tv_standard = 3);
	~LTCFileReader ();

	LTCFileReader (LTCFileReader const&) = delete;
	LTCFileReader& operator= (LTCFileReader const&) = delete;

	/* true when the file could be opened as audio */
	bool readable () const { return _sndfile != nullptr; }
	uint32_t channels () const { return _channels; }

	/* the frames decoded from one channel, from the file's start, at
	   most max_frames of them (0: no limit); empty when the file cannot
	   be read, the channel does not exist or holds no LTC */
	std::vector<LTCMap> read_ltc (uint32_t channel, uint32_t max_frames);

	/* the time a timecode label stands for, in seconds; a drop-frame
	   label leaves out the frame numbers that drop-frame counting skips */
	static double timecode_seconds (int hours, int minutes, int seconds, int frames, double fps, bool drop);

private:
	std::string _path;
	double _expected_fps;
	void* _sndfile = nullptr;
	uint32_t _channels = 0;
	double _sample_rate = 0;
};

} // namespace SORREL
