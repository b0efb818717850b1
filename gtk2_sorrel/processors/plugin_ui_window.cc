#include "processors/plugin_ui_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

#include <gtkmm/window.h>

#include "config/timers.h"
#include "controls/sorrel_dropdown.h"
#include "guikit/gtk_ui.h"
#include "guikit/utils.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/failed_constructor.h"
#include "notewire/midnam.h"
#include "sorrel/audioengine.h"
#include "sorrel/automation_control.h"
#include "sorrel/automation_type.h"
#include "sorrel/lv2_plugin.h"
#include "sorrel/midi_track.h"
#include "sorrel/midnam_provider.h"
#include "sorrel/path_properties.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/session.h"

#include "config/i18n.h"
#include "config/program_name.h"
#include "config/ui_configuration.h"
#include "midi/piano_keyboard.h"
#include "processors/latency_gui.h"
#include "processors/lv2_plugin_ui.h"
#include "processors/new_plugin_preset_dialog.h"
#include "processors/plugin_eq_gui.h"
#include "processors/plugin_load_stats_gui.h"
#include "processors/plugin_presets_ui.h"
#include "processors/processor_window_proxy.h"

using boost::shared_ptr;
using namespace SORREL;

PluginUIWindow::PluginUIWindow (shared_ptr<PluginInsert> pi, bool scrollable, bool ask_for_own_editor)
	: SorrelWindow (pi->name ())
	, _insert (pi)
	, _own_editor_asked (ask_for_own_editor)
	, _bypass_button (_ ("Bypass"))
	, _preset_load_blocked (0)
	, _add_button (_ ("Add"))
	, _save_button (_ ("Save"))
	, _delete_button (_ ("Delete"))
	, _ab_button (_ ("A/B"))
	, _latency_window (0)
	, _pinout_button (_ ("Pinout"))
	, _presets_button (_ ("Preset Browser"))
	, _reset_button (_ ("Reset"))
	, _description_expander (_ ("Description"))
	, _cpu_expander (_ ("CPU Profile"))
	, _load_stats (0)
	, _analysis_expander (_ ("Plugin analysis"))
	, _controls (pi, scrollable)
	, _own_editor (0)
	, _presets_window (0)
	, _presets_ui (0)
	, _updating (false)
{
	_bypass_button.set_name ("plugin bypass button");
	_bypass_button.set_tooltip_text (_ ("Click to enable/disable this plugin"));
	_bypass_button.signal_toggled ().connect (sigc::mem_fun (*this, &PluginUIWindow::bypass_toggled));
	_add_button.set_tooltip_text (_ ("Save a new preset"));
	_save_button.set_tooltip_text (_ ("Save the current preset"));
	_delete_button.set_tooltip_text (_ ("Delete the current preset"));
	_ab_button.set_tooltip_text (_ ("Compare with the other settings"));
	_latency_label.set_tooltip_text (_ ("The plugin's latency"));
	_latency_button.set_tooltip_text (_ ("Edit Plugin Delay/Latency Compensation"));
	_latency_button.add (_latency_label);
	_latency_button.signal_clicked ().connect (sigc::mem_fun (*this, &PluginUIWindow::latency_button_clicked));
	_pinout_button.set_tooltip_text (_ ("Show Plugin Pin Management Dialog"));
	_presets_button.set_tooltip_text (_ ("Show Preset Browser Dialog"));
	_reset_button.set_tooltip_text (
		_ ("Reset parameters to default (if no parameters are in automation play mode)"));
	_reset_button.signal_clicked ().connect ([this] () { reset_plugin_parameters (); });
	_preset_dropdown.set_tooltip_text (_ ("Presets (if any) for this plugin\n(Both factory and user-created)"));
	_pinout_button.signal_clicked ().connect (sigc::mem_fun (*this, &PluginUIWindow::manage_pins));
	for (Gtk::Button* b : { (Gtk::Button*) &_add_button, &_save_button, &_delete_button, &_presets_button,
				(Gtk::Button*) &_ab_button, &_latency_button, &_pinout_button, &_reset_button }) {
		b->set_name ("generic button");
	}
	_add_button.signal_clicked ().connect (sigc::mem_fun (*this, &PluginUIWindow::add_clicked));
	_save_button.signal_clicked ().connect ([this] () { save_preset (); });
	_delete_button.signal_clicked ().connect ([this] () { delete_preset (); });
	_ab_button.signal_toggled ().connect (sigc::mem_fun (*this, &PluginUIWindow::ab_toggled));
	_presets_button.signal_clicked ().connect (sigc::mem_fun (*this, &PluginUIWindow::show_presets));

	/* room for a preset's name before there is one */
	_preset_dropdown.set_size_request (140, -1);
	_preset_dropdown.set_name ("generic button");
	_preset_modified_label.set_width_chars (1);
	_top_bar.set_spacing (6);
	_top_bar.pack_start (_pinout_button, false, false);
	_top_bar.pack_start (_preset_modified_label, false, false);
	_top_bar.pack_start (_preset_dropdown, false, false);
	_top_bar.pack_start (_add_button, false, false);
	_top_bar.pack_start (_save_button, false, false);
	_top_bar.pack_start (_delete_button, false, false);
	/* nothing to browse for or to reset without a control */
	if (!pi->controls ().empty ()) {
		if (has_descriptive_presets ()) {
			_top_bar.pack_start (_presets_button, false, false);
		}
		_top_bar.pack_start (_reset_button, false, false);
	}
	_top_bar.pack_start (_ab_button, false, false);
	_top_bar.pack_start (_latency_button, false, false);
	_top_bar.pack_end (_bypass_button, false, false);
	_vbox.set_spacing (4);
	_vbox.set_border_width (4);
	_vbox.pack_start (_top_bar, false, false);
	LV2Plugin const* lv2 = dynamic_cast<LV2Plugin const*> (pi->plugin ().get ());
	std::string const docs = lv2 ? lv2->docs () : std::string ();
	if (!docs.empty ()) {
		_description_label.set_text (docs);
		_description_label.set_line_wrap (true);
		_description_label.set_line_wrap_mode (Pango::WRAP_WORD);
		_description_expander.add (_description_label);
		_vbox.pack_start (_description_expander, false, false);
	}
	_cpu_expander.property_expanded ().signal_changed ().connect (
		sigc::mem_fun (*this, &PluginUIWindow::toggle_cpu_load));
	_vbox.pack_start (_cpu_expander, false, false);
	_analysis_expander.property_expanded ().signal_changed ().connect (
		sigc::mem_fun (*this, &PluginUIWindow::toggle_plugin_analysis));
	if (ask_for_own_editor && has_own_editor (*pi)) {
		switch (pi->type ()) {
		case PluginInsert::LV2:
			_vbox.pack_start (_analysis_expander, false, false);
			_own_editor = Gtk::manage (new LV2PluginUI (pi));
			_vbox.pack_start (*_own_editor, true, true);
			set_resizable (_own_editor->resizable ());
			/* before the window's own handler, which ends the emission */
			signal_configure_event ().connect (
				sigc::mem_fun (*_own_editor, &LV2PluginUI::configure_handler), false);
			break;
		case PluginInsert::LADSPA:
			Kiln::error << _ ("Eh? LADSPA plugins don't have editors!") << endmsg;
			break;
		case PluginInsert::Windows_VST:
		case PluginInsert::LXVST:
			break;
		default:
			Kiln::error << string_compose (_ ("unknown type of editor-supplying plugin (note: no VST "
							  "support in this version of %1)"),
						       PROGRAM_NAME)
				    << endmsg;
			throw failed_constructor ();
		}
	}
	if (!_own_editor) {
		/* an instrument is played here rather than analysed */
		if (_controls.instrument ()) {
			_vbox.pack_end (_controls.keyboard_expander (), false, false);
		} else {
			_vbox.pack_start (_analysis_expander, false, false);
		}
		_vbox.pack_start (_controls, true, true);
		signal_map_event ().connect (sigc::mem_fun (_controls, &GenericPluginUI::start_updating), true);
		signal_unmap_event ().connect (sigc::mem_fun (_controls, &GenericPluginUI::stop_updating), true);
		int h = _controls.get_preferred_height ();
		if (scrollable && h > 600) {
			h = 600;
		}
		set_default_size (_controls.get_preferred_width (), h);
		set_resizable (_controls.resizable ());
	}
	add (_vbox);
	if (!_own_editor) {
		/* the own editor's host names its window itself */
		set_wmclass ("sorrel_plugin_editor", PROGRAM_NAME);
	}
	set_name ("PluginEditor");
	add_events (Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	/* the window outlives its insert until its proxy deletes it */
	pi->DropReferences.connect (
		_connections, invalidator (*this), [this] () { plugin_going_away (); }, Guikit::UI::instance ());

	pi->ActiveChanged.connect (
		_connections, invalidator (*this), [this] (bool) { active_changed (); }, Guikit::UI::instance ());
	Plugin::PresetsChanged.connect (
		_connections, invalidator (*this),
		/* user presets are shared by every instance of the plug-in */
		[this] (std::string, Plugin*) {
			update_preset_list ();
			update_preset ();
		},
		Guikit::UI::instance ());
	pi->PresetLoaded.connect (
		_connections, invalidator (*this), [this] () { update_preset (); }, Guikit::UI::instance ());
	/* a moved control may make the loaded preset's values stale */
	for (boost::shared_ptr<AutomationControl> const& c : pi->controls ()) {
		if (c) {
			c->Changed.connect (
				_connections, invalidator (*this),
				[this] (bool, Kiln::Controllable::GroupControlDisposition) {
					update_preset_modified ();
				},
				Guikit::UI::instance ());
		}
	}
	active_changed ();
	update_preset_list ();
	update_preset ();
	update_latency ();
	_vbox.show_all ();
}

PluginUIWindow::~PluginUIWindow ()
{
	_connections.drop_connections ();
	delete _presets_window;
	delete _latency_window;
}

bool
PluginUIWindow::has_own_editor (PluginInsert const& pi)
{
	return LV2PluginUI::has_editor (pi);
}

void
PluginUIWindow::plugin_going_away ()
{
	if (_own_editor) {
		_own_editor->pause ();
	}
	if (_load_stats) {
		_load_stats->stop_updating ();
	}
	if (_eqgui) {
		_eqgui->stop_listening ();
	}
	_controls.insert_going_away ();
	_going_away = true;
}

void
PluginUIWindow::on_show ()
{
	set_role ("plugin_ui");
	/* built on the first show and kept with the window: an editor made
	 * again on each show loses the window's place; start reports its own
	 * failures, and the window then stays unshown, as it does beside an
	 * editor with a window of its own */
	if (_own_editor && (!_own_editor->start (get_title ()) || _own_editor->external ())) {
		return;
	}
	SorrelWindow::on_show ();
}

void
PluginUIWindow::on_hide ()
{
	SorrelWindow::on_hide ();
	/* a hidden editor is not fed */
	if (_own_editor) {
		_own_editor->pause ();
	}
}

void
PluginUIWindow::show_presets ()
{
	if (!_presets_window) {
		_presets_window = new Gtk::Window ();
		_presets_window->set_title (_ ("Select Preset"));
		_presets_window->set_transient_for (*this);
		_presets_window->set_keep_above (true);
		_presets_ui = Gtk::manage (new PluginPresetsUI (_insert));
		_presets_window->add (*_presets_ui);
		_presets_ui->show_all ();
	}
	_presets_window->present ();
}

void
PluginUIWindow::toggle_cpu_load ()
{
	if (!_load_stats) {
		_load_stats = Gtk::manage (new PluginLoadStatsGui (_insert));
		_cpu_expander.add (*_load_stats);
	}
	if (_cpu_expander.get_expanded ()) {
		_load_stats->show_all ();
		_load_stats->start_updating ();
	} else {
		_load_stats->stop_updating ();
	}
}

void
PluginUIWindow::toggle_plugin_analysis ()
{
	if (_analysis_expander.get_expanded ()) {
		if (!_eqgui) {
			_eqgui.reset (new PluginEqGui (_insert));
		}
		_analysis_expander.add (*_eqgui);
		_eqgui->show_all ();
		_eqgui->start_listening ();
	} else if (_eqgui) {
		_eqgui->hide ();
		_eqgui->stop_listening ();
		_analysis_expander.remove ();
	}
}

void
PluginUIWindow::bypass_toggled ()
{
	if (_updating) {
		return;
	}
	/* lit: the insert does not process */
	_insert->set_active (!_bypass_button.get_active ());
}

void
PluginUIWindow::active_changed ()
{
	_updating = true;
	_bypass_button.set_active (!_insert->active ());
	_updating = false;
	update_latency ();
}

void
PluginUIWindow::update_latency ()
{
	char buf[64];
	snprintf (buf, sizeof (buf), _ ("Latency: %lld spl"), (long long) _insert->signal_latency ());
	_latency_label.set_text (buf);
}

void
PluginUIWindow::latency_button_clicked ()
{
	if (!_latency_window) {
		SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
		/* the engine's rate is the session's */
		_latency_window = new LatencyWindow (_insert, e ? (samplecnt_t) e->sample_rate () : 48000,
						     e ? e->samples_per_cycle () : 1024);
		_latency_window->set_keep_above (true);
		_latency_window->set_transient_for (*this);
	}
	_latency_window->gui ().refresh ();
	_latency_window->show_all ();
	_latency_window->present ();
}

void
PluginUIWindow::manage_pins ()
{
	if (PluginPinWindowProxy* wp = PluginPinWindowProxy::find (_insert)) {
		wp->get (true);
		wp->present ();
	}
}

void
PluginUIWindow::update_preset_list ()
{
	std::vector<Plugin::PresetRecord> const presets =
		_insert->plugin () ? _insert->plugin ()->get_presets () : std::vector<Plugin::PresetRecord> ();
	++_preset_load_blocked;
	_preset_dropdown.clear_items ();
	for (Plugin::PresetRecord const& r : presets) {
		_preset_dropdown.add_menu_elem (
			r.label, sigc::bind (sigc::mem_fun (*this, &PluginUIWindow::preset_selected), r));
	}
	/* the empty last item: no preset */
	_preset_dropdown.add_menu_elem (
		"", sigc::bind (sigc::mem_fun (*this, &PluginUIWindow::preset_selected), Plugin::PresetRecord ()));
	--_preset_load_blocked;
}

void
PluginUIWindow::preset_selected (Plugin::PresetRecord const& r)
{
	if (_preset_load_blocked) {
		return;
	}
	/* the bar shows the result once the insert reports it */
	if (r.label.empty ()) {
		_insert->clear_preset ();
	} else {
		_insert->load_preset (r);
	}
}

void
PluginUIWindow::update_preset ()
{
	Plugin::PresetRecord const last = _insert->last_preset ();
	bool const loaded = last.valid && !last.uri.empty ();
	++_preset_load_blocked;
	_preset_dropdown.set_text (loaded ? last.label : _ ("(none)"));
	--_preset_load_blocked;
	_delete_button.set_sensitive (loaded && last.user);
	update_preset_modified ();
}

void
PluginUIWindow::update_preset_modified ()
{
	Plugin::PresetRecord const last = _insert->last_preset ();
	if (!last.valid || last.uri.empty ()) {
		_save_button.set_sensitive (false);
		_preset_modified_label.set_text ("");
		return;
	}
	bool const changed = _insert->parameter_changed_since_last_preset ();
	_preset_modified_label.set_text (changed ? "*" : "");
	_save_button.set_sensitive (changed && last.user);
}

bool
PluginUIWindow::has_descriptive_presets () const
{
	if (!_insert->plugin ()) {
		return false;
	}
	for (Plugin::PresetRecord const& r : _insert->plugin ()->get_presets ()) {
		if (r.valid && !r.description.empty ()) {
			return true;
		}
	}
	return false;
}

void
PluginUIWindow::add_clicked ()
{
	NewPluginPresetDialog d (_insert->plugin (), _ ("New Preset"));
	d.set_transient_for (*this);
	if (d.run () != Gtk::RESPONSE_ACCEPT || d.name ().empty ()) {
		return;
	}
	if (d.replace () && _insert->plugin ()) {
		_insert->plugin ()->remove_preset (d.name ());
	}
	add_preset (d.name ());
}

bool
PluginUIWindow::add_preset (std::string const& label)
{
	Plugin::PresetRecord const r = _insert->save_preset (label);
	if (!r.valid) {
		return false;
	}
	/* the new one is the current one */
	_insert->load_preset (r);
	return true;
}

bool
PluginUIWindow::save_preset ()
{
	Plugin::PresetRecord const& last = _insert->last_preset ();
	if (!last.valid || !last.user) {
		return false;
	}
	return add_preset (last.label);
}

bool
PluginUIWindow::delete_preset ()
{
	Plugin::PresetRecord const last = _insert->last_preset ();
	if (!last.valid || !last.user || !_insert->plugin ()) {
		return false;
	}
	return _insert->plugin ()->remove_preset (last.label);
}

void
PluginUIWindow::ab_toggled ()
{
	std::vector<shared_ptr<AutomationControl>> const& cl = _insert->controls ();
	std::vector<double> now;
	for (auto const& c : cl) {
		now.push_back (c->get_value ());
	}
	if (_ab_other.size () == cl.size ()) {
		for (size_t i = 0; i < cl.size (); ++i) {
			cl[i]->set_value (_ab_other[i], Kiln::Controllable::NoGroup);
		}
	}
	/* the first press only keeps A: B starts as a copy of it */
	_ab_other = now;
}

bool
PluginUIWindow::reset_plugin_parameters ()
{
	std::vector<boost::shared_ptr<AutomationControl>> const& cs = _insert->controls ();
	/* a control that plays its automation would be set back at once */
	for (boost::shared_ptr<AutomationControl> const& c : cs) {
		if (c && c->automation_state () == Play) {
			return false;
		}
	}
	for (boost::shared_ptr<AutomationControl> const& c : cs) {
		if (c) {
			c->set_value (c->normal (), Kiln::Controllable::NoGroup);
		}
	}
	return true;
}
