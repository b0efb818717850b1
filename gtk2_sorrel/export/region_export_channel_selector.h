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

#include "export/export_channel_selector.h"
#include "sorrel/export_channel.h"
#include "sorrel/export_profile_manager.h"

namespace SORREL {
class AudioRegion;
class AudioTrack;
class Session;
} // namespace SORREL

class RegionExportChannelSelector : public ExportChannelSelector
{
public:
	/* edits the manager's first channel configuration; region and track
	 * must outlive the page */
	RegionExportChannelSelector (SORREL::Session*, SORREL::ExportProfileManagerPtr,
				     boost::shared_ptr<SORREL::AudioRegion const>,
				     boost::shared_ptr<SORREL::AudioTrack>);

	/* shows the first configuration's stored choice and applies it */
	void sync_with_manager () override;

	Gtk::RadioButton& plain_contents_button () { return _plain_contents_button; }
	Gtk::RadioButton& faded_contents_button () { return _faded_contents_button; }
	Gtk::RadioButton& track_output_choice () { return _track_output_choice; }

private:
	SORREL::ExportProfileManager::ChannelConfigStatePtr _config_state;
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
