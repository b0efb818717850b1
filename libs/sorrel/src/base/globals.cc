/*
 * Holds the program's shared file names and version texts, finds the user's configuration folders,
 * resolves a path to a session and hands out zeroed memory. The folder functions build on one
 * another: user_config_directory_name() only works out a path, user_config_directory() also
 * creates it, and the template, marker and old-configuration functions start from the latter. An
 * empty string means that no folder could be had, and callers pass it on or stop.
 */
#include "sorrel/sorrel.h"

#include <errno.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include <libintl.h>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <ebur128.h>
#include <martenzeta_version.h>
#include <samplerate.h>
#include <sndfile.h>

#include "kiln/file_utils.h"

#include "sorrel/chan_count.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/gui_support.h"
#include "sorrel/run_tree.h"
#include "sorrel/types.h"

namespace SORREL {

const char* const statefile_suffix = ".sorrel";
const char* const pending_suffix = ".pending";
const char* const backup_suffix = ".bak";
const char* const temp_suffix = ".tmp";
const char* const template_suffix = ".template";
const char* const history_suffix = ".history";
const char* const lock_file_name = ".lock";

const ChanCount ChanCount::ZERO = ChanCount ();

namespace {
const char* const program_dir_name = "martenzeta";
const int major_version = MARTENZETA_VERSION_MAJOR;
} // namespace

// A negative version stands for the running major version. An absolute XDG_CONFIG_HOME wins; a
// relative one is ignored in favour of HOME. With only HOME=/home/u set, version 3 gives
// "/home/u/.config/martenzeta/3".
std::string
user_config_directory_name (int version)
{
	if (version < 0) {
		version = major_version;
	}
	std::string base;
	const char* xdg = getenv ("XDG_CONFIG_HOME");
	if (xdg && xdg[0] == '/') {
		base = xdg;
	} else {
		const char* home = getenv ("HOME");
		if (!home || !home[0]) {
			return std::string ();
		}
		base = Glib::build_filename (home, ".config");
	}
	return Glib::build_filename (base, program_dir_name, std::to_string (version));
}

std::string
user_config_directory (int version)
{
	std::string dir = user_config_directory_name (version);
	// Missing parent folders are created too, and a folder that already exists counts as success.
	if (dir.empty () || g_mkdir_with_parents (dir.c_str (), 0755) != 0) {
		return std::string ();
	}
	return dir;
}

/* an older version's configuration folder and this version's marker
 * (gui_support.h), beside the folders they are found by */

namespace {

/* the configuration folder of an older version, without creating one */
bool
find_old_config (std::string& folder, int& version)
{
	std::string current = user_config_directory (-1);
	// A "config" entry here means this version already has its configuration, so older ones are
	// not looked for.
	if (current.empty () || Glib::file_test (Glib::build_filename (current, "config"), Glib::FILE_TEST_EXISTS)) {
		return false;
	}
	std::string parent = Glib::path_get_dirname (current);
	// Counts down, so the newest of the older versions wins: with major version 5, folder 4 is
	// tried first and 1 last.
	for (int v = major_version - 1; v > 0; --v) {
		std::string f = Glib::build_filename (parent, std::to_string (v));
		if (Glib::file_test (Glib::build_filename (f, "config"), Glib::FILE_TEST_IS_REGULAR)) {
			folder = f;
			version = v;
			return true;
		}
	}
	return false;
}

} // namespace

bool
check_for_old_configuration_files ()
{
	std::string folder;
	int version;
	return find_old_config (folder, version);
}

int
handle_old_configuration_files (boost::function<bool (std::string const&, std::string const&, int)> ask)
{
	std::string old_folder;
	int old_version;
	if (!find_old_config (old_folder, old_version)) {
		return 0;
	}
	std::string current = user_config_directory (-1);
	// Without a callback, or when it answers no, nothing is copied.
	if (!ask || !ask (old_folder, current, old_version)) {
		return 0;
	}
	int copied = 0;
	Glib::Dir dir (old_folder);
	for (auto const& name : dir) {
		std::string from = Glib::build_filename (old_folder, name);
		// Only regular files directly in the old folder are copied, not subfolders. A file that
		// fails is passed over; one successful copy is enough for the result 1.
		if (Glib::file_test (from, Glib::FILE_TEST_IS_REGULAR) &&
		    Kiln::copy_file (from, Glib::build_filename (current, name))) {
			++copied;
		}
	}
	return copied ? 1 : 0;
}

std::string
been_here_before_path (int version)
{
	if (version < 0) {
		version = major_version;
	}
	std::string dir = user_config_directory (version);
	return dir.empty () ? dir : Glib::build_filename (dir, ".a" + std::to_string (version));
}

// Creates the configuration folder on the way, but not the "templates" folder in it.
std::string
user_template_directory ()
{
	std::string c = user_config_directory ();
	return c.empty () ? c : Glib::build_filename (c, "templates");
}

std::string
user_route_template_directory ()
{
	std::string c = user_config_directory ();
	return c.empty () ? c : Glib::build_filename (c, "route_templates");
}

std::string
sorrel_data_search_path ()
{
	return search_path_or_run_tree ("SORREL_DATA_PATH");
}

const char*
revision ()
{
	return MARTENZETA_VERSION;
}

const char*
program_version ()
{
	return "MartenZeta " MARTENZETA_VERSION;
}

const char*
sorrel_config_info ()
{
	// Built at the first call and kept, so the returned pointer stays valid after the function
	// returns.
	static const std::string info = [] {
		std::string s;
		s += std::string ("Version: ") + MARTENZETA_VERSION + "\n";
		s += std::string ("Compiler: ") + __VERSION__ + "\n";
#ifdef NDEBUG
		s += "Build: optimised\n";
#else
		s += "Build: debug\n";
#endif
		s += std::string ("Audio files: ") + sf_version_string () + "\n";
		s += std::string ("Sample-rate conversion: ") + src_get_version () + "\n";
		int major = 0, minor = 0, patch = 0;
		ebur128_get_version (&major, &minor, &patch);
		s += "Loudness measurement: libebur128 " + std::to_string (major) + "." + std::to_string (minor) + "." +
		     std::to_string (patch) + "\n";
		return s;
	}();
	return info.c_str ();
}

// Returns 0 with folder and snapshot set, or -1. For an existing folder "/s/Song/" they are
// "/s/Song" and "Song", and it is new unless "/s/Song/Song.sorrel" is a regular file. The file
// "/s/Song/Mix.sorrel" gives snapshot "Mix" in the same folder.
int
find_session (std::string const& path, std::string& folder, std::string& snapshot, bool& isnew)
{
	if (path.empty ()) {
		return -1;
	}
	std::string p = path;
	// Trailing slashes go so that the folder name is stored in one form; a lone "/" is kept.
	while (p.size () > 1 && p[p.size () - 1] == '/') {
		p.erase (p.size () - 1);
	}
	const std::string suffix (statefile_suffix);
	isnew = false;
	if (Glib::file_test (p, Glib::FILE_TEST_IS_DIR)) {
		folder = p;
		snapshot = Glib::path_get_basename (p);
		isnew = !Glib::file_test (Glib::build_filename (p, snapshot + suffix), Glib::FILE_TEST_IS_REGULAR);
		return 0;
	}
	if (Glib::file_test (p, Glib::FILE_TEST_IS_REGULAR)) {
		const std::string base = Glib::path_get_basename (p);
		// The <= also refuses a file named just ".sorrel", which would leave an empty snapshot
		// name.
		if (base.size () <= suffix.size () ||
		    base.compare (base.size () - suffix.size (), suffix.size (), suffix) != 0) {
			return -1; // some other file
		}
		folder = Glib::path_get_dirname (p);
		snapshot = base.substr (0, base.size () - suffix.size ());
		return 0;
	}
	// Something exists that is neither a folder nor a regular file, such as a device or a pipe, so
	// no session can be made there.
	if (Glib::file_test (p, Glib::FILE_TEST_EXISTS)) {
		return -1;
	}
	/* nothing there yet: a new session of that name */
	folder = p;
	snapshot = Glib::path_get_basename (p);
	isnew = true;
	return 0;
}

const char*
sample_format_name (SampleFormat f)
{
	switch (f) {
	case FormatFloat:
		return "FormatFloat";
	case FormatInt24:
		return "FormatInt24";
	case FormatInt16:
		return "FormatInt16";
	}
	return "FormatFloat";
}

// Takes exactly the names that sample_format_name() gives; f is left alone when none matches.
bool
sample_format_from_name (std::string const& s, SampleFormat& f)
{
	if (s == "FormatFloat") {
		f = FormatFloat;
		return true;
	}
	if (s == "FormatInt24") {
		f = FormatInt24;
		return true;
	}
	if (s == "FormatInt16") {
		f = FormatInt16;
		return true;
	}
	return false;
}

} // namespace SORREL

namespace {
/* from here, a block gets pages of its own */
const size_t zeroed_page_bytes = 16384;
} // namespace

// The size picks the source: 16383 bytes come from calloc, 16384 from mmap, whose anonymous pages
// start zeroed. A failure of either throws std::bad_alloc, so callers need no null check.
void*
SORREL::zeroed_pages (size_t bytes)
{
	if (bytes >= zeroed_page_bytes) {
		void* p = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		if (p == MAP_FAILED) {
			throw std::bad_alloc ();
		}
		return p;
	}
	// A request for 0 bytes becomes 1, so a null result can only mean failure.
	if (void* p = calloc (bytes ? bytes : 1, 1)) {
		return p;
	}
	throw std::bad_alloc ();
}

// bytes must be the size given to zeroed_pages(), as it alone decides between munmap and free; a
// size from the other side of the limit would release the block the wrong way.
void
SORREL::free_zeroed_pages (void* p, size_t bytes) noexcept
{
	if (!p) {
		return;
	}
	if (bytes >= zeroed_page_bytes) {
		munmap (p, bytes);
	} else {
		free (p);
	}
}
