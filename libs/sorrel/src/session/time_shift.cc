#include "sorrel/time_shift.h"

#include <kiln/memento_command.h>
#include <kiln/xml++.h>

#include "sorrel/automation_control.h"
#include "sorrel/automation_list.h"
#include "sorrel/location.h"
#include "sorrel/playlist.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_undo.h"
#include "sorrel/tempo.h"

namespace SORREL {

namespace {

/* opens the step at the first change */
class LazyCommand
{
public:
	LazyCommand (Session& s, std::string const& name)
		: _session (s)
		, _name (name)
	{
	}
	void open ()
	{
		if (!_open) {
			_session.undo ().begin_reversible_command (_name);
			_open = true;
		}
	}
	bool commit ()
	{
		if (_open) {
			_session.undo ().commit_reversible_command ();
		}
		return _open;
	}

private:
	Session& _session;
	std::string _name;
	bool _open = false;
};

template <class T>
void
add_memento (Session& s, T& obj, XMLNode* before)
{
	s.undo ().add_command (new MementoCommand<T> (obj, before, &obj.get_state ()));
}

bool
takes_part (Location const& l, TimeShiftOptions const& o)
{
	return l.position_lock_style () == AudioTime || o.move_glued_markers;
}

/* Runs f on each location taking part, unlocked while it does when asked;
 * f may ask for the location to go. */
template <class F>
void
shift_locations (Session& s, TimeShiftOptions const& o, F f)
{
	Locations* locs = s.locations ();
	if (!o.move_markers || !locs) {
		return;
	}
	std::vector<Location*> gone;
	for (Location* l : locs->list ()) {
		if (!takes_part (*l, o)) {
			continue;
		}
		bool const was_locked = l->locked ();
		if (o.move_locked_markers) {
			l->unlock ();
		}
		bool go = false;
		f (*l, go);
		if (go) {
			gone.push_back (l);
			continue;
		}
		if (was_locked) {
			l->lock ();
		}
	}
	for (Location* l : gone) {
		locs->remove (l);
	}
}

std::string
text_of (XMLNode* n)
{
	XMLTree t;
	t.set_root (new XMLNode (*n));
	return t.write_buffer ();
}

/* The locations as they were before anything moved: the session range
 * grows with the playlists, and an undo is to take that back too. */
class LocationsBefore
{
public:
	explicit LocationsBefore (Session& s)
		: _locs (s.locations ())
		, _before (_locs ? &_locs->get_state () : nullptr)
	{
	}
	~LocationsBefore () { delete _before; }
	void add_if_changed (Session& s, LazyCommand& cmd)
	{
		if (!_locs) {
			return;
		}
		XMLNode* after = &_locs->get_state ();
		if (text_of (after) == text_of (_before)) {
			delete after;
			return;
		}
		cmd.open ();
		s.undo ().add_command (new MementoCommand<Locations> (*_locs, _before, after));
		_before = nullptr;
	}

private:
	Locations* _locs;
	XMLNode* _before;
};

/* Every automation list of the routes shifted from pos by distance, a
 * step record for each one that holds points */
void
shift_automation (Session& s, LazyCommand& cmd, RouteList const& routes, samplepos_t pos, samplecnt_t distance)
{
	for (boost::shared_ptr<Route> const& r : routes) {
		if (!r) {
			continue;
		}
		for (boost::shared_ptr<AutomationControl> const& c : r->all_controls ()) {
			boost::shared_ptr<AutomationList> l = c ? c->alist () : boost::shared_ptr<AutomationList> ();
			if (!l || l->events ().empty ()) {
				continue;
			}
			XMLNode* before = &l->get_state ();
			cmd.open ();
			l->shift (pos, distance);
			add_memento (s, *l, before);
		}
	}
}

} // namespace

bool
insert_time (Session& s, PlaylistVector const& playlists, samplepos_t position, samplecnt_t distance,
	     TimeShiftOptions const& o, RouteList const& routes)
{
	LazyCommand cmd (s, "insert time");
	if (distance <= 0 || position < 0) {
		return false;
	}
	LocationsBefore locations (s);
	/* markers before the material: the session range grows to cover the
	 * moved playlists, and shifted after that it would move twice */
	shift_locations (s, o, [&] (Location& l, bool&) {
		if (l.start () < position) {
			return false;
		}
		/* a range's end first, so that it keeps its length whatever the
		 * distance */
		if (!l.is_mark () && l.set_end (l.end () + distance, false, true, o.sub_num) != 0) {
			return false;
		}
		return l.set_start (l.start () + distance, false, true, o.sub_num) == 0;
	});

	for (boost::shared_ptr<Playlist> const& pl : playlists) {
		XMLNode* before = &pl->get_state ();
		cmd.open ();
		pl->freeze ();
		if (o.split_intersected) {
			pl->split (MusicSample (position, 0));
		}
		pl->shift (position, distance, o.move_intersected && !o.split_intersected, o.move_glued);
		pl->thaw ();
		add_memento (s, *pl, before);
	}
	shift_automation (s, cmd, routes, position, distance);

	locations.add_if_changed (s, cmd);

	if (o.move_tempos) {
		TempoMap& map = s.tempo_map ();
		XMLNode* before = &map.get_state ();
		cmd.open ();
		map.insert_time (position, distance);
		add_memento (s, map, before);
	}
	return cmd.commit ();
}

bool
remove_time (Session& s, PlaylistVector const& playlists, samplepos_t position, samplecnt_t distance,
	     TimeShiftOptions const& o, RouteList const& routes)
{
	LazyCommand cmd (s, "remove time");
	if (distance <= 0 || position < 0) {
		return false;
	}
	LocationsBefore locations (s);
	samplepos_t const end = position + distance;
	/* markers before the material: the session range grows to cover the
	 * moved playlists, and shifted after that it would move twice */
	auto inside = [&] (samplepos_t p) { return p >= position && p < end; };
	auto adjusted = [&] (samplepos_t p) { return inside (p) ? position : (p >= end ? p - distance : p); };
	shift_locations (s, o, [&] (Location& l, bool& go) {
		samplepos_t const st = l.start ();
		samplepos_t const en = l.end ();
		if (l.is_mark ()) {
			if (inside (st)) {
				if (l.locked ()) {
					return false;
				}
				go = true;
				return true;
			}
			return st >= end && l.set_start (st - distance, false, true, o.sub_num) == 0;
		}
		if (inside (en) && st >= position) {
			/* a locked one stays unless locked ones move */
			if (l.locked ()) {
				return false;
			}
			go = true;
			return true;
		}
		bool moved = false;
		if (adjusted (st) != st && l.set_start (adjusted (st), false, true, o.sub_num) == 0) {
			moved = true;
		}
		if (adjusted (en) != en && l.set_end (adjusted (en), false, true, o.sub_num) == 0) {
			moved = true;
		}
		return moved;
	});

	for (boost::shared_ptr<Playlist> const& pl : playlists) {
		XMLNode* before = &pl->get_state ();
		cmd.open ();
		pl->freeze ();
		std::list<AudioRange> span;
		span.push_back (AudioRange (position, end - 1, 0));
		pl->cut (span);
		pl->shift (position, -distance, true, o.move_glued);
		pl->thaw ();
		add_memento (s, *pl, before);
	}
	/* from the span's end: the points inside it go, the later ones close
	 * the gap (from the position, the points before it would go instead) */
	shift_automation (s, cmd, routes, end, -distance);

	locations.add_if_changed (s, cmd);

	if (o.move_tempos) {
		TempoMap& map = s.tempo_map ();
		XMLNode* before = &map.get_state ();
		if (map.remove_time (position, distance)) {
			cmd.open ();
			add_memento (s, map, before);
		} else {
			delete before;
		}
	}
	return cmd.commit ();
}

} // namespace SORREL
