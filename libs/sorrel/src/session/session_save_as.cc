/*
 * Copies a session to a new folder, renames it in place, and removes or renames single snapshots.
 * Saving under a new name works by giving the live session the new path and names for a while, so
 * that the ordinary folder and state code writes the copy, and then either keeping them or putting
 * the old ones back. Renaming moves the folders on disk first and then points the session and its
 * sources at them. The snapshot functions touch only files, and the current snapshot name where it
 * is affected.
 */
#include "sorrel/session.h"
#include "sorrel/session_directory.h"
#include "sorrel/session_media.h"
#include "sorrel/session_state.h"
#include "sorrel/session_undo.h"

#include <set>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <stdio.h>
#include <unistd.h>

#include <kiln/undo.h>
#include <kiln/xml++.h>

#include <kiln/error.h>
#include <kiln/file_utils.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/midi_source.h"
#include "sorrel/silent_file_source.h"

#include "session_lock.h"

namespace SORREL {

namespace {

// A file that can't be examined counts as 0 bytes. The sizes serve only for reporting progress, so
// this does not stop a copy.
int64_t
file_size (std::string const& p)
{
	GStatBuf st;
	return g_stat (p.c_str (), &st) == 0 ? (int64_t) st.st_size : 0;
}

} // namespace

// Returns 0 on success and -1 on failure, with the reason in failure_text. new_session_folder is
// filled in only once the new state file has been written.
int
SessionState::save_as (SaveAs& req)
{
	req.failure_text.clear ();
	req.new_session_folder.clear ();
	// Despite its name, session_name_is_legal gives a true value for a name that must be refused;
	// the other functions here read it the same way.
	if (req.new_name.empty () || Session::session_name_is_legal (req.new_name)) {
		req.failure_text = "\"" + req.new_name + "\" is not a legal session name";
		return -1;
	}
	const std::string folder = Glib::build_filename (req.new_parent_folder, req.new_name);
	if (Glib::file_test (folder, Glib::FILE_TEST_EXISTS)) {
		req.failure_text = "\"" + folder + "\" already exists";
		return -1;
	}

	/* the state is written as the new session would see itself */
	const std::string old_path = _session._path;
	const std::string old_name = _session._name;
	const std::string old_snapshot = _session._snapshot_name;
	std::vector<std::pair<boost::shared_ptr<AudioFileSource>, std::string>> moved;
	std::vector<std::pair<boost::shared_ptr<MidiSource>, std::string>> moved_midi;
	// Undoes the temporary change of identity: paths of moved sources, session path and names.
	// Every exit after this point must call it, except the one where the session becomes the copy.
	auto put_back = [&] () {
		for (auto& m : moved_midi) {
			m.first->set_path (m.second);
		}
		_session._path = old_path;
		_session._name = old_name;
		_session._snapshot_name = old_snapshot;
		for (auto& m : moved) {
			m.first->set_path (m.second);
		}
	};

	_session._path = folder + "/";
	_session._name = xml_valid_text (req.new_name);
	_session._snapshot_name = req.new_name;
	/* the copy that this session becomes is held from the start */
	std::unique_ptr<SessionLock> new_lock;
	try {
		_session.create_folders ();
		// The lock is taken only if the session will move into the copy; otherwise new_lock stays
		// empty.
		if (req.include_media && req.switch_to) {
			new_lock.reset (new SessionLock (folder));
		}
	} catch (Session::Failed const& e) {
		put_back ();
		req.failure_text = e.what ();
		return -1;
	}

	if (req.include_media && req.copy_media) {
		/* audio and MIDI files alike, so the copy stands on its own */
		struct Copy {
			boost::shared_ptr<AudioFileSource> audio;
			boost::shared_ptr<MidiSource> midi;
			std::string path () const { return audio ? audio->path () : midi->path (); }
		};
		const std::string old_audio = SessionDirectory (old_path).sound_path ();
		const std::string old_midi = SessionDirectory (old_path).midi_path ();
		std::vector<Copy> files;
		std::set<std::string> counted;
		int64_t total = 0;
		for (auto const& s : _session.media ().sources ()) {
			Copy c;
			c.audio = boost::dynamic_pointer_cast<AudioFileSource> (s.second);
			c.midi = boost::dynamic_pointer_cast<MidiSource> (s.second);
			/* a stand-in for a missing file has nothing to copy */
			if (!c.audio && (!c.midi || c.midi->missing ())) {
				continue;
			}
			/* files from outside the session stay where they are unless asked */
			const bool inside = Glib::path_get_dirname (c.path ()) == (c.audio ? old_audio : old_midi);
			if (inside || req.copy_external) {
				files.push_back (c);
				// Sources that share a file add its size once, to match the copy loop, which also
				// copies it once.
				if (counted.insert (c.path ()).second) {
					total += file_size (c.path ());
				}
			}
		}
		int64_t copied = 0;
		std::set<std::string> done;
		for (auto const& c : files) {
			// The old path is read before set_path changes it, as it is needed for the copy, for
			// done and for put_back.
			const std::string from = c.path ();
			const std::string dst =
				Glib::build_filename (c.audio ? _session.audio_path () : _session.midi_path (),
						      Glib::path_get_basename (from));
			/* the channels of a file are sources of their own: copied once */
			if (done.insert (from).second) {
				try {
					if (g_mkdir_with_parents (Glib::path_get_dirname (dst).c_str (), 0755) != 0) {
						throw Glib::FileError (Glib::FileError::FAILED,
								       "cannot make its folder");
					}
					std::string why;
					if (!Kiln::copy_file (from, dst, why)) {
						throw Glib::FileError (Glib::FileError::FAILED, why);
					}
				} catch (Glib::Error const& e) {
					put_back ();
					req.failure_text = "cannot copy \"" + from + "\": " + e.what ();
					return -1;
				}
				copied += file_size (dst);
			}
			if (c.audio) {
				// The source is recorded with its old path before it is moved, so that put_back
				// can restore it if a later copy fails.
				moved.push_back (std::make_pair (c.audio, from));
				c.audio->set_path (dst);
			} else {
				moved_midi.push_back (std::make_pair (c.midi, from));
				c.midi->set_path (dst);
			}
			// If the total is 0, the progress is reported as complete instead of dividing by zero.
			req.progress (total > 0 ? (float) copied / (float) total : 1.f, copied,
				      total); /* EMIT SIGNAL */
		}
	}

	// The state is taken while the sources carry their new paths, so the new file refers to the
	// copies. Without media a template is written instead. The unique_ptr frees the node.
	std::unique_ptr<XMLNode> root (req.include_media ? &_session.get_state () : &_session.get_template ());
	const int r = _session.write_state_atomically (*root, _session.state_file_path (req.new_name));
	if (r) {
		put_back ();
		req.failure_text = "cannot write the new session file";
		return -1;
	}
	req.new_session_folder = folder;

	if (req.include_media && req.switch_to) {
		/* this session is the new one now: its history starts again */
		_session._lock.swap (new_lock);
		_session._undo->history ().clear ();
		_session.set_clean ();
		return 0;
	}
	put_back ();
	return 0;
}

} // namespace SORREL

