/* Stripable: anything the mixer shows as a strip (routes, later VCAs):
 * a name, presentation info and the accessors of its controls, each of
 * which returns an empty pointer when the stripable has no such control.
 *
 * Non-audio threads. */
#pragma once

#include <string>

#include <kiln/signals.h>
#include <kiln/stateful_destructible.h>

#include "sorrel/presentation_info.h"
#include "sorrel/types.h"

namespace SORREL {

class ReadOnlyControl;
class MuteControl;
class SoloControl;
class SoloIsolateControl;
class SoloSafeControl;
class MonitorControl;
class PhaseControl;
class VCA;

class Stripable : public Kiln::StatefulDestructible, public boost::enable_shared_from_this<Stripable>
{
public:
	Stripable (std::string const& name, PresentationInfo const&);
	~Stripable () override;

	std::string const& name () const { return _name; }
	PresentationInfo& presentation_info () { return _presentation_info; }
	PresentationInfo const& presentation_info () const { return _presentation_info; }

	bool is_master () const { return _presentation_info.flags () & PresentationInfo::MasterOut; }
	bool is_monitor () const { return _presentation_info.flags () & PresentationInfo::MonitorOut; }
	bool is_selected () const { return _selected; }
	void set_selected (bool y) { _selected = y; }

	void set_presentation_order (PresentationInfo::order_t);

	/* Order of presentation: master last unless asked otherwise, then
	 * by presentation order. */
	struct Sorter {
		explicit Sorter (bool mixer_order = false)
			: _mixer_order (mixer_order)
		{
		}
		bool operator() (boost::shared_ptr<SORREL::Stripable> a, boost::shared_ptr<SORREL::Stripable> b);
		bool _mixer_order;
	};

	/* assigned to that VCA master directly (the slavable ones answer) */
	virtual bool slaved_to (boost::shared_ptr<VCA> const&) const { return false; }

	/* 1 to n_mix_busses for a mix bus, 0 for every other stripable. */
	virtual int mix_bus_number () const { return 0; }

	virtual boost::shared_ptr<AutomationControl> gain_control () const
	{
		return boost::shared_ptr<AutomationControl> ();
	}
	virtual boost::shared_ptr<AutomationControl> trim_control () const
	{
		return boost::shared_ptr<AutomationControl> ();
	}
	/* tracks only: not 0 while armed for recording */
	virtual boost::shared_ptr<AutomationControl> rec_enable_control () const
	{
		return boost::shared_ptr<AutomationControl> ();
	}
	/* tracks only: not 0 while arming is refused */
	virtual boost::shared_ptr<AutomationControl> rec_safe_control () const
	{
		return boost::shared_ptr<AutomationControl> ();
	}
	/* tracks only: the monitoring choice */
	virtual boost::shared_ptr<MonitorControl> monitoring_control () const
	{
		return boost::shared_ptr<MonitorControl> ();
	}
	virtual boost::shared_ptr<MuteControl> mute_control () const { return boost::shared_ptr<MuteControl> (); }
	virtual boost::shared_ptr<SoloControl> solo_control () const { return boost::shared_ptr<SoloControl> (); }
	virtual boost::shared_ptr<SoloIsolateControl> solo_isolate_control () const
	{
		return boost::shared_ptr<SoloIsolateControl> ();
	}
	virtual boost::shared_ptr<SoloSafeControl> solo_safe_control () const
	{
		return boost::shared_ptr<SoloSafeControl> ();
	}
	/* the polarity of each channel */
	virtual boost::shared_ptr<PhaseControl> phase_control () const { return boost::shared_ptr<PhaseControl> (); }
	virtual boost::shared_ptr<AutomationControl> pan_azimuth_control () const
	{
		return boost::shared_ptr<AutomationControl> ();
	}
	virtual boost::shared_ptr<AutomationControl> stereo_width_control () const
	{
		return boost::shared_ptr<AutomationControl> ();
	}
	virtual boost::shared_ptr<AutomationControl> master_assign_control () const
	{
		return boost::shared_ptr<AutomationControl> ();
	}

