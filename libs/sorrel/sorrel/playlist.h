/* Playlist: the ordered regions of one track's timeline, and the read
 * that mixes them into a buffer (the highest layer wins where regions
 * overlap).
 *
 * Edits and state in non-audio threads; each edit takes the region
 * lock for writing. read() is audio-thread safe: it only try-locks the
 * region lock and reports a busy playlist instead of waiting. */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <glibmm/threads.h>

#include <kiln/id.h>
#include <kiln/signals.h>
#include <kiln/stateful_destructible.h>

#include "sorrel/types.h"

namespace SORREL {

class Session;

class Playlist : public Kiln::StatefulDestructible, public boost::enable_shared_from_this<Playlist>
{
public:
	Playlist (Session&, std::string const& name, bool hidden = false);
	Playlist (Session&, XMLNode const&);
	~Playlist () override;

	std::string const& name () const { return _name; }
	void               set_name (std::string const&);

	/* One-byte flag: hidden playlists are skipped by
	 * SessionPlaylists::foreach and never offered to the user. */
	bool hidden () const { return _hidden; }

	/* Adds a region at a position; its layer becomes the top one. */
	void add_region (boost::shared_ptr<Region>, samplepos_t position);
	int remove_region (boost::shared_ptr<Region>);
	void clear ();

	RegionList region_list () const;
	uint32_t n_regions () const;
	bool empty () const { return n_regions () == 0; }
	boost::shared_ptr<Region> region_by_id (Kiln::ID const&) const;
	boost::shared_ptr<Region> top_region_at (samplepos_t) const;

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

	/* Emitted after regions were added, removed or changed. */
	Kiln::Signal0<void> ContentsChanged;
	/* Emitted when the use count goes from 0 to 1 (true) or 1 to 0. */
	Kiln::Signal1<void, bool> InUse;

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

private:
	friend class Region;
	void relayer_sorted ();

	Session& _session;
	std::string _name;
	bool _hidden;
	uint32_t _refcnt = 0;
	mutable Glib::Threads::RWLock _region_lock;
	RegionList _regions; // sorted by position
	std::vector<Region*> _by_layer; // the same, lowest layer first, for read()
};

} // namespace SORREL
