/* Time stretch and pitch shift of audio regions through the Rubber Band
 * stretcher, run offline (study, then process) over the region's whole
 * extent: the result is one new source per channel, written into the
 * session's audio folder, and one new region over them. The caller adds
 * the sources to the session when it keeps the region, so that a run it
 * drops leaves the session as it was.
 *
 * run () in a worker thread; cancel and done may be read and set from
 * any thread. */
#pragma once

#include <atomic>

#include "sorrel/filter.h"

namespace SORREL {

class SessionContext;

struct TimeFXRequest {
	std::atomic<bool> done { false };
	std::atomic<bool> cancel { false };
	float time_fraction = 0.f;  // new length over old length
	float pitch_fraction = 0.f; // frequency ratio
	int opts = 0;               // Rubber Band option bits
};

class RBEffect : public Filter
{
public:
	RBEffect (SessionContext&, TimeFXRequest&, bool pitching);

	/* 0 on success; -1 on a failure or when cancelled, making nothing */
	int run (boost::shared_ptr<Region> region, Progress* progress = 0) override;

private:
	SessionContext& _session;
	TimeFXRequest& _request;
	bool const _pitching;
};

class RBStretch : public RBEffect
{
public:
	RBStretch (SessionContext& s, TimeFXRequest& r)
		: RBEffect (s, r, false)
	{
	}
};

class Pitch : public RBEffect
{
public:
	Pitch (SessionContext& s, TimeFXRequest& r)
		: RBEffect (s, r, true)
	{
	}
};

} // namespace SORREL
