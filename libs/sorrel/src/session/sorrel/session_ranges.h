/* SessionRanges: the session range and the loop and punch ranges as the
 * session keeps them among its locations, and the editor's time
 * selection, owned by the session (Session::ranges ()). */

#pragma once

#include <atomic>

#include <kiln/signals.h>

#include "sorrel/types.h"

namespace SORREL {

class Location;
class Session;

class SessionRanges
{
public:
	explicit SessionRanges (Session&);

	SessionRanges (SessionRanges const&) = delete;
	SessionRanges& operator= (SessionRanges const&) = delete;

	/* the session range's start and end, 0 without one */
	samplepos_t current_start_sample () const;
	samplepos_t current_end_sample () const;
	/* Grows the session range to hold every region. */
	void maybe_update_session_range (samplepos_t start, samplepos_t end);
	/* once the user placed the session range it no longer grows by itself */
	void set_session_range_is_free (bool yn) { _session_range_is_free.store (yn); }
	bool session_range_is_free () const { return _session_range_is_free.load (); }
	void update_session_range_from_playlists ();

	/* The loop and punch ranges: the location given gets the flag and
	 * every other location loses it (none: no range). The transport
	 * follows every later move of the range, and of the "punch-in" and
	 * "punch-out" options, from the next block on. */
	void set_auto_loop_location (Location*);
	void set_auto_punch_location (Location*);
	Kiln::Signal1<void, Location*> auto_loop_location_changed;
	Kiln::Signal1<void, Location*> auto_punch_location_changed;

	/* The session range's start, or its end, moved (any session's, in the
	 * thread that moved it); carries the new position. */
	static Kiln::Signal1<void, samplepos_t> StartTimeChanged;
	static Kiln::Signal1<void, samplepos_t> EndTimeChanged;

	/* the editor's time selection as the session knows it, start and end
	 * sample (GUI thread); none after a clear */
	void set_range_selection (samplepos_t start, samplepos_t end);
	void clear_range_selection ();
	bool get_range_selection (samplepos_t& start, samplepos_t& end) const;
	/* the span of the editor's selected regions, the same way */
	void set_object_selection (samplepos_t start, samplepos_t end);
	void clear_object_selection ();
	bool get_object_selection (samplepos_t& start, samplepos_t& end) const;

private:
	struct Span {
		bool set = false;
		samplepos_t start = 0;
		samplepos_t end = 0;
	};
	Session& _session;
	std::atomic<bool> _session_range_is_free { true };
	Span _range_selection;
	Span _object_selection;
};

} // namespace SORREL
