#include "processors/plugin_pin_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

#include <cairomm/context.h>
#include <gtkmm/frame.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separator.h>
#include <gtkmm/separatormenuitem.h>

#include <glibmm/markup.h>

#include "guikit/colors.h"
#include "guikit/gtk_ui.h"
#include "guikit/utils.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/file_utils.h"
#include "sorrel/audioengine.h"
#include "sorrel/automation_control.h"
#include "sorrel/io.h"
#include "sorrel/plugin.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/port.h"
#include "sorrel/port_manager.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/send.h"
#include "sorrel/session.h"
#include "sorrel/value_as_string.h"

#include "config/i18n.h"
#include "config/program_name.h"
#include "config/sorrel_message_dialog.h"
#include "config/timers.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "routing/io_selector.h"

using namespace SORREL;

namespace {

/* the engine's own answer first: the window may live without the
 * application (the notice of a stopped engine otherwise) */
bool
engine_running ()
{
	AudioEngine* e = AudioEngine::instance ();
	return (e && e->running ()) || SORREL_UI_UTILS::engine_is_running ();
}

/* number i of a combined count, MIDI first */
void
midi_first (ChanCount const& c, uint32_t i, DataType& t, uint32_t& index)
{
	if (i < c.n_midi ()) {
		t = DataType::MIDI;
		index = i;
	} else {
		t = DataType::AUDIO;
		index = i - c.n_midi ();
	}
}

/* the nth port of a kind among a plug-in's ports */
Plugin::PortInfo const*
pin_description (Plugin const& p, DataType t, bool input, uint32_t n)
{
	const bool midi = t.symbol () == DataType::MIDI;
	for (uint32_t i = 0; i < p.port_count (); ++i) {
		Plugin::PortInfo const& pi = p.port_info (i);
		if (pi.is_input != input || (midi ? !pi.is_event : !pi.is_audio)) {
			continue;
		}
		if (n-- == 0) {
			return &pi;
		}
	}
	return nullptr;
}

uint32_t
count_ports (Plugin const& p, bool input, bool midi)
{
	uint32_t n = 0;
	for (uint32_t i = 0; i < p.port_count (); ++i) {
		Plugin::PortInfo const& pi = p.port_info (i);
		n += pi.is_input == input && (midi ? pi.is_event : pi.is_audio);
	}
	return n;
}

} // namespace

void
PluginPinWidget::scaled_sizes (float scale, double& pin_box, double& margin_x, double& margin_y)
{
	const double s = scale;
	auto even = [] (double v) { return 2.0 * std::ceil (v / 2.0); };
	pin_box = even (std::max (8.0, 10.0 * s));
	margin_x = even (std::max (24.0, 28.0 * s));
	margin_y = even (std::max (36.0, 40.0 * s));
}

void
PluginPinWidget::request_size (ChanCount const& internal, ChanCount const& out, ChanCount const& pin_in,
			       ChanCount const& pin_out, uint32_t instances, uint32_t sidechain_inputs, double pin_box,
			       double margin_y, uint32_t& w, uint32_t& h)
{
	const uint32_t io = std::max (internal.n_total (), out.n_total ());
	const uint32_t pins = std::max (pin_in.n_total () * instances, pin_out.n_total () * instances);
	uint32_t width = std::max ((uint32_t) (20 + pin_box) * pins, 25 * io);
	width = std::max (width, (uint32_t) std::ceil ((float) (0.8 * margin_y * instances)));
	width = std::max<uint32_t> (width, 300);
	width = (uint32_t) (std::ceil ((float) width * 0.1f) * 10.f) + 50;
	uint32_t height = (uint32_t) (2.0 * (sidechain_inputs + 1) * pin_box + 3.5 * margin_y);
	height = std::max<uint32_t> (height, 200);
	height = (uint32_t) (std::ceil ((float) height * 0.25f) * 4.f);
	w = width;
	h = height;
}

PluginPinWidget::PluginPinWidget (boost::shared_ptr<PluginInsert> pi)
	: _insert (pi)
	, _manual_config (_ ("Manual Config"))
	, _sidechain (_ ("Sidechain"))
	, _add_instance ("+")
	, _remove_instance ("-")
	, _add_audio_in ("+")
	, _remove_audio_in ("-")
	, _add_midi_in ("+")
	, _remove_midi_in ("-")
	, _add_audio_out ("+")
	, _remove_audio_out ("-")
	, _add_midi_out ("+")
	, _remove_midi_out ("-")
	, _add_sc_audio (_ ("Audio"))
	, _add_sc_midi (_ ("MIDI"))
	, _sidechain_table (*Gtk::manage (new Gtk::Table (1, 1)))
{
	_manual_config.set_elements (SorrelWidgets::SorrelButton::led_default_elements);
	_sidechain.set_elements (SorrelWidgets::SorrelButton::led_default_elements);
	for (SorrelWidgets::SorrelButton* b : { &_add_instance, &_remove_instance, &_add_audio_in, &_remove_audio_in,
						&_add_midi_in, &_remove_midi_in, &_add_audio_out, &_remove_audio_out,
						&_add_midi_out, &_remove_midi_out, &_add_sc_audio, &_add_sc_midi }) {
		b->set_elements (SorrelWidgets::SorrelButton::default_elements);
	}
	_insert->PluginConfigChanged.connect (
		_connections, invalidator (*this), [this] () { queue_idle_update (); }, Guikit::UI::instance ());

	scaled_sizes (UIConfiguration::instance ().get_ui_scale (), _pin_box_size, _margin_x, _margin_y);

	_sidechain.set_name ("pinrouting sidechain");
	_manual_config.set_name ("pinrouting custom");
	_add_sc_audio.set_name ("pinrouting sidechain");
	_add_sc_midi.set_name ("pinrouting sidechain");
	_input_menu.set_name ("SorrelContextMenu");
	_reset_menu.set_name ("SorrelContextMenu");
	Gtk::MenuItem* reset = Gtk::manage (new Gtk::MenuItem (_ ("Reset")));
	reset->signal_activate ().connect ([this] () { reset_mapping (); });
	_reset_menu.append (*reset);
	_reset_menu.show_all ();

	_button_size_group = Gtk::SizeGroup::create (Gtk::SIZE_GROUP_BOTH);
	_add_instance.set_tweaks (1);
	_remove_instance.set_tweaks (1);
	const bool changeable = pins_changeable ();
	if (changeable) {
		for (Gtk::Widget* w : { &_add_audio_in, &_remove_audio_in, &_add_midi_in, &_remove_midi_in }) {
			_button_size_group->add_widget (*w);
		}
	} else {
		_button_size_group->add_widget (_add_instance);
		_button_size_group->add_widget (_remove_instance);
	}
	for (Gtk::Widget* w : { &_add_audio_out, &_remove_audio_out, &_add_midi_out, &_remove_midi_out }) {
		_button_size_group->add_widget (*w);
	}

	set_border_width (4);
	Gtk::HBox* hbox = Gtk::manage (new Gtk::HBox (false, 4));
	pack_start (*hbox, true, true);

	Gtk::VBox* left = Gtk::manage (new Gtk::VBox (false, 2));
	left->set_border_width (2);
	auto frame = [left] (std::string const& title, Gtk::Widget& plus, Gtk::Widget& minus) {
		Gtk::Frame* f = Gtk::manage (new Gtk::Frame (title));
		Gtk::HBox* b = Gtk::manage (new Gtk::HBox ());
		b->set_border_width (2);
		b->pack_start (plus, true, false);
		b->pack_start (minus, true, false);
		f->add (*b);
		left->pack_start (*f, false, false);
	};
	left->pack_start (_manual_config, false, false);
	if (changeable) {
		frame (_ ("Audio Input Pins"), _add_audio_in, _remove_audio_in);
		frame (_ ("MIDI Input Pins"), _add_midi_in, _remove_midi_in);
	} else {
		frame (_ ("Instances"), _add_instance, _remove_instance);
	}
	frame (_ ("Audio Out"), _add_audio_out, _remove_audio_out);
	frame (_ ("MIDI Out"), _add_midi_out, _remove_midi_out);
	left->pack_start (*Gtk::manage (new Gtk::Label ("")), true, true);
	left->pack_start (*Gtk::manage (new Gtk::HSeparator ()), false, false, 4);
	_output_presets.set_sizing_texts ({ _ ("Automatic"), _ ("Manual"), preset_label (32) });
	_output_presets.set_tooltip_text (_ ("Output Presets"));
	left->pack_start (_output_presets, false, false);
	hbox->pack_start (*left, false, false);

	hbox->pack_start (_diagram, true, true);

	Gtk::VBox* right = Gtk::manage (new Gtk::VBox (false, 2));
	right->set_border_width (2);
	right->pack_start (_sidechain, false, false);
	_sidechain_table.set_homogeneous (false);
	_sidechain_table.set_row_spacings (2);
	_sidechain_table.set_col_spacings (2);
	right->pack_start (_sidechain_table, true, true);
	Gtk::Frame* sc = Gtk::manage (new Gtk::Frame (_ ("Add Sidechain Input")));
	Gtk::VBox* scb = Gtk::manage (new Gtk::VBox (false, 2));
	scb->set_border_width (2);
	scb->pack_start (_add_sc_audio, false, false);
	scb->pack_start (_add_sc_midi, false, false);
	sc->add (*scb);
	right->pack_start (*sc, false, false);
	hbox->pack_start (*right, false, false);

	show_all ();
	plugin_reconfigured ();

	_diagram.add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
	_diagram.signal_size_request ().connect ([this] (Gtk::Requisition* r) {
		r->width = (int) _min_width;
		r->height = (int) _min_height;
	});
	_diagram.signal_size_allocate ().connect ([this] (Gtk::Allocation&) { _positions_valid = false; });
	_diagram.signal_expose_event ().connect (sigc::mem_fun (*this, &PluginPinWidget::expose));
	_diagram.signal_button_press_event ().connect (
		sigc::mem_fun (*this, &PluginPinWidget::darea_button_press_event));
	_diagram.signal_button_release_event ().connect (
		sigc::mem_fun (*this, &PluginPinWidget::darea_button_release_event));
	_diagram.signal_motion_notify_event ().connect (
		sigc::mem_fun (*this, &PluginPinWidget::darea_motion_notify_event));
	_manual_config.signal_clicked.connect ([this] () { reset_configuration (); });
	_sidechain.signal_clicked.connect ([this] () { toggle_sidechain (); });
	_add_instance.signal_clicked.connect ([this] () { add_remove_plugin_clicked (true); });
	_remove_instance.signal_clicked.connect ([this] () { add_remove_plugin_clicked (false); });
	_add_audio_in.signal_clicked.connect ([this] () { add_remove_inpin_clicked (true, DataType::AUDIO); });
	_remove_audio_in.signal_clicked.connect ([this] () { add_remove_inpin_clicked (false, DataType::AUDIO); });
	_add_midi_in.signal_clicked.connect ([this] () { add_remove_inpin_clicked (true, DataType::MIDI); });
	_remove_midi_in.signal_clicked.connect ([this] () { add_remove_inpin_clicked (false, DataType::MIDI); });
	_add_audio_out.signal_clicked.connect ([this] () { add_remove_port_clicked (true, DataType::AUDIO); });
	_remove_audio_out.signal_clicked.connect ([this] () { add_remove_port_clicked (false, DataType::AUDIO); });
	_add_midi_out.signal_clicked.connect ([this] () { add_remove_port_clicked (true, DataType::MIDI); });
	_remove_midi_out.signal_clicked.connect ([this] () { add_remove_port_clicked (false, DataType::MIDI); });
	_add_sc_audio.signal_clicked.connect ([this] () { add_sidechain_port (false); });
	_add_sc_midi.signal_clicked.connect ([this] () { add_sidechain_port (true); });

	if (AudioEngine* e = AudioEngine::instance ()) {
		/* the side-chain table follows the connections of its ports */
		e->PortConnectedOrDisconnected.connect (
			_port_connection, invalidator (*this),
			[this] (std::string const& a, std::string const& b, bool) {
				port_connected_or_disconnected (a, b);
			},
			Guikit::UI::instance ());
	}
}

