/*
 * Turns editor commands into transport requests and into changes of the session's marks and
 * ranges. A command takes its position from the playhead, the edit point or the selection, and
 * works through the session that the EditorContext holds. Playback goes out as requests to the
 * transport, with any preroll subtracted first. Where a location is edited here as an undo step,
 * its state is taken before the change and again after it, and both go into one memento command
 * between begin and commit. Loop and punch ranges mostly go through the EditorContext, which is
 * given the name for the step.
 */
#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "kiln/memento_command.h"
#include "sorrel/location.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_record.h"
#include "sorrel/session_solo.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/track.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "editor/editor_context.h"
#include "editor/marker_display.h"
#include "editor/ops/clipboard.h"
#include "editor/ops/marker_commands.h"
#include "editor/ops/playback.h"
#include "editor/ops/ranges.h"
#include "editor/pointer_dispatch.h"
#include "lanes/region_selection.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/track_view_list.h"
#include "transport/transport_requests.h"

using namespace SORREL;

namespace {
// The transport takes a list of ranges, so the single span is wrapped in a list of one.
void
play_one_range (Session& s, samplepos_t start, samplepos_t end)
{
	std::list<AudioRange> r { AudioRange (start, end, 0) };
	s.transport ().request_play_range (&r, true);
}
} // namespace

void
play_selection (EditorContext& ed)
{
	samplepos_t start, end;
	// start and end hold nothing until get_selection_extents has filled them in, so they are read
	// only when it returns true.
	if (ed.session () && ed.get_selection_extents (start, end)) {
		play_one_range (*ed.session (), start, end);
	}
}

// Plays the selection with preroll on both sides when edits are followed and there is a selection;
// otherwise rolls from ahead of the playhead. Either way the return sample is the point before
// preroll was taken off.
void
play_with_preroll (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	samplepos_t start, end;
	if (UIConfiguration::instance ().get_follow_edits () && ed.get_selection_extents (start, end)) {
		const samplecnt_t preroll = ed.session ()->transport ().preroll_samples (start);
		// Kept before start is moved, so that playback returns to the selection's own start and
		// not to the start of the preroll.
		const samplepos_t back_to = start;
		// The preroll is taken off only when it fits: a start of 10000 with a preroll of 4000
		// becomes 6000, while a start of 3000 stays at 3000.
		if (preroll < start) {
			start -= preroll;
		}
		/* the same again after the end */
		play_one_range (*ed.session (), start, end + preroll);
		ed.session ()->transport ().set_requested_return_sample (back_to);
		return;
	}
	const samplepos_t p = ed.playhead_cursor_sample ();
	const samplecnt_t preroll = ed.session ()->transport ().preroll_samples (p);
	// Too little room before the playhead means sample 0 here: with a preroll of 4000, a playhead
	// at 10000 locates to 6000 and one at 3000 to 0. The comparison comes first so that the
	// position can't go negative.
	ed.session ()->transport ().request_locate (preroll < p ? p - preroll : 0, MustRoll, TRS_UI);
	ed.session ()->transport ().set_requested_return_sample (p);
}

void
rec_with_preroll (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	const samplepos_t p = ed.playhead_cursor_sample ();
	ed.session ()->record ().request_preroll_record_trim (p, ed.session ()->transport ().preroll_samples (p));
}

void
rec_with_count_in (EditorContext& ed)
{
	if (ed.session ()) {
		ed.session ()->record ().request_count_in_record ();
	}
}

namespace {

/* the tracks of the lanes given, busses left out */
StripableList
tracks_of (std::list<TimeAxisView*> const& lanes)
{
	StripableList sl;
	for (TimeAxisView* tv : lanes) {
		// The cast gives null for a lane that isn't a route's, and track() gives null for a bus,
		// so both tests are needed before the push. Order is kept and duplicates are not removed,
		// which is why callers must hand in each lane once.
		RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv);
		if (r && r->track ()) {
			sl.push_back (r->track ());
		}
	}
	return sl;
}

} // namespace

