/*
 * Turns the transport's position into an audio timecode signal, one encoded frame at a time. run()
 * chooses per block between silence, a fresh start through start_at(), and carrying on with the
 * samples queued in _pending. encode() refills that queue from libltc, and _frame tells which
 * number comes next. A block whose position differs from _expect is a jump and starts again.
 */
#include "sorrel/ltc_generator.h"

#include <algorithm>
#include <cmath>

#include <ltc.h>

#include "horolog/timecode.h"

namespace SORREL {

namespace {

LTC_TV_STANDARD
standard_of (double fps)
{
	if (fps < 24.5) {
		return LTC_TV_FILM_24;
	}
	return fps < 27.0 ? LTC_TV_625_50 : LTC_TV_525_60;
}

/* LTC carries at most 30 frames a second */
double
ltc_rate (double fps)
{
	// 60 becomes 30 and 50 becomes 25, while 30 itself stays.
	return fps > 30.5 ? fps / 2.0 : fps;
}

} // namespace

LTCGenerator::LTCGenerator (samplecnt_t sample_rate)
	: _rate (sample_rate)
{
	_encoder = ltc_encoder_create ((double) sample_rate, 30.0, LTC_TV_525_60, 0);
	/* room for a frame at the slowest rate, so a change of rate in the
	 * process thread needs no new buffer */
	if (_encoder) {
		ltc_encoder_set_buffersize (_encoder, (double) sample_rate, 23.0);
		ltc_encoder_set_volume (_encoder, 0.0);
	}
	/* a frame and a block to spare */
	_pending.assign ((size_t) sample_rate / 23 + 2 + 8192, 0.f);
}

LTCGenerator::~LTCGenerator ()
{
	if (_encoder) {
		ltc_encoder_free (_encoder);
	}
}

void
LTCGenerator::silence (Sample* out, pframes_t nframes)
{
	std::fill_n (out, nframes, 0.f);
	_running = false;
}

void
LTCGenerator::encode (int64_t frame)
{
	Timecode::Time t;
	t.rate = _fps;
	t.drop = _drop;
	Timecode::time_of_frames (frame, t);
	SMPTETimecode tc = {};
	std::copy_n ("+0000", 6, tc.timezone);
	tc.years = 0;
	tc.months = 1;
	tc.days = 1;
	// Timecode wraps at a day: hour 25 is sent as 1.
	tc.hours = (unsigned char) (t.hours % 24);
	tc.mins = (unsigned char) t.minutes;
	tc.secs = (unsigned char) t.seconds;
	tc.frame = (unsigned char) t.frames;
	ltc_encoder_set_timecode (_encoder, &tc);
	ltc_encoder_encode_frame (_encoder);
	ltcsnd_sample_t* buf = nullptr;
	const int n = ltc_encoder_get_bufferptr (_encoder, &buf, 1);
	/* what is left moves to the front first */
	if (_read > 0) {
		std::copy (_pending.begin () + (long) _read, _pending.begin () + (long) _fill, _pending.begin ());
		_fill -= _read;
		_read = 0;
	}
	for (int i = 0; i < n && _fill < _pending.size (); ++i) {
		// The encoder's samples are unsigned 8 bit around 128, so 255 becomes 1.0 and 1 becomes
		// -1.0.
		_pending[_fill++] = ((float) buf[i] - 128.f) / 127.f;
	}
	_frame = frame;
}

void
LTCGenerator::start_at (samplepos_t pos, double fps, bool drop)
{
	if (fps != _fps || drop != _drop) {
		_fps = fps;
		_drop = drop;
		ltc_encoder_reinit (_encoder, (double) _rate, drop ? 30000.0 / 1001.0 : fps, standard_of (fps), 0);
	}
	ltc_encoder_reset (_encoder);
	_read = _fill = 0;
	// At 48000 and 25 fps a frame is 1920 samples: position 5000 falls in frame 2, which starts at
	// 3840, so reading begins 1160 samples in.
	const double frame_len = (double) _rate / _fps;
	const int64_t frame = (int64_t) std::floor ((double) pos / frame_len);
	encode (frame);
	/* into the frame as far as the transport is */
	_read = std::min (_fill, (size_t) std::max<int64_t> (0, pos - (samplepos_t) std::ceil (frame * frame_len)));
	_running = true;
}

void
LTCGenerator::run (Sample* out, samplepos_t pos, pframes_t nframes, double speed, bool continuous, float gain,
		   double fps, bool drop)
{
	const bool stopped = speed == 0.0;
	if (!_encoder || (stopped && !continuous) || (!stopped && std::fabs (speed - 1.0) > 1e-6)) {
		silence (out, nframes);
		return;
	}
	fps = ltc_rate (fps);
	if (!_running || stopped != _stopped || pos != _expect || fps != _fps || drop != _drop) {
		start_at (pos, fps, drop);
	}
	_stopped = stopped;
	pframes_t done = 0;
	while (done < nframes) {
		if (_read == _fill) {
			/* stopped, the frame where the transport is, again */
			encode (stopped ? _frame : _frame + 1);
			// Nothing was encoded: leave instead of looping forever; the fill below silences the
			// rest of the block.
			if (_read == _fill) {
				break;
			}
		}
		const size_t n = std::min<size_t> (nframes - done, _fill - _read);
		for (size_t i = 0; i < n; ++i) {
			out[done + i] = gain * _pending[_read + i];
		}
		_read += n;
		done += (pframes_t) n;
	}
	std::fill (out + done, out + nframes, 0.f);
	// A stopped transport stays at pos, so the next stopped block carries on the repeated frame
	// without a restart.
	_expect = stopped ? pos : pos + nframes;
}

} // namespace SORREL
