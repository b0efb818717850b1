/* File name suffixes of the session folder, and the name of its lock
 * file. Constants; any thread. */
#pragma once

namespace SORREL {

extern const char* const statefile_suffix; // ".sorrel": a snapshot's state
extern const char* const pending_suffix;   // ".pending": state written while recording
extern const char* const backup_suffix;    // ".bak": the previous state
extern const char* const temp_suffix;      // ".tmp": a state being written
extern const char* const template_suffix;  // ".template"
extern const char* const history_suffix;   // ".history"
extern const char* const lock_file_name;   // ".lock": who has the session open

} // namespace SORREL
