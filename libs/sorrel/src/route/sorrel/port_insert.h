/* PortInsert: an external insert in a route's chain. Each block it sends
 * the route's channels out through its output ports and takes what comes
 * back at its input ports in their place, so outboard gear (or another
 * program) works on the signal in the middle of the chain. The trip out
 * and back takes time: the insert's latency, measured with the multi-tone
 * detector (MTDM) or set, is the processor's signal latency, which the
 * session's process graph compensates like a plug-in's.
 *
 * Made, wired and saved in non-audio threads; run() only in the audio
 * thread (no allocation, no lock). While it is not in the engine's process
 * callback (a render) the insert passes the signal through. */
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "sorrel/mtdm.h"
#include "sorrel/processor.h"

namespace SORREL {

class RouteContext;

class IO;

class PortInsert : public Processor
{
public:
	/* channels: the route's; the ports are made by ensure_io */
	PortInsert (RouteContext&, std::string const& name, uint32_t channels);
	~PortInsert () override;

	uint32_t channels () const { return _channels; }
	boost::shared_ptr<IO> input () const { return _input; }
	boost::shared_ptr<IO> output () const { return _output; }
	/* Non-audio thread: n ports each way; throws
	 * PortManager::PortRegistrationFailure when the engine refuses them. */
	void ensure_io (uint32_t n);
	void set_name (std::string const&) override;
	/* The route has let it go (non-audio thread, once no cycle runs
	 * it): the ports go back to the engine, so that their names are
	 * free again whoever still holds it. */
	void drop_ports ();

	/* the trip's samples, as measured or set; saved */
	samplecnt_t latency () const { return _latency.load (); }
	void set_measured_latency (samplecnt_t);
	samplecnt_t signal_latency () const override { return _latency.load (); }

	/* While detecting, the first output port sends the detector's tones
	 * instead of the signal and the first input feeds the detector; the
	 * route hears silence meanwhile. */
	void start_latency_detection ();
	void stop_latency_detection ();
	bool detecting () const { return _detecting.load (); }
	MTDM* mtdm () { return &_mtdm; }

	void run (BufferSet&, samplepos_t, pframes_t nframes) noexcept override;

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

private:
	uint32_t _channels;
	boost::shared_ptr<IO> _input;
	boost::shared_ptr<IO> _output;
	std::atomic<samplecnt_t> _latency { 0 };
	std::atomic<bool> _detecting { false };
	MTDM _mtdm;
	std::vector<Sample> _tones;
};

} // namespace SORREL
