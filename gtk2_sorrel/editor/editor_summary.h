/* EditorSummary: the overview of the session under the canvas, one thin
 * line per shown lane with its regions, the session bounds, the playhead
 * and a box for what the canvas shows. Dragging the box scrolls the
 * editor, dragging its edges zooms it. A component of the editor. GUI
 * thread only.
 */
#pragma once

#include <cairomm/surface.h>

#include "guikit/cairo_widget.h"
#include "kiln/scoped_connections.h"
#include "sorrel/session_handle.h"
#include "sorrel/types.h"

#include "editor/editor_component.h"

class EditorSummary : public EditorComponent,
		      public Guikit::CairoWidget,
		      public SORREL::SessionHandlePtr,
		      public Kiln::ScopedConnectionList
{
public:
	explicit EditorSummary (Editor*);
	~EditorSummary () override;

	void set_session (SORREL::Session*) override;

	/* the view moved: the cached lanes and regions stay */
	void set_overlays_dirty ();
	void set_overlays_dirty_rect (int x, int y, int w, int h);
	/* lanes or regions changed */
	void set_background_dirty ();
	bool background_dirty () const { return _background_dirty; }

	/* the canvas's left and right edge in the overview, pixels; false
	 * without a session */
	bool view_box (double& x0, double& x1) const;

	/* forgets how far the editor went and shows the session again */
	void reset_to_extents ();
	/* wider (steps > 0) or narrower by that many pixels each side */
	void summary_zoom_step (int steps);

	/* pixels of the widget for a sample and back */
	double playhead_sample_to_position (SORREL::samplepos_t) const;
	SORREL::samplepos_t position_to_playhead_sample_to_position (double x) const;

	enum Position {
		LEFT = 0,
		RIGHT = 1,
		TO_LEFT_OR_RIGHT = 2,
		INSIDE = 3,
		OUTSIDE = 4,
	};
	Position get_position (double x, double y) const;

	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;

protected:
	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;
	bool on_scroll_event (GdkEventScroll*) override;
	bool on_key_press_event (GdkEventKey*) override;
	bool on_key_release_event (GdkEventKey*) override;
	bool on_enter_notify_event (GdkEventCrossing*) override;
	bool on_leave_notify_event (GdkEventCrossing*) override;
	void on_size_allocate (Gtk::Allocation&) override;

private:
	typedef std::pair<double, double> Range;

	SORREL::samplepos_t _start = 0;
	SORREL::samplepos_t _end = 1;
	SORREL::samplepos_t _leftmost = SORREL::max_samplepos;
	SORREL::samplepos_t _rightmost = 0;
	double _x_scale = 1.0;
	double _track_height = 16.0;
	double _last_playhead = -1.0;

	Range _start_editor_x;
	double _start_mouse_x = 0;
	double _start_mouse_y = 0;
	Position _start_position = OUTSIDE;
	bool _move_dragging = false;
	uint32_t _phead_color = 0;

	int _last_mx = 0;
	int _last_my = 0;
	int _last_dx = 0;
	int _last_dy = 0;
	int _last_y_delta = 0;

	Range _view_rectangle_x;
	Range _view_rectangle_y;
	Range _pending_editor_x;
	Range _pending_editor_y;
	bool _pending_editor_changed = false;

	bool _zoom_trim_dragging = false;
	Position _zoom_trim_position = LEFT;
	bool _old_follow_playhead = false;

	Cairo::RefPtr<Cairo::ImageSurface> _image;
	bool _background_dirty = true;

	Kiln::ScopedConnectionList _playlist_connections;
	sigc::connection _regions_changed;

	void render_background_image ();
	void get_editor (Range* x, Range* y) const;
	void set_editor (double x);
	void set_editor (Range const& x);
	void set_editor_x (double x);
	void set_editor_x (Range x);
	bool suspending_editor_updates () const;
	bool visual_change_pending () const;
	double editor_y_to_summary (double y) const;
	void playhead_position_changed (SORREL::samplepos_t);
	void centre_on_click (GdkEventButton*);
	void parameter_changed (std::string const&);
	void set_colors ();
	void set_cursor (Position);
};
