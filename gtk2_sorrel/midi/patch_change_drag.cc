/*
 * Drags a patch-change flag: motion () shifts only the flag, finished () has the region view move
 * the patch change itself, and aborted () shifts the flag back.
 */
#include "midi/patch_change_drag.h"

#include <algorithm>

#include "sorrel/midi_region.h"
#include "tableau/flag.h"

#include "lanes/public_editor.h"
#include "midi/midi_region_view.h"
#include "midi/patch_change.h"

using SORREL::samplepos_t;

PatchChangeDrag::PatchChangeDrag (PublicEditor* e, PatchChange* p, MidiRegionView* r)
	/* the region's group holds the grab: its events reach the editor,
	 * which hands the motion and the release to the drag */
	: Drag (e, r->get_canvas_group (), true)
	, _region_view (r)
	, _patch_change (p)
{
}

void
PatchChangeDrag::setup_pointer_sample_offset ()
{
	const samplepos_t at = _region_view->source_beats_to_absolute_samples (_patch_change->patch ()->time ());
	_pointer_sample_offset = raw_grab_sample () - at;
}

// Clamps to the region, in session samples: with a region from 1000 to 4999, 6000 gives 4999 and
// 200 gives 1000.
samplepos_t
PatchChangeDrag::target (GdkEvent* ev) const
{
	boost::shared_ptr<SORREL::Region> r = _region_view->region ();
	const samplepos_t f = adjusted_current_sample (ev);
	return std::max (r->position (), std::min (f, r->last_sample ()));
}

void
PatchChangeDrag::motion (GdkEvent* ev, bool)
{
	boost::shared_ptr<SORREL::Region> r = _region_view->region ();
	const double x = _editor->sample_to_pixel_unrounded (target (ev) - r->position ());
	// move () takes a difference, so each step is measured from where the flag is now; the steps
	// are summed for aborted () to undo.
	const double dx = x - _patch_change->flag ()->position ().x;
	_patch_change->move (SorrelCanvas::Duple (dx, 0));
	_cumulative_dx += dx;
}

void
PatchChangeDrag::finished (GdkEvent* ev, bool movement_occurred)
{
	if (!movement_occurred) {
		if (was_double_click ()) {
			_region_view->edit_patch_change (_patch_change);
		}
		return;
	}
	_region_view->move_patch_change (*_patch_change, _region_view->absolute_samples_to_source_beats (target (ev)));
}

void
PatchChangeDrag::aborted (bool)
{
	_patch_change->move (SorrelCanvas::Duple (-_cumulative_dx, 0));
	_cumulative_dx = 0;
}
