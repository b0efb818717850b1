/*
 * Builds the session properties window page by page and keeps rows that depend on one another in
 * step. Each row is bound to a getter and a setter on the session's configuration, so an edit is
 * written straight through, with no separate apply step. Changes arrive by parameter name:
 * parameter_changed passes the name to the base class first, then enables, refills or refreshes
 * the rows that depend on it. Without a session no rows are made, and the same handler stops after
 * the base class call.
 */
#include "preferences/session_option_editor.h"

#include <boost/bind.hpp>

#include "kiln/compose.h"
#include "kiln/sgettext.h"

#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/transport_master.h"

#include "guikit/action_manager.h"

#include "config/i18n.h"
#include "config/program_name.h"

using namespace SORREL;

namespace {

// Wraps a configuration getter as a callable without arguments. T is deduced from the member's
// return type, so a member returning bool gives a boost::function<bool ()>. The configuration is
// bound as a raw pointer and must outlive the callable.
template <typename T>
boost::function<T ()>
getter (SessionConfiguration* c, T (SessionConfiguration::*g) () const)
{
	return boost::bind (g, c);
}

// The writing half: _1 leaves the new value open until the call, and the member's bool result is
// handed back to the caller. T is deduced from the member's parameter type, so a row using both
// halves needs a getter and setter of matching types.
template <typename T>
boost::function<bool (T)>
setter (SessionConfiguration* c, bool (SessionConfiguration::*s) (T))
{
	return boost::bind (s, c, _1);
}

/* what a window built without a session binds to; it shows no rows */
SessionConfiguration&
no_session_config ()
{
	// Constructed on the first call and kept until the program ends, so each call gives the same
	// object and a stored pointer to it stays valid.
	static SessionConfiguration c;
	return c;
}

} // namespace

// The variable's name is pasted onto get_ or set_: SC_GET (count_in) binds
// &SessionConfiguration::get_count_in. Both macros use _session_config by name, so they expand
// correctly only where that member is in scope.
#define SC_GET(var) getter (_session_config, &SessionConfiguration::get_##var)
#define SC_SET(var) setter (_session_config, &SessionConfiguration::set_##var)
// The key is a string of its own, as in SC_BOOL ("count-in", count_in, ...). The compiler checks
// the variable but not the key, so a new row needs its key spelled as the parameter name that
// change notices carry.
#define SC_BOOL(key, var, label) new BoolOption (key, label, SC_GET (var), SC_SET (var))