PluginPinWidget::~PluginPinWidget ()
{
	_sidechain_io_window.reset ();
	drop_sidechain_controls ();
	_port_connection.disconnect ();
	_connections.drop_connections ();
}

void
PluginPinWidget::set_session (Session* s)
{
	SessionHandlePtr::set_session (s);
	plugin_reconfigured ();
}

void
PluginPinWidget::drop_sidechain_controls ()
{
	for (auto const& c : _sidechain_controls) {
		_sidechain_table.remove (c->box ());
	}
	_sidechain_controls.clear ();
}

PluginPinWidget::Control::Control (boost::shared_ptr<AutomationControl> c, std::string const& label)
	: _box (0.5, 0.5, 1.0, 1.0)
	, _control (c)
	, _adjustment (gain_to_slider_position_with_max (1.0, Config->get_max_gain ()), 0, 1, 0.01, 0.1, 0)
	, _slider (&_adjustment, boost::shared_ptr<Kiln::Controllable> (), 0,
		   std::max (13, (int) rint (13 * UIConfiguration::instance ().get_ui_scale ())))
	, _slider_tooltip (&_slider, false, 0)
	, _label (label)
{
	_box.set_padding (0, 0, 4, 4);
	_slider.set_controllable (c);
	_slider.set_name ("ProcessorControlSlider");
	_slider.set_text (_label);
	_box.add (_slider);
	_slider.show ();

	ParameterDescriptor const& d = c->desc ();
	_adjustment.set_lower (c->internal_to_interface (d.lower));
	_adjustment.set_upper (c->internal_to_interface (d.upper));
	_adjustment.set_step_increment (c->internal_to_interface (d.lower + d.smallstep));
	_adjustment.set_page_increment (c->internal_to_interface (d.lower + d.largestep));
	_slider.set_default_value (c->internal_to_interface (d.normal));

	_adjustment.signal_value_changed ().connect (sigc::mem_fun (*this, &Control::slider_adjusted));
	_timer_connection = Timers::rapid_connect (sigc::mem_fun (*this, &Control::control_changed));

	control_changed ();
	set_tooltip ();
	/* the persistent tooltip says it, also while dragging */
	_slider.set_has_tooltip (false);
}

PluginPinWidget::Control::~Control ()
{
	_timer_connection.disconnect ();
}

void
PluginPinWidget::Control::control_changed ()
{
	boost::shared_ptr<AutomationControl> c = _control.lock ();
	if (!c) {
		return;
	}
	_ignore_ui_adjustment = true;
	double const v = c->internal_to_interface (c->get_value ());
	if (v != _adjustment.get_value ()) {
		_adjustment.set_value (v);
		set_tooltip ();
	}
	_ignore_ui_adjustment = false;
}

void
PluginPinWidget::Control::slider_adjusted ()
{
	if (_ignore_ui_adjustment) {
		return;
	}
	boost::shared_ptr<AutomationControl> c = _control.lock ();
	if (!c) {
		return;
	}
	c->set_value (c->interface_to_internal (_adjustment.get_value ()), Kiln::Controllable::NoGroup);
	set_tooltip ();
}

void
PluginPinWidget::Control::set_tooltip ()
{
	boost::shared_ptr<AutomationControl> c = _control.lock ();
	if (!c) {
		return;
	}
	_slider_tooltip.set_tip (
		Guikit::markup_escape_text (_label + ": " + value_as_string (c->desc (), c->get_value ())));
}

void
PluginPinWidget::queue_idle_update ()
{
	drop_sidechain_controls ();
	/* bound to the widget: a rebuild still pending when the widget goes
	 * must not run on it */
	Glib::signal_idle ().connect (sigc::mem_fun (*this, &PluginPinWidget::idle_update),
				      Glib::PRIORITY_DEFAULT_IDLE);
}

bool
PluginPinWidget::idle_update ()
{
	plugin_reconfigured ();
	return false;
}

bool
PluginPinWidget::pins_changeable () const
{
	/* no plug-in format here lets the host choose its pin counts */
	return false;
}

void
PluginPinWidget::read_counts ()
{
	const boost::shared_ptr<Plugin> p = _insert->plugin ();
	/* a plug-in that takes MIDI takes the route's, which also passes on
	 * past it */
	const uint32_t midi_in = p && p->has_midi_input () ? 1 : 0;
	_instance_count = _insert->get_count ();
	_in_count = _insert->input_streams ();
	_in_count.set_midi (midi_in);
	_out_count = _insert->output_streams ();
	_out_count.set_midi (midi_in);
	_internal_count = ChanCount (DataType::AUDIO, _in_count.n_audio () + _insert->n_sidechain_channels ());
	_internal_count.set_midi (midi_in + _insert->n_sidechain_ports ().n_midi ());
	_pin_in_count = _insert->natural_input_streams ();
	_pin_out_count = _insert->natural_output_streams ();
	_pin_in_count.set_midi (p ? std::max (midi_in, count_ports (*p, true, true)) : 0);
	_pin_out_count.set_midi (p ? count_ports (*p, false, true) : 0);
}

