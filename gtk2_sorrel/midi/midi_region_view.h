/* MidiRegionView: the view of one MIDI region on a MIDI lane. It shows the
 * notes of the region's model as note items, rectangles in sustained note
 * mode and diamonds in percussive mode, placed by the lane's visible note
 * range (rows from the highest visible note at the top) and by the tempo
 * map (x from the note's start in beats), and redraws them incrementally
 * when the model changes: items stay, are checked against the model and
 * placed again; only notes that have none get one, and only items whose
 * note went are deleted. Notes outside the visible range keep hidden
 * items. It keeps its own selection of notes, mirrored into the editor
 * selection's list of MIDI region views, and gives its ghosts in other
 * lanes a copy of every note. The model's patch changes and system
 * messages show as flags above the notes (PatchChange, SysEx).
 *
 * In the modes that edit the contents it takes the pointer and the keys
 * itself: in Draw mode a click adds a note one grid step long at the grid
 * line before the pointer, a drag of a note moves the selected notes by
 * whole grid steps and rows, a delete click removes a note, the keys
 * delete, transpose and change velocities (c and v ask for a channel and
 * a velocity), and so does the wheel over selected notes; a right click
 * on a note opens the editor's note menu. In Draw mode a ghost note shows
 * what a click would add, and the verbose cursor reads out the note under
 * the pointer. Notes sound through the lane's track as they are created,
 * selected and dragged to another pitch. Every edit is one note diff
 * command of the model, redisplayed before the edit returns.
 *
 * Made by its lane's MidiStreamView, which calls init and then
 * display_model. GUI thread only; model changes reach it through the GUI
 * event loop. */
#pragma once

#include <functional>
#include <list>
#include <set>
#include <unordered_map>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "kiln/scoped_connections.h"
#include "sorrel/channel_mode.h"
#include "sorrel/midi_source.h"
#include "sorrel/note_mode.h"
#include "tableau/types.h"
#include "tessera/sequence.h"

#include "config/editing.h"
#include "lanes/region_view.h"

class CursorContext;
class Hit;
class PatchChange;
class SysEx;
class MidiCutBuffer;
class MidiGhostRegion;
class MidiListEditor;
class MidiStreamView;
class MidiTimeAxisView;
class Note;
class NoteBase;
struct PasteContext;
class RouteTimeAxisView;
class Selection;

namespace SORREL {
class InstrumentInfo;
class MidiRegion;
} // namespace SORREL

namespace MIDI {
namespace Name {
class PatchPrimaryKey;
}
} // namespace MIDI

namespace SorrelCanvas {
class Rectangle;
}

class MidiRegionView : public RegionView
{
public:
	typedef SORREL::MidiModel::NoteType NoteType;
	typedef SORREL::MidiModel::NotePtr NotePtr;
	/* by the note object, not by what it holds */
	struct NotePtrHash {
		size_t operator() (NotePtr const& p) const { return std::hash<NoteType*> () (p.get ()); }
	};
	typedef std::unordered_map<NotePtr, NoteBase*, NotePtrHash> Events;
	typedef std::set<NoteBase*> SelectedNotes;

	MidiRegionView (SorrelCanvas::Container* parent, RouteTimeAxisView& lane, boost::shared_ptr<SORREL::MidiRegion>,
			double samples_per_pixel, uint32_t base_color);
	MidiRegionView (SorrelCanvas::Container* parent, RouteTimeAxisView& lane, boost::shared_ptr<SORREL::MidiRegion>,
			double samples_per_pixel, uint32_t base_color, bool recording, TimeAxisViewItem::Visibility);
	/* a view of a copy of other's region, on other's lane, as a copy drag makes */
	MidiRegionView (MidiRegionView const& other, boost::shared_ptr<SORREL::MidiRegion>);
	~MidiRegionView () override;

	void init (bool wait_for_data) override;

	/* ---- the model's display ---- */
	/* the notes of that source's model, and its changes from now on; for
	 * the model shown already, only brought up to date */
	void display_model (boost::shared_ptr<SORREL::MidiSource>);
	void redisplay_model ();
	NoteBase* add_note (NotePtr const&, bool visible);
	void update_note (NoteBase*);
	void update_sustained (Note*);
	void update_hit (Hit*);
	void clear_events ();
	/* whether the note starts in the region; visible: in the shown range */
	bool note_in_region_range (NotePtr const&, bool& visible) const;
	NoteBase* find_canvas_note (NotePtr const&);
	NoteBase* find_canvas_note (Tessera::event_id_t);
	/* the items of the notes on the mask's channels that compare with val as op says */
	void get_events (Events& out, Tessera::Sequence<Horolog::Beats>::NoteOperator op, uint8_t val,
			 int chan_mask) const;
	void note_deleted (NoteBase*);
	Events const& events () const { return _events; }

