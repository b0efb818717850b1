/*
 * Keeps the ordered selection of stripables and of single controls on them. Each entry pairs weak
 * pointers with the ids, so it can be matched after its objects are gone. Editing methods change
 * the list under the writer lock, keep a copy of the old one, and call changed() after releasing
 * the lock. That call updates the stripables' selected flags and announces the change.
 */
#include "sorrel/core_selection.h"

#include <algorithm>

#include <kiln/xml++.h>

#include "sorrel/automatable.h"
#include "sorrel/automation_control.h"
#include "sorrel/presentation_info.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/stripable.h"

namespace SORREL {

namespace {

// Id 0 in an entry means the stripable itself is selected, not one of its controls.
Kiln::ID const no_control (0);

Kiln::ID
id_of (boost::shared_ptr<const AutomationControl> c)
{
	return c ? c->id () : no_control;
}

} // namespace

CoreSelection::CoreSelection (Session& s)
	: _session (s)
{
}

CoreSelection::~CoreSelection () {}

std::vector<CoreSelection::Entry>::iterator
CoreSelection::find (Kiln::ID const& s, Kiln::ID const& c)
{
	// The caller must hold _lock, and the iterator is good only until _entries changes.
	return std::find_if (_entries.begin (), _entries.end (),
			     [&] (Entry const& e) { return e.stripable_id == s && e.controllable_id == c; });
}

void
CoreSelection::add (boost::shared_ptr<Stripable> s, boost::shared_ptr<AutomationControl> c)
{
	if (!s) {
		return;
	}
	std::vector<Entry> before;
	{
		Glib::Threads::RWLock::WriterLock lm (_lock);
		// Adding an existing pair returns without a signal and keeps its old order.
		if (find (s->id (), id_of (c)) != _entries.end ()) {
			return;
		}
		before = _entries;
		// Orders are not reused after a removal: with 0, 1 and 2 given out and 1 removed, the next
		// entry gets 3.
		_entries.push_back (Entry { s, c, s->id (), id_of (c), _next_order++ });
	}
	changed (before);
}

void
CoreSelection::remove (boost::shared_ptr<Stripable> s, boost::shared_ptr<AutomationControl> c)
{
	if (!s) {
		return;
	}
	std::vector<Entry> before;
	{
		Glib::Threads::RWLock::WriterLock lm (_lock);
		auto i = find (s->id (), id_of (c));
		if (i == _entries.end ()) {
			return;
		}
		before = _entries;
		_entries.erase (i);
	}
	changed (before);
}

void
CoreSelection::toggle (boost::shared_ptr<Stripable> s, boost::shared_ptr<AutomationControl> c)
{
	if (!s) {
		return;
	}
	std::vector<Entry> before;
	{
		// Lookup and change share one writer lock, so two toggles at once cannot both add the same
		// pair.
		Glib::Threads::RWLock::WriterLock lm (_lock);
		before = _entries;
		auto i = find (s->id (), id_of (c));
		if (i == _entries.end ()) {
			_entries.push_back (Entry { s, c, s->id (), id_of (c), _next_order++ });
		} else {
			_entries.erase (i);
		}
	}
	changed (before);
}

void
CoreSelection::clear_stripables ()
{
	std::vector<Entry> before;
	{
		Glib::Threads::RWLock::WriterLock lm (_lock);
		if (_entries.empty ()) {
			return;
		}
		// The swap empties the selection and yields the old list for changed() in one step.
		before.swap (_entries);
	}
	changed (before);
}

void
CoreSelection::remove_stripable_by_id (Kiln::ID const& id)
{
	std::vector<Entry> before;
	{
		Glib::Threads::RWLock::WriterLock lm (_lock);
		before = _entries;
		// Matching by id works even when the stripable no longer exists, and takes the entries for
		// its controls along with its own.
		_entries.erase (std::remove_if (_entries.begin (), _entries.end (),
						[&] (Entry const& e) { return e.stripable_id == id; }),
				_entries.end ());
		if (_entries.size () == before.size ()) {
			return;
		}
	}
	changed (before);
}

bool
CoreSelection::selected (boost::shared_ptr<const Stripable> s) const
{
	if (!s) {
		return false;
	}
	Glib::Threads::RWLock::ReaderLock lm (_lock);
	for (auto const& e : _entries) {
		// A stripable with only a control selected does not count as selected itself.
		if (e.stripable_id == s->id () && e.controllable_id == no_control) {
			return true;
		}
	}
	return false;
}

bool
CoreSelection::selected (boost::shared_ptr<const AutomationControl> c) const
{
	if (!c) {
		return false;
	}
	Glib::Threads::RWLock::ReaderLock lm (_lock);
	for (auto const& e : _entries) {
		if (e.controllable_id == c->id ()) {
			return true;
		}
	}
	return false;
}

uint32_t
CoreSelection::selected () const
{
	Glib::Threads::RWLock::ReaderLock lm (_lock);
	// This counts entries, not stripables: one selected together with two of its controls gives 3.
	return (uint32_t) _entries.size ();
}

void
CoreSelection::get_stripables (StripableAutomationControls& sl) const
{
	Glib::Threads::RWLock::ReaderLock lm (_lock);
	for (auto const& e : _entries) {
		boost::shared_ptr<Stripable> s = e.stripable.lock ();
		boost::shared_ptr<AutomationControl> c = e.controllable.lock ();
		// A null control is normal for a stripable's own entry, so the id decides whether it means
		// "none" or "gone". Entries whose objects are gone are skipped but stay in the list.
		if (!s || (e.controllable_id != no_control && !c)) {
			continue;
		}
		sl.push_back (StripableAutomationControl (s, c, e.order));
	}
}

void
CoreSelection::changed (std::vector<Entry> const& before)
{
	/* stripables whose own entry came or went learn it; the lock is
	 * released so that receivers may ask the selection again */
	auto own = [] (std::vector<Entry> const& l, Kiln::ID const& id) {
		return std::any_of (l.begin (), l.end (), [&] (Entry const& e) {
			return e.stripable_id == id && e.controllable_id == no_control;
		});
	};
	// The copy is taken under a reader lock, so callers must have released the writer lock first.
	std::vector<Entry> now;
	{
		Glib::Threads::RWLock::ReaderLock lm (_lock);
		now = _entries;
	}
	// Both lists are walked because removed stripables appear only in the old one, but the flag
	// comes from the new one. Going from A to B tells A false and B true.
	for (std::vector<Entry> const* l : { &before, (std::vector<Entry> const*) &now }) {
		for (auto const& e : *l) {
			if (boost::shared_ptr<Stripable> s = e.stripable.lock ()) {
				s->set_selected (own (now, e.stripable_id));
			}
		}
	}
	_session.set_dirty ();
	PresentationInfo::send_static_change (Kiln::PropertyChange (Properties::selected));
}

boost::shared_ptr<AutomationControl>
CoreSelection::find_control (Stripable const& s, Kiln::ID const& id) const
{
	// A stripable that is not Automatable has no controls to find, which gives null.
	if (Automatable const* a = dynamic_cast<Automatable const*> (&s)) {
		return a->automation_control (id);
	}
	return boost::shared_ptr<AutomationControl> ();
}

XMLNode&
CoreSelection::get_state ()
{
	XMLNode* node = new XMLNode ("Selection");
	Glib::Threads::RWLock::ReaderLock lm (_lock);
	for (auto const& e : _entries) {
		XMLNode* c = node->add_child ("StripableAutomationControl");
		c->set_property ("stripable", e.stripable_id.to_s ());
		c->set_property ("control", e.controllable_id.to_s ());
		c->set_property ("order", e.order);
	}
	return *node;
}

int
CoreSelection::set_state (XMLNode const& node, int)
{
	if (node.name () != "Selection") {
		return -1;
	}
	/* entries naming what this session no longer holds are dropped */
	std::vector<Entry> loaded;
	int next = 0;
	for (XMLNode* c : node.children ("StripableAutomationControl")) {
		std::string sid, cid;
		int order;
		if (!c->get_property ("stripable", sid) || !c->get_property ("control", cid) ||
		    !c->get_property ("order", order)) {
			continue;
		}
		Kiln::ID s_id (0), c_id (0);
		if (!s_id.string_assign (sid) || !c_id.string_assign (cid)) {
			continue;
		}
		boost::shared_ptr<Stripable> s = _session.routes ().route_by_id (s_id);
		if (!s) {
			continue;
		}
		boost::shared_ptr<AutomationControl> ac;
		// For id 0 the lookup is skipped and ac stays null; for other ids a control that is not
		// found drops the entry.
		if (c_id != no_control && !(ac = find_control (*s, c_id))) {
			continue;
		}
		// Of repeated pairs the first is kept, matching the uniqueness that add() maintains.
		if (std::any_of (loaded.begin (), loaded.end (), [&] (Entry const& e) {
			    return e.stripable_id == s_id && e.controllable_id == c_id;
		    })) {
			continue;
		}
		loaded.push_back (Entry { s, ac, s_id, c_id, order });
		// New entries must sort after loaded ones: orders 3 and 7 make the next one 8.
		next = std::max (next, order + 1);
	}
	// Order values from the file may repeat, and the stable sort then keeps file order.
	std::stable_sort (loaded.begin (), loaded.end (),
			  [] (Entry const& a, Entry const& b) { return a.order < b.order; });
	std::vector<Entry> before;
	{
		// The list was built without the lock, so readers see either the old selection or the
		// complete new one.
		Glib::Threads::RWLock::WriterLock lm (_lock);
		before.swap (_entries);
		_entries = loaded;
		_next_order = next;
	}
	changed (before);
	return 0;
}

} // namespace SORREL
