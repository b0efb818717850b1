/* PasteContext and ItemCounts: what one paste of the cut buffer has used
 * so far, so that lanes of the same kind take the buffer's items in turn.
 * GUI thread only. */
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "sorrel/chan_count.h"
#include "tessera/parameter.h"

class ItemCounts
{
public:
	/* how many of the buffer's lists of that parameter were taken */
	uint32_t n_lists (Tessera::Parameter const& p) const
	{
		std::map<Tessera::Parameter, uint32_t>::const_iterator i = _lists.find (p);
		return i == _lists.end () ? 0 : i->second;
	}
	void increase_n_lists (Tessera::Parameter const& p) { ++_lists[p]; }
	/* how many of the buffer's playlists of that data type were taken */
	uint32_t n_playlists (SORREL::DataType t) const
	{
		std::map<uint32_t, uint32_t>::const_iterator i = _playlists.find (t);
		return i == _playlists.end () ? 0 : i->second;
	}
	void increase_n_playlists (SORREL::DataType t) { ++_playlists[t]; }
	/* how many of the buffer's note buffers were taken */
	uint32_t n_midi_notes () const { return _midi_notes; }
	void increase_n_midi_notes () { ++_midi_notes; }

private:
	std::map<uint32_t, uint32_t> _playlists;
	std::map<Tessera::Parameter, uint32_t> _lists;
	uint32_t _midi_notes = 0;
};

struct PasteContext {
	PasteContext (uint32_t count, float times, ItemCounts const& counts, bool greedy)
		: count (count)
		, times (times)
		, counts (counts)
		, greedy (greedy)
	{
	}

	/* the number of this paste at the same place, from 0 */
	uint32_t count;
	/* how many times the buffer goes in */
	float times;
	ItemCounts counts;
	/* a single list of another kind may be taken */
	bool greedy;
	/* the lanes that took something of this paste: a MIDI region offers
	 * it to its lane's automation lanes before the editor comes to them,
	 * and a lane takes one item per paste */
	std::set<void const*> offered;
};
