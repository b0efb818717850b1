/* Amp: the gain stage of a delivery, over the gain control the fader and
 * the gain entry move. It scales the channels it is run on by the
 * control's value, gliding from the gain it reached at the end of its
 * previous block, so that a fader move never clicks.
 *
 * A route's main outputs have no amp: the channel strip's pan-and-gain
 * stage applies their gain, and their delivery hands out the route's own
 * gain control. A send's amp, and a return's, run on what they carry.
 *
 * Made and configured in non-audio threads; run() only in the audio
 * thread (it neither allocates nor locks); the counts and the control may
 * be read in any thread. */
#pragma once

#include <atomic>

#include <boost/shared_ptr.hpp>

#include "sorrel/automation_control.h"
#include "sorrel/chan_count.h"
#include "sorrel/processor.h"

namespace SORREL {

class RouteContext;

class Amp : public Processor
{
public:
	Amp (RouteContext&, std::string const& name, boost::shared_ptr<AutomationControl> gain, ChanCount streams);

	boost::shared_ptr<AutomationControl> gain_control () const { return _gain_control; }

	/* the channels the gain applies to: what the delivery carries */
	ChanCount input_streams () const;
	/* tells ConfigurationChanged (new, new) when the counts change */
	void configure (ChanCount);

	/* the gain the last block ended at (the control's value after a run) */
	gain_t current_gain () const { return _current.load (std::memory_order_relaxed); }

	void run (BufferSet&, samplepos_t, pframes_t nframes) noexcept override;

private:
	boost::shared_ptr<AutomationControl> _gain_control;
	std::atomic<uint32_t> _n_audio;
	std::atomic<uint32_t> _n_midi;
	std::atomic<gain_t> _current;
};

} // namespace SORREL
