/*
 * Sets the loop and punch ranges, duplicates a time range or regions, cuts regions at range edges
 * and builds new regions from a range. Playlist edits keep one order: a PlaylistUndoRecorder
 * records the playlist, the playlist is changed, then add_commands runs inside an open reversible
 * command. duplicate_range chooses between duplicate_selection and duplicate_some_regions, and
 * both other ways of separating end in separate_regions_between. duplicate_selection and
 * separate_regions_between open their command only after a playlist has been worked on, so leaving
 * early needs no cleanup.
 */
#include <algorithm>
#include <set>

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/stock.h>

#include "kiln/memento_command.h"
#include "kiln/property_list.h"
#include "kiln/stateful_diff_command.h"
#include "sorrel/location.h"
#include "sorrel/operations.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/region.h"
#include "sorrel/region_factory.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_undo.h"
#include "sorrel/track.h"

#include "config/i18n.h"
#include "config/sorrel_dialog.h"
#include "editor/editor_context.h"
#include "editor/mouse_modes.h"
#include "editor/ops/clipboard.h"
#include "editor/ops/ranges.h"
#include "editor/pointer_dispatch.h"
#include "lanes/editor_commands.h"
#include "lanes/playlist_undo.h"
#include "lanes/region_selection.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "lanes/time_selection.h"

using SORREL::Location;
using SORREL::samplecnt_t;
using SORREL::samplepos_t;

namespace {

/* the loop or the punch flavour of the same steps */
struct RangeKind {
	Location::Flags flag;
	// Marked for translation by N_ but stored untranslated; it goes through _ where it is used,
	// when the language is known.
	char const* name;
	// The two member pointers let set_transport_range look up and install either location without
	// asking which kind it has.
	Location* (SORREL::Locations::*find) () const;
	void (SORREL::SessionRanges::*make_current) (Location*);
};

RangeKind const loop_kind = { Location::IsAutoLoop, N_ ("Loop"), &SORREL::Locations::auto_loop_location,
			      &SORREL::SessionRanges::set_auto_loop_location };
RangeKind const punch_kind = { Location::IsAutoPunch, N_ ("Punch"), &SORREL::Locations::auto_punch_location,
			       &SORREL::SessionRanges::set_auto_punch_location };

void
set_transport_range (EditorContext& ed, SORREL::Session* s, RangeKind const& k, samplepos_t start, samplepos_t end,
		     std::string const& cmd)
{
	/* a range the session file could not hold is no range */
	if (!s || start < 0 || end < start) {
		// Equal start and end pass the check. The return comes before the command is opened, so a
		// refused range leaves none open.
		return;
	}
	ed.begin_reversible_command (cmd);
	SORREL::Locations& ls = *s->locations ();
	if (Location* l = (ls.*k.find) ()) {
		// The state has to be read before set_hidden and set, as undo returns to it.
		XMLNode& before = l->get_state ();
		l->set_hidden (false, &ed.public_editor ());
		l->set (start, end, true, 0);
		s->undo ().add_command (new MementoCommand<Location> (*l, &before, &l->get_state ()));
	} else {
		/* grid divisions come with snapping: exact positions meanwhile */
		Location* made = new Location (*s, start, end, _ (k.name), k.flag, 0);
		// Here the memento covers the whole list and not one location, because undo has to take
		// the new location out again. The list's state is therefore read before the add.
		XMLNode& before = ls.get_state ();
		ls.add (made, true);
		(s->ranges ().*k.make_current) (made);
		s->undo ().add_command (new MementoCommand<SORREL::Locations> (ls, &before, &ls.get_state ()));
	}
	ed.commit_reversible_command ();
}

} // namespace

Location*
transport_loop_location (EditorContext& ed)
{
	return ed.session () ? ed.session ()->locations ()->auto_loop_location () : 0;
}

Location*
transport_punch_location (EditorContext& ed)
{
	return ed.session () ? ed.session ()->locations ()->auto_punch_location () : 0;
}

// Gives ranges that already exist the same translated names that set_transport_range gives new
// ones. Without a session both lookups return null and nothing happens.
void
name_transport_ranges (EditorContext& ed)
{
	if (Location* l = transport_loop_location (ed)) {
		l->set_name (_ (loop_kind.name));
	}
	if (Location* l = transport_punch_location (ed)) {
		l->set_name (_ (punch_kind.name));
	}
}

