/* The context menus of the lanes (track or bus background, region, time
 * range), of the fades, the control points and the MIDI notes: rebuilt on
 * every popup, so that they show the state at the click. */
#include "editor/editor_context_menus.h"
#include "editor/editor.h"
#include "editor/editor_dialogs.h"
#include "editor/fade_images.h"
#include "editor/ops/align_nudge.h"
#include "editor/ops/analysis.h"
#include "editor/ops/clipboard.h"
#include "editor/ops/control_points.h"
#include "editor/ops/freeze.h"
#include "editor/ops/import.h"
#include "editor/ops/midi_edits.h"
#include "editor/ops/moves.h"
#include "editor/ops/playback.h"
#include "editor/ops/ranges.h"
#include "editor/ops/select_all.h"
#include "editor/ops/trim.h"
#include "editor/ops/zoom.h"
#include "editor/pointer_dispatch.h"
#include "editor/region_actions.h"

#include <gtkmm/image.h>
#include <gtkmm/imagemenuitem.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>

#include "guikit/action_manager.h"
#include "kiln/memento_command.h"
#include "kiln/xml++.h"
#include "sorrel/audio_region.h"
#include "sorrel/location.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_undo.h"
#include "sorrel/track.h"
#include "tableau/item.h"

#include "config/application_hooks.h"
#include "config/i18n.h"
#include "editing_dialogs/region_layering_order_editor.h"
#include "editor/editor_cursor.h"
#include "lanes/audio_region_view.h"
#include "lanes/automation_line.h"
#include "lanes/region_selection.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/time_selection.h"
#include "midi/midi_region_view.h"
#include "midi/note_base.h"
#include "video/video_timeline.h"

using namespace Gtk::Menu_Helpers;
using SORREL::samplepos_t;

namespace {

// Adds at the end of the list, so items.back () right after the call is the entry just made.
// popup_control_point_context_menu relies on this to grey its Delete entry.
void
append (MenuList& items, std::string const& label, sigc::slot<void> const& slot)
{
	items.push_back (MenuElem (label, slot));
}

// Makes an empty submenu, hangs it on a new entry at the end of items and returns it for the
// caller to fill. The menu is managed, so it goes away with the entry it hangs on: the pointer,
// and references to its items (), hold only until the parent list is next cleared.
Gtk::Menu*
submenu (MenuList& items, std::string const& label)
{
	Gtk::Menu* m = Gtk::manage (new Gtk::Menu);
	m->set_name ("SorrelContextMenu");
	items.push_back (MenuElem (label, *m));
	return m;
}

} // namespace

EditorContextMenus::EditorContextMenus (Editor* e)
	: EditorComponent (e)
{
}

// Picks a builder by what was clicked, lets it refill one of the kept menus, narrows the region
// actions to what fits now and pops the menu up. Nothing is built or changed for a type without a
// menu.
void
EditorContextMenus::popup_track_context_menu (int button, int time, ItemType type, bool with_selection)
{
	// This compares positions in the ItemType enumeration: a type that comes after
	// RightFrameHandle leaves here, before the switch is reached. A new case below works only if
	// its type sorts at or before RightFrameHandle.
	if (type > RightFrameHandle) {
		return;
	}
	Gtk::Menu* m = nullptr;
	switch (type) {
	// A region's name, highlight and frame handles count as the region itself. with_selection
	// swaps in the time range's menu here and for SelectionItem, while a lane's background ignores
	// the flag.
	case RegionItem:
	case RegionViewNameHighlight:
	case RegionViewName:
	case LeftFrameHandle:
	case RightFrameHandle:
		m = with_selection ? build_track_selection_context_menu () : build_track_region_context_menu ();
		break;
	case SelectionItem:
		m = with_selection ? build_track_selection_context_menu () : build_track_context_menu ();
		break;
	case StreamItem: {
		RouteTimeAxisView* const clicked = _editor->pointer ().clicked_routeview ();
		// Only a lane known to be a bus gets the shorter menu. With no clicked lane the track menu
		// is used, and the underlay step below is skipped.
		m = clicked && !clicked->is_track () ? build_track_bus_context_menu () : build_track_context_menu ();
		if (clicked) {
			// Has to come after the build: the builders start by emptying the menu, which would
			// drop whatever the lane had put in it.
			clicked->build_underlay_menu (m);
		}
		break;
	}
	default:
		return;
	}
	m->set_name ("SorrelContextMenu");
	// Paired with the hide handler below, which makes the actions sensitive again. A return added
	// between this line and popup () would leave them narrowed, because a menu that was never
	// shown does not hide.
	_editor->region_actions ().sensitize_the_right_actions (false);
	/* the menus live as long as the editor: hook each one once */
	if (!m->get_data ("sorrel-hide-hooked")) {
		m->signal_hide ().connect ([this] () { _editor->region_actions ().sensitize_all (true); });
		// Only a mark: the test above asks whether the value is non-null and does not use it
		// otherwise. Without the mark each popup would connect one more handler, so after ten
		// popups a single hide would run sensitize_all ten times.
		m->set_data ("sorrel-hide-hooked", this);
	}
	m->popup (button, time);
}

