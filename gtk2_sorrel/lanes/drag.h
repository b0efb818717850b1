/* Drag and DragManager: every pointer drag on the editor canvas is a Drag;
 * the editor's one DragManager runs the drags of a press through the
 * motion that follows and ends them on release, or aborts them. The base
 * owns what all drags share: the grab and cursor, the movement threshold
 * that tells a click from a drag, the constraint, the pointer offset,
 * snapping, edge autoscroll and the verbose cursor. A kind only says what
 * happens at the grab, on each move, at the end and on abort. Drags reach
 * the editor through its public interface; the editor's own kinds (in
 * editor/drags/) through the whole editor.
 *
 * GUI thread only.
 */
#pragma once

#include <list>
#include <string>
#include <utility>

#include <gdk/gdk.h>

#include "sorrel/types.h"

#include "config/editing.h"
#include "lanes/cursor_context.h"

namespace Gdk {
class Cursor;
}

namespace SorrelCanvas {
class Item;
}

class DragManager;
class PublicEditor;

class Drag
{
public:
	Drag (PublicEditor* editor, SorrelCanvas::Item* item, bool trackview_only = true);
	virtual ~Drag ();

	void set_manager (DragManager* m) { _drags = m; }
	/* the modifier state an event carries; 0 for none or no event */
	static uint32_t state_of (GdkEvent const*);
	SorrelCanvas::Item* item () const { return _item; }

	virtual void start_grab (GdkEvent* event, Gdk::Cursor* cursor = 0);
	virtual bool end_grab (GdkEvent* event);
	/* one movement; first_move is true on the first call only */
	virtual void motion (GdkEvent* event, bool first_move) = 0;
	/* the result; movement_occurred false: the press was a click */
	virtual void finished (GdkEvent* event, bool movement_occurred) = 0;
	/* undoes what the drag shows */
	virtual void aborted (bool movement_occurred) = 0;
	/* whether motion is handled in the editor's mouse mode */
	virtual bool active (Editing::MouseMode) { return true; }
	/* samples in time, pixels vertically */
	virtual std::pair<SORREL::samplecnt_t, int> move_threshold () const
	{
		return std::make_pair (SORREL::samplecnt_t (1), 1);
	}
	virtual bool allow_vertical_autoscroll () const { return true; }
	virtual bool x_movement_matters () const { return true; }
	virtual bool y_movement_matters () const { return true; }
	virtual void setup_pointer_sample_offset () { _pointer_sample_offset = 0; }
	virtual void setup_video_sample_offset ()
	{
		_video_sample_offset = 0;
		_preview_video = false;
	}

	/* every motion event and autoscroll step; true when the drag took it */
	bool motion_handler (GdkEvent* event, bool from_autoscroll);
	/* ends the drag without applying it */
	void abort ();
	/* the grab moves to another item, with another cursor */
	void swap_grab (SorrelCanvas::Item* new_item, Gdk::Cursor* cursor, uint32_t time);

	/* f less the pointer offset (0 when that would be negative), snapped
	 * with the event's modifiers when snap is set */
	SORREL::MusicSample adjusted_sample (SORREL::samplepos_t f, GdkEvent const* event, bool snap = true) const;
	SORREL::samplepos_t adjusted_current_sample (GdkEvent const* event, bool snap = true) const;

	double current_pointer_x () const;
	/* lane-area y when the drag is trackview_only */
	double current_pointer_y () const;
	SORREL::samplepos_t current_pointer_sample () const;

	/* the distance of pos from its nearest snap point */
	void setup_snap_delta (SORREL::MusicSample pos);
	SORREL::samplecnt_t snap_delta (uint32_t state) const;
	double snap_delta_music (uint32_t state) const;

	void show_verbose_cursor_time (SORREL::samplepos_t);
	void show_verbose_cursor_duration (SORREL::samplepos_t start, SORREL::samplepos_t end, double xoffset = 0);
	void show_verbose_cursor_text (std::string const&);
	void show_view_preview (SORREL::samplepos_t);

