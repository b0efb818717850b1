/* The mixer's selection.
 *
 * RouteProcessorSelection adds the selected strips to the processor
 * clipboard it extends. The strips are a mirror of the session's own
 * selection of stripables, which the editor shares:
 * add, remove and set change the engine's selection, and the views follow
 * when the engine announces the change (presentation_info_changed).
 * Selecting a strip of an active route group that shares selection
 * selects the whole group.
 *
 * GUI thread only. */
#pragma once

#include <list>
#include <set>

#include <boost/shared_ptr.hpp>
#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include "kiln/property_basics.h"
#include "kiln/scoped_connections.h"

#include "strip/processor_selection.h"

class AxisView;
class AxisViewProvider;

namespace SORREL {
class SessionHandlePtr;
}

class RouteProcessorSelection : public ProcessorSelection
{
public:
	RouteProcessorSelection (SORREL::SessionHandlePtr&, AxisViewProvider&);

	/* the processor clipboard's */
	using ProcessorSelection::add;
	using ProcessorSelection::set;

	void add (AxisView*, bool with_group);
	void remove (AxisView*, bool with_group);
	/* only this strip (and its group) */
	void set (AxisView*);
	void clear ();
	void clear_routes ();

	bool selected (AxisView*) const;
	bool empty () const;
	std::set<AxisView*> const& views () const { return _views; }

	/* rebuilds the views from the engine's selection */
	void presentation_info_changed (Kiln::PropertyChange const&);

	/* the strips of the view's route group when it shares selection */
	std::list<AxisView*> add_grouped_tracks (AxisView*) const;

private:
	std::set<AxisView*> _views;
	SORREL::SessionHandlePtr& _shp;
	AxisViewProvider& _avp;
	bool _watching_strips = false;
	void watch_strips ();
};

bool operator== (RouteProcessorSelection const&, RouteProcessorSelection const&);
