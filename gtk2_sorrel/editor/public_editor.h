/* PublicEditor: what the rest of the program knows of the editor, the one
 * way to reach it. It is a tabbable view with a session. GUI thread only.
 */
#pragma once

#include <stdint.h>
#include <utility>

#include <sigc++/signal.h>

#include "controls/tabbable.h"
#include "sorrel/session_handle.h"
#include "sorrel/types.h"

#include "editor/editing.h"
#include "lanes/axis_view.h"

namespace Kiln {
class ID;
}

namespace SorrelCanvas {
class GtkCanvasViewport;
}

class RegionSelection;
class RegionView;
class Selection;
class StripableTimeAxisView;
class TrackViewList;

class PublicEditor : public SorrelWidgets::Tabbable, public SORREL::SessionHandlePtr, public AxisViewProvider
{
public:
	/* the contents are the editor's; only the reference is kept */
	explicit PublicEditor (Gtk::Widget& contents);
	virtual ~PublicEditor ();

	static PublicEditor* instance () { return _instance; }

	/* a newly allocated node the caller adopts */
	virtual XMLNode& get_state () = 0;
	virtual int set_state (XMLNode const&, int version) = 0;

	/* locates to the nth mark in position order, from 0; none for a
	 * number out of range */
	virtual void goto_nth_marker (int nth) = 0;

	/* the transport commands the editor carries out from the playhead */
	virtual void transition_to_rolling (bool forwards) = 0;
	virtual void jump_forward_to_mark () = 0;
	virtual void jump_backward_to_mark () = 0;
	virtual void set_session_start_from_playhead () = 0;
	virtual void set_session_end_from_playhead () = 0;
	virtual void toggle_location_at_playhead_cursor () = 0;
	virtual void add_location_from_playhead_cursor () = 0;
	virtual void remove_location_at_playhead_cursor () = 0;
	/* the edit point is the playhead: the editor has no pointer edit point yet */
	virtual void set_punch_start_from_edit_point () = 0;
	virtual void set_punch_end_from_edit_point () = 0;
	virtual void set_loop_start_from_edit_point () = 0;
	virtual void set_loop_end_from_edit_point () = 0;

	/* zoom and scroll requests, carried out together on idle */
	virtual void reset_zoom (int64_t samples_per_pixel) = 0;
	virtual void reset_x_origin (SORREL::samplepos_t) = 0;
	virtual void reset_y_origin (double) = 0;
	virtual void queue_visual_videotimeline_update () = 0;
	virtual double get_y_origin () const = 0;
	/* scrolls so that the position is on the page, centred, unless it is */
	virtual void center_screen (SORREL::samplepos_t) = 0;

	virtual void set_zoom_focus (Editing::ZoomFocus) = 0;
	virtual Editing::ZoomFocus get_zoom_focus () const = 0;
	virtual int64_t get_current_zoom () const = 0;
	virtual SORREL::samplepos_t leftmost_sample () const = 0;
	virtual SORREL::samplecnt_t current_page_samples () const = 0;

	virtual double sample_to_pixel_unrounded (SORREL::samplepos_t) const = 0;
	virtual SORREL::samplepos_t pixel_to_sample (double) const = 0;

	virtual SorrelCanvas::GtkCanvasViewport* get_track_canvas () const = 0;
	/* while the user moves the playhead the clocks hold still */
	virtual bool dragging_playhead () const = 0;

	/* the selection and the cut buffer, both for the editor's life */
	virtual Selection& get_selection () const = 0;
	virtual Selection& get_cut_buffer () const = 0;
	virtual TrackViewList const& get_track_views () const = 0;
	/* the lane of each route that has one, in the routes' order */
	virtual TrackViewList axis_views_from_routes (boost::shared_ptr<SORREL::RouteList>) const = 0;
	virtual StripableTimeAxisView* get_stripable_time_axis_by_id (Kiln::ID const&) const = 0;
	/* appends the views of that region on the track lanes */
	virtual void get_regionviews_by_id (Kiln::ID const&, RegionSelection&) const = 0;
	virtual void region_view_added (RegionView*) = 0;

	virtual Editing::MouseMode current_mouse_mode () const = 0;
	virtual void set_mouse_mode (Editing::MouseMode, bool force = false) = 0;

	/* undo steps of the session's history that bring the view and the
	 * selection back too */
	virtual void begin_reversible_command (std::string const& name) = 0;
	virtual void commit_reversible_command () = 0;
	/* steps of the editor's own history of selection changes */
	virtual void begin_reversible_selection_op (std::string const& name) = 0;
	virtual void commit_reversible_selection_op () = 0;
	virtual void undo_selection_op () = 0;
	virtual void redo_selection_op () = 0;

	sigc::signal<void> ZoomLevelChanged;
	sigc::signal<void, SORREL::samplepos_t> ShowPositionOnClocks;

protected:
	friend class Editor;
	static PublicEditor* _instance;
};
