/* Insert and remove time across a session: the given playlists, the
 * session's markers and ranges, and the tempo map, as one undo step that
 * is opened only when something changes. GUI thread. */
#pragma once

#include <vector>

#include <boost/shared_ptr.hpp>

#include "sorrel/types.h"

namespace SORREL {

class Playlist;
class Session;

struct TimeShiftOptions {
	/* insert only: regions crossing the position are split there first,
	 * or move along with what follows (else they stay) */
	bool split_intersected = false;
	bool move_intersected = false;
	/* regions glued to music time move too */
	bool move_glued = true;
	bool move_markers = false;
	/* with move_markers: markers glued to music time take part; locked
	 * ones are unlocked for the move and locked again */
	bool move_glued_markers = true;
	bool move_locked_markers = false;
	bool move_tempos = false;
	/* the grid's divisions, for markers glued to music time */
	int32_t sub_num = 0;
};

typedef std::vector<boost::shared_ptr<Playlist>> PlaylistVector;

/* A gap of distance at position: later material moves later, on the
 * playlists and in the automation of the routes. True when a step was
 * added to the history. */
bool insert_time (Session&, PlaylistVector const&, samplepos_t position, samplecnt_t distance, TimeShiftOptions const&,
		  RouteList const& routes = RouteList ());
/* The span [position, position + distance) taken out and the gap closed:
 * regions are cut at its edges, markers inside go, ranges are trimmed to
 * it, the routes' automation points inside go. */
bool remove_time (Session&, PlaylistVector const&, samplepos_t position, samplecnt_t distance, TimeShiftOptions const&,
		  RouteList const& routes = RouteList ());

} // namespace SORREL
