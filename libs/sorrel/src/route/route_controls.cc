/* Route: its controls and the strip controls the console reaches through
 * the Stripable accessors. */
#include "sorrel/foldback_send.h"
#include "sorrel/route.h"
#include "sorrel/send.h"

#include <algorithm>

#include "sorrel/io.h"
#include "sorrel/panner_shell.h"
#include "sorrel/plugin_insert.h"

namespace SORREL {

// Single controls that don't exist on this route are left out. The four send vectors are appended
// as they stand, so they must hold no null entry: the searches below call methods on each element
// without a test.
std::vector<boost::shared_ptr<AutomationControl>>
Route::own_controls () const
{
	std::vector<boost::shared_ptr<AutomationControl>> c;
	for (auto const& x : { _gain_control, _trim_control, _pan_control, _master_assign }) {
		if (x) {
			c.push_back (x);
		}
	}
	c.insert (c.end (), _send_level.begin (), _send_level.end ());
	c.insert (c.end (), _send_enable.begin (), _send_enable.end ());
	c.insert (c.end (), _send_pan.begin (), _send_pan.end ());
	c.insert (c.end (), _send_pre.begin (), _send_pre.end ());
	for (auto const& x : std::vector<boost::shared_ptr<AutomationControl>> {
		     _mute_control, _solo_control, _solo_isolate_control, _solo_safe_control, _phase_control }) {
		if (x) {
			c.push_back (x);
		}
	}
	return c;
}

// Answers straight from the members, without building the list that all_controls() makes. Types
// not named here, trim among them, give null; automation_control() finds those by searching.
boost::shared_ptr<AutomationControl>
Route::control_of_type (AutomationType t) const
{
	switch (t) {
	case GainAutomation:
		return _gain_control;
	case MuteAutomation:
		return _mute_control;
	case SoloAutomation:
		return _solo_control;
	case SoloIsolateAutomation:
		return _solo_isolate_control;
	case SoloSafeAutomation:
		return _solo_safe_control;
	case PhaseAutomation:
		return _phase_control;
	case RecEnableAutomation:
		return rec_enable_control ();
	case RecSafeAutomation:
		return rec_safe_control ();
	default:
		return boost::shared_ptr<AutomationControl> ();
	}
}

// Tells whether this route's signal goes into the other one, testing the special destinations
// before the numbered sends. When level is given it receives a borrowed pointer to the gain of the
// send concerned, or null for the master assign, which has no send level. A send that is switched
// off can still set it, so a false result may come with a non-null level.
bool
Route::feeds (Route const& to, AutomationControl const** level) const
{
	AutomationControl const* none;
	// A caller that passes null gets a local to write into, so the branches below can store the
	// level without testing.
	level = level ? level : &none;
	*level = nullptr;
	// The master feeds nothing, and a route never counts as feeding itself through this test.
	if (is_master () || &to == this) {
		return false;
	}
	if (to.is_master ()) {
		/* a foldback bus is a mix of its own, outside the main mix */
		return !is_foldback_bus () && _master_assign && _master_assign->get_value () > 0.5;
	}
	if (to.is_foldback_bus ()) {
		boost::shared_ptr<FoldbackSend> f = foldback_send_for (to);
		*level = f ? f->gain_control ().get () : nullptr;
		return f && f->enabled ();
	}
	const int i = send_index_for (to);
	// A numbered send that is off doesn't end the search. An aux send to the same bus may still
	// feed it, and its gain then replaces the level stored here.
	if (i >= 0) {
		*level = send_level_ref ((uint32_t) i).get ();
		if (send_enable_ref ((uint32_t) i)->get_value () > 0.5) {
			return true;
		}
	}
	if (boost::shared_ptr<InternalSend> s = aux_send_for (to)) {
		*level = s->gain_control ().get ();
		return true;
	}
	return false;
}

// The route's own controls come first, then those of its plugin processors, collected under the
// processor read lock. The result is a list of shared pointers, so callers search it after the
// lock is released and the controls stay alive meanwhile.
std::vector<boost::shared_ptr<AutomationControl>>
Route::all_controls () const
{
	std::vector<boost::shared_ptr<AutomationControl>> c = own_controls ();
	Glib::Threads::RWLock::ReaderLock lm (_processor_lock);
	for (auto const& p : _processors) {
		if (boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p)) {
			for (auto const& ctl : pi->controls ()) {
				// A control already in the list keeps its first place and isn't added twice.
				if (std::find (c.begin (), c.end (), ctl) == c.end ()) {
					c.push_back (ctl);
				}
			}
		}
	}
	return c;
}

