/* The fade-in and fade-out drags. */
#include "editor/drags/editor_drag_fade.h"

#include "kiln/memento_command.h"
#include "kiln/xml++.h"
#include "sorrel/audio_region.h"
#include "sorrel/automation_list.h"
#include "sorrel/session.h"
#include "sorrel/session_undo.h"

#include "config/i18n.h"
#include "config/sorrel_keyboard.h"
#include "editor/editor.h"
#include "lanes/audio_region_view.h"

using namespace SORREL;

namespace {

const samplecnt_t shortest = AudioRegion::min_fade_length;

// Null for a view that is not of an audio region; callers skip such views or fall back to the
// shortest fade.
boost::shared_ptr<AudioRegion>
audio_of (RegionView* rv)
{
	AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv);
	return arv ? arv->audio_region () : boost::shared_ptr<AudioRegion> ();
}

/* the event's timeline sample, snapped, with the snap delta when its
 * modifier is held */
samplepos_t
snapped_sample (Editor* ed, Drag const& d, GdkEvent const* ev)
{
	// The delta is added before snapping and taken off after it, so the grid acts on a point that
	// far from the pointer. With a delta of 300 and a grid of 500, an event at 1000 becomes 1300,
	// snaps to 1500 and returns 1200.
	samplecnt_t const delta = d.snap_delta (Drag::state_of (ev));
	MusicSample pos (ed->canvas_event_sample (ev) + delta, 0);
	d.snap_to_with_modifier (pos, ev, 0, 0);
	return pos.sample - delta;
}

/* one undo step: for every dragged audio region, the memento of the fade
 * list it changed */
template <class Set>
void
commit_fades (Editor* ed, std::list<DraggingView> const& views, bool in, Set const& set)
{
	Session* s = ed->session ();
	bool begun = false;
	for (DraggingView const& dv : views) {
		boost::shared_ptr<AudioRegion> ar = audio_of (dv.view);
		if (!ar) {
			continue;
		}
		boost::shared_ptr<AutomationList> l = in ? ar->fade_in () : ar->fade_out ();
		// The state is taken before set runs, because set changes this same list; the one after it
		// is taken below.
		XMLNode* before = &l->get_state ();
		set (ar);
		// The step opens at the first audio region, so a drag over none leaves no empty step
		// behind.
		if (!begun) {
			ed->begin_reversible_command (in ? _ ("change fade in length") : _ ("change fade out length"));
			begun = true;
		}
		XMLNode* after = &l->get_state ();
		// With a session the command takes both states; otherwise they are freed here.
		if (s) {
			s->undo ().add_command (new MementoCommand<AutomationList> (*l, before, after));
		} else {
			delete before;
			delete after;
		}
	}
	if (begun) {
		ed->commit_reversible_command ();
	}
}

/* the dragged audio regions' fades drawn at the length being dragged */
void
preview_fades (std::list<DraggingView> const& views, bool in, samplecnt_t length)
{
	// One length, worked out from the primary region, goes to each audio view; the regions keep
	// their own fade lengths meanwhile.
	for (DraggingView const& dv : views) {
		if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (dv.view)) {
			if (in) {
				arv->reset_fade_in_shape_width (arv->audio_region (), length, true);
			} else {
				arv->reset_fade_out_shape_width (arv->audio_region (), length, true);
			}
		}
	}
}

/* the previews end: the views draw the regions' fades again */
void
end_fade_previews (std::list<DraggingView> const& views, bool in)
{
	// The lengths are read back from the regions, so this serves both endings: after a commit the
	// views show the new fade, after an abort the old one.
	for (DraggingView const& dv : views) {
		if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (dv.view)) {
			boost::shared_ptr<AudioRegion> ar = arv->audio_region ();
			if (in) {
				arv->reset_fade_in_shape_width (ar, ar->fade_in_length (), false);
			} else {
				arv->reset_fade_out_shape_width (ar, ar->fade_out_length (), false);
			}
		}
	}
}

} // namespace

/* ---- fade in ---- */

FadeInDrag::FadeInDrag (Editor* e, SorrelCanvas::Item* i, RegionView* p, std::list<RegionView*> const& v)
	: RegionDrag (e, i, p, v)
{
}

// P is the region's position, L its length and O its fade-out length. With P 1000, L 10000 and O
// 2000, and shortest below 3000, a pos of 4000 gives 3000, while 9500 lies past 9000 and gives
// 10000 - 2000 - 1 = 7999.
samplecnt_t
FadeInDrag::length_at (double pos, samplepos_t P, samplecnt_t L, double O)
{
	if (pos < P + shortest) {
		return shortest;
	}
	if (pos > (double) (P + L) - O) {
		return (samplecnt_t) (L - O - 1);
	}
	return (samplecnt_t) (pos - P);
}

samplecnt_t
FadeInDrag::fade_length (GdkEvent const* ev) const
{
	boost::shared_ptr<AudioRegion> r = audio_of (_primary);
	if (!r) {
		return shortest;
	}
	return length_at ((double) snapped_sample (_editor, *this, ev), r->position (), r->length (),
			  (double) r->fade_out_length ());
}

