/*
 * Turns one plug-in insert's counts and maps into a list of diagram elements with their positions,
 * and turns button clicks into changes of the insert's configuration. plugin_reconfigured reads
 * everything back from the insert and rebuilds the controls, elements and maps; positions are
 * worked out later, on the first lookup after a rebuild or a resize. Clicks run through
 * config_change, which compares the configuration before and after and records an undo step if
 * they differ. The display is not patched by the click handlers: the insert's notification queues
 * an idle rebuild, so the insert stays the one source of truth.
 */
#include "processors/plugin_pin_widget.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

#include <gtkmm/frame.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separator.h>

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/xml++.h"
#include "sorrel/audioengine.h"
#include "sorrel/io.h"
#include "sorrel/plugin.h"
#include "sorrel/plugin_config_command.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/port.h"
#include "sorrel/port_manager.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_record.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_undo.h"

#include "config/i18n.h"
#include "config/sorrel_message_dialog.h"
#include "config/ui_configuration.h"
#include "routing/io_selector.h"

using namespace SORREL;

namespace {

/* number i of a combined count, MIDI first */
void
midi_first (ChanCount const& c, uint32_t i, DataType& t, uint32_t& index)
{
	// With 1 MIDI and 2 audio, i = 0 gives MIDI 0, i = 1 audio 0 and i = 2 audio 1. The index is
	// not checked against the total, so callers keep i below n_total ().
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
		// n counts down over matching ports only: for n = 1 the first match lowers it to 0 and the
		// second is returned.
		if (n-- == 0) {
			return &pi;
		}
	}
	// Fewer than n + 1 matching ports: the caller then shows a pin without a name.
	return nullptr;
}

uint32_t
count_ports (Plugin const& p, bool input, bool midi)
{
	uint32_t n = 0;
	for (uint32_t i = 0; i < p.port_count (); ++i) {
		Plugin::PortInfo const& pi = p.port_info (i);
		// The condition adds 1 for a port of the wanted direction and kind, else 0.
		n += pi.is_input == input && (midi ? pi.is_event : pi.is_audio);
	}
	return n;
}

} // namespace

void
PluginPinWidget::scaled_sizes (float scale, double& pin_box, double& margin_x, double& margin_y)
{
	const double s = scale;
	// Rounding up to an even number keeps half a pin box a whole number of pixels. Scale 1 gives
	// 10, 28 and 40; scale 1.25 gives 12.5, 35 and 50, which become 14, 36 and 50; scale 0.5 stops
	// at the minimums 8, 24 and 36.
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
	// The insert's top and bottom rows share the diagram's width, so the larger of the two counts;
	// pins are needed once per instance.
	const uint32_t io = std::max (internal.n_total (), out.n_total ());
	const uint32_t pins = std::max (pin_in.n_total () * instances, pin_out.n_total () * instances);
	uint32_t width = std::max ((uint32_t) (20 + pin_box) * pins, 25 * io);
	width = std::max (width, (uint32_t) std::ceil ((float) (0.8 * margin_y * instances)));
	width = std::max<uint32_t> (width, 300);
	// Rounded up to the next ten, then 50 more. 15 channels with 2 pins and a pin box of 10 ask
	// for max (60, 375) = 375, which becomes 380 and then 430.
	width = (uint32_t) (std::ceil ((float) width * 0.1f) * 10.f) + 50;
	// Grows by two pin boxes for each side-chain input. With a pin box of 10 and a margin of 40,
	// three of them give 80 + 140 = 220; none gives 160, raised to 200. The result is rounded up
	// to a multiple of 4.
	uint32_t height = (uint32_t) (2.0 * (sidechain_inputs + 1) * pin_box + 3.5 * margin_y);
	height = std::max<uint32_t> (height, 200);
	height = (uint32_t) (std::ceil ((float) height * 0.25f) * 4.f);
	w = width;
	h = height;
}