	void set_height (double) override;
	void apply_note_range (uint8_t lowest, uint8_t highest, bool force);
	uint8_t lowest_shown_note () const { return _lowest_shown_note; }
	uint8_t highest_shown_note () const { return _highest_shown_note; }
	void reset_width_dependent_items (double pixel_width) override;
	void region_resized (Kiln::PropertyChange const&) override;
	void enable_display (bool) override;
	void color_handler () override;
	uint32_t get_fill_color () const override;
	void parameter_changed (std::string const&);
	GhostRegion* add_ghost (TimeAxisView&) override;

	/* ---- geometry ---- */
	/* the item height less the name highlight: what the rows share */
	double contents_height () const;
	double note_height () const;
	double note_to_y (uint8_t note) const;
	/* x of a note time (beats from the source's start), from the region's start */
	double beats_to_pixel (double beats) const;
	boost::shared_ptr<SORREL::MidiRegion> midi_region () const;

	/* ---- what the note items ask of their lane ---- */
	SORREL::ColorMode color_mode () const;
	uint32_t lane_region_color () const;
	MidiStreamView* midi_stream_view () const;
	/* the channels the track plays (bit n: channel n), as its filter lets
	 * them through: all of them unless it filters */
	uint16_t get_selected_channels () const;
	/* how the track's filter treats the channels: all, filtered by the mask, or forced to one */
	SORREL::ChannelMode get_channel_mode () const;
	/* the track changed what it plays: the notes of other channels grey */
	void midi_channel_mode_changed ();
	/* the instrument's names changed: the flags and notes shown again */
	void instrument_settings_changed ();
	/* a front trim may leave the start before the source's: put right */
	void trim_front_ending () override;

	/* ---- note selection ---- */
	void add_to_selection (NoteBase*);
	void remove_from_selection (NoteBase*);
	/* that note the only selected one of this view */
	void unique_select (NoteBase*);
	void clear_selection_internal ();
	/* also takes the view out of the editor selection */
	void clear_selection () override;
	void clear_editor_note_selection ();
	/* the selected notes deselected, the others selected */
	void invert_selection ();
	/* the editor's note selection emptied first, then every note of the view */
	void select_all_notes ();
	/* likewise the notes starting in [start, end] (session samples) */
	void select_range (SORREL::samplepos_t start, SORREL::samplepos_t end);
	/* the notes with these ids, now or when the next redisplay shows them */
	void select_notes (std::list<Tessera::event_id_t> const&) override;
	/* the notes of that number on the mask's channels (bit n: channel n);
	 * without add the editor's note selection is emptied first; with
	 * extend every number between the selected ones and this one */
	void select_matching_notes (uint8_t number, uint16_t channel_mask, bool add, bool extend);
	/* the notes of that number on the mask's channels flip selection */
	void toggle_matching_notes (uint8_t number, uint16_t channel_mask);
	/* the notes of the selected items (all notes when none is and all_if_none) */
	void selection_as_notelist (SORREL::MidiModel::Notes&, bool all_if_none = false) const;
	SelectedNotes const& selected_notes () const { return _selection; }
	/* the notes whose boxes overlap a band of session samples and
	 * track-view y (touching is not overlapping) are selected, and so are
	 * the control points of this lane's automation lanes under it;
	 * without extend the other notes are deselected */
	void update_drag_selection (SORREL::samplepos_t start, SORREL::samplepos_t end, double y0, double y1,
				    bool extend);
	/* likewise the notes whose bottom edges lie between two y values of the lane, ends included */
	void update_vertical_drag_selection (double y0, double y1, bool extend);
	std::set<Tessera::event_id_t> const& pending_select_ids () const { return _pending_select_ids; }

	/* ---- note edits: one note diff command of the model per edit ---- */
	typedef SORREL::MidiModel::NoteDiffCommand::Property Property;
	void start_note_diff_command (std::string const& name);
	void note_diff_add_note (NotePtr const&, bool select, bool show_velocity = false);
	void note_diff_remove_note (NoteBase*);
	void note_diff_add_change (NoteBase*, Property, Horolog::Beats);
	void note_diff_add_change (NoteBase*, Property, uint8_t);
	/* hands the open command to the model and shows its result */
	void apply_diff (bool as_subcommand = false, bool was_copy = false);
	void abort_command ();

