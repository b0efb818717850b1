/* ExportChannel: one channel of an exported file, and PortExportChannel,
 * the channel that mixes one or more audio ports (a bus's outputs).
 *
 * The port set is filled and prepare() called from the thread that sets
 * up the export (may allocate); read() runs in the audio thread while the
 * export renders and neither allocates nor locks. */
#pragma once

#include <set>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <boost/smart_ptr/owner_less.hpp>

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
	/* After rendering: drops what prepare() took. */
	virtual void release () {}
};

typedef boost::shared_ptr<ExportChannel> ExportChannelPtr;

class PortExportChannel : public ExportChannel
{
public:
	typedef std::set<boost::weak_ptr<AudioPort>, boost::owner_less<boost::weak_ptr<AudioPort> > > PortSet;

	void add_port (boost::weak_ptr<AudioPort> port) { _ports.insert (port); }
	PortSet const& get_ports () const { return _ports; }

	bool prepare (pframes_t max_frames) override;
	Sample const* read (pframes_t frames) override;
	void release () override;

private:
	PortSet _ports;
	/* held for the duration of an export so the audio thread never locks a weak pointer */
	std::vector<boost::shared_ptr<AudioPort> > _live;
	std::vector<Sample> _mix;
};

} // namespace SORREL