// Builds the controls, fills them once from the insert, and only then connects the buttons and the
// diagram's events. The sizes must be known before that first fill, because request_size works
// from the pin box and the margin.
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
	// The handler only queues a rebuild. Rebuilding at this point would replace elements and
	// controls while the insert is still notifying.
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
	// This one answer decides both the size group and the frames below: either the input pin
	// buttons or the instance buttons are laid out, not both, so the two places must agree.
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
	// Frame and inner box are managed and go with their container; the buttons are members of this
	// widget and are merely placed in them.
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
	// The size request handler is connected after this first fill, and reads _min_width and
	// _min_height when GTK asks, so it sees the values set here and by later rebuilds.
	plugin_reconfigured ();

	// A drawing area does not get button and motion events by default; without this mask the
	// handlers below would not be called.
	_diagram.add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
	_diagram.signal_size_request ().connect ([this] (Gtk::Requisition* r) {
		r->width = (int) _min_width;
		r->height = (int) _min_height;
	});
	// Positions depend on the allocated size. They are only marked stale here and recomputed when
	// next needed.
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

// The controls' boxes leave the table while both still exist, and the signal connections are cut
// before any member is destroyed.
PluginPinWidget::~PluginPinWidget ()
{
	_sidechain_io_window.reset ();
	drop_sidechain_controls ();
	_port_connection.disconnect ();
	_connections.drop_connections ();
}

// The rebuild reads the insert, and undo steps and the route lookup use the insert's own session,
// not the one passed here.
void
PluginPinWidget::set_session (Session* s)
{
	SessionHandlePtr::set_session (s);
	plugin_reconfigured ();
}

void
PluginPinWidget::drop_sidechain_controls ()
{
	// Clearing the list destroys the controls, so each box is taken out of the table first.
	for (auto const& c : _sidechain_controls) {
		_sidechain_table.remove (c->box ());
	}
	_sidechain_controls.clear ();
}

void
PluginPinWidget::queue_idle_update ()
{
	// The sliders go at once, not with the rebuild, so that none stays on screen for a side chain
	// that has already changed. Calls are not merged: two notifications before the loop is idle
	// cause two full rebuilds, the second repeating the first.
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
	/* a plug-in that takes or sends MIDI has the route's MIDI at the
	 * insert's input and one MIDI output after it, which its maps lead
	 * from its pins or past it */
	const uint32_t midi_in = p && (p->has_midi_input () || p->has_midi_output ()) ? 1 : 0;
	_instance_count = _insert->get_count ();
	_in_count = _insert->input_streams ();
	// The stream count's own MIDI figure is replaced by the 0 or 1 worked out above, here and for
	// the outputs.
	_in_count.set_midi (midi_in);
	_out_count = _insert->output_streams ();
	_out_count.set_midi (midi_in);
	// Side-chain channels are numbered after the insert's own inputs of the same type. A stereo
	// insert with one audio side-chain channel has 3 here: 0 and 1 from the route, 2 from the side
	// chain.
	_internal_count = ChanCount (DataType::AUDIO, _in_count.n_audio () + _insert->n_sidechain_channels ());
	_internal_count.set_midi (midi_in + _insert->n_sidechain_ports ().n_midi ());
	_pin_in_count = _insert->natural_input_streams ();
	_pin_out_count = _insert->natural_output_streams ();
	// A plug-in that says it takes MIDI gets at least one MIDI pin, even if no event input is
	// found among its ports. Without a plug-in there are no MIDI pins.
	_pin_in_count.set_midi (p ? std::max (p->has_midi_input () ? 1u : 0u, count_ports (*p, true, true)) : 0);
	_pin_out_count.set_midi (p ? count_ports (*p, false, true) : 0);
}

