/* RouteContext: what routes, tracks, their processors, route groups and
 * VCA masters call of the session beyond SessionContext: the other routes,
 * the process graph's and the sends' notices, solo, latency, the
 * monitoring options, the playlists, the butler's disk readers and the
 * render a track's freeze makes. The session is one; a processor reaches
 * it through SessionContext::route_context ().
 *
 * The _rt queries are the process thread's reads (no lock); the rest are
 * called where the session's own members are. */
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <kiln/signals.h>

#include "sorrel/config_types.h"
#include "sorrel/route_processor_change.h"
#include "sorrel/session_context.h"
#include "sorrel/types.h"

class XMLNode;

namespace SORREL {

class DiskReader;
class DiskWriter;
class Processor;
class RouteGroup;
class Speakers;
class VCAManager;

class RouteContext : public SessionContext
{
public:
	/* the routes */
	virtual boost::shared_ptr<RouteList> get_routes () const = 0;
	virtual boost::shared_ptr<Route> master_out () const = 0;
	virtual boost::shared_ptr<Route> route_by_id (Kiln::ID const&) const = 0;
	/* the n-th mix bus (from 0), null past the last */
	virtual boost::shared_ptr<Route> get_marten (uint32_t n) const = 0;
	virtual std::string unique_route_name (std::string const& base) const = 0;
	virtual bool io_name_is_legal (std::string const&) const = 0;
	/* a route group's own bus, stereo out: made (with the group's name) and removed */
	virtual RouteList new_audio_bus (int input_channels, std::string const& name) = 0;
	virtual void remove_route (boost::shared_ptr<Route>) = 0;
	virtual void step_edit_status_change (bool) = 0;

	/* a processor from its state (a plug-in, send, insert, ...) */
	virtual boost::shared_ptr<Processor> processor_from_state (XMLNode const&, uint32_t channels, int version) = 0;
	virtual void route_processors_changed (RouteProcessorChange) = 0;
	/* sends, inserts or returns came or went */
	virtual void io_processors_changed () = 0;
	/* what the process graph follows */
	virtual std::recursive_mutex& graph_lock () = 0;
	virtual void vca_assignments_changed () = 0;
	virtual void foldback_sends_changed () = 0;

	virtual void update_route_solo_state () = 0;
	virtual bool listening () const = 0;

	virtual samplecnt_t worst_output_latency () const = 0;
	virtual void note_latency_change_rt () = 0;
	/* the worst latencies were worked out anew */
	virtual Kiln::Signal0<void>& latency_updated () = 0;

	virtual VCAManager& vca_manager () = 0;
	virtual RouteGroup* route_group_by_name (std::string const&) const = 0;
	/* a group's changes, told by the session's groups' signals */
	virtual void route_group_property_changed (RouteGroup*) = 0;
	virtual void route_added_to_route_group (RouteGroup*, boost::weak_ptr<Route>) = 0;
	virtual void route_removed_from_route_group (RouteGroup*, boost::weak_ptr<Route>) = 0;

	virtual boost::shared_ptr<Speakers> speakers () const = 0;

	/* the monitoring the tracks follow */
	virtual MonitorChoice session_monitoring_rt () const = 0;
	virtual bool auto_input_rt () const = 0;
	virtual bool talkback_rt () const = 0;
	virtual bool software_monitoring_rt () const = 0;

	/* the session's playlists */
	virtual bool add_playlist (boost::shared_ptr<Playlist>) = 0;
	virtual void remove_playlist (boost::shared_ptr<Playlist>) = 0;
	virtual boost::shared_ptr<Playlist> playlist_by_name (std::string const&) const = 0;
	virtual boost::shared_ptr<Playlist> playlist_by_id (Kiln::ID const&) const = 0;

	/* the butler fills this reader too, the disk-writer thread empties
	 * this writer */
	virtual void add_disk_reader (boost::shared_ptr<DiskReader>) = 0;
	virtual void add_disk_writer (boost::shared_ptr<DiskWriter>) = 0;

	/* a render of the master's output from a reset, as a freeze makes it:
	 * 0 when started; finished is told at its end */
	typedef std::function<int (Sample const* const* channels, uint32_t n_channels, pframes_t nframes,
				   samplepos_t position)>
		RenderCallback;
	virtual int render_from_reset (samplepos_t start, samplepos_t end, RenderCallback const&,
				       std::function<void (bool completed)> const& finished) = 0;
	/* an export's render leaves the meters alone */
	virtual bool render_unmetered () const = 0;

protected:
	~RouteContext () {}
};

} // namespace SORREL
