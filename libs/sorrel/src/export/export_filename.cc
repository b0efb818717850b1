#include "sorrel/export_filename.h"

#include <glibmm/miscutils.h>

#include "sorrel/export_format_specification.h"

namespace SORREL {

ExportFilename::ExportFilename (std::string const& folder)
	: _folder (folder)
{
}

std::string
ExportFilename::get_path (boost::shared_ptr<ExportFormatSpecification const> format) const
{
	std::string name;
	if (include_label && !_label.empty ()) {
		name = _label;
	}
	if (_timespan) {
		if (!name.empty ()) {
			name += "_";
		}
		name += _timespan->name ();
	}
	if (name.empty ()) {
		name = "export";
	}
	if (format && !format->extension ().empty ()) {
		name += "." + format->extension ();
	}
	return Glib::build_filename (_folder, name);
}

} // namespace SORREL
