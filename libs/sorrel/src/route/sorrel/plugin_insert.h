/* PluginInsert: a processor that runs a plug-in on a route's channels.
 * Each control input port is an AutomationControl; each control output
 * port a ReadOnlyControl that shows the value the plug-in last wrote.
 *
 * Channels: a plug-in of width N (the larger of its audio input count,
 * side-chain inputs left out, and its output count) on a route of C
 * channels runs C / N instances side by side when N < C, instance i on
 * channels i*N .. i*N+N-1 (its inputs on the first of them, its outputs
 * likewise), else one instance on channels 0 .. N-1. Route channels past
 * the last instance pass through untouched; side-chain inputs never take
 * a route channel.
 *
 * Every audio port gets a buffer before a plug-in runs: an input no route
 * channel feeds reads silence and an output past the route's channels
 * writes scratch, as the plug-in contract requires. Outputs write in
 * place over their channel, except that a plug-in which cannot run in
 * place reads copies of its input channels.
 *
 * Built in a non-audio thread (instantiates the plug-ins and makes every
 * buffer: allocates, loads libraries, may throw). run() is audio-thread
 * safe; it is given the channels the insert was built for. */
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>

#include <boost/weak_ptr.hpp>
#include <functional>
#include <memory>
#include <vector>

#include "kiln/ringbuffer.h"
#include "sorrel/automation_control.h"
#include "sorrel/chan_mapping.h"
#include "sorrel/midi_buffer.h"
#include "sorrel/midi_delay_line.h"
#include "sorrel/plugin.h"
#include "sorrel/processor.h"

namespace SORREL {

class RouteContext;

class IO;
class MidnamProvider;
struct PluginInfo;

class PluginInsert : public Processor
{
public:
	/* Set from the GUI's command line before any session loads: the
	 * plug-ins routes read from a state start disabled, or bypassed
	 * (Session::_disable_all_loaded_plugins, _bypass_all_loaded_plugins). */
	static bool disable_all_loaded;
	static bool bypass_all_loaded;

	/* the kinds of plug-in an insert may run; only LADSPA and LV2 are
	 * hosted here */
	enum PluginType { AudioUnit = 0, LADSPA = 1, LV2 = 2, Windows_VST = 3, LXVST = 4, MacVST = 5 };

	/* Runs plug-in instances made by the factory, as many as needed for
	 * `channels` route channels. */
	PluginInsert (RouteContext&, std::string const& name,
		      std::function<boost::shared_ptr<Plugin> ()> const& factory, uint32_t channels);
	~PluginInsert () override;

	/* Makes instances of the plug-in a scan found (LADSPA, LV2); each
	 * call may throw what the host throws. */
	static std::function<boost::shared_ptr<Plugin> ()> factory_for (PluginInfo const&, double sample_rate);
	/* The controls take the first instance's values (after a preset). */
	void take_plugin_controls ();

	/* Loads a preset into every instance, then into the controls, while
	 * no block runs (a preset may reach the plug-in's state). False when
	 * the plug-in has no such preset. Not in the audio thread. */
	bool load_preset (Plugin::PresetRecord const&);
	/* A user preset of the plug-in made from the controls' values (any
	 * thread but the audio thread's); not valid when it cannot be saved. */
	Plugin::PresetRecord save_preset (std::string const& label);
	/* the preset last loaded here (not valid: none yet) */
	Plugin::PresetRecord const& last_preset () const { return _last_preset; }
	/* a control no longer holds the value the last preset gave it */
	bool parameter_changed_since_last_preset () const;
	/* forgets the last preset (the controls keep their values); announced
	 * on PresetLoaded. Not in the audio thread. */
	void clear_preset ();
	/* after load_preset and clear_preset, in the calling thread */
	Kiln::Signal0<void> PresetLoaded;
	/* Strict I/O (the route's): a single instance with fewer outputs
	 * than the route has channels feeds the others from its outputs,
	 * cyclically. Any thread. */
	void set_strict_io (bool y) { _strict_io.store (y); }
	bool strict_io () const { return _strict_io.load (); }

	/* The route's channels the insert runs on (its instances follow, as
	 * many as the width then gives unless a count was set by hand; maps
	 * set by hand keep what stays within them). Non-audio thread; the
	 * change waits for the block under way. False when an instance
	 * cannot be made. */
	bool set_channels (uint32_t channels);