Gtk::Menu*
EditorContextMenus::build_track_context_menu ()
{
	MenuList& items = _track_context_menu.items ();
	items.clear ();
	add_dstream_context_items (items);
	return &_track_context_menu;
}

// Fills the same menu object as build_track_context_menu, so building either one discards the
// other's entries. The hide handler hooked for one therefore serves both.
Gtk::Menu*
EditorContextMenus::build_track_bus_context_menu ()
{
	MenuList& items = _track_context_menu.items ();
	items.clear ();
	add_bus_context_items (items);
	return &_track_context_menu;
}

Gtk::Menu*
EditorContextMenus::build_track_region_context_menu ()
{
	MenuList& items = _track_region_context_menu.items ();
	// Deletes the managed entries of the last popup. _region_name_item is not managed, so it is
	// only taken out of the menu and can be put back by add_region_context_items.
	items.clear ();
	RouteTimeAxisView* const clicked = _editor->pointer ().clicked_routeview ();
	// Without a clicked lane, or on one that has no track, the region part is left out and the
	// menu holds the lane entries alone.
	if (clicked && clicked->track ()) {
		add_region_context_items (items, clicked->track ());
	}
	add_dstream_context_items (items);
	return &_track_region_context_menu;
}

Gtk::Menu*
EditorContextMenus::build_track_selection_context_menu ()
{
	MenuList& items = _track_selection_context_menu.items ();
	items.clear ();
	add_selection_context_items (items);
	return &_track_selection_context_menu;
}

