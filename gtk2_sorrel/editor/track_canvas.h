/* TrackCanvas: the editor's timeline canvas in its scrolled viewport. It
 * builds the groups everything on the canvas hangs from (fixed, scrolled
 * horizontally, scrolled both ways, the cursors'), the loop, punch and
 * rubber-band rectangles, the drop zone below the last lane and the
 * verbose cursor, and takes the canvas window's own events: its size, the
 * pointer coming and going, key presses and the drags dropped on it. The
 * canvas owns its items; the time bars, markers, grid, cursors and lanes
 * hang theirs off these groups. The editor makes and owns it. GUI thread
 * only.
 */
#pragma once

#include <memory>
#include <string>

#include <gdk/gdk.h>
#include <gdkmm/dragcontext.h>
#include <gdkmm/rectangle.h>
#include <glibmm/refptr.h>
#include <gtkmm/selectiondata.h>
#include <gtkmm/widget.h>
#include <sigc++/trackable.h>

#include <boost/shared_ptr.hpp>

#include "editor/editor_component.h"

namespace Gtk {
class Adjustment;
}

namespace SORREL {
class Region;
}

namespace SorrelCanvas {
class Container;
class GtkCanvas;
class GtkCanvasViewport;
class Rectangle;
class ScrollGroup;
} // namespace SorrelCanvas

class VerboseCursor;

class TrackCanvas : public EditorComponent, public sigc::trackable
{
public:
	/* the canvas, its groups and the verbose cursor; the viewport scrolls
	 * by the editor's adjustments */
	TrackCanvas (Editor*, Gtk::Adjustment& horizontal, Gtk::Adjustment& vertical);
	~TrackCanvas ();

	/* after the time bars and cursors: above them in the lanes' group */
	void add_drop_zone ();
	/* the canvas window's own events, and the drops it takes */
	void connect_events ();

	SorrelCanvas::GtkCanvasViewport* viewport () const { return _viewport.get (); }
	SorrelCanvas::GtkCanvas* gtk_canvas () const { return _canvas; }
	SorrelCanvas::Container* no_scroll_group () const { return _no_scroll_group; }
	SorrelCanvas::ScrollGroup* hscroll_group () const { return _hscroll_group; }
	SorrelCanvas::ScrollGroup* hvscroll_group () const { return _hvscroll_group; }
	SorrelCanvas::ScrollGroup* cursor_scroll_group () const { return _cursor_scroll_group; }
	SorrelCanvas::Container* trackview_group () const { return _trackview_group; }
	SorrelCanvas::Container* drag_motion_group () const { return _drag_motion_group; }
	/* what the new-range drags of the marker bars show their range with */
	SorrelCanvas::Container* time_line_group () const { return _time_line_group; }
	SorrelCanvas::Rectangle* loop_rect () const { return _loop_rect; }
	SorrelCanvas::Rectangle* punch_rect () const { return _punch_rect; }
	SorrelCanvas::Rectangle* rubberband_rect () const { return _rubberband_rect; }
	/* below the last lane; null until added */
	SorrelCanvas::Rectangle* drop_zone () const { return _drop_zone; }
	VerboseCursor* verbose_cursor () const { return _verbose_cursor.get (); }

	bool pointer_within () const { return _within; }
	double visible_width () const { return _visible_width; }
	double visible_height () const { return _visible_height; }

	/* the viewport's new size: the drop zone, the markers' lines, the
	 * lane headers, the horizontal page, the rulers and the grid follow */
	void viewport_allocate (Gtk::Allocation);
	void viewport_size_allocated ();

	void show_verbose_text (std::string const&, double xoffset, double yoffset);
	void hide_verbose_text ();
	/* keep the verbose cursor's text on the canvas */
	double clamp_verbose_cursor_x (double) const;
	double clamp_verbose_cursor_y (double) const;

	/* a region dragged out of a side list, dropped at a point of the track
	 * canvas (its window's coordinates): a copy on that lane's playlist at
	 * that position, one undo step; false when nothing is there to take it */
	bool drop_region (boost::shared_ptr<SORREL::Region>, int x, int y);

	/* the actions that act at the mouse are off while the edit point is
	 * the mouse and the pointer is not over the canvas */
	void reset_action_sensitivity (bool over_canvas);

private:
	bool motion_notify_event (GdkEventMotion*);
	bool entered (GdkEventCrossing*);
	bool left (GdkEventCrossing*);
	bool key_press (GdkEventKey*);
	bool key_release (GdkEventKey*);
	bool map_handler (GdkEventAny*);
	bool drag_motion (Glib::RefPtr<Gdk::DragContext> const&, int x, int y, guint time);
	void drag_data_received (Glib::RefPtr<Gdk::DragContext> const&, int x, int y, Gtk::SelectionData const&,
				 guint info, guint time);

	Gtk::Adjustment& _horizontal_adjustment;
	std::unique_ptr<SorrelCanvas::GtkCanvasViewport> _viewport;
	/* the viewport's; its items are the canvas's */
	SorrelCanvas::GtkCanvas* _canvas = nullptr;
	bool _within = false;
	std::unique_ptr<VerboseCursor> _verbose_cursor;

	SorrelCanvas::Container* _no_scroll_group = nullptr;
	SorrelCanvas::ScrollGroup* _hscroll_group = nullptr;
	SorrelCanvas::ScrollGroup* _hvscroll_group = nullptr;
	SorrelCanvas::ScrollGroup* _cursor_scroll_group = nullptr;
	SorrelCanvas::Container* _global_rect_group = nullptr;
	SorrelCanvas::Rectangle* _loop_rect = nullptr;
	SorrelCanvas::Rectangle* _punch_rect = nullptr;
	SorrelCanvas::Container* _time_line_group = nullptr;
	SorrelCanvas::Container* _trackview_group = nullptr;
	SorrelCanvas::Rectangle* _rubberband_rect = nullptr;
	SorrelCanvas::Container* _drag_motion_group = nullptr;
	SorrelCanvas::Rectangle* _drop_zone = nullptr;

	Gdk::Rectangle _viewport_allocation;
	double _visible_width = 0;
	double _visible_height = 0;
};
