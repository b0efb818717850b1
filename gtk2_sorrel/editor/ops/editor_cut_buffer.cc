/* The editor's clipboard commands: cut, copy, delete and clear of the
 * selected regions and control points or of the time range on the track
 * and automation lanes, and paste of the cut buffer onto the lanes. Each
 * change is one undoable command. In the modes that edit the contents the
 * selected notes of each MIDI region view are cut and copied instead, and
 * notes are pasted into the MIDI region under the paste position. */
#include "editor/editor.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include <glibmm/main.h>

#include "horolog/beats.h"
#include "kiln/memento_command.h"
#include "kiln/xml++.h"
#include "sorrel/automation_list.h"
#include "sorrel/operations.h"
#include "sorrel/region.h"
#include "sorrel/session.h"
#include "sorrel/tempo.h"

#include "config/i18n.h"
#include "editor/drags/editor_drag.h"
#include "lanes/automation_line.h"
#include "lanes/automation_time_axis.h"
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
Editor::cut ()
{
	cut_copy (Editing::Cut);
}

void
Editor::copy ()
{
	cut_copy (Editing::Copy);
}

void
Editor::delete_ ()
{
	/* over the editor's own strip, its selected processors go instead */
	if (_current_mixer_strip && _current_mixer_strip == MixerStrip::_entered_mixer_strip &&
	    _current_mixer_strip->delete_processors ()) {
		return;
	}
	cut_copy (Editing::Delete);
}

void
Editor::keyboard_paste ()
{
	paste (1.0f, false);
}

bool
Editor::can_cut_copy () const
{
	return !_selection->time.empty () || !_selection->regions.empty () || !_selection->points.empty ();
}

void
Editor::cut_copy (Editing::CutCopyOp op)
{
	std::string const word = operation_word (op);
	if (op != Editing::Copy && _drags->active ()) {
		_drags->abort ();
	}
	if (op != Editing::Delete) {
		_cut_buffer->clear ();
	}
	if (_entered_marker) {
		/* the marker under the pointer goes, as a command of its own */
		bool is_start;
		SORREL::Location* l = find_location_from_marker (_entered_marker, is_start);
		if (_session && l) {
			_entered_marker = 0;
			Glib::signal_idle ().connect (
				sigc::bind (sigc::mem_fun (*this, &Editor::really_remove_marker), l));
		}
		_drags->abort ();
		return;
	}
	if (internal_editing ()) {
		/* a copy changes nothing: no step to undo */
		if (op == Editing::Copy) {
			cut_copy_midi (op);
			return;
		}
		begin_reversible_command (word + " MIDI");
		cut_copy_midi (op);
		commit_reversible_command ();
		return;
	}
	bool const takes_out = op == Editing::Delete || op == Editing::Cut;
	if (!_selection->regions.empty () || !_selection->points.empty ()) {
		begin_reversible_command (word + " " + _ ("objects"));
		if (!_selection->regions.empty ()) {
			cut_copy_regions (op, _selection->regions);
			if (takes_out) {
				_selection->clear_regions ();
			}
		}
		if (!_selection->points.empty ()) {
			cut_copy_points (op, Horolog::Beats (), false);
			if (takes_out) {
				_selection->clear_points ();
			}
		}
	} else if (_selection->time.empty ()) {
		if (op != Editing::Copy) {
			_drags->abort ();
		}
		return;
	} else {
		begin_reversible_command (word + " " + _ ("range"));
		cut_copy_ranges (op);
		if (takes_out) {
			_selection->clear_time ();
		}
	}
	_paste_count = 0;
	_last_paste_pos = -1;
	commit_reversible_command ();
	if (op != Editing::Copy) {
		_drags->abort ();
	}
}

