/* The editor's playback commands: run-ups to playing and recording from
 * the playhead; and the commands of the playhead and the edit point:
 * jumps between marks, the session range, markers at the playhead, loop
 * and punch ends at the edit point. */
#include "editor/editor.h"
#include "editor/ops/clipboard.h"
#include "editor/ops/ranges.h"

#include <algorithm>
#include <vector>

#include "kiln/memento_command.h"
#include "sorrel/location.h"
#include "sorrel/session.h"
#include "sorrel/track.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "editor/ops/marker_commands.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"

using namespace SORREL;

namespace {
void
play_one_range (Session& s, samplepos_t start, samplepos_t end)
{
	std::list<AudioRange> r { AudioRange (start, end, 0) };
	s.request_play_range (&r, true);
}
} // namespace

void
Editor::play_selection ()
{
	samplepos_t start, end;
	if (_session && get_selection_extents (start, end)) {
		play_one_range (*_session, start, end);
	}
}

void
Editor::play_with_preroll ()
{
	if (!_session) {
		return;
	}
	samplepos_t start, end;
	if (UIConfiguration::instance ().get_follow_edits () && get_selection_extents (start, end)) {
		const samplecnt_t preroll = _session->preroll_samples (start);
		const samplepos_t back_to = start;
		if (preroll < start) {
			start -= preroll;
		}
		/* the same again after the end */
		play_one_range (*_session, start, end + preroll);
		_session->set_requested_return_sample (back_to);
		return;
	}
	const samplepos_t p = playhead_cursor_sample ();
	const samplecnt_t preroll = _session->preroll_samples (p);
	_session->request_locate (preroll < p ? p - preroll : 0, MustRoll, TRS_UI);
	_session->set_requested_return_sample (p);
}

void
Editor::rec_with_preroll ()
{
	if (!_session) {
		return;
	}
	const samplepos_t p = playhead_cursor_sample ();
	_session->request_preroll_record_trim (p, _session->preroll_samples (p));
}

void
Editor::rec_with_count_in ()
{
	if (_session) {
		_session->request_count_in_record ();
	}
}

namespace {

/* the tracks of the lanes given, busses left out */
StripableList
tracks_of (std::list<TimeAxisView*> const& lanes)
{
	StripableList sl;
	for (TimeAxisView* tv : lanes) {
		RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv);
		if (r && r->track ()) {
			sl.push_back (r->track ());
		}
	}
	return sl;
}

} // namespace

void
Editor::play_solo_selection (bool restart)
{
	if (!_session) {
		return;
	}
	Selection const& sel = *_selection;
	if (!sel.tracks.empty () && !sel.time.empty () && sel.time.length () > 0) {
		_session->solo_selection (tracks_of (sel.tracks), true);
		if (restart) {
			_session->request_bounded_roll (sel.time.start (), sel.time.end_sample ());
		}
		return;
	}
	if (!sel.tracks.empty ()) {
		_session->solo_selection (tracks_of (sel.tracks), true);
	} else if (!sel.regions.empty ()) {
		/* the lanes of the selected regions, each playlist once */
		_session->solo_selection (tracks_of (get_tracks_for_range_action (*this)), true);
	}
	_session->request_cancel_play_range ();
	transition_to_rolling (true);
}

/* the playhead's and the edit point's commands */

void
Editor::transition_to_rolling (bool forwards)
{
	if (!_session) {
		return;
	}
	/* an outside master drives the transport */
	if (_session->transport_master_is_external ()) {
		return;
	}
	/* a running audition only ends */
	if (_session->is_auditioning ()) {
		_session->cancel_audition ();
		return;
	}
	_session->request_transport_speed (forwards ? 1.0 : -1.0, true, SORREL::TRS_UI);
}

std::vector<SORREL::samplepos_t>
Editor::mark_positions () const
{
	std::vector<SORREL::samplepos_t> v;
	for (SORREL::Location* l : _session->locations ()->list ()) {
		if (l->is_mark ()) {
			v.push_back (l->start ());
		} else if (l->is_session_range ()) {
			v.push_back (l->start ());
			v.push_back (l->end ());
		}
	}
	std::sort (v.begin (), v.end ());
	return v;
}

void
Editor::jump_forward_to_mark ()
{
	if (!_session) {
		return;
	}
	SORREL::samplepos_t const here = _session->audible_sample ();
	for (SORREL::samplepos_t p : mark_positions ()) {
		if (p > here) {
			_session->request_locate (p, SORREL::RollIfAppropriate, SORREL::TRS_UI);
			return;
		}
	}
}

