/*
 * Merges lane lists without duplicates and derives routes and playlist-unique lanes from them,
 * leaving the lanes themselves untouched.
 */
#include "lanes/track_view_list.h"

#include <algorithm>
#include <set>

#include "sorrel/playlist.h"
#include "sorrel/track.h"

#include "lanes/route_time_axis.h"

TrackViewList
TrackViewList::add (TrackViewList const& t)
{
	TrackViewList added;
	for (TimeAxisView* tv : t) {
		// Tested against the growing list, so a lane that occurs twice in t is added once.
		if (!contains (tv)) {
			added.push_back (tv);
			push_back (tv);
		}
	}
	return added;
}

bool
TrackViewList::contains (TimeAxisView const* t) const
{
	return std::find (begin (), end (), t) != end ();
}

SORREL::RouteList
TrackViewList::routelist () const
{
	SORREL::RouteList rl;
	for (TimeAxisView* tv : *this) {
		if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv)) {
			rl.push_back (rtv->route ());
		}
	}
	return rl;
}

TrackViewList
TrackViewList::filter_to_unique_playlists ()
{
	std::set<boost::shared_ptr<SORREL::Playlist>> playlists;
	TrackViewList ts;
	for (TimeAxisView* tv : *this) {
		RouteTimeAxisView* rtav = dynamic_cast<RouteTimeAxisView*> (tv);
		boost::shared_ptr<SORREL::Track> t = rtav ? rtav->track () : boost::shared_ptr<SORREL::Track> ();
		// insert reports false for a playlist already seen; lanes without a track are kept without
		// that test.
		if (!t || playlists.insert (t->playlist ()).second) {
			ts.push_back (tv);
		}
	}
	return ts;
}
