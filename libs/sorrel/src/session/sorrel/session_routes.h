/* SessionRoutes: the session's routes, owned by the session
 * (Session::routes ()): the route list and the master bus, the lookups
 * by name and id, making tracks and busses (audio, MIDI, from a
 * template) and removing them, the routes' names and track numbers, the
 * group gestures on their controls, MIDI panic and step entry, and the
 * signals of routes coming and going. The process thread reads the list
 * through get_routes (), an inline RCU read (no lock). */

#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include <kiln/controllable.h>
#include <kiln/signals.h>

#include "sorrel/presentation_info.h"
#include "sorrel/rcu.h"
#include "sorrel/types.h"

class XMLNode;

namespace Kiln {
class ID;
}

namespace SORREL {

class AudioTrack;
class ChanCount;
class MidiTrack;
struct PluginInfo;
struct PluginPresetRecord;
class Route;
class RouteGroup;
class Session;

class SessionRoutes
{
public:
	explicit SessionRoutes (Session&);
	~SessionRoutes ();

	SessionRoutes (SessionRoutes const&) = delete;
	SessionRoutes& operator= (SessionRoutes const&) = delete;

	typedef SerializedRCUManager<RouteList> RouteListHolder;
	boost::shared_ptr<RouteList> get_routes () const { return _routes.reader (); }
	RouteList get_routelist (bool sorted = false, PresentationInfo::Flag f = PresentationInfo::MixerRoutes) const;
	StripableList get_stripables () const;
	/* appends the routes and VCAs whose presentation flags match */
	void get_stripables (StripableList&, PresentationInfo::Flag) const;
	/* Gives every route and VCA but the master an order of its own, in
	 * their present sort order, moving only those that share a number
	 * with one before them or with the master; true when any moved. */
	bool ensure_stripable_sort_order ();
	uint32_t nroutes () const;
	boost::shared_ptr<Route> master_out () const { return _master_out; }
	boost::shared_ptr<Route> route_by_name (std::string const&) const;
	boost::shared_ptr<Route> route_by_id (Kiln::ID const&) const;
	/* The mix bus with 0-based index n, or null. */
	boost::shared_ptr<Route> get_marten (uint32_t n) const;
	/* Sets the assignment of every track and plain bus to one bus (0 the
	 * master bus, 1 to 12 a mix bus) to v. */
	void set_all_chan_bussing (int bus, float v);

	std::list<boost::shared_ptr<AudioTrack>>
	new_audio_track (int input_channels, int output_channels, RouteGroup* route_group, uint32_t how_many,
			 std::string const& name_template,
			 PresentationInfo::order_t order = PresentationInfo::max_order, TrackMode mode = Normal);
	RouteList new_audio_route (int input_channels, int output_channels, RouteGroup* route_group, uint32_t how_many,
				   std::string const& name_template,
				   PresentationInfo::Flag flags = PresentationInfo::AudioBus,
				   PresentationInfo::order_t order = PresentationInfo::max_order);
	/* What a copy of a track plays: a copy of the original's playlist
	 * (its regions copied), a new empty one, or the original's itself. */
	enum PlaylistDisposition {
		CopyPlaylist = 0,
		NewPlaylist = 1,
		SharePlaylist = 2,
	};
	/* how_many routes from a track or bus template's node (or a route's
	 * own state, to duplicate it), named after name_template (the node's
	 * name when empty), placed from order on; each gets new identities
	 * and the connections of a new route, and a playlist as pd says (the
	 * playlist the node names, when it is one of this session's). */
	RouteList new_route_from_template (uint32_t how_many, PresentationInfo::order_t order, XMLNode const& node,
					   std::string const& name_template, PlaylistDisposition pd = NewPlaylist);
	/* MIDI tracks (made with their MIDI folder). */
	std::list<boost::shared_ptr<MidiTrack>> new_midi_track (uint32_t how_many, std::string const& name_template);
	/* how_many MIDI tracks (input and output: the audio count gives the
	 * strip's width, at least stereo), each with the instrument (none
	 * when null) set from the preset, in the group, placed from order. */
	std::list<boost::shared_ptr<MidiTrack>>
	new_midi_track (ChanCount const& input, ChanCount const& output, bool strict_io,
			std::shared_ptr<PluginInfo> instrument, PluginPresetRecord* preset, RouteGroup* route_group,
			uint32_t how_many, std::string const& name_template,
			PresentationInfo::order_t order = PresentationInfo::max_order, TrackMode mode = Normal);
	/* how_many MIDI busses (flags: the MIDI-bus flag and any others) */
	RouteList new_midi_route (RouteGroup* route_group, uint32_t how_many, std::string const& name_template,
				  bool strict_io, std::shared_ptr<PluginInfo> instrument, PluginPresetRecord* preset,
				  PresentationInfo::Flag flags = PresentationInfo::MidiBus,
				  PresentationInfo::order_t order = PresentationInfo::max_order);
	void remove_route (boost::shared_ptr<Route>);
	/* every route of the list, then the state saved, as a removal
	 * cannot be undone */
	void remove_routes (boost::shared_ptr<RouteList>);

