/*
 * Implements the menu and mouse commands for location, tempo and meter markers. Menu commands
 * start from the canvas item the menu was opened on, turn it into a marker and then into a
 * Location or a tempo or meter section, and do nothing if that item is gone. Many changes to
 * locations pass through add_locations_command, which records the state before and after as one
 * undo step, while tempo and meter changes use add_tempo_map_command. Removing a marker from its
 * menu is deferred to an idle callback, which first checks that the target is still held by the
 * session.
 */
#include <algorithm>
#include <cstdlib>
#include <limits>

#include <glibmm/main.h>
#include <gtkmm/stock.h>
#include <sigc++/adaptors/track_obj.h>

#include "controls/prompter.h"
#include "kiln/error.h"
#include "kiln/memento_command.h"
#include "sorrel/location.h"
#include "sorrel/session.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/tempo.h"
#include "tableau/rectangle.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "editor/editor_context.h"
#include "editor/marker_display.h"
#include "editor/ops/marker_commands.h"
#include "editor/ops/ranges.h"
#include "editor/ops/select_all.h"
#include "editor/ops/tempo_bar.h"
#include "editor/ops/zoom.h"
#include "editor/time_bars.h"
#include "lanes/drag.h"
#include "lanes/marker.h"
#include "lanes/selection.h"

using SORREL::Location;
using SORREL::Locations;
using SORREL::MeterSection;
using SORREL::MetricSection;
using SORREL::samplepos_t;
using SORREL::TempoMap;
using SORREL::TempoSection;
using SorrelCanvas::Item;

namespace {

samplepos_t
position_of (MetricSection const& s)
{
	return s.sample_at_minute (s.minute ());
}

SorrelMarker*
menu_marker (EditorContext& ed)
{
	/* none once its marker went (the menu outlived it) */
	Item* item = ed.markers ().menu_marker_canvas_item ();
	return item ? marker_of (item) : 0;
}

Location*
menu_location (EditorContext& ed, bool& is_start)
{
	// Callers read is_start only after checking that a location came back; it tells which end of a
	// range the marker stands for.
	return ed.find_location_from_marker (menu_marker (ed), is_start);
}

Location*
menu_location (EditorContext& ed)
{
	bool is_start;
	return menu_location (ed, is_start);
}

/* the menu's location when it spans some time */
Location*
menu_range (EditorContext& ed)
{
	Location* l = menu_location (ed);
	// A location that starts and ends at 4800 gives none, so commands that need a real span can
	// rely on end being past start.
	return l && l->end () > l->start () ? l : 0;
}

/* the tempo marker the last menu was built for, or none */
TempoMarker*
menu_tempo_marker (EditorContext& ed)
{
	Item* item = ed.markers ().menu_marker_canvas_item ();
	if (!item) {
		return 0;
	}
	// tm comes back null when the menu was opened on a marker of another kind, so callers need
	// just one null test for both cases.
	MeterMarker* mm;
	TempoMarker* tm;
	dynamic_cast_marker_object (item->get_data ("marker"), &mm, &tm);
	return tm;
}

void
set_loop_range_from (EditorContext& ed, samplepos_t start, samplepos_t end, std::string const& cmd)
{
	// An empty or reversed span is ignored without a message, leaving the present loop range
	// alone.
	if (end > start) {
		ed.set_loop_range (start, end, cmd);
	}
}

void
set_punch_range_from (EditorContext& ed, samplepos_t start, samplepos_t end, std::string const& cmd)
{
	// The same rule as for the loop: only a span of positive length reaches the punch range.
	if (end > start) {
		ed.set_punch_range (start, end, cmd);
	}
}

/* a tempo or meter section taken off the map as one undo step, if the
 * map still holds it: it may have been replaced meanwhile (an undo); false,
 * so that it runs once when idle */
template <class Section>
bool
real_remove_section (EditorContext& ed, Section* s, std::vector<Section*> const& (TempoMap::*sections) () const,
		     void (TempoMap::*remove) (Section&, bool))
{
	if (!ed.session ()) {
		return false;
	}
	TempoMap& map = ed.session ()->tempo_map ();
	std::vector<Section*> const& held = (map.*sections) ();
	// This compares pointers and never dereferences s, which may point to a section deleted since
	// the callback was queued. Only a section found in the list is passed on to remove.
	if (std::find (held.begin (), held.end (), s) == held.end ()) {
		return false;
	}
	/* one name for both kinds */
	add_tempo_map_command (ed, _ ("remove tempo mark"), [&map, s, remove] () { (map.*remove) (*s, true); });
	return false;
}

bool
real_remove_tempo_marker (EditorContext& ed, TempoSection* s)
{
	// The accessor and the remover must belong to the same section kind; the template's types
	// enforce that.
	return real_remove_section (ed, s, &TempoMap::tempos, &TempoMap::remove_tempo);
}

bool
real_remove_meter_marker (EditorContext& ed, MeterSection* s)
{
	return real_remove_section (ed, s, &TempoMap::meters, &TempoMap::remove_meter);
}

template <class M>
M&
marker_of_kind (Item const* item, char const* no_marker, char const* wrong_kind)
{
	SorrelMarker* m = item ? static_cast<SorrelMarker*> (item->get_data ("marker")) : 0;
	// The result is a reference, so there is no null to return: a missing marker or one of the
	// wrong kind ends the program.
	if (!m) {
		Kiln::fatal << no_marker << endmsg;
		abort ();
	}
	M* mm = dynamic_cast<M*> (m);
	if (!mm) {
		Kiln::fatal << wrong_kind << endmsg;
		abort ();
	}
	return *mm;
}

} // namespace