	void change_note_time (NoteBase*, Horolog::Beats delta, bool relative);
	void change_note_note (NoteBase*, int8_t value, bool relative);
	void change_note_velocity (NoteBase*, int8_t value, bool relative);
	void change_note_channel (NoteBase*, int8_t value, bool relative);
	void change_note_length (NoteBase*, Horolog::Beats length);
	/* ask for a channel or a velocity, as the first selected note's, and
	 * give it to every selected note: "channel edit", "velocity edit" */
	void channel_edit ();
	void velocity_edit ();
	/* the region's note list, made on first use and kept with the view */
	void show_list_editor ();
	MidiListEditor* list_editor () const { return _list_editor; }

	/* moves a note's start (later shortens it) and its end (later lengthens it) */
	void trim_note (NoteBase*, Horolog::Beats front_delta, Horolog::Beats end_delta);
	/* the selected notes' starts or ends by delta, or by the grid (fine: 15 ticks) when zero */
	void change_note_lengths (bool fine, bool shorter, Horolog::Beats delta, bool start, bool end);
	/* the selected notes a bar in time, or (fine) to the grid or by the nudge distance */
	void nudge_notes (bool forward, bool fine);
	/* the selection to the next or previous note on a played channel, round at the ends */
	void goto_next_note (bool add);
	void goto_previous_note (bool add);
	void transpose (bool up, bool fine, bool clamp_at_limits);
	void change_velocities (bool up, bool fine, bool clamp_at_limits, bool all_together);
	void delete_selection ();
	/* the note the editor's delete click hit, as "delete note" */
	void delete_note (NotePtr const&);
	/* position: samples from the region's position; y in the view */
	void create_note_at (SORREL::samplepos_t position, double y, Horolog::Beats length, uint32_t state,
			     bool shift_snap);
	uint8_t get_velocity_for_add (Horolog::Beats) const;

	/* ---- audition through the lane's track, while the editor sounds notes ---- */
	void play_midi_note (NotePtr const&);
	void start_playing_midi_note (NotePtr const&);
	void start_playing_midi_chord (std::vector<NotePtr> const&);
	bool mute_note_audition () const { return _mute_note_audition; }

	/* ---- the ghost note of Draw mode and the note read-outs ----
	 * x, y: the pointer in the canvas window */
	void create_ghost_note (double x, double y, uint32_t state);
	void update_ghost_note (double x, double y, uint32_t state);
	void remove_ghost_note ();
	NoteBase const* ghost_note () const { return _ghost_note; }
	/* the ghost note follows a new grid */
	void snap_changed ();
	void mouse_mode_changed ();
	void show_verbose_cursor (std::string const& text, double xoffset, double yoffset) const;
	/* also unlights the keyboard */
	void hide_verbose_cursor ();
	/* the read-out of a note about to get that number, its key lit */
	void show_verbose_cursor_for_new_note_value (NotePtr const&, uint8_t value) const;
	/* "number name" and "Ch channel Vel velocity", on two lines */
	std::string get_note_name (NotePtr const&, uint8_t value) const;
	/* position: samples from the region's start; the grid line under it
	 * (with shift_snap the one at or before it), in beats from the source's start */
	Horolog::Beats snap_sample_to_grid_underneath (int64_t position, int32_t divisions, bool shift_snap) const;
	/* the editor's grid at a session sample, one beat when it is not musical */
	Horolog::Beats get_grid_beats (SORREL::samplepos_t) const;

	/* ---- moving, copying and resizing the selected notes ----
	 * dt: whole ticks, already snapped; rows: note rows. A move keeps the
	 * intervals: the earliest note stops at the source's start, the
	 * highest at 127. Each is one command, "move notes" or "copy notes";
	 * a copy selects only the copies. */
	void move_selected_notes (int64_t dt, int rows, bool copy);

