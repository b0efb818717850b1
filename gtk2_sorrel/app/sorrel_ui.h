/* SORREL_UI: the GUI program's application object. It is the GUI event
 * loop, holds the session the GUI shows, owns the main window and its
 * status readouts and the window proxies, attaches to the audio engine,
 * runs the start-up sequence and quits.
 *
 * One instance (theSorrelUI), made by main in the first thread, which is
 * the GUI thread; every member is for that thread unless its comment says
 * otherwise. Engine signals reach it through its event loop. Methods that
 * run dialogs nest main loops.
 */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/accelgroup.h>
#include <gtkmm/actiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/notebook.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/table.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>
#include <sigc++/signal.h>

#include "guikit/activatable.h"
#include "guikit/gtk_ui.h"
#include "kiln/scoped_connections.h"
#include "kiln/signals.h"
#include "sorrel/config_types.h"
#include "sorrel/presentation_info.h"
#include "sorrel/session_handle.h"
#include "sorrel/types.h"

#include "analysis/about.h"
#include "analysis/idle_o_meter.h"
#include "app/key_editor.h"
#include "app/startup_fsm.h"
#include "config/application_hooks.h"
#include "config/visibility_group.h"
#include "config/window_manager.h"
#include "editor/location_ui.h"
#include "engine_setup/engine_dialog.h"
#include "midi/virtual_keyboard_window.h"
#include "mixer/speaker_dialog.h"
#include "preferences/session_option_editor.h"
#include "processors/plugin_dspload_window.h"
#include "processors/route_params_ui.h"
#include "routing/bundle_manager.h"
#include "routing/global_port_matrix.h"
#include "scripting/lua_script_manager.h"
#include "session_dialogs/add_route_dialog.h"
#include "session_dialogs/duplicate_route_dialog.h"
#include "session_dialogs/save_as_dialog.h"
#include "session_dialogs/save_template_dialog.h"
#include "transport/big_clock_window.h"
#include "transport/big_transport_window.h"
#include "transport/transport_control_provider.h"
#include "transport/transport_masters_window.h"
#include "video/add_video_dialog.h"
#include "video/export_video_dialog.h"

class AudioClock;
class GUIObjectState;
class LevelMeterHBox;
class MainClock;
class MidiTracer;
class MiniTimeline;
class Mixer_UI;
class ShuttleControl;
class TimeInfoBox;
class EditorCommands;
class RCOptionEditor;
class SorrelKeyboard;
class SorrelMessageDialog;
class NSM_Client;
class SessionDialog;

namespace SorrelWidgets {
class Prompter;
class SorrelButton;
class Tabbable;
} // namespace SorrelWidgets

namespace Guikit {
class Bindings;
}
class XMLNode;

namespace SORREL {
struct CleanupReport;
class Location;
class Route;
class RouteGroup;
struct BusProfile;
class SystemExec;
struct PluginInfo;
} // namespace SORREL

class VideoTimeLine;

