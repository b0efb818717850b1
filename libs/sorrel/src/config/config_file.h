/* Reading and writing a configuration's file: shared by the program-wide
   and session configurations. Non-audio threads; file I/O. */

#ifndef SORREL_SRC_CONFIG_FILE_H
#define SORREL_SRC_CONFIG_FILE_H

#include <string>

namespace Kiln {
class Configuration;
class ConfigVariableBase;
}
class XMLNode;

namespace SORREL {

/* 0 when the file was applied or does not exist; -1 (with a message on
   Kiln::error) when it cannot be read or is not a configuration file. */
int load_config_file (Kiln::Configuration& config, std::string const& path, char const* what);

/* writes config.get_state() atomically; -1 with a message on failure */
int save_config_file (Kiln::Configuration& config, std::string const& path, char const* what);

/* applies one variable from an "Option" list; true when the node held it.
   A value the variable cannot take is reported and skipped. */
bool set_variable_from_node (Kiln::ConfigVariableBase& var, XMLNode const& node);

} // namespace SORREL

#endif
