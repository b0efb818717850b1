/* Route: a track or bus of the session: input and output IO, the list of
 * processors it runs (the channel strip of its kind first of all), and
 * the strip's controls, which the console finds through the Stripable
 * accessors.
 *
 * Kinds and their strips (the channel-strip library's processors):
 *   track:   "plugin_channel_pre", "plugin_channel_eq",
 *            "plugin_channel_comp", "plugin_pan_amp_sum"
 *   mix bus: "plugin_marten_pre", "plugin_marten_eq",
 *            "plugin_marten_comp", "plugin_pan_amp_sum"
 *   master:  "plugin_master_pre", "plugin_master_eq",
 *            "plugin_master_comp", "plugin_pan_amp_sum",
 *            "plugin_master_post"
 * Input trim is applied before the strip; gain and pan are the strip's
 * "gain" and "pan" ports, driven by gain_control and (through the panning
 * step, while the shell's panner is the strip's law) pan_azimuth_control.
 *
 * Construction (init) and every edit run in non-audio threads: they
 * allocate and may load plug-ins. process() runs in the audio thread: it
 * only try-locks the processor list and never allocates. */
#pragma once

#include <atomic>
#include <climits>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include <glibmm/threads.h>

#include "sorrel/automatable.h"
#include "sorrel/automation_control.h"
#include "sorrel/chan_count.h"
#include "sorrel/config_types.h"
#include "sorrel/control_arena.h"
#include "sorrel/instrument_info.h"
#include "sorrel/io.h"
#include "sorrel/midi_buffer.h"
#include "sorrel/midi_port.h"
#include "sorrel/mute_control.h"
#include "sorrel/mute_master.h"
#include "sorrel/phase_control.h"
#include "sorrel/route_context.h"
#include "sorrel/slavable.h"
#include "sorrel/solo_control.h"
#include "sorrel/solo_isolate_control.h"
#include "sorrel/solo_safe_control.h"
#include "sorrel/stripable.h"

namespace SORREL {

class BufferSet;
class Delivery;
class InternalSend;
class FoldbackSend;
class MonitorProcessor;
class Pannable;
class Panner;
class PannerShell;
class PeakMeter;
class Plugin;
class PluginInsert;
struct PluginPresetRecord;
class ReadOnlyControl;
struct PluginInfo;
class RouteGroup;
class Session;
class VCA;

class Route : public Stripable, public Automatable, public Slavable
{
public:
	/* Largest block a route processes. */
	static constexpr pframes_t max_block = max_block_size;
	/* audio thread: whether the block this thread processes rolls (the
	 * inserts' automation records only then) */
	static bool rt_block_rolling () { return _rt_block_rolling; }
	/* the name of a route's MIDI input port */
	static std::string midi_input_name (std::string const& route);
	/* The channel-strip library file, found on LADSPA_PATH. */
	static const char* strip_library ();

	enum StripKind { TrackStrip, MixBusStrip, MasterStrip };

	Route (RouteContext&, std::string const& name, PresentationInfo::Flag flags, uint32_t n_channels);
	~Route () override;

	/* Builds the IO and the channel strip; throws std::runtime_error with a
	 * message naming LADSPA_PATH when the strip library is missing. */
	virtual void init ();

	Session& session () const { return _session.session (); }
	RouteContext& session_context () const { return _session; }

	/* Makes the name unique in the session first; false if refused. */
	bool set_name (std::string const&);

	virtual bool is_track () const { return false; }
	StripKind strip_kind () const;

	uint32_t n_channels () const { return _n_channels; }
	/* The input IO's owner (IO::set_reshape): an audio port added or the
	 * one at index removed gives the route a channel more or less, its
	 * buffers, strip and plug-ins, polarity control, a track's disk
	 * channels and its panner rebuilt for them; a MIDI port gives it a
	 * MIDI input or takes that away. Refused (false) while a track's take
	 * is captured or written, past PhaseControl::max_channels and for the
	 * last channel. The monitor bus, the auditioner and MIDI tracks keep
	 * their shape (their inputs do not ask). Saved with the route.
	 * Non-audio thread. */
	bool reshape_input (DataType, bool add, uint32_t index);
	/* the channels that reach the strip's gain stage (its panner's
	 * inputs): the route's own, or what an insert before it gives */
	uint32_t pan_inputs () const { return _pan_inputs.load (); }

	/* The pin editor's requests for one of the route's plug-in inserts,
	 * each true when done (non-audio thread): count instances side by
	 * side with outs outputs of the insert's and pins input pins each (a
	 * plug-in's own here: other pin counts are refused), set by hand;
	 * back to the layout the channels give; an output preset (0 audio:
	 * none); a side chain added or taken away. The processors after the
	 * insert and the panner follow its outputs. */
	bool customize_plugin_insert (boost::shared_ptr<Processor>, uint32_t count, ChanCount outs, ChanCount pins);
	bool reset_plugin_insert (boost::shared_ptr<Processor>);
	bool plugin_preset_output (boost::shared_ptr<Processor>, ChanCount outs);
	bool add_remove_sidechain (boost::shared_ptr<Processor>, bool add);
	/* the insert's configuration back to one PluginInsert::config_state
	 * gave (an undo of the pin editor's); false for an insert not the
	 * route's */
	bool set_plugin_config (boost::shared_ptr<Processor>, XMLNode const&);
	boost::shared_ptr<IO> input () const { return _input; }
	boost::shared_ptr<IO> output () const { return _output; }

