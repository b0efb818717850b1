/* TimeAxisViewItem: the base of every item a lane draws for a stretch of
 * the timeline (the region views). It owns the item's canvas group, placed
 * at the item's position at the editor's zoom, and its furniture: frame,
 * selection frame, name text, name highlight and two trim handles; it
 * keeps position, duration, height and width in step and takes its
 * colours from the GUI configuration by state (selected, recording,
 * dragging). Child items sit relative to the group, y 0 at the top.
 *
 * GUI thread only. */
#pragma once

#include <string>

#include <gdk/gdk.h>
#include <pangomm/fontdescription.h>
#include <sigc++/signal.h>

#include "kiln/scoped_connections.h"
#include "sorrel/types.h"

#include "lanes/selectable.h"

class TimeAxisView;

namespace SorrelCanvas {
class Container;
class Item;
class Rectangle;
class Text;
} // namespace SorrelCanvas

class TimeAxisViewItem : public Selectable, public Kiln::ScopedConnectionList
{
public:
	// Bit flags, to be combined with |. The result is a plain uint32_t and needs a cast back to
	// Visibility: FrameVisible | NameTextVisible is 0x5, a frame and a name without the highlight.
	enum Visibility : uint32_t {
		FrameVisible = 0x1,
		NameHighlightVisible = 0x2,
		NameTextVisible = 0x4,
	};

	static double const NAME_X_OFFSET;
	static double const GRAB_HANDLE_TOP;
	static double const GRAB_HANDLE_WIDTH;
	// Not const, unlike the three above, so these can be assigned at run time. They are shared by
	// all items, and assigning one does not by itself redo items already laid out.
	static Pango::FontDescription NAME_FONT;
	static int NAME_HEIGHT;
	static double NAME_Y_OFFSET;
	static double NAME_HIGHLIGHT_SIZE;
	static double NAME_HIGHLIGHT_THRESH;

	TimeAxisViewItem (std::string const& name, SorrelCanvas::Item& parent, TimeAxisView& lane,
			  double samples_per_pixel, uint32_t base_color, SORREL::samplepos_t start,
			  SORREL::samplecnt_t duration, bool recording, bool automation, Visibility);
	// A memberwise copy would leave two items pointing at the same canvas pieces, hence a copy
	// constructor of its own.
	TimeAxisViewItem (TimeAxisViewItem const&);
	virtual ~TimeAxisViewItem ();

	void set_selected (bool yn) override;
	// delta is optional and null when left out, so an implementation has to test it before use. A
	// default argument follows the static type of the call, so an override should keep the same
	// default.
	virtual bool set_position (SORREL::samplepos_t, void* src, double* delta = 0);
	virtual bool set_duration (SORREL::samplecnt_t, void* src);
	virtual void set_max_duration (SORREL::samplecnt_t, void* src);
	virtual void set_min_duration (SORREL::samplecnt_t, void* src);
	virtual void set_position_locked (bool yn, void* src);
	virtual std::string get_item_name () const { return item_name; }
	virtual void set_height (double);
	virtual double height () const { return _height; }
	virtual uint32_t get_fill_color () const;
	virtual void set_samples_per_pixel (double);
	virtual void drag_start ();
	virtual void drag_end ();
	// Restacking and visibility updates do nothing at this level, so they can be called on a plain
	// item without effect; a derived item overrides those it needs.
	virtual void raise () {}
	virtual void raise_to_top () {}
	virtual void lower () {}
	virtual void lower_to_bottom () {}
	virtual void update_visibility () {}
	// False is the GTK convention for an event that was not handled, which lets it go on to other
	// handlers.
	virtual bool canvas_group_event (GdkEvent*) { return false; }
	virtual void set_colors ();
	virtual void set_frame_color ();
	virtual void set_frame_gradient ();
	virtual void reset_width_dependent_items (double pixel_width);

