/* The context menu of a MIDI note in the modes that edit the contents. */
#include <gtkmm/menu.h>

#include "config/i18n.h"
#include "editor/editor.h"
#include "editor/ops/midi_edits.h"
#include "lanes/region_selection.h"
#include "midi/midi_region_view.h"
#include "midi/note_base.h"

using namespace Gtk::Menu_Helpers;

void
Editor::popup_note_context_menu (SorrelCanvas::Item* item, GdkEvent* ev)
{
	// The item must carry its NoteBase under this key, as the cast is unchecked. A null item or
	// absent data ends in no menu at all.
	NoteBase* note = item ? static_cast<NoteBase*> (item->get_data ("notebase")) : nullptr;
	if (!note) {
		return;
	}
	MidiRegionView* mrv = &note->region_view ();
	// Counted once for this popup; the entries are not updated if the selection changes while the
	// menu is open.
	const size_t selected = mrv->selected_notes ().size ();
	/* the pointer leaves the region on its way into the menu: the regions
	 * are taken now */
	const RegionSelection regions = get_regions_from_selection_and_entered ();
	MenuList& items = _note_context_menu.items ();
	items.clear ();
	if (selected > 0) {
		// The handler keeps a bare pointer, so the region view must still exist when the entry is
		// chosen.
		items.push_back (MenuElem (_ ("Delete"), [mrv] () { mrv->delete_selection (); }));
	}
	items.push_back (MenuElem (_ ("Edit..."), [this, mrv] () { edit_notes (mrv); }));
	// Applies to the entry just pushed, so it must stay directly after it.
	items.back ().set_sensitive (selected == 1);
	items.push_back (MenuElem (_ ("Transpose..."), [this, regions] () { transpose_regions (*this, regions); }));
	items.push_back (MenuElem (_ ("Legatize"), [this, regions] () { legatize_regions (*this, regions, false); }));
	// With one note selected this is greyed out, while Transpose stays available because it works
	// on the regions.
	items.back ().set_sensitive (selected >= 2);
	items.push_back (MenuElem (_ ("Quantize..."), [this, regions] () { quantize_regions (regions); }));
	items.push_back (
		MenuElem (_ ("Remove Overlap"), [this, regions] () { legatize_regions (*this, regions, true); }));
	items.back ().set_sensitive (selected >= 2);
	items.push_back (MenuElem (_ ("Transform..."), [this, regions] () { transform_regions (*this, regions); }));
	_note_context_menu.set_name ("SorrelContextMenu");
	// Without an event the menu opens as if by button 3, with time 0.
	_note_context_menu.popup (ev ? ev->button.button : 3, ev ? ev->button.time : 0);
}
