/* The editor's navigation actions: the playhead and the selected marker
 * to region boundaries, region points and the selection, and the lanes'
 * scrolling, fitting and heights. Each needs a session. */
#include "editor/editor.h"

#include "editor/editor_cursor.h"
#include "editor/lane_heights.h"
#include "editor/ops/moves.h"
#include "editor/ops/view_nav.h"

#include "config/actions.h"
#include "config/i18n.h"

using namespace ActionManager;

// Fills editor_action_group with the commands that move the playhead and the selected marker, step
// through strips, and scroll or resize lanes. Commands that share a signature sit in small local
// tables, and a loop turns each row into an action; the rest are registered one by one. Both ways
// go through the local helper reg, which also lists the action among those that depend on a
// session. The action group, the playhead cursor and the lane heights object must exist before
// this runs, because handlers are bound to them here.
void
Editor::register_nav_actions ()
{
	Glib::RefPtr<Gtk::ActionGroup> g = editor_action_group;
	// The handlers below copy this raw pointer and do not ask _playhead_cursor again when they
	// run. The cursor object therefore has to stay the same one for as long as the actions can be
	// triggered.
	EditorCursor* ph = _playhead_cursor.get ();
	// Labels arrive marked with N_ and are translated here, at registration, so the tables hold
	// the untranslated text. The action is returned so that a caller can put it in a second
	// sensitivity list as well, as the fit and height commands at the end do.
	auto reg = [&g] (char const* name, char const* label, sigc::slot<void> const& op) {
		Glib::RefPtr<Gtk::Action> a = register_action (g, name, _ (label), op);
		session_sensitive_actions.push_back (a);
		return a;
	};
	typedef void (*BoolOp) (EditorContext&, bool);
	struct BoolRow {
		char const* name;
		char const* label;
		BoolOp op;
		// True lets the track selection count and false ignores it, as the labels of the
		// "-noselection" rows tell. For example, "playhead-to-next-region-boundary-noselection"
		// ends up calling cursor_to_next_region_boundary (*this, false).
		bool arg;
	} const bool_rows[] = {
		{ "playhead-to-next-region-boundary", N_ ("Playhead to Next Region Boundary"),
		  &cursor_to_next_region_boundary, true },
		{ "playhead-to-next-region-boundary-noselection",
		  N_ ("Playhead to Next Region Boundary (No Track Selection)"), &cursor_to_next_region_boundary,
		  false },
		{ "playhead-to-previous-region-boundary", N_ ("Playhead to Previous Region Boundary"),
		  &cursor_to_previous_region_boundary, true },
		{ "playhead-to-previous-region-boundary-noselection",
		  N_ ("Playhead to Previous Region Boundary (No Track Selection)"), &cursor_to_previous_region_boundary,
		  false },
	};
	for (BoolRow const& r : bool_rows) {
		// op and arg are copied out of the row, because the table is a local that is gone by the
		// time the user triggers the action; capturing r by reference would leave it dangling. The
		// editor itself is held by pointer and must outlive the action.
		reg (r.name, r.label, [this, op = r.op, arg = r.arg] () { op (*this, arg); });
	}

	typedef void (*CursorPointOp) (EditorContext&, EditorCursor*, SORREL::RegionPoint);
	struct CursorPointRow {
		char const* name;
		char const* label;
		CursorPointOp op;
		// Two functions, one per direction, times three points give the six rows: the
		// "previous-region-sync" row calls cursor_to_previous_region_point with ph and
		// SORREL::SyncPoint.
		SORREL::RegionPoint point;
	} const cursor_rows[] = {
		{ "playhead-to-next-region-start", N_ ("Playhead to Next Region Start"), &cursor_to_next_region_point,
		  SORREL::Start },
		{ "playhead-to-next-region-end", N_ ("Playhead to Next Region End"), &cursor_to_next_region_point,
		  SORREL::End },
		{ "playhead-to-next-region-sync", N_ ("Playhead to Next Region Sync"), &cursor_to_next_region_point,
		  SORREL::SyncPoint },
		{ "playhead-to-previous-region-start", N_ ("Playhead to Previous Region Start"),
		  &cursor_to_previous_region_point, SORREL::Start },
		{ "playhead-to-previous-region-end", N_ ("Playhead to Previous Region End"),
		  &cursor_to_previous_region_point, SORREL::End },
		{ "playhead-to-previous-region-sync", N_ ("Playhead to Previous Region Sync"),
		  &cursor_to_previous_region_point, SORREL::SyncPoint },
	};
	for (CursorPointRow const& r : cursor_rows) {
		reg (r.name, r.label, [this, op = r.op, ph, point = r.point] () { op (*this, ph, point); });
	}

	// The marker functions have the same signature as the playhead ones above, so the row type is
	// reused, with the same meaning for arg.
	BoolRow const marker_rows[] = {
		{ "selected-marker-to-next-region-boundary", N_ ("To Next Region Boundary"),
		  &selected_marker_to_next_region_boundary, true },
		{ "selected-marker-to-next-region-boundary-noselection",
		  N_ ("To Next Region Boundary (No Track Selection)"), &selected_marker_to_next_region_boundary,
		  false },
		{ "selected-marker-to-previous-region-boundary", N_ ("To Previous Region Boundary"),
		  &selected_marker_to_previous_region_boundary, true },
		{ "selected-marker-to-previous-region-boundary-noselection",
		  N_ ("To Previous Region Boundary (No Track Selection)"), &selected_marker_to_previous_region_boundary,
		  false },
	};
	for (BoolRow const& r : marker_rows) {
		reg (r.name, r.label, [this, op = r.op, arg = r.arg] () { op (*this, arg); });
	}

	// Unlike CursorPointOp this takes no cursor: the function finds the selected marker through
	// the context.
	typedef void (*PointOp) (EditorContext&, SORREL::RegionPoint);
	struct PointRow {
		char const* name;
		char const* label;
		PointOp op;
		SORREL::RegionPoint point;
	} const point_rows[] = {
		{ "edit-cursor-to-next-region-start", N_ ("To Next Region Start"),
		  &selected_marker_to_next_region_point, SORREL::Start },
		{ "edit-cursor-to-next-region-end", N_ ("To Next Region End"), &selected_marker_to_next_region_point,
		  SORREL::End },
		{ "edit-cursor-to-next-region-sync", N_ ("To Next Region Sync"), &selected_marker_to_next_region_point,
		  SORREL::SyncPoint },
		{ "edit-cursor-to-previous-region-start", N_ ("To Previous Region Start"),
		  &selected_marker_to_previous_region_point, SORREL::Start },
		{ "edit-cursor-to-previous-region-end", N_ ("To Previous Region End"),
		  &selected_marker_to_previous_region_point, SORREL::End },
		{ "edit-cursor-to-previous-region-sync", N_ ("To Previous Region Sync"),
		  &selected_marker_to_previous_region_point, SORREL::SyncPoint },
	};
	for (PointRow const& r : point_rows) {
		reg (r.name, r.label, [this, op = r.op, point = r.point] () { op (*this, point); });
	}

	reg ("edit-cursor-to-range-start", N_ ("To Range Start"),
	     [this] () { selected_marker_to_selection_start (*this); });
	reg ("edit-cursor-to-range-end", N_ ("To Range End"), [this] () { selected_marker_to_selection_end (*this); });
	reg ("playhead-to-range-start", N_ ("Playhead to Range Start"),
	     [this, ph] () { cursor_to_selection_start (*this, ph); });
	reg ("playhead-to-range-end", N_ ("Playhead to Range End"),
	     [this, ph] () { cursor_to_selection_end (*this, ph); });
	reg ("center-playhead", N_ ("Center Playhead"), [this] () { center_playhead (*this); });
	reg ("center-edit-cursor", N_ ("Center Edit Point"), [this] () { center_edit_point (*this); });
	reg ("scroll-playhead-forward", N_ ("Playhead Forward"), [this] () { scroll_playhead (*this, true); });
	reg ("scroll-playhead-backward", N_ ("Playhead Backward"), [this] () { scroll_playhead (*this, false); });
	// The flag picks which of the two moves: true brings the playhead to the active mark, false
	// brings the mark to the playhead.
	reg ("playhead-to-edit", N_ ("Playhead to Active Mark"), [this] () { cursor_align (*this, true); });
	reg ("edit-to-playhead", N_ ("Active Mark to Playhead"), [this] () { cursor_align (*this, false); });
	reg ("set-playhead", N_ ("Playhead to Mouse"), [this] () { set_playhead_cursor (*this); });
	reg ("set-edit-point", N_ ("Active Marker to Mouse"), [this] () { set_edit_point (*this); });
	/* two names for each move, so that two keys can reach it */
	for (char const* name : { "alternate-tab-to-transient-forwards", "tab-to-transient-forwards" }) {
		reg (name, N_ ("Move to Next Transient"), [this] () { tab_to_transient (*this, true); });
	}
	for (char const* name : { "alternate-tab-to-transient-backwards", "tab-to-transient-backwards" }) {
		reg (name, N_ ("Move to Previous Transient"), [this] () { tab_to_transient (*this, false); });
	}
	// True keeps the step to tracks and buses; the "stripable" pair below passes false and steps
	// over strips of any kind.
	reg ("select-next-route", N_ ("Select Next Track or Bus"), [this] () { select_next_stripable (*this, true); });
	reg ("select-prev-route", N_ ("Select Previous Track or Bus"),
	     [this] () { select_prev_stripable (*this, true); });
	reg ("select-next-stripable", N_ ("Select Next Strip"), [this] () { select_next_stripable (*this, false); });
	reg ("select-prev-stripable", N_ ("Select Previous Strip"),
	     [this] () { select_prev_stripable (*this, false); });

	/* lanes */
	reg ("expand-tracks", N_ ("Expand Track Height"), [this] () { tav_zoom_step (*this, false); });
	// The flag reads as "smaller": true shrinks the lanes and false, in the line above, expands
	// them.
	reg ("shrink-tracks", N_ ("Shrink Track Height"), [this] () { tav_zoom_step (*this, true); });
	struct {
		char const* name;
		char const* label;
		// Number of tracks to fit in view; 0 stands for all of them, as the last row uses it.
		int count;
	} const fits[] = {
		{ "fit_1_track", N_ ("Fit 1 Track"), 1 },       { "fit_2_tracks", N_ ("Fit 2 Tracks"), 2 },
		{ "fit_4_tracks", N_ ("Fit 4 Tracks"), 4 },     { "fit_8_tracks", N_ ("Fit 8 Tracks"), 8 },
		{ "fit_16_tracks", N_ ("Fit 16 Tracks"), 16 },  { "fit_32_tracks", N_ ("Fit 32 Tracks"), 32 },
		{ "fit_all_tracks", N_ ("Fit All Tracks"), 0 },
	};
	for (auto const& f : fits) {
		reg (f.name, f.label,
		     sigc::bind (sigc::mem_fun (*_lane_heights, &LaneHeights::set_visible_track_count), f.count));
	}
	reg ("scroll-tracks-up", N_ ("Scroll Tracks Up"), [this] () { scroll_tracks_up (*this); });
	reg ("scroll-tracks-down", N_ ("Scroll Tracks Down"), [this] () { scroll_tracks_down (*this); });
	reg ("step-tracks-up", N_ ("Step Tracks Up"), [this] () { scroll_up_one_track (true); });
	reg ("step-tracks-down", N_ ("Step Tracks Down"), [this] () { scroll_down_one_track (true); });
	reg ("select-topmost", N_ ("Select Topmost Track"), sigc::mem_fun (*this, &Editor::select_topmost_track));

	/* these need a selected track, bus or VCA too */
	stripable_selection_sensitive_actions.push_back (
		reg ("fit-selection", N_ ("Fit Selection (Vertical)"), sigc::mem_fun (*this, &Editor::fit_selection)));
	struct {
		char const* name;
		char const* label;
		// An index that runs against the height: 0 is the largest and 4 the smallest.
		int preset;
	} const heights[] = {
		{ "track-height-largest", N_ ("Largest"), 0 }, { "track-height-larger", N_ ("Larger"), 1 },
		{ "track-height-large", N_ ("Large"), 2 },     { "track-height-normal", N_ ("Normal"), 3 },
		{ "track-height-small", N_ ("Small"), 4 },
	};
	for (auto const& h : heights) {
		// reg has already put the action in the session list when its result is added here, so
		// each height command is in both lists.
		stripable_selection_sensitive_actions.push_back (
			reg (h.name, h.label, [this, preset = h.preset] () { set_track_height (*this, preset); }));
	}
}