	/* The plug-in instance at index, or the first past the end. */
	boost::shared_ptr<Plugin> plugin (uint32_t index = 0) const;
	uint32_t get_count () const { return (uint32_t) _plugins.size (); }
	/* the kind of the insert's plug-ins */
	PluginType type () const;

	/* Pins and channels, as the processor box draws them: one instance's
	 * audio inputs (side chains included) and outputs, the route
	 * channels the insert runs on, and which pin takes or writes which
	 * channel (the pins of an instance numbered after the previous
	 * one's; a side-chain pin maps past the route's channels). The thru
	 * map holds the channels that no pin writes: they pass untouched. */
	ChanCount natural_input_streams () const;
	ChanCount natural_output_streams () const;
	ChanCount input_streams () const { return ChanCount (DataType::AUDIO, _channels); }
	ChanCount output_streams () const { return ChanCount (DataType::AUDIO, out_width ()); }
	ChanMapping input_map () const;
	ChanMapping output_map () const;
	ChanMapping thru_map () const;

	/* Pin routing. One instance's maps: its input pins (side chains
	 * included, numbered as natural_input_streams counts them) to insert
	 * inputs (route channels, then side-chain channels), its output pins
	 * to route channels. The thru map carries insert inputs straight to
	 * outputs. Once a map is set by hand, a route channel that no output
	 * pin and no thru connection writes is silent after the insert; two
	 * pins on one channel add up. Non-audio thread; the change waits for
	 * the block under way. */
	ChanMapping input_map (uint32_t instance) const;
	ChanMapping output_map (uint32_t instance) const;
	void set_input_map (uint32_t instance, ChanMapping const&);
	void set_output_map (uint32_t instance, ChanMapping const&);
	void set_thru_map (ChanMapping const&);
	/* maps set by hand (not the layout over the instances) */
	bool custom_mapping () const { return _custom; }
	/* back to the layout the instance count gives */
	void reset_map (bool emit = true);

	/* Instances side by side, the count set by hand (1 up to the route's
	 * channels, or 32 at most); the maps go back to the layout. False
	 * when the count is out of range or an instance cannot be made. */
	bool set_count (uint32_t count);
	/* the count the route's width gives */
	uint32_t automatic_count () const { return _automatic_count; }
	bool manual_count () const { return get_count () != _automatic_count; }

	/* Output presets: the insert gives n channels (0: as many as it runs
	 * on), its instances' pins onto them in order; a channel it ran on
	 * past them is silent after it. */
	static constexpr uint32_t max_outputs = 64;
	bool set_preset_out (uint32_t n);
	bool set_preset_out (ChanCount const& c) { return set_preset_out (c.n_audio ()); }
	uint32_t preset_out () const { return _preset_out; }
	/* Whether a preset offers a choice for the insert fed `in` and giving
	 * `out` (the pin editor asks for an instrument's stereo): the plug-in
	 * gives any count or more than one that the insert can take (up to
	 * max_outputs; the formats hosted here give theirs whatever they are
	 * fed); never for the channel strip's own processors. */
	bool has_output_presets (ChanCount const& in, ChanCount const& out) const;
	/* the preset counts the plug-in offers that the insert can take (0:
	 * any count) */
	std::set<uint32_t> output_preset_counts () const;
	/* Outputs set by hand (a manual configuration): the insert gives n
	 * channels however many it runs on (0: as many as those; a preset
	 * still counts); a map onto an output that went goes too. Non-audio
	 * thread. */
	bool set_outputs (uint32_t n);
	uint32_t outputs () const { return _n_out; }
	/* the insert gives a count of its own, not the channels it runs on */
	bool sets_outputs () const { return _n_out > 0 || _preset_out > 0; }
	uint32_t out_width () const { return _n_out ? _n_out : _preset_out ? _preset_out : _channels; }

	/* The counts and maps the insert starts from when its route takes it
	 * (the setup dialog's copy of a replaced instrument's pins). Zero
	 * counts start from the layout; counts other than the insert's own
	 * are ignored. */
	void pre_seed (ChanCount const& in, ChanCount const& out, ChanMapping const& in_map, ChanMapping const& out_map,
		       ChanMapping const& thru_map);
	/* the route puts the seed in force, once (non-audio thread) */
	void apply_pre_seed ();

