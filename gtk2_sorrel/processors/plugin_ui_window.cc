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

GenericPluginControls::GenericPluginControls (shared_ptr<PluginInsert> pi)
	: _insert (pi)
	, _table (1, 2, false)
	, _keyboard_expander (_ ("MIDI Keyboard"))
	, _keyboard (0)
	, _keyboard_box (false, 4)
	, _velocity_adjustment (100, 1, 127, 1, 16, 0)
	, _velocity_spin (_velocity_adjustment, 0, 0)
	, _channel_adjustment (1, 1, 16, 1, 1, 0)
	, _channel_spin (_channel_adjustment, 0, 0)
	, _program_frame (0)
{
	std::fill (_program_selectors, _program_selectors + 16, nullptr);
	boost::shared_ptr<SORREL::RouteList> const routes = pi->session ().get_routes ();
	for (auto const& r : *routes) {
		SORREL::ProcessorList const procs = r->processors ();
		if (std::find (procs.begin (), procs.end (), pi) != procs.end ()) {
			_track = boost::dynamic_pointer_cast<MidiTrack> (r);
			break;
		}
	}

	shared_ptr<Plugin> const plugin = pi->plugin ();
	uint32_t row = 0;
	for (uint32_t port = 0; plugin && port < plugin->port_count (); ++port) {
		shared_ptr<AutomationControl> c = pi->control (port);
		if (!c) {
			continue;
		}
		Plugin::PortInfo const& info = plugin->port_info (port);
		LV2Plugin const* lv2 = dynamic_cast<LV2Plugin const*> (plugin.get ());
		ControlRow* r =
			new ControlRow { port, c, 0, 0, 0, lv2 ? lv2->scale_points (port) : LV2Plugin::ScalePoints (),
					 false };
		_rows.push_back (r);
		Gtk::Widget* w;
		if (info.toggled) {
			r->check = Gtk::manage (new Gtk::CheckButton);
			r->check->signal_toggled ().connect (
				sigc::bind (sigc::mem_fun (*this, &GenericPluginControls::widget_moved), r));
			w = r->check;
		} else if (!r->points.empty ()) {
			r->combo = Gtk::manage (new Gtk::ComboBoxText);
			for (auto const& p : r->points) {
				r->combo->append_text (p.second);
			}
			r->combo->signal_changed ().connect (
				sigc::bind (sigc::mem_fun (*this, &GenericPluginControls::widget_moved), r));
			w = r->combo;
		} else {
			double const lower = c->lower ();
			double const upper = c->upper () > lower ? c->upper () : lower + 1.0;
			/* whole numbers move in steps of one */
			double const step = info.integer ? 1.0 : (upper - lower) / 100.0;
			/* no page: the slider reaches the top of the range */
			Gtk::Adjustment* adj =
				Gtk::manage (new Gtk::Adjustment (lower, lower, upper, step, 10 * step, 0));
			r->scale = Gtk::manage (new Gtk::HScale (*adj));
			r->scale->set_digits (info.integer ? 0 : 2);
			r->scale->set_value_pos (Gtk::POS_RIGHT);
			r->scale->set_size_request (240, -1);
			r->scale->signal_value_changed ().connect (
				sigc::bind (sigc::mem_fun (*this, &GenericPluginControls::widget_moved), r));
			w = r->scale;
		}
		control_changed (r);
		c->Changed.connect (
			_control_connections, invalidator (*this),
			[this, r] (bool, Kiln::Controllable::GroupControlDisposition) { control_changed (r); },
			Guikit::UI::instance ());
		Gtk::Label* l = Gtk::manage (new Gtk::Label (info.name));
		l->set_alignment (1.0, 0.5);
		_table.attach (*l, 0, 1, row, row + 1, Gtk::FILL, Gtk::FILL, 4, 2);
		_table.attach (*w, 1, 2, row, row + 1, Gtk::EXPAND | Gtk::FILL, Gtk::FILL, 4, 2);
		++row;
	}
	build_path_rows (row);
	if (_rows.empty () && _path_choosers.empty ()) {
		_table.attach (*Gtk::manage (new Gtk::Label (_ ("This plugin has no controls"))), 0, 2, 0, 1);
	}
	_content.pack_start (_table, true, true);
	if (plugin && plugin->has_midi_input ()) {
		build_keyboard ();
	}
	MidnamProvider* const names = pi->midnam_provider ();
	if (names && names->knows_bank_patch ()) {
		build_midi_table ();
	}
	set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	add (_content);
	int const programs = _program_frame ? 200 : 0;
	set_size_request (
		-1, std::min (400 + programs,
			      40 + programs + 32 * (int) std::max<size_t> (1, _rows.size () + _path_choosers.size ())));
}

