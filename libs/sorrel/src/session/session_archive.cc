#include "sorrel/filename_extensions.h"
#include "sorrel/session.h"
#include "sorrel/session_directory.h"
#include "sorrel/session_utils.h"

#include <set>
#include <sndfile.h>
#include <stdlib.h>
#include <unistd.h>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <kiln/error.h>
#include <kiln/file_utils.h>
#include <kiln/xml++.h>

#include "sorrel/progress.h"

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