	int mix_bus_number () const override { return _mix_bus_number; }
	void set_mix_bus_number (int n) { _mix_bus_number = n; }

	/* Strict I/O: the plug-ins a user adds give exactly the route's
	 * channels (an instrument with fewer outputs feeds the rest from its
	 * own, cyclically); flexible I/O leaves channels a plug-in does not
	 * write as they were. Saved with the route. */
	bool strict_io () const { return _strict_io; }
	bool set_strict_io (bool);

	/* The group the route is in, or null (RouteGroup::add and remove set it). */
	RouteGroup* route_group () const { return _route_group; }
	void set_route_group (RouteGroup* g)
	{
		if (g != _route_group) {
			_route_group = g;
			route_group_changed (); /* EMIT SIGNAL */
		}
	}
	/* the route joined or left a group */
	Kiln::Signal0<void> route_group_changed;

	/* MIDI tracks and MIDI busses take MIDI at "<name>/midi_in 1"; other
	 * routes have no such port (null). */
	bool takes_midi () const;
	MidiPort* midi_input () const { return _midi_input.get (); }
	/* The first plug-in that plays the route's MIDI, or null. */
	boost::shared_ptr<PluginInsert> the_instrument () const;
	/* Puts the plug-in before the strip, set from the preset when one is
	 * given; 0 on success, -1 (the error stream says why) when it cannot
	 * be made. */
	int add_instrument (PluginInfo const&, PluginPresetRecord const* preset = nullptr);
	/* What the user may settle for a new plug-in (bits). */
	enum PluginSetupOptions { None = 0x0, CanReplace = 0x1, MultiOut = 0x2 };
	/* Raised in the adding thread (the GUI's) before a plug-in the user
	 * adds goes in, when there is something to settle: the route, the new
	 * insert, the options. The answer: 0 add, 1 or a negative one cancel,
	 * 2 replace the route's instrument, plus 4 when the outputs are to
	 * fan out. Without a handler the plug-in is added. */
	static Kiln::Signal3<int, boost::shared_ptr<Route>, boost::shared_ptr<PluginInsert>, PluginSetupOptions>
		PluginSetup;
	/* the answer asked for the outputs of the plug-in just added to fan
	 * out: raised once it is in, in the adding thread. Every view of the
	 * route hears it; the one that claims it first (true once per
	 * request, any thread) does the fan-out. */
	Kiln::Signal0<void> FanOut;
	bool claim_fan_out () { return _fan_out_unclaimed.exchange (false); }
	/* the external instrument's names that the GUI chose (GUI thread) */
	InstrumentInfo& instrument_info () { return _instrument_info; }

	/* VCA masters (Slavable): the route's level is scaled by the gain of
	 * each master that governs it, its masters' masters included. */
	void vca_assign (boost::shared_ptr<VCA> v) { assign (v); }
	void vca_unassign (boost::shared_ptr<VCA> v) { unassign (v); } // null: from every master
	bool slaved_to (boost::shared_ptr<VCA> const& v) const override { return Slavable::slaved_to (v); }
	/* follows the masters that govern the route now (a master's own
	 * assignments changed) */
	void refresh_masters ();
	/* the product of the masters' gains (any thread) */
	gain_t vca_gain () const { return _vca_gain.load (); }
	/* audio thread: the masters' gains as the block plays them */
	void set_vca_gain_rt (gain_t g) { _vca_gain.store (g, std::memory_order_relaxed); }
	/* the product of these gains as they are now, what a route's masters
	 * scale it by (any thread; no allocation) */
	static gain_t masters_gain (std::vector<boost::shared_ptr<AutomationControl>> const& gains) noexcept;