	/* ---- what the note drags ask of the view ----
	 * the selection rule of a clicked note: without add it alone, with
	 * extend every note within or over the span of the selection */
	void note_selected (NoteBase*, bool add, bool extend = false);
	void note_deselected (NoteBase*);
	Horolog::Beats earliest_in_selection () const;
	/* a source time in beats as quarter notes of the session */
	double session_relative_qn (double source_beats) const;
	/* x from the region's start to the grid, as the editor snaps */
	double snap_to_pixel (double x, bool ensure_snap) const;
	/* items for copies of the selected notes, which a copy drag moves;
	 * the copy of primary, or null */
	NoteBase* copy_selection (NoteBase* primary);
	/* the items shown dx_qn (quarter notes, snapped) later and
	 * note_delta rows higher than their notes; dy: the pixel step */
	void move_selection (double dx_qn, double dy, double note_delta);
	void move_copies (double dx_qn, double dy, double note_delta);
	/* the drag's move or copy as one command */
	void note_dropped (NoteBase* primary, double dx_qn, int8_t note_delta, bool copy);
	/* an aborted move: the items where their notes are, no copies */
	void abort_note_move ();
	/* previews of the selected notes with their start (at_front) or end
	 * moved by delta_x pixels, to the pressed note's edge unless
	 * relative; the commit writes them into the editor's open command */
	void begin_resizing (bool at_front);
	void update_resizing (NoteBase* primary, bool at_front, double delta_x, bool relative, double snap_delta,
			      bool with_snap);
	/* true when it changed a note */
	bool commit_resizing (NoteBase* primary, bool at_front, double delta_x, bool relative, double snap_delta,
			      bool with_snap);
	void abort_resizing ();

	/* ---- step entry ----
	 * the cursor marks where the next step note goes and how long it is,
	 * in beats from the region's position */
	void show_step_edit_cursor (Horolog::Beats position);
	void move_step_edit_cursor (Horolog::Beats position);
	void set_step_edit_cursor_width (Horolog::Beats width);
	void hide_step_edit_cursor ();
	SorrelCanvas::Rectangle const* step_edit_cursor () const { return _step_cursor; }
	/* one note at a source time, selected, as "step add"; the region grows to hold it */
	void step_add_note (uint8_t channel, uint8_t number, uint8_t velocity, Horolog::Beats position,
			    Horolog::Beats length);
	/* the selected notes' ends later by length (a grid step for none),
	 * as "change note lengths" */
	void step_sustain (Horolog::Beats length);

	/* ---- the note cut buffer ---- */
	/* copies of the selected notes, for the editor's cut buffer to own */
	MidiCutBuffer* selection_as_cut_buffer () const;
	/* cut and copy add a buffer; delete, cut and clear take the selected
	 * notes out as one "midi edit" command */
	void cut_copy_clear (Editing::CutCopyOp);
	/* the next note buffer of the cut buffer at pos (session samples),
	 * after the pastes already made at the same place, then the lane's
	 * automation lanes' share of the cut buffer */
	bool paste (SORREL::samplepos_t pos, Selection const& cut_buffer, PasteContext&, int32_t sub_num);
	void paste_internal (SORREL::samplepos_t pos, unsigned paste_count, float times, MidiCutBuffer const&);

	/* ---- geometry: x from the region's start, y in the view ---- */
	uint8_t y_to_note (double y) const;
	/* the source time at x */
	Horolog::Beats pixel_to_source_beats (double x) const;
	/* a source time as a session sample and back, by the tempo map */
	SORREL::samplepos_t source_beats_to_absolute_samples (Horolog::Beats) const;
	Horolog::Beats absolute_samples_to_source_beats (SORREL::samplepos_t) const;
	/* samples and beats both counted from the region's position */
	Horolog::Beats region_samples_to_region_beats (SORREL::samplecnt_t) const;
	double region_samples_to_region_beats_double (SORREL::samplecnt_t) const;
	SORREL::samplecnt_t region_beats_to_region_samples (Horolog::Beats) const;
	/* the item's start and end on the editor's pixel scale */
	double get_position_pixels () const;
	double get_end_position_pixels () const;
	/* the note item at a point of the view, or null */
	NoteBase* note_at (double x, double y) const;

	/* ---- patch changes and system messages: flags above the notes ---- */
	typedef SORREL::MidiModel::PatchChangePtr PatchChangePtr;
	typedef SORREL::MidiModel::PatchChangeType PatchChangeType;
	struct PatchChangePtrHash {
		size_t operator() (PatchChangePtr const& p) const { return std::hash<PatchChangeType*> () (p.get ()); }
	};
	typedef std::unordered_map<PatchChangePtr, boost::shared_ptr<PatchChange>, PatchChangePtrHash> PatchChanges;
	/* by the model event's id */
	typedef std::unordered_map<Tessera::event_id_t, boost::shared_ptr<SysEx>> SysExes;
	PatchChanges const& patch_change_items () const { return _patch_change_items; }
	SysExes const& sysex_items () const { return _sysex_items; }
	SORREL::InstrumentInfo& instrument_info () const;

