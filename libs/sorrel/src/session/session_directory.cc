/*
 * Derives the paths of a session's folders from its root by joining strings; the disk is not
 * touched, so a returned path need not exist.
 */
#include "sorrel/session_directory.h"

#include <glibmm/miscutils.h>

namespace SORREL {

SessionDirectory::SessionDirectory (std::string const& session_path)
	: _root (session_path)
{
	/* "dir/" and "dir" name the same session */
	while (_root.size () > 1 && _root[_root.size () - 1] == '/') {
		// The size test in the loop leaves a root of "/" whole.
		_root.erase (_root.size () - 1);
	}
}

std::string
SessionDirectory::sources_root () const
{
	// The folder's own name appears twice: "/music/song" gives "/music/song/interchange/song", so
	// renaming the session folder changes this path's last part too.
	return Glib::build_filename (_root, "interchange", Glib::path_get_basename (_root));
}

std::string
SessionDirectory::sound_path () const
{
	return Glib::build_filename (sources_root (), "audiofiles");
}

std::string
SessionDirectory::midi_path () const
{
	return Glib::build_filename (sources_root (), "midifiles");
}

std::string
SessionDirectory::dead_path () const
{
	return Glib::build_filename (_root, "dead");
}

std::string
SessionDirectory::peak_path () const
{
	return Glib::build_filename (_root, "peaks");
}

std::string
SessionDirectory::video_path () const
{
	return Glib::build_filename (_root, "video");
}

} // namespace SORREL
