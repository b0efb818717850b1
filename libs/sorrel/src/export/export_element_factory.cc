/*
 * Creates the parts of an export, giving a timespan the session's nominal sample rate and a
 * filename the session's export path.
 */
#include "sorrel/export_element_factory.h"

#include "kiln/error.h"
#include "kiln/xml++.h"

#include "sorrel/session.h"

namespace SORREL {

ExportElementFactory::ExportElementFactory (Session& s)
	: session (s)
{
	// Registered up front so that enum names in saved formats can be read and written.
	ExportFormatBase::register_export_enums ();
}

ExportTimespanPtr
ExportElementFactory::add_timespan ()
{
	return ExportTimespanPtr (new ExportTimespan (session.nominal_sample_rate ()));
}

ExportChannelConfigPtr
ExportElementFactory::add_channel_config ()
{
	return ExportChannelConfigPtr (new ExportChannelConfiguration);
}

ExportFormatSpecPtr
ExportElementFactory::add_format ()
{
	return ExportFormatSpecPtr (new ExportFormatSpecification);
}

// A state that the format refuses is logged with its reason and yields an empty pointer, so
// callers must test for that.
ExportFormatSpecPtr
ExportElementFactory::add_format (XMLNode const& state)
{
	ExportFormatSpecPtr f (new ExportFormatSpecification);
	if (f->set_state (state) != 0) {
		Kiln::error << "Export format refused: " << f->error () << endmsg;
		return ExportFormatSpecPtr ();
	}
	return f;
}

ExportFilenamePtr
ExportElementFactory::add_filename ()
{
	return ExportFilenamePtr (new ExportFilename (session.export_path ()));
}

BroadcastInfoPtr
ExportElementFactory::add_broadcast_info ()
{
	return BroadcastInfoPtr (new BroadcastInfo);
}

} // namespace SORREL
