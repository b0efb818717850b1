/*
 * Moves selected regions, control points, notes and time ranges into the cut buffer, out of the
 * session, or from the buffer back into lanes. cut_copy picks one kind of work from the pointer,
 * the mouse mode and the selection, opens the undo step and calls the helper for it; the helpers
 * add their changes to that open step. Pasting ends in paste_internal, which chooses the target
 * lanes and lets each lane paste for itself. Both sides share the clipboard state: the lane last
 * cut or copied from, and the position and count of repeated pastes.
 */
#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include <glibmm/main.h>
#include <sigc++/adaptors/track_obj.h>

#include "horolog/beats.h"
#include "kiln/memento_command.h"
#include "kiln/xml++.h"
#include "sorrel/automation_list.h"
#include "sorrel/operations.h"
#include "sorrel/region.h"
#include "sorrel/session.h"
#include "sorrel/session_undo.h"
#include "sorrel/tempo.h"

#include "config/i18n.h"
#include "editor/drags/editor_drag.h"
#include "editor/editor_context.h"
#include "editor/mouse_modes.h"
#include "editor/ops/clipboard.h"
#include "editor/ops/marker_commands.h"
#include "editor/pointer_dispatch.h"
#include "lanes/automation_line.h"
#include "lanes/automation_time_axis.h"
#include "lanes/editor_commands.h"
#include "lanes/paste_context.h"
#include "lanes/region_gain_line.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/stripable_time_axis.h"
#include "midi/midi_region_view.h"
#include "midi/midi_time_axis.h"
#include "midi/note_base.h"
#include "mixer/mixer_strip.h"

using SORREL::samplepos_t;

namespace {

std::string
operation_word (Editing::CutCopyOp op)
{
	switch (op) {
	case Editing::Delete:
		return _ ("delete");
	case Editing::Cut:
		return _ ("cut");
	case Editing::Copy:
		return _ ("copy");
	default:
		return _ ("clear");
	}
}

} // namespace

void
cut (EditorContext& ed)
{
	cut_copy (ed, Editing::Cut);
}

void
copy (EditorContext& ed)
{
	cut_copy (ed, Editing::Copy);
}

// Processors come first: when the pointer is in the current mixer strip and that strip had some to
// delete, the editor's selection stays untouched.
void
delete_ (EditorContext& ed)
{
	MixerStrip* const strip = ed.get_current_mixer_strip ();
	if (strip && strip == MixerStrip::_entered_mixer_strip && strip->delete_processors ()) {
		return;
	}
	cut_copy (ed, Editing::Delete);
}

void
keyboard_paste (EditorContext& ed)
{
	paste (ed, 1.0f, false);
}

bool
can_cut_copy (EditorContext& ed)
{
	Selection const& sel = ed.get_selection ();
	return !sel.time.empty () || !sel.regions.empty () || !sel.points.empty ();
}

void
cut_copy (EditorContext& ed, Editing::CutCopyOp op)
{
	Selection& sel = ed.get_selection ();
	Selection& cut_buffer = ed.get_cut_buffer ();
	DragManager* const drags = ed.drags ();
	std::string const word = operation_word (op);
	// A running drag is aborted before the session changes, as it may hold on to objects about to
	// go. A copy takes nothing away, so the drag may go on.
	if (op != Editing::Copy && drags->active ()) {
		drags->abort ();
	}
	// A delete leaves the buffer alone, so what was cut or copied earlier can still be pasted
	// afterwards.
	if (op != Editing::Delete) {
		cut_buffer.clear ();
	}
	if (SorrelMarker* const marker = ed.pointer ().marker_under_pointer ()) {
		/* the marker under the pointer goes, as a command of its own */
		bool is_start;
		SORREL::Location* l = ed.find_location_from_marker (marker, is_start);
		if (ed.session () && l) {
			// The pointer lets go of the marker at once, because the removal itself runs later
			// from the main loop; until then a second command would otherwise find the same marker
			// again. The idle call repeats for as long as really_remove_marker returns true.
			ed.pointer ().set_entered_marker (0);
			/* the idle call goes with the editor */
			Glib::signal_idle ().connect (
				sigc::track_obj ([&ed, l] () { return really_remove_marker (ed, l); }, ed.lifetime ()));
		}
		drags->abort ();
		return;
	}
	// In internal editing the notes and the points are the subject, and selected regions or ranges
	// are not looked at.
	if (ed.mouse_modes ().internal_editing ()) {
		/* a copy changes nothing: no step to undo */
		if (op == Editing::Copy) {
			cut_copy_midi (ed, op);
			return;
		}
		ed.begin_reversible_command (word + " MIDI");
		cut_copy_midi (ed, op);
		ed.commit_reversible_command ();
		return;
	}
	// Clear is not among these, so a cleared selection stays selected.
	bool const takes_out = op == Editing::Delete || op == Editing::Cut;
	// Objects win over a time range: with both selected, the range is left as it is. Regions and
	// points go in one undo step.
	if (!sel.regions.empty () || !sel.points.empty ()) {
		ed.begin_reversible_command (word + " " + _ ("objects"));
		if (!sel.regions.empty ()) {
			cut_copy_regions (ed, op, sel.regions);
			if (takes_out) {
				sel.clear_regions ();
			}
		}
		if (!sel.points.empty ()) {
			// The beat argument is a mere filler here, since it is read only when the last
			// argument is true.
			cut_copy_points (ed, op, Horolog::Beats (), false);
			if (takes_out) {
				sel.clear_points ();
			}
		}
	} else if (sel.time.empty ()) {
		if (op != Editing::Copy) {
			drags->abort ();
		}
		return;
	} else {
		ed.begin_reversible_command (word + " " + _ ("range"));
		cut_copy_ranges (ed, op);
		if (takes_out) {
			sel.clear_time ();
		}
	}
	// Starts a new series of pastes: -1 is no position on the timeline, so the next paste counts
	// as one at a new place.
	ed.clipboard ().paste_count = 0;
	ed.clipboard ().last_paste_pos = -1;
	ed.commit_reversible_command ();
	if (op != Editing::Copy) {
		drags->abort ();
	}
}

