/*
 * Keeps the session's extent as a flagged location, hands the loop flag and the punch flag to one
 * location at a time, and holds the range and object selections. The extent reads as 0 at both
 * ends while no such location exists. A new loop or punch choice settles the flags first, then has
 * the transport copy its ranges, and signals last, so listeners find both up to date. The two
 * selections are plain spans that touch neither the locations nor the transport.
 */
#include "sorrel/session_ranges.h"

#include <algorithm>

#include "sorrel/location.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_playlists.h"
#include "sorrel/session_transport.h"

namespace SORREL {

Kiln::Signal1<void, samplepos_t> SessionRanges::StartTimeChanged;
Kiln::Signal1<void, samplepos_t> SessionRanges::EndTimeChanged;

SessionRanges::SessionRanges (Session& s)
	: _session (s)
{
}

SessionRanges&
Session::ranges ()
{
	return *_ranges;
}

SessionRanges const&
Session::ranges () const
{
	return *_ranges;
}

samplepos_t
SessionRanges::current_start_sample () const
{
	Location* l = _session.locations ()->session_range_location ();
	return l ? l->start () : 0;
}

samplepos_t
SessionRanges::current_end_sample () const
{
	Location* l = _session.locations ()->session_range_location ();
	return l ? l->end () : 0;
}

void
SessionRanges::maybe_update_session_range (samplepos_t start, samplepos_t end)
{
	Locations* locs = _session.locations ();
	Location* l = locs->session_range_location ();
	if (!l) {
		locs->add (new Location (_session, start, end, "session", Location::IsSessionRange));
	} else if (_session_range_is_free.load () && (start < l->start () || end > l->end ())) {
		l->set (std::min (start, l->start ()), std::max (end, l->end ()));
	}
	_session.set_dirty ();
}

void
SessionRanges::update_session_range_from_playlists ()
{
	// The inverted start values let the first extent win both comparisons. With no playlists e
	// stays 0 and the session range is left alone.
	samplepos_t s = max_samplepos, e = 0;
	for (auto const& p : _session.playlists ().get_used ()) {
		std::pair<samplepos_t, samplepos_t> x = p->get_extent ();
		s = std::min (s, x.first);
		e = std::max (e, x.second);
	}
	if (e > 0) {
		maybe_update_session_range (s, e);
	}
}

namespace {

/* loc takes the flag, and every other location gives it up: the session
 * has one loop range and one punch range */
void
hand_flag_to (Session& session, Location* loc, bool (Location::*has) () const, void (Location::*set) (bool, void*))
{
	// A null loc takes the flag from every location and gives it to none.
	for (Location* l : session.locations ()->list ()) {
		if (l != loc && (l->*has) ()) {
			(l->*set) (false, &session);
		}
	}
	if (loc) {
		(loc->*set) (true, &session);
	}
}

} // namespace

void
SessionRanges::set_auto_loop_location (Location* loc)
{
	hand_flag_to (_session, loc, &Location::is_auto_loop, &Location::set_auto_loop);
	_session._transport->sync_transport_ranges ();
	auto_loop_location_changed (loc); /* EMIT SIGNAL */
}

void
SessionRanges::set_auto_punch_location (Location* loc)
{
	hand_flag_to (_session, loc, &Location::is_auto_punch, &Location::set_auto_punch);
	_session._transport->sync_transport_ranges ();
	auto_punch_location_changed (loc); /* EMIT SIGNAL */
}

namespace {

template <typename Span>
void
set_span (Span& s, samplepos_t start, samplepos_t end)
{
	// The ends may come in either order: 900, 400 is kept as 400..900.
	s.start = std::min (start, end);
	s.end = std::max (start, end);
	s.set = true;
}

template <typename Span>
bool
get_span (Span const& s, samplepos_t& start, samplepos_t& end)
{
	// The caller's start and end stay untouched when nothing is selected.
	if (!s.set) {
		return false;
	}
	start = s.start;
	end = s.end;
	return true;
}

} // namespace

void
SessionRanges::set_range_selection (samplepos_t start, samplepos_t end)
{
	set_span (_range_selection, start, end);
}

void
SessionRanges::clear_range_selection ()
{
	_range_selection = Span ();
}

bool
SessionRanges::get_range_selection (samplepos_t& start, samplepos_t& end) const
{
	return get_span (_range_selection, start, end);
}

void
SessionRanges::set_object_selection (samplepos_t start, samplepos_t end)
{
	set_span (_object_selection, start, end);
}

void
SessionRanges::clear_object_selection ()
{
	_object_selection = Span ();
}

bool
SessionRanges::get_object_selection (samplepos_t& start, samplepos_t& end) const
{
	return get_span (_object_selection, start, end);
}

} // namespace SORREL
