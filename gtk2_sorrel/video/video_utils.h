/* VideoUtils: what every video part shares about the video server: where
 * it is and which folder it serves, how a local file is named to it, where
 * transcoded or exported video goes, its comma-separated replies and the
 * file-information query.
 *
 * Free functions without state of their own, but for mirvox_version. The
 * query blocks its caller for the HTTP transfer; confirm_video_outfn runs
 * modal dialogs and belongs to the GUI thread.
 */
#pragma once

#include <string>
#include <vector>

#include <gdkmm/pixbuf.h>

namespace Gtk {
class Window;
}

namespace SORREL {
class RCConfiguration;
}

namespace VideoUtils {

/* the server's version, major << 16 | minor << 8 | micro; 0 until read */
extern unsigned int mirvox_version;

std::string video_get_server_url (SORREL::RCConfiguration*);
std::string video_get_docroot (SORREL::RCConfiguration*);
/* the folder lies inside the docroot (or is it): a server rooted there
 * serves what the folder holds */
bool video_docroot_holds (std::string docroot, std::string folder);

/* the name under which the server knows a local file, ready to stand
 * after "file=" */
std::string video_map_path (std::string docroot, std::string path);

std::string get_file_extension (std::string);
std::string strip_file_extension (std::string);
std::string video_dest_file (std::string dir, std::string infn);
/* made with its parents; a failure is reported, the folder returned anyway */
std::string video_dest_dir (std::string video_folder, std::string docroot);
bool confirm_video_outfn (Gtk::Window& parent, std::string outfn, std::string docroot);

void ParseCSV (std::string const&, std::vector<std::vector<std::string>>&);

/* a URL-encoded text decoded; empty when it does not decode */
std::string url_unescape (std::string const&);
/* A file path from a server listing, as it goes into the server's
 * requests: URL-encoded text only, and decoded a relative path of one
 * line that names nothing above the docroot. */
bool server_path_is_safe (std::string const& encoded);

bool video_query_info (std::string server_url, std::string path, double& fps, long long& duration, double& start_offset,
		       double& aspect);

/* marks a preview picture as empty */
void video_draw_cross (Glib::RefPtr<Gdk::Pixbuf>);

} // namespace VideoUtils
