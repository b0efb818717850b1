/* SorrelMarker: a marker on the editor's time bars: a small polygon whose
 * shape tells its kind, a name label on a translucent background and, on
 * demand, a vertical line down the canvas. It knows nothing of locations:
 * its owner gives it name, position, colour, selection and the room its
 * label may take on each side. TempoMarker and MeterMarker show a section
 * of the tempo map. Every marker announces its destruction through
 * CatchDeletion. GUI thread only.
 */
#pragma once

#include <string>

#include <pangomm/fontdescription.h>
#include <sigc++/trackable.h>

#include "kiln/signals.h"
#include "sorrel/types.h"
#include "tableau/polygon.h"
#include "tableau/types.h"

namespace SORREL {
class MeterSection;
class TempoSection;
} // namespace SORREL

namespace SorrelCanvas {
class Container;
class Item;
class Line;
class Rectangle;
class Text;
} // namespace SorrelCanvas

class PublicEditor;

class SorrelMarker : public sigc::trackable
{
public:
	enum Type {
		Mark,
		Tempo,
		Meter,
		SessionStart,
		SessionEnd,
		RangeStart,
		RangeEnd,
		LoopStart,
		LoopEnd,
		PunchIn,
		PunchOut,
	};

	SorrelMarker (PublicEditor&, SorrelCanvas::Container& parent, uint32_t rgba, std::string const& name, Type,
		      SORREL::samplepos_t position, bool handle_events);
	virtual ~SorrelMarker ();

	static Kiln::Signal1<void, SorrelMarker*> CatchDeletion;

	/* the height of every marker's shape: the time-bar height less 2 */
	static void setup_sizes (double timebar_height);
	static double marker_height;

	SorrelCanvas::Item& the_item () const;
	std::string const& name () const { return marker_name; }
	SORREL::samplepos_t position () const { return sample_position; }
	Type type () const { return marker_type; }

	void set_name (std::string const&);
	void set_position (SORREL::samplepos_t);
	void reposition ();
	void set_color_rgba (uint32_t);
	void set_points_color (uint32_t);
	void set_selected (bool);
	bool selected () const { return is_selected; }
	void set_show_line (bool);
	void canvas_height_set (double);
	void show ();
	void hide ();
	bool shown () const { return is_shown; }
	void reparent (SorrelCanvas::Container&);
	SorrelCanvas::Container* parent () const { return parent_group; }
	void setup_line ();

	/* the distance to the neighbour on that side, in pixels */
	void set_left_label_limit (double pixels);
	void set_right_label_limit (double pixels);
	double left_label_room () const { return _left_label_room; }
	double right_label_room () const { return _right_label_room; }
	bool label_on_left () const { return label_on_left (marker_type); }
	static bool label_on_left (Type);

	/* what is drawn, for those who check it */
	SorrelCanvas::Polygon const& polygon () const { return *mark; }
	SorrelCanvas::Text const& label () const { return *_name_item; }
	SorrelCanvas::Rectangle const& label_background () const { return *_name_background; }
	SorrelCanvas::Line const* line () const { return position_line; }
	double anchor_offset () const { return _anchor_offset; }
	double pixel_x () const { return _pixel_x; }

	/* the shape of a type at a marker height and UI scale */
	struct Shape {
		SorrelCanvas::Points outline;
		double anchor_offset;
		double label_x_offset;
	};
	static Shape shape (Type, double marker_height, double ui_scale);

	/* where the label and its background go: text_width is the name's
	 * width in pixels, room the room on the label's side */
	struct LabelLayout {
		bool shown;
		double x;
		double clamp;
		/* x0, x1 of the background; only when set */
		bool background;
		double x0;
		double x1;
	};
	static LabelLayout label_layout (Type, double text_width, double room, double anchor_offset,
					 double label_x_offset, double ui_scale);

protected:
	PublicEditor& editor;
	Pango::FontDescription label_font;
	SorrelCanvas::Container* parent_group;
	SorrelCanvas::Container* group;
	SorrelCanvas::Polygon* mark;
	SorrelCanvas::Text* _name_item;
	SorrelCanvas::Points shape_points;
	SorrelCanvas::Line* position_line;
	SorrelCanvas::Rectangle* _name_background;
	std::string marker_name;
	double _pixel_x;
	SORREL::samplepos_t sample_position;
	double _anchor_offset;
	Type marker_type;
	int32_t label_height;
	bool is_selected;
	bool is_shown;
	bool line_wanted;
	double canvas_height;
	uint32_t base_color;
	uint32_t shape_color;
	double _left_label_room;
	double _right_label_room;
	double label_x_offset;

	void setup_name_display ();
	void set_shape (SorrelCanvas::Points const&);
	static uint32_t entered_color ();

private:
	SorrelMarker (SorrelMarker const&) = delete;
	SorrelMarker& operator= (SorrelMarker const&) = delete;
};

class TempoMarker : public SorrelMarker
{
public:
	TempoMarker (PublicEditor&, SorrelCanvas::Container& parent, uint32_t rgba, std::string const& text,
		     SORREL::TempoSection&);
	~TempoMarker ();

	SORREL::TempoSection& tempo () const { return tempo_section; }
	/* lowers the shape's tip: 1 the full shape, 0 flat */
	void update_height_mark (double ratio);

private:
	SORREL::TempoSection& tempo_section;
};

class MeterMarker : public SorrelMarker
{
public:
	MeterMarker (PublicEditor&, SorrelCanvas::Container& parent, uint32_t rgba, std::string const& text,
		     SORREL::MeterSection&);
	~MeterMarker ();

	SORREL::MeterSection& meter () const { return meter_section; }

private:
	SORREL::MeterSection& meter_section;
};