	bool move_threshold_passed () const { return _move_threshold_passed; }
	bool x_constrained () const { return _x_constrained; }
	bool y_constrained () const { return _y_constrained; }
	bool initially_vertical () const { return _initially_vertical; }
	bool preview_video () const { return _preview_video; }
	void set_double_click (bool yn) { _was_double_click = yn; }
	bool was_double_click () const { return _was_double_click; }
	SORREL::samplepos_t grab_sample () const { return _grab_sample; }
	SORREL::samplepos_t raw_grab_sample () const { return _raw_grab_sample; }
	SORREL::samplepos_t last_pointer_sample () const { return _last_pointer_sample; }
	SORREL::samplepos_t pointer_sample_offset () const { return _pointer_sample_offset; }
	double grab_x () const { return _grab_x; }
	double grab_y () const { return _grab_y; }

	/* the editor's snapping of a drag position; the raw position while
	 * the editor snaps nothing */
	void snap_to_with_modifier (SORREL::MusicSample&, GdkEvent const*, int direction = 0, int pref = 0) const;
	void snap_to (SORREL::MusicSample&, int direction = 0, int pref = 0, bool ensure_snap = false) const;

protected:
	PublicEditor* _editor;
	DragManager* _drags;
	SorrelCanvas::Item* _item;
	SORREL::samplecnt_t _pointer_sample_offset;
	SORREL::samplecnt_t _video_sample_offset;
	bool _preview_video;
	bool _x_constrained;
	bool _y_constrained;
	bool _was_rolling;
	bool _trackview_only;
	bool _move_threshold_passed;
	bool _first_motion_done;
	bool _initially_vertical;
	bool _was_double_click;
	double _grab_x;
	double _grab_y;
	double _last_pointer_x;
	double _last_pointer_y;
	SORREL::samplepos_t _raw_grab_sample;
	SORREL::samplepos_t _grab_sample;
	SORREL::samplepos_t _last_pointer_sample;
	SORREL::samplecnt_t _snap_delta;
	double _snap_delta_music;
	/* the drag's cursor on the editor's cursor stack while the grab lasts */
	CursorContext::Handle _cursor_ctx;
	bool _constraint_pressed;

	/* pushes the cursor, or changes the one pushed */
	void set_cursor (Gdk::Cursor*);

private:
	Drag (Drag const&) = delete;
	Drag& operator= (Drag const&) = delete;
};

class DragManager
{
public:
	explicit DragManager (PublicEditor*);
	~DragManager ();

	/* takes the drag and starts its grab at once */
	void set (Drag*, GdkEvent*, Gdk::Cursor* cursor = 0);
	/* takes the drag; start_grab starts it */
	void add (Drag*);
	void start_grab (GdkEvent*, Gdk::Cursor* cursor = 0);
	bool motion_handler (GdkEvent*, bool from_autoscroll);
	/* true when any drag moved past its threshold */
	bool end_grab (GdkEvent*);
	void abort ();
	bool have_item (SorrelCanvas::Item*) const;
	void mark_double_click ();
	bool preview_video () const;

	bool active () const { return !_drags.empty (); }
	bool ending () const { return _ending; }
	std::list<Drag*> const& drags () const { return _drags; }
	double current_pointer_x () const { return _current_pointer_x; }
	double current_pointer_y () const { return _current_pointer_y; }
	SORREL::samplepos_t current_pointer_sample () const { return _current_pointer_sample; }

private:
	PublicEditor* _editor;
	std::list<Drag*> _drags;
	bool _ending;
	double _current_pointer_x;
	double _current_pointer_y;
	SORREL::samplepos_t _current_pointer_sample;
	bool _old_follow_playhead;

	DragManager (DragManager const&) = delete;
	DragManager& operator= (DragManager const&) = delete;
};