void
Editor::jump_backward_to_mark ()
{
	if (!_session) {
		return;
	}
	SORREL::samplepos_t const here = _session->audible_sample ();
	std::vector<SORREL::samplepos_t> const v = mark_positions ();
	auto before = [&v] (SORREL::samplepos_t p) -> SORREL::samplepos_t {
		for (auto i = v.rbegin (); i != v.rend (); ++i) {
			if (*i < p) {
				return *i;
			}
		}
		return -1;
	};
	SORREL::samplepos_t p = before (here);
	/* rolling just past a mark, a second press goes to the one before */
	if (p >= 0 && _session->transport_rolling () && here - p < _session->sample_rate () / 2) {
		p = before (p);
	}
	if (p >= 0) {
		_session->request_locate (p, SORREL::RollIfAppropriate, SORREL::TRS_UI);
	}
}

void
Editor::set_session_start_from_playhead ()
{
	if (!_session) {
		return;
	}
	SORREL::samplepos_t const p = _session->audible_sample ();
	SORREL::Location* r = _session->locations ()->session_range_location ();
	if (!r) {
		_session->maybe_update_session_range (p, p + 180 * (SORREL::samplepos_t) _session->sample_rate ());
		_session->set_session_range_is_free (false);
		return;
	}
	begin_reversible_command (_ ("Set session start"));
	XMLNode& before = r->get_state ();
	r->set (p, r->end ());
	_session->add_command (new MementoCommand<SORREL::Location> (*r, &before, &r->get_state ()));
	commit_reversible_command ();
	/* the engine stops moving the range by itself */
	_session->set_session_range_is_free (false);
}

void
Editor::set_session_end_from_playhead ()
{
	if (!_session) {
		return;
	}
	SORREL::samplepos_t const p = _session->audible_sample ();
	SORREL::Location* r = _session->locations ()->session_range_location ();
	if (!r) {
		_session->maybe_update_session_range (0, p);
		_session->set_session_range_is_free (false);
		return;
	}
	begin_reversible_command (_ ("Set session end"));
	XMLNode& before = r->get_state ();
	r->set (r->start (), p);
	_session->add_command (new MementoCommand<SORREL::Location> (*r, &before, &r->get_state ()));
	commit_reversible_command ();
	/* the engine stops moving the range by itself */
	_session->set_session_range_is_free (false);
}

void
Editor::add_location_from_playhead_cursor ()
{
	if (_session) {
		add_location_mark (_session->audible_sample ());
	}
}

void
Editor::remove_location_at_playhead_cursor ()
{
	do_remove_location_at_playhead_cursor (*this);
}

void
Editor::toggle_location_at_playhead_cursor ()
{
	if (_session && !do_remove_location_at_playhead_cursor (*this)) {
		add_location_from_playhead_cursor ();
	}
}

void
Editor::set_range_point (SORREL::Location::Flags which, bool start)
{
	if (!_session) {
		return;
	}
	/* a key pressed with the pointer off the canvas means the playhead */
	SORREL::samplepos_t const p =
		_edit_point == Editing::EditAtPlayhead && _session->transport_rolling ()
			? _session->audible_sample ()
			: get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, false, !_within_track_canvas);
	bool const punch = which == SORREL::Location::IsAutoPunch;
	SORREL::Locations* ls = _session->locations ();
	SORREL::Location* l = punch ? ls->auto_punch_location () : ls->auto_loop_location ();
	if (start) {
		SORREL::samplepos_t end = l ? l->end () : SORREL::max_samplepos;
		if (end < p) {
			end = SORREL::max_samplepos;
		}
		if (punch) {
			set_punch_range (p, end, _ ("set punch start from EP"));
		} else {
			set_loop_range (p, end, _ ("set loop start from EP"));
		}
		return;
	}
	SORREL::samplepos_t const begin = l ? l->start () : 0;
	if (punch) {
		set_punch_range (begin, p, _ ("set punch end from EP"));
	} else {
		set_loop_range (begin, p, _ ("set loop end from EP"));
	}
}

void
Editor::set_punch_start_from_edit_point ()
{
	set_range_point (SORREL::Location::IsAutoPunch, true);
}

void
Editor::set_punch_end_from_edit_point ()
{
	set_range_point (SORREL::Location::IsAutoPunch, false);
}

void
Editor::set_loop_start_from_edit_point ()
{
	set_range_point (SORREL::Location::IsAutoLoop, true);
}

void
Editor::set_loop_end_from_edit_point ()
{
	set_range_point (SORREL::Location::IsAutoLoop, false);
}