void
set_loop_range (EditorContext& ed, samplepos_t start, samplepos_t end, std::string const& cmd)
{
	set_transport_range (ed, ed.session (), loop_kind, start, end, cmd);
}

void
set_punch_range (EditorContext& ed, samplepos_t start, samplepos_t end, std::string const& cmd)
{
	set_transport_range (ed, ed.session (), punch_kind, start, end, cmd);
}

/* duplicating the time range or the regions */

void
duplicate_range (EditorContext& ed, bool with_dialog)
{
	// Read before the dialog runs: moving the pointer over to the dialog could change which region
	// lies under it.
	RegionSelection rs = ed.get_regions_from_selection_and_entered ();
	if (ed.get_selection ().time.length () == 0 && rs.empty ()) {
		return;
	}
	float times = 1.0f;
	if (with_dialog) {
		SorrelDialog win (_ ("Duplicate"));
		Gtk::Label label (_ ("Number of duplications:"));
		Gtk::Adjustment adjustment (1.0, 1.0, 1000000.0, 1.0, 5.0);
		// One decimal place is allowed, so 2.5 can be entered; this is why the count travels as a
		// float. The adjustment keeps it at 1 or more.
		Gtk::SpinButton spinner (adjustment, 0.0, 1);
		Gtk::HBox hbox;
		win.get_vbox ()->set_spacing (12);
		win.get_vbox ()->pack_start (hbox);
		hbox.set_border_width (6);
		hbox.pack_start (label, Gtk::PACK_EXPAND_PADDING, 12);
		/* Enter in the spin button accepts */
		spinner.signal_activate ().connect (
			sigc::bind (sigc::mem_fun (win, &SorrelDialog::response), Gtk::RESPONSE_ACCEPT));
		spinner.set_activates_default (true);
		hbox.pack_start (spinner, Gtk::PACK_EXPAND_PADDING, 12);
		win.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
		win.add_button (_ ("Duplicate"), Gtk::RESPONSE_ACCEPT);
		win.set_default_response (Gtk::RESPONSE_ACCEPT);
		spinner.grab_focus ();
		win.show_all ();
		if (win.run () != Gtk::RESPONSE_ACCEPT) {
			return;
		}
		times = (float) adjustment.get_value ();
	}
	bool const have_range = !ed.get_selection ().time.empty () && ed.get_selection ().time.length () > 0;
	// In range mode regions are never duplicated, even when some are selected and there is no
	// range. Smart mode prefers the range and falls back to the regions; the other modes go
	// straight to the regions.
	if (ed.mouse_modes ().mode () == Editing::MouseRange) {
		if (have_range) {
			duplicate_selection (ed, times);
		}
	} else if (ed.mouse_modes ().smart_mode () && have_range) {
		duplicate_selection (ed, times);
	} else {
		duplicate_some_regions (ed, rs, times);
	}
}

void
duplicate_some_regions (EditorContext& ed, RegionSelection& regions, float times)
{
	if (regions.empty ()) {
		return;
	}
	// A copy, because the editor's region selection is cleared below while these views are still
	// needed, and the caller's list may be that selection.
	RegionSelection const sel = regions;
	samplepos_t const start = sel.start ();
	samplepos_t const end = sel.end_sample ();
	// Both ends are included: regions reaching from 100 to 199 span 100 samples.
	samplecnt_t const span = end - start + 1;

	ed.begin_reversible_command (SORREL::Operations::duplicate_region);
	ed.get_selection ().clear_regions ();
	PlaylistUndoRecorder undo;
	bool const ripple = SORREL::Config->get_edit_mode () == SORREL::Ripple;
	if (ripple) {
		/* room for the copies first; the sources stay where they are */
		SORREL::RegionList exclude;
		std::vector<boost::shared_ptr<SORREL::Playlist>> touched;
		for (RegionView* rv : sel) {
			exclude.push_back (rv->region ());
			boost::shared_ptr<SORREL::Playlist> pl = rv->region ()->playlist ();
			// Several regions may share a playlist. Testing the recorder keeps each playlist in
			// touched once, so it is not rippled twice.
			if (pl && !undo.recorded (pl)) {
				// Recorded before the ripple, so that undo takes back the shift as well as the
				// copies. The same recorder goes on to copy_regions_on_their_playlists, which adds
				// the commands.
				undo.record (pl);
				touched.push_back (pl);
			}
		}
		// For a span of 100 and 2.5 duplications the room is 250 samples.
		samplecnt_t const room = (samplecnt_t) ((float) span * times);
		for (boost::shared_ptr<SORREL::Playlist> const& pl : touched) {
			pl->ripple (start, room, exclude);
		}
	}
	copy_regions_on_their_playlists (ed, sel, undo,
					 [=] (SORREL::Playlist& pl, boost::shared_ptr<SORREL::Region> const& r) {
						 // Keeps each region's distance from the start of the group. With start
						 // 100 and end 199, a region at 120 gets its first copy at 199 + 21 = 220,
						 // one span of 100 later.
						 pl.duplicate (r, end + (r->position () - start + 1), span, times);
					 });
	ed.commit_reversible_command ();
}

