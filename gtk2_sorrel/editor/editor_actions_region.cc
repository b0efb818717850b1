/* The "Region" action group: every command on regions by name and where
 * each may take its regions from, registered into the table RegionActions
 * keeps, which also knows which of them can act on what the user points at
 * now. */
#include "editor/editor.h"
#include "editor/editor_dialogs.h"
#include "editor/ops/align_nudge.h"
#include "editor/ops/analysis.h"
#include "editor/ops/clipboard.h"
#include "editor/ops/export.h"
#include "editor/ops/freeze.h"
#include "editor/ops/import.h"
#include "editor/ops/item_edits.h"
#include "editor/ops/layering.h"
#include "editor/ops/midi_edits.h"
#include "editor/ops/normalize.h"
#include "editor/ops/playback.h"
#include "editor/ops/ranges.h"
#include "editor/ops/region_filters.h"
#include "editor/ops/region_props.h"
#include "editor/ops/select_all.h"
#include "editor/ops/split.h"
#include "editor/ops/tempo_bar.h"
#include "editor/ops/timefx.h"
#include "editor/ops/trim.h"
#include "editor/region_actions.h"

#include "guikit/action_manager.h"
#include "sorrel/location.h"
#include "sorrel/session.h"

#include "config/actions.h"
#include "config/i18n.h"

using namespace Editing;

namespace {

// Registers the titles of the editor's menus and then the region commands, which are described by
// one table of name, label, target, handler and kind. The target is a set of flags saying where a
// command may find its regions; the three constants here name the combinations used most. Each row
// is handed to RegionActions, which registers it in the "Region" group and keeps the target with
// it. Handlers of different shapes are first turned into slots without arguments, so that a single
// loop can register them. The last step switches the commands off until there is something for
// them to act on.
RegionActionTarget const Sel = RegionsSelected;
// For commands that may also act on the region under the pointer when it is not selected. Or-ing
// two plain enumerators gives an integer, which C++ does not turn back into the enum by itself,
// hence the explicit conversion. "remove-region" uses this set, while "raise-region" takes Sel and
// so needs a real selection.
RegionActionTarget const SelEntered = RegionActionTarget (RegionsSelected | RegionEntered);
// For commands that work relative to the edit point, such as trimming, aligning and placing a sync
// position: the regions lying at that point can serve as well as the selected ones. The entered
// region is not part of this set.
RegionActionTarget const SelEditPoint = RegionActionTarget (RegionsSelected | RegionsAtEditPoint);

/* the titles of the editor's menus, in their order */
struct MenuTitle {
	char const* name;
	char const* label;
};

// N_ marks the labels for extraction and leaves them untranslated, since this array is set up
// before main runs; the translation happens when the titles are registered. Labels may repeat, as
// "Gain" does for RegionMenuGain and RegionGainMenu, but the names must differ, because an action
// is found in its group by name.
MenuTitle const menu_titles[] = {
	{ "AlignMenu", N_ ("Align") },
	{ "Autoconnect", N_ ("Autoconnect") },
	{ "Crossfades", N_ ("Crossfades") },
	{ "Edit", N_ ("Edit") },
	{ "EditCursorMovementOptions", N_ ("Move Selected Marker") },
	{ "EditSelectRangeOptions", N_ ("Select Range Operations") },
	{ "EditSelectRegionOptions", N_ ("Select Regions") },
	{ "EditPointMenu", N_ ("Edit Point") },
	{ "FadeMenu", N_ ("Fade") },
	{ "LatchMenu", N_ ("Latch") },
	{ "RegionMenu", N_ ("Region") },
	{ "RegionMenuLayering", N_ ("Layering") },
	{ "RegionMenuPosition", N_ ("Position") },
	{ "RegionMenuEdit", N_ ("Edit") },
	{ "RegionMenuTrim", N_ ("Trim") },
	{ "RegionMenuGain", N_ ("Gain") },
	{ "RegionMenuRanges", N_ ("Ranges") },
	{ "RegionMenuFades", N_ ("Fades") },
	{ "RegionMenuMIDI", N_ ("MIDI") },
	{ "RegionMenuDuplicate", N_ ("Duplicate") },
	{ "Link", N_ ("Link") },
	{ "ZoomFocusMenu", N_ ("Zoom Focus") },
	{ "LocateToMarker", N_ ("Locate to Markers") },
	{ "MarkerMenu", N_ ("Markers") },
	{ "MeterFalloff", N_ ("Meter falloff") },
	{ "MeterHold", N_ ("Meter hold") },
	{ "MIDI", N_ ("MIDI Options") },
	{ "MiscOptions", N_ ("Misc Options") },
	{ "Monitoring", N_ ("Monitoring") },
	{ "MoveActiveMarkMenu", N_ ("Active Mark") },
	{ "MovePlayHeadMenu", N_ ("Playhead") },
	{ "PlayMenu", N_ ("Play") },
	{ "PrimaryClockMenu", N_ ("Primary Clock") },
	{ "Pullup", N_ ("Pullup / Pulldown") },
	{ "RegionEditOps", N_ ("Region operations") },
	{ "RegionGainMenu", N_ ("Gain") },
	{ "RulerMenu", N_ ("Rulers") },
	{ "SavedViewMenu", N_ ("Views") },
	{ "ScrollMenu", N_ ("Scroll") },
	{ "SecondaryClockMenu", N_ ("Secondary Clock") },
	{ "Select", N_ ("Select") },
	{ "SelectMenu", N_ ("Select") },
	{ "SeparateMenu", N_ ("Separate") },
	{ "SetLoopMenu", N_ ("Loop") },
	{ "SetPunchMenu", N_ ("Punch") },
	{ "Solo", N_ ("Solo") },
	{ "Subframes", N_ ("Subframes") },
	{ "SyncMenu", N_ ("Sync") },
	{ "TempoMenu", N_ ("Tempo") },
	{ "Timecode", N_ ("Timecode fps") },
	{ "TrackHeightMenu", N_ ("Height") },
	{ "TrackMenu", N_ ("Track") },
	{ "Tools", N_ ("Tools") },
	{ "View", N_ ("View") },
	{ "ZoomFocus", N_ ("Zoom Focus") },
	{ "ZoomMenu", N_ ("Zoom") },
	{ "LuaScripts", N_ ("Lua Scripts") },
	{ "MixTools", N_ ("Mix Tools") },
	{ "VideoMonitorMenu", N_ ("Video Monitor") },
};

} // namespace

