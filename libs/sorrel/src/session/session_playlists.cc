/*
 * Keeps the session's playlists in two sets ordered by ID, used and unused, with a name index
 * beside them, all guarded by one lock. Playlists enter through add(), from saved state or
 * directly; it files each by its present use and follows its InUse signal, on which track() moves
 * it between the sets. The sets share ownership while the index holds bare pointers, so removing
 * and renaming must keep the index in step. Lists are handed out as copies, and the region map is
 * built from two of these.
 */
#include "sorrel/session_playlists.h"

#include <boost/bind/bind.hpp>
using namespace boost::placeholders;

#include <kiln/xml++.h>

#include "sorrel/playlist.h"
#include "sorrel/session.h"

namespace SORREL {

// Equality in the sets is by ID, not by address, so a second object with a held ID counts as
// present. An ID must not change while its playlist is in a set, or lookups would miss it.
bool
SessionPlaylists::ByID::operator() (boost::shared_ptr<Playlist> const& a, boost::shared_ptr<Playlist> const& b) const
{
	return a->id () < b->id ();
}

// This and its mirror below let find() search by a bare ID, without a playlist to compare with.
bool
SessionPlaylists::ByID::operator() (boost::shared_ptr<Playlist> const& a, Kiln::ID const& b) const
{
	return a->id () < b;
}

bool
SessionPlaylists::ByID::operator() (Kiln::ID const& a, boost::shared_ptr<Playlist> const& b) const
{
	return a < b->id ();
}

SessionPlaylists::~SessionPlaylists ()
{
	// Disconnected first, so that no InUse signal enters track() while the sets are being emptied.
	_connections.drop_connections ();
	Glib::Threads::Mutex::Lock lm (lock);
	playlists.clear ();
	unused_playlists.clear ();
	_by_name.clear ();
}

bool
SessionPlaylists::add (boost::shared_ptr<Playlist> p)
{
	Glib::Threads::Mutex::Lock lm (lock);
	if (playlists.count (p) || unused_playlists.count (p)) {
		return false;
	}
	if (p->used ()) {
		playlists.insert (p);
	} else {
		unused_playlists.insert (p);
	}
	_by_name.emplace (p->name (), p.get ());
	// Bound weakly: a shared pointer held by the playlist's own signal would keep the playlist
	// alive as long as the connection lasts.
	p->InUse.connect_same_thread (_connections,
				      boost::bind (&SessionPlaylists::track, this, _1, boost::weak_ptr<Playlist> (p)));
	return true;
}

void
SessionPlaylists::track (bool inuse, boost::weak_ptr<Playlist> wp)
{
	boost::shared_ptr<Playlist> p = wp.lock ();
	if (!p) {
		return;
	}
	Glib::Threads::Mutex::Lock lm (lock);
	if (inuse) {
		// Inserted only if the other set gave it up, so a repeated signal, or one that comes after
		// remove(), adds nothing.
		if (unused_playlists.erase (p)) {
			playlists.insert (p);
		}
	} else {
		if (playlists.erase (p)) {
			unused_playlists.insert (p);
		}
	}
}

void
SessionPlaylists::remove (boost::shared_ptr<Playlist> p)
{
	Glib::Threads::Mutex::Lock lm (lock);
	// The sum makes both erases run, and the index is touched only if one of them found the
	// playlist.
	if (playlists.erase (p) + unused_playlists.erase (p)) {
		unindex (*p, p->name ());
	}
}

// The caller holds the lock. Names may repeat, so the entry is picked by address.
void
SessionPlaylists::unindex (Playlist const& p, std::string const& name)
{
	auto r = _by_name.equal_range (name);
	for (auto i = r.first; i != r.second; ++i) {
		if (i->second == &p) {
			_by_name.erase (i);
			return;
		}
	}
}

// Expects the playlist to have its new name already, with the old one in was; if it is not indexed
// under was, nothing changes.
void
SessionPlaylists::renamed (Playlist const& p, std::string const& was)
{
	Glib::Threads::Mutex::Lock lm (lock);
	auto r = _by_name.equal_range (was);
	for (auto i = r.first; i != r.second; ++i) {
		if (i->second == &p) {
			_by_name.erase (i);
			_by_name.emplace (p.name (), &p);
			return;
		}
	}
}

boost::shared_ptr<Playlist>
SessionPlaylists::by_name (std::string const& name) const
{
	Glib::Threads::Mutex::Lock lm (lock);
	/* of several of one name, the one a walk of the lists meets first */
	boost::shared_ptr<Playlist> best;
	bool best_used = false;
	auto r = _by_name.equal_range (name);
	for (auto i = r.first; i != r.second; ++i) {
		for (List const* l : { &playlists, &unused_playlists }) {
			auto j = l->find (i->second->id ());
			if (j == l->end () || j->get () != i->second) {
				continue;
			}
			const bool used = l == &playlists;
			// Used goes before unused, then the lower ID wins: with 12 unused, 30 used and 41 used
			// under one name, 30 is returned.
			if (!best || (used && !best_used) || (used == best_used && ByID () (*j, best))) {
				best = *j;
				best_used = used;
			}
		}
	}
	return best;
}

boost::shared_ptr<Playlist>
SessionPlaylists::by_id (Kiln::ID const& id) const
{
	Glib::Threads::Mutex::Lock lm (lock);
	for (List const* l : { &playlists, &unused_playlists }) {
		auto i = l->find (id);
		if (i != l->end ()) {
			return *i;
		}
	}
	return boost::shared_ptr<Playlist> ();
}

std::vector<boost::shared_ptr<Playlist>>
SessionPlaylists::get () const
{
	Glib::Threads::Mutex::Lock lm (lock);
	std::vector<boost::shared_ptr<Playlist>> v (playlists.begin (), playlists.end ());
	v.insert (v.end (), unused_playlists.begin (), unused_playlists.end ());
	return v;
}

std::vector<boost::shared_ptr<Playlist>>
SessionPlaylists::get_used () const
{
	Glib::Threads::Mutex::Lock lm (lock);
	return std::vector<boost::shared_ptr<Playlist>> (playlists.begin (), playlists.end ());
}

std::vector<boost::shared_ptr<Playlist>>
SessionPlaylists::get_unused () const
{
	Glib::Threads::Mutex::Lock lm (lock);
	return std::vector<boost::shared_ptr<Playlist>> (unused_playlists.begin (), unused_playlists.end ());
}

std::vector<boost::shared_ptr<Playlist>>
SessionPlaylists::unassigned () const
{
	Glib::Threads::Mutex::Lock lm (lock);
	std::vector<boost::shared_ptr<Playlist>> v;
	for (List const* l : { &playlists, &unused_playlists }) {
		for (auto const& p : *l) {
			if (!p->hidden () && p->orig_track_id () == Kiln::ID (uint64_t (0))) {
				v.push_back (p);
			}
		}
	}
	return v;
}

uint32_t
SessionPlaylists::n_playlists () const
{
	Glib::Threads::Mutex::Lock lm (lock);
	return (uint32_t) (playlists.size () + unused_playlists.size ());
}

void
SessionPlaylists::add_state (XMLNode* node, bool) const
{
	Glib::Threads::Mutex::Lock lm (lock);
	XMLNode* used = node->add_child ("Playlists");
	for (auto const& p : playlists) {
		used->add_child_nocopy (p->get_state ());
	}
	XMLNode* unused = node->add_child ("UnusedPlaylists");
	for (auto const& p : unused_playlists) {
		unused->add_child_nocopy (p->get_state ());
	}
}

int
SessionPlaylists::load (Session& s, XMLNode const& node)
{
	for (XMLNode* child : node.children ("Playlist")) {
		boost::shared_ptr<Playlist> p (new Playlist (s, *child));
		// Comes before add(), which makes the playlist visible to lookups.
		p->adopt_regions ();
		add (p);
	}
	return 0;
}

int
SessionPlaylists::load_unused (Session& s, XMLNode const& node)
{
	// The node read does not decide the set: add() asks used() for these as well.
	return load (s, node);
}

std::map<Kiln::ID, boost::shared_ptr<Region>>
RegionFactory::region_map (Session& s)
{
	std::map<Kiln::ID, boost::shared_ptr<Region>> m;
	std::vector<boost::shared_ptr<Playlist>> pls = s.playlists ().get_used ();
	std::vector<boost::shared_ptr<Playlist>> unused = s.playlists ().get_unused ();
	pls.insert (pls.end (), unused.begin (), unused.end ());
	for (auto const& pl : pls) {
		for (auto const& r : pl->region_list ()) {
			// A region ID met again replaces the earlier entry, so one from an unused playlist
			// wins over one from a used playlist.
			m[r->id ()] = r;
		}
	}
	return m;
}

} // namespace SORREL
