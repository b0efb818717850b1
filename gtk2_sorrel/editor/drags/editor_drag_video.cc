/*
 * Moves the video's offset along the timeline and carries the regions that are locked to it by the
 * same distance. The constructor collects those regions with their positions, and start_grab notes
 * the video's offset and how far left it may go. Each motion then works from these starting
 * values, so rounding does not add up over the drag. The undo command is built only in finished,
 * while aborted puts the noted values back. A region that is locked in place as well as to the
 * video blocks the drag, unless the modifier tested in start_grab releases the video from its
 * followers.
 */
#include "editor/drags/editor_drag_video.h"

#include <cmath>
#include <cstdio>

#include "guikit/keyboard.h"
#include "horolog/timecode.h"
#include "kiln/memento_command.h"
#include "kiln/stateful_diff_command.h"
#include "sorrel/region.h"
#include "sorrel/session.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_timecode.h"
#include "sorrel/session_undo.h"

#include "config/i18n.h"
#include "editor/editor.h"
#include "lanes/region_selection.h"
#include "lanes/region_view.h"
#include "video/video_timeline.h"

using SORREL::samplepos_t;

namespace {

char const stuck_text[] =
	N_ ("One or more Audio Regions\nare both Locked and\nLocked to Video.\nThe video cannot me moved.");

} // namespace

VideoTimeLineDrag::VideoTimeLineDrag (Editor* e, SorrelCanvas::Item* i)
	: EditorDrag (e, i, false)
{
	RegionSelection rs;
	TrackViewList empty;
	_editor->get_regions_after (rs, 0, empty);
	for (RegionView* rv : rs) {
		boost::shared_ptr<SORREL::Region> r = rv->region ();
		if (!r->video_locked ()) {
			continue;
		}
		// One such region is enough to block the drag, because the followers have to keep their
		// distance to the video and this one may not move.
		if (r->locked ()) {
			_stuck = true;
		}
		_views.push_back (Follower { rv, r->position () });
	}
}

samplepos_t
VideoTimeLineDrag::quantized (samplepos_t x) const
{
	float const apv = _editor->video_timeline ()->get_apv ();
	// Without a positive frame length there is no grid to round to, and the division below would
	// be meaningless.
	if (apv <= 0) {
		return x;
	}
	// Rounds to the nearest frame, not down: with 1920 samples a frame, 5000 is 2.6 frames and
	// becomes 3 frames, or 5760.
	return (samplepos_t) (rint ((float) x / apv) * apv);
}

std::string
VideoTimeLineDrag::timecode (samplepos_t s) const
{
	/* the session's own timecode, drop frames included */
	Timecode::Time t;
	_editor->session ()->timecode ().timecode_time (s < 0 ? -s : s, t);
	char buf[32];
	// The sign is printed apart from the fields, which hold the magnitude; a blank takes its place
	// otherwise, so the text keeps its width.
	snprintf (buf, sizeof (buf), "%c%02u:%02u:%02u:%02u", s < 0 ? '-' : ' ', t.hours, t.minutes, t.seconds,
		  t.frames);
	return buf;
}

void
VideoTimeLineDrag::start_grab (GdkEvent* event, Gdk::Cursor*)
{
	Drag::start_grab (event);
	SORREL::Session* session = _editor->session ();
	if (!session) {
		return;
	}
	VideoTimeLine* tl = _editor->video_timeline ();
	// With exactly this modifier the followers are forgotten and the video moves alone, which also
	// lifts the block.
	if (Guikit::Keyboard::modifier_state_equals (event->button.state, Guikit::Keyboard::TertiaryModifier)) {
		_stuck = false;
		_views.clear ();
	}
	if (_stuck) {
		show_verbose_cursor_text (_ (stuck_text));
		return;
	}
	_startdrag_video_offset = tl->offset_samples ();
	// Leaves about a frame of the video after zero: an offset of 0, a duration of 96000 and 1920
	// samples a frame allow 94080 samples to the left. A follower that starts earlier lowers the
	// limit below; one at 9600 makes it 9600.
	_max_backwards_drag =
		(samplepos_t) ((float) (tl->offset_samples () + tl->duration_samples ()) - ceilf (tl->get_apv ()));
	for (Follower const& v : _views) {
		if (v.initial_position < _max_backwards_drag || _max_backwards_drag < 0) {
			_max_backwards_drag = quantized (v.initial_position);
		}
	}
	show_verbose_cursor_text (std::string ("Video Start:\n") + timecode (_startdrag_video_offset));
}

