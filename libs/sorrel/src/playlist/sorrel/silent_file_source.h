/* SilentFileSource: stands in for an audio file that the session names
 * but that was not found when the session loaded, once the user chose to
 * skip it. It plays silence for the length the session recorded and
 * keeps the file's path, length and rate, so that saving the session
 * loses nothing and a later load with the file back in place plays it.
 *
 * Construction and state in non-audio threads (they allocate); read() is
 * audio-thread safe: no allocation, lock or I/O. */
#pragma once

#include <string>

#include "sorrel/source.h"

namespace SORREL {

class SessionContext;

class SilentFileSource : public AudioSource
{
public:
	/* path: where the file was looked for (absolute); length_known: the
	 * session file recorded the length, rather than it being taken from
	 * the regions. */
	SilentFileSource (SessionContext&, std::string const& name, std::string const& path, samplecnt_t length,
			  float sample_rate, bool length_known);

	std::string const& path () const { return _path; }
	/* After the session's folders moved (the file is still missing). */
	void set_path (std::string const& p) { _path = p; }
	samplecnt_t length () const override { return _length; }
	float sample_rate () const { return _rate; }
	bool length_known () const { return _length_known; }
	/* the file's channel the source read and how many the file had (0:
	 * not recorded), written back as the file's source writes them */
	void set_channel (uint16_t channel, int file_channels)
	{
		_channel = channel;
		_file_channels = file_channels;
	}
	uint16_t channel () const { return _channel; }

	samplecnt_t read (Sample* dst, samplepos_t start, samplecnt_t cnt) const override;
	Sample max_amplitude () const override { return 0.f; }
	/* silence at every zoom, without reading it */
	int read_peaks (PeakData* peaks, samplecnt_t npeaks, samplepos_t start, samplecnt_t cnt,
			double samples_per_visual_peak) const override;

	/* The same node as the file's own source would write, so the next
	 * load finds the file again when it is back. */
	XMLNode& get_state () override;

private:
	std::string _path;
	samplecnt_t _length;
	float _rate;
	bool _length_known;
	uint16_t _channel = 0;
	int _file_channels = 0;
};

} // namespace SORREL