void
cut_copy_midi (EditorContext& ed, Editing::CutCopyOp op)
{
	Selection& sel = ed.get_selection ();
	/* a copy of the list: a cut takes the views out of the selection */
	std::list<RegionView*> const views (sel.midi_regions.begin (), sel.midi_regions.end ());
	// The largest beat time stands for "no note found"; cut_copy_points builds the same value and
	// compares against it, so the two must stay alike.
	Horolog::Beats const latest (std::numeric_limits<int32_t>::max (), Horolog::Beats::PPQN - 1);
	Horolog::Beats earliest = latest;
	for (RegionView* rv : views) {
		if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv)) {
			/* paste goes back to the lane of the last view */
			ed.clipboard ().last_cut_copy_source_track = &mrv->get_time_axis_view ();
			// The note times have to be read before cut_copy_clear below, which may take the notes
			// away.
			if (!mrv->selected_notes ().empty ()) {
				/* note times are the source's: the points want the session's beats */
				boost::shared_ptr<SORREL::Region> const r = mrv->region ();
				// Position less start is where the source's time zero falls in the session. For a
				// region at sample 96000 with start 48000 that is sample 48000, quarter note 2 at
				// a steady 120 bpm and 48 kHz, so a note at 1.5 in the source lies at 3.5.
				double const origin = ed.session ()->tempo_map ().quarter_note_at_sample (
					r->position () - r->start ());
				for (NoteBase* n : mrv->selected_notes ()) {
					earliest =
						std::min (earliest, Horolog::Beats::from_double (
									    origin + n->note ()->time ().to_double ()));
				}
			}
			mrv->cut_copy_clear (op);
		}
	}
	// Points come after the notes, because their offset depends on the earliest note of all the
	// views.
	if (!sel.points.empty ()) {
		cut_copy_points (ed, op, earliest, true);
		if (op == Editing::Delete || op == Editing::Cut) {
			sel.clear_points ();
		}
	}
}

void
cut_copy_ranges (EditorContext& ed, Editing::CutCopyOp op)
{
	Selection& sel = ed.get_selection ();
	// Lanes sharing a playlist are reduced to one, or the same range would be cut from that
	// playlist twice.
	TrackViewList lanes = sel.tracks.filter_to_unique_playlists ();
	// With no lane selected, the lane under the pointer stands in.
	if (lanes.empty () && ed.pointer ().entered_track ()) {
		lanes.push_back (ed.pointer ().entered_track ());
	}
	for (TimeAxisView* tv : ed.lanes_in_editor_order (lanes)) {
		if (AutomationTimeAxisView* atv = dynamic_cast<AutomationTimeAxisView*> (tv)) {
			atv->cut_copy_clear (sel, op);
		} else if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv)) {
			rtv->cut_copy_clear (sel, op);
		}
	}
}

