/*
 * Turns one channel of an audio file into a list of file positions and timecodes. The constructor
 * opens the file with libsndfile and keeps the handle; read_ltc copies the chosen channel out
 * block by block, feeds it to a libltc decoder and converts each forward frame with
 * timecode_seconds. Reads share the one handle and its position, so each of them rewinds first.
 */
#include "sorrel/ltc_file_reader.h"

#include <algorithm>
#include <cmath>

#include <ltc.h>
#include <sndfile.h>

namespace SORREL {

LTCFileReader::LTCFileReader (std::string const& path, double expected_fps, int /*tv_standard*/)
	: _path (path)
	, _expected_fps (expected_fps > 0 ? expected_fps : 25)
{
	SF_INFO info {};
	SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &info);
	if (sf && (info.channels < 1 || info.samplerate < 1)) {
		sf_close (sf);
		sf = nullptr;
	}
	if (sf) {
		_sndfile = sf;
		_channels = info.channels;
		_sample_rate = info.samplerate;
	}
}

LTCFileReader::~LTCFileReader ()
{
	if (_sndfile) {
		sf_close (static_cast<SNDFILE*> (_sndfile));
	}
}

double
LTCFileReader::timecode_seconds (int hours, int minutes, int seconds, int frames, double fps, bool drop)
{
	if (!drop) {
		return hours * 3600.0 + minutes * 60.0 + seconds + frames / fps;
	}
	/* drop-frame labels skip frames 0 and 1 of every minute but each tenth;
	   the frames counted run at the true (1000/1001) rate */
	int const nominal = (int) std::lround (fps);
	int64_t const total_minutes = 60 * hours + minutes;
	// 00:01:00;02 at 30000/1001 fps: label 60 * 30 + 2 = 1802, less 2 skipped numbers is 1800
	// frames, or 60.06 s.
	int64_t const label = (total_minutes * 60 + seconds) * nominal + frames;
	int64_t const dropped = 2 * (total_minutes - total_minutes / 10);
	return (label - dropped) / fps;
}

std::vector<LTCFileReader::LTCMap>
LTCFileReader::read_ltc (uint32_t channel, uint32_t max_frames)
{
	std::vector<LTCMap> found;
	SNDFILE* sf = static_cast<SNDFILE*> (_sndfile);
	if (!sf || channel >= _channels) {
		return found;
	}
	sf_seek (sf, 0, SEEK_SET);

	// Audio samples per video frame, e.g. 48000 / 25 = 1920; kept at 1 or more.
	int const apv = std::max (1, (int) std::lround (_sample_rate / _expected_fps));
	LTCDecoder* decoder = ltc_decoder_create (apv, 32);
	if (!decoder) {
		return found;
	}

	sf_count_t const block = 1024;
	std::vector<float> interleaved (block * _channels);
	std::vector<float> mono (block);
	ltc_off_t pos = 0;
	bool done = false;
	while (!done) {
		sf_count_t const n = sf_readf_float (sf, interleaved.data (), block);
		if (n <= 0) {
			break;
		}
		for (sf_count_t i = 0; i < n; ++i) {
			mono[i] = interleaved[i * _channels + channel];
		}
		ltc_decoder_write_float (decoder, mono.data (), n, pos);
		pos += n;

		LTCFrameExt frame;
		// One block can complete several frames, so the queue is emptied before the next write.
		while (ltc_decoder_read (decoder, &frame)) {
			if (frame.reverse) {
				continue;
			}
			SMPTETimecode st;
			ltc_frame_to_time (&st, &frame.ltc, 0);
			double const fps = frame.ltc.dfbit ? 30000.0 / 1001.0 : _expected_fps;
			found.push_back (
				{ frame.off_start / _sample_rate,
				  timecode_seconds (st.hours, st.mins, st.secs, st.frame, fps, frame.ltc.dfbit) });
			// Zero never gets past the first test, which makes it mean no limit.
			if (max_frames && found.size () >= max_frames) {
				done = true;
				break;
			}
		}
	}
	ltc_decoder_free (decoder);
	return found;
}

} // namespace SORREL