// Puts the region part at the head of the menu: an entry named after the region with the region
// actions as its submenu, then "Choose Top Region" where it applies, then a separator. The caller
// adds the lane entries after it.
void
EditorContextMenus::add_region_context_items (MenuList& items, boost::shared_ptr<SORREL::Track> track)
{
	RegionSelection const rs = _editor->get_regions_from_selection_and_entered ();
	// The name shows for exactly one region. Both none and several give "Selected Regions", and
	// testing the size first keeps front () off an empty list.
	std::string const label = rs.size () == 1 ? rs.front ()->region ()->name () : _ ("Selected Regions");
	if (!_region_name_item) {
		/* no mnemonic: a name's underscores show as they are */
		_region_name_item = new Gtk::MenuItem (label, false);
		// Looked up only when the item is first made, so the popup menus must be loaded into the
		// action manager before the first region popup. A GTK menu can be the submenu of one item
		// at a time, and keeping the item keeps that link intact.
		if (Gtk::Menu* sub = dynamic_cast<Gtk::Menu*> (ActionManager::get_widget ("/PopupRegionMenu"))) {
			_region_name_item->set_submenu (*sub);
		}
		_region_name_item->show ();
	} else {
		_region_name_item->set_label (label);
	}
	/* under "later is higher" a region's layer is not the user's to set */
	if (Glib::RefPtr<Gtk::Action> layering =
		    ActionManager::get_action ("EditorMenu", "RegionMenuLayering", false)) {
		layering->set_sensitive (SORREL::Config->get_layer_model () != SORREL::LaterHigher);
	}
	// The flag says that the request comes from a context menu. The position serves only to count
	// the regions stacked there.
	samplepos_t const where = _editor->get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, true);
	items.push_back (*_region_name_item);
	/* a stack to choose from, unless the chooser is up already */
	RegionLayeringOrderEditor const* const chooser = _editor->dialogs ().layering_order_editor ();
	// All of these must hold: manual layering, a track with a playlist, more than one region at
	// the position and no visible chooser. Two overlapping regions under the edit position give a
	// size of 2 and the entry appears; a lone region gives 1 and it does not.
	if (SORREL::Config->get_layer_model () == SORREL::Manual && track && track->playlist () &&
	    track->playlist ()->regions_at (where).size () > 1 && !(chooser && chooser->is_visible ())) {
		Glib::RefPtr<Gtk::Action> a =
			ActionManager::get_action ("Region", "choose-top-region-context-menu", false);
		if (a) {
			// create_menu_item makes a new widget on every popup. Managing it lets the clear () of
			// the next build delete it, where an unmanaged one would be left behind each time.
			items.push_back (*manage (a->create_menu_item ()));
		}
	}
	items.push_back (SeparatorElem ());
}

void
EditorContextMenus::add_dstream_context_items (MenuList& items)
{
	add_lane_context_items (items, true);
}

void
EditorContextMenus::add_bus_context_items (MenuList& items)
{
	add_lane_context_items (items, false);
}

/* a bus lane gets the track lane's play, select and nudge entries that
 * need no regions of its own */
void
EditorContextMenus::add_lane_context_items (MenuList& items, bool track)
{
	// The slots capture only this and call their command when an entry is chosen, so the edit
	// point, playhead and selection are read at that moment and not when the menu is built. What
	// is decided now is which entries exist.
	MenuList& play = submenu (items, _ ("Play"))->items ();
	append (play, _ ("Play from Edit Point"), [this] () { play_from_edit_point (*_editor); });
	append (play, _ ("Play from Start"), [this] () { play_from_start (*_editor); });
	if (track) {
		append (play, _ ("Play Region"), [this] () { play_selected_region (*_editor); });
		play.push_back (SeparatorElem ());
		append (play, _ ("Loop Region"), [this] () { set_loop_from_region (*_editor, true); });
	}

	MenuList& select = submenu (items, _ ("Select"))->items ();
	append (select, _ ("Select All in Track"), [this] () { select_all_in_track (*_editor, Selection::Set); });
	append (select, _ ("Select All Objects"), [this] () { select_all_objects (*_editor, Selection::Set); });
	append (select, _ ("Invert Selection in Track"), [this] () { invert_selection_in_track (*_editor); });
	append (select, _ ("Invert Selection"), [this] () { _editor->invert_selection (); });
	select.push_back (SeparatorElem ());
	if (track) {
		append (select, _ ("Set Range to Loop Range"), [this] () { set_selection_from_loop (*_editor); });
		append (select, _ ("Set Range to Punch Range"), [this] () { set_selection_from_punch (*_editor); });
		append (select, _ ("Set Range to Selected Regions"),
			[this] () { set_selection_from_region (*_editor); });
		select.push_back (SeparatorElem ());
	}
	append (select, _ ("Select All After Edit Point"),
		[this] () { select_all_selectables_using_edit (*_editor, true, true); });
	append (select, _ ("Select All Before Edit Point"),
		[this] () { select_all_selectables_using_edit (*_editor, false, true); });
	append (select, _ ("Select All After Playhead"),
		[this] () { select_all_selectables_using_cursor (*_editor, _editor->playhead_cursor (), true); });
	append (select, _ ("Select All Before Playhead"),
		[this] () { select_all_selectables_using_cursor (*_editor, _editor->playhead_cursor (), false); });
	// These entries, and the Edit and insert ones after them, are for tracks only. A bus goes from
	// "Select All Before Playhead" straight to the separator before Nudge.
	if (track) {
		append (select, _ ("Select All Between Playhead and Edit Point"),
			[this] () { select_all_selectables_between (*_editor, false); });
		append (select, _ ("Select All Within Playhead and Edit Point"),
			[this] () { select_all_selectables_between (*_editor, true); });
		append (select, _ ("Select Range Between Playhead and Edit Point"),
			[this] () { select_range_between (*_editor); });

		MenuList& edit = submenu (items, _ ("Edit"))->items ();
		append (edit, _ ("Cut"), [this] () { cut (*_editor); });
		append (edit, _ ("Copy"), [this] () { copy (*_editor); });
		append (edit, _ ("Paste"), [this] () { paste (*_editor, 1.0f, true); });
		edit.push_back (SeparatorElem ());
		append (edit, _ ("Align"), [this] () { align_regions (*_editor, SORREL::SyncPoint); });
		append (edit, _ ("Align Relative"),
			[this] () { align_regions_relative (*_editor, SORREL::SyncPoint); });

		items.push_back (SeparatorElem ());
		append (items, _ ("Insert Selected Region"), [this] () { insert_source_list_selection (*_editor, 1); });
		append (items, _ ("Insert Existing Media"),
			[this] () { _editor->add_external_audio_action (Editing::ImportToTrack); });
	}
	items.push_back (SeparatorElem ());

	MenuList& nudge = submenu (items, _ ("Nudge"))->items ();
	// The first flag limits the nudge to what follows the edit point, the second gives the
	// direction, true for later. So (true, false) is "After Edit Point Earlier" and (false, true)
	// moves the entire track later.
	append (nudge, _ ("Nudge Entire Track Later"), [this] () { nudge_track (*_editor, false, true); });
	append (nudge, _ ("Nudge Track After Edit Point Later"), [this] () { nudge_track (*_editor, true, true); });
	append (nudge, _ ("Nudge Entire Track Earlier"), [this] () { nudge_track (*_editor, false, false); });
	append (nudge, _ ("Nudge Track After Edit Point Earlier"), [this] () { nudge_track (*_editor, true, false); });
}