	void add_canvas_patch_change (PatchChangePtr const&, std::string const& text);
	void display_patch_changes ();
	void display_patch_changes_on_channel (uint8_t channel);
	void display_sysexes ();
	/* the flags of the periodic messages go (the user chose never to see them) */
	void drop_periodic_sysexes ();
	boost::shared_ptr<SysEx> find_canvas_sys_ex (Tessera::event_id_t) const;
	void remove_canvas_patch_change (PatchChange*);
	/* the patch in force on a channel at a source time; (0, 0) before any */
	void get_patch_key_at (Horolog::Beats time, uint8_t channel, MIDI::Name::PatchPrimaryKey&) const;

	/* each one undo step of the model's patch-change diff command;
	 * position: samples from the region's position */
	void add_patch_change (SORREL::samplecnt_t position, PatchChangeType const&);
	void move_patch_change (PatchChange&, Horolog::Beats time);
	void change_patch_change (PatchChangePtr old, PatchChangeType const& new_patch);
	void change_patch_change (PatchChange&, MIDI::Name::PatchPrimaryKey const&);
	void delete_patch_change (PatchChange*);
	/* the bank or the program by delta, kept within its range */
	void step_patch (PatchChange&, bool bank, int delta);
	/* the patch-change dialog; its delete button deletes */
	void edit_patch_change (PatchChange*);
	/* the pointer over a flag: its bank, name and channel in the editor's read-out */
	void patch_entered (PatchChange*);
	void patch_left (PatchChange*);

	/* ---- live display of a recording ---- */
	/* the lane's MIDI track's recorded-data notices to data_recorded */
	void connect_to_diskstream ();
	void data_recorded (boost::weak_ptr<SORREL::MidiSource>);
	/* showing the notes of a take as they come in, in this (recording)
	 * region's view: notes sounding grow with the region until their
	 * note-off; the items are for display only, the model is not changed */
	void begin_write ();
	void extend_active_notes ();
	void resolve_note (uint8_t number, Horolog::Beats end);
	void end_write ();
	bool showing_recording () const { return _sounding_notes != nullptr; }
	/* the end of a note that has none yet */
	static Horolog::Beats open_note_end () { return Horolog::Beats (2147483647, 1919); }

	/* in the modes that edit the contents: the pointer draws, selects and
	 * moves notes, the keys delete, transpose and change velocities */
	bool canvas_group_event (GdkEvent*) override;

private:
	bool inserting_note (uint32_t state) const;
	/* the content tool's ghost note goes with the insert-note modifier */
	void modifier_released (uint32_t modifier);
	bool button_press (GdkEventButton*);
	bool button_release (GdkEventButton*);
	bool motion (GdkEventMotion*);
	struct NoteResizeData {
		::Note* resized_item;
		SorrelCanvas::Rectangle* preview_rect;
	};
	std::list<NoteResizeData*> _resize_records;
	std::list<NoteBase*> _copy_drag_items;
	void move_items (std::list<NoteBase*> const&, double dx_qn, double dy, double note_delta);
	/* the x a resize takes a note's edge to, and the source time there */
	double resize_x (NoteBase* item, NoteBase* primary, bool at_front, double delta_x, bool relative,
			 double snap_delta) const;
	Horolog::Beats resize_beats (double x, bool with_snap, double snap_delta) const;
	/* a press on empty space in Draw mode, or with the insert-note
	 * modifier: the editor's drag for a note, or a hit on a percussive lane */
	void start_create_drag (GdkEvent*);
	/* the first motion after a press on empty space: the editor's band */
	bool start_selection_drag (GdkEvent*);
	/* the press is over: nothing of the view's own follows the pointer */
	void finish_drag ();
	/* the editor's selection history takes the notes a click or a band left selected */
	void record_mouse_selection_change ();
	Horolog::Beats region_start_in_source () const;
	bool key_press (GdkEventKey*);
	/* the wheel changes the selected notes' velocities */
	bool scroll (GdkEventScroll*);
	/* the frame handles above the notes (outside) or below them (inside) */
	void raise_frame_handles (bool up);
	void take_keyboard ();
	void drop_keyboard ();
	/* the editor's grid at the region, in beats (1 when not musical) */
	Horolog::Beats grid_beats () const;
	Horolog::Beats snap_to_grid (Horolog::Beats source_time) const;