// Rebuilds everything shown from the insert. The counts are read first, since the buttons,
// elements, maps and the requested size all follow from them.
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
	// An output or pin may go only if one of its type exists and it is not the last of all types.
	// With 1 MIDI and 1 audio either may be removed; a single audio one may not.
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

	// The routing grid belongs to the side chain's input and must not outlive it.
	if (!sc) {
		_sidechain_io_window.reset ();
	}
	refill_sidechain_table ();

	_elements.clear ();
	// These point to elements of the list just cleared. Being shared pointers they would keep the
	// old elements alive, and a gesture could end on one that is no longer shown, so a drag under
	// way is given up.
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
		// An index beyond the insert's own inputs of that type is a side-chain channel: with 2 own
		// audio inputs, audio 2 is the first. The two counters feed the layout, where side-chain
		// inputs take no place in the top row.
		const bool sidechain = idx >= _in_count.get (t);
		++(sidechain ? _sidechain_input_count : _input_port_count);
		_elements.push_back (CtrlWidget ("", InsertInput, t, idx, 0, sidechain));
	}
	for (uint32_t i = 0; i < _out_count.n_total (); ++i) {
		midi_first (_out_count, i, t, idx);
		_elements.push_back (CtrlWidget ("", InsertOutput, t, idx, 0, false));
	}
	// Cleared so that no map is left for an instance that has been removed.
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
			// A source is kept only if it is mapped and exists. On a stereo insert without a side
			// chain, a pin mapped to channel 2 fails 2 < 2 and is shown unconnected.
			if (v && c < _internal_count.n_audio ()) {
				in.set (DataType::AUDIO, i, c);
			}
		}
		/* the route's or a side-chain port's MIDI into the first MIDI
		 * pin, as the insert's map says */
		bool v;
		const uint32_t k = from.get (DataType::MIDI, 0, &v);
		if (_pin_in_count.n_midi () > 0 && v && k < _internal_count.n_midi ()) {
			in.set (DataType::MIDI, 0, k);
		}
		_input_maps[n] = in;
		_output_maps[n] = _insert->output_map (n);
	}
	_thru_map = _insert->thru_map ();

	uint32_t w, h;
	request_size (_internal_count, _out_count, _pin_in_count, _pin_out_count, _instance_count,
		      _sidechain_input_count, _pin_box_size, _margin_y, w, h);
	// A new size request makes GTK lay out the window again, so it is made only when the minimum
	// really changed.
	if (w != _min_width || h != _min_height) {
		_min_width = w;
		_min_height = h;
		_diagram.queue_resize ();
	}
	// The new elements still have zero coordinates; the next lookup must place them, even if the
	// diagram keeps its size.
	_positions_valid = false;
	_diagram.queue_draw ();
}

// Places each element from the current diagram size and counts. _width and _height must be set
// beforehand, as element_position does.
void
PluginPinWidget::update_element_pos ()
{
	_inner_width = _width - 2 * _margin_x;
	const double cy = rint (_height / 2);
	_box_half_height = rint (0.45 * _margin_y);
	// At least 1, so that the divisions below hold with no instances.
	const double n = std::max<uint32_t> (1, _instance_count);
	// The width is shared by n boxes and n - 1 gaps of a fifth of a box, within 95% of the inner
	// width. For an inner width of 400, one instance gives 380; two give 380 / 2.2, rounded to
	// 173, around centres at 100 and 300.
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
				// Side-chain inputs straddle the frame's right edge, stacked without gaps in list
				// order. With a pin box of 10 and a top margin of 40 they start at y = 45, 55 and
				// so on.
				e.x = _margin_x + _inner_width - d;
				e.y = _margin_y + (k++ + 0.5) * _pin_box_size;
				e.w = 1.5 * _pin_box_size;
				e.h = _pin_box_size;
			} else {
				// Insert ports spread over the whole width, not the inner one. Subtracting half a
				// box turns the centre into a left edge.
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
			// Centred on the box's top or bottom edge, so half of the pin stands outside the box.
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
	// The span is cut into total + 1 equal parts, which leaves room at both ends. For 1 MIDI and 2
	// audio over 400 from 0, MIDI 0 is at 99.5, audio 0 at 199.5 and audio 1 at 299.5; the half
	// puts x on the middle of a pixel.
	return rint (x0 + (p + 1) * span / (total + 1)) - 0.5;
}

