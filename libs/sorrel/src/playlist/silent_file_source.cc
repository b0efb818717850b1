/*
 * Takes the place of an audio file with a source that gives zeros for a set length, while its
 * state still names the file, its rate and its channel.
 */
#include "sorrel/silent_file_source.h"

#include <algorithm>
#include <cstring>

#include <kiln/xml++.h>

#include "sorrel/audio_file_source.h"

namespace SORREL {

SilentFileSource::SilentFileSource (SessionContext& s, std::string const& name, std::string const& path,
				    samplecnt_t length, float sample_rate, bool length_known)
	: AudioSource (s, name)
	, _path (path)
	, _length (std::max<samplecnt_t> (0, length))
	, _rate (sample_rate)
	, _length_known (length_known)
{
}

samplecnt_t
SilentFileSource::read (Sample* dst, samplepos_t start, samplecnt_t cnt) const
{
	// Nothing is written to dst for a read outside the length. With a length of 100, a read of 30
	// from 90 clears 10 samples and returns 10.
	if (start < 0 || start >= _length || cnt <= 0) {
		return 0;
	}
	const samplecnt_t n = std::min (cnt, _length - start);
	memset (dst, 0, sizeof (Sample) * (size_t) n);
	return n;
}

int
SilentFileSource::read_peaks (PeakData* peaks, samplecnt_t npeaks, samplepos_t start, samplecnt_t cnt,
			      double samples_per_visual_peak) const
{
	// The negated test refuses NaN as well. The length is not looked at, so peaks past the end are
	// zero like the rest.
	if (!peaks || npeaks < 0 || start < 0 || cnt < 0 || !(samples_per_visual_peak > 0.0)) {
		return -1;
	}
	std::fill (peaks, peaks + npeaks, PeakData { 0.f, 0.f });
	return 0;
}

XMLNode&
SilentFileSource::get_state ()
{
	XMLNode& node = Source::get_state ();
	node.set_property ("type", std::string ("audio"));
	node.set_property ("file", AudioFileSource::state_file_name (_session, _path));
	/* a length taken from the regions is not written as the file's */
	if (_length_known) {
		node.set_property ("length", _length);
	}
	if (_rate > 0.f) {
		node.set_property ("sample-rate", _rate);
	}
	if (_file_channels > 1) {
		node.set_property ("channels", _file_channels);
	}
	// Left out for channel 0, which AudioFileSource::channel_from_state gives when none is named.
	if (_channel != 0) {
		node.set_property ("channel", _channel);
	}
	return node;
}

} // namespace SORREL
