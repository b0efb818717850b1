/*
 * Finds, reads, copies and removes files and folders, and offers small helpers for paths and
 * strings. The searches by regex and by filter go through get_paths, which walks folders in sorted
 * order and keeps a chain of folder identities so that links cannot make it circle. Copying a tree
 * uses the same chain, and copies each file through an AtomicFile that is committed once all data
 * is in it. Functions that return results in a vector append to it and do not clear it first.
 */
#include "kiln/file_utils.h"

#include "kiln/atomic_file.h"
#include "kiln/compose.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

#include <glib/gstdio.h>
#include <glibmm/miscutils.h>

namespace Kiln {

namespace {

// Kinds after following links. Missing stands for any failure of stat, so a broken link counts as
// missing too.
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
	// readdir gives no particular order; sorting makes searches and copies run the same way each
	// time.
	std::sort (names.begin (), names.end ());
	return names;
}

/* A folder as the file system knows it, whatever name or link reaches it. */
struct FolderId {
	// Both numbers are needed, as inode numbers are unique only within one file system.
	dev_t dev;
	ino_t ino;
	bool operator== (FolderId const& o) const { return dev == o.dev && ino == o.ino; }
};

bool
folder_id (std::string const& path, FolderId& id)
{
	struct stat st;
	if (stat (path.c_str (), &st) != 0 || !S_ISDIR (st.st_mode)) {
		return false;
	}
	id = FolderId { st.st_dev, st.st_ino };
	return true;
}

/* The folders being walked, outermost first. A link back to one of them
   would make the walk endless (two such links make it exponential), so a
   folder already on the way is not entered again. */
typedef std::vector<FolderId> FolderChain;

bool
on_chain (FolderChain const& chain, FolderId const& id)
{
	return std::find (chain.begin (), chain.end (), id) != chain.end ();
}

// Adds the entries of dir to result, each folder before its contents. chain must hold the folders
// from the top down to dir.
void
collect (std::vector<std::string>& result, std::string const& dir, bool files_only, bool recurse, int depth,
	 FolderChain& chain)
{
	for (auto const& n : entries_of (dir)) {
		std::string full = Glib::build_filename (dir, n);
		Kind k = kind_of (full);
		if (k == Kind::Folder) {
			if (!files_only) {
				result.push_back (full);
			}
			FolderId id;
			// A folder that is not entered has still been listed if folders are wanted. With
			// "a/back" linking to "a", "a/back" is listed once and not followed. The depth limit
			// bounds the recursion even where no folder repeats.
			if (recurse && depth < 64 && folder_id (full, id) && !on_chain (chain, id)) {
				chain.push_back (id);
				collect (result, full, files_only, recurse, depth + 1, chain);
				// The chain holds ancestors only, so a folder reached by two separate routes is
				// walked both times.
				chain.pop_back ();
			}
		} else if (k == Kind::File || !files_only) {
			result.push_back (full);
		}
	}
}

} // anonymous namespace

// The first folder of the search path that has the name wins. Folders count as found too, and
// result is left alone when nothing is found.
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
			// The pattern must match the whole name, and with no flags set "*" also matches names
			// that start with a dot.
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
		// Each search folder starts a new chain with itself on it, so that a link straight back to
		// it is caught.
		FolderChain chain;
		FolderId id;
		if (folder_id (dir, id)) {
			chain.push_back (id);
		}
		collect (result, dir, files_only, recurse, 0, chain);
	}
}

namespace {

/* files of the folders (and their sub-folders when recurse), full paths */
std::vector<std::string>
files_of (Searchpath const& paths, bool recurse)
{
	std::vector<std::string> all;
	get_paths (all, paths, true, recurse);
	return all;
}

} // anonymous namespace

void
find_files_matching_regex (std::vector<std::string>& result, Searchpath const& paths, std::string const& regexp,
			   bool recurse)
{
	std::regex re;
	try {
		re = std::regex (regexp, std::regex::ECMAScript);
	} catch (std::regex_error const&) {
		// An expression that does not compile finds nothing; the caller is not told of it.
		return;
	}
	for (auto const& f : files_of (paths, recurse)) {
		// Searches within the file name and ignores the folders: "wav" also finds "a.wav.bak".
		// Anchors are needed for a full match.
		if (std::regex_search (Glib::path_get_basename (f), re)) {
			result.push_back (f);
		}
	}
}

