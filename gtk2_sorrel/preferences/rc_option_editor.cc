/*
 * Fills the preferences editor with its pages and keeps rows that depend on other settings in
 * step. The constructor runs the page methods one after the other; they bind rows to getters and
 * setters of the engine's or the GUI's configuration and give them to add_option, which takes them
 * over. Changes of both configurations end in parameter_changed, which first refreshes the rows
 * and then enables or greys out those hanging on another key; such rows are also kept as members.
 * use_own_window sizes the window when the editor first gets one.
 */
#include "preferences/rc_option_editor.h"

#include <algorithm>
#include <cctype>

#include <gdkmm/screen.h>
#include <glib/gi18n-lib.h>

#include "kiln/compose.h"
#include "kiln/fpu.h"
#include "kiln/sgettext.h"
#include "kiln/xml++.h"

#include "sorrel/gui_support.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/process_pool.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/transport_master.h"

#include "config/application_hooks.h"
#include "config/i18n.h"
#include "config/program_name.h"
#include "config/ui_configuration.h"
#include "preferences/color_theme_manager.h"
#include "preferences/rc_option_rows.h"
#include "processors/plugin_scan_dialog.h"
#include "strip/meter_scales.h"

using namespace SORREL;

namespace {

// The RC macros capture a local pointer named c, so they work only in a function that declares
// one; the pointer is copied into the lambda, and what it points to must outlive the row. The UI
// macros capture nothing and ask for the GUI configuration's instance at each call. The setters
// take their value as auto, so the row's own value type decides what is passed.
#define RC_GET(var) [c] () { return c->get_##var (); }
#define RC_SET(var) [c] (auto v) { return c->set_##var (v); }
#define UI_GET(var) [] () { return UIConfiguration::instance ().get_##var (); }
#define UI_SET(var) [] (auto v) { return UIConfiguration::instance ().set_##var (v); }

// The key and the accessor name are given separately because they do not always match:
// display-first-midi-bank-as-zero, for instance, goes with first_midi_bank_is_zero. The result is
// a new row that has no owner until add_option takes it.
#define RC_BOOL(key, var, label) new BoolOption (key, label, RC_GET (var), RC_SET (var))
#define UI_BOOL(key, var, label) new BoolOption (key, label, UI_GET (var), UI_SET (var))

// Asks the row itself where its tooltip belongs, so it works the same for a plain row and for one
// made of several widgets. The text is Pango markup: the bold tags in the tips below rely on it,
// and a literal ampersand or less-than sign would have to be escaped.
void
set_tip (OptionEditorComponent* o, std::string const& markup)
{
	o->tip_widget ().set_tooltip_markup (markup);
}

} // namespace

// SORREL::Config has to exist by now, since the base class connects to its change signal while it
// is constructed. The row pointers start as null because parameter_changed can run as soon as the
// GUI configuration is connected below, before the pages that set them are built.
RCOptionEditor::RCOptionEditor ()
	: OptionEditorContainer (SORREL::Config, string_compose (_ ("%1 Preferences"), PROGRAM_NAME))
	, Tabbable (*this, _ ("Preferences"), false)
	, _rc_config (SORREL::Config)
	, _solo_control_is_listen_control (nullptr)
	, _listen_position (nullptr)
	, _sync_framerate (nullptr)
	, _ltc_send_continuously (nullptr)
	, _ltc_volume_slider (nullptr)
	, _plugin_prefer_inline (nullptr)
{
	/* the GUI configuration is not the editor's, so its keys come here */
	_ui_config_connection = UIConfiguration::instance ().ParameterChanged.connect (
		sigc::mem_fun (*this, &RCOptionEditor::parameter_changed));

	// Tree rows are appended as their paths first appear, so the order of these calls sets the
	// order of the entries. Moving a call moves its pages in the tree.
	add_general_pages ();
	add_editor_page ();
	add_snap_page ();
	add_modifier_page ();
	add_mixer_pages ();
	add_audio_pages ();
	add_metering_page ();
	add_transport_pages ();
	add_plugin_pages ();
	add_appearance_pages ();
	add_theme_and_video_pages ();

	/* the rows whose sensitivity hangs on another key start right */
	parameter_changed ("send-ltc");
	// These calls act as if the key had just changed: all rows are told first, then the branch for
	// the key sets the sensitivity. They have to follow the page methods, because the branches
	// skip rows that are still null.
	parameter_changed ("sync-source");
	parameter_changed ("open-gui-after-adding-plugin");

	Gtk::VBox::show_all ();

	/* a program without saved window state hands back none */
	ApplicationHooks* ui = ApplicationHooks::instance ();
	// Both the hooks object and the saved node may be missing; in either case no state is loaded.
	if (XMLNode* node = ui ? ui->preferences_settings () : nullptr) {
		Tabbable::set_state (*node, Kiln::Stateful::loading_state_version);
		/* settings open when asked for: where the window stood comes back,
		 * not the window at every start */
		_visible = false;
	}

	// Selected last, since each new page reattaches the tree's model and that clears the
	// selection. The text must be the same translated string that add_general_pages used as its
	// path, or no row matches and nothing is selected.
	set_current_page (_ ("General"));
}

RCOptionEditor::~RCOptionEditor ()
{
	// Cut off here because the rows are deleted later, in the base class destructor; a GUI key
	// arriving in between would reach an object whose own members are already gone.
	_ui_config_connection.disconnect ();
}

// Builds General and its two subpages. A subpage is tied to its parent only by text: the
// translation of General/Session must begin with the translation of General, since the path is
// split at the slash and each piece is compared exactly. With differing words the subpage would
// stand under a second top-level entry.
void
RCOptionEditor::add_general_pages ()
{
	RCConfiguration* const c = _rc_config;
	std::string const general = _ ("General");

	/* the engine's process threads count the cores this program may run
	 * on, not all the machine has */
	unsigned const ncpu = ProcessPool::usable_cores ();
	// With a single core there is nothing to choose, so the heading and the row are both left out.
	if (ncpu >= 2) {
		add_option (general, new OptionEditorHeading (_ ("DSP CPU Utilization")));
		ComboOption<int32_t>* procs =
			new ComboOption<int32_t> ("processor-usage", _ ("Signal processing uses"),
						  RC_GET (processor_usage), RC_SET (processor_usage));
		// Values above zero are a count of processors, while 0 and -1 are special. Four usable
		// cores give six entries: -1, 0, 1, 2, 3 and 4. The cores are counted once, when the page
		// is built.
		procs->add (-1, _ ("all but one processor"));
		procs->add (0, _ ("all available processors"));
		for (unsigned n = 1; n <= ncpu; ++n) {
			// g_dngettext picks the plural form for n in the current language, and string_compose
			// then puts the number in: in English, n = 1 gives "1 processor" and n = 3 gives "3
			// processors".
			procs->add (
				int32_t (n),
				string_compose (g_dngettext (GETTEXT_PACKAGE, "%1 processor", "%1 processors", n), n));
		}
		// Set before add_option, which places the row and reads the note at that moment; a note
		// set afterwards would not be shown.
		procs->set_note (
			string_compose (_ ("This setting will only take effect when %1 is restarted."), PROGRAM_NAME));
		add_option (general, procs);
	}

	add_option (general, new OptionEditorHeading (_ ("Memory Usage")));
	// The setter takes a whole number of megabytes, while the slider works in float. With no
	// digits after the point the slider stops at whole values, so the cast to uint64_t has no
	// fraction to cut off, and the lower end of 1 keeps the value from becoming zero or negative.
	HSliderOption* cache = new HSliderOption (
		"waveform-cache-size", _ ("Waveform image cache size (megabytes)"),
		[] () { return float (UIConfiguration::instance ().get_waveform_cache_size ()); },
		[] (float v) { return UIConfiguration::instance ().set_waveform_cache_size (uint64_t (v)); }, 1, 1024,
		10, 10);
	cache->slider ().set_digits (0);
	set_tip (cache, _ ("Increasing the cache size uses more memory to store waveform images, which can improve "
			   "graphical performance."));
	add_option (general, cache);

	add_option (general, new OptionEditorHeading (_ ("Engine")));
	add_option (general,
		    RC_BOOL ("try-autostart-engine", try_autostart_engine, _ ("Try to auto-launch audio/midi engine")));

	add_option (general, new OptionEditorHeading (_ ("Automation")));
	add_option (general, new SpinOption<double> ("automation-thinning-factor",
						     _ ("Thinning factor (larger value => less data)"),
						     RC_GET (automation_thinning_factor),
						     RC_SET (automation_thinning_factor), 0, 1000, 1, 20));
	// The row edits a double and the setter is given a float, so the lambdas convert in both
	// directions instead of using the macros.
	add_option (general,
		    new SpinOption<double> (
			    "automation-interval-msecs", _ ("Automation sampling interval (milliseconds)"),
			    [c] () { return double (c->get_automation_interval_msecs ()); },
			    [c] (double v) { return c->set_automation_interval_msecs (float (v)); }, 1, 1000, 1, 20));

	add_option (general, new OptionEditorHeading (_ ("Tempo")));
	BoolOption* pulse =
		UI_BOOL ("allow-non-quarter-pulse", allow_non_quarter_pulse, _ ("Allow non quarter-note pulse"));
	set_tip (pulse, string_compose (_ ("<b>When enabled</b> %1 will allow tempo to be expressed in divisions per "
					   "minute\n<b>When disabled</b> %1 will only allow tempo to be expressed in "
					   "quarter notes per minute"),
					PROGRAM_NAME));
	add_option (general, pulse);

	std::string const session = _ ("General/Session");
	// The text before the bar is a context for translators that tells this Undo from others. N_
	// marks the string for extraction; sgettext looks it up at run time and, without a
	// translation, shows only the part after the bar.
	add_option (session, new OptionEditorHeading (Kiln::sgettext (GETTEXT_PACKAGE, N_ ("Options|Undo"))));
	add_option (session, new UndoOptions (c));
	add_option (session, RC_BOOL ("verify-remove-last-capture", verify_remove_last_capture,
				      _ ("Verify removal of last capture")));
	add_option (session, new OptionEditorHeading (_ ("Session Management")));
	add_option (session, RC_BOOL ("periodic-safety-backups", periodic_safety_backups,
				      _ ("Make periodic backups of the session file")));
	add_option (session,
		    UI_BOOL ("only-copy-imported-files", only_copy_imported_files, _ ("Always copy imported files")));
	add_option (session,
		    new DirectoryOption ("default-session-parent-dir", _ ("Default folder for new sessions:"),
					 RC_GET (default_session_parent_dir), RC_SET (default_session_parent_dir)));
	add_option (session, new SpinOption<uint32_t> ("max-recent-sessions", _ ("Maximum number of recent sessions"),
						       RC_GET (max_recent_sessions), RC_SET (max_recent_sessions), 0,
						       1000, 1, 20));

	std::string const translation = _ ("General/Translation");
	add_option (translation, new OptionEditorHeading (_ ("Internationalization")));
	// This switch is read and written through two free functions, not through either configuration
	// object, so they are passed directly in place of the macros' lambdas.
	BoolOption* i18n = new BoolOption ("enable-translation", _ ("Use translations"),
					   SORREL::translations_are_enabled, SORREL::set_translations_enabled);
	i18n->set_note (string_compose (_ ("These settings will only take effect after %1 is restarted (if available "
					   "for your language preferences)."),
					PROGRAM_NAME));
	add_option (translation, i18n);
}

