/* Session archives: a tar stream compressed with xz, holding one session
 * folder. Extraction reads it with liblzma and its own tar reader, into a
 * hidden folder beside the target that is renamed into place only once
 * everything is out, so a damaged archive leaves nothing half-written.
 * Only folders and plain files are taken; an entry outside the session
 * folder (an absolute path, "..") or of another kind (a link, a device)
 * refuses the whole archive. */
#include "sorrel/session_utils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/stat.h>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <lzma.h>

#include <kiln/file_utils.h>

#include "sorrel/filename_extensions.h"

namespace SORREL {

namespace {

enum InflateResult {
	inflate_ok = 0,
	cannot_read = -1,
	damaged = -2,
	no_session = -3,
	folder_exists = -4,
	unsafe_entry = -5,
	cannot_write = -6,
};

/* the decompressed bytes of an xz file, read in exact amounts */
class XzReader
{
public:
	~XzReader ()
	{
		lzma_end (&_s);
		if (_f) {
			fclose (_f);
		}
	}

	bool open (std::string const& path)
	{
		_f = g_fopen (path.c_str (), "rb");
		return _f && lzma_stream_decoder (&_s, UINT64_MAX, LZMA_CONCATENATED) == LZMA_OK;
	}

	/* false at the end of the data or on damage (then damaged () says so) */
	bool read (uint8_t* out, size_t n)
	{
		_s.next_out = out;
		_s.avail_out = n;
		while (_s.avail_out > 0) {
			if (_s.avail_in == 0 && !_eof) {
				_s.next_in = _in;
				_s.avail_in = fread (_in, 1, sizeof (_in), _f);
				if (ferror (_f)) {
					_damaged = true;
					return false;
				}
				_eof = feof (_f);
			}
			lzma_ret const r = lzma_code (&_s, _eof ? LZMA_FINISH : LZMA_RUN);
			if (r == LZMA_STREAM_END) {
				return _s.avail_out == 0;
			}
			if (r != LZMA_OK) {
				_damaged = true;
				return false;
			}
		}
		return true;
	}

	bool damaged () const { return _damaged; }

private:
	FILE* _f = nullptr;
	lzma_stream _s = LZMA_STREAM_INIT;
	uint8_t _in[65536];
	bool _eof = false;
	bool _damaged = false;
};

bool
parse_octal (char const* p, size_t n, uint64_t& v)
{
	v = 0;
	size_t i = 0;
	while (i < n && (p[i] == ' ' || p[i] == '\0')) {
		++i;
	}
	bool any = false;
	for (; i < n && p[i] >= '0' && p[i] <= '7'; ++i) {
		v = v * 8 + (uint64_t) (p[i] - '0');
		any = true;
	}
	for (; i < n; ++i) {
		if (p[i] != ' ' && p[i] != '\0') {
			return false;
		}
	}
	return any;
}

bool
parse_size (uint8_t const* h, uint64_t& v)
{
	if (h[124] & 0x80) {
		/* base-256, for sizes past 8 GB */
		v = 0;
		for (int i = 125; i < 136; ++i) {
			v = (v << 8) | h[i];
		}
		return true;
	}
	return parse_octal ((char const*) h + 124, 12, v);
}

bool
checksum_ok (uint8_t const* h)
{
	uint64_t want;
	if (!parse_octal ((char const*) h + 148, 8, want)) {
		return false;
	}
	uint64_t sum = 0;
	for (int i = 0; i < 512; ++i) {
		sum += (i >= 148 && i < 156) ? ' ' : h[i];
	}
	return sum == want;
}

std::string
field (uint8_t const* h, size_t at, size_t n)
{
	char const* p = (char const*) h + at;
	return std::string (p, strnlen (p, n));
}

/* the entry's path split at '/', "." parts dropped; false for a path that
 * would leave the folder it is extracted into */
bool
safe_parts (std::string const& path, std::vector<std::string>& parts)
{
	parts.clear ();
	if (path.empty () || path[0] == '/') {
		return false;
	}
	size_t at = 0;
	while (at <= path.size ()) {
		size_t const slash = path.find ('/', at);
		std::string const part = path.substr (at, slash == std::string::npos ? std::string::npos : slash - at);
		if (part == "..") {
			return false;
		}
		if (!part.empty () && part != ".") {
			parts.push_back (part);
		}
		if (slash == std::string::npos) {
			break;
		}
		at = slash + 1;
	}
	return !parts.empty ();
}

/* the "path" record of a pax extended header */
std::string
pax_path (std::string const& data)
{
	size_t at = 0;
	while (at < data.size ()) {
		size_t const space = data.find (' ', at);
		if (space == std::string::npos) {
			break;
		}
		size_t const len = strtoul (data.c_str () + at, nullptr, 10);
		if (len == 0 || at + len > data.size ()) {
			break;
		}
		std::string const rec = data.substr (space + 1, at + len - space - 2);
		if (rec.compare (0, 5, "path=") == 0) {
			return rec.substr (5);
		}
		at += len;
	}
	return std::string ();
}

class TarExtractor
{
public:
	TarExtractor (XzReader& r, std::string const& into)
		: _r (r)
		, _into (into)
	{
	}

