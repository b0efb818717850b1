/* The names of the undo steps that several editing commands share. */
#pragma once

namespace SORREL {
namespace Operations {

extern char const* const region_drag;
extern char const* const region_copy;
extern char const* const fixed_time_region_copy;
extern char const* const drag_region_brush;
extern char const* const duplicate_region;
extern char const* const region_fill;
extern char const* const selection_grab;
extern char const* const create_region;
extern char const* const insert_region;
extern char const* const insert_file;
extern char const* const paste;

} // namespace Operations
} // namespace SORREL
