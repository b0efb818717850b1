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

#include <list>
#include <set>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/smart_ptr/owner_less.hpp>
#include <boost/weak_ptr.hpp>

#include "sorrel/port.h"
#include "sorrel/types.h"

namespace SORREL {

class AudioRegion;
class AudioTrack;
class Playlist;
class Route;
class Session;

class ExportChannel
{
public:
	virtual ~ExportChannel () {}

	/* Set-up before rendering; false when the channel has nothing to read. */
	virtual bool prepare (pframes_t max_frames) = 0;
	/* Audio thread: the channel's samples of the current cycle. */
	virtual Sample const* read (pframes_t frames) = 0;
	/* Audio thread: the same for the cycle that starts at position on the
	 * timeline; a channel that reads the timeline itself needs it. */
	virtual Sample const* read_at (samplepos_t /*position*/, pframes_t frames) { return read (frames); }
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

/* One channel of an audio region read straight from the timeline, as the
 * region's sources hold it or with its fades, envelope and gain; nothing
 * outside the region is heard. */
class RegionExportChannel : public ExportChannel
{
public:
	RegionExportChannel (boost::shared_ptr<AudioRegion const>, uint32_t channel, bool with_fades);

	bool prepare (pframes_t max_frames) override;
	Sample const* read (pframes_t frames) override;
	Sample const* read_at (samplepos_t position, pframes_t frames) override;
	void release () override;

private:
	boost::shared_ptr<AudioRegion const> _region;
	uint32_t _channel;
	bool _with_fades;
	std::vector<Sample> _buf;
};

/* One channel of a route's own signal, before its strip, so no fader,
 * plug-in or panner is heard. An audio track's is its playlist read at
 * the export's position (the playlist it has when the export starts); a
 * bus's is its summed input, taken at the head of its chain as the
 * export renders it (the route's head tap), as late as what feeds it. */
class RouteExportChannel : public ExportChannel
{
public:
	/* Appends the route's own channels, in channel order: one per channel
	 * an audio track plays from its playlist, one per input channel of a
	 * bus (the master bus too); none for a MIDI track or the monitor bus. */
	static void create_from_route (std::list<ExportChannelPtr>& list, boost::shared_ptr<Route> route);

	RouteExportChannel (boost::shared_ptr<AudioTrack>, uint32_t channel);
	/* a bus's input channel */
	RouteExportChannel (boost::shared_ptr<Route>, uint32_t channel);

	bool prepare (pframes_t max_frames) override;
	Sample const* read (pframes_t frames) override;
	Sample const* read_at (samplepos_t position, pframes_t frames) override;
	samplecnt_t latency () const override;
	void align_to (samplecnt_t total) override;
	void release () override;

private:
	/* the track may go while its channel waits in a dialog's profile */
	boost::weak_ptr<AudioTrack> _track;
	boost::weak_ptr<Route> _bus;
	uint32_t _channel;
	/* held for the duration of an export so the audio thread never locks a weak pointer */
	boost::shared_ptr<Playlist> _playlist;
	boost::shared_ptr<Route> _tapped;
	/* the timeline is read this much earlier, as late as the export's latest channel */
	samplecnt_t _delay = 0;
	/* a bus's tap, held back to the export's latency */
	std::vector<Sample> _line;
	size_t _head = 0;
	std::vector<Sample> _buf;
	Sample const* read_tap (pframes_t frames);
};

/* The channels of a region export, by what is heard of the region: its
 * plain contents, its contents with fades and gain, or its track's
 * output over the region's extent. */
class RegionExportChannelFactory
{
public:
	enum Type { None = 0, Raw = 1, Fades = 2, Processed = 3 };

	RegionExportChannelFactory (Session&, boost::shared_ptr<AudioRegion const>, boost::shared_ptr<AudioTrack>,
				    Type);

	/* the i-th channel from 0: of the region for Raw and Fades, of the
	 * track's audio outputs for Processed; empty past the last */
	ExportChannelPtr create (uint32_t i) const;
	Type type () const { return _type; }

private:
	Session& _session;
	boost::shared_ptr<AudioRegion const> _region;
	boost::shared_ptr<AudioTrack> _track;
	Type _type;
};

} // namespace SORREL
