/*
 * Makes the engine's classes and calls available to Lua scripts. Free functions stand between Lua
 * and the engine where a call has to reach into a part of the session, check its arguments or
 * change the form of its result; bad arguments end in a std::runtime_error. common and session
 * register the full set of names, while process registers a smaller one for the process thread,
 * with refusals under the names of calls that thread must not make. set_session then puts a live
 * session into the interpreter's global Session. give_session_scripts hands SessionScripts the
 * binder that runs stddef, process and set_session in that order.
 */
#include "sorrel/luabindings.h"

#include <cmath>

#include "horolog/beats.h"
#include "luabridge/luabridge.h"

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/automation_control.h"
#include "sorrel/decibels.h"
#include "sorrel/location.h"
#include "sorrel/playlist.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/processor.h"
#include "sorrel/route.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_scripts.h"
#include "sorrel/session_solo.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/track.h"

using namespace SORREL;

namespace {

/* What a script may ask for at once: a typo must not build a million
 * routes or ports. */
const int max_route_channels = 128;
// Unsigned like the how_many it is compared with.
const uint32_t max_routes_per_call = 256;

// Runs before the session is touched, so a refused request adds nothing. The noun in what is given
// in the singular, since the second message adds the "s": "track" gives "1 to 256 tracks can be
// added at once".
void
check_route_request (char const* what, int inputs, int outputs, uint32_t how_many)
{
	if (inputs < 1 || outputs < 1 || inputs > max_route_channels || outputs > max_route_channels) {
		throw std::runtime_error (std::string ("a ") + what + " has 1 to " +
					  std::to_string (max_route_channels) + " inputs and outputs");
	}
	if (how_many < 1 || how_many > max_routes_per_call) {
		throw std::runtime_error (std::string ("1 to ") + std::to_string (max_routes_per_call) + " " + what +
					  "s can be added at once");
	}
}

// Zero passes. The text in what opens the message, so it must read as the subject of a sentence,
// as in "the position must not be negative".
void
check_position (samplepos_t p, char const* what)
{
	if (p < 0) {
		throw std::runtime_error (std::string (what) + " must not be negative");
	}
}

/* Free functions bound as methods: the object comes first. */

boost::shared_ptr<Track>
route_to_track (boost::shared_ptr<Route> r)
{
	// The result is null for a route that is not a track, which is how a script can tell the two
	// apart. Otherwise it shares ownership with r.
	return boost::dynamic_pointer_cast<Track> (r);
}

boost::shared_ptr<AudioTrack>
route_to_audio_track (boost::shared_ptr<Route> r)
{
	// Null for a track of another kind as well as for a route that is no track at all.
	return boost::dynamic_pointer_cast<AudioTrack> (r);
}

// The list comes back by value, so a script walks its own list and not the one the route goes on
// using.
ProcessorList
route_processors (boost::shared_ptr<Route> r)
{
	return r->processors ();
}

std::list<boost::shared_ptr<AutomationControl>>
route_all_controls (boost::shared_ptr<Route> r)
{
	// The vector is stored first because begin and end must come from the same container; two
	// separate calls could give two different ones. The copy then turns it into a list, the form
	// the other wrappers here also return.
	std::vector<boost::shared_ptr<AutomationControl>> v = r->all_controls ();
	return std::list<boost::shared_ptr<AutomationControl>> (v.begin (), v.end ());
}

void
controllable_set_value (boost::shared_ptr<Kiln::Controllable> c, double v)
{
	// The group argument is fixed, so a script's change is meant for this one control and the
	// script passes nothing but the value.
	c->set_value (v, Kiln::Controllable::NoGroup);
}

boost::shared_ptr<AutomationControl>
controllable_to_automation (boost::shared_ptr<Kiln::Controllable> c)
{
	// Null when the control is not an automation control, so a script has to test the result
	// before using it.
	return boost::dynamic_pointer_cast<AutomationControl> (c);
}

boost::shared_ptr<AudioRegion>
region_to_audio_region (boost::shared_ptr<Region> r)
{
	return boost::dynamic_pointer_cast<AudioRegion> (r);
}

// Bound as a static function, so in Lua the session is an ordinary first argument and not the
// object before the colon. That is why it is tested for null here.
boost::shared_ptr<AudioRegion>
audio_region_create (Session* s, Region::SourceList const& sources, std::string const& name)
{
	if (!s) {
		throw std::runtime_error ("no session");
	}
	if (sources.empty ()) {
		throw std::runtime_error ("a region needs at least one source");
	}
	// One source of another kind refuses the whole list, and a null entry fails the cast in the
	// same way. The region is created only after the loop has passed them all.
	for (auto const& src : sources) {
		if (!boost::dynamic_pointer_cast<AudioSource> (src)) {
			throw std::runtime_error ("an audio region takes audio sources only");
		}
	}
	return AudioRegion::create (*s, sources, name);
}

boost::shared_ptr<AudioSource>
source_to_audio_source (boost::shared_ptr<Source> s)
{
	return boost::dynamic_pointer_cast<AudioSource> (s);
}

boost::shared_ptr<AudioFileSource>
source_to_audio_file_source (boost::shared_ptr<Source> s)
{
	// Null for an audio source that is of some other class than AudioFileSource, so path and
	// sample_rate are offered only where the object has them.
	return boost::dynamic_pointer_cast<AudioFileSource> (s);
}

/* Playlists and regions */

void
playlist_add_region (boost::shared_ptr<Playlist> pl, boost::shared_ptr<Region> r, samplepos_t position)
{
	check_position (position, "the position");
	// A script that wants to move a region to another playlist has to remove it from its present
	// one first. The test comes before add_region, so a refused region stays where it is.
	if (r->playlist ()) {
		throw std::runtime_error ("the region is in a playlist already");
	}
	pl->add_region (r, position);
}

// Bound under the member's own name, set_position, so that scripts cannot get round the check by
// calling the member directly.
void
region_set_position (boost::shared_ptr<Region> r, samplepos_t p)
{
	check_position (p, "the position");
	r->set_position (p);
}

void
region_set_start (boost::shared_ptr<Region> r, samplepos_t p)
{
	check_position (p, "the start");
	r->set_start (p);
}

void
region_set_length (boost::shared_ptr<Region> r, samplecnt_t n)
{
	// Zero is refused along with negative lengths: the shortest region a script can set is one
	// sample.
	if (n < 1) {
		throw std::runtime_error ("a region is at least one sample long");
	}
	r->set_length (n);
}

/* Session */

RouteList
session_get_routes (Session const* s)
{
	// The shared pointer keeps the list alive while it is copied. With no list to copy, the script
	// gets an empty one and can loop over it without a test.
	boost::shared_ptr<RouteList> rl = s->routes ().get_routes ();
	return rl ? *rl : RouteList ();
}

uint32_t
session_nroutes (Session const* s)
{
	return s->routes ().nroutes ();
}

boost::shared_ptr<Route>
session_route_by_name (Session const* s, std::string const& name)
{
	return s->routes ().route_by_name (name);
}

boost::shared_ptr<Route>
session_master_out (Session const* s)
{
	return s->routes ().master_out ();
}

boost::shared_ptr<Route>
session_get_marten (Session const* s, uint32_t n)
{
	return s->routes ().get_marten (n);
}

void
session_remove_route (Session* s, boost::shared_ptr<Route> r)
{
	s->routes ().remove_route (r);
}

// Works on the copy that session_get_routes returns, keeps its order and leaves out the routes
// that are not tracks. The result is therefore a snapshot: tracks added later do not appear in it.
std::list<boost::shared_ptr<Track>>
session_get_tracks (Session const* s)
{
	std::list<boost::shared_ptr<Track>> tl;
	for (auto const& r : session_get_routes (s)) {
		if (boost::shared_ptr<Track> t = boost::dynamic_pointer_cast<Track> (r)) {
			tl.push_back (t);
		}
	}
	return tl;
}

std::list<boost::shared_ptr<AudioTrack>>
session_new_audio_track (Session* s, int inputs, int outputs, uint32_t how_many, std::string const& name)
{
	check_route_request ("track", inputs, outputs, how_many);
	// The third argument is fixed at 0 and cannot be set from Lua. The limits above apply to each
	// call, not to the session as a whole.
	return s->routes ().new_audio_track (inputs, outputs, 0, how_many, name);
}

// Scripts know this as new_audio_route, while the messages of the check call it a bus.
RouteList
session_new_audio_bus (Session* s, int inputs, int outputs, uint32_t how_many, std::string const& name)
{
	check_route_request ("bus", inputs, outputs, how_many);
	return s->routes ().new_audio_route (inputs, outputs, 0, how_many, name);
}

std::vector<boost::shared_ptr<AudioFileSource>>
session_import_audio (Session* s, std::string const& path)
{
	// One file can yield several sources, hence the vector. In the process thread's bindings the
	// same Lua name leads to a refusal.
	return s->media ().import_audio_file (path);
}

int
session_save_state (Session* s, std::string const& snapshot)
{
	// The status goes back to the script as it is; unlike the checks above, a failed save does not
	// throw here.
	return s->state ().save_state (snapshot);
}

/* scripts reach the session's transport through the session's own names */
samplepos_t
session_transport_sample (Session const* s)
{
	return s->transport ().transport_sample ();
}

bool
session_transport_rolling (Session const* s)
{
	return s->transport ().transport_rolling ();
}

double
session_transport_speed (Session const* s)
{
	return s->transport ().transport_speed ();
}

void
session_request_stop (Session* s)
{
	s->transport ().request_stop ();
}

void
session_goto_start (Session* s)
{
	s->transport ().goto_start ();
}

void
session_request_transport_speed (Session* s, double speed)
{
	s->transport ().request_transport_speed (speed);
}

void
session_request_locate (Session* s, samplepos_t pos, bool roll)
{
	// A negative position is refused before the transport hears of it, so playback goes on
	// undisturbed after the error.
	check_position (pos, "the position");
	s->transport ().request_locate (pos, roll);
}

/* scripts reach the session's undo through the session's own names */
void
session_begin_reversible (Session* s, std::string const& name)
{
	// The command stays open until the script calls commit_reversible_command or
	// abort_reversible_command; these wrappers do not end it by themselves.
	s->undo ().begin_reversible_command (name);
}

void
session_commit_reversible (Session* s)
{
	s->undo ().commit_reversible_command ();
}

void
session_abort_reversible (Session* s)
{
	s->undo ().abort_reversible_command ();
}

void
session_undo (Session* s, uint32_t n)
{
	s->undo ().undo (n);
}

void
session_redo (Session* s, uint32_t n)
{
	s->undo ().redo (n);
}

uint32_t
session_undo_depth (Session const* s)
{
	return s->undo ().undo_depth ();
}

uint32_t
session_redo_depth (Session const* s)
{
	return s->undo ().redo_depth ();
}

/* scripts reach the session's solo through the session's own names */
bool
session_soloing (Session const* s)
{
	return s->solo ().soloing ();
}

bool
session_listening (Session const* s)
{
	return s->solo ().listening ();
}

void
session_cancel_all_solo (Session* s)
{
	s->solo ().cancel_all_solo ();
}

/* scripts reach the session's ranges through the session's own names */
samplepos_t
session_current_start_sample (Session const* s)
{
	return s->ranges ().current_start_sample ();
}

samplepos_t
session_current_end_sample (Session const* s)
{
	return s->ranges ().current_end_sample ();
}

void
session_update_session_range_from_playlists (Session* s)
{
	s->ranges ().update_session_range_from_playlists ();
}

/* Locations */

Location*
locations_add_mark (Locations* l, Session* s, samplepos_t pos, std::string const& name)
{
	check_position (pos, "a mark's position");
	// A mark has no extent, so its start and end are the same position. The new object is handed
	// to the list with add and is not deleted here; the script gets the same plain pointer.
	Location* loc = new Location (*s, pos, pos, name, Location::IsMark);
	l->add (loc);
	return loc;
}

Location*
locations_add_range (Locations* l, Session* s, samplepos_t start, samplepos_t end, std::string const& name)
{
	check_position (start, "a range's start");
	// Equal ends are accepted. As the start was found not to be negative, this test rules out a
	// negative end too.
	if (end < start) {
		throw std::runtime_error ("a range ends before it starts");
	}
	// The flag is what sets a range apart from a mark, for which the same constructor is used with
	// IsMark.
	Location* loc = new Location (*s, start, end, name, Location::IsRangeMarker);
	l->add (loc);
	return loc;
}

std::list<Location*>
locations_list (Locations const* l)
{
	// The list is the script's own, but its entries point at the session's locations: changing one
	// through Lua changes the session.
	return l->list ();
}

/* a copy: the script may keep it after the location is gone */
boost::shared_ptr<Kiln::ID>
location_id (Location const* l)
{
	// Owned by a shared pointer because common registers the ID as a shared pointer class.
	return boost::shared_ptr<Kiln::ID> (new Kiln::ID (l->id ()));
}

/* The engine's back ends and ports */

std::vector<std::string>
engine_available_backends (AudioEngine const* e)
{
	std::vector<std::string> names;
	// Scripts see just the names, which are also what set_backend takes.
	for (AudioEngine::BackendInfo const* b : e->available_backends ()) {
		names.push_back (b->name);
	}
	return names;
}

/* a back end by name, with its driver and device when given; false when
 * there is no such back end */
bool
engine_set_backend (AudioEngine* e, std::string const& name, std::string const& driver, std::string const& device)
{
	// The back end has to be chosen first, since the driver and the device are set on the object
	// this returns. If either is then refused, the exception leaves the new back end in place.
	boost::shared_ptr<AudioBackend> b = e->set_backend (name, "", "");
	if (!b) {
		return false;
	}
	// An empty name skips the step and leaves the back end's own choice. The setter returns
	// non-zero when it fails.
	if (!driver.empty () && b->set_driver (driver)) {
		throw std::runtime_error ("the back end \"" + name + "\" has no driver \"" + driver + "\"");
	}
	if (!device.empty () && b->set_device_name (device)) {
		throw std::runtime_error ("the back end \"" + name + "\" has no device \"" + device + "\"");
	}
	return true;
}

// Turns a missing back end into an error that names the call to make first. The functions that
// list drivers and devices and the one that starts the engine rely on getting a non-null pointer
// from it.
boost::shared_ptr<AudioBackend>
current_backend_or_throw (AudioEngine const* e)
{
	boost::shared_ptr<AudioBackend> b = e->current_backend ();
	if (!b) {
		throw std::runtime_error ("no back end is chosen (AudioEngine:set_backend)");
	}
	return b;
}

std::vector<std::string>
engine_drivers (AudioEngine const* e)
{
	return current_backend_or_throw (e)->enumerate_drivers ();
}

std::vector<std::string>
engine_devices (AudioEngine const* e)
{
	std::vector<std::string> names;
	for (auto const& d : current_backend_or_throw (e)->enumerate_devices ()) {
		names.push_back (d.name);
	}
	return names;
}

int
engine_start (AudioEngine* e)
{
	// Called only for its exception: the script then reads why it cannot start, and not just a
	// status number.
	current_backend_or_throw (e);
	return e->start ();
}

int
engine_stop (AudioEngine* e)
{
	return e->stop ();
}

std::vector<std::string>
engine_physical_inputs (AudioEngine const* e)
{
	std::vector<std::string> v;
	// The engine fills a vector passed to it, while Lua is better served by a return value, so
	// this wrapper and the ones below turn the one into the other. MIDI ports, if there are some,
	// are not asked for.
	e->get_physical_inputs (DataType::AUDIO, v);
	return v;
}

std::vector<std::string>
engine_physical_outputs (AudioEngine const* e)
{
	std::vector<std::string> v;
	e->get_physical_outputs (DataType::AUDIO, v);
	return v;
}

/* the audio ports whose names hold the pattern (all for an empty one) */
std::vector<std::string>
engine_ports (AudioEngine const* e, std::string const& pattern)
{
	std::vector<std::string> v;
	// Zero flags ask for ports without regard to direction or other properties.
	e->get_ports (pattern, DataType::AUDIO, PortFlags (0), v);
	return v;
}

std::vector<std::string>
engine_connections (AudioEngine const* e, std::string const& port)
{
	std::vector<std::string> v;
	PortEngine* pe = e->port_engine ();
	// A missing port engine and an unknown name both end as a null handle, so one test covers the
	// two. Past it, pe is known to be non-null.
	PortEngine::PortHandle h = pe ? pe->get_port_by_name (port) : nullptr;
	if (!h) {
		throw std::runtime_error ("there is no port \"" + port + "\"");
	}
	pe->get_connections (h, v);
	return v;
}

/* 0 on success */
int
engine_connect (AudioEngine* e, std::string const& a, std::string const& b)
{
	// The engine's status is returned as it is, and a refused connection does not throw. Scripts
	// have to look at the number, as they do for disconnect.
	return e->connect (a, b);
}

int
engine_disconnect (AudioEngine* e, std::string const& a, std::string const& b)
{
	return e->disconnect (a, b);
}

bool
engine_connected (AudioEngine const* e, std::string const& port)
{
	return e->connected (port);
}

/* DSP */

float
db_to_coefficient (float db)
{
	return dB_to_coefficient (db);
}

// This and the function above are bound in both common and process, as they work on their argument
// alone and touch no session.
float
coefficient_to_db (float coeff)
{
	return accurate_coefficient_to_dB (coeff);
}

} // namespace

