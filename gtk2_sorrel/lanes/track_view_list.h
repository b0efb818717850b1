/* TrackViewList: an ordered list of editor lanes, as the editor, its
 * selection, operations and dialogs pass them around. It does not own the
 * lanes. TrackSelection: the selected lanes of one editor's selection.
 *
 * GUI thread only; plain values. */
#pragma once

#include <list>

#include <boost/shared_ptr.hpp>

#include "sorrel/types.h"

class PublicEditor;
class TimeAxisView;

class TrackViewList : public std::list<TimeAxisView*>
{
public:
	TrackViewList () {}
	TrackViewList (std::list<TimeAxisView*> const& t)
		: std::list<TimeAxisView*> (t)
	{
	}
	virtual ~TrackViewList () {}

	/* appends the lanes not yet held and returns them, in that order */
	virtual TrackViewList add (TrackViewList const&);

	bool contains (TimeAxisView const*) const;
	/* the routes of the track and bus lanes */
	SORREL::RouteList routelist () const;
	/* without the lanes whose playlist an earlier lane already shows */
	TrackViewList filter_to_unique_playlists ();
};

class TrackSelection : public TrackViewList
{
public:
	TrackSelection (PublicEditor const* e, TrackViewList const& t)
		: TrackViewList (t)
		, _editor (e)
	{
	}

private:
	PublicEditor const* const _editor;
};
