/* AutomationLine: one automation list shown as a polyline on the editor
 * canvas, with a control point on every event inside the shown time range;
 * the mapping between model (time, value) and view (x, y), the rebuild
 * of points and line from the list, visibility, colours, the selection's
 * points, value texts, and the edits: point, line and multiple-point
 * drags, a point's value, removing a point and clearing, each leaving a
 * MementoCommand of the list in the session's current command.
 *
 * A fraction is a height on the line: 0 at the bottom, 1 at the top.
 *
 * ControlPoint: the small square of one event of a line; it knows its
 * line, its event, its index among the line's points and whether it may
 * move in time, and announces its destruction through CatchDeletion.
 *
 * GUI thread only. The list is also written by the engine's threads; its
 * signals reach the line through the GUI event loop. */
#pragma once

#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gdk/gdk.h>
#include <sigc++/connection.h>
#include <sigc++/trackable.h>

#include "kiln/memento_command.h"
#include "kiln/signals.h"
#include "kiln/stateful_destructible.h"
#include "sorrel/automation_list.h"
#include "sorrel/parameter_descriptor.h"
#include "sorrel/types.h"
#include "tableau/poly_line.h"
#include "tessera/time_converter.h"

#include "lanes/selectable.h"

class AutomationLine;
class PointSelection;
class TimeAxisView;

namespace SorrelCanvas {
class Container;
class Item;
class Rectangle;
} // namespace SorrelCanvas

class ControlPoint : public Selectable
{
public:
	enum ShapeType { Full = 0, Start = 1, End = 2 };

	explicit ControlPoint (AutomationLine& line);
	/* a plain copy for drawing: no fill colour, no item data, no events */
	ControlPoint (ControlPoint const&, bool);
	~ControlPoint () override;

	static Kiln::Signal1<void, ControlPoint*> CatchDeletion;

	void set_selected (bool yn) override;
	virtual bool event_handler (GdkEvent*);

	void move_to (double x, double y, ShapeType);
	void reset (double x, double y, SORREL::AutomationList::iterator, uint32_t view_index, ShapeType);
	void set_size (double);
	void set_color ();
	void show ();
	void hide ();
	bool visible () const;

	SorrelCanvas::Rectangle* item () const { return _item; }
	AutomationLine& line () const { return _line; }
	SORREL::AutomationList::iterator model () const { return _model; }
	uint32_t view_index () const { return _view_index; }
	void set_view_index (uint32_t i) { _view_index = i; }
	bool can_slide () const { return _can_slide; }
	void set_can_slide (bool yn) { _can_slide = yn; }
	double get_x () const { return _x; }
	double get_y () const { return _y; }
	double size () const { return _size; }
	ShapeType shape () const { return _shape; }

private:
	SorrelCanvas::Rectangle* _item;
	AutomationLine& _line;
	SORREL::AutomationList::iterator _model;
	uint32_t _view_index;
	bool _can_slide;
	double _x;
	double _y;
	double _size;
	ShapeType _shape;
};

class AutomationLine : public sigc::trackable, public Kiln::StatefulDestructible
{
public:
	enum VisibleAspects { Line = 0x1, ControlPoints = 0x2, SelectedControlPoints = 0x4 };

	typedef Tessera::TimeConverter<double, SORREL::samplepos_t> Converter;

	AutomationLine (std::string const& name, TimeAxisView&, SorrelCanvas::Item& parent,
			boost::shared_ptr<SORREL::AutomationList>, SORREL::ParameterDescriptor const&,
			Converter* converter = 0);
	~AutomationLine () override;

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

	virtual void remove_point (ControlPoint&);
	virtual void start_drag_single (ControlPoint*, double x, float fraction);
	virtual void start_drag_line (uint32_t i1, uint32_t i2, float fraction);
	virtual void start_drag_multiple (std::list<ControlPoint*> cps, float fraction, XMLNode* state);
	/* (the fraction reached, the change of the first dragged point's value) */
	virtual std::pair<float, float> drag_motion (double x, float fraction, bool ignore_x, bool with_push,
						     uint32_t& final_index);
	virtual void end_drag (bool with_push, uint32_t final_index);
	virtual std::string get_verbose_cursor_string (double fraction) const;
	virtual MementoCommandBinder<SORREL::AutomationList>* memento_command_binder ();
	virtual bool event_handler (GdkEvent*);

	/* value mapping */
	void model_to_view_coord_y (double& y) const;
	void view_to_model_coord_y (double& y) const;
	void model_to_view_coord (double& x, double& y) const;
	void view_to_model_coord (double& x, double& y) const;
	SORREL::samplepos_t session_position (SORREL::AutomationList::const_iterator) const;
	/* where the model's times start on the timeline */
	virtual SORREL::samplepos_t origin () const { return 0; }
	double compute_delta (double from, double to) const;
	void apply_delta (double& value, double delta) const;
	bool is_stepped () const;
	bool get_uses_gain_mapping () const;

	/* value texts */
	std::string fraction_to_string (double) const;
	std::string delta_to_string (double) const;
	std::string get_verbose_cursor_relative_string (double fraction, double delta) const;
	double string_to_fraction (std::string const&) const;