void
find_files_matching_filter (std::vector<std::string>& result, Searchpath const& paths,
			    bool (*filter) (std::string const&, void*), void* arg, bool pass_fullpath,
			    bool return_fullpath, bool recurse)
{
	for (auto const& f : files_of (paths, recurse)) {
		std::string const name = Glib::path_get_basename (f);
		// Without a filter every file is taken. arg is handed to the filter untouched.
		if (!filter || filter (pass_fullpath ? f : name, arg)) {
			result.push_back (return_fullpath ? f : name);
		}
	}
}

// 128 << 20 is 134217728 bytes, or 128 MiB.
const size_t regular_file_limit = size_t (128) << 20;

namespace {

char const*
kind_name (mode_t m)
{
	if (S_ISDIR (m)) {
		return "a folder";
	}
	if (S_ISFIFO (m)) {
		return "a FIFO";
	}
	if (S_ISCHR (m) || S_ISBLK (m)) {
		return "a device";
	}
	if (S_ISSOCK (m)) {
		return "a socket";
	}
	return "not a regular file";
}

} // namespace

// Reads the whole file or fails with why set; contents is empty after a failure. The type is
// checked on the open descriptor, so the file checked is the file read, even if the name is given
// to another meanwhile.
bool
read_regular_file (std::string const& path, std::string& contents, std::string& why, size_t limit)
{
	contents.clear ();
	why.clear ();
	// Without O_NONBLOCK, opening a FIFO that nobody writes to would hang here, before its type
	// could be checked.
	int fd = open (path.c_str (), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0) {
		why = "cannot open \"" + path + "\": " + strerror (errno);
		return false;
	}
	struct stat st;
	if (fstat (fd, &st) != 0) {
		why = "cannot read \"" + path + "\": " + strerror (errno);
		close (fd);
		return false;
	}
	if (!S_ISREG (st.st_mode)) {
		why = "\"" + path + "\" is " + kind_name (st.st_mode) + ", not a regular file: it is not read";
		close (fd);
		return false;
	}
	// Closes the descriptor, so its callers must return at once.
	auto too_long = [&] () {
		why = "\"" + path + "\" is longer than " + std::to_string (limit >> 20) + " MB: it is not read";
		close (fd);
		contents.clear ();
		return false;
	};
	// Refuses by the reported size before any memory is reserved for it.
	if ((uint64_t) st.st_size > (uint64_t) limit) {
		return too_long ();
	}
	contents.reserve ((size_t) st.st_size);
	char buf[65536];
	for (;;) {
		ssize_t n = read (fd, buf, sizeof (buf));
		if (n < 0 && errno == EINTR) {
			continue;
		}
		if (n < 0) {
			why = "cannot read \"" + path + "\": " + strerror (errno);
			close (fd);
			contents.clear ();
			return false;
		}
		if (n == 0) {
			break;
		}
		/* a file that grows while it is read ends at the limit too */
		if (contents.size () + (size_t) n > limit) {
			return too_long ();
		}
		contents.append (buf, (size_t) n);
	}
	close (fd);
	return true;
}

// A path where nothing stands may be written. Other errors of stat, apart from the looping link,
// also give true and are left for the write itself to meet.
bool
may_replace_file (std::string const& path, std::string& why)
{
	why.clear ();
	struct stat st;
	/* stat follows links: a link to a device is refused as the device is */
	if (stat (path.c_str (), &st) == 0) {
		if (S_ISREG (st.st_mode)) {
			return true;
		}
	} else {
		/* a link that loops names no file: the rename would put the
		 * file in the link's place */
		if (errno == ELOOP && lstat (path.c_str (), &st) == 0 && S_ISLNK (st.st_mode)) {
			why = "\"" + path + "\" is a symbolic link that loops, not a regular file: it is not replaced";
			return false;
		}
		return true;
	}
	why = "\"" + path + "\" is " + kind_name (st.st_mode) + ", not a regular file: it is not replaced";
	return false;
}

