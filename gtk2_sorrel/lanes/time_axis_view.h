/* TimeAxisView: the base of every lane of the editor's timeline (track,
 * bus, VCA and automation lanes). A lane has a header (a widget tree in
 * the editor's column of headers) and a canvas group in the lane canvas,
 * kept in step: its height (presets, steps, three height modes, kept as
 * the GUI property "height"), its child lanes below it, its place at a y
 * position, the y tests with which the editor finds lanes, its ghost
 * regions, the time-selection rectangles it draws, and the header's mouse
 * handling and in-place renaming.
 *
 * Lanes reach the editor only through PublicEditor. Abstract; GUI thread
 * only. */
#pragma once

#include <list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gdkmm/cursor.h>
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/fixed.h>
#include <gtkmm/frame.h>
#include <gtkmm/menu.h>
#include <gtkmm/sizegroup.h>
#include <gtkmm/table.h>

#include "kiln/signals.h"
#include "sorrel/region.h"
#include "sorrel/types.h"

#include "lanes/axis_view.h"
#include "lanes/editing.h"

class GhostRegion;
class PublicEditor;
class PointSelection;
class RegionSelection;
class RegionView;
class Selection;
class StreamView;
class TimeSelection;

namespace SORREL {
class Playlist;
class Region;
class RouteGroup;
class Session;
} // namespace SORREL

namespace SorrelCanvas {
class Canvas;
class Container;
class Item;
class Line;
class Rectangle;
} // namespace SorrelCanvas

/* the preset lane heights; Small is the least any lane takes */
enum Height { HeightLargest = 0, HeightLarger, HeightLarge, HeightNormal, HeightSmall };

/* one drawn time range of a lane and its two trim handles */
struct SelectionRect {
	SorrelCanvas::Rectangle* rect;
	SorrelCanvas::Rectangle* end_trim;
	SorrelCanvas::Rectangle* start_trim;
	uint32_t id;
};

class TimeAxisView : public virtual AxisView
{
public:
	enum TrackHeightMode { OnlySelf = 0, TotalHeight = 1, HeightPerLane = 2 };
	typedef std::vector<boost::shared_ptr<TimeAxisView>> Children;

	TimeAxisView (SORREL::Session*, PublicEditor&, TimeAxisView* parent, SorrelCanvas::Canvas&);
	virtual ~TimeAxisView ();

	static uint32_t button_height;
	static uint32_t extra_height;
	static uint32_t name_width_px;
	/* the MIDI lanes' note columns, alike in width */
	static Glib::RefPtr<Gtk::SizeGroup> midi_scroomer_size_group;
	/* Every other lane's header keeps the note columns' width (0: there
	 * are none), set on all of them here when it changes: a size group of
	 * every lane would look at all of them for each lane added. */
	static void set_midi_column_width (int);
	static int const _max_order = 512;
	static Kiln::Signal1<void, TimeAxisView*> CatchDeletion;

	virtual uint32_t show_at (double y, int& nth, Gtk::VBox* parent);
	virtual void hide ();
	void set_selected (bool yn) override;
	virtual bool selectable () const { return true; }
	virtual void entered () {}
	virtual void exited () {}
	virtual void set_height (uint32_t h, TrackHeightMode m = OnlySelf);
	virtual void reset_visual_state ();
	virtual void step_height (bool smaller);
	virtual SORREL::RouteGroup* route_group () const { return 0; }
	virtual boost::shared_ptr<SORREL::Playlist> playlist () const { return boost::shared_ptr<SORREL::Playlist> (); }
	virtual void set_samples_per_pixel (double);
	virtual void show_selection (TimeSelection&);
	virtual void hide_selection ();
	virtual void reshow_selection (TimeSelection&);
	virtual void show_timestretch (SORREL::samplepos_t start, SORREL::samplepos_t end, int layers, int layer);
	virtual void hide_timestretch ();
	virtual void set_selected_regionviews (RegionSelection&) {}
	virtual void set_selected_points (PointSelection&);
	virtual void fade_range (TimeSelection&) {}
	virtual boost::shared_ptr<SORREL::Region> find_next_region (SORREL::samplepos_t, SORREL::RegionPoint, int32_t)
	{
		return boost::shared_ptr<SORREL::Region> ();
	}
	virtual void get_selectables (SORREL::samplepos_t start, SORREL::samplepos_t end, double top, double bottom,
				      std::list<Selectable*>&, bool within = false);
	virtual void get_inverted_selectables (Selection&, std::list<Selectable*>&);
	virtual void first_idle () {}
	virtual LayerDisplay layer_display () const { return Overlaid; }
	virtual StreamView* view () const { return 0; }
	virtual bool can_edit_name () const { return true; }
	std::string name () const override { return name_label.get_text (); }
	virtual bool name_entry_changed (std::string const&) { return true; }
	virtual bool controls_ebox_button_release (GdkEventButton*);
	virtual bool controls_ebox_scroll (GdkEventScroll*);
	virtual bool controls_ebox_button_press (GdkEventButton*);
	virtual bool controls_ebox_motion (GdkEventMotion*);
	virtual bool controls_ebox_leave (GdkEventCrossing*);
	virtual void popup_display_menu (guint32 when);
	virtual void build_display_menu ();
	/* the next pop-up builds the display menu afresh */
	virtual void drop_display_menu ();
	virtual bool handle_display_menu_map_event (GdkEventAny*) { return false; }
	virtual bool propagate_time_selection () const { return false; }
	virtual void remove_child (boost::shared_ptr<TimeAxisView>);
	virtual void selection_click (GdkEventButton*);

