/*
 * Builds a route: its controls, buffers, ports, channel strip, sends, meter, panner and main
 * outputs. The constructor stores little more than the flags and the channel count; init makes the
 * rest and needs the route to be held by a shared_ptr already, since it calls shared_from_this.
 * Order matters within init: build_strip binds controls and sizes its inserts from buffers made
 * earlier, and the panner is configured from the main outputs. The setters that follow act on a
 * new value and tell listeners by signal.
 */
#include "sorrel/route.h"

#include <algorithm>

#include <kiln/tsan_lock.h>
#include <kiln/xml++.h>

#include "sorrel/audioengine.h"
#include "sorrel/delivery.h"
#include "sorrel/gain_control.h"
#include "sorrel/ladspa_plugin.h"
#include "sorrel/mix_bus_sends.h"
#include "sorrel/monitor_processor.h"
#include "sorrel/panner_shell.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/route_context.h"
#include "sorrel/session_exception.h"

namespace SORREL {

namespace {

ParameterDescriptor
range (AutomationType t, double lo, double hi, double normal, bool toggled = false, bool log = false)
{
	ParameterDescriptor d (t);
	d.lower = (float) lo;
	d.upper = (float) hi;
	d.normal = (float) normal;
	d.toggled = toggled;
	d.logarithmic = log;
	return d;
}

std::vector<const char*>
strip_labels (Route::StripKind k)
{
	// The order of the labels is the order of processing, as build_strip appends the plug-ins one
	// by one. Each list must hold "plugin_pan_amp_sum", the stage that takes the fader and the
	// pan. Just the master has a stage after it.
	switch (k) {
	case Route::MasterStrip:
		return { "plugin_master_pre", "plugin_master_eq", "plugin_master_comp", "plugin_pan_amp_sum",
			 "plugin_master_post" };
	case Route::MixBusStrip:
		return { "plugin_marten_pre", "plugin_marten_eq", "plugin_marten_comp", "plugin_pan_amp_sum" };
	case Route::TrackStrip:
	default:
		return { "plugin_channel_pre", "plugin_channel_eq", "plugin_channel_comp", "plugin_pan_amp_sum" };
	}
}

} // namespace

const char*
Route::strip_library ()
{
	return LadspaPlugin::strip_library ();
}

// A channel count of 0 is raised to 1. Controls, ports and buffers do not exist until init has
// run.
Route::Route (RouteContext& s, std::string const& name, PresentationInfo::Flag flags, uint32_t n_channels)
	: Stripable (name, PresentationInfo (flags))
	, _session (s)
	, _n_channels (std::max<uint32_t> (1, n_channels))
{
}

Route::~Route ()
{
	{
		Glib::Threads::RWLock::WriterLock lm (_processor_lock);
		_processors.clear ();
	}
	// Each control must let go of the shared flag before the flag is dropped below.
	for (auto const* l : { &_send_enable, &_send_pre }) {
		for (auto const& c : *l) {
			c->unwatch (_send_switches_moved);
		}
	}
	ControlChangeFlag::drop (_send_switches_moved);
	// Null if init never ran.
	if (_phase_control) {
		_phase_control->unwatch (_polarity_moved);
	}
	ControlChangeFlag::drop (_polarity_moved);
}

std::string
Route::midi_input_name (std::string const& route)
{
	return route + "/midi_in 1";
}

bool
Route::takes_midi () const
{
	return _presentation_info.flags () & (PresentationInfo::MidiTrack | PresentationInfo::MidiBus);
}

bool
Route::set_strict_io (bool yn)
{
	if (yn == _strict_io) {
		return true;
	}
	_strict_io = yn;
	for (auto const& p : processors ()) {
		boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
		// The strip's own plug-ins are left out; just the other inserts follow the setting.
		if (pi && !pi->is_channelstrip ()) {
			pi->set_strict_io (yn);
		}
	}
	_session.set_dirty ();
	return true;
}

Route::StripKind
Route::strip_kind () const
{
	// The master test comes first, so a mix bus number cannot change the master's strip.
	if (is_master ()) {
		return MasterStrip;
	}
	if (_mix_bus_number > 0) {
		return MixBusStrip;
	}
	return TrackStrip;
}

void
Route::init ()
{
	/* the controls the process thread reads every cycle, side by side */
	ControlArena& a = _control_arena;
	_trim_control = a.make<AutomationControl> ("trimcontrol", range (TrimAutomation, 0.1, 10.0, 1.0, false, true));
	_pan_control = a.make<AutomationControl> ("pan-azimuth", range (PanAzimuthAutomation, 0.0, 1.0, 0.5));
	_strip_pan = a.make<ReadOnlyControl> ("strip-pan", range (PanAzimuthAutomation, 0.0, 1.0, 0.5));
	/* the monitor bus listens to the master; it feeds nothing */
	if (!is_master () && !is_monitor ()) {
		// Stays null on the master and the monitor, so users of this control have to check it, as
		// the list of real-time controls below does.
		_master_assign =
			a.make<AutomationControl> ("master-assign", range (PluginAutomation, 0.0, 1.0, 1.0, true));
	}
	// The controls get a weak pointer because the route owns them; a shared one would form a cycle
	// and keep the route alive for good.
	boost::weak_ptr<Route> self = boost::dynamic_pointer_cast<Route> (shared_from_this ());
	_gain_control = a.make<GainControl> ("gaincontrol", range (GainAutomation, 0.0, 2.0, 1.0), self);
	_mute_master = a.make<MuteMaster> ();
	_mute_control = a.make<MuteControl> (self, _mute_master);
	_solo_control = a.make<SoloControl> (self);
	_solo_isolate_control = a.make<SoloIsolateControl> (self);
	_solo_safe_control = a.make<SoloSafeControl> (self);
	_phase_control = a.make<PhaseControl> (_n_channels);
	_pan_inputs.store (_n_channels);
	/* tracks send to every mix bus, the first eight mix busses to the last four */
	const bool auditioner = _presentation_info.flags () & PresentationInfo::Auditioner;
	// Mix bus 3 gets 4 sends, mix bus 9 gets none, and a track gets n_mix_busses. The master, the
	// monitor and the auditioner get none.
	const uint32_t sends = is_monitor () || auditioner                            ? 0
			       : strip_kind () == TrackStrip                          ? n_mix_busses
			       : strip_kind () == MixBusStrip && _mix_bus_number <= 8 ? 4
										      : 0;
	for (uint32_t i = 0; i < sends; ++i) {
		// Names count from 1 and parameter ids from 0: "send-level 1" has id 0.
		const std::string n = std::to_string (i + 1);
		_send_level.push_back (boost::shared_ptr<AutomationControl> (
			new AutomationControl ("send-level " + n, range (BusSendLevel, 0.0, 2.0, 1.0))));
		/* each send's level is a parameter of its own */
		_send_level.back ()->alist ()->set_parameter (Tessera::Parameter (BusSendLevel, 0, i));
		_send_enable.push_back (boost::shared_ptr<AutomationControl> (
			new AutomationControl ("send-enable " + n, range (BusSendEnable, 0.0, 1.0, 0.0, true))));
		_send_pan.push_back (boost::shared_ptr<AutomationControl> (
			new AutomationControl ("send-pan " + n, range (PanAzimuthAutomation, 0.0, 1.0, 0.5))));
		_send_pre.push_back (boost::shared_ptr<AutomationControl> (
			new AutomationControl ("send-pre-fader " + n, range (PluginAutomation, 0.0, 1.0, 0.0, true))));
	}
	for (auto const* l : { &_send_enable, &_send_pre }) {
		for (auto const& c : *l) {
			// One flag serves both kinds of switch on all sends, and the destructor has to undo
			// each of these calls.
			c->watch (_send_switches_moved);
		}
	}

	// The strip is stereo, so a mono route still gets two buffers.
	const uint32_t nbufs = std::max<uint32_t> (2, _n_channels);
	for (uint32_t i = 0; i < nbufs; ++i) {
		_bufs.emplace_back (max_block);
		_in_bufs.emplace_back (max_block);
	}
	// Stored with release order after the buffers exist, so a thread that reads the new count with
	// acquire order finds them made.
	_n_bufs.store (nbufs, std::memory_order_release);
	_buf_ptrs.resize (nbufs);
	_polarity_gain.assign (nbufs, 1.f);
	_polarity_target.assign (nbufs, 1.f);
	_phase_control->watch (_polarity_moved);
	/* every route may be listened to before its fader */
	for (uint32_t i = 0; i < nbufs; ++i) {
		_pre_bufs.emplace_back (max_block);
	}
	for (auto& b : _pre_bufs) {
		_pre_buf_ptrs.push_back (b.data ());
	}
	_automation_gain.assign (max_block, 1.f);
	// The addresses are taken once _bufs has its full size, when no further growth here can move
	// its elements.
	for (uint32_t i = 0; i < nbufs; ++i) {
		_buf_ptrs[i] = _bufs[i].data ();
	}

	_input.reset (new IO (name (), IO::Input));
	_output.reset (new IO (name (), IO::Output));
	/* the auditioner's input is what it plays, not ports */
	if (!auditioner) {
		_input->ensure_ports (_n_channels);
	}
	// Starts as the route's own buffers; the feed below appends the spread buffers, so that entry
	// i belongs to output i.
	_pan_ptrs = _buf_ptrs;
	/* an output past the route's channels has a buffer of its own, which
	 * a speaker panner fills and which otherwise carries the last channel */
	_output->set_port_feed ([this] (AudioPort& p, uint32_t i) {
		if (i < _bufs.size ()) {
			p.set_buffer (_bufs[i].data (), max_block);
			return;
		}
		// With 2 route buffers, output 5 gives extra = 3. If no spread buffers exist yet, four are
		// made (0 to 3), and the output uses the last, which is also _pan_ptrs[5].
		const size_t extra = i - _bufs.size ();
		if (extra >= _spread_bufs.size ()) {
			/* made before the port is shown to a cycle, and kept */
			std::vector<SampleBuffer> more;
			for (size_t k = _spread_bufs.size (); k <= extra; ++k) {
				more.emplace_back (max_block);
			}
			// The sample memory is allocated before the lock is taken, so the lock is held just
			// for moving the buffers into the lists.
			Kiln::TsanLock pl (_session.engine ().process_lock ());
			for (auto& b : more) {
				_spread_bufs.push_back (std::move (b));
				_pan_ptrs.push_back (_spread_bufs.back ().data ());
			}
		}
		p.set_buffer (_spread_bufs[extra].data (), max_block);
	});
	// A mono track gets two outputs, as it has two buffers, but a mono master or auditioner gets
	// one.
	_output->ensure_ports (is_master () || auditioner ? _n_channels : nbufs);
	for (uint32_t i = 0; i < _output->n_ports ().n_audio (); ++i) {
		_output->audio (i)->set_buffer (_bufs[std::min (i, nbufs - 1)].data (), max_block);
	}

	if (takes_midi ()) {
		// The route owns the port through _midi_input, while _input is handed a plain pointer that
		// must be cleared before the port goes.
		_midi_input = make_port<MidiPort> (midi_input_name (name ()), false);
		_input->set_midi_port (_midi_input.get ());
	}
	/* a MIDI track's input is its MIDI port and what its instrument
	 * needs; the monitor bus listens to the master's channels */
	if (!auditioner && !is_monitor () && !(_presentation_info.flags () & PresentationInfo::MidiTrack)) {
		_input->set_reshape ([this] (DataType t, bool add, uint32_t i) { return reshape_input (t, add, i); });
	}

	// Needs the gain and pan controls, the buffers and the send lists from above: it adds the
	// sends stage just when _send_level has been filled.
	build_strip ();
	/* the master's limiter comes after its fader: its meter reads what
	 * leaves the program */
	if (is_master ()) {
		_meter_point.store (MeterOutput);
	}
	setup_meter ();
	_panner_shell.reset (
		new PannerShell (boost::shared_ptr<Pannable> (new Pannable (_pan_control, stereo_width_control ())),
				 &_session.engine ().process_lock ()));
	_panner_shell->set_speakers (_session.speakers ());
	setup_main_outs ();
	// Has to follow setup_main_outs, because both numbers come from _main_outs.
	_panner_shell->configure (_main_outs->pans_required (), _main_outs->pan_outs ());
	// _rt_controls and _rt_switches hold plain pointers. The controls are owned elsewhere, so one
	// that is released must leave these lists first.
	for (auto const* c : { &_trim_control, &_gain_control, &_pan_control, &_master_assign }) {
		if (*c) {
			_rt_controls.push_back (c->get ());
		}
	}
	for (AutomationControl* c : std::initializer_list<AutomationControl*> {
		     _mute_control.get (), _solo_control.get (), _solo_isolate_control.get (),
		     _solo_safe_control.get (), _phase_control.get () }) {
		// The switches go into both lists, the other controls into _rt_controls alone.
		_rt_switches.push_back (c);
		_rt_controls.push_back (c);
	}
	for (auto const& c : _panner_shell->pannable ()->own_controls ()) {
		_rt_controls.push_back (c.get ());
	}
	for (auto const* l : { &_send_level, &_send_enable, &_send_pan, &_send_pre }) {
		for (auto const& c : *l) {
			_rt_controls.push_back (c.get ());
		}
	}
	// Runs when the list is complete; a control added later would have to be given the cue
	// separately.
	for (AutomationControl* c : _rt_controls) {
		c->set_rt_group_cue (_automation_cue);
	}
	if (is_monitor ()) {
		_monitor_processor.reset (new MonitorProcessor (_session, _n_channels));
		Glib::Threads::RWLock::WriterLock lm (_processor_lock);
		// Put in front of the strip that build_strip has already installed, so the monitor
		// processing comes first.
		_processors.push_front (_monitor_processor);
	}
}

// The strip is gathered in a local list and installed in one step at the end. If a plug-in cannot
// be made, SessionFailed leaves here with _processors untouched.
void
Route::build_strip ()
{
	const uint32_t nbufs = (uint32_t) _bufs.size ();
	const double rate = (double) _session.sample_rate ();
	ProcessorList strip;
	/* the strip library keeps tables shared by all its instances, which a
	 * new instance may write: make them while no process cycle runs (the
	 * process thread skips a cycle rather than wait) */
	Kiln::TsanLock pl (_session.engine ().process_lock ());
	for (const char* label : strip_labels (strip_kind ())) {
		std::string lbl (label);
		boost::shared_ptr<PluginInsert> pi;
		try {
			// The factory captures the label and the rate by value, so it stays usable after this
			// function has returned.
			pi.reset (new PluginInsert (
				_session, lbl,
				[lbl, rate] () {
					return boost::shared_ptr<Plugin> (
						new LadspaPlugin (Route::strip_library (), lbl, rate));
				},
				nbufs));
		} catch (LadspaPlugin::Failed const& e) {
			throw SessionFailed ("cannot build the channel strip of \"" + name () + "\": " + e.what ());
		}
		pi->set_name (pi->plugin ()->name ());
		pi->set_is_channelstrip (true);
		pi->set_display_to_user (false);
		if (lbl == "plugin_pan_amp_sum") {
			Plugin const& p = *pi->plugin ();
			pi->bind_control (p.port_by_name ("gain"), _gain_control);
			/* the panning step feeds it the azimuth while the strip's law pans */
			_strip_pan->set_value_rt (_pan_control->get_value ());
			// The pan port is bound to _strip_pan and not to _pan_control, so what the plug-in
			// hears can differ from what the user set. The copy just made starts it at the user's
			// position.
			pi->bind_control (p.port_by_name ("pan"), _strip_pan);
			if (boost::shared_ptr<AutomationControl> st = pi->control_by_name ("stereo")) {
				// Follows the route's channels and not its buffers: a mono route has two buffers
				// but sets 0 here.
				st->set_value (_n_channels > 1 ? 1.0 : 0.0);
			}
			_silent_port = p.port_by_name ("silent");
			// These are plain pointers, good for as long as the insert they came from is kept in
			// the list of processors.
			_pan_insert = pi.get ();
			_pan_plugin = pi->plugin ().get ();
		}
		strip.push_back (pi);
	}
	// The sends come last, after the gain and pan stage and any master or bus stages before it.
	if (!_send_level.empty ()) {
		_mix_bus_sends.reset (
			new MixBusSends (_session, boost::dynamic_pointer_cast<Route> (shared_from_this ())));
		strip.push_back (_mix_bus_sends);
	}
	// Readers of _processors see the list as it was or the whole strip, not a half-built one.
	Glib::Threads::RWLock::WriterLock lm (_processor_lock);
	_processors = strip;
}

// False means that nothing was left of the name once cleaned. Asking for the present name succeeds
// without a signal. The session may alter the name to make it unique, so a caller should read name
// () afterwards.
bool
Route::set_name (std::string const& n)
{
	/* names are saved, and a state file holds UTF-8 only */
	const std::string valid = xml_valid_text (n);
	if (valid.empty () || valid == name ()) {
		return !valid.empty ();
	}
	std::string nn = _session.unique_route_name (valid);
	_name = nn;
	// Before init there is no IO to rename; _output is made together with _input, so one test
	// covers both.
	if (_input) {
		_input->set_name (nn);
		_output->set_name (nn);
	}
	if (_midi_input) {
		_midi_input->set_name (midi_input_name (nn));
	}
	NameChanged (); /* EMIT SIGNAL */
	return true;
}

void
Route::set_denormal_protection (bool yn)
{
	// exchange returns the old value in the same step, so two threads that set the same new value
	// cause one signal between them.
	if (_denormal_protection.exchange (yn) != yn) {
		denormal_protection_changed (); /* EMIT SIGNAL */
	}
}

void
Route::set_active (bool yn)
{
	if (_active.exchange (yn) == yn) {
		return;
	}
	_session.set_dirty ();
	active_changed (); /* EMIT SIGNAL */
}

void
Route::set_track_number (int64_t n)
{
	if (n == _track_number) {
		return;
	}
	_track_number = n;
	TrackNumberChanged (); /* EMIT SIGNAL */
}

void
Route::set_comment (std::string const& c)
{
	if (c == _comment) {
		return;
	}
	// The text is stored and the session marked dirty before the signal, so a listener sees both.
	_comment = c;
	_session.set_dirty ();
	comment_changed (); /* EMIT SIGNAL */
}

} // namespace SORREL
