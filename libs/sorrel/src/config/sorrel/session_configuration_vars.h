/* The variables of a session's configuration, one row each:
   CONFIG_VARIABLE (type, accessor name, key, default)
   CONFIG_VARIABLE_SPECIAL (type, accessor name, key, default, filter)
   Expanded by configuration_rows.h for session_configuration.h and its
   source; no include guard. Keep the keys: they are in session files. */

CONFIG_VARIABLE (bool, auto_input, "auto-input", true)
CONFIG_VARIABLE (bool, auto_play, "auto-play", false)
CONFIG_VARIABLE (bool, auto_return, "auto-return", false)
CONFIG_VARIABLE (bool, count_in, "count-in", false)
CONFIG_VARIABLE (bool, external_sync, "external-sync", false)
CONFIG_VARIABLE (bool, glue_new_markers_to_bars_and_beats, "glue-new-markers-to-bars-and-beats", false)
CONFIG_VARIABLE (bool, glue_new_regions_to_bars_and_beats, "glue-new-regions-to-bars-and-beats", false)
CONFIG_VARIABLE (bool, jack_time_master, "jack-time-master", true)
CONFIG_VARIABLE (bool, layered_record_mode, "layered-record-mode", true)
CONFIG_VARIABLE (bool, midi_copy_is_fork, "midi-copy-is-fork", false)
CONFIG_VARIABLE (bool, punch_in, "punch-in", false)
CONFIG_VARIABLE (bool, punch_out, "punch-out", false)
CONFIG_VARIABLE (bool, realtime_export, "realtime-export", false)
CONFIG_VARIABLE (bool, show_busses_on_meterbridge, "show-busses-on-meterbridge", false)
CONFIG_VARIABLE (bool, show_master_on_meterbridge, "show-master-on-meterbridge", true)
CONFIG_VARIABLE (bool, show_midi_on_meterbridge, "show-midi-on-meterbridge", true)
CONFIG_VARIABLE (bool, show_monitor_on_meterbridge, "show-monitor-on-meterbridge", false)
CONFIG_VARIABLE (bool, show_mute_on_meterbridge, "show-mute-on-meterbridge", false)
CONFIG_VARIABLE (bool, show_name_on_meterbridge, "show-name-on-meterbridge", true)
CONFIG_VARIABLE (bool, show_rec_on_meterbridge, "show-rec-on-meterbridge", true)
CONFIG_VARIABLE (bool, show_region_fades, "show-region-fades", true)
CONFIG_VARIABLE (bool, show_solo_on_meterbridge, "show-solo-on-meterbridge", false)
CONFIG_VARIABLE (bool, show_summary, "show-summary", true)
CONFIG_VARIABLE (bool, show_group_tabs, "show-group-tabs", true)
CONFIG_VARIABLE (bool, track_name_number, "track-name-number", false)
CONFIG_VARIABLE (bool, track_name_take, "track-name-take", false)
CONFIG_VARIABLE (bool, use_monitor_fades, "use-monitor-fades", true)
CONFIG_VARIABLE (bool, use_region_fades, "use-region-fades", true)
CONFIG_VARIABLE (bool, use_transport_fades, "use-transport-fades", true)
CONFIG_VARIABLE (bool, use_video_file_fps, "use-video-file-fps", false)
CONFIG_VARIABLE (bool, use_video_sync, "use-video-sync", false)
CONFIG_VARIABLE (bool, videotimeline_pullup, "videotimeline-pullup", true)
/* which way the timecode offset shifts the timecode of a position */
CONFIG_VARIABLE (bool, timecode_offset_negative, "timecode-offset-negative", false)

CONFIG_VARIABLE_SPECIAL (std::string, audio_search_path, "audio-search-path", "", SORREL::tidy_search_path)
CONFIG_VARIABLE_SPECIAL (std::string, midi_search_path, "midi-search-path", "", SORREL::tidy_search_path)
CONFIG_VARIABLE (std::string, slave_timecode_offset, "slave-timecode-offset", " 00:00:00:00")
CONFIG_VARIABLE (std::string, take_name, "take-name", "Take1")
CONFIG_VARIABLE (std::string, timecode_generator_offset, "timecode-generator-offset", " 00:00:00:00")

CONFIG_VARIABLE (uint32_t, destructive_xfade_msecs, "destructive-xfade-msecs", 2)
CONFIG_VARIABLE (uint32_t, meterbridge_label_height, "meterbridge-label-height", 0)

CONFIG_VARIABLE (long long, minitimeline_span, "minitimeline-span", 120) /* seconds */
CONFIG_VARIABLE (long long, timecode_offset, "timecode-offset", 0)       /* samples */

CONFIG_VARIABLE (float, video_pullup, "video-pullup", 0.0f)

CONFIG_VARIABLE (SORREL::InsertMergePolicy, insert_merge_policy, "insert-merge-policy", SORREL::InsertMergeRelax)
/* every track's monitoring, over its own choice when not MonitorAuto */
CONFIG_VARIABLE (SORREL::MonitorChoice, session_monitoring, "session-monitoring", SORREL::MonitorAuto)
CONFIG_VARIABLE (SORREL::SampleFormat, native_file_data_format, "native-file-data-format", SORREL::FormatFloat)
CONFIG_VARIABLE (SORREL::HeaderFormat, native_file_header_format, "native-file-header-format", SORREL::WAVE)
CONFIG_VARIABLE (Timecode::TimecodeFormat, timecode_format, "timecode-format", Timecode::timecode_30)
