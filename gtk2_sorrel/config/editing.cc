/*
 * Looks a mouse mode up by exact name; the table index is the enumerator, so the table must keep
 * the enum's order.
 */
#include "config/editing.h"

#include <cstring>

namespace Editing {

const char* const mousemodestrs[] = {
	"MouseObject", "MouseRange", "MouseCut", "MouseTimeFX", "MouseAudition", "MouseDraw", "MouseContent", 0,
};

MouseMode
str2mousemode (std::string const& str)
{
	for (int i = 0; mousemodestrs[i]; ++i) {
		if (strcmp (str.c_str (), mousemodestrs[i]) == 0) {
			return MouseMode (i);
		}
	}
	return MouseObject;
}

} // namespace Editing
