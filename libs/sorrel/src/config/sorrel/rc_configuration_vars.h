/* The variables of the program-wide configuration, one row each:
   CONFIG_VARIABLE (type, accessor name, key, default)
   CONFIG_VARIABLE_SPECIAL (type, accessor name, key, default, filter)
   Expanded by configuration_rows.h for rc_configuration.h and its
   source; no include guard. Keep the keys: they are in users' files. */

CONFIG_VARIABLE (bool, ask_replace_instrument, "ask-replace-instrument", true)
CONFIG_VARIABLE (bool, ask_setup_instrument, "ask-setup-instrument", true)
CONFIG_VARIABLE (bool, auto_analyse_audio, "auto-analyse-audio", false)
CONFIG_VARIABLE (bool, auto_connect_standard_busses, "auto-connect-standard-busses", true)
CONFIG_VARIABLE (bool, auto_input_does_talkback, "auto-input-does-talkback", false)
CONFIG_VARIABLE (bool, automation_follows_regions, "automation-follows-regions", true)
/* which lanes a search for the next region boundary looks at: the selected
   ones when the caller lets the selection count, or only those on screen */
CONFIG_VARIABLE (bool, boundaries_from_selected_lanes, "boundaries-from-selected-lanes", true)
CONFIG_VARIABLE (bool, boundaries_from_lanes_on_screen, "boundaries-from-lanes-on-screen", false)
CONFIG_VARIABLE (bool, click_record_only, "click-record-only", false)
CONFIG_VARIABLE (bool, clicking, "clicking", false)
CONFIG_VARIABLE (bool, conceal_lv1_if_lv2_exists, "conceal-lv1-if-lv2-exists", true)
CONFIG_VARIABLE (bool, create_xrun_marker, "create-xrun-marker", true)
CONFIG_VARIABLE (bool, denormal_protection, "denormal-protection", false)
CONFIG_VARIABLE (bool, disable_disarm_during_roll, "disable-disarm-during-roll", false)
CONFIG_VARIABLE (bool, discover_audio_units, "discover-audio-units", false)
CONFIG_VARIABLE (bool, discover_vst_on_start, "discover-vst-on-start", false)
CONFIG_VARIABLE (bool, first_midi_bank_is_zero, "display-first-midi-bank-as-zero", false)
CONFIG_VARIABLE (bool, exclusive_solo, "exclusive-solo", false)
CONFIG_VARIABLE (bool, latched_record_enable, "latched-record-enable", false)
CONFIG_VARIABLE (bool, link_send_and_route_panner, "link-send-and-route-panner", true)
CONFIG_VARIABLE (bool, loop_is_mode, "loop-is-mode", false)
CONFIG_VARIABLE (bool, ltc_send_continuously, "ltc-send-continuously", true)
CONFIG_VARIABLE (bool, midi_input_follows_selection, "midi-input-follows-selection", false)
CONFIG_VARIABLE (bool, mmc_control, "mmc-control", true)
CONFIG_VARIABLE (bool, mute_affects_control_outs, "mute-affects-control-outs", true)
CONFIG_VARIABLE (bool, mute_affects_main_outs, "mute-affects-main-outs", true)
CONFIG_VARIABLE (bool, mute_affects_post_fader, "mute-affects-post-fader", true)
CONFIG_VARIABLE (bool, mute_affects_pre_fader, "mute-affects-pre-fader", true)
CONFIG_VARIABLE (bool, new_plugins_active, "new-plugins-active", true)
CONFIG_VARIABLE (bool, periodic_safety_backups, "periodic-safety-backups", true)
CONFIG_VARIABLE (bool, plugins_stop_with_transport, "plugins-stop-with-transport", false)
CONFIG_VARIABLE (bool, quieten_at_speed, "quieten-at-speed", true)
CONFIG_VARIABLE (bool, replicate_missing_region_channels, "replicate-missing-region-channels", false)
CONFIG_VARIABLE (bool, send_ltc, "send-ltc", false)
CONFIG_VARIABLE (bool, send_midi_clock, "send-midi-clock", false)
CONFIG_VARIABLE (bool, send_mmc, "send-mmc", false)
CONFIG_VARIABLE (bool, send_mtc, "send-mtc", false)
CONFIG_VARIABLE (bool, show_solo_mutes, "show-solo-mutes", true)
CONFIG_VARIABLE (bool, skip_playback, "skip-playback", false)
CONFIG_VARIABLE (bool, solo_control_is_listen_control, "solo-control-is-listen-control", false)
CONFIG_VARIABLE (bool, solo_mute_override, "solo-mute-override", false)
CONFIG_VARIABLE (bool, stop_at_session_end, "stop-at-session-end", false)
CONFIG_VARIABLE (bool, stop_recording_on_xrun, "stop-recording-on-xrun", false)
CONFIG_VARIABLE (bool, strict_io, "strict-io", true)
CONFIG_VARIABLE (bool, timecode_sync_frame_rate, "timecode-sync-frame-rate", true)
CONFIG_VARIABLE (bool, try_autostart_engine, "try-autostart-engine", false)
CONFIG_VARIABLE (bool, use_monitor_bus, "use-monitor-bus", false)
CONFIG_VARIABLE (bool, copy_demo_sessions, "copy-demo-sessions", true)
CONFIG_VARIABLE (bool, use_macvst, "use-macvst", true)
CONFIG_VARIABLE (bool, verify_remove_last_capture, "verify-remove-last-capture", true)
CONFIG_VARIABLE (bool, save_history, "save-history", true)
CONFIG_VARIABLE (bool, use_click_emphasis, "use-click-emphasis", true)
CONFIG_VARIABLE (bool, show_video_export_info, "show-video-export-info", true)
CONFIG_VARIABLE (bool, show_video_server_dialog, "show-video-server-dialog", false)
CONFIG_VARIABLE (bool, video_advanced_setup, "video-advanced-setup", false)

