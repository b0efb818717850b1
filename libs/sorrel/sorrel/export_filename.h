/* ExportFilename: where an export goes and what its file is called: a
 * folder, the timespan whose name the file carries, an optional label
 * part, and the format's extension.
 *
 * Set up from one thread before the export starts. Allocates; no
 * blocking. */
#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "sorrel/export_timespan.h"

namespace SORREL {

class ExportFormatSpecification;

class ExportFilename
{
public:
	/* folder: the default folder, the session's export folder */
	explicit ExportFilename (std::string const& folder);

	void set_folder (std::string const& folder) { _folder = folder; }
	std::string const& get_folder () const { return _folder; }

	void set_label (std::string const& label) { _label = label; }
	std::string const& get_label () const { return _label; }

	void set_timespan (ExportTimespanPtr ts) { _timespan = ts; }

	/* folder / [label "_"] timespan name "." extension */
	std::string get_path (boost::shared_ptr<ExportFormatSpecification const> format) const;

	bool include_label = true;

private:
	std::string _folder;
	std::string _label;
	ExportTimespanPtr _timespan;
};

typedef boost::shared_ptr<ExportFilename> ExportFilenamePtr;

} // namespace SORREL
