/*
 * Keeps three radio buttons and the manager's first channel configuration in step. Reading goes
 * from the stored type to a button in sync_with_manager; writing goes from the active button
 * through a channel factory into the configuration in handle_selection. Reading ends with a write,
 * so the two agree afterwards. The channel counts are taken once, at construction, and serve both
 * the labels and the number of channels registered.
 */
#include "export/region_export_channel_selector.h"

#include <stdexcept>

#include "kiln/compose.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/io.h"

#include "config/i18n.h"

using namespace SORREL;

RegionExportChannelSelector::RegionExportChannelSelector (Session* s, ExportProfileManagerPtr manager,
							  boost::shared_ptr<AudioRegion const> region,
							  boost::shared_ptr<AudioTrack> track)
	: ExportChannelSelector (s, manager)
	, _region (region)
	, _track (track)
	, _region_channel_count (region ? region->n_channels () : 0)
	, _track_channel_count (track && track->output () ? track->output ()->n_ports ().n_audio () : 0)
	, _choice_box (false, 0)
	, _plain_contents_button (_choice_group)
	, _faded_contents_button (_choice_group)
	, _track_output_choice (_choice_group)
{
	pack_start (_choice_box, true, true, 0);
	_choice_box.pack_start (_plain_contents_button, false, false, 0);
	_choice_box.pack_start (_faded_contents_button, false, false, 0);
	_choice_box.pack_start (_track_output_choice, false, false, 0);

	/* before the handlers: the default is no change of the configuration */
	_faded_contents_button.set_active (true);

	_plain_contents_button.set_label (string_compose (
		_ ("Region contents without fades nor region gain (channels: %1)"), _region_channel_count));
	_faded_contents_button.set_label (string_compose (
		_ ("Region contents with fades and region gain (channels: %1)"), _region_channel_count));
	_track_output_choice.set_label (string_compose (_ ("Track output (channels: %1)"), _track_channel_count));

	// Connected before the first sync, so a button switched by that sync already reaches
	// handle_selection.
	for (Gtk::RadioButton* b : { &_plain_contents_button, &_faded_contents_button, &_track_output_choice }) {
		b->signal_toggled ().connect (sigc::mem_fun (*this, &RegionExportChannelSelector::handle_selection));
	}

	sync_with_manager ();

	_choice_box.show_all_children ();
	show_all_children ();
}

void
RegionExportChannelSelector::sync_with_manager ()
{
	ExportProfileManager::ChannelConfigStateList const& states = profile_manager->get_channel_configs ();
	// Checked first, because front () on an empty list is undefined.
	if (states.empty ()) {
		throw std::runtime_error ("Programming error: Uninitialized list in ExportProfileManager");
	}
	_config_state = states.front ();
	if (!_config_state || !_config_state->config) {
		return;
	}
	switch (_config_state->config->region_processing_type ()) {
	case RegionExportChannelFactory::Raw:
		_plain_contents_button.set_active (true);
		break;
	case RegionExportChannelFactory::Fades:
		_faded_contents_button.set_active (true);
		break;
	case RegionExportChannelFactory::Processed:
		_track_output_choice.set_active (true);
		break;
	// A stored type that matches no button leaves the shown one active, and the call below writes
	// that one into the configuration.
	default:
		break;
	}
	// Needed besides set_active, which emits no toggled signal when the button was active already.
	handle_selection ();
}

void
RegionExportChannelSelector::handle_selection ()
{
	if (!_config_state || !_config_state->config || !_session) {
		return;
	}
	ExportChannelConfiguration& config = *_config_state->config;
	// Emptied before the refill so that channels of the earlier choice do not pile up. One switch
	// toggles two buttons and so runs this twice, with the same result.
	config.clear_channels ();

	RegionExportChannelFactory::Type type;
	if (_plain_contents_button.get_active ()) {
		type = RegionExportChannelFactory::Raw;
	} else if (_faded_contents_button.get_active ()) {
		type = RegionExportChannelFactory::Fades;
	} else if (_track_output_choice.get_active ()) {
		type = RegionExportChannelFactory::Processed;
	} else {
		ProfileChanged ();
		return;
	}

	_channel_factory.reset (new RegionExportChannelFactory (*_session, _region, _track, type));
	config.set_region_processing_type (type);

	const uint32_t n = type == RegionExportChannelFactory::Processed ? _track_channel_count : _region_channel_count;
	for (uint32_t i = 0; i < n; ++i) {
		// An index for which the factory gives null is left out of the configuration.
		if (ExportChannelPtr c = _channel_factory->create (i)) {
			config.register_channel (c);
		}
	}
	ProfileChanged ();
}