// Mixes rows of both configurations on one page: GUI matters such as dragging and zooming are
// bound through the UI macros, while fades, region equivalence and layering go through the RC
// ones. The macro has to match the object that declares the variable, so a setting that moves to
// the other configuration needs its row changed too.
void
RCOptionEditor::add_editor_page ()
{
	RCConfiguration* const c = _rc_config;
	std::string const editor = _ ("Editor");

	add_option (editor, new OptionEditorHeading (_ ("General")));
	BoolOption* markers = UI_BOOL ("name-new-markers", name_new_markers, _ ("Prompt for new marker names"));
	add_option (editor, markers);
	set_tip (markers, _ ("If enabled, popup a dialog when a new marker is created to allow its name to be set as "
			     "it is created.\n\nYou can always rename markers by right-clicking on them"));
	add_option (editor, UI_BOOL ("draggable-playhead", draggable_playhead, _ ("Allow dragging of playhead")));

	ComboOption<float>* speed =
		new ComboOption<float> ("draggable-playhead-speed", _ ("Playhead dragging speed (%)"),
					UI_GET (draggable_playhead_speed), UI_SET (draggable_playhead_speed));
	speed->add (0.05f, _ ("5%"));
	speed->add (0.1f, _ ("10%"));
	speed->add (0.25f, _ ("25%"));
	speed->add (0.5f, _ ("50%"));
	speed->add (1.0f, _ ("100%"));
	add_option (editor, speed);

	ComboOption<float>* extents = new ComboOption<float> (
		"extra-ui-extents-time", _ ("Limit zooming & summary view to X minutes beyond session extents"),
		UI_GET (extra_ui_extents_time), UI_SET (extra_ui_extents_time));
	// The values are minutes, as the label says: one hour is 60 and 24 hours are 24 * 60 = 1440.
	extents->add (1, _ ("1 minute"));
	extents->add (2, _ ("2 minutes"));
	extents->add (20, _ ("20 minutes"));
	extents->add (60, _ ("1 hour"));
	extents->add (120, _ ("2 hours"));
	extents->add (1440, _ ("24 hours"));
	add_option (editor, extents);

	add_option (editor,
		    UI_BOOL ("use-time-rulers-to-zoom-with-vertical-drag", use_time_rulers_to_zoom_with_vertical_drag,
			     _ ("Zoom with vertical drag in rulers")));
	add_option (editor, UI_BOOL ("use-double-click-to-zoom-to-selection", use_double_click_to_zoom_to_selection,
				     _ ("Double click zooms to selection")));
	add_option (editor, UI_BOOL ("update-editor-during-summary-drag", update_editor_during_summary_drag,
				     _ ("Update editor window during drags of the summary")));
	add_option (editor, UI_BOOL ("autoscroll-editor", autoscroll_editor,
				     _ ("Auto-scroll editor window when dragging near its edges")));
	add_option (editor, new BoolComboOption ("show-region-gain", _ ("Show gain envelopes in audio regions"),
						 _ ("in all modes"), _ ("only in Draw and Internal Edit modes"),
						 UI_GET (show_region_gain), UI_SET (show_region_gain)));

	add_option (editor, new OptionEditorHeading (_ ("Editor Behavior")));
	add_option (editor, RC_BOOL ("automation-follows-regions", automation_follows_regions,
				     _ ("Move relevant automation when audio regions are moved")));
	BoolOption* on_lane = UI_BOOL ("new-automation-points-on-lane", new_automation_points_on_lane,
				       _ ("Ignore Y-axis click position when adding new automation-points"));
	add_option (editor, on_lane);
	set_tip (on_lane, _ ("<b>When enabled</b> The new points drawn in any automation lane will be placed on the "
			     "existing line, regardless of mouse y-axis position."));

	// The combo's type is the enum itself, so a value of another kind does not compile. An
	// enumerator gets a place in the list only by its own add call; a new fade shape has to be
	// added here as well before it can be chosen.
	ComboOption<FadeShape>* fade =
		new ComboOption<FadeShape> ("default-fade-shape", _ ("Default fade shape"), RC_GET (default_fade_shape),
					    RC_SET (default_fade_shape));
	fade->add (FadeLinear, _ ("Linear (for highly correlated material)"));
	fade->add (FadeConstantPower, _ ("Constant power"));
	fade->add (FadeSymmetric, _ ("Symmetric"));
	fade->add (FadeSlow, _ ("Slow"));
	fade->add (FadeFast, _ ("Fast"));
	add_option (editor, fade);

	ComboOption<RegionEquivalence>* eq = new ComboOption<RegionEquivalence> (
		"region-equivalency", _ ("Regions in active edit groups are edited together"),
		RC_GET (region_equivalence), RC_SET (region_equivalence));
	eq->add (Overlap, _ ("whenever they overlap in time"));
	eq->add (Enclosed, _ ("if either encloses the other"));
	eq->add (Exact, _ ("only if they have identical length, position and origin"));
	eq->add (LayerTime, _ ("only if they have identical length, position and layer"));
	add_option (editor, eq);

	ComboOption<LayerModel>* layers = new ComboOption<LayerModel> ("layer-model", _ ("Layering model"),
								       RC_GET (layer_model), RC_SET (layer_model));
	layers->add (LaterHigher, _ ("later is higher"));
	layers->add (Manual, _ ("manual layering"));
	add_option (editor, layers);

	add_option (editor, new OptionEditorHeading (_ ("Split/Separate")));
	// Two separate settings cover a split: this one says what becomes of the range in Range mode,
	// the next one which regions end up selected in Object mode. Neither greys out the other.
	ComboOption<RangeSelectionAfterSplit>* range = new ComboOption<RangeSelectionAfterSplit> (
		"range-selection-after-split", _ ("After a Separate operation, in Range mode"),
		RC_GET (range_selection_after_split), RC_SET (range_selection_after_split));
	range->add (ClearSel, _ ("Clear the Range Selection"));
	range->add (PreserveSel, _ ("Preserve the Range Selection"));
	range->add (ForceSel, _ ("Force-Select the regions under the range. (this might cause a tool change)"));
	add_option (editor, range);

	ComboOption<RegionSelectionAfterSplit>* split = new ComboOption<RegionSelectionAfterSplit> (
		"region-selection-after-split", _ ("After a Split operation, in Object mode"),
		RC_GET (region_selection_after_split), RC_SET (region_selection_after_split));
	split->add (NoSelectionAfterSplit, _ ("Clear the Selected Regions"));
	split->add (NewlyCreatedLeft, _ ("Select only the newly-created regions BEFORE the split point"));
	split->add (NewlyCreatedRight, _ ("Select only the newly-created regions AFTER the split point"));
	split->add (NewlyCreatedBoth, _ ("Select the newly-created regions"));
	split->add (ExistingNewlyCreatedBoth,
		    _ ("Preserve the existing selection, AND select all newly-created regions"));
	add_option (editor, split);
}