SorrelMarker*
marker_of (Item const* item)
{
	SorrelMarker* m = item ? static_cast<SorrelMarker*> (item->get_data ("marker")) : 0;
	// There is no abort here, unlike in marker_of_kind, and the pointer is returned as it is.
	if (!m) {
		Kiln::fatal << _ ("programming error: marker canvas item has no marker object pointer!") << endmsg;
	}
	return m;
}

TempoMarker&
tempo_marker_of (Item const* item)
{
	return marker_of_kind<TempoMarker> (
		item, _ ("programming error: tempo marker canvas item has no marker object pointer!"),
		_ ("programming error: marker for tempo is not a tempo marker!"));
}

MeterMarker&
meter_marker_of (Item const* item)
{
	return marker_of_kind<MeterMarker> (
		item, _ ("programming error: meter marker canvas item has no marker object pointer!"),
		_ ("programming error: marker for meter is not a meter marker!"));
}

sigc::slot<void>
marker_command_slot (EditorContext& ed, void (*command) (EditorContext&))
{
	// track_obj ties the slot to the editor's lifetime object: once that is destroyed the slot is
	// emptied, so a menu item that outlives the editor can't call the command with a dangling ed.
	return sigc::track_obj ([&ed, command] () { command (ed); }, ed.lifetime ());
}

void
add_locations_command (EditorContext& ed, std::string const& name, std::function<void ()> change)
{
	// The session must exist, as it is used without a test; callers check it or hold a location
	// that came from it.
	Locations* ls = ed.session ()->locations ();
	ed.begin_reversible_command (name);
	// The first state has to be taken before change runs and the second after it, or undo and redo
	// would restore the same thing. change runs right here, so lambdas passed in needn't outlive
	// the call. Both nodes are handed to the command.
	XMLNode* before = &ls->get_state ();
	change ();
	XMLNode* after = &ls->get_state ();
	ed.session ()->undo ().add_command (new MementoCommand<Locations> (*ls, before, after));
	ed.commit_reversible_command ();
}

bool
choose_new_marker_name (std::string& name, bool is_range)
{
	// With the preference off, the proposed name stands and the caller goes ahead. False means
	// that the user dismissed the dialog, and name is then unchanged.
	if (!UIConfiguration::instance ().get_name_new_markers ()) {
		return true;
	}
	SorrelWidgets::Prompter dialog (true);
	dialog.set_prompt (_ ("New Name:"));
	dialog.set_title (is_range ? _ ("New Range") : _ ("New Location Marker"));
	dialog.set_name ("MarkNameWindow");
	dialog.set_size_request (250, -1);
	dialog.set_position (Gtk::WIN_POS_MOUSE);
	dialog.add_button (Gtk::Stock::OK, Gtk::RESPONSE_ACCEPT);
	dialog.set_initial_text (name);
	dialog.show ();
	if (dialog.run () != Gtk::RESPONSE_ACCEPT) {
		return false;
	}
	dialog.get_result (name);
	return true;
}

