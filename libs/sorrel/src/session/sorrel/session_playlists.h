/* SessionPlaylists: every playlist of a session, split into those a
 * track uses and the unused ones, under one mutex.
 *
 * Non-audio threads; every member takes the mutex (foreach holds it
 * while the callback runs, so a callback must not call back in). */
#pragma once

#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include <glibmm/threads.h>

#include <kiln/id.h>
#include <kiln/signals.h>

#include "sorrel/playlist.h"
#include "sorrel/types.h"

class XMLNode;

namespace SORREL {

class Session;

class SessionPlaylists
{
public:
	SessionPlaylists () {}
	~SessionPlaylists ();

	/* Adds a playlist; it goes to the in-use set when a track uses it.
	 * Returns false if it was already listed. */
	bool add (boost::shared_ptr<Playlist>);
	void remove (boost::shared_ptr<Playlist>);

	boost::shared_ptr<Playlist> by_name (std::string const&) const;
	boost::shared_ptr<Playlist> by_id (Kiln::ID const&) const;
	/* every playlist, hidden ones too: the ones in use, then the unused
	 * ones, each in set order */
	std::vector<boost::shared_ptr<Playlist>> get () const;
	std::vector<boost::shared_ptr<Playlist>> get_used () const;
	std::vector<boost::shared_ptr<Playlist>> get_unused () const;
	/* the shown playlists that were made for no track, in set order */
	std::vector<boost::shared_ptr<Playlist>> unassigned () const;
	uint32_t n_playlists () const;

	/* Calls function on object for every playlist that is not hidden:
	 * the ones in use, then the unused ones, each in set order. */
	template <class T>
	void foreach (T* object, void (T::*function) (boost::shared_ptr<Playlist>))
	{
		Glib::Threads::Mutex::Lock lm (lock);
		for (auto const& p : playlists) {
			if (!p->hidden ()) {
				(object->*function) (p);
			}
		}
		for (auto const& p : unused_playlists) {
			if (!p->hidden ()) {
				(object->*function) (p);
			}
		}
	}

	void add_state (XMLNode*, bool full_state) const;
	/* Reads "Playlists" and "UnusedPlaylists" children of a state node. */
	int load (Session&, XMLNode const&);
	int load_unused (Session&, XMLNode const&);

	/* Ordered by id, so state files list them the same way each time. */
	struct ByID {
		using is_transparent = void;
		bool operator() (boost::shared_ptr<Playlist> const& a, boost::shared_ptr<Playlist> const& b) const;
		bool operator() (boost::shared_ptr<Playlist> const& a, Kiln::ID const& b) const;
		bool operator() (Kiln::ID const& a, boost::shared_ptr<Playlist> const& b) const;
	};
	typedef std::set<boost::shared_ptr<Playlist>, ByID> List;

	mutable Glib::Threads::Mutex lock;
	List playlists;
	List unused_playlists;

	/* a listed playlist's name changed (Playlist::set_name) */
	void renamed (Playlist const&, std::string const& was);

private:
	void track (bool inuse, boost::weak_ptr<Playlist>);
	/* the listed playlists by name, so a look-up walks no list */
	std::unordered_multimap<std::string, Playlist const*> _by_name;
	void unindex (Playlist const&, std::string const& name);
	Kiln::ScopedConnectionList _connections;
};

class Region;
class Session;

namespace RegionFactory {

/* Every region on the session's playlists, by id. */
std::map<Kiln::ID, boost::shared_ptr<Region>> region_map (Session&);

} // namespace RegionFactory

} // namespace SORREL
