#include "processors/plugin_pin_dialog.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <cairomm/context.h>
#include <gtkmm/frame.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>

#include <glibmm/markup.h>

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/file_utils.h"
#include "sorrel/audioengine.h"
#include "sorrel/automation_control.h"
#include "sorrel/io.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/port.h"
#include "sorrel/port_manager.h"
#include "sorrel/route.h"
#include "sorrel/send.h"
#include "sorrel/session.h"

#include "config/i18n.h"
#include "config/program_name.h"
#include "config/sorrel_message_dialog.h"
#include "config/utils.h"
#include "routing/io_selector.h"

using namespace SORREL;

namespace {

const double pin_size = 10.0;
const double margin = 24.0;

/* the engine's own answer first: the window may live without the
 * application (the notice of a stopped engine otherwise) */
bool
engine_running ()
{
	AudioEngine* e = AudioEngine::instance ();
	return (e && e->running ()) || SORREL_UI_UTILS::engine_is_running ();
}

} // namespace

PluginPinWidget::PluginPinWidget (boost::shared_ptr<PluginInsert> pi)
	: Gtk::VBox (false, 4)
	, _insert (pi)
	, _add_instance ("+")
	, _remove_instance ("-")
	, _manual_config (_ ("Manual Config"))
	, _sidechain (_ ("Sidechain"))
	, _add_sc_audio (_ ("Audio"))
	, _add_sc_midi (_ ("MIDI"))
	, _sidechain_table (1, 1)
{
	_add_instance.set_name ("generic button");
	_remove_instance.set_name ("generic button");
	_manual_config.set_elements (SorrelWidgets::SorrelButton::led_default_elements);
	_sidechain.set_elements (SorrelWidgets::SorrelButton::led_default_elements);
	_manual_config.set_name ("pinrouting custom");
	_sidechain.set_name ("pinrouting sidechain");
	_add_sc_audio.set_name ("pinrouting sidechain");
	_add_sc_midi.set_name ("pinrouting sidechain");
	_output_presets.set_sizing_texts ({ _ ("Automatic"), _ ("Manual"), preset_label (32) });
	_controls.pack_start (_manual_config, false, false, 4);
	_controls.pack_start (*Gtk::manage (new Gtk::Label (_ ("Instances"))), false, false, 4);
	_controls.pack_start (_remove_instance, false, false);
	_controls.pack_start (_instances_label, false, false, 4);
	_controls.pack_start (_add_instance, false, false);
	_controls.pack_start (*Gtk::manage (new Gtk::Label (_ ("Output presets"))), false, false, 4);
	_controls.pack_start (_output_presets, false, false);
	pack_start (_controls, false, false);
	_sidechain_box.pack_start (_sidechain, false, false);
	_sidechain_box.pack_start (_add_sc_audio, false, false);
	_sidechain_box.pack_start (_add_sc_midi, false, false);
	_sidechain_box.pack_start (_sidechain_table, false, false);
	_diagram_box.pack_start (_diagram, true, true);
	_diagram_box.pack_start (_sidechain_box, false, false, 4);
	pack_start (_diagram_box, true, true);
	_diagram.set_size_request (400, 260);
	_diagram.add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
	_diagram.signal_expose_event ().connect (sigc::mem_fun (*this, &PluginPinWidget::expose));
	_diagram.signal_button_press_event ().connect (sigc::mem_fun (*this, &PluginPinWidget::press));
	_diagram.signal_button_release_event ().connect (sigc::mem_fun (*this, &PluginPinWidget::release));
	_diagram.signal_motion_notify_event ().connect (sigc::mem_fun (*this, &PluginPinWidget::motion));
	_diagram.signal_size_allocate ().connect ([this] (Gtk::Allocation&) { layout (); });
	_add_instance.signal_clicked ().connect ([this] () { add_remove_instance (true); });
	_remove_instance.signal_clicked ().connect ([this] () { add_remove_instance (false); });
	_manual_config.signal_clicked.connect ([this] () { reset_configuration (); });
	_sidechain.signal_clicked.connect ([this] () { toggle_sidechain (); });
	_add_sc_audio.signal_clicked.connect ([this] () { add_sidechain_port (false); });
	_add_sc_midi.signal_clicked.connect ([this] () { add_sidechain_port (true); });
	_input_menu.set_name ("SorrelContextMenu");

	Gtk::MenuItem* reset = Gtk::manage (new Gtk::MenuItem (_ ("Reset")));
	reset->signal_activate ().connect ([this] () { _insert->reset_map (); });
	_reset_menu.append (*reset);
	_reset_menu.set_name ("SorrelContextMenu");
	_reset_menu.show_all ();

	_insert->PluginConfigChanged.connect (
		_connections, invalidator (*this), [this] () { queue_redisplay (); }, Guikit::UI::instance ());
	if (AudioEngine* e = AudioEngine::instance ()) {
		/* the side-chain table follows the connections of its ports */
		e->PortConnectedOrDisconnected.connect (
			_port_connection, invalidator (*this),
			[this] (std::string const& a, std::string const& b, bool) {
				port_connected_or_disconnected (a, b);
			},
			Guikit::UI::instance ());
	}
	redisplay ();
}

