/*
 * Pulls a timeline position to a mark, a region boundary or a grid line. snap_to and
 * snap_to_with_modifier decide whether to snap, then hand over to snap_to_internal, which takes a
 * candidate from each source that is switched on, keeps the nearest and may drop it when it lies
 * too far off. snap_to_grid chooses the rounding by grid type and applies no distance limit of its
 * own. Among candidates SORREL::max_samplepos means that there is none. The density the rulers
 * show also counts, so one grid type can round to coarser steps as the rulers get coarser.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kiln/error.h"
#include "sorrel/location.h"
#include "sorrel/playlist.h"
#include "sorrel/region.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_timecode.h"
#include "sorrel/tempo.h"

#include "config/sorrel_keyboard.h"
#include "config/ui_configuration.h"
#include "editor/editor_context.h"
#include "editor/editor_grid.h"
#include "editor/ops/grid.h"
#include "editor/ops/snap.h"
#include "editor/ruler_scales.h"
#include "editor/time_bars.h"
#include "lanes/editor_commands.h"
#include "lanes/route_time_axis.h"

using namespace Editing;
using SORREL::MusicSample;
using SORREL::RoundMode;
using SORREL::samplecnt_t;
using SORREL::samplepos_t;
using SORREL::SnapPref;

namespace {

/* a nearer candidate becomes the best; the candidate is used up */
void
check_best_snap (samplepos_t presnap, samplepos_t& test, samplepos_t& dist, samplepos_t& best)
{
	// Only a strictly nearer candidate wins. With presnap at 1000 a mark at 900 keeps its place
	// against a region boundary at 1100, while a grid line at 1050 beats both.
	if (test != SORREL::max_samplepos && std::llabs (presnap - test) < dist) {
		dist = std::llabs (presnap - test);
		best = test;
	}
	// Without this reset a source that finds nothing would have the previous candidate weighed
	// again in its place.
	test = SORREL::max_samplepos;
}

// The two "maybe" directions leave a position that already lies on a line where it is.
bool
maybe (RoundMode d)
{
	return d == SORREL::RoundUpMaybe || d == SORREL::RoundDownMaybe;
}

/* to a multiple of unit: up, down, or the nearer (up past half) */
samplepos_t
round_to_unit (samplepos_t p, samplepos_t unit, RoundMode dir)
{
	// Returning early for a unit of zero also keeps the remainder below from dividing by zero.
	if (unit <= 0 || (maybe (dir) && p % unit == 0)) {
		return p;
	}
	// With unit 100, RoundNearest takes 150 down to 100, since 50 is not more than half, and 151
	// up to 200.
	bool const up = dir == SORREL::RoundNearest ? p % unit > unit / 2 : dir > 0;
	double const n = up ? std::ceil ((double) p / unit) : std::floor ((double) p / unit);
	return (samplepos_t) n * unit;
}

// Gives the mark on the side direction asks for, or the nearer one for RoundNearest. When only one
// side has a mark, that one is the candidate whatever the direction.
samplepos_t
snap_to_marker (EditorContext& ed, samplepos_t p, RoundMode direction)
{
	samplepos_t before, after;
	ed.session ()->locations ()->marks_either_side (p, before, after);
	bool const has_before = before != SORREL::max_samplepos;
	bool const has_after = after != SORREL::max_samplepos;
	if (!has_before && !has_after) {
		/* no mark anywhere: no candidate, so the grid or a region edge
		 * can still pull (p itself would win at distance 0) */
		return SORREL::max_samplepos;
	}
	if (!has_before) {
		return after;
	}
	if (!has_after) {
		return before;
	}
	if (direction > 0) {
		return after;
	}
	if (direction < 0) {
		return before;
	}
	// Halfway between two marks the later one wins: marks at 100 and 300 with p at 200 give 300.
	return p - before < after - p ? before : after;
}

// The tracks' playlists as a set: sorted by address and without duplicates, so that two results
// compare equal whatever the order of the tracks. The raw pointers own nothing.
std::vector<SORREL::Playlist const*>
region_boundary_playlists (EditorContext& ed)
{
	std::vector<SORREL::Playlist const*> v;
	for (TimeAxisView* tv : ed.get_track_views ()) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (boost::shared_ptr<SORREL::Playlist> pl = rtv ? rtv->playlist () : nullptr) {
			v.push_back (pl.get ());
		}
	}
	std::sort (v.begin (), v.end ());
	v.erase (std::unique (v.begin (), v.end ()), v.end ());
	return v;
}