	SORREL::MidiModel::NoteDiffCommand* _open_note_diff = nullptr;
	std::set<NotePtr> _select_when_shown;
	/* notes whose items show their velocity when they are made */
	std::set<NotePtr> _velocity_when_shown;
	/* what a press of button 1 started: Pressed on empty space until the
	 * pointer moves; the others while a drag of the editor's is held */
	enum PointerState { None, Pressed, AddingNote, RectSelecting, VerticalSelecting };
	PointerState _pointer_state = None;
	/* this press and release changed the note selection: one selection step */
	bool _selection_changed_by_mouse = false;
	double trackview_y_to_view (double y) const;
	/* the editor's point selection becomes the control points of this
	 * lane's automation lanes under a band */
	void select_points_in_band (SORREL::samplepos_t start, SORREL::samplepos_t end, double y0, double y1);
	SorrelCanvas::Duple _press_point;
	uint32_t _press_state = 0;
	/* the pencil, from a press that puts in a note with the content tool until its release */
	boost::shared_ptr<CursorContext> _press_cursor;
	/* over a note: the grabber, or a trim cursor over the edges a press resizes */
	boost::shared_ptr<CursorContext> _note_cursor;
	void show_note_cursor (NoteBase*, double item_x);
	/* the press at item_x on the note takes its start (-1), its end (1) or all of it (0) */
	static int note_edge_at (NoteBase*, double item_x, bool for_cursor);
	bool _mute_note_audition = false;
	NoteBase* _ghost_note = nullptr;
	double _ghost_last_x = 0;
	double _ghost_last_y = 0;
	bool _note_read_out = false; // the verbose cursor shows a note under the pointer
	Kiln::ScopedConnectionList _ghost_connections;
	/* the ghost and the read-outs as the pointer moves with no button held */
	void pointer_hover (double x, double y, uint32_t state);
	void pointer_gone ();

	SorrelCanvas::Rectangle* _step_cursor = nullptr;
	Horolog::Beats _step_cursor_position;
	Horolog::Beats _step_cursor_width = Horolog::Beats (1, 0);
	void place_step_cursor ();
	bool _keyboard_grabbed = false;
	bool _pointer_inside = false;
	/* Alt held: every note the pointer comes over joins the selection */
	bool _touch_selecting = false;
	/* the keys held were let go where the view cannot see it */
	void drop_down_keys () { _touch_selecting = false; }
	void goto_note (bool next, bool add);

	void connect_lane ();
	void redisplay_ghosts ();
	void make_note_group ();

	/* while recording: the item of the note still sounding on each number */
	Note** _sounding_notes = nullptr;
	int64_t _zoom_at_last_display = 0;
	Kiln::ScopedConnectionList _record_connections;

	uint8_t _lowest_shown_note = 0;
	uint8_t _highest_shown_note = 0;
	boost::shared_ptr<SORREL::MidiSource> _model_source;
	SORREL::MidiModel* _model = nullptr;
	Events _events = Events (16);
	SorrelCanvas::Container* _note_group = nullptr;
	SelectedNotes _selection;
	std::set<Tessera::event_id_t> _pending_select_ids;
	Kiln::ScopedConnection _model_contents_connection;
	Kiln::ScopedConnectionList _channel_filter_connections;
	Kiln::ScopedConnection _instrument_info_connection;
	Events::iterator _lookup_hint;
	MidiListEditor* _list_editor = nullptr;

	PatchChanges _patch_change_items;
	SysExes _sysex_items;
	/* a flag's x and height, and whether its time lies in the region */
	double flag_x (Horolog::Beats) const;
	double flag_height () const;
	bool flag_time_in_region (Horolog::Beats) const;
	void clear_flags ();
	/* a flag taken out while its own event or menu may be running: hidden
	 * now, deleted when the GUI is idle */
	void retire_patch_change (PatchChanges::iterator);
	void drop_retired_patch_changes ();
	std::vector<boost::shared_ptr<PatchChange>> _retired_patch_changes;
	sigc::connection _retire_connection;
	/* the flags name banks from 0 or 1 as the engine's configuration says */
	Kiln::ScopedConnection _engine_config_connection;
	void commit_patch_change_command (SORREL::MidiModel::PatchChangeDiffCommand*);
};