	/* A name not yet used by a route nor kept for the session's own
	 * (route_name_internal): base itself when free, else "base N" with
	 * the first free N. */
	std::string unique_route_name (std::string const& base, bool definitely_add_number = false) const;
	/* not a route's name, nor that of a send's or insert's ports */
	bool io_name_is_legal (std::string const&) const;
	/* the names of the routes the session makes for itself, which no
	 * track or bus may take */
	static bool route_name_internal (std::string const&);

	template <class T>
	void foreach_route (T* object, void (T::*method) (Route&), bool sort = true)
	{
		RouteList rl = snapshot_routes (sort);
		for (auto& r : rl) {
			(object->*method) (*r);
		}
	}
	template <class T, class A>
	void foreach_route (T* object, void (T::*method) (Route&, A), A arg, bool sort = true)
	{
		RouteList rl = snapshot_routes (sort);
		for (auto& r : rl) {
			(object->*method) (*r, arg);
		}
	}
	RouteList snapshot_routes (bool sort) const;

	/* Sets every control of the list to the value (the GUI's group
	 * gestures: mute, solo, record of several routes at once). */
	void set_controls (boost::shared_ptr<ControlList> controls, double value,
			   Kiln::Controllable::GroupControlDisposition gcd);

	/* Any non-audio thread: every MIDI track sends its panic in the next
	 * process cycle. */
	void midi_panic ();

	/* The routes' track numbers, in presentation order (Route::track_number);
	 * the session renumbers on every route added or removed and every
	 * change of the order. The digits of the highest, at least 1. */
	void reassign_track_numbers ();
	uint32_t track_number_decimals () const { return _track_number_decimals; }

	/* the routes that came, in the order they were added */
	Kiln::Signal1<void, RouteList&> RouteAdded;
	Kiln::Signal0<void> RouteRemoved;
	/* a port of a route's input or output was connected or disconnected
	 * through the engine; in the thread that made the change */
	Kiln::Signal0<void> RoutesReconnected;
	/* the first MIDI track began step entry (true), the last ended it (false) */
	Kiln::Signal1<void, bool> StepEditStatusChange;
	void step_edit_status_change (bool);
	/* the MIDI tracks of the list take their input or not; with
	 * flip_others every other MIDI track of the session the opposite */
	void set_exclusive_input_active (boost::shared_ptr<RouteList> rl, bool onoff, bool flip_others = false);

private:
	/* the route out of the session, the latencies of the rest not yet
	 * made anew */
	void take_out (boost::shared_ptr<Route>);
	/* the session loads the routes and makes the master bus; the monitor
	 * part adds and removes its bus */
	friend class Session;
	friend class SessionClick;
	friend class SessionMonitor;

	void add_routes (RouteList&);
	void create_master_bus (uint32_t channels);
	/* a new route's ports to the device as the auto-connect options say:
	 * the master to the first physical outputs, a track's inputs to the
	 * physical inputs, each track taking the next ones */
	void auto_connect_route (Route&);
	/* new routes join the group and take the pin mode */
	void join_group_and_pins (Route&, RouteGroup*, bool strict_io);
	/* a track's arming and monitoring told as the session's */
	void watch_track_states (Route&);

	Session& _session;
	RouteListHolder _routes;
	boost::shared_ptr<Route> _master_out;
	Kiln::ScopedConnection _order_connection;
	/* the session tells what its routes' and masters' controls are called */
	Kiln::ScopedConnection _describe_connection;
	std::string describe_control (boost::weak_ptr<Kiln::Controllable>) const;
	Kiln::ScopedConnectionList _number_connections;
	uint32_t _track_number_decimals = 1;
	/* the next physical input a new track takes */
	uint32_t _auto_input_offset = 0;
	std::atomic<int> _step_editors { 0 };
};

} // namespace SORREL