// SnapToGrid_Unscaled rounds by the grid type's own division. Otherwise the ruler's density sets
// the level and the grid type adds only its tuplet: GridTypeBeatDiv12 with sixteenths shown has d
// = 3 and cuts a quarter note into 2 * 3 = 6 parts.
MusicSample
snap_to_bbt (EditorContext& ed, MusicSample presnap, RoundMode direction, SnapPref pref)
{
	if (!ed.session ()) {
		return presnap;
	}
	SORREL::TempoMap const& map = ed.session ()->tempo_map ();
	samplepos_t const p = presnap.sample;
	if (pref == SORREL::SnapToGrid_Unscaled) {
		return map.round_to_quarter_note_subdivision (p, get_grid_beat_divisions (ed, p), direction);
	}
	/* the tuplet of the grid type; the density the rulers show decides the rest */
	int d = 2;
	switch (ed.public_editor ().grid_type ()) {
	case GridTypeBeatDiv3:
	case GridTypeBeatDiv6:
	case GridTypeBeatDiv12:
	case GridTypeBeatDiv24:
		d = 3;
		break;
	case GridTypeBeatDiv5:
	case GridTypeBeatDiv10:
	case GridTypeBeatDiv20:
		d = 5;
		break;
	case GridTypeBeatDiv7:
	case GridTypeBeatDiv14:
	case GridTypeBeatDiv28:
		d = 7;
		break;
	default:
		break;
	}
	switch (ed.time_bars ().state ().bbt_ruler_scale) {
	case RulerScales::bbt_show_quarters:
		return MusicSample (map.round_to_beat (p, direction), 1);
	case RulerScales::bbt_show_eighths:
		return map.round_to_quarter_note_subdivision (p, d, direction);
	case RulerScales::bbt_show_sixteenths:
		return map.round_to_quarter_note_subdivision (p, 2 * d, direction);
	case RulerScales::bbt_show_thirtyseconds:
		return map.round_to_quarter_note_subdivision (p, 4 * d, direction);
	default:
		return MusicSample (map.round_to_bar (p, direction), -1);
	}
}

MusicSample
snap_to_timecode (EditorContext& ed, MusicSample presnap, RoundMode direction, SnapPref pref)
{
	if (!ed.session ()) {
		return presnap;
	}
	samplepos_t p = presnap.sample;
	double const fps = ed.session ()->timecode ().timecode_frames_per_second ();
	double const f = (double) ed.session ()->nominal_sample_rate () / fps;
	double const r = rint (fps);
	// A timecode second is r whole frames, which need not equal the sample rate. At 48000 Hz and
	// 29.97 frames per second f is about 1601.6 and r is 30, so second is 48048.
	samplepos_t const second = (samplepos_t) (r * f);
	samplepos_t const minute = (samplepos_t) (f * 60.0 * r);

	RulerScales::TimecodeRulerScale const level = ed.time_bars ().state ().timecode_ruler_scale;
	if (pref == SORREL::SnapToGrid_Unscaled || level == RulerScales::timecode_show_sub_frames ||
	    level == RulerScales::timecode_show_frames) {
		// The frame length stays a double, so its fraction is not lost over many frames. With f =
		// 1920 and p = 3000 the remainder 1080 is over half, and RoundNearest gives 3840.
		double const rem = std::fmod ((double) p, f);
		if (!(maybe (direction) && rem == 0)) {
			bool const up = direction == SORREL::RoundNearest ? rem > f / 2 : direction > 0;
			p = (samplepos_t) ((up ? std::ceil (p / f) : std::floor (p / f)) * f);
		}
		return MusicSample (p, 0);
	}

	samplepos_t unit;
	switch (level) {
	case RulerScales::timecode_show_seconds:
		unit = second;
		break;
	case RulerScales::timecode_show_minutes:
	case RulerScales::timecode_show_hours:
	case RulerScales::timecode_show_many_hours:
		unit = minute;
		break;
	default:
		Kiln::fatal << "Editor::smpte_snap_to_internal() called with non-timecode snap type!" << endmsg;
		return MusicSample (p, 0);
	}
	/* whole seconds and minutes count from the timecode offset */
	SORREL::SessionConfiguration const& c = ed.session ()->config;
	samplecnt_t const offset = c.get_timecode_offset ();
	bool const negative = c.get_timecode_offset_negative ();
	// With an offset of 1000, not negative, and a unit of 48000, p = 49500 becomes q = 48500,
	// rounds to 48000 and comes back as 49000.
	samplepos_t q = negative ? p + offset : p - offset;
	q = round_to_unit (q, unit, direction);
	return MusicSample (negative ? q - offset : q + offset, 0);
}

