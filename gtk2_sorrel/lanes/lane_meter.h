/* LaneMeter: the level meter and gain slider in a route lane's header: a
 * horizontal level meter over the route's peak meter and a horizontal
 * slider over its gain control, showing the gain in dB. The slider moves
 * the engine's gain; an outside change of the gain moves the slider.
 * GUI thread only. */
#pragma once

#include <boost/shared_ptr.hpp>
#include <gtkmm/adjustment.h>

#include "controls/slider_controller.h"
#include "kiln/signals.h"
#include "sorrel/session_handle.h"

#include "strip/level_meter.h"

namespace SORREL {
class AutomationControl;
class Route;
} // namespace SORREL

class LaneMeter : public SORREL::SessionHandlePtr, public virtual sigc::trackable
{
public:
	/* fader length and girth in pixels */
	LaneMeter (SORREL::Session*, int fader_length, int fader_girth);
	~LaneMeter ();

	/* binds the meter to the route's peak meter and the slider to its gain */
	void set_controls (boost::shared_ptr<SORREL::Route>);

	LevelMeterHBox& level_meter () { return _level_meter; }
	SorrelWidgets::HSliderController& gain_slider () { return _gain_slider; }

	void setup_meters (int len, int width, int thin) { _level_meter.setup_meters (len, width, thin); }
	void clear_meters (bool reset_highlight) { _level_meter.clear_meters (reset_highlight); }
	void update_meters () { _level_meter.update_meters (); }
	/* forgets the highest peak seen */
	void reset_peak_display () { _level_meter.clear_meters (true); }
	/* the slider follows the gain unless the gain's automation plays it */
	void update_gain_sensitive ();
	void set_fader_name (std::string const& n) { _gain_slider.set_name (n); }

private:
	void show_gain ();
	void gain_adjusted ();

	boost::shared_ptr<SORREL::AutomationControl> _gain;
	LevelMeterHBox _level_meter;
	Gtk::Adjustment _gain_adjustment;
	SorrelWidgets::HSliderController _gain_slider;
	bool _ignore_adjustment;
	Kiln::ScopedConnectionList _gain_connections;
};