void
Editor::maybe_locate_with_edit_preroll (samplepos_t pos)
{
	if (!_session || !_session->transport_stopped () || !UIConfiguration::instance ().get_follow_edits () ||
	    _session->config.get_external_sync ()) {
		return;
	}
	samplecnt_t const preroll = _session->preroll_samples (pos);
	pos = preroll < pos ? pos - preroll : 0;
	/* while following, a locate off the page would scroll it away */
	if (_follow_playhead) {
		pos = std::max (pos, _leftmost_sample);
	}
	_session->request_locate (pos, SORREL::RollIfAppropriate, SORREL::TRS_UI);
}

/* more playback: from the start or the edit point, ranges and locations */

void
Editor::play_from_start ()
{
	if (_session) {
		_session->request_locate (_session->current_start_sample (), SORREL::MustRoll, SORREL::TRS_UI);
	}
}

void
Editor::play_from_edit_point ()
{
	if (_session) {
		_session->request_locate (get_preferred_edit_position (), SORREL::MustRoll, SORREL::TRS_UI);
	}
}

void
Editor::play_from_edit_point_and_return ()
{
	if (!_session) {
		return;
	}
	samplepos_t const start = get_preferred_edit_position (Editing::EDIT_IGNORE_PHEAD);
	if (_session->transport_rolling ()) {
		_session->request_locate (start, SORREL::MustStop, SORREL::TRS_UI);
		return;
	}
	/* an earlier request to return stays in force */
	samplepos_t const back = _session->requested_return_sample () >= 0 ? _session->requested_return_sample ()
									   : _session->audible_sample ();
	if (start >= 0) {
		_session->request_locate (start, SORREL::MustRoll, SORREL::TRS_UI);
		_session->set_requested_return_sample (back);
	}
}

void
Editor::play_edit_range ()
{
	samplepos_t start, end;
	if (_session && get_edit_op_range (start, end)) {
		_session->request_bounded_roll (start, end);
	}
}

void
Editor::play_selected_region ()
{
	RegionSelection const rs = get_regions_from_selection_and_entered ();
	if (!_session || rs.empty ()) {
		return;
	}
	samplepos_t start = SORREL::max_samplepos;
	samplepos_t end = 0;
	for (RegionView* rv : rs) {
		boost::shared_ptr<SORREL::Region> r = rv->region ();
		start = std::min (start, r->position ());
		end = std::max (end, r->position () + r->length ());
	}
	_session->request_bounded_roll (start, end);
}

void
Editor::loop_location (SORREL::Location& location)
{
	if (!_session || location.end () <= location.start ()) {
		return;
	}
	if (SORREL::Location* loop = transport_loop_location (*this)) {
		loop->set (location.start (), location.end (), true, 0);
		_session->request_locate (loop->start (), SORREL::MustRoll, SORREL::TRS_UI);
		_session->request_play_loop (true, false);
	}
}

void
Editor::play_location (SORREL::Location& location)
{
	if (_session && location.end () > location.start ()) {
		_session->request_bounded_roll (location.start (), location.end ());
	}
}

/* more location commands */

namespace {

/* the locations' state around a change, one undo step */
struct LocationsChange {
	Editor& ed;
	SORREL::Locations& ls;
	XMLNode& before;
	LocationsChange (Editor& e, SORREL::Locations& l)
		: ed (e)
		, ls (l)
		, before (l.get_state ())
	{
	}
	void commit (std::string const& name)
	{
		ed.begin_reversible_command (name);
		ed.session ()->add_command (new MementoCommand<SORREL::Locations> (ls, &before, &ls.get_state ()));
		ed.commit_reversible_command ();
	}
};

} // namespace

void
Editor::set_mark ()
{
	if (!_session) {
		return;
	}
	samplepos_t const p = _session->audible_sample ();
	std::string name = _session->locations ()->next_available_name ("mark");
	if (!choose_new_marker_name (name, false)) {
		return;
	}
	_session->locations ()->add (new SORREL::Location (*_session, p, 0, name, SORREL::Location::IsMark), true);
}

void
Editor::add_location_from_selection ()
{
	if (!_session || _selection->time.empty () || !_clicked_axisview) {
		return;
	}
	/* the clicked range; a stale id names none */
	auto const i = std::find_if (_selection->time.begin (), _selection->time.end (),
				     [this] (SORREL::AudioRange const& r) { return r.id == _clicked_selection; });
	if (i == _selection->time.end ()) {
		return;
	}
	samplepos_t const start = i->start;
	samplepos_t const end = i->end;
	SORREL::Locations& ls = *_session->locations ();
	std::string name = ls.next_available_name ("selection");
	if (!choose_new_marker_name (name, true)) {
		return;
	}
	LocationsChange change (*this, ls);
	ls.add (new SORREL::Location (*_session, start, end, name, SORREL::Location::IsRangeMarker,
				      get_grid_music_divisions (0)),
		true);
	change.commit (_ ("add marker"));
}