void
EditorContextMenus::add_selection_context_items (MenuList& items)
{
	append (items, _ ("Play Range"), [this] () { _editor->play_selection (); });
	// The same command as "Set Loop from Selection" further down; the flag alone sets the two
	// entries apart, so keep them different.
	append (items, _ ("Loop Range"), [this] () { set_loop_from_selection (*_editor, true); });
	items.push_back (SeparatorElem ());
	append (items, _ ("Zoom to Range"), [this] () { horolog_zoom_selection (*_editor, Editing::Horizontal); });
	items.push_back (SeparatorElem ());
	append (items, _ ("Loudness Analysis"), [this] () { loudness_analyze_range_selection (*_editor); });
	append (items, _ ("Spectral Analysis"), [this] () { _editor->dialogs ().spectral_analyze_range_selection (); });
	// Asked on each build, so the entry comes and goes with the answer instead of being greyed.
	if (_editor->polarity_optimizer_available ()) {
		append (items, _ ("Optimize Polarity"), [this] () { try_polarity_optimize_selection (*_editor); });
	}
	items.push_back (SeparatorElem ());
	// The first flag picks the edge, false for the start and true for the end; the second picks
	// the boundary, false for the previous and true for the next. So (false, true) takes the
	// range's start to the next boundary.
	append (items, _ ("Move Range Start to Previous Region Boundary"),
		[this] () { move_range_selection_start_or_end_to_region_boundary (*_editor, false, false); });
	append (items, _ ("Move Range Start to Next Region Boundary"),
		[this] () { move_range_selection_start_or_end_to_region_boundary (*_editor, false, true); });
	append (items, _ ("Move Range End to Previous Region Boundary"),
		[this] () { move_range_selection_start_or_end_to_region_boundary (*_editor, true, false); });
	append (items, _ ("Move Range End to Next Region Boundary"),
		[this] () { move_range_selection_start_or_end_to_region_boundary (*_editor, true, true); });
	items.push_back (SeparatorElem ());
	append (items, _ ("Separate"), [this] () { _editor->separate_region_from_selection (); });
	items.push_back (SeparatorElem ());
	append (items, _ ("Select All in Range"),
		[this] () { select_all_selectables_using_time_selection (*_editor); });
	items.push_back (SeparatorElem ());
	append (items, _ ("Set Loop from Selection"), [this] () { set_loop_from_selection (*_editor, false); });
	append (items, _ ("Set Punch from Selection"), [this] () { set_punch_from_selection (*_editor); });
	append (items, _ ("Set Session Start/End from Selection"),
		[this] () { set_session_extents_from_selection (*_editor); });
	items.push_back (SeparatorElem ());
	append (items, _ ("Add Range Markers"), [this] () { add_location_from_selection (*_editor); });
	items.push_back (SeparatorElem ());
	append (items, _ ("Crop Region to Range"), [this] () { crop_region_to_selection (*_editor); });
	append (items, _ ("Duplicate Range"), [this] () { duplicate_range (*_editor, false); });
	items.push_back (SeparatorElem ());
	append (items, _ ("Consolidate Range"), [this] () { bounce_range_selection (*_editor, true, false); });
	append (items, _ ("Bounce Range to Source List"),
		[this] () { bounce_range_selection (*_editor, false, false); });
	append (items, _ ("Export Range..."), [this] () { _editor->export_selection (); });
	// Needs a video lane with a length: a null lane or a duration of 0 leaves the entry out.
	if (_editor->video_timeline () && _editor->video_timeline ()->duration_samples () > 0) {
		append (items, _ ("Export Video Range..."), [] () {
			// The hooks are fetched when the entry is chosen, and with none installed the entry
			// does nothing.
			if (ApplicationHooks* h = ApplicationHooks::instance ()) {
				h->export_video (true);
			}
		});
	}
}

