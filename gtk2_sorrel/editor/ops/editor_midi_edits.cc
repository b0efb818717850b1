#include <vector>

#include <gtkmm/stock.h>

#include "sorrel/legatize.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/quantize.h"
#include "sorrel/session.h"
#include "sorrel/tempo.h"
#include "sorrel/transform.h"
#include "sorrel/transpose.h"

#include "config/i18n.h"
#include "editing_dialogs/quantize_dialog.h"
#include "editor/editor.h"
#include "midi/midi_region_view.h"
#include "midi/patch_change_dialog.h"
#include "midi/transform_dialog.h"
#include "midi/transpose_dialog.h"

namespace {

/* the quarter note on the timeline where the region's source starts */
double
source_origin (SORREL::Session& s, SORREL::MidiRegion const& r)
{
	return s.tempo_map ().quarter_note_at_sample (r.position () - r.start ());
}

/* the selected or entered MIDI region views whose notes can be edited */
template <typename Regions>
std::vector<MidiRegionView*>
editable_midi_views (Regions const& regions)
{
	std::vector<MidiRegionView*> views;
	for (RegionView* rv : regions) {
		MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv);
		if (mrv && mrv->midi_region () && mrv->midi_region ()->midi_source ()) {
			views.push_back (mrv);
		}
	}
	return views;
}

/* the operation's diff of each view's chosen notes, as subcommands of the
 * open undo step; a diff that changes nothing is dropped */
template <typename Op>
void
apply_to_chosen_notes (SORREL::Session& session, std::vector<MidiRegionView*> const& views, Op const& op)
{
	for (MidiRegionView* mrv : views) {
		SORREL::MidiModel& model = mrv->midi_region ()->midi_source ()->model ();
		SORREL::MidiModel::Notes chosen;
		mrv->selection_as_notelist (chosen, true);
		SORREL::MidiModel::NoteDiffCommand* cmd =
			op (model, std::vector<SORREL::MidiModel::NotePtr> (chosen.begin (), chosen.end ()));
		if (cmd->empty ()) {
			delete cmd;
			continue;
		}
		model.apply_command_as_subcommand (session, cmd);
	}
}

} // namespace

void
Editor::quantize_region ()
{
	quantize_regions (get_regions_from_selection_and_entered ());
}

void
Editor::quantize_regions (RegionSelection const& regions)
{
	if (!_session) {
		return;
	}
	std::vector<MidiRegionView*> views = editable_midi_views (regions);
	if (views.empty ()) {
		return;
	}
	if (!_quantize_dialog) {
		_quantize_dialog.reset (new QuantizeDialog (*this));
	}
	QuantizeDialog& d = *_quantize_dialog;
	if (d.get_mapped ()) {
		return;
	}
	d.present ();
	const int r = d.run ();
	d.hide ();
	if (r != Gtk::RESPONSE_OK || !_session) {
		return;
	}
	SORREL::Quantize q (d.snap_note_start_button.get_active (), d.snap_note_end_button.get_active (),
			    d.start_grid_size (), d.end_grid_size (), d.strength (), d.swing (), d.threshold ());

	begin_reversible_command (_ ("quantize"));
	for (MidiRegionView* mrv : views) {
		boost::shared_ptr<SORREL::MidiRegion> region = mrv->midi_region ();
		SORREL::MidiModel& model = region->midi_source ()->model ();
		/* the selected notes, or all of the region's */
		SORREL::MidiModel::Notes chosen;
		mrv->selection_as_notelist (chosen, true);
		std::vector<SORREL::MidiModel::NotePtr> notes (chosen.begin (), chosen.end ());
		/* the grid counts from the session's first beat */
		const Horolog::Beats origin = Horolog::Beats::from_double (-source_origin (*_session, *region));
		SORREL::MidiModel::NoteDiffCommand* cmd = q (model, notes, origin);
		if (cmd->empty ()) {
			delete cmd;
			continue;
		}
		model.apply_command_as_subcommand (*_session, cmd);
	}
	commit_reversible_command ();
}