void
Editor::cut_copy_midi (Editing::CutCopyOp op)
{
	/* a copy of the list: a cut takes the views out of the selection */
	std::list<RegionView*> const views (_selection->midi_regions.begin (), _selection->midi_regions.end ());
	Horolog::Beats const latest (std::numeric_limits<int32_t>::max (), Horolog::Beats::PPQN - 1);
	Horolog::Beats earliest = latest;
	for (RegionView* rv : views) {
		if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv)) {
			/* paste goes back to the lane of the last view */
			_last_cut_copy_source_track = &mrv->get_time_axis_view ();
			if (!mrv->selected_notes ().empty ()) {
				/* note times are the source's: the points want the session's beats */
				boost::shared_ptr<SORREL::Region> const r = mrv->region ();
				double const origin =
					_session->tempo_map ().quarter_note_at_sample (r->position () - r->start ());
				for (NoteBase* n : mrv->selected_notes ()) {
					earliest =
						std::min (earliest, Horolog::Beats::from_double (
									    origin + n->note ()->time ().to_double ()));
				}
			}
			mrv->cut_copy_clear (op);
		}
	}
	if (!_selection->points.empty ()) {
		cut_copy_points (op, earliest, true);
		if (op == Editing::Delete || op == Editing::Cut) {
			_selection->clear_points ();
		}
	}
}

void
Editor::cut_copy_ranges (Editing::CutCopyOp op)
{
	TrackViewList lanes = _selection->tracks.filter_to_unique_playlists ();
	if (lanes.empty () && _entered_track) {
		lanes.push_back (_entered_track);
	}
	for (TimeAxisView* tv : lanes_in_editor_order (lanes)) {
		if (AutomationTimeAxisView* atv = dynamic_cast<AutomationTimeAxisView*> (tv)) {
			atv->cut_copy_clear (*_selection, op);
		} else if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv)) {
			rtv->cut_copy_clear (*_selection, op);
		}
	}
}

void
Editor::cut_copy_points (Editing::CutCopyOp op, Horolog::Beats earliest, bool midi)
{
	if (_selection->points.empty ()) {
		return;
	}
	_last_cut_copy_source_track = &_selection->points.front ()->line ().trackview ();
	_selection->points.sort ([] (ControlPoint const* a, ControlPoint const* b) {
		return (*a->model ())->when < (*b->model ())->when;
	});
	/* a point may be in the selection twice: once is enough */
	std::vector<ControlPoint*> points;
	std::set<ControlPoint*> seen;
	for (ControlPoint* p : _selection->points) {
		if (seen.insert (p).second) {
			points.push_back (p);
		}
	}
	struct Record {
		XMLNode* before;
		boost::shared_ptr<Tessera::ControlList> copy;
	};
	std::map<boost::shared_ptr<SORREL::AutomationList>, Record> records;
	for (ControlPoint* p : points) {
		boost::shared_ptr<SORREL::AutomationList> l = p->line ().the_list ();
		if (records.find (l) == records.end ()) {
			records[l] = Record { &l->get_state (), boost::shared_ptr<Tessera::ControlList> () };
		}
	}
	if (op == Editing::Cut || op == Editing::Copy) {
		for (auto& r : records) {
			r.second.copy = r.first->create (r.first->parameter ());
		}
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
			if (earliest != latest) {
				from = std::min (from, _session->tempo_map ().sample_at_quarter_note_rounded (
							       earliest.to_double ()));
			}
			offset = (double) from;
		} else {
			SORREL::MusicSample m (first, 0);
			snap_to (m, SORREL::RoundDownMaybe, SORREL::SnapToAny_Visual, false);
			offset = (double) m.sample;
		}
		for (auto& r : records) {
			for (Tessera::ControlList::iterator i = r.second.copy->begin (); i != r.second.copy->end ();
			     ++i) {
				(*i)->when -= offset;
			}
			_cut_buffer->add (r.second.copy);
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
			out.push_back (std::make_pair (line.the_list (), p->model ()));
		}
		for (auto const& e : out) {
			e.first->erase (e.second);
		}
		for (auto& r : records) {
			_session->add_command (new MementoCommand<SORREL::AutomationList> (*r.first, r.second.before,
											   &r.first->get_state ()));
			r.second.before = 0;
		}
	}
	for (auto& r : records) {
		delete r.second.before;
	}
}