// The options on this page all belong to the GUI configuration, so the method declares no pointer
// c; adding an RC row here would need one first.
void
RCOptionEditor::add_snap_page ()
{
	std::string const snap = _ ("Editor/Snap");
	add_option (snap, new OptionEditorHeading (_ ("General Snap options:")));
	add_option (snap, new SpinOption<uint32_t> ("snap-threshold", _ ("Snap Threshold (pixels)"),
						    UI_GET (snap_threshold), UI_SET (snap_threshold), 10, 200, 1, 10));
	add_option (snap, UI_BOOL ("show-snapped-cursor", show_snapped_cursor, _ ("Show \"snapped cursor\"")));
	add_option (snap, UI_BOOL ("rubberbanding-snaps-to-grid", rubberbanding_snaps_to_grid,
				   _ ("Snap rubberband selection to grid")));
	add_option (snap, UI_BOOL ("grid-follows-internal", grid_follows_internal,
				   _ ("Grid switches to alternate selection for Internal Edit tools")));
	add_option (snap, UI_BOOL ("rulers-follow-grid", rulers_follow_grid,
				   _ ("Rulers automatically change to follow the Grid mode selection")));

	add_option (snap, new OptionEditorHeading (_ ("When \"Snap\" is enabled, snap to:")));
	// Each target is a boolean of its own, not one choice out of five, so several of them can be
	// on together, or none.
	add_option (snap, UI_BOOL ("snap-to-marks", snap_to_marks, _ ("Markers")));
	add_option (snap, UI_BOOL ("snap-to-region-sync", snap_to_region_sync, _ ("Region Sync Points")));
	add_option (snap, UI_BOOL ("snap-to-region-start", snap_to_region_start, _ ("Region Starts")));
	add_option (snap, UI_BOOL ("snap-to-region-end", snap_to_region_end, _ ("Region Ends")));
	add_option (snap, UI_BOOL ("snap-to-grid", snap_to_grid, _ ("Grid")));
}

void
RCOptionEditor::add_modifier_page ()
{
	std::string const modifiers = _ ("Editor/Modifiers");
	add_option (modifiers, new OptionEditorHeading (_ ("Keyboard Modifiers")));
	add_option (modifiers, new KeyboardOptions);
	add_option (modifiers, new OptionEditorBlank ());
}

// Builds Mixer and Signal Flow, two top-level pages. The solo and listen rows are also kept in
// members because parameter_changed enables or greys them out on the use-monitor-bus key. Those
// members only borrow the rows: add_option hands them to the editor, whose destructor deletes
// them.
void
RCOptionEditor::add_mixer_pages ()
{
	RCConfiguration* const c = _rc_config;
	std::string const mixer = _ ("Mixer");

	add_option (mixer, new OptionEditorHeading (_ ("Solo")));
	_solo_control_is_listen_control = RC_BOOL ("solo-control-is-listen-control", solo_control_is_listen_control,
						   _ ("Solo controls are Listen controls"));
	add_option (mixer, _solo_control_is_listen_control);
	add_option (mixer, RC_BOOL ("exclusive-solo", exclusive_solo, _ ("Exclusive solo")));
	add_option (mixer, RC_BOOL ("show-solo-mutes", show_solo_mutes, _ ("Show solo muting")));
	add_option (mixer, RC_BOOL ("solo-mute-override", solo_mute_override, _ ("Soloing overrides muting")));
	add_option (mixer, new FaderOption ("solo-mute-gain", _ ("Solo-in-place mute cut (dB)"),
					    RC_GET (solo_mute_gain), RC_SET (solo_mute_gain)));

	_listen_position = new ComboOption<ListenPosition> ("listen-position", _ ("Listen Position"),
							    RC_GET (listen_position), RC_SET (listen_position));
	_listen_position->add (AfterFaderListen, _ ("after-fader (AFL)"));
	_listen_position->add (PreFaderListen, _ ("pre-fader (PFL)"));
	add_option (mixer, _listen_position);

	ComboOption<PFLPosition>* pfl = new ComboOption<PFLPosition> ("pfl-position", _ ("PFL signals come from"),
								      RC_GET (pfl_position), RC_SET (pfl_position));
	pfl->add (PFLFromBeforeProcessors, _ ("before pre-fader processors"));
	pfl->add (PFLFromAfterProcessors, _ ("pre-fader but after pre-fader processors"));
	add_option (mixer, pfl);

	ComboOption<AFLPosition>* afl = new ComboOption<AFLPosition> ("afl-position", _ ("AFL signals come from"),
								      RC_GET (afl_position), RC_SET (afl_position));
	afl->add (AFLFromBeforeProcessors, _ ("immediately post-fader"));
	afl->add (AFLFromAfterProcessors, _ ("after post-fader processors (before pan)"));
	add_option (mixer, afl);

	add_option (mixer, new OptionEditorHeading (_ ("Default Track / Bus Muting Options")));
	add_option (mixer,
		    RC_BOOL ("mute-affects-pre-fader", mute_affects_pre_fader, _ ("Mute affects pre-fader sends")));
	add_option (mixer,
		    RC_BOOL ("mute-affects-post-fader", mute_affects_post_fader, _ ("Mute affects post-fader sends")));
	add_option (mixer, RC_BOOL ("mute-affects-control-outs", mute_affects_control_outs,
				    _ ("Mute affects control outputs")));
	add_option (mixer, RC_BOOL ("mute-affects-main-outs", mute_affects_main_outs, _ ("Mute affects main outputs")));

	std::string const flow = _ ("Signal Flow");
	add_option (flow, new OptionEditorHeading (_ ("Monitoring")));
	ComboOption<MonitorModel>* mm =
		new ComboOption<MonitorModel> ("monitoring-model", _ ("Record monitoring handled by"),
					       RC_GET (monitoring_model), RC_SET (monitoring_model));
	/* no back end here monitors its inputs itself, so the driver is not offered */
	std::string prog = PROGRAM_NAME;
	// tolower is defined only for EOF and the values of an unsigned char. Taking the character as
	// unsigned char keeps a byte above 127, which a signed char would hold as a negative number,
	// inside that range.
	std::transform (prog.begin (), prog.end (), prog.begin (), [] (unsigned char ch) { return std::tolower (ch); });
	mm->add (SoftwareMonitoring, string_compose (_ ("%1"), prog));
	mm->add (ExternalMonitoring, _ ("audio hardware"));
	add_option (flow, mm);

	BoolOption* talkback =
		RC_BOOL ("auto-input-does-talkback", auto_input_does_talkback, _ ("Auto Input does 'talkback'"));
	add_option (flow, talkback);
	set_tip (talkback,
		 string_compose (_ ("<b>When enabled,</b> and Transport->Auto-Input is enabled, %1 will always "
				    "monitor audio inputs when transport is stopped, even if tracks aren't "
				    "armed."),
				 PROGRAM_NAME));
}