	/* Processors */
	Glib::Threads::RWLock& processor_lock () const { return _processor_lock; }
	ProcessorList processors () const;
	/* a send or a port insert among the processors: the signal leaves
	 * the route (or comes back into it) on its way */
	bool has_external_redirects () const;
	void foreach_processor (std::function<void (boost::weak_ptr<Processor>)> const&);
	/* Where an edit of the processors was refused: the slot, and the
	 * channels there. */
	struct ProcessorStreams {
		explicit ProcessorStreams (uint32_t i = 0, ChanCount c = ChanCount ())
			: index (i)
			, count (c)
		{
		}
		uint32_t index;
		ChanCount count;
	};
	/* index -1 appends; returns 0 on success */
	int add_processor (boost::shared_ptr<Processor>, int index = -1);
	/* All of them, in order, before `before` (at the end without one);
	 * 0 on success. Refused as a whole, nothing added, when one of them
	 * is in the route already, `before` is not in it, or plug-ins are
	 * disabled; err then names the slot. */
	int add_processors (ProcessorList const&, boost::shared_ptr<Processor> before = boost::shared_ptr<Processor> (),
			    ProcessorStreams* err = nullptr);
	/* 0 when the processor was removed; the channel strip and processors
	 * of other routes stay */
	int remove_processor (boost::shared_ptr<Processor>, ProcessorStreams* err = nullptr,
			      bool need_process_lock = true);
	/* All of them or none: refused (not 0) when one is the strip's or
	 * not the route's. */
	int remove_processors (ProcessorList const&, ProcessorStreams* err = nullptr);
	/* The route left the session: every port of its own (inputs, outputs,
	 * MIDI input, those of its sends, inserts, returns and side chains)
	 * is unregistered now, whoever still holds the route, so a new route
	 * can take the names. Non-audio thread, once
	 * the process graph no longer runs the route. */
	void release_ports ();
	/* A new processor made from a processor's state as get_state wrote
	 * it, for this route; not added. A plug-in's state gives a new
	 * instance of that plug-in with the state's settings, a state of
	 * anything else (or of a plug-in that cannot be made) a stand-in that
	 * keeps the state. The processor takes the state's ids unless ids are
	 * regenerated in this thread (Kiln::Stateful). */
	boost::shared_ptr<Processor> processor_from_state (XMLNode const&, int version);
	/* The processors shown to the user in a new order (all of them, each
	 * once); the hidden ones keep their places. 0 on success. */
	int reorder_processors (ProcessorList const&, ProcessorStreams* err = nullptr);
	/* At the index-th place among the processors shown to the user (-1
	 * or past the last: at the end); 0 on success. */
	int add_processor_by_index (boost::shared_ptr<Processor>, int index, ProcessorStreams* err = nullptr,
				    bool activation_allowed = true);
	/* Takes out the processors of the user's that sit before the fader
	 * (pre-fader) or after it: every one but the strip's, which stays. */
	void clear_processors (Placement);
	/* The index-th processor shown to the user, or null past the last. */
	boost::shared_ptr<Processor> before_processor_for_index (int index) const;
	/* Every processor shown to the user on or off. */
	void all_visible_processors_active (bool);
	/* A/B of the user's plug-ins: forward remembers each one's on/off and
	 * turns them all off; back gives each one still there what was
	 * remembered. A back without a forward before it changes nothing. */
	void ab_plugins (bool forward);
	boost::shared_ptr<Processor> nth_plugin (uint32_t n) const;
	boost::shared_ptr<PluginInsert> strip_processor (std::string const& label) const;
	/* The monitor bus's listening stage, before its strip; null on every
	 * other route. */
	boost::shared_ptr<MonitorProcessor> monitor_processor () const { return _monitor_processor; }
	/* Any non-audio thread: whether the route's pre-fader signal is
	 * taken in every block, as a pre-fader listen needs even without a
	 * pre-fader send. */
	void set_pre_fader_listen_tap (bool yn) { _pre_listen_tap.store (yn); }

	/* Every control of the route: its own, then the strip's. */
	std::vector<boost::shared_ptr<AutomationControl>> all_controls () const;
	boost::shared_ptr<AutomationControl> control_by_name (std::string const&) const;
	/* Automatable: any of all_controls() by id or by parameter (a route
	 * makes no control on demand) */
	using Automatable::automation_control;
	boost::shared_ptr<AutomationControl> automation_control (Kiln::ID const&) const override;
	boost::shared_ptr<AutomationControl> automation_control (Tessera::Parameter const&, bool) override;
	/* a parameter of the route for the user: "Fader", "Trim" and "Mute"
	 * for its own gain, trim and mute, else its control's name */
	std::string describe_parameter (Tessera::Parameter const&) const;
	/* "<route>: <what>" for one of its controls (its own, its plug-ins'
	 * and its sends'), empty for another's */
	std::string describe_control (Kiln::Controllable const*) const;
	/* The input trim works on what the route reads from its audio input:
	 * without an audio input port, and on a MIDI track (which reads none),
	 * it is not active. */
	bool trim_active () const;

	/* Stripable accessors */
	boost::shared_ptr<AutomationControl> gain_control () const override { return _gain_control; }
	boost::shared_ptr<AutomationControl> trim_control () const override { return _trim_control; }
	boost::shared_ptr<AutomationControl> pan_azimuth_control () const override { return _pan_control; }
	boost::shared_ptr<AutomationControl> master_assign_control () const override { return _master_assign; }
	boost::shared_ptr<MuteControl> mute_control () const override { return _mute_control; }
	boost::shared_ptr<SoloControl> solo_control () const override { return _solo_control; }
	boost::shared_ptr<SoloIsolateControl> solo_isolate_control () const override { return _solo_isolate_control; }
	boost::shared_ptr<SoloSafeControl> solo_safe_control () const override { return _solo_safe_control; }
	boost::shared_ptr<PhaseControl> phase_control () const override { return _phase_control; }
	/* where and why the route is muted; its MutePointChanged tells of
	 * new mute points */
	boost::shared_ptr<MuteMaster> mute_master () const { return _mute_master; }
	/* the route's own control of that type (mute, solo, record, ...), or
	 * null: how a group reaches its members' controls */
	virtual boost::shared_ptr<AutomationControl> control_of_type (AutomationType) const;

