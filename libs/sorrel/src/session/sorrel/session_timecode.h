/* SessionTimecode: positions as timecode in the session's timecode
 * format (the session configuration's "timecode-format") and back, owned
 * by the session (Session::timecode ()). Any thread. */

#pragma once

#include "sorrel/types.h"

namespace Timecode {
struct Time;
}

namespace SORREL {

class Session;

class SessionTimecode
{
public:
	explicit SessionTimecode (Session&);

	SessionTimecode (SessionTimecode const&) = delete;
	SessionTimecode& operator= (SessionTimecode const&) = delete;

	double timecode_frames_per_second () const;
	bool timecode_drop_frames () const;
	void timecode_time (samplepos_t, Timecode::Time&) const;
	void timecode_duration (samplecnt_t, Timecode::Time&) const;
	/* the label's own rate and drop flag are used; the flags select
	 * nothing yet (no timecode offset, no subframes) */
	void timecode_to_sample (Timecode::Time const&, samplepos_t&, bool use_offset, bool use_subframes) const;

private:
	Session& _session;
};

} // namespace SORREL