	int run ()
	{
		uint8_t h[512];
		std::string long_name;
		for (;;) {
			if (!_r.read (h, 512)) {
				/* an archive ends with zero blocks; a stream that stops
				 * earlier is cut short */
				return damaged;
			}
			bool zero = true;
			for (uint8_t b : h) {
				zero = zero && b == 0;
			}
			if (zero) {
				return _top.empty () ? no_session : inflate_ok;
			}
			uint64_t size;
			if (!checksum_ok (h) || !parse_size (h, size)) {
				return damaged;
			}
			char const type = (char) h[156];
			std::string name = field (h, 0, 100);
			if (memcmp (h + 257, "ustar", 5) == 0 && h[345]) {
				name = field (h, 345, 155) + "/" + name;
			}
			if (!long_name.empty ()) {
				name = long_name;
				long_name.clear ();
			}

			if (type == 'x' || type == 'L' || type == 'g') {
				std::string data;
				if (size > (1 << 20) || !read_all (size, data)) {
					return damaged;
				}
				if (type == 'x') {
					long_name = pax_path (data);
				} else if (type == 'L') {
					long_name = std::string (data.c_str ());
				}
				continue;
			}

			std::vector<std::string> parts;
			if (!safe_parts (name, parts) || (type != '5' && parts.size () < 2)) {
				return unsafe_entry;
			}
			if (_top.empty ()) {
				_top = parts[0];
			} else if (parts[0] != _top) {
				return unsafe_entry;
			}
			std::string path = _into;
			for (size_t i = 0; i + 1 < parts.size (); ++i) {
				path = Glib::build_filename (path, parts[i]);
				if (g_mkdir_with_parents (path.c_str (), 0755) != 0) {
					return cannot_write;
				}
			}
			path = Glib::build_filename (path, parts.back ());

			if (type == '5') {
				if (g_mkdir_with_parents (path.c_str (), 0755) != 0) {
					return cannot_write;
				}
				if (!skip (size)) {
					return damaged;
				}
			} else if (type == '0' || type == '\0' || type == '7') {
				int const rv = write_file (path, size);
				if (rv) {
					return rv;
				}
			} else {
				/* links, devices and fifos have no place in a session */
				return unsafe_entry;
			}
		}
	}

	std::string const& top () const { return _top; }

private:
	XzReader& _r;
	std::string _into;
	std::string _top;

	bool read_all (uint64_t size, std::string& data)
	{
		data.resize ((size + 511) / 512 * 512);
		if (!data.empty () && !_r.read ((uint8_t*) &data[0], data.size ())) {
			return false;
		}
		data.resize (size);
		return true;
	}