void
LuaBindings::stddef (lua_State* L)
{
	luabridge::getGlobalNamespace (L).beginNamespace ("C").endNamespace ().endNamespace ();
	// Empties the whole stack, including whatever the caller had put there, so the binding
	// functions must be called with nothing on it that is still needed.
	lua_settop (L, 0);
}

namespace {

/* the controls of routes and strips as scripts read and set them: what
 * the process thread may reach as well */
void
controls (luabridge::Namespace& sorrel)
{
	// Shared by common and process, so a function added here can also be called in the process
	// thread and must suit it. A base has to be registered before the classes derived from it,
	// which fixes the order: Controllable, AutomationControl, RouteAutomationControl, then the
	// mute, solo and monitor controls. setGuarded marks the classes whose objects set_session
	// makes invalid when the session changes.
	sorrel.beginSharedPtrClass<Kiln::Controllable> ("Controllable")
		.setGuarded ()
		.addFunction ("name", &Kiln::Controllable::name)
		.addFunction ("get_value", &Kiln::Controllable::get_value)
		.addExtFunction ("set_value", &controllable_set_value)
		.addFunction ("lower", &Kiln::Controllable::lower)
		.addFunction ("upper", &Kiln::Controllable::upper)
		.addFunction ("normal", &Kiln::Controllable::normal)
		.addExtFunction ("to_automationcontrol", &controllable_to_automation)
		.endClass ()

		.deriveSharedPtrClass<AutomationControl, Kiln::Controllable> ("AutomationControl")
		.setGuarded ()
		.addFunction ("toggled", &AutomationControl::toggled)
		.addFunction ("writable", &AutomationControl::writable)
		.addFunction ("internal_to_interface", &AutomationControl::internal_to_interface)
		.addFunction ("interface_to_internal", &AutomationControl::interface_to_internal)
		.endClass ()

		.deriveSharedPtrClass<ReadOnlyControl, AutomationControl> ("ReadOnlyControl")
		.setGuarded ()
		.endClass ()

		.deriveSharedPtrClass<RouteAutomationControl, AutomationControl> ("RouteAutomationControl")
		.setGuarded ()
		.endClass ()

		.deriveSharedPtrClass<MuteControl, RouteAutomationControl> ("MuteControl")
		.setGuarded ()
		.addFunction ("muted", &MuteControl::muted)
		.addFunction ("muted_by_self", &MuteControl::muted_by_self)
		.addFunction ("muted_by_others_soloing", &MuteControl::muted_by_others_soloing)
		.addFunction ("muted_by_masters", &MuteControl::muted_by_masters)
		.endClass ()

		.deriveSharedPtrClass<SoloControl, RouteAutomationControl> ("SoloControl")
		.setGuarded ()
		.addFunction ("can_solo", &SoloControl::can_solo)
		.addFunction ("soloed", &SoloControl::soloed)
		.addFunction ("self_soloed", &SoloControl::self_soloed)
		.addFunction ("soloed_by_others_upstream", &SoloControl::soloed_by_others_upstream)
		.addFunction ("soloed_by_others_downstream", &SoloControl::soloed_by_others_downstream)
		.endClass ()

		.deriveSharedPtrClass<SoloIsolateControl, RouteAutomationControl> ("SoloIsolateControl")
		.setGuarded ()
		.addFunction ("solo_isolated", &SoloIsolateControl::solo_isolated)
		.addFunction ("self_solo_isolated", &SoloIsolateControl::self_solo_isolated)
		.endClass ()

		.deriveSharedPtrClass<SoloSafeControl, RouteAutomationControl> ("SoloSafeControl")
		.setGuarded ()
		.addFunction ("solo_safe", &SoloSafeControl::solo_safe)
		.endClass ()

		.deriveSharedPtrClass<MonitorControl, RouteAutomationControl> ("MonitorControl")
		.setGuarded ()
		.endClass ();
}

/* where the strip is shown among the others */
uint32_t
stripable_presentation_order (boost::shared_ptr<Stripable> s)
{
	// Gives scripts the bare number, so that the class behind presentation_info need not be
	// registered in Lua.
	return s->presentation_info ().order ();
}

/* a strip's name and its controls */
void
stripables (luabridge::Namespace& sorrel)
{
	// Like controls, this serves common and process alike, so what is added here also reaches
	// scripts in the process thread. Both call it before they register Route, which derives from
	// Stripable and needs it to be there.
	sorrel.beginSharedPtrClass<Stripable> ("Stripable")
		.setGuarded ()
		.addFunction ("name", &Stripable::name)
		.addFunction ("is_master", &Stripable::is_master)
		.addFunction ("is_monitor", &Stripable::is_monitor)
		.addFunction ("mix_bus_number", &Stripable::mix_bus_number)
		.addExtFunction ("presentation_order", &stripable_presentation_order)
		.addFunction ("set_presentation_order", &Stripable::set_presentation_order)
		.addFunction ("gain_control", &Stripable::gain_control)
		.addFunction ("trim_control", &Stripable::trim_control)
		.addFunction ("pan_azimuth_control", &Stripable::pan_azimuth_control)
		.addFunction ("stereo_width_control", &Stripable::stereo_width_control)
		.addFunction ("master_assign_control", &Stripable::master_assign_control)
		.addFunction ("comp_enable_control", &Stripable::comp_enable_control)
		.addFunction ("comp_threshold_control", &Stripable::comp_threshold_control)
		.addFunction ("comp_speed_control", &Stripable::comp_speed_control)
		.addFunction ("comp_makeup_control", &Stripable::comp_makeup_control)
		.addFunction ("comp_mode_control", &Stripable::comp_mode_control)
		.addFunction ("comp_redux_control", &Stripable::comp_redux_control)
		.addFunction ("eq_enable_control", &Stripable::eq_enable_control)
		.addFunction ("eq_gain_control", &Stripable::eq_gain_control)
		.addFunction ("eq_freq_control", &Stripable::eq_freq_control)
		.addFunction ("eq_bell_control", &Stripable::eq_bell_control)
		.addFunction ("filter_freq_control", &Stripable::filter_freq_control)
		.addFunction ("filter_enable_control", &Stripable::filter_enable_control)
		.addFunction ("send_level_control", &Stripable::send_level_control)
		.addFunction ("send_enable_control", &Stripable::send_enable_control)
		.addFunction ("tape_drive_control", &Stripable::tape_drive_control)
		.addFunction ("limiter_enable_control", &Stripable::limiter_enable_control)
		.addFunction ("limiter_reduction_control", &Stripable::limiter_reduction_control)
		.addFunction ("loudness_meter_control", &Stripable::loudness_meter_control)
		.addFunction ("mute_control", &Stripable::mute_control)
		.addFunction ("solo_control", &Stripable::solo_control)
		.addFunction ("solo_isolate_control", &Stripable::solo_isolate_control)
		.addFunction ("solo_safe_control", &Stripable::solo_safe_control)
		.addFunction ("phase_control", &Stripable::phase_control)
		.addFunction ("rec_enable_control", &Stripable::rec_enable_control)
		.addFunction ("rec_safe_control", &Stripable::rec_safe_control)
		.addFunction ("monitoring_control", &Stripable::monitoring_control)
		.endClass ();
}

} // namespace