// Runs copy for each region on that region's own playlist, then selects the views that appeared.
// The caller must have a session and an open reversible command, since this only adds to it. The
// recorder may already hold playlists the caller has changed.
void
copy_regions_on_their_playlists (
	EditorContext& ed, RegionSelection const& rs, PlaylistUndoRecorder& undo,
	std::function<void (SORREL::Playlist&, boost::shared_ptr<SORREL::Region> const&)> const& copy)
{
	RegionSelection made;
	for (RegionView* rv : rs) {
		boost::shared_ptr<SORREL::Region> r = rv->region ();
		boost::shared_ptr<SORREL::Playlist> pl = r->playlist ();
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (&rv->get_time_axis_view ());
		// A region in no playlist, or a lane without a stream view, has nowhere to put a copy or
		// to report a new view.
		if (!pl || !rtv || !rtv->view ()) {
			continue;
		}
		undo.record (pl);
		RegionSelection latest;
		// The copies are known only by the views added while copy runs. The handler refers to
		// latest, which lives for one pass of the loop, so it must be disconnected before the pass
		// ends.
		sigc::connection c =
			rtv->view ()->ViewAdded.connect ([&latest] (RegionView* v) { latest.push_back (v); });
		copy (*pl, r);
		c.disconnect ();
		made.insert (made.end (), latest.begin (), latest.end ());
	}
	undo.add_commands (*ed.session ());
	// If no view appeared, the selection is left as it stands instead of being replaced by an
	// empty one.
	if (!made.empty ()) {
		ed.get_selection ().set (made);
	}
}

void
duplicate_selection (EditorContext& ed, float times)
{
	if (ed.get_selection ().time.empty () || ed.get_selection ().tracks.empty ()) {
		return;
	}
	/* the clicked range alone, when one was clicked */
	SORREL::AudioRange const* clicked = nullptr;
	for (SORREL::AudioRange const& r : ed.get_selection ().time) {
		if (ed.pointer ().clicked_selection () != 0 && r.id == ed.pointer ().clicked_selection ()) {
			// This points into the live time selection, which must therefore stay unchanged until
			// move_time has been called with it.
			clicked = &r;
		}
	}
	bool opened = false;
	// Lanes that share a playlist count once; otherwise the same range would be duplicated on it
	// repeatedly.
	for (TimeAxisView* tv : ed.get_selection ().tracks.filter_to_unique_playlists ()) {
		boost::shared_ptr<SORREL::Playlist> pl = tv->playlist ();
		if (!pl) {
			continue;
		}
		PlaylistUndoRecorder undo;
		undo.record (pl);
		if (clicked) {
			pl->duplicate_range (clicked->start, clicked->end, times);
		} else {
			pl->duplicate_ranges (ed.get_selection ().time, times);
		}
		// Opened at the first lane that has a playlist. Later lanes join the same command, so one
		// undo covers all of them.
		if (!opened) {
			ed.begin_reversible_command (_ ("duplicate range selection"));
			opened = true;
		}
		undo.add_commands (*ed.session ());
	}
	if (!opened) {
		return;
	}
	// The time selection moves only after exactly one duplication. A float holds 1.0 exactly, and
	// that is the value used when no dialog was shown.
	if (times == 1.0f) {
		ed.get_selection ().move_time (clicked ? clicked->end - clicked->start
						       : ed.get_selection ().time.end_sample () -
								 ed.get_selection ().time.start ());
	}
	ed.commit_reversible_command ();
}

