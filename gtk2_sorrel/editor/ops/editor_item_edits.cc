/*
 * Carries out single edits on regions, markers and MIDI notes, mostly on whatever the pointer last
 * clicked or the selection holds. Edits to a region's bounds or to a playlist follow one pattern:
 * clear the object's recorded changes, alter it, then give the session's undo a
 * StatefulDiffCommand built from it. That order matters, because the command describes the changes
 * recorded since the clearing. The other functions open editors, rename, hide or delete directly,
 * and return quietly when there is no target.
 */
#include "editor/ops/item_edits.h"

#include <cstdlib>
#include <list>

#include "controls/prompter.h"
#include "kiln/error.h"
#include "kiln/stateful_diff_command.h"
#include "sorrel/location.h"
#include "sorrel/playlist.h"
#include "sorrel/region.h"
#include "sorrel/region_factory.h"
#include "sorrel/session.h"
#include "sorrel/session_undo.h"
#include "sorrel/track.h"
#include "tableau/item.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "editor/editor_context.h"
#include "editor/editor_grid.h"
#include "editor/ops/zoom.h"
#include "editor/pointer_dispatch.h"
#include "lanes/marker.h"
#include "lanes/region_selection.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "midi/midi_region_view.h"
#include "midi/note_base.h"

using SORREL::samplepos_t;

void
point_trim (EditorContext& ed, GdkEvent* ev, samplepos_t where)
{
	RegionView* clicked = ed.pointer ().clicked_regionview ();
	SORREL::Session* session = ed.session ();
	if (!clicked || !session) {
		return;
	}
	unsigned const button = ev->button.button;
	// Button 1 trims the front and button 2 the end. Other buttons leave before the reversible
	// command begins, so no command is left open.
	if (button != 1 && button != 2) {
		return;
	}
	ed.begin_reversible_command (button == 1 ? _ ("start point trim") : _ ("end point trim"));
	Selection& selection (ed.get_selection ());
	std::list<RegionView*> views;
	// A click on a selected region trims the whole selection; a click on an unselected one trims
	// that region alone and ignores the selection.
	if (selection.selected (clicked)) {
		RegionSelection const& rs (selection.regions);
		for (RegionView* rv : rs.by_layer ()) {
			views.push_back (rv);
		}
	} else {
		views.push_back (clicked);
	}
	for (RegionView* rv : views) {
		boost::shared_ptr<SORREL::Region> r = rv->region ();
		if (r->locked ()) {
			continue;
		}
		// Clearing first keeps earlier changes out of this diff, so undo reverts the trim and
		// nothing older.
		r->clear_changes ();
		button == 1 ? r->trim_front (where, 0) : r->trim_end (where, 0);
		session->undo ().add_command (new Kiln::StatefulDiffCommand (r));
	}
	ed.commit_reversible_command ();
}

void
edit_region (EditorContext& ed, RegionView* rv)
{
	// The zoom preference wins even when a region was hit; rv matters only when the preference is
	// off, and may then be null.
	if (UIConfiguration::instance ().get_use_double_click_to_zoom_to_selection ()) {
		horolog_zoom_selection (ed, Editing::Both);
	} else if (rv) {
		rv->show_region_editor ();
	}
}

bool
mouse_rename_region (EditorContext& ed)
{
	RegionView* clicked = ed.pointer ().clicked_regionview ();
	if (!clicked) {
		return true;
	}
	boost::shared_ptr<SORREL::Region> r = clicked->region ();
	SorrelWidgets::Prompter prompter (false);
	prompter.set_prompt (_ ("Name for region:"));
	prompter.set_initial_text (r->name (), true);
	prompter.add_button (_ ("Rename"), Gtk::RESPONSE_ACCEPT);
	// Rename starts out insensitive, as the prompt opens with the current name and there is
	// nothing to apply yet.
	prompter.set_response_sensitive (Gtk::RESPONSE_ACCEPT, false);
	prompter.show_all ();
	if (prompter.run () == Gtk::RESPONSE_ACCEPT) {
		std::string str;
		prompter.get_result (str, true);
		// An empty answer keeps the old name. The function returns true on every path, cancelling
		// included.
		if (!str.empty ()) {
			r->set_name (str);
		}
	}
	return true;
}

void
show_region_properties (EditorContext& ed)
{
	/* copied: a window that opens may change the selection */
	RegionSelection const rs = ed.get_selection ().regions;
	for (RegionView* rv : rs) {
		rv->show_region_editor ();
	}
}

void
show_midi_list_editor (EditorContext& ed)
{
	for (RegionView* rv : ed.get_selection ().regions) {
		// Regions that aren't MIDI fail the cast and are skipped, so a mixed selection is fine.
		if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv)) {
			mrv->show_list_editor ();
		}
	}
}

void
hide_marker (EditorContext& ed, SorrelCanvas::Item* item)
{
	SorrelMarker* m = static_cast<SorrelMarker*> (item->get_data ("marker"));
	if (!m) {
		Kiln::fatal << _ ("programming error: marker canvas item has no marker object pointer!") << endmsg;
		abort ();
	}
	bool is_start;
	if (SORREL::Location* l = ed.find_location_from_marker (m, is_start)) {
		l->set_hidden (true, &ed);
	}
}

void
remove_midi_note (SorrelCanvas::Item* item)
{
	NoteBase* n = item ? static_cast<NoteBase*> (item->get_data ("notebase")) : nullptr;
	if (!n) {
		return;
	}
	/* the note's item goes with the redisplay: keep what is needed first */
	MidiRegionView& rv = n->region_view ();
	NoteBase::NotePtr const note = n->note ();
	// Taken out of the selection while n still exists, so the selection doesn't keep a pointer to
	// a note view that the deletion destroys.
	if (n->selected ()) {
		rv.remove_from_selection (n);
	}
	rv.delete_note (note);
}

void
mouse_brush_insert_region (EditorContext& ed, RegionView* rv, samplepos_t pos)
{
	SORREL::Session* session = ed.session ();
	/* brushing needs a grid, and never copies onto the region itself */
	if (ed.grid ().grid_type () == Editing::GridTypeNone || !session || !rv || pos == rv->region ()->position ()) {
		return;
	}
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (&rv->get_time_axis_view ());
	if (!rtv || !rtv->is_track ()) {
		return;
	}
	boost::shared_ptr<SORREL::Playlist> pl = rtv->track ()->playlist ();
	if (!pl) {
		return;
	}
	// The diff covers just the region added below. Unlike point_trim, this neither begins nor
	// commits a reversible command.
	pl->clear_changes ();
	pl->add_region (SORREL::RegionFactory::create (rv->region (), true), pos);
	session->undo ().add_command (new Kiln::StatefulDiffCommand (pl));
}

sigc::connection
collect_new_region_views (StreamView& lane, RegionSelection& latest)
{
	// The slot holds latest by reference, so the caller must disconnect the returned connection
	// before that selection goes out of scope.
	return lane.ViewAdded.connect ([&latest] (RegionView* rv) { latest.push_back (rv); });
}