// Builds the Audio, MIDI and Metronome pages. The pointer c serves two ends here: the macros
// capture it, and BufferingOptions and ClickOptions are handed it directly.
void
RCOptionEditor::add_audio_pages ()
{
	RCConfiguration* const c = _rc_config;
	std::string const audio = _ ("Audio");

	add_option (audio, new OptionEditorHeading (_ ("Buffering")));
	add_option (audio, new BufferingOptions (c));

	add_option (audio, new OptionEditorHeading (_ ("Denormals")));
	add_option (audio, RC_BOOL ("denormal-protection", denormal_protection,
				    _ ("Use DC bias to protect against denormals")));

	ComboOption<DenormalModel>* dm = new ComboOption<DenormalModel> (
		"denormal-model", _ ("Processor handling"), RC_GET (denormal_model), RC_SET (denormal_model));
	// Which denormal handling can be offered depends on the processor, so the entries come from a
	// helper that is told whether the CPU can flush results to zero and whether it can treat
	// denormal inputs as zero. The CPU is asked once, when the page is built.
	Kiln::FPU const& fpu = Kiln::FPU::instance ();
	add_denormal_models (*dm, *c, fpu.has_flush_to_zero (), fpu.has_denormals_are_zero ());
	dm->set_note (_ ("Changes may not be effective until audio-engine restart."));
	add_option (audio, dm);

	add_option (audio, new OptionEditorHeading (_ ("Regions")));
	add_option (audio,
		    RC_BOOL ("auto-analyse-audio", auto_analyse_audio, _ ("Enable automatic analysis of audio")));
	add_option (audio, RC_BOOL ("replicate-missing-region-channels", replicate_missing_region_channels,
				    _ ("Replicate missing region channels")));

	std::string const midi = _ ("MIDI");
	add_option (midi, new OptionEditorHeading (_ ("Session")));
	add_option (midi, new SpinOption<int32_t> ("initial-program-change", _ ("Initial program change"),
						   RC_GET (initial_program_change), RC_SET (initial_program_change), -1,
						   65536, 1, 10));
	add_option (midi, new OptionEditorHeading (_ ("Audition")));
	add_option (midi, UI_BOOL ("sound-midi-notes", sound_midi_notes,
				   _ ("Sound MIDI notes as they are selected in the editor")));
	add_option (midi, new OptionEditorHeading (_ ("Virtual Keyboard")));
	ComboOption<std::string>* vk = new ComboOption<std::string> ("vkeybd-layout", _ ("Virtual Keyboard Layout"),
								     UI_GET (vkeybd_layout), UI_SET (vkeybd_layout));
	// The stored value is the untranslated name and the label is its translation. N_ only marks
	// the word for the translators and leaves it as it is; the lookup happens in the loop. A
	// layout chosen under one language therefore still matches after the language is changed.
	for (char const* l : { N_ ("QWERTY"), N_ ("QWERTZ"), N_ ("AZERTY"), N_ ("DVORAK"), N_ ("QWERTY Single"),
			       N_ ("QWERTZ Single") }) {
		vk->add (l, _ (l));
	}
	add_option (midi, vk);
	add_option (midi, new OptionEditorHeading (_ ("MIDI Port Options")));
	add_option (midi, RC_BOOL ("midi-input-follows-selection", midi_input_follows_selection,
				   _ ("MIDI input follows MIDI track selection")));
	add_option (midi, new MidiPortOptions);
	add_option (midi, new OptionEditorBlank ());

	std::string const metronome = _ ("Metronome");
	add_option (metronome, new OptionEditorHeading (_ ("Metronome")));
	add_option (metronome, new ClickOptions (c));
	add_option (metronome, new OptionEditorHeading (_ ("Options")));
	BoolOption* rec_only =
		RC_BOOL ("click-record-only", click_record_only, _ ("Enable metronome only while recording"));
	set_tip (rec_only,
		 string_compose (
			 _ ("<b>When enabled</b> the metronome will remain silent if %1 is <b>not recording</b>."),
			 PROGRAM_NAME));
	add_option (metronome, rec_only);
	add_option (metronome, new OptionEditorBlank ());
}

// Display matters such as hold time, line-up levels and the VU standard are bound to the GUI
// configuration, while the fall-off and the default meter types belong to the engine's, so
// neighbouring rows here write to different objects.
void
RCOptionEditor::add_metering_page ()
{
	RCConfiguration* const c = _rc_config;
	// The same context notation as for Undo: translators see Preferences in front of the bar and
	// can word the page name apart from other uses of Metering. As this string is also the page's
	// path, a slash in its translation would split it into two tree levels.
	std::string const metering = Kiln::sgettext (GETTEXT_PACKAGE, N_ ("Preferences|Metering"));

	add_option (metering, new OptionEditorHeading (_ ("Meterbridge meters")));
	ComboOption<float>* hold =
		new ComboOption<float> ("meter-hold", _ ("Peak hold time"), UI_GET (meter_hold), UI_SET (meter_hold));
	hold->add (0, _ ("off"));
	hold->add (40, _ ("short"));
	hold->add (100, _ ("medium"));
	hold->add (200, _ ("long"));
	add_option (metering, hold);

	// The value is the fall-off in dB per second and zero turns it off, so 12.0 lets a meter sink
	// by 24 dB in two seconds.
	ComboOption<float>* falloff = new ComboOption<float> ("meter-falloff", _ ("DPM fall-off"),
							      RC_GET (meter_falloff), RC_SET (meter_falloff));
	falloff->add (0, _ ("off"));
	falloff->add (6.6f, _ ("slowest [6.6dB/sec]"));
	falloff->add (8.6f, _ ("slow [8.6dB/sec] (BBC PPM, EBU PPM)"));
	falloff->add (12.0f, _ ("moderate [12.0dB/sec] (DIN)"));
	falloff->add (13.3f, _ ("medium [13.3dB/sec] (EBU Digi PPM, IRT Digi PPM)"));
	falloff->add (20.0f, _ ("fast [20dB/sec]"));
	falloff->add (32.0f, _ ("very fast [32dB/sec]"));
	add_option (metering, falloff);

	// Shared by the two line-up rows below, so that both offer the same four levels and a new one
	// needs adding only once. Each entry tells which dBFS level stands for 0 dBu: with LineUp24, 0
	// dBu lies at -24 dBFS and 4 dBu therefore at -20 dBFS, as its label says.
	auto line_up = [] (ComboOption<MeterLineUp>* o) {
		o->add (LineUp24, _ ("-24dBFS (SMPTE US: 4dBu = -20dBFS)"));
		o->add (LineUp20, _ ("-20dBFS (SMPTE RP.0155)"));
		o->add (LineUp18, _ ("-18dBFS (EBU, BBC)"));
		o->add (LineUp15, _ ("-15dBFS (DIN)"));
	};
	ComboOption<MeterLineUp>* lu =
		new ComboOption<MeterLineUp> ("meter-line-up-level", _ ("Meter line-up level; 0dBu"),
					      UI_GET (meter_line_up_level), UI_SET (meter_line_up_level));
	line_up (lu);
	set_tip (lu, _ ("Configure meter-marks and color-knee point for dBFS scale DPM, set reference level for "
			"IEC1/Nordic, IEC2 PPM and VU meter."));
	add_option (metering, lu);

	ComboOption<MeterLineUp>* din =
		new ComboOption<MeterLineUp> ("meter-line-up-din", _ ("IEC1/DIN Meter line-up level; 0dBu"),
					      UI_GET (meter_line_up_din), UI_SET (meter_line_up_din));
	line_up (din);
	set_tip (din, _ ("Reference level for IEC1/DIN meter."));
	add_option (metering, din);

	ComboOption<VUMeterStandard>* vu = new ComboOption<VUMeterStandard> (
		"meter-vu-standard", _ ("VU Meter standard"), UI_GET (meter_vu_standard), UI_SET (meter_vu_standard));
	vu->add (VUStandardMinus2dBu, _ ("0VU = -2dBu (France)"));
	vu->add (VUStandard0dBu, _ ("0VU = 0dBu (North America, Australia)"));
	vu->add (VUStandardPlus4dBu, _ ("0VU = +4dBu (standard)"));
	vu->add (VUStandardPlus8dBu, _ ("0VU = +8dBu"));
	add_option (metering, vu);

	HSliderOption* peak = new HSliderOption ("meter-peak", _ ("Peak indicator threshold [dBFS]"),
						 UI_GET (meter_peak), UI_SET (meter_peak), -10, 0, .1, .1);
	set_tip (peak, _ ("Specify the audio signal level in dBFS at and above which the meter-peak indicator will "
			  "flash red."));
	add_option (metering, peak);

	OptionEditorHeading* types = new OptionEditorHeading (_ ("Default Meter Types"));
	types->set_note (_ ("These settings apply to newly created tracks and busses. For the Master bus, this will "
			    "be when a new session is created."));
	add_option (metering, types);

	// Used for the master bus and the other busses, so their lists stay the same. The labels come
	// from SorrelMeter and not from strings written here. Tracks get a separate, shorter list
	// below with the two peak types only.
	auto bus_types = [] (ComboOption<MeterType>* o) {
		for (MeterType t : { MeterPeak, MeterK20, MeterK14, MeterK12, MeterIEC1DIN, MeterIEC1NOR, MeterIEC2BBC,
				     MeterIEC2EBU }) {
			o->add (t, SorrelMeter::meter_type_string (t));
		}
	};
	ComboOption<MeterType>* master =
		new ComboOption<MeterType> ("meter-type-master", _ ("Default Meter Type for Master Bus"),
					    RC_GET (meter_type_master), RC_SET (meter_type_master));
	bus_types (master);
	add_option (metering, master);
	ComboOption<MeterType>* bus = new ComboOption<MeterType> ("meter-type-bus", _ ("Default meter type for busses"),
								  RC_GET (meter_type_bus), RC_SET (meter_type_bus));
	bus_types (bus);
	add_option (metering, bus);
	ComboOption<MeterType>* track =
		new ComboOption<MeterType> ("meter-type-track", _ ("Default meter type for tracks"),
					    RC_GET (meter_type_track), RC_SET (meter_type_track));
	track->add (MeterPeak, SorrelMeter::meter_type_string (MeterPeak));
	track->add (MeterPeak0dB, SorrelMeter::meter_type_string (MeterPeak0dB));
	add_option (metering, track);

	add_option (metering, new OptionEditorHeading (_ ("Post Export Analysis")));
	add_option (metering, UI_BOOL ("save-export-analysis-image", save_export_analysis_image,
				       _ ("Save loudness analysis as image file after export")));
	add_option (metering, UI_BOOL ("save-export-mixer-screenshot", save_export_mixer_screenshot,
				       _ ("Save Mixer screenshot after export")));
}

