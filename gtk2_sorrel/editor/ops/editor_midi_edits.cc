/*
 * Note edits on MIDI regions: quantize, transpose, transform, legatize and adding patch changes.
 * Each edit first reduces the given regions to views with a MIDI source, asks its dialog if it has
 * one, and then works on the source's model. The note edits share one helper that gathers the
 * per-view diffs into a single undo step, while patch changes build their own commands.
 */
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
#include "editor/editor_context.h"
#include "editor/editor_dialogs.h"
#include "editor/ops/midi_edits.h"
#include "lanes/editor_commands.h"
#include "midi/midi_region_view.h"
#include "midi/patch_change_dialog.h"
#include "midi/transform_dialog.h"
#include "midi/transpose_dialog.h"

namespace {

/* the quarter note on the timeline where the region's source starts */
double
source_origin (SORREL::Session& s, SORREL::MidiRegion const& r)
{
	// Taking start off position steps back to where the source's first sample would lie. With
	// 24000 samples to a quarter note, position 96000 and start 24000 give sample 72000, which is
	// quarter note 3.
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
		// Views that pass have a region and a source, which is why the callers dereference both
		// without testing again.
		if (mrv && mrv->midi_region () && mrv->midi_region ()->midi_source ()) {
			views.push_back (mrv);
		}
	}
	return views;
}

/* The operation's diff of each view's chosen notes (the selected ones,
 * else all), as subcommands of one undo step named name; the step opens
 * with the first diff that changes something, so an operation that
 * changes nothing leaves no step and the session clean. */
template <typename Op>
void
apply_to_chosen_notes (EditorContext& ed, SORREL::Session& session, std::vector<MidiRegionView*> const& views,
		       std::string const& name, Op const& op)
{
	bool open = false;
	for (MidiRegionView* mrv : views) {
		SORREL::MidiModel& model = mrv->midi_region ()->midi_source ()->model ();
		SORREL::MidiModel::Notes chosen;
		mrv->selection_as_notelist (chosen, true);
		// The operation returns a heap-allocated command. An empty one is deleted here; any other
		// is handed to the model, so it must not be touched after that.
		SORREL::MidiModel::NoteDiffCommand* cmd =
			op (*mrv, model, std::vector<SORREL::MidiModel::NotePtr> (chosen.begin (), chosen.end ()));
		if (cmd->empty ()) {
			delete cmd;
			continue;
		}
		if (!open) {
			ed.begin_reversible_command (name);
			open = true;
		}
		model.apply_command_as_subcommand (session, cmd);
	}
	// The flag pairs this commit with the begin inside the loop; without it, a run in which every
	// diff was empty would commit a step that was never opened.
	if (open) {
		ed.commit_reversible_command ();
		session.set_dirty ();
	}
}

} // namespace

void
quantize_region (EditorContext& ed)
{
	quantize_regions (ed, ed.get_regions_from_selection_and_entered ());
}

void
quantize_regions (EditorContext& ed, RegionSelection const& regions)
{
	if (!ed.session ()) {
		return;
	}
	std::vector<MidiRegionView*> views = editable_midi_views (regions);
	if (views.empty ()) {
		return;
	}
	// The dialog lives in the editor's slot and is built on first use, so its settings carry over
	// from one call to the next.
	std::shared_ptr<QuantizeDialog>& dialog = ed.dialogs ().quantize_dialog_slot ();
	if (!dialog) {
		dialog.reset (new QuantizeDialog (ed.public_editor ()));
	}
	QuantizeDialog& d = *dialog;
	// As the dialog is shared, one that is already on screen belongs to an earlier call still
	// inside run(), and this call gives way to it.
	if (d.get_mapped ()) {
		return;
	}
	d.present ();
	const int r = d.run ();
	d.hide ();
	// run() spins its own main loop, in which the session can go away, so it is tested again
	// before anything dereferences it.
	if (r != Gtk::RESPONSE_OK || !ed.session ()) {
		return;
	}
	SORREL::Quantize q (d.snap_note_start_button.get_active (), d.snap_note_end_button.get_active (),
			    d.start_grid_size (), d.end_grid_size (), d.strength (), d.swing (), d.threshold ());

	SORREL::Session& session = *ed.session ();
	apply_to_chosen_notes (ed, session, views, _ ("quantize"),
			       [&q, &session] (MidiRegionView& mrv, SORREL::MidiModel& model,
					       std::vector<SORREL::MidiModel::NotePtr> const& notes) {
				       /* the grid counts from the session's first beat */
				       Horolog::Beats const origin = Horolog::Beats::from_double (
					       -source_origin (session, *mrv.midi_region ()));
				       // Seen from the source, the session's beat zero lies at minus the source's
				       // origin: a source starting at quarter note 4 passes -4. Regions at
				       // different offsets therefore snap to the same timeline grid.
				       return q (model, notes, origin);
			       });
}