// For elements that ought to exist: a miss is logged as a programming error and gives null,
// whereas element_position reports one quietly. The pointer goes into _elements and is invalid
// after the next rebuild.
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
	// Gives the point where a connection meets the element: the bottom centre of a source, the top
	// centre of a destination. A side-chain input is a source at the right edge, so its line
	// starts from the middle of its left side.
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
	// Insert ports are stored with instance 0, so the caller's instance is ignored for them.
	if (c == InsertInput || c == InsertOutput) {
		instance = 0;
	}
	for (CtrlWidget const& e : _elements) {
		_CtrlElem const& r = *e.elem;
		if (r.ctrl_type == c && r.data_type == t && r.index == index && r.instance == instance) {
			// A centre at 99.5 becomes 100, as lround rounds halves away from zero.
			x = (int) std::lround (e.x + e.w / 2);
			y = (int) std::lround (e.y + e.h / 2);
			return true;
		}
	}
	return false;
}

void
PluginPinWidget::add_remove_plugin_clicked (bool add)
{
	config_change (_ ("change plugin instances"), [&] () {
		boost::shared_ptr<Route> r = own_route ();
		const uint32_t n = _instance_count;
		// Removing the last instance is refused before the route is asked. Outputs and pins are
		// passed as last read, so only the instance count is meant to change.
		if (!r || (!add && n <= 1) ||
		    !r->customize_plugin_insert (_insert, add ? n + 1 : n - 1, _out_count, _pin_in_count)) {
			error_message_dialog (_ ("Failed to change instance count"));
		}
	});
}

namespace {

/* the count with one more or one less of that type */
ChanCount
stepped (ChanCount c, DataType t, bool add)
{
	const uint32_t n = c.get (t);
	// Stops at 0, since an unsigned 0 less 1 would wrap to a huge count.
	c.set (t, add ? n + 1 : (n > 0 ? n - 1 : 0));
	return c;
}

} // namespace

void
PluginPinWidget::add_remove_inpin_clicked (bool add, DataType t)
{
	// Instances and outputs are handed back unchanged; only the pin count of this type moves by
	// one.
	config_change (_ ("change plugin configuration"), [&] () {
		boost::shared_ptr<Route> r = own_route ();
		if (!r || !r->customize_plugin_insert (_insert, _instance_count, _out_count,
						       stepped (_pin_in_count, t, add))) {
			error_message_dialog (_ ("Failed to alter plugin input configuration."));
		}
	});
}

void
PluginPinWidget::add_remove_port_clicked (bool add, DataType t)
{
	// The counterpart for outputs: here the pins stay and the output count of this type moves by
	// one.
	config_change (_ ("change plugin configuration"), [&] () {
		boost::shared_ptr<Route> r = own_route ();
		if (!r || !r->customize_plugin_insert (_insert, _instance_count, stepped (_out_count, t, add),
						       _pin_in_count)) {
			error_message_dialog (_ ("Failed to alter plugin output configuration."));
		}
	});
}

bool
PluginPinWidget::manual () const
{
	// Any one of the three is enough. The answer decides which count buttons are usable and
	// whether the output presets can be chosen.
	return _insert->custom_mapping () || _insert->manual_count () || _insert->outputs () > 0;
}

void
PluginPinWidget::reset_configuration ()
{
	config_change (_ ("change plugin configuration"), [&] () {
		boost::shared_ptr<Route> r = own_route ();
		// An active button means a manual configuration, which is reset. Otherwise the counts last
		// read are passed back unchanged, which makes the present layout the manual one.
		const bool done =
			r && (_manual_config.get_active () ? r->reset_plugin_insert (_insert)
							   : r->customize_plugin_insert (_insert, _instance_count,
											 _out_count, _pin_in_count));
		if (!done) {
			error_message_dialog (_ ("Failed to reset plugin configuration."));
		}
	});
}