std::vector<TimeAxisView*>
Editor::lanes_in_editor_order (TrackViewList const& only) const
{
	/* each lane, then its automation lanes by parameter */
	std::vector<TimeAxisView*> top (_track_views.begin (), _track_views.end ());
	std::stable_sort (top.begin (), top.end (),
			  [] (TimeAxisView const* a, TimeAxisView const* b) { return a->order () < b->order (); });
	std::vector<TimeAxisView*> all;
	for (TimeAxisView* tv : top) {
		all.push_back (tv);
		if (StripableTimeAxisView* stv = dynamic_cast<StripableTimeAxisView*> (tv)) {
			for (auto const& a : stv->automation_tracks ()) {
				if (a.second) {
					all.push_back (a.second.get ());
				}
			}
		}
	}
	std::vector<TimeAxisView*> v;
	for (TimeAxisView* tv : all) {
		if (std::find (only.begin (), only.end (), tv) != only.end ()) {
			v.push_back (tv);
		}
	}
	return v;
}

void
Editor::paste (float times, bool from_context_menu)
{
	paste_internal (get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, from_context_menu, false), times, 0);
}

void
Editor::mouse_paste ()
{
	samplepos_t where;
	bool in_canvas;
	if (!mouse_sample (where, in_canvas)) {
		return;
	}
	SORREL::MusicSample m (where, 0);
	snap_to (m, SORREL::RoundNearest, SORREL::SnapToAny_Visual, false);
	paste_internal (m.sample, 1.0f, m.division);
}

void
Editor::paste_internal (samplepos_t position, float times, int32_t division)
{
	if (!_session || _cut_buffer->empty (internal_editing ())) {
		return;
	}
	if (position == std::numeric_limits<samplepos_t>::max ()) {
		position = get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, false, false);
	}
	if (position != _last_paste_pos) {
		_paste_count = 0;
		_last_paste_pos = position;
	}

	std::vector<TimeAxisView*> targets;
	if (!_selection->tracks.empty ()) {
		targets = lanes_in_editor_order (_selection->tracks.filter_to_unique_playlists ());
	} else {
		TimeAxisView* base = 0;
		if (_edit_point == Editing::EditAtMouse && _entered_track) {
			base = _entered_track;
		} else if (_edit_point == Editing::EditAtMouse && _entered_regionview) {
			base = &_entered_regionview->get_time_axis_view ();
		} else {
			/* unless that lane went meanwhile */
			for (TimeAxisView* tv : _track_views) {
				StripableTimeAxisView* stv = dynamic_cast<StripableTimeAxisView*> (tv);
				bool found = tv == _last_cut_copy_source_track;
				for (auto const& a :
				     stv ? stv->automation_tracks () : StripableTimeAxisView::AutomationTracks ()) {
					found |= a.second.get () == _last_cut_copy_source_track;
				}
				if (found) {
					base = _last_cut_copy_source_track;
				}
			}
		}
		if (!base) {
			return;
		}
		while (base->get_parent ()) {
			base = base->get_parent ();
		}
		TrackViewList from;
		for (TimeAxisView* tv : _track_views) {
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
		targets = lanes_in_editor_order (from);
	}

	begin_reversible_command (SORREL::Operations::paste);
	AutomationTimeAxisView* only =
		targets.size () == 1 ? dynamic_cast<AutomationTimeAxisView*> (targets.front ()) : 0;
	if (only && _cut_buffer->lines.size () == 1) {
		/* one line into one automation lane, whatever its parameter */
		PasteContext ctx (_paste_count, times, ItemCounts (), true);
		only->paste (position, *_cut_buffer, ctx, division);
	} else {
		PasteContext ctx (_paste_count, times, ItemCounts (), false);
		for (TimeAxisView* tv : targets) {
			MidiTimeAxisView* mtv = dynamic_cast<MidiTimeAxisView*> (tv);
			if (mtv && internal_editing () && !_cut_buffer->midi_notes.empty ()) {
				mtv->paste_notes (position, *_cut_buffer, ctx, division);
			} else if (AutomationTimeAxisView* atv = dynamic_cast<AutomationTimeAxisView*> (tv)) {
				atv->paste (position, *_cut_buffer, ctx, division);
			} else if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv)) {
				rtv->paste (position, *_cut_buffer, ctx, division);
			}
		}
	}
	++_paste_count;
	commit_reversible_command ();
}
