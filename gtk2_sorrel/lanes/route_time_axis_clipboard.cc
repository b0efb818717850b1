/* A track lane's part of the editor's clipboard: the time selection's
 * ranges cut, copied or cleared on the track's playlist, and the cut
 * buffer's playlists pasted into it. GUI thread only. */
#include "lanes/route_time_axis.h"

#include <algorithm>
#include <cmath>

#include "sorrel/midi_region.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"

#include "lanes/paste_context.h"
#include "lanes/playlist_undo.h"
#include "lanes/public_editor.h"
#include "lanes/selection.h"
#include "lanes/time_selection.h"

using SORREL::samplecnt_t;
using SORREL::samplepos_t;

void
RouteTimeAxisView::cut_copy_clear (Selection& selection, Editing::CutCopyOp op)
{
	boost::shared_ptr<SORREL::Playlist> pl = playlist ();
	if (!_session || !pl || selection.time.empty ()) {
		return;
	}
	std::list<SORREL::AudioRange> ranges (selection.time.begin (), selection.time.end ());
	ranges.sort ([] (SORREL::AudioRange const& a, SORREL::AudioRange const& b) { return a.start < b.start; });
	if (op == Editing::Copy) {
		editor.get_cut_buffer ().add (pl->copy (ranges));
		return;
	}
	PlaylistUndoRecorder undo;
	undo.record (pl);
	boost::shared_ptr<SORREL::Playlist> got = pl->cut (ranges);
	if (SORREL::Config->get_edit_mode () == SORREL::Ripple) {
		/* the later ranges first, so that each start is still where it was */
		for (auto r = ranges.rbegin (); r != ranges.rend (); ++r) {
			pl->ripple (r->start, -r->length (), SORREL::RegionList ());
		}
	}
	undo.add_commands (*_session);
	if (op == Editing::Cut) {
		editor.get_cut_buffer ().add (got);
	}
}

bool
RouteTimeAxisView::paste (samplepos_t pos, Selection const& cut_buffer, PasteContext& ctx, int32_t)
{
	boost::shared_ptr<SORREL::Playlist> pl = playlist ();
	if (!_session || !pl) {
		return false;
	}
	/* a MIDI track takes the playlists of MIDI regions, an audio track the
	 * others; one without regions fits either */
	bool const midi_lane = is_midi_track ();
	SORREL::DataType const type (midi_lane ? SORREL::DataType::MIDI : SORREL::DataType::AUDIO);
	auto fits = [midi_lane] (boost::shared_ptr<SORREL::Playlist> const& p) {
		for (boost::shared_ptr<SORREL::Region> const& r : p->region_list ()) {
			bool const midi = (bool) boost::dynamic_pointer_cast<SORREL::MidiRegion> (r);
			if (midi != midi_lane) {
				return false;
			}
		}
		return true;
	};
	uint32_t const nth = ctx.counts.n_playlists (type);
	uint32_t n = 0;
	boost::shared_ptr<SORREL::Playlist> src;
	for (boost::shared_ptr<SORREL::Playlist> const& p : cut_buffer.playlists) {
		if (p && fits (p) && n++ == nth) {
			src = p;
			break;
		}
	}
	if (!src) {
		return false;
	}
	ctx.counts.increase_n_playlists (type);
	if (src == pl) {
		return false;
	}
	samplecnt_t const length = src->length_with_end_space ();
	pos += editor.get_paste_offset (pos, ctx.count, length);
	PlaylistUndoRecorder undo;
	undo.record (pl);
	if (SORREL::Config->get_edit_mode () == SORREL::Ripple) {
		/* room for as many copies as the paste makes: whole ones, at least one */
		samplecnt_t const copies = std::max (1, (int) std::floor (ctx.times));
		pl->ripple (pos, length * copies, SORREL::RegionList ());
	}
	pl->paste (src, pos, ctx.times);
	undo.add_commands (*_session);
	return true;
}