void
GenericPluginControls::stop_updating ()
{
	_path_watch.disconnect ();
	_program_connections.drop_connections ();
	_control_connections.drop_connections ();
}

GenericPluginControls::~GenericPluginControls ()
{
	_path_watch.disconnect ();
	_program_connections.drop_connections ();
	_control_connections.drop_connections ();
	if (_keyboard_box.get_parent ()) {
		_keyboard_expander.remove ();
	}
	delete _keyboard;
	for (ControlRow* r : _rows) {
		delete r;
	}
}

void
GenericPluginControls::build_path_rows (uint32_t& row)
{
	PathProperties* const pp = dynamic_cast<PathProperties*> (_insert->plugin ().get ());
	if (!pp) {
		return;
	}
	std::vector<PathProperties::Property> const props = pp->path_properties ();
	for (PathProperties::Property const& p : props) {
		if (_path_choosers.count (p.key)) {
			continue;
		}
		Gtk::FileChooserButton* const fc =
			Gtk::manage (new Gtk::FileChooserButton (p.label, Gtk::FILE_CHOOSER_ACTION_OPEN));
		Guikit::add_volume_shortcuts (*fc);
		uint32_t const key = p.key;
		fc->signal_file_set ().connect ([pp, fc, key] () { pp->set_path_property (key, fc->get_filename ()); });
		if (!p.doc.empty ()) {
			fc->set_tooltip_text (p.doc);
		}
		_path_choosers[key] = fc;
		Gtk::Label* l = Gtk::manage (new Gtk::Label (p.label));
		l->set_alignment (1.0, 0.5);
		_table.attach (*l, 0, 1, row, row + 1, Gtk::FILL, Gtk::FILL, 4, 2);
		_table.attach (*fc, 1, 2, row, row + 1, Gtk::EXPAND | Gtk::FILL, Gtk::FILL, 4, 2);
		++row;
	}
	if (props.empty ()) {
		return;
	}
	pp->PathPropertyChanged.connect (
		_control_connections, invalidator (*this),
		[this] (uint32_t key, std::string path) { path_property_changed (key, path); },
		Guikit::UI::instance ());
	pp->announce_path_properties ();
	/* a plug-in's own reports of its files come from its run */
	_path_watch = Timers::rapid_connect ([pp] () { pp->take_path_changes (); });
}

void
GenericPluginControls::path_property_changed (uint32_t key, std::string const& path)
{
	auto const i = _path_choosers.find (key);
	if (i == _path_choosers.end ()) {
		std::cerr << "warning: property change for property with no control" << std::endl;
		return;
	}
	if (i->second->get_filename () != path) {
		i->second->set_filename (path);
	}
}

Gtk::FileChooserButton*
GenericPluginControls::path_chooser (uint32_t key) const
{
	auto const i = _path_choosers.find (key);
	return i != _path_choosers.end () ? i->second : 0;
}

GenericPluginControls::ControlRow*
GenericPluginControls::row (uint32_t port) const
{
	for (ControlRow* r : _rows) {
		if (r->port == port) {
			return r;
		}
	}
	return 0;
}

Gtk::HScale*
GenericPluginControls::slider (uint32_t port) const
{
	ControlRow* r = row (port);
	return r ? r->scale : 0;
}

Gtk::CheckButton*
GenericPluginControls::toggle (uint32_t port) const
{
	ControlRow* r = row (port);
	return r ? r->check : 0;
}

Gtk::ComboBoxText*
GenericPluginControls::dropdown (uint32_t port) const
{
	ControlRow* r = row (port);
	return r ? r->combo : 0;
}

void
GenericPluginControls::widget_moved (ControlRow* r)
{
	if (r->updating) {
		return;
	}
	double v;
	if (r->check) {
		v = r->check->get_active () ? r->control->upper () : r->control->lower ();
	} else if (r->combo) {
		int const i = r->combo->get_active_row_number ();
		if (i < 0 || i >= (int) r->points.size ()) {
			return;
		}
		v = r->points[i].first;
	} else {
		v = r->scale->get_value ();
	}
	r->control->set_value (v, Kiln::Controllable::NoGroup);
}

void
GenericPluginControls::control_changed (ControlRow* r)
{
	double const v = r->control->get_value ();
	r->updating = true;
	if (r->check) {
		r->check->set_active (v > (r->control->lower () + r->control->upper ()) / 2.0);
	} else if (r->combo) {
		/* the named value nearest to the control's */
		int best = -1;
		for (size_t i = 0; i < r->points.size (); ++i) {
			if (best < 0 || std::fabs (r->points[i].first - v) < std::fabs (r->points[best].first - v)) {
				best = (int) i;
			}
		}
		r->combo->set_active (best);
	} else {
		r->scale->set_value (v);
	}
	r->updating = false;
}