void
PluginPinWidget::plugin_reconfigured ()
{
	if (_updates_suspended) {
		return;
	}
	read_counts ();

	const bool sc = _insert->has_sidechain ();
	_sidechain.set_active (sc);
	_add_sc_audio.set_sensitive (sc);
	_add_sc_midi.set_sensitive (sc);

	const bool m = manual ();
	_manual_config.set_active (m);
	for (Gtk::Widget* w : { &_add_instance, &_add_audio_in, &_add_midi_in, &_add_audio_out, &_add_midi_out }) {
		w->set_sensitive (m);
	}
	auto removable = [m] (ChanCount const& c, DataType t) { return m && c.get (t) > 0 && c.n_total () > 1; };
	_remove_instance.set_sensitive (m && _instance_count > 1);
	_remove_audio_out.set_sensitive (removable (_out_count, DataType::AUDIO));
	_remove_midi_out.set_sensitive (removable (_out_count, DataType::MIDI));
	_remove_audio_in.set_sensitive (removable (_pin_in_count, DataType::AUDIO));
	_remove_midi_in.set_sensitive (removable (_pin_in_count, DataType::MIDI));
	if (m) {
		_output_presets.clear_items ();
		_output_presets.set_sensitive (false);
		_output_presets.set_text (_ ("Manual"));
	} else {
		_output_presets.set_sensitive (true);
		refill_output_presets ();
	}

	if (!sc) {
		_sidechain_io_window.reset ();
	}
	refill_sidechain_table ();

	_elements.clear ();
	_hover.reset ();
	_drop_target.reset ();
	_selection.reset ();
	_detached_end.reset ();
	_dragging = false;
	_sidechain_input_count = 0;
	_input_port_count = 0;

	DataType t = DataType::AUDIO;
	uint32_t idx;
	for (uint32_t i = 0; i < _internal_count.n_total (); ++i) {
		midi_first (_internal_count, i, t, idx);
		const bool sidechain = idx >= _in_count.get (t);
		++(sidechain ? _sidechain_input_count : _input_port_count);
		_elements.push_back (CtrlWidget ("", InsertInput, t, idx, 0, sidechain));
	}
	for (uint32_t i = 0; i < _out_count.n_total (); ++i) {
		midi_first (_out_count, i, t, idx);
		_elements.push_back (CtrlWidget ("", InsertOutput, t, idx, 0, false));
	}
	_input_maps.clear ();
	_output_maps.clear ();
	for (uint32_t n = 0; n < _instance_count; ++n) {
		const boost::shared_ptr<Plugin> p = _insert->plugin (n);
		for (uint32_t i = 0; i < _pin_in_count.n_total (); ++i) {
			midi_first (_pin_in_count, i, t, idx);
			Plugin::PortInfo const* d = p ? pin_description (*p, t, true, idx) : nullptr;
			_elements.push_back (
				CtrlWidget (d ? d->name : std::string (), PluginInput, t, idx, n, d && d->sidechain));
		}
		for (uint32_t i = 0; i < _pin_out_count.n_total (); ++i) {
			midi_first (_pin_out_count, i, t, idx);
			Plugin::PortInfo const* d = p ? pin_description (*p, t, false, idx) : nullptr;
			_elements.push_back (CtrlWidget (d ? d->name : std::string (), PluginOutput, t, idx, n, false));
		}
		/* a key pin with no side chain to hear reads silence, not an input */
		ChanMapping in;
		ChanMapping const from = _insert->input_map (n);
		for (uint32_t i = 0; i < _pin_in_count.n_audio (); ++i) {
			bool v;
			const uint32_t c = from.get (DataType::AUDIO, i, &v);
			if (v && c < _internal_count.n_audio ()) {
				in.set (DataType::AUDIO, i, c);
			}
		}
		_input_maps[n] = in;
		_output_maps[n] = _insert->output_map (n);
		if (n == 0 && _in_count.n_midi () > 0) {
			_input_maps[n].set (DataType::MIDI, 0, 0);
		}
	}
	_midi_bypass = _in_count.n_midi () > 0;
	_thru_map = _insert->thru_map ();

	uint32_t w, h;
	request_size (_internal_count, _out_count, _pin_in_count, _pin_out_count, _instance_count,
		      _sidechain_input_count, _pin_box_size, _margin_y, w, h);
	if (w != _min_width || h != _min_height) {
		_min_width = w;
		_min_height = h;
		_diagram.queue_resize ();
	}
	_positions_valid = false;
	_diagram.queue_draw ();
}

void
PluginPinWidget::update_element_pos ()
{
	_inner_width = _width - 2 * _margin_x;
	const double cy = rint (_height / 2);
	_box_half_height = rint (0.45 * _margin_y);
	const double n = std::max<uint32_t> (1, _instance_count);
	const double bw = rint (0.95 * _inner_width / (n + 0.2 * (n - 1)));
	_box_half_width = rint (bw / 2);
	const double d = _pin_box_size / 2;
	uint32_t k = 0;
	for (CtrlWidget& e : _elements) {
		_CtrlElem const& r = *e.elem;
		const bool audio = r.data_type.symbol () == DataType::AUDIO;
		switch (r.ctrl_type) {
		case InsertInput:
			if (r.sidechain) {
				e.x = _margin_x + _inner_width - d;
				e.y = _margin_y + (k++ + 0.5) * _pin_box_size;
				e.w = 1.5 * _pin_box_size;
				e.h = _pin_box_size;
			} else {
				e.x = pin_x_pos (r.index, 0, _width, _input_port_count, _in_count.n_midi (), !audio) -
				      d;
				e.y = _margin_y - 1.5 * _pin_box_size;
				e.w = _pin_box_size;
				e.h = 1.5 * _pin_box_size;
			}
			break;
		case InsertOutput: {
			e.x = pin_x_pos (r.index, 0, _width, _out_count.n_total (), _out_count.n_midi (), !audio) - d;
			e.y = _height - _margin_y;
			e.w = _pin_box_size;
			e.h = 1.5 * _pin_box_size;
			break;
		}
		case PluginInput:
		case PluginOutput: {
			ChanCount const& c = r.ctrl_type == PluginInput ? _pin_in_count : _pin_out_count;
			const double cx = rint ((r.instance + 0.5) * _inner_width / n);
			e.x = _margin_x - d +
			      pin_x_pos (r.index, cx - 0.5 - _box_half_width, bw, c.n_total (), c.n_midi (), !audio);
			e.y = (r.ctrl_type == PluginInput ? cy - _box_half_height : cy + _box_half_height) - d;
			e.w = _pin_box_size;
			e.h = _pin_box_size;
			break;
		}
		}
	}
}

double
PluginPinWidget::pin_x_pos (uint32_t i, double x0, double span, uint32_t total, uint32_t midi_count, bool midi)
{
	const double p = midi ? i : i + midi_count;
	return rint (x0 + (p + 1) * span / (total + 1)) - 0.5;
}

PluginPinWidget::CtrlWidget const*
PluginPinWidget::get_io_ctrl (CtrlType c, DataType t, uint32_t index, uint32_t instance) const
{
	for (CtrlWidget const& e : _elements) {
		_CtrlElem const& r = *e.elem;
		if (r.ctrl_type == c && r.data_type == t && r.index == index && r.instance == instance) {
			return &e;
		}
	}
	Kiln::error << string_compose (_ ("programming error: %1"), _ ("Invalid Plugin I/O Port.")) << endmsg;
	return nullptr;
}

void
PluginPinWidget::edge_coordinates (CtrlWidget const& e, double& x, double& y) const
{
	switch (e.elem->ctrl_type) {
	case InsertInput:
		if (e.elem->sidechain) {
			x = e.x;
			y = e.y + e.h / 2;
			return;
		}
		/* fall through */
	case PluginOutput:
		x = e.x + e.w / 2;
		y = e.y + e.h;
		return;
	case PluginInput:
	case InsertOutput:
		x = e.x + e.w / 2;
		y = e.y;
		return;
	}
}

bool
PluginPinWidget::element_position (CtrlType c, uint32_t instance, uint32_t index, int& x, int& y, DataType t)
{
	if (!_positions_valid) {
		_width = _diagram.get_allocation ().get_width ();
		_height = _diagram.get_allocation ().get_height ();
		update_element_pos ();
		_positions_valid = true;
	}
	if (c == InsertInput || c == InsertOutput) {
		instance = 0;
	}
	for (CtrlWidget const& e : _elements) {
		_CtrlElem const& r = *e.elem;
		if (r.ctrl_type == c && r.data_type == t && r.index == index && r.instance == instance) {
			x = (int) std::lround (e.x + e.w / 2);
			y = (int) std::lround (e.y + e.h / 2);
			return true;
		}
	}
	return false;
}

void
PluginPinWidget::set_color (Cairo::RefPtr<Cairo::Context> const& cr, bool midi) const
{
	if (midi) {
		cr->set_source_rgb (150 / 255.0, 9 / 255.0, 9 / 255.0);
	} else {
		cr->set_source_rgb (74 / 255.0, 138 / 255.0, 14 / 255.0);
	}
}