/* ---- fades and control points ---- */

namespace {

struct FadeShapeEntry {
	SORREL::FadeShape shape;
	// N_ only marks the text for translation. fill_xfade_menu passes it through _ () while
	// building the menu, so a label used elsewhere needs the same call to appear translated.
	char const* label;
};

/* menu order, not the shapes' order */
FadeShapeEntry const fade_shapes[] = {
	{ SORREL::FadeLinear, N_ ("Linear (for highly correlated material)") },
	{ SORREL::FadeConstantPower, N_ ("Constant power") },
	{ SORREL::FadeSymmetric, N_ ("Symmetric") },
	{ SORREL::FadeSlow, N_ ("Slow") },
	{ SORREL::FadeFast, N_ ("Fast") },
};

// Item data is untyped, so the cast checks nothing: whatever is stored under "regionview" must
// have been stored as an AudioRegionView pointer. Both popups treat a null result as no menu.
AudioRegionView*
fade_region_view (SorrelCanvas::Item* item)
{
	/* the audio region views put themselves there */
	return item ? static_cast<AudioRegionView*> (item->get_data ("regionview")) : nullptr;
}

} // namespace

// Applies change to each audio region among the selected or entered ones as one undo step, holding
// a before and after state per region. The fade menus' entries all end here. With no session or no
// regions it returns before the command is begun, so none is left open.
void
EditorContextMenus::fade_edit (std::string const& name, std::function<void (SORREL::AudioRegion&)> const& change)
{
	SORREL::Session* const session = _editor->session ();
	RegionSelection const rs = _editor->get_regions_from_selection_and_entered ();
	if (!session || rs.empty ()) {
		return;
	}
	_editor->begin_reversible_command (name);
	for (RegionView* rv : rs) {
		boost::shared_ptr<SORREL::AudioRegion> ar =
			boost::dynamic_pointer_cast<SORREL::AudioRegion> (rv->region ());
		if (!ar) {
			// Regions that are not audio, such as MIDI ones, are passed over. Leaving the function
			// here instead would skip the commit below and keep the reversible command open.
			continue;
		}
		/* shapes and switches are no diffable properties: the region's state */
		XMLNode* before = &ar->get_state ();
		change (*ar);
		session->undo ().add_command (new MementoCommand<SORREL::AudioRegion> (*ar, before, &ar->get_state ()));
	}
	_editor->commit_reversible_command ();
}