namespace {

/* the region view's samples and the range (both included) overlap */
void
add_if_covered (RegionView* rv, SORREL::AudioRange const& range, RegionSelection& rs)
{
	boost::shared_ptr<SORREL::Region> r = rv->region ();
	// A reversed range could pass the test below: for 200 to 100, a region from 50 to 250 meets
	// both conditions though the range covers nothing.
	if (r->length () <= 0 || range.end < range.start) {
		return;
	}
	// For a range of 100 to 199, a region starting at 199 counts and one whose last sample is 99
	// does not.
	if (r->position () <= range.end && r->last_sample () >= range.start) {
		rs.push_back (rv);
	}
}

} // namespace

// Cuts the regions at the edges of each range on the tracks the range action applies to, as one
// undo step. Of the ranges only start and end are used, so callers may give them any id.
void
separate_regions_between (EditorContext& ed, TimeSelection const& ranges)
{
	if (!ed.session () || ranges.empty ()) {
		return;
	}
	RegionSelection new_selection;
	bool opened = false;
	for (TimeAxisView* tv : ed.lanes_in_editor_order (get_tracks_for_range_action (ed))) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!rtv || !rtv->is_track () || !rtv->view ()) {
			continue;
		}
		/* a destructive track's file is its only take: never cut */
		if (rtv->track ()->mode () == SORREL::Destructive) {
			continue;
		}
		boost::shared_ptr<SORREL::Playlist> pl = rtv->playlist ();
		if (!pl) {
			continue;
		}
		PlaylistUndoRecorder undo;
		undo.record (pl);
		bool changed = false;
		for (SORREL::AudioRange const& range : ranges) {
			RegionSelection latest;
			// partition's result is not looked at: new views arriving during the call are the sign
			// that something was cut. The handler is dropped before latest goes out of scope.
			sigc::connection c =
				rtv->view ()->ViewAdded.connect ([&latest] (RegionView* v) { latest.push_back (v); });
			pl->partition (range.start, range.end, false);
			c.disconnect ();
			if (latest.empty ()) {
				continue;
			}
			changed = true;
			// latest only tells that a cut happened. The regions to select are found by their
			// overlap with the range, among all views of the lane and not just the new ones.
			rtv->view ()->foreach_regionview ([&range, &new_selection] (RegionView* rv) {
				add_if_covered (rv, range, new_selection);
			});
		}
		// The recorder goes out of scope without adding a command, so an untouched playlist leaves
		// no trace in the undo step.
		if (!changed) {
			continue;
		}
		if (!opened) {
			ed.begin_reversible_command (_ ("separate"));
			opened = true;
		}
		undo.add_commands (*ed.session ());
	}
	// When nothing was cut, the selection is left alone too, whatever the setting below says.
	if (!opened) {
		return;
	}
	switch (SORREL::Config->get_range_selection_after_split ()) {
	case SORREL::ClearSel:
		ed.get_selection ().clear_time ();
		break;
	case SORREL::ForceSel:
		ed.get_selection ().set (new_selection);
		break;
	default:
		break;
	}
	ed.commit_reversible_command ();
}

void
separate_regions_using_location (EditorContext& ed, Location& loc)
{
	if (loc.is_mark ()) {
		return;
	}
	/* a location ends before its end sample; a range includes its end */
	TimeSelection ts;
	// A location from 100 to 200 becomes the range 100 to 199.
	ts.push_back (SORREL::AudioRange (loc.start (), loc.end () - 1, 1));
	separate_regions_between (ed, ts);
}

void
separate_region_from_selection (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	// The time selection wins; the edit range is asked for only when there is none.
	if (!ed.get_selection ().time.empty ()) {
		separate_regions_between (ed, ed.get_selection ().time);
		return;
	}
	samplepos_t start;
	samplepos_t end;
	// start and end hold no value until this call fills them, so they are read only when it
	// returns true.
	if (ed.get_edit_op_range (start, end)) {
		TimeSelection ts;
		ts.push_back (SORREL::AudioRange (start, end, 1));
		separate_regions_between (ed, ts);
	}
}

