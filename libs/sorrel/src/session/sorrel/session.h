/* Session: one session folder and everything in it: routes (tracks,
 * busses, the master bus), playlists, regions and their audio sources,
 * locations, the undo history and the state file.
 *
 * Every member is for non-audio threads (the GUI or a tool's main
 * thread), except process(), which the engine's process thread calls once
 * per block, and the render callback it drives. Construction creates or
 * loads the folder and throws std::runtime_error (Session::Failed) with a
 * message a user can act on; nothing on disk is changed by a failed load.
 * Saving writes a temporary file, syncs it and renames it over the state
 * file, keeping the previous state as a backup. */
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <kiln/controllable.h>
#include <kiln/signals.h>
#include <kiln/stateful_destructible.h>

#include "sorrel/chan_count.h"
#include "sorrel/config_types.h"
#include "sorrel/engine_client.h"
#include "sorrel/route_context.h"
#include "sorrel/session_exception.h"
#include "sorrel/types.h"

namespace SORREL {

class AudioEngine;
class SessionScripts;
class CoreSelection;
class SessionLoader;
class SessionLock;
class TempoMap;
class VCAManager;
class Speakers;
class Locations;
class SessionConfiguration;
class SessionAudition;
class SessionBundles;
class SessionButler;
class SessionClick;
class SessionGraph;
class SessionLatency;
class SessionMedia;
class SessionMonitor;
class SessionPorts;
class SessionPlaylists;
class SessionRecord;
class SessionRender;
class SessionRouteGroups;
class SessionRoutes;
class SessionSends;
class SessionTimecode;
class SessionTimecodeOut;
class SessionSolo;
class SessionTransport;
class SessionRanges;
class SessionState;
class SessionUndo;
struct BusProfile;
struct RouteProcessorChange;

class Session final : public Kiln::StatefulDestructible, public EngineClient, public RouteContext
{
	/* first: config is a name for it */
	std::unique_ptr<SessionConfiguration> _config;

public:
	typedef SessionFailed Failed;

	/* Creates the session in `folder` when it has no state file of that
	 * snapshot (from the template folder when one is named, else with a
	 * master bus as the bus profile says; no profile and no template: no
	 * master bus), otherwise loads it. */
	Session (AudioEngine&, std::string const& folder, std::string const& snapshot_name,
		 BusProfile const* bus_profile = 0, std::string const& mix_template = std::string ());
	~Session () override;

	/* Reads a state file's sample rate, sample format and the version of
	 * the program that wrote it; 0 on success, -1 when the file is missing
	 * or unreadable. */
	/* -1 with the reason in *why (the parser's message and place for a
	 * damaged file) when the file gives no rate */
	static int get_info_from_path (std::string const& xmlpath, float& sample_rate, SampleFormat& data_format,
				       std::string& program_version, std::string* why = nullptr);
	/* 0 when the name is legal, else the first character refused. */
	static char session_name_is_legal (std::string const&);
	/* A name a snapshot can be saved and loaded under: not empty, not "."
	 * or ".." (which would name no file of its own), and legal. */
	static bool snapshot_name_usable (std::string const&);

	std::string const& name () const { return _name; }
	std::string const& snapshot_name () const { return _snapshot_name; }
	/* The session folder, with a trailing slash. */
	std::string path () const override { return _path; }
	std::string audio_path () const override; // interchange/<name>/audiofiles
	std::string midi_path () const override;  // interchange/<name>/midifiles
	std::string export_path () const;         // export
	std::string state_file_path (std::string const& snapshot) const;

	AudioEngine& engine () override { return _engine; }
	samplecnt_t sample_rate () const override { return _sample_rate; }
	samplecnt_t nominal_sample_rate () const { return _sample_rate; }
	SampleFormat native_file_data_format () const override;
	void set_native_file_data_format (SampleFormat);

	/* The session's own options, kept in its state file
	 * (session_configuration.h). A new session starts from the user's
	 * defaults for new sessions. */
	SessionConfiguration& config;