PluginPinWidget::~PluginPinWidget ()
{
	_port_connection.disconnect ();
	_connections.drop_connections ();
	_idle_connection.disconnect ();
	_sidechain_io_window.reset ();
	for (auto const& c : _sidechain_controls) {
		_sidechain_table.remove (c->box ());
	}
	_sidechain_controls.clear ();
}

PluginPinWidget::Control::Control (boost::shared_ptr<AutomationControl> c, std::string const& label)
	: _control (c)
	, _box (false, 2)
	, _label (label)
	, _adjustment (0.0, 0.0, 1.0, 0.01, 0.1)
	, _slider (_adjustment)
{
	_slider.set_draw_value (false);
	_box.pack_start (_label, false, false);
	_box.pack_start (_slider, true, true);
	follow ();
	_adjustment.signal_value_changed ().connect ([this] () {
		if (!_ignore) {
			_control->set_value (_control->interface_to_internal (_adjustment.get_value ()),
					     Kiln::Controllable::NoGroup);
		}
	});
	_control->Changed.connect (
		_connections, invalidator (*this),
		[this] (bool, Kiln::Controllable::GroupControlDisposition) { follow (); }, Guikit::UI::instance ());
}

void
PluginPinWidget::Control::follow ()
{
	_ignore = true;
	_adjustment.set_value (_control->internal_to_interface (_control->get_value ()));
	_ignore = false;
}

void
PluginPinWidget::queue_redisplay ()
{
	if (_redraw_queued) {
		return;
	}
	_redraw_queued = true;
	_idle_connection = Glib::signal_idle ().connect ([this] () {
		_redraw_queued = false;
		redisplay ();
		return false;
	});
}

void
PluginPinWidget::redisplay ()
{
	_instances_label.set_text (std::to_string (_insert->get_count ()));
	_remove_instance.set_sensitive (_insert->get_count () > 1);
	const bool m = manual ();
	_manual_config.set_active (m);
	if (m) {
		_output_presets.clear_items ();
		_output_presets.set_sensitive (false);
		_output_presets.set_text (_ ("Manual"));
	} else {
		_output_presets.set_sensitive (true);
		refill_output_presets ();
	}
	_sidechain.set_active (_insert->has_sidechain ());
	_add_sc_audio.set_sensitive (_insert->has_sidechain ());
	_add_sc_midi.set_sensitive (_insert->has_sidechain ());
	if (!_insert->has_sidechain ()) {
		_sidechain_io_window.reset ();
	}
	refill_sidechain_table ();
	layout ();
	_diagram.queue_draw ();
}

void
PluginPinWidget::layout ()
{
	_elements.clear ();
	const double w = std::max (100, _diagram.get_allocation ().get_width ());
	const double h = std::max (100, _diagram.get_allocation ().get_height ());
	auto row = [&] (ElementKind k, uint32_t instance, uint32_t n, double x0, double x1, double y) {
		for (uint32_t i = 0; i < n; ++i) {
			_elements.push_back ({ k, instance, i, x0 + (x1 - x0) * (i + 0.5) / n, y });
		}
	};
	const uint32_t ins = _insert->input_streams ().n_audio () + _insert->n_sidechain_channels ();
	row (InsertInput, 0, ins, margin, w - margin, margin);
	row (InsertOutput, 0, _insert->output_streams ().n_audio (), margin, w - margin, h - margin);
	const uint32_t count = _insert->get_count ();
	const double span = (w - 2 * margin) / count;
	for (uint32_t i = 0; i < count; ++i) {
		const double x0 = margin + span * i + 6, x1 = margin + span * (i + 1) - 6;
		row (PinInput, i, _insert->natural_input_streams ().n_audio (), x0, x1, h * 0.38);
		row (PinOutput, i, _insert->natural_output_streams ().n_audio (), x0, x1, h * 0.62);
	}
}

