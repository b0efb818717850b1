#include "sorrel/session_utils.h"

#include <algorithm>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <glibmm/ustring.h>

#include <kiln/error.h>
#include <kiln/file_archive.h>
#include <kiln/file_utils.h>

#include "sorrel/filename_extensions.h"
#include "sorrel/session.h"

namespace SORREL {

const char* const session_archive_suffix = ".tar.xz";

void
get_state_files_in_directory (std::string const& folder, std::vector<std::string>& result)
{
	result.clear ();
	for (std::string const& s : Session::possible_states (folder)) {
		std::string const f = Glib::build_filename (folder, s + statefile_suffix);
		if (Glib::file_test (f, Glib::FILE_TEST_IS_REGULAR)) {
			result.push_back (f);
		}
	}
}

std::vector<std::string>
get_file_names_no_extension (std::vector<std::string> const& paths)
{
	std::vector<std::string> r;
	for (std::string const& p : paths) {
		r.push_back (Kiln::basename_nosuffix (p));
	}
	return r;
}

std::string
legalize_for_path (std::string const& name)
{
	std::string r (name);
	std::replace (r.begin (), r.end (), '/', '_');
	std::replace (r.begin (), r.end (), '\\', '_');
	return r;
}

std::string
poor_mans_glob (std::string path)
{
	if (path == "~" || path.compare (0, 2, "~/") == 0) {
		path = Glib::get_home_dir () + path.substr (1);
	}
	return path;
}

int
cmp_nocase (std::string const& a, std::string const& b)
{
	Glib::ustring const ua = Glib::ustring (a).casefold ();
	Glib::ustring const ub = Glib::ustring (b).casefold ();
	int const c = ua.compare (ub);
	return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

namespace {
/* what the last failed extraction met; the GUI thread asks right after */
std::string last_inflate_detail;
}

int
inflate_session (std::string const& path, std::string const& parent, std::string& folder, std::string& snapshot)
{
	std::string const suf (session_archive_suffix);
	if (path.size () <= suf.size () || path.compare (path.size () - suf.size (), suf.size (), suf) != 0) {
		return 1;
	}
	last_inflate_detail.clear ();
	Kiln::FileArchive              archive (path);
	std::vector<std::string> const names = archive.contents ();
	if (names.empty ()) {
		last_inflate_detail = archive.error ();
		return -1;
	}
	/* one session folder at the top, with its own state file in it */
	std::string top;
	bool        has_state = false;
	for (std::string n : names) {
		while (n.compare (0, 2, "./") == 0) {
			n.erase (0, 2);
		}
		std::string const first = n.substr (0, n.find ('/'));
		if (top.empty ()) {
			top = first;
		} else if (first != top) {
			top.clear ();
			break;
		}
		if (n == top + "/" + top + statefile_suffix) {
			has_state = true;
		}
	}
	if (top.empty () || top == "." || top == ".." || !has_state) {
		return -4;
	}
	std::string const target = Glib::build_filename (parent, top);
	if (Glib::file_test (target, Glib::FILE_TEST_EXISTS)) {
		last_inflate_detail = target;
		return -2;
	}
	if (archive.inflate (parent)) {
		last_inflate_detail = archive.error ();
		Kiln::error << "Cannot extract \"" << path << "\": " << archive.error () << endmsg;
		return -3;
	}
	folder = target;
	snapshot = top;
	return 0;
}

std::string
inflate_error (int code)
{
	std::string const detail = last_inflate_detail.empty () ? std::string () : ": " + last_inflate_detail;
	switch (code) {
	case 0:
		return "No error";
	case -1:
		return "Cannot read the archive" + detail;
	case -2:
		return "A session folder of that name exists already" + detail;
	case -3:
		return "The archive was not extracted" + detail;
	case -4:
		return "The archive holds no session";
	default:
		return "Unknown error";
	}
}

} // namespace SORREL
