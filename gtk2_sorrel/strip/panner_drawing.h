/* Drawing helpers the panner widgets share. GUI thread only. */
#pragma once

#include <cstdint>

#include <cairomm/context.h>

/* a colour of the theme: red in the most significant byte, alpha in the least */
void set_source_rgba (Cairo::RefPtr<Cairo::Context> const&, uint32_t rgba);
/* a rectangle with only its left (right) corners rounded */
void rounded_left_half_rectangle (Cairo::RefPtr<Cairo::Context> const&, double x, double y, double w, double h,
				  double r);
void rounded_right_half_rectangle (Cairo::RefPtr<Cairo::Context> const&, double x, double y, double w, double h,
				   double r);