bool
PluginPinWidget::element_position (ElementKind k, uint32_t instance, uint32_t index, int& x, int& y) const
{
	for (Element const& e : _elements) {
		if (e.kind == k && e.index == index &&
		    (e.instance == instance || k == InsertInput || k == InsertOutput)) {
			x = (int) std::lround (e.x);
			y = (int) std::lround (e.y);
			return true;
		}
	}
	return false;
}

int
PluginPinWidget::element_at (double x, double y) const
{
	for (size_t i = 0; i < _elements.size (); ++i) {
		if (std::fabs (_elements[i].x - x) <= pin_size && std::fabs (_elements[i].y - y) <= pin_size) {
			return (int) i;
		}
	}
	return -1;
}

bool
PluginPinWidget::expose (GdkEventExpose*)
{
	Cairo::RefPtr<Cairo::Context> cr = _diagram.get_window ()->create_cairo_context ();
	const double w = _diagram.get_allocation ().get_width ();
	const double h = _diagram.get_allocation ().get_height ();
	cr->set_source_rgb (0.12, 0.12, 0.14);
	cr->paint ();

	const uint32_t channels = _insert->input_streams ().n_audio ();
	const uint32_t count = _insert->get_count ();
	const double span = (w - 2 * margin) / std::max<uint32_t> (1, count);
	for (uint32_t i = 0; i < count; ++i) {
		cr->rectangle (margin + span * i + 4, h * 0.38, span - 8, h * 0.24);
		cr->set_source_rgb (0.3, 0.3, 0.34);
		cr->fill ();
	}

	auto find = [this] (ElementKind k, uint32_t instance, uint32_t index) -> Element const* {
		for (Element const& e : _elements) {
			if (e.kind == k && e.index == index && e.instance == instance) {
				return &e;
			}
		}
		return nullptr;
	};
	auto wire = [&] (Element const* a, Element const* b, bool thru) {
		if (!a || !b) {
			return;
		}
		cr->move_to (a->x, a->y);
		const double dy = (b->y - a->y) / 2;
		cr->curve_to (a->x, a->y + dy, b->x, b->y - dy, b->x, b->y);
		if (thru) {
			cr->set_source_rgb (0.8, 0.8, 0.3);
			std::vector<double> dashes { 5.0, 3.0 };
			cr->set_dash (dashes, 0);
		} else {
			cr->set_source_rgb (0.3, 0.8, 0.4);
			cr->unset_dash ();
		}
		cr->set_line_width (2.0);
		cr->stroke ();
	};
	const uint32_t n_in = _insert->natural_input_streams ().n_audio ();
	const uint32_t n_out = _insert->natural_output_streams ().n_audio ();
	for (uint32_t i = 0; i < count; ++i) {
		const ChanMapping in = _insert->input_map (i), out = _insert->output_map (i);
		for (uint32_t j = 0; j < n_in; ++j) {
			bool v;
			const uint32_t c = in.get (DataType::AUDIO, j, &v);
			if (v) {
				wire (find (InsertInput, 0, c), find (PinInput, i, j), false);
			}
		}
		for (uint32_t j = 0; j < n_out; ++j) {
			bool v;
			const uint32_t c = out.get (DataType::AUDIO, j, &v);
			if (v) {
				wire (find (PinOutput, i, j), find (InsertOutput, 0, c), false);
			}
		}
	}
	const ChanMapping thru = _insert->thru_map ();
	for (uint32_t c = 0; c < _insert->output_streams ().n_audio (); ++c) {
		bool v;
		const uint32_t from = thru.get (DataType::AUDIO, c, &v);
		if (v) {
			wire (find (InsertInput, 0, from), find (InsertOutput, 0, c), true);
		}
	}
	cr->unset_dash ();

	for (Element const& e : _elements) {
		const bool key = e.kind == InsertInput && e.index >= channels;
		if (key) {
			cr->set_source_rgb (0.9, 0.5, 0.2);
		} else {
			cr->set_source_rgb (0.4, 0.7, 0.9);
		}
		cr->rectangle (e.x - pin_size / 2, e.y - pin_size / 2, pin_size, pin_size);
		cr->fill ();
	}
	if (_dragging >= 0 && (size_t) _dragging < _elements.size ()) {
		Element const& e = _elements[_dragging];
		cr->move_to (e.x, e.y);
		cr->line_to (_pointer_x, _pointer_y);
		cr->set_source_rgb (1, 1, 1);
		cr->set_line_width (1.0);
		cr->stroke ();
	}
	return true;
}