void
GenericPluginControls::build_keyboard ()
{
	_keyboard = new APianoKeyboard;
	_keyboard->set_can_focus (true);
	_keyboard->NoteOn.connect (sigc::mem_fun (*this, &GenericPluginControls::note_on_event_handler));
	_keyboard->NoteOff.connect (sigc::mem_fun (*this, &GenericPluginControls::note_off_event_handler));
	Gtk::HBox* const spins = Gtk::manage (new Gtk::HBox);
	spins->pack_start (*Gtk::manage (new Gtk::Label (_ ("Channel:"))), false, false);
	spins->pack_start (_channel_spin, false, false);
	spins->pack_start (*Gtk::manage (new Gtk::Label (_ ("Velocity:"))), false, false);
	spins->pack_start (_velocity_spin, false, false);
	Gtk::HBox* const centred = Gtk::manage (new Gtk::HBox);
	centred->pack_start (*spins, true, false);
	_keyboard_box.pack_start (*centred, true, true);
	_keyboard_box.pack_start (*_keyboard, true, true);
	_keyboard_expander.set_expanded (false);
	_keyboard_expander.property_expanded ().signal_changed ().connect (
		sigc::mem_fun (*this, &GenericPluginControls::toggle_pianokeyboard));
}

void
GenericPluginControls::toggle_pianokeyboard ()
{
	if (_keyboard_expander.get_expanded ()) {
		_keyboard_expander.add (_keyboard_box);
		_keyboard_box.show_all ();
		return;
	}
	Gtk::Widget* const child = _keyboard_expander.get_child ();
	if (!child) {
		return;
	}
	int const h = child->get_allocation ().get_height ();
	child->hide ();
	_keyboard_expander.remove ();
	/* the window gives the keyboard's room back */
	Gtk::Window* const top = dynamic_cast<Gtk::Window*> (get_toplevel ());
	if (top && top->get_realized ()) {
		int w, wh;
		top->get_size (w, wh);
		top->resize (w, std::max (1, wh - h));
	}
}

void
GenericPluginControls::send_midi (size_t size, uint8_t const* buf)
{
	if (shared_ptr<MidiTrack> t = _track.lock ()) {
		t->write_immediate_event (size, buf);
	} else {
		_insert->write_immediate_event (size, buf);
	}
}

void
GenericPluginControls::note_on_event_handler (int note, int)
{
	_keyboard->grab_focus ();
	uint8_t const ev[3] = { (uint8_t) (0x90 | (_channel_spin.get_value_as_int () - 1)), (uint8_t) note,
				(uint8_t) _velocity_spin.get_value_as_int () };
	send_midi (3, ev);
}

void
GenericPluginControls::note_off_event_handler (int note)
{
	uint8_t const ev[3] = { (uint8_t) (0x80 | (_channel_spin.get_value_as_int () - 1)), (uint8_t) note, 0 };
	send_midi (3, ev);
}

void
GenericPluginControls::build_midi_table ()
{
	Gtk::Table* const t = Gtk::manage (new Gtk::Table (8, 5, false));
	t->set_row_spacings (2);
	t->set_col_spacings (2);
	t->set_border_width (5);
	t->set_col_spacing (2, 10);
	_program_frame = Gtk::manage (new Gtk::Frame);
	_program_frame->set_name ("BaseFrame");
	_program_frame->set_label (_track.lock () ? _ ("MIDI Programs (sent to track)")
						  : _ ("MIDI Programs (volatile)"));
	_program_frame->add (*t);
	_content.pack_start (*_program_frame, false, false);
	for (uint8_t c = 0; c < 16; ++c) {
		int const b = 3 * (c / 8);
		int const r = c % 8;
		Gtk::Label* const l = Gtk::manage (new Gtk::Label (string_compose ("C%1:", (int) c + 1)));
		l->set_alignment (1.0, 0.5);
		t->attach (*l, b, b + 1, r, r + 1, Gtk::FILL, Gtk::SHRINK);
		SorrelWidgets::SorrelDropdown* const d = Gtk::manage (new SorrelWidgets::SorrelDropdown);
		d->set_sizing_texts ({ "Stereo Grand Piano" });
		d->set_text_ellipsize (Pango::ELLIPSIZE_END);
		d->set_layout_ellipsize_width (112 * UIConfiguration::instance ().get_ui_scale () * PANGO_SCALE);
		t->attach (*d, b + 1, b + 2, r, r + 1, Gtk::SHRINK, Gtk::SHRINK);
		_program_selectors[c] = d;
	}
	MidnamProvider* const names = _insert->midnam_provider ();
	names->read_midnam ();
	midi_refill_patches ();
	names->BankPatchChanged.connect (
		_program_connections, invalidator (*this), [this] (uint8_t c) { midi_bank_patch_change (c); },
		Guikit::UI::instance ());
	names->UpdatedMidnam.connect (
		_program_connections, invalidator (*this), [this] () { midi_refill_patches (); },
		Guikit::UI::instance ());
}

