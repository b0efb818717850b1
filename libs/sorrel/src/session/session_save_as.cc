#include "sorrel/session.h"

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <kiln/undo.h>
#include <kiln/xml++.h>

#include "sorrel/audio_file_source.h"

namespace SORREL {

namespace {

int64_t
file_size (std::string const& p)
{
	GStatBuf st;
	return g_stat (p.c_str (), &st) == 0 ? (int64_t) st.st_size : 0;
}

} // namespace

int
Session::save_as (SaveAs& req)
{
	req.failure_text.clear ();
	req.new_session_folder.clear ();
	if (req.new_name.empty () || session_name_is_legal (req.new_name)) {
		req.failure_text = "\"" + req.new_name + "\" is not a legal session name";
		return -1;
	}
	const std::string folder = Glib::build_filename (req.new_parent_folder, req.new_name);
	if (Glib::file_test (folder, Glib::FILE_TEST_EXISTS)) {
		req.failure_text = "\"" + folder + "\" already exists";
		return -1;
	}

	/* the state is written as the new session would see itself */
	const std::string old_path = _path;
	const std::string old_name = _name;
	const std::string old_snapshot = _snapshot_name;
	std::vector<std::pair<boost::shared_ptr<AudioFileSource>, std::string> > moved;
	auto put_back = [&] () {
		_path = old_path;
		_name = old_name;
		_snapshot_name = old_snapshot;
		for (auto& m : moved) {
			m.first->set_path (m.second);
		}
	};

	_path = folder + "/";
	_name = req.new_name;
	_snapshot_name = req.new_name;
	try {
		create_folders ();
	} catch (Failed const& e) {
		put_back ();
		req.failure_text = e.what ();
		return -1;
	}

	if (req.include_media && req.copy_media) {
		std::vector<boost::shared_ptr<AudioFileSource> > files;
		int64_t total = 0;
		for (auto const& s : sources ()) {
			boost::shared_ptr<AudioFileSource> afs = boost::dynamic_pointer_cast<AudioFileSource> (s.second);
			/* files from outside the session stay where they are unless asked */
			const bool inside = Glib::path_get_dirname (afs ? afs->path () : "") ==
				Glib::build_filename (old_path, "interchange", old_name, "audiofiles");
			if (afs && (inside || req.copy_external)) {
				files.push_back (afs);
				total += file_size (afs->path ());
			}
		}
		int64_t copied = 0;
		for (auto const& afs : files) {
			const std::string dst = Glib::build_filename (audio_path (), Glib::path_get_basename (afs->path ()));
			try {
				const std::string tmp = dst + ".tmp";
				Glib::file_set_contents (tmp, Glib::file_get_contents (afs->path ()));
				if (g_rename (tmp.c_str (), dst.c_str ()) != 0) {
					throw Glib::FileError (Glib::FileError::FAILED, "rename failed");
				}
			} catch (Glib::Error const& e) {
				put_back ();
				req.failure_text = "cannot copy \"" + afs->path () + "\": " + e.what ();
				return -1;
			}
			copied += file_size (dst);
			moved.push_back (std::make_pair (afs, afs->path ()));
			afs->set_path (dst);
			req.progress (total > 0 ? (float) copied / (float) total : 1.f, copied, total); /* EMIT SIGNAL */
		}
	}

	XMLTree tree;
	tree.set_root (req.include_media ? &get_state () : &get_template ());
	const int r = write_state_atomically (tree.write_buffer (), state_file_path (req.new_name));
	if (r) {
		put_back ();
		req.failure_text = "cannot write the new session file";
		return -1;
	}
	req.new_session_folder = folder;

	if (req.include_media && req.switch_to) {
		/* this session is the new one now: its history starts again */
		_history->clear ();
		set_clean ();
		return 0;
	}
	put_back ();
	return 0;
}

} // namespace SORREL