// Solos what is selected and then plays. Selected tracks with a time range play just that range,
// and only if restart is set. In the other cases restart has no effect: any play range is
// cancelled and the transport rolls from the playhead, even with neither tracks nor regions
// selected.
void
play_solo_selection (EditorContext& ed, bool restart)
{
	if (!ed.session ()) {
		return;
	}
	Selection const& sel = ed.get_selection ();
	// A time selection of zero length counts as none, so it falls through to the plain roll
	// instead of asking for a bounded roll with no extent.
	if (!sel.tracks.empty () && !sel.time.empty () && sel.time.length () > 0) {
		ed.session ()->solo ().solo_selection (tracks_of (sel.tracks), true);
		if (restart) {
			ed.session ()->transport ().request_bounded_roll (sel.time.start (), sel.time.end_sample ());
		}
		return;
	}
	if (!sel.tracks.empty ()) {
		ed.session ()->solo ().solo_selection (tracks_of (sel.tracks), true);
	} else if (!sel.regions.empty ()) {
		/* the lanes of the selected regions, each playlist once */
		ed.session ()->solo ().solo_selection (tracks_of (get_tracks_for_range_action (ed)), true);
	}
	// The old play range is cancelled before the roll is requested, as this roll is meant to run
	// on from the playhead without bounds.
	ed.session ()->transport ().request_cancel_play_range ();
	transition_to_rolling (ed, true);
}

/* the playhead's and the edit point's commands */

void
transition_to_rolling (EditorContext& ed, bool forwards)
{
	TransportRequests::roll_from_playhead (ed.session (), forwards);
}

namespace {

/* the marks and the session's start and end, in position order */
std::vector<SORREL::samplepos_t>
mark_positions (SORREL::Session& s)
{
	std::vector<SORREL::samplepos_t> v;
	for (SORREL::Location* l : s.locations ()->list ()) {
		// Other kinds of location, such as loop and punch ranges, add no position. Positions that
		// coincide stay in the list twice, which does no harm because the jumps compare with
		// strict inequality.
		if (l->is_mark ()) {
			v.push_back (l->start ());
		} else if (l->is_session_range ()) {
			v.push_back (l->start ());
			v.push_back (l->end ());
		}
	}
	// Both jump commands stop at the first match they meet, so they find the nearest mark only if
	// the positions ascend.
	std::sort (v.begin (), v.end ());
	return v;
}

} // namespace

void
jump_forward_to_mark (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	SORREL::samplepos_t const here = ed.session ()->transport ().audible_sample ();
	for (SORREL::samplepos_t p : mark_positions (*ed.session ())) {
		// Strictly greater, so a mark right under the playhead is passed over and repeated presses
		// move on. Past the last mark nothing is requested.
		if (p > here) {
			ed.session ()->transport ().request_locate (p, SORREL::RollIfAppropriate, SORREL::TRS_UI);
			return;
		}
	}
}

void
jump_backward_to_mark (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	SORREL::samplepos_t const here = ed.session ()->transport ().audible_sample ();
	std::vector<SORREL::samplepos_t> const v = mark_positions (*ed.session ());
	// Walks from the latest position down and gives the nearest one strictly before p, or -1 when
	// there is none. Callers must test for that before locating.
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
	if (p >= 0 && ed.session ()->transport ().transport_rolling () &&
	    here - p < ed.session ()->sample_rate () / 2) {
		// The window is half a second, under 24000 samples at a rate of 48000. With marks at 0 and
		// 96000, rolling at 100000 is 4000 past the second mark, so the jump goes to 0; at 130000
		// the distance is 34000 and it goes to 96000. With no earlier mark p becomes -1 and the
		// playhead is left alone.
		p = before (p);
	}
	if (p >= 0) {
		ed.session ()->transport ().request_locate (p, SORREL::RollIfAppropriate, SORREL::TRS_UI);
	}
}

void
set_session_start_from_playhead (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	SORREL::samplepos_t const p = ed.session ()->transport ().audible_sample ();
	SORREL::Location* r = ed.session ()->locations ()->session_range_location ();
	if (!r) {
		// With no session range yet, one is made from the playhead to 180 seconds later, which is
		// 8640000 samples at a rate of 48000. This path records no undo step.
		ed.session ()->ranges ().maybe_update_session_range (
			p, p + 180 * (SORREL::samplepos_t) ed.session ()->sample_rate ());
		ed.session ()->ranges ().set_session_range_is_free (false);
		return;
	}
	ed.begin_reversible_command (_ ("Set session start"));
	// Must come ahead of set(), or the memento would hold the new range on both sides and undo
	// would restore nothing.
	XMLNode& before = r->get_state ();
	r->set (p, r->end ());
	ed.session ()->undo ().add_command (new MementoCommand<SORREL::Location> (*r, &before, &r->get_state ()));
	ed.commit_reversible_command ();
	/* the engine stops moving the range by itself */
	ed.session ()->ranges ().set_session_range_is_free (false);
}

