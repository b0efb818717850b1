/* MidiRegionView: the pointer over empty space in the modes that edit
 * the contents. A press there hands over to the editor's drags (a new
 * note or hit in Draw mode, a band at the first motion); a press on a note
 * starts the editor's note drags. */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "guikit/keyboard.h"
#include "sorrel/midi_region.h"
#include "sorrel/session.h"
#include "sorrel/tempo.h"
#include "tableau/item.h"
#include "tableau/rectangle.h"

#include "config/i18n.h"
#include "config/sorrel_keyboard.h"
#include "config/ui_configuration.h"
#include "lanes/public_editor.h"
#include "lanes/route_time_axis.h"
#include "midi/midi_region_view.h"
#include "midi/midi_streamview.h"
#include "midi/note_base.h"

using Horolog::Beats;
using SorrelCanvas::Duple;
using SorrelCanvas::Rect;
typedef SORREL::MidiModel::NoteDiffCommand Cmd;

Beats
MidiRegionView::region_start_in_source () const
{
	return Beats::from_double (midi_region ()->start_beats ());
}

void
MidiRegionView::move_selected_notes (int64_t dt, int rows, bool copy)
{
	if (_selection.empty () || !_model) {
		return;
	}
	Beats earliest = (*_selection.begin ())->note ()->time ();
	int lowest = 127, highest = 0;
	for (NoteBase* item : _selection) {
		earliest = std::min (earliest, item->note ()->time ());
		lowest = std::min (lowest, (int) item->note ()->note ());
		highest = std::max (highest, (int) item->note ()->note ());
	}
	/* the whole set stops where its first note reaches the start or its
	 * highest note 127, keeping the intervals */
	dt = std::max (dt, -earliest.to_ticks ());
	if (highest + rows > 127) {
		rows -= highest + rows - 127;
	}
	if (dt == 0 && rows == 0 && !copy) {
		return;
	}
	std::vector<NoteBase*> items (_selection.begin (), _selection.end ());
	if (copy) {
		clear_selection_internal ();
	}
	start_note_diff_command (copy ? _ ("copy notes") : _ ("move notes"));
	int lowest_new = lowest, highest_new = highest;
	for (NoteBase* item : items) {
		NotePtr const& n = item->note ();
		const Beats start = Beats::ticks (n->time ().to_ticks () + dt);
		const uint8_t pitch = (uint8_t) std::max (0, std::min (127, n->note () + rows));
		lowest_new = std::min (lowest_new, (int) pitch);
		highest_new = std::max (highest_new, (int) pitch);
		if (copy) {
			NotePtr c (new NoteType (*n));
			c->set_id (Tessera::next_event_id ());
			c->set_time (start);
			c->set_note (pitch);
			note_diff_add_note (c, true);
		} else {
			note_diff_add_change (item, Cmd::StartTime, start);
			note_diff_add_change (item, Cmd::NoteNumber, pitch);
		}
	}
	MidiStreamView* sv = midi_stream_view ();
	if (sv) {
		sv->update_note_range ((uint8_t) lowest_new);
		sv->update_note_range ((uint8_t) highest_new);
	}
	apply_diff (false, copy);
	/* notes moved out of the rows shown would vanish: the lane shows all it holds */
	if (sv && (lowest_new < sv->lowest_note () || highest_new > sv->highest_note ())) {
		sv->set_note_range (MidiStreamView::ContentsNoteRange);
	}
}

bool
MidiRegionView::motion (GdkEventMotion* ev)
{
	if (_pointer_state == Pressed) {
		return start_selection_drag ((GdkEvent*) ev);
	}
	/* none, or a drag of the editor's: its motion goes to the editor */
	return false;
}

void
MidiRegionView::record_mouse_selection_change ()
{
	trackview.editor.begin_reversible_selection_op (_ ("Mouse Selection Change"));
	trackview.editor.commit_reversible_selection_op ();
}

void
MidiRegionView::finish_drag ()
{
	_pointer_state = None;
}