// Adds one entry per shape in the order of fade_shapes, each setting that shape through fade_edit.
// start selects the fade in or the fade out, for the command's name, the setter and the picture
// alike.
void
EditorContextMenus::fill_xfade_menu (MenuList& items, bool start)
{
	for (FadeShapeEntry const& e : fade_shapes) {
		SORREL::FadeShape const shape = e.shape;
		// start and shape are captured by value because the slot runs long after this function has
		// returned.
		sigc::slot<void> const set = [this, start, shape] () {
			fade_edit (start ? _ ("set fade in shape") : _ ("set fade out shape"),
				   [start, shape] (SORREL::AudioRegion& ar) {
					   start ? ar.set_fade_in_shape (shape) : ar.set_fade_out_shape (shape);
				   });
		};
		/* the editor keeps one picture per shape: each entry shows a copy */
		Gtk::Image* im = _editor->fade_images ().fade_image (shape, start);
		Glib::RefPtr<Gdk::Pixbuf> const pb = im ? im->get_pixbuf () : Glib::RefPtr<Gdk::Pixbuf> ();
		// A missing picture costs only the picture: the entry is still added, with its label and
		// the same slot.
		if (!pb) {
			append (items, _ (e.label), set);
			continue;
		}
		// A widget can have only one parent, so each entry gets an Image of its own. The pixels
		// are not copied: the new Image shares the reference-counted pixbuf.
		items.push_back (ImageMenuElem (_ (e.label), *Gtk::manage (new Gtk::Image (pb)), set));
		if (Gtk::ImageMenuItem* i = dynamic_cast<Gtk::ImageMenuItem*> (&items.back ())) {
			// GTK hides the pictures of menu items when the desktop's settings say so; this shows
			// them regardless.
			i->set_always_show_image (true);
		}
	}
}

void
EditorContextMenus::popup_xfade_in_context_menu (int button, int time, SorrelCanvas::Item* item, ItemType)
{
	AudioRegionView* arv = fade_region_view (item);
	if (!arv) {
		return;
	}
	MenuList& items = _xfade_in_context_menu.items ();
	items.clear ();
	// The clicked region's state decides the label and the value for all the regions the edit
	// covers; they are not flipped one by one. If the clicked fade is active and one of three
	// selected regions has its fade off, "Deactivate" leaves all three off.
	bool const active = arv->audio_region ()->fade_in_active ();
	append (items, active ? _ ("Deactivate") : _ ("Activate"), [this, active] () {
		fade_edit (_ ("set fade in active"),
			   [active] (SORREL::AudioRegion& ar) { ar.set_fade_in_active (!active); });
	});
	items.push_back (SeparatorElem ());
	fill_xfade_menu (items, true);
	_xfade_in_context_menu.set_name ("SorrelContextMenu");
	_xfade_in_context_menu.popup (button, time);
}

void
EditorContextMenus::popup_xfade_out_context_menu (int button, int time, SorrelCanvas::Item* item, ItemType)
{
	AudioRegionView* arv = fade_region_view (item);
	if (!arv) {
		return;
	}
	MenuList& items = _xfade_out_context_menu.items ();
	items.clear ();
	// As for the fade in, the value is fixed here while the menu is built, so the entry does what
	// its label says even if the flag changes before it is chosen.
	bool const active = arv->audio_region ()->fade_out_active ();
	append (items, active ? _ ("Deactivate") : _ ("Activate"), [this, active] () {
		fade_edit (_ ("set fade out active"),
			   [active] (SORREL::AudioRegion& ar) { ar.set_fade_out_active (!active); });
	});
	items.push_back (SeparatorElem ());
	fill_xfade_menu (items, false);
	_xfade_out_context_menu.set_name ("SorrelContextMenu");
	_xfade_out_context_menu.popup (button, time);
}