	/* Whether the route sends its signal straight into `to` (a send into
	 * a mix bus, at *level, or the master assignment, at unity). */
	bool feeds (Route const& to, AutomationControl const** level = nullptr) const;
	boost::shared_ptr<AutomationControl> stereo_width_control () const override;
	boost::shared_ptr<AutomationControl> comp_enable_control () const override;
	boost::shared_ptr<AutomationControl> comp_threshold_control () const override;
	boost::shared_ptr<AutomationControl> comp_speed_control () const override;
	boost::shared_ptr<AutomationControl> comp_makeup_control () const override;
	boost::shared_ptr<AutomationControl> comp_mode_control () const override;
	boost::shared_ptr<ReadOnlyControl> comp_redux_control () const override;
	boost::shared_ptr<AutomationControl> eq_enable_control () const override;
	boost::shared_ptr<AutomationControl> eq_gain_control (uint32_t band) const override;
	boost::shared_ptr<AutomationControl> eq_freq_control (uint32_t band) const override;
	boost::shared_ptr<AutomationControl> eq_bell_control (uint32_t band) const override;
	boost::shared_ptr<AutomationControl> filter_freq_control (bool hp) const override;
	boost::shared_ptr<AutomationControl> filter_enable_control (bool) const override;
	boost::shared_ptr<AutomationControl> send_level_control (uint32_t) const override;
	boost::shared_ptr<AutomationControl> send_enable_control (uint32_t) const override;
	/* the send's outer tab: its pre-fader switch and its pan */
	boost::shared_ptr<AutomationControl> send_concentric_switch_control (uint32_t n) const override
	{
		return send_pre_fader_control (n);
	}
	boost::shared_ptr<AutomationControl> send_concentric_position_control (uint32_t n) const override
	{
		return send_pan_control (n);
	}
	/* Sends: tracks send to the twelve mix busses (send n to bus n + 1),
	 * mix busses 1 to 8 to busses 9 to 12 (send n to bus n + 9). A send's
	 * pan is a balance over its two channels (0 left, 0.5 both, 1 right);
	 * pre-fader (1) it takes the signal before the strip's gain and pan
	 * stage and the masters' gain, post-fader (0) after them. */
	boost::shared_ptr<AutomationControl> send_pan_control (uint32_t) const;
	boost::shared_ptr<AutomationControl> send_pre_fader_control (uint32_t) const;
	uint32_t n_sends () const { return (uint32_t) _send_enable.size (); }
	/* the bus send n goes into, or null while it is not in the session */
	boost::shared_ptr<Route> send_target (uint32_t n) const { return send_slot_target (n); }
	/* the sends' levels as a processor of the strip (null without sends) */
	boost::shared_ptr<Processor> mix_bus_sends () const { return _mix_bus_sends; }
	/* the send into `to`, or -1 */
	int send_index_for (Route const& to) const;

	/* Deliveries (route_deliveries.cc). The main outputs: the route's
	 * gain control, meter and panner shell; made with the route. */
	boost::shared_ptr<Delivery> main_outs () const { return _main_outs; }
	/* The channel strip's stage that applies the fader's gain control
	 * to the channels reaching it (route_processors.cc). */
	boost::shared_ptr<PluginInsert> gain_stage () const;
	/* The internal send that feeds `bus`, or none: a send exists while
	 * its slot is on and its mix bus is in the session (any non-audio
	 * thread). */
	boost::shared_ptr<InternalSend> internal_send_for (boost::shared_ptr<Route const> bus) const;
	/* where one of the route's processors sits against its fader (after
	 * it when the route has no gain stage or the processor is not its) */
	Placement placement_of (Processor const&) const;
	/* the latency of the processors before it: how late what it takes is */
	samplecnt_t latency_before (Processor const&) const;
	/* the aux send among the processors that feeds `to`, or none */
	boost::shared_ptr<InternalSend> aux_send_for (Route const& to) const;
	/* the send of that slot, or none */
	boost::shared_ptr<InternalSend> internal_send (uint32_t slot) const;
	/* Sends into foldback busses, one at most to each; non-audio thread.
	 * A bus that is not a foldback bus, or a route that is one (or the
	 * master or monitor), gets none. */
	boost::shared_ptr<FoldbackSend> add_foldback_send (boost::shared_ptr<Route> const& bus);
	bool remove_foldback_send (boost::shared_ptr<Route> const& bus);
	std::vector<boost::shared_ptr<FoldbackSend>> foldback_sends () const;
	boost::shared_ptr<FoldbackSend> foldback_send_for (Route const& bus) const;
	/* the graph's builder: finds the busses of sends loaded from state
	 * and forgets sends whose bus has gone */
	void resolve_foldback_sends ();
	bool is_foldback_bus () const { return presentation_info ().flags () & PresentationInfo::FoldbackBus; }
	/* Non-audio thread (the process graph's builder): makes the sends
	 * of the slots now on, and takes out those whose slot is off or
	 * whose bus has gone; the caller drops those (drop_references)
	 * once it holds no lock. */
	void sync_internal_sends (std::vector<boost::shared_ptr<InternalSend>>& dropped);
	boost::shared_ptr<AutomationControl> tape_drive_control () const override;
	boost::shared_ptr<ReadOnlyControl> tape_saturation_meter_control () const override;
	boost::shared_ptr<AutomationControl> limiter_enable_control () const override;
	boost::shared_ptr<ReadOnlyControl> limiter_reduction_control () const override;
	boost::shared_ptr<ReadOnlyControl> loudness_meter_control () const override;
	boost::shared_ptr<ReadOnlyControl> correlation_meter_control (bool upper) const override;

