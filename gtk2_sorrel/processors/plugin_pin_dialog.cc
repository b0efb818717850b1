#include "processors/plugin_pin_dialog.h"

#include <cmath>

#include <cairomm/context.h>
#include <gtkmm/menuitem.h>

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "sorrel/plugin_insert.h"

#include "config/i18n.h"
#include "config/sorrel_message_dialog.h"

using namespace SORREL;

namespace {

const double pin_size = 10.0;
const double margin = 24.0;

} // namespace

PluginPinWidget::PluginPinWidget (boost::shared_ptr<PluginInsert> pi)
	: Gtk::VBox (false, 4)
	, _insert (pi)
	, _add_instance ("+")
	, _remove_instance ("-")
{
	_add_instance.set_name ("generic button");
	_remove_instance.set_name ("generic button");
	_controls.pack_start (*Gtk::manage (new Gtk::Label (_ ("Instances"))), false, false, 4);
	_controls.pack_start (_remove_instance, false, false);
	_controls.pack_start (_instances_label, false, false, 4);
	_controls.pack_start (_add_instance, false, false);
	pack_start (_controls, false, false);
	pack_start (_diagram, true, true);
	_diagram.set_size_request (400, 260);
	_diagram.add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
	_diagram.signal_expose_event ().connect (sigc::mem_fun (*this, &PluginPinWidget::expose));
	_diagram.signal_button_press_event ().connect (sigc::mem_fun (*this, &PluginPinWidget::press));
	_diagram.signal_button_release_event ().connect (sigc::mem_fun (*this, &PluginPinWidget::release));
	_diagram.signal_motion_notify_event ().connect (sigc::mem_fun (*this, &PluginPinWidget::motion));
	_diagram.signal_size_allocate ().connect ([this] (Gtk::Allocation&) { layout (); });
	_add_instance.signal_clicked ().connect ([this] () { add_remove_instance (true); });
	_remove_instance.signal_clicked ().connect ([this] () { add_remove_instance (false); });

	Gtk::MenuItem* reset = Gtk::manage (new Gtk::MenuItem (_ ("Reset")));
	reset->signal_activate ().connect ([this] () { _insert->reset_map (); });
	_reset_menu.append (*reset);
	_reset_menu.set_name ("SorrelContextMenu");
	_reset_menu.show_all ();

	_insert->PluginConfigChanged.connect (
		_connections, invalidator (*this), [this] () { queue_redisplay (); }, Guikit::UI::instance ());
	redisplay ();
}

PluginPinWidget::~PluginPinWidget ()
{
	_idle_connection.disconnect ();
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

void
PluginPinWidget::error_message (std::string const& text) const
{
	SorrelMessageDialog msg (text, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
	msg.run ();
}

PluginPinDialog::PluginPinDialog (boost::shared_ptr<PluginInsert> pi)
	: SorrelWindow (string_compose (_ ("Pin Configuration: %1"), pi->name ()))
	, _widget (pi)
{
	add (_widget);
	_widget.show_all ();
}