void
set_session_end_from_playhead (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	SORREL::samplepos_t const p = ed.session ()->transport ().audible_sample ();
	SORREL::Location* r = ed.session ()->locations ()->session_range_location ();
	if (!r) {
		// With no range to keep a start from, the new one begins at sample 0.
		ed.session ()->ranges ().maybe_update_session_range (0, p);
		ed.session ()->ranges ().set_session_range_is_free (false);
		return;
	}
	ed.begin_reversible_command (_ ("Set session end"));
	XMLNode& before = r->get_state ();
	// Only the end moves; the start is passed back unchanged.
	r->set (r->start (), p);
	ed.session ()->undo ().add_command (new MementoCommand<SORREL::Location> (*r, &before, &r->get_state ()));
	ed.commit_reversible_command ();
	/* the engine stops moving the range by itself */
	ed.session ()->ranges ().set_session_range_is_free (false);
}

void
add_location_from_playhead_cursor (EditorContext& ed)
{
	if (ed.session ()) {
		ed.markers ().add_location_mark (ed.session ()->transport ().audible_sample ());
	}
}

void
remove_location_at_playhead_cursor (EditorContext& ed)
{
	do_remove_location_at_playhead_cursor (ed);
}

void
toggle_location_at_playhead_cursor (EditorContext& ed)
{
	// The removal's result decides: a mark is added only when it returned false. The session test
	// comes first, so without a session neither step is tried.
	if (ed.session () && !do_remove_location_at_playhead_cursor (ed)) {
		add_location_from_playhead_cursor (ed);
	}
}

namespace {

/* start or end of the auto-punch or auto-loop range, made when missing */
void
set_range_point (EditorContext& ed, SORREL::Location::Flags which, bool start)
{
	if (!ed.session ()) {
		return;
	}
	/* a key pressed with the pointer off the canvas means the playhead */
	SORREL::samplepos_t const p =
		ed.edit_point () == Editing::EditAtPlayhead && ed.session ()->transport ().transport_rolling ()
			? ed.session ()->transport ().audible_sample ()
			: ed.get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, false, !ed.within_track_canvas ());
	// Anything other than IsAutoPunch is handled as the loop range; the four callers below pass
	// only those two flags.
	bool const punch = which == SORREL::Location::IsAutoPunch;
	SORREL::Locations* ls = ed.session ()->locations ();
	SORREL::Location* l = punch ? ls->auto_punch_location () : ls->auto_loop_location ();
	if (start) {
		// A missing range is given an open end, so that setting the start alone is enough to
		// create one.
		SORREL::samplepos_t end = l ? l->end () : SORREL::max_samplepos;
		// An end already behind the new start is dropped: with a range of 1000 to 5000 and p at
		// 8000, the result runs from 8000 to max_samplepos.
		if (end < p) {
			end = SORREL::max_samplepos;
		}
		if (punch) {
			ed.set_punch_range (p, end, _ ("set punch start from EP"));
		} else {
			ed.set_loop_range (p, end, _ ("set loop start from EP"));
		}
		return;
	}
	// The counterpart of the open end above: a missing range starts at sample 0.
	SORREL::samplepos_t const begin = l ? l->start () : 0;
	if (punch) {
		ed.set_punch_range (begin, p, _ ("set punch end from EP"));
	} else {
		ed.set_loop_range (begin, p, _ ("set loop end from EP"));
	}
}

} // namespace

void
set_punch_start_from_edit_point (EditorContext& ed)
{
	set_range_point (ed, SORREL::Location::IsAutoPunch, true);
}

void
set_punch_end_from_edit_point (EditorContext& ed)
{
	set_range_point (ed, SORREL::Location::IsAutoPunch, false);
}

void
set_loop_start_from_edit_point (EditorContext& ed)
{
	set_range_point (ed, SORREL::Location::IsAutoLoop, true);
}

void
set_loop_end_from_edit_point (EditorContext& ed)
{
	set_range_point (ed, SORREL::Location::IsAutoLoop, false);
}