	/* Audio thread. Fills the route's buffers for this block (tracks from
	 * their playlist, busses from what was mixed into their input), puts
	 * the polarity right and runs the processors: the buffers then hold
	 * what the sends take. finish_outputs() then mutes the main outputs
	 * as the mute master says and publishes them on the output ports;
	 * what feeds the master bus is taken after it. */
	void process (samplepos_t position, pframes_t nframes, bool rolling);
	void finish_outputs (pframes_t nframes);
	/* audio thread, between the two: the sends' mute gain over this
	 * block, from its start to its end */
	gain_t send_gain_start () const { return _send_gain_start; }
	gain_t send_gain_end () const { return _send_gain_end; }
	/* Audio thread: a track streaming from disk reads n samples from pos
	 * next; true when they are there (see DiskReader::rt_seek). */
	virtual bool rt_seek_playback (samplepos_t, pframes_t) { return true; }
	/* Not the audio thread; with the process lock held. Back to the state
	 * a new route starts from, so that a render starts alike every time:
	 * every plug-in instance re-activated, the trim glide at its target. */
	void reset_processing ();
	/* Audio thread: the buffers a bus's senders mix into, zeroed per block. */
	void clear_input (pframes_t nframes);
	void mix_into_input (Route const& from, gain_t gain, pframes_t nframes);
	void mix_into_input (Sample const* const* chans, uint32_t n, gain_t gain, pframes_t nframes);
	/* one channel of its input, from a port connected to it */
	void mix_into_input (uint32_t chn, Sample const* src, pframes_t nframes);
	/* the gain glides from `from` to `to` over the block; each channel c
	 * is scaled by chan_gain[c] as well, when given */
	void mix_into_input (Sample const* const* chans, uint32_t n, gain_t from, gain_t to, pframes_t nframes,
			     gain_t const* chan_gain = nullptr);

	/* Latency (any thread): the route's processors' together, as the
	 * process thread last found it (a change is told to the session),
	 * and the path's up to the route's output, the sends into it aligned
	 * (set by the session's process graph). */
	samplecnt_t signal_latency () const { return _signal_latency.load (); }
	samplecnt_t output_latency () const { return _output_latency.load (); }
	void set_output_latency (samplecnt_t l) { _output_latency.store (l); }
	Sample* buffer (uint32_t chn) { return _bufs[chn].data (); }
	Sample const* buffer (uint32_t chn) const { return _bufs[chn].data (); }
	/* Audio thread: what the output port of that index carries (null past
	 * them), however the route's buffers were resized since the port was
	 * looked at. */
	Sample const* output_buffer (uint32_t n) const { return n < _pan_ptrs.size () ? _pan_ptrs[n] : nullptr; }
	/* read by the graph's rebuild in other threads while a reshape of the
	 * route resizes the buffers: published once they exist */
	uint32_t n_buffers () const { return _n_bufs.load (std::memory_order_acquire); }
	Sample const* const* buffers () const { return _buf_ptrs.data (); }
	/* The head tap: the route's own channels as they enter its chain (a
	 * bus's summed input), before polarity, trim or any processor,
	 * copied in every block while someone holds it. Non-audio thread
	 * (allocates); head_tap () is the process thread's, after process
	 * (null past the channels or while nobody holds the tap). */
	void hold_head_tap ();
	void release_head_tap ();
	Sample const* head_tap (uint32_t chn) const noexcept
	{
		return _head_taps.load (std::memory_order_relaxed) > 0 && chn < _head_tap.size ()
			       ? _head_tap[chn].data ()
			       : nullptr;
	}
	/* The controls without a copy of the pointer (audio thread). */
	boost::shared_ptr<AutomationControl> const& master_assign_ref () const { return _master_assign; }
	boost::shared_ptr<AutomationControl> const& send_enable_ref (uint32_t n) const
	{
		return n < _send_enable.size () ? _send_enable[n] : _no_control;
	}
	boost::shared_ptr<AutomationControl> const& send_level_ref (uint32_t n) const
	{
		return n < _send_level.size () ? _send_level[n] : _no_control;
	}
	boost::shared_ptr<AutomationControl> const& send_pan_ref (uint32_t n) const
	{
		return n < _send_pan.size () ? _send_pan[n] : _no_control;
	}
	boost::shared_ptr<AutomationControl> const& send_pre_ref (uint32_t n) const
	{
		return n < _send_pre.size () ? _send_pre[n] : _no_control;
	}
	/* audio thread, after process(): the channels a send takes, pre-fader
	 * (as they went into the gain stage) or post-fader */
	Sample const* const* send_buffers (bool pre_fader) const
	{
		return pre_fader ? _pre_buf_ptrs.data () : _buf_ptrs.data ();
	}
	/* audio thread, after process(): the block's MIDI (the input's and
	 * the playback's) */
	MidiBuffer const& block_midi () const { return _midi_buf; }
	/* audio thread: the pre-fader sends' mute gain over this block */
	gain_t pre_send_gain_start () const { return _pre_send_gain_start; }
	gain_t pre_send_gain_end () const { return _pre_send_gain_end; }

