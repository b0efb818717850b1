/* Session archives: a tar stream compressed with xz, holding one session
 * folder. Writing goes through Kiln::FileArchive from a copy of the
 * session made for it (save-as with every file), optionally re-encoded.
 * Extraction reads it with liblzma and its own tar reader, into a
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
#include <set>
#include <vector>

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <lzma.h>

#include <kiln/error.h>
#include <kiln/file_utils.h>
#include <kiln/xml++.h>

#include "sorrel/filename_extensions.h"
#include "sorrel/progress.h"
#include "sorrel/session.h"
#include "sorrel/session_directory.h"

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
				_refused = name;
				return unsafe_entry;
			}
			if (_top.empty ()) {
				_top = parts[0];
			} else if (parts[0] != _top) {
				_refused = name;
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
				_refused = name;
				return unsafe_entry;
			}
		}
	}

	std::string const& top () const { return _top; }
	/* the entry that made the archive unsafe */
	std::string const& refused () const { return _refused; }

private:
	XzReader& _r;
	std::string _into;
	std::string _top;
	std::string _refused;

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
	if (rv == unsafe_entry) {
		/* which one, so the user can tell a damaged archive from a hostile one */
		Kiln::error << "The archive \"" << path << "\" was not extracted: its entry \"" << x.refused ()
		            << "\" would lie outside its session folder, or is a link or device" << endmsg;
	}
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

