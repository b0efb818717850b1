/* ExportChannelConfiguration: the ordered channels of one exported file.
 *
 * Filled from one thread before the export starts; read-only while it
 * runs. Allocates. */
#pragma once

#include <list>
#include <string>

#include <boost/shared_ptr.hpp>

#include "sorrel/export_channel.h"

namespace SORREL {

class ExportChannelConfiguration
{
public:
	typedef std::list<ExportChannelPtr> ChannelList;

	void register_channel (ExportChannelPtr c) { _channels.push_back (c); }
	void clear_channels () { _channels.clear (); }
	ChannelList const& get_channels () const { return _channels; }
	uint32_t get_n_chans () const { return (uint32_t) _channels.size (); }

	void set_name (std::string const& n) { _name = n; }
	std::string const& name () const { return _name; }

	/* each channel to a mono file of its own */
	void set_split (bool yn) { _split = yn; }
	bool get_split () const { return _split; }

	/* a region export's choice of source, as RegionExportChannelFactory::Type */
	void set_region_processing_type (int t) { _region_processing_type = t; }
	int region_processing_type () const { return _region_processing_type; }

private:
	int _region_processing_type = 0;
	bool _split = false;
	ChannelList _channels;
	std::string _name;
};

typedef boost::shared_ptr<ExportChannelConfiguration> ExportChannelConfigPtr;

} // namespace SORREL