// Builds Transport with its LTC and MIDI subpages. One pointer, b, is used again for row after
// row; that loses nothing because add_option has taken over each row before b is set anew. Keep a
// row's set_tip and add_option calls between its own assignment and the next, or the tip lands on
// the wrong row and a row is never added.
void
RCOptionEditor::add_transport_pages ()
{
	RCConfiguration* const c = _rc_config;
	std::string const transport = _ ("Transport");

	add_option (transport, new OptionEditorHeading (_ ("General")));
	BoolOption* b = RC_BOOL ("stop-at-session-end", stop_at_session_end, _ ("Stop at the end of the session"));
	set_tip (b, string_compose (_ ("<b>When enabled</b> if %1 is <b>not recording</b>, it will stop the transport "
				       "when it reaches the current session end marker\n\n<b>When disabled</b> %1 "
				       "will continue to roll past the session end marker at all times"),
				    PROGRAM_NAME));
	add_option (transport, b);

	b = RC_BOOL ("latched-record-enable", latched_record_enable, _ ("Keep record-enable engaged on stop"));
	set_tip (b, _ ("<b>When enabled</b> master record will remain engaged when the transport transitions to "
		       "stop.\n<b>When disabled</b> master record will be disabled when the transport transitions to "
		       "stop."));
	add_option (transport, b);

	b = RC_BOOL ("disable-disarm-during-roll", disable_disarm_during_roll,
		     _ ("Disable per-track record disarm while rolling"));
	set_tip (b, _ ("<b>When enabled</b> this will prevent you from accidentally stopping specific tracks "
		       "recording during a take."));
	add_option (transport, b);

	b = RC_BOOL ("quieten-at-speed", quieten_at_speed,
		     _ ("12dB gain reduction during fast-forward and fast-rewind"));
	set_tip (b, _ ("<b>When enabled</b> this will reduce the unpleasant increase in perceived volume that occurs "
		       "when fast-forwarding or rewinding through some kinds of audio"));
	add_option (transport, b);

	ComboOption<float>* preroll = new ComboOption<float> ("preroll-seconds", _ ("Preroll"),
							      RC_GET (preroll_seconds), RC_SET (preroll_seconds));
	// One float carries two units: below zero the size is a number of bars, above zero a number of
	// seconds. So -2 is two bars, 2.0 is two seconds, and 0 means no preroll.
	preroll->add (-4, _ ("4 Bars"));
	preroll->add (-2, _ ("2 Bars"));
	preroll->add (-1, _ ("1 Bar"));
	preroll->add (0, _ ("0 (no pre-roll)"));
	preroll->add (0.1f, _ ("0.1 second"));
	preroll->add (0.25f, _ ("0.25 second"));
	preroll->add (0.5f, _ ("0.5 second"));
	preroll->add (1.0f, _ ("1.0 second"));
	preroll->add (2.0f, _ ("2.0 seconds"));
	set_tip (preroll, _ ("The amount of preroll to apply when <b>Play with Preroll</b> or <b>Record with "
			     "Preroll</b>is initiated.\n\nIf <b>Follow Edits</b> is enabled, the preroll is applied "
			     "to the playhead position when a region is selected or trimmed."));
	add_option (transport, preroll);

	add_option (transport, new OptionEditorHeading (_ ("Looping")));
	b = RC_BOOL ("loop-is-mode", loop_is_mode, _ ("Play loop is a transport mode"));
	set_tip (b, _ ("<b>When enabled</b> the loop button does not start playback but forces playback to always "
		       "play the loop\n\n<b>When disabled</b> the loop button starts playing the loop, but stop then "
		       "cancels loop playback"));
	add_option (transport, b);

	ComboOption<LoopFadeChoice>* fades = new ComboOption<LoopFadeChoice> (
		"loop-fade-choice", _ ("Loop Fades"), RC_GET (loop_fade_choice), RC_SET (loop_fade_choice));
	fades->add (NoLoopFade, _ ("No fades at loop boundaries"));
	fades->add (EndLoopFade, _ ("Fade out at loop end"));
	fades->add (BothLoopFade, _ ("Fade in at loop start & Fade out at loop end"));
	fades->add (XFadeLoop, _ ("Cross-fade loop end and start"));
	set_tip (fades, _ ("Options for fades/crossfades at loop boundaries"));
	add_option (transport, fades);

	add_option (transport, new OptionEditorHeading (_ ("Dropout (xrun) Handling")));
	b = RC_BOOL ("stop-recording-on-xrun", stop_recording_on_xrun, _ ("Stop recording when an xrun occurs"));
	set_tip (b, string_compose (_ ("<b>When enabled</b> %1 will stop recording if an over- or underrun is "
				       "detected by the audio engine"),
				    PROGRAM_NAME));
	add_option (transport, b);
	add_option (transport,
		    RC_BOOL ("create-xrun-marker", create_xrun_marker, _ ("Create markers where xruns occur")));

	add_option (transport, new OptionEditorHeading (_ ("Transport Masters")));
	// The widget is a member of the editor and not made for the row, because set_session has to
	// reach it when the session changes. The row only puts it on the page.
	add_option (transport, new WidgetOption ("foo", "Transport Masters", _transport_masters_widget));

	// Kept as a member because its use depends on the current transport master: on sync-source,
	// parameter_changed enables the row only if that master is a timecode one. The setting itself
	// keeps its value while the row is greyed out.
	_sync_framerate = RC_BOOL ("timecode-sync-frame-rate", timecode_sync_frame_rate,
				   _ ("Match session video frame rate to external timecode"));
	set_tip (
		_sync_framerate,
		string_compose (_ ("This option controls the value of the video frame rate <i>while chasing</i> an "
				   "external timecode source.\n\n<b>When enabled</b> the session video frame rate "
				   "will be changed to match that of the selected external timecode source.\n\n<b>When "
				   "disabled</b> the session video frame rate will not be changed to match that of "
				   "the selected external timecode source.Instead the frame rate indication in the "
				   "main clock will flash red and %1 will convert between the external timecode "
				   "standard and the session standard."),
				PROGRAM_NAME));
	add_option (transport, _sync_framerate);

	std::string const ltc = _ ("Transport/LTC");
	add_option (ltc, new OptionEditorHeading (_ ("Linear Timecode (LTC) Generator")));
	add_option (ltc, RC_BOOL ("send-ltc", send_ltc, _ ("Enable LTC generator")));
	// This row and the level slider below are kept so that send-ltc can enable and disable them
	// along with the generator. The row for send-ltc itself needs no such member, as no branch of
	// parameter_changed touches it.
	_ltc_send_continuously = RC_BOOL ("ltc-send-continuously", ltc_send_continuously, _ ("Send LTC while stopped"));
	set_tip (_ltc_send_continuously,
		 string_compose (_ ("<b>When enabled</b> %1 will continue to send LTC information even when the "
				    "transport (playhead) is not moving"),
				 PROGRAM_NAME));
	add_option (ltc, _ltc_send_continuously);
	_ltc_volume_slider =
		new HSliderOption ("ltc-output-volume", _ ("LTC generator level [dBFS]"), RC_GET (ltc_output_volume),
				   RC_SET (ltc_output_volume), -50, 0, .5, 5, .05, true);
	set_tip (_ltc_volume_slider, _ ("Specify the Peak Volume of the generated LTC signal in dBFS. A good value "
					"is  0dBu ^= -18dBFS in an EBU calibrated system"));
	add_option (ltc, _ltc_volume_slider);

	std::string const midi = _ ("Transport/MIDI");
	add_option (midi, new OptionEditorHeading (_ ("MIDI Beat Clock (Mclk) Generator")));
	// Clock, timecode and machine control are switched independently; parameter_changed has no
	// branch for their keys, so none of these rows greys out another.
	add_option (midi, RC_BOOL ("send-midi-clock", send_midi_clock, _ ("Enable Mclk generator")));
	add_option (midi, new OptionEditorHeading (_ ("MIDI Time Code (MTC) Generator")));
	add_option (midi, RC_BOOL ("send-mtc", send_mtc, _ ("Enable MTC Generator")));
	// The percentage counts to both sides of normal speed: a tolerance of 10 covers 90 to 110
	// percent.
	add_option (midi, new SpinOption<int32_t> (
				  "mtc-qf-speed-tolerance",
				  _ ("Percentage either side of normal transport speed to transmit MTC"),
				  RC_GET (mtc_qf_speed_tolerance), RC_SET (mtc_qf_speed_tolerance), 0, 20, 1, 5));
	add_option (midi, new OptionEditorHeading (_ ("MIDI Machine Control (MMC)")));
	add_option (midi, RC_BOOL ("mmc-control", mmc_control, _ ("Respond to MMC commands")));
	add_option (midi, RC_BOOL ("send-mmc", send_mmc, _ ("Send MMC commands")));
	/* a device id is one byte on the wire: show the variable's low eight bits */
	add_option (midi,
		    new SpinOption<uint8_t> (
			    "mmc-receive-device-id", _ ("Inbound MMC device ID"),
			    [c] () { return uint8_t (c->get_mmc_receive_device_id ()); },
			    [c] (uint8_t v) { return c->set_mmc_receive_device_id (int32_t (v)); }, 0, 127, 1, 10));
	// As for the inbound id, the cast keeps only the low byte: a stored 300 would be shown as 300
	// - 256 = 44. The setter widens the byte to int32_t again, so after an edit the variable is
	// given just the value shown.
	add_option (midi, new SpinOption<uint8_t> (
				  "mmc-send-device-id", _ ("Outbound MMC device ID"),
				  [c] () { return uint8_t (c->get_mmc_send_device_id ()); },
				  [c] (uint8_t v) { return c->set_mmc_send_device_id (int32_t (v)); }, 0, 127, 1, 10));
}

