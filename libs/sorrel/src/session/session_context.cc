/*
 * Forwards calls made on Session to the part that does the work, such as transport, routes,
 * record, undo or graph, so callers can use these methods with the session alone. Arguments and
 * results pass through almost unchanged, and no locking or checking is added on the way, so a
 * caller meets the preconditions and thread rules of the part itself. The parts must exist before
 * any of these methods runs. Their headers are included because a call through a part needs its
 * complete type.
 */
#include "sorrel/session.h"
#include "sorrel/session_butler.h"
#include "sorrel/session_graph.h"
#include "sorrel/session_latency.h"
#include "sorrel/session_media.h"
#include "sorrel/session_playlists.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_record.h"
#include "sorrel/session_render.h"
#include "sorrel/session_route_groups.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_sends.h"
#include "sorrel/session_solo.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"

namespace SORREL {

// Lets code that holds a const Session reach the non-const methods. Writing through the result is
// defined only while the Session object itself was not created const.
Session&
Session::session () const
{
	return const_cast<Session&> (*this);
}

// The reference is not const although the method is, so a holder of a const Session can still
// change settings through it.
SessionConfiguration&
Session::configuration () const
{
	return config;
}

std::string
Session::peak_file_path (std::string const& source_path, uint16_t channel) const
{
	return media ().peak_file_path (source_path, channel);
}

bool
Session::midi_path_free (std::string const& path) const
{
	return media ().midi_path_free (path);
}

void
Session::add_source (boost::shared_ptr<Source> s)
{
	media ().add_source (s);
}

boost::shared_ptr<Source>
Session::source_by_id (Kiln::ID const& id) const
{
	return media ().source_by_id (id);
}

// This, add_command and commit_reversible_command all go to the same undo part, so a command begun
// here may be continued on undo () directly.
void
Session::begin_reversible_command (std::string const& name)
{
	undo ().begin_reversible_command (name);
}

void
Session::add_command (::Command* c)
{
	undo ().add_command (c);
}

void
Session::commit_reversible_command ()
{
	undo ().commit_reversible_command ();
}

void
Session::playlist_renamed (Playlist const& p, std::string const& was)
{
	playlists ().renamed (p, was);
}

void
Session::maybe_update_session_range (samplepos_t start, samplepos_t end)
{
	ranges ().maybe_update_session_range (start, end);
}

void
Session::wake_butler ()
{
	butler ().wake_butler ();
}

void
Session::wake_disk_writer ()
{
	record ().wake_disk_writer ();
}

samplepos_t
Session::transport_sample () const
{
	return transport ().transport_sample ();
}

bool
Session::transport_rolling () const
{
	return transport ().transport_rolling ();
}

bool
Session::actively_recording () const
{
	return record ().actively_recording ();
}

double
Session::rt_speed () const
{
	return transport ().rt_speed ();
}

double
Session::rt_fraction () const
{
	return transport ().rt_fraction ();
}

int
Session::rt_direction () const
{
	return transport ().rt_direction ();
}

gain_t
Session::rt_speed_gain () const
{
	return transport ().rt_speed_gain ();
}

bool
Session::rt_loop_range (samplepos_t& start, samplepos_t& end) const
{
	return transport ().rt_loop_range (start, end);
}

// The window comes back only through from and to; there is no return value to test.
void
Session::rt_capture_window (samplecnt_t latency, samplepos_t& from, samplepos_t& to) const
{
	transport ().rt_capture_window (latency, from, to);
}

// Keep the returned pointer in a local while walking the list, as the graph code does: it holds
// the list alive for the whole loop.
boost::shared_ptr<RouteList>
Session::get_routes () const
{
	return routes ().get_routes ();
}

boost::shared_ptr<Route>
Session::master_out () const
{
	return routes ().master_out ();
}

boost::shared_ptr<Route>
Session::route_by_id (Kiln::ID const& id) const
{
	return routes ().route_by_id (id);
}

boost::shared_ptr<Route>
Session::get_marten (uint32_t n) const
{
	return routes ().get_marten (n);
}

std::string
Session::unique_route_name (std::string const& base) const
{
	return routes ().unique_route_name (base);
}

bool
Session::io_name_is_legal (std::string const& name) const
{
	return routes ().io_name_is_legal (name);
}

// The caller chooses only the input channels and the name; the other arguments are fixed here. The
// result is a list even though one bus is asked for.
RouteList
Session::new_audio_bus (int input_channels, std::string const& name)
{
	return routes ().new_audio_route (input_channels, 2, nullptr, 1, name);
}

void
Session::remove_route (boost::shared_ptr<Route> r)
{
	routes ().remove_route (r);
}

void
Session::step_edit_status_change (bool yn)
{
	routes ().step_edit_status_change (yn);
}

void
Session::io_processors_changed ()
{
	sends ().io_processors_changed ();
}

// The caller does the locking. The mutex is recursive, so a thread that holds it may lock it
// again, provided it unlocks as many times.
std::recursive_mutex&
Session::graph_lock ()
{
	return graph ().graph_lock ();
}

void
Session::vca_assignments_changed ()
{
	graph ().vca_assignments_changed ();
}

void
Session::foldback_sends_changed ()
{
	graph ().foldback_sends_changed ();
}

// A solo reaches along the feeds, so after a change of feeds the graph is rebuilt first and this
// comes second, the order SessionGraph::watch_feeds keeps.
void
Session::update_route_solo_state ()
{
	solo ().update_route_solo_state ();
}

bool
Session::listening () const
{
	return solo ().listening ();
}

samplecnt_t
Session::worst_output_latency () const
{
	return latency ().worst_output_latency ();
}

// route_processors_changed makes the same call, but not while a ProcessorChangeBlocker is alive.
// This method has no such check.
void
Session::note_latency_change_rt ()
{
	latency ().note_latency_change_rt ();
}

// Hands out the signal itself for connecting to; calling this emits nothing.
Kiln::Signal0<void>&
Session::latency_updated ()
{
	return latency ().LatencyUpdated;
}

RouteGroup*
Session::route_group_by_name (std::string const& name) const
{
	return groups ().route_group_by_name (name);
}

void
Session::route_group_property_changed (RouteGroup* g)
{
	groups ().RouteGroupPropertyChanged (g); /* EMIT SIGNAL */
}

// The route travels as a weak pointer, so the signal does not keep it alive: a handler must lock
// it and allow for null.
void
Session::route_added_to_route_group (RouteGroup* g, boost::weak_ptr<Route> r)
{
	groups ().RouteAddedToRouteGroup (g, r); /* EMIT SIGNAL */
}

void
Session::route_removed_from_route_group (RouteGroup* g, boost::weak_ptr<Route> r)
{
	groups ().RouteRemovedFromRouteGroup (g, r); /* EMIT SIGNAL */
}

bool
Session::add_playlist (boost::shared_ptr<Playlist> p)
{
	return playlists ().add (p);
}

void
Session::remove_playlist (boost::shared_ptr<Playlist> p)
{
	playlists ().remove (p);
}

// Goes through the _playlists pointer, not playlists (). The pointer does not pass on this
// method's const, so by_name need not be const; playlist_by_id does the same.
boost::shared_ptr<Playlist>
Session::playlist_by_name (std::string const& name) const
{
	return _playlists->by_name (name);
}

boost::shared_ptr<Playlist>
Session::playlist_by_id (Kiln::ID const& id) const
{
	return _playlists->by_id (id);
}

void
Session::add_disk_reader (boost::shared_ptr<DiskReader> r)
{
	butler ().add_disk_reader (r);
}

// Writers belong to the record part and readers to the butler, the same split as between
// wake_disk_writer and wake_butler.
void
Session::add_disk_writer (boost::shared_ptr<DiskWriter> w)
{
	record ().add_disk_writer (w);
}

// The int is passed on as it comes; the end of the render is told separately through finished,
// with a flag for whether it completed.
int
Session::render_from_reset (samplepos_t start, samplepos_t end, RenderCallback const& cb,
			    std::function<void (bool completed)> const& finished)
{
	return renderer ().start_render_from_reset (start, end, cb, finished);
}

bool
Session::render_unmetered () const
{
	return renderer ().render_unmetered ();
}

} // namespace SORREL
