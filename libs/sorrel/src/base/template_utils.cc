#include "sorrel/template_utils.h"

#include <algorithm>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <kiln/xml++.h>

#include "sorrel/filename_extensions.h"
#include "sorrel/sorrel.h"

namespace SORREL {

std::string
session_template_state_file (std::string const& folder)
{
	std::string name = Glib::path_get_basename (folder);
	std::string f = Glib::build_filename (folder, name + template_suffix);
	if (Glib::file_test (f, Glib::FILE_TEST_IS_REGULAR)) {
		return f;
	}
	return std::string ();
}

void
find_session_templates (std::vector<TemplateInfo>& templates, bool read_xml)
{
	std::string dir = user_template_directory ();
	if (dir.empty () || !Glib::file_test (dir, Glib::FILE_TEST_IS_DIR)) {
		return;
	}
	std::vector<TemplateInfo> found;
	try {
		Glib::Dir d (dir);
		for (auto it = d.begin (); it != d.end (); ++it) {
			std::string folder = Glib::build_filename (dir, *it);
			std::string state = session_template_state_file (folder);
			if (state.empty ()) {
				continue;
			}
			TemplateInfo ti;
			ti.name = *it;
			ti.path = folder;
			if (read_xml) {
				XMLTree tree;
				if (tree.read (state) && tree.root ()) {
					tree.root ()->get_property ("modified-with", ti.modified_with);
					if (XMLNode* desc = tree.root ()->child ("description")) {
						ti.description = desc->child_content ();
					}
				}
			}
			found.push_back (ti);
		}
	} catch (Glib::Error const&) {
		return;
	}
	std::sort (found.begin (), found.end (), [] (TemplateInfo const& a, TemplateInfo const& b) { return a.name < b.name; });
	templates.insert (templates.end (), found.begin (), found.end ());
}

} // namespace SORREL
