/* The session's timecode: its frame rate and drop-frame flag from the
 * session configuration's timecode format, and positions to labels and
 * back through the time library. */
#include "sorrel/session_timecode.h"

#include "sorrel/session.h"

#include "horolog/timecode.h"
#include "sorrel/session_configuration.h"

namespace SORREL {

namespace {

/* the real frames per second of each stored format */
double
rate_of (Timecode::TimecodeFormat f)
{
	switch (f) {
	case Timecode::timecode_23976:
		return 24000.0 / 1001.0;
	case Timecode::timecode_24:
		return 24.0;
	case Timecode::timecode_24976:
		return 25000.0 / 1001.0;
	case Timecode::timecode_25:
		return 25.0;
	case Timecode::timecode_2997:
	case Timecode::timecode_2997drop:
		return 30000.0 / 1001.0;
	case Timecode::timecode_2997000:
	case Timecode::timecode_2997000drop:
		return 29.97;
	case Timecode::timecode_30:
	case Timecode::timecode_30drop:
		return 30.0;
	case Timecode::timecode_5994:
		return 60000.0 / 1001.0;
	case Timecode::timecode_60:
		return 60.0;
	}
	return 30.0;
}

} // namespace

SessionTimecode::SessionTimecode (Session& s)
	: _session (s)
{
}

SessionTimecode&
Session::timecode ()
{
	return *_timecode;
}

SessionTimecode const&
Session::timecode () const
{
	return *_timecode;
}

double
SessionTimecode::timecode_frames_per_second () const
{
	return rate_of (_session.config.get_timecode_format ());
}

bool
SessionTimecode::timecode_drop_frames () const
{
	switch (_session.config.get_timecode_format ()) {
	case Timecode::timecode_2997drop:
	case Timecode::timecode_2997000drop:
	case Timecode::timecode_30drop:
		return true;
	default:
		return false;
	}
}

void
SessionTimecode::timecode_time (samplepos_t when, Timecode::Time& t) const
{
	Timecode::sample_to_timecode (when, t, timecode_frames_per_second (), timecode_drop_frames (),
				      (double) _session.sample_rate ());
}

void
SessionTimecode::timecode_duration (samplecnt_t len, Timecode::Time& t) const
{
	/* no timecode offset here, so a length reads as a position from zero */
	timecode_time (len, t);
}

void
SessionTimecode::timecode_to_sample (Timecode::Time const& t, samplepos_t& sample, bool, bool) const
{
	sample = Timecode::timecode_to_sample (t, (double) _session.sample_rate ());
}

} // namespace SORREL
