/* ExportProfileStore: the export presets and format profiles kept in a
 * folder (the user's, or one a caller names), one XML file each.
 *
 * A file is named after the profile's id, never after its name: the name
 * is the user's text and may hold anything, so an id other than letters,
 * digits and dashes is refused rather than turned into a path. Files are
 * written aside and renamed into place. Loading skips a file that is
 * damaged, is not a regular file or is too large, and says which in
 * errors(); it never stops at one.
 *
 * Presets are kept as the state their owner gives (a root node with "id"
 * and "name"); format profiles as ExportFormatSpecification states.
 * One thread at a time; not for the audio thread (file I/O). */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sorrel/export_format_specification.h"

class XMLNode;

namespace SORREL {

class ExportProfileStore
{
public:
	explicit ExportProfileStore (std::string const& folder);

	/* extensions of the two kinds of file */
	static const char* const format_suffix;
	static const char* const preset_suffix;

	/* whether id may name a file of the store */
	static bool valid_id (std::string const&);

	bool save_format (ExportFormatSpecification const&);
	std::vector<ExportFormatSpecPtr> load_formats ();
	bool remove_format (std::string const& id);

	/* node: a root with "id" and "name" properties */
	bool save_preset (XMLNode const& node);
	/* each preset's state, by name */
	std::vector<std::shared_ptr<XMLNode>> load_presets ();
	bool remove_preset (std::string const& id);

	/* what the last call could not do, one line each */
	std::string const& errors () const { return _errors; }

private:
	bool save (std::string const& id, char const* suffix, XMLNode const&);
	bool remove (std::string const& id, char const* suffix);
	std::vector<std::shared_ptr<XMLNode>> load (char const* suffix);
	void error (std::string const&);

	std::string _folder;
	std::string _errors;
};

} // namespace SORREL
