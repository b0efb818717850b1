/* AlsaPcm: one ALSA PCM (capture or playback) opened with the settings
 * negotiated with the device: exact rate, period size and count as near
 * as the device allows, interleaved or not, the first sample format of
 * float, 32, 24 and 16 bits it takes. Reads and writes whole periods of
 * float samples, converting to and from the device's format.
 *
 * Open and close from a non-audio thread; read and write are the ALSA
 * back end's process thread (they block on the device, nothing else). */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <alsa/asoundlib.h>

namespace SORREL {

class AlsaPcm
{
public:
	struct Settings {
		unsigned rate = 48000;
		unsigned period = 1024;
		unsigned nperiods = 2;
		/* 0: as many as the device has (two for devices without a limit) */
		unsigned channels = 0;
		/* the access tried first; the other one is taken when refused */
		bool interleaved = true;
	};

	AlsaPcm () {}
	~AlsaPcm () { close (); }
	AlsaPcm (AlsaPcm const&) = delete;
	AlsaPcm& operator= (AlsaPcm const&) = delete;

	/* 0 on success; otherwise error() says why */
	int open (std::string const& device, bool capture, Settings const&);
	void close ();
	bool is_open () const { return _pcm != nullptr; }

	unsigned rate () const { return _rate; }
	unsigned period () const { return _period; }
	unsigned nperiods () const { return _nperiods; }
	unsigned channels () const { return _channels; }
	bool interleaved () const { return _interleaved; }
	snd_pcm_format_t format () const { return _format; }
	std::string const& error () const { return _error; }
	snd_pcm_t* handle () const { return _pcm; }

	/* the rates and period sizes the device can run at, of the usual ones */
	static std::vector<float> probe_rates (std::string const& device, bool capture);
	static std::vector<uint32_t> probe_period_sizes (std::string const& device, bool capture);

	/* process thread: one period; <0 on an xrun or device failure */
	int read (float* const* chans, unsigned nchans);
	int write (float const* const* chans, unsigned nchans);
	/* playback: fill the buffer with silence before starting */
	int prefill ();
	/* after an xrun: prepare again (and start a capture) */
	int restart ();

private:
	int negotiate (Settings const&);

	snd_pcm_t* _pcm = nullptr;
	bool _capture = false;
	unsigned _rate = 0;
	unsigned _period = 0;
	unsigned _nperiods = 0;
	unsigned _channels = 0;
	bool _interleaved = true;
	snd_pcm_format_t _format = SND_PCM_FORMAT_UNKNOWN;
	unsigned _sample_bytes = 0;
	std::vector<uint8_t> _raw;  // one period in the device's format
	std::vector<void*> _planes; // each channel's part of _raw
	std::string _error;
};

} // namespace SORREL
