/*
 * Keeps export formats and presets as XML files in one folder, each named by its id and a suffix
 * for its kind. Public calls go through save, load and remove, which start with an empty error
 * text and add to it what went wrong. Loading carries on past a bad file, so one damaged profile
 * does not hide the others.
 */
#include "sorrel/export_profile_store.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

#include "kiln/file_utils.h"
#include "kiln/xml++.h"

namespace SORREL {

const char* const ExportProfileStore::format_suffix = ".format";
const char* const ExportProfileStore::preset_suffix = ".preset";

ExportProfileStore::ExportProfileStore (std::string const& folder)
	: _folder (folder)
{
}

// The id becomes part of a path, so slashes and dots are refused and it cannot lead out of the
// folder. A random UUID, 36 characters of hex digits and dashes, fits within the limit of 64.
bool
ExportProfileStore::valid_id (std::string const& id)
{
	if (id.empty () || id.size () > 64) {
		return false;
	}
	return std::all_of (id.begin (), id.end (), [] (char c) {
		return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
	});
}

void
ExportProfileStore::error (std::string const& what)
{
	_errors += what + "\n";
}

bool
ExportProfileStore::save (std::string const& id, char const* suffix, XMLNode const& node)
{
	_errors.clear ();
	if (!valid_id (id)) {
		error ("an export profile's id may hold only letters, digits and dashes: '" + id + "'");
		return false;
	}
	// Succeeds if the folder is already there, so the first save can create it.
	if (g_mkdir_with_parents (_folder.c_str (), 0755) != 0) {
		error ("cannot make the folder '" + _folder + "': " + strerror (errno));
		return false;
	}
	XMLTree tree;
	// The tree gets a copy as its root, so the node passed in stays with the caller.
	tree.set_root (new XMLNode (node));
	if (!tree.write (_folder + "/" + id + suffix)) {
		error (tree.error_message ());
		return false;
	}
	return true;
}

bool
ExportProfileStore::remove (std::string const& id, char const* suffix)
{
	_errors.clear ();
	if (!valid_id (id)) {
		error ("no export profile has the id '" + id + "'");
		return false;
	}
	const std::string path = _folder + "/" + id + suffix;
	if (unlink (path.c_str ()) != 0) {
		error ("cannot remove '" + path + "': " + strerror (errno));
		return false;
	}
	return true;
}

std::vector<std::shared_ptr<XMLNode>>
ExportProfileStore::load (char const* suffix)
{
	_errors.clear ();
	std::vector<std::string> names;
	// A folder that cannot be opened, such as one not made yet, gives an empty list and no error.
	if (DIR* d = opendir (_folder.c_str ())) {
		const size_t sl = strlen (suffix);
		while (dirent* e = readdir (d)) {
			const std::string n = e->d_name;
			// ab-1.format has 11 characters and the suffix 7, which leaves the id ab-1. A file
			// named by the suffix alone is skipped.
			if (n.size () > sl && n.compare (n.size () - sl, sl, suffix) == 0 &&
			    valid_id (n.substr (0, n.size () - sl))) {
				names.push_back (n);
			}
		}
		closedir (d);
	}
	// readdir has no fixed order. Sorting by file name first and then stably by the name property
	// keeps profiles of equal name in the same order at each load.
	std::sort (names.begin (), names.end ());

	std::vector<std::shared_ptr<XMLNode>> r;
	for (auto const& n : names) {
		const std::string path = _folder + "/" + n;
		std::string text, why;
		if (!Kiln::read_regular_file (path, text, why)) {
			error (why);
			continue;
		}
		XMLTree tree;
		if (!tree.read_buffer (text) || !tree.root ()) {
			error ("'" + path + "' is damaged: " + tree.error_message ());
			continue;
		}
		// Copied because the tree, and its root with it, ends with this pass of the loop.
		r.push_back (std::make_shared<XMLNode> (*tree.root ()));
	}
	std::stable_sort (r.begin (), r.end (),
			  [] (std::shared_ptr<XMLNode> const& a, std::shared_ptr<XMLNode> const& b) {
				  std::string na, nb;
				  a->get_property ("name", na);
				  b->get_property ("name", nb);
				  return na < nb;
			  });
	return r;
}

bool
ExportProfileStore::save_format (ExportFormatSpecification const& spec)
{
	// get_state returns a node to be deleted here; save has made its own copy by then.
	XMLNode& state = spec.get_state ();
	const bool ok = save (spec.id (), format_suffix, state);
	delete &state;
	return ok;
}

std::vector<ExportFormatSpecPtr>
ExportProfileStore::load_formats ()
{
	std::vector<ExportFormatSpecPtr> r;
	for (auto const& node : load (format_suffix)) {
		ExportFormatSpecPtr spec (new ExportFormatSpecification);
		if (spec->set_state (*node) != 0) {
			std::string id;
			node->get_property ("id", id);
			// Added after load has finished, so the messages about unreadable files are kept too.
			error ("export format '" + id + "' is refused: " + spec->error ());
			continue;
		}
		r.push_back (spec);
	}
	return r;
}

bool
ExportProfileStore::remove_format (std::string const& id)
{
	return remove (id, format_suffix);
}

// Takes the id from the node itself. Without one it stays empty, and save refuses it.
bool
ExportProfileStore::save_preset (XMLNode const& node)
{
	std::string id;
	node.get_property ("id", id);
	return save (id, preset_suffix, node);
}

std::vector<std::shared_ptr<XMLNode>>
ExportProfileStore::load_presets ()
{
	return load (preset_suffix);
}

bool
ExportProfileStore::remove_preset (std::string const& id)
{
	return remove (id, preset_suffix);
}

} // namespace SORREL
