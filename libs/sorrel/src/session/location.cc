/*
 * Keeps the session's markers and ranges. A Location holds its place both in samples and in
 * quarter notes, so that one locked to music time can follow a changed tempo map. Its setters
 * store the new values first and then tell listeners, through a signal of the object and a
 * class-wide one. Locations owns the objects: it guards its list with _lock and sends its own
 * signals after letting the lock go, because a listener may call back into it.
 */
#include "sorrel/location.h"

#include <algorithm>
#include <stdexcept>

#include <kiln/compose.h>
#include <kiln/xml++.h>

#include "sorrel/session.h"
#include "sorrel/session_ranges.h"
#include "sorrel/tempo.h"

namespace SORREL {

// Class-wide twins of each object's own signals, for listeners that follow all locations at once.
// The argument tells which one changed.
Kiln::Signal1<void, Location*> Location::Changed;
Kiln::Signal1<void, Location*> Location::NameChanged;
Kiln::Signal1<void, Location*> Location::StartChanged;
Kiln::Signal1<void, Location*> Location::EndChanged;
Kiln::Signal1<void, Location*> Location::FlagsChanged;
Kiln::Signal1<void, Location*> Location::LockChanged;
Kiln::Signal1<void, Location*> Location::PositionLockStyleChanged;

Location::Location (Session& s, samplepos_t start, samplepos_t end, std::string const& name, Flags flags,
		    int32_t sub_num)
	: _session (s)
	, _name (xml_valid_text (name))
	, _start (start)
	, _end (end)
	, _flags (flags)
	, _timestamp (time (nullptr))
{
	// A mark has no length. Its end is set to its start before the test below, so whatever end was
	// passed for a mark cannot make it fail.
	if (is_mark ()) {
		_end = _start;
	}
	if (_start < 0 || _end < _start) {
		throw std::invalid_argument ("location \"" + _name +
					     "\" would start before zero or end before it starts");
	}
	recompute_quarters (sub_num);
}

// Throws if the node is damaged. While _quiet is set, set_state() returns before its signals, so
// nobody is handed a Location that is still under construction.
Location::Location (Session& s, XMLNode const& node)
	: _session (s)
	, _start (0)
	, _end (0)
	, _flags (IsMark)
	/* a file from before time stamps were kept: first seen now */
	, _timestamp (time (nullptr))
	, _quiet (true)
{
	if (set_state (node, 0)) {
		throw Session::Failed ("a location in the session file is damaged");
	}
	_quiet = false;
}

Location::~Location () {}

std::string
Location::fitting_name (std::string const& n)
{
	if (n.size () <= max_name_bytes) {
		return n;
	}
	/* at a character */
	size_t cut = max_name_bytes;
	// Bytes of the form 10xxxxxx continue a UTF-8 character. If the limit falls on the second byte
	// of "é" (c3 a9), the cut steps back to c3 and the whole character goes, leaving valid text.
	while (cut > 0 && ((unsigned char) n[cut] & 0xc0) == 0x80) {
		--cut;
	}
	return n.substr (0, cut);
}

// Cleans the text before measuring it, as the limit applies to what is stored. Unlike set_flag(),
// it sends its signals even if the name stays the same.
void
Location::set_name (std::string const& n)
{
	/* saved with the session, whose file holds UTF-8 only */
	_name = fitting_name (xml_valid_text (n));
	name_changed ();    /* EMIT SIGNAL */
	NameChanged (this); /* EMIT SIGNAL */
}

// Called with the old place once the new one is stored, and reports only what differs. The general
// change signal comes last and once, even if both ends moved.
void
Location::tell (samplepos_t old_start, samplepos_t old_end)
{
	if (_start != old_start) {
		start_changed ();    /* EMIT SIGNAL */
		StartChanged (this); /* EMIT SIGNAL */
		if (is_session_range ()) {
			SessionRanges::StartTimeChanged (_start); /* EMIT SIGNAL */
		}
	}
	// The end of a mark just follows its start and is not reported: moving a mark from 100 to 200
	// sends the start signals and the general ones.
	if (_end != old_end && !is_mark ()) {
		end_changed ();    /* EMIT SIGNAL */
		EndChanged (this); /* EMIT SIGNAL */
		if (is_session_range ()) {
			SessionRanges::EndTimeChanged (_end); /* EMIT SIGNAL */
		}
	}
	if (_start != old_start || _end != old_end) {
		changed ();     /* EMIT SIGNAL */
		Changed (this); /* EMIT SIGNAL */
	}
}

// Derives the quarter-note places from the samples, the opposite way to
// recompute_samples_from_quarters().
void
Location::recompute_quarters (int32_t sub_num)
{
	TempoMap const& map = _session.tempo_map ();
	_start_quarter = map.exact_qn_at_sample (_start, sub_num);
	_end_quarter = is_mark () ? _start_quarter : map.exact_qn_at_sample (_end, sub_num);
}

int
Location::set (samplepos_t s, samplepos_t e)
{
	return set (s, e, true, 0);
}

int
Location::set (samplepos_t s, samplepos_t e, bool allow_beat_recompute, int32_t sub_num)
{
	// Refused calls change nothing and send nothing. For a mark, e is ignored here and replaced by
	// s below.
	if (s < 0 || (!is_mark () && e < s) || _locked) {
		return -1;
	}
	samplepos_t const os = _start, oe = _end;
	_start = s;
	_end = is_mark () ? s : e;
	// Without the recompute, the quarter-note places stay as they were while the samples move.
	if (allow_beat_recompute) {
		recompute_quarters (sub_num);
	}
	tell (os, oe);
	return 0;
}

int
Location::set_start (samplepos_t s)
{
	return set_start (s, false, true, 0);
}

// Pushes the end along if the start passes it: a range 100 to 200 with a new start of 300 becomes
// 300 to 300. With force, a locked location moves as well.
int
Location::set_start (samplepos_t s, bool force, bool allow_beat_recompute, int32_t sub_num)
{
	if (s < 0 || (_locked && !force)) {
		return -1;
	}
	// set() refuses a locked location, so the lock is lifted around the call and put back. The
	// member is written directly because the lock did not really change and no lock signal should
	// go out.
	bool const was = _locked;
	_locked = false;
	int const r = set (s, is_mark () ? s : std::max (s, _end), allow_beat_recompute, sub_num);
	_locked = was;
	return r;
}

int
Location::set_end (samplepos_t e)
{
	return set_end (e, false, true, 0);
}

// Does not push the start: for a range 100 to 200, an end of 50 is refused by set() and -1 comes
// back. A mark has no end to set.
int
Location::set_end (samplepos_t e, bool force, bool allow_beat_recompute, int32_t sub_num)
{
	if (is_mark () || (_locked && !force)) {
		return -1;
	}
	bool const was = _locked;
	_locked = false;
	int const r = set (_start, e, allow_beat_recompute, sub_num);
	_locked = was;
	return r;
}

// Keeps the length: a range 100 to 150 moved to 400 becomes 400 to 450.
int
Location::move_to (samplepos_t p)
{
	return set (p, p + (_end - _start));
}

// Sends nothing when the flags already are as asked, so setting them again is harmless.
void
Location::set_flag (Flags f, bool yn)
{
	Flags const nf = yn ? Flags (_flags | f) : Flags (_flags & ~f);
	if (nf == _flags) {
		return;
	}
	_flags = nf;
	flags_changed ();    /* EMIT SIGNAL */
	FlagsChanged (this); /* EMIT SIGNAL */
}

void
Location::set_hidden (bool yn, void*)
{
	set_flag (IsHidden, yn);
}

void
Location::set_cd (bool yn, void*)
{
	set_flag (IsCDMarker, yn);
}

void
Location::set_is_clock_origin (bool yn, void*)
{
	set_flag (IsClockOrigin, yn);
}

void
Location::set_auto_loop (bool yn, void*)
{
	set_flag (IsAutoLoop, yn);
}

void
Location::set_auto_punch (bool yn, void*)
{
	set_flag (IsAutoPunch, yn);
}

void
Location::lock ()
{
	if (!_locked) {
		_locked = true;
		lock_changed ();    /* EMIT SIGNAL */
		LockChanged (this); /* EMIT SIGNAL */
	}
}

void
Location::unlock ()
{
	if (_locked) {
		_locked = false;
		lock_changed ();    /* EMIT SIGNAL */
		LockChanged (this); /* EMIT SIGNAL */
	}
}

void
Location::set_position_lock_style (PositionLockStyle ls)
{
	if (ls == _lock_style) {
		return;
	}
	_lock_style = ls;
	// Takes the quarter-note places afresh from the samples, so a location switched to music time
	// starts from where it is now.
	recompute_quarters (0);
	position_lock_style_changed ();  /* EMIT SIGNAL */
	PositionLockStyleChanged (this); /* EMIT SIGNAL */
}

// Moves music-locked locations after a tempo change, even if locked. The quarter-note places are
// left alone, so rounding to samples does not add up over many tempo changes.
void
Location::recompute_samples_from_quarters ()
{
	if (_lock_style != MusicTime) {
		return;
	}
	TempoMap const& map = _session.tempo_map ();
	samplepos_t const os = _start, oe = _end;
	// Keeps 0 <= start <= end whatever the map returns.
	_start = std::max<samplepos_t> (0, map.sample_at_quarter_note_rounded (_start_quarter));
	_end = is_mark () ? _start : std::max (_start, map.sample_at_quarter_note_rounded (_end_quarter));
	tell (os, oe);
}

static const char*
lock_style_name (PositionLockStyle s)
{
	return s == MusicTime ? "MusicTime" : "AudioTime";
}

// The caller owns the returned node. Quarter-note places are written for music time only, where
// set_state() demands them.
XMLNode&
Location::get_state ()
{
	XMLNode* node = new XMLNode ("Location");
	node->set_property ("id", id ());
	node->set_property ("name", _name);
	node->set_property ("start", _start);
	node->set_property ("end", _end);
	node->set_property ("flags", (uint32_t) _flags);
	node->set_property ("locked", _locked);
	node->set_property ("timestamp", (int64_t) _timestamp);
	node->set_property ("position-lock-style", std::string (lock_style_name (_lock_style)));
	if (_lock_style == MusicTime) {
		node->set_property ("start-quarter", _start_quarter);
		node->set_property ("end-quarter", _end_quarter);
	}
	for (auto const& c : cd_info) {
		XMLNode* cd = node->add_child ("CD-Info");
		cd->set_property ("name", c.first);
		cd->set_property ("value", xml_valid_text (c.second));
	}
	return *node;
}

/* Reads everything before changing anything; what differs is told. */
int
Location::set_state (XMLNode const& node, int)
{
	if (node.name () != "Location") {
		return -1;
	}
	uint32_t f = 0;
	samplepos_t s = 0, e = 0;
	// These three are required. Of the others, a missing name or time stamp keeps the current
	// value, a missing lock means unlocked and a missing style means audio time.
	if (!node.get_property ("start", s) || !node.get_property ("end", e) || !node.get_property ("flags", f)) {
		return -1;
	}
	if (s < 0 || e < s) {
		return -1;
	}
	PositionLockStyle ls = AudioTime;
	std::string lsn;
	if (node.get_property ("position-lock-style", lsn)) {
		if (lsn == "MusicTime") {
			ls = MusicTime;
		} else if (lsn != "AudioTime") {
			return -1;
		}
	}
	double sq = 0, eq = 0;
	if (ls == MusicTime && (!node.get_property ("start-quarter", sq) || !node.get_property ("end-quarter", eq))) {
		return -1;
	}
	Kiln::ID id;
	// No return with an error follows this point, so the id can be taken already.
	if (node.get_property ("id", id)) {
		_id = id;
	}
	std::string name = _name;
	if (node.get_property ("name", name) && name.size () > max_name_bytes) {
		_session.note_repair (
			string_compose ("marker names longer than %1 bytes were cut to that", max_name_bytes));
		name = fitting_name (name);
	}
	bool locked = false;
	node.get_property ("locked", locked);
	int64_t stamp = _timestamp;
	node.get_property ("timestamp", stamp);
	std::map<std::string, std::string> cd;
	for (XMLNode const* c : node.children ("CD-Info")) {
		std::string k, v;
		if (c->get_property ("name", k) && c->get_property ("value", v)) {
			cd[k] = v;
		}
	}

	// The comparisons have to be made before the members are overwritten below.
	samplepos_t const os = _start, oe = _end;
	bool const name_differs = name != _name;
	bool const flags_differ = (Flags) f != _flags;
	bool const lock_differs = locked != _locked;
	bool const style_differs = ls != _lock_style;
	_name = name;
	_start = s;
	_end = e;
	_flags = (Flags) f;
	_locked = locked;
	_timestamp = (time_t) stamp;
	_lock_style = ls;
	// Both are 0 for a location in audio time. set_position_lock_style() computes them when the
	// style changes.
	_start_quarter = sq;
	_end_quarter = eq;
	cd_info = cd;

	if (_quiet) {
		return 0;
	}
	if (name_differs) {
		name_changed ();    /* EMIT SIGNAL */
		NameChanged (this); /* EMIT SIGNAL */
	}
	tell (os, oe);
	if (flags_differ) {
		flags_changed ();    /* EMIT SIGNAL */
		FlagsChanged (this); /* EMIT SIGNAL */
	}
	if (lock_differs) {
		lock_changed ();    /* EMIT SIGNAL */
		LockChanged (this); /* EMIT SIGNAL */
	}
	if (style_differs) {
		position_lock_style_changed ();  /* EMIT SIGNAL */
		PositionLockStyleChanged (this); /* EMIT SIGNAL */
	}
	return 0;
}

Locations::Locations (Session& s)
	: _session (s)
{
}

Locations::~Locations ()
{
	clear ();
}

// Takes ownership of l. The signal is sent outside the lock, as a listener calling list() would
// otherwise wait for it forever.
void
Locations::add (Location* l, bool make_current)
{
	{
		Glib::Threads::Mutex::Lock lm (_lock);
		_locations.push_back (l);
		if (make_current) {
			_current = l;
		}
	}
	added (l); /* EMIT SIGNAL */
}

// A pointer that is not in the list is ignored. Listeners are told before the delete, so they can
// still read the location, but must not keep the pointer.
void
Locations::remove (Location* l)
{
	{
		Glib::Threads::Mutex::Lock lm (_lock);
		auto i = std::find (_locations.begin (), _locations.end (), l);
		if (i == _locations.end ()) {
			return;
		}
		_locations.erase (i);
		if (_current == l) {
			_current = nullptr;
		}
	}
	removed (l); /* EMIT SIGNAL */
	delete l;
}

// Empties the list under the lock and deletes afterwards. No removed signal is sent for these
// locations.
void
Locations::clear ()
{
	LocationList l;
	{
		Glib::Threads::Mutex::Lock lm (_lock);
		l.swap (_locations);
		_current = nullptr;
	}
	for (auto* x : l) {
		delete x;
	}
}

void
Locations::clear_markers ()
{
	// Walks a copy, since remove() changes the list and takes the lock itself.
	for (auto* x : list ()) {
		if (x->is_mark ()) {
			remove (x);
		}
	}
}

void
Locations::clear_ranges ()
{
	for (auto* x : list ()) {
		if (x->is_range_marker ()) {
			remove (x);
		}
	}
}

// The copy holds the pointers, not the locations: a later remove() or clear() ends the objects it
// points to.
Locations::LocationList
Locations::list () const
{
	Glib::Threads::Mutex::Lock lm (_lock);
	return _locations;
}

namespace {
// The caller holds the lock. The first match in list order is returned, or null.
Location*
find_flag (Locations::LocationList const& l, Location::Flags f)
{
	for (auto* x : l) {
		if (x->flags () & f) {
			return x;
		}
	}
	return nullptr;
}
} // namespace

Location*
Locations::session_range_location () const
{
	Glib::Threads::Mutex::Lock lm (_lock);
	return find_flag (_locations, Location::IsSessionRange);
}
Location*
Locations::auto_loop_location () const
{
	Glib::Threads::Mutex::Lock lm (_lock);
	return find_flag (_locations, Location::IsAutoLoop);
}
Location*
Locations::auto_punch_location () const
{
	Glib::Threads::Mutex::Lock lm (_lock);
	return find_flag (_locations, Location::IsAutoPunch);
}
Location*
Locations::clock_origin_location () const
{
	Glib::Threads::Mutex::Lock lm (_lock);
	return find_flag (_locations, Location::IsClockOrigin);
}

// Clears the flag on the others before setting it on l, so two origins never stand side by side. A
// null l leaves none.
void
Locations::set_clock_origin (Location* l, void* src)
{
	for (auto* x : list ()) {
		if (x != l) {
			x->set_is_clock_origin (false, src);
		}
	}
	if (l) {
		l->set_is_clock_origin (true, src);
	}
}

Location*
Locations::get_location_by_id (Kiln::ID const& id) const
{
	Glib::Threads::Mutex::Lock lm (_lock);
	for (auto* x : _locations) {
		if (x->id () == id) {
			return x;
		}
	}
	return nullptr;
}

Location*
Locations::current () const
{
	Glib::Threads::Mutex::Lock lm (_lock);
	return _current;
}

uint32_t
Locations::num_range_markers () const
{
	Glib::Threads::Mutex::Lock lm (_lock);
	uint32_t n = 0;
	for (auto* x : _locations) {
		n += x->is_range_marker () ? 1 : 0;
	}
	return n;
}

// Gives the lowest free number: with "mark1" and "mark3" in use, the base "mark" gives "mark2".
std::string
Locations::next_available_name (std::string const& base) const
{
	Glib::Threads::Mutex::Lock lm (_lock);
	for (uint32_t n = 1;; ++n) {
		std::string cand = base + std::to_string (n);
		bool used = false;
		for (auto* x : _locations) {
			used = used || x->name () == cand;
		}
		if (!used) {
			return cand;
		}
	}
}

// max_samplepos means that nothing was found on that side. With marks at 100 and 300 and a range
// from 400 to 500, position 300 gives 100 and 400: a place exactly at pos counts for neither side.
void
Locations::marks_either_side (samplepos_t pos, samplepos_t& before, samplepos_t& after) const
{
	before = after = max_samplepos;
	Glib::Threads::Mutex::Lock lm (_lock);
	for (auto const* x : _locations) {
		if (x->is_hidden () || x->is_session_range ()) {
			continue;
		}
		for (samplepos_t p : { x->start (), x->end () }) {
			// The extra test lets the first find replace max_samplepos, which no p could exceed.
			if (p < pos && (before == max_samplepos || p > before)) {
				before = p;
			} else if (p > pos && p < after) {
				after = p;
			}
		}
	}
}

// Only the start of a location decides, with start included and end not. All the given flags must
// be set, and 0 accepts any. Matches are appended to what ll already holds.
void
Locations::find_all_between (samplepos_t start, samplepos_t end, LocationList& ll, Location::Flags flags) const
{
	Glib::Threads::Mutex::Lock lm (_lock);
	for (auto* x : _locations) {
		if ((flags == 0 || (x->flags () & flags) == flags) && x->start () >= start && x->start () < end) {
			ll.push_back (x);
		}
	}
}

void
Locations::tempo_map_changed ()
{
	// Works on a copy, as the moves send signals and these must not run under the lock.
	for (auto* x : list ()) {
		x->recompute_samples_from_quarters ();
	}
}

XMLNode&
Locations::get_state ()
{
	XMLNode* node = new XMLNode ("Locations");
	Glib::Threads::Mutex::Lock lm (_lock);
	for (auto* x : _locations) {
		node->add_child_nocopy (x->get_state ());
	}
	return *node;
}

/* Every location is read aside first (a damaged one throws and changes
 * nothing). Then those whose id is known take their state, the others
 * come, and those the state lacks go; each told as for an edit. */
int
Locations::set_state (XMLNode const& node, int version)
{
	LocationList l;
	std::vector<XMLNode const*> nodes;
	try {
		for (XMLNode* child : node.children ("Location")) {
			l.push_back (new Location (_session, *child));
			nodes.push_back (child);
		}
	} catch (...) {
		// Frees those read so far; the session's own list has not been touched yet.
		for (auto* x : l) {
			delete x;
		}
		throw;
	}
	LocationList now = list ();
	LocationList keep;
	size_t n = 0;
	// Puts the existing object in place of the one just read when the ids match, so pointers held
	// elsewhere stay valid. With 1 and 2 present and a state of 2 and 3, l ends as the old 2 and a
	// new 3.
	for (auto*& x : l) {
		XMLNode const& from = *nodes[n++];
		auto i = std::find_if (now.begin (), now.end (),
				       [&] (Location const* o) { return o->id () == x->id (); });
		if (i == now.end ()) {
			continue;
		}
		(*i)->set_state (from, version);
		delete x;
		x = *i;
		keep.push_back (*i);
	}
	// In that example 1 goes here, through remove(), so its listeners are told and the current
	// location is cleared if it was this one.
	for (auto* x : now) {
		if (std::find (keep.begin (), keep.end (), x) == keep.end ()) {
			remove (x);
		}
	}
	LocationList fresh;
	{
		Glib::Threads::Mutex::Lock lm (_lock);
		for (auto* x : l) {
			if (std::find (keep.begin (), keep.end (), x) == keep.end ()) {
				fresh.push_back (x);
			}
		}
		/* the order of the state */
		_locations = l;
	}
	// Told after the new list is in place, so a listener that looks up the location finds it.
	for (auto* x : fresh) {
		added (x); /* EMIT SIGNAL */
	}
	changed (); /* EMIT SIGNAL */
	return 0;
}

} // namespace SORREL
