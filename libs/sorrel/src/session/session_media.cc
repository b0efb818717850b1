#include "sorrel/session.h"

#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include <glibmm/miscutils.h>

#include <kiln/error.h>
#include <kiln/file_utils.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/midi_source.h"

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

void
Session::bring_all_sources_into_session (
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
		if (o.path ().compare (0, _path.size (), _path) != 0) {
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
		const std::string folder = o.audio ? audio_path () : midi_path ();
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
		set_dirty ();
	}
}

} // namespace SORREL
