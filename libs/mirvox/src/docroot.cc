/*
 * Maps a requested name to a file or folder below one published folder, and percent-encodes or
 * decodes such names. set fixes the folder's link-free path and must succeed first; after that
 * open_file, folder and entry all start with resolve, which rejects climbing names, follows the
 * links and tests the result with inside. Only then do they look at what kind of thing was found.
 * Failures come back as Result values, which text and http_status turn into a message and a status
 * code.
 */
#include "mirvox/docroot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace Mirvox {

namespace {

std::string
real_path (std::string const& p, int& err)
{
	char buf[PATH_MAX];
	if (!realpath (p.c_str (), buf)) {
		err = errno;
		return std::string ();
	}
	err = 0;
	return buf;
}

// Compares whole components, so a/../b is caught while a..b is an ordinary name.
bool
has_dot_dot (std::string const& name)
{
	std::string::size_type start = 0;
	while (start <= name.size ()) {
		std::string::size_type end = name.find ('/', start);
		if (end == std::string::npos) {
			end = name.size ();
		}
		if (name.compare (start, end - start, "..") == 0) {
			return true;
		}
		start = end + 1;
	}
	return false;
}

int
hex (char c)
{
	if (c >= '0' && c <= '9') {
		return c - '0';
	}
	if (c >= 'a' && c <= 'f') {
		return c - 'a' + 10;
	}
	if (c >= 'A' && c <= 'F') {
		return c - 'A' + 10;
	}
	return -1;
}

} // namespace

bool
Docroot::set (std::string const& folder)
{
	int err;
	std::string const r = real_path (folder, err);
	struct stat sb;
	if (r.empty () || stat (r.c_str (), &sb) != 0 || !S_ISDIR (sb.st_mode)) {
		return false;
	}
	_given = folder;
	// An empty string for the root keeps the joined path at a single leading slash and tells
	// inside that any absolute path belongs.
	_real = r == "/" ? std::string () : r;
	return true;
}

bool
Docroot::inside (std::string const& real) const
{
	if (_real.empty ()) {
		return !real.empty () && real[0] == '/';
	}
	// The slash after the prefix matters: with /srv/video published, /srv/video2 starts with the
	// same characters but lies outside.
	return real == _real || (real.size () > _real.size () && real.compare (0, _real.size (), _real) == 0 &&
				 real[_real.size ()] == '/');
}

Docroot::Result
Docroot::resolve (std::string const& name, std::string& resolved) const
{
	/* a name never climbs, whatever the links below would make of it */
	if (name.find ('\0') != std::string::npos || has_dot_dot (name)) {
		return Outside;
	}
	std::string const joined = _real + "/" + name;
	int err;
	resolved = real_path (joined, err);
	if (resolved.empty ()) {
		// Only a permission error is told apart; a broken link or a loop of links also comes out
		// as Missing.
		return err == EACCES ? Unreadable : Missing;
	}
	return inside (resolved) ? Ok : Outside;
}

Docroot::Result
Docroot::open_file (std::string const& name, int& fd, std::string& resolved) const
{
	fd = -1;
	Result r = resolve (name, resolved);
	if (r != Ok) {
		return r;
	}
	int const f = ::open (resolved.c_str (), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
	if (f < 0) {
		return errno == EACCES ? Unreadable : Missing;
	}
	struct stat sb;
	if (fstat (f, &sb) != 0 || !S_ISREG (sb.st_mode)) {
		::close (f);
		return NotAFile;
	}
	/* the place was checked by name: a link swapped in since must not win */
	char link[PATH_MAX];
	std::string const self = "/proc/self/fd/" + std::to_string (f);
	// O_NOFOLLOW covers the last component alone, so a folder higher up may have changed; the
	// kernel's link for the descriptor names the file really opened. readlink adds no terminator,
	// hence the spare byte.
	ssize_t const n = readlink (self.c_str (), link, sizeof (link) - 1);
	if (n > 0) {
		link[n] = '\0';
		if (!inside (link)) {
			::close (f);
			return Outside;
		}
	}
	/* reads of a regular file block as they should */
	fcntl (f, F_SETFL, fcntl (f, F_GETFL) & ~O_NONBLOCK);
	fd = f;
	return Ok;
}

Docroot::Result
Docroot::folder (std::string const& name, std::string& resolved) const
{
	Result const r = resolve (name, resolved);
	if (r != Ok) {
		return r;
	}
	struct stat sb;
	if (stat (resolved.c_str (), &sb) != 0 || !S_ISDIR (sb.st_mode)) {
		return NotAFolder;
	}
	// Listing a folder needs read permission, and reaching its entries needs search permission.
	if (access (resolved.c_str (), R_OK | X_OK) != 0) {
		return Unreadable;
	}
	return Ok;
}

Docroot::Result
Docroot::entry (std::string const& name, bool& is_folder) const
{
	std::string resolved;
	Result const r = resolve (name, resolved);
	if (r != Ok) {
		return r;
	}
	struct stat sb;
	if (stat (resolved.c_str (), &sb) != 0) {
		return Missing;
	}
	is_folder = S_ISDIR (sb.st_mode);
	return (is_folder || S_ISREG (sb.st_mode)) ? Ok : NotAFile;
}

char const*
Docroot::text (Result r)
{
	switch (r) {
	case Ok:
		return "ok";
	case Outside:
		return "outside the docroot";
	case Missing:
		return "no such file";
	case NotAFile:
		return "not a regular file";
	case NotAFolder:
		return "not a folder";
	case Unreadable:
		return "not readable";
	}
	return "";
}

int
Docroot::http_status (Result r)
{
	switch (r) {
	case Ok:
		return 200;
	case Outside:
	case Unreadable:
		return 403;
	case Missing:
		return 404;
	case NotAFile:
	case NotAFolder:
		return 415;
	}
	return 500;
}

std::string
url_encode (std::string const& s, bool keep_slash)
{
	static char const digits[] = "0123456789ABCDEF";
	std::string out;
	out.reserve (s.size () * 3);
	// Unsigned, so that a byte above 127 gives indexes from 0 to 15: 0xE9 becomes %E9.
	for (unsigned char c : s) {
		if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
		    c == '.' || c == '_' || c == '~' || (keep_slash && c == '/')) {
			out += (char) c;
		} else {
			out += '%';
			out += digits[c >> 4];
			out += digits[c & 15];
		}
	}
	return out;
}

bool
url_decode (std::string const& s, std::string& out)
{
	out.clear ();
	for (std::string::size_type i = 0; i < s.size (); ++i) {
		char c = s[i];
		if (c == '%') {
			// Both digits must be there: %4 at the end fails, while %41 gives 4 * 16 + 1 = 65, the
			// letter A.
			if (i + 2 >= s.size ()) {
				return false;
			}
			int const a = hex (s[i + 1]);
			int const b = hex (s[i + 2]);
			if (a < 0 || b < 0) {
				return false;
			}
			c = (char) (a * 16 + b);
			i += 2;
		}
		if (c == '\0') {
			return false;
		}
		out += c;
	}
	return true;
}

} // namespace Mirvox