	/* Samples of the native data format that still fit on the disk of
	 * the audio folder; the largest count when more would fit than it
	 * can say; none when the disk cannot be asked. */
	std::optional<samplecnt_t> available_capture_duration () const;

	/* State */

	/* Saving and keeping the state: snapshots, templates, save-as, rename,
	 * archives, the safety backup, the windows' own state
	 * (session_state.h). */
	SessionState& state ();
	SessionState const& state () const;
	XMLNode& get_state () override;
	XMLNode& get_template ();
	int set_state (XMLNode const&, int version) override;

	void set_dirty () override;
	void set_clean ();
	bool dirty () const { return _dirty; }
	Kiln::Signal0<void> DirtyChanged;

	/* Session scripts: Lua the process thread runs at the start of every
	 * cycle (session_scripts.h). */
	SessionScripts& scripts ();

	/* sessions and track creation */
	/* The auditioner and what the session plays through it
	 * (session_audition.h). */
	SessionAudition& audition ();
	SessionAudition const& audition () const;
	/* Routes' processors changed (the GUI says so after adding strips):
	 * the engine's notifier aligns the paths again. While a
	 * ProcessorChangeBlocker lives the notices wait; when the last blocker
	 * goes the session is told once, of a general change. GUI thread. */
	void route_processors_changed (RouteProcessorChange) override;
	class ProcessorChangeBlocker
	{
	public:
		explicit ProcessorChangeBlocker (Session* s);
		~ProcessorChangeBlocker ();
		ProcessorChangeBlocker (ProcessorChangeBlocker const&) = delete;
		ProcessorChangeBlocker& operator= (ProcessorChangeBlocker const&) = delete;

	private:
		Session* _session;
	};
	bool processor_changes_blocked () const { return _processor_change_blocked.load () > 0; }

	/* Parts of the state that repair what they read while the session
	 * loads (a value clamped into range, the setting of something this
	 * version lacks dropped) say so here; each kind is warned about once,
	 * when the load is done. Ignored outside a load (undo, templates of
	 * routes). */
	void note_repair (std::string const& kind) override;
	/* What the last load warned it made differently from what the state
	 * file says: the repairs, the values it could not read, the files
	 * that are not the ones it recorded. A session tool that must play
	 * what the file holds fails on any. */
	std::vector<std::string> const& load_repairs () const;

	/* Extra XML for the GUI ("UI", ...) is the Stateful base's; it is
	 * kept in the state file. */

	/* DropReferences (the Destructible base's) is the destruction notice:
	 * the destructor emits it first thing. */

	/* The undo history and the command being built (session_undo.h). */
	SessionUndo& undo ();
	SessionUndo const& undo () const;

	/* Routes: the list, the master bus, the lookups, names and track
	 * numbers and the routes' signals (session_routes.h). */
	SessionRoutes& routes ();
	SessionRoutes const& routes () const;
	/* The monitor bus and its making and removal (session_monitor.h). */
	SessionMonitor& monitor ();
	SessionMonitor const& monitor () const;
	/* "SiP Cut": the gain left to the routes a solo in place silences,
	 * the engine's "solo-mute-gain" as a control (any non-audio thread) */
	boost::shared_ptr<AutomationControl> solo_cut_control () const { return _solo_cut_control; }

	/* Sends and returns (session_sends.h). */
	SessionSends& sends ();
	SessionSends const& sends () const;
	/* The process graph, the routes sorted by their feeds, and the
	 * workers that play it (session_graph.h). */
	SessionGraph& graph ();
	SessionGraph const& graph () const;

	/* Solo, listen and solo-isolate (session_solo.h). */
	SessionSolo& solo ();
	SessionSolo const& solo () const;