void
dynamic_cast_marker_object (void* data, MeterMarker** mm, TempoMarker** tm)
{
	// Both results are null for a plain location marker as well as for missing data. Callers take
	// neither being set to mean an ordinary marker, so the outputs must be written on every path.
	SorrelMarker* m = static_cast<SorrelMarker*> (data);
	if (!m) {
		Kiln::fatal << _ ("programming error: marker canvas item has no marker object pointer!") << endmsg;
		*mm = 0;
		*tm = 0;
		return;
	}
	*mm = dynamic_cast<MeterMarker*> (m);
	*tm = dynamic_cast<TempoMarker*> (m);
}

/* the marker and range menus */

void
marker_menu_set_playhead (EditorContext& ed)
{
	bool is_start;
	if (Location* l = menu_location (ed, is_start)) {
		// A range has a marker at each end, so the playhead goes to the end that was clicked.
		ed.session ()->transport ().request_locate (is_start ? l->start () : l->end (), SORREL::MustStop,
							    SORREL::TRS_UI);
	}
}

void
marker_menu_play_from (EditorContext& ed)
{
	bool is_start;
	if (Location* l = menu_location (ed, is_start)) {
		// Same choice of end as marker_menu_set_playhead, but the transport must roll after
		// locating.
		ed.session ()->transport ().request_locate (is_start ? l->start () : l->end (), SORREL::MustRoll,
							    SORREL::TRS_UI);
	}
}

void
marker_menu_set_from_playhead (EditorContext& ed)
{
	bool is_start;
	Location* l = menu_location (ed, is_start);
	if (!l) {
		return;
	}
	samplepos_t const p = ed.session ()->transport ().audible_sample ();
	int32_t const divisions = ed.get_grid_music_divisions (0);
	// A mark has a single position, so it is moved through its start whatever is_start says; for a
	// range only the clicked end moves.
	if (l->is_mark () || is_start) {
		l->set_start (p, false, true, divisions);
	} else {
		l->set_end (p, false, true, divisions);
	}
}

void
marker_menu_set_from_selection (EditorContext& ed)
{
	Location* l = menu_location (ed);
	if (!l || l->is_mark ()) {
		return;
	}
	Selection& sel = ed.get_selection ();
	// A time selection takes precedence over selected regions. With neither, the range stays as it
	// is, and a mark is refused above because it can't take two ends.
	if (!sel.time.empty ()) {
		l->set (sel.time.start (), sel.time.end_sample (), true, 0);
	} else if (!sel.regions.empty ()) {
		l->set (sel.regions.start (), sel.regions.end_sample (), true, 0);
	}
}

void
marker_menu_range_to_next (EditorContext& ed)
{
	Location* l = menu_location (ed);
	SORREL::Session* session = ed.session ();
	if (!l || !session) {
		return;
	}
	// The position comes from the marker and not from the location, so starting at a range's end
	// marker measures from that end.
	samplepos_t const pos = menu_marker (ed) ? menu_marker (ed)->position () : 0;
	samplepos_t before, after;
	session->locations ()->marks_either_side (pos, before, after);
	// max_samplepos means that no mark follows, and then no range is made. For example, a mark
	// named verse at 1000 with the next mark at 5000 gives a range verse-range from 1000 to 5000.
	if (after != SORREL::max_samplepos) {
		session->locations ()->add (
			new Location (*session, pos, after, l->name () + "-range", Location::IsRangeMarker), false);
	}
}

void
marker_menu_set_origin (EditorContext& ed)
{
	if (Location* l = menu_location (ed)) {
		ed.session ()->locations ()->set_clock_origin (l, &ed);
	}
}

void
marker_menu_hide (EditorContext& ed)
{
	if (Location* l = menu_location (ed)) {
		l->set_hidden (true, &ed);
	}
}

void
toggle_marker_menu_lock (EditorContext& ed)
{
	if (Location* l = menu_location (ed)) {
		if (l->locked ()) {
			l->unlock ();
		} else {
			l->lock ();
		}
	}
}

void
toggle_marker_menu_glue (EditorContext& ed)
{
	Location* l = menu_location (ed);
	if (!l) {
		return;
	}
	add_locations_command (ed, _ ("change marker lock style"), [l] () {
		// Any style other than MusicTime becomes MusicTime, so two calls in a row return to
		// AudioTime.
		l->set_position_lock_style (l->position_lock_style () == SORREL::MusicTime ? SORREL::AudioTime
											   : SORREL::MusicTime);
	});
}

void
marker_menu_rename (EditorContext& ed)
{
	rename_marker (ed, menu_marker (ed));
}

