/* The trim drag: moves the start or the end of regions, or slides their
 * contents under bounds that stay; one undo step for the whole drag, with
 * the playlists frozen while the pointer moves. */
#include "editor/drags/editor_drag.h"

#include <algorithm>

#include "sorrel/audio_region.h"
#include "sorrel/playlist.h"
#include "sorrel/region.h"
#include "sorrel/session.h"
#include "sorrel/session_playlists.h"
#include "sorrel/session_undo.h"

#include "config/sorrel_keyboard.h"
#include "editor/editor.h"
#include "editor/ops/item_edits.h"
#include "lanes/audio_region_view.h"
#include "lanes/mouse_cursors.h"
#include "lanes/region_view.h"
#include "lanes/selection.h"
#include "midi/midi_region_view.h"

using namespace SORREL;

TrimDrag::TrimDrag (Editor* e, SorrelCanvas::Item* i, RegionView* p, std::list<RegionView*> const& v,
		    bool preserve_fade_anchor)
	: RegionDrag (e, i, p, v)
	, _operation (TrimStart)
	, _preserve_fade_anchor (preserve_fade_anchor)
	, _suspended (false)
{
}

// Settles which edge or what content is trimmed before calling Drag::start_grab. That order
// matters, because the cursor, the video preview and setup_pointer_sample_offset all depend on
// _operation.
void
TrimDrag::start_grab (GdkEvent* event, Gdk::Cursor*)
{
	boost::shared_ptr<Region> const region = _primary->region ();
	samplepos_t const P = region->position ();
	samplecnt_t const L = region->length ();
	// The last sample inside the region, not the one after it: a region at 1000 with a length of
	// 400 ends at 1399.
	samplepos_t const E = P + L - 1;

	samplepos_t const pf = adjusted_current_sample (event);
	setup_snap_delta (MusicSample (P, 0));

	uint32_t const state = state_of (event);
	// The contents modifier wins over the pointer's place. Without it the halves of the region
	// decide: with P at 1000 and L at 400, a press at 1199 trims the start and one at 1200 trims
	// the end.
	if (Guikit::Keyboard::modifier_state_equals (state, SorrelKeyboard::trim_contents_mod)) {
		_operation = TrimContents;
	} else if (pf < P + L / 2) {
		_operation = TrimStart;
	} else {
		_operation = TrimEnd;
	}

	Gdk::Cursor* cursor = 0;
	if (MouseCursors const* mc = _editor->cursors ()) {
		bool const anchored =
			Guikit::Keyboard::modifier_state_equals (state, SorrelKeyboard::trim_anchored_mod);
		switch (_operation) {
		case TrimStart:
			cursor = anchored ? mc->anchored_left_side_trim () : mc->left_side_trim ();
			break;
		case TrimEnd:
			cursor = anchored ? mc->anchored_right_side_trim () : mc->right_side_trim ();
			break;
		case TrimContents:
			cursor = mc->expand_left_right ();
			break;
		}
	}
	Drag::start_grab (event, cursor);

	switch (_operation) {
	case TrimStart:
		show_verbose_cursor_time (P);
		break;
	case TrimEnd:
		show_verbose_cursor_duration (P, E);
		break;
	case TrimContents:
		show_verbose_cursor_time (pf);
		// The bounds stay put in a content trim, so there is no moving edge whose video frame
		// could be previewed.
		_preview_video = false;
		break;
	}
	if (_preview_video) {
		show_view_preview (_operation == TrimStart ? P : E);
	}

	/* the region's watchers hear of the trim once, at the end */
	for (DraggingView const& dv : _views) {
		dv.view->region ()->suspend_property_changes ();
	}
	_suspended = true;
}

// Measures how far from the trimmed edge the grab landed, on the primary view alone, since the
// whole drag follows that one edge. A region that starts at 1000 and is grabbed at 1010 gives an
// offset of 10. A content trim leaves the offset alone.
void
TrimDrag::setup_pointer_sample_offset ()
{
	for (DraggingView const& dv : _views) {
		if (dv.view != _primary) {
			continue;
		}
		if (_operation == TrimStart) {
			_pointer_sample_offset = _raw_grab_sample - dv.initial_position;
		} else if (_operation == TrimEnd) {
			_pointer_sample_offset = _raw_grab_sample - dv.initial_end;
		}
		return;
	}
}

