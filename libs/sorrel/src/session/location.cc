#include "sorrel/location.h"

#include <algorithm>
#include <stdexcept>

#include <kiln/xml++.h>

#include "sorrel/session.h"

namespace SORREL {

Location::Location (Session& s, samplepos_t start, samplepos_t end, std::string const& name, Flags flags)
	: _session (s)
	, _name (xml_valid_text (name))
	, _start (start)
	, _end (end)
	, _flags (flags)
{
	if (is_mark ()) {
		_end = _start;
	}
	if (_start < 0 || _end < _start) {
		throw std::invalid_argument ("location \"" + _name +
					     "\" would start before zero or end before it starts");
	}
}

Location::Location (Session& s, XMLNode const& node)
	: _session (s)
	, _start (0)
	, _end (0)
	, _flags (IsMark)
{
	if (set_state (node, 0)) {
		throw Session::Failed ("a location in the session file is damaged");
	}
}

Location::~Location ()
{
}

void
Location::set_name (std::string const& n)
{
	/* saved with the session, whose file holds UTF-8 only */
	_name = xml_valid_text (n);
	name_changed (); /* EMIT SIGNAL */
}

int
Location::set (samplepos_t s, samplepos_t e)
{
	if (s < 0 || (!is_mark () && e < s)) {
		return -1;
	}
	_start = s;
	_end = is_mark () ? s : e;
	changed (); /* EMIT SIGNAL */
	return 0;
}

int Location::set_start (samplepos_t s) { return set (s, is_mark () ? s : std::max (s, _end)); }
int Location::set_end (samplepos_t e) { return is_mark () ? -1 : set (_start, e); }
int Location::move_to (samplepos_t p) { return set (p, p + (_end - _start)); }

XMLNode&
Location::get_state ()
{
	XMLNode* node = new XMLNode ("Location");
	node->set_property ("id", id ());
	node->set_property ("name", _name);
	node->set_property ("start", _start);
	node->set_property ("end", _end);
	node->set_property ("flags", (uint32_t) _flags);
	return *node;
}

int
Location::set_state (XMLNode const& node, int)
{
	if (node.name () != "Location") {
		return -1;
	}
	Kiln::ID id;
	if (node.get_property ("id", id)) {
		_id = id;
	}
	uint32_t f = 0;
	samplepos_t s = 0, e = 0;
	if (!node.get_property ("start", s) || !node.get_property ("end", e) || !node.get_property ("flags", f)) {
		return -1;
	}
	if (s < 0 || e < s) {
		return -1;
	}
	node.get_property ("name", _name);
	_start = s;
	_end = e;
	_flags = (Flags) f;
	return 0;
}

Locations::Locations (Session& s)
	: _session (s)
{
}

Locations::~Locations ()
{
	clear ();
}

void
Locations::add (Location* l, bool make_current)
{
	{
		Glib::Threads::Mutex::Lock lm (_lock);
		_locations.push_back (l);
		if (make_current) {
			_current = l;
		}
	}
	added (l); /* EMIT SIGNAL */
}

void
Locations::remove (Location* l)
{
	{
		Glib::Threads::Mutex::Lock lm (_lock);
		auto i = std::find (_locations.begin (), _locations.end (), l);
		if (i == _locations.end ()) {
			return;
		}
		_locations.erase (i);
		if (_current == l) {
			_current = nullptr;
		}
	}
	removed (l); /* EMIT SIGNAL */
	delete l;
}

void
Locations::clear ()
{
	LocationList l;
	{
		Glib::Threads::Mutex::Lock lm (_lock);
		l.swap (_locations);
		_current = nullptr;
	}
	for (auto* x : l) {
		delete x;
	}
}

Locations::LocationList
Locations::list () const
{
	Glib::Threads::Mutex::Lock lm (_lock);
	return _locations;
}

namespace {
Location*
find_flag (Locations::LocationList const& l, Location::Flags f)
{
	for (auto* x : l) {
		if (x->flags () & f) {
			return x;
		}
	}
	return nullptr;
}
}

Location* Locations::session_range_location () const { Glib::Threads::Mutex::Lock lm (_lock); return find_flag (_locations, Location::IsSessionRange); }
Location* Locations::auto_loop_location () const { Glib::Threads::Mutex::Lock lm (_lock); return find_flag (_locations, Location::IsAutoLoop); }
Location* Locations::auto_punch_location () const { Glib::Threads::Mutex::Lock lm (_lock); return find_flag (_locations, Location::IsAutoPunch); }
Location*
Locations::clock_origin_location () const
{
	Glib::Threads::Mutex::Lock lm (_lock);
	return find_flag (_locations, Location::IsClockOrigin);
}

Location*
Locations::get_location_by_id (Kiln::ID const& id) const
{
	Glib::Threads::Mutex::Lock lm (_lock);
	for (auto* x : _locations) {
		if (x->id () == id) {
			return x;
		}
	}
	return nullptr;
}

Location*
Locations::current () const
{
	Glib::Threads::Mutex::Lock lm (_lock);
	return _current;
}

uint32_t
Locations::num_range_markers () const
{
	Glib::Threads::Mutex::Lock lm (_lock);
	uint32_t n = 0;
	for (auto* x : _locations) {
		n += x->is_range_marker () ? 1 : 0;
	}
	return n;
}

std::string
Locations::next_available_name (std::string const& base) const
{
	Glib::Threads::Mutex::Lock lm (_lock);
	for (uint32_t n = 1; ; ++n) {
		std::string cand = base + std::to_string (n);
		bool used = false;
		for (auto* x : _locations) {
			used = used || x->name () == cand;
		}
		if (!used) {
			return cand;
		}
	}
}

XMLNode&
Locations::get_state ()
{
	XMLNode* node = new XMLNode ("Locations");
	Glib::Threads::Mutex::Lock lm (_lock);
	for (auto* x : _locations) {
		node->add_child_nocopy (x->get_state ());
	}
	return *node;
}

int
Locations::set_state (XMLNode const& node, int version)
{
	LocationList l;
	try {
		for (XMLNode* child : node.children ("Location")) {
			l.push_back (new Location (_session, *child));
		}
	} catch (...) {
		for (auto* x : l) {
			delete x;
		}
		throw;
	}
	(void) version;
	clear ();
	Glib::Threads::Mutex::Lock lm (_lock);
	_locations.swap (l);
	return 0;
}

} // namespace SORREL