// Builds Control Surfaces and Plugins, with the VST and Audio Unit subpages in between. The action
// buttons are bound with mem_fun to methods of this editor, so their work is done here and not in
// the row.
void
RCOptionEditor::add_plugin_pages ()
{
	RCConfiguration* const c = _rc_config;
	std::string const surfaces = _ ("Control Surfaces");
	add_option (surfaces, new OptionEditorHeading (_ ("Control Surfaces")));
	add_option (surfaces, new ControlSurfacesOptions);

	std::string const plugins = _ ("Plugins");
	add_option (plugins, new OptionEditorHeading (_ ("Scan/Discover")));
	add_option (plugins, new RcActionButton (_ ("Scan for Plugins"),
						 sigc::mem_fun (*this, &RCOptionEditor::plugin_scan_refresh)));
	add_option (plugins, new OptionEditorHeading (_ ("General")));
	BoolOption* b =
		UI_BOOL ("show-plugin-scan-window", show_plugin_scan_window, _ ("Always Display Plugin Scan Progress"));
	set_tip (b, _ ("<b>When enabled</b> a popup window showing plugin scan progress is displayed for indexing "
		       "(cache load) and discovery (detect new plugins)"));
	add_option (plugins, b);
	b = RC_BOOL ("plugins-stop-with-transport", plugins_stop_with_transport,
		     _ ("Silence plugins when the transport is stopped"));
	set_tip (b, _ ("<b>When enabled</b> plugins will be reset at transport stop. When disabled plugins will be "
		       "left unchanged at transport stop.\n\nThis mostly affects plugins with a \"tail\" like "
		       "Reverbs."));
	add_option (plugins, b);
	b = RC_BOOL ("new-plugins-active", new_plugins_active, _ ("Make new plugins active"));
	set_tip (b, _ ("<b>When enabled</b> plugins will be activated when they are added to tracks/busses. When "
		       "disabled plugins will be left inactive when they are added to tracks/busses"));
	add_option (plugins, b);
	ComboOption<uint32_t>* limit =
		new ComboOption<uint32_t> ("limit-n-automatables", _ ("Limit automatable parameters per plugin"),
					   RC_GET (limit_n_automatables), RC_SET (limit_n_automatables));
	// Zero stands for no limit, so the value must not be read as a plain maximum.
	limit->add (0, _ ("Unlimited"));
	limit->add (64, _ ("64 parameters"));
	limit->add (128, _ ("128 parameters"));
	limit->add (256, _ ("256 parameters"));
	limit->add (512, _ ("512 parameters"));
	limit->add (999, _ ("999 parameters"));
	set_tip (limit, _ ("Some Plugins expose an unreasonable amount of control-inputs. This option limits the "
			   "number of parameters that can are listed as automatable without restricting the number "
			   "of total controls.\n\nThis reduces lag in the GUI and shortens excessively long "
			   "drop-down lists for plugins with a large number of control ports.\n\nNote: This only "
			   "affects newly added plugins and is applied to plugin on session-reload. Already "
			   "automated parameters are retained."));
	add_option (plugins, limit);

	std::string const vst = _ ("Plugins/VST");
	add_option (vst, new OptionEditorHeading (_ ("VST")));
	add_option (vst,
		    RC_BOOL ("use-macvst", use_macvst, _ ("Enable Mac VST support (requires restart or re-scan)")));
	b = RC_BOOL ("discover-vst-on-start", discover_vst_on_start,
		     _ ("Scan for [new] VST Plugins on Application Start"));
	set_tip (b, _ ("<b>When enabled</b> new VST plugins are searched, tested and added to the cache index on "
		       "application start. When disabled new plugins will only be available after triggering a "
		       "'Scan' manually"));
	add_option (vst, b);
	add_option (vst, new VstTimeOutSliderOption (c));
	add_option (vst, new RcActionButton (_ ("Clear"), sigc::mem_fun (*this, &RCOptionEditor::clear_vst_cache),
					     _ ("VST Cache:")));
	add_option (vst, new RcActionButton (_ ("Clear"), sigc::mem_fun (*this, &RCOptionEditor::clear_vst_blacklist),
					     _ ("VST Blacklist:")));

	std::string const au = _ ("Plugins/Audio Unit");
	add_option (au, new OptionEditorHeading (_ ("Audio Unit")));
	b = RC_BOOL ("discover-audio-units", discover_audio_units,
		     _ ("Scan for [new] AudioUnit Plugins on Application Start"));
	set_tip (b, _ ("<b>When enabled</b> Audio Unit Plugins are discovered on application start. When disabled AU "
		       "plugins will only be available after triggering a 'Scan' manually. The first successful scan "
		       "will enable AU auto-scan, Any crash during plugin discovery will disable it."));
	add_option (au, b);
	add_option (au, new RcActionButton (_ ("Clear"), sigc::mem_fun (*this, &RCOptionEditor::clear_au_cache),
					    _ ("AU Cache:")));
	add_option (au, new RcActionButton (_ ("Clear"), sigc::mem_fun (*this, &RCOptionEditor::clear_au_blacklist),
					    _ ("AU Blacklist:")));

	// Back to the Plugins page after its subpages: page_for finds the existing page by its path,
	// so these rows go on below the earlier ones and no second tree entry is made.
	add_option (plugins, new OptionEditorHeading (_ ("LV1/LV2")));
	add_option (plugins, RC_BOOL ("conceal-lv1-if-lv2-exists", conceal_lv1_if_lv2_exists,
				      _ ("Conceal LADSPA (LV1) Plugins if matching LV2 exists")));
	add_option (plugins, new OptionEditorHeading (_ ("Plugin GUI")));
	// This switch and the next decide together whether the third one can be used: preferring the
	// inline display matters only when GUIs open by themselves and inline displays are shown.
	// Otherwise parameter_changed greys the third out.
	add_option (plugins, UI_BOOL ("open-gui-after-adding-plugin", open_gui_after_adding_plugin,
				      _ ("Automatically open the plugin GUI when adding a new plugin")));
	add_option (plugins, UI_BOOL ("show-inline-display-by-default", show_inline_display_by_default,
				      _ ("Show Plugin Inline Display on Mixerstrip by default")));
	_plugin_prefer_inline =
		UI_BOOL ("prefer-inline-over-gui", prefer_inline_over_gui,
			 _ ("Don't automatically open the plugin GUI when the plugin has an inline display mode"));
	add_option (plugins, _plugin_prefer_inline);
	add_option (plugins, new OptionEditorHeading (_ ("Instrument")));
	add_option (plugins, RC_BOOL ("ask-replace-instrument", ask_replace_instrument,
				      _ ("Ask to replace existing instrument plugin")));
	b = RC_BOOL ("ask-setup-instrument", ask_setup_instrument,
		     _ ("Interactively configure instrument plugins on insert"));
	set_tip (b, _ ("<b>When enabled</b> show a dialog to select instrument channel configuration before adding a "
		       "multichannel plugin."));
	add_option (plugins, b);
	add_option (plugins, new OptionEditorBlank ());
}

