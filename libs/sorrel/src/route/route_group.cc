/*
 * Keeps a set of routes together with the properties they share, an optional group master and an
 * optional subgroup bus. Routes and master are held by weak pointers and the bus by its ID, so the
 * group keeps none of them alive and each use looks them up again. Membership is recorded on both
 * sides, here and in the route's own group pointer, and add() and remove() keep the two in step.
 * Edits end in changed(), which marks the session dirty and tells listeners, while loading state
 * writes the fields directly.
 */
#include "sorrel/route_group.h"

#include <algorithm>

#include <kiln/xml++.h>

#include "sorrel/automation_control.h"
#include "sorrel/io.h"
#include "sorrel/port.h"
#include "sorrel/route.h"
#include "sorrel/route_context.h"
#include "sorrel/send.h"
#include "sorrel/vca.h"
#include "sorrel/vca_manager.h"

namespace SORREL {

RouteGroup::RouteGroup (RouteContext& s, std::string const& name)
	: _session (s)
	, _name (xml_valid_text (name))
{
}

RouteGroup::~RouteGroup ()
{
	// Clears the pointer only in routes that still name this group, so none is left pointing at a
	// destroyed object.
	for (auto const& w : _routes) {
		if (boost::shared_ptr<Route> r = w.lock ()) {
			if (r->route_group () == this) {
				r->set_route_group (nullptr);
			}
		}
	}
}

namespace {
Kiln::PropertyChange const&
routes_change ()
{
	static const Kiln::PropertyChange c (g_quark_from_static_string ("routes"));
	return c;
}
} // namespace

// Membership changes skip the session's property call, because add() and remove() follow up with
// their own session calls that name the route.
void
RouteGroup::changed (Kiln::PropertyChange const& what)
{
	_session.set_dirty ();
	Changed ();             /* EMIT SIGNAL */
	PropertyChanged (what); /* EMIT SIGNAL */
	if (!what.contains (routes_change ())) {
		_session.route_group_property_changed (this);
	}
}

// Setting the present value again announces nothing. The property name must be a string that lives
// as long as the program, since GLib keeps the pointer instead of copying the text.
void
RouteGroup::set (bool& what, bool y, const char* property)
{
	if (what != y) {
		what = y;
		changed (Kiln::PropertyChange (g_quark_from_static_string (property)));
	}
}

void
RouteGroup::set_hidden (bool y, void*)
{
	set (_hidden, y, "hidden");
}

void
RouteGroup::set_name (std::string const& n)
{
	const std::string v = xml_valid_text (n);
	// The cleaned text is compared, so a name that differs only in characters the cleaning removes
	// counts as unchanged.
	if (v != _name) {
		_name = v;
		changed (Kiln::PropertyChange (Properties::name));
	}
}

void
RouteGroup::set_rgba (uint32_t c)
{
	if (c != _rgba) {
		_rgba = c;
		changed (Kiln::PropertyChange (g_quark_from_static_string ("rgba")));
	}
}

RouteList
RouteGroup::route_list () const
{
	RouteList rl;
	for (auto const& w : _routes) {
		if (boost::shared_ptr<Route> r = w.lock ()) {
			rl.push_back (r);
		}
	}
	return rl;
}

bool
RouteGroup::has_route (boost::shared_ptr<Route> const& r) const
{
	return std::any_of (_routes.begin (), _routes.end (),
			    [&] (boost::weak_ptr<Route> const& w) { return w.lock () == r; });
}

// A route belongs to one group at a time. Null, or a route already here, gives -1 and changes
// nothing.
int
RouteGroup::add (boost::shared_ptr<Route> r)
{
	if (!r || has_route (r)) {
		return -1;
	}
	// Leaving the old group comes first because remove() also unassigns that group's master. If
	// both groups share a master, the assignment below then puts it back.
	if (RouteGroup* old = r->route_group ()) {
		old->remove (r);
	}
	_routes.push_back (r);
	r->set_route_group (this);
	if (boost::shared_ptr<VCA> m = _group_master.lock ()) {
		r->vca_assign (m);
	}
	changed (routes_change ());
	_session.route_added_to_route_group (this, boost::weak_ptr<Route> (r));
	return 0;
}

int
RouteGroup::remove (boost::shared_ptr<Route> r)
{
	auto i = std::find_if (_routes.begin (), _routes.end (),
			       [&] (boost::weak_ptr<Route> const& w) { return w.lock () == r; });
	if (i == _routes.end ()) {
		return -1;
	}
	_routes.erase (i);
	if (r->route_group () == this) {
		r->set_route_group (nullptr);
	}
	if (boost::shared_ptr<VCA> m = _group_master.lock ()) {
		r->vca_unassign (m);
	}
	changed (routes_change ());
	_session.route_removed_from_route_group (this, boost::weak_ptr<Route> (r));
	return 0;
}

int32_t
RouteGroup::group_master_number () const
{
	boost::shared_ptr<VCA> m = _group_master.lock ();
	return m ? m->number () : 0;
}

// Members swap the old master for the new one, and later members get it in add(). Null is ignored
// here; taking the master away is left to unassign_master().
void
RouteGroup::assign_master (boost::shared_ptr<VCA> m)
{
	boost::shared_ptr<VCA> const old = _group_master.lock ();
	if (!m || m == old) {
		return;
	}
	for (auto const& r : route_list ()) {
		if (old) {
			r->vca_unassign (old);
		}
		r->vca_assign (m);
	}
	_group_master = m;
	changed (Kiln::PropertyChange (g_quark_from_static_string ("group-master")));
}

// Only the current master can be taken away; any other is ignored and the members keep their
// assignments.
void
RouteGroup::unassign_master (boost::shared_ptr<VCA> m)
{
	if (!m || m != _group_master.lock ()) {
		return;
	}
	for (auto const& r : route_list ()) {
		r->vca_unassign (m);
	}
	_group_master.reset ();
	changed (Kiln::PropertyChange (g_quark_from_static_string ("group-master")));
}

// The flag says a bus was made, but the lookup can still give null if the session no longer has
// it.
boost::shared_ptr<Route>
RouteGroup::subgroup_bus () const
{
	return _has_subgroup_bus ? _session.route_by_id (_subgroup_bus_id) : boost::shared_ptr<Route> ();
}

// Makes a bus and feeds all members into it, through aux sends or by wiring their outputs to its
// inputs. Members with one and two audio outputs get a two channel bus, and a group without
// members still gets one channel. A group that has a subgroup already is left alone.
void
RouteGroup::make_subgroup (bool aux, Placement placement)
{
	if (has_subgroup ()) {
		return;
	}
	RouteList const members = route_list ();
	/* as many inputs as the widest member sends out */
	uint32_t channels = 0;
	for (auto const& r : members) {
		if (r->output ()) {
			channels = std::max (channels, r->output ()->n_ports ().n_audio ());
		}
	}
	RouteList const made = _session.new_audio_bus ((int) std::max (channels, 1u), _name);
	if (made.empty ()) {
		return;
	}
	boost::shared_ptr<Route> bus = made.front ();
	for (auto const& r : members) {
		if (aux) {
			/* before the strip's gain stage, or after everything */
			int at = -1;
			if (placement == PreFader) {
				int n = 0;
				for (auto const& p : r->processors ()) {
					// The send goes in at the index of the first processor placed after the fader.
					// With two ahead of the fader and one behind, at becomes 2; if none is behind,
					// it stays -1 as for a post fader send.
					if (r->placement_of (*p) == PostFader) {
						at = n;
						break;
					}
					++n;
				}
			}
			r->add_processor (InternalSend::create_aux (_session, r, bus), at);
		} else if (r->output ()) {
			r->output ()->connect_ports_to_bundle (bus->input ()->bundle (), true, true, this);
			/* into the bus instead of the master */
			if (boost::shared_ptr<AutomationControl> m = r->master_assign_control ()) {
				m->set_value (0.0, Kiln::Controllable::NoGroup);
			}
		}
	}
	_subgroup_bus_id = bus->id ();
	_has_subgroup_bus = true;
	changed (Kiln::PropertyChange (g_quark_from_static_string ("subgroup-bus")));
}

void
RouteGroup::destroy_subgroup ()
{
	boost::shared_ptr<Route> bus = subgroup_bus ();
	_has_subgroup_bus = false;
	if (!bus) {
		return;
	}
	for (auto const& r : route_list ()) {
		if (boost::shared_ptr<InternalSend> s = r->aux_send_for (*bus)) {
			r->remove_processor (s);
		}
		// Only members wired into the bus were taken off the master, so only they are put back on
		// it. Those feeding it through an aux send kept their assignment.
		bool fed = false;
		for (Port* p : bus->input ()->ports ()) {
			if (r->output () && r->output ()->connected_to (p->full_name ())) {
				fed = true;
				for (uint32_t n = 0; n < r->output ()->n_ports ().n_audio (); ++n) {
					r->output ()->disconnect (n, p->full_name ());
				}
			}
		}
		boost::shared_ptr<AutomationControl> m = r->master_assign_control ();
		if (fed && m) {
			m->set_value (1.0, Kiln::Controllable::NoGroup);
		}
	}
	_session.remove_route (bus);
	changed (Kiln::PropertyChange (g_quark_from_static_string ("subgroup-bus")));
}

XMLNode&
RouteGroup::get_state ()
{
	XMLNode* node = new XMLNode ("RouteGroup");
	node->set_property ("name", _name);
	node->set_property ("active", _active);
	node->set_property ("gain", _gain);
	node->set_property ("relative", _relative);
	node->set_property ("mute", _mute);
	node->set_property ("solo", _solo);
	node->set_property ("recenable", _recenable);
	node->set_property ("select", _select);
	node->set_property ("route-active", _route_active);
	node->set_property ("color", _color_shared);
	node->set_property ("monitoring", _monitoring);
	node->set_property ("marten-assign", _marten_assign);
	node->set_property ("hidden", _hidden);
	node->set_property ("rgba", _rgba);
	std::string ids;
	// IDs are joined by single spaces, and routes that no longer exist are left out.
	for (auto const& r : route_list ()) {
		ids += (ids.empty () ? "" : " ") + r->id ().to_s ();
	}
	node->set_property ("routes", ids);
	// Zero stands for no master, so the property is written only for a real number.
	if (int32_t const n = group_master_number ()) {
		node->set_property ("group-master", n);
	}
	if (has_subgroup ()) {
		node->set_property ("subgroup-bus", _subgroup_bus_id.to_s ());
	}
	return *node;
}

int
RouteGroup::set_state (XMLNode const& node, int)
{
	if (node.name () != "RouteGroup") {
		return -1;
	}
	std::string n;
	if (node.get_property ("name", n)) {
		_name = xml_valid_text (n);
	}
	node.get_property ("active", _active);
	node.get_property ("gain", _gain);
	node.get_property ("relative", _relative);
	node.get_property ("mute", _mute);
	node.get_property ("solo", _solo);
	node.get_property ("recenable", _recenable);
	node.get_property ("select", _select);
	node.get_property ("route-active", _route_active);
	node.get_property ("color", _color_shared);
	node.get_property ("monitoring", _monitoring);
	node.get_property ("marten-assign", _marten_assign);
	node.get_property ("hidden", _hidden);
	node.get_property ("rgba", _rgba);
	/* members join from their own state, as the routes are made, and
	 * their assignments to the master come with their own state too; the
	 * session's masters are loaded before its groups */
	std::string bus;
	_has_subgroup_bus = node.get_property ("subgroup-bus", bus) && !bus.empty ();
	if (_has_subgroup_bus) {
		_subgroup_bus_id = Kiln::ID (bus);
	}
	int32_t master = 0;
	// Cleared first, so a state without a master doesn't leave the former one in place.
	_group_master.reset ();
	if (node.get_property ("group-master", master) && master > 0) {
		_group_master = _session.vca_manager ().vca_by_number (master);
	}
	return 0;
}

} // namespace SORREL
