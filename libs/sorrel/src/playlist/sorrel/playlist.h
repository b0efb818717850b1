/* Playlist: the ordered regions of one track's timeline, and the read
 * that mixes them into a buffer (the highest layer wins where regions
 * overlap).
 *
 * Layering: the regions are kept in a stacking order, bottom first; a new
 * region goes on top. Each region's layer is the lowest one above every
 * region lower in the stacking that it overlaps, so regions that overlap
 * nothing sit on layer 0. Moving, trimming or restacking a region works
 * the layers out again; LayeringChanged tells when any layer changed.
 *
 * Edits and state in non-audio threads; each edit takes the region
 * lock for writing. read() is audio-thread safe: it only try-locks the
 * region lock and reports a busy playlist instead of waiting. */
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glibmm/threads.h>

#include <kiln/id.h>
#include <kiln/property_basics.h>
#include <kiln/scoped_connections.h>
#include <kiln/signals.h>
#include <kiln/stateful_destructible.h>

#include "sorrel/region.h"
#include "sorrel/types.h"

namespace SORREL {

class AudioRegion;
class SessionContext;

class Playlist : public Kiln::StatefulDestructible, public boost::enable_shared_from_this<Playlist>
{
public:
	Playlist (SessionContext&, std::string const& name, bool hidden = false);
	Playlist (SessionContext&, XMLNode const&);
	~Playlist () override;

	std::string const& name () const { return _name; }
	void set_name (std::string const&);

	/* One-byte flag: hidden playlists are skipped by
	 * SessionPlaylists::foreach and never offered to the user. */
	bool hidden () const { return _hidden; }

	/* the track the playlist was made for (0: none, as for an imported
	 * one); saved as "orig-track-id" */
	Kiln::ID const& orig_track_id () const { return _orig_track_id; }
	void set_orig_track_id (Kiln::ID const& id) { _orig_track_id = id; }

	/* Adds a region at a position; its layer becomes the top one. */
	void add_region (boost::shared_ptr<Region>, samplepos_t position);
	int remove_region (boost::shared_ptr<Region>);
	/* Puts the new region where the old one was, at position, in the old
	 * one's place in the stacking; -1 when the old one is not here. */
	int replace_region (boost::shared_ptr<Region> old, boost::shared_ptr<Region> now, samplepos_t position);
	/* Copies of a region (sharing its sources) at position, then every gap
	 * samples after; a fraction of times gives a last copy cut short. */
	void duplicate (boost::shared_ptr<Region>, samplepos_t position, samplecnt_t gap, float times);
	/* What lies from start to end (both included) repeated right after
	 * it, times over; regions are cut at the range's edges. */
	void duplicate_range (samplepos_t start, samplepos_t end, float times);
	/* Repeats of a region at position, then every gap samples after, up to
	 * end (not included); the last repeat is cut short at end. */
	void duplicate_until (boost::shared_ptr<Region>, samplepos_t position, samplecnt_t gap, samplepos_t end);
	/* duplicate_range of each range in turn. */
	void duplicate_ranges (std::list<AudioRange> const&, float times);
	/* Copies of what lies from start to end (both included), cut at the
	 * range's edges and moved so that the range begins at 0, in a new
	 * hidden playlist as long as the range. cut also takes it out of this
	 * playlist, leaving a gap. */
	boost::shared_ptr<Playlist> copy (samplepos_t start, samplepos_t end);
	boost::shared_ptr<Playlist> cut (samplepos_t start, samplepos_t end);
	/* The same over several ranges: each keeps its distance to the first
	 * one's start, and the result is as long as from there to the end of
	 * the last range. */
	boost::shared_ptr<Playlist> copy (std::list<AudioRange> const&);
	boost::shared_ptr<Playlist> cut (std::list<AudioRange> const&);
	/* Copies of other's regions, on top of the layers, at position plus
	 * their own positions, whole times over (at least once), each repeat
	 * other's length after the one before. */
	void paste (boost::shared_ptr<Playlist> other, samplepos_t position, float times);
	/* From 0 to the end of the last region, or to the end of the range a
	 * cut or copy made it from when that is later. */
	samplecnt_t length_with_end_space () const;
	/* Cuts the region in two at pos (the first sample of the second
	 * piece, which comes back); empty when pos is not inside it or the
	 * region is locked. */
	boost::shared_ptr<Region> split_region (boost::shared_ptr<Region>, samplepos_t pos);
	/* Regions crossing start or end (both included) are split there, each
	 * piece keeping the region's place in the stacking; with cut, what lies
	 * inside the range leaves the playlist. */
	void partition (samplepos_t start, samplepos_t end, bool cut);
	/* Every region starting at or after start, but those left out, moves
	 * by distance (not before 0). */
	void ripple (samplepos_t start, samplecnt_t distance, RegionList const& exclude);
	/* Every region starting at or after at moves by distance (not before
	 * 0); one that crosses at (starts before it and ends at or after it)
	 * moves only with move_intersected. Regions glued to music time stay
	 * unless ignore_music_glue. */
	void shift (samplepos_t at, samplecnt_t distance, bool move_intersected, bool ignore_music_glue);
	/* Every region crossing at is split there (at is the first sample of
	 * the right piece). */
	void split (MusicSample const& at);
	/* Every region starting at or after start moves distance later
	 * (forwards) or earlier, stopping at 0. */
	void nudge_after (samplepos_t start, samplecnt_t distance, bool forwards);
	/* A region can be shuffled past a neighbour when it has one. */
	bool region_is_shuffle_constrained (boost::shared_ptr<Region>) const;
	/* The region and its next (dir > 0) or previous neighbour in position
	 * order swap places within the span the two cover. */
	void shuffle (boost::shared_ptr<Region>, int dir);
	void clear ();
	/* All regions out, each announced as clear does (a copy that is let
	 * go of). */
	void drop_regions ();