namespace SORREL {

// Returns 0 if the session was renamed or already has the name, -1 if the target folder exists,
// and -2 for a bad name or a failed step.
int
SessionState::rename (std::string const& new_name)
{
	if (new_name.empty () || Session::session_name_is_legal (new_name)) {
		return -2;
	}
	/* the folders take the name as given, the state file holds UTF-8 */
	const std::string state_name = xml_valid_text (new_name);
	if (state_name == _session._name) {
		return 0;
	}
	std::string old_folder = _session._path;
	// With a trailing slash, path_get_dirname would return the session folder itself and not its
	// parent: "/a/b/" gives "/a/b", but "/a/b" gives "/a".
	while (old_folder.size () > 1 && old_folder[old_folder.size () - 1] == '/') {
		old_folder.erase (old_folder.size () - 1);
	}
	const std::string new_folder = Glib::build_filename (Glib::path_get_dirname (old_folder), new_name);
	if (Glib::file_test (new_folder, Glib::FILE_TEST_EXISTS)) {
		return -1;
	}
	// Both folders are noted while the session still has its old path, since the loop over the
	// sources compares against them later.
	const std::string old_audio = _session.audio_path ();
	const std::string old_midi = _session.midi_path ();
	/* the session's own files live under the folder's name, which changes with it */
	const std::string old_sources = SessionDirectory (old_folder).sources_root ();
	// The inner folder is renamed first, inside the old session folder. If renaming the outer one
	// then fails, the inner one is given its old name again.
	const std::string new_audio_in_old = Glib::build_filename (old_folder, "interchange", new_name);
	if (Glib::file_test (old_sources, Glib::FILE_TEST_IS_DIR) &&
	    ::rename (old_sources.c_str (), new_audio_in_old.c_str ()) != 0) {
		Kiln::error << "Cannot rename the audio folder of \"" << _session._name << "\"" << endmsg;
		return -2;
	}
	if (::rename (old_folder.c_str (), new_folder.c_str ()) != 0) {
		::rename (new_audio_in_old.c_str (), old_sources.c_str ());
		Kiln::error << "Cannot rename \"" << old_folder << "\" to \"" << new_folder << "\"" << endmsg;
		return -2;
	}
	if (_session._lock) {
		_session._lock->moved_to (new_folder);
	}
	const std::string old_state = Glib::build_filename (new_folder, _session._snapshot_name + statefile_suffix);
	const std::string old_snapshot = _session._snapshot_name;
	const std::string old_name = _session._name;
	_session._path = new_folder + "/";
	_session._name = state_name;
	_session._snapshot_name = new_name;
	for (auto const& s : _session.media ().sources ()) {
		boost::shared_ptr<AudioFileSource> afs = boost::dynamic_pointer_cast<AudioFileSource> (s.second);
		// Only files directly in the session's old audio folder get a new path; files kept
		// elsewhere have not moved.
		if (afs && Glib::path_get_dirname (afs->path ()) == old_audio) {
			afs->set_path (
				Glib::build_filename (_session.audio_path (), Glib::path_get_basename (afs->path ())));
		}
		/* a missing file is looked for in the renamed folder next time */
		boost::shared_ptr<SilentFileSource> sfs = boost::dynamic_pointer_cast<SilentFileSource> (s.second);
		if (sfs && Glib::path_get_dirname (sfs->path ()) == old_audio) {
			sfs->set_path (
				Glib::build_filename (_session.audio_path (), Glib::path_get_basename (sfs->path ())));
		}
		/* MIDI files, there or missing, moved with the folder */
		boost::shared_ptr<MidiSource> ms = boost::dynamic_pointer_cast<MidiSource> (s.second);
		if (ms && Glib::path_get_dirname (ms->path ()) == old_midi) {
			ms->set_path (
				Glib::build_filename (_session.midi_path (), Glib::path_get_basename (ms->path ())));
		}
	}
	// At this point the folders and the paths in memory have already changed, and they stay so
	// even when -2 is returned.
	if (save_state (new_name)) {
		Kiln::error << "The session was renamed to \"" << new_name << "\" but its state could not be saved"
			    << endmsg;
		return -2;
	}
	/* the old snapshot's file would now load under the old name */
	if (old_snapshot == old_name) {
		::unlink (old_state.c_str ());
		::unlink ((old_state + backup_suffix).c_str ());
	}
	return 0;
}

} // namespace SORREL