// The order matters: the group has to exist before the loop registers into it, and the final
// switch-off comes after the loop. _region_actions must already be set, as the toggle handlers are
// bound to that object while the table is being built.
void
Editor::register_region_actions ()
{
	// A menu title is an action without a handler: it gives the submenu its name and its
	// translated label, and triggering it runs nothing here.
	for (MenuTitle const& m : menu_titles) {
		ActionManager::register_action (editor_menu_action_group, m.name, _ (m.label));
	}

	// The group may have been created earlier by someone else, in which case the commands join it.
	// It is created here, with the editor's key bindings, when the lookup gives nothing, so that
	// there are not two groups with the same name.
	Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::get_action_group ("Region");
	if (!g) {
		g = ActionManager::create_action_group (key_bindings, "Region");
	}

	// Wraps a RegionActions method without arguments as the slot type the table needs. The object
	// is looked up when the table is built, not when the command runs, so the slot stays tied to
	// the RegionActions that exists now. Methods that take an argument, such as
	// toggle_region_fades, do not fit this helper and are bound in their own rows.
	auto ra = [this] (void (RegionActions::*f) ()) {
		return sigc::slot<void> (sigc::mem_fun (*_region_actions, f));
	};
	// Does the same for free functions that take the editor's context and nothing else. It
	// captures f by value, so the slot does not depend on this helper after it returns. A function
	// with a further argument, such as trim_region, gets a lambda in its row that fixes that
	// argument.
	auto ctx_op = [this] (void (*f) (EditorContext&)) { return sigc::slot<void> ([this, f] () { f (*this); }); };
	sigc::slot<void> const none = [] () {};
	struct Entry {
		char const* name;
		char const* label;
		// Where the command may take its regions from, as a combination of flags. It has to match
		// what the handler really looks at: too wide a set would enable the command when the
		// handler finds no region, too narrow a set would keep it disabled when there is one.
		RegionActionTarget target;
		// Takes no arguments, whatever the function behind it needs; the extra ones are fixed in
		// the row. "trim-front", for instance, stores a call of trim_region with true, and
		// "trim-back" the same call with false.
		sigc::slot<void> slot;
		// True registers a toggle action, which has a checked state to show, and false a plain
		// one. The rows with true are those whose handlers are methods of RegionActions.
		bool toggle;
	};
	// Several commands share a function and differ in the fixed argument. toggle_region_fades gets
	// 1 for the fade in, -1 for the fade out and 0 for both; set_loop_from_region gets false to
	// set the loop range and true for "loop-region"; legatize_region gets true for
	// "remove-overlap". The "alternate-" rows repeat a command under a second name, so their
	// handler must be changed together with that of the first. The table is a local and not a
	// static, because its slots hold this editor.
	Entry const table[] = {
		{ "remove-region", N_ ("Remove"), SelEntered, ctx_op (&remove_selected_regions), false },
		{ "rename-region", N_ ("Rename..."), SelEntered, ctx_op (&rename_region), false },
		{ "raise-region", N_ ("Raise"), Sel, [this] () { do_layer_operation (*this, LayerOperation::Raise); },
		  false },
		{ "raise-region-to-top", N_ ("Raise to Top"), Sel,
		  [this] () { do_layer_operation (*this, LayerOperation::RaiseToTop); }, false },
		{ "lower-region", N_ ("Lower"), Sel, [this] () { do_layer_operation (*this, LayerOperation::Lower); },
		  false },
		{ "lower-region-to-bottom", N_ ("Lower to Bottom"), Sel,
		  [this] () { do_layer_operation (*this, LayerOperation::LowerToBottom); }, false },
		{ "naturalize-region", N_ ("Move to Original Position"), SelEntered, ctx_op (&naturalize_region),
		  false },
		{ "toggle-region-lock", N_ ("Lock"), SelEntered, ra (&RegionActions::toggle_region_lock), true },
		{ "toggle-region-video-lock", N_ ("Lock to Video"), SelEntered,
		  ra (&RegionActions::toggle_region_video_lock), true },
		{ "toggle-region-lock-style", N_ ("Glue to Bars and Beats"), SelEntered,
		  ra (&RegionActions::toggle_region_lock_style), true },
		{ "remove-region-sync", N_ ("Remove Sync"), SelEntered, ctx_op (&remove_region_sync), false },
		{ "toggle-region-mute", N_ ("Mute"), SelEntered, ra (&RegionActions::toggle_region_mute), true },
		{ "normalize-region", N_ ("Normalize..."), SelEntered, ctx_op (&normalize_region), false },
		{ "reverse-region", N_ ("Reverse"), SelEntered, ctx_op (&reverse_region), false },
		{ "split-multichannel-region", N_ ("Make Mono Regions"), SelEntered,
		  ctx_op (&split_multichannel_region), false },
		{ "boost-region-gain", N_ ("Boost Gain"), SelEntered, [this] () { adjust_region_gain (*this, true); },
		  false },
		{ "cut-region-gain", N_ ("Cut Gain"), SelEntered, [this] () { adjust_region_gain (*this, false); },
		  false },
		{ "reset-region-gain", N_ ("Reset Gain"), SelEntered, ctx_op (&reset_region_gain), false },
		{ "pitch-shift-region", N_ ("Pitch Shift..."), SelEntered, ctx_op (&pitch_shift_region), false },
		{ "transpose-region", N_ ("Transpose..."), SelEntered, ctx_op (&transpose_regions), false },
		{ "toggle-opaque-region", N_ ("Opaque"), SelEntered, ra (&RegionActions::toggle_opaque_region), true },
		{ "toggle-region-fade-in", N_ ("Fade In"), SelEntered,
		  sigc::bind (sigc::mem_fun (*_region_actions, &RegionActions::toggle_region_fades), 1), true },
		{ "toggle-region-fade-out", N_ ("Fade Out"), SelEntered,
		  sigc::bind (sigc::mem_fun (*_region_actions, &RegionActions::toggle_region_fades), -1), true },
		{ "toggle-region-fades", N_ ("Fades"), SelEntered,
		  sigc::bind (sigc::mem_fun (*_region_actions, &RegionActions::toggle_region_fades), 0), true },
		{ "duplicate-region", N_ ("Duplicate"), SelEntered, [this] () { duplicate_regions (*this, 1.f); },
		  false },
		{ "multi-duplicate-region", N_ ("Multi-Duplicate..."), SelEntered,
		  [this] () { duplicate_range (*this, true); }, false },
		{ "region-fill-track", N_ ("Fill Track"), SelEntered, ctx_op (&region_fill_track), false },
		{ "set-loop-from-region", N_ ("Set Loop Range"), SelEntered,
		  [this] () { set_loop_from_region (*this, false); }, false },
		{ "loop-region", N_ ("Loop"), SelEntered, [this] () { set_loop_from_region (*this, true); }, false },
		{ "set-punch-from-region", N_ ("Set Punch"), SelEntered, ctx_op (&set_punch_from_region), false },
		{ "add-range-marker-from-region", N_ ("Add Single Range Marker"), SelEntered,
		  ctx_op (&add_location_from_region), false },
		{ "add-range-markers-from-region", N_ ("Add Range Marker Per Region"), SelEntered,
		  ctx_op (&add_locations_from_region), false },
		{ "snap-regions-to-grid", N_ ("Snap Position to Grid"), SelEntered, ctx_op (&snap_regions_to_grid),
		  false },
		{ "close-region-gaps", N_ ("Close Gaps"), SelEntered, ctx_op (&close_region_gaps), false },
		{ "show-rhythm-ferret", N_ ("Rhythm Ferret..."), Sel, [this] () { _dialogs->show_rhythm_ferret (); },
		  false },
		{ "export-region", N_ ("Export..."), Sel, ctx_op (&export_region), false },
		{ "separate-under-region", N_ ("Separate Under"), SelEntered, ctx_op (&separate_under_selected_regions),
		  false },
		{ "set-fade-in-length", N_ ("Set Fade In Length"), SelEntered,
		  [this] () { set_fade_length (*this, true); }, false },
		{ "alternate-set-fade-in-length", N_ ("Set Fade In Length"), SelEntered,
		  [this] () { set_fade_length (*this, true); }, false },
		{ "set-fade-out-length", N_ ("Set Fade Out Length"), SelEntered,
		  [this] () { set_fade_length (*this, false); }, false },
		{ "alternate-set-fade-out-length", N_ ("Set Fade Out Length"), SelEntered,
		  [this] () { set_fade_length (*this, false); }, false },
		{ "set-tempo-from-region", N_ ("Set Tempo from Region = Bar"), SelEntered,
		  ctx_op (&set_tempo_from_region), false },
		{ "split-region-at-transients", N_ ("Split at Percussion Onsets"), SelEntered,
		  ctx_op (&split_region_at_transients), false },
		{ "show-region-list-editor", N_ ("List Editor..."), Sel, ctx_op (&show_midi_list_editor), false },
		{ "show-region-properties", N_ ("Properties..."), Sel, ctx_op (&show_region_properties), false },
		{ "play-selected-regions", N_ ("Play selected Regions"), SelEntered, ctx_op (&play_selected_region),
		  false },
		{ "tag-selected-regions", N_ ("Tag selected Regions"), SelEntered, ctx_op (&tag_selected_region),
		  false },
		{ "bounce-regions-unprocessed", N_ ("Bounce (without processing)"), Sel,
		  [this] () { bounce_region_selection (*this, false); }, false },
		{ "combine-regions", N_ ("Combine"), Sel, ctx_op (&combine_regions), false },
		{ "uncombine-regions", N_ ("Uncombine"), Sel, ctx_op (&uncombine_regions), false },
		{ "loudness-analyze-region", N_ ("Loudness Analysis..."), Sel,
		  ctx_op (&loudness_analyze_region_selection), false },
		{ "spectral-analyze-region", N_ ("Spectral Analysis..."), Sel,
		  [this] () { _dialogs->spectral_analyze_region_selection (); }, false },
		{ "reset-region-gain-envelopes", N_ ("Reset Envelope"), SelEntered,
		  ctx_op (&reset_region_gain_envelopes), false },
		{ "reset-region-scale-amplitude", N_ ("Reset Gain"), SelEntered, ctx_op (&reset_region_scale_amplitude),
		  false },
		{ "toggle-region-gain-envelope-active", N_ ("Envelope Active"), SelEntered,
		  ra (&RegionActions::toggle_gain_envelope_active), true },
		{ "quantize-region", N_ ("Quantize..."), SelEntered, ctx_op (&quantize_region), false },
		{ "legatize-region", N_ ("Legatize"), SelEntered, [this] () { legatize_region (*this, false); },
		  false },
		{ "transform-region", N_ ("Transform..."), SelEntered, ctx_op (&transform_regions), false },
		{ "remove-overlap", N_ ("Remove Overlap"), SelEntered, [this] () { legatize_region (*this, true); },
		  false },
		{ "insert-patch-change", N_ ("Insert Patch Change..."), SelEntered,
		  [this] () { insert_patch_change (*this, false); }, false },
		{ "insert-patch-change-context", N_ ("Insert Patch Change..."), SelEntered,
		  [this] () { insert_patch_change (*this, true); }, false },
		{ "fork-region", N_ ("Unlink from other copies"), SelEntered, ctx_op (&fork_region), false },
		{ "strip-region-silence", N_ ("Strip Silence..."), SelEntered, ctx_op (&strip_region_silence), false },
		{ "set-selection-from-region", N_ ("Set Range Selection"), Sel, ctx_op (&set_selection_from_region),
		  false },
		{ "nudge-forward", N_ ("Nudge Later"), SelEntered,
		  sigc::bind (sigc::mem_fun (*this, &Editor::nudge_forward), false, false), false },
		{ "alternate-nudge-forward", N_ ("Nudge Later"), SelEntered,
		  sigc::bind (sigc::mem_fun (*this, &Editor::nudge_forward), false, false), false },
		{ "nudge-backward", N_ ("Nudge Earlier"), SelEntered,
		  sigc::bind (sigc::mem_fun (*this, &Editor::nudge_backward), false, false), false },
		{ "alternate-nudge-backward", N_ ("Nudge Earlier"), SelEntered,
		  sigc::bind (sigc::mem_fun (*this, &Editor::nudge_backward), false, false), false },
		{ "sequence-regions", N_ ("Sequence Regions"), SelEntered, ctx_op (&sequence_regions), false },
		{ "nudge-forward-by-capture-offset", N_ ("Nudge Later by Capture Offset"), SelEntered,
		  ctx_op (&nudge_forward_capture_offset), false },
		{ "nudge-backward-by-capture-offset", N_ ("Nudge Earlier by Capture Offset"), SelEntered,
		  ctx_op (&nudge_backward_capture_offset), false },
		{ "trim-region-to-loop", N_ ("Trim to Loop"), SelEntered, ctx_op (&trim_region_to_loop), false },
		{ "trim-region-to-punch", N_ ("Trim to Punch"), SelEntered, ctx_op (&trim_region_to_punch), false },
		{ "trim-to-previous-region", N_ ("Trim to Previous"), SelEntered,
		  [this] () { trim_to_region (*this, false); }, false },
		{ "trim-to-next-region", N_ ("Trim to Next"), SelEntered, [this] () { trim_to_region (*this, true); },
		  false },
		{ "insert-region-from-source-list", N_ ("Insert Region from Source List"), SourceListSelection,
		  [this] () { insert_source_list_selection (*this, 1.0f); }, false },
		{ "set-region-sync-position", N_ ("Set Sync Position"), SelEditPoint,
		  ctx_op (&set_region_sync_position), false },
		{ "place-transient", N_ ("Place Transient"), SelEditPoint, ctx_op (&place_transient), false },
		{ "trim-front", N_ ("Trim Start at Edit Point"), SelEditPoint, [this] () { trim_region (*this, true); },
		  false },
		{ "trim-back", N_ ("Trim End at Edit Point"), SelEditPoint, [this] () { trim_region (*this, false); },
		  false },
		{ "align-regions-start", N_ ("Align Start"), SelEditPoint,
		  [this] () { align_regions (*this, SORREL::Start); }, false },
		{ "align-regions-start-relative", N_ ("Align Start Relative"), SelEditPoint,
		  [this] () { align_regions_relative (*this, SORREL::Start); }, false },
		{ "align-regions-end", N_ ("Align End"), SelEditPoint,
		  [this] () { align_regions (*this, SORREL::End); }, false },
		{ "align-regions-end-relative", N_ ("Align End Relative"), SelEditPoint,
		  [this] () { align_regions_relative (*this, SORREL::End); }, false },
		{ "align-regions-sync", N_ ("Align Sync"), SelEditPoint,
		  [this] () { align_regions (*this, SORREL::SyncPoint); }, false },
		{ "align-regions-sync-relative", N_ ("Align Sync Relative"), SelEditPoint,
		  [this] () { align_regions_relative (*this, SORREL::SyncPoint); }, false },
		{ "choose-top-region", N_ ("Choose Top..."), SelEditPoint,
		  [this] () { change_region_layering_order (*this, false); }, false },
		{ "choose-top-region-context-menu", N_ ("Choose Top..."), SelEditPoint,
		  [this] () { change_region_layering_order (*this, true); }, false },
	};
	// Rows are registered in table order. The slot is passed on from a table that ends with this
	// method, so what is kept afterwards has to be a copy.
	for (Entry const& e : table) {
		if (e.toggle) {
			// The target goes in along with the action, which is why rows are registered through
			// RegionActions and not through ActionManager directly: a command added straight to
			// the group would be missing from the table that decides what can act now.
			_region_actions->register_toggle_action (g, e.target, e.name, _ (e.label), e.slot);
		} else {
			_region_actions->register_action (g, e.target, e.name, _ (e.label), e.slot);
		}
	}
	// At startup nothing is selected or pointed at, so the commands begin disabled. This has to
	// follow the loop, since a command registered later would not be reached by it and would keep
	// its initial state.
	_region_actions->sensitize_all (false);
}