void
PluginPinWidget::draw_highlight (Cairo::RefPtr<Cairo::Context> const& cr, CtrlWidget const& e) const
{
	cr->set_line_width (1);
	cr->set_source_rgb (0, 0, 0);
	cr->stroke_preserve ();
	set_color (cr, e.elem->data_type.symbol () == DataType::MIDI);
	if (e.elem->sidechain) {
		cr->fill_preserve ();
		cr->set_source_rgba (0, 0, 1, 0.4);
	}
	if (e.elem == _selection || e.elem == _drop_target) {
		cr->fill_preserve ();
		cr->set_source_rgba (0.9, 0.9, 1.0, 0.6);
	} else if (e.prelight) {
		cr->fill_preserve ();
		cr->set_source_rgba (0.9, 0.9, 0.9, 0.3);
	}
	cr->fill ();
}

void
PluginPinWidget::draw_plugin_pin (Cairo::RefPtr<Cairo::Context> const& cr, CtrlWidget const& e)
{
	cr->move_to (e.x + e.w / 2, e.y);
	cr->rel_line_to (-e.w / 2, e.h / 2);
	cr->rel_line_to (e.w / 2, e.h / 2);
	cr->rel_line_to (e.w / 2, -e.h / 2);
	cr->close_path ();
	draw_highlight (cr, e);
	if ((e.prelight || e.elem == _selection) && !e.name.empty ()) {
		Glib::RefPtr<Pango::Layout> l = Pango::Layout::create (get_pango_context ());
		l->set_text (e.name);
		int tw, th;
		l->get_pixel_size (tw, th);
		Guikit::rounded_rectangle (cr, e.x + e.w / 2 - 2 - tw / 2.0, e.y - th - 2, tw + 4, th + 2, 7);
		cr->set_source_rgba (0, 0, 0, 0.5);
		cr->fill ();
		cr->move_to (e.x + e.w / 2 - tw / 2.0, e.y - th - 1);
		cr->set_source_rgba (1, 1, 1, 1);
		l->show_in_cairo_context (cr);
	}
}

void
PluginPinWidget::draw_io_pin (Cairo::RefPtr<Cairo::Context> const& cr, CtrlWidget const& e) const
{
	if (e.elem->sidechain) {
		cr->move_to (e.x, e.y + e.h / 2);
		cr->rel_line_to (e.h / 2, -e.h / 2);
		cr->rel_line_to (e.w - e.h / 2, 0);
		cr->rel_line_to (0, e.h);
		cr->rel_line_to (-(e.w - e.h / 2), 0);
	} else {
		const double a = e.w / 2, r = e.h - a;
		if (e.elem->ctrl_type == InsertInput) {
			cr->move_to (e.x + a, e.y + e.h);
			cr->rel_line_to (-a, -a);
			cr->rel_line_to (0, -r);
			cr->rel_line_to (2 * a, 0);
			cr->rel_line_to (0, r);
		} else {
			cr->move_to (e.x + a, e.y);
			cr->rel_line_to (-a, a);
			cr->rel_line_to (0, r);
			cr->rel_line_to (2 * a, 0);
			cr->rel_line_to (0, -r);
		}
	}
	cr->close_path ();
	draw_highlight (cr, e);
}

void
PluginPinWidget::draw_connection (Cairo::RefPtr<Cairo::Context> const& cr, double x0, double x1, double y0, double y1,
				  bool midi, bool horiz, bool dashed) const
{
	const double b = 2 * _pin_box_size;
	double s = dashed && x0 == x1 ? 1.25 * _pin_box_size : 0;
	if (x0 > _width / 2) {
		s = -s;
	}
	cr->move_to (x0, y0);
	if (horiz) {
		cr->curve_to (x0 - b, y0 + s, x1 - s, y1 - b, x1, y1);
	} else {
		cr->curve_to (x0 - s, y0 + b, x1 - s, y1 - b, x1, y1);
	}
	cr->set_line_width (3);
	cr->set_line_cap (Cairo::LINE_CAP_ROUND);
	if (dashed) {
		cr->set_dash (std::vector<double> { 5.0, 7.0 }, 0);
	}
	set_color (cr, midi);
	cr->stroke ();
	if (dashed) {
		cr->unset_dash ();
	}
}

void
PluginPinWidget::draw_connection (Cairo::RefPtr<Cairo::Context> const& cr, CtrlWidget const* a, CtrlWidget const* b,
				  bool dashed) const
{
	if (!a || !b) {
		return;
	}
	double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
	edge_coordinates (*a, x0, y0);
	edge_coordinates (*b, x1, y1);
	draw_connection (cr, x0, x1, y0, y1, a->elem->data_type.symbol () == DataType::MIDI, a->elem->sidechain,
			 dashed);
}

bool
PluginPinWidget::expose (GdkEventExpose* ev)
{
	if (!_positions_valid) {
		_width = _diagram.get_allocation ().get_width ();
		_height = _diagram.get_allocation ().get_height ();
		update_element_pos ();
		_positions_valid = true;
	}
	Cairo::RefPtr<Cairo::Context> cr = _diagram.get_window ()->create_cairo_context ();
	cr->rectangle (ev->area.x, ev->area.y, ev->area.width, ev->area.height);
	cr->clip ();
	Gdk::Color const bg = get_style ()->get_bg (Gtk::STATE_NORMAL);
	cr->set_source_rgb (bg.get_red_p (), bg.get_green_p (), bg.get_blue_p ());
	cr->rectangle (0, 0, _width, _height);
	cr->fill ();

	Guikit::rounded_rectangle (cr, _margin_x, _margin_y - _pin_box_size / 2, _inner_width,
				   _height - 2 * _margin_y + _pin_box_size, 7);
	cr->set_line_width (1);
	cr->set_source_rgb (0.1, 0.1, 0.3);
	cr->stroke_preserve ();
	cr->set_source_rgb (0.3, 0.3, 0.3);
	cr->fill ();

	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (get_pango_context ());
	layout->set_ellipsize (Pango::ELLIPSIZE_MIDDLE);
	int tw, th;
	if (const boost::shared_ptr<Route> owner = own_route ()) {
		layout->set_width ((int) _height * PANGO_SCALE);
		layout->set_text (owner->name ());
		layout->get_pixel_size (tw, th);
		cr->save ();
		cr->move_to ((_margin_x - th) / 2, (_height + tw) / 2);
		cr->rotate (-M_PI / 2);
		cr->set_source_rgba (1, 1, 1, 1);
		layout->show_in_cairo_context (cr);
		cr->begin_new_path ();
		cr->restore ();
	}
	layout->set_width ((int) (_inner_width - 2 * _pin_box_size) * PANGO_SCALE);
	layout->set_text (_insert->name ());
	layout->get_pixel_size (tw, th);
	cr->move_to (_margin_x + _inner_width - _pin_box_size / 2 - tw, _height - _margin_y - th);
	cr->set_source_rgba (1, 1, 1, 1);
	layout->show_in_cairo_context (cr);
	cr->begin_new_path ();

	if (_midi_bypass) {
		draw_connection (cr, get_io_ctrl (InsertInput, DataType::MIDI, 0, 0),
				 get_io_ctrl (InsertOutput, DataType::MIDI, 0, 0), true);
	}
	/* a connection being moved is not drawn where it was */
	auto lifted = [this] (_CtrlElem const* from, CtrlWidget const* to) {
		return _dragging && from && to && from == _selection.get () && to->elem == _detached_end;
	};
	for (DataType t : { DataType::AUDIO, DataType::MIDI }) {
		for (uint32_t o = 0; o < _out_count.get (t); ++o) {
			bool v;
			const uint32_t i = _thru_map.get (t, o, &v);
			if (!v) {
				continue;
			}
			CtrlWidget const* a = get_io_ctrl (InsertInput, t, i, 0);
			CtrlWidget const* b = get_io_ctrl (InsertOutput, t, o, 0);
			if (!(a && lifted (a->elem.get (), b))) {
				draw_connection (cr, a, b, true);
			}
		}
	}
	const double cy = rint (_height / 2);
	for (uint32_t n = 0; n < _instance_count; ++n) {
		const double bx = rint ((n + 0.5) * _inner_width / _instance_count) + _margin_x - 0.5;
		Guikit::rounded_rectangle (cr, bx - _box_half_width, cy - _box_half_height, 2 * _box_half_width,
					   2 * _box_half_height, 7);
		cr->set_source_rgb (0.5, 0.5, 0.5);
		cr->fill ();
		layout->set_width ((int) (1.9 * _box_half_width) * PANGO_SCALE);
		layout->set_text (string_compose (_ ("Instance #%1"), n + 1));
		layout->get_pixel_size (tw, th);
		cr->move_to (bx - tw / 2.0, cy - th / 2.0);
		cr->set_source_rgba (1, 1, 1, 1);
		layout->show_in_cairo_context (cr);
		cr->begin_new_path ();

		ChanMapping const& in = _input_maps[n];
		ChanMapping const& out = _output_maps[n];
		for (DataType t : { DataType::AUDIO, DataType::MIDI }) {
			for (uint32_t p = 0; p < _pin_in_count.get (t); ++p) {
				bool v;
				const uint32_t i = in.get (t, p, &v);
				if (!v) {
					continue;
				}
				CtrlWidget const* a = get_io_ctrl (InsertInput, t, i, 0);
				CtrlWidget const* b = get_io_ctrl (PluginInput, t, p, n);
				if (!(a && lifted (a->elem.get (), b))) {
					draw_connection (cr, a, b, false);
				}
			}
			for (uint32_t p = 0; p < _pin_out_count.get (t); ++p) {
				bool v;
				const uint32_t o = out.get (t, p, &v);
				if (!v) {
					continue;
				}
				CtrlWidget const* a = get_io_ctrl (PluginOutput, t, p, n);
				CtrlWidget const* b = get_io_ctrl (InsertOutput, t, o, 0);
				if (!(a && lifted (a->elem.get (), b))) {
					draw_connection (cr, a, b, false);
				}
			}
		}
	}
	for (CtrlWidget const& e : _elements) {
		if (e.elem->ctrl_type == PluginInput || e.elem->ctrl_type == PluginOutput) {
			draw_plugin_pin (cr, e);
		} else {
			draw_io_pin (cr, e);
		}
	}
	if (_dragging && _selection) {
		for (CtrlWidget const& e : _elements) {
			if (e.elem != _selection) {
				continue;
			}
			double x, y;
			edge_coordinates (e, x, y);
			const bool midi = _selection->data_type.symbol () == DataType::MIDI;
			if (_selection->ctrl_type == InsertInput || _selection->ctrl_type == PluginOutput) {
				draw_connection (cr, x, _drag_x, y, _drag_y, midi, _selection->sidechain, false);
			} else {
				draw_connection (cr, _drag_x, x, _drag_y, y, midi, _selection->sidechain, false);
			}
			break;
		}
	}
	return true;
}

