/* BroadcastInfo: the broadcast-wave information (bext chunk) written into
 * an exported WAV file: description, originator and its reference, the
 * origination date and time, and the time reference (the file's first
 * sample as a position in samples), and the loudness fields of the
 * chunk's version 2.
 *
 * Filled from one non-audio thread before the export starts. No
 * blocking; allocates nothing beyond the record itself. */
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include <boost/shared_ptr.hpp>
#include <sndfile.h>

#include "sorrel/types.h"

namespace SORREL {

class Session;

class BroadcastInfo
{
public:
	BroadcastInfo ();
	/* the record as it stands, to change some of it */
	explicit BroadcastInfo (SF_BROADCAST_INFO const&);

	/* Description from the session name, originator from the program,
	 * date and time from now, time reference = the given position. */
	void set_from_session (Session const& session, samplepos_t time_ref);

	void set_description (std::string const&);
	void set_originator (std::string const&);
	void set_originator_ref (std::string const&);
	void set_origination_time (struct tm* now = nullptr);
	void set_time_reference (samplepos_t);
	/* The loudness fields of the chunk's version 2, from what was
	 * measured of the file: integrated loudness and maximum momentary
	 * and short-term loudness in LUFS, the range in LU, the true peak in
	 * dBTP. A value that is not finite was not measured and keeps the
	 * chunk's word for that (0x7FFF), as every field has until set. */
	void set_loudness (double integrated, double range, double true_peak, double momentary, double short_term);

	std::string get_description () const;
	std::string get_originator () const;
	std::string get_originator_ref () const;
	samplepos_t get_time_reference () const;

	/* the value of a loudness field that holds no measurement */
	static const int16_t not_measured = 0x7fff;

	/* The record as libsndfile takes it. */
	SF_BROADCAST_INFO const& record () const { return _info; }

private:
	SF_BROADCAST_INFO _info;
};

typedef boost::shared_ptr<BroadcastInfo> BroadcastInfoPtr;

} // namespace SORREL