void
EditorContextMenus::popup_control_point_context_menu (SorrelCanvas::Item* item, GdkEvent* ev)
{
	ControlPoint* cp = item ? static_cast<ControlPoint*> (item->get_data ("control_point")) : nullptr;
	if (!cp) {
		return;
	}
	MenuList& items = _control_point_context_menu.items ();
	items.clear ();
	// The entries keep the item's address and not the control point's, so the canvas item must
	// still exist when one of them is chosen.
	append (items, _ ("Edit..."), [this, item] () { edit_control_point (item); });
	append (items, _ ("Delete"), [this, item] () { remove_control_point (item); });
	/* a region's gain line keeps its ends */
	items.back ().set_sensitive (can_remove_control_point (item));
	_control_point_context_menu.set_name ("SorrelContextMenu");
	// Without an event the menu opens as if for button 3, the right one, at time 0, which GDK
	// reads as the current time.
	_control_point_context_menu.popup (ev ? ev->button.button : 3, ev ? ev->button.time : 0);
}

void
EditorContextMenus::popup_note_context_menu (SorrelCanvas::Item* item, GdkEvent* ev)
{
	NoteBase* note = item ? static_cast<NoteBase*> (item->get_data ("notebase")) : nullptr;
	if (!note) {
		return;
	}
	MidiRegionView* mrv = &note->region_view ();
	// Counted once, for this popup. With 0 selected there is no Delete and Edit is greyed; with 1,
	// Delete and Edit work while Legatize and Remove Overlap are greyed; with 2 or more it is Edit
	// that is greyed.
	const size_t selected = mrv->selected_notes ().size ();
	/* the pointer leaves the region on its way into the menu: the regions
	 * are taken now */
	const RegionSelection regions = _editor->get_regions_from_selection_and_entered ();
	MenuList& items = _note_context_menu.items ();
	items.clear ();
	if (selected > 0) {
		items.push_back (MenuElem (_ ("Delete"), [mrv] () { mrv->delete_selection (); }));
	}
	items.push_back (MenuElem (_ ("Edit..."), [this, mrv] () { _editor->edit_notes (mrv); }));
	items.back ().set_sensitive (selected == 1);
	// Each slot carries its own copy of the region list, since the local one is gone by the time
	// an entry is chosen. Delete and Edit work on the clicked note's region view instead.
	items.push_back (MenuElem (_ ("Transpose..."), [this, regions] () { transpose_regions (*_editor, regions); }));
	items.push_back (
		MenuElem (_ ("Legatize"), [this, regions] () { legatize_regions (*_editor, regions, false); }));
	// Both legatize entries work on a note and the one after it, so fewer than two selected notes
	// leave nothing to do. Each set_sensitive has to follow its own push_back directly, because
	// back () means the latest entry.
	items.back ().set_sensitive (selected >= 2);
	items.push_back (MenuElem (_ ("Quantize..."), [this, regions] () { quantize_regions (*_editor, regions); }));
	items.push_back (
		MenuElem (_ ("Remove Overlap"), [this, regions] () { legatize_regions (*_editor, regions, true); }));
	items.back ().set_sensitive (selected >= 2);
	items.push_back (MenuElem (_ ("Transform..."), [this, regions] () { transform_regions (*_editor, regions); }));
	_note_context_menu.set_name ("SorrelContextMenu");
	_note_context_menu.popup (ev ? ev->button.button : 3, ev ? ev->button.time : 0);
}

/* ---- the editor's side ---- */

void
Editor::popup_note_context_menu (SorrelCanvas::Item* item, GdkEvent* ev)
{
	// Forwards to the menus' own object. Both arguments may be null: without an item no menu
	// opens, and without an event the defaults for button and time apply.
	_context_menus->popup_note_context_menu (item, ev);
}