namespace SORREL {

namespace {

/* the ids of the sources the regions of every playlist use */
void
used_source_ids (XMLNode const& node, std::set<std::string>& ids)
{
	if (node.name () == "Region") {
		for (uint32_t n = 0;; ++n) {
			std::string id;
			if (!node.get_property (("source-" + std::to_string (n)).c_str (), id)) {
				break;
			}
			ids.insert (id);
		}
	}
	for (XMLNode const* c : node.children ()) {
		used_source_ids (*c, ids);
	}
}

/* A copy of the audio file as FLAC beside it; the name of the copy, or
 * empty when it could not be written (why in *why). */
std::string
encode_flac (std::string const& path, int bits, std::string* why)
{
	SF_INFO in_info = {};
	SNDFILE* in = sf_open (path.c_str (), SFM_READ, &in_info);
	if (!in) {
		*why = sf_strerror (0);
		return std::string ();
	}
	std::string out_path = path;
	const size_t dot = out_path.rfind ('.');
	if (dot != std::string::npos && out_path.find ('/', dot) == std::string::npos) {
		out_path.erase (dot);
	}
	out_path += ".flac";
	SF_INFO out_info = {};
	out_info.samplerate = in_info.samplerate;
	out_info.channels = in_info.channels;
	out_info.format = SF_FORMAT_FLAC | (bits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24);
	const std::string tmp = out_path + ".tmp";
	SNDFILE* out = sf_open (tmp.c_str (), SFM_WRITE, &out_info);
	if (!out) {
		*why = sf_strerror (0);
		sf_close (in);
		return std::string ();
	}
	/* clipped, not wrapped, where a float file goes over full scale */
	sf_command (out, SFC_SET_CLIPPING, 0, SF_TRUE);
	std::vector<float> buf (4096 * (size_t) in_info.channels);
	sf_count_t n;
	bool ok = true;
	while ((n = sf_readf_float (in, buf.data (), 4096)) > 0) {
		if (sf_writef_float (out, buf.data (), n) != n) {
			*why = sf_strerror (out);
			ok = false;
			break;
		}
	}
	sf_close (in);
	ok = sf_close (out) == 0 && ok;
	if (!ok || ::rename (tmp.c_str (), out_path.c_str ()) != 0) {
		::unlink (tmp.c_str ());
		if (why->empty ()) {
			*why = "cannot write " + out_path;
		}
		return std::string ();
	}
	return out_path;
}

} // namespace

int
Session::archive_session (std::string const& dest, std::string const& name, ArchiveEncode compress_audio,
			  Kiln::FileArchive::CompressionLevel compression_level, bool only_used_sources,
			  Progress* progress)
{
	if (name.empty () || session_name_is_legal (name)) {
		Kiln::error << "\"" << name << "\" is not a legal archive name" << endmsg;
		return -1;
	}
	const std::string archive = Glib::build_filename (dest, name + session_archive_suffix);
	if (Glib::file_test (archive, Glib::FILE_TEST_EXISTS)) {
		Kiln::error << "\"" << archive << "\" exists already" << endmsg;
		return -1;
	}
	std::string tmpl = Glib::build_filename (dest, "." + name + "-XXXXXX");
	std::vector<char> buf (tmpl.begin (), tmpl.end ());
	buf.push_back ('\0');
	if (!mkdtemp (buf.data ())) {
		Kiln::error << "Cannot make a folder in \"" << dest << "\" to archive the session" << endmsg;
		return -1;
	}
	const std::string staging (buf.data ());
	/* the staging folder goes whatever happens */
	struct Remove {
		std::string p;
		~Remove () { Kiln::remove_directory (p); }
	} remove_staging { staging };

	if (progress) {
		progress->set_overall_progress (-1.f);
	}
	/* a copy of the session with every file it uses inside it */
	SaveAs req;
	req.new_parent_folder = staging;
	req.new_name = name;
	req.include_media = true;
	req.copy_media = true;
	req.copy_external = true;
	Kiln::ScopedConnection pc;
	req.progress.connect_same_thread (pc, [progress] (float f, int64_t, int64_t) {
		if (progress) {
			progress->set_overall_progress (f);
		}
		return true;
	});
	if (save_as (req)) {
		Kiln::error << "Cannot archive the session: " << req.failure_text << endmsg;
		return -1;
	}

	const std::string folder = req.new_session_folder;
	const std::string state = Glib::build_filename (folder, name + statefile_suffix);
	const std::string audio = SessionDirectory (folder).sound_path ();
	XMLTree tree;
	if (!tree.read (state) || !tree.root ()) {
		Kiln::error << "Cannot archive the session: " << tree.error_message () << endmsg;
		return -1;
	}
	XMLNode* sources = tree.root ()->child ("Sources");
	bool changed = false;
	if (sources && only_used_sources) {
		std::set<std::string> used;
		if (XMLNode const* pl = tree.root ()->child ("Playlists")) {
			used_source_ids (*pl, used);
		}
		std::vector<std::string> unused;
		for (XMLNode const* s : sources->children ("Source")) {
			std::string id, file;
			if (s->get_property ("id", id) && !used.count (id)) {
				unused.push_back (id);
				if (s->get_property ("file", file) && file.find ('/') == std::string::npos) {
					::unlink (Glib::build_filename (audio, file).c_str ());
				}
			}
		}
		for (std::string const& id : unused) {
			sources->remove_nodes_and_delete ("id", id);
			changed = true;
		}
	}
	if (sources && compress_audio != NO_ENCODE) {
		std::vector<XMLNode*> audio_sources;
		for (XMLNode* s : sources->children ("Source")) {
			std::string type, file;
			if (s->get_property ("type", type) && type == "audio" && s->get_property ("file", file) &&
			    file.find ('/') == std::string::npos &&
			    Glib::file_test (Glib::build_filename (audio, file), Glib::FILE_TEST_IS_REGULAR)) {
				audio_sources.push_back (s);
			}
		}
		if (progress) {
			progress->set_overall_progress (2.f);
		}
		size_t done = 0;
		for (XMLNode* s : audio_sources) {
			std::string file;
			s->get_property ("file", file);
			const std::string from = Glib::build_filename (audio, file);
			std::string why;
			const std::string to = encode_flac (from, compress_audio == FLAC_16BIT ? 16 : 24, &why);
			if (to.empty ()) {
				Kiln::error << "Cannot encode \"" << from << "\" for the archive: " << why << endmsg;
				return -1;
			}
			if (to != from) {
				::unlink (from.c_str ());
			}
			s->set_property ("file", Glib::path_get_basename (to));
			changed = true;
			if (progress) {
				progress->set_overall_progress ((float) ++done / (float) audio_sources.size ());
			}
		}
	}
	if (changed && write_state_atomically (*tree.root (), state)) {
		return -1;
	}
	::unlink ((state + backup_suffix).c_str ());

	if (progress) {
		progress->set_overall_progress (-1.f);
	}
	Kiln::FileArchive fa (archive);
	Kiln::ScopedConnection ac;
	fa.progress.connect_same_thread (ac, [progress] (size_t done, size_t total) {
		if (progress && total > 0) {
			progress->set_overall_progress ((float) done / (float) total);
		}
	});
	if (fa.create (folder, compression_level)) {
		Kiln::error << "Cannot write the session archive: " << fa.error () << endmsg;
		return -1;
	}
	return 0;
}

} // namespace SORREL