// The base class is constructed before the members, so it cannot be given _session_config; the
// choice between session and fallback is written twice and both copies must agree. The row
// pointers start as null because parameter_changed tests _vpu to tell whether rows exist. Rows are
// grouped by translated page title, which is why each title is kept in one string and reused.
SessionOptionEditor::SessionOptionEditor (Session* s)
	: OptionEditorWindow (s ? &(s->config) : &no_session_config (), _ ("Session Properties"))
	, _session_config (s ? &(s->config) : &no_session_config ())
	, _vpu (nullptr)
	, _sf (nullptr)
	, _take_name (nullptr)
{
	// Has to come before the rows: the clock and search path options below are given _session.
	set_session (s);
	set_name ("SessionProperties");
	if (!s) {
		/* a window asked for before any session: nothing to edit */
		return;
	}

	/* Timecode */
	std::string const tc = _ ("Timecode");
	add_option (tc, new OptionEditorHeading (_ ("Timecode Settings")));

	ComboOption<Timecode::TimecodeFormat>* smf =
		new ComboOption<Timecode::TimecodeFormat> ("timecode-format", _ ("Timecode frames-per-second"),
							   SC_GET (timecode_format), SC_SET (timecode_format));
	smf->add (Timecode::timecode_23976, _ ("23.976"));
	smf->add (Timecode::timecode_24, _ ("24"));
	smf->add (Timecode::timecode_24976, _ ("24.975"));
	smf->add (Timecode::timecode_25, _ ("25"));
	smf->add (Timecode::timecode_2997, _ ("29.97"));
	smf->add (Timecode::timecode_2997drop, _ ("29.97 drop"));
	smf->add (Timecode::timecode_30, _ ("30"));
	smf->add (Timecode::timecode_30drop, _ ("30 drop"));
	smf->add (Timecode::timecode_5994, _ ("59.94"));
	smf->add (Timecode::timecode_60, _ ("60"));
	add_option (tc, smf);

	_vpu = new ComboOption<float> ("video-pullup", _ ("Pull-up / pull-down"), SC_GET (video_pullup),
				       SC_SET (video_pullup));
	_vpu->add (4.2667f, _ ("4.1667 + 0.1%"));
	_vpu->add (4.1667f, _ ("4.1667"));
	_vpu->add (4.0667f, _ ("4.1667 - 0.1%"));
	_vpu->add (0.1f, _ ("0.1"));
	_vpu->add (0.f, _ ("none"));
	_vpu->add (-0.1f, _ ("-0.1"));
	_vpu->add (-4.0667f, _ ("-4.1667 + 0.1%"));
	_vpu->add (-4.1667f, _ ("-4.1667"));
	_vpu->add (-4.2667f, _ ("-4.1667 - 0.1%"));
	add_option (tc, _vpu);

	add_option (tc, new OptionEditorHeading (_ ("Ext Timecode Offsets")));

	ClockOption* sco = new ClockOption ("slave-timecode-offset", _ ("Slave Timecode offset"),
					    SC_GET (slave_timecode_offset), SC_SET (slave_timecode_offset));
	sco->set_session (_session);
	// The offset is added, so it needs both signs: received timecode of 01:00:00:00 is brought
	// back to zero by an offset of -01:00:00:00.
	sco->clock ().set_negative_allowed (true);
	sco->tip_widget ().set_tooltip_text (
		_ ("The specified offset is added to the received timecode (MTC or LTC)."));
	add_option (tc, sco);

	ClockOption* gco = new ClockOption ("timecode-generator-offset", _ ("Timecode Generator offset"),
					    SC_GET (timecode_generator_offset), SC_SET (timecode_generator_offset));
	gco->set_session (_session);
	gco->clock ().set_negative_allowed (true);
	gco->tip_widget ().set_tooltip_text (
		_ ("Specify an offset which is added to the generated timecode (so far only LTC)."));
	add_option (tc, gco);

	add_option (tc, new OptionEditorHeading (_ ("JACK Transport/Time Settings")));
	add_option (tc, SC_BOOL ("jack-time-master", jack_time_master,
				 string_compose (_ ("%1 is JACK Time Master (provides Bar|Beat|Tick and other "
						    "information to JACK)"),
						 PROGRAM_NAME)));

	/* Sync */
	std::string const sync = _ ("Sync");
	add_option (sync, new OptionEditorHeading (_ ("A/V Synchronization")));
	add_option (sync,
		    SC_BOOL ("use-video-file-fps", use_video_file_fps,
			     _ ("Use Video File's FPS Instead of Timecode Value for Timeline and Video Monitor.")));
	add_option (sync,
		    SC_BOOL ("videotimeline-pullup", videotimeline_pullup,
			     _ ("Apply Pull-Up/Down to Video Timeline and Video Monitor (Unless using JACK-sync).")));
	add_option (sync, new OptionEditorBlank ());

	/* Fades */
	std::string const fades = _ ("Fades");
	// The crossfade row below cannot use SC_GET and SC_SET, as the row works in float and the
	// configuration in whole milliseconds. Its lambdas convert both ways, and storing drops any
	// fraction: 15.9 becomes 15. The lower limit of 0 matters, because converting a negative float
	// to an unsigned integer is undefined.
	add_option (fades, new OptionEditorHeading (_ ("Audio Fades")));
	/* a whole number of milliseconds on a float spin */
	add_option (fades,
		    new SpinOption<float> (
			    "destructive-xfade-msecs", _ ("Destructive crossfade length"),
			    [this] () { return float (_session_config->get_destructive_xfade_msecs ()); },
			    [this] (float v) { return _session_config->set_destructive_xfade_msecs (uint32_t (v)); }, 0,
			    1000, 1, 10, _ ("ms"), 1, 0));
	add_option (fades, SC_BOOL ("use-transport-fades", use_transport_fades,
				    _ ("Declick when transport starts and stops")));
	add_option (fades, SC_BOOL ("use-monitor-fades", use_monitor_fades, _ ("Declick when monitor state changes")));
	add_option (fades, SC_BOOL ("use-region-fades", use_region_fades, _ ("Region fades active")));
	add_option (fades, SC_BOOL ("show-region-fades", show_region_fades, _ ("Region fades visible")));

	/* Media */
	std::string const media = _ ("Media");
	add_option (media, new OptionEditorHeading (_ ("Audio File Format")));
	// _sf must be set before the parameter_changed call below, which fills the list through this
	// pointer. That call can also write to the configuration: a session set to FLAC with float
	// samples is switched to 24 bit while the window is being built.
	_sf = new ComboOption<SampleFormat> ("native-file-data-format", _ ("Sample format"),
					     SC_GET (native_file_data_format), SC_SET (native_file_data_format));
	add_option (media, _sf);
	/* fills the sample formats the file type allows */
	parameter_changed ("native-file-header-format");

	ComboOption<HeaderFormat>* hf =
		new ComboOption<HeaderFormat> ("native-file-header-format", _ ("File type"),
					       SC_GET (native_file_header_format), SC_SET (native_file_header_format));
	hf->add (BWF, _ ("Broadcast WAVE (4GB size limit)"));
	hf->add (MBWF, _ ("Broadcast RF64"));
	hf->add (WAVE, _ ("WAVE (4GB size limit)"));
	hf->add (WAVE64, _ ("WAVE-64"));
	hf->add (CAF, _ ("CAF"));
	hf->add (RF64, _ ("RF64"));
	hf->add (RF64_WAV, _ ("RF64 (WAV compatible)"));
	hf->add (FLAC, _ ("FLAC"));
	add_option (media, hf);

	/* Locations */
	std::string const locations = Kiln::sgettext (GETTEXT_PACKAGE, "Files|Locations");
	add_option (locations, new OptionEditorHeading (_ ("File Locations")));
	add_option (locations,
		    new SearchPathOption ("audio-search-path", _ ("Search for audio files in:"), _session->path (),
					  SC_GET (audio_search_path), SC_SET (audio_search_path)));
	add_option (locations,
		    new SearchPathOption ("midi-search-path", _ ("Search for MIDI files in:"), _session->path (),
					  SC_GET (midi_search_path), SC_SET (midi_search_path)));

	/* Filenames */
	std::string const filenames = _ ("Filenames");
	add_option (filenames, new OptionEditorHeading (_ ("File Naming")));
	RouteDisplayBoolOption* tnn = new RouteDisplayBoolOption (
		"track-name-number", _ ("Prefix Track number"), SC_GET (track_name_number), SC_SET (track_name_number));
	tnn->tip_widget ().set_tooltip_text (
		_ ("Adds the current track number to the beginning of the recorded file name."));
	add_option (filenames, tnn);

	BoolOption* tsf = SC_BOOL ("track-name-take", track_name_take, _ ("Prefix Take Name"));
	tsf->tip_widget ().set_tooltip_text (_ ("Adds the Take Name to the beginning of the recorded file name."));
	add_option (filenames, tsf);

	_take_name = new EntryOption ("take-name", _ ("Take Name"), SC_GET (take_name), SC_SET (take_name));
	_take_name->set_invalid_chars (".");
	// Sets the starting state only; later changes of track-name-take reach the entry through
	// parameter_changed.
	_take_name->set_sensitive (_session_config->get_track_name_take ());
	add_option (filenames, _take_name);

	/* Monitoring */
	std::string const monitoring = _ ("Monitoring");
	add_option (monitoring, new OptionEditorHeading (_ ("Monitoring")));
	add_option (monitoring,
		    SC_BOOL ("auto-input", auto_input,
			     _ ("Track Input Monitoring automatically follows transport state (\"auto-input\")")));
	/* the action is the monitor section's, made with the section */
	if (Glib::RefPtr<Gtk::Action> act = ActionManager::get_action ("Monitor", "UseMonitorSection", false)) {
		// This row works through the action and not through a configuration getter and setter, so
		// its id names no parameter. When the action is not found the row is left out.
		add_option (monitoring, new CheckOption ("unused", _ ("Use monitor section in this session"), act));
	}
	add_option (monitoring, new OptionEditorBlank ());

	/* Meterbridge */
	std::string const mb = _ ("Meterbridge");
	add_option (mb, new OptionEditorHeading (_ ("Route Display")));
	add_option (mb, SC_BOOL ("show-midi-on-meterbridge", show_midi_on_meterbridge, _ ("Show Midi Tracks")));
	add_option (mb, SC_BOOL ("show-busses-on-meterbridge", show_busses_on_meterbridge, _ ("Show Busses")));
	add_option (mb, SC_BOOL ("show-master-on-meterbridge", show_master_on_meterbridge, _ ("Include Master Bus")));
	add_option (mb, new OptionEditorHeading (_ ("Button Area")));
	add_option (mb, SC_BOOL ("show-rec-on-meterbridge", show_rec_on_meterbridge, _ ("Rec-enable Button")));
	add_option (mb, SC_BOOL ("show-mute-on-meterbridge", show_mute_on_meterbridge, _ ("Mute Button")));
	add_option (mb, SC_BOOL ("show-solo-on-meterbridge", show_solo_on_meterbridge, _ ("Solo Button")));
	add_option (mb, SC_BOOL ("show-monitor-on-meterbridge", show_monitor_on_meterbridge, _ ("Monitor Buttons")));
	add_option (mb, new OptionEditorHeading (_ ("Name Labels")));
	add_option (mb, SC_BOOL ("show-name-on-meterbridge", show_name_on_meterbridge, _ ("Track Name")));
	add_option (mb, new OptionEditorBlank ());

	/* Misc */
	std::string const misc = _ ("Misc");
	add_option (misc, new OptionEditorHeading (_ ("MIDI Options")));
	add_option (misc, SC_BOOL ("midi-copy-is-fork", midi_copy_is_fork, _ ("MIDI region copies are independent")));

	ComboOption<InsertMergePolicy>* li = new ComboOption<InsertMergePolicy> (
		"insert-merge-policy", _ ("Policy for handling overlapping notes\n on the same MIDI channel"),
		SC_GET (insert_merge_policy), SC_SET (insert_merge_policy));
	li->add (InsertMergeReject, _ ("never allow them"));
	li->add (InsertMergeRelax, _ ("don't do anything in particular"));
	li->add (InsertMergeReplace, _ ("replace any overlapped existing note"));
	li->add (InsertMergeTruncateExisting, _ ("shorten the overlapped existing note"));
	li->add (InsertMergeTruncateAddition, _ ("shorten the overlapping new note"));
	li->add (InsertMergeExtend, _ ("replace both overlapping notes with a single note"));
	add_option (misc, li);

	add_option (misc, new OptionEditorHeading (_ ("Glue to Bars and Beats")));
	add_option (misc, SC_BOOL ("glue-new-markers-to-bars-and-beats", glue_new_markers_to_bars_and_beats,
				   _ ("Glue new markers to bars and beats")));
	add_option (misc, SC_BOOL ("glue-new-regions-to-bars-and-beats", glue_new_regions_to_bars_and_beats,
				   _ ("Glue new regions to bars and beats")));

	add_option (misc, new OptionEditorHeading (_ ("Metronome")));
	add_option (misc, SC_BOOL ("count-in", count_in, _ ("Always count-in when recording")));

	add_option (misc, new OptionEditorHeading (_ ("Defaults")));
	Gtk::Button* save_defaults_button = Gtk::manage (new Gtk::Button (_ ("Use these settings as defaults")));
	save_defaults_button->signal_clicked ().connect (sigc::mem_fun (*this, &SessionOptionEditor::save_defaults));
	add_option (misc, new FooOption (save_defaults_button));

	// The page is picked by its translated title, so this must stay the same message as the one
	// held in tc.
	set_current_page (_ ("Timecode"));
}