void
TrimDrag::motion (GdkEvent* event, bool first_move)
{
	uint32_t const state = state_of (event);
	samplecnt_t const s = snap_delta (state);
	samplepos_t const p = current_pointer_sample () + s;
	// The comparison keeps a pointer that lies left of the offset from giving a position below
	// zero.
	MusicSample q (p > _pointer_sample_offset ? p - _pointer_sample_offset : 0, 0);
	snap_to_with_modifier (q, event);
	// The edge is snapped, not the pointer, and dt is how far that edge moves from the grab. With
	// a start at 1000 grabbed at 1010, no snap delta and the pointer at 1110, q begins as 1100; if
	// it snaps to 1104, dt is 1104 + 10 - 1010 = 104, which puts the start on 1104.
	samplecnt_t const dt = q.sample + _pointer_sample_offset - _raw_grab_sample - s;

	if (first_move) {
		// Indexed by _operation, so the names must stay in the order of the enum's values.
		char const* const names[] = { "Region start trim", "Region end trim", "Region content trim" };
		_editor->begin_reversible_command (names[_operation]);
		for (DraggingView const& dv : _views) {
			RegionView* rv = dv.view;
			boost::shared_ptr<Playlist> pl = rv->region ()->playlist ();
			if (_operation == TrimStart) {
				rv->trim_front_starting ();
			}
			if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv)) {
				arv->temporarily_hide_envelope ();
				arv->drag_start ();
			}
			// The insert succeeds once per playlist, so one shared by several views is recorded
			// and frozen a single time, matching the single thaw in finished. This has to happen
			// before the first trim below, as the record is the state that undo goes back to.
			if (pl && _editor->motion_frozen_playlists.insert (pl).second) {
				/* the whole playlist: a no-overlap trim moves neighbours too */
				_playlist_undo.record (pl);
				pl->freeze ();
			}
			if (_operation == TrimStart && dynamic_cast<MidiRegionView*> (rv)) {
				freeze_source_users (rv->region ());
			}
		}
	}

	// Read from each event, so the modifier can be pressed or released in the middle of the drag.
	bool const no_overlap = Guikit::Keyboard::modifier_state_contains (state, SorrelKeyboard::trim_overlap_mod);

	/* an anchored trim stops where the first fade's far end is */
	samplecnt_t step = dt;
	if (_preserve_fade_anchor && _operation != TrimContents) {
		// One limit serves all views, so the shortest fade among the unlocked audio regions stops
		// the whole drag. With fade-ins of 300 and 500, a step of 400 becomes 300. Moving the edge
		// outwards is not limited here.
		for (DraggingView const& dv : _views) {
			boost::shared_ptr<AudioRegion> ar =
				boost::dynamic_pointer_cast<AudioRegion> (dv.view->region ());
			if (!ar || ar->locked ()) {
				continue;
			}
			if (_operation == TrimStart) {
				step = std::min (step, ar->fade_in_length ());
			} else {
				step = std::max (step, -ar->fade_out_length ());
			}
		}
	}

	switch (_operation) {
	case TrimStart:
		for (DraggingView& dv : _views) {
			bool const changed = dv.view->trim_front (dv.initial_position + step, no_overlap, q.division);
			AudioRegionView* arv = dynamic_cast<AudioRegionView*> (dv.view);
			if (changed && _preserve_fade_anchor && arv) {
				boost::shared_ptr<AudioRegion> ar = arv->audio_region ();
				// The fade loses what the start has moved, which keeps its far end in place: a
				// fade of 300 becomes 200 when the start moves 100 later, and 400 when it moves
				// 100 earlier, if the region is that long. Only the drawn shape changes now;
				// finished gives the region its new fade length.
				dv.anchored_fade_length = std::min (
					ar->fade_in_length () - (ar->position () - dv.initial_position), ar->length ());
				_anchored.insert (arv);
				arv->reset_fade_in_shape_width (ar, dv.anchored_fade_length, true);
			}
		}
		break;
	case TrimEnd:
		for (DraggingView& dv : _views) {
			bool const changed = dv.view->trim_end (dv.initial_end + step - 1, no_overlap, q.division);
			AudioRegionView* arv = dynamic_cast<AudioRegionView*> (dv.view);
			if (changed && _preserve_fade_anchor && arv) {
				boost::shared_ptr<AudioRegion> ar = arv->audio_region ();
				// The mirror of the start trim: the fade grows or shrinks by as much as the end
				// has moved from its place at the grab, capped at the region's length.
				dv.anchored_fade_length = std::min (ar->fade_out_length () + ar->position () +
									    ar->length () - dv.initial_end,
								    ar->length ());
				_anchored.insert (arv);
				arv->reset_fade_out_shape_width (ar, dv.anchored_fade_length, true);
			}
		}
		break;
	case TrimContents: {
		// An increment since the last pointer position, unlike the edge trims, which work from the
		// positions at the grab each time. A pointer that goes from 5000 to 5200 gives -200.
		samplecnt_t const delta = _last_pointer_sample - adjusted_current_sample (event);
		for (DraggingView const& dv : _views) {
			dv.view->move_contents (delta);
		}
		break;
	}
	}

	boost::shared_ptr<Region> const region = _primary->region ();
	if (_operation == TrimStart) {
		show_verbose_cursor_time (region->position ());
	} else if (_operation == TrimEnd) {
		show_verbose_cursor_duration (region->position (), region->last_sample ());
	}
	if (_preview_video) {
		show_view_preview (_operation == TrimStart ? region->position () : region->last_sample ());
	}
}