// The first match wins, so one of the route's own controls hides a plugin control of the same
// name.
boost::shared_ptr<AutomationControl>
Route::control_by_name (std::string const& n) const
{
	for (auto const& c : all_controls ()) {
		if (c->name () == n) {
			return c;
		}
	}
	return boost::shared_ptr<AutomationControl> ();
}

boost::shared_ptr<AutomationControl>
Route::automation_control (Kiln::ID const& id) const
{
	for (auto const& c : all_controls ()) {
		if (c->id () == id) {
			return c;
		}
	}
	return boost::shared_ptr<AutomationControl> ();
}

// The second argument is ignored: a parameter without a control gives null and nothing is created
// for it.
boost::shared_ptr<AutomationControl>
Route::automation_control (Tessera::Parameter const& p, bool)
{
	for (auto const& c : all_controls ()) {
		if (c->parameter () == p) {
			return c;
		}
	}
	return boost::shared_ptr<AutomationControl> ();
}

// Common strip parameters have fixed names. Others take the name of the control that carries the
// parameter, and one found nowhere gives an empty string.
std::string
Route::describe_parameter (Tessera::Parameter const& p) const
{
	switch (p.type ()) {
	case GainAutomation:
		return "Fader";
	case TrimAutomation:
		return "Trim";
	case MuteAutomation:
		return "Mute";
	case PanAzimuthAutomation:
		return "Pan";
	case SoloAutomation:
		return "Solo";
	case SoloIsolateAutomation:
		return "Solo Isolate";
	case SoloSafeAutomation:
		return "Solo Safe";
	case PhaseAutomation:
		return "Polarity";
	case BusSendLevel:
	case BusSendEnable:
		// An empty description from the bus sends isn't final: the search through the controls
		// below still gets its turn.
		if (_mix_bus_sends) {
			std::string const d = _mix_bus_sends->describe_parameter (p);
			if (!d.empty ()) {
				return d;
			}
		}
		break;
	default:
		break;
	}
	for (auto const& c : all_controls ()) {
		if (c->parameter () == p) {
			return c->name ();
		}
	}
	return std::string ();
}

// Finds the control by address alone and never dereferences c, looking in turn at the route's
// controls, the gains of its internal sends and the controls of its foldback sends. On a route
// "Vox", the enable control of a foldback send into "Cue" reads "Vox: Send on to Cue". A control
// found in none of them gives an empty string.
std::string
Route::describe_control (Kiln::Controllable const* c) const
{
	if (!c) {
		return std::string ();
	}
	for (auto const& own : all_controls ()) {
		if (own.get () == c) {
			return name () + ": " + describe_parameter (own->parameter ());
		}
	}
	for (uint32_t slot = 0; slot < n_sends (); ++slot) {
		boost::shared_ptr<InternalSend> s = internal_send (slot);
		// A slot is empty while its send is off, and a send may have lost its target; both leave
		// bus null and the slot is passed over.
		boost::shared_ptr<Route> bus = s ? s->target_route () : boost::shared_ptr<Route> ();
		if (bus && s->gain_control ().get () == c) {
			return name () + ": Send to " + bus->name ();
		}
	}
	for (auto const& f : foldback_sends ()) {
		// A foldback send has no target until resolve_foldback_sends() has found its bus, so there
		// may be no name to show.
		boost::shared_ptr<Route> bus = f->target ();
		if (!bus) {
			continue;
		}
		// Raw pointers are enough here, as f keeps the send alive while its controls are compared.
		struct {
			AutomationControl const* control;
			char const* what;
		} const parts[] = { { f->gain_control ().get (), "Send to " },
				    { f->pan_control ().get (), "Send pan to " },
				    { f->enable_control ().get (), "Send on to " },
				    { f->pre_fader_control ().get (), "Send pre fader to " } };
		for (auto const& p : parts) {
			if (p.control == c) {
				return name () + ": " + p.what + bus->name ();
			}
		}
	}
	return std::string ();
}

