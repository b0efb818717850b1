/* The source page of a region export: the region's plain contents, its
 * contents with fades and region gain, or its track's output. The choice
 * fills the export's channel configuration with the channels of that
 * kind and is kept in the configuration, so that re-reading it shows the
 * choice again. GUI thread only. */
#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>

#include <gtkmm/box.h>
#include <gtkmm/radiobutton.h>
#include <sigc++/signal.h>

#include "sorrel/export_channel.h"
#include "sorrel/export_channel_configuration.h"

namespace SORREL {
class AudioRegion;
class AudioTrack;
class Session;
} // namespace SORREL

class RegionExportChannelSelector : public Gtk::HBox
{
public:
	/* configs: the export's channel configurations, the first of which
	 * this page edits; region and track must outlive the page */
	RegionExportChannelSelector (SORREL::Session&, std::vector<SORREL::ExportChannelConfigPtr> const& configs,
				     boost::shared_ptr<SORREL::AudioRegion const>,
				     boost::shared_ptr<SORREL::AudioTrack>);

	/* shows the first configuration's stored choice and applies it */
	void sync_with_manager ();

	/* the configuration changed */
	sigc::signal<void> ProfileChanged;

	Gtk::RadioButton& plain_contents_button () { return _plain_contents_button; }
	Gtk::RadioButton& faded_contents_button () { return _faded_contents_button; }
	Gtk::RadioButton& track_output_choice () { return _track_output_choice; }

private:
	SORREL::Session& _session;
	std::vector<SORREL::ExportChannelConfigPtr> const& _configs;
	SORREL::ExportChannelConfigPtr _config_state;
	boost::shared_ptr<SORREL::RegionExportChannelFactory> _channel_factory;
	boost::shared_ptr<SORREL::AudioRegion const> _region;
	boost::shared_ptr<SORREL::AudioTrack> _track;
	uint32_t _region_channel_count;
	uint32_t _track_channel_count;

	Gtk::VBox _choice_box;
	Gtk::RadioButtonGroup _choice_group;
	Gtk::RadioButton _plain_contents_button;
	Gtk::RadioButton _faded_contents_button;
	Gtk::RadioButton _track_output_choice;

	void handle_selection ();
};
