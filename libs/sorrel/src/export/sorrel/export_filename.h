/* ExportFilename: where an export goes and what its file is called: a
 * folder, and a name made of the components that are on, in this order:
 * the label, the session's (or the snapshot's) name, the revision, the
 * timespan's name, the date and the time; then the format's extension.
 *
 * Set up from one thread before the export starts. Allocates; no
 * blocking. */
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include <boost/shared_ptr.hpp>

#include "sorrel/export_timespan.h"

namespace SORREL {

class ExportFormatSpecification;

class ExportFilename
{
public:
	enum DateFormat { D_None = 0, D_ISO, D_ISOShortY, D_BE, D_BEShortY };
	enum TimeFormat { T_None = 0, T_NoDelim, T_Delim };

	/* folder: the default folder, the session's export folder */
	explicit ExportFilename (std::string const& folder);

	void set_folder (std::string const& folder) { _folder = folder; }
	std::string const& get_folder () const { return _folder; }

	void set_label (std::string const& label) { _label = label; }
	std::string const& get_label () const { return _label; }

	void set_timespan (ExportTimespanPtr ts) { _timespan = ts; }

	/* the names the session components stand for */
	void set_session_names (std::string const& session, std::string const& snapshot)
	{
		_session_name = session;
		_snapshot_name = snapshot;
	}

	void set_date_format (DateFormat f) { date_format = f; }
	void set_time_format (TimeFormat f) { time_format = f; }
	/* how the format shows the current date or time ("No Date", "No Time"
	 * for none) */
	static std::string get_date_format_str (DateFormat);
	static std::string get_time_format_str (TimeFormat);

	/* the components that are on, joined by '_'; empty when none is */
	std::string get_basename () const;
	/* folder / name "." extension; "export" when no component is on */
	std::string get_path (boost::shared_ptr<ExportFormatSpecification const> format) const;

	/* the label component */
	bool include_label = true;
	bool with_session_name = false;
	/* with the session name on: the snapshot's name instead */
	bool with_snapshot_name = false;
	bool with_revision = false;
	bool with_timespan_name = true;
	uint32_t revision = 1;
	/* each file also carries its channel configuration's name (a stem's
	 * track), added by whoever names the files apart */
	bool with_channel_config_name = false;
	DateFormat date_format = D_None;
	TimeFormat time_format = T_None;

private:
	std::string _folder;
	std::string _label;
	std::string _session_name;
	std::string _snapshot_name;
	ExportTimespanPtr _timespan;
	/* the date and time the name shows, fixed when the filename is made */
	time_t _made;
};

typedef boost::shared_ptr<ExportFilename> ExportFilenamePtr;

} // namespace SORREL