// Registers what scripts outside the process thread work with, apart from the session itself.
// Members are bound with addFunction; addExtFunction binds the free functions above, which take
// the object first. Location's end is called _end, because end is a reserved word in Lua, and
// casts pick the overloads of set, set_start and set_end that take positions alone. The false
// after the PluginInfo fields makes them read-only.
void
LuaBindings::common (lua_State* L)
{
	luabridge::Namespace global = luabridge::getGlobalNamespace (L);
	global.beginNamespace ("Kiln")
		.beginSharedPtrClass<Kiln::ID> ("ID")
		.addFunction ("to_s", &Kiln::ID::to_s)
		.endClass ()
		.endNamespace ()

		/* musical time, as the editor's grid gives it */
		.beginNamespace ("Horolog")
		.beginClass<Horolog::Beats> ("Beats")
		.addFunction ("to_double", &Horolog::Beats::to_double)
		.addFunction ("get_beats", &Horolog::Beats::get_beats)
		.addFunction ("get_ticks", &Horolog::Beats::get_ticks)
		.endClass ()
		.endNamespace ();

	// Kept in a variable so that controls and stripables can add to the same open namespace. The
	// long chain at the end closes it, so anything new in SORREL has to be registered before that.
	luabridge::Namespace sorrel = global.beginNamespace ("SORREL");
	/* what changed, as the hooks on property changes get it */
	sorrel.beginClass<Kiln::PropertyChange> ("PropertyChange").endClass ();
	controls (sorrel);
	// Registered here and not in controls, because the two sets differ: set_phase_invert is
	// offered here and left out in process. A change to the other three functions has to be made
	// in both places.
	sorrel.deriveSharedPtrClass<PhaseControl, AutomationControl> ("PhaseControl")
		.setGuarded ()
		.addFunction ("size", &PhaseControl::size)
		.addFunction ("count", &PhaseControl::count)
		.addFunction ("inverted", &PhaseControl::inverted)
		.addFunction ("set_phase_invert", &PhaseControl::set_phase_invert)
		.endClass ()

		.beginSharedPtrClass<Processor> ("Processor")
		.setGuarded ()
		.addFunction ("name", &Processor::name)
		.addFunction ("active", &Processor::active)
		.addFunction ("set_active", &Processor::set_active)
		.addFunction ("display_to_user", &Processor::display_to_user)
		.endClass ()

		/* what strip_processor gives: a processor like the others here */
		.deriveSharedPtrClass<PluginInsert, Processor> ("PluginInsert")
		.setGuarded ()
		.endClass ();
	stripables (sorrel);
	// The order again follows the inheritance: Route before Track before AudioTrack, Source before
	// AudioSource before AudioFileSource, and Region before AudioRegion. Where a wrapper carries a
	// check, as for set_position, set_length, set_start and add_region, the wrapper is bound and
	// not the member; binding the member in its place would let bad values through.
	sorrel.deriveSharedPtrClass<Route, Stripable> ("Route")
		.setGuarded ()
		.addFunction ("set_name", &Route::set_name)
		.addFunction ("active", &Route::active)
		.addFunction ("set_active", &Route::set_active)
		.addFunction ("is_track", &Route::is_track)
		.addFunction ("n_channels", &Route::n_channels)
		.addFunction ("control_by_name", &Route::control_by_name)
		.addFunction ("strip_processor", &Route::strip_processor)
		.addFunction ("nth_plugin", &Route::nth_plugin)
		.addExtFunction ("processors", &route_processors)
		.addExtFunction ("all_controls", &route_all_controls)
		.addExtFunction ("to_track", &route_to_track)
		.addExtFunction ("to_audiotrack", &route_to_audio_track)
		.endClass ()

		/* handed to track setup scripts; they only read them */
		.beginClass<RouteGroup> ("RouteGroup")
		.addFunction ("name", &RouteGroup::name)
		.endClass ()

		.beginClass<PluginInfo> ("PluginInfo")
		.addData ("name", &PluginInfo::name, false)
		.addData ("unique_id", &PluginInfo::unique_id, false)
		.endClass ()

		.deriveSharedPtrClass<Track, Route> ("Track")
		.setGuarded ()
		/* a setup script makes a tape track by setting its mode */
		.addFunction ("mode", &Track::mode)
		.addFunction ("set_mode", &Track::set_mode)
		.addFunction ("playlist", &Track::playlist)
		.addFunction ("use_new_playlist", &Track::use_new_playlist)
		.addFunction ("use_playlist", &Track::use_playlist)
		.endClass ()

		.deriveSharedPtrClass<AudioTrack, Track> ("AudioTrack")
		.setGuarded ()
		.endClass ()

		.beginSharedPtrClass<Source> ("Source")
		.setGuarded ()
		.addFunction ("name", &Source::name)
		.addFunction ("length", &Source::length)
		.addFunction ("empty", &Source::empty)
		.addFunction ("use_count", &Source::use_count)
		.addExtFunction ("to_audiosource", &source_to_audio_source)
		.addExtFunction ("to_audiofilesource", &source_to_audio_file_source)
		.endClass ()

		.deriveSharedPtrClass<AudioSource, Source> ("AudioSource")
		.setGuarded ()
		.addFunction ("max_amplitude", &AudioSource::max_amplitude)
		.endClass ()

		.deriveSharedPtrClass<AudioFileSource, AudioSource> ("AudioFileSource")
		.setGuarded ()
		.addFunction ("path", &AudioFileSource::path)
		.addFunction ("sample_rate", &AudioFileSource::sample_rate)
		.endClass ()

		.beginSharedPtrClass<Region> ("Region")
		.setGuarded ()
		.addFunction ("name", &Region::name)
		.addFunction ("set_name", &Region::set_name)
		.addFunction ("position", &Region::position)
		.addFunction ("length", &Region::length)
		.addFunction ("start", &Region::start)
		.addFunction ("last_sample", &Region::last_sample)
		.addFunction ("layer", &Region::layer)
		.addFunction ("muted", &Region::muted)
		.addFunction ("opaque", &Region::opaque)
		.addFunction ("locked", &Region::locked)
		.addExtFunction ("set_position", &region_set_position)
		.addExtFunction ("set_length", &region_set_length)
		.addExtFunction ("set_start", &region_set_start)
		.addFunction ("set_muted", &Region::set_muted)
		.addFunction ("set_locked", &Region::set_locked)
		.addFunction ("n_channels", &Region::n_channels)
		.addFunction ("source", &Region::source)
		.addFunction ("playlist", &Region::playlist)
		.addExtFunction ("to_audioregion", &region_to_audio_region)
		.endClass ()

		.deriveSharedPtrClass<AudioRegion, Region> ("AudioRegion")
		.setGuarded ()
		.addStaticFunction ("create", &audio_region_create)
		.addFunction ("scale_amplitude", &AudioRegion::scale_amplitude)
		.addFunction ("set_scale_amplitude", &AudioRegion::set_scale_amplitude)
		.addFunction ("maximum_amplitude", &AudioRegion::maximum_amplitude)
		.endClass ()

		.beginSharedPtrClass<Playlist> ("Playlist")
		.setGuarded ()
		.addFunction ("name", &Playlist::name)
		.addFunction ("set_name", &Playlist::set_name)
		.addExtFunction ("add_region", &playlist_add_region)
		.addFunction ("remove_region", &Playlist::remove_region)
		.addFunction ("clear", &Playlist::clear)
		.addFunction ("region_list", &Playlist::region_list)
		.addFunction ("n_regions", &Playlist::n_regions)
		.addFunction ("empty", &Playlist::empty)
		.addFunction ("top_region_at", &Playlist::top_region_at)
		.endClass ()

		.beginClass<Location> ("Location")
		.setGuarded ()
		.addFunction ("name", &Location::name)
		.addFunction ("set_name", &Location::set_name)
		.addFunction ("start", &Location::start)
		.addFunction ("_end", &Location::end)
		.addFunction ("length", &Location::length)
		.addFunction ("set", (int (Location::*) (samplepos_t, samplepos_t)) & Location::set)
		.addFunction ("set_start", (int (Location::*) (samplepos_t)) & Location::set_start)
		.addFunction ("set_end", (int (Location::*) (samplepos_t)) & Location::set_end)
		.addFunction ("move_to", &Location::move_to)
		.addFunction ("is_mark", &Location::is_mark)
		.addFunction ("is_session_range", &Location::is_session_range)
		.addFunction ("is_range_marker", &Location::is_range_marker)
		.addExtFunction ("id", &location_id)
		.endClass ()

		.beginClass<Locations> ("Locations")
		.setGuarded ()
		.addExtFunction ("list", &locations_list)
		.addExtFunction ("add_mark", &locations_add_mark)
		.addExtFunction ("add_range", &locations_add_range)
		.addFunction ("session_range_location", &Locations::session_range_location)
		.addFunction ("next_available_name", &Locations::next_available_name)
		.endClass ()

		.beginClass<AudioEngine> ("AudioEngine")
		.addFunction ("sample_rate", &AudioEngine::sample_rate)
		.addFunction ("samples_per_cycle", &AudioEngine::samples_per_cycle)
		.addFunction ("running", &AudioEngine::running)
		.addFunction ("current_backend_name", &AudioEngine::current_backend_name)
		.addFunction ("get_dsp_load", &AudioEngine::get_dsp_load)
		.addFunction ("sample_time", &AudioEngine::sample_time)
		.addExtFunction ("available_backends", &engine_available_backends)
		.addExtFunction ("set_backend", &engine_set_backend)
		.addExtFunction ("drivers", &engine_drivers)
		.addExtFunction ("devices", &engine_devices)
		.addFunction ("set_sample_rate", &AudioEngine::set_sample_rate)
		.addFunction ("set_buffer_size", &AudioEngine::set_buffer_size)
		.addExtFunction ("start", &engine_start)
		.addExtFunction ("stop", &engine_stop)
		.addFunction ("last_backend_error", &AudioEngine::last_backend_error)
		.addFunction ("setup_required", &AudioEngine::setup_required)
		.addExtFunction ("physical_inputs", &engine_physical_inputs)
		.addExtFunction ("physical_outputs", &engine_physical_outputs)
		.addExtFunction ("ports", &engine_ports)
		.addExtFunction ("connections", &engine_connections)
		.addExtFunction ("connect", &engine_connect)
		.addExtFunction ("disconnect", &engine_disconnect)
		.addExtFunction ("connected", &engine_connected)
		.endClass ()

		.beginNamespace ("DSP")
		.addFunction ("dB_to_coefficient", &db_to_coefficient)
		.addFunction ("accurate_coefficient_to_dB", &coefficient_to_db)
		.endNamespace ()

		.beginNamespace ("TrackMode")
		.addConst ("Normal", Normal)
		.addConst ("NonLayered", NonLayered)
		.addConst ("Destructive", Destructive)
		.endNamespace ()

		.endNamespace () // SORREL
		.endNamespace ();
	// Leaves the stack empty for whatever is registered or run next.
	lua_settop (L, 0);
}

