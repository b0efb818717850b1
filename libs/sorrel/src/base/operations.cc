/*
 * Defines the text of each named editing operation once, so that code can refer to a shared
 * constant instead of repeating the literal; neither the pointers nor the characters may be
 * changed.
 */
#include "sorrel/operations.h"

namespace SORREL {
namespace Operations {

char const* const region_drag = "region drag";
char const* const region_copy = "region copy";
char const* const fixed_time_region_copy = "fixed time region copy";
char const* const drag_region_brush = "drag region brush";
char const* const duplicate_region = "duplicate region";
char const* const region_fill = "region fill";
char const* const selection_grab = "selection grab";
char const* const create_region = "create region";
char const* const insert_region = "insert region";
char const* const insert_file = "insert file";
char const* const paste = "paste";

} // namespace Operations
} // namespace SORREL
