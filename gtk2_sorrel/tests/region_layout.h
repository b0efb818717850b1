/* Where each region of a playlist lies (name, position, length, start),
 * so tests compare whole playlists in one assertion. */
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "sorrel/playlist.h"
#include "sorrel/region.h"

typedef std::vector<std::tuple<std::string, SORREL::samplepos_t, SORREL::samplepos_t, SORREL::samplepos_t>> Layout;

inline Layout
layout (boost::shared_ptr<SORREL::Playlist> const& pl)
{
	Layout l;
	for (auto const& r : pl->region_list ()) {
		l.emplace_back (r->name (), r->position (), r->length (), r->start ());
	}
	return l;
}
