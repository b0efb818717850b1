/*
 * Keeps a set of regions on a timeline, works out which lies over which, and mixes the audio ones
 * on reading. _regions is sorted by position, _stacking runs from bottom to top, and _by_layer
 * holds the raw pointers that read() paints from; edits change them under the writer lock and call
 * relayer() to bring layers and pointers up to date. Signals go out after the lock is released,
 * and freeze() with thaw() holds them back through a compound edit. follow() listens to each
 * region, so a move made on the region itself also re-sorts the playlist.
 */
#include "sorrel/playlist.h"
#include "sorrel/midi_region.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <kiln/xml++.h>

#include "sorrel/audio_region.h"
#include "sorrel/config_types.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/region_factory.h"
#include "sorrel/session_context.h"
#include "sorrel/session_exception.h"

namespace SORREL {

Playlist::Playlist (SessionContext& s, std::string const& name, bool hidden)
	: _session (s)
	, _name (xml_valid_text (name))
	, _hidden (hidden)
{
}

void
Playlist::set_name (std::string const& n)
{
	/* saved with the session, whose file holds UTF-8 only */
	const std::string was = _name;
	_name = xml_valid_text (n);
	if (_name != was) {
		// The old name is passed along because the playlist already carries the new one.
		_session.playlist_renamed (*this, was);
	}
}

Playlist::Playlist (SessionContext& s, XMLNode const& node)
	: _session (s)
	, _hidden (false)
{
	// No shared pointer to this object exists yet, so set_state() leaves the regions without owner
	// and unfollowed. The creator has to call adopt_regions() once the playlist is held by one.
	if (set_state (node, 0)) {
		throw SessionFailed ("a playlist in the session file is damaged");
	}
}

Playlist::~Playlist () {}

namespace {
bool
by_position (boost::shared_ptr<Region> const& a, boost::shared_ptr<Region> const& b)
{
	// Regions that start together are ordered by layer, the lower first.
	if (a->position () != b->position ()) {
		return a->position () < b->position ();
	}
	return a->layer () < b->layer ();
}
} // namespace

void
Playlist::add_region (boost::shared_ptr<Region> r, samplepos_t position)
{
	{
		Glib::Threads::RWLock::WriterLock lm (_region_lock);
		// The field is written directly because a change signal sent from here could reach
		// region_changed(), which takes the lock already held.
		r->_position = std::max<samplepos_t> (0, position);
		r->set_playlist (shared_from_this ());
		_regions.push_back (r);
		_regions.sort (by_position);
		// A new region goes on top of the stack, so relayer() puts it above whatever it overlaps.
		_stacking.push_back (r);
		relayer ();
	}
	follow (r);
	/* a hidden playlist (a range cut or copied, held from 0) is not played */
	if (!_hidden) {
		_session.maybe_update_session_range (r->position (), r->end ());
	}
	notify_added (r);
	notify_layering ();
	notify_contents ();
}

void
Playlist::duplicate (boost::shared_ptr<Region> r, samplepos_t position, samplecnt_t gap, float times)
{
	if (!r || times <= 0 || gap <= 0) {
		return;
	}
	// The first copy lands on position itself. With times 2.5, a gap of 1000 and a region of 1000,
	// two full copies go to 0 and 1000 past position, and one of 500 goes to 2000 past it.
	int const whole = (int) std::floor (times);
	for (int i = 0; i < whole; ++i) {
		boost::shared_ptr<Region> c = RegionFactory::create (r, true);
		add_region (c, position + i * gap);
	}
	samplecnt_t const rest = (samplecnt_t) ((times - whole) * r->length ());
	if (rest > 0) {
		boost::shared_ptr<Region> c = RegionFactory::create (r, true);
		c->set_length (rest);
		add_region (c, position + whole * gap);
	}
}

void
Playlist::duplicate_range (samplepos_t start, samplepos_t end, float times)
{
	if (end < start || times <= 0) {
		return;
	}
	// Both ends belong to the range, so 0 to 999 spans 1000 samples.
	samplecnt_t const gap = end - start + 1;
	/* the pieces first: adding copies changes what the range touches */
	std::vector<boost::shared_ptr<Region>> const pieces = pieces_of (start, end);
	int const whole = (int) std::ceil (times);
	for (int i = 1; i <= whole; ++i) {
		// Counting starts at 1 because the original fills the first place. For times 2.5 and a gap
		// of 1000 the third round has a limit of 500: a piece at offset 600 is left out, and one
		// at offset 300 with length 400 is shortened to 200.
		samplecnt_t const limit = i <= times ? gap : (samplecnt_t) ((times - (i - 1)) * gap);
		for (boost::shared_ptr<Region> const& p : pieces) {
			samplecnt_t const offset = p->position () - start;
			if (offset >= limit) {
				continue;
			}
			boost::shared_ptr<Region> c = RegionFactory::create (p, true);
			c->set_length (std::min (p->length (), limit - offset));
			add_region (c, p->position () + i * gap);
		}
	}
}

// Gives trimmed copies of what lies in the range, still at their absolute positions and not yet in
// a playlist. The originals are not changed.
std::vector<boost::shared_ptr<Region>>
Playlist::pieces_of (samplepos_t start, samplepos_t end) const
{
	std::vector<boost::shared_ptr<Region>> pieces;
	/* bottom first, so that copies added in turn stack as these did */
	RegionList touched = regions_touched (start, end);
	touched.sort ([] (boost::shared_ptr<Region> const& a, boost::shared_ptr<Region> const& b) {
		return a->layer () < b->layer ();
	});
	for (boost::shared_ptr<Region> const& r : touched) {
		boost::shared_ptr<Region> c = RegionFactory::create (r, true);
		// A region at 100 to 299 with start 0, taken over 150 to 249, gives a copy at 150 of
		// length 100 whose start is 50, so the same sound stays at the same place.
		samplepos_t const from = std::max (r->position (), start);
		samplepos_t const to = std::min (r->last_sample (), end);
		/* the length first: the start is kept within the sources */
		c->set_length (to - from + 1);
		c->set_start (r->start () + (from - r->position ()));
		c->set_position (from);
		pieces.push_back (c);
	}
	return pieces;
}

void
Playlist::duplicate_until (boost::shared_ptr<Region> r, samplepos_t position, samplecnt_t gap, samplepos_t end)
{
	if (!r || gap <= 0) {
		return;
	}
	for (samplepos_t at = position; at < end; at += gap) {
		boost::shared_ptr<Region> c = RegionFactory::create (r, true);
		// The last copy is shortened to stop at end: with a gap and length of 1000 and an end of
		// 2500, the copy at 2000 keeps 500.
		if (at + c->length () > end) {
			c->set_length (end - at);
		}
		add_region (c, at);
	}
}

void
Playlist::duplicate_ranges (std::list<AudioRange> const& ranges, float times)
{
	for (AudioRange const& r : ranges) {
		// The ranges are handled in turn, so a later range also picks up copies that an earlier
		// one placed inside it.
		duplicate_range (r.start, r.end, times);
	}
}

boost::shared_ptr<Playlist>
Playlist::copy (samplepos_t start, samplepos_t end)
{
	boost::shared_ptr<Playlist> ret (new Playlist (_session, _name + ".cut", true));
	if (end < start) {
		return ret;
	}
	// Kept apart from the regions, so that silence at the end of the range survives a paste.
	ret->_range_length = end - start + 1;
	ret->freeze ();
	for (boost::shared_ptr<Region> const& p : pieces_of (start, end)) {
		// Positions in the result count from the start of the range.
		ret->add_region (p, p->position () - start);
	}
	ret->thaw ();
	return ret;
}

boost::shared_ptr<Playlist>
Playlist::cut (samplepos_t start, samplepos_t end)
{
	// The copy must come first, since partition() takes the material out.
	boost::shared_ptr<Playlist> ret = copy (start, end);
	partition (start, end, true);
	return ret;
}

boost::shared_ptr<Playlist>
Playlist::copy (std::list<AudioRange> const& ranges)
{
	boost::shared_ptr<Playlist> ret (new Playlist (_session, _name + ".cut", true));
	if (ranges.empty ()) {
		return ret;
	}
	// The pieces are placed relative to the earliest start, which keeps the gaps between ranges.
	// Ranges 100 to 199 and 300 to 399 give a length of 300, with the second one's material from
	// 200 on.
	samplepos_t first = max_samplepos;
	samplepos_t last = 0;
	for (AudioRange const& r : ranges) {
		first = std::min (first, r.start);
		last = std::max (last, r.end);
	}
	ret->_range_length = last - first + 1;
	ret->freeze ();
	for (AudioRange const& r : ranges) {
		if (r.end < r.start) {
			continue;
		}
		for (boost::shared_ptr<Region> const& p : pieces_of (r.start, r.end)) {
			ret->add_region (p, p->position () - first);
		}
	}
	ret->thaw ();
	return ret;
}

boost::shared_ptr<Playlist>
Playlist::cut (std::list<AudioRange> const& ranges)
{
	boost::shared_ptr<Playlist> ret = copy (ranges);
	freeze ();
	for (AudioRange const& r : ranges) {
		partition (r.start, r.end, true);
	}
	thaw ();
	return ret;
}

samplecnt_t
Playlist::length_with_end_space () const
{
	std::pair<samplepos_t, samplepos_t> const e = get_extent ();
	// A cut of 1000 samples whose last region ends at 600 still counts as 1000. With no regions
	// the extent ends at 0 and the range length decides.
	return std::max (_range_length, e.second);
}

void
Playlist::paste (boost::shared_ptr<Playlist> other, samplepos_t position, float times)
{
	if (!other || other.get () == this) {
		return;
	}
	RegionList stacked = other->region_list ();
	// Adding from the bottom layer up makes the copies stack as the pasted regions did, because
	// add_region() puts each one on top.
	stacked.sort ([] (boost::shared_ptr<Region> const& a, boost::shared_ptr<Region> const& b) {
		return a->layer () < b->layer ();
	});
	samplecnt_t const shift = other->length_with_end_space ();
	// The fraction is dropped and at least one copy is made: 2.7 gives 2, and 0 gives 1.
	int const whole = std::max (1, (int) std::floor (times));
	freeze ();
	for (int i = 0; i < whole; ++i) {
		for (boost::shared_ptr<Region> const& r : stacked) {
			add_region (RegionFactory::create (r, true), position + i * shift + r->position ());
		}
	}
	thaw ();
}

// Divides the regions that cross the borders of start to end, both included. With cut the inside
// is removed, otherwise it stays as a region of its own. Divided regions are replaced by trimmed
// copies instead of being changed in place.
void
Playlist::partition (samplepos_t start, samplepos_t end, bool cut)
{
	if (end < start) {
		return;
	}
	std::vector<boost::shared_ptr<Region>> gone;
	std::vector<boost::shared_ptr<Region>> made;
	{
		Glib::Threads::RWLock::WriterLock lm (_region_lock);
		// The loop walks a copy because _regions is edited inside it.
		RegionList const before (_regions);
		for (boost::shared_ptr<Region> const& r : before) {
			samplepos_t const pos = r->position ();
			samplepos_t const last = r->last_sample ();
			if (last < start || pos > end) {
				continue;
			}
			bool const crosses = pos < start || last > end;
			// Without cut, a region wholly inside the range needs no division.
			if (!crosses && !cut) {
				continue;
			}
			std::vector<boost::shared_ptr<Region>> pieces;
			/* from and to both included */
			auto piece = [&] (samplepos_t from, samplepos_t to) {
				boost::shared_ptr<Region> c = RegionFactory::create (r, true);
				c->set_length (to - from + 1);
				c->set_start (r->start () + (from - pos));
				c->_position = from;
				// Marks only the edges made here. Cutting 300 to 599 from a region at 0 to 999
				// leaves 0 to 299 with a new back edge and 600 to 999 with a new front edge.
				c->cut_at (from != pos, to != last);
				c->set_playlist (shared_from_this ());
				pieces.push_back (c);
			};
			if (pos < start) {
				piece (pos, start - 1);
			}
			if (!cut) {
				piece (std::max (pos, start), std::min (last, end));
			}
			if (last > end) {
				piece (end + 1, last);
			}
			// The pieces take the old region's place in the stack, so what lay over or under it
			// keeps its order.
			auto s = std::find (_stacking.begin (), _stacking.end (), r);
			_stacking.insert (s, pieces.begin (), pieces.end ());
			_stacking.erase (std::find (_stacking.begin (), _stacking.end (), r));
			_regions.remove (r);
			_regions.insert (_regions.end (), pieces.begin (), pieces.end ());
			gone.push_back (r);
			made.insert (made.end (), pieces.begin (), pieces.end ());
		}
		// Nothing was changed, so no signal is due.
		if (gone.empty ()) {
			return;
		}
		_regions.sort (by_position);
		relayer ();
	}
	for (boost::shared_ptr<Region> const& r : gone) {
		// gone still holds the region, so the raw pointer used as key is valid, and the connection
		// ends before listeners hear of the removal.
		_region_connections.erase (r.get ());
		r->set_playlist (boost::weak_ptr<Playlist> ());
		notify_removed (r);
	}
	for (boost::shared_ptr<Region> const& r : made) {
		follow (r);
		notify_added (r);
	}
	notify_layering ();
	notify_contents ();
}

void
Playlist::ripple (samplepos_t start, samplecnt_t distance, RegionList const& exclude)
{
	if (distance == 0) {
		return;
	}
	// The regions are gathered before the first move, since each move can re-sort _regions through
	// region_changed().
	RegionList moving;
	for (boost::shared_ptr<Region> const& r : region_list ()) {
		if (r->position () >= start && std::find (exclude.begin (), exclude.end (), r) == exclude.end ()) {
			moving.push_back (r);
		}
	}
	freeze ();
	for (boost::shared_ptr<Region> const& r : moving) {
		// A backward move stops at 0, so regions near the start can lose the distance between
		// them.
		r->set_position (std::max<samplepos_t> (0, r->position () + distance));
	}
	thaw ();
}

void
Playlist::shift (samplepos_t at, samplecnt_t distance, bool move_intersected, bool ignore_music_glue)
{
	if (distance == 0) {
		return;
	}
	RegionList moving;
	for (boost::shared_ptr<Region> const& r : region_list ()) {
		if (r->last_sample () < at) {
			continue;
		}
		// This region starts before the given point but reaches it, so it moves only on request.
		if (r->position () < at && !move_intersected) {
			continue;
		}
		// Regions locked to something other than audio time stay put unless the caller overrides
		// that.
		if (!ignore_music_glue && r->position_lock_style () != AudioTime) {
			continue;
		}
		moving.push_back (r);
	}
	freeze ();
	for (boost::shared_ptr<Region> const& r : moving) {
		r->set_position (std::max<samplepos_t> (0, r->position () + distance));
	}
	thaw ();
}

void
Playlist::split (MusicSample const& at)
{
	RegionList const crossing = regions_at (at.sample);
	freeze ();
	for (boost::shared_ptr<Region> const& r : crossing) {
		split_region (r, at.sample);
	}
	thaw ();
}

boost::shared_ptr<Region>
Playlist::split_region (boost::shared_ptr<Region> r, samplepos_t pos)
{
	// pos is the first sample of the right part, so a region at 0 to 999 can be split from 1 to
	// 999. Position 0 would leave nothing on the left. A region of another playlist or a locked
	// one is refused with an empty pointer.
	if (!r || r->playlist ().get () != this || pos <= r->position () || pos > r->last_sample () || r->locked ()) {
		return boost::shared_ptr<Region> ();
	}
	freeze ();
	// The copy must be made while r still has its full length, or the right part would be gone.
	boost::shared_ptr<Region> right = RegionFactory::create (r);
	right->trim_front (pos);
	right->cut_at (true, false);
	r->trim_end (pos - 1);
	r->cut_at (false, true);
	add_region (right, pos);
	thaw ();
	return right;
}

void
Playlist::nudge_after (samplepos_t start, samplecnt_t distance, bool forwards)
{
	ripple (start, forwards ? distance : -distance, RegionList ());
}

bool
Playlist::region_is_shuffle_constrained (boost::shared_ptr<Region>) const
{
	return n_regions () > 1;
}

void
Playlist::shuffle (boost::shared_ptr<Region> r, int dir)
{
	// Neighbours are taken in position order, and at either end of the list there is nothing to
	// trade with.
	RegionList const rl = region_list ();
	auto i = std::find (rl.begin (), rl.end (), r);
	if (i == rl.end () || dir == 0) {
		return;
	}
	boost::shared_ptr<Region> other;
	if (dir > 0) {
		if (++i == rl.end ()) {
			return;
		}
		other = *i;
	} else {
		if (i == rl.begin ()) {
			return;
		}
		other = *--i;
	}
	boost::shared_ptr<Region> const first = dir > 0 ? r : other;
	boost::shared_ptr<Region> const second = dir > 0 ? other : r;
	/* the later one takes the earlier's start, the earlier ends where the later did */
	samplepos_t const from = first->position ();
	samplepos_t const to = second->end ();
	freeze ();
	second->set_position (from);
	// A region of 100 at 0 and one of 50 at 200 end up at 150 and 0, so the pair still spans 0 to
	// 250. The maximum matters when they overlap and the earlier one is longer, as it would
	// otherwise move before from.
	first->set_position (std::max (from, to - first->length ()));
	thaw ();
}

int
Playlist::remove_region (boost::shared_ptr<Region> r)
{
	{
		Glib::Threads::RWLock::WriterLock lm (_region_lock);
		auto i = std::find (_regions.begin (), _regions.end (), r);
		if (i == _regions.end ()) {
			return -1;
		}
		_regions.erase (i);
		_stacking.remove (r);
		// This also rebuilds the raw pointers under the same lock, so read() does not meet one to
		// a region that has left.
		relayer ();
	}
	_region_connections.erase (r.get ());
	r->set_playlist (boost::weak_ptr<Playlist> ());
	notify_removed (r);
	notify_layering ();
	notify_contents ();
	return 0;
}

int
Playlist::replace_region (boost::shared_ptr<Region> old, boost::shared_ptr<Region> now, samplepos_t position)
{
	if (!now || old == now) {
		return -1;
	}
	{
		Glib::Threads::RWLock::WriterLock lm (_region_lock);
		auto i = std::find (_regions.begin (), _regions.end (), old);
		auto at = std::find (_stacking.begin (), _stacking.end (), old);
		// Both lookups come before any change, so a failure leaves the playlist as it was.
		if (i == _regions.end () || at == _stacking.end ()) {
			return -1;
		}
		// The new region takes the old one's slot in the stack below and so keeps its height among
		// the others.
		_regions.erase (i);
		*at = now;
		now->_position = std::max<samplepos_t> (0, position);
		now->set_playlist (shared_from_this ());
		_regions.push_back (now);
		_regions.sort (by_position);
		relayer ();
	}
	_region_connections.erase (old.get ());
	old->set_playlist (boost::weak_ptr<Playlist> ());
	follow (now);
	if (!_hidden) {
		_session.maybe_update_session_range (now->position (), now->end ());
	}
	notify_removed (old);
	notify_added (now);
	notify_layering ();
	notify_contents ();
	return 0;
}

void
Playlist::clear ()
{
	RegionList gone;
	{
		Glib::Threads::RWLock::WriterLock lm (_region_lock);
		// The swap keeps the regions alive until their removal has been announced.
		gone.swap (_regions);
		_stacking.clear ();
		relayer ();
	}
	_region_connections.clear ();
	for (auto& r : gone) {
		notify_removed (r);
	}
	notify_contents ();
}

void
Playlist::drop_regions ()
{
	clear ();
}

void
Playlist::follow (boost::shared_ptr<Region> r)
{
	// Remembered by ID even after the region leaves, so that set_state() can hand a saved state
	// back to the same object. The reference is weak and does not keep the region alive.
	_known[r->id ()] = r;
	std::unique_ptr<Kiln::ScopedConnection>& c = _region_connections[r.get ()];
	// Replacing the connection means that following a region twice does not deliver its changes
	// twice.
	c.reset (new Kiln::ScopedConnection);
	// A shared pointer in the handler would let the region's own signal keep the region alive.
	boost::weak_ptr<Region> w (r);
	r->PropertyChanged.connect_same_thread (
		*c, [this, w] (Kiln::PropertyChange const& what) { region_changed (w, what); });
}

void
Playlist::region_changed (boost::weak_ptr<Region> w, Kiln::PropertyChange const& what)
{
	boost::shared_ptr<Region> r = w.lock ();
	if (!r) {
		return;
	}
	bool layers = false;
	if (what.contains (bounds_change)) {
		{
			Glib::Threads::RWLock::WriterLock lm (_region_lock);
			// A new position or length can change both the order in time and the overlaps, so
			// sorting and layering are done again.
			_regions.sort (by_position);
			layers = relayer ();
		}
		if (!_hidden) {
			_session.maybe_update_session_range (r->position (), r->end ());
		}
	}
	if (layers) {
		notify_layering ();
	}
	Kiln::PropertyChange content = bounds_change;
	// Muting and opacity change what is heard but not the order, so they send only the contents
	// signal.
	content.add (Properties::muted);
	content.add (Properties::opaque);
	if (what.contains (content)) {
		notify_contents ();
	}
}

// Gives each region the layer just above the highest one it overlaps further down the stack, and
// reports whether a layer changed. Regions at 0 to 99, 50 to 149 and 120 to 199, stacked in that
// order, get 0, 1 and 2, while one alone at 300 gets 0. The caller must hold the writer lock and
// send the layering signal after releasing it.
bool
Playlist::relayer ()
{
	bool changed = false;
	std::vector<Region*> placed;
	placed.reserve (_stacking.size ());
	for (auto const& r : _stacking) {
		layer_t l = 0;
		for (Region const* below : placed) {
			if (below->overlaps (r->position (), r->last_sample ())) {
				l = std::max (l, below->layer () + 1);
			}
		}
		if (l != r->layer ()) {
			r->set_layer_only (l);
			changed = true;
		}
		placed.push_back (r.get ());
	}
	// Needed even when no layer changed, because a region may have joined or left.
	relayer_sorted ();
	return changed;
}

// Takes r out of the stack, asks where for its new index and puts it back there. where gets the
// old index and the number of regions left, and sees _stacking without r. It runs under the writer
// lock, so it must not call methods that take _region_lock. An index past the end is brought back
// to the top.
void
Playlist::restack (boost::shared_ptr<Region> r, std::function<size_t (size_t at, size_t n)> const& where)
{
	bool layers;
	{
		Glib::Threads::RWLock::WriterLock lm (_region_lock);
		auto i = std::find (_stacking.begin (), _stacking.end (), r);
		if (i == _stacking.end ()) {
			return;
		}
		const size_t at = std::distance (_stacking.begin (), i);
		_stacking.erase (i);
		const size_t to = std::min (where (at, _stacking.size ()), _stacking.size ());
		auto j = _stacking.begin ();
		std::advance (j, to);
		_stacking.insert (j, r);
		layers = relayer ();
	}
	if (layers) {
		notify_layering ();
		notify_contents ();
	}
}

void
Playlist::raise_region (boost::shared_ptr<Region> r)
{
	/* above the next region up that it overlaps, so the step shows */
	restack (r, [this, r] (size_t at, size_t n) {
		size_t k = 0;
		for (auto const& o : _stacking) {
			// With r taken out, index at is the region that was directly above it. If r was at 1
			// of four and overlaps only the old number 3, that one is now at 2 and r goes to 3.
			// Without an overlap above, r goes to the top.
			if (k >= at && o->overlaps (r->position (), r->last_sample ())) {
				return k + 1;
			}
			++k;
		}
		return n;
	});
}

void
Playlist::lower_region (boost::shared_ptr<Region> r)
{
	restack (r, [this, r] (size_t at, size_t) {
		size_t found = 0;
		size_t k = 0;
		for (auto const& o : _stacking) {
			if (k >= at) {
				break;
			}
			if (o->overlaps (r->position (), r->last_sample ())) {
				// The last match is the nearest overlapping region below. Taking its index puts r
				// directly under it, and without a match r goes to the bottom.
				found = k;
			}
			++k;
		}
		return found;
	});
}

void
Playlist::raise_region_to_top (boost::shared_ptr<Region> r)
{
	restack (r, [] (size_t, size_t n) { return n; });
}

void
Playlist::lower_region_to_bottom (boost::shared_ptr<Region> r)
{
	restack (r, [] (size_t, size_t) { return (size_t) 0; });
}

void
Playlist::set_layer (boost::shared_ptr<Region> r, layer_t l)
{
	restack (r, [this, l] (size_t, size_t n) {
		size_t k = 0;
		for (auto const& o : _stacking) {
			// r is placed under the first region that has this layer or a higher one. Its own
			// layer is then derived from overlaps, so a region that overlaps nothing still ends up
			// on 0.
			if (o->layer () >= l) {
				return k;
			}
			++k;
		}
		return n;
	});
}

layer_t
Playlist::top_layer () const
{
	Glib::Threads::RWLock::ReaderLock lm (_region_lock);
	layer_t top = 0;
	for (auto const& r : _regions) {
		top = std::max (top, r->layer ());
	}
	return top;
}

boost::shared_ptr<Region>
Playlist::top_unmuted_region_at (samplepos_t p) const
{
	Glib::Threads::RWLock::ReaderLock lm (_region_lock);
	boost::shared_ptr<Region> top;
	for (auto const& r : _regions) {
		// Of two regions on the same layer, the one that comes first in time order is kept.
		if (!r->muted () && r->covers (p) && (!top || r->layer () > top->layer ())) {
			top = r;
		}
	}
	return top;
}

boost::shared_ptr<Region>
Playlist::find_next_region (samplepos_t pos, RegionPoint point, int direction) const
{
	Glib::Threads::RWLock::ReaderLock lm (_region_lock);
	boost::shared_ptr<Region> best;
	samplecnt_t best_distance = max_samplepos;
	for (auto const& r : _regions) {
		samplepos_t at;
		switch (point) {
		case Start:
			at = r->position ();
			break;
		case End:
			// This is the last sample inside the region, whereas find_next_region_boundary() works
			// with end().
			at = r->last_sample ();
			break;
		default:
			at = r->sync_position ();
			break;
		}
		const samplecnt_t d = direction > 0 ? at - pos : pos - at;
		// A region exactly at pos counts, at distance 0, and the first of equally near ones wins.
		// A direction of 0 searches backwards.
		if (d >= 0 && d < best_distance) {
			best_distance = d;
			best = r;
		}
	}
	return best;
}

samplepos_t
Playlist::find_next_region_boundary (samplepos_t pos, int direction) const
{
	Glib::Threads::RWLock::ReaderLock lm (_region_lock);
	// Stays -1 when no boundary lies that way. One exactly at pos is passed over, so repeated
	// calls move on.
	samplepos_t best = -1;
	samplecnt_t best_distance = max_samplepos;
	for (auto const& r : _regions) {
		for (samplepos_t at : { r->position (), r->end () }) {
			const samplecnt_t d = direction > 0 ? at - pos : pos - at;
			if (d > 0 && d < best_distance) {
				best_distance = d;
				best = at;
			}
		}
	}
	return best;
}

// Finds the next start after pos of a region higher than anything covering pos. If the highest
// there is on layer 1, a later start on layer 1 is ignored and one on layer 2 counts. Where
// nothing covers pos, the next start on whichever layer is taken. max_samplepos means there is
// none.
samplepos_t
Playlist::find_next_top_layer_position (samplepos_t pos) const
{
	Glib::Threads::RWLock::ReaderLock lm (_region_lock);
	layer_t top = 0;
	bool any = false;
	for (auto const& r : _regions) {
		if (r->covers (pos)) {
			top = any ? std::max (top, r->layer ()) : r->layer ();
			any = true;
		}
	}
	samplepos_t best = max_samplepos;
	for (auto const& r : _regions) {
		if (r->position () > pos && (!any || r->layer () > top)) {
			best = std::min (best, r->position ());
		}
	}
	return best;
}

void
Playlist::freeze ()
{
	++_frozen;
}

void
Playlist::thaw (bool)
{
	// Calls nest, so only the outermost thaw() sends what was held back. One without a matching
	// freeze() does nothing.
	if (_frozen == 0 || --_frozen > 0) {
		return;
	}
	std::vector<std::pair<bool, boost::weak_ptr<Region>>> regions;
	// The queue is emptied before signals go out, so a handler that edits the playlist does not
	// disturb the loop. The flags below are cleared before their signals for the same reason.
	regions.swap (_pending_regions);
	for (auto const& e : regions) {
		if (e.first) {
			RegionAdded (e.second); /* EMIT SIGNAL */
		} else {
			RegionRemoved (e.second); /* EMIT SIGNAL */
		}
	}
	if (_pending_layering) {
		_pending_layering = false;
		LayeringChanged (); /* EMIT SIGNAL */
	}
	if (_pending_contents) {
		_pending_contents = false;
		ContentsChanged (); /* EMIT SIGNAL */
	}
}

void
Playlist::notify_contents ()
{
	if (_frozen) {
		_pending_contents = true;
		return;
	}
	ContentsChanged (); /* EMIT SIGNAL */
}

void
Playlist::notify_layering ()
{
	if (_frozen) {
		_pending_layering = true;
		return;
	}
	LayeringChanged (); /* EMIT SIGNAL */
}

void
Playlist::notify_added (boost::shared_ptr<Region> r)
{
	if (_frozen) {
		// Held weakly, so a region may be gone by the time of thaw(), and listeners must check the
		// pointer they get.
		_pending_regions.push_back (std::make_pair (true, boost::weak_ptr<Region> (r)));
		return;
	}
	RegionAdded (r); /* EMIT SIGNAL */
}

void
Playlist::notify_removed (boost::shared_ptr<Region> r)
{
	if (_frozen) {
		_pending_regions.push_back (std::make_pair (false, boost::weak_ptr<Region> (r)));
		return;
	}
	RegionRemoved (r); /* EMIT SIGNAL */
}

RegionList
Playlist::region_list () const
{
	Glib::Threads::RWLock::ReaderLock lm (_region_lock);
	// Returns a copy, so callers can loop over it and edit the playlist without holding the lock.
	return _regions;
}

uint32_t
Playlist::n_regions () const
{
	Glib::Threads::RWLock::ReaderLock lm (_region_lock);
	return (uint32_t) _regions.size ();
}

boost::shared_ptr<Region>
Playlist::region_by_id (Kiln::ID const& id) const
{
	Glib::Threads::RWLock::ReaderLock lm (_region_lock);
	for (auto const& r : _regions) {
		if (r->id () == id) {
			return r;
		}
	}
	return boost::shared_ptr<Region> ();
}

boost::shared_ptr<Region>
Playlist::top_region_at (samplepos_t p) const
{
	Glib::Threads::RWLock::ReaderLock lm (_region_lock);
	boost::shared_ptr<Region> top;
	for (auto const& r : _regions) {
		if (r->covers (p) && (!top || r->layer () > top->layer ())) {
			top = r;
		}
	}
	return top;
}

RegionList
Playlist::regions_at (samplepos_t p) const
{
	Glib::Threads::RWLock::ReaderLock lm (_region_lock);
	RegionList found;
	for (auto const& r : _regions) {
		if (r->covers (p)) {
			found.push_back (r);
		}
	}
	return found;
}

RegionList
Playlist::regions_touched (samplepos_t start, samplepos_t end) const
{
	Glib::Threads::RWLock::ReaderLock lm (_region_lock);
	RegionList found;
	for (auto const& r : _regions) {
		if (r->overlaps (start, end)) {
			found.push_back (r);
		}
	}
	return found;
}

std::pair<samplepos_t, samplepos_t>
Playlist::get_extent () const
{
	Glib::Threads::RWLock::ReaderLock lm (_region_lock);
	// With no regions the first value is max_samplepos and the second 0, a start after the end
	// that callers can test for.
	std::pair<samplepos_t, samplepos_t> e (max_samplepos, 0);
	for (auto const& r : _regions) {
		e.first = std::min (e.first, r->position ());
		e.second = std::max (e.second, r->end ());
	}
	return e;
}

bool
Playlist::read (Sample* buf, samplepos_t pos, samplecnt_t cnt, uint32_t chan, bool wait) const
{
	// Cleared before the lock is tried, so the caller has silence even when false is returned.
	memset (buf, 0, sizeof (Sample) * (size_t) cnt);
	if (wait) {
		_region_lock.reader_lock ();
	} else if (!_region_lock.reader_trylock ()) {
		return false;
	}
	/* lowest layer first: higher layers replace the lower ones where they
	 * play, crossfading with them under their fades */
	for (Region const* r : _by_layer) {
		if (r->position () >= pos + cnt || r->end () <= pos) {
			continue;
		}
		/* MIDI regions sound through no instrument here */
		if (AudioRegion const* ar = dynamic_cast<AudioRegion const*> (r)) {
			AudioRegion::Joins j { false, false };
			/* only reads that reach a default fade look for its neighbour */
			j.front = pos < ar->position () + AudioRegion::min_fade_length && continues (*ar, true);
			j.back = pos + cnt > ar->end () - AudioRegion::min_fade_length && continues (*ar, false);
			ar->read_over (buf, pos, cnt, chan, j);
		}
	}
	// The lock was taken by hand, so every path after it must come through here.
	_region_lock.reader_unlock ();
	return true;
}

// Tells whether another region carries on the same sources without a break at one end of r, in
// time and in the source. After a split at 300 of a region at 0 with start 0, the left part ends
// at 300 on both counts, just where the right part begins. Reads _regions without locking, so the
// caller must hold the lock.
bool
Playlist::continues (AudioRegion const& r, bool front) const
{
	for (boost::shared_ptr<Region> const& q : _regions) {
		AudioRegion const* a = dynamic_cast<AudioRegion const*> (q.get ());
		// A neighbour with another gain would make a step in level, so it does not count as a
		// continuation.
		if (!a || a == &r || a->muted () || a->scale_amplitude () != r.scale_amplitude () ||
		    a->sources () != r.sources ()) {
			continue;
		}
		if (front ? (a->end () == r.position () && a->start () + a->length () == r.start ())
			  : (a->position () == r.end () && a->start () == r.start () + r.length ())) {
			return true;
		}
	}
	return false;
}

void
Playlist::relayer_sorted ()
{
	/* painting in stacking order puts each region over the ones it
	 * overlaps lower down */
	_by_layer.clear ();
	for (auto const& r : _stacking) {
		// Raw pointers are enough because _stacking holds the regions, but this has to run
		// whenever that list changes.
		_by_layer.push_back (r.get ());
	}
}

// Finishes what set_state() could not do during construction: gives the regions their owner and
// begins to listen to them.
void
Playlist::adopt_regions ()
{
	RegionList rl = region_list ();
	for (auto& r : rl) {
		r->set_playlist (shared_from_this ());
		follow (r);
	}
}

void
Playlist::use ()
{
	// Only the first user and the last release send the signal, not the ones between.
	if (++_refcnt == 1) {
		InUse (true); /* EMIT SIGNAL */
	}
}

void
Playlist::release ()
{
	if (_refcnt == 0) {
		return;
	}
	if (--_refcnt == 0) {
		InUse (false); /* EMIT SIGNAL */
	}
}

void
Playlist::foreach_region (std::function<void (boost::shared_ptr<Region>)> const& f)
{
	// f runs on a copy of the list and without the lock, so it may add or remove regions.
	RegionList rl = region_list ();
	for (auto& r : rl) {
		f (r);
	}
}

void
Playlist::get_equivalent_regions (boost::shared_ptr<Region> const& other,
				  std::vector<boost::shared_ptr<Region>>& results) const
{
	// Without a configuration, one region enclosing the other counts as equivalent.
	RegionEquivalence const how = Config ? Config->get_region_equivalence () : Enclosed;
	for (boost::shared_ptr<Region> const& r : region_list ()) {
		bool same = false;
		switch (how) {
		case Exact:
			same = r->position () == other->position () && r->length () == other->length () &&
			       r->start () == other->start () && r->source () == other->source ();
			break;
		case Enclosed:
			// It does not matter which of the two encloses the other.
			same = (r->position () <= other->position () && r->last_sample () >= other->last_sample ()) ||
			       (other->position () <= r->position () && other->last_sample () >= r->last_sample ());
			break;
		case Overlap:
			same = r->overlaps (other->position (), other->last_sample ());
			break;
		case LayerTime:
			same = r->position () == other->position () && r->length () == other->length () &&
			       r->layer () == other->layer ();
			break;
		}
		if (same) {
			results.push_back (r);
		}
	}
}

void
Playlist::get_region_list_equivalent_regions (boost::shared_ptr<Region> const& other,
					      std::vector<boost::shared_ptr<Region>>& results) const
{
	for (boost::shared_ptr<Region> const& r : region_list ()) {
		// Position is left out, so copies placed elsewhere match, and so does other itself if it
		// is in this playlist.
		if (r->start () == other->start () && r->length () == other->length () &&
		    r->sources () == other->sources ()) {
			results.push_back (r);
		}
	}
}

void
Playlist::get_source_equivalent_regions (boost::shared_ptr<Region> const& other,
					 std::vector<boost::shared_ptr<Region>>& results) const
{
	for (boost::shared_ptr<Region> const& r : region_list ()) {
		for (auto const& src : r->sources ()) {
			if (std::find (other->sources ().begin (), other->sources ().end (), src) !=
			    other->sources ().end ()) {
				results.push_back (r);
				// Stops at the first shared source, so a region with two of them is listed once.
				break;
			}
		}
	}
}

bool
Playlist::uses_source (boost::shared_ptr<Source const> const& src) const
{
	if (!src) {
		return false;
	}
	Glib::Threads::RWLock::ReaderLock lm (_region_lock);
	for (boost::shared_ptr<Region> const& r : _regions) {
		for (boost::shared_ptr<Source> const& s : r->sources ()) {
			if (s == src) {
				return true;
			}
		}
	}
	return false;
}

XMLNode&
Playlist::get_state ()
{
	// Allocated here and not kept, so freeing it falls to the caller.
	XMLNode* node = new XMLNode ("Playlist");
	node->set_property ("id", id ());
	node->set_property ("name", _name);
	node->set_property ("type", std::string ("audio"));
	node->set_property ("hidden", _hidden);
	node->set_property ("orig-track-id", _orig_track_id);
	Glib::Threads::RWLock::ReaderLock lm (_region_lock);
	/* in stacking order, so that a reload stacks them the same way */
	for (auto const& r : _stacking) {
		node->add_child_nocopy (r->get_state ());
	}
	return *node;
}

int
Playlist::set_state (XMLNode const& node, int version)
{
	if (node.name () != "Playlist") {
		return -1;
	}
	Kiln::ID id;
	if (node.get_property ("id", id)) {
		_id = id;
	}
	node.get_property ("name", _name);
	node.get_property ("hidden", _hidden);
	node.get_property ("orig-track-id", _orig_track_id);
	/* a region taking its state must not restack the regions as they were */
	_region_connections.clear ();
	RegionList rl;
	for (XMLNode* child : node.children ("Region")) {
		std::string type;
		bool const midi = child->get_property ("type", type) && type == "midi";
		/* a region this playlist has held takes the state itself, so that
		 * the other undo steps naming it still reach the one played */
		boost::shared_ptr<Region> r;
		Kiln::ID rid;
		if (child->get_property ("id", rid)) {
			auto k = _known.find (rid);
			if (k != _known.end ()) {
				r = k->second.lock ();
			}
		}
		// The region is reused only if no other playlist owns it, its kind matches and it is not
		// already in the new list. A second node with the same ID therefore gets an object of its
		// own.
		boost::shared_ptr<Playlist> const owner = r ? r->playlist () : boost::shared_ptr<Playlist> ();
		if (r && (!owner || owner.get () == this) &&
		    (bool) boost::dynamic_pointer_cast<MidiRegion> (r) == midi &&
		    std::find (rl.begin (), rl.end (), r) == rl.end ()) {
			r->set_state (*child, version);
		} else if (midi) {
			r = MidiRegion::create (_session, *child);
		} else {
			r = AudioRegion::create (_session, *child);
		}
		rl.push_back (r);
	}
	{
		Glib::Threads::RWLock::WriterLock lm (_region_lock);
		// From here on rl holds the old regions and keeps them alive for the removal signals
		// below.
		_regions.swap (rl);
		_stacking = _regions;
		// The sort is stable, so regions on one layer keep the order in which they were saved.
		_stacking.sort ([] (boost::shared_ptr<Region> const& a, boost::shared_ptr<Region> const& b) {
			return a->layer () < b->layer ();
		});
		_regions.sort (by_position);
		relayer ();
	}
	_region_connections.clear ();
	boost::weak_ptr<Playlist> self;
	try {
		self = shared_from_this ();
	} catch (boost::bad_weak_ptr const&) {
		/* still being constructed: the owner sets it with adopt_regions() */
	}
	for (auto& r : _regions) {
		r->set_playlist (self);
		if (!self.expired ()) {
			follow (r);
		}
	}
	/* an undo replaces the regions by those of the state: the views of
	 * the old ones must go and the new ones be shown, a kept one anew */
	if (!self.expired ()) {
		for (auto const& r : rl) {
			notify_removed (r);
		}
		for (auto const& r : _regions) {
			notify_added (r);
		}
	}
	notify_layering ();
	notify_contents ();
	return 0;
}

} // namespace SORREL