void
Editor::insert_patch_change (bool from_context)
{
	if (!_session) {
		return;
	}
	std::vector<boost::shared_ptr<SORREL::MidiRegion>> regions;
	MidiRegionView* first = nullptr;
	for (RegionView* rv : get_regions_from_selection_and_entered ()) {
		MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv);
		if (mrv && mrv->midi_region () && mrv->midi_region ()->midi_source ()) {
			regions.push_back (mrv->midi_region ());
			first = first ? first : mrv;
		}
	}
	if (regions.empty ()) {
		return;
	}
	const SORREL::samplepos_t pos = get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, from_context, false);
	PatchChangeDialog d (nullptr, _session, PatchChangeDialog::PatchChange (Horolog::Beats (), 0, 0, 0),
			     first->instrument_info (), Gtk::Stock::ADD, false, true);
	if (d.run () != Gtk::RESPONSE_ACCEPT || !_session) {
		return;
	}
	const PatchChangeDialog::PatchChange p = d.patch ();
	/* each region its own undo step, as a patch change added on it is */
	for (boost::shared_ptr<SORREL::MidiRegion> const& r : regions) {
		if (pos < r->position () || pos > r->last_sample ()) {
			continue;
		}
		SORREL::MidiModel& model = r->midi_source ()->model ();
		const double at = _session->tempo_map ().quarter_note_at_sample (pos) - source_origin (*_session, *r);
		begin_reversible_command (_ ("add patch change"));
		SORREL::MidiModel::PatchChangeDiffCommand* cmd =
			model.new_patch_change_diff_command (_ ("add patch change"));
		cmd->add (SORREL::MidiModel::PatchChangePtr (new PatchChangeDialog::PatchChange (
			Horolog::Beats::from_double (at), p.channel (), p.program (), p.bank ())));
		model.apply_command_as_subcommand (*_session, cmd);
		commit_reversible_command ();
	}
}

void
Editor::transpose_regions ()
{
	transpose_regions (get_regions_from_selection_and_entered ());
}

void
Editor::transpose_regions (RegionSelection const& regions)
{
	if (!_session) {
		return;
	}
	std::vector<MidiRegionView*> views = editable_midi_views (regions);
	if (views.empty ()) {
		return;
	}
	TransposeDialog d;
	if (d.run () != Gtk::RESPONSE_ACCEPT || !_session) {
		return;
	}
	const SORREL::Transpose t (d.semitones ());
	begin_reversible_command (_ ("transpose"));
	apply_to_chosen_notes (*_session, views, t);
	commit_reversible_command ();
}

void
Editor::transform_regions ()
{
	transform_regions (get_regions_from_selection_and_entered ());
}

void
Editor::transform_regions (RegionSelection const& regions)
{
	if (!_session) {
		return;
	}
	std::vector<MidiRegionView*> views = editable_midi_views (regions);
	if (views.empty ()) {
		return;
	}
	TransformDialog d;
	d.present ();
	const int r = d.run ();
	d.hide ();
	if (r != Gtk::RESPONSE_OK || !_session) {
		return;
	}
	const SORREL::Transform t (d.get ());
	begin_reversible_command (_ ("transform"));
	apply_to_chosen_notes (*_session, views, t);
	commit_reversible_command ();
}

void
Editor::legatize_region (bool shrink_only)
{
	legatize_regions (get_regions_from_selection_and_entered (), shrink_only);
}

void
Editor::legatize_regions (RegionSelection const& regions, bool shrink_only)
{
	if (!_session) {
		return;
	}
	std::vector<MidiRegionView*> views = editable_midi_views (regions);
	if (views.empty ()) {
		return;
	}
	const SORREL::Legatize l (shrink_only);
	/* notes already in place make no undo step */
	bool open = false;
	for (MidiRegionView* mrv : views) {
		SORREL::MidiModel& model = mrv->midi_region ()->midi_source ()->model ();
		SORREL::MidiModel::Notes chosen;
		mrv->selection_as_notelist (chosen, true);
		SORREL::MidiModel::NoteDiffCommand* cmd =
			l (model, std::vector<SORREL::MidiModel::NotePtr> (chosen.begin (), chosen.end ()));
		if (cmd->empty ()) {
			delete cmd;
			continue;
		}
		if (!open) {
			begin_reversible_command (shrink_only ? _ ("remove overlap") : _ ("legatize"));
			open = true;
		}
		model.apply_command_as_subcommand (*_session, cmd);
	}
	if (open) {
		commit_reversible_command ();
		_session->set_dirty ();
	}
}
