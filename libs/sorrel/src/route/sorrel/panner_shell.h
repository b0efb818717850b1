/* The panning of a route or a send: Pannable holds the pan controls
 * (azimuth, elevation and width), Panner is the law that fits the
 * channels, PannerShell owns both, carries the bypass and tells when
 * either changes, PannerManager lists the panners that fit a channel
 * count.
 *
 * The mono and balance laws are the channel strip's own gain-and-pan
 * stage: the route feeds it the azimuth (or the centre while bypassed).
 * The stereo and the speaker-layout panners distribute the route's
 * buffers themselves, in the route's panning step.
 *
 * Panners are made and chosen in non-audio threads (they allocate);
 * the shell swaps them under the engine's process lock. distribute ()
 * and the shell's rt_ accessors belong to the process thread: no
 * allocation, no lock. The controls may be read in any thread. */
#pragma once

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <glibmm/threads.h>

#include "kiln/cartesian.h"
#include "kiln/scoped_connections.h"
#include "kiln/signals.h"
#include "sorrel/automation_control.h"
#include "tessera/parameter.h"

class XMLNode;

namespace SORREL {

class Speakers;

class Pannable
{
public:
	/* A pannable without a width of the owner's keeps one of its own,
	 * which shows while a panner with a width is current. */
	Pannable (boost::shared_ptr<AutomationControl> azimuth, boost::shared_ptr<AutomationControl> width);

	boost::shared_ptr<AutomationControl> pan_azimuth_control () const { return _azimuth; }
	boost::shared_ptr<AutomationControl> pan_elevation_control () const { return _elevation; }
	/* none while neither the owner nor the current panner has a width */
	boost::shared_ptr<AutomationControl> pan_width_control () const;

	/* the azimuth's: the pannable's controls are automated together */
	AutoState automation_state () const { return _azimuth->automation_state (); }
	Kiln::Signal1<void, AutoState>& automation_state_changed ()
	{
		return _azimuth->alist ()->automation_state_changed;
	}
	void set_automation_state (AutoState);

	/* Process thread: plays the pannable's own controls; the azimuth and
	 * an owner's width are the owner's to play. */
	void automation_run (samplepos_t start, pframes_t nframes, bool rolling) noexcept;
	/* the pannable's own controls, for the owner's state */
	std::vector<boost::shared_ptr<AutomationControl>> own_controls () const;

private:
	friend class PannerShell;
	friend class Panner;
	void show_own_width (bool yn) { _own_width_shown = yn; }

	boost::shared_ptr<AutomationControl> _azimuth;
	boost::shared_ptr<AutomationControl> _elevation;
	boost::shared_ptr<AutomationControl> _width;
	bool _width_is_own;
	std::atomic<bool> _own_width_shown { false };
};

class Panner
{
public:
	Panner (std::string const& uri, uint32_t in, uint32_t out, boost::shared_ptr<Pannable>);
	virtual ~Panner ();

	std::string const& uri () const { return _uri; }
	uint32_t in () const { return _in; }
	uint32_t out () const { return _out; }
	boost::shared_ptr<Pannable> pannable () const { return _pannable; }

	/* the pan controls' values; a panner without a width reports 1 */
	double get_position () const;
	double get_width () const;
	double get_elevation () const;
	/* each sets the control when the value is within the panner's limits
	 * (after clamp_*) and returns whether it did */
	bool set_position (double);
	bool set_width (double);
	bool set_elevation (double);
	/* moves the value to the nearest one the panner allows; true when it
	 * was allowed already */
	virtual bool clamp_position (double&) const;
	virtual bool clamp_width (double&) const;
	/* the whole range of each value */
	virtual std::pair<double, double> position_range () const { return { 0.0, 1.0 }; }
	virtual std::pair<double, double> width_range () const { return { -1.0, 1.0 }; }
	/* centre, full width, no elevation */
	virtual void reset ();

	/* A gesture that moves several controls at once freezes the panner
	 * around its writes: meanwhile the process thread keeps the gains it
	 * had, so no block is panned with one value new and another old, and
	 * SignalPositionChanged is told once, at the last thaw. Nests. Any
	 * non-process thread. */
	void freeze ();
	void thaw ();
	bool frozen () const { return _freeze_count.load () > 0; }

	virtual bool has_width () const { return false; }
	virtual bool has_elevation () const { return false; }
	std::set<Tessera::Parameter> what_can_be_automated () const;
	std::string describe_parameter (Tessera::Parameter const&) const;
	/* the value as the panner's numeric editor shows it */
	virtual std::string value_as_string (boost::shared_ptr<AutomationControl const>) const;

