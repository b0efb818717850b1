/* The cut tool's drag, and the drag that draws a MIDI region. */
#include "editor/drags/editor_drag_cut.h"

#include <algorithm>
#include <cstdlib>

#include "sorrel/playlist.h"
#include "sorrel/region.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/source.h"
#include "sorrel/tempo.h"
#include "tableau/canvas.h"

#include "config/i18n.h"
#include "editor/editor.h"
#include "lanes/region_selection.h"
#include "midi/midi_time_axis.h"

using namespace SORREL;

/* ---- cut ---- */

RegionCutDrag::RegionCutDrag (Editor* e, SorrelCanvas::Item* i, samplepos_t)
	: EditorDrag (e, i, true)
{
}

void
RegionCutDrag::start_grab (GdkEvent* event, Gdk::Cursor* cursor)
{
	Drag::start_grab (event, cursor);
	motion (event, false);
}

// Press and release count the same whether or not the pointer moved, so the movement flag is
// ignored.
void
RegionCutDrag::finished (GdkEvent* event, bool)
{
	/* the grab is over: the item under the pointer is worked out anew */
	if (_editor->track_canvas ()) {
		_editor->track_canvas ()->re_enter ();
	}
	MusicSample pos (current_pointer_sample (), 0);
	snap_to_with_modifier (pos, event, 0, 0);
	// The lookup takes the snapped position, the same one the split uses. The regions found
	// therefore belong to the place that is cut, which may lie away from the raw pointer. An empty
	// result splits nothing.
	RegionSelection regions = _editor->get_regions_from_selection_and_mouse (pos.sample);
	if (!regions.empty ()) {
		_editor->split_regions_at (pos, regions);
	}
}

/* ---- create ---- */

RegionCreateDrag::RegionCreateDrag (Editor* e, SorrelCanvas::Item* i, TimeAxisView* parent)
	: EditorDrag (e, i, true)
	, _view (dynamic_cast<MidiTimeAxisView*> (parent))
{
}

RegionCreateDrag::~RegionCreateDrag () {}

// Gives null without a MIDI lane or a session, so callers that keep the result must test it.
boost::shared_ptr<Region>
RegionCreateDrag::add_midi_region (bool commit)
{
	Session* s = _editor->session ();
	if (!_view || !s) {
		return boost::shared_ptr<Region> ();
	}
	TempoMap const& map = s->tempo_map ();
	// The length is measured through the tempo map, so it follows the tempo at the grab. At a
	// steady 120 beats a minute and 48000 samples a second, a grab at 48000 is beat 2, beat 3 is
	// at 72000, and the length is 24000.
	samplecnt_t const beat = map.sample_at_beat (map.beat_at_sample (_grab_sample) + 1) - _grab_sample;
	return _view->add_region (_grab_sample, std::max (samplecnt_t (1), beat), commit);
}

void
RegionCreateDrag::motion (GdkEvent* event, bool first_move)
{
	if (!_view) {
		return;
	}
	// The first move only opens the undo step and adds the region; later moves size it. The
	// playlist is recorded before the region goes in, so the recorder starts from the state
	// without it. The freeze must be paired with the thaw in finished or aborted.
	if (first_move) {
		_editor->begin_reversible_command (_ ("create region"));
		if (boost::shared_ptr<Playlist> pl = _view->playlist ()) {
			_undo.record (pl);
			_region = add_midi_region (false);
			pl->freeze ();
		}
		return;
	}
	if (!_region) {
		return;
	}
	MusicSample pos (std::max (samplepos_t (0), current_pointer_sample () - _pointer_sample_offset), 0);
	snap_to_with_modifier (pos, event, 0, 0);
	// Left of the grab the region's start follows the pointer.
	if (pos.sample <= _grab_sample) {
		_region->set_position (pos.sample);
	}
	// With the grab at 1000, a pointer at 1100 gives 99 and one at 900 gives 101; 1001 would give
	// 0 and is raised to 1. On the grab sample itself the length stays as it was.
	if (pos.sample != _grab_sample) {
		_region->set_length (
			std::max (samplecnt_t (1), samplecnt_t (std::llabs (pos.sample - _grab_sample - 1))));
	}
	show_verbose_cursor_duration (_region->position (), _region->position () + _region->length ());
}

void
RegionCreateDrag::finished (GdkEvent*, bool movement_occurred)
{
	// A click has opened no undo step here, since motion does that on its first move.
	if (!movement_occurred) {
		add_midi_region (true);
		return;
	}
	if (_view) {
		if (boost::shared_ptr<Playlist> pl = _view->playlist ()) {
			pl->thaw (false);
		}
	}
	/* the region as drawn, in one step */
	if (Session* s = _editor->session ()) {
		_undo.add_commands (*s);
	}
	_editor->commit_reversible_command ();
}

void
RegionCreateDrag::aborted (bool)
{
	// Without a region the playlist was neither changed nor frozen, so there is nothing to take
	// back.
	if (!_region || !_view) {
		return;
	}
	/* the manager drops the open step without undoing it: the region and
	 * its empty source go here */
	if (boost::shared_ptr<Playlist> pl = _view->playlist ()) {
		pl->thaw (false);
		pl->remove_region (_region);
	}
	if (Session* s = _editor->session ()) {
		for (boost::shared_ptr<Source> const& src : _region->sources ()) {
			s->media ().remove_source (src);
		}
	}
	_region.reset ();
}
