/*
 * Keeps the session's list of VCAs, hands out their numbers and presentation order, and saves and
 * restores them. Changes to the list are made under _list_lock, while signals and calls into
 * routes happen after it is released. Creation and loading both announce the finished batch once
 * instead of one VCA at a time.
 */
#include "sorrel/vca_manager.h"

#include <algorithm>

#include <kiln/xml++.h>

#include "sorrel/route.h"
#include "sorrel/route_context.h"

namespace SORREL {

VCAManager::VCAManager (RouteContext& s)
	: _session (s)
{
}

VCAManager::~VCAManager () {}

boost::shared_ptr<VCA>
VCAManager::vca_by_number (int32_t n) const
{
	for (auto const& v : _vcas) {
		if (v->number () == n) {
			return v;
		}
	}
	return boost::shared_ptr<VCA> ();
}

boost::shared_ptr<VCA>
VCAManager::vca_by_name (std::string const& n) const
{
	// VCA::set_name() does not enforce unique names, so with duplicates the first in list order is
	// returned.
	for (auto const& v : _vcas) {
		if (v->name () == n) {
			return v;
		}
	}
	return boost::shared_ptr<VCA> ();
}

VCAList
VCAManager::create_vca (uint32_t how_many, std::string const& name_template)
{
	VCAList made;
	const std::string tmpl =
		xml_valid_text (name_template.empty () ? VCA::default_name_template () : name_template);
	const bool numbered = tmpl.find ("%n") != std::string::npos;
	for (uint32_t i = 0; i < how_many; ++i) {
		// Removing a VCA does not give its number back: after 1, 2 and 3 are made and 3 is
		// removed, the next is 4. Only clear() or a load sets the counter anew.
		const int32_t num = _next_number++;
		std::string name = VCA::name_from_template (tmpl, num);
		// A template without "%n" gets the number appended when names would clash. "Drums" for two
		// VCAs starting at 3 gives "Drums 3" and "Drums 4", while a single "Drums" stays bare if
		// that name is free.
		if (!numbered && (how_many > 1 || vca_by_name (name))) {
			name += " " + std::to_string (num);
		}
		boost::shared_ptr<VCA> v (new VCA (_session, num, name));
		/* after every route and VCA: they share one order, the master
		 * keeps its own number */
		PresentationInfo::order_t order = 0;
		// VCAs made earlier in this loop are already in _vcas, so a batch gets rising orders: with
		// the highest order at 5, two new ones get 6 and 7.
		for (auto const& o : _vcas) {
			order = std::max (order, o->presentation_info ().order () + 1);
		}
		for (auto const& r : *_session.get_routes ()) {
			if (!r->is_master ()) {
				order = std::max (order, r->presentation_info ().order () + 1);
			}
		}
		v->presentation_info ().set_order (order);
		{
			std::lock_guard<std::mutex> lm (_list_lock);
			_vcas.push_back (v);
		}
		made.push_back (v);
	}
	if (!made.empty ()) {
		_session.set_dirty ();
		_session.vca_assignments_changed ();
		VCAAdded (made); /* EMIT SIGNAL */
		VCACreated ();   /* EMIT SIGNAL */
	}
	return made;
}

void
VCAManager::remove_vca (boost::shared_ptr<VCA> v)
{
	// The by-value pointer keeps the VCA alive after the erase, for the unassign calls and
	// drop_references() below. One that is not in the list is ignored.
	auto i = std::find (_vcas.begin (), _vcas.end (), v);
	if (i == _vcas.end ()) {
		return;
	}
	{
		std::lock_guard<std::mutex> lm (_list_lock);
		_vcas.erase (i);
	}
	for (auto const& r : *_session.get_routes ()) {
		r->vca_unassign (v);
	}
	for (auto const& m : _vcas) {
		m->unassign (v);
	}
	_session.set_dirty ();
	_session.vca_assignments_changed ();
	/* its views let go of it */
	v->drop_references ();
	VCARemoved (); /* EMIT SIGNAL */
}

void
VCAManager::clear ()
{
	{
		std::lock_guard<std::mutex> lm (_list_lock);
		_vcas.clear ();
	}
	_next_number = 1;
}

XMLNode&
VCAManager::get_state ()
{
	XMLNode* node = new XMLNode ("VCAManager");
	node->set_property ("next-number", _next_number);
	for (auto const& v : _vcas) {
		node->add_child_nocopy (v->get_state ());
	}
	return *node;
}

int
VCAManager::set_state (XMLNode const& node, int version)
{
	if (node.name () != "VCAManager") {
		return -1;
	}
	// Loading goes into a local list, so a bad node returns -1 with the current VCAs and counter
	// untouched.
	VCAList loaded;
	int32_t next = 1;
	for (XMLNode* c : node.children ("VCA")) {
		boost::shared_ptr<VCA> v (new VCA (_session, 0, "VCA"));
		if (v->set_state (*c, version) || v->number () < 1) {
			return -1;
		}
		next = std::max (next, v->number () + 1);
		loaded.push_back (v);
	}
	int32_t saved_next = 1;
	node.get_property ("next-number", saved_next);
	{
		std::lock_guard<std::mutex> lm (_list_lock);
		_vcas = loaded;
	}
	// The larger value wins, so numbers of removed VCAs stay retired. With VCAs 1 and 3, a saved
	// counter of 6 gives 6, and a saved 2 gives 4.
	_next_number = std::max (next, saved_next);
	// Masters are resolved through this manager and may come later in the file than their slaves,
	// so this second pass must follow the filling of _vcas. The list was built in node order,
	// which lets both iterators advance together.
	const XMLNodeList saved = node.children ("VCA");
	auto c = saved.begin ();
	for (auto const& v : _vcas) {
		v->set_masters_from_state (**c++);
	}
	if (!_vcas.empty ()) {
		VCAAdded (_vcas); /* EMIT SIGNAL */
	}
	return 0;
}

} // namespace SORREL
