/* The application object: engine attachment, halt and the status readouts. */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>

#include <glib/gstdio.h>
#include <unistd.h>

#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/radiobutton.h>

#include "config/actions.h"
#include "config/command_line.h"
#include "guikit/application.h"
#include "guikit/bindings.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/failed_constructor.h"
#include "kiln/open_uri.h"
#include "kiln/xml++.h"
#include "sorrel/audioengine.h"
#include "sorrel/control_protocol_manager.h"
#include "sorrel/io.h"
#include "sorrel/location.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_record.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/sorrel.h"
#include "sorrel/source.h"
#include "sorrel/source_factory.h"
#include "sorrel/track.h"
#include "sorrel/transport_master.h"
#include "surfaces/protocols.h"
#include "surfaces/surface.h"

#include "app/sorrel_ui.h"
#include "config/delete_when_idle.h"
#include "config/i18n.h"
#include "config/program_name.h"
#include "config/sorrel_dialog.h"
#include "config/sorrel_message_dialog.h"
#include "config/timers.h"
#include "config/ui_configuration.h"
#include "lanes/editor_commands.h"
#include "preferences/surface_editors.h"
#include "session_dialogs/ambiguous_file_dialog.h"
#include "session_dialogs/missing_file_dialog.h"
#include "transport/main_clock.h"

using namespace SORREL;

namespace {

// Ties the application to the audio engine and keeps the status readouts current.
// attach_to_engine() connects the engine's start signal and runs engine_running(), whose first
// pass calls post_engine() to connect the other engine signals, build the windows and apply the
// stored settings. From then on engine signals and timers refresh the labels, mostly by asking the
// engine or the session anew. Handlers that open dialogs belong in the GUI thread: some abort
// elsewhere, while engine_halted() posts itself there. The rest are messages and questions shown
// to the user.
const char*
timecode_format_name (Timecode::TimecodeFormat f)
{
	switch (f) {
	case Timecode::timecode_23976:
		return "23.976";
	case Timecode::timecode_24:
		return "24";
	case Timecode::timecode_24976:
		return "24.976";
	case Timecode::timecode_25:
		return "25";
	case Timecode::timecode_2997:
		return "29.97";
	case Timecode::timecode_2997drop:
		return "29.97 drop";
	case Timecode::timecode_2997000:
		return "29.97000";
	case Timecode::timecode_2997000drop:
		return "29.97000 drop";
	case Timecode::timecode_30:
		return "30";
	case Timecode::timecode_30drop:
		return "30 drop";
	case Timecode::timecode_5994:
		return "59.94";
	case Timecode::timecode_60:
		return "60";
	}
	// Reached for a value outside the listed ones, which then shows as empty text. Without a
	// default case, compilers can warn when an enumerator is not handled.
	return "";
}

const char*
header_format_name (HeaderFormat f)
{
	switch (f) {
	case BWF:
		return _ ("BWF");
	case WAVE:
		return _ ("WAV");
	case WAVE64:
		return _ ("WAV64");
	case CAF:
		return _ ("CAF");
	case AIFF:
		return _ ("AIFF");
	case iXML:
		return _ ("iXML");
	case RF64:
		return _ ("RF64");
	case RF64_WAV:
		return _ ("RF64/WAV");
	case MBWF:
		return _ ("MBWF");
	case FLAC:
		return _ ("FLAC");
	}
	return "";
}

const char*
sample_format_name_for_user (SampleFormat f)
{
	switch (f) {
	case FormatFloat:
		return _ ("32-float");
	case FormatInt24:
		return _ ("24-int");
	case FormatInt16:
		return _ ("16-int");
	}
	return "";
}

} // namespace

// Connects to later starts and then makes the first pass itself, so the set-up does not wait for a
// signal. The result is 0 in each case that returns; a failure to build the windows leaves as an
// exception from post_engine().
int
SORREL_UI::attach_to_engine ()
{
	AudioEngine::instance ()->Running.connect (
		forever_connections, MISSING_INVALIDATOR, [this] () { engine_running (engine_starts); }, this);
	engine_running (0);
	return 0;
}

