/* The session's sources and the files they read: adding, finding and
 * bringing them into the session folder. */
#include "sorrel/session_media.h"

#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <kiln/error.h>
#include <kiln/file_utils.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/file_source.h"
#include "sorrel/midi_source.h"
#include "sorrel/session.h"
#include "sorrel/silent_file_source.h"
#include "sorrel/source.h"
#include "sorrel/source_factory.h"
#include "sorrel/track.h"

namespace SORREL {

namespace {

struct Outside {
	boost::shared_ptr<AudioFileSource> audio;
	boost::shared_ptr<MidiSource> midi;
	std::string path () const { return audio ? audio->path () : midi->path (); }
	void set_path (std::string const& p) const
	{
		if (audio) {
			audio->set_path (p);
		} else {
			midi->set_path (p);
		}
	}
};

/* a name in folder that no file has yet, from the file's own */
std::string
free_name (std::string const& folder, std::string const& file)
{
	namespace fs = std::filesystem;
	const fs::path f (file);
	const std::string stem = f.stem ().string (), ext = f.extension ().string ();
	std::error_code ec;
	std::string p = Glib::build_filename (folder, file);
	for (int n = 1; fs::exists (fs::symlink_status (p, ec)); ++n) {
		p = Glib::build_filename (folder, stem + "-" + std::to_string (n) + ext);
	}
	return p;
}

} // namespace

SessionMedia::SessionMedia (Session& s)
	: _session (s)
{
}

SessionMedia::~SessionMedia () {}

SessionMedia&
Session::media ()
{
	return *_media;
}

SessionMedia const&
Session::media () const
{
	return *_media;
}

void
SessionMedia::add_source (boost::shared_ptr<Source> s)
{
	{
		Glib::Threads::Mutex::Lock lm (_source_lock);
		_sources[s->id ()] = s;
	}
	if (AudioSource::_build_peakfiles) {
		SourceFactory::setup_peakfile (s, true);
	}
	_session.set_dirty ();
}

void
SessionMedia::remove_source (boost::weak_ptr<Source> w)
{
	boost::shared_ptr<Source> s = w.lock ();
	if (!s) {
		return;
	}
	{
		Glib::Threads::Mutex::Lock lm (_source_lock);
		_sources.erase (s->id ());
	}
	/* the region that stood for the whole file goes with it: saved, it
	 * would name a source the session no longer has */
	drop_whole_file_regions_of (std::set<Kiln::ID> { s->id () });
}

boost::shared_ptr<Source>
SessionMedia::source_by_id (Kiln::ID const& id) const
{
	Glib::Threads::Mutex::Lock lm (_source_lock);
	auto i = _sources.find (id);
	return i == _sources.end () ? boost::shared_ptr<Source> () : i->second;
}

std::map<Kiln::ID, boost::shared_ptr<Source>>
SessionMedia::sources () const
{
	Glib::Threads::Mutex::Lock lm (_source_lock);
	return _sources;
}

std::list<std::string>
SessionMedia::missing_filesources (DataType type) const
{
	std::list<std::string> names;
	for (auto const& s : sources ()) {
		bool missing = false;
		if (type == DataType (DataType::AUDIO)) {
			missing = (bool) boost::dynamic_pointer_cast<SilentFileSource> (s.second);
		} else if (type == DataType (DataType::MIDI)) {
			boost::shared_ptr<MidiSource> ms = boost::dynamic_pointer_cast<MidiSource> (s.second);
			missing = ms && ms->missing ();
		}
		if (missing) {
			names.push_back (s.second->name ());
		}
	}
	return names;
}

std::vector<std::string>
SessionMedia::source_search_path (DataType type) const
{
	return FileSource::search_folders (_session, type);
}

std::list<std::string>
SessionMedia::unknown_processors () const
{
	return _unknown_processors;
}

bool
SessionMedia::midi_path_free (std::string const& path) const
{
	if (Glib::file_test (path, Glib::FILE_TEST_EXISTS)) {
		return false;
	}
	/* a source's file may not be written yet (a drawn region before the
	 * save) */
	for (auto const& s : sources ()) {
		if (boost::shared_ptr<MidiSource> m = boost::dynamic_pointer_cast<MidiSource> (s.second)) {
			if (m->path () == path) {
				return false;
			}
		}
	}
	return true;
}

boost::shared_ptr<MidiSource>
SessionMedia::create_midi_source_by_stealing_name (boost::shared_ptr<Track> track)
{
	if (!track) {
		return boost::shared_ptr<MidiSource> ();
	}
	std::string base = track->name ();
	for (char& c : base) {
		if (c == '/' || c == '\\' || c == ':') {
			c = '_';
		}
	}
	/* takes are "<name>-<n>.mid" or "<name>-<n>.<m>.mid": a letter
	 * after the dash keeps these apart from every one of them */
	const std::string dir = _session.midi_path ();
	for (uint32_t n = 1; n < 100000; ++n) {
		const std::string path = Glib::build_filename (dir, base + "-u" + std::to_string (n) + ".mid");
		if (midi_path_free (path)) {
			boost::shared_ptr<MidiSource> src = SourceFactory::createWritable (_session, path);
			if (src) {
				src->set_name (Glib::path_get_basename (path));
			}
			return src;
		}
	}
	return boost::shared_ptr<MidiSource> ();
}

void
SessionMedia::bring_all_sources_into_session (
	std::function<void (uint32_t n, uint32_t total, std::string const& name)> const& copying)
{
	namespace fs = std::filesystem;
	std::vector<Outside> files;
	for (auto const& s : sources ()) {
		Outside o;
		o.audio = boost::dynamic_pointer_cast<AudioFileSource> (s.second);
		o.midi = boost::dynamic_pointer_cast<MidiSource> (s.second);
		/* a stand-in for a missing file has nothing to copy */
		if (!o.audio && (!o.midi || o.midi->missing ())) {
			continue;
		}
		if (o.path ().compare (0, _session._path.size (), _session._path) != 0) {
			files.push_back (o);
		}
	}

	/* the channels of one file are sources of their own: one copy each */
	std::map<std::string, std::string> copied;
	std::set<std::string> paths;
	for (Outside const& o : files) {
		paths.insert (o.path ());
	}
	const uint32_t total = paths.size ();
	uint32_t n = 0;
	for (Outside const& o : files) {
		const std::string from = o.path ();
		auto const done = copied.find (from);
		if (done != copied.end ()) {
			o.set_path (done->second);
			continue;
		}
		const std::string name = Glib::path_get_basename (from);
		if (copying) {
			copying (++n, total, name);
		}
		std::error_code ec;
		/* only a plain file: a device or a pipe would never end */
		if (!fs::is_regular_file (from, ec)) {
			Kiln::error << "Cannot copy \"" << from << "\" into the session: it is not a plain file"
				    << endmsg;
			continue;
		}
		const std::string folder = o.audio ? _session.audio_path () : _session.midi_path ();
		fs::create_directories (folder, ec);
		const std::string to = free_name (folder, name);
		/* a failed copy leaves no half file */
		std::string why;
		if (!Kiln::copy_file (from, to, why)) {
			Kiln::error << "Cannot copy \"" << from << "\" into the session: " << why << endmsg;
			continue;
		}
		o.set_path (to);
		copied[from] = to;
		_session.set_dirty ();
	}
}

} // namespace SORREL