	/* Options the process thread follows, kept as atomics (any thread). */
	MonitorChoice session_monitoring_rt () const override
	{
		return MonitorChoice (_rt_session_monitoring.load (std::memory_order_relaxed));
	}
	bool auto_input_rt () const override { return _rt_auto_input.load (std::memory_order_relaxed); }
	bool talkback_rt () const override { return _rt_talkback.load (std::memory_order_relaxed); }
	bool software_monitoring_rt () const override
	{
		return _rt_software_monitoring.load (std::memory_order_relaxed);
	}

	/* Controllables of the GUI and surfaces that saved state names by id;
	 * the session keeps no one alive. By id, the routes' controls are
	 * found as well. Any thread. */
	void add_controllable (boost::shared_ptr<Kiln::Controllable>);
	boost::shared_ptr<Kiln::Controllable> controllable_by_id (Kiln::ID const&);

	/* What the control surfaces keep with the session ("ControlProtocols",
	 * a "Protocol" child each), as loaded, or as a surface left it when
	 * it stopped; null for none. The GUI thread. */
	XMLNode const* control_protocol_state () const { return _control_protocol_state.get (); }
	void set_control_protocol_state (XMLNode*);

	/* Playlists, regions, sources */
	SessionPlaylists& playlists () { return *_playlists; }
	/* Sources, imports, whole-file and unplaced regions, clean-up and
	 * peak files (session_media.h). */
	SessionMedia& media ();
	SessionMedia const& media () const;
	/* The processor a route's "Processor" node that is not part of the
	 * channel strip stands for, for a route of that many channels: the
	 * plug-in when this system has it, else a stand-in told about by
	 * media ().unknown_processors. */
	boost::shared_ptr<Processor> processor_from_state (XMLNode const&, uint32_t channels, int version) override;

	/* The route groups, their order and their signals
	 * (session_route_groups.h; the list groups ().list ()). */
	SessionRouteGroups& groups ();
	SessionRouteGroups const& groups () const;

	/* The session's VCA masters. */
	VCAManager& vca_manager () override;
	/* The speaker layout every speaker panner of the session pans over,
	 * kept in the session file; a new session's has one speaker per
	 * master output. */
	boost::shared_ptr<Speakers> speakers () const override { return _speakers; }
	TempoMap& tempo_map () override;
	TempoMap const& tempo_map () const override;

	/* Timecode in the session's timecode format (session_timecode.h). */
	SessionTimecode& timecode ();
	SessionTimecode const& timecode () const;

	/* Locations and transport */
	Locations* locations () { return _locations.get (); }
	/* The session range and the loop and punch ranges (session_ranges.h). */
	SessionRanges& ranges ();
	SessionRanges const& ranges () const;

	/* the selected stripables, shared by every view of the session */
	CoreSelection& selection () const { return *_selection; }

	/* The transport: its position and speed, the requests that move it,
	 * loop and range play, the transport master's queries and the
	 * transport's signals (session_transport.h). */
	SessionTransport& transport ();
	SessionTransport const& transport () const;

	/* The session's own ports: the click's, the virtual keyboard's and
	 * the timecode ones (session_ports.h). */
	SessionPorts& ports ();
	SessionPorts const& ports () const;

	/* The record state, its arming, recording with a run-up or after a
	 * count-in, and the capture (session_record.h). */
	SessionRecord& record ();
	SessionRecord const& record () const;

	/* Playback: the butler thread that reads the tracks' playlists ahead
	 * of the transport into their disk readers (session_butler.h). */
	SessionButler& butler ();

	/* An xrun, at the transport position of the block that overran;
	 * emitted by the engine's notifier thread (see
	 * AudioEngine::emit_pending_xruns). */
	Kiln::Signal1<void, samplepos_t> Xrun;
	/* Non-audio threads: emits RecordStateChanged, then TransportStateChange,
	 * once each for what the process thread changed since the last call
	 * (the engine's notifier calls it), and what the session scripts'
	 * cycles have to tell (SessionScripts::emit_session_script_notices). */
	void emit_pending_rt_notices ();

	/* Latency compensation and the worst latencies (session_latency.h). */
	SessionLatency& latency ();
	SessionLatency const& latency () const;