/* a start trim of a MIDI region can change the length of its source, and
 * so every playlist that plays that source */
void
TrimDrag::freeze_source_users (boost::shared_ptr<Region> const& region)
{
	Session* s = _editor->session ();
	if (!s || region->sources ().empty ()) {
		return;
	}
	boost::shared_ptr<Source const> const src = region->source (0);
	for (boost::shared_ptr<Playlist> const& pl : s->playlists ().get ()) {
		// Shares its set with motion, so a playlist that was already frozen there is neither
		// recorded nor frozen a second time.
		if (pl->uses_source (src) && _editor->motion_frozen_playlists.insert (pl).second) {
			_playlist_undo.record (pl);
			pl->freeze ();
		}
	}
}

void
TrimDrag::finished (GdkEvent* event, bool movement_occurred)
{
	if (movement_occurred) {
		// Brings the trim to the release position before anything is settled. Passing false keeps
		// this call from opening a second undo command.
		motion (event, false);
		if (_operation == TrimStart) {
			for (DraggingView const& dv : _views) {
				dv.view->trim_front_ending ();
			}
		}
		/* the fades that kept their far ends take the lengths that did it;
		 * a view no motion changed keeps its fade as it is */
		for (DraggingView const& dv : _views) {
			AudioRegionView* arv = dynamic_cast<AudioRegionView*> (dv.view);
			if (!_preserve_fade_anchor || !arv || !_anchored.count (arv)) {
				continue;
			}
			boost::shared_ptr<AudioRegion> ar = arv->audio_region ();
			if (_operation == TrimStart) {
				arv->reset_fade_in_shape_width (ar, dv.anchored_fade_length, false);
				ar->set_fade_in_length (dv.anchored_fade_length);
				ar->set_fade_in_active (true);
			} else if (_operation == TrimEnd) {
				arv->reset_fade_out_shape_width (ar, dv.anchored_fade_length, false);
				ar->set_fade_out_length (dv.anchored_fade_length);
				ar->set_fade_out_active (true);
			}
		}
		if (_editor->get_selection ().selected (_primary)) {
			for (DraggingView const& dv : _views) {
				dv.view->thaw_after_trim ();
				dv.view->enable_display (true);
			}
		} else {
			_primary->thaw_after_trim ();
		}
		/* the states after, while the playlists are still frozen */
		if (Session* s = _editor->session ()) {
			_playlist_undo.add_commands (*s);
		}
		_playlist_undo.forget ();
		for (boost::shared_ptr<Playlist> const& pl : _editor->motion_frozen_playlists) {
			pl->thaw ();
		}
		_editor->motion_frozen_playlists.clear ();
		_editor->commit_reversible_command ();
	} else if (_operation != TrimContents && event) {
		/* a click on a trim bar trims that edge to where snapping puts it;
		 * the point trim tells the edges apart by the button */
		samplepos_t const a = adjusted_current_sample (event);
		samplepos_t const b = adjusted_current_sample (event, false);
		// Equal positions mean that snapping moves nothing, so such a click leaves the region as
		// it is.
		if (a != b) {
			GdkEvent ev = *event;
			ev.button.button = _operation == TrimStart ? 1 : 2;
			point_trim (*_editor, &ev, _operation == TrimStart ? a : a - 1);
		}
	}
	resume_regions ();
}

void
TrimDrag::resume_regions ()
{
	if (!_suspended) {
		return;
	}
	_suspended = false;
	for (DraggingView const& dv : _views) {
		dv.view->region ()->resume_property_changes ();
	}
}

void
TrimDrag::aborted (bool movement_occurred)
{
	if (movement_occurred) {
		/* finish at the pointer, then undo that: the regions are as they
		 * were at the grab, and the trim can be redone */
		GdkEvent ev;
		// A blank event carries no modifier state, so this last motion runs as if no key were
		// held.
		memset (&ev, 0, sizeof (ev));
		ev.type = GDK_MOTION_NOTIFY;
		finished (&ev, true);
		if (_editor->session ()) {
			_editor->session ()->undo ().undo (1);
		}
	}
	_suspended = true;
	resume_regions ();
}
