/*
 * Opens one sound device, settles a configuration with it and moves whole periods between float
 * channel buffers and the device's own sample layout. open() runs negotiate(), which leaves the
 * agreed format, channel count and period in members that read(), write() and prefill() use for
 * their sizes and offsets. These transfers share one raw buffer, sized once during negotiation, so
 * they allocate nothing themselves. When a transfer fails, restart() brings the stream back from
 * the stopped state.
 */
#include "alsa_pcm.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace SORREL {

namespace {

const unsigned usual_rates[] = { 8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000, 88200, 96000, 176400, 192000 };
const unsigned usual_periods[] = { 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192 };

// Owns the parameter block, so the many early returns of negotiate() free it too.
struct HwParams {
	snd_pcm_hw_params_t* p = nullptr;
	HwParams () { snd_pcm_hw_params_malloc (&p); }
	~HwParams () { snd_pcm_hw_params_free (p); }
};

// Positive full scale lies one step past the largest integer, so clipping is needed: at 16 bits
// 1.0 scales to 32768 and is held at 32767, while -1.0 gives -32768 and fits. Working in double
// keeps the 32-bit limits exact, which float cannot.
inline int32_t
to_int (float f, double scale, double max)
{
	double v = std::nearbyint ((double) f * scale);
	return (int32_t) std::max (-max - 1.0, std::min (max, v));
}

} // namespace

int
AlsaPcm::open (std::string const& device, bool capture, Settings const& s)
{
	// Reopening an object that still holds a device releases that device first.
	close ();
	_capture = capture;
	int err = snd_pcm_open (&_pcm, device.c_str (), capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK, 0);
	if (err < 0) {
		// is_open() and close() go by this pointer, so it has to be null after a failure.
		_pcm = nullptr;
		_error = "cannot open " + std::string (capture ? "capture" : "playback") + " device \"" + device +
			 "\": " + snd_strerror (err);
		return -1;
	}
	if (negotiate (s)) {
		snd_pcm_close (_pcm);
		_pcm = nullptr;
		_error = "device \"" + device + "\": " + _error;
		return -1;
	}
	return 0;
}

