/* The session's loop and punch ranges as the editor sets them: one
 * location of each, made the first time, every change one undo step; the
 * duplication of the time range or the regions; the separation of the
 * regions at the edges of ranges, and regions made of the time selection.
 * GUI thread only. */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "sorrel/types.h"

namespace SORREL {
class Location;
class Playlist;
class Region;
} // namespace SORREL

class EditorContext;
class PlaylistUndoRecorder;
class RegionSelection;
class TimeSelection;

/* none without a session */
SORREL::Location* transport_loop_location (EditorContext&);
SORREL::Location* transport_punch_location (EditorContext&);
/* the session's loop and punch ranges under the names the editor gives them */
void name_transport_ranges (EditorContext&);
void set_loop_range (EditorContext&, SORREL::samplepos_t start, SORREL::samplepos_t end, std::string const& cmd);
void set_punch_range (EditorContext&, SORREL::samplepos_t start, SORREL::samplepos_t end, std::string const& cmd);

/* duplicating the time range, or the selected or entered regions, once
 * or as often as asked */
void duplicate_range (EditorContext&, bool with_dialog);
void duplicate_some_regions (EditorContext&, RegionSelection&, float times);
void duplicate_selection (EditorContext&, float times);
/* each region of the views copied on its own playlist by `copy`, the
 * playlists' changes added to the undo step open, then the copies'
 * views selected; regions of no lane's stream passed over */
void copy_regions_on_their_playlists (
	EditorContext&, RegionSelection const&, PlaylistUndoRecorder&,
	std::function<void (SORREL::Playlist&, boost::shared_ptr<SORREL::Region> const&)> const& copy);

/* the regions of the range lanes cut at the edges of each range, one
 * undo step */
void separate_regions_between (EditorContext&, TimeSelection const&);
void separate_regions_using_location (EditorContext&, SORREL::Location&);
void separate_region_from_selection (EditorContext&);
/* regions (in no playlist) of the time selection's range on the
 * selected lanes, one per playlist */
void create_region_from_selection (EditorContext&, std::vector<boost::shared_ptr<SORREL::Region>>&);
/* a region of the clicked range on each lane for range actions, kept
 * by the session on no playlist (the region list shows it); no undo */
void region_from_selection (EditorContext&);