// Registers the Session class, but puts no session in place; set_session does that. Its calls
// return routes, tracks, sources and locations, whose classes common registers, so an interpreter
// that is to use them needs both.
void
LuaBindings::session (lua_State* L)
{
	// Lua sees one flat class, although much of the work is done by parts of the session:
	// Session:get_routes goes to session_get_routes, which asks s->routes (). A call added here
	// that waits, writes files or changes routes also needs a refusal in process, or session
	// scripts will find no such name at all.
	luabridge::getGlobalNamespace (L)
		.beginNamespace ("SORREL")
		.beginClass<Session> ("Session")
		.setGuarded ()
		.addFunction ("name", &Session::name)
		.addFunction ("snapshot_name", &Session::snapshot_name)
		.addFunction ("path", &Session::path)
		.addFunction ("sample_rate", &Session::sample_rate)
		.addFunction ("dirty", &Session::dirty)
		.addFunction ("set_dirty", &Session::set_dirty)
		.addExtFunction ("get_routes", &session_get_routes)
		.addExtFunction ("get_tracks", &session_get_tracks)
		.addExtFunction ("nroutes", &session_nroutes)
		.addExtFunction ("route_by_name", &session_route_by_name)
		.addExtFunction ("master_out", &session_master_out)
		.addExtFunction ("get_marten", &session_get_marten)
		.addExtFunction ("remove_route", &session_remove_route)
		.addExtFunction ("new_audio_track", &session_new_audio_track)
		.addExtFunction ("new_audio_route", &session_new_audio_bus)
		.addExtFunction ("import_audio", &session_import_audio)
		.addFunction ("locations", &Session::locations)
		.addExtFunction ("current_start_sample", &session_current_start_sample)
		.addExtFunction ("current_end_sample", &session_current_end_sample)
		.addExtFunction ("update_session_range_from_playlists", &session_update_session_range_from_playlists)
		.addExtFunction ("transport_sample", &session_transport_sample)
		.addExtFunction ("transport_rolling", &session_transport_rolling)
		.addExtFunction ("soloing", &session_soloing)
		.addExtFunction ("listening", &session_listening)
		.addExtFunction ("cancel_all_solo", &session_cancel_all_solo)
		.addExtFunction ("transport_speed", &session_transport_speed)
		.addExtFunction ("request_transport_speed", &session_request_transport_speed)
		.addExtFunction ("request_stop", &session_request_stop)
		.addExtFunction ("request_locate", &session_request_locate)
		.addExtFunction ("goto_start", &session_goto_start)
		.addExtFunction ("begin_reversible_command", &session_begin_reversible)
		.addExtFunction ("commit_reversible_command", &session_commit_reversible)
		.addExtFunction ("abort_reversible_command", &session_abort_reversible)
		.addExtFunction ("undo", &session_undo)
		.addExtFunction ("redo", &session_redo)
		.addExtFunction ("undo_depth", &session_undo_depth)
		.addExtFunction ("redo_depth", &session_redo_depth)
		.addExtFunction ("save_state", &session_save_state)
		.endClass ()
		.endNamespace ()
		.endNamespace ();
	lua_settop (L, 0);
}