	/* Panning: the shell over the pan controls and the panner that fits
	 * the route's channels (none when nothing fits) */
	boost::shared_ptr<PannerShell> panner_shell () const { return _panner_shell; }
	boost::shared_ptr<Panner> panner () const;
	boost::shared_ptr<Pannable> pannable () const;

	/* Assigns the route to one bus alone: 0 the master bus, 1 to 12 a mix
	 * bus; every other assignment is turned off. */
	void set_bus_exclusively (int bus, Kiln::Controllable::GroupControlDisposition);

	/* Metering (route_metering.cc): the meter reads the route's signal at
	 * its meter point; point and type are saved with the route. The
	 * setters are for the GUI thread. */
	boost::shared_ptr<PeakMeter> peak_meter () const { return _meter; }
	MeterPoint meter_point () const { return (MeterPoint) _meter_point.load (); }
	/* tells meter_change when the point changes, or always with force */
	void set_meter_point (MeterPoint, bool force = false);
	MeterType meter_type () const;
	void set_meter_type (MeterType);
	/* at MeterCustom the meter runs before the processor of this index,
	 * after them all from the processor count on */
	uint32_t custom_meter_position () const { return _custom_meter_position.load (); }
	void set_custom_meter_position (uint32_t);

	/* A track's disk reader and writer: what it plays enters its chain
	 * there and what it records is taken there, so the processors before
	 * the point shape the take and those after it the playback (a MIDI
	 * track's stays before them, whatever is set). Saved with the track;
	 * on other routes nothing changes (GUI thread). */
	DiskIOPoint disk_io_point () const { return (DiskIOPoint) _disk_io_point.load (); }
	void set_disk_io_point (DiskIOPoint);
	/* at DiskIOCustom they sit before the processor of this index, after
	 * them all from the processor count on */
	uint32_t custom_disk_io_position () const { return _custom_disk_io_position.load (); }
	void set_custom_disk_io_position (uint32_t);
	Kiln::Signal0<void> disk_io_changed;

	/* An inactive route processes nothing and sends silence; saved with
	 * the route. GUI thread. */
	bool active () const { return _active.load (); }
	void set_active (bool yn);
	Kiln::Signal0<void> active_changed;

	/* The route's number among the session's tracks (1, 2, ...) or
	 * busses (-1, -2, ...) in presentation order; 0 for the master,
	 * monitor and auditioner. The session numbers them (GUI thread). */
	int64_t track_number () const { return _track_number; }
	void set_track_number (int64_t);
	Kiln::Signal0<void> TrackNumberChanged;

	/* the user's note on the route, saved with it */
	std::string const& comment () const { return _comment; }
	void set_comment (std::string const&);
	Kiln::Signal0<void> comment_changed;

	/* Denormal protection: on, samples too small for a normal float are
	 * flushed to zero as they come into the route, so plug-ins never
	 * meet them. Saved with the route; any thread. */
	bool denormal_protection () const { return _denormal_protection.load (); }
	void set_denormal_protection (bool yn);
	Kiln::Signal0<void> denormal_protection_changed;

	Kiln::Signal0<void> processors_changed;
	Kiln::Signal0<void> NameChanged;
	Kiln::Signal0<void> meter_change;

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;
	/* Writes the route's settings (strip, controls; no playlist, no
	 * connections) as a track or bus template file at path. 0 on success;
	 * the previous file stays when writing fails. */
	int save_as_template (std::string const& path, std::string const& name, std::string const& description);

protected:
	/* Track: fills the buffers from the playlist (audio thread). */
	virtual void fill_buffers (samplepos_t position, pframes_t nframes, bool rolling);
	/* MIDI track: adds what its regions play in this block to the MIDI
	 * that came in (audio thread) */
	virtual void add_playback_midi (samplepos_t, pframes_t, bool) {}
	/* audio thread, at the end of process (): the buffers hold what the
	 * processing made of this block, before the mute */
	virtual void processed (samplepos_t, pframes_t) noexcept {}
	/* Track, audio thread, when its disk I/O sits past the chain's start:
	 * the live input alone fills the buffers first, then at the point the
	 * buffers are recorded and what the track plays comes in */
	virtual void fill_live_input (samplepos_t position, pframes_t nframes, bool rolling)
	{
		fill_buffers (position, nframes, rolling);
	}
	virtual void run_disk_io (samplepos_t, pframes_t, bool) {}
	/* A new count of the route's own channels (set_n_channels) in the
	 * steps a track's disk channels take: whether it may come now, what
	 * is made for it beforehand (no lock; false refuses), what is taken
	 * between two cycles (the process lock held) and what is done after. */
	virtual bool may_reshape () const { return true; }
	virtual bool prepare_channels (uint32_t) { return true; }
	virtual void take_channels (uint32_t) noexcept {}
	virtual void channels_taken () {}
	bool set_n_channels (uint32_t n, uint32_t removed);
	/* Non-audio thread, after the processors or the channels changed:
	 * the channels each insert runs on, the buffers the widest needs, the
	 * strip's stereo switch, the meter and the panner. */
	void configure_processors ();
	/* what follows a change of shape: the processors configured again,
	 * the session dirty, the views told; true */
	bool reshaped ();
	void resize_buffers (uint32_t nbufs);
	std::atomic<uint32_t> _pan_inputs { 1 };
	bool add_midi_input ();
	bool remove_midi_input ();
	std::atomic<int> _disk_io_point { DiskIOPreFader };
	std::atomic<uint32_t> _custom_disk_io_position { 0 };
	/* a frozen track plays what it rendered: the processing is bypassed */
	std::atomic<bool> _processing_bypassed { false };
	InstrumentInfo _instrument_info;
	void build_strip ();
	/* audio thread: zero the subnormal samples of the route's channels */
	void flush_denormals (pframes_t nframes) noexcept;
	/* audio thread: the output ports' samples to the back end */
	virtual void publish_outputs (pframes_t nframes);
	boost::shared_ptr<AutomationControl> strip_control (std::string const& label, std::string const& port) const;
	boost::shared_ptr<ReadOnlyControl> strip_output (std::string const& label, std::string const& port) const;
	/* gain, trim, pan, master assignment, sends, then mute, solo, solo
	 * isolate, solo safe and polarity (a track adds its own): the
	 * controls saved with the route */
	virtual std::vector<boost::shared_ptr<AutomationControl>> own_controls () const;