bool
PluginPinWidget::darea_button_press_event (GdkEventButton* ev)
{
	/* a double or triple click is the toolkit's */
	if (ev->type != GDK_BUTTON_PRESS) {
		return false;
	}
	/* the element under the pointer is the one the last motion found;
	 * a rebuild since then dropped it, as if the pointer had not moved */
	if (!_hover) {
		find_hover (ev->x, ev->y);
	}
	if (ev->button == 1) {
		_detached_end.reset ();
		if (!_selection || !_hover) {
			_selection = _hover;
			_drop_target.reset ();
			if (_selection) {
				start_drag (_selection, ev->x, ev->y);
			} else {
				_diagram.queue_draw ();
			}
		} else if (_hover == _selection) {
			_drop_target.reset ();
			start_drag (_selection, ev->x, ev->y);
		} else if (allowed_pair (*_selection, *_hover)) {
			/* the second click of click-click: connected at the release */
			_drop_target = _hover;
			_diagram.queue_draw ();
		} else {
			_selection = _hover;
			_drop_target.reset ();
			start_drag (_selection, ev->x, ev->y);
		}
	} else if (ev->button == 3) {
		_detached_end.reset ();
		if (_hover != _selection) {
			_selection = _hover;
			_diagram.queue_draw ();
		}
		_drop_target.reset ();
	}
	return true;
}

void
PluginPinWidget::start_drag (CtrlElemPtr const& elem, double x, double y)
{
	/* pressing the loose end of a connection picks it up: the far end
	 * stays put and the pressed one follows the pointer (a copy: elem
	 * may be the selection itself) */
	const CtrlElemPtr pressed = elem;
	_detached_end.reset ();
	bool v;
	if (pressed->ctrl_type == PluginInput) {
		const uint32_t i = _input_maps[pressed->instance].get (pressed->data_type, pressed->index, &v);
		CtrlWidget const* c = v ? get_io_ctrl (InsertInput, pressed->data_type, i, 0) : nullptr;
		if (c) {
			_selection = c->elem;
			_detached_end = pressed;
		}
	} else if (pressed->ctrl_type == InsertOutput) {
		bool found = false;
		for (uint32_t n = 0; n < _instance_count && !found; ++n) {
			const uint32_t p = _output_maps[n].get_src (pressed->data_type, pressed->index, &v);
			CtrlWidget const* c = v ? get_io_ctrl (PluginOutput, pressed->data_type, p, n) : nullptr;
			if (c) {
				_selection = c->elem;
				_detached_end = pressed;
				found = true;
			}
		}
		const uint32_t i = found ? 0 : _thru_map.get (pressed->data_type, pressed->index, &v);
		CtrlWidget const* c = !found && v ? get_io_ctrl (InsertInput, pressed->data_type, i, 0) : nullptr;
		if (c) {
			_selection = c->elem;
			_detached_end = pressed;
		}
	}
	_dragging = true;
	_drag_x = x;
	_drag_y = y;
	_diagram.queue_draw ();
}

bool
PluginPinWidget::allowed_pair (_CtrlElem const& from, _CtrlElem const& to)
{
	if (from.data_type != to.data_type) {
		return false;
	}
	switch (from.ctrl_type) {
	case InsertInput:
		return to.ctrl_type == PluginInput || to.ctrl_type == InsertOutput;
	case PluginInput:
		return to.ctrl_type == InsertInput;
	case PluginOutput:
		return to.ctrl_type == InsertOutput;
	case InsertOutput:
		return to.ctrl_type == PluginOutput || to.ctrl_type == InsertInput;
	}
	return false;
}

bool
PluginPinWidget::drag_type_matches (CtrlElemPtr const& elem) const
{
	if (!_dragging || !_selection) {
		return true;
	}
	return allowed_pair (*_selection, *elem);
}

bool
PluginPinWidget::find_hover (double x, double y)
{
	if (!_positions_valid) {
		_width = _diagram.get_allocation ().get_width ();
		_height = _diagram.get_allocation ().get_height ();
		update_element_pos ();
		_positions_valid = true;
	}
	_hover.reset ();
	bool changed = false;
	for (CtrlWidget& e : _elements) {
		const bool over = x >= e.x && x <= e.x + e.w && y >= e.y && y <= e.y + e.h;
		/* while dragging only a partner the selection can connect to */
		const bool lit = over && drag_type_matches (e.elem);
		changed |= e.prelight != lit;
		e.prelight = lit;
		if (lit) {
			_hover = e.elem;
		}
	}
	return changed;
}

bool
PluginPinWidget::darea_motion_notify_event (GdkEventMotion* ev)
{
	const bool changed = find_hover (ev->x, ev->y);
	if (_dragging) {
		_drag_x = ev->x;
		_drag_y = ev->y;
	}
	if (changed || _dragging) {
		_diagram.queue_draw ();
	}
	return true;
}

bool
PluginPinWidget::darea_button_release_event (GdkEventButton* ev)
{
	if (_dragging && _selection && _detached_end && _hover == _detached_end) {
		/* a picked-up connection put back where it was */
		_drop_target.reset ();
		_dragging = false;
		_detached_end.reset ();
		_selection = _hover;
		_diagram.queue_draw ();
		return true;
	}
	if (_dragging && _hover && _hover != _selection) {
		_drop_target = _hover;
	}
	/* the operations below may rebuild the element list */
	const CtrlElemPtr selection = _selection, hover = _hover, drop_target = _drop_target, detached = _detached_end;
	if (hover && hover == drop_target && ev->button == 1) {
		if (detached) {
			handle_disconnect (detached, true);
		}
		connect (selection, drop_target);
		_selection.reset ();
	} else if (hover && hover == selection && ev->button == 3) {
		handle_disconnect (selection, false);
	} else if (!hover && ev->button == 3) {
		_reset_menu.popup (1, ev->time);
	}
	if (_dragging && _hover != _selection) {
		_selection.reset ();
	}
	_drop_target.reset ();
	_dragging = false;
	_detached_end.reset ();
	_diagram.queue_draw ();
	return true;
}

void
PluginPinWidget::connect (CtrlElemPtr const& from, CtrlElemPtr const& to)
{
	if (!from || !to || !allowed_pair (*from, *to)) {
		return;
	}
	switch (from->ctrl_type) {
	case InsertInput:
		if (to->ctrl_type == PluginInput) {
			handle_input_action (to, from);
		} else {
			handle_thru_action (to, from);
		}
		break;
	case PluginInput:
		handle_input_action (from, to);
		break;
	case PluginOutput:
		handle_output_action (from, to);
		break;
	case InsertOutput:
		if (to->ctrl_type == PluginOutput) {
			handle_output_action (to, from);
		} else {
			handle_thru_action (from, to);
		}
		break;
	}
}

bool
PluginPinWidget::mappable (_CtrlElem const& e)
{
	/* the insert plays audio maps only: the route's MIDI reaches the
	 * plug-in by the engine's own means */
	return e.data_type.symbol () == DataType::AUDIO;
}