namespace {

/* What a session script finds in place of the session's calls that the
 * process thread must not make: a clear refusal instead of the call. */
template <char const* call>
void
refused_in_process_thread (Session*)
{
	// The name is a template argument, so each refused call gets a function of its own with the
	// plain signature that addExtFunction takes. The script's other arguments are not looked at.
	// For undo the message starts with "Session:undo is not for session scripts".
	throw std::runtime_error (std::string ("Session:") + call +
				  " is not for session scripts: they run in the process thread, which must not "
				  "wait, change the session's routes or write files");
}

// A string literal cannot be a template argument, so each name needs an array with static storage.
// The text has to match the Lua name it is bound to in process, since it is what the script's
// author reads in the message.
char const remove_route_name[] = "remove_route";
char const new_audio_track_name[] = "new_audio_track";
char const new_audio_route_name[] = "new_audio_route";
char const import_audio_name[] = "import_audio";
char const save_state_name[] = "save_state";
char const set_dirty_name[] = "set_dirty";
// The calls that change the undo history are refused together. undo_depth and redo_depth have no
// entry here and are not bound in process, so calling them there gives Lua's own error for a
// missing method.
char const undo_name[] = "undo";
char const redo_name[] = "redo";
char const begin_command_name[] = "begin_reversible_command";
char const commit_command_name[] = "commit_reversible_command";
char const abort_command_name[] = "abort_reversible_command";
char const locations_name[] = "locations";
char const update_range_name[] = "update_session_range_from_playlists";
char const cancel_solo_name[] = "cancel_all_solo";
// Moving the transport is refused, while its position, speed and rolling state can still be read
// through the functions bound in process.
char const transport_speed_name[] = "request_transport_speed";
char const stop_name[] = "request_stop";
char const locate_name[] = "request_locate";
char const goto_start_name[] = "goto_start";

} // namespace