// Each accepted setting narrows what the later calls can choose from, so the order is a ranking:
// access and format first, then channels and rate, with period size and count taking what is left.
// The choices apply to the device only when snd_pcm_hw_params() is called.
int
AlsaPcm::negotiate (Settings const& s)
{
	HwParams hw;
	int err;
	if ((err = snd_pcm_hw_params_any (_pcm, hw.p)) < 0) {
		_error = std::string ("no configuration: ") + snd_strerror (err);
		return -1;
	}
	/* interleaved where offered, the other way for devices that only do that */
	const snd_pcm_access_t first = s.interleaved ? SND_PCM_ACCESS_RW_INTERLEAVED : SND_PCM_ACCESS_RW_NONINTERLEAVED;
	const snd_pcm_access_t second =
		s.interleaved ? SND_PCM_ACCESS_RW_NONINTERLEAVED : SND_PCM_ACCESS_RW_INTERLEAVED;
	if (snd_pcm_hw_params_set_access (_pcm, hw.p, first) == 0) {
		_interleaved = first == SND_PCM_ACCESS_RW_INTERLEAVED;
	} else if (snd_pcm_hw_params_set_access (_pcm, hw.p, second) == 0) {
		_interleaved = second == SND_PCM_ACCESS_RW_INTERLEAVED;
	} else {
		_error = "neither interleaved nor non-interleaved access";
		return -1;
	}
	const snd_pcm_format_t formats[] = { SND_PCM_FORMAT_FLOAT_LE, SND_PCM_FORMAT_S32_LE, SND_PCM_FORMAT_S24_3LE,
					     SND_PCM_FORMAT_S16_LE };
	_format = SND_PCM_FORMAT_UNKNOWN;
	for (snd_pcm_format_t f : formats) {
		if (snd_pcm_hw_params_set_format (_pcm, hw.p, f) == 0) {
			_format = f;
			break;
		}
	}
	if (_format == SND_PCM_FORMAT_UNKNOWN) {
		_error = "no sample format of float, 32, 24 or 16 bits";
		return -1;
	}
	// The physical width is the space a sample takes in memory: 3 bytes for packed 24-bit, 2 for
	// 16-bit.
	_sample_bytes = (unsigned) snd_pcm_format_physical_width (_format) / 8;

	unsigned chmax = 0;
	snd_pcm_hw_params_get_channels_max (hw.p, &chmax);
	// With no count asked for, a device that reports 8 channels gets 8; one that reports 10000
	// gets 2, which keeps the buffer small.
	unsigned ch = s.channels ? s.channels : (chmax > 64 ? 2 : chmax);
	if ((err = snd_pcm_hw_params_set_channels_near (_pcm, hw.p, &ch)) < 0) {
		_error = std::string ("channel count refused: ") + snd_strerror (err);
		return -1;
	}
	_channels = ch;

	// Direction 0 takes exactly this rate or fails, unlike the period calls below, which settle
	// for the nearest value.
	unsigned rate = s.rate;
	if ((err = snd_pcm_hw_params_set_rate (_pcm, hw.p, rate, 0)) < 0) {
		_error = "sample rate " + std::to_string (s.rate) + " Hz not supported";
		return -1;
	}
	_rate = rate;

	snd_pcm_uframes_t period = s.period;
	int dir = 0;
	if ((err = snd_pcm_hw_params_set_period_size_near (_pcm, hw.p, &period, &dir)) < 0) {
		_error = std::string ("period size refused: ") + snd_strerror (err);
		return -1;
	}
	unsigned nper = std::max (2u, s.nperiods);
	dir = 0;
	if ((err = snd_pcm_hw_params_set_periods_near (_pcm, hw.p, &nper, &dir)) < 0) {
		_error = std::string ("period count refused: ") + snd_strerror (err);
		return -1;
	}
	if ((err = snd_pcm_hw_params (_pcm, hw.p)) < 0) {
		_error = std::string ("settings refused: ") + snd_strerror (err);
		return -1;
	}
	// The device may have moved both values, so they are read back; callers must size their
	// buffers by period(), not by what they asked for.
	snd_pcm_hw_params_get_period_size (hw.p, &period, &dir);
	snd_pcm_hw_params_get_periods (hw.p, &nper, &dir);
	_period = (unsigned) period;
	_nperiods = nper;

	snd_pcm_sw_params_t* sw;
	snd_pcm_sw_params_alloca (&sw);
	snd_pcm_sw_params_current (_pcm, sw);
	snd_pcm_sw_params_set_avail_min (_pcm, sw, _period);
	/* playback starts once the prefilled buffer is written */
	snd_pcm_sw_params_set_start_threshold (_pcm, sw, _capture ? 1 : (snd_pcm_uframes_t) _period * _nperiods);
	if ((err = snd_pcm_sw_params (_pcm, sw)) < 0) {
		_error = std::string ("software settings refused: ") + snd_strerror (err);
		return -1;
	}
	// For 1024 frames, 2 channels and 2 bytes a sample this is 4096 bytes; without interleaving,
	// channel 1 then starts at byte 2048.
	_raw.assign ((size_t) _period * _channels * _sample_bytes, 0);
	/* one plane per channel for non-interleaved access, made here so the
	 * process thread only hands them over */
	_planes.assign (_channels, nullptr);
	for (unsigned c = 0; c < _channels; ++c) {
		_planes[c] = _raw.data () + (size_t) c * _period * _sample_bytes;
	}
	return 0;
}

void
AlsaPcm::close ()
{
	// Dropping stops the stream at once and discards what is still queued, rather than waiting for
	// it to play out.
	if (_pcm) {
		snd_pcm_drop (_pcm);
		snd_pcm_close (_pcm);
		_pcm = nullptr;
	}
}

// Opened non-blocking so that a device in use gives an empty list instead of a wait. Each rate is
// tested against the untouched configuration, so one result does not affect the next.
std::vector<float>
AlsaPcm::probe_rates (std::string const& device, bool capture)
{
	std::vector<float> r;
	snd_pcm_t* pcm;
	if (snd_pcm_open (&pcm, device.c_str (), capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK,
			  SND_PCM_NONBLOCK) < 0) {
		return r;
	}
	HwParams hw;
	if (snd_pcm_hw_params_any (pcm, hw.p) >= 0) {
		for (unsigned rate : usual_rates) {
			if (snd_pcm_hw_params_test_rate (pcm, hw.p, rate, 0) == 0) {
				r.push_back ((float) rate);
			}
		}
	}
	snd_pcm_close (pcm);
	return r;
}

std::vector<uint32_t>
AlsaPcm::probe_period_sizes (std::string const& device, bool capture)
{
	std::vector<uint32_t> r;
	snd_pcm_t* pcm;
	if (snd_pcm_open (&pcm, device.c_str (), capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK,
			  SND_PCM_NONBLOCK) < 0) {
		return r;
	}
	HwParams hw;
	if (snd_pcm_hw_params_any (pcm, hw.p) >= 0) {
		snd_pcm_uframes_t lo = 0, hi = 0;
		int dir = 0;
		snd_pcm_hw_params_get_period_size_min (hw.p, &lo, &dir);
		snd_pcm_hw_params_get_period_size_max (hw.p, &hi, &dir);
		// Both limits count as usable: a range of 48 to 2048 frames gives 64, 128, 256, 512, 1024
		// and 2048.
		for (unsigned p : usual_periods) {
			if (p >= lo && p <= hi) {
				r.push_back (p);
			}
		}
	}
	snd_pcm_close (pcm);
	return r;
}

