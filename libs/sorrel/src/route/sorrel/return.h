/* Return: brings a signal back into a route's chain from ports of its
 * own: each block it adds what its input ports hold, at a level of its
 * own, to the route's channels at its place in the chain, so another
 * program (or outboard gear) can feed the route there. Its meter reads
 * what it brings in, while a view shows it (metering on).
 *
 * (A bus takes the sends of the session's routes at its input, where the
 * process graph mixes them: that is no processor of its own.)
 *
 * Made, wired and saved in non-audio threads; run() only in the audio
 * thread (no allocation; the level's buffers are made by the
 * constructor). */
#pragma once

#include <atomic>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "sorrel/processor.h"

namespace SORREL {

class RouteContext;

class Amp;
class AutomationControl;
class IO;
class PeakMeter;

class Return : public Processor
{
public:
	/* channels: the route's; the ports are made by ensure_io */
	Return (RouteContext&, std::string const& name, uint32_t channels);
	~Return () override;

	uint32_t channels () const { return (uint32_t) _bufs.size (); }
	/* the ports it takes its signal from */
	boost::shared_ptr<IO> input () const { return _input; }
	/* Non-audio thread: n input ports; throws
	 * PortManager::PortRegistrationFailure when the engine refuses them. */
	void ensure_io (uint32_t n);
	void set_name (std::string const&) override;
	/* The route has let it go (non-audio thread, once no cycle runs
	 * it): the ports go back to the engine, so that their names are
	 * free again whoever still holds it. */
	void drop_ports ();

	boost::shared_ptr<Amp> amp () const { return _amp; }
	boost::shared_ptr<AutomationControl> gain_control () const;
	boost::shared_ptr<PeakMeter> peak_meter () const { return _meter; }

	/* as for a send: the meter runs while any view shows the return */
	bool metering () const { return _metering.load () > 0; }
	void set_metering (bool yn);

	void run (BufferSet&, samplepos_t, pframes_t nframes) noexcept override;

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

private:
	boost::shared_ptr<IO> _input;
	boost::shared_ptr<Amp> _amp;
	boost::shared_ptr<PeakMeter> _meter;
	std::atomic<int> _metering { 0 };
	std::vector<std::vector<Sample>> _bufs;
	std::vector<Sample*> _ptrs;
};

} // namespace SORREL