void
PluginPinWidget::handle_input_action (CtrlElemPtr const& pin, CtrlElemPtr const& input)
{
	if (!mappable (*pin)) {
		return;
	}
	ChanMapping m = _insert->input_map (pin->instance);
	bool v;
	const uint32_t i = m.get (pin->data_type, pin->index, &v);
	if (v && i == input->index) {
		if (_dragging) {
			/* the drop may just have taken this connection away */
			plugin_reconfigured ();
			return;
		}
		/* the two ends clicked in turn: the connection goes */
		m.unset (pin->data_type, pin->index);
	} else {
		if (v) {
			m.unset (pin->data_type, pin->index);
		}
		m.set (pin->data_type, pin->index, input->index);
	}
	_insert->set_input_map (pin->instance, m);
}

void
PluginPinWidget::handle_output_action (CtrlElemPtr const& pin, CtrlElemPtr const& output)
{
	if (!mappable (*pin)) {
		return;
	}
	const DataType t = pin->data_type;
	ChanMapping m = _insert->output_map (pin->instance);
	bool was;
	const uint32_t o = m.get (t, pin->index, &was);
	if (was && o == output->index) {
		if (_dragging) {
			plugin_reconfigured ();
			return;
		}
		m.unset (t, pin->index);
		_insert->set_output_map (pin->instance, m);
		return;
	}
	/* an output has one source */
	disconnect_other_outputs (pin->instance, t, output->index);
	disconnect_other_thru (t, output->index);
	m = _insert->output_map (pin->instance);
	if (was) {
		m.unset (t, pin->index);
	}
	bool v;
	const uint32_t other = m.get_src (t, output->index, &v);
	if (v) {
		m.unset (t, other);
	}
	m.set (t, pin->index, output->index);
	_insert->set_output_map (pin->instance, m);
}

void
PluginPinWidget::handle_thru_action (CtrlElemPtr const& output, CtrlElemPtr const& input)
{
	if (!mappable (*output)) {
		return;
	}
	const DataType t = output->data_type;
	ChanMapping m = _insert->thru_map ();
	bool v;
	const uint32_t i = m.get (t, output->index, &v);
	if (!v || i != input->index) {
		disconnect_other_outputs (UINT32_MAX, t, output->index);
		disconnect_other_thru (t, output->index);
		m = _insert->thru_map ();
		m.set (t, output->index, input->index);
	} else if (!_dragging) {
		m.unset (t, output->index);
	}
	_insert->set_thru_map (m);
}

void
PluginPinWidget::disconnect_other_thru (DataType t, uint32_t output)
{
	_updates_suspended = true;
	ChanMapping m = _insert->thru_map ();
	bool v;
	m.get (t, output, &v);
	if (v) {
		m.unset (t, output);
		_insert->set_thru_map (m);
	}
	_updates_suspended = false;
}

void
PluginPinWidget::disconnect_other_outputs (uint32_t keep_instance, DataType t, uint32_t output)
{
	_updates_suspended = true;
	for (uint32_t n = 0; n < _instance_count; ++n) {
		if (n == keep_instance) {
			continue;
		}
		ChanMapping m = _insert->output_map (n);
		bool v;
		const uint32_t p = m.get_src (t, output, &v);
		if (v) {
			m.unset (t, p);
			_insert->set_output_map (n, m);
		}
	}
	_updates_suspended = false;
}

bool
PluginPinWidget::handle_disconnect (CtrlElemPtr const& elem, bool no_signal)
{
	if (!elem || !mappable (*elem)) {
		return false;
	}
	/* copies: a rebuild may drop the record */
	const _CtrlElem e = *elem;
	const DataType t = e.data_type;
	bool changed = false;
	bool v;
	_updates_suspended = true;
	switch (e.ctrl_type) {
	case InsertInput: {
		ChanMapping thru = _insert->thru_map ();
		bool removed = false;
		for (uint32_t o = 0; o < _out_count.n_total (); ++o) {
			if (thru.get (t, o, &v) == e.index && v) {
				thru.unset (t, o);
				removed = true;
			}
		}
		if (removed) {
			_insert->set_thru_map (thru);
			changed = true;
		}
		for (uint32_t n = 0; n < _instance_count; ++n) {
			ChanMapping m = _insert->input_map (n);
			for (uint32_t p = 0; p < _pin_in_count.n_total (); ++p) {
				if (m.get (t, p, &v) == e.index && v) {
					m.unset (t, p);
					changed = true;
				}
			}
			_insert->set_input_map (n, m);
		}
		break;
	}
	case PluginInput: {
		ChanMapping m = _insert->input_map (e.instance);
		m.get (t, e.index, &v);
		if (v) {
			m.unset (t, e.index);
			_insert->set_input_map (e.instance, m);
			changed = true;
		}
		break;
	}
	case PluginOutput: {
		ChanMapping m = _insert->output_map (e.instance);
		m.get (t, e.index, &v);
		if (v) {
			m.unset (t, e.index);
			_insert->set_output_map (e.instance, m);
			changed = true;
		}
		break;
	}
	case InsertOutput: {
		for (uint32_t n = 0; n < _instance_count; ++n) {
			ChanMapping m = _insert->output_map (n);
			for (uint32_t p = 0; p < _pin_out_count.n_total (); ++p) {
				if (m.get (t, p, &v) == e.index && v) {
					m.unset (t, p);
					changed = true;
				}
			}
			if (changed) {
				_insert->set_output_map (n, m);
			}
		}
		ChanMapping thru = _insert->thru_map ();
		thru.get (t, e.index, &v);
		if (v) {
			thru.unset (t, e.index);
			_insert->set_thru_map (thru);
			changed = true;
		}
		break;
	}
	}
	_updates_suspended = false;
	if (changed && !no_signal) {
		plugin_reconfigured ();
	}
	return changed;
}

void
PluginPinWidget::add_remove_plugin_clicked (bool add)
{
	const uint32_t n = _insert->get_count ();
	if ((!add && n <= 1) || !_insert->set_count (add ? n + 1 : n - 1)) {
		error_message_dialog (_ ("Failed to change instance count"));
		return;
	}
	/* a count chosen by hand stays manual, also at the automatic count */
	if (!_insert->custom_mapping ()) {
		freeze_maps ();
	}
}

void
PluginPinWidget::add_remove_inpin_clicked (bool, DataType)
{
	/* a plug-in's pins are its own here (pins_changeable) */
	error_message_dialog (_ ("Failed to alter plugin input configuration."));
}

void
PluginPinWidget::add_remove_port_clicked (bool, DataType)
{
	/* the insert's outputs are its route's channels */
	error_message_dialog (_ ("Failed to alter plugin output configuration."));
}
bool
PluginPinWidget::manual () const
{
	return _insert->custom_mapping () || _insert->manual_count ();
}

void
PluginPinWidget::reset_configuration ()
{
	if (manual ()) {
		if (!_insert->set_count (_insert->automatic_count ())) {
			error_message_dialog (_ ("Failed to reset plugin configuration."));
			return;
		}
		_insert->reset_map ();
		return;
	}
	freeze_maps ();
}

void
PluginPinWidget::reset_mapping ()
{
	/* the redisplay follows from the insert's notification */
	_insert->reset_map (true);
}

void
PluginPinWidget::freeze_maps ()
{
	/* the layout in force becomes the maps set by hand, unchanged */
	for (uint32_t i = 0; i < _insert->get_count (); ++i) {
		_insert->set_input_map (i, _insert->input_map (i));
		_insert->set_output_map (i, _insert->output_map (i));
	}
	_insert->set_thru_map (_insert->thru_map ());
}

std::string
PluginPinWidget::preset_label (uint32_t n)
{
	switch (n) {
	case 0:
		return _ ("Automatic");
	case 1:
		return _ ("Mono");
	case 2:
		return _ ("Stereo");
	default:
		return string_compose (g_dngettext (GETTEXT_PACKAGE, "%1 Channel", "%1 Channels", n), n);
	}
}

void
PluginPinWidget::refill_output_presets ()
{
	_output_presets.clear_items ();
	std::set<uint32_t> counts = _insert->plugin ()->possible_output ();
	if (counts.size () < 2 && !counts.count (0)) {
		_output_presets.set_sensitive (false);
		_output_presets.set_text (_ ("Automatic"));
		return;
	}
	_output_presets.add_menu_elem (preset_label (0), [this] () { select_output_preset (0); });
	const uint32_t p = _insert->preset_out ();
	if (p == 0) {
		_output_presets.set_text (preset_label (0));
	}
	if (counts.count (0)) {
		counts = { 1, 2, 8, 16, 24, 32 };
		if (p > 0) {
			counts.insert (p);
		}
	}
	for (uint32_t n : counts) {
		_output_presets.add_menu_elem (preset_label (n), [this, n] () { select_output_preset (n); });
		if (n == p) {
			_output_presets.set_text (preset_label (n));
		}
	}
}

void
PluginPinWidget::select_output_preset (uint32_t n)
{
	if (!_insert->set_preset_out (n)) {
		error_message_dialog (_ ("Failed to change channel preset."));
	}
}

