/* Where the video dialogs write: the folder the video server can read,
 * the default names, and the questions asked before a file is written.
 * GUI thread (confirm runs modal dialogs); the others any thread. */
#pragma once

#include <string>

namespace Gtk {
class Window;
}

namespace VideoOutputFile {

/* the video server's document root by the configuration */
std::string docroot ();
/* the session's video folder unless the server could not read it there;
   made with its parents; ends in '/' */
std::string dest_dir (std::string const& video_folder, std::string const& docroot);
/* the input's name with ".avi" in that folder */
std::string dest_file (std::string const& dir, std::string const& infile);
/* asks about a path outside the docroot and about overwriting, then makes
   the folder; false when refused or the folder cannot be made */
bool confirm (Gtk::Window& parent, std::string const& path, std::string const& docroot);
/* the text after the last dot of the last component, "" when none */
std::string extension (std::string const& path);
std::string strip_extension (std::string const& path);

} // namespace VideoOutputFile
