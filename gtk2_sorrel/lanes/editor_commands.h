/* EditorCommands: what the areas above the lanes (the mixer, the dialogs,
 * video, scripting, the application object) reach of the editor beyond
 * PublicEditor: its commands, its lookups for them, the video lane's and
 * the clean-up's calls. Only the editor implements it, so a change here
 * rebuilds none of the lanes' and region views' files. GUI thread only.
 */
#pragma once

#include <list>
#include <string>
#include <vector>

#include "lanes/public_editor.h"

class VideoTimeLine;

class EditorCommands : public PublicEditor
{
public:
	explicit EditorCommands (Gtk::Widget& contents)
		: PublicEditor (contents)
	{
	}

	/* the one editor, as the areas above the lanes see it */
	static EditorCommands* instance () { return static_cast<EditorCommands*> (PublicEditor::instance ()); }

	virtual void first_idle () = 0;
	virtual Editing::GridType grid_type () const = 0;
	virtual void set_snap_mode (Editing::SnapMode) = 0;
	/* audition, import and regions from the selection */
	/* a second request for the region being heard stops it */
	virtual void consider_auditioning (boost::shared_ptr<SORREL::Region>) = 0;
	/* existing audio files into the session; a message without one */
	virtual void external_audio_dialog () = 0;
	/* each one undo step; nothing without a time selection */
	virtual void new_region_from_selection () = 0;
	virtual void separate_region_from_selection () = 0;
	/* the transport commands the editor carries out from the playhead */
	virtual void transition_to_rolling (bool forwards) = 0;
	/* the selected regions' span, else the time selection's */
	virtual bool get_selection_extents (SORREL::samplepos_t& start, SORREL::samplepos_t& end) const = 0;
	/* nothing for an empty list */
	virtual void set_selection (std::list<Selectable*>, Selection::Operation) = 0;
	/* the selected tracks (else those of the selected regions) soloed;
	 * with a time range and restart, that range is played */
	virtual void play_solo_selection (bool restart) = 0;
	/* plays the selection's extent as one range */
	virtual void play_selection () = 0;
	/* with "follow-edits" on and a selection: its range with pre- and
	 * post-roll; otherwise from the playhead after the pre-roll,
	 * returning there; record after the pre-roll or a count-in */
	virtual void play_with_preroll () = 0;
	virtual void rec_with_preroll () = 0;
	virtual void rec_with_count_in () = 0;
	/* when stopped with "follow-edits" on: to the position less the pre-roll */
	virtual void maybe_locate_with_edit_preroll (SORREL::samplepos_t) = 0;
	/* locates to the nth mark in position order, from 0; none for a
	 * number out of range */
	virtual void goto_nth_marker (int nth) = 0;
	virtual void add_location_from_playhead_cursor () = 0;
	virtual void remove_location_at_playhead_cursor () = 0;
	virtual void update_grid () = 0;
	/* the session's loop or punch range, made the first time; one undo step named cmd */
	virtual void set_loop_range (SORREL::samplepos_t start, SORREL::samplepos_t end, std::string const& cmd) = 0;
	virtual void set_punch_range (SORREL::samplepos_t start, SORREL::samplepos_t end, std::string const& cmd) = 0;
	virtual void jump_forward_to_mark () = 0;
	virtual void jump_backward_to_mark () = 0;
	virtual void set_session_start_from_playhead () = 0;
	virtual void set_session_end_from_playhead () = 0;
	virtual void toggle_location_at_playhead_cursor () = 0;
	/* the selected regions, else the selected markers, else the playhead by
	 * the nudge clock's distance; each region or marker nudge one undo step */
	virtual void nudge_forward (bool next, bool force_playhead) = 0;
	virtual void nudge_backward (bool next, bool force_playhead) = 0;
	virtual void playhead_forward_to_grid () = 0;
	virtual void playhead_backward_to_grid () = 0;
	virtual void keyboard_selection_begin (Editing::EditIgnoreOption) = 0;
	virtual void keyboard_selection_finish (bool, Editing::EditIgnoreOption) = 0;
	virtual void set_punch_start_from_edit_point () = 0;
	virtual void set_punch_end_from_edit_point () = 0;
	virtual void set_loop_start_from_edit_point () = 0;
	virtual void set_loop_end_from_edit_point () = 0;
	/* files into the session at pos, which moves on past them: copied
	 * (import) or played where they are (embed) */
	virtual void do_import (std::vector<std::string> paths, Editing::ImportDisposition, Editing::ImportMode,
				SORREL::SrcQuality, SORREL::MidiTrackNameSource, SORREL::MidiTempoMapDisposition,
				SORREL::samplepos_t& pos, boost::shared_ptr<SORREL::PluginInfo> instrument) = 0;
	virtual void do_embed (std::vector<std::string> paths, Editing::ImportDisposition, Editing::ImportMode,
			       SORREL::samplepos_t& pos, boost::shared_ptr<SORREL::PluginInfo> instrument) = 0;
	/* the session range to one file from the master outputs, or one file
	 * per track, each to a place the user picks */
	virtual void export_audio () = 0;
	virtual void stem_export () = 0;
	virtual void export_selection () = 0;
	virtual void export_range () = 0;
	virtual void set_zoom_focus (Editing::ZoomFocus) = 0;
	virtual Editing::ZoomFocus get_zoom_focus () const = 0;
	virtual void select_all_tracks () = 0;
	virtual void deselect_all () = 0;
	virtual void invert_selection () = 0;
	virtual void show_track_in_display (TimeAxisView*, bool move_into_view = false) = 0;
	/* playhead following */
	virtual void set_stationary_playhead (bool yn) = 0;
	virtual bool stationary_playhead () const = 0;
	/* while the user moves the playhead the clocks hold still */
	virtual bool dragging_playhead () const = 0;
	virtual double visible_canvas_height () const = 0;
	virtual void horolog_zoom_step (bool zoom_out) = 0;
	/* by 60 pixels, never past either end */
	virtual void scroll_tracks_down_line () = 0;
	virtual void scroll_tracks_up_line () = 0;
	virtual bool scroll_down_one_track (bool skip_child_views = false) = 0;
	virtual bool scroll_up_one_track (bool skip_child_views = false) = 0;
	/* the whole-file regions no playlist uses go, after one question */
	virtual void cleanup_regions () = 0;
	/* around the session's clean-up of unused sources */
	virtual void prepare_for_cleanup () = 0;
	virtual void finish_cleanup () = 0;
	/* 0 fits every lane, a negative count keeps the heights */
	virtual void set_visible_track_count (int) = 0;
	virtual void fit_selection () = 0;
	virtual void remove_last_capture () = 0;
	/* the editor's window full screen, and back */
	virtual void maximise_editing_space () = 0;
	virtual void restore_editing_space () = 0;
	virtual void toggle_meter_updating () = 0;
	/* a new mark there, named as the user chooses, one undo step */
	virtual void mouse_add_new_marker (SORREL::samplepos_t where, bool is_cd = false) = 0;
	/* divisions of a quarter note; 0 for a grid that is not musical */
	virtual int32_t get_grid_beat_divisions (SORREL::samplepos_t) = 0;
	virtual void queue_visual_videotimeline_update () = 0;
	virtual void set_close_video_sensitive (bool) = 0;
	virtual void toggle_ruler_video (bool) = 0;
	/* 0 off, 1 on, else toggled */
	virtual void toggle_pellum_proc (int state) = 0;
	virtual void toggle_pellum_viewoption (int option, int state) = 0;
	virtual void set_pellum_sensitive (bool) = 0;
	/* in time-bar heights */
	virtual int get_videotl_bar_height () const = 0;
	/* 2 to 8 */
	virtual void set_video_timeline_height (int) = 0;
	virtual void embed_audio_from_video (std::string path, SORREL::samplepos_t pos = 0,
					     bool lock_position_to_video = true) = 0;
	/* while set, a change of the lane selection does not scroll */
	virtual bool track_selection_change_without_scroll () const = 0;
	virtual TimeAxisView* time_axis_view_from_stripable (boost::shared_ptr<SORREL::Stripable>) const = 0;
	virtual void get_equivalent_regions (RegionView*, std::vector<RegionView*>&, Kiln::PropertyID) const = 0;
	/* region lookups: the views of engine regions */
	virtual RegionView* regionview_from_region (boost::shared_ptr<SORREL::Region>) const = 0;
	/* the lane of a track or bus, or none */
	virtual RouteTimeAxisView* rtav_from_route (boost::shared_ptr<SORREL::Route>) const = 0;
	/* scrolls so that the position is on the page, centred, unless it is */
	virtual void center_screen (SORREL::samplepos_t) = 0;
	/* centred now and again once the locate to p is reported, whichever
	 * comes first: a locate command's own view wins over following */
	virtual void center_screen_at_locate (SORREL::samplepos_t p) = 0;
	/* the editor's own mixer strip, or none */
	virtual MixerStrip* get_current_mixer_strip () const = 0;
	virtual bool preview_video_drag_active () const = 0;
	/* with a session; a missing action is reported, not thrown */
	virtual void access_action (std::string const& group, std::string const& name) = 0;
	virtual void set_toggleaction (std::string const& group, std::string const& name, bool) = 0;
	/* object mode with the range part of the smart mode on */
	virtual bool get_smart_mode () const = 0;
	/* the pointer in canvas coordinates */
	virtual void get_pointer_position (double& x, double& y) const = 0;
	virtual void get_regions_at (RegionSelection&, SORREL::samplepos_t, TrackViewList const&) const = 0;
	virtual void get_regions_after (RegionSelection&, SORREL::samplepos_t, TrackViewList const&) const = 0;
	virtual void mark_region_boundary_cache_dirty () = 0;
	/* rebuilt only when marked dirty since */
	virtual void build_region_boundary_cache () = 0;
	/* the video lane's timeline */
	virtual VideoTimeLine* video_timeline () const = 0;
};