	/* Side chain: inputs of the insert's own. Its audio ports follow the
	 * route's channels among the insert's inputs (pins take them like any
	 * input); the events of its MIDI ports join the route's MIDI for a
	 * plug-in's MIDI pin that reads the insert's MIDI input 0, or reach a
	 * pin connected to that port alone. A port is fed by another route, post fader: one channel of
	 * it, or all its channels summed (all_channels), or its MIDI of the
	 * block for a MIDI port; or by nothing (silence). Sources are played
	 * first in the graph, their audio delayed to meet the signal at the
	 * insert. Non-audio thread; saved with the insert. */
	static constexpr uint32_t all_channels = UINT32_MAX;
	static constexpr uint32_t max_sidechain_ports = 32; // of each type
	struct SidechainFeed {
		boost::shared_ptr<Route> source;
		uint32_t channel;
	};
	/* a side chain of one unfed audio port; false when there is one */
	bool add_sidechain ();
	void remove_sidechain ();
	bool has_sidechain () const { return _sc_on.load (); }
	/* ports per data type */
	ChanCount n_sidechain_ports () const;
	uint32_t n_sidechain_channels () const { return _n_key; }
	/* false without a side chain or past max_sidechain_ports */
	bool add_sidechain_port (DataType);
	/* the nth port of that type; false for the side chain's last port */
	bool remove_sidechain_port (DataType, uint32_t n);
	/* Null source: the port is fed by nothing. False for a port that does
	 * not exist, the insert's own route, a channel the source has not and
	 * an audio source without channels. */
	bool set_sidechain_port_source (DataType, uint32_t n, boost::shared_ptr<Route> const&, uint32_t channel,
					Route const* own = nullptr);
	SidechainFeed sidechain_port_source (DataType, uint32_t n) const;
	/* The side chain made of one audio port per channel of the route, each
	 * fed by its channel; null removes the side chain. False as above. */
	bool set_sidechain_source (boost::shared_ptr<Route> const&, Route const* own = nullptr);
	/* the first port's source (null: none) */
	boost::shared_ptr<Route> sidechain_source () const;
	/* every route feeding a port, once each (a saved source found by its id) */
	std::vector<boost::shared_ptr<Route>> sidechain_sources () const;
	/* The process graph's: whether the source plays before this insert in
	 * the graph now in use, and the delay of its audio (any non-audio
	 * thread). */
	void set_sidechain_feed (Route const* source, bool played, samplecnt_t delay);
	/* ports whose source has left the session read silence */
	void drop_lost_sidechain_feeds ();
	/* the largest delay of a fed port */
	samplecnt_t sidechain_delay () const;

	/* The side chain's input IO: one registered input port per audio
	 * port of the side chain, in order (null without a side chain). What
	 * is connected to a port (another route's send or output, a device)
	 * adds to what its source above gives it. Its ports are made and
	 * taken with the side chain's audio ports; saved with the insert. */
	boost::shared_ptr<IO> sidechain_input () const;
	/* The process graph's, for the nth audio port: every route connected
	 * to it plays before this insert in the graph now in use (false: the
	 * port is not read), and the delay of what they give it (any
	 * non-audio thread). */
	void set_sidechain_port_feed (uint32_t n, bool played, samplecnt_t delay);

	/* instances, maps, presets or side chain changed (the calling thread) */
	Kiln::Signal0<void> PluginConfigChanged;

	/* True for the channel-strip library's processors. */
	bool is_channelstrip () const { return _is_channelstrip; }
	void set_is_channelstrip (bool y) { _is_channelstrip = y; }
	int strip_kind () const override { return _is_channelstrip ? 1 : 0; }
	std::vector<boost::shared_ptr<AutomationControl>> automation_controls () const override
	{
		return _control_list;
	}

	/* The control of a control input port (null for other ports). */
	boost::shared_ptr<AutomationControl> control (uint32_t port) const;
	/* The control by the port's name. */
	boost::shared_ptr<AutomationControl> control_by_name (std::string const&) const;
	/* The reading of a control output port (null for other ports). */
	boost::shared_ptr<ReadOnlyControl> control_output (uint32_t port) const;
	boost::shared_ptr<ReadOnlyControl> control_output_by_name (std::string const&) const;