// Runs at every engine start. With engine_starts at 0 the first call does the one-time set-up and
// leaves the count at 1; later calls go straight to refreshing the readouts and the sensitivity of
// the actions.
void
SORREL_UI::engine_running (uint32_t count)
{
	/* the engine's running signal carries no count: we keep it */
	if (count != engine_starts) {
		count = engine_starts;
	}
	++engine_starts;
	if (count == 0 && !post_engine_done) {
		// Set before the call, so that a start delivered while post_engine() is still at work
		// cannot begin the set-up a second time.
		post_engine_done = true;
		post_engine ();
	}
	update_disk_space ();
	update_cpu_load ();
	update_sample_rate (AudioEngine::instance ()->sample_rate ());
	update_timecode_format ();
	update_peak_thread_work ();
	ActionManager::set_sensitive (ActionManager::engine_sensitive_actions, true);
	ActionManager::set_sensitive (ActionManager::engine_opposite_sensitive_actions, false);
}

// One-time set-up, called from engine_running(). The order matters: protocols are registered
// before the windows are made, the stored surface state is applied after them, and the parameters
// are run through parameter_changed() last.
void
SORREL_UI::post_engine ()
{
	AudioEngine* e = AudioEngine::instance ();
	e->Stopped.connect (
		forever_connections, MISSING_INVALIDATOR, [this] () { engine_stopped (); }, this);
	/* called in the engine's thread: it re-posts itself */
	e->Halted.connect_same_thread (halt_connection, [this] (const char* r) { engine_halted (r, false); });
	/* the count shows at once; markers follow the session's own Xrun */
	e->Xrun.connect (
		forever_connections, MISSING_INVALIDATOR, [this] (samplepos_t) { update_cpu_load (); }, this);
	e->SampleRateChanged.connect (
		forever_connections, MISSING_INVALIDATOR, [this] (samplecnt_t r) { update_sample_rate (r); }, this);
	e->BufferSizeChanged.connect (
		forever_connections, MISSING_INVALIDATOR, [this] (pframes_t) { update_sample_rate (0); }, this);

	/* known before the preferences list them; they run in our thread,
	 * where the routes and controls they touch are touched */
	SorrelSurfaces::Surface::run_in_owner (this);
	SorrelSurfaces::register_protocols ();
	register_surface_editors ();

	// A non-zero result means that the windows could not be made. The exception abandons the rest
	// of the set-up and passes through engine_running() to the caller.
	if (setup_windows ()) {
		throw failed_constructor ();
	}

	/* the surfaces run as they were left */
	if (XMLNode* cp = SORREL::Config->extra_xml ("ControlProtocols")) {
		ControlProtocolManager::instance ().set_state (*cp, Kiln::Stateful::current_state_version);
	}

	if (XMLNode* n = SORREL::Config->extra_xml ("UI")) {
		std::string shown;
		if (n->get_property (status_bar_visibility.get_state_name ().c_str (), shown)) {
			/* the peak-file readout's earlier id keeps its choice */
			std::string const renamed = VisibilityGroup::remove_element (shown, "PeakBuild");
			// A difference shows that the old id was in the stored list. Just then is the new one
			// added, so a user who had hidden the readout does not get it back.
			if (renamed != shown) {
				shown = VisibilityGroup::add_element (renamed, "Peakfile");
			}
			status_bar_visibility.set_state (shown);
		}
	}
	check_memory_locking ();

	/* A listing that cannot be made is told and the program goes on,
	 * without the rest of this set-up. */
	if (SORREL_COMMAND_LINE::show_key_actions) {
		std::string const html = Guikit::Bindings::save_all_bindings_as_html ();
		if (html.empty ()) {
			Kiln::error << _ ("There are no key bindings to list") << endmsg;
			return;
		}
		// On success end_start() ends the process, so the return below is reached only when the
		// listing could not be written.
		if (write_listing_and_open (html, "skprintXXXXXX.html")) {
			end_start (0);
		}
		return;
	} else if (SORREL_COMMAND_LINE::show_actions) {
		if (write_listing_and_open (menu_actions_html (), "list-of-menu-actionsXXXXXX.html")) {
			end_start (0);
		}
		return;
	}

	/* the editor's waveforms are drawn from the sources' peak files */
	AudioSource::_build_peakfiles = true;
	AudioSource::_build_missing_peakfiles = true;

	primary_clock->set_mode (AudioClock::Timecode, false);
	secondary_clock->set_mode (AudioClock::BBT, false);

	/* the option toggles start in their variables' state; the lanes
	 * redisplay once after all of them */
	{
		// Held by pointer because the suspension is made only if there is an editor, yet has to
		// last to the end of this block, past both map_parameters() calls.
		std::unique_ptr<RedisplaySuspension> rs;
		if (PublicEditor::instance ()) {
			rs.reset (new RedisplaySuspension);
		}
		// Connected before the parameters are gone through, so that a change made in the meantime
		// is reported too.
		SORREL::Config->ParameterChanged.connect (
			forever_connections, MISSING_INVALIDATOR, [this] (std::string k) { parameter_changed (k); },
			this);
		boost::function<void (std::string)> pc = [this] (std::string k) { parameter_changed (k); };
		SORREL::Config->map_parameters (pc);
		UIConfiguration::instance ().map_parameters (pc);
	}
}

