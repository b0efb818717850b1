/* The editor's playback commands: run-ups to playing and recording from
 * the playhead. */
#include "editor/editor.h"

#include <algorithm>

#include "sorrel/session.h"
#include "sorrel/track.h"

#include "config/ui_configuration.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"

using namespace SORREL;

namespace {
void
play_one_range (Session& s, samplepos_t start, samplepos_t end)
{
	std::list<AudioRange> r { AudioRange (start, end, 0) };
	s.request_play_range (&r, true);
}
} // namespace

void
Editor::play_selection ()
{
	samplepos_t start, end;
	if (_session && get_selection_extents (start, end)) {
		play_one_range (*_session, start, end);
	}
}

void
Editor::play_with_preroll ()
{
	if (!_session) {
		return;
	}
	samplepos_t start, end;
	if (UIConfiguration::instance ().get_follow_edits () && get_selection_extents (start, end)) {
		const samplecnt_t preroll = _session->preroll_samples (start);
		const samplepos_t back_to = start;
		if (preroll < start) {
			start -= preroll;
		}
		/* the same again after the end */
		play_one_range (*_session, start, end + preroll);
		_session->set_requested_return_sample (back_to);
		return;
	}
	const samplepos_t p = playhead_cursor_sample ();
	const samplecnt_t preroll = _session->preroll_samples (p);
	_session->request_locate (preroll < p ? p - preroll : 0, MustRoll, TRS_UI);
	_session->set_requested_return_sample (p);
}

void
Editor::rec_with_preroll ()
{
	if (!_session) {
		return;
	}
	const samplepos_t p = playhead_cursor_sample ();
	_session->request_preroll_record_trim (p, _session->preroll_samples (p));
}

void
Editor::rec_with_count_in ()
{
	if (_session) {
		_session->request_count_in_record ();
	}
}

namespace {

/* the tracks of the lanes given, busses left out */
StripableList
tracks_of (std::list<TimeAxisView*> const& lanes)
{
	StripableList sl;
	for (TimeAxisView* tv : lanes) {
		RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv);
		if (r && r->track ()) {
			sl.push_back (r->track ());
		}
	}
	return sl;
}

} // namespace

void
Editor::play_solo_selection (bool restart)
{
	if (!_session) {
		return;
	}
	Selection const& sel = *_selection;
	if (!sel.tracks.empty () && !sel.time.empty () && sel.time.length () > 0) {
		_session->solo_selection (tracks_of (sel.tracks), true);
		if (restart) {
			_session->request_bounded_roll (sel.time.start (), sel.time.end_sample ());
		}
		return;
	}
	if (!sel.tracks.empty ()) {
		_session->solo_selection (tracks_of (sel.tracks), true);
	} else if (!sel.regions.empty ()) {
		/* the lanes of the selected regions */
		std::list<TimeAxisView*> lanes;
		for (RegionView* rv : sel.regions) {
			TimeAxisView* tv = &rv->get_time_axis_view ();
			if (std::find (lanes.begin (), lanes.end (), tv) == lanes.end ()) {
				lanes.push_back (tv);
			}
		}
		_session->solo_selection (tracks_of (lanes), true);
	}
	_session->request_cancel_play_range ();
	transition_to_rolling (true);
}