bool
Route::trim_active () const
{
	/* a MIDI track's audio begins at its instrument: it reads none from
	 * its input for the trim to scale */
	return _trim_control && _input && _input->n_ports ().n_audio () > 0 &&
	       !presentation_info ().flag_match (PresentationInfo::MidiTrack);
}

// The named accessors below go through this or strip_output(). A strip without the processor gives
// null, so their callers must be ready for null even on the right kind of route.
boost::shared_ptr<AutomationControl>
Route::strip_control (std::string const& label, std::string const& port) const
{
	boost::shared_ptr<PluginInsert> pi = strip_processor (label);
	return pi ? pi->control_by_name (port) : boost::shared_ptr<AutomationControl> ();
}

boost::shared_ptr<ReadOnlyControl>
Route::strip_output (std::string const& label, std::string const& port) const
{
	boost::shared_ptr<PluginInsert> pi = strip_processor (label);
	return pi ? pi->control_output_by_name (port) : boost::shared_ptr<ReadOnlyControl> ();
}

namespace {
/* the strip processor that holds each role, by route kind */
const char*
comp_label (Route::StripKind k)
{
	// Kinds other than the master and mix bus strips take the channel label; the two functions
	// below choose the same way.
	return k == Route::MasterStrip   ? "plugin_master_comp"
	       : k == Route::MixBusStrip ? "plugin_marten_comp"
					 : "plugin_channel_comp";
}
const char*
eq_label (Route::StripKind k)
{
	return k == Route::MasterStrip   ? "plugin_master_eq"
	       : k == Route::MixBusStrip ? "plugin_marten_eq"
					 : "plugin_channel_eq";
}
const char*
pre_label (Route::StripKind k)
{
	return k == Route::MasterStrip   ? "plugin_master_pre"
	       : k == Route::MixBusStrip ? "plugin_marten_pre"
					 : "plugin_channel_pre";
}
} // namespace

boost::shared_ptr<Panner>
Route::panner () const
{
	return _panner_shell ? _panner_shell->panner () : boost::shared_ptr<Panner> ();
}

boost::shared_ptr<Pannable>
Route::pannable () const
{
	return _panner_shell ? _panner_shell->pannable () : boost::shared_ptr<Pannable> ();
}

// Only the mix bus strip offers a width; other kinds give null without looking for a processor.
boost::shared_ptr<AutomationControl>
Route::stereo_width_control () const
{
	return strip_kind () == MixBusStrip ? strip_control ("plugin_marten_pre", "Stereo Width")
					    : boost::shared_ptr<AutomationControl> ();
}

