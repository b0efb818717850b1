/* The panning of a route: Pannable holds the pan controls (azimuth and,
 * where the strip has one, width), Panner is the law that fits the
 * route's channels, PannerShell owns both and tells when the panner is
 * made anew, PannerManager lists the panners that fit a channel count.
 *
 * The route's channel strip does the panning in the audio thread with
 * the same controls; these classes only describe and expose them. Built
 * and reconfigured in non-audio threads; the controls may be read in any
 * thread. */
#pragma once

#include <map>
#include <string>

#include <boost/shared_ptr.hpp>

#include "kiln/signals.h"
#include "sorrel/automation_control.h"

namespace SORREL {

class Pannable
{
public:
	Pannable (boost::shared_ptr<AutomationControl> azimuth, boost::shared_ptr<AutomationControl> width);

	boost::shared_ptr<AutomationControl> pan_azimuth_control () const { return _azimuth; }
	/* none when the strip has no width */
	boost::shared_ptr<AutomationControl> pan_width_control () const { return _width; }

	/* the azimuth's: the pannable's controls are automated together */
	AutoState automation_state () const { return _azimuth->automation_state (); }
	Kiln::Signal1<void, AutoState>& automation_state_changed ()
	{
		return _azimuth->alist ()->automation_state_changed;
	}

private:
	boost::shared_ptr<AutomationControl> _azimuth;
	boost::shared_ptr<AutomationControl> _width;
};

class Panner
{
public:
	Panner (std::string const& uri, uint32_t in, uint32_t out, boost::shared_ptr<Pannable>);

	std::string const& uri () const { return _uri; }
	uint32_t in () const { return _in; }
	uint32_t out () const { return _out; }
	boost::shared_ptr<Pannable> pannable () const { return _pannable; }

private:
	std::string _uri;
	uint32_t _in;
	uint32_t _out;
	boost::shared_ptr<Pannable> _pannable;
};

class PannerManager
{
public:
	static PannerManager& instance ();
	/* identifier to display name; empty when nothing fits */
	std::map<std::string, std::string> get_available_panners (uint32_t in, uint32_t out) const;
	/* the first that fits, or empty */
	std::string default_panner (uint32_t in, uint32_t out) const;
};

class PannerShell
{
public:
	explicit PannerShell (boost::shared_ptr<Pannable>);

	boost::shared_ptr<Pannable> pannable () const { return _pannable; }
	/* none while nothing fits the channels */
	boost::shared_ptr<Panner> panner () const { return _panner; }
	/* a new panner for these counts; Changed when it is another */
	void configure (uint32_t in, uint32_t out);

	Kiln::Signal0<void> Changed;

private:
	boost::shared_ptr<Pannable> _pannable;
	boost::shared_ptr<Panner> _panner;
};

} // namespace SORREL