	std::vector<boost::shared_ptr<AutomationControl>> const& controls () const { return _control_list; }

	/* The first plug-in's MIDI note names, when it provides them (else null). */
	MidnamProvider* midnam_provider () const;
	/* Hands a short MIDI message (1 to 3 bytes, a status byte first) to
	 * an instrument in the next cycle, after the route's own MIDI. False
	 * when the plug-in takes no MIDI, the message is not one or the queue
	 * is full. One writing thread at a time (the GUI's). */
	bool write_immediate_event (size_t size, uint8_t const* buf);

	/* Drives a control input port from another control (the route's gain
	 * and pan drive the strip's "gain" and "pan" ports), whose owner plays
	 * its automation; before the insert first runs. */
	void bind_control (uint32_t port, boost::shared_ptr<AutomationControl>);

	void run (BufferSet& bufs, samplepos_t position, pframes_t nframes) noexcept override;
	/* what the plug-in writes on its "latency" output, while active, or
	 * the user's latency in its place */
	samplecnt_t signal_latency () const override;
	samplecnt_t plugin_latency () const;
	/* a latency the plug-in reported that is no count of samples (NaN,
	 * below 0, a billion or more, infinite; taken as 0), told once per
	 * insert: "" when there is none to tell. Off the process thread. */
	std::string unusable_latency_report ();
	/* The latency the user states for the insert instead of the plug-in's
	 * own, in samples (any thread; the route takes it at its next block). */
	void set_user_latency (samplecnt_t);
	void unset_user_latency ();
	bool user_latency_in_force () const { return _user_latency.load () >= 0; }
	samplecnt_t user_latency () const { return std::max<samplecnt_t> (0, _user_latency.load ()); }

	/* Response analysis. A separate instance of the plug-in, made on first
	 * call and kept, for a caller to run on test signals of its own outside
	 * the process cycle (non-audio thread; may throw what the factory
	 * throws). It is not active until the caller activates it. */
	boost::shared_ptr<Plugin> get_impulse_analysis_plugin ();
	/* gives that instance the current values of the insert's controls;
	 * in the thread that runs it, before it runs */
	void sync_impulse_analysis_plugin () const;

	/* Live signal: the route's channels before and after the insert over
	 * the next n samples run() plays. Allocates (non-audio thread, one at
	 * a time); false while an earlier collection is under way. */
	bool collect_signal_for_analysis (samplecnt_t n);
	/* the collection is complete; its channels stay as they are until the
	 * next request (the requesting thread) */
	bool signal_analysis_ready () const { return _collect_state.load (std::memory_order_acquire) == CollectReady; }
	std::vector<std::vector<Sample>> const& analysis_input () const { return _collect_in; }
	std::vector<std::vector<Sample>> const& analysis_output () const { return _collect_out; }

	XMLNode& get_state () override;
	/* The configuration as get_state saves it (the instances, outputs and
	 * preset, the side chain with its ports, sources and connections, the
	 * maps set by hand), a new node of the caller's; and back to such a
	 * node, on a live insert too: what the node does not hold goes (the
	 * side chain, the maps set by hand). Non-audio thread. */
	XMLNode* config_state ();
	void set_config_state (XMLNode const&, int version);
	int set_state (XMLNode const&, int version) override;

