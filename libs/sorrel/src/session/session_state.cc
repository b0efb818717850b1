/* Saving and keeping the session's state: the state file, its
 * snapshots and templates, and the safety backup. */
#include "sorrel/session_state.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <kiln/error.h>
#include <kiln/xml++.h>

#include "sorrel/filename_extensions.h"
#include "sorrel/instant_xml.h"
#include "sorrel/midi_source.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_record.h"
#include "sorrel/session_undo.h"
#include "sorrel/sorrel.h"

namespace SORREL {

SessionState::SessionState (Session& s)
	: _session (s)
	, _instant_xml (new InstantXML)
{
}

SessionState::~SessionState () = default;

SessionState&
Session::state ()
{
	return *_state;
}

SessionState const&
Session::state () const
{
	return *_state;
}

// Returns 0 once the file is written, 1 when the save is put off until the last StateProtector
// goes, and -1 on failure. A template request branches off first, so it is written even while
// saves are held back.
int
SessionState::save_state (std::string const& snapshot_name, bool pending, bool switch_to_snapshot, bool template_only,
			  bool, bool)
{
	if (template_only) {
		return save_template (snapshot_name.empty () ? _session._snapshot_name : snapshot_name, std::string (),
				      true);
	}
	// Only saves of the current snapshot are held back. One under another name is carried out at
	// once, protector or not.
	if (_state_saving_suspended > 0 && (snapshot_name.empty () || snapshot_name == _session._snapshot_name)) {
		/* made when the protector goes */
		(pending ? _save_queued_pending : _save_queued) = true;
		return 1;
	}
	/* takes of a recording that ended are saved as regions */
	_session.record ().finish_capture ();
	const std::string snap = snapshot_name.empty () ? _session._snapshot_name : snapshot_name;
	if (!Session::snapshot_name_usable (snap)) {
		Kiln::error << "\"" << snap << "\" is not a legal snapshot name" << endmsg;
		return -1;
	}
	if (!_writable) {
		Kiln::error << "Session \"" << _session._name << "\" was opened read-only: it is not saved" << endmsg;
		return -1;
	}
	const std::string path = pending ? Glib::build_filename (_session._path, snap + pending_suffix)
					 : _session.state_file_path (snap);

	/* notes edited since the last save go to their files with the state
	 * (not with a pending state, which a crash recovery may drop) */
	if (!pending) {
		// This runs before the state is built: if a source's edits cannot be written, the save
		// ends here and the existing state file is left as it was.
		for (auto const& s : _session.media ().sources ()) {
			boost::shared_ptr<MidiSource> ms = boost::dynamic_pointer_cast<MidiSource> (s.second);
			if (!ms) {
				continue;
			}
			try {
				Glib::Threads::Mutex::Lock lm (ms->mutex ());
				ms->write_edits (lm);
			} catch (MidiSource::Failed const& e) {
				Kiln::error << e.what () << endmsg;
				return -1;
			}
		}
	}

	// Emitted before get_state(), so whatever the listeners change still gets into the tree that
	// is written.
	AboutToSaveState (); /* EMIT SIGNAL */
	{
		// get_state() hands over a heap tree by reference; the pointer takes it so that it is
		// freed on the failure return too.
		std::unique_ptr<XMLNode> root (&_session.get_state ());
		if (_session.write_state_atomically (*root, path, !pending)) {
			return -1;
		}
	}
	_session.remove_stale_temporary_files ();
	// A pending save stops short of all this: the session stays dirty and the undo history file is
	// not touched. The pending file is unlinked only after the full state has been written, so a
	// failed save leaves it in place.
	if (!pending) {
		_session._undo->save_history (snap);
		const std::string p = Glib::build_filename (_session._path, snap + pending_suffix);
		::unlink (p.c_str ());
		// The switch has to come before the comparison below. A snapshot saved under a new name
		// without switching leaves the session dirty, because its own state file is still out of
		// date.
		if (switch_to_snapshot) {
			_session._snapshot_name = snap;
		}
		if (snap == _session._snapshot_name) {
			_session.set_clean ();
		}
		StateSaved (snap); /* EMIT SIGNAL */
	}
	return 0;
}

SessionState::StateProtector::StateProtector (Session& s)
	: _state (s.state ())
{
	++_state._state_saving_suspended;
}

SessionState::StateProtector::~StateProtector ()
{
	// Protectors nest: with two alive the count goes from 2 to 1 here and nothing is saved; the
	// one that brings it to 0 makes the queued saves.
	if (--_state._state_saving_suspended > 0) {
		return;
	}
	/* a save may ask for another one (a capture it finishes) */
	while (_state._save_queued) {
		// Cleared before the save, so that a request queued while it runs sets the flag again and
		// gets another pass.
		_state._save_queued = false;
		_state.save_state ();
	}
	while (_state._save_queued_pending) {
		_state._save_queued_pending = false;
		_state.save_state ("", true);
	}
}

void
SessionState::maybe_write_autosave ()
{
	/* a save while recording would end the takes */
	if (_session.dirty () && _writable && _session.record ().record_status () != SessionRecord::Recording) {
		save_state ("", true);
	}
}

void
SessionState::remove_pending_capture_state ()
{
	const std::string p = Glib::build_filename (_session._path, _session._snapshot_name + pending_suffix);
	if (::unlink (p.c_str ()) != 0 && errno != ENOENT) {
		Kiln::warning << "Cannot remove the pending state \"" << p << "\": " << strerror (errno) << endmsg;
	}
}

// Returns -2 when the template exists and may not be replaced, -1 for an unusable name or folder,
// otherwise the result of the write.
int
SessionState::save_template (std::string const& name, std::string const& description, bool replace_existing)
{
	if (!Session::snapshot_name_usable (name)) {
		return -1;
	}
	const std::string dir = user_template_directory ();
	if (dir.empty ()) {
		return -1;
	}
	const std::string folder = Glib::build_filename (dir, name);
	const std::string file = Glib::build_filename (folder, name + template_suffix);
	if (!replace_existing && Glib::file_test (file, Glib::FILE_TEST_EXISTS)) {
		return -2;
	}
	if (g_mkdir_with_parents (folder.c_str (), 0755) != 0) {
		return -1;
	}
	XMLNode& root = _session.get_template ();
	if (!description.empty ()) {
		root.add_child ("description")->add_content (description);
	}
	std::unique_ptr<XMLNode> owned (&root);
	return _session.write_state_atomically (root, file);
}

std::vector<std::string>
SessionState::possible_states (std::string const& folder)
{
	std::vector<std::string> r;
	try {
		Glib::Dir d (folder);
		const std::string suf (statefile_suffix);
		for (auto it = d.begin (); it != d.end (); ++it) {
			std::string f = *it;
			// The strict size test drops a file named by the suffix alone, which would give an
			// empty snapshot name.
			if (f.size () > suf.size () && f.compare (f.size () - suf.size (), suf.size (), suf) == 0) {
				r.push_back (f.substr (0, f.size () - suf.size ()));
			}
		}
	} catch (Glib::Error const&) {
	}
	std::sort (r.begin (), r.end ());
	return r;
}

// Picks the state file with the latest modification time. On equal times the first in sorted order
// stays, and a folder with no state files gives an empty string.
std::string
SessionState::get_snapshot_from_instant (std::string const& folder)
{
	std::string best;
	time_t newest = 0;
	for (std::string const& s : possible_states (folder)) {
		GStatBuf st;
		std::string const f = Glib::build_filename (folder, s + statefile_suffix);
		if (g_stat (f.c_str (), &st) == 0 && S_ISREG (st.st_mode) && (best.empty () || st.st_mtime > newest)) {
			best = s;
			newest = st.st_mtime;
		}
	}
	return best;
}

std::vector<std::string>
SessionState::possible_states () const
{
	return possible_states (_session._path);
}

} // namespace SORREL