bool
PluginPinWidget::press (GdkEventButton* ev)
{
	const int e = element_at (ev->x, ev->y);
	if (ev->button == 3) {
		if (e >= 0) {
			disconnect_element (_elements[e]);
		} else {
			_reset_menu.popup (3, ev->time);
		}
		return true;
	}
	if (ev->button != 1 || e < 0) {
		return false;
	}
	_dragging = e;
	_pointer_x = ev->x;
	_pointer_y = ev->y;
	_diagram.queue_draw ();
	return true;
}

bool
PluginPinWidget::motion (GdkEventMotion* ev)
{
	if (_dragging < 0) {
		return false;
	}
	_pointer_x = ev->x;
	_pointer_y = ev->y;
	_diagram.queue_draw ();
	return true;
}

bool
PluginPinWidget::release (GdkEventButton* ev)
{
	if (ev->button != 1 || _dragging < 0) {
		return false;
	}
	const int from = _dragging;
	_dragging = -1;
	const int to = element_at (ev->x, ev->y);
	if (to >= 0 && to != from) {
		/* copies: the connection's redisplay lays the elements out anew */
		const Element a = _elements[from], b = _elements[to];
		connect_elements (a, b);
	}
	_diagram.queue_draw ();
	return true;
}

void
PluginPinWidget::connect_elements (Element const& x, Element const& y)
{
	/* a connection is the same whichever end the drag started from */
	Element const& a = x.kind <= y.kind ? x : y;
	Element const& b = x.kind <= y.kind ? y : x;
	if (a.kind == InsertInput && b.kind == PinInput) {
		ChanMapping m = _insert->input_map (b.instance);
		m.set (DataType::AUDIO, b.index, a.index);
		_insert->set_input_map (b.instance, m);
	} else if (a.kind == InsertOutput && b.kind == PinOutput) {
		ChanMapping m = _insert->output_map (b.instance);
		m.set (DataType::AUDIO, b.index, a.index);
		_insert->set_output_map (b.instance, m);
	} else if (a.kind == InsertInput && b.kind == InsertOutput && a.index < _insert->input_streams ().n_audio ()) {
		ChanMapping m = _insert->thru_map ();
		m.set (DataType::AUDIO, b.index, a.index);
		_insert->set_thru_map (m);
	}
}

void
PluginPinWidget::disconnect_element (Element const& e)
{
	if (e.kind == PinInput) {
		ChanMapping m = _insert->input_map (e.instance);
		m.unset (DataType::AUDIO, e.index);
		_insert->set_input_map (e.instance, m);
	} else if (e.kind == PinOutput) {
		ChanMapping m = _insert->output_map (e.instance);
		m.unset (DataType::AUDIO, e.index);
		_insert->set_output_map (e.instance, m);
	} else if (e.kind == InsertOutput) {
		for (uint32_t i = 0; i < _insert->get_count (); ++i) {
			ChanMapping m = _insert->output_map (i);
			for (uint32_t j = 0; j < _insert->natural_output_streams ().n_audio (); ++j) {
				bool v;
				if (m.get (DataType::AUDIO, j, &v) == e.index && v) {
					m.unset (DataType::AUDIO, j);
					_insert->set_output_map (i, m);
				}
			}
		}
		ChanMapping t = _insert->thru_map ();
		t.unset (DataType::AUDIO, e.index);
		_insert->set_thru_map (t);
	}
}

void
PluginPinWidget::add_remove_instance (bool add)
{
	const uint32_t n = _insert->get_count ();
	if (!add && n <= 1) {
		return;
	}
	if (!_insert->set_count (add ? n + 1 : n - 1)) {
		error_message (_ ("Failed to change instance count"));
	}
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
			error_message (_ ("Failed to reset plugin configuration."));
			return;
		}
		_insert->reset_map ();
		return;
	}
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
		error_message (_ ("Failed to change channel preset."));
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
	error_message (std::string ());
	return true;
}

void
PluginPinWidget::toggle_sidechain ()
{
	if (_insert->has_sidechain ()) {
		if (!_insert->set_sidechain_source (boost::shared_ptr<Route> ())) {
			error_message (_ ("Failed to toggle sidechain."));
		}
		return;
	}
	/* the engine's side chain is a route's output: it is added by
	 * choosing the route */
	if (!popup_input_menu (1, gtk_get_current_event_time ())) {
		error_message (_ ("Failed to toggle sidechain."));
	}
}

