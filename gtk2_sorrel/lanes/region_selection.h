/* RegionSelection: a set of region views in the order they were added,
 * also kept ordered by their regions' layers (lowest first), with the ids
 * of regions to select once their views exist. A view leaves every
 * selection by itself when it goes away.
 *
 * GUI thread only. */
#pragma once

#include <list>
#include <set>

#include <boost/shared_ptr.hpp>

#include "kiln/id.h"
#include "kiln/scoped_connections.h"
#include "sorrel/types.h"

class RegionView;
class TimeAxisView;

class RegionSelection : public std::list<RegionView*>
{
public:
	RegionSelection ();
	RegionSelection (RegionSelection const&);

	RegionSelection& operator= (RegionSelection const&);

	/* false when the view is held already or its region is in no playlist */
	bool add (RegionView*);
	bool remove (RegionView*);
	bool contains (RegionView*) const;
	bool contains (boost::shared_ptr<SORREL::Region>) const;
	bool involves (TimeAxisView const&) const;

	void clear_all ();

	SORREL::samplepos_t start () const;
	/* the last sample of the latest region */
	SORREL::samplepos_t end_sample () const;
	uint32_t n_midi_regions () const;

	/* in lane order, then by position */
	void sort_by_position_and_track ();
	std::list<RegionView*> const& by_layer () const { return _bylayer; }
	void by_position (std::list<RegionView*>&) const;
	void by_track (std::list<RegionView*>&) const;

	std::set<boost::shared_ptr<SORREL::Playlist>> playlists () const;
	std::list<boost::shared_ptr<SORREL::Region>> regionlist () const;

	/* regions to select once their views exist */
	std::list<Kiln::ID> pending;

private:
	void remove_it (RegionView*);
	void add_to_layer (RegionView*);

	std::list<RegionView*> _bylayer;
	Kiln::ScopedConnection _death_connection;
};