// Ends the program and does not return. The halt connection is cut first, so that stopping the
// engine on purpose cannot bring up the dialog of engine_halted().
void
SORREL_UI::end_start (int status)
{
	halt_connection.disconnect ();
	AudioEngine::instance ()->stop (false);
	exit (status);
}

// Writes html to a new temporary file and opens it. name_template has to contain XXXXXX, which
// g_file_open_tmp() replaces to get an unused name. False means that the error has already been
// reported.
bool
SORREL_UI::write_listing_and_open (std::string const& html, const char* name_template)
{
	gchar* path = 0;
	GError* err = 0;
	int fd = g_file_open_tmp (name_template, &path, &err);
	// No path needs freeing on this branch, since GLib sets it only when the file was opened.
	if (fd < 0) {
		Kiln::error << string_compose (_ ("Could not open temporary file to print bindings (%1)"),
					       err ? err->message : "")
			    << endmsg;
		if (err) {
			g_error_free (err);
		}
		return false;
	}
	::close (fd);
	// The descriptor served just to create the file; the text is written by name. err is still
	// null here, as GLib requires, because the first call succeeded. If writing fails the file is
	// removed.
	if (!g_file_set_contents (path, html.c_str (), html.size (), &err)) {
		::g_unlink (path);
		Kiln::error << string_compose (_ ("Could not save bindings to file (%1)"), err ? err->message : "")
			    << endmsg;
		if (err) {
			g_error_free (err);
		}
		g_free (path);
		return false;
	}
	// The file is left in place, since the program that opens it may read it after this method has
	// returned.
	Kiln::open_uri (string_compose ("file:///%1", path));
	g_free (path);
	return true;
}

// Builds the page from parallel lists: index i in paths and in labels refers to the same action.
std::string
SORREL_UI::menu_actions_html ()
{
	std::vector<std::string> paths, labels, tooltips, keys;
	ActionManager::ActionList actions;
	ActionManager::get_all_actions (paths, labels, tooltips, keys, actions);

	std::string version = SORREL::revision ();
	// Keeps what stands before the first dash, so 8.2-14-gabc becomes 8.2. Without a dash, find()
	// gives npos and the whole text stays.
	version = version.substr (0, version.find ('-'));

	std::stringstream s;
	s << "\n<h2>Menu actions</h2>" << std::endl;
	s << "<p>\n  Every single menu item in " << PROGRAM_NAME << "'s GUI is accessible by control" << std::endl;
	s << "  surfaces or scripts.\n</p>\n" << std::endl;
	s << "<p>\n  The list below shows all available values of <em>action-name</em> as of" << std::endl;
	s << "  " << PROGRAM_NAME << " " << version << ". You can get the current list at any" << std::endl;
	s << "  time by running " << PROGRAM_NAME << " with the -A flag.\n</p>\n" << std::endl;
	s << "<table class=\"dl\">\n  <thead>" << std::endl;
	s << "      <tr><th>Action Name</th><th>Menu Name</th></tr>" << std::endl;
	s << "  </thead>\n  <tbody>" << std::endl;
	for (size_t i = 0; i < paths.size (); ++i) {
		s << " <tr><th><kbd class=\"osc\">" << paths[i] << "</kbd></th><td>" << labels[i] << "</td></tr>"
		  << std::endl;
	}
	s << "  </tbody>\n  </table>" << std::endl;
	return s.str ();
}

