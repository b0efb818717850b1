/* The region filters that make new regions from an audio region: reverse
 * and polarity write the changed sound as new files in the session's
 * audio folder; strip-silence cuts the region into the stretches between
 * its silences, on the same sources.
 *
 * Non-audio threads (they read and write files). */
#pragma once

#include <list>
#include <map>
#include <string>
#include <utility>

#include "sorrel/filter.h"
#include "sorrel/types.h"

namespace SORREL {

class AudioRegion;
class InterThreadInfo;
class SessionContext;

/* silent stretches, each [first, end) on the timeline */
typedef std::list<std::pair<samplepos_t, samplepos_t>> AudioIntervalResult;

/* The stretches of a region where every channel stays at or under
 * threshold (linear, after the region's gain) for at least min_length
 * samples, in time order; silence at either edge counts. Each stretch
 * leaves fade_length to the sound on either side of it (not at the
 * region's edges), where the sound fades in and out once the silence is
 * stripped; one that leaves nothing is none. With an info record, its
 * progress rises from 0 to 1 over the scan and its cancel flag ends the
 * scan early, with what was found so far. */
AudioIntervalResult find_silence (AudioRegion const&, Sample threshold, samplecnt_t min_length,
				  samplecnt_t fade_length = 0, InterThreadInfo* info = nullptr);

/* The region's sound as new files, one per channel, each sample made by
 * transform from the source's samples of the region; the new region
 * keeps the gain and fades. */
class RewriteFilter : public Filter
{
public:
	int run (boost::shared_ptr<Region>, Progress* = 0) override;

protected:
	RewriteFilter (SessionContext& s, std::string const& suffix)
		: _session (s)
		, _suffix (suffix)
	{
	}
	virtual void transform (std::vector<Sample>&) const = 0;

	SessionContext& _session;
	std::string const _suffix;
};

/* the samples in reverse order */
class Reverse : public RewriteFilter
{
public:
	explicit Reverse (SessionContext& s)
		: RewriteFilter (s, "reversed")
	{
	}

protected:
	void transform (std::vector<Sample>&) const override;
};

/* every sample negated */
class Polarity : public RewriteFilter
{
public:
	explicit Polarity (SessionContext& s)
		: RewriteFilter (s, "polarity")
	{
	}

protected:
	void transform (std::vector<Sample>&) const override;
};

/* One region per stretch between the silences of the map (which leave
 * the fades their room, see find_silence), fading in and out over
 * fade_length (at most its own length). A region without sound gives
 * none; a region missing from the map fails. */
class StripSilence : public Filter
{
public:
	typedef std::map<boost::shared_ptr<AudioRegion>, AudioIntervalResult> SilenceMap;

	StripSilence (SessionContext& s, SilenceMap const& silences, samplecnt_t fade_length)
		: _session (s)
		, _silences (silences)
		, _fade_length (fade_length)
	{
	}

	int run (boost::shared_ptr<Region>, Progress* = 0) override;

private:
	SessionContext& _session;
	SilenceMap _silences;
	samplecnt_t _fade_length;
};

} // namespace SORREL