bool
PluginPinWidget::popup_input_menu (guint button, guint32 time)
{
	_input_menu.items ().clear ();
	auto append = [this] (Gtk::MenuItem* item) {
		_input_menu.append (*Gtk::manage (item));
		item->show ();
	};
	const boost::shared_ptr<Route> own = own_route ();
	const boost::shared_ptr<Route> source = _insert->sidechain_source ();
	if (source) {
		Gtk::MenuItem* d = new Gtk::MenuItem (_ ("Disconnect"));
		d->signal_activate ().connect ([this] () { disconnect_sidechain (); });
		append (d);
		append (new Gtk::SeparatorMenuItem);
	}
	uint32_t added = 0;
	RouteList routes = _insert->session ().get_routelist (true, PresentationInfo::MixerRoutes);
	for (boost::shared_ptr<Route> const& r : routes) {
		/* not its own route, one it feeds, the present source, nor one
		 * without channels */
		if (!own || r == own || own->feeds (*r) || r == source || r->n_buffers () == 0) {
			continue;
		}
		Gtk::MenuItem* item = new Gtk::MenuItem (r->name (), false);
		boost::weak_ptr<Route> wr (r);
		item->signal_activate ().connect ([this, wr] () { set_sidechain_source (wr); });
		append (item);
		++added;
	}
	return show_input_menu (added, button, time);
}

void
PluginPinWidget::set_sidechain_source (boost::weak_ptr<Route> wr)
{
	const boost::shared_ptr<Route> r = wr.lock ();
	const boost::shared_ptr<Route> own = own_route ();
	if (!r || !own || refused_while_recording ()) {
		return;
	}
	if (!_insert->set_sidechain_source (r, own.get ())) {
		error_message (_ ("Failed to toggle sidechain."));
	}
}

void
PluginPinWidget::disconnect_sidechain ()
{
	if (!refused_while_recording ()) {
		_insert->set_sidechain_source (boost::shared_ptr<Route> ());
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
	b->set_tooltip_markup (tooltip);
	b->signal_button_press_event ().connect (
		[this, midi, port] (GdkEventButton* ev) {
			if (ev->button == 1 && engine_running () && !refused_while_recording ()) {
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
				error_message (_ ("Failed to remove sidechain port."));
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
		error_message (_ ("Failed to add sidechain port."));
	}
}

bool
PluginPinWidget::show_input_menu (int added, guint button, guint32 time)
{
	if (_input_menu.get_children ().empty ()) {
		return false;
	}
	if (added == 0) {
		/* nothing after the separator */
		std::vector<Gtk::Widget*> const items = _input_menu.get_children ();
		_input_menu.remove (*items.back ());
	}
	_input_menu.popup (button, time);
	return true;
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
					error_message (_ ("Failed to toggle sidechain."));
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
	queue_redisplay ();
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
		queue_redisplay ();
	}
}

void
PluginPinWidget::error_message (std::string const& text) const
{
	std::string const t = _insert->session ().actively_recording ()
				      ? std::string (_ ("Cannot perform operation while actively recording."))
				      : text;
	SorrelMessageDialog msg (t, false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_OK, true);
	msg.run ();
}

PluginPinDialog::PluginPinDialog (boost::shared_ptr<PluginInsert> pi)
	: SorrelWindow (string_compose (_ ("Pin Configuration: %1"), pi->name ()))
	, _box (false, 8)
{
	_widgets.push_back (Gtk::manage (new PluginPinWidget (pi)));
	_box.pack_start (*_widgets.back (), true, true);
	add (_box);
	_box.show_all ();
}

PluginPinDialog::PluginPinDialog (boost::shared_ptr<Route> r)
	: SorrelWindow (string_compose (_ ("Pin Configuration: %1"), r->name ()))
	, _box (false, 8)
{
	for (boost::shared_ptr<Processor> const& p : r->processors ()) {
		boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
		if (!pi || pi->is_channelstrip ()) {
			continue;
		}
		/* named, as the route's plug-ins stand one below the other */
		Gtk::Frame* f = Gtk::manage (new Gtk::Frame (pi->name ()));
		_widgets.push_back (Gtk::manage (new PluginPinWidget (pi)));
		f->add (*_widgets.back ());
		_box.pack_start (*f, false, false);
	}
	add (_box);
	_box.show_all ();
}
