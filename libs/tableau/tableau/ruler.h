/* Ruler: an item that draws the marks a metric gives for a range of
 * values, one tick per mark. The editor's time rulers are metrics.
 * GUI thread only.
 */
#pragma once

#include <string>
#include <vector>

#include "tableau/rectangle.h"

namespace SorrelCanvas {

class Ruler : public Rectangle
{
  public:
	struct Mark {
		enum Style { Major, Minor, Micro };
		std::string label;
		double      position;
		Style       style;
	};

	struct Metric {
		Metric () : units_per_pixel (1.0) {}
		virtual ~Metric () {}
		virtual void get_marks (std::vector<Mark>&, double lower, double upper, int maxchars) const = 0;
		double units_per_pixel;
	};

	Ruler (Container* parent, Metric const& m, Rect const& r);

	void set_range (double lower, double upper);
	void render (Rect const& area, Cairo::RefPtr<Cairo::Context> const&) const;

  private:
	Metric const& _metric;
	double        _lower;
	double        _upper;
};

} // namespace SorrelCanvas