	/* The time run() took per cycle since the last clear, in
	 * microseconds; false before a cycle ran. Any thread. The cycles are
	 * timed while someone looks: from a clear or a call on, until no
	 * call came for a while. */
	bool get_stats (uint64_t& min, uint64_t& max, double& avg, double& dev) const;
	/* starts the gathering afresh at the next cycle (any thread) */
	void clear_stats ()
	{
		_clear_stats.store (true);
		look_at_stats ();
	}

private:
	/* What run() reads every cycle, together at the head of the insert's
	 * own state, so that a block's pass over a route's inserts takes a
	 * line or two of each. */
	/* one audio port of one instance: the route channel it takes (-1 for
	 * none) and the insert's own buffer it uses: silence for an unfed
	 * input, scratch for an unfed output, the copy of its channel for an
	 * input of a plug-in that cannot run in place; else null */
	struct Pin {
		uint32_t port;
		int32_t channel;
		Sample* own;
		/* what run() last connected the port to */
		Sample* connected = nullptr;
	};
	struct Wiring {
		std::vector<Pin> in;
		std::vector<Pin> out;
		bool reads_silence = false;
	};
	/* the control output ports, for run() to publish */
	struct OutputPort {
		uint32_t port;
		ReadOnlyControl* control;
		/* what run() last gave the control, bit for bit */
		float last = 0.f;
		bool published = false;
	};
	/* raised after any change of a control's value (the bound ones
	 * too): run() then hands every value to the plug-ins */
	ControlChangeFlag* _controls_moved = nullptr;
	/* raised with an automation state change or a touch of the insert's
	 * own controls: run() plays them only while it is set */
	std::shared_ptr<std::atomic<bool>> _automation_cue;
	std::vector<boost::shared_ptr<Plugin>> _plugins;
	std::vector<Wiring> _wiring; // by instance
	/* the mapped run connected the ports otherwise: every pin anew */
	bool _pins_stale = true;
	std::vector<OutputPort> _output_ports;
	uint32_t _channels;
	/* maps set by hand: run() plays them instead of the layout */
	bool _custom = false;
	uint32_t _preset_out = 0;
	uint32_t _n_out = 0;
	uint32_t _n_key = 0;
	/* the live collection: the requesting thread sizes the buffers while
	 * the state is not Collecting; run() fills them while it is */
	enum { CollectIdle, Collecting, CollectReady };
	std::atomic<int> _collect_state { CollectIdle };
	mutable std::atomic<bool> _stats_on { false };
	std::atomic<bool> _strict_io { false };
	std::atomic<uint32_t> _n_midi_key { 0 };

	/* written by the audio thread only; read anywhere */
	std::atomic<uint64_t> _stat_count { 0 };
	std::atomic<uint64_t> _stat_min { 0 };
	std::atomic<uint64_t> _stat_max { 0 };
	std::atomic<double> _stat_sum { 0 };
	std::atomic<double> _stat_sum2 { 0 };
	std::atomic<bool> _clear_stats { false };
	/* run() times its cycles while set, up to _stats_unread samples
	 * after the last look */
	mutable std::atomic<samplecnt_t> _stats_unread { 0 };
	void look_at_stats () const
	{
		_stats_unread.store (0, std::memory_order_relaxed);
		_stats_on.store (true, std::memory_order_relaxed);
	}
	void record_cycle (uint64_t us, pframes_t nframes) noexcept;

	void run_automation (samplepos_t position, pframes_t nframes) noexcept;
	void push_controls () noexcept;

	boost::shared_ptr<Plugin> _analysis_plugin;

	samplecnt_t _collect_size = 0;
	samplecnt_t _collect_fill = 0;
	std::vector<std::vector<Sample>> _collect_in, _collect_out;
	void collect (BufferSet const&, pframes_t nframes, bool output) noexcept;
	std::vector<boost::shared_ptr<AutomationControl>> _controls; // by port
	std::vector<boost::shared_ptr<ReadOnlyControl>> _outputs;    // by port
	boost::shared_ptr<ReadOnlyControl> _latency_output;
	std::atomic<samplecnt_t> _user_latency { -1 }; // -1: none
	/* set by plugin_latency in any thread, told by unusable_latency_report */
	mutable std::atomic<bool> _unusable_latency { false };
	mutable std::atomic<double> _unusable_value { 0 };
	bool _unusable_told = false;
	std::vector<boost::shared_ptr<AutomationControl>> _control_list; // inputs in port order
	/* the insert's own controls, whose automation run() plays once per block */
	std::vector<boost::shared_ptr<AutomationControl>> _played;
	std::function<boost::shared_ptr<Plugin> ()> _factory;
	/* the audio ports of an instance: inputs, side-chain inputs, outputs */
	std::vector<uint32_t> _ins, _keys, _outs;
	uint32_t _automatic_count = 1;
	/* count instances: the first of those there are, new ones after
	 * them; false when a new one cannot be made */
	bool instances (uint32_t count, std::vector<boost::shared_ptr<Plugin>>&) const;
	void layout (uint32_t count, uint32_t channels, std::vector<Wiring>&, std::vector<SampleBuffer>&,
		     Sample*& silence) const;
	uint32_t count_for (uint32_t channels) const;

