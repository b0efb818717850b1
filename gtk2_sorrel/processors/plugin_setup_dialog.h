/* PluginSetupDialog: settles a plug-in the user adds before the route
 * takes it: whether it replaces the route's instrument (and takes over its
 * pins), how many outputs it gets, and whether they fan out. The counts
 * and pins go straight into the new insert; the choice is the run's
 * response (0 add, 1 cancel, 2 replace), fan_out() the rest.
 *
 * GUI thread only. */
#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "sorrel/chan_count.h"
#include "sorrel/route.h"

#include "config/sorrel_dialog.h"
#include "controls/sorrel_button.h"
#include "controls/sorrel_dropdown.h"

namespace SORREL {
class PluginInsert;
}

class PluginSetupDialog : public SorrelDialog
{
public:
	PluginSetupDialog (boost::shared_ptr<SORREL::Route>, boost::shared_ptr<SORREL::PluginInsert>,
			   SORREL::Route::PluginSetupOptions);
	~PluginSetupDialog ();

	/* "Fan out" is on and means something for the count chosen */
	bool fan_out () const { return _fan_out_button.get_active () && _fan_out_button.is_sensitive (); }

	/* The engine's request, answered with a modal run of the dialog. */
	static int run_request (boost::shared_ptr<SORREL::Route>, boost::shared_ptr<SORREL::PluginInsert>,
				SORREL::Route::PluginSetupOptions);
	/* the dialog run_request shows, while it runs (tests reach it) */
	static PluginSetupDialog* running () { return _running; }

	SorrelWidgets::SorrelDropdown& output_presets_dropdown () { return _output_presets_dropdown; }
	SorrelWidgets::SorrelButton& copy_map_button () { return _copy_map_button; }
	SorrelWidgets::SorrelButton& fan_out_button () { return _fan_out_button; }

	static std::string preset_label (uint32_t n);

private:
	boost::shared_ptr<SORREL::Route> _route;
	boost::shared_ptr<SORREL::PluginInsert> _insert;
	SorrelWidgets::SorrelDropdown _output_presets_dropdown;
	SorrelWidgets::SorrelButton _copy_map_button;
	SorrelWidgets::SorrelButton _fan_out_button;
	SORREL::ChanCount _instrument_in_count;
	SORREL::ChanCount _instrument_out_count;
	static PluginSetupDialog* _running;

	void setup_output_presets ();
	void select_output_preset (uint32_t n);
	void update_sensitivity (uint32_t n);
	bool io_match () const;
	void apply_mapping ();
	void toggle_fan_out ();
};
