/* LTCGenerator: linear timecode as audio, for the session's "LTC out".
 * Each block follows the transport: a frame's time starts at the sample
 * where that frame of the session's timecode begins, so a reader of the
 * signal finds the transport's time at every frame. A jump (a locate, a
 * loop) starts again mid-frame where the transport now is. Stopped, it
 * repeats the frame there when asked to send continuously, and is silent
 * otherwise; at other speeds than normal it is silent.
 *
 * Made off the audio thread (allocates); run() is the process thread's
 * and neither allocates nor locks. */
#pragma once

#include <cstdint>
#include <vector>

#include "sorrel/types.h"

struct LTCEncoder;

namespace SORREL {

class LTCGenerator
{
public:
	explicit LTCGenerator (samplecnt_t sample_rate);
	~LTCGenerator ();
	LTCGenerator (LTCGenerator const&) = delete;
	LTCGenerator& operator= (LTCGenerator const&) = delete;

	/* nframes of signal into out for a transport at pos (speed 0:
	 * stopped); gain is linear, fps and drop the session's timecode */
	void run (Sample* out, samplepos_t pos, pframes_t nframes, double speed, bool continuous, float gain,
		  double fps, bool drop);
	/* silence, and a fresh start at the next signal */
	void silence (Sample* out, pframes_t nframes);

private:
	void start_at (samplepos_t pos, double fps, bool drop);
	void encode (int64_t frame);

	LTCEncoder* _encoder = nullptr;
	samplecnt_t _rate;
	double _fps = 0.0;
	bool _drop = false;
	/* encoded samples not sent yet: [_read, _fill) */
	std::vector<Sample> _pending;
	size_t _read = 0;
	size_t _fill = 0;
	int64_t _frame = 0; // the frame encoded last
	bool _running = false;
	bool _stopped = false;
	samplepos_t _expect = -1;
};

} // namespace SORREL
