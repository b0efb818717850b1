/* SORREL::value_as_string: the text of a parameter value as the GUI shows
   it (verbose cursor, automation values, tooltips, generic plug-in editor):
   a scale-point label, "on"/"off", a note name, dB, a pan percentage, the
   descriptor's own format or a number whose precision follows the range.

   Pure function of its arguments; any thread but the audio thread (the
   result is a std::string). */

#ifndef SORREL_VALUE_AS_STRING_H
#define SORREL_VALUE_AS_STRING_H

#include <string>

#include "sorrel/parameter_descriptor.h"

namespace SORREL {

std::string value_as_string (ParameterDescriptor const& desc, double v);

/* whether fmt is safe to hand to printf with one double: literal text,
   "%%" and exactly one floating-point conversion */
bool is_single_float_format (std::string const& fmt);

} // namespace SORREL

#endif