// Waits for a period, then converts it. Each buffer in chans must have room for period() samples.
// On a negative result the buffers are left untouched.
int
AlsaPcm::read (float* const* chans, unsigned nchans)
{
	snd_pcm_sframes_t n;
	if (_interleaved) {
		n = snd_pcm_readi (_pcm, _raw.data (), _period);
	} else {
		n = snd_pcm_readn (_pcm, _planes.data (), _period);
	}
	if (n < 0) {
		return (int) n;
	}
	for (unsigned c = 0; c < nchans && c < _channels; ++c) {
		float* d = chans[c];
		for (unsigned i = 0; i < _period; ++i) {
			// With 2 channels and a period of 1024, frame 3 of channel 1 is sample 7 when
			// interleaved and sample 1027 when not.
			const size_t idx = _interleaved ? (size_t) i * _channels + c : (size_t) c * _period + i;
			uint8_t const* p = _raw.data () + idx * _sample_bytes;
			switch (_format) {
			case SND_PCM_FORMAT_FLOAT_LE: {
				float f;
				memcpy (&f, p, 4);
				d[i] = f;
			} break;
			case SND_PCM_FORMAT_S32_LE: {
				int32_t v;
				memcpy (&v, p, 4);
				d[i] = (float) ((double) v / 2147483648.0);
			} break;
			case SND_PCM_FORMAT_S24_3LE: {
				// The three bytes go into the top of the word so that the shift down carries the
				// sign: 00 00 C0 becomes -4194304, which is -0.5.
				int32_t v = (int32_t) ((uint32_t) p[0] << 8 | (uint32_t) p[1] << 16 |
						       (uint32_t) p[2] << 24) >>
					    8;
				d[i] = (float) ((double) v / 8388608.0);
			} break;
			default: {
				int16_t v;
				memcpy (&v, p, 2);
				d[i] = (float) v / 32768.f;
			} break;
			}
		}
	}
	// Channels the device lacks are silenced, so the caller never sees stale samples there.
	for (unsigned c = _channels; c < nchans; ++c) {
		std::fill_n (chans[c], _period, 0.f);
	}
	return 0;
}

// The loop runs over the device's channels, not the caller's: those without a source, or with a
// null one, get silence, and surplus caller channels are ignored.
int
AlsaPcm::write (float const* const* chans, unsigned nchans)
{
	for (unsigned c = 0; c < _channels; ++c) {
		float const* s = c < nchans ? chans[c] : nullptr;
		for (unsigned i = 0; i < _period; ++i) {
			const float f = s ? s[i] : 0.f;
			const size_t idx = _interleaved ? (size_t) i * _channels + c : (size_t) c * _period + i;
			uint8_t* p = _raw.data () + idx * _sample_bytes;
			switch (_format) {
			case SND_PCM_FORMAT_FLOAT_LE:
				memcpy (p, &f, 4);
				break;
			case SND_PCM_FORMAT_S32_LE: {
				const int32_t v = to_int (f, 2147483648.0, 2147483647.0);
				memcpy (p, &v, 4);
			} break;
			case SND_PCM_FORMAT_S24_3LE: {
				const int32_t v = to_int (f, 8388608.0, 8388607.0);
				p[0] = (uint8_t) v;
				p[1] = (uint8_t) (v >> 8);
				p[2] = (uint8_t) (v >> 16);
			} break;
			default: {
				const int16_t v = (int16_t) to_int (f, 32768.0, 32767.0);
				memcpy (p, &v, 2);
			} break;
			}
		}
	}
	snd_pcm_sframes_t n;
	if (_interleaved) {
		n = snd_pcm_writei (_pcm, _raw.data (), _period);
	} else {
		n = snd_pcm_writen (_pcm, _planes.data (), _period);
	}
	return n < 0 ? (int) n : 0;
}

// Zero bytes mean silence in all four formats. The last of these writes reaches the start
// threshold set in negotiate(), which sets playback running.
int
AlsaPcm::prefill ()
{
	std::fill (_raw.begin (), _raw.end (), 0);
	for (unsigned p = 0; p < _nperiods; ++p) {
		snd_pcm_sframes_t n;
		if (_interleaved) {
			n = snd_pcm_writei (_pcm, _raw.data (), _period);
		} else {
			n = snd_pcm_writen (_pcm, _planes.data (), _period);
		}
		if (n < 0) {
			return (int) n;
		}
	}
	return 0;
}

// Preparing leaves the stream stopped and empty. A capture is therefore started by hand, while
// playback starts through the refill.
int
AlsaPcm::restart ()
{
	snd_pcm_drop (_pcm);
	int err = snd_pcm_prepare (_pcm);
	if (err < 0) {
		return err;
	}
	if (_capture) {
		return snd_pcm_start (_pcm);
	}
	return prefill ();
}

} // namespace SORREL
