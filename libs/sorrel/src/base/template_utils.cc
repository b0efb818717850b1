/*
 * Lists the templates a new session or track can start from by reading folders on disk. Session
 * templates are folders: templates_in scans the user's folder and the built-in one into separate
 * lists, which find_session_templates then merges. Track templates are single files, which
 * find_route_templates reads itself. Both take the description through description_of. The results
 * are not kept between calls; what does persist is the set of folders already warned about.
 */
#include "sorrel/template_utils.h"

#include <algorithm>
#include <set>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <kiln/compose.h>
#include <kiln/error.h>
#include <kiln/search_path.h>
#include <kiln/xml++.h>

#include "sorrel/filename_extensions.h"
#include "sorrel/sorrel.h"

namespace SORREL {

const char* const template_archive_suffix = ".tar.xz";

std::string
session_template_state_file (std::string const& folder)
{
	// The file must carry its folder's name: for "/t/Band" it is "Band" plus the suffix inside
	// that folder. Renaming just the folder therefore makes the template disappear from the list.
	std::string name = Glib::path_get_basename (folder);
	std::string f = Glib::build_filename (folder, name + template_suffix);
	if (Glib::file_test (f, Glib::FILE_TEST_IS_REGULAR)) {
		return f;
	}
	return std::string ();
}

namespace {

/* the root's "description": its text, or that of its "content" element
 * as the template manager writes it */
std::string
description_of (XMLNode const& root)
{
	XMLNode const* d = root.child ("description");
	if (!d) {
		return std::string ();
	}
	// The nested form is tried first, so text placed directly under "description" counts only when
	// there is no "content" element.
	if (XMLNode const* c = d->child ("content")) {
		return c->child_content ();
	}
	return d->child_content ();
}

/* the templates of one folder, sorted by name; folders without a template
 * file are told about once each, as the user made them for one */
void
templates_in (std::string const& dir, bool read_xml, bool warn, std::vector<TemplateInfo>& found)
{
	if (dir.empty () || !Glib::file_test (dir, Glib::FILE_TEST_IS_DIR)) {
		return;
	}
	// Static, so that listing the templates again does not repeat a warning while the program
	// runs.
	static std::set<std::string> told;
	try {
		Glib::Dir d (dir);
		for (auto it = d.begin (); it != d.end (); ++it) {
			std::string folder = Glib::build_filename (dir, *it);
			if (!Glib::file_test (folder, Glib::FILE_TEST_IS_DIR)) {
				continue;
			}
			std::string state = session_template_state_file (folder);
			if (state.empty ()) {
				// warn is tested before the insert, so a scan that does not warn leaves no mark in
				// the set.
				if (warn && told.insert (folder).second) {
					Kiln::warning << string_compose ("The template folder \"%1\" holds no template "
									 "file (%2); it is not offered",
									 folder, *it + template_suffix)
						      << endmsg;
				}
				continue;
			}
			TemplateInfo ti;
			ti.name = *it;
			ti.path = folder;
			if (read_xml) {
				XMLTree tree;
				// A state file that cannot be parsed does not drop the template: it is still
				// listed, with description and modified_with empty.
				if (tree.read (state) && tree.root ()) {
					tree.root ()->get_property ("modified-with", ti.modified_with);
					ti.description = description_of (*tree.root ());
				}
			}
			found.push_back (ti);
		}
	} catch (Glib::Error const&) {
		// A folder that cannot be opened counts as one without templates; the error does not reach
		// the caller.
		return;
	}
	std::sort (found.begin (), found.end (),
		   [] (TemplateInfo const& a, TemplateInfo const& b) { return a.name < b.name; });
}

} // namespace

std::string
builtin_template_directory ()
{
	Kiln::Searchpath sp (sorrel_data_search_path ());
	sp.add_subdirectory_to_paths ("templates");
	// The first existing folder in search order wins; the later ones are not merged in.
	for (std::string const& d : sp) {
		if (Glib::file_test (d, Glib::FILE_TEST_IS_DIR)) {
			return d;
		}
	}
	return std::string ();
}

void
find_session_templates (std::vector<TemplateInfo>& templates, bool read_xml)
{
	std::vector<TemplateInfo> user;
	templates_in (user_template_directory (), read_xml, true, user);
	std::vector<TemplateInfo> builtin;
	templates_in (builtin_template_directory (), read_xml, false, builtin);
	// Appended to whatever the caller passed in, while find_route_templates empties its list
	// first.
	templates.insert (templates.end (), user.begin (), user.end ());
	/* a user's template of the same name takes the place of the built-in one */
	for (TemplateInfo const& b : builtin) {
		if (std::none_of (user.begin (), user.end (),
				  [&b] (TemplateInfo const& u) { return u.name == b.name; })) {
			templates.push_back (b);
		}
	}
}

void
find_route_templates (std::vector<TemplateInfo>& templates)
{
	templates.clear ();
	const std::string dir = user_route_template_directory ();
	if (dir.empty () || !Glib::file_test (dir, Glib::FILE_TEST_IS_DIR)) {
		return;
	}
	const std::string suffix = template_suffix;
	for (std::string const& f : Glib::Dir (dir)) {
		// The size test keeps the subtraction from wrapping below zero, and with "<=" it also
		// drops a file named just like the suffix, whose template name would be empty.
		if (f.size () <= suffix.size () ||
		    f.compare (f.size () - suffix.size (), suffix.size (), suffix) != 0) {
			continue;
		}
		TemplateInfo t;
		t.path = Glib::build_filename (dir, f);
		t.name = f.substr (0, f.size () - suffix.size ());
		XMLTree tree;
		// The order matters: the root is looked at only after a successful read, and its name only
		// once it is known to exist.
		if (!tree.read (t.path) || !tree.root () || tree.root ()->name () != "Route") {
			Kiln::warning << string_compose ("The track template \"%1\" cannot be read and is left out",
							 t.path)
				      << endmsg;
			continue;
		}
		tree.root ()->get_property ("modified-with", t.modified_with);
		t.description = description_of (*tree.root ());
		templates.push_back (t);
	}
	std::sort (templates.begin (), templates.end (),
		   [] (TemplateInfo const& a, TemplateInfo const& b) { return a.name < b.name; });
}

} // namespace SORREL