	static uint32_t preset_height (Height);
	static void compute_heights ();
	static void setup_sizes ();

	void set_height_enum (Height, bool apply_to_selection = false);
	void reset_height ();
	void idle_resize (int32_t h);
	void build_size_menu ();

	void add_child (boost::shared_ptr<TimeAxisView>);
	Children get_child_list () const;
	bool is_child (TimeAxisView*) const;
	void set_parent (TimeAxisView& p) { parent = &p; }
	TimeAxisView* get_parent () const { return parent; }

	/* (lane, layer) under y; none when no lane is there */
	std::pair<TimeAxisView*, double> covers_y_position (double y) const;
	bool covered_by_y_range (double y0, double y1) const;
	bool touched (double top, double bottom);

	void add_ghost (RegionView*);
	void remove_ghost (RegionView*);
	void erase_ghost (GhostRegion*);
	std::list<GhostRegion*> const& ghost_list () const { return ghosts; }

	SelectionRect* get_selection_rect (uint32_t id);
	void order_selection_trims (SorrelCanvas::Item* trim, bool end_on_top);

	void color_handler ();
	void parameter_changed (std::string const&);

	bool maybe_set_cursor (int y);
	void conditionally_add_to_selection ();
	void begin_name_edit ();
	void end_name_edit (std::string text, int next_direction);

	int order () const { return _order; }
	double y_position () const { return _y_position; }
	uint32_t effective_height () const { return _effective_height; }
	uint32_t current_height () const { return height; }
	bool hidden () const { return _hidden; }

	SorrelCanvas::Container* canvas_display () const { return _canvas_display; }
	SorrelCanvas::Container* ghost_group () const { return _ghost_group; }
	SorrelCanvas::Container* selection_group () const { return _selection_group; }
	Gtk::EventBox& controls_event_box () { return controls_ebox; }
	Gtk::Label& name_label_widget () { return name_label; }
	std::list<SelectionRect*> const& used_selection_rect_list () const { return used_selection_rects; }
	std::list<SelectionRect*> const& free_selection_rect_list () const { return free_selection_rects; }

	PublicEditor& editor;

protected:
	Gtk::Table controls_table;
	Glib::RefPtr<Gtk::SizeGroup> controls_button_size_group;
	Gtk::EventBox controls_ebox;
	Gtk::VBox controls_vbox;
	Gtk::VBox time_axis_vbox;
	Gtk::HBox top_hbox;
	Gtk::Frame time_axis_frame;
	Gtk::HBox time_axis_hbox;
	Gtk::Fixed scroomer_placeholder;
	static std::set<Gtk::Fixed*>& scroomer_placeholders ();
	static int _midi_column_width;
	uint32_t height;
	std::string controls_base_unselected_name;
	std::string controls_base_selected_name;
	Gtk::Menu* display_menu;
	TimeAxisView* parent;
	Children children;
	Gtk::Menu* size_menu;

	SorrelCanvas::Container* _canvas_display;
	SorrelCanvas::Container* _selection_group;
	SorrelCanvas::Container* _ghost_group;
	SorrelCanvas::Line* _separator;
	std::list<GhostRegion*> ghosts;
	std::list<SelectionRect*> free_selection_rects;
	std::list<SelectionRect*> used_selection_rects;

	double _y_position;
	Gtk::VBox* controls_parent;
	int _order;
	uint32_t _effective_height;
	bool _hidden;
	bool in_destructor;
	double resize_drag_start;
	bool did_resize;
	GdkCursor* preresize_cursor;
	bool have_preresize_cursor;
	bool ebox_release_can_act;

private:
	void recolor_selection_rect (SelectionRect*);
};
