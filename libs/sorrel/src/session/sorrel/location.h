/* Location, Locations: named positions and ranges of the session (marks,
 * CD marks, range markers, the loop and punch ranges, the session range)
 * and the session's list of them.
 *
 * A location glued to bars and beats (music time) keeps its place in
 * quarter notes when the tempo map changes. Every change is told on the
 * location's own signals and on the class-wide ones that carry it; a move
 * of either edge is also told as changed. Locations' state merges by id,
 * so that undoing a change (a memento of the whole list) keeps the
 * locations that stay and tells what moved, came or went.
 *
 * Non-audio threads; Locations guards its list with a mutex and tells
 * outside it. */
#pragma once

#include <ctime>
#include <list>
#include <map>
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
	 * before it starts: the session file could not hold it. sub_num is
	 * the grid's divisions per beat a glued location's beat is rounded
	 * to (0: exact). */
	Location (Session&, samplepos_t start, samplepos_t end, std::string const& name, Flags flags,
		  int32_t sub_num = 0);
	Location (Session&, XMLNode const&);
	~Location () override;

	std::string const& name () const { return _name; }
	/* a name is at most this long: one of megabytes is no marker's name
	 * and would cost the views that draw it as much again many times */
	static constexpr size_t max_name_bytes = 4096;
	/* cut to max_name_bytes (at a character) */
	void set_name (std::string const&);
	static std::string fitting_name (std::string const&);
	samplepos_t start () const { return _start; }
	samplepos_t end () const { return _end; }
	samplecnt_t length () const { return _end - _start; }
	Flags flags () const { return _flags; }
	/* when the location was first made, in seconds since the epoch; kept
	 * with the session, so that it survives saving and loading */
	time_t timestamp () const { return _timestamp; }

	bool is_mark () const { return _flags & IsMark; }
	bool is_session_range () const { return _flags & IsSessionRange; }
	bool is_auto_loop () const { return _flags & IsAutoLoop; }
	bool is_auto_punch () const { return _flags & IsAutoPunch; }
	bool is_range_marker () const { return _flags & IsRangeMarker; }
	bool is_clock_origin () const { return _flags & IsClockOrigin; }
	bool is_hidden () const { return _flags & IsHidden; }
	bool is_cd_marker () const { return _flags & IsCDMarker; }
	bool is_skip () const { return _flags & IsSkip; }

	/* Moves refused (-1): a start before zero, a range that would end
	 * before it starts, a locked location unless forced. A glued
	 * location's quarter notes follow a move unless allow_beat_recompute
	 * is false. */
	int set (samplepos_t start, samplepos_t end);
	int set (samplepos_t start, samplepos_t end, bool allow_beat_recompute, int32_t sub_num);
	int set_start (samplepos_t);
	int set_start (samplepos_t, bool force, bool allow_beat_recompute, int32_t sub_num);
	int set_end (samplepos_t);
	int set_end (samplepos_t, bool force, bool allow_beat_recompute, int32_t sub_num);
	int move_to (samplepos_t);

	/* src: who asks (kept for the callers' sake, not used) */
	void set_hidden (bool, void* src);
	void set_cd (bool, void* src);
	void set_is_clock_origin (bool, void* src);
	/* the session's loop and punch ranges: SessionRanges::set_auto_loop_location
	 * and set_auto_punch_location keep one of each */
	void set_auto_loop (bool, void* src);
	void set_auto_punch (bool, void* src);

	bool locked () const { return _locked; }
	void lock ();
	void unlock ();

	PositionLockStyle position_lock_style () const { return _lock_style; }
	void set_position_lock_style (PositionLockStyle);
	/* where a glued location is, in quarter notes */
	double start_quarter () const { return _start_quarter; }
	double end_quarter () const { return _end_quarter; }
	/* a glued location back to its quarter notes under the current map */
	void recompute_samples_from_quarters ();

	/* CD text of a CD marker: "isrc", "performer", "composer", "scms",
	 * "preemph" and what else the caller keeps; saved */
	std::map<std::string, std::string> cd_info;

	Kiln::Signal0<void> changed;
	Kiln::Signal0<void> name_changed;
	Kiln::Signal0<void> start_changed;
	Kiln::Signal0<void> end_changed;
	Kiln::Signal0<void> flags_changed;
	Kiln::Signal0<void> lock_changed;
	Kiln::Signal0<void> position_lock_style_changed;

	/* the same for every location, carrying it */
	static Kiln::Signal1<void, Location*> Changed;
	static Kiln::Signal1<void, Location*> NameChanged;
	static Kiln::Signal1<void, Location*> StartChanged;
	static Kiln::Signal1<void, Location*> EndChanged;
	static Kiln::Signal1<void, Location*> FlagsChanged;
	static Kiln::Signal1<void, Location*> LockChanged;
	static Kiln::Signal1<void, Location*> PositionLockStyleChanged;

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

private:
	void set_flag (Flags, bool);
	void recompute_quarters (int32_t sub_num);
	/* tells what differs from the values given */
	void tell (samplepos_t old_start, samplepos_t old_end);

	Session& _session;
	std::string _name;
	samplepos_t _start;
	samplepos_t _end;
	Flags _flags;
	time_t _timestamp;
	bool _locked = false;
	PositionLockStyle _lock_style = AudioTime;
	double _start_quarter = 0;
	double _end_quarter = 0;
	/* while built from a state: nobody can know it yet */
	bool _quiet = false;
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
	/* every location, without telling (the session going) */
	void clear ();
	/* every mark, every range marker (told one by one) */
	void clear_markers ();
	void clear_ranges ();

	/* a copy, taken under the lock */
	LocationList list () const;
	Glib::Threads::Mutex& lock () const { return _lock; }
	Location* session_range_location () const;
	Location* auto_loop_location () const;
	Location* auto_punch_location () const;
	/* the first marker flagged as the clocks' origin, null when none */
	Location* clock_origin_location () const;
	/* makes it the only clock origin */
	void set_clock_origin (Location*, void* src);
	Location* get_location_by_id (Kiln::ID const&) const;
	/* The location last added as current, null when none or removed. */
	Location* current () const;
	uint32_t num_range_markers () const;
	/* "name" followed by the first free number. */
	std::string next_available_name (std::string const& base) const;
	/* the nearest mark or range edge before and after pos (hidden ones
	 * and the session range left out); max_samplepos where there is none */
	void marks_either_side (samplepos_t pos, samplepos_t& before, samplepos_t& after) const;
	/* the locations starting in [start, end), with every flag of flags
	 * (none: any), in list order */
	void find_all_between (samplepos_t start, samplepos_t end, LocationList&, Location::Flags flags) const;

	/* glued locations back to their quarter notes */
	void tempo_map_changed ();

	Kiln::Signal1<void, Location*> added;
	Kiln::Signal1<void, Location*> removed;
	/* the list was replaced from a state */
	Kiln::Signal0<void> changed;

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

private:
	Session& _session;
	mutable Glib::Threads::Mutex _lock;
	LocationList _locations;
	Location* _current = nullptr;
};

} // namespace SORREL
