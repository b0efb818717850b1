/*
 * Builds the path of an exported file from a folder, the name parts that are switched on, and the
 * extension of the format. Dates and times in the name come from the moment the object was made,
 * so paths asked for later keep the same stamp.
 */
#include "sorrel/export_filename.h"

#include <glibmm/miscutils.h>

#include "sorrel/export_format_specification.h"

namespace SORREL {

namespace {

std::string
format_now (time_t t, char const* fmt)
{
	struct tm tm;
	localtime_r (&t, &tm);
	char buf[64];
	// strftime returns 0 when the text does not fit the buffer, and the result is then empty.
	return strftime (buf, sizeof buf, fmt, &tm) ? std::string (buf) : std::string ();
}

char const*
date_pattern (ExportFilename::DateFormat f)
{
	switch (f) {
	case ExportFilename::D_ISO:
		return "%Y-%m-%d";
	case ExportFilename::D_ISOShortY:
		return "%y-%m-%d";
	case ExportFilename::D_BE:
		return "%Y%m%d";
	case ExportFilename::D_BEShortY:
		return "%y%m%d";
	case ExportFilename::D_None:
		break;
	}
	return nullptr;
}

char const*
time_pattern (ExportFilename::TimeFormat f)
{
	switch (f) {
	case ExportFilename::T_NoDelim:
		return "%H%M";
	case ExportFilename::T_Delim:
		return "%H.%M";
	case ExportFilename::T_None:
		break;
	}
	return nullptr;
}

} // namespace

ExportFilename::ExportFilename (std::string const& folder)
	: _folder (folder)
	, _made (time (nullptr))
{
}

std::string
ExportFilename::get_date_format_str (DateFormat f)
{
	char const* p = date_pattern (f);
	// Shows the present time as a sample of the format, not the stamp used in file names.
	return p ? format_now (time (nullptr), p) : std::string ("No Date");
}

std::string
ExportFilename::get_time_format_str (TimeFormat f)
{
	char const* p = time_pattern (f);
	return p ? format_now (time (nullptr), p) : std::string ("No Time");
}

std::string
ExportFilename::get_path (boost::shared_ptr<ExportFormatSpecification const> format) const
{
	std::string name = get_basename ();
	// With no part switched on, or all of them empty, the file still needs a name.
	if (name.empty ()) {
		name = "export";
	}
	if (format && !format->extension ().empty ()) {
		name += "." + format->extension ();
	}
	return Glib::build_filename (_folder, name);
}

std::string
ExportFilename::get_basename () const
{
	std::string name;
	// Empty parts add no separator: label "mix", an empty session name and revision 2 give
	// "mix_r2".
	auto add = [&name] (std::string const& part) {
		if (!part.empty ()) {
			name += (name.empty () ? "" : "_") + part;
		}
	};
	if (include_label) {
		add (_label);
	}
	if (with_session_name) {
		// The snapshot name replaces the session name, so it has no effect unless
		// with_session_name is on.
		add (with_snapshot_name ? _snapshot_name : _session_name);
	}
	if (with_revision) {
		add ("r" + std::to_string (revision));
	}
	if (with_timespan_name && _timespan) {
		add (_timespan->name ());
	}
	if (char const* p = date_pattern (date_format)) {
		add (format_now (_made, p));
	}
	if (char const* p = time_pattern (time_format)) {
		add (format_now (_made, p));
	}
	return name;
}

} // namespace SORREL