MusicSample
snap_to_minsec (EditorContext& ed, MusicSample presnap, RoundMode direction, SnapPref pref)
{
	if (!ed.session ()) {
		return presnap;
	}
	samplepos_t const second = ed.session ()->nominal_sample_rate ();
	samplepos_t unit;
	RulerScales::MinsecRulerScale const level = ed.time_bars ().state ().minsec_ruler_scale;
	// Seconds are the finest step here, even where the ruler shows milliseconds.
	if (pref == SORREL::SnapToGrid_Unscaled || level == RulerScales::minsec_show_msecs ||
	    level == RulerScales::minsec_show_seconds) {
		unit = second;
	} else if (level == RulerScales::minsec_show_minutes) {
		unit = 60 * second;
	} else {
		unit = 3600 * second;
	}
	return MusicSample (round_to_unit (presnap.sample, unit, direction), presnap.division);
}

MusicSample
snap_to_cd_frames (EditorContext& ed, MusicSample presnap, RoundMode direction, SnapPref pref)
{
	if (!ed.session ()) {
		return presnap;
	}
	/* CD frames only where the rulers show milliseconds */
	if (pref != SORREL::SnapToGrid_Unscaled &&
	    ed.time_bars ().state ().minsec_ruler_scale != RulerScales::minsec_show_msecs) {
		return snap_to_minsec (ed, presnap, direction, pref);
	}
	samplecnt_t const rate = ed.session ()->nominal_sample_rate ();
	samplecnt_t const frame = rate / 75;
	samplepos_t p = presnap.sample;
	// At 44100 Hz a frame is 588 samples and the halfway mark 294, so RoundNearest takes 1000,
	// with remainder 412, up to 1176. A rate under 75 makes frame 0, which must not reach the
	// remainder.
	if (frame > 0 && !(maybe (direction) && p % frame == 0)) {
		bool const up = direction == SORREL::RoundNearest ? p % frame > rate / 150 : direction > 0;
		double const n = up ? std::ceil ((double) p / frame) : std::floor ((double) p / frame);
		p = (samplepos_t) n * frame;
	}
	return MusicSample (p, presnap.division);
}