	/* where input n sounds: azimuth in degrees (0 hard right, 180 hard
	 * left for the two-output panners), elevation, length 1 */
	virtual Kiln::AngularVector signal_position (uint32_t n) const;
	/* the layout a speaker panner pans over; none for the others */
	virtual boost::shared_ptr<Speakers> get_speakers () const { return boost::shared_ptr<Speakers> (); }

	/* Emitted, in the thread that moved it, when a pan control changes. */
	Kiln::Signal0<void> SignalPositionChanged;

	/* Process thread. True for the laws the channel strip applies. */
	virtual bool strip_pans () const { return false; }
	/* Pans the first in () buffers onto the first out () ones, in place;
	 * each gain glides from the previous block's to this one's, so a fast
	 * move makes no steps. */
	void distribute (Sample* const* bufs, uint32_t nbufs, pframes_t nframes) noexcept;
	/* the next block starts at the gains of the controls as they are */
	void reset_gains () noexcept;

protected:
	/* gains[i * out () + o] from input i to output o for these values */
	virtual void compute_gains (double position, double width, double elevation, float* gains) const noexcept;

private:
	std::string _uri;
	uint32_t _in;
	uint32_t _out;
	boost::shared_ptr<Pannable> _pannable;
	Kiln::ScopedConnectionList _control_connections;
	/* the process thread's own, sized at construction */
	std::vector<float> _gains;
	std::vector<float> _targets;
	SampleBuffer _copy;
	bool _gains_valid = false;
	std::atomic<int> _freeze_count { 0 };
	std::atomic<bool> _moved_while_frozen { false };
};

class PannerManager
{
public:
	static PannerManager& instance ();
	/* identifier to display name; empty when nothing fits */
	std::map<std::string, std::string> get_available_panners (uint32_t in, uint32_t out) const;
	/* the first that fits, or empty */
	std::string default_panner (uint32_t in, uint32_t out) const;
	/* a panner of that kind, or none when it does not fit the counts */
	/* a speaker panner pans over the layout given, or an even ring of
	 * its outputs without one */
	boost::shared_ptr<Panner> make (std::string const& uri, uint32_t in, uint32_t out, boost::shared_ptr<Pannable>,
					boost::shared_ptr<Speakers> layout = boost::shared_ptr<Speakers> ()) const;
};

class PannerShell
{
public:
	/* The process lock, when given, is held while the panner changes.
	 * A shell without choice keeps the default kind of its counts (a
	 * send's pan is weighed where the feed is mixed). */
	explicit PannerShell (boost::shared_ptr<Pannable>, Glib::Threads::Mutex* process_lock = nullptr,
			      bool offers_choice = true);
	~PannerShell ();

	boost::shared_ptr<Pannable> pannable () const { return _pannable; }
	/* none while nothing fits the channels */
	boost::shared_ptr<Panner> panner () const { return _panner; }
	std::string current_panner_uri () const { return _panner ? _panner->uri () : std::string (); }
	/* the kind chosen by the user; empty for the default of the counts */
	std::string const& user_selected_panner_uri () const { return _user_uri; }

	/* the layout the shell's speaker panners pan over: the session's;
	 * set before configure () */
	void set_speakers (boost::shared_ptr<Speakers> s) { _speakers = s; }
	boost::shared_ptr<Speakers> speakers () const { return _speakers; }

	/* a new panner for these counts (the chosen kind while it fits);
	 * Changed when it is another */
	void configure (uint32_t in, uint32_t out);
	/* the kinds the shell offers for its counts: the manager's, less
	 * the stereo panner where the owner has a width of its own (a mix
	 * bus's strip already spreads its channels) */
	std::map<std::string, std::string> available_panners () const;
	/* one of those kinds; false for any other */
	bool select_panner_by_uri (std::string const&);

	bool bypassed () const { return _bypassed.load (); }
	void set_bypassed (bool);

	XMLNode& get_state () const;
	void set_state (XMLNode const&, int version);

	/* the panner or the bypass changed */
	Kiln::Signal0<void> Changed;
	/* the shell holds another pannable */
	Kiln::Signal0<void> PannableChanged;

	/* process thread */
	Panner* rt_panner () const noexcept { return _rt_panner.load (std::memory_order_acquire); }
	bool rt_bypassed () const noexcept { return _bypassed.load (std::memory_order_relaxed); }

private:
	bool set_panner (std::string const& uri);

	boost::shared_ptr<Pannable> _pannable;
	Glib::Threads::Mutex* _process_lock;
	bool _offers_choice;
	boost::shared_ptr<Panner> _panner;
	std::atomic<Panner*> _rt_panner { nullptr };
	std::atomic<bool> _bypassed { false };
	std::string _user_uri;
	boost::shared_ptr<Speakers> _speakers;
	uint32_t _in = 0;
	uint32_t _out = 0;
};

} // namespace SORREL