boost::shared_ptr<Route>
PluginPinWidget::own_route () const
{
	boost::shared_ptr<RouteList> routes = _insert->session ().get_routes ();
	for (boost::shared_ptr<Route> const& r : *routes) {
		for (boost::shared_ptr<Processor> const& p : r->processors ()) {
			if (p == _insert) {
				return r;
			}
		}
	}
	return boost::shared_ptr<Route> ();
}

bool
PluginPinWidget::refused_while_recording () const
{
	if (!_insert->session ().actively_recording ()) {
		return false;
	}
	error_message_dialog (std::string ());
	return true;
}

void
PluginPinWidget::toggle_sidechain ()
{
	/* a new side chain has one audio port fed by nothing: its row in the
	 * side-chain table chooses what feeds it */
	bool done = true;
	if (_insert->has_sidechain ()) {
		_insert->remove_sidechain ();
	} else {
		done = _insert->add_sidechain ();
	}
	if (!done) {
		error_message_dialog (_ ("Failed to toggle sidechain."));
	}
}

void
PluginPinWidget::refill_sidechain_table ()
{
	for (Gtk::Widget* w : _sidechain_table.get_children ()) {
		_sidechain_table.remove (*w);
	}
	_sidechain_controls.clear ();
	_sidechain_table.resize (1, 1);
	const ChanCount n = _insert->n_sidechain_ports ();
	const bool can_remove = n.n_audio () + n.n_midi () > 1;
	uint32_t row = 0;
	for (uint32_t p = 0; p < n.n_midi (); ++p) {
		row += add_port_to_table (true, p, row, can_remove);
	}
	for (uint32_t p = 0; p < n.n_audio (); ++p) {
		row += add_port_to_table (false, p, row, can_remove);
	}
	_sidechain_table.show_all ();
}

std::string
PluginPinWidget::port_label (std::string const& port_name, bool strip)
{
	const std::string prefix = Kiln::downcase (PROGRAM_NAME) + ":";
	if (AudioEngine* e = AudioEngine::instance ()) {
		const std::string pretty = e->get_pretty_name_by_name (port_name);
		if (!pretty.empty ()) {
			return pretty.substr (0, pretty.find ('/'));
		}
	}
	const std::string capture = "system:capture_", midi_capture = "system:midi_capture_";
	if (port_name.compare (0, capture.size (), capture) == 0) {
		return port_name.substr (capture.size ());
	}
	if (port_name.compare (0, midi_capture.size (), midi_capture) == 0) {
		return "M " + port_name.substr (midi_capture.size ());
	}
	if (port_name.compare (0, prefix.size (), prefix) == 0) {
		const std::string rest = port_name.substr (prefix.size ());
		return strip ? rest.substr (0, rest.find ('/')) : rest;
	}
	return port_name;
}

uint32_t
PluginPinWidget::add_port_to_table (bool midi, uint32_t port, uint32_t row, bool can_remove)
{
	const DataType type = midi ? DataType::MIDI : DataType::AUDIO;
	const PluginInsert::SidechainFeed feed = _insert->sidechain_port_source (type, port);
	const boost::shared_ptr<IO> io = _insert->sidechain_input ();
	/* an audio port is a port of the side chain's input, fed by what is
	 * connected to it; a MIDI port only by its source route */
	const boost::shared_ptr<AudioPort> p = !midi && io ? io->audio (port) : boost::shared_ptr<AudioPort> ();
	std::vector<std::string> connections;
	if (p) {
		p->get_connections (connections);
	}
	std::string tooltip = p ? std::string (Glib::Markup::escape_text (p->full_name ()))
				: string_compose (midi ? _ ("MIDI side chain %1") : _ ("Side chain %1"), port + 1);
	std::string text;
	bool single_source = true;
	for (std::string const& c : connections) {
		if (text.empty ()) {
			text = port_label (c, true);
		} else if (port_label (c, true) != text) {
			text = "...";
			single_source = false;
			break;
		}
	}
	if (connections.size () == 1) {
		tooltip += " &lt;- ";
		text = port_label (connections.front (), false);
	} else if (connections.size () > 1) {
		tooltip += " &lt;- ";
	} else if (feed.source) {
		/* fed by a route's channels in the engine */
		text = feed.source->name ();
		if (!midi && feed.channel != PluginInsert::all_channels) {
			text += " " + std::to_string (feed.channel + 1);
		}
		tooltip += " &lt;- " + Glib::Markup::escape_text (text);
		single_source = false;
	} else {
		text = "-";
		single_source = false;
	}
	std::replace (text.begin (), text.end (), '_', ' ');
	for (std::string const& c : connections) {
		tooltip += Glib::Markup::escape_text (c) + " ";
	}
	SorrelWidgets::SorrelButton* b = Gtk::manage (new SorrelWidgets::SorrelButton (text));
	b->set_name ("pinrouting sidechain");
	/* a long source name must not widen the panel */
	b->set_text_ellipsize (Pango::ELLIPSIZE_MIDDLE);
	b->set_layout_ellipsize_width (108 * PANGO_SCALE);
	b->set_tooltip_markup (tooltip);
	b->signal_button_press_event ().connect (
		[this, midi, port] (GdkEventButton* ev) {
			/* any press while recording says why nothing happens */
			if (engine_running () && !refused_while_recording () && ev->button == 1) {
				popup_port_menu (midi, port, 1, ev->time);
			}
			return false;
		},
		false);
	b->signal_button_release_event ().connect (
		[this] (GdkEventButton* ev) {
			if (!refused_while_recording () && ev->button == 3) {
				connect_sidechain ();
			}
			return false;
		},
		false);
	_sidechain_table.attach (*b, 0, 1, row, row + 1, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK);
	SorrelWidgets::SorrelButton* rm = Gtk::manage (new SorrelWidgets::SorrelButton ("-"));
	rm->set_name ("pinrouting sidechain");
	if (can_remove) {
		rm->signal_clicked.connect ([this, type, port] () {
			if (!refused_while_recording () && !_insert->remove_sidechain_port (type, port)) {
				error_message_dialog (_ ("Failed to remove sidechain port."));
			}
		});
	} else {
		rm->set_sensitive (false);
	}
	_sidechain_table.attach (*rm, 1, 2, row, row + 1, Gtk::FILL, Gtk::SHRINK);
	uint32_t rows = 1;
	if (!single_source || !p) {
		return rows;
	}
	/* a send of another route feeding it: its level, adjustable here */
	const std::string name = p->full_name ();
	boost::shared_ptr<RouteList> routes = _insert->session ().get_routes ();
	for (boost::shared_ptr<Route> const& r : *routes) {
		for (boost::shared_ptr<Processor> const& proc : r->processors ()) {
			boost::shared_ptr<Send> send = boost::dynamic_pointer_cast<Send> (proc);
			if (!send || !send->output () || !send->output ()->connected_to (name) ||
			    !send->gain_control ()) {
				continue;
			}
			_sidechain_controls.emplace_back (new Control (send->gain_control (), _ ("Send")));
			++row;
			++rows;
			_sidechain_table.attach (_sidechain_controls.back ()->box (), 0, 2, row, row + 1,
						 Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK);
			break;
		}
	}
	return rows;
}

void
PluginPinWidget::add_sidechain_port (bool midi)
{
	if (!refused_while_recording () && !_insert->add_sidechain_port (midi ? DataType::MIDI : DataType::AUDIO)) {
		error_message_dialog (_ ("Failed to add sidechain port."));
	}
}

bool
PluginPinWidget::sends_to_sidechain (Route const& r) const
{
	const boost::shared_ptr<IO> io = _insert->sidechain_input ();
	if (!io) {
		return false;
	}
	for (boost::shared_ptr<Processor> const& proc : r.processors ()) {
		boost::shared_ptr<Send> send = boost::dynamic_pointer_cast<Send> (proc);
		if (!send || !send->output ()) {
			continue;
		}
		for (Port* p : io->ports ()) {
			if (send->output ()->connected_to (p->full_name ())) {
				return true;
			}
		}
	}
	return false;
}