CONFIG_VARIABLE (float, automation_interval_msecs, "automation-interval-msecs", 30.0f)
CONFIG_VARIABLE (float, audio_capture_buffer_seconds, "capture-buffer-seconds", 5.0f)
CONFIG_VARIABLE (float, click_gain, "click-gain", 1.0f)
CONFIG_VARIABLE (float, ltc_output_volume, "ltc-output-volume", 0.125893f) /* -18 dBFS */
CONFIG_VARIABLE (float, max_transport_speed, "max-transport-speed", 8.0f)  /* the shuttle's ceiling */
CONFIG_VARIABLE (float, shuttle_max_speed, "shuttle-max-speed", 8.0f)
CONFIG_VARIABLE (float, max_gain, "max-gain", 2.0f) /* +6 dB, the top of the faders */
CONFIG_VARIABLE (float, meter_falloff, "meter-falloff", 13.3f)
CONFIG_VARIABLE (float, audio_playback_buffer_seconds, "playback-buffer-seconds", 5.0f)
CONFIG_VARIABLE (float, preroll_seconds, "preroll-seconds", 2.0f)
CONFIG_VARIABLE (float, solo_mute_gain, "solo-mute-gain", 0.0f)

CONFIG_VARIABLE (int32_t, initial_program_change, "initial-program-change", -1)
CONFIG_VARIABLE (int32_t, mmc_receive_device_id, "mmc-receive-device-id", 0x7f)
CONFIG_VARIABLE (int32_t, mmc_send_device_id, "mmc-send-device-id", 0)
CONFIG_VARIABLE (int32_t, mtc_qf_speed_tolerance, "mtc-qf-speed-tolerance", 5)
CONFIG_VARIABLE (int32_t, processor_usage, "processor-usage", -1)
CONFIG_VARIABLE (int32_t, history_depth, "history-depth", 0) /* undo steps kept; 0: all */
CONFIG_VARIABLE (int32_t, save_history_depth, "save-history-depth", 20)
CONFIG_VARIABLE (int32_t, vst_scan_timeout, "vst-scan-timeout", 1200) /* tenths of a second */