namespace SORREL {

// The snapshot in use can't be removed. The file is not deleted but renamed to its backup name,
// replacing an older backup.
int
SessionState::remove_state (std::string const& snapshot)
{
	if (snapshot.empty () || snapshot == _session._snapshot_name || Session::session_name_is_legal (snapshot)) {
		return -1;
	}
	const std::string f = _session.state_file_path (snapshot);
	if (!Glib::file_test (f, Glib::FILE_TEST_IS_REGULAR)) {
		return -1;
	}
	/* the last state of a removed snapshot stays as its backup */
	return ::rename (f.c_str (), (f + backup_suffix).c_str ()) == 0 ? 0 : -1;
}

// An existing target is refused, because a plain rename would replace it without asking. Once the
// state file has its new name the call succeeds, even if the undo history can't follow.
int
SessionState::rename_state (std::string const& old_name, std::string const& new_name)
{
	if (old_name.empty () || !Session::snapshot_name_usable (new_name) ||
	    Session::session_name_is_legal (old_name)) {
		return -1;
	}
	const std::string from = _session.state_file_path (old_name);
	const std::string to = _session.state_file_path (new_name);
	if (!Glib::file_test (from, Glib::FILE_TEST_IS_REGULAR) || Glib::file_test (to, Glib::FILE_TEST_EXISTS)) {
		return -1;
	}
	if (::rename (from.c_str (), to.c_str ()) != 0) {
		return -1;
	}
	/* its undo history goes with it, or the renamed snapshot loads without one */
	const std::string hfrom = Glib::build_filename (_session._path, old_name + history_suffix);
	const std::string hto = Glib::build_filename (_session._path, new_name + history_suffix);
	if (Glib::file_test (hfrom, Glib::FILE_TEST_IS_REGULAR) && ::rename (hfrom.c_str (), hto.c_str ()) != 0) {
		Kiln::warning << "The undo history of \"" << old_name << "\" stays in \"" << hfrom << "\"" << endmsg;
	}
	// When the snapshot in use is renamed, the session must take the new name too, or its current
	// name would point to a file that no longer exists.
	if (old_name == _session._snapshot_name) {
		_session._snapshot_name = new_name;
	}
	return 0;
}

} // namespace SORREL