bool
PluginPinWidget::popup_port_menu (bool midi, uint32_t port, guint button, guint32 time)
{
	const DataType type = midi ? DataType::MIDI : DataType::AUDIO;
	_input_menu.items ().clear ();
	auto append = [this] (Gtk::MenuItem* item) {
		_input_menu.append (*Gtk::manage (item));
		item->show ();
	};
	const boost::shared_ptr<Route> own = own_route ();
	const boost::shared_ptr<Route> source = _insert->sidechain_port_source (type, port).source;
	const boost::shared_ptr<IO> io = _insert->sidechain_input ();
	const boost::shared_ptr<AudioPort> p = !midi && io ? io->audio (port) : boost::shared_ptr<AudioPort> ();
	const boost::weak_ptr<Port> wp (p);
	if (source || (p && p->connected ())) {
		Gtk::MenuItem* d = new Gtk::MenuItem (_ ("Disconnect"));
		d->signal_activate ().connect ([this, type, port, wp] () {
			if (refused_while_recording ()) {
				return;
			}
			if (boost::shared_ptr<Port> p = wp.lock ()) {
				p->disconnect_all ();
			}
			if (_insert->sidechain_port_source (type, port).source) {
				_insert->set_sidechain_port_source (type, port, boost::shared_ptr<Route> (), 0);
			}
		});
		append (d);
		append (new Gtk::SeparatorMenuItem);
	}
	uint32_t added = 0;
	RouteList routes = _insert->session ().get_routelist (true, PresentationInfo::MixerRoutes);
	for (boost::shared_ptr<Route> const& r : routes) {
		/* not its own route, one it feeds, one feeding this side chain
		 * already, nor one without what the port takes */
		if (!own || r == own || own->feeds (*r) || r == source || sends_to_sidechain (*r) ||
		    (midi ? !r->takes_midi () : r->n_buffers () == 0)) {
			continue;
		}
		Gtk::MenuItem* item = new Gtk::MenuItem (r->name (), false);
		boost::weak_ptr<Route> wr (r);
		if (midi) {
			/* a send carries no MIDI: the port takes the route's own */
			item->signal_activate ().connect ([this, wr, type, port] () {
				const boost::shared_ptr<Route> r = wr.lock ();
				const boost::shared_ptr<Route> own = own_route ();
				if (r && own && !refused_while_recording () &&
				    !_insert->set_sidechain_port_source (type, port, r, PluginInsert::all_channels,
									 own.get ())) {
					error_message_dialog (_ ("Failed to toggle sidechain."));
				}
			});
		} else {
			item->signal_activate ().connect ([this, wp, wr] () { add_send_from (wp, wr); });
		}
		append (item);
		++added;
	}
	if (added > 0) {
		append (new Gtk::SeparatorMenuItem);
	}
	Gtk::MenuItem* grid = new Gtk::MenuItem (_ ("Routing Grid"));
	grid->signal_activate ().connect ([this] () { connect_sidechain (); });
	append (grid);
	_input_menu.popup (button, time);
	return true;
}

void
PluginPinWidget::add_send_from (boost::weak_ptr<Port> wp, boost::weak_ptr<Route> wr)
{
	if (refused_while_recording ()) {
		return;
	}
	const boost::shared_ptr<Port> p = wp.lock ();
	const boost::shared_ptr<Route> r = wr.lock ();
	const boost::shared_ptr<IO> io = _insert->sidechain_input ();
	if (!p || !r || !io || !io->has_port (p->full_name ())) {
		return;
	}
	Session& s = _insert->session ();
	std::string name;
	for (int n = 1; name.empty (); ++n) {
		const std::string c = string_compose ("%1 %2", _ ("send"), n);
		if (s.io_name_is_legal (c)) {
			name = c;
		}
	}
	boost::shared_ptr<Send> send = Send::create_external (s, r, name);
	try {
		/* the IO changes its ports between cycles itself */
		send->ensure_io (r->n_buffers ());
	} catch (PortManager::PortRegistrationFailure const& e) {
		Kiln::error << string_compose (_ ("Cannot set up new send: %1"), e.what ()) << endmsg;
		return;
	}
	const std::string::size_type k = name.find_last_not_of ("0123456789");
	if (k != std::string::npos) {
		send->output ()->set_pretty_name (string_compose (_ ("SC %1 (%2)"), r->name (), name.substr (k + 1)));
	}
	p->disconnect_all ();
	for (Port* o : send->output ()->ports ()) {
		if (o->type () == p->type ()) {
			p->connect (o->full_name ());
		}
	}
	/* it goes again when the port lets go of it */
	send->set_remove_on_disconnect (true);
	/* before the fader: first in the route's chain */
	r->add_processor (send, 0);
	queue_idle_update ();
}

void
PluginPinWidget::connect_sidechain ()
{
	if (!_sidechain_io_window) {
		_sidechain_io_window.reset (
			new IOSelectorWindow (&_insert->session (), _insert->sidechain_input (), false));
	}
	if (_sidechain_io_window->get_visible ()) {
		_sidechain_io_window->get_toplevel ()->get_window ()->raise ();
	} else {
		_sidechain_io_window->present ();
	}
}

void
PluginPinWidget::port_connected_or_disconnected (std::string const& a, std::string const& b)
{
	const boost::shared_ptr<IO> io = _insert->sidechain_input ();
	if (io && ((!a.empty () && io->has_port (a)) || (!b.empty () && io->has_port (b)))) {
		queue_idle_update ();
	}
}

void
PluginPinWidget::error_message_dialog (std::string const& text) const
{
	std::string const t = _insert->session ().actively_recording ()
				      ? std::string (_ ("Cannot perform operation while actively recording."))
				      : text;
	SorrelMessageDialog msg (t, false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_OK, true);
	msg.run ();
}

PluginPinDialog::PluginPinDialog (boost::shared_ptr<PluginInsert> pi)
	: SorrelWindow (string_compose (_ ("Pin Configuration: %1"), pi->name ()))
{
	_widgets.push_back (Gtk::manage (new PluginPinWidget (pi)));
	add (*_widgets.back ());
	_widgets.back ()->show_all ();
}

PluginPinDialog::PluginPinDialog (boost::shared_ptr<Route> r)
	: SorrelWindow (string_compose (_ ("Pin Configuration: %1"), r->name ()))
	, _route (r)
{
	_scroller = Gtk::manage (new Gtk::ScrolledWindow);
	_scroller->set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	_scroller->set_shadow_type (Gtk::SHADOW_NONE);
	_viewport = Gtk::manage (new Gtk::Viewport (*_scroller->get_hadjustment (), *_scroller->get_vadjustment ()));
	_viewport->set_shadow_type (Gtk::SHADOW_NONE);
	_scroller->add (*_viewport);
	_scroller->show_all ();
	add (*_scroller);
	build_column ();
	Guikit::UI* gui = Guikit::UI::instance ();
	r->processors_changed.connect (
		_route_connections, invalidator (*this), [this] () { route_processors_changed (); }, gui);
	r->DropReferences.connect (
		_route_connections, invalidator (*this), [this] () { route_going_away (); }, gui);
	/* a closing session ends its routes without a word to their holders */
	r->Destroyed.connect (
		_route_connections, invalidator (*this), [this] () { route_going_away (); }, gui);
}

PluginPinDialog::~PluginPinDialog ()
{
	_route_connections.drop_connections ();
}

void
PluginPinDialog::set_session (Session* s)
{
	SorrelWindow::set_session (s);
	for (PluginPinWidget* w : _widgets) {
		w->set_session (s);
	}
}

void
PluginPinDialog::build_column ()
{
	_height_mapped = false;
	_column.reset (new Gtk::VBox (false, 0));
	_column->signal_size_allocate ().connect (sigc::mem_fun (*this, &PluginPinDialog::map_height), true);
	_viewport->add (*_column);
	if (const boost::shared_ptr<Route> r = _route.lock ()) {
		r->foreach_processor ([this] (boost::weak_ptr<Processor> p) { add_processor (p); });
	}
	_column->show ();
}

void
PluginPinDialog::add_processor (boost::weak_ptr<Processor> w)
{
	const boost::shared_ptr<Processor> p = w.lock ();
	if (!p || !p->display_to_user ()) {
		return;
	}
	const boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
	if (pi && !pi->is_channelstrip ()) {
		/* each diagram names its plug-in itself */
		_widgets.push_back (Gtk::manage (new PluginPinWidget (pi)));
		_widgets.back ()->set_session (_session);
		_column->pack_start (*_widgets.back (), true, true);
		_widgets.back ()->show_all ();
		return;
	}
	/* any other processor is a named line between the editors */
	Gtk::HBox* row = Gtk::manage (new Gtk::HBox (false, 0));
	row->pack_start (*Gtk::manage (new Gtk::HSeparator), true, true);
	row->pack_start (*Gtk::manage (new Gtk::Label (p->name ())), true, true);
	row->pack_start (*Gtk::manage (new Gtk::HSeparator), true, true);
	_column->pack_start (*row, false, false);
	row->show_all ();
}

void
PluginPinDialog::route_processors_changed ()
{
	if (!_scroller) {
		return;
	}
	/* every change rebuilds every editor: they go with the column */
	_widgets.clear ();
	_viewport->remove ();
	_column.reset ();
	build_column ();
}

void
PluginPinDialog::route_going_away ()
{
	_widgets.clear ();
	_route.reset ();
	if (_scroller) {
		_viewport->remove ();
		_column.reset ();
		remove ();
		_scroller = nullptr;
		_viewport = nullptr;
	}
}

void
PluginPinDialog::map_height (Gtk::Allocation& a)
{
	if (_height_mapped || !_scroller) {
		return;
	}
	_scroller->set_size_request (-1, std::min (a.get_height () + 2, 600));
	_height_mapped = true;
}