namespace {

/* A region of top from start for length samples, under a new level of
 * top's name; in no playlist. */
boost::shared_ptr<SORREL::Region>
region_of_range (boost::shared_ptr<SORREL::Region> const& top, samplepos_t start, samplecnt_t length, bool layer0,
		 bool announce)
{
	std::string name;
	SORREL::RegionFactory::region_name (name, top->name (), true);
	Kiln::PropertyList plist;
	// Turns a place on the timeline into an offset in the source. If top sits at 1000 and begins
	// 200 samples into its source, a start of 1100 gives 200 + 100 = 300. start must not lie
	// before top; both callers look top up at that very sample.
	plist.add (SORREL::Properties::start, top->start () + (start - top->position ()));
	plist.add (SORREL::Properties::length, length);
	plist.add (SORREL::Properties::name, name);
	if (layer0) {
		plist.add (SORREL::Properties::layer, 0);
	}
	return SORREL::RegionFactory::create (top, plist, announce);
}

// Null when the lane is no route lane, has no playlist or has no region at this sample; the
// callers then pass over the lane.
boost::shared_ptr<SORREL::Region>
top_region_of (TimeAxisView* tv, samplepos_t at)
{
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
	boost::shared_ptr<SORREL::Playlist> pl = rtv ? rtv->playlist () : boost::shared_ptr<SORREL::Playlist> ();
	return pl ? pl->top_region_at (at) : boost::shared_ptr<SORREL::Region> ();
}

} // namespace

// Appends to result without clearing it first, and places nothing in a playlist, so no undo step
// is opened. The new regions are announced at creation, unlike those of region_from_selection.
void
create_region_from_selection (EditorContext& ed, std::vector<boost::shared_ptr<SORREL::Region>>& result)
{
	if (ed.get_selection ().time.empty () || ed.get_selection ().tracks.empty ()) {
		return;
	}
	// Without a clicked range the whole extent is taken, gaps included: ranges 100 to 199 and 300
	// to 399 give one stretch of 300 samples.
	samplepos_t start = ed.get_selection ().time.start ();
	samplepos_t end = ed.get_selection ().time.end_sample ();
	if (ed.pointer ().clicked_selection () != 0) {
		/* the clicked range, when it is still there; none else makes nothing */
		bool found = false;
		for (SORREL::AudioRange const& r : ed.get_selection ().time) {
			if (r.id == ed.pointer ().clicked_selection ()) {
				start = r.start;
				end = r.end;
				found = true;
				break;
			}
		}
		if (!found) {
			return;
		}
	}
	for (TimeAxisView* tv : ed.lanes_in_editor_order (ed.get_selection ().tracks.filter_to_unique_playlists ())) {
		// The region is looked up at the first sample only; a lane whose region begins later in
		// the range yields none.
		if (boost::shared_ptr<SORREL::Region> top = top_region_of (tv, start)) {
			if (boost::shared_ptr<SORREL::Region> r =
				    region_of_range (top, start, end - start + 1, false, true)) {
				result.push_back (r);
			}
		}
	}
}

void
region_from_selection (EditorContext& ed)
{
	if (!ed.session () || !ed.pointer ().clicked_axisview () || ed.get_selection ().time.empty ()) {
		return;
	}
	/* a selection made without a click on a range has no clicked range
	 * (and the lookup by id stops the program for an id it lacks) */
	auto const range = std::find_if (
		ed.get_selection ().time.begin (), ed.get_selection ().time.end (),
		[&ed] (SORREL::AudioRange const& r) { return r.id == ed.pointer ().clicked_selection (); });
	// An id of 0 stands for no click, so it is refused even before the search result counts.
	if (ed.pointer ().clicked_selection () == 0 || range == ed.get_selection ().time.end ()) {
		return;
	}
	samplepos_t const start = range->start;
	// A range of 100 to 199 holds 100 samples, as its end is included.
	samplecnt_t const count = range->end - range->start + 1;
	for (TimeAxisView* tv : get_tracks_for_range_action (ed)) {
		boost::shared_ptr<SORREL::Region> top = top_region_of (tv, start);
		if (!top) {
			continue;
		}
		/* announced by the session once it keeps it: a list hearing of it
		 * then finds it kept */
		if (boost::shared_ptr<SORREL::Region> r = region_of_range (top, start, count, true, false)) {
			ed.session ()->media ().add_unplaced_region (r);
		}
	}
}