	ChanCount _seed_in, _seed_out;
	ChanMapping _seed_in_map, _seed_out_map, _seed_thru;
	std::vector<ChanMapping> _in_maps, _out_maps;
	ChanMapping _thru;
	/* what the mapped run reads and writes: copies of the route channels,
	 * the side chain, and each instance's outputs */
	std::vector<std::vector<Sample>> _in_copy, _key;
	std::vector<std::vector<std::vector<Sample>>> _scratch;
	/* the side chain's ports as the user set them */
	struct ScPort {
		boost::weak_ptr<Route> source;
		std::string source_id; // of a saved source not yet found
		uint32_t channel = 0;
	};
	std::atomic<bool> _sc_on { false };
	/* the notifier thread's graph rebuild reads them while the GUI sets them */
	mutable std::mutex _sidechain_lock;
	mutable std::vector<ScPort> _sc_audio, _sc_midi;
	boost::shared_ptr<Route> sc_source (ScPort const&) const;
	/* the ports changed: buffers, graph and listeners */
	void sidechain_changed ();
	/* what the graph says of each port's source; a route lives while a
	 * graph that plays it does */
	struct KeyFeed {
		std::atomic<Route const*> route { nullptr };
		std::atomic<uint32_t> channel { 0 };
		std::atomic<samplecnt_t> delay { 0 };
		/* the port's connections, read from its back-end buffer */
		std::atomic<bool> port_on { false };
		std::atomic<samplecnt_t> port_delay { 0 };
	};
	/* made once under the process lock, never replaced: run() reads it */
	boost::shared_ptr<IO> _sc_io;
	/* its ports follow the side chain's audio ports (not under a lock) */
	void sync_sidechain_io ();
	/* a new side chain's IO name, free in the session */
	std::string sidechain_io_name () const;
	KeyFeed _key_feeds[max_sidechain_ports];
	KeyFeed _midi_feeds[max_sidechain_ports];
	MidiBuffer _key_midi[2];
	MidiBuffer _no_midi { 16 };
	/* each MIDI port's events held back by its source's delay, as the
	 * audio ports' lines do, and what of them is due this block (a pin
	 * connected to that port reads it alone); swapped in under the
	 * process lock */
	struct MidiKeyLine {
		MidiDelayLine line;
		MidiBuffer due;
		void clear () noexcept
		{
			line.clear ();
			due.clear ();
		}
	};
	std::vector<std::unique_ptr<MidiKeyLine>> _midi_lines;
	void size_midi_key_lines ();
	/* the key's delay lines, up to a second long */
	std::vector<std::vector<Sample>> _key_line;
	/* its count and the longest delay it holds, read without the process lock */
	std::atomic<size_t> _key_lines { 0 };
	std::atomic<samplecnt_t> _key_line_most { 0 };
	size_t _key_write = 0;
	void default_maps (std::vector<ChanMapping>& in, std::vector<ChanMapping>& out, ChanMapping& thru) const;
	void size_mapped_buffers ();
	void run_mapped (BufferSet&, MidiBuffer const*, pframes_t) noexcept;
	/* audio thread: what a plug-in's MIDI pin reads by its input map (the
	 * insert's MIDI input 0 is the route's MIDI with the side chain's
	 * joined, input k a side-chain MIDI port alone) */
	MidiBuffer const* midi_for_pin (ChanMapping const& in_map, MidiBuffer const* joined) const noexcept;
	/* what of a side-chain MIDI port is due this block */
	MidiBuffer const* key_midi (uint32_t port) const noexcept;
	/* audio thread, after the plug-ins ran: what follows hears on the
	 * insert's MIDI output, from the pin that writes it or else the
	 * input the thru map passes */
	void lead_midi_on (BufferSet&, MidiBuffer const* route_midi, bool by_map) noexcept;
	bool mapped () const { return _custom || _n_key > 0 || _preset_out > 0 || _n_out > 0; }
	std::vector<SampleBuffer> _buffers; // what the pins' `own` point into
	Sample* _silence = nullptr;

	struct ImmediateEvent {
		uint8_t size;
		uint8_t bytes[3];
	};
	Kiln::RingBuffer<ImmediateEvent> _immediate_events { 256 };
	MidiBuffer _immediate_buf;
	MidiBuffer _merged_midi;

	bool _is_channelstrip = false;
	Plugin::PresetRecord _last_preset;
	std::vector<double> _preset_values; // by port, as the last preset left them
};

} // namespace SORREL
