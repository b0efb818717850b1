/* MonitorProcessor: the listening stage of the monitor bus, run before
 * its strip. Per channel it cuts, dims, solos (a soloed channel silences
 * the channels that are not) and inverts polarity; for all channels it
 * cuts, dims or folds to mono; while the session listens (AFL or PFL) it
 * raises the listened signal by the solo boost. The monitor level is the
 * bus's own gain control.
 *
 * The switches and controls are set in any non-audio thread; run() reads
 * them as atomics in the audio thread and glides every gain change over
 * one block. Per-channel state exists for the channels the processor was
 * made with; a channel past them reads as off. */
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "sorrel/processor.h"

namespace SORREL {

class RouteContext;

class AutomationControl;

class MonitorProcessor : public Processor
{
public:
	MonitorProcessor (RouteContext&, uint32_t channels);
	~MonitorProcessor () override;

	uint32_t channels () const { return (uint32_t) _chan.size (); }

	void set_cut (uint32_t chn, bool);
	void set_dim (uint32_t chn, bool);
	void set_solo (uint32_t chn, bool);
	void set_polarity (uint32_t chn, bool);
	void set_mono (bool);
	void set_cut_all (bool);
	void set_dim_all (bool);

	bool cut (uint32_t chn) const;
	bool dimmed (uint32_t chn) const;
	bool soloed (uint32_t chn) const;
	bool inverted (uint32_t chn) const;
	bool mono () const;
	bool cut_all () const;
	bool dim_all () const;
	/* any channel soloed */
	bool monitor_active () const;

	/* Switches (0 or 1) and levels (gain coefficients). */
	boost::shared_ptr<AutomationControl> cut_control () const { return _cut_all; }
	boost::shared_ptr<AutomationControl> dim_control () const { return _dim_all; }
	boost::shared_ptr<AutomationControl> mono_control () const { return _mono; }
	boost::shared_ptr<AutomationControl> dim_level_control () const { return _dim_level; }
	boost::shared_ptr<AutomationControl> solo_boost_control () const { return _solo_boost; }

	/* told (in the thread that changed it) when any switch or level moved */
	Kiln::Signal0<void> Changed;

	void run (BufferSet&, samplepos_t, pframes_t nframes) noexcept override;

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

	/* the value of a Processor node's "type" */
	static const char* state_type () { return "monitor"; }

private:
	struct Channel {
		std::atomic<bool> cut { false };
		std::atomic<bool> dim { false };
		std::atomic<bool> solo { false };
		std::atomic<bool> invert { false };
		float current = 1.f; // audio thread: the gain the last block reached
	};
	Channel* channel (uint32_t chn) const;
	void set (std::atomic<bool> Channel::*, uint32_t chn, bool);

	std::vector<std::unique_ptr<Channel>> _chan;
	std::vector<float> _mono_buf; // audio thread
	boost::shared_ptr<AutomationControl> _cut_all;
	boost::shared_ptr<AutomationControl> _dim_all;
	boost::shared_ptr<AutomationControl> _mono;
	boost::shared_ptr<AutomationControl> _dim_level;
	boost::shared_ptr<AutomationControl> _solo_boost;
	Kiln::ScopedConnectionList _control_connections;
};

} // namespace SORREL