void
VideoTimeLineDrag::motion (GdkEvent* event, bool first_move)
{
	SORREL::Session* session = _editor->session ();
	VideoTimeLine* tl = _editor->video_timeline ();
	if (!session || tl->offset_locked ()) {
		return;
	}
	if (_stuck) {
		show_verbose_cursor_text (_ (stuck_text));
		return;
	}
	SORREL::samplecnt_t dt = adjusted_current_sample (event) - raw_grab_sample () + _pointer_sample_offset;
	// Rounds the resulting offset, not the distance. From an offset of 1920, a drag of 2500 aims
	// at 4420, which rounds to 3840, so dt becomes 1920.
	dt = quantized (_startdrag_video_offset + dt) - _startdrag_video_offset;
	// A negative limit means that no limit applies.
	if (_max_backwards_drag >= 0 && dt <= -_max_backwards_drag) {
		dt = -_max_backwards_drag;
	}
	tl->set_offset_samples (quantized (_startdrag_video_offset + dt));
	tl->vmon_update ();
	_editor->queue_visual_videotimeline_update ();

	for (Follower const& v : _views) {
		boost::shared_ptr<SORREL::Region> r = v.view->region ();
		if (first_move) {
			v.view->drag_start ();
			r->clear_changes ();
			r->suspend_property_changes ();
		}
		r->set_position (v.initial_position + dt);
		// The region's own change signals are held back during the drag, so its view is told
		// directly.
		v.view->region_changed (Kiln::PropertyChange (SORREL::Properties::position));
	}

	show_verbose_cursor_text (std::string (_ ("Video Start:")) + "\n" + timecode (tl->offset_samples ()) + "\n" +
				  _ ("Diff:") + "\n" + timecode (dt));
}

void
VideoTimeLineDrag::finished (GdkEvent*, bool movement_occurred)
{
	SORREL::Session* session = _editor->session ();
	VideoTimeLine* tl = _editor->video_timeline ();
	if (tl->offset_locked () || _stuck || !movement_occurred || !session) {
		return;
	}
	tl->vmon_update ();
	_editor->queue_visual_videotimeline_update ();
	_editor->begin_reversible_command (_ ("Move Video"));

	// The offset has already been moved by motion, so save_undo has to stay between the two
	// get_state calls for them to record different states.
	XMLNode& before = tl->get_state ();
	tl->save_undo ();
	XMLNode& after = tl->get_state ();
	session->undo ().add_command (new MementoCommand<VideoTimeLine> (*tl, &before, &after));

	for (Follower const& v : _views) {
		boost::shared_ptr<SORREL::Region> r = v.view->region ();
		v.view->drag_end ();
		r->resume_property_changes ();
		session->undo ().add_command (new Kiln::StatefulDiffCommand (r));
	}
	// The video may begin before zero, but the session range may not: an offset of -1920 with a
	// duration of 96000 asks for 0 to 94080.
	session->ranges ().maybe_update_session_range (
		std::max<samplepos_t> (tl->offset_samples (), 0),
		std::max<samplepos_t> (tl->offset_samples () + tl->duration_samples (), 0));
	_editor->commit_reversible_command ();
}

void
VideoTimeLineDrag::aborted (bool)
{
	VideoTimeLine* tl = _editor->video_timeline ();
	if (tl->offset_locked ()) {
		return;
	}
	tl->set_offset_samples (quantized (_startdrag_video_offset));
	tl->vmon_update ();
	_editor->queue_visual_videotimeline_update ();
	for (Follower const& v : _views) {
		boost::shared_ptr<SORREL::Region> r = v.view->region ();
		r->resume_property_changes ();
		r->set_position (v.initial_position);
	}
}
