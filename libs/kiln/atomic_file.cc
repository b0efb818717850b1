/*
 * Replaces a file so that readers see either the old contents or the new, never a mixture. open()
 * resolves links and creates a temporary beside the target, write() fills it, and commit() syncs
 * it, renames it over the target and syncs the folder. These methods share the descriptor and the
 * temporary's name; abort() drops both, and a failed commit or the destructor of an uncommitted
 * object ends there. Calls must come in that order, since write and commit refuse an object that
 * is not open.
 */
#include "kiln/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "kiln/compose.h"
#include "kiln/file_utils.h"

namespace Kiln {

namespace {

const char tmp_suffix[] = ".tmp";
/* mkstemps's six characters and the dot before them */
const size_t unique_len = 7;

/* The umask, read without changing it (umask () sets it, which another
   thread might see). */
mode_t
current_umask ()
{
	std::ifstream status ("/proc/self/status");
	std::string line;
	while (std::getline (status, line)) {
		if (line.compare (0, 6, "Umask:") == 0) {
			// The field is octal: a line ending in 0022 gives 022. strtoul skips the blanks after
			// the colon.
			return (mode_t) strtoul (line.c_str () + 6, nullptr, 8) & 0777;
		}
	}
	// Without a readable /proc or an Umask line, assume the common default.
	return 022;
}

// The result can be opened or prefixed as it is: "a/b" gives "a", "/b" gives "/" and "b" gives
// ".".
std::string
folder_of (std::string const& path)
{
	std::string::size_type slash = path.rfind ('/');
	return slash == std::string::npos ? std::string (".") : path.substr (0, slash == 0 ? 1 : slash);
}

std::string
name_of (std::string const& path)
{
	std::string::size_type slash = path.rfind ('/');
	return slash == std::string::npos ? path : path.substr (slash + 1);
}

bool
is_unique_char (char c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

AtomicFile::AtomicFile (std::string const& path, Temporary kind)
	: _path (path)
	, _target (path)
	, _kind (kind)
{
}

AtomicFile::AtomicFile (std::string const& path, std::string const& name_template)
	: _path (path)
	, _target (path)
	, _kind (named_temporary)
	, _name_template (name_template)
{
}

AtomicFile::~AtomicFile ()
{
	if (!_committed) {
		abort ();
	}
}

bool
AtomicFile::open (std::string& why)
{
	if (_fd >= 0) {
		return true;
	}
	if (!may_replace_file (_path, why)) {
		return false;
	}
	/* replace what a link points at, not the link itself */
	_target = _path;
	struct stat lst;
	if (lstat (_target.c_str (), &lst) == 0 && S_ISLNK (lst.st_mode)) {
		if (char* real = realpath (_target.c_str (), nullptr)) {
			_target = real;
			free (real);
		}
	}
	std::string tmp;
	int fd;
	if (_kind == fixed_temporary) {
		/* what a stopped writer left (even a link or a FIFO) is made anew */
		tmp = _target + tmp_suffix;
		unlink (tmp.c_str ());
		// O_EXCL makes this fail if the name reappears after the unlink. Mode 0600 keeps the
		// contents private until the fchmod below.
		fd = ::open (tmp.c_str (), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
	} else if (_kind == named_temporary) {
		// mkostemp needs the template to end in XXXXXX and writes the chosen name back into the
		// buffer, hence the mutable copy.
		std::string tmpl = folder_of (_target) + "/" + _name_template;
		std::vector<char> name (tmpl.begin (), tmpl.end ());
		name.push_back ('\0');
		fd = mkostemp (name.data (), O_CLOEXEC);
		tmp = name.data ();
	} else {
		std::string tmpl = _target + ".XXXXXX" + tmp_suffix;
		std::vector<char> name (tmpl.begin (), tmpl.end ());
		name.push_back ('\0');
		fd = mkostemps (name.data (), (int) strlen (tmp_suffix), O_CLOEXEC);
		tmp = name.data ();
	}
	if (fd < 0) {
		why = string_compose ("cannot create a file beside %1: %2", _path, strerror (errno));
		return false;
	}
	_fd = fd;
	_tmp = tmp;
	_committed = false;
	/* the mode of the file replaced; a new one gets what a plain open would */
	struct stat st;
	// With umask 022 a new file gets 0644. fchmod ignores the umask, so it is applied here by
	// hand.
	mode_t mode = 0666 & ~current_umask ();
	if (stat (_target.c_str (), &st) == 0) {
		mode = st.st_mode & 07777;
	}
	fchmod (_fd, mode);
	return true;
}

bool
AtomicFile::write (void const* data, size_t size, std::string& why)
{
	if (_fd < 0) {
		why = string_compose ("cannot write %1: it is not open", _path);
		return false;
	}
	char const* p = static_cast<char const*> (data);
	// A write may take only part of the data, so the loop goes on from where it stopped; a signal
	// just repeats the call.
	while (size > 0) {
		ssize_t n = ::write (_fd, p, size);
		if (n < 0 && errno == EINTR) {
			continue;
		}
		if (n <= 0) {
			/* a full disk reports 0 written or ENOSPC */
			why = string_compose ("cannot write %1: %2", _path, strerror (n < 0 ? errno : ENOSPC));
			return false;
		}
		p += n;
		size -= (size_t) n;
	}
	return true;
}

bool
AtomicFile::write (std::string const& text, std::string& why)
{
	return write (text.data (), text.size (), why);
}

bool
AtomicFile::commit (std::string& why)
{
	if (_fd < 0) {
		why = string_compose ("cannot write %1: it is not open", _path);
		return false;
	}
	/* delayed write errors (a full disk) show at the sync or the close */
	int err = 0;
	if (fsync (_fd) != 0) {
		err = errno;
	}
	if (close (_fd) != 0 && err == 0) {
		err = errno;
	}
	// Cleared before abort() can run, which would otherwise close the descriptor again.
	_fd = -1;
	if (err != 0) {
		why = string_compose ("cannot write %1: %2", _path, strerror (err));
		abort ();
		return false;
	}
	if (rename (_tmp.c_str (), _target.c_str ()) != 0) {
		why = string_compose ("cannot replace %1: %2", _path, strerror (errno));
		abort ();
		return false;
	}
	// The temporary's name is gone after the rename; forgetting it keeps abort() from unlinking a
	// later file of that name.
	_tmp.clear ();
	_committed = true;
	// A false result from here still means the new contents are in place; only their survival of a
	// crash is in doubt.
	return sync_folder_of (_target, why);
}

void
AtomicFile::abort ()
{
	if (_fd >= 0) {
		close (_fd);
		_fd = -1;
	}
	if (!_tmp.empty ()) {
		unlink (_tmp.c_str ());
		_tmp.clear ();
	}
}

// Matches only names with six random characters, as open() makes from its own template. For target
// "a.conf", "a.conf.Ab12Cd.tmp" has 6 + 7 + 4 = 17 characters, a dot at index 6 and letters or
// digits at 7 to 12. The fixed "a.conf.tmp" is too short to match.
bool
AtomicFile::is_temporary_of (std::string const& name, std::string const& target_name)
{
	const size_t suffix = strlen (tmp_suffix);
	if (target_name.empty () || name.size () != target_name.size () + unique_len + suffix ||
	    name.compare (0, target_name.size (), target_name) != 0 || name[target_name.size ()] != '.' ||
	    name.compare (name.size () - suffix, suffix, tmp_suffix) != 0) {
		return false;
	}
	for (size_t i = target_name.size () + 1; i < target_name.size () + unique_len; ++i) {
		if (!is_unique_char (name[i])) {
			return false;
		}
	}
	return true;
}

// Goes by name alone, so it must not run while another writer of this path has a temporary open.
void
AtomicFile::remove_stale_temporaries (std::string const& path)
{
	std::string const folder = folder_of (path);
	std::string const target = name_of (path);
	DIR* d = opendir (folder.c_str ());
	if (!d) {
		return;
	}
	std::vector<std::string> stale;
	while (struct dirent* e = readdir (d)) {
		if (is_temporary_of (e->d_name, target)) {
			stale.push_back (folder + "/" + e->d_name);
		}
	}
	closedir (d);
	for (std::string const& s : stale) {
		struct stat st;
		/* a link or a folder of that name is not ours */
		if (lstat (s.c_str (), &st) == 0 && S_ISREG (st.st_mode)) {
			unlink (s.c_str ());
		}
	}
}

bool
sync_folder_of (std::string const& path, std::string& why)
{
	/* a file system that cannot sync a folder (EINVAL) keeps the rename anyway */
	int dfd = ::open (folder_of (path).c_str (), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (dfd < 0) {
		why = string_compose ("%1 was written, but its folder cannot be synced: %2", path, strerror (errno));
		return false;
	}
	const bool synced = fsync (dfd) == 0 || errno == EINVAL;
	// Saved because close() may change errno.
	const int err = errno;
	close (dfd);
	if (!synced) {
		why = string_compose ("%1 was written, but its folder cannot be synced: %2", path, strerror (err));
		return false;
	}
	return true;
}

// The && chain stops at the first failure, whose reason stays in why; the destructor of f then
// removes the temporary.
bool
write_file_atomically (std::string const& path, std::string const& contents, std::string& why,
		       AtomicFile::Temporary kind)
{
	AtomicFile f (path, kind);
	return f.open (why) && f.write (contents, why) && f.commit (why);
}

} // namespace Kiln