void
PluginPinWidget::reset_mapping ()
{
	config_change (_ ("change pin connections"), [&] () {
		/* the redisplay follows from the insert's notification */
		_insert->reset_map (true);
	});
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
		// The plural form is picked for n in the user's language first, then %1 is filled in: 8
		// gives "8 Channels" in English.
		return string_compose (g_dngettext (GETTEXT_PACKAGE, "%1 Channel", "%1 Channels", n), n);
	}
}

void
PluginPinWidget::refill_output_presets ()
{
	_output_presets.clear_items ();
	/* the insert's to say, for an instrument's stereo */
	if (!_insert->has_output_presets (ChanCount (DataType::MIDI, 1), ChanCount (DataType::AUDIO, 2))) {
		_output_presets.set_sensitive (false);
		_output_presets.set_text (_ ("Automatic"));
		return;
	}
	_output_presets.add_menu_elem (preset_label (0), [this] () { select_output_preset (0); });
	std::set<uint32_t> counts = _insert->output_preset_counts ();
	const uint32_t p = _insert->preset_out ();
	if (p == 0) {
		_output_presets.set_text (preset_label (0));
	}
	// A 0 among the counts is swapped for a general list, to which the current preset is added so
	// that it can be shown: with preset 6 the menu has 1, 2, 6, 8, 16, 24 and 32. It also keeps
	// "Automatic" from being listed twice.
	if (counts.count (0)) {
		counts = { 1, 2, 8, 16, 24, 32 };
		if (p > 0) {
			counts.insert (p);
		}
	}
	for (uint32_t n : counts) {
		// n is captured by value because the entry is chosen long after this loop has ended.
		_output_presets.add_menu_elem (preset_label (n), [this, n] () { select_output_preset (n); });
		if (n == p) {
			_output_presets.set_text (preset_label (n));
		}
	}
}

void
PluginPinWidget::select_output_preset (uint32_t n)
{
	config_change (_ ("change plugin configuration"), [&] () {
		boost::shared_ptr<Route> r = own_route ();
		// Choosing "Automatic" arrives here as an audio count of 0.
		if (!r || !r->plugin_preset_output (_insert, ChanCount (DataType::AUDIO, n))) {
			error_message_dialog (_ ("Failed to change channel preset."));
		}
	});
}

void
PluginPinWidget::config_change (std::string const& name, std::function<void ()> const& act)
{
	// The two states are taken directly around act, which runs before this returns, so callers may
	// capture their locals by reference.
	std::unique_ptr<XMLNode> before (_insert->config_state ());
	act ();
	std::unique_ptr<XMLNode> after (_insert->config_state ());
	boost::shared_ptr<Route> r = own_route ();
	// Compares the contents of the nodes, not the pointers. If act was refused and changed
	// nothing, no undo step appears, and both nodes are freed here; otherwise they are released to
	// the command. Without a route any change stands but gets no step.
	if (!r || *before == *after) {
		return;
	}
	/* the step marks the session modified */
	_insert->session ().undo ().commit_reversible_command (
		new PluginConfigCommand (r, _insert, before.release (), after.release (), name));
}

boost::shared_ptr<Route>
PluginPinWidget::own_route () const
{
	// Looked up afresh on each call, so the answer follows the session. It is null once no route
	// holds the insert, and callers must check for that.
	boost::shared_ptr<RouteList> routes = _insert->session ().routes ().get_routes ();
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
	if (!_insert->session ().record ().actively_recording ()) {
		return false;
	}
	// While recording, error_message_dialog shows its own message in place of the one passed, so
	// none is chosen here.
	error_message_dialog (std::string ());
	return true;
}

void
PluginPinWidget::error_message_dialog (std::string const& text) const
{
	// Recording takes precedence over the caller's text, so a change that fails during recording
	// is explained by the recording.
	std::string const t = _insert->session ().record ().actively_recording ()
				      ? std::string (_ ("Cannot perform operation while actively recording."))
				      : text;
	SorrelMessageDialog msg (t, false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_OK, true);
	// Returns once the dialog is answered; inside config_change the second state is therefore
	// taken only after that.
	msg.run ();
}