	RouteContext& _session;
	uint32_t _n_channels;
	int _mix_bus_number = 0;
	bool _strict_io = false;
	/* the setup's answer asked for a fan-out of the plug-in being added */
	bool _fan_out_pending = false;
	std::atomic<bool> _fan_out_unclaimed { false };
	void fan_out_if_asked (int added);
	RouteGroup* _route_group = nullptr;
	boost::shared_ptr<MidiPort> _midi_input;
	/* a block's MIDI at the input: as much as a JACK port's buffer holds
	 * (a system-exclusive message comes in pieces that fill it) */
	static constexpr size_t midi_block_bytes = 65536;
	MidiBuffer _midi_buf { midi_block_bytes };
	/* audio thread, after process (): the MIDI the processors handed on
	 * past the last of them (held by the route or one of its inserts),
	 * null when they passed none or the block was not processed */
	MidiBuffer const* _rt_midi_out = nullptr;
	std::atomic<gain_t> _vca_gain { 1.f };
	std::atomic<bool> _denormal_protection { false };
	gain_t _vca_gain_rt = 1.f; // smoothed in the audio thread
	Kiln::ScopedConnectionList _master_connections;
	void masters_changed () override;
	void update_vca_gain ();
	void connect_master (VCA&);
	/* the masters' mute and solo reach the route (and the session) */
	void update_masters_mute_and_solo ();
	bool _soloed_by_masters = false;
	/* audio thread: this block's events at the MIDI input */
	void collect_midi (pframes_t nframes);
	/* an LV2 insert from its saved state, or a stand-in keeping it */
	boost::shared_ptr<Processor> plugin_from_state (XMLNode const&, int version);
	/* a saved send or port insert, made for this route; none for other kinds */
	boost::shared_ptr<Processor> io_processor_from_state (XMLNode const&, int version);
	boost::shared_ptr<IO> _input;
	boost::shared_ptr<IO> _output;

	void setup_meter ();
	void configure_meter ();
	void add_meter_state (XMLNode&) const;
	void set_meter_state (XMLNode const&);
	/* audio thread: meters bufs when the meter point is where */
	void run_meter (int where, BufferSet& bufs, samplepos_t pos, pframes_t nframes) noexcept;
	boost::shared_ptr<PeakMeter> _meter;
	std::atomic<int> _meter_point { MeterPostFader };
	std::atomic<uint32_t> _custom_meter_position { UINT32_MAX };

	mutable Glib::Threads::RWLock _processor_lock;
	ProcessorList _processors;
	/* what ab_plugins (true) remembered */
	std::vector<std::pair<boost::weak_ptr<Processor>, bool>> _ab_states;
	/* an "lv2" processor state's insert; throws what the host throws */
	boost::shared_ptr<PluginInsert> lv2_insert_from_state (XMLNode const&, int version);
	/* Asks PluginSetup about a new plug-in and puts the seed it leaves in
	 * force: -1 when the user cancelled, else 0, with the instrument to
	 * replace in `replaced` (null: none). */
	/* add_processors once the user settled the new plug-ins */
	int add_processors_now (ProcessorList const&, boost::shared_ptr<Processor> before, ProcessorStreams* err);
	int setup_new_plugin (boost::shared_ptr<PluginInsert> const&, boost::shared_ptr<PluginInsert>& replaced);

