/* Session archives: a tar stream compressed with xz, holding one session
 * folder. Writing goes through Kiln::FileArchive from a copy of the
 * session made for it (save-as with every file), optionally re-encoded.
 * Extraction goes through Kiln::FileArchive too, into a hidden folder
 * beside the target that is renamed into place only once everything is
 * out, so a damaged archive leaves nothing half-written. An entry the
 * reader refuses (outside the folder, a link out, a device or pipe, an
 * entry behind a link), one beside the session folder or a link that
 * leads out of the session folder refuses the whole archive. */
#include "sorrel/session_utils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <kiln/atomic_file.h>
#include <kiln/error.h>
#include <kiln/file_archive.h>
#include <kiln/file_utils.h>
#include <kiln/xml++.h>

#include "sorrel/filename_extensions.h"
#include "sorrel/progress.h"
#include "sorrel/session.h"
#include "sorrel/session_directory.h"
#include "sorrel/session_state.h"
#include "state_check.h"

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

/* a link that leads out of the session folder once the folder is moved
 * into place (the reader only keeps links inside the extraction folder);
 * why, or empty */
std::string
link_out_of_session (std::string const& staging, std::string const& top)
{
	namespace fs = std::filesystem;
	std::error_code ec;
	auto link_of = [&staging] (std::string const& path, std::string& text) {
		std::error_code e;
		fs::path const p = fs::path (staging) / path;
		if (!fs::is_symlink (fs::symlink_status (p, e))) {
			return false;
		}
		text = fs::read_symlink (p, e).string ();
		return true;
	};
	for (fs::recursive_directory_iterator i (fs::path (staging) / top, ec), end; !ec && i != end;
	     i.increment (ec)) {
		if (!i->is_symlink (ec)) {
			continue;
		}
		std::string const name = i->path ().lexically_relative (staging).string ();
		std::string text, where;
		link_of (name, text);
		std::string const why = Kiln::FileArchive::link_destination (name, text, link_of, where);
		if (!why.empty ()) {
			return "the archive entry \"" + name + "\" " + why;
		}
		if (where != top && where.compare (0, top.size () + 1, top + "/") != 0) {
			return "the archive entry \"" + name + "\" is a link that leads outside the session folder";
		}
	}
	return ec ? "the extracted folder cannot be read: " + ec.message () : std::string ();
}

} // namespace

int
inflate_session (std::string const& path, std::string const& parent, std::string& folder, std::string& snapshot)
{
	std::string const suf (session_archive_suffix);
	if (path.size () <= suf.size () || path.compare (path.size () - suf.size (), suf.size (), suf) != 0) {
		return 1;
	}
	FILE* f = g_fopen (path.c_str (), "rb");
	if (!f) {
		return cannot_read;
	}
	/* the reader takes any compression; a session archive is xz */
	static unsigned char const xz_magic[6] = { 0xfd, '7', 'z', 'X', 'Z', 0 };
	unsigned char magic[6] = { 0 };
	bool const is_xz = fread (magic, 1, 6, f) == 6 && memcmp (magic, xz_magic, 6) == 0;
	fclose (f);
	if (!is_xz) {
		return damaged;
	}
	if (g_mkdir_with_parents (parent.c_str (), 0755) != 0) {
		return cannot_write;
	}
	std::string tmpl = Glib::build_filename (parent, ".inflating-XXXXXX");
	if (!g_mkdtemp (&tmpl[0])) {
		return cannot_write;
	}
	std::string const staging = tmpl;

	Kiln::FileArchive fa (path);
	int rv = inflate_ok;
	std::string refused;
	if (fa.inflate (staging)) {
		switch (fa.failure ()) {
		case Kiln::FileArchive::UnsafeEntry:
			rv = unsafe_entry;
			refused = fa.error ();
			break;
		case Kiln::FileArchive::CannotWrite:
			rv = cannot_write;
			break;
		default:
			rv = damaged;
			break;
		}
	}
	/* one session folder and nothing beside it */
	std::string top;
	if (rv == inflate_ok) {
		std::vector<std::string> names;
		Glib::Dir d (staging);
		names.assign (d.begin (), d.end ());
		std::sort (names.begin (), names.end ());
		std::string const first = names.empty () ? std::string () : Glib::build_filename (staging, names[0]);
		bool const first_is_folder = !names.empty () && Glib::file_test (first, Glib::FILE_TEST_IS_DIR) &&
					     !Glib::file_test (first, Glib::FILE_TEST_IS_SYMLINK);
		if (names.empty ()) {
			rv = no_session;
		} else if (names.size () > 1 || !first_is_folder) {
			rv = unsafe_entry;
			refused = "the archive entry \"" + names[first_is_folder ? 1 : 0] +
				  "\" lies beside the session folder";
		} else {
			top = names[0];
			refused = link_out_of_session (staging, top);
			if (!refused.empty ()) {
				rv = unsafe_entry;
			}
		}
	}
	if (rv == unsafe_entry) {
		/* which one, so the user can tell a damaged archive from a hostile one */
		Kiln::error << "The archive \"" << path << "\" was not extracted: " << refused << endmsg;
	}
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
		return "The archive holds an entry outside its session folder, or a link, device or pipe";
	case cannot_write:
		return "The session's files cannot be written";
	default:
		return "Unknown error";
	}
}

} // namespace SORREL

namespace SORREL {

namespace {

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
	Kiln::AtomicFile file (out_path);
	if (!file.open (*why)) {
		sf_close (in);
		return std::string ();
	}
	SNDFILE* out = sf_open_fd (file.fd (), SFM_WRITE, &out_info, SF_FALSE);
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
	if (!ok || !file.commit (*why)) {
		if (why->empty ()) {
			*why = "cannot write " + out_path;
		}
		return std::string ();
	}
	return out_path;
}

} // namespace

int
SessionState::archive_session (std::string const& dest, std::string const& name, ArchiveEncode compress_audio,
			       Kiln::FileArchive::CompressionLevel compression_level, bool only_used_sources,
			       Progress* progress)
{
	if (name.empty () || Session::session_name_is_legal (name)) {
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
		/* an unused playlist's regions need their sources too: the loader
		 * refuses a region without its source */
		std::set<Kiln::ID> used;
		for (const char* which : { "Playlists", "UnusedPlaylists" }) {
			if (XMLNode const* pl = tree.root ()->child (which)) {
				region_source_ids (*pl, used);
			}
		}
		std::vector<std::string> unused;
		for (XMLNode const* s : sources->children ("Source")) {
			std::string id, file;
			Kiln::ID sid (uint64_t (0));
			if (s->get_property ("id", id) && s->get_property ("id", sid) && !used.count (sid)) {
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
	if (changed && _session.write_state_atomically (*tree.root (), state)) {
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
