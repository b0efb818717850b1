/*
 * Keeps the list of recently used sessions as an XML file of name and folder pairs, newest first.
 * Changes go through read_for_update, edit the list in memory and rewrite the whole file with
 * write_file, so nothing is cached between calls. Plain reads leave a damaged file where it is,
 * while a change first tries to move it aside. No lock is taken here around the read and the
 * write.
 */
#include "sorrel/recent_sessions.h"

#include <cstdio>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <kiln/compose.h>
#include <kiln/error.h>
#include <kiln/xml++.h>

#include "sorrel/rc_configuration.h"
#include "sorrel/sorrel.h"

namespace SORREL {

namespace {

/* a folder named with and without its trailing slash is one session */
std::string
canonical_folder (std::string f)
{
	// Stops at one character, so "/" stays the root while "/a/b//" becomes "/a/b".
	while (f.size () > 1 && f[f.size () - 1] == '/') {
		f.erase (f.size () - 1);
	}
	return f;
}

/* -1 damaged, 0 read (or no file) */
int
read_file (std::string const& path, RecentSessions& rs)
{
	rs.clear ();
	if (!Glib::file_test (path, Glib::FILE_TEST_EXISTS)) {
		return 0;
	}
	XMLTree tree;
	if (!tree.read (path) || !tree.root () || tree.root ()->name () != "RecentSessions") {
		return -1;
	}
	for (XMLNode const* n : tree.root ()->children ("Session")) {
		std::string name, folder;
		// An entry without a name or a usable path is skipped without failing the read, and so is
		// gone after the next rewrite.
		if (!n->get_property ("name", name) || !n->get_property ("path", folder) || folder.empty ()) {
			continue;
		}
		rs.push_back (std::make_pair (name, canonical_folder (folder)));
	}
	return 0;
}

/* Moves a damaged list aside so that the next write loses nothing. */
void
keep_damaged (std::string const& path)
{
	std::string const aside = path + ".damaged";
	if (::rename (path.c_str (), aside.c_str ()) == 0) {
		Kiln::error << string_compose (
				       "The list of recent sessions \"%1\" could not be read; it was kept as \"%2\"",
				       path, aside)
			    << endmsg;
	}
}

int
write_file (std::string const& path, RecentSessions const& rs)
{
	XMLNode* root = new XMLNode ("RecentSessions");
	uint32_t const max = Config ? Config->get_max_recent_sessions () : 10;
	uint32_t n = 0;
	for (auto const& e : rs) {
		// The front of the list is kept: with a limit of 10, n is 0 to 9 for the entries written
		// and the eleventh ends the loop.
		if (n++ >= max) {
			break;
		}
		XMLNode* c = root->add_child ("Session");
		c->set_property ("name", e.first);
		c->set_property ("path", e.second);
	}
	XMLTree tree;
	tree.set_root (root);
	if (!tree.write (path)) {
		Kiln::error << string_compose ("Could not write the list of recent sessions: %1", tree.error_message ())
			    << endmsg;
		return -1;
	}
	return 0;
}

/* reads the list for a change; a damaged file is moved aside first */
int
read_for_update (std::string const& path, RecentSessions& rs)
{
	if (path.empty ()) {
		return -1;
	}
	if (read_file (path, rs)) {
		keep_damaged (path);
		rs.clear ();
	}
	return 0;
}

} // namespace

std::string
recent_sessions_path ()
{
	std::string const dir = user_config_directory (-1);
	return dir.empty () ? dir : Glib::build_filename (dir, "recent");
}

int
read_recent_sessions (RecentSessions& rs)
{
	std::string const path = recent_sessions_path ();
	rs.clear ();
	if (path.empty ()) {
		return 0;
	}
	if (read_file (path, rs)) {
		static std::string told;
		// Reported once for as long as the path stays the same, since callers may read the list
		// repeatedly; the -1 is still returned each time.
		if (told != path) {
			told = path;
			Kiln::error << string_compose ("The list of recent sessions \"%1\" is damaged and was not read",
						       path)
				    << endmsg;
		}
		rs.clear ();
		return -1;
	}
	return 0;
}

int
store_recent_sessions (std::string const& name, std::string const& folder)
{
	std::string const path = recent_sessions_path ();
	RecentSessions rs;
	if (read_for_update (path, rs)) {
		return -1;
	}
	std::string const f = canonical_folder (folder);
	// Dropping the folder's old entry first keeps one entry per folder, under its latest name.
	// Both sides are in canonical form, so plain equality is enough.
	for (auto i = rs.begin (); i != rs.end ();) {
		i = (i->second == f) ? rs.erase (i) : i + 1;
	}
	rs.push_front (std::make_pair (name, f));
	return write_file (path, rs);
}

int
remove_recent_sessions (std::string const& folder)
{
	std::string const path = recent_sessions_path ();
	RecentSessions rs;
	if (read_for_update (path, rs)) {
		return -1;
	}
	std::string const f = canonical_folder (folder);
	size_t const before = rs.size ();
	for (auto i = rs.begin (); i != rs.end ();) {
		i = (i->second == f) ? rs.erase (i) : i + 1;
	}
	// An unknown folder leaves an existing file untouched. With no file there, because none
	// existed or a damaged one was just moved aside, an empty list is written.
	if (rs.size () == before && Glib::file_test (path, Glib::FILE_TEST_EXISTS)) {
		return 0;
	}
	return write_file (path, rs);
}

} // namespace SORREL