	ControlArena _control_arena;
	boost::shared_ptr<AutomationControl> _gain_control;
	boost::shared_ptr<AutomationControl> _trim_control;
	boost::shared_ptr<AutomationControl> _pan_control;
	boost::shared_ptr<PannerShell> _panner_shell;
	std::atomic<bool> _active { true };
	int64_t _track_number = 0;
	/* off: the MIDI input's events are dropped (MidiTrack::set_input_active) */
	std::atomic<bool> _midi_input_active { true };
	std::string _comment;
	boost::shared_ptr<AutomationControl> _master_assign;
	std::vector<boost::shared_ptr<AutomationControl>> _send_level;
	std::vector<boost::shared_ptr<AutomationControl>> _send_enable;
	std::vector<boost::shared_ptr<AutomationControl>> _send_pan;
	std::vector<boost::shared_ptr<AutomationControl>> _send_pre;
	boost::shared_ptr<Processor> _mix_bus_sends;
	/* the bus a slot sends into, by the session's mix-bus numbers */
	boost::shared_ptr<Route> send_slot_target (uint32_t slot) const;
	void setup_main_outs ();
	boost::shared_ptr<Delivery> _main_outs;
	Kiln::ScopedConnection _output_connection;
	/* std::mutex: the thread checker sees its ordering, not a futex's */
	mutable std::mutex _send_lock;
	std::vector<boost::shared_ptr<InternalSend>> _internal_sends;
	mutable std::mutex _foldback_lock;
	std::vector<boost::shared_ptr<FoldbackSend>> _foldback_sends;
	/* the pre-fader buffers are filled while any foldback send may take them */
	std::atomic<bool> _foldback_tap { false };
	/* a send switched on or off feeds its bus anew */
	Kiln::ScopedConnectionList _foldback_connections;
	void watch_foldback_send (FoldbackSend&);
	/* audio thread: the pre-fader copy of the buffers, taken in blocks
	 * where a pre-fader send is on */
	std::vector<SampleBuffer> _pre_bufs;
	std::vector<Sample*> _pre_buf_ptrs;
	gain_t _pre_send_gain_start = 1.f;
	gain_t _pre_send_gain_end = 1.f;
	/* audio thread: a foldback send or any send on and before the fader */
	bool rt_any_pre_fader_send () noexcept;
	/* raised when a send's "pre" or "enable" moves: the process thread
	 * looks at them again, else it keeps what it found */
	ControlChangeFlag* _send_switches_moved = ControlChangeFlag::make ();
	bool _rt_pre_send = false;
	std::atomic<bool> _pre_listen_tap { false };
	boost::shared_ptr<MonitorProcessor> _monitor_processor;
	boost::shared_ptr<AutomationControl> _no_control;
	boost::shared_ptr<MuteMaster> _mute_master;
	boost::shared_ptr<MuteControl> _mute_control;
	boost::shared_ptr<SoloControl> _solo_control;
	boost::shared_ptr<SoloIsolateControl> _solo_isolate_control;
	boost::shared_ptr<SoloSafeControl> _solo_safe_control;
	boost::shared_ptr<PhaseControl> _phase_control;

	/* the strip's channel buffers (at least two: the strip is stereo) */
	std::vector<SampleBuffer> _bufs;
	std::atomic<uint32_t> _n_bufs { 0 };
	std::vector<SampleBuffer> _in_bufs;
	std::vector<Sample*> _buf_ptrs;
	/* the outputs past the channels, and every output's buffer in order
	 * (the channels', then these): what a speaker panner spreads over.
	 * Grown under the process lock, never shrunk. */
	std::vector<SampleBuffer> _spread_bufs;
	std::vector<Sample*> _pan_ptrs;
	std::vector<SampleBuffer> _head_tap;
	std::atomic<int> _head_taps { 0 };
	gain_t _trim_gain = 1.f; // smoothed in the audio thread
	/* audio thread: the mute gains reached, and each buffer's polarity
	 * gain (-1 inverted), glided like the trim */
	gain_t _main_mute_gain = 1.f;
	gain_t _send_gain_start = 1.f;
	gain_t _send_gain_end = 1.f;
	std::vector<gain_t> _polarity_gain;
	/* the sign each buffer glides to, looked up again only after the
	 * polarity control moved */
	std::vector<gain_t> _polarity_target;
	ControlChangeFlag* _polarity_moved = ControlChangeFlag::make ();
	std::vector<gain_t> _automation_gain; // a block of trim automation
	/* audio thread: the route's own controls take their lists' values */
	void automation_run (samplepos_t, pframes_t, bool rolling) noexcept;
	/* the controls automation_run plays, and a flag any of them raises
	 * when its state changes or it is touched: clear while none of them
	 * plays, records or was touched */
	std::vector<AutomationControl*> _rt_controls;
	/* mute, solo, isolate, solo safe and polarity, of those */
	std::vector<AutomationControl*> _rt_switches;
	std::shared_ptr<std::atomic<bool>> _automation_cue = AutomationList::make_group_cue ();
	static thread_local bool _rt_block_rolling;
	PluginInsert* _pan_insert = nullptr;
	Plugin* _pan_plugin = nullptr; // its first instance, read after each run
	int _silent_port = -1;
	/* the panning step (route_panning.cc): what the strip's pan port
	 * reads, set from the azimuth (or the centre) before the strip runs,
	 * and the shell's own panner run after it */
	boost::shared_ptr<ReadOnlyControl> _strip_pan;
	bool _rt_panner_was_bypassed = false;
	Panner* _rt_last_panner = nullptr;
	void prepare_panning () noexcept;
	void run_panning (pframes_t nframes) noexcept;
	std::atomic<samplecnt_t> _signal_latency { 0 };
	std::atomic<samplecnt_t> _output_latency { 0 };
};

} // namespace SORREL