	/* Rendering: the master bus output handed to a callback (session_render.h). */
	SessionRender& renderer ();
	SessionRender const& renderer () const;

	/* Audio thread: one block. */
	void process (pframes_t nframes);

	/* what the engine runs and tells (engine_client.h) */
	void engine_process (pframes_t nframes) override { process (nframes); }
	samplepos_t engine_transport_sample () const override;
	void engine_freewheel_idle () override;
	void engine_xrun (samplepos_t) override;
	void engine_end_recording () override;
	void engine_notices () override { emit_pending_rt_notices (); }
	Kiln::Signal0<void>& engine_client_going () override { return DropReferences; }

	/* The bundles the routing grids show beside the routes' own
	 * (session_bundles.h). */
	SessionBundles& bundles ();
	SessionBundles const& bundles () const;

	/* set from the start of the destructor on */
	bool deletion_in_progress () const { return _deletion_in_progress.load (); }

	/* the views' mute and solo labels may have to change (a monitor bus
	 * came or went: listening depends on it) */
	Kiln::Signal0<void> ButtonLabelsChanged;

	/* Signals */
	static Kiln::Signal0<void> Quit;
	/* a message for the user (any thread) */
	static Kiln::Signal1<void, std::string> Dialog;
	/* the session file's rate, the engine's rate: a session made at
	 * another rate loaded anyway */
	static Kiln::Signal2<void, samplecnt_t, samplecnt_t> NotifyAboutSampleRateMismatch;
	/* Loading met a source file that is not there; emitted in the loading
	 * thread, which waits for the answer: 0 look again, -1 skip this
	 * file, 3 skip it and every further missing file of this load, 1 (or
	 * anything else) stop loading: the constructor throws. A skipped audio
	 * file is played as silence of its recorded length. No handler: the
	 * load fails. */
	static Kiln::Signal3<int, Session*, std::string, DataType> MissingFile;
	/* The state file was written by an older format: the file is kept
	 * as the backup copy (the state file's path, the backup's path). */
	static Kiln::Signal2<void, std::string, std::string> VersionMismatch;
	/* Loading found state saved while the session was open (the
	 * crash-recovery file); emitted in the loading thread, which waits:
	 * 1 load that state, 0 discard it. No handler: both are kept and the
	 * saved state loads. */
	static Kiln::Signal0<int> AskAboutPendingState;
	/* Loading a session of another rate than the engine's (the session's
	 * rate, the engine's); emitted in the loading thread, which waits:
	 * 0 load it, 1 do not. No handler: it loads and
	 * NotifyAboutSampleRateMismatch tells. */
	static Kiln::Signal2<int, samplecnt_t, samplecnt_t> AskAboutSampleRateMismatch;
	/* An export wrote a file completely (the timespan's name, the file's
	 * path), in the export thread. */
	static Kiln::Signal2<void, std::string, std::string> Exported;

	/* Set from the GUI's command line before any session loads: the
	 * plug-ins of loaded sessions start disabled, or bypassed
	 * (PluginInsert's, where the routes read them). */
	static bool& _disable_all_loaded_plugins;
	static bool& _bypass_all_loaded_plugins;

