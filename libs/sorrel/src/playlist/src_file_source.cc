/*
 * Reads a file of another rate as if it were at the session's, through a libsamplerate converter
 * that carries its state from one read to the next. A read refills a block from the file, converts
 * out of it into the caller's buffer and leaves what is unused for the following read. The
 * converter, the block and the two positions change together under one lock.
 */
#include "sorrel/src_file_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <samplerate.h>

#include "sorrel/audioengine.h"
#include "sorrel/disk_reader.h"
#include "sorrel/session_context.h"

namespace SORREL {

namespace {

/* file samples converted at a time */
const size_t block = 4096;

} // namespace

int
SrcFileSource::converter_for (SrcQuality q)
{
	switch (q) {
	case SrcBest:
		return SRC_SINC_BEST_QUALITY;
	case SrcGood:
		return SRC_SINC_MEDIUM_QUALITY;
	case SrcQuick:
		return SRC_SINC_FASTEST;
	case SrcFast:
		return SRC_LINEAR;
	default:
		return SRC_ZERO_ORDER_HOLD;
	}
}

// The ratio is output over input: a 96000 Hz file in a 48000 Hz session gives 0.5, and 1001 file
// samples become 500. A file rate of 0 gives ratio 0, which is refused below.
SrcFileSource::SrcFileSource (SessionContext& s, boost::shared_ptr<AudioFileSource> src, SrcQuality q)
	: AudioSource (s, src->name ())
	, _source (src)
	, _ratio (src->sample_rate () > 0 ? (double) s.sample_rate () / src->sample_rate () : 0.0)
	, _length ((samplecnt_t) std::floor ((double) src->length () * _ratio))
{
	int err = 0;
	if (!src_is_valid_ratio (_ratio) || !(_src = src_new (converter_for (q), 1, &err))) {
		throw AudioFileSource::Failed ("cannot convert \"" + src->path () + "\" from " +
					       std::to_string ((int) src->sample_rate ()) + " Hz to " +
					       std::to_string (s.sample_rate ()) + " Hz");
	}
	_in.reserve (block);
}

SrcFileSource::~SrcFileSource ()
{
	src_delete (_src);
}

samplecnt_t
SrcFileSource::read (Sample* dst, samplepos_t start, samplecnt_t cnt) const
{
	if (start < 0 || start >= _length || cnt <= 0) {
		return 0;
	}
	const samplecnt_t n = std::min (cnt, _length - start);
	// Tested before the lock is taken, so the process thread never waits here for another reader.
	if (AudioEngine::in_process_callback () && !_session.engine ().freewheeling ()) {
		/* real time: no disk access in this thread */
		memset (dst, 0, sizeof (Sample) * (size_t) n);
		DiskReader::note_underrun ();
		return n;
	}
	std::lock_guard<std::mutex> lm (_lock);
	// _next starts at -1, so the first read comes through here too. At ratio 0.5, a start of 300
	// goes to file sample 600.
	if (start != _next) {
		src_reset (_src);
		_in.clear ();
		_in_used = 0;
		_in_at = (samplepos_t) std::floor ((double) start / _ratio);
	}
	samplecnt_t made = 0;
	while (made < n) {
		if (_in_used == _in.size ()) {
			_in.resize (block);
			const samplecnt_t got = _source->read (_in.data (), _in_at, (samplecnt_t) block);
			_in.resize ((size_t) std::max<samplecnt_t> (0, got));
			_in_used = 0;
			_in_at += std::max<samplecnt_t> (0, got);
		}
		SRC_DATA d;
		memset (&d, 0, sizeof (d));
		d.data_in = _in.data () + _in_used;
		d.input_frames = (long) (_in.size () - _in_used);
		d.data_out = dst + made;
		d.output_frames = (long) (n - made);
		d.src_ratio = _ratio;
		// Raised once the file's last block is in, so that the converter gives out its tail.
		d.end_of_input = _in_at >= _source->length () ? 1 : 0;
		// Neither taking input nor making output would loop for ever; what is left becomes
		// silence.
		if (src_process (_src, &d) != 0 || (d.output_frames_gen == 0 && d.input_frames_used == 0)) {
			break;
		}
		_in_used += (size_t) d.input_frames_used;
		made += d.output_frames_gen;
	}
	if (made < n) {
		/* the converter's tail ran short of the length worked out */
		memset (dst + made, 0, sizeof (Sample) * (size_t) (n - made));
	}
	_next = start + n;
	return n;
}

} // namespace SORREL