// Moves a stopped playhead to just ahead of pos after an edit. It does nothing while the transport
// isn't stopped, when edits aren't followed, or under external sync.
void
maybe_locate_with_edit_preroll (EditorContext& ed, samplepos_t pos)
{
	if (!ed.session () || !ed.session ()->transport ().transport_stopped () ||
	    !UIConfiguration::instance ().get_follow_edits () || ed.session ()->config.get_external_sync ()) {
		return;
	}
	samplecnt_t const preroll = ed.session ()->transport ().preroll_samples (pos);
	// Stops at zero: with a preroll of 4000, a pos of 10000 gives 6000 and one of 3000 gives 0.
	pos = preroll < pos ? pos - preroll : 0;
	/* while following, a locate off the page would scroll it away */
	if (ed.follow_playhead ()) {
		// This can shorten the preroll: with the page starting at 8000, a position of 6000 is
		// raised to 8000.
		pos = std::max (pos, ed.leftmost_sample ());
	}
	ed.session ()->transport ().request_locate (pos, SORREL::RollIfAppropriate, SORREL::TRS_UI);
}

/* more playback: from the start or the edit point, ranges and locations */

void
play_from_start (EditorContext& ed)
{
	if (ed.session ()) {
		// The start is that of the session's current range, which need not be sample 0.
		ed.session ()->transport ().request_locate (ed.session ()->ranges ().current_start_sample (),
							    SORREL::MustRoll, SORREL::TRS_UI);
	}
}

void
play_from_edit_point (EditorContext& ed)
{
	if (ed.session ()) {
		ed.session ()->transport ().request_locate (ed.get_preferred_edit_position (), SORREL::MustRoll,
							    SORREL::TRS_UI);
	}
}

void
play_from_edit_point_and_return (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	samplepos_t const start = ed.get_preferred_edit_position (Editing::EDIT_IGNORE_PHEAD);
	// The command works as a toggle: while rolling it goes back to the edit position and stops,
	// and leaves the return sample as it was.
	if (ed.session ()->transport ().transport_rolling ()) {
		ed.session ()->transport ().request_locate (start, SORREL::MustStop, SORREL::TRS_UI);
		return;
	}
	/* an earlier request to return stays in force */
	samplepos_t const back = ed.session ()->transport ().requested_return_sample () >= 0
					 ? ed.session ()->transport ().requested_return_sample ()
					 : ed.session ()->transport ().audible_sample ();
	// A negative position can't be located to, so neither the roll nor the return is requested.
	if (start >= 0) {
		ed.session ()->transport ().request_locate (start, SORREL::MustRoll, SORREL::TRS_UI);
		// back was read before the locate was requested, so it names where the playhead stood and
		// not where this roll begins.
		ed.session ()->transport ().set_requested_return_sample (back);
	}
}

void
play_edit_range (EditorContext& ed)
{
	samplepos_t start, end;
	if (ed.session () && ed.get_edit_op_range (start, end)) {
		ed.session ()->transport ().request_bounded_roll (start, end);
	}
}

void
play_selected_region (EditorContext& ed)
{
	RegionSelection const rs = ed.get_regions_from_selection_and_entered ();
	if (!ed.session () || rs.empty ()) {
		return;
	}
	// The extremes are seeds that the first region replaces, which relies on rs not being empty.
	// Regions at 1000 with length 2000 and at 2000 with length 4000 give a roll from 1000 to 6000;
	// gaps between regions are played too.
	samplepos_t start = SORREL::max_samplepos;
	samplepos_t end = 0;
	for (RegionView* rv : rs) {
		boost::shared_ptr<SORREL::Region> r = rv->region ();
		start = std::min (start, r->position ());
		end = std::max (end, r->position () + r->length ());
	}
	ed.session ()->transport ().request_bounded_roll (start, end);
}

void
loop_location (EditorContext& ed, SORREL::Location& location)
{
	// An empty or reversed location, which includes a mark whose end is not after its start, can't
	// be looped and is ignored.
	if (!ed.session () || location.end () <= location.start ()) {
		return;
	}
	if (SORREL::Location* loop = transport_loop_location (ed)) {
		// The bounds are copied into the transport's own loop location; the location passed in is
		// left unchanged.
		loop->set (location.start (), location.end (), true, 0);
		ed.session ()->transport ().request_locate (loop->start (), SORREL::MustRoll, SORREL::TRS_UI);
		ed.session ()->transport ().request_play_loop (true, false);
	}
}

void
play_location (EditorContext& ed, SORREL::Location& location)
{
	if (ed.session () && location.end () > location.start ()) {
		ed.session ()->transport ().request_bounded_roll (location.start (), location.end ());
	}
}