void
SORREL_UI::engine_stopped ()
{
	if (!caller_is_ui_thread ()) {
		/* its connection always delivers here */
		abort ();
	}
	ActionManager::set_sensitive (ActionManager::engine_sensitive_actions, false);
	ActionManager::set_sensitive (ActionManager::engine_opposite_sensitive_actions, true);
	// The argument is not used by update_sample_rate(), which asks the engine itself, so 0 serves
	// as well as a real rate.
	update_sample_rate (0);
	update_cpu_load ();
}

// Works in two passes when called outside the GUI thread: the first copies the reason and posts a
// second call, which shows the dialog. owns_reason tells that second pass to free the text.
void
SORREL_UI::engine_halted (const char* reason, bool owns_reason)
{
	if (!caller_is_ui_thread ()) {
		// The caller's text may be gone by the time the posted call runs, hence the copy. A null
		// reason becomes an empty string, which selects the general message below.
		char* copy = strdup (reason ? reason : "");
		call_slot (0, [this, copy] () { engine_halted (copy, true); });
		return;
	}

	ActionManager::set_sensitive (ActionManager::engine_sensitive_actions, false);
	ActionManager::set_sensitive (ActionManager::engine_opposite_sensitive_actions, true);
	update_sample_rate (0);

	std::string msg;
	if (reason && reason[0]) {
		msg = string_compose (_ ("The audio backend was shutdown because:\n\n%1"), reason);
	} else {
		msg = string_compose (_ ("The audio backend has either been shutdown or it\n"
					 "disconnected %1 because %1\n"
					 "was not fast enough. Try to restart\n"
					 "the audio backend and save the session."),
				      PROGRAM_NAME);
	}

	SorrelMessageDialog d (_main_window, msg, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
	d.run ();

	// Matches the strdup() of the first pass. A reason passed in directly belongs to the caller
	// and is left alone.
	if (owns_reason) {
		free (const_cast<char*> (reason));
	}
}

// On false the user has already been told, in a dialog over parent, so the caller can simply give
// up.
bool
SORREL_UI::check_audioengine (Gtk::Window& parent)
{
	if (AudioEngine::instance () && AudioEngine::instance ()->running ()) {
		return true;
	}
	SorrelMessageDialog msg (parent,
				 string_compose (_ ("%1 is not connected to any audio backend.\n"
						    "You cannot open or close sessions in this condition"),
						 PROGRAM_NAME),
				 false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
	msg.run ();
	return false;
}

namespace {

// N_ just marks the text for the translators. The translation itself is looked up with _() when
// the dialog is made, because this initialiser runs before a language could be chosen.
const char* const disk_overrun_text = N_ ("The disk system on your computer\n"
					  "was not able to keep up with %1.\n\n"
					  "Specifically, it failed to write data to disk\n"
					  "quickly enough to keep up with recording.\n");
const char* const disk_underrun_text = N_ ("The disk system on your computer\n"
					   "was not able to keep up with %1.\n\n"
					   "Specifically, it failed to read data from disk\n"
					   "quickly enough to keep up with playback.\n");

} // namespace

void
SORREL_UI::disk_overrun_handler ()
{
	if (!caller_is_ui_thread ()) {
		abort ();
	}
	// The flag is shared with disk_underrun_handler(), so at most one of the two messages is open,
	// however often the disk falls behind.
	if (disk_speed_dialog_active) {
		return;
	}
	disk_speed_dialog_active = true;
	// Allocated on the heap because show() returns at once and the dialog has to outlive this
	// call. disk_speed_dialog_gone() disposes of it.
	Gtk::MessageDialog* msg =
		new Gtk::MessageDialog (_main_window, string_compose (_ (disk_overrun_text), PROGRAM_NAME), false,
					Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
	msg->signal_response ().connect (sigc::bind (sigc::mem_fun (*this, &SORREL_UI::disk_speed_dialog_gone), msg));
	msg->show ();
}

void
SORREL_UI::disk_underrun_handler ()
{
	if (!caller_is_ui_thread ()) {
		abort ();
	}
	if (disk_speed_dialog_active) {
		return;
	}
	disk_speed_dialog_active = true;
	Gtk::MessageDialog* msg =
		new Gtk::MessageDialog (_main_window, string_compose (_ (disk_underrun_text), PROGRAM_NAME), false,
					Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
	msg->signal_response ().connect (sigc::bind (sigc::mem_fun (*this, &SORREL_UI::disk_speed_dialog_gone), msg));
	msg->show ();
}

// The response code is ignored: whichever way the dialog is closed, later disk trouble may be
// shown again.
void
SORREL_UI::disk_speed_dialog_gone (int, Gtk::MessageDialog* msg)
{
	disk_speed_dialog_active = false;
	/* not from inside its own response emission */
	delete_when_idle (msg);
}

// Gathers failures in one dialog. While it is open, each further reason is added as a new line and
// the text is replaced, so reasons A and B read as two lines above the closing note.
void
SORREL_UI::disk_write_failed_handler (std::string const& why)
{
	if (!caller_is_ui_thread ()) {
		abort ();
	}
	write_failed_text += (write_failed_text.empty () ? "" : "\n") + why;
	const std::string text = write_failed_text + _ ("\n\nWhat was recorded until then is kept.");
	if (write_failed_dialog) {
		write_failed_dialog->set_secondary_text (text);
		return;
	}
	write_failed_dialog =
		new Gtk::MessageDialog (_main_window, _ ("Recording stopped: a take could not be written"), false,
					Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, false);
	write_failed_dialog->set_secondary_text (text);
	// Clearing both the text and the pointer makes the next failure start a new dialog with its
	// own reason alone.
	write_failed_dialog->signal_response ().connect ([this] (int) {
		write_failed_text.clear ();
		/* not from inside its own response emission */
		delete_when_idle (write_failed_dialog);
		write_failed_dialog = nullptr;
	});
	write_failed_dialog->show ();
}

void
SORREL_UI::display_insufficient_ports_message ()
{
	SorrelMessageDialog msg (_main_window,
				 string_compose (_ ("There are insufficient ports available\n"
						    "to create a new track or bus.\n"
						    "You should save %1, exit and\n"
						    "restart with more ports."),
						 PROGRAM_NAME),
				 false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
	msg.run ();
}

bool
SORREL_UI::engine_running ()
{
	return AudioEngine::instance () && AudioEngine::instance ()->running ();
}

void
SORREL_UI::gui_idle_handler ()
{
	// The counter is lowered before it is tested, so at most 29 events are handled. The bound
	// keeps a steady flow of events from holding the caller here.
	int timeout = 30;
	while (Gtk::Main::events_pending () && --timeout) {
		Gtk::Main::iteration ();
	}
}

void
SORREL_UI::hide_application ()
{
	Guikit::Application::instance ()->hide ();
}

void
SORREL_UI::midi_panic ()
{
	if (_session) {
		_session->routes ().midi_panic ();
	}
}

// The text is read as Pango markup, so a literal ampersand or angle bracket in it has to be
// escaped by the caller.
void
SORREL_UI::set_status_label (Gtk::Label& l, std::string const& markup)
{
	l.set_markup (markup);
}

void
SORREL_UI::update_format ()
{
	if (!_session) {
		set_status_label (format_label, "");
		return;
	}
	char buf[64];
	snprintf (buf, sizeof (buf), "%s <span foreground=\"green\">%s %s</span>", _ ("File:"),
		  header_format_name (_session->config.get_native_file_header_format ()),
		  sample_format_name_for_user (_session->config.get_native_file_data_format ()));
	set_status_label (format_label, buf);
}

// Ignores the rate it is given and reads the engine, so handlers for a changed buffer size or a
// stopped engine can use it too.
void
SORREL_UI::update_sample_rate (samplecnt_t)
{
	if (!caller_is_ui_thread ()) {
		abort ();
	}
	char buf[64];
	AudioEngine* e = AudioEngine::instance ();
	if (!e || !e->running () || e->sample_rate () == 0) {
		snprintf (buf, sizeof (buf), "%s", _ ("Audio: <span foreground=\"red\">none</span>"));
	} else {
		float const rate = e->sample_rate ();
		// Whole kilohertz are shown without a decimal: 48000 gives 48 and 44100 gives 44.1. The
		// cycle time comes in microseconds, so 21333 shows as 21.3 ms.
		if (fmod (rate, 1000.0) != 0.0) {
			snprintf (buf, sizeof (buf), _ ("Audio: <span foreground=\"green\">%.1f kHz / %4.1f ms</span>"),
				  (float) rate * 0.001f, e->usecs_per_cycle () * 0.001);
		} else {
			snprintf (buf, sizeof (buf), _ ("Audio: <span foreground=\"green\">%lld kHz / %4.1f ms</span>"),
				  (long long) (rate / 1000), e->usecs_per_cycle () * 0.001);
		}
	}
	set_status_label (sample_rate_label, buf);
}

void
SORREL_UI::update_cpu_load ()
{
	AudioEngine* e = AudioEngine::instance ();
	// Without a session the xrun count is passed as 0, which hides it.
	show_cpu_load (e ? e->get_dsp_load () : 0.f, (_session && e) ? e->xruns () : 0);
}

// Fills both the label and its tooltip. The background turns red above 90, not at 90 itself, and
// only the label carries markup.
void
SORREL_UI::show_cpu_load (float load, uint32_t xruns)
{
	char const* bg = load > 90.0 ? " background=\"red\"" : "";

	char buf[64];
	char tip[64];
	// Up to 9999 the count is written out; from 10000 on a fixed text keeps the label from
	// growing.
	if (xruns > 9999) {
		snprintf (buf, sizeof (buf), "DSP: <span%s>%.0f%%</span> (>10k)", bg, load);
		snprintf (tip, sizeof (tip), _ ("DSP: %.1f%% X: >10k\n%s"), load, _ ("Shift+Click to clear xruns."));
	} else if (xruns > 0) {
		snprintf (buf, sizeof (buf), "DSP: <span%s>%.0f%%</span> (%d)", bg, load, (int) xruns);
		snprintf (tip, sizeof (tip), _ ("DSP: %.1f%% X: %u\n%s"), load, xruns,
			  _ ("Shift+Click to clear xruns."));
	} else {
		snprintf (buf, sizeof (buf), "DSP: <span%s>%.0f%%</span>", bg, load);
		snprintf (tip, sizeof (tip), _ ("DSP: %.1f%%"), load);
	}
	set_status_label (dsp_load_label, buf);
	dsp_load_label.set_tooltip_text (tip);
}

void
SORREL_UI::update_disk_space ()
{
	format_disk_space_label (capture_seconds_left ());
}

// Estimates how long recording can go on at the present number of armed inputs. -1 stands for
// unknown: no session, no rate or no figure for the free space.
float
SORREL_UI::capture_seconds_left ()
{
	if (!_session) {
		return -1;
	}
	std::optional<samplecnt_t> samples = _session->available_capture_duration ();
	const samplecnt_t rate = _session->sample_rate ();
	if (rate == 0 || !samples) {
		return -1;
	}
	if (*samples == std::numeric_limits<samplecnt_t>::max ()) {
		return (float) *samples;
	}
	// Reset first, because count_recenabled_streams() adds to this member for each route visited.
	rec_enabled_streams = 0;
	_session->routes ().foreach_route (this, &SORREL_UI::count_recenabled_streams, false);
	samplecnt_t left = *samples;
	// The space is shared by the armed inputs: 28800000 samples over 2 streams leave 14400000,
	// which at 48000 Hz is 300 seconds. With nothing armed the figure is that of a single stream.
	if (rec_enabled_streams) {
		left /= rec_enabled_streams;
	}
	return (float) left / rate;
}

void
SORREL_UI::count_recenabled_streams (Route& route)
{
	// The cast gives null for a route that is not a track, and such a route is not counted. An
	// armed track with two input ports adds 2.
	Track* track = dynamic_cast<Track*> (&route);
	if (track && track->rec_enable_control ()->get_value ()) {
		rec_enabled_streams += track->input ()->n_ports ().n_total ();
	}
}

void
SORREL_UI::format_disk_space_label (float remain_sec)
{
	// Negative is the mark for unknown from capture_seconds_left(); 0 is a real value and shows as
	// no time left.
	if (remain_sec < 0) {
		disk_space_label.set_text (_ ("N/A"));
		disk_space_label.set_tooltip_text (_ ("Unknown"));
		return;
	}

	char buf[64];
	int sec = floor (remain_sec);
	int hrs = sec / 3600;
	int mins = (sec / 60) % 60;
	int secs = sec % 60;
	// The tooltip has the time to the second whatever the label rounds it to: 3725 seconds give
	// 01h:02m:05s there and 62m in the label.
	snprintf (buf, sizeof (buf), _ ("%02dh:%02dm:%02ds"), hrs, mins, secs);
	disk_space_label.set_tooltip_text (buf);

	// The limits are tested from the largest down and are strict: 86400 seconds still read 24h,
	// 36000 read 10h, 7200 read 2.0h and 5940 read 99m.
	if (remain_sec > 86400) {
		disk_space_label.set_text (_ ("Rec: >24h"));
		return;
	} else if (remain_sec > 32400 /* 9 hours */) {
		snprintf (buf, sizeof (buf), "Rec: %.0fh", remain_sec / 3600.f);
	} else if (remain_sec > 5940 /* 99 mins */) {
		snprintf (buf, sizeof (buf), "Rec: %.1fh", remain_sec / 3600.f);
	} else {
		snprintf (buf, sizeof (buf), "Rec: %.0fm", remain_sec / 60.f);
	}
	disk_space_label.set_text (buf);
}

void
SORREL_UI::update_timecode_format ()
{
	if (!_session) {
		set_status_label (timecode_format_label, "TC: n/a");
		return;
	}
	const Timecode::TimecodeFormat ours = _session->config.get_timecode_format ();
	/* only a timecode master locked to its source knows the format it
	 * really receives */
	bool matching = true;
	// The shared pointer keeps the master alive while it is examined, even if another one becomes
	// current.
	boost::shared_ptr<TransportMaster> tm = TransportMasterManager::instance ().current ();
	if (tm && (tm->type () == MTC || tm->type () == LTC)) {
		boost::shared_ptr<TimecodeTransportMaster> tcm =
			boost::dynamic_pointer_cast<TimecodeTransportMaster> (tm);
		// With no timecode master, or one that is not locked, there is nothing to compare, and the
		// session's format stays green.
		if (tcm && tcm->locked () && tcm->apparent_timecode_format () != ours) {
			matching = false;
		}
	}
	char buf[64];
	snprintf (buf, sizeof (buf), C_ ("Timecode", "TC: <span foreground=\"%s\">%s</span>"),
		  matching ? "green" : "red", timecode_format_name (ours));
	set_status_label (timecode_format_label, buf);
}

void
SORREL_UI::update_peak_thread_work ()
{
	const int jobs = SourceFactory::peak_work_queue_length ();
	// An empty queue clears the label. A single job shows green and two or more show red.
	if (jobs <= 0) {
		set_status_label (peak_thread_work_label, "");
		return;
	}
	char buf[64];
	snprintf (buf, sizeof (buf), _ ("PkBld: <span foreground=\"%s\">%d</span>"), jobs == 1 ? "green" : "red", jobs);
	set_status_label (peak_thread_work_label, buf);
}

// Polls what may change without a signal reaching this object, such as the DSP load, the free
// space and the format received from a timecode master.
void
SORREL_UI::every_second ()
{
	update_cpu_load ();
	update_disk_space ();
	update_timecode_format ();
	update_peak_thread_work ();
	report_to_session_manager ();
}

void
SORREL_UI::session_parameter_changed (std::string key)
{
	if (key == "native-file-data-format" || key == "native-file-header-format") {
		update_format ();
	} else if (key == "timecode-format") {
		// The timecode readout is not redrawn here; every_second() picks up the new format at its
		// next run.
		set_fps_timeout_connection ();
	} else if (key == "video-pullup") {
		set_fps_timeout_connection ();
		synchronize_sync_source_and_video_pullup ();
		reset_main_clocks ();
		if (editor) {
			editor->queue_visual_videotimeline_update ();
		}
	} else if (key == "track-name-number" && editor) {
		/* the lanes are redisplayed once, with the new numbering */
		RedisplaySuspension once;
	}
}

void
SORREL_UI::every_point_one_seconds ()
{
	if (editor) {
		editor->build_region_boundary_cache ();
	}
}

void
SORREL_UI::every_point_zero_something_seconds ()
{
	update_editor_meter ();
}

// May be called again after the update preference has changed: the old timer is dropped first, so
// the clocks are driven by one timer at the newly chosen rate.
void
SORREL_UI::start_clocking ()
{
	clock_signal_connection.disconnect ();
	if (UIConfiguration::instance ().get_super_rapid_clock_update ()) {
		clock_signal_connection = Timers::fps_connect (sigc::mem_fun (*this, &SORREL_UI::update_clocks));
	} else {
		clock_signal_connection = Timers::rapid_connect (sigc::mem_fun (*this, &SORREL_UI::update_clocks));
	}
}

void
SORREL_UI::stop_clocking ()
{
	clock_signal_connection.disconnect ();
}

void
SORREL_UI::update_clocks ()
{
	/* a dragged playhead shows where it goes, not where the transport is */
	if (!_session || !editor || editor->dragging_playhead ()) {
		return;
	}
	Clock (_session->transport ().audible_sample ()); /* EMIT SIGNAL */
}

void
SORREL_UI::xrun_handler (samplepos_t where)
{
	if (!_session) {
		return;
	}
	if (!caller_is_ui_thread ()) {
		/* its connection always delivers here */
		abort ();
	}
	/* the engine may have ended the recording since it told of the xrun */
	bool const recording =
		_session->record ().actively_recording () || _session->record ().recording_at_last_xrun ();
	// The marker is placed before the message, because halt_on_xrun_message() returns only once
	// its dialog has been closed.
	if (SORREL::Config->get_create_xrun_marker () && recording) {
		create_xrun_marker (where);
	}
	if (SORREL::Config->get_stop_recording_on_xrun () && recording) {
		halt_on_xrun_message ();
	}
}

void
SORREL_UI::create_xrun_marker (samplepos_t where)
{
	if (!_session) {
		return;
	}
	// A mark has no length, so its start and end are the same sample. The new object is handed to
	// the session's list and is not freed here.
	Location* loc = new Location (*_session, where, where, _ ("xrun"), Location::IsMark);
	_session->locations ()->add (loc, false);
}

void
SORREL_UI::halt_on_xrun_message ()
{
	std::cerr << "HALT on xrun\n";
	SorrelMessageDialog msg (_main_window, _ ("Recording was stopped because your system could not keep up."),
				 false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
	msg.run ();
}

void
SORREL_UI::sr_mismatch_message (int64_t session_rate, int64_t engine_rate)
{
	// The numbered placeholders tie each value to its place, so a translation may put the two
	// rates in a different order.
	SorrelMessageDialog msg (string_compose (_ ("This session was created with a sample rate of %1 Hz, but\n"
						    "%2 is currently running at %3 Hz.\n"
						    "Audio will be recorded and played at the wrong sample rate.\n"
						    "Re-Configure the Audio Engine in\n"
						    "Menu > Window > Audio/Midi Setup"),
						 session_rate, PROGRAM_NAME, engine_rate),
				 true, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_OK, false);
	msg.run ();
}

void
SORREL_UI::session_dialog (std::string m)
{
	Gtk::MessageDialog msg (m, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
	msg.run ();
}

// Blocks until the user has answered. The chosen action is returned only for OK; closing the
// dialog in another way gives 1.
int
SORREL_UI::missing_file (Session* s, std::string path, DataType type)
{
	MissingFileDialog dialog (s, path, type);
	dialog.show ();
	dialog.present ();
	const int r = dialog.run ();
	dialog.hide ();
	return r == Gtk::RESPONSE_OK ? dialog.get_action () : 1;
}

// The response itself is not looked at: get_which() gives the result even when the dialog is just
// closed.
int
SORREL_UI::ambiguous_file (std::string file, std::vector<std::string> hits)
{
	AmbiguousFileDialog dialog (file, hits);
	dialog.show ();
	dialog.present ();
	dialog.run ();
	return dialog.get_which ();
}
