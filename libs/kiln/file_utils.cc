#include "kiln/file_utils.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <glibmm/miscutils.h>

namespace Kiln {

namespace {

enum class Kind { Missing, File, Folder, Other };

Kind
kind_of (std::string const& path)
{
	struct stat st;
	if (stat (path.c_str (), &st) != 0) {
		return Kind::Missing;
	}
	if (S_ISREG (st.st_mode)) {
		return Kind::File;
	}
	if (S_ISDIR (st.st_mode)) {
		return Kind::Folder;
	}
	return Kind::Other;
}

/* entry names of one folder, sorted; empty when it cannot be read */
std::vector<std::string>
entries_of (std::string const& dir)
{
	std::vector<std::string> names;
	DIR* d = opendir (dir.c_str ());
	if (!d) {
		return names;
	}
	while (struct dirent* e = readdir (d)) {
		std::string n (e->d_name);
		if (n != "." && n != "..") {
			names.push_back (n);
		}
	}
	closedir (d);
	std::sort (names.begin (), names.end ());
	return names;
}

void
collect (std::vector<std::string>& result, std::string const& dir, bool files_only, bool recurse, int depth)
{
	for (auto const& n : entries_of (dir)) {
		std::string full = Glib::build_filename (dir, n);
		Kind k = kind_of (full);
		if (k == Kind::Folder) {
			if (!files_only) {
				result.push_back (full);
			}
			/* a bound on depth guards against symlink loops */
			if (recurse && depth < 64) {
				collect (result, full, files_only, recurse, depth + 1);
			}
		} else if (k == Kind::File || !files_only) {
			result.push_back (full);
		}
	}
}

} // anonymous namespace

bool
find_file (Searchpath const& search_path, std::string const& filename, std::string& result)
{
	for (auto const& dir : search_path) {
		std::string full = Glib::build_filename (dir, filename);
		if (kind_of (full) != Kind::Missing) {
			result = full;
			return true;
		}
	}
	return false;
}

void
find_files_matching_pattern (std::vector<std::string>& result, Searchpath const& paths, std::string const& pattern)
{
	for (auto const& dir : paths) {
		for (auto const& n : entries_of (dir)) {
			if (fnmatch (pattern.c_str (), n.c_str (), 0) != 0) {
				continue;
			}
			std::string full = Glib::build_filename (dir, n);
			if (kind_of (full) == Kind::File) {
				result.push_back (full);
			}
		}
	}
}

void
get_paths (std::vector<std::string>& result, Searchpath const& paths, bool files_only, bool recurse)
{
	for (auto const& dir : paths) {
		collect (result, dir, files_only, recurse, 0);
	}
}

std::string
basename_nosuffix (std::string const& path)
{
	std::string base = Glib::path_get_basename (path);
	std::string::size_type dot = base.rfind ('.');
	if (dot == std::string::npos || dot == 0) {
		return base;
	}
	return base.substr (0, dot);
}

std::string
downcase (std::string const& str)
{
	std::string s (str);
	std::transform (s.begin (), s.end (), s.begin (), [] (unsigned char c) { return std::tolower (c); });
	return s;
}

std::string
downcase (char const* str)
{
	return downcase (std::string (str ? str : ""));
}

void
split (std::string const& str, std::vector<std::string>& result, char splitchar)
{
	std::string::size_type start = 0;
	while (start <= str.size ()) {
		std::string::size_type pos = str.find (splitchar, start);
		if (pos == std::string::npos) {
			pos = str.size ();
		}
		if (pos > start) {
			result.push_back (str.substr (start, pos - start));
		}
		start = pos + 1;
	}
}

} // namespace Kiln