// Builds Appearance and its Editor, Mixer and Toolbar subpages; the theme, colour and quirks pages
// follow in the next method. Of the rows bound by macros here, only the MIDI bank display belongs
// to the engine's configuration, and c is declared for its sake.
void
RCOptionEditor::add_appearance_pages ()
{
	RCConfiguration* const c = _rc_config;
	std::string const appearance = _ ("Appearance");

	add_option (appearance, new OptionEditorHeading (_ ("Graphics Acceleration")));
	BoolOption* b = UI_BOOL ("cairo-image-surface", cairo_image_surface,
				 _ ("Disable Graphics Hardware Acceleration (requires restart)"));
	set_tip (b, string_compose (_ ("Render large parts of the application user-interface in software, instead "
				       "of using 2D-graphics acceleration.\nThis requires restarting %1 before having "
				       "an effect"),
				    PROGRAM_NAME));
	add_option (appearance, b);

	add_option (appearance, new OptionEditorHeading (_ ("Graphical User Interface")));
	add_option (appearance, UI_BOOL ("widget-prelight", widget_prelight, _ ("Highlight widgets on mouseover")));
	add_option (appearance,
		    UI_BOOL ("use-tooltips", use_tooltips, _ ("Show tooltips if mouse hovers over a control")));
	b = UI_BOOL ("super-rapid-clock-update", super_rapid_clock_update, _ ("Update clocks at TC Frame rate"));
	set_tip (b, _ ("<b>When enabled</b> clock displays are updated every Timecode Frame (fps).\n\n<b>When "
		       "disabled</b> clock displays are updated only every 100ms."));
	add_option (appearance, b);
	add_option (appearance, UI_BOOL ("blink-rec-arm", blink_rec_arm, _ ("Blink Rec-Arm buttons")));
	add_option (appearance,
		    UI_BOOL ("blink-alert-indicators", blink_alert_indicators, _ ("Blink Alert Indicators")));

	add_option (appearance, new OptionEditorHeading (_ ("User Interface Size and Scale")));
	// The combo lists floats and the setter is given a double, so both directions convert.
	// Widening a float to double loses nothing, so choosing 85% stores 0.85f exactly, and
	// narrowing it again on reading gives back the very value of the entry.
	ComboOption<float>* scale = new ComboOption<float> (
		"marten-strip-scale", _ ("Mixer strip scale"),
		[] () { return float (UIConfiguration::instance ().get_marten_strip_scale ()); },
		[] (float v) { return UIConfiguration::instance ().set_marten_strip_scale (double (v)); });
	scale->add (0.80f, _ ("80%"));
	scale->add (0.85f, _ ("85%"));
	scale->add (0.90f, _ ("90%"));
	scale->add (0.95f, _ ("95%"));
	scale->add (1.00f, _ ("100% (Default)"));
	scale->add (1.05f, _ ("105%"));
	scale->add (1.10f, _ ("110%"));
	scale->add (1.20f, _ ("120%"));
	scale->add (1.30f, _ ("130%"));
	scale->add (1.40f, _ ("140%"));
	add_option (appearance, scale);
	add_option (appearance, UI_BOOL ("marten-allow-tall-strips", marten_tall_strips,
					 _ ("Allow the EQ, SENDS, and Input sections to be simultaneously visible "
					    "on a strip. (requires 1200 pixels height)")));
	add_option (appearance, UI_BOOL ("marten-screen-height-warning", marten_screen_height_warning,
					 _ ("Warn at application start if the scaling factor might be too large for "
					    "the current screen")));

	std::string const editor = _ ("Appearance/Editor");
	add_option (editor, new OptionEditorHeading (_ ("General")));
	add_option (editor, UI_BOOL ("show-name-highlight", show_name_highlight,
				     _ ("Use name highlight bars in region displays (requires a restart)")));
	add_option (editor, UI_BOOL ("color-regions-using-track-color", color_regions_using_track_color,
				     _ ("Region color follows track color")));
	add_option (editor, UI_BOOL ("show-region-name", show_region_name, _ ("Show Region Names")));
	ComboOption<uint32_t>* gap =
		new ComboOption<uint32_t> ("vertical-region-gap", _ ("Add a visual gap below Audio Regions"),
					   UI_GET (vertical_region_gap), UI_SET (vertical_region_gap));
	gap->add (0, _ ("None"));
	gap->add (2, _ ("Small"));
	gap->add (4, _ ("Large"));
	add_option (editor, gap);

	add_option (editor, new OptionEditorHeading (_ ("Waveforms")));
	add_option (editor, UI_BOOL ("show-waveforms-while-recording", show_waveforms_while_recording,
				     _ ("Show waveforms while recording")));
	add_option (editor, UI_BOOL ("show-waveform-clipping", show_waveform_clipping, _ ("Show waveform clipping")));
	add_option (editor, new ClipLevelOptions);
	ComboOption<WaveformScale>* ws = new ComboOption<WaveformScale> (
		"waveform-scale", _ ("Waveform scale"), UI_GET (waveform_scale), UI_SET (waveform_scale));
	ws->add (Linear, _ ("linear"));
	ws->add (Logarithmic, _ ("logarithmic"));
	add_option (editor, ws);
	ComboOption<WaveformShape>* shape = new ComboOption<WaveformShape> (
		"waveform-shape", _ ("Waveform shape"), UI_GET (waveform_shape), UI_SET (waveform_shape));
	shape->add (Traditional, _ ("traditional"));
	shape->add (Rectified, _ ("rectified"));
	add_option (editor, shape);

	add_option (editor, new OptionEditorHeading (_ ("Editor Meters")));
	add_option (editor, UI_BOOL ("show-track-meters", show_track_meters, _ ("Show meters in track headers")));
	add_option (editor, UI_BOOL ("editor-stereo-only-meters", editor_stereo_only_meters,
				     _ ("Limit track header meters to stereo")));

	add_option (editor, new OptionEditorHeading (_ ("MIDI Regions")));
	add_option (editor, RC_BOOL ("display-first-midi-bank-as-zero", first_midi_bank_is_zero,
				     _ ("Display first MIDI bank/program as 0")));
	add_option (editor, UI_BOOL ("never-display-periodic-midi", never_display_periodic_midi,
				     _ ("Don't display periodic (MTC, MMC) SysEx messages in MIDI Regions")));
	add_option (editor, UI_BOOL ("use-note-bars-for-velocity", use_note_bars_for_velocity,
				     _ ("Show velocity horizontally inside notes")));
	add_option (editor, UI_BOOL ("use-note-color-for-velocity", use_note_color_for_velocity,
				     _ ("Use colors to show note velocity")));
	add_option (editor, new OptionEditorBlank ());

	std::string const mixer = _ ("Appearance/Mixer");
	add_option (mixer, new OptionEditorHeading (_ ("Mixer Strip")));
	add_option (mixer, UI_BOOL ("colored-faders", colored_faders, _ ("Color faders using their track's color")));
	ComboOption<uint32_t>* inl =
		new ComboOption<uint32_t> ("max-inline-controls", _ ("Limit inline-mixer-strip controls per plugin"),
					   UI_GET (max_inline_controls), UI_SET (max_inline_controls));
	// As with the limit on automatable parameters, zero means unlimited and not that no controls
	// are shown.
	inl->add (0, _ ("Unlimited"));
	inl->add (16, _ ("16 parameters"));
	inl->add (32, _ ("32 parameters"));
	inl->add (64, _ ("64 parameters"));
	inl->add (128, _ ("128 parameters"));
	add_option (mixer, inl);
	add_option (mixer, new OptionEditorBlank ());

	std::string const toolbar = _ ("Appearance/Toolbar");
	add_option (toolbar, new OptionEditorHeading (_ ("Main Transport Toolbar Items")));
	add_option (toolbar,
		    UI_BOOL ("show-toolbar-recpunch", show_toolbar_recpunch, _ ("Display Record/Punch Options")));
	add_option (toolbar,
		    UI_BOOL ("show-toolbar-monitoring", show_toolbar_monitoring, _ ("Display Monitor Options")));
	add_option (toolbar,
		    UI_BOOL ("show-toolbar-latency", show_toolbar_latency, _ ("Display Latency Compensation Info")));
	add_option (toolbar, UI_BOOL ("show-toolbar-selclock", show_toolbar_selclock, _ ("Display Selection Clock")));
	// The secondary clock row is left out on a small screen. Without a profile the row is offered;
	// the null test comes first so that get_small_screen is not called through a null pointer.
	// This is decided once, when the page is built, so a later change of the profile neither adds
	// nor removes the row.
	if (!SORREL::Profile || !SORREL::Profile->get_small_screen ()) {
		add_option (toolbar,
			    UI_BOOL ("show-secondary-clock", show_secondary_clock, _ ("Display Secondary Clock")));
	}
	add_option (toolbar, UI_BOOL ("show-mini-timeline", show_mini_timeline, _ ("Display Navigation Timeline")));
	add_option (toolbar, UI_BOOL ("show-editor-meter", show_editor_meter, _ ("Display Master Level Meter")));
	add_option (toolbar, new ColumVisibilityOption ("action-table-columns", _ ("Display Action-Buttons"), 6,
							UI_GET (action_table_columns), UI_SET (action_table_columns)));
	add_option (toolbar, new OptionEditorBlank ());
	(void) c;
}