void
insert_patch_change (EditorContext& ed, bool from_context)
{
	SORREL::Session* const session = ed.session ();
	if (!session) {
		return;
	}
	std::vector<boost::shared_ptr<SORREL::MidiRegion>> regions;
	MidiRegionView* first = nullptr;
	for (RegionView* rv : ed.get_regions_from_selection_and_entered ()) {
		MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv);
		if (mrv && mrv->midi_region () && mrv->midi_region ()->midi_source ()) {
			regions.push_back (mrv->midi_region ());
			first = first ? first : mrv;
		}
	}
	// Past this test first is set, since it is filled along with the list; the dialog takes its
	// instrument information from that one view even when several regions receive the change.
	if (regions.empty ()) {
		return;
	}
	// The position is fixed before the dialog opens, so moving the pointer while it is up does not
	// shift the insertion.
	const SORREL::samplepos_t pos = ed.get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, from_context, false);
	PatchChangeDialog d (nullptr, session, PatchChangeDialog::PatchChange (Horolog::Beats (), 0, 0, 0),
			     first->instrument_info (), Gtk::Stock::ADD, false, true);
	if (d.run () != Gtk::RESPONSE_ACCEPT || !ed.session ()) {
		return;
	}
	const PatchChangeDialog::PatchChange p = d.patch ();
	/* each region its own undo step, as a patch change added on it is */
	for (boost::shared_ptr<SORREL::MidiRegion> const& r : regions) {
		// Both bounds are inclusive, so a position on the region's last sample still receives the
		// change.
		if (pos < r->position () || pos > r->last_sample ()) {
			continue;
		}
		SORREL::MidiModel& model = r->midi_source ()->model ();
		// Model times count from the source's start. An edit position at quarter note 6 over a
		// source that starts at 4 is stored at beat 2, so the time is worked out per region and
		// the one in the dialog's patch is not used.
		const double at = session->tempo_map ().quarter_note_at_sample (pos) - source_origin (*session, *r);
		ed.begin_reversible_command (_ ("add patch change"));
		SORREL::MidiModel::PatchChangeDiffCommand* cmd =
			model.new_patch_change_diff_command (_ ("add patch change"));
		cmd->add (SORREL::MidiModel::PatchChangePtr (new PatchChangeDialog::PatchChange (
			Horolog::Beats::from_double (at), p.channel (), p.program (), p.bank ())));
		model.apply_command_as_subcommand (*session, cmd);
		ed.commit_reversible_command ();
	}
}

void
transpose_regions (EditorContext& ed)
{
	transpose_regions (ed, ed.get_regions_from_selection_and_entered ());
}

void
transpose_regions (EditorContext& ed, RegionSelection const& regions)
{
	if (!ed.session ()) {
		return;
	}
	std::vector<MidiRegionView*> views = editable_midi_views (regions);
	if (views.empty ()) {
		return;
	}
	TransposeDialog d;
	// The accepting response differs between dialogs: this one and the patch change dialog are
	// tested for ACCEPT, quantize and transform for OK.
	if (d.run () != Gtk::RESPONSE_ACCEPT || !ed.session ()) {
		return;
	}
	const SORREL::Transpose t (d.semitones ());
	// The helper calls the operation before it returns, so capturing t by reference is enough.
	apply_to_chosen_notes (
		ed, *ed.session (), views, _ ("transpose"),
		[&t] (MidiRegionView&, SORREL::MidiModel& model, std::vector<SORREL::MidiModel::NotePtr> const& notes) {
			return t (model, notes);
		});
}

void
transform_regions (EditorContext& ed)
{
	transform_regions (ed, ed.get_regions_from_selection_and_entered ());
}

void
transform_regions (EditorContext& ed, RegionSelection const& regions)
{
	if (!ed.session ()) {
		return;
	}
	std::vector<MidiRegionView*> views = editable_midi_views (regions);
	if (views.empty ()) {
		return;
	}
	// Unlike the quantize dialog this one is local, so every call builds a new one.
	TransformDialog d;
	d.present ();
	const int r = d.run ();
	d.hide ();
	if (r != Gtk::RESPONSE_OK || !ed.session ()) {
		return;
	}
	const SORREL::Transform t (d.get ());
	apply_to_chosen_notes (
		ed, *ed.session (), views, _ ("transform"),
		[&t] (MidiRegionView&, SORREL::MidiModel& model, std::vector<SORREL::MidiModel::NotePtr> const& notes) {
			return t (model, notes);
		});
}

void
legatize_region (EditorContext& ed, bool shrink_only)
{
	legatize_regions (ed, ed.get_regions_from_selection_and_entered (), shrink_only);
}

void
legatize_regions (EditorContext& ed, RegionSelection const& regions, bool shrink_only)
{
	if (!ed.session ()) {
		return;
	}
	std::vector<MidiRegionView*> views = editable_midi_views (regions);
	if (views.empty ()) {
		return;
	}
	const SORREL::Legatize l (shrink_only);
	// The flag alters the undo name as well as the operation, so the history tells the two
	// commands apart.
	apply_to_chosen_notes (
		ed, *ed.session (), views, shrink_only ? _ ("remove overlap") : _ ("legatize"),
		[&l] (MidiRegionView&, SORREL::MidiModel& model, std::vector<SORREL::MidiModel::NotePtr> const& notes) {
			return l (model, notes);
		});
}