// Copies the selected points into one new list per automation list, shifts them to start near
// zero, then erases the originals if the operation takes them out. The caller opens the undo step
// and clears the point selection.
void
cut_copy_points (EditorContext& ed, Editing::CutCopyOp op, Horolog::Beats earliest, bool midi)
{
	Selection& sel = ed.get_selection ();
	Selection& cut_buffer = ed.get_cut_buffer ();
	if (sel.points.empty ()) {
		return;
	}
	ed.clipboard ().last_cut_copy_source_track = &sel.points.front ()->line ().trackview ();
	// Puts each list's points in time order, so that its copy is filled in that order. Times of
	// different lines may not be comparable, which is why the earliest session position is
	// searched for below and not taken from the front.
	sel.points.sort ([] (ControlPoint const* a, ControlPoint const* b) {
		return (*a->model ())->when < (*b->model ())->when;
	});
	/* a point may be in the selection twice: once is enough */
	std::vector<ControlPoint*> points;
	// A point handled twice would enter the copy twice and have the same event erased twice.
	std::set<ControlPoint*> seen;
	for (ControlPoint* p : sel.points) {
		if (seen.insert (p).second) {
			points.push_back (p);
		}
	}
	// What is kept for each automation list: its state before the change, owned here until an undo
	// command takes it over, and the copy bound for the cut buffer.
	struct Record {
		XMLNode* before;
		boost::shared_ptr<Tessera::ControlList> copy;
	};
	std::map<boost::shared_ptr<SORREL::AutomationList>, Record> records;
	for (ControlPoint* p : points) {
		boost::shared_ptr<SORREL::AutomationList> l = p->line ().the_list ();
		if (records.find (l) == records.end ()) {
			// The state is taken once per list and before any erase, as undo must return to it.
			records[l] = Record { &l->get_state (), boost::shared_ptr<Tessera::ControlList> () };
		}
	}
	if (op == Editing::Cut || op == Editing::Copy) {
		for (auto& r : records) {
			r.second.copy = r.first->create (r.first->parameter ());
		}
		// Starts at the largest position so that the first point replaces it, whatever its place.
		samplepos_t first = std::numeric_limits<samplepos_t>::max ();
		for (ControlPoint* p : points) {
			AutomationLine& line = p->line ();
			/* kept as heights on the line at session samples, as a range
			 * copy is, whatever the line's own time: every paste reads
			 * them so */
			samplepos_t const at = line.session_position (p->model ());
			double value = (*p->model ())->value;
			line.model_to_view_coord_y (value);
			records[line.the_list ()].copy->fast_simple_add ((double) at, value);
			first = std::min (first, at);
		}
		double offset;
		if (midi) {
			/* relative to the earliest of the notes and points, unsnapped */
			Horolog::Beats const latest (std::numeric_limits<int32_t>::max (), Horolog::Beats::PPQN - 1);
			samplepos_t from = first;
			// Notes and points copied together keep their distance: with the first note at sample
			// 24000 and the first point at 30000, the point is stored at 6000. Without notes the
			// first point becomes zero.
			if (earliest != latest) {
				from = std::min (from, ed.session ()->tempo_map ().sample_at_quarter_note_rounded (
							       earliest.to_double ()));
			}
			offset = (double) from;
		} else {
			// Measured from the snapped position, so a point's distance from the grid survives: if
			// 50000 snaps down to 48000, the point is stored at 2000.
			SORREL::MusicSample m (first, 0);
			ed.snap_to (m, SORREL::RoundDownMaybe, SORREL::SnapToAny_Visual, false);
			offset = (double) m.sample;
		}
		for (auto& r : records) {
			for (Tessera::ControlList::iterator i = r.second.copy->begin (); i != r.second.copy->end ();
			     ++i) {
				(*i)->when -= offset;
			}
			cut_buffer.add (r.second.copy);
		}
	}
	if (op == Editing::Delete || op == Editing::Cut) {
		/* the events first: taking one out may redraw the line's points */
		std::vector<std::pair<boost::shared_ptr<SORREL::AutomationList>, SORREL::AutomationList::iterator>> out;
		for (ControlPoint* p : points) {
			AutomationLine& line = p->line ();
			if (dynamic_cast<AudioRegionGainLine*> (&line) &&
			    (line.is_first_point (*p) || line.is_last_point (*p))) {
				/* a region's gain line keeps its ends */
				continue;
			}
			// Collects iterators and not points, because the points may be rebuilt meanwhile. This
			// relies on erasing one event leaving the iterators to the others valid.
			out.push_back (std::make_pair (line.the_list (), p->model ()));
		}
		for (auto const& e : out) {
			e.first->erase (e.second);
		}
		for (auto& r : records) {
			ed.session ()->undo ().add_command (new MementoCommand<SORREL::AutomationList> (
				*r.first, r.second.before, &r.first->get_state ()));
			// The command now owns the old state; zeroing the pointer keeps the loop below from
			// deleting it. After a copy no command was made, and that loop frees it.
			r.second.before = 0;
		}
	}
	for (auto& r : records) {
		delete r.second.before;
	}
}

void
paste (EditorContext& ed, float times, bool from_context_menu)
{
	paste_internal (ed, ed.get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, from_context_menu, false), times,
			0);
}