// Runs for each named change, and calls itself to refresh a dependent row under that row's own
// name. Those inner names match no branch below, so the recursion ends after one level.
void
SessionOptionEditor::parameter_changed (std::string const& p)
{
	OptionEditor::parameter_changed (p);
	if (!_vpu) {
		/* built without a session: no rows */
		return;
	}
	if (p == "external-sync") {
		/* following the engine's own transport, pull-up means nothing
		 * while an outside clock is followed; a timecode or MIDI clock
		 * master keeps it */
		boost::shared_ptr<TransportMaster> const tm = TransportMasterManager::instance ().current ();
		// With no master, or the engine as master, the row is enabled exactly when external sync
		// is off. With another type of master it stays enabled even while external sync is on.
		if (!tm || tm->type () == Engine) {
			_vpu->set_sensitive (!_session_config->get_external_sync ());
		} else {
			_vpu->set_sensitive (true);
		}
	} else if (p == "timecode-format") {
		/* the offsets are shown at the new rate */
		parameter_changed ("timecode-generator-offset");
		parameter_changed ("slave-timecode-offset");
	} else if (p == "track-name-take") {
		_take_name->set_sensitive (_session_config->get_track_name_take ());
	} else if (p == "native-file-header-format") {
		// The list is rebuilt from nothing, since the allowed formats depend on the file type;
		// without the clearing, each change of type would add the entries again.
		_sf->clear ();
		// FLAC holds integer samples only, so float is not offered. A session at 16 bit keeps its
		// setting and goes on to the refresh below; one at float is moved to 24 bit first.
		if (_session_config->get_native_file_header_format () == FLAC) {
			_sf->add (FormatInt24, _ ("24-bit integer"));
			_sf->add (FormatInt16, _ ("16-bit integer"));
			if (_session_config->get_native_file_data_format () == FormatFloat) {
				/* the announcement brings the row back to 24 bit */
				_session_config->set_native_file_data_format (FormatInt24);
				// Leaves before the refresh at the end, which the setter's own notice stands in
				// for.
				return;
			}
		} else {
			_sf->add (FormatFloat, _ ("32-bit floating point"));
			_sf->add (FormatInt24, _ ("24-bit integer"));
			_sf->add (FormatInt16, _ ("16-bit integer"));
		}
		// Refilling the list does not pick an entry, so the row is asked to show the configured
		// format again.
		parameter_changed ("native-file-data-format");
	}
}

// Nothing is collected from the widgets here, because each edit has already reached the
// configuration through its setter. The button that calls this exists only in a window built with
// a session.
void
SessionOptionEditor::save_defaults ()
{
	_session_config->save_state ();
}
