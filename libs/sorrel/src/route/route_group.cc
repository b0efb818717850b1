#include "sorrel/route_group.h"

#include <algorithm>

#include <kiln/xml++.h>

#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/vca.h"
#include "sorrel/vca_manager.h"

namespace SORREL {

RouteGroup::RouteGroup (Session& s, std::string const& name)
	: _session (s)
	, _name (xml_valid_text (name))
{
}

RouteGroup::~RouteGroup ()
{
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

void
RouteGroup::changed (Kiln::PropertyChange const& what)
{
	_session.set_dirty ();
	Changed ();             /* EMIT SIGNAL */
	PropertyChanged (what); /* EMIT SIGNAL */
	if (!what.contains (routes_change ())) {
		_session.RouteGroupPropertyChanged (this); /* EMIT SIGNAL */
	}
}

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

int
RouteGroup::add (boost::shared_ptr<Route> r)
{
	if (!r || has_route (r)) {
		return -1;
	}
	if (RouteGroup* old = r->route_group ()) {
		old->remove (r);
	}
	_routes.push_back (r);
	r->set_route_group (this);
	if (boost::shared_ptr<VCA> m = _group_master.lock ()) {
		r->vca_assign (m);
	}
	changed (routes_change ());
	_session.RouteAddedToRouteGroup (this, boost::weak_ptr<Route> (r)); /* EMIT SIGNAL */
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
	_session.RouteRemovedFromRouteGroup (this, boost::weak_ptr<Route> (r)); /* EMIT SIGNAL */
	return 0;
}

int32_t
RouteGroup::group_master_number () const
{
	boost::shared_ptr<VCA> m = _group_master.lock ();
	return m ? m->number () : 0;
}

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
	for (auto const& r : route_list ()) {
		ids += (ids.empty () ? "" : " ") + r->id ().to_s ();
	}
	node->set_property ("routes", ids);
	if (int32_t const n = group_master_number ()) {
		node->set_property ("group-master", n);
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
	int32_t master = 0;
	_group_master.reset ();
	if (node.get_property ("group-master", master) && master > 0) {
		_group_master = _session.vca_manager ().vca_by_number (master);
	}
	return 0;
}

} // namespace SORREL