void
mouse_paste (EditorContext& ed)
{
	samplepos_t where;
	bool in_canvas;
	if (!ed.mouse_sample (where, in_canvas)) {
		return;
	}
	// The snap also fills in the division, which goes along so that the lanes can place the
	// material by musical time.
	SORREL::MusicSample m (where, 0);
	ed.snap_to (m, SORREL::RoundNearest, SORREL::SnapToAny_Visual, false);
	paste_internal (ed, m.sample, 1.0f, m.division);
}

void
paste_internal (EditorContext& ed, samplepos_t position, float times, int32_t division)
{
	Selection& sel = ed.get_selection ();
	Selection& cut_buffer = ed.get_cut_buffer ();
	if (!ed.session () || cut_buffer.empty (ed.mouse_modes ().internal_editing ())) {
		return;
	}
	// The largest position is a caller's way to ask for the preferred edit position.
	if (position == std::numeric_limits<samplepos_t>::max ()) {
		position = ed.get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, false, false);
	}
	ClipboardState& clip = ed.clipboard ();
	// Repeated pastes at one position count up: the first at 96000 passes count 0, the next there
	// passes 1, and a paste elsewhere begins again at 0.
	if (position != clip.last_paste_pos) {
		clip.paste_count = 0;
		clip.last_paste_pos = position;
	}

	std::vector<TimeAxisView*> targets;
	// Selected lanes are the targets. Otherwise a base lane is sought, first under the pointer if
	// the edit point is the mouse, then the lane last cut or copied from.
	if (!sel.tracks.empty ()) {
		targets = ed.lanes_in_editor_order (sel.tracks.filter_to_unique_playlists ());
	} else {
		TimeAxisView* base = 0;
		if (ed.edit_point () == Editing::EditAtMouse && ed.pointer ().entered_track ()) {
			base = ed.pointer ().entered_track ();
		} else if (ed.edit_point () == Editing::EditAtMouse && ed.pointer ().entered_regionview ()) {
			base = &ed.pointer ().entered_regionview ()->get_time_axis_view ();
		} else {
			/* unless that lane went meanwhile */
			for (TimeAxisView* tv : ed.get_track_views ()) {
				StripableTimeAxisView* stv = dynamic_cast<StripableTimeAxisView*> (tv);
				// The remembered pointer may belong to a lane since destroyed, so it is only
				// compared here and not followed until a living lane matches it.
				bool found = tv == clip.last_cut_copy_source_track;
				for (auto const& a :
				     stv ? stv->automation_tracks () : StripableTimeAxisView::AutomationTracks ()) {
					found |= a.second.get () == clip.last_cut_copy_source_track;
				}
				if (found) {
					base = clip.last_cut_copy_source_track;
				}
			}
		}
		if (!base) {
			return;
		}
		// Climbs from an automation lane to its top lane, whose order can be compared with those
		// of the track views.
		while (base->get_parent ()) {
			base = base->get_parent ();
		}
		TrackViewList from;
		for (TimeAxisView* tv : ed.get_track_views ()) {
			// The base lane and those after it become candidates, each with its automation lanes,
			// so several copied lanes can spread downwards from the base.
			if (tv->order () >= base->order ()) {
				from.push_back (tv);
				if (StripableTimeAxisView* stv = dynamic_cast<StripableTimeAxisView*> (tv)) {
					for (auto const& a : stv->automation_tracks ()) {
						if (a.second) {
							from.push_back (a.second.get ());
						}
					}
				}
			}
		}
		targets = ed.lanes_in_editor_order (from);
	}

	ed.begin_reversible_command (SORREL::Operations::paste);
	AutomationTimeAxisView* only =
		targets.size () == 1 ? dynamic_cast<AutomationTimeAxisView*> (targets.front ()) : 0;
	if (only && cut_buffer.lines.size () == 1) {
		/* one line into one automation lane, whatever its parameter */
		PasteContext ctx (clip.paste_count, times, ItemCounts (), true);
		only->paste (position, cut_buffer, ctx, division);
	} else {
		PasteContext ctx (clip.paste_count, times, ItemCounts (), false);
		for (TimeAxisView* tv : targets) {
			MidiTimeAxisView* mtv = dynamic_cast<MidiTimeAxisView*> (tv);
			// The order of the tests matters: notes go into a MIDI lane only in internal editing
			// and when the buffer has some; otherwise that lane is tried as an automation or route
			// lane like the rest.
			if (mtv && ed.mouse_modes ().internal_editing () && !cut_buffer.midi_notes.empty ()) {
				mtv->paste_notes (position, cut_buffer, ctx, division);
			} else if (AutomationTimeAxisView* atv = dynamic_cast<AutomationTimeAxisView*> (tv)) {
				atv->paste (position, cut_buffer, ctx, division);
			} else if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv)) {
				rtv->paste (position, cut_buffer, ctx, division);
			}
		}
	}
	++clip.paste_count;
	ed.commit_reversible_command ();
}