// These last pages need no pointer c, since the macro rows here are all GUI settings and the video
// row is given _rc_config directly. The theme manager and the video options go through add_option
// like any other row, so the editor deletes them too.
void
RCOptionEditor::add_theme_and_video_pages ()
{
	std::string const theme = _ ("Appearance/Theme");
	add_option (theme, new OptionEditorHeading (_ ("Theme")));
	add_option (theme, UI_BOOL ("flat-buttons", flat_buttons, _ ("Draw \"flat\" buttons")));
	add_option (theme, UI_BOOL ("boxy-buttons", boxy_buttons, _ ("Draw \"boxy\" buttons")));
	add_option (theme, UI_BOOL ("meter-style-led", meter_style_led, _ ("LED meter style")));
	HSliderOption* depth = new HSliderOption ("timeline-item-gradient-depth", _ ("Timeline item gradient depth"),
						  UI_GET (timeline_item_gradient_depth),
						  UI_SET (timeline_item_gradient_depth), 0, 1, 0.05, 10, 1.0, false);
	/* a drag writes where the pointer rests, not on every motion */
	depth->slider ().set_update_policy (Gtk::UPDATE_DELAYED);
	/* the scale rounds to the places it shows: with one, a 0.05 step is lost */
	depth->slider ().set_digits (2);
	add_option (theme, depth);

	std::string const colors = _ ("Appearance/Colors");
	add_option (colors, new OptionEditorHeading (_ ("Colors")));
	add_option (colors, new ColorThemeManager);
	add_option (colors, new OptionEditorBlank ());

	std::string const quirks = _ ("Appearance/Quirks");
	OptionEditorHeading* wm = new OptionEditorHeading (_ ("Various Workarounds for Windowing Systems"));
	// %1 occurs twice and both places get the program's name. The note carries line breaks of its
	// own, which the wrapping label keeps, and it has to be set before the heading is added.
	wm->set_note (string_compose (
		_ ("Rules for closing, minimizing, maximizing, and stay-on-top can vary with each version of your OS, "
		   "and the preferences that you've set in your OS.\n\nYou can adjust the options, below, to change "
		   "how %1's windows and dialogs behave.\n\nThese settings will only take effect after %1 is "
		   "restarted.\n\t"),
		PROGRAM_NAME));
	add_option (quirks, wm);
	BoolOption* vis = UI_BOOL ("use-wm-visibility", use_wm_visibility,
				   _ ("Use visibility information provided by your Window Manager/Desktop"));
	set_tip (vis, _ ("If you have trouble toggling between hidden Editor and Mixer windows, try changing this "
			 "setting."));
	add_option (quirks, vis);
	add_option (quirks, new OptionEditorBlank ());

	std::string const video = _ ("Video");
	add_option (video, new OptionEditorHeading (_ ("Video Server")));
	add_option (video, new VideoTimelineOptions (_rc_config));
}

// The four clear methods only pass the request to the plugin manager. None of them calls
// plugin_scan_refresh; scanning again is a separate action on the Plugins page.
void
RCOptionEditor::clear_vst_cache ()
{
	PluginManager::instance ().clear_vst_cache ();
}

void
RCOptionEditor::clear_vst_blacklist ()
{
	PluginManager::instance ().clear_vst_blacklist ();
}

void
RCOptionEditor::clear_au_cache ()
{
	PluginManager::instance ().clear_au_cache ();
}

void
RCOptionEditor::clear_au_blacklist ()
{
	PluginManager::instance ().clear_au_blacklist ();
}

// Reached from the Scan button and from a change of conceal-lv1-if-lv2-exists. The dialog lives on
// the stack and is gone when this method returns, so nothing may keep a reference to it past that
// point.
void
RCOptionEditor::plugin_scan_refresh ()
{
	PluginScanDialog d (false, true);
	d.set_position (Gtk::WIN_POS_CENTER);
	d.start ();
}

// The session handle base takes the session first, then the transport masters widget. The widget
// needs its own call because the row interface has no session method: OptionEditorComponent deals
// only with keys, state, placing, notes and tips.
void
RCOptionEditor::set_session (SORREL::Session* s)
{
	SessionHandlePtr::set_session (s);
	_transport_masters_widget.set_session (s);
}

// Keys come in three ways: from the engine's configuration through the base class and the GUI
// loop, from the GUI configuration straight from its signal, and from the constructor. Both
// configurations share one chain of comparisons, so a key handled here must not mean something
// else in the other. The base call comes first, as it stops a call from another thread before a
// widget is touched and lets the rows re-read their values.
void
RCOptionEditor::parameter_changed (std::string const& p)
{
	OptionEditor::parameter_changed (p);

	if (p == "use-monitor-bus") {
		bool const mon = _rc_config->get_use_monitor_bus ();
		if (!mon) {
			// Without a monitor bus, listen mode is switched off in the configuration and not just
			// greyed out. Switching the bus on again enables the rows but does not restore the
			// former choice, which the user has to make anew.
			_rc_config->set_solo_control_is_listen_control (false);
		}
		if (_solo_control_is_listen_control) {
			_solo_control_is_listen_control->button ()->set_sensitive (mon);
		}
		if (_listen_position) {
			_listen_position->set_sensitive (mon);
		}
	} else if (p == "send-ltc") {
		// Both dependent rows follow the generator's switch. They are only made insensitive, so
		// their settings survive turning it off and on.
		bool const on = _rc_config->get_send_ltc ();
		if (_ltc_send_continuously) {
			_ltc_send_continuously->button ()->set_sensitive (on);
		}
		if (_ltc_volume_slider) {
			_ltc_volume_slider->set_sensitive (on);
		}
	} else if (p == "sync-source") {
		// There may be no current master, or one that is no timecode source; in both cases the row
		// is greyed out. The cast gives an empty pointer for a master of another type, and the &&
		// turns the result into the bool that set_sensitive takes.
		boost::shared_ptr<TransportMaster> tm = TransportMasterManager::instance ().current ();
		if (_sync_framerate) {
			_sync_framerate->button ()->set_sensitive (
				tm && boost::dynamic_pointer_cast<TimecodeTransportMaster> (tm));
		}
	} else if (p == "open-gui-after-adding-plugin" || p == "show-inline-display-by-default") {
		// Either key leads here because the answer needs both settings. With the GUI opening by
		// itself but inline display off, the result is false and the row is greyed out; only when
		// both are on can it be used. One call from the constructor is therefore enough for both
		// keys.
		UIConfiguration& ui = UIConfiguration::instance ();
		if (_plugin_prefer_inline) {
			_plugin_prefer_inline->button ()->set_sensitive (ui.get_open_gui_after_adding_plugin () &&
									 ui.get_show_inline_display_by_default ());
		}
	} else if (p == "conceal-lv1-if-lv2-exists") {
		// A change in either direction, on or off, runs the scan dialog at once, while the key is
		// still being handled; the rows have been told by then.
		plugin_scan_refresh ();
	}
}

// Window set-up is done once, in the call that brings the window into being; later calls only pass
// through to Tabbable. The sizes set here work together: the scroller's limit holds back a tall
// page, the size handler holds up a short one, and the window takes the size that results.
Gtk::Window*
RCOptionEditor::use_own_window (bool and_pack_it)
{
	// Must be asked before the base call, which can make the window: afterwards there would be one
	// in any case, and the set-up below would be skipped.
	bool const new_window = !get (false);
	Gtk::Window* win = Tabbable::use_own_window (and_pack_it);
	if (win && new_window) {
		win->set_name ("PreferencesWindow");
		if (ApplicationHooks* app = ApplicationHooks::instance ()) {
			app->setup_toplevel_window (*win, _ ("Preferences"), this);
		} else {
			win->set_title (_ ("Preferences"));
		}
		/* on a short screen the pages scroll rather than the window
		 * running past its foot (room left for the title bar) */
		Glib::RefPtr<Gdk::Screen> screen = win->get_screen ();
		Gtk::Window* main = ApplicationHooks::instance () ? ApplicationHooks::instance ()->main_window () : 0;
		Gdk::Rectangle monitor;
		// The height is taken from the monitor that holds the main window. A main window that is
		// not realized has no Gdk window to look up, so monitor 0 serves instead, as it does when
		// there is no main window.
		screen->get_monitor_geometry (
			main && main->get_window () ? screen->get_monitor_at_window (main->get_window ()) : 0, monitor);
		// Of the monitor's height 80 pixels stay free, but the limit does not fall under
		// usable_height. A monitor 1080 pixels high gives 1000, provided usable_height is no
		// larger. page_scroller_size_request then caps the scroller at this limit.
		set_page_height_limit (std::max (usable_height, monitor.get_height () - 80));
		/* its natural size, but never so small that a short page
		 * shrinks it under the tree; a size request would also cap a
		 * page wider than that */
		win->signal_size_request ().connect (
			[] (Gtk::Requisition* r) {
				// The handler is connected to run after the window's own, so r already holds the
				// natural size and the maximum can only raise it. Run before it, these values
				// would be overwritten.
				r->width = std::max (r->width, usable_width);
				r->height = std::max (r->height, usable_height);
			},
			true);
		// Asks for the least size, which GTK raises to the size request. Being fixed against
		// resizing by hand, the window then keeps to its request.
		win->resize (1, 1);
		win->set_resizable (false);
	}
	return win;
}

// Wraps the window state from Tabbable in a Preferences node; the option values are not in it, as
// they live in the configurations. The child is handed over without a copy, so it must not be
// deleted here. The node is made on the heap and returned by reference, so it is the caller's to
// delete.
XMLNode&
RCOptionEditor::get_state ()
{
	XMLNode* node = new XMLNode ("Preferences");
	node->add_child_nocopy (Tabbable::get_state ());
	return *node;
}