// Replaces start with the winning candidate, or leaves its sample alone when there is none.
// ensure_snap lifts the distance limit.
void
snap_to_internal (EditorContext& ed, MusicSample& start, RoundMode direction, SnapPref pref, bool ensure_snap)
{
	UIConfiguration const& uic = UIConfiguration::instance ();
	samplepos_t const p = start.sample;
	samplepos_t best = SORREL::max_samplepos;
	samplepos_t dist = SORREL::max_samplepos;
	samplepos_t test = SORREL::max_samplepos;

	/* marks first, then region boundaries, then the grid: of equal
	 * distances the first one considered wins */
	if (pref == SORREL::SnapToAny_Visual) {
		if (uic.get_snap_to_marks ()) {
			test = snap_to_marker (ed, p, direction);
			check_best_snap (p, test, dist, best);
		}
		if (uic.get_snap_to_region_start () || uic.get_snap_to_region_end () ||
		    uic.get_snap_to_region_sync ()) {
			EditorGrid& grid = ed.grid ();
			// The cache holds boundaries of certain playlists; when the tracks now show others it
			// has to be built anew before it is read.
			if (region_boundary_playlists (ed) != grid.region_boundary_cache_playlists ()) {
				grid.mark_region_boundary_cache_dirty ();
			}
			grid.build_region_boundary_cache ();
			std::vector<samplepos_t> const& c = grid.region_boundary_cache ();
			if (!c.empty ()) {
				// The cache must be sorted for this search. With boundaries 100 and 500 and p =
				// 250, next is 500 and prev 100, and RoundNearest takes 100. A boundary at p
				// itself is prev. Below the first boundary, prev and next are the same one.
				auto next = std::upper_bound (c.begin (), c.end (), p);
				samplepos_t const prev = next == c.begin () ? *next : *(next - 1);
				if (next == c.end ()) {
					// Past the last boundary an upward move has no candidate: test stays at
					// max_samplepos and is ignored.
					if (direction <= 0) {
						test = prev;
					}
				} else if (direction > 0) {
					test = *next;
				} else if (direction < 0) {
					test = prev;
				} else {
					test = p - prev < *next - p ? prev : *next;
				}
				check_best_snap (p, test, dist, best);
			}
		}
	}

	// Without a musical grid, snap_to_grid hands p back for GridTypeNone, and p at distance 0
	// would beat every mark and boundary that is not at p.
	if (uic.get_snap_to_grid () && ed.public_editor ().grid_type () != GridTypeNone) {
		test = snap_to_grid (ed, MusicSample (p, 0), direction, pref).sample;
		check_best_snap (p, test, dist, best);
	}

	if (!ensure_snap && best != SORREL::max_samplepos) {
		// The limit is set in pixels and turned into samples, so the pull feels the same at each
		// zoom. A candidate exactly at the limit still wins.
		samplecnt_t const threshold = ed.public_editor ().pixel_to_sample (uic.get_snap_threshold ());
		if (std::llabs (best - p) > threshold) {
			best = SORREL::max_samplepos;
		}
	}
	// The division is 0 whichever source won, the musical grid included.
	start.set (best != SORREL::max_samplepos ? best : p, 0);
}

} // namespace

// ensure_snap snaps even in SnapOff mode. When nothing is to be done the sample stays and only the
// division is cleared.
void
snap_to (EditorContext& ed, MusicSample& start, RoundMode direction, SnapPref pref, bool ensure_snap)
{
	if (!ed.session () || (ed.public_editor ().snap_mode () == SnapOff && !ensure_snap)) {
		start.division = 0;
		return;
	}
	snap_to_internal (ed, start, direction, pref, ensure_snap);
}

void
snap_to_with_modifier (EditorContext& ed, MusicSample& start, GdkEvent const* event, RoundMode direction, SnapPref pref)
{
	if (!ed.session () || !event) {
		return;
	}
	GdkModifierType state = GdkModifierType (0);
	gdk_event_get_state (event, &state);
	bool snap;
	if (SorrelKeyboard::indicates_snap (state)) {
		/* the modifier inverts the snap mode */
		snap = ed.public_editor ().snap_mode () == SnapOff;
	} else {
		// The delta modifier can only switch snapping on, and it is not looked at when the snap
		// modifier is held.
		snap = ed.public_editor ().snap_mode () != SnapOff || SorrelKeyboard::indicates_snap_delta (state);
	}
	if (snap) {
		snap_to_internal (ed, start, direction, pref, false);
	} else {
		start.division = 0;
	}
}

MusicSample
snap_to_grid (EditorContext& ed, MusicSample presnap, RoundMode direction, SnapPref pref)
{
	if (ed.grid_musical ()) {
		return snap_to_bbt (ed, presnap, direction, pref);
	}
	switch (ed.public_editor ().grid_type ()) {
	case GridTypeTimecode:
		return snap_to_timecode (ed, presnap, direction, pref);
	case GridTypeMinSec:
		return snap_to_minsec (ed, presnap, direction, pref);
	case GridTypeCDFrame:
		return snap_to_cd_frames (ed, presnap, direction, pref);
	default:
		return presnap;
	}
}

// Distance from pos to the paste numbered paste_count. With pos 1000, duration 500 and count 2 the
// target is 2000; if that snaps up to 2400 the result is 1400. Count 0 stays at pos, unsnapped.
samplecnt_t
get_paste_offset (EditorContext& ed, samplepos_t pos, uint32_t paste_count, samplecnt_t duration)
{
	if (paste_count == 0) {
		return 0;
	}
	MusicSample snapped (pos + (samplecnt_t) paste_count * duration, 0);
	snap_to (ed, snapped, SORREL::RoundUpMaybe, SORREL::SnapToAny_Visual, false);
	return snapped.sample - pos;
}
