/* PluginInsert: a processor that runs a plug-in on a route's channels.
 * A plug-in with fewer audio inputs than the route has channels is
 * replicated, one instance per channel group. Each control input port is
 * an AutomationControl; each control output port a ReadOnlyControl that
 * shows the value the plug-in last wrote.
 *
 * Every audio port gets a buffer before a plug-in runs: the ports past the
 * route's channels (a side-chain key, an extra output) get silence to read
 * or a scratch buffer to write, as the plug-in contract requires.
 *
 * Built in a non-audio thread (instantiates the plug-ins: allocates,
 * loads libraries, may throw). run() is audio-thread safe; it is given
 * the channels the insert was built for. */
#pragma once

#include <vector>

#include "sorrel/automation_control.h"
#include "sorrel/plugin.h"
#include "sorrel/processor.h"

namespace SORREL {

class PluginInsert : public Processor
{
public:
	enum PluginType { LADSPA = 0 };

	/* Runs plug-in instances made by the factory, as many as needed for
	 * `channels` route channels. */
	PluginInsert (Session&, std::string const& name,
	              std::function<boost::shared_ptr<Plugin> ()> const& factory, uint32_t channels);
	~PluginInsert () override;

	/* The plug-in instance at index, or the first past the end. */
	boost::shared_ptr<Plugin> plugin (uint32_t index = 0) const;
	uint32_t get_count () const { return (uint32_t) _plugins.size (); }
	PluginType type () const { return LADSPA; }

	/* True for the channel-strip library's processors. */
	bool is_channelstrip () const { return _is_channelstrip; }
	void set_is_channelstrip (bool y) { _is_channelstrip = y; }

	/* The control of a control input port (null for other ports). */
	boost::shared_ptr<AutomationControl> control (uint32_t port) const;
	/* The control by the port's name. */
	boost::shared_ptr<AutomationControl> control_by_name (std::string const&) const;
	/* The reading of a control output port (null for other ports). */
	boost::shared_ptr<ReadOnlyControl> control_output (uint32_t port) const;
	boost::shared_ptr<ReadOnlyControl> control_output_by_name (std::string const&) const;

	std::vector<boost::shared_ptr<AutomationControl> > const& controls () const { return _control_list; }

	/* Drives a control input port from another control (the route's gain
	 * and pan drive the strip's "gain" and "pan" ports). */
	void bind_control (uint32_t port, boost::shared_ptr<AutomationControl>);

	void run (BufferSet& bufs, samplepos_t position, pframes_t nframes) noexcept override;

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

private:
	std::vector<boost::shared_ptr<Plugin> > _plugins;
	std::vector<boost::shared_ptr<AutomationControl> > _controls;          // by port
	std::vector<boost::shared_ptr<ReadOnlyControl> > _outputs;             // by port
	std::vector<boost::shared_ptr<AutomationControl> > _control_list;      // inputs in port order
	std::vector<uint32_t> _audio_in; // audio input ports of one instance, in order
	std::vector<uint32_t> _audio_out;
	uint32_t _channels;
	/* for the ports no route channel feeds */
	std::vector<Sample> _silence;
	std::vector<std::vector<Sample> > _scratch; // one per unfed output

	bool _is_channelstrip = false;
};

} // namespace SORREL
