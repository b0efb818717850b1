/* Processor: one stage of a route's signal chain, run once per block on
 * the route's channel buffers, in place.
 *
 * Built, configured and saved in non-audio threads (may allocate); run()
 * is called only in the audio thread and must not allocate, lock, do I/O,
 * emit a signal or throw. */
#pragma once

#include <atomic>
#include <set>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include <kiln/property_basics.h>
#include <kiln/signals.h>
#include <kiln/stateful_destructible.h>

#include "sorrel/chan_count.h"
#include "sorrel/session_context.h"
#include "sorrel/types.h"
#include "tessera/parameter.h"

namespace SORREL {

class AutomationControl;
class MidiBuffer;
class Session;

namespace Properties {
/* a processor's rename carries the engine's name property */
extern Kiln::PropertyDescriptor<std::string> name;
} // namespace Properties

/* The channel buffers of one block (audio thread). */
class BufferSet
{
public:
	BufferSet () {}
	void set (Sample** chans, uint32_t n, pframes_t nframes)
	{
		_chans = chans;
		_n = n;
		_nframes = nframes;
	}
	uint32_t count () const { return _n; }
	pframes_t nframes () const { return _nframes; }
	Sample* channel (uint32_t c) const { return _chans[c]; }
	/* the block's MIDI events (routes that take MIDI), or null */
	void set_midi (MidiBuffer const* m) { _midi = m; }
	MidiBuffer const* midi () const { return _midi; }

private:
	Sample** _chans = nullptr;
	MidiBuffer const* _midi = nullptr;
	uint32_t _n = 0;
	pframes_t _nframes = 0;
};

class Processor : public Kiln::StatefulDestructible, public boost::enable_shared_from_this<Processor>
{
public:
	Processor (SessionContext&, std::string const& name);
	~Processor () override;

	std::string const& name () const { return _name; }
	/* a processor with ports of its own names them after it; a change is
	 * told on PropertyChanged (Properties::name), in the calling thread */
	virtual void set_name (std::string const& n);

	/* Inactive processors pass the signal through untouched. */
	bool active () const { return _active.load (); }
	void set_active (bool yn);

	/* Hidden processors (the strip) are not shown as movable rows. */
	bool display_to_user () const { return _display_to_user; }
	void set_display_to_user (bool y) { _display_to_user = y; }

	/* How the console offers the processor's parameters for automation:
	 * 0 an ordinary processor (offered while shown), 1 a channel-strip
	 * plug-in, 3 offered even while hidden, 5 the route's mix-bus sends
	 * (their first two are offered beside the fader). */
	virtual int strip_kind () const { return 0; }
	/* The controls of its automatable parameters, in no set order (none
	 * by default). Non-audio threads. */
	virtual std::vector<boost::shared_ptr<AutomationControl>> automation_controls () const;
	std::set<Tessera::Parameter> what_can_be_automated () const;
	/* those of them whose lists hold points */
	std::set<Tessera::Parameter> what_has_data () const;
	/* the control of that parameter, or null */
	boost::shared_ptr<AutomationControl> automation_control (Tessera::Parameter const&) const;
	/* a parameter's name for the user; "hidden" for one not offered */
	virtual std::string describe_parameter (Tessera::Parameter const&) const;

	/* Audio thread: processes nframes of bufs in place; position is the
	 * transport position of the block's first sample. */
	virtual void run (BufferSet& bufs, samplepos_t position, pframes_t nframes) noexcept = 0;

	/* How many samples late the output is against the input (any thread;
	 * a plug-in says so after a run). */
	virtual samplecnt_t signal_latency () const { return 0; }

	Kiln::Signal1<void, bool> ActiveChanged;
	/* the channels the processor takes and gives (in, out) changed; told
	 * in the thread that configured it, never the audio thread */
	Kiln::Signal2<void, ChanCount, ChanCount> ConfigurationChanged;
	/* Requests (any thread) that the processor's editor window be
	 * toggled, shown or hidden; the GUI answers them. */
	Kiln::Signal0<void> ToggleUI;
	Kiln::Signal0<void> ShowUI;
	Kiln::Signal0<void> HideUI;

	Session& session () const { return _session.session (); }
	SessionContext& session_context () const { return _session; }

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

protected:
	SessionContext& _session;
	std::string _name;
	std::atomic<bool> _active { true };
	bool _display_to_user = true;
};

} // namespace SORREL
