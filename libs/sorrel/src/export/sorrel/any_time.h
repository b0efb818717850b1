/* AnyTime: a duration as the user gave it, in one of four kinds: timecode,
 * bars and beats, samples or seconds. Turned into samples with a session's
 * rate, timecode format and tempo map (Session::convert_to_samples).
 *
 * A plain value, usable from any thread. */
#pragma once

#include <cstdint>
#include <string>

#include "horolog/timecode.h"
#include "sorrel/tempo.h"

class XMLNode;

namespace SORREL {

struct AnyTime {
	enum Type { Timecode, BBT, Samples, Seconds };

	Type type = Timecode;
	::Timecode::Time timecode;
	/* a duration: 0|0|0 is none (not the bars and beats of a position) */
	BBT_Time bbt { 0, 0, 0 };
	union {
		int64_t samples;
		double seconds;
	};

	AnyTime ()
		: samples (0)
	{
	}

	/* whether any field of its kind counts (timecode subframes do not) */
	bool not_zero () const;

	/* <name format="..." .../>; read_state returns false, with why set and
	 * the time untouched, for an unknown format or a bad value */
	void add_state (XMLNode& parent, std::string const& name) const;
	bool read_state (XMLNode const& node, std::string& why);
};

} // namespace SORREL

namespace SORREL {

class Session;

/* the duration in samples at the session's rate; bars and beats are
 * measured from the session's first bar */
int64_t convert_to_samples (Session const&, AnyTime const&);

} // namespace SORREL