boost::shared_ptr<AutomationControl>
Route::comp_enable_control () const
{
	return strip_control (comp_label (strip_kind ()), "Enable");
}
boost::shared_ptr<AutomationControl>
Route::comp_threshold_control () const
{
	boost::shared_ptr<AutomationControl> c = strip_control (comp_label (strip_kind ()), "Threshold");
	// The port goes by either of two spellings, so the shorter one is tried only when the longer
	// finds nothing.
	return c ? c : strip_control (comp_label (strip_kind ()), "Thresh");
}
boost::shared_ptr<AutomationControl>
Route::comp_speed_control () const
{
	return strip_control (comp_label (strip_kind ()), "Speed");
}
boost::shared_ptr<AutomationControl>
Route::comp_makeup_control () const
{
	return strip_control (comp_label (strip_kind ()), "Makeup");
}
boost::shared_ptr<AutomationControl>
Route::comp_mode_control () const
{
	return strip_control (comp_label (strip_kind ()), "Mode");
}
boost::shared_ptr<ReadOnlyControl>
Route::comp_redux_control () const
{
	return strip_output (comp_label (strip_kind ()), "redux");
}

// The track's processor names this port "EQ Enable", while the bus and master ones name it plain
// "Enable".
boost::shared_ptr<AutomationControl>
Route::eq_enable_control () const
{
	return strip_kind () == TrackStrip ? strip_control ("plugin_channel_eq", "EQ Enable")
					   : strip_control (eq_label (strip_kind ()), "Enable");
}

// Tracks have four bands and the other strips three, so one index can mean different bands. Band 1
// is "Lo Mid Gain" on a track but "Mid Gain" on a bus, and band 3 is "Hi Gain" on a track but null
// on a bus.
boost::shared_ptr<AutomationControl>
Route::eq_gain_control (uint32_t band) const
{
	static const char* track[] = { "Lo Gain", "Lo Mid Gain", "Hi Mid Gain", "Hi Gain" };
	static const char* bus[] = { "Lo Gain", "Mid Gain", "Hi Gain" };
	if (strip_kind () == TrackStrip) {
		return band < 4 ? strip_control ("plugin_channel_eq", track[band])
				: boost::shared_ptr<AutomationControl> ();
	}
	return band < 3 ? strip_control (eq_label (strip_kind ()), bus[band]) : boost::shared_ptr<AutomationControl> ();
}

boost::shared_ptr<AutomationControl>
Route::eq_freq_control (uint32_t band) const
{
	static const char* track[] = { "Lo Freq", "Lo Mid Freq", "Hi Mid Freq", "Hi Freq" };
	// The band is tested before it indexes the four names, and strips other than tracks have no
	// frequency controls here.
	if (strip_kind () != TrackStrip || band > 3) {
		return boost::shared_ptr<AutomationControl> ();
	}
	return strip_control ("plugin_channel_eq", track[band]);
}

// Only the outer bands of a track, 0 and 3, have a bell switch; the middle bands give null.
boost::shared_ptr<AutomationControl>
Route::eq_bell_control (uint32_t band) const
{
	if (strip_kind () != TrackStrip) {
		return boost::shared_ptr<AutomationControl> ();
	}
	if (band == 0) {
		return strip_control ("plugin_channel_eq", "Lo Bell Enable");
	}
	if (band == 3) {
		return strip_control ("plugin_channel_eq", "Hi Bell Enable");
	}
	return boost::shared_ptr<AutomationControl> ();
}

boost::shared_ptr<AutomationControl>
Route::filter_freq_control (bool hp) const
{
	if (strip_kind () != TrackStrip) {
		return boost::shared_ptr<AutomationControl> ();
	}
	return strip_control ("plugin_channel_eq", hp ? "HP Freq" : "LP Freq");
}

// The argument is ignored because one port switches both filters. Asking for the high pass or the
// low pass returns the same control, so changing one changes the other.
boost::shared_ptr<AutomationControl>
Route::filter_enable_control (bool) const
{
	if (strip_kind () != TrackStrip) {
		return boost::shared_ptr<AutomationControl> ();
	}
	return strip_control ("plugin_channel_eq", "Filt Enable");
}

// Here and in the three accessors below, n is a send slot counted from 0, not a mix bus number. A
// slot past the end gives null.
boost::shared_ptr<AutomationControl>
Route::send_level_control (uint32_t n) const
{
	return n < _send_level.size () ? _send_level[n] : boost::shared_ptr<AutomationControl> ();
}