/* more location commands */

namespace {

/* the locations' state around a change, one undo step */
struct LocationsChange {
	EditorContext& ed;
	SORREL::Locations& ls;
	// Taken when the object is built, so build it before touching the locations. There is no
	// destructor to free the node: commit() hands it to the memento command, and a caller that
	// gives up must delete it.
	XMLNode& before;
	LocationsChange (EditorContext& e, SORREL::Locations& l)
		: ed (e)
		, ls (l)
		, before (l.get_state ())
	{
	}
	// Call this after the change, since the state after it is read here, and at most once, since a
	// second command would share the same before node.
	void commit (std::string const& name)
	{
		ed.begin_reversible_command (name);
		ed.session ()->undo ().add_command (
			new MementoCommand<SORREL::Locations> (ls, &before, &ls.get_state ()));
		ed.commit_reversible_command ();
	}
};

} // namespace

void
set_mark (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	samplepos_t const p = ed.session ()->transport ().audible_sample ();
	std::string name = ed.session ()->locations ()->next_available_name ("mark");
	// A false result abandons the command before the location is created. The name is passed in
	// with the next free one as its starting value.
	if (!choose_new_marker_name (name, false)) {
		return;
	}
	ed.session ()->locations ()->add (new SORREL::Location (*ed.session (), p, 0, name, SORREL::Location::IsMark),
					  true);
}

void
add_location_from_selection (EditorContext& ed)
{
	if (!ed.session () || ed.get_selection ().time.empty () || !ed.pointer ().clicked_axisview ()) {
		return;
	}
	/* the clicked range; a stale id names none */
	uint32_t const clicked = ed.pointer ().clicked_selection ();
	auto const i = std::find_if (ed.get_selection ().time.begin (), ed.get_selection ().time.end (),
				     [clicked] (SORREL::AudioRange const& r) { return r.id == clicked; });
	if (i == ed.get_selection ().time.end ()) {
		return;
	}
	// The bounds are copied out before the name is asked for, so the iterator into the selection
	// isn't needed afterwards.
	samplepos_t const start = i->start;
	samplepos_t const end = i->end;
	SORREL::Locations& ls = *ed.session ()->locations ();
	std::string name = ls.next_available_name ("selection");
	if (!choose_new_marker_name (name, true)) {
		return;
	}
	// Built once the name is settled, so the early returns above have no state node to free, and
	// still before add(), so undo removes the new range.
	LocationsChange change (ed, ls);
	ls.add (new SORREL::Location (*ed.session (), start, end, name, SORREL::Location::IsRangeMarker,
				      ed.get_grid_music_divisions (0)),
		true);
	change.commit (_ ("add marker"));
}

void
add_location_from_region (EditorContext& ed)
{
	RegionSelection const rs = ed.get_regions_from_selection_and_entered ();
	if (!ed.session () || rs.empty ()) {
		return;
	}
	SORREL::Locations& ls = *ed.session ()->locations ();
	LocationsChange change (ed, ls);
	// A single region lends its own name; several share a numbered or otherwise unused name based
	// on "regions".
	std::string name = rs.size () > 1 ? ls.next_available_name ("regions") : rs.front ()->region ()->name ();
	if (!choose_new_marker_name (name, false)) {
		// The state was taken before the name was asked for and commit() won't run, so the node is
		// freed here.
		delete &change.before;
		return;
	}
	// One range covers all the regions, from the earliest position to the latest last sample,
	// including any gaps.
	samplepos_t start = SORREL::max_samplepos;
	samplepos_t end = 0;
	for (RegionView* rv : rs) {
		start = std::min (start, rv->region ()->position ());
		end = std::max (end, rv->region ()->last_sample ());
	}
	ls.add (new SORREL::Location (*ed.session (), start, end, name, SORREL::Location::IsRangeMarker), true);
	change.commit (_ ("add marker"));
}

void
add_locations_from_region (EditorContext& ed)
{
	RegionSelection const rs = ed.get_regions_from_selection_and_entered ();
	if (!ed.session () || rs.empty ()) {
		return;
	}
	SORREL::Locations& ls = *ed.session ()->locations ();
	// A single change around the whole loop makes one undo step remove all the new ranges
	// together. Each takes its region's name without asking.
	LocationsChange change (ed, ls);
	for (RegionView* rv : rs) {
		boost::shared_ptr<SORREL::Region> r = rv->region ();
		ls.add (new SORREL::Location (*ed.session (), r->position (), r->last_sample (), r->name (),
					      SORREL::Location::IsRangeMarker),
			true);
	}
	change.commit (ed.get_selection ().regions.size () > 1 ? _ ("add markers") : _ ("add marker"));
}

