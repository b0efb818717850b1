/* ExportElementFactory: makes the parts of an export description
 * (timespan, channel configuration, format, file name, broadcast info)
 * with the defaults of one session: its sample rate and export folder.
 *
 * Non-audio threads; allocates. */
#pragma once

#include <boost/shared_ptr.hpp>

#include "sorrel/export_broadcast_info.h"
#include "sorrel/export_channel_configuration.h"
#include "sorrel/export_filename.h"
#include "sorrel/export_format_specification.h"
#include "sorrel/export_timespan.h"

class XMLNode;

namespace SORREL {

class Session;

class ExportElementFactory
{
public:
	explicit ExportElementFactory (Session&);
	virtual ~ExportElementFactory () {}

	ExportTimespanPtr add_timespan ();
	ExportChannelConfigPtr add_channel_config ();
	ExportFormatSpecPtr add_format ();
	/* The format read from its state; null when the state is refused (the
	 * reason is on the error stream). */
	ExportFormatSpecPtr add_format (XMLNode const& state);
	ExportFilenamePtr add_filename ();
	BroadcastInfoPtr add_broadcast_info ();

protected:
	Session& session;
};

} // namespace SORREL
