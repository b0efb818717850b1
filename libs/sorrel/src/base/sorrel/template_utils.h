/* Session templates: folders under the user's templates folder, each
 * holding "<name>.template", the state a new session starts from.
 *
 * Non-audio threads; reads the file system. */
#pragma once

#include <string>
#include <vector>

namespace SORREL {

/* the file name suffix of an exported set of templates */
extern const char* const template_archive_suffix;

struct TemplateInfo {
	std::string name;
	std::string path; // the template's folder
	std::string description;
	std::string modified_with;
};

/* The user's templates, then the built-in ones (the data path's
 * "templates") that no user template of the same name hides, each group
 * sorted by name; read_xml also fills the description and the program
 * that wrote it. A user's folder without a template file is warned about. */
void find_session_templates (std::vector<TemplateInfo>& templates, bool read_xml = false);

/* The user's track and bus templates, sorted by name: path is the
 * template file, description and modified_with are read from it. */
void find_route_templates (std::vector<TemplateInfo>& templates);

/* the built-in templates' folder; empty when there is none */
std::string builtin_template_directory ();

/* The template's state file in its folder (empty when none). */
std::string session_template_state_file (std::string const& template_folder);

} // namespace SORREL