// Returns the name of the copy, or the empty string if none could be kept. Tries "x.damaged", then
// "x.damaged.1" and so on up to "x.damaged.999".
std::string
keep_damaged_copy (std::string const& path, std::string const& text)
{
	for (int n = 0; n < 1000; ++n) {
		std::string const aside = path + ".damaged" + (n ? "." + std::to_string (n) : std::string ());
		/* never through a link, never over anything */
		int const fd = open (aside.c_str (), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
		if (fd < 0) {
			// Only a name already taken is a reason to try the next number.
			if (errno != EEXIST) {
				return std::string ();
			}
			std::string there, why;
			// An existing copy with the same text is reused, so repeated starts with one damaged
			// file do not pile up copies.
			if (read_regular_file (aside, there, why) && there == text) {
				return aside; // kept by an earlier start
			}
			continue;
		}
		bool ok = true;
		for (size_t done = 0; ok && done < text.size ();) {
			ssize_t const w = write (fd, text.data () + done, text.size () - done);
			if (w < 0 && errno == EINTR) {
				continue;
			}
			// A write of 0 bytes counts as a failure; otherwise the loop could run without end.
			ok = w > 0;
			done += ok ? (size_t) w : 0;
		}
		ok = fsync (fd) == 0 && ok;
		// Errors may show up only at fsync or close, so both count. A copy that may be incomplete
		// is removed, not reported as kept.
		if (close (fd) != 0 || !ok) {
			unlink (aside.c_str ());
			return std::string ();
		}
		return aside;
	}
	return std::string ();
}

bool
copy_file (std::string const& from_path, std::string const& to_path, std::string& why)
{
	if (!may_replace_file (to_path, why)) {
		return false;
	}
	// Opened without blocking and checked by descriptor, for the same reasons as in
	// read_regular_file.
	int in = open (from_path.c_str (), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (in < 0) {
		why = string_compose ("cannot read %1: %2", from_path, strerror (errno));
		return false;
	}
	struct stat st;
	if (fstat (in, &st) != 0 || !S_ISREG (st.st_mode)) {
		why = string_compose ("cannot copy %1: it is not a regular file", from_path);
		close (in);
		return false;
	}
	AtomicFile out (to_path);
	if (!out.open (why)) {
		close (in);
		return false;
	}
	/* a copy keeps the mode of what it copies */
	fchmod (out.fd (), st.st_mode & 07777);

	bool ok = true;
	char buf[65536];
	for (;;) {
		ssize_t n = read (in, buf, sizeof (buf));
		if (n < 0 && errno == EINTR) {
			continue;
		}
		if (n <= 0) {
			ok = (n == 0);
			if (!ok) {
				why = string_compose ("cannot read %1: %2", from_path, strerror (errno));
			}
			break;
		}
		if (!out.write (buf, (size_t) n, why)) {
			ok = false;
			break;
		}
	}
	close (in);
	// The commit is reached only when the source was read to its end and all of it was written.
	return ok && out.commit (why);
}

bool
copy_file (std::string const& from_path, std::string const& to_path)
{
	std::string why;
	return copy_file (from_path, to_path, why);
}

namespace {

/* chain: the source folders on the way down; copy_root: the top of the
   copy, which must not be copied into itself when it lies in the source */
bool
copy_tree (std::string const& from_dir, std::string const& to_dir, FolderChain& chain, FolderId const& copy_root)
{
	bool ok = true;
	for (auto const& n : entries_of (from_dir)) {
		std::string const from = Glib::build_filename (from_dir, n);
		std::string const to = Glib::build_filename (to_dir, n);
		switch (kind_of (from)) {
		case Kind::Folder: {
			FolderId id;
			// A folder skipped here is not an error. Copying "a" to "a/b" meets "a/b" as a source
			// folder; entering it would copy the copy into itself without end.
			if (!folder_id (from, id) || id == copy_root || on_chain (chain, id)) {
				break;
			}
			if (kind_of (to) != Kind::Folder && g_mkdir_with_parents (to.c_str (), 0755) != 0) {
				ok = false;
				break;
			}
			chain.push_back (id);
			// The call stands before "&& ok" so that it runs even after an earlier failure: one
			// bad file does not stop the rest from being copied.
			ok = copy_tree (from, to, chain, copy_root) && ok;
			chain.pop_back ();
			break;
		}
		case Kind::File:
			ok = copy_file (from, to) && ok;
			break;
		// Broken links, devices and the like are left out, and the result stays good.
		default:
			break;
		}
	}
	return ok;
}

} // anonymous namespace

// Merges the contents of from_dir into to_dir, which is made if needed. False means that something
// could not be copied; what was copied stays.
bool
copy_recurse (std::string const& from_dir, std::string const& to_dir)
{
	FolderId from_id;
	if (!folder_id (from_dir, from_id)) {
		return false;
	}
	if (kind_of (to_dir) != Kind::Folder && g_mkdir_with_parents (to_dir.c_str (), 0755) != 0) {
		return false;
	}
	// Taken after the folder is made, as only an existing folder has an identity.
	FolderId to_id;
	if (!folder_id (to_dir, to_id)) {
		return false;
	}
	if (to_id == from_id) {
		return true; /* already there */
	}
	FolderChain chain { from_id };
	return copy_tree (from_dir, to_dir, chain, to_id);
}

int
remove_directory (std::string const& dir)
{
	struct stat st;
	// lstat keeps links from being followed: a link to a folder is removed itself, and what it
	// points to stays.
	if (lstat (dir.c_str (), &st) != 0) {
		return -1;
	}
	if (!S_ISDIR (st.st_mode)) {
		return unlink (dir.c_str ());
	}
	int result = 0;
	for (auto const& n : entries_of (dir)) {
		if (remove_directory (Glib::build_filename (dir, n)) != 0) {
			// Goes on with the other entries after a failure, so as much as possible is removed
			// and -1 is returned at the end.
			result = -1;
		}
	}
	if (rmdir (dir.c_str ()) != 0) {
		result = -1;
	}
	return result;
}

bool
hard_link (std::string const& existing_file, std::string const& new_path)
{
	return link (existing_file.c_str (), new_path.c_str ()) == 0;
}

bool
exists_and_writable (std::string const& path)
{
	struct stat st;
	// Folders pass as well as files.
	return stat (path.c_str (), &st) == 0 && access (path.c_str (), W_OK) == 0;
}

// True when needle is haystack or lies below it. Links and ".." are resolved first where the path
// exists; a path that cannot be resolved is compared as given.
bool
path_is_within (std::string const& haystack, std::string const& needle)
{
	auto resolved = [] (std::string const& p) {
		if (char* r = realpath (p.c_str (), nullptr)) {
			std::string s (r);
			free (r);
			return s;
		}
		return p;
	};
	std::string const h = resolved (haystack);
	std::string const n = resolved (needle);
	if (h.empty () || n.compare (0, h.size (), h) != 0) {
		return false;
	}
	// A common prefix is not enough: "/a/bc" starts with "/a/b", but the next character is "c",
	// not a slash. The root needs its own case because it already ends in the slash.
	return n.size () == h.size () || n[h.size ()] == '/' || h == "/";
}

std::string
basename_nosuffix (std::string const& path)
{
	std::string base = Glib::path_get_basename (path);
	std::string::size_type dot = base.rfind ('.');
	// Only the last suffix goes: "a.tar.gz" gives "a.tar". A name whose only dot comes first, such
	// as ".profile", is kept whole.
	if (dot == std::string::npos || dot == 0) {
		return base;
	}
	return base.substr (0, dot);
}

std::string
downcase (std::string const& str)
{
	std::string s (str);
	// tolower is undefined for negative values, so characters are taken as unsigned. It works byte
	// by byte and does not handle multi-byte letters.
	std::transform (s.begin (), s.end (), s.begin (), [] (unsigned char c) { return std::tolower (c); });
	return s;
}

std::string
downcase (char const* str)
{
	// A null pointer is treated as an empty string.
	return downcase (std::string (str ? str : ""));
}

void
split (std::string const& str, std::vector<std::string>& result, char splitchar)
{
	std::string::size_type start = 0;
	// Empty pieces are dropped: "a,,b" split at "," gives "a" and "b". After the last piece start
	// is one past the size, which ends the loop.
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