	virtual boost::shared_ptr<AutomationControl> comp_enable_control () const
	{
		return boost::shared_ptr<AutomationControl> ();
	}
	virtual boost::shared_ptr<AutomationControl> comp_threshold_control () const
	{
		return boost::shared_ptr<AutomationControl> ();
	}
	virtual boost::shared_ptr<AutomationControl> comp_speed_control () const
	{
		return boost::shared_ptr<AutomationControl> ();
	}
	virtual boost::shared_ptr<AutomationControl> comp_makeup_control () const
	{
		return boost::shared_ptr<AutomationControl> ();
	}
	virtual boost::shared_ptr<AutomationControl> comp_mode_control () const
	{
		return boost::shared_ptr<AutomationControl> ();
	}
	virtual boost::shared_ptr<ReadOnlyControl> comp_redux_control () const
	{
		return boost::shared_ptr<ReadOnlyControl> ();
	}

	virtual boost::shared_ptr<AutomationControl> eq_enable_control () const
	{
		return boost::shared_ptr<AutomationControl> ();
	}
	virtual boost::shared_ptr<AutomationControl> eq_gain_control (uint32_t) const
	{
		return boost::shared_ptr<AutomationControl> ();
	}
	virtual boost::shared_ptr<AutomationControl> eq_freq_control (uint32_t) const
	{
		return boost::shared_ptr<AutomationControl> ();
	}
	virtual boost::shared_ptr<AutomationControl> eq_bell_control (uint32_t) const
	{
		return boost::shared_ptr<AutomationControl> ();
	}
	virtual boost::shared_ptr<AutomationControl> filter_freq_control (bool) const
	{
		return boost::shared_ptr<AutomationControl> ();
	}
	virtual boost::shared_ptr<AutomationControl> filter_enable_control (bool) const
	{
		return boost::shared_ptr<AutomationControl> ();
	}

	virtual boost::shared_ptr<AutomationControl> send_level_control (uint32_t) const
	{
		return boost::shared_ptr<AutomationControl> ();
	}
	virtual boost::shared_ptr<AutomationControl> send_enable_control (uint32_t) const
	{
		return boost::shared_ptr<AutomationControl> ();
	}
	/* a send knob's outer tab: the switch that shows it and the position it shows */
	virtual boost::shared_ptr<AutomationControl> send_concentric_switch_control (uint32_t) const
	{
		return boost::shared_ptr<AutomationControl> ();
	}
	virtual boost::shared_ptr<AutomationControl> send_concentric_position_control (uint32_t) const
	{
		return boost::shared_ptr<AutomationControl> ();
	}

	virtual boost::shared_ptr<AutomationControl> tape_drive_control () const
	{
		return boost::shared_ptr<AutomationControl> ();
	}
	virtual boost::shared_ptr<ReadOnlyControl> tape_saturation_meter_control () const
	{
		return boost::shared_ptr<ReadOnlyControl> ();
	}
	virtual boost::shared_ptr<AutomationControl> limiter_enable_control () const
	{
		return boost::shared_ptr<AutomationControl> ();
	}
	virtual boost::shared_ptr<ReadOnlyControl> limiter_reduction_control () const
	{
		return boost::shared_ptr<ReadOnlyControl> ();
	}
	virtual boost::shared_ptr<ReadOnlyControl> loudness_meter_control () const
	{
		return boost::shared_ptr<ReadOnlyControl> ();
	}
	virtual boost::shared_ptr<ReadOnlyControl> correlation_meter_control (bool) const
	{
		return boost::shared_ptr<ReadOnlyControl> ();
	}

	Kiln::Signal0<void> PresentationInfoChanged;
	/* a GUI property of the views changed (key, source); emitted and
	 * heard in the GUI thread */
	Kiln::Signal2<void, std::string, void*> gui_changed;

protected:
	std::string _name;
	PresentationInfo _presentation_info;
	bool _selected = false;
};

} // namespace SORREL