void
clear_locations (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	// The full state is saved before clear(), which is what lets undo bring every location back.
	LocationsChange change (ed, *ed.session ()->locations ());
	ed.session ()->locations ()->clear ();
	change.commit (_ ("clear locations"));
}

void
set_loop_from_selection (EditorContext& ed, bool play)
{
	samplepos_t start, end;
	if (!ed.session () || !ed.get_selection_extents (start, end)) {
		return;
	}
	ed.set_loop_range (start, end, _ ("set loop range from selection"));
	if (play) {
		ed.session ()->transport ().request_play_loop (true, true);
	}
}

// The range comes from the selection's extents, just as in set_loop_from_selection. The two differ
// in the undo name and in how play begins: here the transport is sent to the start and set rolling
// before the loop is requested.
void
set_loop_from_region (EditorContext& ed, bool play)
{
	samplepos_t start, end;
	if (!ed.session () || !ed.get_selection_extents (start, end)) {
		return;
	}
	ed.set_loop_range (start, end, _ ("set loop range from region"));
	if (play) {
		ed.session ()->transport ().request_locate (start, SORREL::MustRoll, SORREL::TRS_UI);
		ed.session ()->transport ().request_play_loop (true, false);
	}
}

void
set_punch_from_selection (EditorContext& ed)
{
	samplepos_t start, end;
	if (ed.session () && ed.get_selection_extents (start, end)) {
		ed.set_punch_range (start, end, _ ("set punch range from selection"));
	}
}

void
set_punch_from_region (EditorContext& ed)
{
	samplepos_t start, end;
	if (ed.session () && ed.get_selection_extents (start, end)) {
		ed.set_punch_range (start, end, _ ("set punch range from region"));
	}
}

// Repeated calls step through three stages, told apart by the punch-in and punch-out flags. With
// the session ending at 900000, a call at 100000 sets 100000 to 900000 and turns punch in on; one
// at 300000 sets 100000 to 300000 and turns punch out on; a third turns both off and removes the
// range.
void
set_auto_punch_range (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	samplepos_t const now = ed.playhead_cursor_sample ();
	samplepos_t const end = ed.session ()->ranges ().current_end_sample ();
	SORREL::SessionConfiguration& c = ed.session ()->config;
	SORREL::Location* punch = transport_punch_location (ed);
	if (!c.get_punch_in ()) {
		ed.set_punch_range (now, end, _ ("Auto Punch In"));
		c.set_punch_in (true);
	} else if (punch && !c.get_punch_out ()) {
		// With the range starting at 100000, a call at 50000 sets 50000 to the session's end.
		// Punch out stays off, so the next call can still set the end.
		if (now < punch->start ()) {
			/* rewound before it: the start moves back */
			ed.set_punch_range (now, end, _ ("Auto Punch In/Out"));
		} else {
			ed.set_punch_range (punch->start (), now, _ ("Auto Punch In/Out"));
			c.set_punch_out (true);
		}
	} else {
		// Also reached when punch in is on but the range is missing, hence the null test before
		// the removal.
		c.set_punch_out (false);
		c.set_punch_in (false);
		if (punch) {
			ed.session ()->locations ()->remove (punch);
		}
	}
}

void
set_session_extents_from_selection (EditorContext& ed)
{
	samplepos_t start, end;
	if (!ed.session () || !ed.get_selection_extents (start, end)) {
		return;
	}
	SORREL::Location* r = ed.session ()->locations ()->session_range_location ();
	if (!r) {
		ed.session ()->ranges ().maybe_update_session_range (start, end);
	} else {
		// Only this branch makes an undo step. The state is saved before set(), so opening the
		// command after the change still records the old extents.
		XMLNode& before = r->get_state ();
		r->set (start, end);
		ed.begin_reversible_command (_ ("set session start/end from selection"));
		ed.session ()->undo ().add_command (
			new MementoCommand<SORREL::Location> (*r, &before, &r->get_state ()));
		ed.commit_reversible_command ();
	}
	// Applies to both branches: extents chosen by hand, new or edited, are no longer free to move.
	ed.session ()->ranges ().set_session_range_is_free (false);
}