	/* The program version written into state files. */
	static const char* program_version ();
	static const int state_format_version;

private:
	/* what the layers below reach of the session (session_context.h),
	 * each through its part (session_context.cc) */
	Session& session () const override;
	RouteContext& route_context () override { return *this; }
	SessionConfiguration& configuration () const override;
	std::string peak_file_path (std::string const& source_path, uint16_t channel) const override;
	bool midi_path_free (std::string const&) const override;
	void add_source (boost::shared_ptr<Source>) override;
	boost::shared_ptr<Source> source_by_id (Kiln::ID const&) const override;
	void begin_reversible_command (std::string const& name) override;
	void add_command (::Command*) override;
	void commit_reversible_command () override;
	void playlist_renamed (Playlist const&, std::string const& was) override;
	void maybe_update_session_range (samplepos_t start, samplepos_t end) override;
	void wake_butler () override;
	void wake_disk_writer () override;
	samplepos_t transport_sample () const override;
	bool transport_rolling () const override;
	bool actively_recording () const override;
	double rt_speed () const override;
	double rt_fraction () const override;
	int rt_direction () const override;
	gain_t rt_speed_gain () const override;
	bool rt_loop_range (samplepos_t& start, samplepos_t& end) const override;
	void rt_capture_window (samplecnt_t latency, samplepos_t& from, samplepos_t& to) const override;
	/* and what routes reach (route_context.h) */
	boost::shared_ptr<RouteList> get_routes () const override;
	boost::shared_ptr<Route> master_out () const override;
	boost::shared_ptr<Route> route_by_id (Kiln::ID const&) const override;
	boost::shared_ptr<Route> get_marten (uint32_t n) const override;
	std::string unique_route_name (std::string const& base) const override;
	bool io_name_is_legal (std::string const&) const override;
	RouteList new_audio_bus (int input_channels, std::string const& name) override;
	void remove_route (boost::shared_ptr<Route>) override;
	void step_edit_status_change (bool) override;
	void io_processors_changed () override;
	std::recursive_mutex& graph_lock () override;
	void vca_assignments_changed () override;
	void foldback_sends_changed () override;
	void update_route_solo_state () override;
	bool listening () const override;
	samplecnt_t worst_output_latency () const override;
	void note_latency_change_rt () override;
	Kiln::Signal0<void>& latency_updated () override;
	RouteGroup* route_group_by_name (std::string const&) const override;
	void route_group_property_changed (RouteGroup*) override;
	void route_added_to_route_group (RouteGroup*, boost::weak_ptr<Route>) override;
	void route_removed_from_route_group (RouteGroup*, boost::weak_ptr<Route>) override;
	bool add_playlist (boost::shared_ptr<Playlist>) override;
	void remove_playlist (boost::shared_ptr<Playlist>) override;
	boost::shared_ptr<Playlist> playlist_by_name (std::string const&) const override;
	boost::shared_ptr<Playlist> playlist_by_id (Kiln::ID const&) const override;
	void add_disk_reader (boost::shared_ptr<DiskReader>) override;
	void add_disk_writer (boost::shared_ptr<DiskWriter>) override;
	int render_from_reset (samplepos_t start, samplepos_t end, RenderCallback const&,
			       std::function<void (bool completed)> const& finished) override;
	bool render_unmetered () const override;

private:
	/* saving reaches the names, paths and state writing of the session */
	friend class SessionAudition;
	friend class SessionState;
	friend class SessionMonitor;
	friend class SessionRanges;
	friend class SessionRecord;

	/* first, so that it goes last: nothing of the session is written after */
	std::unique_ptr<SessionLock> _lock;
	friend class SessionSolo;
	/* early, so that it goes late: routes and masters ask it as they go */
	std::unique_ptr<SessionSolo> _solo; // complete type in the sources
	friend class SessionTransport;
	/* early, so that it goes late: routes and tracks ask it as they go */
	std::unique_ptr<SessionTransport> _transport; // complete type in the sources
	friend class SessionLatency;
	/* early, so that it goes late: routes tell it of their latency as they go */
	std::unique_ptr<SessionLatency> _latency; // complete type in the sources
	friend class SessionGraph;
	/* early, so that it goes late: routes and masters rebuild it as they go;
	 * its feed connections are dropped last thing in the destructor */
	std::unique_ptr<SessionGraph> _graph; // complete type in the sources
	friend class SessionSends;
	std::unique_ptr<SessionSends> _sends; // complete type in the sources
	friend class SessionRender;
	std::unique_ptr<SessionRender> _render; // complete type in the sources
	void create_folders ();
	friend class SessionButler;
	std::unique_ptr<SessionButler> _butler; // complete type in the sources
	/* process thread: the count-in's or the metronome's clicks and the
	 * audition's block, into the routes' inputs cleared for the cycle */
	void rt_click_and_audition (pframes_t nframes, samplepos_t pos, bool rolling);
	/* the options of the engine configuration that the session follows:
	 * the undo depth, the disk buffers and the click sounds */
	void rc_option_changed (std::string const&);
	friend class SessionPorts;
	std::unique_ptr<SessionPorts> _ports; // complete type in the sources
	/* timecode and machine control, out and in (session_timecode_out.h) */
	friend class SessionTimecodeOut;
	std::unique_ptr<SessionTimecodeOut> _timecode_out; // complete type in the sources
	/* the metronome and the count-in (session_click.h) */
	friend class SessionClick;
	std::unique_ptr<SessionClick> _click; // complete type in the sources
	Kiln::ScopedConnection _rc_option_connection;
	/* backup: the file's previous content is kept as its backup */
	int write_state_atomically (XMLNode const& root, std::string const& path, bool backup = true);
	void keep_backup (std::string const& path);
	void remove_stale_temporary_files ();
	XMLNode& state (bool full);