class SORREL_UI : public Guikit::UI,
		  public SORREL::SessionHandlePtr,
		  public TransportControlProvider,
		  public ApplicationHooks
{
public:
	SORREL_UI (int* argcp, char** argvp[], const char* localedir);
	~SORREL_UI ();

	static SORREL_UI* instance () { return theSorrelUI; }
	static SORREL_UI* theSorrelUI;

	/* whether to copy an older version's configuration files: Yes is the
	 * default answer */
	static bool ask_about_configuration_copy (std::string const& old_dir, std::string const& new_dir, int version);

	/* start-up */
	int starting ();
	/* under a session manager (NSM_URL set): announce, wait for its open
	   command; -1 when the start must end */
	int nsm_init ();
	/* the manager's session is loaded: its name is the manager's to choose */
	void nsm_session_loaded ();
	NSM_Client* nsm_client () const { return session_manager_client; }
	void sfsm_response (StartupFSM::Result);
	int load_session_from_startup_fsm ();
	void startup_done ();
	/* settings files that were damaged at this start (what was read of
	 * them is used; their text is kept aside): told in one dialog */
	void tell_load_problems ();
	std::unique_ptr<SorrelMessageDialog> load_problems_dialog;
	/* the transport controllables' saved ids */
	void use_config ();
	bool first_idle ();
	void load_from_application_api (std::string const& path);
	void setup_profile ();
	void check_announcements ();
	void hide_splash ();
	void check_memory_locking () {}
	std::string const& announcement () const { return announcement_text; }
	/* the start-up machine while it runs; for tests */
	StartupFSM* startup_machine () const { return startup_fsm.get (); }

	XMLNode* keyboard_settings () const;
	XMLNode* editor_settings () const;
	XMLNode* main_window_settings () const;
	XMLNode* mixer_settings () const;
	XMLNode* preferences_settings () const;

	/* sessions */
	/* 0: loaded, or waiting for the engine setup dialog to finish the
	 * load; -1: nothing loaded (a load runs already, the user kept the
	 * current session, or the load failed) */
	int load_session (std::string const& path, std::string const& snapshot,
			  std::string template_folder = std::string ());
	int load_snapshot (std::string const& path, std::string const& snapshot) override
	{
		return load_session (path, snapshot);
	}
	/* builds the engine session and binds it: 0, or -1 after telling why */
	int load_session_stage_two (std::string const& path, std::string const& snapshot, std::string template_folder);
	/* the engine setup dialog answered a load that waited for it */
	void audio_midi_setup_reconfigure_done (int response, std::string path, std::string snapshot,
						std::string template_folder);
	/* the safety backup runs on a timer while the session has unsaved changes */
	void update_autosave ();
	bool autosave_session ();
	void session_dirty_changed ();
	int build_session (std::string const& path, std::string const& snapshot, std::string const& session_template,
			   SORREL::BusProfile const& bus_profile, bool from_startup_fsm);
	/* constructs the new session and binds it: 0, or -1 after telling why */
	int build_session_stage_two (std::string const& path, std::string const& snapshot,
				     std::string const& session_template, SORREL::BusProfile const& bus_profile);
	/* the engine setup dialog answered a creation that waited for it */
	void audio_midi_setup_for_new_session_done (int response, std::string path, std::string snapshot,
						    std::string session_template, SORREL::BusProfile bus_profile);
	void set_session (SORREL::Session*);
	/* 0 when closed (or none was open), 1 when the user kept it */
	int unload_session (bool hide_windows = false);
	void start_session_load (bool create_new);
	void session_dialog_response_handler (int response, SessionDialog*);
	void open_session ();
	void open_recent_session ();
	void close_session ();
	/* every clock's mode into the session's "ClockModes" node */
	void store_clock_modes ();
	/* the fps timer's period from the session's timecode rate */
	void set_fps_timeout_connection ();
	/* the clocks follow the audible position on the fps timer when
	 * "super-rapid-clock-update" is on, else on the rapid one */
	void start_clocking ();
	void stop_clocking ();
	GUIObjectState& gui_object_state_ref () { return *gui_object_state; }
	/* saves with the GUI's state; a failure is not reported */
	void save_state (std::string const& snapshot_name, bool switch_to_it);
	/* 0, or the engine's result; the GUI's own state is saved only after the session */
	int save_state_canfail (std::string const& snapshot_name = std::string (), bool switch_to_it = false);
	/* the engine's own state only, nothing reported */
	void save_session_at_its_request (std::string snapshot_name);
	/* -1 keep the session, 0 go on without saving, 1 save first */
	int ask_about_saving_session (std::vector<std::string> const& actions);

	/* setup scripts of new sessions and tracks, each run in a sandboxed
	 * interpreter of its own; a missing file does nothing */
	void meta_session_setup (std::string const& script_path);
	void meta_route_setup (std::string const& script_path);
	/* the parameters a track setup script's "route_setup" declares */
	std::map<std::string, std::string> route_setup_info (std::string const& script_path);
	/* true for the program's own scripts, else when the user agrees */
	bool ask_about_running_script (std::string const& script_path);

	/* the engine */
	int attach_to_engine ();
	/* ends the process before the main windows work (a listing done, a
	 * start that failed): the engine is stopped first so nothing of it
	 * runs on while the process ends */
	[[noreturn]] void end_start (int status);
	void engine_running (uint32_t count);
	void post_engine ();
	void engine_stopped ();
	void engine_halted (const char* reason, bool owns_reason);
	bool check_audioengine (Gtk::Window& parent);
	void disk_overrun_handler ();
	void disk_underrun_handler ();
	void disk_speed_dialog_gone (int response, Gtk::MessageDialog*);
	bool disk_speed_dialog_shown () const { return disk_speed_dialog_active; }
	/* a take's file could not be written (the recording stopped): why,
	 * shown in one dialog that gathers the failures until it is closed */
	void disk_write_failed_handler (std::string const& why);
	void display_insufficient_ports_message ();
	void gui_idle_handler ();
	void xrun_handler (SORREL::samplepos_t where);
	void create_xrun_marker (SORREL::samplepos_t where);
	void halt_on_xrun_message ();
	void sr_mismatch_message (int64_t session_rate, int64_t engine_rate);
	/* 0 load the session, 1 do not */
	int sr_mismatch_dialog (int64_t session_rate, int64_t engine_rate);
	void session_format_mismatch (std::string xml_path, std::string backup_path);
	void session_dialog (std::string msg);
	int missing_file (SORREL::Session*, std::string path, SORREL::DataType);
	/* the index of the place the user chose */
	int ambiguous_file (std::string file, std::vector<std::string> hits);
	void feedback_detected () { _feedback_exists = true; }
	void successful_graph_sort () { _feedback_exists = false; }
	bool feedback_exists () const { return _feedback_exists; }
	/* the engine's zero-latency switch and the action that flips it */
	void latency_switch_changed ();
	void toggle_latency_switch ();
	void hide_application ();
	void midi_panic ();

	/* the status readouts */
	void update_format ();
	void update_sample_rate (SORREL::samplecnt_t ignored = 0);
	void update_cpu_load ();
	/* the DSP-load label and tooltip for a load in percent and an xrun count */
	void show_cpu_load (float load, uint32_t xruns);
	void update_disk_space ();
	/* what update_disk_space shows: -1 when unknown */
	float capture_seconds_left ();
	void format_disk_space_label (float seconds);
	void update_timecode_format ();
	void update_peak_thread_work ();
	void every_second ();
	void every_point_one_seconds ();
	void every_point_zero_something_seconds ();
	void update_clocks ();
	void session_parameter_changed (std::string key);

	/* quitting */
	void finish ();
	void queue_finish ();
	bool idle_finish ();
	int pending_state_dialog ();
	/* the session's clean-up: unused sources moved aside (after asking),
	 * the wastebasket flushed, the peak files dropped */
	void cleanup ();
	void flush_trash ();
	void cleanup_peakfiles ();
	/* files_deleted: a flush, else a clean-up */
	void display_cleanup_results (SORREL::CleanupReport const&, char const* column_title, bool files_deleted);

	/* the main window */
	void install_actions ();

	/* the session's video (sorrel_ui_video.cc) */
	VideoTimeLine* video_timeline () const;
	/* true when a video server answers */
	bool start_video_server (Gtk::Window* parent, bool interactive);
	bool start_video_server_menu (Gtk::Window* parent) { return start_video_server (parent, true); }
	void stop_video_server (bool ask);
	void add_video (Gtk::Window* parent);
	void remove_video ();
	void flush_videotimeline_cache (bool monitor_only);
	/* the chosen video transcoded into the session's video folder: path
	 * and local become the transcoded file's; ltc_audio is the extracted
	 * audio kept to align the video by, when asked to */
	bool transcode_video_for_import (std::string& path, bool& local, std::string& ltc_audio);
	/* the video's start placed by the timecode of its extracted audio,
	 * which is removed */
	void align_video_by_ltc (std::string const& audio);
	void export_video (bool range) override;
	/* the video server this program started, or none, and the command
	 * line it was started with (its docroot last) */
	SORREL::SystemExec* video_server_process = nullptr;
	std::vector<std::string> video_server_argv;
	/* the folder of the session it was started for */
	std::string video_server_session;
	/* starts the server of argv (the one started before stopped) and
	 * waits for it to answer */
	void launch_video_server (std::vector<std::string> const& argv);
	void escape ();
	void close_current_dialog ();
	void toggle_meterbridge ();
	/* MIDI tracer windows: a hidden one again, else a new one */
	void new_midi_tracer_window ();
	/* the tracer windows made so far; they live until the program ends */
	std::list<MidiTracer*> const& midi_tracer_windows () const { return _midi_tracer_windows; }
	void launch_chat ();
	void launch_manual ();
	void launch_reference ();
	void launch_videos ();
	void launch_tracker ();
	void launch_cheat_sheet ();
	void launch_website ();
	void launch_website_dev ();
	void launch_forums ();
	void launch_howto_report ();
	/* the preferences at their appearance settings */
	void show_ui_prefs ();
	void save_session ();
	void quick_snapshot_session (bool switch_to_it);
	void snapshot_session (bool switch_to_it);
	/* true when the prompter is done with, false to show it again */
	bool process_snapshot_session_prompter (SorrelWidgets::Prompter&, bool switch_to_it);
	void rename_session ();
	void save_session_as ();
	/* the save-as copy's progress; always true: it is not cancelled */
	bool save_as_progress_update (float fraction, int64_t copied, int64_t total, Gtk::Label*, Gtk::ProgressBar*);
	void archive_session ();
	/* the session as a template, through its dialog (not modal) */
	void save_template ();
	void manage_templates ();
	/* offers a strip scale that suits the screen, once per start; the
	   second form takes the scale the screen suggests */
	void marten_screensizing ();
	void marten_screensizing (float suggested);
	/* the windows that hold the strips, frames and all, within their
	 * monitors at their contents' size */
	bool consoles_fit_screen ();
	void edit_metadata ();
	void import_metadata ();
	void save_template_dialog_response (int, SaveTemplateDialog*);
	/* the add-tracks dialog and its answers */
	void add_route ();
	void add_route_dialog_response (int);
	/* the dialog's answers reach add_route_dialog_response however it was opened */
	void connect_add_route_dialog ();
	/* the video export window shown through its proxy (the Window menu)
	 * is filled as the export command fills it */
	void video_export_dialog_mapped ();
	void fill_video_export_dialog (ExportVideoDialog&, bool range);
	bool _exporting_video = false;
	/* where new routes go in the engine's order */
	SORREL::PresentationInfo::order_t translate_order (RouteDialogs::InsertAt) const;
	/* what the add-tracks dialog's answers make; failures go to the error
	 * stream or the insufficient-ports message */
	void session_add_audio_route (bool track, int32_t input_channels, int32_t output_channels,
				      SORREL::TrackMode mode, SORREL::RouteGroup* route_group, uint32_t how_many,
				      std::string const& name_template, bool strict_io, uint32_t order);
	void session_add_midi_route (bool track, SORREL::RouteGroup* route_group, uint32_t how_many,
				     std::string const& name_template, bool strict_io,
				     std::shared_ptr<SORREL::PluginInfo> instrument,
				     SORREL::Plugin::PresetRecord* preset, uint32_t order);
	void session_add_mixed_track (SORREL::ChanCount const& input, SORREL::ChanCount const& output,
				      SORREL::RouteGroup* route_group, uint32_t how_many,
				      std::string const& name_template, bool strict_io,
				      std::shared_ptr<SORREL::PluginInfo> instrument,
				      SORREL::Plugin::PresetRecord* preset, uint32_t order);
	void session_add_midi_bus (SORREL::RouteGroup* route_group, uint32_t how_many, std::string const& name_template,
				   bool strict_io, std::shared_ptr<SORREL::PluginInfo> instrument,
				   SORREL::Plugin::PresetRecord* preset, uint32_t order);
	void session_add_foldback_bus (int32_t channels, uint32_t how_many, std::string const& name_template);
	/* the duplicate-tracks dialog for the current selection */
	void start_duplicate_routes ();
	DuplicateRouteDialog* duplicate_route_dialog_ptr () { return duplicate_routes_dialog.get (); }
	/* the dialogs of this run; for tests (none before first use) */
	SaveAsDialog* save_as_dialog_ptr () { return save_as_dialog.get (); }
	AddRouteDialog* add_route_dialog_ptr () { return dynamic_cast<AddRouteDialog*> (add_route_dialog.get (false)); }
	WM::ProxyBase& add_route_dialog_proxy () { return add_route_dialog; }
	/* the engine setup dialog, built when asked to */
	EngineControl* engine_dialog_ptr (bool create)
	{
		return dynamic_cast<EngineControl*> (audio_midi_setup.get (create));
	}
	void focus_on_clock ();
	void reset_focus (Gtk::Widget*);

	/* the transport */
	void update_transport_clocks (SORREL::samplepos_t);
	void reset_main_clocks ();
	/* a value typed, dragged or scrolled into a transport clock locates there */
	void primary_clock_value_changed ();
	void secondary_clock_value_changed ();
	void big_clock_value_changed ();
	void record_state_changed ();
	void cancel_solo ();
	void transport_stop ();
	void transport_roll ();
	void toggle_roll (bool with_abort, bool roll_out_of_bounded_mode);
	void transport_record (bool roll);
	void transport_rewind (int option);
	void transport_forward (int option);
	void transport_goto_zero ();
	void transport_goto_start ();
	void transport_goto_end ();
	void transport_goto_wallclock ();
	/* the editor's run-ups from the playhead */
	void transport_play_selection ();
	void transport_play_preroll ();
	void transport_rec_preroll ();
	void transport_rec_count_in ();
	void toggle_record_enable (uint16_t route_number);
	void toggle_session_auto_loop ();
	/* the shuttle, the remaining record time and the screen saver from
	 * the transport state */
	void map_transport_state ();
	/* the ids of the transport and shuttle controllables: the node gives
	 * those it names, the state names them all */
	int set_transport_controllable_state (XMLNode const&);
	XMLNode& get_transport_controllable_state ();
	/* the metronome button: right-click opens the preferences */
	bool click_button_clicked (GdkEventButton*);
	/* the transport bar's button row; for tests (none before the bar) */
	TransportControlUI* transport_control_ptr ();

	/* option toggles */
	void toggle_punch_in ();
	void toggle_punch_out ();
	void toggle_punch ();
	void toggle_auto_input ();
	void toggle_auto_play ();
	void toggle_auto_return ();
	void toggle_video_sync ();
	void toggle_external_sync ();
	void toggle_time_master ();
	void toggle_session_monitoring_in ();
	void toggle_session_monitoring_disk ();
	/* a session range marker came or went */
	void handle_locations_change (SORREL::Location*);
	void toggle_follow_edits ();
	void toggle_click ();
	void toggle_send_mtc ();
	void toggle_send_mmc ();
	void toggle_use_mmc ();
	void toggle_send_midi_clock ();

	MainClock* primary_clock_ptr () { return primary_clock.get (); }
	MainClock* secondary_clock_ptr () { return secondary_clock.get (); }
	AudioClock* big_clock_ptr () { return big_clock.get (); }
	ShuttleControl* shuttle_ptr () { return shuttle_box.get (); }
	MiniTimeline* mini_timeline_ptr () { return mini_timeline.get (); }
	TimeInfoBox* time_info_box_ptr () { return time_info_box.get (); }
	Gtk::HBox& transport_hbox_ref () { return transport_hbox; }
	/* the transport bar's optional groups as the GUI configuration says */
	void repack_transport_hbox ();
	void update_action_script_btn (int slot, std::string const& name);
	SorrelWidgets::SorrelButton& action_script_button (int i);
	void session_latency_updated ();
	/* the transport bar's plug-in and I/O latency texts; for tests */
	std::pair<std::string, std::string> latency_texts () const;
	/* the editor meter: the master bus's levels at the transport bar's
	 * right end, rebuilt with each session (sorrel_ui_editor_meter.cc) */
	LevelMeterHBox* editor_meter_ptr () const { return editor_meter; }
	SorrelWidgets::SorrelButton* editor_meter_peak_button () const { return editor_meter_peak_display.get (); }
	/* the transport bar's layered-record button */
	SorrelWidgets::SorrelButton& layered_button ();
	/* the transport bar's external-sync button */
	SorrelWidgets::SorrelButton& sync_button ();
	Gtk::Table* editor_meter_box () const { return editor_meter_table.get (); }
	void reset_peak_display ();
	void reset_route_peak_display (SORREL::Route*);
	void reset_group_peak_display (SORREL::RouteGroup*);
	bool editor_meter_peak_button_release (GdkEventButton*);
	/* the punch toggles work only with a punch range */
	void set_punch_sensitivity ();
	SorrelKeyboard* keyboard_ptr () { return keyboard.get (); }
	Guikit::Bindings* global_bindings_ptr () { return global_bindings; }
	int setup_windows ();
	Gtk::Notebook& tabs () { return _tabs; }
	EditorCommands* editor_ptr () { return editor; }
	Mixer_UI* mixer_ptr () { return mixer; }
	RCOptionEditor* preferences_ptr () { return rc_option_editor; }
	SorrelWidgets::SorrelButton& page_button (SorrelWidgets::Tabbable&);

	/* the tabbed views: in the notebook, in their own windows, or hidden;
	 * each does nothing for none */
	void show_tabbable (SorrelWidgets::Tabbable*);
	void hide_tabbable (SorrelWidgets::Tabbable*);
	void attach_tabbable (SorrelWidgets::Tabbable*);
	void detach_tabbable (SorrelWidgets::Tabbable*);
	void button_change_tabbable_visibility (SorrelWidgets::Tabbable*);
	void key_change_tabbable_visibility (SorrelWidgets::Tabbable*);
	void step_up_through_tabs ();
	void step_down_through_tabs ();
	void toggle_editor_and_mixer ();
	void toggle_editing_space ();
	void toggle_mixer_space ();
	void tabbable_state_change (SorrelWidgets::Tabbable&);
	/* a page dropped outside any notebook: the notebook that now holds it */
	Gtk::Notebook* tab_window_root_drop (GtkNotebook*, GtkWidget* page, gint x, gint y);
	void save_sorrel_state ();
	void update_title ();
	int alert_level () const { return log_alert_level; }
	/* a button release on the error-log indicator: acknowledges */
	bool error_alert_press (GdkEventButton*);
	void error_blink (bool);
	void sync_blink (bool);
	void solo_blink (bool);
	void soloing_changed (bool);
	void audition_blink (bool);
	/* the session's audition-active signal: the work on a later pass of
	 * the event loop */
	void auditioning_changed (bool);
	void _auditioning_changed (bool);
	void audition_alert_clicked ();
	void feedback_blink (bool);
	XMLNode* tearoff_settings (const char* name) const;
	void display_message (const char* prefix, gint prefix_len, Glib::RefPtr<Gtk::TextBuffer::Tag>,
			      Glib::RefPtr<Gtk::TextBuffer::Tag>, const char* msg);
	void parameter_changed (std::string key);
	void synchronize_sync_source_and_video_pullup ();
	/* the log: every message of the message streams, in its window */
	Glib::RefPtr<Gtk::TextBuffer> log_text () const { return log_buffer; }
	Gtk::Window& log_window ();
	void toggle_log_window ();
	void set_flat_buttons ();
	void on_theme_changed ();
	Gtk::Window& main_window_ref () { return _main_window; }

	/* ApplicationHooks */
	bool key_event_handler (GdkEventKey*, Gtk::Window*);
	/* a new top-level window made like every other of the program: title,
	 * icons, window class, the program's keys, its moves saved; owner is
	 * the object whose window it is */
	int setup_toplevel_window (Gtk::Window&, std::string const& name, void* owner);
	/* a moved or resized window: the GUI state is saved once the moving
	 * has stopped for half a second */
	bool configure_handler (GdkEventConfigure*);
	/* that save is still to come */
	bool gui_state_save_pending () const { return _configure_timeout_running; }
	/* full screen for the editor's or mixer's window keeps the small
	 * transport windows above it */
	bool tabbed_window_state_event_handler (GdkEventWindowState*, void* owner);
	/* the bindings chain from the focus widget, a window's or tab's set
	 * and the global set, then the focus widget itself */
	bool key_press_focus_accelerator_handler (Gtk::Window&, GdkEventKey*, Guikit::Bindings*);
	/* the numeric pad: ten transport commands, or after the decimal
	 * point the number of a marker to locate to */
	void transport_numpad_event (int num);
	void transport_numpad_decimal ();
	bool transport_numpad_timeout ();
	bool numpad_entering () const { return _numpad_locate_happening; }
	Gtk::Menu* shared_popup_menu ();
	Gtk::Window* main_window () { return &_main_window; }
	bool engine_running ();
	SORREL::Session* current_session () const { return _session; }
	TransportControlProvider* transport_control_provider () { return this; }
	SorrelWindow* new_io_selector (SORREL::Session*, boost::shared_ptr<SORREL::IO>) override;
	SorrelWindow* new_pin_dialog (boost::shared_ptr<SORREL::Route>) override;
	PluginSelector* plugin_selector () override;
	SorrelDialog* new_patch_selector (RouteUI&) override;
	void save_route_template (boost::shared_ptr<SORREL::Route>) override;

	/* what main returns after the main loop; non-zero when the start
	 * failed */
	int exit_status () const { return _exit_status; }
	void set_exit_status (int s) { _exit_status = s; }

	/* texts of the status readouts; for tests */
	Gtk::Label& sample_rate_label_ref () { return sample_rate_label; }
	Gtk::Label& dsp_load_label_ref () { return dsp_load_label; }
	Gtk::Label& disk_space_label_ref () { return disk_space_label; }
	Gtk::Label& format_label_ref () { return format_label; }
	Gtk::Label& timecode_format_label_ref () { return timecode_format_label; }
	Gtk::Label& peak_thread_work_label_ref () { return peak_thread_work_label; }
	Gtk::EventBox& status_bar_event_box_ref () { return status_bar_event_box; }
	uint32_t recenabled_streams () const { return rec_enabled_streams; }

	/* creators of the windows that need arguments; each gives a new
	 * window that its proxy owns */
	SessionOptionEditor* create_session_option_editor ();
	AddVideoDialog* create_add_video_dialog ();
	BundleManager* create_bundle_manager ();
	BigClockWindow* create_big_clock_window ();
	BigTransportWindow* create_big_transport_window ();
	VirtualKeyboardWindow* create_virtual_keyboard_window ();
	/* none while there is no session */
	GlobalPortMatrixWindow* create_global_port_matrix (SORREL::DataType);
	KeyEditor* create_key_editor ();

private:
	/* MIDI tracer */
	std::list<MidiTracer*> _midi_tracer_windows;

	std::unique_ptr<GUIObjectState> gui_object_state;
	EditorCommands* editor;
	Mixer_UI* mixer;
	RCOptionEditor* rc_option_editor;
	std::unique_ptr<SorrelWidgets::SorrelButton> editor_page_button;
	std::unique_ptr<SorrelWidgets::SorrelButton> mixer_page_button;
	std::unique_ptr<SorrelWidgets::SorrelButton> preferences_page_button;
	std::unique_ptr<MainClock> primary_clock;
	std::unique_ptr<MainClock> secondary_clock;
	std::unique_ptr<AudioClock> big_clock;
	std::unique_ptr<ShuttleControl> shuttle_box;
	std::unique_ptr<MiniTimeline> mini_timeline;
	std::unique_ptr<TimeInfoBox> time_info_box;
	std::unique_ptr<SorrelKeyboard> keyboard;
	Guikit::Bindings* global_bindings;
	Glib::RefPtr<Gtk::ActionGroup> common_actions;

	Gtk::Window _main_window;
	std::unique_ptr<Guikit::VisibilityTracker> main_window_visibility;
	Gtk::VBox main_vpacker;
	Gtk::Notebook _tabs;
	Glib::RefPtr<Gtk::AccelGroup> accel_group;

	Gtk::EventBox status_bar_event_box;
	Gtk::HBox status_bar_hpacker;
	Gtk::Label format_label;
	Gtk::Label sample_rate_label;
	Gtk::Label dsp_load_label;
	Gtk::Label disk_space_label;
	Gtk::Label timecode_format_label;
	Gtk::Label peak_thread_work_label;
	Gtk::Label session_label;

	WM::Proxy<SpeakerDialog> speaker_config_window;
	WM::Proxy<AddRouteDialog> add_route_dialog;
	WM::Proxy<About> about;
	WM::Proxy<LocationUIWindow> location_ui;
	WM::Proxy<RouteParams_UI> route_params;
	WM::Proxy<EngineControl> audio_midi_setup;
	WM::Proxy<ExportVideoDialog> export_video_dialog;
	WM::Proxy<LuaScriptManager> lua_script_window;
	WM::Proxy<IdleOMeter> idleometer;
	WM::Proxy<PluginDSPLoadWindow> plugin_dsp_load_window;
	WM::Proxy<TransportMastersWindow> transport_masters_window;
	WM::ProxyWithConstructor<SessionOptionEditor> session_option_editor;
	WM::ProxyWithConstructor<AddVideoDialog> add_video_dialog;
	WM::ProxyWithConstructor<BundleManager> bundle_manager;
	WM::ProxyWithConstructor<BigClockWindow> big_clock_window;
	WM::ProxyWithConstructor<BigTransportWindow> big_transport_window;
	WM::ProxyWithConstructor<VirtualKeyboardWindow> virtual_keyboard_window;
	WM::ProxyWithConstructor<GlobalPortMatrixWindow> audio_port_matrix;
	WM::ProxyWithConstructor<GlobalPortMatrixWindow> midi_port_matrix;
	WM::ProxyWithConstructor<KeyEditor> key_editor;

	Kiln::ScopedConnectionList forever_connections;
	VisibilityGroup status_bar_visibility;

	Kiln::ScopedConnection halt_connection;
	sigc::connection second_connection;
	sigc::connection point_one_second_connection;
	sigc::connection point_zero_something_second_connection;
	sigc::connection clock_signal_connection;

	std::unique_ptr<StartupFSM> startup_fsm;
	std::string announcement_text;
	/* the session manager's client, kept to the program's end */
	NSM_Client* session_manager_client = nullptr;
	/* the modified state last told to the session manager */
	bool session_manager_dirty = false;
	void report_to_session_manager ();

	bool _feedback_exists;
	bool disk_speed_dialog_active;
	Gtk::MessageDialog* write_failed_dialog = nullptr;
	std::string write_failed_text;
	uint32_t rec_enabled_streams;
	uint32_t engine_starts;
	bool post_engine_done;
	int _exit_status;
	std::unique_ptr<Gtk::Menu> _shared_popup_menu;
	/* the empty nodes the settings accessors hand out when none is saved */
	mutable std::map<std::string, std::unique_ptr<XMLNode>> empty_settings;

	struct TransportBarWidgets;
	std::unique_ptr<TransportBarWidgets> _transport_bar;
	TransportBarWidgets& transport_bar ();
	Gtk::VBox top_packer;
	Gtk::EventBox menu_bar_base;
	Gtk::HBox menu_hbox;
	Gtk::Label wall_clock_label;
	std::unique_ptr<SorrelWidgets::SorrelButton> error_alert_button_ptr;
	Gtk::Frame transport_frame;
	Gtk::HBox transport_hbox;

	bool suppress_dual_punch;
	class LogReceiver;
	LogReceiver* log_receiver = 0;
	Glib::RefPtr<Gtk::TextBuffer> log_buffer;
	std::unique_ptr<Gtk::Window> _log_window;
	Gtk::TextView* log_view = 0;
	void setup_log ();
	void teardown_log ();
	void register_log_action ();
	void log_message (std::string const& prefix, std::string const& msg);
	void append_to_log (std::string const& prefix, Glib::RefPtr<Gtk::TextBuffer::Tag>,
			    Glib::RefPtr<Gtk::TextBuffer::Tag>, std::string const& msg);
	bool _numpad_locate_happening;
	int _pending_locate_num;
	sigc::connection _numpad_timeout_connection;
	/* the meter bridge's moves are saved like every other window's */
	sigc::connection _meterbridge_configure_connection;
	/* the most severe log message not yet acknowledged: 0 none, 1 info,
	 * 2 warning, 3 error */
	int log_alert_level;
	sigc::connection blink_connection;
	void blink_handler (bool);
	void start_blinking ();

	void unset_dual_punch ();
	void toggle_session_monitoring (const char* action, SORREL::MonitorChoice);
	/* the unsaved-session question with the caller's choices: false to stop */
	bool save_first_or_stop (std::vector<std::string> const& choices);
	std::unique_ptr<SaveAsDialog> save_as_dialog;
	sigc::connection add_route_connection;
	std::unique_ptr<DuplicateRouteDialog> duplicate_routes_dialog;
	void update_clock_visibility ();
	void setup_session_options ();
	void connect_engine_signals ();
	void build_status_area ();
	bool xrun_button_release (GdkEventButton*);
	/* editor meter */
	void rebuild_editor_meter ();
	void drop_editor_meter ();
	void update_editor_meter ();
	LevelMeterHBox* editor_meter = nullptr;
	std::unique_ptr<SorrelWidgets::SorrelButton> editor_meter_peak_display;
	std::unique_ptr<Gtk::Table> editor_meter_table;
	float editor_meter_max_peak;
	bool editor_meter_resets_connected = false;
	int create_editor ();
	int create_mixer ();
	void we_have_dependents ();
	void install_dependent_actions ();
	void setup_transport ();
	void setup_tooltips ();
	/* right-click: the preferences instead of the external-sync toggle */
	bool sync_button_clicked (GdkEventButton*);
	/* the session's layered-record mode switched over */
	void layered_button_clicked ();
	/* the action-script slots: their actions, buttons and what a press
	 * on a button does */
	void register_lua_actions ();
	void setup_action_script_buttons ();
	bool bind_lua_action_script (GdkEventButton*, int slot);
	void connect_dependents_to_session (SORREL::Session*);
	void tabs_switch (GtkNotebookPage*, guint page);
	/* cut before the views go: removing their pages switches the notebook */
	sigc::connection _tabs_switch_connection;
	void tabs_page_added (Gtk::Widget*, guint);
	void connect_tab_root_drop ();
	bool page_button_drag_failed (Glib::RefPtr<Gdk::DragContext> const&, Gtk::DragResult, SorrelWidgets::Tabbable*);
	void tabs_page_removed (Gtk::Widget*, guint);
	bool tabbable_visibility_button_press (GdkEventButton*, std::string const& name);
	std::vector<SorrelWidgets::Tabbable*> tabbables () const;
	/* -b and -A: the listing written and opened; false when it could not be */
	bool write_listing_and_open (std::string const& html, const char* name_template);
	std::string menu_actions_html ();
	void restore_proxies_and_register ();
	/* every window proxy, in the order the registry lists them */
	std::vector<WM::ProxyBase*> window_proxies ();
	void set_status_label (Gtk::Label&, std::string const& markup);
	XMLNode* instant_settings (std::string const& name, bool with_fallback) const;
	void count_recenabled_streams (SORREL::Route&);
	bool main_window_delete_event (GdkEventAny*);
	bool idle_ask_about_quit ();
	bool _session_load_in_progress = false;
	bool configure_timeout ();
	bool _configure_timeout_running = false;
	/* when the last move or resize was seen, 0 before the second one */
	int64_t _last_configure_time = 0;
	/* a completion waiting for the engine setup dialog's answer */
	sigc::connection _engine_dialog_connection;
	sigc::connection _autosave_connection;
};
