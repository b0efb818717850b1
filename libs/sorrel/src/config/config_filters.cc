/*
 * Brings folder names and colon-separated folder lists into one spelling, by trimming white space
 * and trailing slashes.
 */
#include "sorrel/config_filters.h"

#include <glibmm/miscutils.h>

#include <kiln/search_path.h>
#include <kiln/string_convert.h>

namespace SORREL {

namespace {

void
strip_trailing_slashes (std::string& p)
{
	// The size test keeps the root folder: "/a//" becomes "/a", but "//" stops at "/".
	while (p.size () > 1 && p.back () == '/') {
		p.pop_back ();
	}
}

} // anonymous namespace

std::string
expand_folder_name (std::string path)
{
	Kiln::strip_whitespace_edges (path);
	// "~name" is left alone, as the home folder known here is the current user's.
	if (path == "~" || path.compare (0, 2, "~/") == 0) {
		path = Glib::get_home_dir () + path.substr (1);
	}
	strip_trailing_slashes (path);
	return path;
}

std::string
tidy_search_path (std::string path)
{
	Kiln::Searchpath tidy;
	std::string::size_type start = 0;
	// With "<=", an empty last entry still gets its turn and substr stays in range. For "a:b" the
	// second pass sets start to 4, past the size of 3, and the loop ends.
	while (start <= path.size ()) {
		std::string::size_type colon = path.find (':', start);
		if (colon == std::string::npos) {
			colon = path.size ();
		}
		std::string folder = path.substr (start, colon - start);
		Kiln::strip_whitespace_edges (folder);
		strip_trailing_slashes (folder);
		tidy.add_directory (folder); /* drops empty and repeated ones */
		start = colon + 1;
	}
	return tidy.to_string ();
}

} // namespace SORREL
