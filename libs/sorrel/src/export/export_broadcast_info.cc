/*
 * Fills and reads the broadcast extension chunk of a WAV file, held as libsndfile's
 * SF_BROADCAST_INFO. The setters convert strings, times, sample positions and loudness values into
 * the chunk's fixed-size fields, and the getters undo this for the texts and the time reference.
 * set_from_session() sets all but the loudness, which stays marked as not measured until
 * set_loudness() is called.
 */
#include "sorrel/export_broadcast_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "sorrel/session.h"

namespace SORREL {

namespace {

/* bext texts are fixed-size fields, not necessarily terminated. */
template <size_t N>
void
copy_field (char (&dst)[N], std::string const& s)
{
	// Longer text is cut to N bytes, and text of exactly N bytes has no terminator. Zeroing first
	// leaves no remains of an earlier, longer text.
	memset (dst, 0, N);
	memcpy (dst, s.data (), std::min (N, s.size ()));
}

template <size_t N>
std::string
read_field (char const (&src)[N])
{
	// The length is bounded by N because a full field has no terminator to stop at.
	return std::string (src, strnlen (src, N));
}

} // namespace

BroadcastInfo::BroadcastInfo ()
{
	memset (&_info, 0, sizeof (_info));
	/* version 2 has the loudness fields; a reader of version 1 skips them */
	_info.version = 2;
	// Zeroed loudness fields would read as measured values of 0, so they are marked as not
	// measured.
	set_loudness (NAN, NAN, NAN, NAN, NAN);
	set_origination_time ();
}

BroadcastInfo::BroadcastInfo (SF_BROADCAST_INFO const& r)
	: _info (r)
{
}

void
BroadcastInfo::set_from_session (Session const& session, samplepos_t time_ref)
{
	set_description (session.name ());
	set_originator ("MartenZeta");

	/* A reference unique enough to tell exports apart: country code,
	 * organisation, serial (pid and time), as the chunk's convention asks. */
	char ref[33];
	// Gives 4 letters, 8 hex digits and 10 decimal digits, 22 characters in a field of 32.
	snprintf (ref, sizeof (ref), "ZZMZ%08x%010lld", (unsigned) getpid (), (long long) time (nullptr));
	set_originator_ref (ref);

	set_origination_time ();
	set_time_reference (time_ref);
}

void
BroadcastInfo::set_description (std::string const& s)
{
	copy_field (_info.description, s);
}

void
BroadcastInfo::set_originator (std::string const& s)
{
	copy_field (_info.originator, s);
}

void
BroadcastInfo::set_originator_ref (std::string const& s)
{
	copy_field (_info.originator_reference, s);
}

void
BroadcastInfo::set_origination_time (struct tm* now)
{
	struct tm t;
	if (now) {
		t = *now;
	} else {
		time_t secs = time (nullptr);
		localtime_r (&secs, &t);
	}
	char date[11];
	char tod[9];
	snprintf (date, sizeof (date), "%04u-%02u-%02u", (unsigned) (t.tm_year + 1900) % 10000,
		  (unsigned) (t.tm_mon + 1) % 100, (unsigned) t.tm_mday % 100);
	snprintf (tod, sizeof (tod), "%02u:%02u:%02u", (unsigned) t.tm_hour % 100, (unsigned) t.tm_min % 100,
		  (unsigned) t.tm_sec % 100);
	// Copies exactly 10 and 8 characters; the terminators written by snprintf stay behind because
	// the fields have no room for them.
	memcpy (_info.origination_date, date, sizeof (_info.origination_date));
	memcpy (_info.origination_time, tod, sizeof (_info.origination_time));
}

void
BroadcastInfo::set_time_reference (samplepos_t when)
{
	// The field is unsigned, so a position before zero is stored as 0. A position of 5000000000 is
	// split into high 1 and low 705032704.
	uint64_t w = when > 0 ? (uint64_t) when : 0;
	_info.time_reference_low = (uint32_t) (w & 0xffffffff);
	_info.time_reference_high = (uint32_t) (w >> 32);
}

void
BroadcastInfo::set_loudness (double integrated, double range, double true_peak, double momentary, double short_term)
{
	/* hundredths of their unit, as the chunk stores them */
	auto field = [] (double v) -> int16_t {
		if (!std::isfinite (v)) {
			return not_measured;
		}
		// A loudness of -23.0 is stored as -2300. The upper limit stops one short of the largest
		// int16_t, so no measured value is stored as 32767.
		return (int16_t) std::max (-32768.0, std::min (32766.0, std::round (v * 100.0)));
	};
	_info.loudness_value = field (integrated);
	_info.loudness_range = field (range);
	_info.max_true_peak_level = field (true_peak);
	_info.max_momentary_loudness = field (momentary);
	_info.max_shortterm_loudness = field (short_term);
}

std::string
BroadcastInfo::get_description () const
{
	return read_field (_info.description);
}
std::string
BroadcastInfo::get_originator () const
{
	return read_field (_info.originator);
}
std::string
BroadcastInfo::get_originator_ref () const
{
	return read_field (_info.originator_reference);
}

samplepos_t
BroadcastInfo::get_time_reference () const
{
	// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
	return (samplepos_t) (((uint64_t) _info.time_reference_high << 32) | _info.time_reference_low);
}

} // namespace SORREL
