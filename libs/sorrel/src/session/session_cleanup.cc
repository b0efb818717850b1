/* Clean-up: the session's files that no snapshot uses go to the dead
 * folder, and flushing the wastebasket deletes them from there. */
#include "sorrel/session_media.h"
#include "sorrel/session_record.h"
#include "sorrel/session_render.h"
#include "sorrel/session_state.h"
#include "sorrel/session_undo.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <kiln/error.h>
#include <kiln/undo.h>
#include <kiln/xml++.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/cleanup_report.h"
#include "sorrel/midi_source.h"
#include "sorrel/playlist.h"
#include "sorrel/region.h"
#include "sorrel/region_factory.h"
#include "sorrel/session.h"
#include "sorrel/session_directory.h"
#include "sorrel/session_playlists.h"
#include "sorrel/source_factory.h"
#include "state_check.h"

namespace SORREL {

namespace {

/* The file of a session source, and the name its state gives it; empty
 * for sources that have no file of the session's own (stand-ins for
 * missing files, files outside the session folder). */
std::string
own_file (Session const& s, boost::shared_ptr<Source> const& src, std::string& state_name)
{
	std::string path;
	std::string folder;
	// Other kinds of source fall through to the empty result, which cleanup_sources takes as
	// "leave it alone".
	if (boost::shared_ptr<AudioFileSource> a = boost::dynamic_pointer_cast<AudioFileSource> (src)) {
		path = a->path ();
		folder = s.audio_path ();
	} else if (boost::shared_ptr<MidiSource> m = boost::dynamic_pointer_cast<MidiSource> (src)) {
		if (m->missing ()) {
			return std::string ();
		}
		path = m->path ();
		folder = s.midi_path ();
	} else {
		return std::string ();
	}
	// Taking the dirname of folder/x brings the folder into the same form as the file's dirname,
	// for instance without a trailing slash. The file must lie directly in the folder; one in a
	// subfolder does not count as the session's own.
	if (Glib::path_get_dirname (path) != Glib::path_get_dirname (Glib::build_filename (folder, "x")) ||
	    !Glib::file_test (path, Glib::FILE_TEST_IS_REGULAR)) {
		return std::string ();
	}
	state_name = Glib::path_get_basename (path);
	return path;
}

uint64_t
file_size (std::string const& path)
{
	GStatBuf st;
	// A missing file or one that is not regular counts as 0 bytes, so it adds nothing to the space
	// in a report.
	if (g_stat (path.c_str (), &st) != 0 || !S_ISREG (st.st_mode)) {
		return 0;
	}
	return (uint64_t) st.st_size;
}

/* A name in folder not yet taken: the base itself, else base.N */
std::string
free_name (std::string const& folder, std::string const& base)
{
	std::string p = Glib::build_filename (folder, base);
	// With a.wav and a.wav.1 taken, the result is a.wav.2. A rename onto a taken name would
	// replace the file there, so the dead folder could lose an earlier one.
	for (int n = 1; Glib::file_test (p, Glib::FILE_TEST_EXISTS); ++n) {
		p = Glib::build_filename (folder, base + "." + std::to_string (n));
	}
	return p;
}

/* The paths of the entries of folder; false with the reason when it
 * cannot be read */
bool
folder_entries (std::string const& folder, std::vector<std::string>& files, std::string& why)
{
	// Glib::Dir throws when the folder cannot be opened; callers get that as false and a text
	// instead.
	try {
		Glib::Dir d (folder);
		for (auto it = d.begin (); it != d.end (); ++it) {
			files.push_back (Glib::build_filename (folder, *it));
		}
	} catch (Glib::Error const& e) {
		why = e.what ();
		return false;
	}
	return true;
}

/* Asks about the shown playlists no track uses; false when the user
 * stopped the clean-up. Asked without the list's lock: the answer may
 * take a dialog's main loop. */
bool
playlists_to_delete (SessionPlaylists& pls, std::vector<boost::shared_ptr<Playlist>>& doomed)
{
	bool delete_rest = false;
	for (boost::shared_ptr<Playlist> const& p : pls.get_unused ()) {
		if (p->hidden ()) {
			continue;
		}
		if (delete_rest) {
			doomed.push_back (p);
			continue;
		}
		boost::optional<int> const answer = SessionMedia::AskAboutPlaylistDeletion (p); /* EMIT SIGNAL */
		// No answer at all, as when nothing is connected to the signal, ends the questions but
		// lets the clean-up go on.
		if (!answer) {
			return true;
		}
		// 2 deletes this playlist and all the remaining shown ones without asking, 1 deletes this
		// one, 0 keeps it. -2 keeps this one and the rest but still deletes those chosen before.
		// Any other value stops the whole clean-up and forgets the choices made so far.
		switch (*answer) {
		case 2:
			delete_rest = true;
			doomed.push_back (p);
			break;
		case 1:
			doomed.push_back (p);
			break;
		case 0:
			break;
		case -2:
			return true;
		default:
			doomed.clear ();
			return false;
		}
	}
	return true;
}

} // namespace

// One signal for the class, not one for each session; playlists_to_delete gives the answers their
// meaning.
Kiln::Signal1<int, boost::shared_ptr<Playlist>> SessionMedia::AskAboutPlaylistDeletion;

// For kick.wav in the session's audio folder, channel 0 gives kick.wav.peak and channel 1 gives
// kick.wav%1.peak. From another folder the name gains a dash and 16 hex digits before the channel.
// The result must stay the same for the same input, or peak files already on disk are no longer
// found.
std::string
SessionMedia::peak_file_path (std::string const& source_path, uint16_t channel) const
{
	std::string name = Glib::path_get_basename (source_path);
	if (Glib::path_get_dirname (source_path) != _session.audio_path ()) {
		/* files from elsewhere may share a name: the folder tells them apart */
		uint64_t h = 14695981039346656037ull;
		for (unsigned char c : Glib::path_get_dirname (source_path)) {
			h = (h ^ c) * 1099511628211ull;
		}
		// Sixteen hex digits for 64 bits, and the terminating zero.
		char hex[17];
		snprintf (hex, sizeof (hex), "%016llx", (unsigned long long) h);
		name += std::string ("-") + hex;
	}
	if (channel > 0) {
		name += "%" + std::to_string (channel);
	}
	return Glib::build_filename (SessionDirectory (_session._path).peak_path (), name + ".peak");
}

// The lock covers only the push: a handler of the signal may call whole_file_regions, which takes
// the same lock.
void
SessionMedia::add_whole_file_region (boost::shared_ptr<Region> r)
{
	{
		Glib::Threads::Mutex::Lock lm (_source_lock);
		_whole_file_regions.push_back (r);
	}
	WholeFileRegionsChanged (); /* EMIT SIGNAL */
}

RegionList
SessionMedia::whole_file_regions () const
{
	Glib::Threads::Mutex::Lock lm (_source_lock);
	return _whole_file_regions;
}

// A null region or one kept already changes nothing, so the session is not marked dirty for it.
void
SessionMedia::add_unplaced_region (boost::shared_ptr<Region> r)
{
	if (!r) {
		return;
	}
	{
		Glib::Threads::Mutex::Lock lm (_source_lock);
		if (std::find (_unplaced_regions.begin (), _unplaced_regions.end (), r) != _unplaced_regions.end ()) {
			return;
		}
		_unplaced_regions.push_back (r);
	}
	_session.set_dirty ();
	/* kept first: a list that hears of it asks whether it is kept */
	RegionFactory::CheckNewRegion (r); /* EMIT SIGNAL */
}

RegionList
SessionMedia::unplaced_regions () const
{
	Glib::Threads::Mutex::Lock lm (_source_lock);
	return _unplaced_regions;
}

bool
SessionMedia::is_unplaced_region (boost::shared_ptr<Region const> r) const
{
	Glib::Threads::Mutex::Lock lm (_source_lock);
	return std::find (_unplaced_regions.begin (), _unplaced_regions.end (), r) != _unplaced_regions.end ();
}

// One source in the set is enough to drop a region, even if its other sources stay. The dropped
// regions are appended to *dropped when it is given, so that cleanup_sources can put them back.
void
SessionMedia::drop_whole_file_regions_of (std::set<Kiln::ID> const& sources, RegionList* dropped)
{
	bool any = false;
	{
		Glib::Threads::Mutex::Lock lm (_source_lock);
		for (auto i = _whole_file_regions.begin (); i != _whole_file_regions.end ();) {
			bool hit = false;
			for (boost::shared_ptr<Source> const& src : (*i)->sources ()) {
				hit |= sources.count (src->id ()) > 0;
			}
			if (!hit) {
				++i;
				continue;
			}
			if (dropped) {
				dropped->push_back (*i);
			}
			i = _whole_file_regions.erase (i);
			any = true;
		}
	}
	if (any) {
		WholeFileRegionsChanged (); /* EMIT SIGNAL */
	}
}

// Works in two passes: first the ids of the sources that playlists play, then the removal of
// regions that use none of them. The two locks are taken one after the other, never together, so
// no lock order arises here. With two unplaced regions and three whole-file regions, one of them
// played, it returns 4.
uint32_t
SessionMedia::cleanup_regions ()
{
	std::set<Kiln::ID> played;
	{
		Glib::Threads::Mutex::Lock lm (_session._playlists->lock);
		// Playlists that no track uses count too: their regions still need their sources.
		for (SessionPlaylists::List const* l :
		     { &_session._playlists->playlists, &_session._playlists->unused_playlists }) {
			for (boost::shared_ptr<Playlist> const& p : *l) {
				for (boost::shared_ptr<Region> const& r : p->region_list ()) {
					for (boost::shared_ptr<Source> const& src : r->sources ()) {
						played.insert (src->id ());
					}
				}
			}
		}
	}
	uint32_t n = 0;
	bool whole = false;
	{
		Glib::Threads::Mutex::Lock lm (_source_lock);
		/* on no playlist: unused by what they are */
		n += (uint32_t) _unplaced_regions.size ();
		_unplaced_regions.clear ();
		for (auto i = _whole_file_regions.begin (); i != _whole_file_regions.end ();) {
			bool used = false;
			for (boost::shared_ptr<Source> const& src : (*i)->sources ()) {
				used |= played.count (src->id ()) > 0;
			}
			if (used) {
				++i;
			} else {
				i = _whole_file_regions.erase (i);
				++n;
				whole = true;
			}
		}
	}
	if (n) {
		_session.set_dirty ();
	}
	if (whole) {
		WholeFileRegionsChanged (); /* EMIT SIGNAL */
	}
	return n;
}

// Settles what is in use first, then takes the unused sources out of the session, saves, and only
// then moves files. So the saved state never names a file that has just gone. Returns -1 when it
// stops early; a single file that cannot be moved is reported and left out of rep, but the result
// is still 0.
int
SessionMedia::cleanup_sources (CleanupReport& rep)
{
	if (_session.record ().actively_recording () || _session._render->rendering ()) {
		Kiln::error << "Clean-up is not possible while recording or exporting" << endmsg;
		return -1;
	}

	/* what the other snapshots' playlists use, by id and by file name */
	std::set<Kiln::ID> used_ids;
	std::set<std::string> used_files;
	for (std::string const& snap : _session._state->possible_states ()) {
		// The current snapshot is judged by its live playlists further down, as its file on disk
		// may be behind them.
		if (snap == _session._snapshot_name) {
			continue;
		}
		XMLTree tree (_session.state_file_path (snap));
		if (!tree.root () || tree.root ()->name () != "Session") {
			Kiln::error << "Clean-up stopped: the snapshot \"" << snap
				    << "\" cannot be read, so what it uses is not known" << endmsg;
			return -1;
		}
		std::set<Kiln::ID> ids;
		for (const char* which : { "Playlists", "UnusedPlaylists", "UnplacedRegions" }) {
			if (XMLNode const* pl = tree.root ()->child (which)) {
				region_source_ids (*pl, ids);
			}
		}
		if (XMLNode const* sn = tree.root ()->child ("Sources")) {
			for (XMLNode const* c : sn->children ("Source")) {
				Kiln::ID id (uint64_t (0));
				std::string file;
				// Only sources that some region of that snapshot uses count, not everything in its
				// source list. The file name is kept beside the id because a source here may have
				// another id and yet the same file.
				if (c->get_property ("id", id) && ids.count (id) && c->get_property ("file", file)) {
					used_files.insert (file);
				}
			}
		}
		used_ids.insert (ids.begin (), ids.end ());
	}

	/* asked before anything changes: stopping here loses nothing */
	std::vector<boost::shared_ptr<Playlist>> doomed;
	if (!playlists_to_delete (*_session._playlists, doomed)) {
		return -1;
	}

	/* the undo history holds regions that no playlist has */
	_session._undo->abort_reversible_command ();
	_session._undo->history ().clear ();

	/* what only the deleted playlists used is unused from here on */
	for (boost::shared_ptr<Playlist> const& p : doomed) {
		// Must come before in_use is gathered, or the regions of these playlists would still keep
		// their sources alive.
		_session._playlists->remove (p);
	}
	if (!doomed.empty ()) {
		_session.set_dirty ();
	}

	/* what this snapshot's playlists use */
	std::set<Kiln::ID> in_use;
	{
		Glib::Threads::Mutex::Lock lm (_session._playlists->lock);
		for (SessionPlaylists::List const* l :
		     { &_session._playlists->playlists, &_session._playlists->unused_playlists }) {
			for (boost::shared_ptr<Playlist> const& p : *l) {
				for (boost::shared_ptr<Region> const& r : p->region_list ()) {
					for (boost::shared_ptr<Source> const& s : r->sources ()) {
						in_use.insert (s->id ());
					}
				}
			}
		}
	}
	/* kept on purpose, and saved: their files stay */
	for (boost::shared_ptr<Region> const& r : unplaced_regions ()) {
		for (boost::shared_ptr<Source> const& s : r->sources ()) {
			in_use.insert (s->id ());
		}
	}

	// Holding the source keeps it alive after remove_source, so it can be added again if the save
	// fails.
	struct Dead {
		boost::shared_ptr<Source> source;
		std::string path;
	};
	std::vector<Dead> dead;
	for (auto const& s : sources ()) {
		// In use here or in another snapshot by id; the check by file name follows once the path
		// is known.
		if (in_use.count (s.first) || used_ids.count (s.first)) {
			continue;
		}
		std::string state_name;
		std::string const path = own_file (_session, s.second, state_name);
		if (path.empty () || used_files.count (state_name)) {
			continue;
		}
		dead.push_back ({ s.second, path });
	}

	// With nothing unused there is no save here; deleted playlists then only leave the session
	// dirty.
	if (!dead.empty ()) {
		std::string const dead_folder = SessionDirectory (_session._path).dead_path ();
		if (g_mkdir_with_parents (dead_folder.c_str (), 0755) != 0) {
			Kiln::error << "Clean-up stopped: cannot make the folder \"" << dead_folder
				    << "\": " << strerror (errno) << endmsg;
			return -1;
		}
		/* the saved state names the files no longer, before they go */
		std::set<Kiln::ID> gone;
		for (Dead const& d : dead) {
			gone.insert (d.source->id ());
		}
		/* kept aside first: removing a source drops its whole-file region */
		RegionList whole;
		drop_whole_file_regions_of (gone, &whole);
		for (Dead const& d : dead) {
			remove_source (d.source);
		}
		// Non-zero means the save failed. No file has moved yet, so adding the sources, their
		// whole-file regions and the deleted playlists again brings the lists back.
		if (_session._state->save_state ()) {
			for (Dead const& d : dead) {
				add_source (d.source);
			}
			for (boost::shared_ptr<Region> const& r : whole) {
				add_whole_file_region (r);
			}
			for (boost::shared_ptr<Playlist> const& p : doomed) {
				_session._playlists->add (p);
			}
			Kiln::error << "Clean-up stopped: the session could not be saved; no file was moved" << endmsg;
			return -1;
		}
		for (Dead const& d : dead) {
			// Read before the rename, since afterwards nothing lies at this path.
			uint64_t const bytes = file_size (d.path);
			std::string const to = free_name (dead_folder, Glib::path_get_basename (d.path));
			if (::g_rename (d.path.c_str (), to.c_str ()) != 0) {
				Kiln::error << "Clean-up could not move \"" << d.path << "\" to \"" << to
					    << "\": " << strerror (errno) << endmsg;
				continue;
			}
			::remove (peak_file_path (d.path).c_str ());
			// The report names the path the file had in the session, not its place in the dead
			// folder.
			rep.paths.push_back (d.path);
			rep.space += bytes;
		}
	}
	return 0;
}

// Empties the dead folder that cleanup_sources fills. A folder that does not exist means nothing
// to flush and counts as success; a file that cannot be deleted is reported and the rest still go.
int
SessionMedia::cleanup_trash_sources (CleanupReport& rep)
{
	std::string const folder = SessionDirectory (_session._path).dead_path ();
	if (!Glib::file_test (folder, Glib::FILE_TEST_IS_DIR)) {
		return 0;
	}
	std::vector<std::string> files;
	std::string why;
	if (!folder_entries (folder, files, why)) {
		Kiln::error << "Cannot read the folder \"" << folder << "\": " << why << endmsg;
		return -1;
	}
	// A folder is read in no fixed order; sorting gives the report a steady one.
	std::sort (files.begin (), files.end ());
	for (std::string const& f : files) {
		// The test for a regular file follows links, so links need a test of their own. They and
		// subfolders stay where they are.
		if (!Glib::file_test (f, Glib::FILE_TEST_IS_REGULAR) ||
		    Glib::file_test (f, Glib::FILE_TEST_IS_SYMLINK)) {
			continue;
		}
		uint64_t const bytes = file_size (f);
		if (::remove (f.c_str ()) != 0) {
			Kiln::error << "Cannot delete \"" << f << "\": " << strerror (errno) << endmsg;
			continue;
		}
		rep.paths.push_back (f);
		rep.space += bytes;
	}
	return 0;
}

bool
SessionMedia::can_cleanup_peakfiles () const
{
	return !_session.record ().actively_recording ();
}

// Stops the peak work, has the sources let go of their peaks, deletes the files and sets them up
// again. The last step runs even when a deletion failed, so -1 can also mean that only some files
// were left behind.
int
SessionMedia::cleanup_peakfiles ()
{
	if (!can_cleanup_peakfiles ()) {
		return -1;
	}
	/* nothing may read or write them while they go */
	SourceFactory::cancel_peak_work (_session);
	// A copy, so both loops go over the same sources and each stays alive until its peaks are set
	// up again.
	std::map<Kiln::ID, boost::shared_ptr<Source>> const all = sources ();
	for (auto const& s : all) {
		// Sources that are not audio give null here and have no peaks to drop.
		if (AudioSource* a = dynamic_cast<AudioSource*> (s.second.get ())) {
			a->drop_peaks ();
		}
	}
	int r = 0;
	std::string const folder = SessionDirectory (_session._path).peak_path ();
	if (Glib::file_test (folder, Glib::FILE_TEST_IS_DIR)) {
		std::vector<std::string> files;
		std::string why;
		if (!folder_entries (folder, files, why)) {
			r = -1;
		}
		for (std::string const& f : files) {
			// A failed deletion is remembered, but the loop goes on to the other files.
			if (Glib::file_test (f, Glib::FILE_TEST_IS_REGULAR) && ::remove (f.c_str ()) != 0) {
				r = -1;
			}
		}
	}
	/* made again, in the background */
	for (auto const& s : all) {
		SourceFactory::setup_peakfile (s.second, true);
	}
	return r;
}

} // namespace SORREL