	bool skip (uint64_t size)
	{
		uint8_t b[512];
		for (uint64_t n = (size + 511) / 512; n > 0; --n) {
			if (!_r.read (b, 512)) {
				return false;
			}
		}
		return true;
	}

	int write_file (std::string const& path, uint64_t size)
	{
		FILE* f = g_fopen (path.c_str (), "wb");
		if (!f) {
			return cannot_write;
		}
		std::vector<uint8_t> b (65536);
		uint64_t left = (size + 511) / 512 * 512;
		uint64_t data_left = size;
		bool ok = true;
		while (left > 0) {
			size_t const n = (size_t) std::min<uint64_t> (left, b.size ());
			if (!_r.read (b.data (), n)) {
				fclose (f);
				return damaged;
			}
			size_t const w = (size_t) std::min<uint64_t> (data_left, n);
			if (w && fwrite (b.data (), 1, w, f) != w) {
				ok = false;
			}
			data_left -= w;
			left -= n;
		}
		if (fclose (f) != 0 || !ok) {
			return cannot_write;
		}
		return inflate_ok;
	}
};

/* the snapshot to open: the one named after the folder, else the first */
std::string
snapshot_in (std::string const& folder, std::string const& name)
{
	std::string const suffix = statefile_suffix;
	if (Glib::file_test (Glib::build_filename (folder, name + suffix), Glib::FILE_TEST_IS_REGULAR)) {
		return name;
	}
	std::vector<std::string> found;
	Glib::Dir d (folder);
	for (std::string const& n : d) {
		if (n.size () > suffix.size () && n.compare (n.size () - suffix.size (), suffix.size (), suffix) == 0) {
			found.push_back (n.substr (0, n.size () - suffix.size ()));
		}
	}
	std::sort (found.begin (), found.end ());
	return found.empty () ? std::string () : found.front ();
}

} // namespace

int
inflate_session (std::string const& path, std::string const& parent, std::string& folder, std::string& snapshot)
{
	std::string const suf (session_archive_suffix);
	if (path.size () <= suf.size () || path.compare (path.size () - suf.size (), suf.size (), suf) != 0) {
		return 1;
	}
	XzReader r;
	if (!r.open (path)) {
		return cannot_read;
	}
	if (g_mkdir_with_parents (parent.c_str (), 0755) != 0) {
		return cannot_write;
	}
	std::string tmpl = Glib::build_filename (parent, ".inflating-XXXXXX");
	if (!g_mkdtemp (&tmpl[0])) {
		return cannot_write;
	}
	std::string const staging = tmpl;

	TarExtractor x (r, staging);
	int rv = x.run ();
	std::string const top = x.top ();
	std::string const target = Glib::build_filename (parent, top);
	std::string snap;
	if (rv == inflate_ok) {
		snap = snapshot_in (Glib::build_filename (staging, top), top);
		if (snap.empty ()) {
			rv = no_session;
		}
	}
	if (rv == inflate_ok && Glib::file_test (target, Glib::FILE_TEST_EXISTS)) {
		rv = folder_exists;
	}
	if (rv == inflate_ok && g_rename (Glib::build_filename (staging, top).c_str (), target.c_str ()) != 0) {
		rv = errno == EEXIST || errno == ENOTEMPTY ? folder_exists : cannot_write;
	}
	Kiln::remove_directory (staging);
	if (rv == inflate_ok) {
		folder = target;
		snapshot = snap;
	}
	return rv;
}

std::string
inflate_error (int code)
{
	switch (code) {
	case inflate_ok:
		return "No error";
	case cannot_read:
		return "The archive cannot be read";
	case damaged:
		return "The archive is damaged or cut short";
	case no_session:
		return "The archive holds no session";
	case folder_exists:
		return "A folder of the session's name exists already";
	case unsafe_entry:
		return "The archive holds an entry outside its session folder, or a link or device";
	case cannot_write:
		return "The session's files cannot be written";
	default:
		return "Unknown error";
	}
}

} // namespace SORREL
