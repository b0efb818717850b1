#include "preferences/rc_option_editor.h"

#include <algorithm>
#include <cctype>
#include <thread>

#include <glib/gi18n-lib.h>

#include "kiln/compose.h"
#include "kiln/sgettext.h"
#include "kiln/xml++.h"

#include "sorrel/rc_configuration.h"

#include "config/application_hooks.h"
#include "config/i18n.h"
#include "config/program_name.h"
#include "config/ui_configuration.h"

using namespace SORREL;

namespace {

#define RC_GET(var) [c] () { return c->get_##var (); }
#define RC_SET(var) [c] (auto v) { return c->set_##var (v); }
#define UI_GET(var) [] () { return UIConfiguration::instance ().get_##var (); }
#define UI_SET(var) [] (auto v) { return UIConfiguration::instance ().set_##var (v); }

#define RC_BOOL(key, var, label) new BoolOption (key, label, RC_GET (var), RC_SET (var))
#define UI_BOOL(key, var, label) new BoolOption (key, label, UI_GET (var), UI_SET (var))

void
set_tip (OptionEditorComponent* o, std::string const& markup)
{
	o->tip_widget ().set_tooltip_markup (markup);
}

/* what the processor can do about denormals; the x86-64 baseline has both
 * flush-to-zero and denormals-are-zero in its SSE control register */
struct DenormalSupport {
	bool ftz;
	bool daz;
};

DenormalSupport
denormal_support ()
{
#if defined(__x86_64__) || defined(_M_X64)
	return { true, true };
#else
	return { false, false };
#endif
}

} // namespace

RCOptionEditor::RCOptionEditor ()
	: OptionEditorContainer (SORREL::Config, string_compose (_ ("%1 Preferences"), PROGRAM_NAME))
	, Tabbable (*this, _ ("Preferences"), false)
	, _rc_config (SORREL::Config)
	, _solo_control_is_listen_control (nullptr)
	, _listen_position (nullptr)
{
	/* the GUI configuration is not the editor's, so its keys come here */
	_ui_config_connection = UIConfiguration::instance ().ParameterChanged.connect (
		sigc::mem_fun (*this, &RCOptionEditor::parameter_changed));

	add_general_pages ();
	add_editor_page ();
	add_mixer_pages ();
	add_audio_pages ();
	add_transport_page ();

	Gtk::VBox::show_all ();

	if (ApplicationHooks* ui = ApplicationHooks::instance ()) {
		Tabbable::set_state (*ui->preferences_settings (), Kiln::Stateful::loading_state_version);
	}

	set_current_page (_ ("General"));
}

RCOptionEditor::~RCOptionEditor ()
{
	_ui_config_connection.disconnect ();
}

void
RCOptionEditor::add_general_pages ()
{
	RCConfiguration* const c = _rc_config;
	std::string const general = _ ("General");

	unsigned const ncpu = std::thread::hardware_concurrency ();
	if (ncpu >= 2) {
		add_option (general, new OptionEditorHeading (_ ("DSP CPU Utilization")));
		ComboOption<int32_t>* procs =
			new ComboOption<int32_t> ("processor-usage", _ ("Signal processing uses"),
						  RC_GET (processor_usage), RC_SET (processor_usage));
		procs->add (-1, _ ("all but one processor"));
		procs->add (0, _ ("all available processors"));
		for (unsigned n = 1; n <= ncpu; ++n) {
			procs->add (
				int32_t (n),
				string_compose (g_dngettext (GETTEXT_PACKAGE, "%1 processor", "%1 processors", n), n));
		}
		procs->set_note (
			string_compose (_ ("This setting will only take effect when %1 is restarted."), PROGRAM_NAME));
		add_option (general, procs);
	}

	add_option (general, new OptionEditorHeading (_ ("Memory Usage")));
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
	add_option (session, new OptionEditorHeading (Kiln::sgettext (GETTEXT_PACKAGE, N_ ("Options|Undo"))));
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
}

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