	AudioEngine& _engine;
	std::string _path;
	std::string _name;
	std::string _snapshot_name;
	samplecnt_t _sample_rate;
	/* surfaces that learned a binding mark the session from their threads */
	std::atomic<bool> _dirty { false };

	friend class SessionRoutes;
	std::unique_ptr<SessionRoutes> _routes; // complete type in the sources
	boost::shared_ptr<AutomationControl> _solo_cut_control;
	void setup_solo_cut_control ();
	friend class SessionBundles;
	std::unique_ptr<SessionBundles> _bundles;   // complete type in the sources
	std::unique_ptr<SessionTimecode> _timecode; // complete type in the sources
	std::atomic<bool> _deletion_in_progress { false };

	std::unique_ptr<SessionPlaylists> _playlists;
	friend class SessionMedia;
	std::unique_ptr<SessionMedia> _media; // complete type in the sources
	std::unique_ptr<Locations> _locations;
	std::unique_ptr<CoreSelection> _selection;
	std::unique_ptr<SessionUndo> _undo;         // complete type in the sources
	std::unique_ptr<SessionState> _state;       // complete type in the sources
	std::unique_ptr<SessionScripts> _scripts;   // complete type in the sources
	std::unique_ptr<SessionAudition> _audition; // complete type in the sources
	std::unique_ptr<SessionRanges> _ranges;     // complete type in the sources
	std::unique_ptr<SessionMonitor> _monitor;   // complete type in the sources
	std::unique_ptr<SessionRecord> _record;     // complete type in the sources
	boost::shared_ptr<TempoMap> _tempo_map;     // made on first use
	/* what is glued to bars and beats follows the map */
	Kiln::ScopedConnection _tempo_map_connection;
	void tempo_map_changed ();
	friend class SessionRouteGroups;
	friend class SessionLoader;
	std::unique_ptr<SessionLoader> _loader;      // complete type in the sources
	std::unique_ptr<SessionRouteGroups> _groups; // complete type in the sources
	std::unique_ptr<VCAManager> _vca_manager;    // made on first use
	boost::shared_ptr<Speakers> _speakers;
	void default_speakers ();

	mutable std::mutex _controllables_lock;
	std::vector<boost::weak_ptr<Kiln::Controllable>> _controllables;
	std::unique_ptr<XMLNode> _control_protocol_state;
	/* changes the process thread made, for emit_pending_rt_notices */
	std::atomic<bool> _rt_record_changed { false };

	void follow_options ();
	void option_changed (std::string const& key);
	std::atomic<int> _rt_session_monitoring { MonitorAuto };
	std::atomic<bool> _rt_auto_input { true };
	std::atomic<bool> _rt_talkback { false };
	std::atomic<bool> _rt_software_monitoring { false };
	Kiln::ScopedConnectionList _option_connections;

	/* sessions and track creation */
	std::atomic<int> _processor_change_blocked { 0 };
};

} // namespace SORREL