	/* display */
	void reset ();
	void queue_reset ();
	void set_height (uint32_t);
	uint32_t height () const { return _height; }
	double control_point_box_size () const;
	void set_visibility (VisibleAspects);
	void add_visibility (VisibleAspects);
	void remove_visibility (VisibleAspects);
	VisibleAspects visibility () const { return _visibility; }
	void hide ();
	void track_entered ();
	void track_exited ();
	void set_offset (SORREL::samplepos_t);
	SORREL::samplepos_t offset () const { return _offset; }
	void set_maximum_time (SORREL::samplepos_t);
	SORREL::samplepos_t maximum_time () const { return _maximum_time; }
	virtual void set_colors ();
	void set_line_color (uint32_t);
	uint32_t get_line_color () const { return _line_color; }
	void set_fill (bool yn) { _fill = yn; }
	void set_terminal_points_can_slide (bool yn) { _terminal_points_can_slide = yn; }

	/* selection */
	void set_selected_points (PointSelection const&);
	void get_selectables (SORREL::samplepos_t start, SORREL::samplepos_t end, double bottom, double top,
			      std::list<Selectable*>&);
	void get_inverted_selectables (std::list<Selectable*>&) {}

	ControlPoint* nth (uint32_t);
	ControlPoint const* nth (uint32_t) const;
	uint32_t npoints () const { return (uint32_t) _control_points.size (); }
	bool is_first_point (ControlPoint&) const;
	bool is_last_point (ControlPoint&) const;
	bool control_points_adjacent (double xval, uint32_t& before, uint32_t& after);
	std::pair<SORREL::samplepos_t, SORREL::samplepos_t> get_point_x_range () const;
	void reset_line_coords (ControlPoint&);

	/* edits */
	void modify_point_y (ControlPoint&, double fraction);
	void clear ();

	void set_list (boost::shared_ptr<SORREL::AutomationList>);
	boost::shared_ptr<SORREL::AutomationList> the_list () const { return _alist; }
	std::string const& name () const { return _name; }
	TimeAxisView& trackview () const { return _trackview; }
	SorrelCanvas::Container& canvas_group () const { return *_group; }
	SorrelCanvas::PolyLine& line_item () const { return *_line; }
	SORREL::ParameterDescriptor const& param () const { return _desc; }
	Converter const& time_converter () const { return *_time_converter; }
	bool update_pending () const { return _update_pending; }
	bool have_reset_timeout () const { return _have_reset_timeout; }
	std::vector<SorrelCanvas::Duple> const& line_points () const { return _line_points; }

	/* the dragged points: one run of consecutive view indices */
	class ContiguousControlPoints : public std::list<ControlPoint*>
	{
	public:
		explicit ContiguousControlPoints (AutomationLine&);
		void compute_x_bounds ();
		double clamp_dx (double dx);
		void move (double dx, double delta);
		double before_x () const { return _before_x; }
		double after_x () const { return _after_x; }

	private:
		AutomationLine& _line;
		double _before_x;
		double _after_x;
	};

protected:
	void reset_callback (SORREL::AutomationList const&);
	void add_visible_control_point (uint32_t view_index, uint32_t event_index, double x, double y,
					SORREL::AutomationList::iterator, uint32_t n);
	void update_visibility ();
	void connect_to_list ();
	void list_changed ();
	void interpolation_changed (Tessera::ControlList::InterpolationStyle);
	void start_drag_common (double x, float fraction);
	bool sync_model_with_view_point (ControlPoint&);
	bool sync_model_with_view_points (std::list<ControlPoint*>);
	void redraw_line ();
	double value_at_fraction (double fraction) const;
	/* one pixel of time in samples, at least a tick of the grid there */
	double one_tick_at (double x) const;

	std::string _name;
	TimeAxisView& _trackview;
	uint32_t _height;
	uint32_t _line_color;
	boost::shared_ptr<SORREL::AutomationList> _alist;
	Converter* _time_converter;
	bool _owns_time_converter;
	VisibleAspects _visibility;
	bool _terminal_points_can_slide;
	bool _update_pending;
	bool _have_reset_timeout;
	bool _did_push;
	SorrelCanvas::Item* _parent_group;
	SorrelCanvas::Container* _group;
	SorrelCanvas::PolyLine* _line;
	std::vector<SorrelCanvas::Duple> _line_points;
	std::vector<ControlPoint*> _control_points;
	std::vector<boost::shared_ptr<ContiguousControlPoints>> _contiguous_points;
	std::list<ControlPoint*> _drag_points;
	bool _contiguous_sets_built;
	double _drag_x;
	double _drag_distance;
	double _last_drag_fraction;
	SORREL::samplepos_t _offset;
	Kiln::ScopedConnectionList _list_connections;
	SORREL::samplepos_t _maximum_time;
	bool _fill;
	SORREL::ParameterDescriptor _desc;
	sigc::connection _reset_timeout;
	sigc::connection _idle_reset;
};

/* orders points by x, points at (nearly) the same x by view index */
struct ControlPointSorter {
	bool operator() (ControlPoint const* a, ControlPoint const* b) const;
};