boost::shared_ptr<AutomationControl>
Route::send_enable_control (uint32_t n) const
{
	return n < _send_enable.size () ? _send_enable[n] : boost::shared_ptr<AutomationControl> ();
}

boost::shared_ptr<AutomationControl>
Route::send_pan_control (uint32_t n) const
{
	return n < _send_pan.size () ? _send_pan[n] : boost::shared_ptr<AutomationControl> ();
}

boost::shared_ptr<AutomationControl>
Route::send_pre_fader_control (uint32_t n) const
{
	return n < _send_pre.size () ? _send_pre[n] : boost::shared_ptr<AutomationControl> ();
}

// Turns a destination into a send slot, or -1 when no numbered send can reach it. It is the
// inverse of send_slot_target(), and the two offsets must change together. Bus 3 is slot 2 on a
// track; bus 11 is slot 2 on a mix bus, whose sends start at bus 9.
int
Route::send_index_for (Route const& to) const
{
	const int n = to.mix_bus_number ();
	if (&to == this || n < 1 || n > (int) n_mix_busses) {
		return -1;
	}
	const int i = strip_kind () == MixBusStrip ? n - 9 : n - 1;
	// On a mix bus, bus 5 gives 5 - 9 = -4 and so -1. The upper test keeps the slot inside the
	// send vectors, which feeds() relies on when it uses the index.
	return i >= 0 && i < (int) _send_enable.size () ? i : -1;
}

// Tracks have no tape stage among these controls; the mix bus and master strips keep it in their
// "pre" processor.
boost::shared_ptr<AutomationControl>
Route::tape_drive_control () const
{
	return strip_kind () == TrackStrip ? boost::shared_ptr<AutomationControl> ()
					   : strip_control (pre_label (strip_kind ()), "Tape Drive");
}

boost::shared_ptr<ReadOnlyControl>
Route::tape_saturation_meter_control () const
{
	return strip_kind () == TrackStrip ? boost::shared_ptr<ReadOnlyControl> ()
					   : strip_output (pre_label (strip_kind ()), "sat_meter");
}

// The limiter and the loudness and correlation meters all sit in the master's "post" processor, so
// other strips give null for them.
boost::shared_ptr<AutomationControl>
Route::limiter_enable_control () const
{
	return strip_kind () == MasterStrip ? strip_control ("plugin_master_post", "Limiter Enable")
					    : boost::shared_ptr<AutomationControl> ();
}

boost::shared_ptr<ReadOnlyControl>
Route::limiter_reduction_control () const
{
	return strip_kind () == MasterStrip ? strip_output ("plugin_master_post", "lim redux")
					    : boost::shared_ptr<ReadOnlyControl> ();
}

boost::shared_ptr<ReadOnlyControl>
Route::loudness_meter_control () const
{
	return strip_kind () == MasterStrip ? strip_output ("plugin_master_post", "k14")
					    : boost::shared_ptr<ReadOnlyControl> ();
}

boost::shared_ptr<ReadOnlyControl>
Route::correlation_meter_control (bool upper) const
{
	return strip_kind () == MasterStrip ? strip_output ("plugin_master_post", upper ? "phase high" : "phase low")
					    : boost::shared_ptr<ReadOnlyControl> ();
}

// Routes the signal to one place: 0 means the master, and any other number means the send slot one
// below it. With 3, the master assign goes off, slot 2 goes on and the other slots go off. A
// number that matches no slot leaves everything off.
void
Route::set_bus_exclusively (int bus, Kiln::Controllable::GroupControlDisposition gcd)
{
	if (_master_assign) {
		_master_assign->set_value (bus == 0 ? 1.0 : 0.0, gcd);
	}
	for (size_t i = 0; i < _send_enable.size (); ++i) {
		_send_enable[i]->set_value ((int) i + 1 == bus ? 1.0 : 0.0, gcd);
	}
}

} // namespace SORREL
