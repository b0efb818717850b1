/* FrozenPlaylists: the playlists an edit of many regions changes, each
 * frozen the first time the edit reaches it and all thawed when it is
 * done, so that each tells of its changes once rather than per region.
 *
 * GUI thread only. */
#pragma once

#include <algorithm>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "sorrel/playlist.h"

class FrozenPlaylists
{
public:
	/* none: nothing */
	void add (boost::shared_ptr<SORREL::Playlist> const& pl)
	{
		if (pl && std::find (_frozen.begin (), _frozen.end (), pl) == _frozen.end ()) {
			pl->freeze ();
			_frozen.push_back (pl);
		}
	}
	bool empty () const { return _frozen.empty (); }
	/* in the order they were frozen */
	void thaw ()
	{
		for (boost::shared_ptr<SORREL::Playlist> const& pl : _frozen) {
			pl->thaw ();
		}
		_frozen.clear ();
	}

private:
	std::vector<boost::shared_ptr<SORREL::Playlist>> _frozen;
};
