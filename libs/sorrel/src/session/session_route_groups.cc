/* The session's route groups, VCA masters and MIDI routes. */
#include "sorrel/session_route_groups.h"
#include "new_routes.h"
#include "sorrel/session.h"
#include "sorrel/session_graph.h"
#include "sorrel/session_routes.h"

#include <algorithm>

#include <glibmm/fileutils.h>

#include <kiln/error.h>
#include <kiln/xml++.h>

#include "sorrel/audioengine.h"
#include "sorrel/midi_track.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/route_group.h"
#include "sorrel/vca_manager.h"

namespace SORREL {

SessionRouteGroups::SessionRouteGroups (Session& s)
	: _session (s)
{
}

SessionRouteGroups::~SessionRouteGroups () = default;

SessionRouteGroups&
Session::groups ()
{
	return *_groups;
}

SessionRouteGroups const&
Session::groups () const
{
	return *_groups;
}

void
SessionRouteGroups::add_route_group (RouteGroup* g)
{
	if (!g || std::any_of (_route_groups.begin (), _route_groups.end (),
			       [g] (std::unique_ptr<RouteGroup> const& x) { return x.get () == g; })) {
		return;
	}
	_route_groups.emplace_back (g);
	_session.set_dirty ();
	RouteGroupAdded (g); /* EMIT SIGNAL */
}

void
SessionRouteGroups::remove_route_group (RouteGroup* g)
{
	auto i = std::find_if (_route_groups.begin (), _route_groups.end (),
			       [g] (std::unique_ptr<RouteGroup> const& x) { return x.get () == g; });
	if (i == _route_groups.end ()) {
		return;
	}
	_route_groups.erase (i);
	_session.set_dirty ();
	RouteGroupRemoved (); /* EMIT SIGNAL */
}

void
SessionRouteGroups::reorder_route_groups (std::list<RouteGroup*> const& order)
{
	std::list<std::unique_ptr<RouteGroup>> sorted;
	for (RouteGroup* g : order) {
		auto i = std::find_if (_route_groups.begin (), _route_groups.end (),
				       [g] (std::unique_ptr<RouteGroup> const& x) { return x.get () == g; });
		if (i != _route_groups.end ()) {
			sorted.splice (sorted.end (), _route_groups, i);
		}
	}
	_route_groups.splice (_route_groups.begin (), sorted);
	_session.set_dirty ();
	RouteGroupsReordered (); /* EMIT SIGNAL */
}

RouteGroup*
SessionRouteGroups::route_group_by_name (std::string const& n) const
{
	for (auto const& g : _route_groups) {
		if (g->name () == n) {
			return g.get ();
		}
	}
	return nullptr;
}

std::list<RouteGroup*>
SessionRouteGroups::list () const
{
	std::list<RouteGroup*> l;
	for (auto const& g : _route_groups) {
		l.push_back (g.get ());
	}
	return l;
}

VCAManager&
Session::vca_manager ()
{
	if (!_vca_manager) {
		_vca_manager.reset (new VCAManager (*this));
	}
	return *_vca_manager;
}

void
Session::join_group_and_pins (Route& r, RouteGroup* g, bool strict_io)
{
	r.set_strict_io (strict_io);
	if (g) {
		/* a group the session does not have yet becomes one of its own */
		_groups->add_route_group (g);
		g->add (boost::dynamic_pointer_cast<Route> (r.shared_from_this ()));
	}
}

namespace {
/* the order of the first route of a batch (after all others when order
 * is max_order); the batch follows on from it */
PresentationInfo::order_t
first_order (RouteList const& rl, PresentationInfo::order_t order)
{
	if (order != PresentationInfo::max_order) {
		return order;
	}
	PresentationInfo::order_t o = 0;
	for (auto const& r : rl) {
		if (!r->is_master ()) {
			o = std::max (o, r->presentation_info ().order () + 1);
		}
	}
	return o;
}
} // namespace

std::list<boost::shared_ptr<MidiTrack>>
Session::new_midi_track (ChanCount const&, ChanCount const& output, bool strict_io,
			 std::shared_ptr<PluginInfo> instrument, Plugin::PresetRecord* preset, RouteGroup* route_group,
			 uint32_t how_many, std::string const& name_template, PresentationInfo::order_t order,
			 TrackMode)
{
	std::list<boost::shared_ptr<MidiTrack>> made;
	if (g_mkdir_with_parents (midi_path ().c_str (), 0755) != 0) {
		throw Failed ("cannot make the MIDI folder \"" + midi_path () + "\"");
	}
	SessionGraph::ConnectionBatch batch (*_graph);
	PortManager::RefreshHold hold (_engine);
	const std::string base = name_template.empty () ? std::string ("MIDI") : xml_valid_text (name_template);
	const uint32_t channels = std::min<uint32_t> (std::max<uint32_t> (output.n_audio (), 2), 2);
	NewRouteNames names (*_routes->get_routes ());
	const PresentationInfo::order_t first = first_order (*_routes->get_routes (), order);
	for (uint32_t i = 0; i < how_many; ++i) {
		const std::string name = names.unique (base, name_template.empty () || how_many > 1);
		boost::shared_ptr<MidiTrack> t;
		try {
			t.reset (new MidiTrack (*this, name, channels));
			t->init ();
			t->use_new_playlist ();
		} catch (std::exception const& e) {
			Kiln::error << "Cannot create track \"" << name << "\": " << e.what () << endmsg;
			break;
		}
		join_group_and_pins (*t, route_group, strict_io);
		if (instrument && t->add_instrument (*instrument, preset)) {
			break;
		}
		t->presentation_info ().set_order (first + i);
		t->send_initial_program_change ();
		made.push_back (t);
	}
	RouteList added (made.begin (), made.end ());
	add_routes (added);
	return made;
}

std::list<boost::shared_ptr<MidiTrack>>
Session::new_midi_track (uint32_t how_many, std::string const& name_template)
{
	return new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), true,
			       std::shared_ptr<PluginInfo> (), nullptr, nullptr, how_many, name_template);
}

RouteList
Session::new_midi_route (RouteGroup* route_group, uint32_t how_many, std::string const& name_template, bool strict_io,
			 std::shared_ptr<PluginInfo> instrument, Plugin::PresetRecord* preset,
			 PresentationInfo::Flag flags, PresentationInfo::order_t order)
{
	RouteList made;
	const std::string base = name_template.empty () ? std::string ("Bus") : xml_valid_text (name_template);
	flags = PresentationInfo::Flag (flags | PresentationInfo::MidiBus);
	NewRouteNames names (*_routes->get_routes ());
	const PresentationInfo::order_t first = first_order (*_routes->get_routes (), order);
	for (uint32_t i = 0; i < how_many; ++i) {
		const std::string name = names.unique (base, name_template.empty () || how_many > 1);
		boost::shared_ptr<Route> r;
		try {
			r.reset (new Route (*this, name, flags, 2));
			r->init ();
		} catch (std::exception const& e) {
			Kiln::error << "Cannot create bus \"" << name << "\": " << e.what () << endmsg;
			break;
		}
		join_group_and_pins (*r, route_group, strict_io);
		if (instrument && r->add_instrument (*instrument, preset)) {
			break;
		}
		r->presentation_info ().set_order (first + i);
		made.push_back (r);
	}
	add_routes (made);
	return made;
}

} // namespace SORREL