// Takes the place of common and session in the session scripts' interpreter and is not meant to be
// added to them: it registers Route, PhaseControl and Session under the same names, but with fewer
// functions. Names such as Playlist, Region, Location and AudioEngine are missing altogether.
void
LuaBindings::process (lua_State* L)
{
	luabridge::Namespace global = luabridge::getGlobalNamespace (L);
	luabridge::Namespace sorrel = global.beginNamespace ("SORREL");
	// As in common, the controls come first because PhaseControl derives from AutomationControl,
	// and stripables runs before Route for the same reason.
	controls (sorrel);
	// Scripts can read which channels are inverted here, but set_phase_invert is not offered.
	sorrel.deriveSharedPtrClass<PhaseControl, AutomationControl> ("PhaseControl")
		.setGuarded ()
		.addFunction ("size", &PhaseControl::size)
		.addFunction ("count", &PhaseControl::count)
		.addFunction ("inverted", &PhaseControl::inverted)
		.endClass ();
	stripables (sorrel);
	// Route keeps two read-only queries of its own next to what it inherits from Stripable;
	// renaming, switching it off and reaching its processors are left out. In Session the real
	// calls are queries, and the rest are refusals under the names that session uses, so a script
	// written for the other interpreter fails with a reason. The DSP and TrackMode entries repeat
	// those in common and have to be kept in step by hand.
	sorrel.deriveSharedPtrClass<Route, Stripable> ("Route")
		.setGuarded ()
		.addFunction ("is_track", &Route::is_track)
		.addFunction ("n_channels", &Route::n_channels)
		.endClass ()

		.beginClass<Session> ("Session")
		.setGuarded ()
		.addFunction ("name", &Session::name)
		.addFunction ("snapshot_name", &Session::snapshot_name)
		.addFunction ("path", &Session::path)
		.addFunction ("sample_rate", &Session::sample_rate)
		.addFunction ("dirty", &Session::dirty)
		.addExtFunction ("get_routes", &session_get_routes)
		.addExtFunction ("nroutes", &session_nroutes)
		.addExtFunction ("route_by_name", &session_route_by_name)
		.addExtFunction ("master_out", &session_master_out)
		.addExtFunction ("transport_sample", &session_transport_sample)
		.addExtFunction ("transport_rolling", &session_transport_rolling)
		.addExtFunction ("transport_speed", &session_transport_speed)
		.addExtFunction ("soloing", &session_soloing)
		.addExtFunction ("listening", &session_listening)
		.addExtFunction ("remove_route", &refused_in_process_thread<remove_route_name>)
		.addExtFunction ("new_audio_track", &refused_in_process_thread<new_audio_track_name>)
		.addExtFunction ("new_audio_route", &refused_in_process_thread<new_audio_route_name>)
		.addExtFunction ("import_audio", &refused_in_process_thread<import_audio_name>)
		.addExtFunction ("save_state", &refused_in_process_thread<save_state_name>)
		.addExtFunction ("set_dirty", &refused_in_process_thread<set_dirty_name>)
		.addExtFunction ("undo", &refused_in_process_thread<undo_name>)
		.addExtFunction ("redo", &refused_in_process_thread<redo_name>)
		.addExtFunction ("begin_reversible_command", &refused_in_process_thread<begin_command_name>)
		.addExtFunction ("commit_reversible_command", &refused_in_process_thread<commit_command_name>)
		.addExtFunction ("abort_reversible_command", &refused_in_process_thread<abort_command_name>)
		.addExtFunction ("locations", &refused_in_process_thread<locations_name>)
		.addExtFunction ("update_session_range_from_playlists", &refused_in_process_thread<update_range_name>)
		.addExtFunction ("cancel_all_solo", &refused_in_process_thread<cancel_solo_name>)
		.addExtFunction ("request_transport_speed", &refused_in_process_thread<transport_speed_name>)
		.addExtFunction ("request_stop", &refused_in_process_thread<stop_name>)
		.addExtFunction ("request_locate", &refused_in_process_thread<locate_name>)
		.addExtFunction ("goto_start", &refused_in_process_thread<goto_start_name>)
		.endClass ()

		.beginNamespace ("DSP")
		.addFunction ("dB_to_coefficient", &db_to_coefficient)
		.addFunction ("accurate_coefficient_to_dB", &coefficient_to_db)
		.endNamespace ()

		.beginNamespace ("TrackMode")
		.addConst ("Normal", Normal)
		.addConst ("NonLayered", NonLayered)
		.addConst ("Destructive", Destructive)
		.endNamespace ()

		.endNamespace () // SORREL
		.endNamespace ();
	lua_settop (L, 0);
}

