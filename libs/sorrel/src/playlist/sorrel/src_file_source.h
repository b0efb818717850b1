/* SrcFileSource: an audio source of another rate read at the session's
 * (an audition of a file that is not at it): its samples converted with
 * libsamplerate, at the quality asked for, as they are read. A read that
 * goes on where the last one ended goes on converting; any other starts
 * the converter afresh there. Nothing is kept beyond a block of the file.
 *
 * Made in a non-audio thread. read () takes a lock: the butler's and a
 * render's, never the real-time process thread's, which gets silence and
 * an underrun as from a file's source. */
#pragma once

#include <mutex>
#include <vector>

#include "sorrel/audio_file_source.h"

typedef struct SRC_STATE_tag SRC_STATE;

namespace SORREL {

class SessionContext;

class SrcFileSource : public AudioSource
{
public:
	/* throws AudioFileSource::Failed when the rates cannot be converted */
	SrcFileSource (SessionContext&, boost::shared_ptr<AudioFileSource>, SrcQuality);
	~SrcFileSource () override;

	/* libsamplerate's converter for a quality */
	static int converter_for (SrcQuality);

	boost::shared_ptr<AudioFileSource> const& original () const { return _source; }
	samplecnt_t length () const override { return _length; }
	samplecnt_t read (Sample* dst, samplepos_t start, samplecnt_t cnt) const override;
	Sample max_amplitude () const override { return _source->max_amplitude (); }

private:
	boost::shared_ptr<AudioFileSource> _source;
	double _ratio; // samples out for one in
	samplecnt_t _length;
	mutable std::mutex _lock;
	mutable SRC_STATE* _src = nullptr;
	mutable samplepos_t _next = -1;  // where a read in order starts
	mutable samplepos_t _in_at = 0;  // the next sample of the file to convert
	mutable std::vector<Sample> _in; // read from the file, not yet converted
	mutable size_t _in_used = 0;
};

} // namespace SORREL