CONFIG_VARIABLE (uint32_t, limit_n_automatables, "limit-n-automatables", 512)
CONFIG_VARIABLE (uint32_t, max_recent_sessions, "max-recent-sessions", 10)
CONFIG_VARIABLE (uint32_t, periodic_safety_backup_interval, "periodic-safety-backup-interval", 120) /* seconds */

CONFIG_VARIABLE (double, automation_thinning_factor, "automation-thinning-factor", 20.0)

CONFIG_VARIABLE_SPECIAL (std::string, default_session_parent_dir, "default-session-parent-dir", "~",
			 SORREL::expand_folder_name)
CONFIG_VARIABLE (std::string, video_server_url, "video-server-url", "http://127.0.0.1:1554/")
CONFIG_VARIABLE (std::string, video_server_docroot, "video-server-docroot", "")
/* the manual's address; the program's notices name chapters under it */
CONFIG_VARIABLE (std::string, reference_manual_url, "reference-manual-url",
		 "http://manual.martenzeta.org/marten/martenzeta-6-live-manual")
CONFIG_VARIABLE (std::string, click_sound, "click-sound", "") /* empty: the built-in click */
CONFIG_VARIABLE (std::string, click_emphasis_sound, "click-emphasis-sound", "")
CONFIG_VARIABLE (std::string, pellum_binary, "pellum-binary", "") /* empty: the installed monitor */

CONFIG_VARIABLE (SORREL::AFLPosition, afl_position, "afl-position", SORREL::AFLFromAfterProcessors)
CONFIG_VARIABLE (SORREL::BufferingPreset, buffering_preset, "buffering-preset", SORREL::MediumSession)
CONFIG_VARIABLE (SORREL::FadeShape, default_fade_shape, "default-fade-shape", SORREL::FadeConstantPower)
CONFIG_VARIABLE (SORREL::DenormalModel, denormal_model, "denormal-model", SORREL::DenormalFTZDAZ)
CONFIG_VARIABLE (SORREL::EditMode, edit_mode, "edit-mode", SORREL::Slide)
CONFIG_VARIABLE (SORREL::AutoConnectOption, input_auto_connect, "input-auto-connect", SORREL::AutoConnectPhysical)
CONFIG_VARIABLE (SORREL::AutoConnectOption, output_auto_connect, "output-auto-connect", SORREL::AutoConnectMaster)
CONFIG_VARIABLE (SORREL::LayerModel, layer_model, "layer-model", SORREL::LaterHigher)
CONFIG_VARIABLE (SORREL::ListenPosition, listen_position, "listen-position", SORREL::AfterFaderListen)
CONFIG_VARIABLE (SORREL::LoopFadeChoice, loop_fade_choice, "loop-fade-choice", SORREL::XFadeLoop)
CONFIG_VARIABLE (SORREL::MeterType, meter_type_bus, "meter-type-bus", SORREL::MeterPeak)
CONFIG_VARIABLE (SORREL::MeterType, meter_type_master, "meter-type-master", SORREL::MeterPeak)
CONFIG_VARIABLE (SORREL::MeterType, meter_type_track, "meter-type-track", SORREL::MeterPeak)
CONFIG_VARIABLE (SORREL::MonitorModel, monitoring_model, "monitoring-model", SORREL::ExternalMonitoring)
CONFIG_VARIABLE (SORREL::PFLPosition, pfl_position, "pfl-position", SORREL::PFLFromAfterProcessors)
CONFIG_VARIABLE (SORREL::RangeSelectionAfterSplit, range_selection_after_split, "range-selection-after-split",
		 SORREL::PreserveSel)
CONFIG_VARIABLE (SORREL::RegionEquivalence, region_equivalence, "region-equivalency", SORREL::Enclosed)
CONFIG_VARIABLE (SORREL::RegionSelectionAfterSplit, region_selection_after_split, "region-selection-after-split",
		 SORREL::NoSelectionAfterSplit)
CONFIG_VARIABLE (SORREL::ShuttleUnits, shuttle_units, "shuttle-units", SORREL::Percentage)
CONFIG_VARIABLE (SORREL::ShuttleBehaviour, shuttle_behaviour, "shuttle-behaviour", SORREL::Sprung)