void
rename_marker (EditorContext& ed, SorrelMarker* marker)
{
	bool is_start;
	Location* l = ed.find_location_from_marker (marker, is_start);
	SORREL::Session* session = ed.session ();
	if (!l || !session) {
		return;
	}
	Locations* ls = session->locations ();
	// The loop, punch and session ranges are not renamed.
	if (l == ls->auto_loop_location () || l == ls->auto_punch_location () || l->is_session_range ()) {
		return;
	}
	SorrelWidgets::Prompter dialog (true);
	dialog.set_prompt (_ ("New Name:"));
	dialog.set_title (l->is_mark () ? _ ("Rename Mark") : _ ("Rename Range"));
	dialog.set_name ("MarkRenameWindow");
	dialog.set_size_request (250, -1);
	dialog.set_position (Gtk::WIN_POS_MOUSE);
	dialog.add_button (_ ("Rename"), Gtk::RESPONSE_ACCEPT);
	dialog.set_response_sensitive (Gtk::RESPONSE_ACCEPT, false);
	dialog.set_initial_text (l->name ());
	dialog.show ();
	if (dialog.run () != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	std::string name;
	dialog.get_result (name, true);
	// name is captured by value, and the location changes only inside the command, so dismissing
	// the dialog leaves no undo step.
	add_locations_command (ed, _ ("rename marker"), [&ed, l, name] () {
		l->set_name (name);
		ed.session ()->set_dirty ();
	});
}

void
marker_menu_remove (EditorContext& ed)
{
	Item* item = ed.markers ().menu_marker_canvas_item ();
	if (!item) {
		return;
	}
	MeterMarker* mm;
	TempoMarker* tm;
	dynamic_cast_marker_object (item->get_data ("marker"), &mm, &tm);
	// Tempo and meter markers have sections in the tempo map and no Location, so they need their
	// own removal paths; everything else is treated as a location marker.
	if (mm) {
		remove_meter_marker (ed, item);
	} else if (tm) {
		remove_tempo_marker (ed, item);
	} else {
		remove_marker (ed, *item, 0);
	}
}

void
remove_marker (EditorContext& ed, Item& item, GdkEvent*)
{
	SorrelMarker* m = marker_of (&item);
	// The marker will be destroyed with its location, so the record of what lies under the pointer
	// is cleared now, before it can dangle.
	if (m == ed.markers ().get_marker_under_pointer ()) {
		ed.markers ().set_marker_under_pointer (0);
	}
	bool is_start;
	Location* l = ed.find_location_from_marker (m, is_start);
	// The callback captures the location and not the marker or item, which may be gone by the time
	// it runs. track_obj drops the callback if the editor goes first.
	if (ed.session () && l) {
		/* not from inside the clicked item's own event */
		Glib::signal_idle ().connect (
			sigc::track_obj ([&ed, l] () { return really_remove_marker (ed, l); }, ed.lifetime ()), 200);
	}
}

bool
really_remove_marker (EditorContext& ed, Location* l)
{
	SORREL::Session* session = ed.session ();
	if (!session) {
		return false;
	}
	/* gone meanwhile (an undo, a second removal): nothing to remove */
	Locations::LocationList const list = session->locations ()->list ();
	// l is only compared here and not dereferenced, since it may have been deleted after the
	// callback was queued. Each path returns false, which removes the idle source after one run.
	if (std::find (list.begin (), list.end (), l) == list.end ()) {
		return false;
	}
	add_locations_command (ed, _ ("remove marker"), [session, l] () { session->locations ()->remove (l); });
	return false;
}

void
marker_menu_play_range (EditorContext& ed)
{
	Location* l = menu_location (ed);
	if (!l) {
		return;
	}
	// A mark has no end to stop at, so playback simply rolls from it; a range plays from its start
	// to its end.
	if (l->is_mark ()) {
		ed.session ()->transport ().request_locate (l->start (), SORREL::MustRoll, SORREL::TRS_UI);
	} else {
		ed.session ()->transport ().request_bounded_roll (l->start (), l->end ());
	}
}

void
marker_menu_loop_range (EditorContext& ed)
{
	Location* l = menu_location (ed);
	if (!l) {
		return;
	}
	// When the marker already is the loop location its bounds are in force, so setting them again,
	// with the undo name that goes with it, is skipped.
	if (l != ed.session ()->locations ()->auto_loop_location ()) {
		set_loop_range_from (ed, l->start (), l->end (), _ ("loop range from marker"));
	}
	ed.session ()->transport ().request_locate (l->start (), SORREL::MustRoll, SORREL::TRS_UI);
	ed.session ()->transport ().request_play_loop (true, false);
}

void
marker_menu_zoom_to_range (EditorContext& ed)
{
	Location* l = menu_location (ed);
	if (!l) {
		return;
	}
	// A margin of 5 percent is added on each side where it fits. A range from 100000 to 300000 has
	// an extra of 10000 and shows 90000 to 310000. One from 4000 to 204000 has no room in front,
	// so it shows 4000 to 214000.
	samplepos_t const extra = (samplepos_t) ((l->end () - l->start ()) * 0.05);
	samplepos_t const a = extra <= l->start () ? l->start () - extra : l->start ();
	// Subtracting extra from the maximum, and not adding it to the end, keeps the comparison
	// itself from overflowing.
	samplepos_t const b = l->end () < SORREL::max_samplepos - extra ? l->end () + extra : l->end ();
	horolog_zoom_by_sample (ed, a, b);
}

void
marker_menu_select_using_range (EditorContext& ed)
{
	if (Location* l = menu_range (ed)) {
		set_selection_from_range (ed, *l);
	}
}

void
marker_menu_separate_regions_using_location (EditorContext& ed)
{
	// Marks and empty ranges do nothing here, as there is no span to cut regions at.
	if (Location* l = menu_range (ed)) {
		separate_regions_using_location (ed, *l);
	}
}

void
marker_menu_select_all_selectables_using_range (EditorContext& ed)
{
	if (Location* l = menu_range (ed)) {
		// The last sample is end minus one, so a range from 1000 to 5000 selects within 1000 to
		// 4999 and leaves out what begins exactly at its end. The vertical limits take in the full
		// height of the tracks.
		ed.select_all_within (l->start (), l->end () - 1, 0.0, std::numeric_limits<double>::max (),
				      ed.get_track_views (), Selection::Set, false);
	}
}

void
marker_menu_edit (EditorContext& ed)
{
	Item* item = ed.markers ().menu_marker_canvas_item ();
	if (!item) {
		return;
	}
	MeterMarker* mm;
	TempoMarker* tm;
	dynamic_cast_marker_object (item->get_data ("marker"), &mm, &tm);
	// A plain location marker has no section to edit, so neither branch runs for it.
	if (mm) {
		ed.markers ().edit_meter_section (&mm->meter ());
	} else if (tm) {
		ed.markers ().edit_tempo_section (&tm->tempo ());
	}
}

/* the loop and punch bar's menu */

void
new_transport_marker_menu_set_loop (EditorContext& ed)
{
	// These two commands work on the range just dragged in the bar and not on a marker, so they
	// don't consult the menu's marker item.
	if (Location* l = ed.markers ().range_drag_location ()) {
		set_loop_range_from (ed, l->start (), l->end (), _ ("set loop range"));
	}
}

void
new_transport_marker_menu_set_punch (EditorContext& ed)
{
	if (Location* l = ed.markers ().range_drag_location ()) {
		set_punch_range_from (ed, l->start (), l->end (), _ ("set punch range"));
	}
}

void
new_transport_marker_menu_popdown (EditorContext& ed)
{
	ed.time_bars ().transport_drag_rect ()->hide ();
	/* a drag begun while the menu was up would go on without its rectangle */
	if (ed.drags ()->active ()) {
		ed.drags ()->abort ();
	}
}

/* adding with the mouse, clearing and unhiding */

void
mouse_add_new_range (EditorContext& ed, samplepos_t where)
{
	SORREL::Session* session = ed.session ();
	if (!session) {
		return;
	}
	// The new range covers an eighth of the visible page: with 480000 samples in view and a click
	// at 1000, it ends at 61000.
	samplepos_t const end = where + ed.current_page_samples () / 8;
	std::string const name = session->locations ()->next_available_name (_ ("range"));
	Location* l = new Location (*session, where, end, name, Location::IsRangeMarker, 0);
	// The location is built beforehand but added inside the command, so the state saved for undo
	// doesn't contain it.
	add_locations_command (ed, _ ("new range marker"), [session, l] () { session->locations ()->add (l, true); });
}

void
mouse_add_new_loop (EditorContext& ed, samplepos_t where)
{
	if (ed.session ()) {
		// The division is integral, so with fewer than 8 samples in view the span is empty and
		// set_loop_range_from ignores it.
		set_loop_range_from (ed, where, where + ed.current_page_samples () / 8, _ ("set loop range"));
	}
}

void
mouse_add_new_punch (EditorContext& ed, samplepos_t where)
{
	if (ed.session ()) {
		set_punch_range_from (ed, where, where + ed.current_page_samples () / 8, _ ("set punch range"));
	}
}

void
clear_markers (EditorContext& ed)
{
	if (SORREL::Session* session = ed.session ()) {
		add_locations_command (ed, _ ("clear markers"),
				       [session] () { session->locations ()->clear_markers (); });
	}
}

void
clear_ranges (EditorContext& ed)
{
	if (SORREL::Session* session = ed.session ()) {
		add_locations_command (ed, _ ("clear ranges"),
				       [session] () { session->locations ()->clear_ranges (); });
	}
}

void
unhide_markers (EditorContext& ed)
{
	for (Location* l : ed.markers ().locations_with_markers ()) {
		// Hidden ranges stay hidden; unhide_ranges handles those flagged as range markers.
		if (l->is_hidden () && l->is_mark ()) {
			l->set_hidden (false, &ed);
		}
	}
}

void
unhide_ranges (EditorContext& ed)
{
	for (Location* l : ed.markers ().locations_with_markers ()) {
		if (l->is_hidden () && l->is_range_marker ()) {
			l->set_hidden (false, &ed);
		}
	}
}

bool
do_remove_location_at_playhead_cursor (EditorContext& ed)
{
	SORREL::Session* session = ed.session ();
	if (!session) {
		return false;
	}
	Locations* ls = session->locations ();
	// Taken before any removal, as it becomes the undo state. This doesn't use
	// add_locations_command because that would commit an undo step even when no marker is found at
	// the playhead.
	XMLNode* before = &ls->get_state ();
	samplepos_t const a = session->transport ().audible_sample ();
	Locations::LocationList found;
	// One sample is searched, from the audible position a up to a + 1, so a marker even slightly
	// off the playhead isn't matched.
	ls->find_all_between (a, a + 1, found, Location::Flags (0));
	bool removed = false;
	for (Location* l : found) {
		// The flags must equal IsMark exactly: a mark carrying a further flag, such as hidden, is
		// left in place. Removing while looping is fine because found is a list of its own.
		if (l->flags () == Location::IsMark) {
			ls->remove (l);
			removed = true;
		}
	}
	if (!removed) {
		// No command took over the saved state, so it is freed here; otherwise the MementoCommand
		// below receives it.
		delete before;
		return false;
	}
	ed.begin_reversible_command (_ ("remove marker"));
	session->undo ().add_command (new MementoCommand<Locations> (*ls, before, &ls->get_state ()));
	ed.commit_reversible_command ();
	return true;
}

/* the tempo and meter menus and markers */

void
toggle_tempo_clamped (EditorContext& ed)
{
	TempoMarker* tm = menu_tempo_marker (ed);
	if (!tm) {
		return;
	}
	TempoMap& map = ed.session ()->tempo_map ();
	TempoSection* s = &tm->tempo ();
	add_tempo_map_command (ed, _ ("Clamp Tempo"), [&map, s] () {
		// The section first takes over the previous section's end tempo and note type and keeps
		// its own end, so the two join without a jump: if the previous one ends at 120 and this
		// one runs from 100 to 90, it becomes 120 to 90. This happens whether clamping is being
		// switched on or off. With no previous section only the flag changes.
		if (TempoSection* prev = map.previous_tempo_section (s)) {
			map.gui_change_tempo (s, SORREL::Tempo (prev->end_note_types_per_minute (), prev->note_type (),
								s->end_note_types_per_minute ()));
		}
		s->set_clamped (!s->clamped ());
	});
}

void
toggle_tempo_type (EditorContext& ed)
{
	TempoMarker* tm = menu_tempo_marker (ed);
	if (!tm) {
		return;
	}
	TempoMap& map = ed.session ()->tempo_map ();
	TempoSection* s = &tm->tempo ();
	samplepos_t const sample = position_of (*s);
	add_tempo_map_command (ed, _ ("set tempo to constant"), [&map, s, sample] () {
		// The end tempo is set to the start tempo, so a ramp from 90 to 120 becomes a steady 90. A
		// section that is already constant stays constant; this doesn't switch back to a ramp.
		// Pulse, sample and lock style are passed through to keep its place.
		map.replace_tempo (
			*s, SORREL::Tempo (s->note_types_per_minute (), s->note_type (), s->note_types_per_minute ()),
			s->pulse (), sample, s->position_lock_style ());
	});
}

void
ramp_to_next_tempo (EditorContext& ed)
{
	TempoMarker* tm = menu_tempo_marker (ed);
	if (!tm) {
		return;
	}
	TempoMap& map = ed.session ()->tempo_map ();
	TempoSection* s = &tm->tempo ();
	TempoSection* next = map.next_tempo_section (s);
	// The last section has nothing to ramp towards, so it is left alone and no undo step is made.
	if (!next) {
		return;
	}
	samplepos_t const sample = position_of (*s);
	// The ramp ends at the tempo where the next section starts: 100 followed by 140 gives a ramp
	// from 100 to 140. The value is copied before the map is changed.
	double const end = next->note_types_per_minute ();
	add_tempo_map_command (ed, _ ("ramp to next tempo"), [&map, s, sample, end] () {
		map.replace_tempo (*s, SORREL::Tempo (s->note_types_per_minute (), s->note_type (), end), s->pulse (),
				   sample, s->position_lock_style ());
	});
}

void
toggle_marker_lock_style (EditorContext& ed)
{
	Item* item = ed.markers ().menu_marker_canvas_item ();
	if (!item) {
		return;
	}
	MeterMarker* mm;
	TempoMarker* tm;
	dynamic_cast_marker_object (item->get_data ("marker"), &mm, &tm);
	TempoMap& map = ed.session ()->tempo_map ();
	auto flip = [] (SORREL::PositionLockStyle ls) {
		// Any style other than AudioTime becomes AudioTime.
		return ls == SORREL::AudioTime ? SORREL::MusicTime : SORREL::AudioTime;
	};
	if (mm) {
		MeterSection* s = &mm->meter ();
		samplepos_t const sample = position_of (*s);
		SORREL::Meter const meter (s->divisions_per_bar (), s->note_divisor ());
		add_tempo_map_command (ed, _ ("change meter lock style"), [&map, s, sample, meter, flip] () {
			// The meter, bar position and sample are passed back unchanged, so the lock style is
			// the one thing that differs.
			map.replace_meter (*s, meter, s->bbt (), sample, flip (s->position_lock_style ()));
		});
	} else if (tm) {
		TempoSection* s = &tm->tempo ();
		samplepos_t const sample = position_of (*s);
		// The end tempo is included so that a ramp stays a ramp when the section is replaced.
		SORREL::Tempo const tempo (s->note_types_per_minute (), s->note_type (),
					   s->end_note_types_per_minute ());
		add_tempo_map_command (ed, _ ("change tempo lock style"), [&map, s, sample, tempo, flip] () {
			map.replace_tempo (*s, tempo, s->pulse (), sample, flip (s->position_lock_style ()));
		});
	}
}

void
edit_tempo_marker (EditorContext& ed, TempoMarker& m)
{
	ed.markers ().edit_tempo_section (&m.tempo ());
}

void
edit_meter_marker (EditorContext& ed, MeterMarker& m)
{
	ed.markers ().edit_meter_section (&m.meter ());
}

void
remove_tempo_marker (EditorContext& ed, Item* item)
{
	TempoSection* s = &tempo_marker_of (item).tempo ();
	// Inactive sections, those locked to a meter and the initial one are not removed, and the
	// request is dropped silently. The section is looked up now because the canvas item may not
	// exist when the idle callback runs.
	if (s->active () && !s->locked_to_meter () && !s->initial ()) {
		Glib::signal_idle ().connect (
			sigc::track_obj ([&ed, s] () { return real_remove_tempo_marker (ed, s); }, ed.lifetime ()),
			200);
	}
}

void
remove_meter_marker (EditorContext& ed, Item* item)
{
	MeterSection* s = &meter_marker_of (item).meter ();
	// The map's initial meter stays, so there is a meter in force from the beginning. Others are
	// removed when idle, after real_remove_section has checked that the map still holds them.
	if (!s->initial ()) {
		Glib::signal_idle ().connect (
			sigc::track_obj ([&ed, s] () { return real_remove_meter_marker (ed, s); }, ed.lifetime ()),
			200);
	}
}