void
GenericPluginControls::midi_refill_patches ()
{
	_program_names.clear ();
	MidnamProvider* const names = _insert->midnam_provider ();
	std::string const model = names->midnam_model ();
	std::string mode;
	std::shared_ptr<MIDI::Name::MasterDeviceNames> device;
	if (!model.empty ()) {
		MIDI::Name::MidiPatchManager& pm = MIDI::Name::MidiPatchManager::instance ();
		device = pm.device_names (model);
		if (device) {
			std::vector<std::string> const modes = pm.custom_device_mode_names_by_model (model);
			if (!modes.empty ()) {
				mode = modes.front ();
			}
		}
	}
	for (uint8_t c = 0; c < 16; ++c) {
		_program_selectors[c]->clear_items ();
		MIDI::Name::ChannelNameSet const* set =
			device && !mode.empty () ? device->channel_name_set_by_channel (mode, c) : 0;
		if (set) {
			for (MIDI::Name::PatchBank const& bank : set->banks) {
				for (MIDI::Name::Patch const& p : bank.patches) {
					uint32_t const key = (uint32_t) std::max (0, p.bank) * 128 + p.program;
					_program_selectors[c]->add_menu_elem (
						p.name,
						sigc::bind (
							sigc::mem_fun (*this,
								       &GenericPluginControls::midi_bank_patch_select),
							c, key));
					_program_names[key] = p.name;
				}
			}
		}
		midi_bank_patch_change (c);
	}
}

void
GenericPluginControls::midi_bank_patch_change (uint8_t channel)
{
	if (channel >= 16) {
		return;
	}
	uint32_t const k = _insert->midnam_provider ()->bank_patch (channel);
	std::string text;
	if (k == UINT32_MAX) {
		text = _ ("--Unset--");
	} else {
		auto const i = _program_names.find (k);
		text = i != _program_names.end ()
			       ? i->second
			       : string_compose ("Bank %1,%2 Pgm %3", k / 16384 + 1, (k / 128) % 128 + 1, k % 128 + 1);
	}
	_program_selectors[channel]->set_text (text);
}

void
GenericPluginControls::midi_bank_patch_select (uint8_t channel, uint32_t key)
{
	uint32_t const bank = key / 128;
	uint8_t const program = key % 128;
	if (shared_ptr<MidiTrack> t = _track.lock ()) {
		/* the track keeps the choice and hands it to its instrument */
		Tessera::Parameter const params[3] = { Tessera::Parameter (MidiCCAutomation, channel, 0),
						       Tessera::Parameter (MidiCCAutomation, channel, 32),
						       Tessera::Parameter (MidiPgmChangeAutomation, channel, 0) };
		double const values[3] = { (double) (bank / 128), (double) (bank % 128), (double) program };
		for (int i = 0; i < 3; ++i) {
			if (shared_ptr<AutomationControl> c = t->automation_control (params[i], true)) {
				c->set_value (values[i], Kiln::Controllable::NoGroup);
			}
		}
		return;
	}
	uint8_t const msb[3] = { (uint8_t) (0xb0 | channel), 0x00, (uint8_t) (bank / 128) };
	uint8_t const lsb[3] = { (uint8_t) (0xb0 | channel), 0x20, (uint8_t) (bank % 128) };
	uint8_t const pgm[2] = { (uint8_t) (0xc0 | channel), program };
	send_midi (3, msb);
	send_midi (3, lsb);
	send_midi (2, pgm);
}

PluginUIWindow::PluginUIWindow (shared_ptr<PluginInsert> pi, bool ask_for_own_editor)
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
	, _controls (pi)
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
	if (has_descriptive_presets ()) {
		_top_bar.pack_start (_presets_button, false, false);
	}
	_top_bar.pack_start (_reset_button, false, false);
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
	_controls.stop_updating ();
	_going_away = true;
}

void
PluginUIWindow::on_show ()
{
	set_role ("plugin_ui");
	/* built on the first show and kept with the window: an editor made
	 * again on each show loses the window's place; start reports its own
	 * failures, and the window then stays unshown */
	if (_own_editor && !_own_editor->start ()) {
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