void
LuaBindings::osc (lua_State* L)
{
	/* no OSC transport in this engine: only the namespace scripts test for */
	luabridge::getGlobalNamespace (L)
		.beginNamespace ("SORREL")
		.beginNamespace ("OSC")
		.endNamespace ()
		.endNamespace ()
		.endNamespace ();
	lua_settop (L, 0);
}

// Makes s the session that scripts reach as the global Session. That name does not clash with the
// class, which is registered inside the SORREL namespace. The class has to be registered before
// this is called, by session or by process.
void
LuaBindings::set_session (lua_State* L, Session* s)
{
	/* objects of the previous session must not outlive it in Lua */
	luabridge::invalidate_guarded (L);
	// Pushed only after the old objects are made invalid: Session is a guarded class itself, and
	// in the other order the new object could be caught as well. Lua gets a plain pointer and does
	// not own the session.
	luabridge::push (L, s);
	lua_setglobal (L, "Session");
}

namespace {

/* the session scripts' interpreter: what the process thread may call */
void
bind_session_scripts (lua_State* L, Session& s)
{
	// The order matters: process registers the Session class, and only then can set_session push
	// an object of it. common and session are left out on purpose of the smaller set, so their
	// names do not exist in this interpreter.
	LuaBindings::stddef (L);
	LuaBindings::process (L);
	LuaBindings::set_session (L, &s);
}

/* programs that reach the bindings without SORREL::init (the GUI's tests)
 * run their sessions' scripts with them too */
struct GiveSessionScripts {
	// The constant below runs this while the program's static objects are being set up, before
	// main. SessionScripts::set_binder must therefore work that early, when statics of other
	// source files may not have been constructed yet.
	GiveSessionScripts () { LuaBindings::give_session_scripts (); }
} const give_at_start;

} // namespace

// Called at start-up and again from init. Both pass the same function, so the second call changes
// nothing. The function is only stored for later use: no interpreter is touched here.
void
LuaBindings::give_session_scripts ()
{
	SessionScripts::set_binder (&bind_session_scripts);
}