void
FadeInDrag::start_grab (GdkEvent* ev, Gdk::Cursor* cursor)
{
	Drag::start_grab (ev, cursor);
	boost::shared_ptr<AudioRegion> r = audio_of (_primary);
	if (!r) {
		return;
	}
	// The fade-in drag snaps relative to the region's start; the fade-out drag uses its last
	// sample instead.
	setup_snap_delta (MusicSample (r->position (), 0));
	show_verbose_cursor_duration (r->position (), r->position () + r->fade_in_length ());
	show_view_preview (r->position () + r->fade_in_length ());
}

void
FadeInDrag::setup_pointer_sample_offset ()
{
	boost::shared_ptr<AudioRegion> r = audio_of (_primary);
	// The distance from the end of the fade to the grab: with the region at 1000 and a fade of
	// 500, a grab at 1520 gives 20.
	_pointer_sample_offset = r ? _raw_grab_sample - (r->position () + r->fade_in_length ()) : 0;
}

void
FadeInDrag::motion (GdkEvent* ev, bool)
{
	samplecnt_t const F = fade_length (ev);
	preview_fades (_views, true, F);
	boost::shared_ptr<AudioRegion> r = audio_of (_primary);
	if (r) {
		show_verbose_cursor_duration (r->position (), r->position () + F);
		show_view_preview (r->position () + F);
	}
}

void
FadeInDrag::finished (GdkEvent* ev, bool movement_occurred)
{
	// A click on the handle changes no fade and opens no undo step.
	if (!movement_occurred) {
		return;
	}
	// Worked out afresh from the release event, so its position and modifiers decide, not those of
	// the last move.
	samplecnt_t const F = fade_length (ev);
	commit_fades (_editor, _views, true, [F] (boost::shared_ptr<AudioRegion> const& ar) {
		ar->set_fade_in_length (F);
		ar->set_fade_in_active (true);
	});
	// Must follow the commit, since it redraws from the regions' stored lengths.
	end_fade_previews (_views, true);
}

void
FadeInDrag::aborted (bool)
{
	end_fade_previews (_views, true);
}

/* ---- fade out ---- */

FadeOutDrag::FadeOutDrag (Editor* e, SorrelCanvas::Item* i, RegionView* p, std::list<RegionView*> const& v)
	: RegionDrag (e, i, p, v)
{
}

samplecnt_t
FadeOutDrag::length_at (double pos, samplepos_t P, samplecnt_t L, double I)
{
	samplepos_t const E = P + L - 1;
	// The limit equals E - shortest, where the subtraction below would itself give shortest, so
	// the length does not jump there.
	if (pos > P + L - (shortest + 1)) {
		return shortest;
	}
	if (pos > P + I) {
		return (samplecnt_t) (E - pos);
	}
	return (samplecnt_t) (L - I - 1);
}

samplecnt_t
FadeOutDrag::fade_length (GdkEvent const* ev) const
{
	boost::shared_ptr<AudioRegion> r = audio_of (_primary);
	if (!r) {
		return shortest;
	}
	return length_at ((double) snapped_sample (_editor, *this, ev), r->position (), r->length (),
			  (double) r->fade_in_length ());
}

void
FadeOutDrag::start_grab (GdkEvent* ev, Gdk::Cursor* cursor)
{
	Drag::start_grab (ev, cursor);
	boost::shared_ptr<AudioRegion> r = audio_of (_primary);
	if (!r) {
		return;
	}
	setup_snap_delta (MusicSample (r->last_sample (), 0));
	show_verbose_cursor_duration (r->last_sample () - r->fade_out_length (), r->last_sample ());
	show_view_preview (r->last_sample () - r->fade_out_length ());
}

void
FadeOutDrag::setup_pointer_sample_offset ()
{
	boost::shared_ptr<AudioRegion> r = audio_of (_primary);
	// The distance from the start of the fade to the grab. With the region at 1000, length 10000
	// and a fade of 500, the fade starts at 10500 and a grab at 10520 gives 20.
	_pointer_sample_offset = r ? _raw_grab_sample - (r->position () + r->length ()) + r->fade_out_length () : 0;
}

void
FadeOutDrag::motion (GdkEvent* ev, bool)
{
	samplecnt_t const F = fade_length (ev);
	preview_fades (_views, false, F);
	boost::shared_ptr<AudioRegion> r = audio_of (_primary);
	if (r) {
		// The fade's end is fixed at the last sample, so the shown span grows leftwards with F.
		show_verbose_cursor_duration (r->last_sample () - F, r->last_sample ());
		show_view_preview (r->last_sample () - F);
	}
}

void
FadeOutDrag::finished (GdkEvent* ev, bool movement_occurred)
{
	if (!movement_occurred) {
		return;
	}
	// As for the fade-in, the release event sets the length, and the previews end only once the
	// regions hold it.
	samplecnt_t const F = fade_length (ev);
	commit_fades (_editor, _views, false, [F] (boost::shared_ptr<AudioRegion> const& ar) {
		ar->set_fade_out_length (F);
		ar->set_fade_out_active (true);
	});
	end_fade_previews (_views, false);
}

void
FadeOutDrag::aborted (bool)
{
	// The regions were not touched while dragging, so redrawing their stored fades is all the
	// undoing needed.
	end_fade_previews (_views, false);
}