void
RCOptionEditor::add_audio_pages ()
{
	RCConfiguration* const c = _rc_config;
	std::string const audio = _ ("Audio");

	add_option (audio, new OptionEditorHeading (_ ("Denormals")));
	add_option (audio, RC_BOOL ("denormal-protection", denormal_protection,
				    _ ("Use DC bias to protect against denormals")));

	ComboOption<DenormalModel>* dm = new ComboOption<DenormalModel> (
		"denormal-model", _ ("Processor handling"), RC_GET (denormal_model), RC_SET (denormal_model));
	DenormalSupport const fpu = denormal_support ();
	int offered = 1;
	dm->add (DenormalNone, _ ("no processor handling"));
	if (fpu.ftz) {
		dm->add (DenormalFTZ, _ ("use FlushToZero"));
		++offered;
	} else if (c->get_denormal_model () == DenormalFTZ) {
		c->set_denormal_model (DenormalNone);
	}
	if (fpu.daz) {
		dm->add (DenormalDAZ, _ ("use DenormalsAreZero"));
		++offered;
	} else if (c->get_denormal_model () == DenormalDAZ) {
		c->set_denormal_model (DenormalNone);
	}
	if (fpu.ftz && fpu.daz) {
		dm->add (DenormalFTZDAZ, _ ("use FlushToZero and DenormalsAreZero"));
		++offered;
	} else if (c->get_denormal_model () == DenormalFTZDAZ) {
		c->set_denormal_model (DenormalNone);
	}
	if (offered == 1) {
		dm->set_sensitive (false);
	}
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
	for (char const* l : { N_ ("QWERTY"), N_ ("QWERTZ"), N_ ("AZERTY"), N_ ("DVORAK"), N_ ("QWERTY Single"),
			       N_ ("QWERTZ Single") }) {
		vk->add (l, _ (l));
	}
	add_option (midi, vk);
	add_option (midi, new OptionEditorHeading (_ ("MIDI Port Options")));
	add_option (midi, RC_BOOL ("midi-input-follows-selection", midi_input_follows_selection,
				   _ ("MIDI input follows MIDI track selection")));
	add_option (midi, new OptionEditorBlank ());

	std::string const metronome = _ ("Metronome");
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

void
RCOptionEditor::add_transport_page ()
{
	std::string const transport = _ ("Transport");
	add_option (transport, new OptionEditorHeading (_ ("Transport Masters")));
	/* the list itself: no label, and no variable of its own */
	add_option (transport, new FooOption (&_transport_masters));
}

void
RCOptionEditor::set_session (SORREL::Session* s)
{
	_transport_masters.SessionHandlePtr::set_session (s);
}

void
RCOptionEditor::parameter_changed (std::string const& p)
{
	OptionEditor::parameter_changed (p);

	if (p == "use-monitor-bus") {
		bool const mon = _rc_config->get_use_monitor_bus ();
		if (!mon) {
			_rc_config->set_solo_control_is_listen_control (false);
		}
		if (_solo_control_is_listen_control) {
			_solo_control_is_listen_control->button ()->set_sensitive (mon);
		}
		if (_listen_position) {
			_listen_position->set_sensitive (mon);
		}
	}
}

Gtk::Window*
RCOptionEditor::use_own_window (bool and_pack_it)
{
	bool const new_window = !get (false);
	Gtk::Window* win = Tabbable::use_own_window (and_pack_it);
	if (win && new_window) {
		win->set_name ("PreferencesWindow");
		win->set_title (_ ("Preferences"));
		/* its natural size, but never so small that a short page
		 * shrinks it under the tree; a size request would also cap a
		 * page wider than that */
		win->signal_size_request ().connect (
			[] (Gtk::Requisition* r) {
				r->width = std::max (r->width, usable_width);
				r->height = std::max (r->height, usable_height);
			},
			true);
		win->resize (1, 1);
		win->set_resizable (false);
	}
	return win;
}

XMLNode&
RCOptionEditor::get_state ()
{
	XMLNode* node = new XMLNode ("Preferences");
	node->add_child_nocopy (Tabbable::get_state ());
	return *node;
}