	RegionList region_list () const;
	uint32_t n_regions () const;
	bool empty () const { return n_regions () == 0; }
	boost::shared_ptr<Region> region_by_id (Kiln::ID const&) const;
	boost::shared_ptr<Region> top_region_at (samplepos_t) const;
	/* The regions that cover a position, and those that overlap the
	 * range from start to end (both included), in position order. */
	RegionList regions_at (samplepos_t) const;
	RegionList regions_touched (samplepos_t start, samplepos_t end) const;
	boost::shared_ptr<Region> top_unmuted_region_at (samplepos_t) const;

	/* The highest layer of any region; 0 when empty. */
	layer_t top_layer () const;

	/* The nearest region whose start, end (last sample) or sync point lies
	 * after pos (direction 1, or at pos) or before it (direction -1, or at
	 * pos); empty when there is none. */
	boost::shared_ptr<Region> find_next_region (samplepos_t pos, RegionPoint, int direction) const;
	/* The nearest region start or end (one past the last sample) after pos
	 * (direction 1) or before it (-1); -1 when there is none. */
	samplepos_t find_next_region_boundary (samplepos_t pos, int direction) const;
	/* The first position after pos where a region starts that would lie
	 * above the regions under pos; max_samplepos when none. */
	samplepos_t find_next_top_layer_position (samplepos_t pos) const;

	/* Restacking, each announced by LayeringChanged when a layer moved. */
	void raise_region (boost::shared_ptr<Region>);
	void lower_region (boost::shared_ptr<Region>);
	void raise_region_to_top (boost::shared_ptr<Region>);
	void lower_region_to_bottom (boost::shared_ptr<Region>);
	/* Puts the region just above the regions whose layer is lower. */
	void set_layer (boost::shared_ptr<Region>, layer_t);

	/* While frozen, the playlist's signals are held back; the last thaw
	 * emits what happened, once per kind (region by region for additions
	 * and removals). */
	void freeze ();
	void thaw (bool from_undo = false);
	bool frozen () const { return _frozen > 0; }

	/* First sample of the first region and one past the end of the last;
	 * (max_samplepos, 0) when empty. */
	std::pair<samplepos_t, samplepos_t> get_extent () const;