	SORREL::samplepos_t get_position () const { return position; }
	SORREL::samplecnt_t get_duration () const { return duration; }
	SORREL::samplecnt_t get_max_duration () const { return max_duration; }
	SORREL::samplecnt_t get_min_duration () const { return min_duration; }
	bool get_position_locked () const { return position_locked; }
	double get_samples_per_pixel () const { return samples_per_pixel; }
	// Switches the limit without touching max_duration, so the value is still there when the limit
	// is turned on again. The second argument is ignored and no signal is sent.
	void set_max_duration_active (bool yn, void*) { max_duration_active = yn; }
	bool get_max_duration_active () const { return max_duration_active; }
	void set_min_duration_active (bool yn, void*) { min_duration_active = yn; }
	bool get_min_duration_active () const { return min_duration_active; }
	bool sensitive () const { return _sensitive; }
	void set_sensitive (bool yn) { _sensitive = yn; }
	double width () const { return _width; }
	bool dragging () const { return _dragging; }

	TimeAxisView& get_time_axis_view () const { return trackview; }
	// These accessors return the item's own pieces, not copies, so the pointers must not be used
	// after the item is gone.
	SorrelCanvas::Container* get_canvas_group () const { return group; }
	SorrelCanvas::Rectangle* get_canvas_frame () const { return frame; }
	SorrelCanvas::Rectangle* get_name_highlight () const { return name_highlight; }
	SorrelCanvas::Text* get_name_text () const { return name_text; }
	SorrelCanvas::Rectangle* get_selection_frame () const { return selection_frame; }
	SorrelCanvas::Rectangle* get_start_handle () const { return frame_handle_start; }
	SorrelCanvas::Rectangle* get_end_handle () const { return frame_handle_end; }

	void set_color (uint32_t base_color);
	void set_y (double y);
	void set_name_text (std::string const&);
	void set_name_text_color ();
	void set_item_name (std::string name, void* src);
	void set_trim_handle_colors ();
	void manage_name_text ();
	void manage_name_highlight ();

	static void set_constant_heights ();
	// Static, so the item comes in as an argument; the bare pointer does not keep the item alive
	// until the call.
	static bool idle_remove_this_item (TimeAxisViewItem*, void* src);

	// The last argument of each signal is a void*, the type of the setters' src. sigc runs
	// handlers inside the emitting call, so a handler that calls a setter re-enters the item.
	sigc::signal<void, std::string, void*> ItemDropped;
	sigc::signal<void, std::string, std::string, void*> NameSet;
	sigc::signal<void, SORREL::samplepos_t, void*> PositionSet;
	sigc::signal<void, bool, void*> PositionLockSet;
	sigc::signal<void, SORREL::samplecnt_t, void*> DurationSet;
	sigc::signal<void, SORREL::samplecnt_t, void*> MaxDurationSet;
	sigc::signal<void, SORREL::samplecnt_t, void*> MinDurationSet;

protected:
	void init (SorrelCanvas::Item* parent, double samples_per_pixel, uint32_t base_color, SORREL::samplepos_t start,
		   SORREL::samplecnt_t duration, Visibility, bool wide, bool high);
	bool frame_handle_crossing (GdkEvent*, SorrelCanvas::Rectangle*);
	void parameter_changed (std::string);
	void fit_selection_frame ();

	// A reference cannot be rebound, so an item stays with one lane for life and must not outlive
	// it. It also rules out the default assignment operator.
	TimeAxisView& trackview;
	bool position_locked;
	SORREL::samplepos_t position;
	SORREL::samplecnt_t duration;
	SORREL::samplecnt_t max_duration;
	SORREL::samplecnt_t min_duration;
	bool max_duration_active;
	bool min_duration_active;
	// Relates the sample fields to pixels: at 100 samples per pixel, 48000 samples span 480
	// pixels.
	double samples_per_pixel;
	bool _sensitive;
	std::string item_name;
	uint32_t fill_color;
	int name_text_width;
	bool wide_enough_for_name;
	bool high_enough_for_name;

	SorrelCanvas::Container* group;
	SorrelCanvas::Rectangle* frame;
	SorrelCanvas::Rectangle* selection_frame;
	SorrelCanvas::Text* name_text;
	SorrelCanvas::Rectangle* name_highlight;
	SorrelCanvas::Rectangle* frame_handle_start;
	SorrelCanvas::Rectangle* frame_handle_end;

	double _height;
	Visibility visibility;
	std::string fill_color_name;
	bool _recregion;
	bool _automation;
	bool _dragging;
	double _width;
};
