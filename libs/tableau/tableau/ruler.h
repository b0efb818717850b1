/* Ruler: an item that draws the marks a metric gives for a range of
 * values: major marks full height, minor ones half, micro ones a quarter,
 * each with its label (if any) beside it; the range's lower end is the
 * item's left edge. The editor's time rulers are metrics. GUI thread only.
 */
#pragma once

#include <string>
#include <vector>

#include <pangomm/fontdescription.h>

#include "tableau/rectangle.h"

namespace SorrelCanvas {

class Ruler : public Rectangle
{
public:
	struct Mark {
		enum Style { Major, Minor, Micro };
		std::string label;
		double position;
		Style style;
	};

	struct Metric {
		Metric ()
			: units_per_pixel (1.0)
		{
		}
		virtual ~Metric () {}
		virtual void get_marks (std::vector<Mark>&, double lower, double upper, int maxchars) const = 0;
		double units_per_pixel;
	};

	Ruler (Container* parent, Metric const& m, Rect const& r);

	void set_range (double lower, double upper);
	double lower () const { return _lower; }
	double upper () const { return _upper; }
	void set_font_description (Pango::FontDescription const&);
	/* marks and labels */
	void set_mark_color (uint32_t);
	void render (Rect const& area, Cairo::RefPtr<Cairo::Context> const&) const;

private:
	Metric const& _metric;
	double _lower;
	double _upper;
	Pango::FontDescription _font;
	uint32_t _mark_color;
};

} // namespace SorrelCanvas
