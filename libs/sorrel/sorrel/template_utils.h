/* Session templates: folders under the user's templates folder, each
 * holding "<name>.template", the state a new session starts from.
 *
 * Non-audio threads; reads the file system. */
#pragma once

#include <string>
#include <vector>

namespace SORREL {

struct TemplateInfo {
	std::string name;
	std::string path;           // the template's folder
	std::string description;
	std::string modified_with;
};

/* Every template found, sorted by name; read_xml also fills the
 * description and the program that wrote it. */
void find_session_templates (std::vector<TemplateInfo>& templates, bool read_xml = false);

/* The template's state file in its folder (empty when none). */
std::string session_template_state_file (std::string const& template_folder);

} // namespace SORREL
