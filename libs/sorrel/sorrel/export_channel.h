/* ExportChannel: one channel of an exported file, and PortExportChannel,
 * the channel that mixes one or more audio ports (a bus's outputs).
 *
 * A port's signal is as late as the processing before it (its latency);
 * an export aligns all of its channels to the latest one, so that what
 * they read together is one moment of the timeline.
 *
 * The port set is filled and prepare() called from the thread that sets
 * up the export (may allocate); read() runs in the audio thread while the
 * export renders and neither allocates nor locks. */
#pragma once

#include <set>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/smart_ptr/owner_less.hpp>
#include <boost/weak_ptr.hpp>

#include "sorrel/port.h"
#include "sorrel/types.h"

namespace SORREL {

class ExportChannel
{
public:
	virtual ~ExportChannel () {}

	/* Set-up before rendering; false when the channel has nothing to read. */
	virtual bool prepare (pframes_t max_frames) = 0;
	/* Audio thread: the channel's samples of the current cycle. */
	virtual Sample const* read (pframes_t frames) = 0;
	/* After prepare(): how late the channel's signal is now, in samples. */
	virtual samplecnt_t latency () const { return 0; }
	/* After prepare(): delays what read() gives so that it is `total` late. */
	virtual void align_to (samplecnt_t /*total*/) {}
	/* After rendering: drops what prepare() took. */
	virtual void release () {}
};

typedef boost::shared_ptr<ExportChannel> ExportChannelPtr;

class PortExportChannel : public ExportChannel
{
public:
	typedef std::set<boost::weak_ptr<AudioPort>, boost::owner_less<boost::weak_ptr<AudioPort>>> PortSet;

	void add_port (boost::weak_ptr<AudioPort> port) { _ports.insert (port); }
	PortSet const& get_ports () const { return _ports; }

	bool prepare (pframes_t max_frames) override;
	Sample const* read (pframes_t frames) override;
	void release () override;
	samplecnt_t latency () const override;
	void align_to (samplecnt_t total) override;

private:
	struct Live {
		/* held for the duration of an export so the audio thread never locks a weak pointer */
		boost::shared_ptr<AudioPort> port;
		samplecnt_t latency = 0;
		/* the delay line that brings it to the export's latency */
		std::vector<Sample> line;
		size_t head = 0;
	};
	PortSet _ports;
	std::vector<Live> _live;
	std::vector<Sample> _mix;
};

} // namespace SORREL