	/* Fills buf with channel chan of the timeline from pos for cnt
	 * samples (zero where no region plays). Returns false, leaving buf
	 * silent, when an edit holds the regions, unless it may wait for the
	 * edit (not in the audio thread). Audio-thread safe without wait. */
	bool read (Sample* buf, samplepos_t pos, samplecnt_t cnt, uint32_t chan, bool wait = false) const;

	/* How many tracks use the playlist. */
	uint32_t used () const { return _refcnt; }
	void use ();
	void release ();

	/* Points the regions back at this playlist (after construction from
	 * state, once a shared pointer holds it). */
	void adopt_regions ();

	void foreach_region (std::function<void (boost::shared_ptr<Region>)> const&);

	/* The regions that edits of a group treat as one with the given one,
	 * by the configuration's "region-equivalency" (the same length,
	 * position and source start; either enclosing the other; overlapping;
	 * or the same length, position and layer). */
	void get_equivalent_regions (boost::shared_ptr<Region> const&, std::vector<boost::shared_ptr<Region>>&) const;
	/* The regions on the same sources with the same start and length. */
	void get_region_list_equivalent_regions (boost::shared_ptr<Region> const&,
						 std::vector<boost::shared_ptr<Region>>&) const;
	/* The regions that play any of the given region's sources. */
	void get_source_equivalent_regions (boost::shared_ptr<Region> const&,
					    std::vector<boost::shared_ptr<Region>>&) const;
	/* Whether a region of the playlist plays that source: an edit that
	 * changes the source reaches this playlist too. */
	bool uses_source (boost::shared_ptr<Source const> const&) const;

	/* Emitted after regions were added, removed or changed. */
	Kiln::Signal0<void> ContentsChanged;
	Kiln::Signal1<void, boost::weak_ptr<Region>> RegionAdded;
	Kiln::Signal1<void, boost::weak_ptr<Region>> RegionRemoved;
	Kiln::Signal0<void> LayeringChanged;
	/* Emitted when the use count goes from 0 to 1 (true) or 1 to 0. */
	Kiln::Signal1<void, bool> InUse;

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

private:
	friend class Region;
	void relayer_sorted ();
	/* works the layers out from the stacking; true when one changed */
	bool relayer ();
	void follow (boost::shared_ptr<Region>);
	void region_changed (boost::weak_ptr<Region>, Kiln::PropertyChange const&);
	void restack (boost::shared_ptr<Region>, std::function<size_t (size_t at, size_t n)> const& where);
	void notify_contents ();
	void notify_layering ();
	void notify_added (boost::shared_ptr<Region>);
	void notify_removed (boost::shared_ptr<Region>);

	SessionContext& _session;
	std::string _name;
	bool _hidden;
	uint32_t _refcnt = 0;
	mutable Glib::Threads::RWLock _region_lock;
	RegionList _regions;            // sorted by position
	std::vector<Region*> _by_layer; // the stacking, bottom first, for read()
	RegionList _stacking;           // bottom first
	std::map<Region const*, std::unique_ptr<Kiln::ScopedConnection>> _region_connections;
	/* every region the playlist has followed, by id, for undo */
	std::map<Kiln::ID, boost::weak_ptr<Region>> _known;

	/* another audio region of r's sources, unmuted and at its gain, that
	 * ends where r starts (front) or starts where it ends, and goes on in
	 * the sources from there: r carries on a piece it was split from.
	 * Called under the region lock; audio-thread safe. */
	bool continues (AudioRegion const& r, bool front) const;

	/* the length of the range a cut or copy was made from */
	samplecnt_t _range_length = 0;
	/* the pieces of the regions overlapping the range, cut at its edges */
	std::vector<boost::shared_ptr<Region>> pieces_of (samplepos_t start, samplepos_t end) const;

	int _frozen = 0;
	Kiln::ID _orig_track_id { uint64_t (0) };
	bool _pending_contents = false;
	bool _pending_layering = false;
	std::vector<std::pair<bool, boost::weak_ptr<Region>>> _pending_regions; // true: added
};

} // namespace SORREL
