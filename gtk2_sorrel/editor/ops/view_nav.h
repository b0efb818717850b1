/* The view's scrolling and the lanes' heights: the timeline by pages and
 * steps, the lanes by lines and pages; the lanes' heights by steps and
 * presets, or fitted into the visible height; the saved views, what the
 * control surfaces ask of the view, and the lane selection stepped from
 * lane to lane. GUI thread only. */
#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>

#include "sorrel/types.h"

#include "lanes/selection.h"

class EditorContext;
class TrackViewList;

namespace SORREL {
class RouteGroup;
class Stripable;
} // namespace SORREL

void scroll_forward (EditorContext&, float pages = 0.8f);
void scroll_backward (EditorContext&, float pages = 0.8f);
/* the scroll wheel's timeline steps: an eighth of a page, or half of one */
void scroll_left_step (EditorContext&);
void scroll_right_step (EditorContext&);
/* stops a page before the largest position */
void scroll_right_by (EditorContext&, SORREL::samplecnt_t delta);
void scroll_left_half_page (EditorContext&);
void scroll_right_half_page (EditorContext&);

/* by 60 pixels, never past either end */
void scroll_tracks_down_line (EditorContext&);
void scroll_tracks_up_line (EditorContext&);
/* a page up or down */
void scroll_tracks_up (EditorContext&);
void scroll_tracks_down (EditorContext&);

/* lanes 5 pixels smaller or taller: all, or the selected ones (all when none is) */
void tav_zoom_smooth (EditorContext&, bool smaller, bool all_lanes);
/* the selected lanes, or all when none is, one preset coarser or finer */
void tav_zoom_step (EditorContext&, bool coarser);
/* the selected lanes to a preset height, 0 the largest to 4 the smallest */
void set_track_height (EditorContext&, int preset);
/* the lanes fill the visible height, the lanes between them hidden;
 * one step of the view's own undo */
void fit_tracks (EditorContext&, TrackViewList&);
void fit_route_group (EditorContext&, SORREL::RouteGroup*);

/* save, beep and say so; the go-to actions' companion */
void start_visual_state_op (EditorContext&, uint32_t);
void cancel_visual_state_op (EditorContext&, uint32_t);

/* the control surfaces' commands */
void control_step_tracks_up (EditorContext&);
void control_step_tracks_down (EditorContext&);
void control_view (EditorContext&, uint32_t);
void control_vertical_zoom_in_all (EditorContext&);
void control_vertical_zoom_out_all (EditorContext&);
void control_vertical_zoom_in_selected (EditorContext&);
void control_vertical_zoom_out_selected (EditorContext&);
/* a stripable with no lane clears the lane selection */
void control_select (EditorContext&, boost::shared_ptr<SORREL::Stripable>, Selection::Operation);
void control_unselect (EditorContext&);

/* the lane after (before) the last (first) selected one, wrapping
 * round; VCA lanes only when not routes_only */
void select_next_stripable (EditorContext&, bool routes_only);
void select_prev_stripable (EditorContext&, bool routes_only);
void select_neighbour_stripable (EditorContext&, bool next, bool routes_only);
