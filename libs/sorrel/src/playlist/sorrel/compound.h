/* Compound regions: audio regions of one playlist combined into one
 * region over new files (in the session's audio folder) that hold what
 * they play together, layers, fades and gains mixed as the playlist mixes
 * them. The compound keeps its parts (saved with it), so that taking it
 * apart puts them back as they were.
 *
 * Non-audio threads: these write files. */
#pragma once

#include "sorrel/types.h"

namespace SORREL {

class AudioRegion;
class Playlist;

/* Replaces the audio regions of `regions` that are in the playlist (at
 * least two) by one compound region, placed at the first one's position
 * on top of the stacking. Null, the playlist unchanged and no file left,
 * when there are fewer than two or the files cannot be written. */
boost::shared_ptr<AudioRegion> combine_regions (Playlist&, RegionList const& regions);

/* Puts a compound region of the playlist back as its parts, in their
 * stacking order at their own positions; the parts, or none (nothing
 * changed) when it is no compound region in the playlist. */
RegionList uncombine_region (Playlist&, boost::shared_ptr<Region> compound);

} // namespace SORREL
