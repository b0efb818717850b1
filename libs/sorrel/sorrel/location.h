/* Location, Locations: named positions and ranges of the session (markers,
 * the session range) and the session's list of them.
 *
 * Non-audio threads; Locations guards its list with a mutex. */
#pragma once

#include <list>
#include <string>

#include <glibmm/threads.h>

#include <kiln/signals.h>
#include <kiln/stateful_destructible.h>

#include "sorrel/types.h"

namespace SORREL {

class Session;

class Location : public Kiln::StatefulDestructible
{
public:
	enum Flags {
		IsMark = 0x1,
		IsAutoPunch = 0x2,
		IsAutoLoop = 0x4,
		IsHidden = 0x8,
		IsCDMarker = 0x10,
		IsRangeMarker = 0x20,
		IsSessionRange = 0x40,
		IsSkip = 0x80,
		IsSkipping = 0x100,
		/* the marker delta clocks measure from */
		IsClockOrigin = 0x200
	};

	/* std::invalid_argument for a start before zero or a range that ends
	 * before it starts: the session file could not hold it */
	Location (Session&, samplepos_t start, samplepos_t end, std::string const& name, Flags flags);
	Location (Session&, XMLNode const&);
	~Location () override;

	std::string const& name () const { return _name; }
	void set_name (std::string const&);
	samplepos_t start () const { return _start; }
	samplepos_t end () const { return _end; }
	samplecnt_t length () const { return _end - _start; }
	Flags flags () const { return _flags; }

	bool is_mark () const { return _flags & IsMark; }
	bool is_session_range () const { return _flags & IsSessionRange; }
	bool is_auto_loop () const { return _flags & IsAutoLoop; }
	bool is_auto_punch () const { return _flags & IsAutoPunch; }
	bool is_range_marker () const { return _flags & IsRangeMarker; }
	bool is_clock_origin () const { return _flags & IsClockOrigin; }

	/* Refused (-1) when end < start for a range. */
	int set (samplepos_t start, samplepos_t end);
	int set_start (samplepos_t);
	int set_end (samplepos_t);
	int move_to (samplepos_t);

	Kiln::Signal0<void> changed;
	Kiln::Signal0<void> name_changed;

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

private:
	Session& _session;
	std::string _name;
	samplepos_t _start;
	samplepos_t _end;
	Flags _flags;
};

class Locations : public Kiln::StatefulDestructible
{
public:
	typedef std::list<Location*> LocationList;

	explicit Locations (Session&);
	~Locations () override;

	/* Takes ownership; make_current makes it the current location. */
	void add (Location*, bool make_current = false);
	void remove (Location*);
	void clear ();

	LocationList list () const;
	Location* session_range_location () const;
	Location* auto_loop_location () const;
	Location* auto_punch_location () const;
	/* the first marker flagged as the clocks' origin, null when none */
	Location* clock_origin_location () const;
	Location* get_location_by_id (Kiln::ID const&) const;
	/* The location last added as current, null when none or removed. */
	Location* current () const;
	uint32_t num_range_markers () const;
	/* "name" followed by the first free number. */
	std::string next_available_name (std::string const& base) const;

	Kiln::Signal1<void, Location*> added;
	Kiln::Signal1<void, Location*> removed;

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

private:
	Session& _session;
	mutable Glib::Threads::Mutex _lock;
	LocationList _locations;
	Location* _current = nullptr;
};

} // namespace SORREL
