/*
 * Keeps the selected views in two lists that must hold the same views: the inherited one in order
 * of adding, and _bylayer. Changes go through add, remove and clear_all, which update both;
 * calling the inherited push_back or erase directly would leave _bylayer stale. Each selection
 * connects to the going-away signal and drops the view through remove. The queries walk the
 * inherited list, while by_position and by_track sort what they copy from _bylayer.
 */
#include "lanes/region_selection.h"

#include <algorithm>

#include "guikit/gtk_ui.h"
#include "sorrel/midi_region.h"
#include "sorrel/playlist.h"
#include "sorrel/region.h"

#include "lanes/region_view.h"
#include "lanes/time_axis_view.h"

using namespace SORREL;

namespace {

// The lane decides and position only breaks ties: a view on lane 1 at 9000 comes before one on
// lane 2 at 0.
bool
track_order (RegionView const* a, RegionView const* b)
{
	const int ao = a->get_time_axis_view ().order ();
	const int bo = b->get_time_axis_view ().order ();
	if (ao != bo) {
		return ao < bo;
	}
	return a->region ()->position () < b->region ()->position ();
}

bool
time_order (RegionView const* a, RegionView const* b)
{
	return a->region ()->position () < b->region ()->position ();
}

} // namespace

RegionSelection::RegionSelection ()
{
	RegionView::RegionViewGoingAway.connect (
		_death_connection, MISSING_INVALIDATOR, [this] (RegionView* rv) { remove_it (rv); },
		Guikit::UI::instance ());
}

// The base list starts empty and is filled through add, so that _bylayer is built as well. The
// copy makes its own connection, takes no pending ids, and leaves out views whose region is in no
// playlist by now.
RegionSelection::RegionSelection (RegionSelection const& other)
	: std::list<RegionView*> ()
{
	RegionView::RegionViewGoingAway.connect (
		_death_connection, MISSING_INVALIDATOR, [this] (RegionView* rv) { remove_it (rv); },
		Guikit::UI::instance ());
	for (RegionView* rv : other) {
		add (rv);
	}
}

RegionSelection&
RegionSelection::operator= (RegionSelection const& other)
{
	// Without this test, assigning a selection to itself would clear the very list the loop is
	// about to read.
	if (this != &other) {
		clear_all ();
		for (RegionView* rv : other) {
			add (rv);
		}
	}
	return *this;
}

void
RegionSelection::clear_all ()
{
	clear ();
	pending.clear ();
	_bylayer.clear ();
}

bool
RegionSelection::contains (RegionView* rv) const
{
	return std::find (begin (), end (), rv) != end ();
}

bool
RegionSelection::contains (boost::shared_ptr<Region> region) const
{
	return std::any_of (begin (), end (), [&] (RegionView* rv) { return rv->region () == region; });
}

bool
RegionSelection::involves (TimeAxisView const& tv) const
{
	return std::any_of (begin (), end (), [&] (RegionView* rv) { return &rv->get_time_axis_view () == &tv; });
}

bool
RegionSelection::add (RegionView* rv)
{
	if (!rv->region ()->playlist ()) {
		/* a region in no playlist cannot be edited */
		return false;
	}
	if (contains (rv)) {
		return false;
	}
	push_back (rv);
	add_to_layer (rv);
	return true;
}

void
RegionSelection::add_to_layer (RegionView* rv)
{
	const layer_t l = rv->region ()->layer ();
	// The view goes before the first higher layer, hence after its equals: adding layer 1 to
	// layers 0, 1, 2 puts it third.
	auto i = std::find_if (_bylayer.begin (), _bylayer.end (),
			       [l] (RegionView* o) { return o->region ()->layer () > l; });
	_bylayer.insert (i, rv);
}

void
RegionSelection::remove_it (RegionView* rv)
{
	remove (rv);
}

bool
RegionSelection::remove (RegionView* rv)
{
	iterator r = std::find (begin (), end (), rv);
	if (r == end ()) {
		return false;
	}
	_bylayer.remove (rv);
	// The id is read through the view, so a view that is going away must still have its region
	// when the signal arrives.
	const Kiln::ID id = rv->region ()->id ();
	pending.remove (id);
	erase (r);
	return true;
}

samplepos_t
RegionSelection::start () const
{
	// The maximum doubles as the mark for "nothing found", so an empty selection starts at 0.
	samplepos_t s = max_samplepos;
	for (RegionView* rv : *this) {
		s = std::min (s, rv->region ()->position ());
	}
	return s == max_samplepos ? 0 : s;
}

samplepos_t
RegionSelection::end_sample () const
{
	samplepos_t e = 0;
	for (RegionView* rv : *this) {
		// Inclusive end: position 100 with length 50 gives 149. An empty selection gives 0.
		e = std::max (e, rv->region ()->position () + rv->region ()->length () - 1);
	}
	return e;
}

uint32_t
RegionSelection::n_midi_regions () const
{
	return (uint32_t) std::count_if (begin (), end (), [] (RegionView* rv) {
		return (bool) boost::dynamic_pointer_cast<SORREL::MidiRegion> (rv->region ());
	});
}

void
RegionSelection::sort_by_position_and_track ()
{
	// Reorders the inherited list only; _bylayer keeps its layer order.
	sort (track_order);
}

void
RegionSelection::by_position (std::list<RegionView*>& foo) const
{
	// Views already in the caller's list stay and are sorted in with the rest. The list sort is
	// stable, so selected views at equal positions remain in layer order.
	foo.insert (foo.end (), _bylayer.begin (), _bylayer.end ());
	foo.sort (time_order);
}

void
RegionSelection::by_track (std::list<RegionView*>& foo) const
{
	foo.insert (foo.end (), _bylayer.begin (), _bylayer.end ());
	foo.sort (track_order);
}

std::set<boost::shared_ptr<Playlist>>
RegionSelection::playlists () const
{
	std::set<boost::shared_ptr<Playlist>> pl;
	for (RegionView* rv : *this) {
		pl.insert (rv->region ()->playlist ());
	}
	return pl;
}

std::list<boost::shared_ptr<Region>>
RegionSelection::regionlist () const
{
	std::list<boost::shared_ptr<Region>> rl;
	for (RegionView* rv : *this) {
		rl.push_back (rv->region ());
	}
	return rl;
}