void
Editor::add_location_from_region ()
{
	RegionSelection const rs = get_regions_from_selection_and_entered ();
	if (!_session || rs.empty ()) {
		return;
	}
	SORREL::Locations& ls = *_session->locations ();
	LocationsChange change (*this, ls);
	std::string name = rs.size () > 1 ? ls.next_available_name ("regions") : rs.front ()->region ()->name ();
	if (!choose_new_marker_name (name, false)) {
		delete &change.before;
		return;
	}
	samplepos_t start = SORREL::max_samplepos;
	samplepos_t end = 0;
	for (RegionView* rv : rs) {
		start = std::min (start, rv->region ()->position ());
		end = std::max (end, rv->region ()->last_sample ());
	}
	ls.add (new SORREL::Location (*_session, start, end, name, SORREL::Location::IsRangeMarker), true);
	change.commit (_ ("add marker"));
}

void
Editor::add_locations_from_region ()
{
	RegionSelection const rs = get_regions_from_selection_and_entered ();
	if (!_session || rs.empty ()) {
		return;
	}
	SORREL::Locations& ls = *_session->locations ();
	LocationsChange change (*this, ls);
	for (RegionView* rv : rs) {
		boost::shared_ptr<SORREL::Region> r = rv->region ();
		ls.add (new SORREL::Location (*_session, r->position (), r->last_sample (), r->name (),
					      SORREL::Location::IsRangeMarker),
			true);
	}
	change.commit (_selection->regions.size () > 1 ? _ ("add markers") : _ ("add marker"));
}

void
Editor::clear_locations ()
{
	if (!_session) {
		return;
	}
	LocationsChange change (*this, *_session->locations ());
	_session->locations ()->clear ();
	change.commit (_ ("clear locations"));
}

void
Editor::set_loop_from_selection (bool play)
{
	samplepos_t start, end;
	if (!_session || !get_selection_extents (start, end)) {
		return;
	}
	set_loop_range (start, end, _ ("set loop range from selection"));
	if (play) {
		_session->request_play_loop (true, true);
	}
}

void
Editor::set_loop_from_region (bool play)
{
	samplepos_t start, end;
	if (!_session || !get_selection_extents (start, end)) {
		return;
	}
	set_loop_range (start, end, _ ("set loop range from region"));
	if (play) {
		_session->request_locate (start, SORREL::MustRoll, SORREL::TRS_UI);
		_session->request_play_loop (true, false);
	}
}

void
Editor::set_punch_from_selection ()
{
	samplepos_t start, end;
	if (_session && get_selection_extents (start, end)) {
		set_punch_range (start, end, _ ("set punch range from selection"));
	}
}

void
Editor::set_punch_from_region ()
{
	samplepos_t start, end;
	if (_session && get_selection_extents (start, end)) {
		set_punch_range (start, end, _ ("set punch range from region"));
	}
}

void
Editor::set_auto_punch_range ()
{
	if (!_session) {
		return;
	}
	samplepos_t const now = playhead_cursor_sample ();
	samplepos_t const end = _session->current_end_sample ();
	SORREL::SessionConfiguration& c = _session->config;
	SORREL::Location* punch = transport_punch_location (*this);
	if (!c.get_punch_in ()) {
		set_punch_range (now, end, _ ("Auto Punch In"));
		c.set_punch_in (true);
	} else if (punch && !c.get_punch_out ()) {
		if (now < punch->start ()) {
			/* rewound before it: the start moves back */
			set_punch_range (now, end, _ ("Auto Punch In/Out"));
		} else {
			set_punch_range (punch->start (), now, _ ("Auto Punch In/Out"));
			c.set_punch_out (true);
		}
	} else {
		c.set_punch_out (false);
		c.set_punch_in (false);
		if (punch) {
			_session->locations ()->remove (punch);
		}
	}
}

void
Editor::set_session_extents_from_selection ()
{
	samplepos_t start, end;
	if (!_session || !get_selection_extents (start, end)) {
		return;
	}
	SORREL::Location* r = _session->locations ()->session_range_location ();
	if (!r) {
		_session->maybe_update_session_range (start, end);
	} else {
		XMLNode& before = r->get_state ();
		r->set (start, end);
		begin_reversible_command (_ ("set session start/end from selection"));
		_session->add_command (new MementoCommand<SORREL::Location> (*r, &before, &r->get_state ()));
		commit_reversible_command ();
	}
	_session->set_session_range_is_free (false);
}
