/*
 * Draws the signal wiring between the processors of a route as thin strips of curves and symbols,
 * MIDI in red and audio in green. ProcessorBox::setup_routing_feeds drives it: it gives each
 * entry's input RoutingIcon the entry's own counts and maps and those of its neighbours, then
 * copies that state to the output icon and decides which icons show. The expose handlers read this
 * stored state and no processor, so the feeds must be set up again when pins or maps change. Where
 * the counts allow it, the strips of two neighbours are merged into one, drawn by the lower entry.
 */
#include <algorithm>
#include <cmath>

#include "sorrel/plugin_insert.h"
#include "sorrel/route.h"

#include "config/ui_configuration.h"
#include "processors/processor_box.h"
#include "processors/processor_entry_parts.h"

using namespace SORREL;

namespace {

double
ui_scale ()
{
	return UIConfiguration::instance ().get_ui_scale ();
}

void
set_type_colour (cairo_t* cr, bool midi)
{
	if (midi) {
		cairo_set_source_rgb (cr, 150 / 255.0, 9 / 255.0, 9 / 255.0);
	} else {
		cairo_set_source_rgb (cr, 74 / 255.0, 138 / 255.0, 14 / 255.0);
	}
}

void
fill_background (Gtk::Widget& w, cairo_t* cr, GdkEventExpose* ev)
{
	cairo_rectangle (cr, ev->area.x, ev->area.y, ev->area.width, ev->area.height);
	// The clip stays on the context after the return, so what the caller draws next is confined to
	// the exposed area too.
	cairo_clip (cr);
	Gdk::Color const bg = w.get_style ()->get_bg (Gtk::STATE_NORMAL);
	cairo_set_source_rgb (cr, bg.get_red_p (), bg.get_green_p (), bg.get_blue_p ());
	cairo_rectangle (cr, 0, 0, w.get_width (), w.get_height ());
	cairo_fill (cr);
}

/* MIDI first, then audio: the type and per-type index of combined index i */
DataType
type_of (uint32_t i, ChanCount const& c, uint32_t& index)
{
	// With 1 MIDI and 2 audio pins, i = 0 gives MIDI 0, i = 1 audio 0 and i = 2 audio 1. i must be
	// below c.n_total ().
	if (i < c.n_midi ()) {
		index = i;
		return DataType::MIDI;
	}
	index = i - c.n_midi ();
	return DataType::AUDIO;
}

/* the combined position of per-type index i */
double
pos_of (uint32_t i, double w, ChanCount const& c, DataType t)
{
	// i is the index within the type, as type_of returns it: pin_x_pos adds the MIDI count for
	// audio itself, so a combined index would be shifted twice.
	return ProcessorEntry::RoutingIcon::pin_x_pos (i, w, c.n_total (), c.n_midi (), t.symbol () == DataType::MIDI);
}

bool
per_type_equal (ChanCount const& a, ChanCount const& b)
{
	// Equal totals are not enough: 1 MIDI and 1 audio add up to 2 just as 2 audio do.
	return a.n_audio () == b.n_audio () && a.n_midi () == b.n_midi ();
}

/* The MIDI of a row: a plug-in's MIDI pins (one an instance, numbered as
 * the insert's maps number them), drawn by the insert's maps; a plug-in
 * that takes none lets a MIDI route's MIDI pass by it, which shows as a
 * pin of its own on each side. */
struct PinFeed {
	uint32_t midi_sinks;
	uint32_t midi_sources;
	/* the route's MIDI passes the plug-in by: its own pin on that side */
	bool thru;
	bool bypass;
};

PinFeed
pin_feed (PluginInsert const& pi, uint32_t route_midi)
{
	boost::shared_ptr<Plugin> const p = pi.plugin ();
	uint32_t const n = pi.get_count ();
	// An insert without a plug-in counts as one that neither takes nor gives MIDI.
	bool const takes = p && p->has_midi_input ();
	bool const gives = p && p->has_midi_output ();
	bool const thru = !takes && route_midi;
	bool const bypass = !gives && route_midi;
	// On a MIDI route, two instances with MIDI input but no MIDI output give 2 sinks and 1 source,
	// thru false and bypass true. On a route without MIDI they give 2 sinks and 0 sources.
	return PinFeed { takes ? n : thru ? 1u : 0u, gives ? n : bypass ? 1u : 0u, thru, bypass };
}

} // namespace

/* RoutingIcon */

ProcessorEntry::RoutingIcon::RoutingIcon (bool input_side)
	: _has_prev (false)
	, _has_next (false)
	, _input_side (input_side)
	, _terminal (false)
{
	// _terminal is false already; the call is needed for the size request that set_terminal makes.
	set_terminal (false);
}

// in_map leads from a sink pin to an input channel, out_map from a source pin to an output
// channel, and thru_map from an output channel to the input channel it copies; get_src looks a map
// up backwards. Neither this nor set_fed_by or set_feeding queues a redraw: that is left to the
// caller.
void
ProcessorEntry::RoutingIcon::set (ChanCount const& in, ChanCount const& out, ChanCount const& sinks,
				  ChanCount const& sources, ChanMapping const& in_map, ChanMapping const& out_map,
				  ChanMapping const& thru_map)
{
	_in_channels = in;
	_out_channels = out;
	_sink_pins = sinks;
	_source_pins = sources;
	_in_map = in_map;
	_out_map = out_map;
	_thru_map = thru_map;
}

void
ProcessorEntry::RoutingIcon::set_fed_by (ChanCount const& out, ChanCount const& sources, ChanMapping const& out_map,
					 ChanMapping const& thru_map)
{
	_prev_out_channels = out;
	_prev_source_pins = sources;
	_prev_out_map = out_map;
	_prev_thru_map = thru_map;
	_has_prev = true;
}

void
ProcessorEntry::RoutingIcon::set_feeding (ChanMapping const& in_map, ChanMapping const& thru_map)
{
	_next_in_map = in_map;
	_next_thru_map = thru_map;
	_has_next = true;
}

void
ProcessorEntry::RoutingIcon::set_terminal (bool yn)
{
	_terminal = yn;
	// The height grows with the square root of the scale: 8 pixels at scale 1, 11 at scale 2. A
	// terminal icon adds room for its arrows, which makes 12 and 17.
	double const s = std::sqrt (ui_scale ());
	int h = std::max (8, (int) rint (8 * s));
	if (_terminal) {
		h += std::max (4, (int) rint (4 * s));
	}
	set_size_request (-1, h);
}

// _input_side and _terminal are left alone, as they belong to the icon and not to the wiring. A
// field added to the routing state must be copied here too, or the output icon would draw from an
// old value.
void
ProcessorEntry::RoutingIcon::copy_routing_state (RoutingIcon const& o)
{
	_in_channels = o._in_channels;
	_out_channels = o._out_channels;
	_source_pins = o._source_pins;
	_sink_pins = o._sink_pins;
	_in_map = o._in_map;
	_out_map = o._out_map;
	_thru_map = o._thru_map;
	_prev_out_channels = o._prev_out_channels;
	_prev_out_map = o._prev_out_map;
	_prev_thru_map = o._prev_thru_map;
	_prev_source_pins = o._prev_source_pins;
	_next_in_map = o._next_in_map;
	_next_thru_map = o._next_thru_map;
	_has_prev = o._has_prev;
	_has_next = o._has_next;
}

// True when the strip would hold nothing but straight lines and can be left out. The totals are
// compared as well, because an identity map over 2 pins says nothing about a third pin that has no
// entry.
bool
ProcessorEntry::RoutingIcon::in_identity () const
{
	if (!_thru_map.empty () || !_in_map.is_monotonic () || !_in_map.is_identity ()) {
		return false;
	}
	return _in_map.n_total () == _in_channels.n_total () && _in_channels.n_total () == _sink_pins.n_total ();
}

bool
ProcessorEntry::RoutingIcon::out_identity () const
{
	if (!_thru_map.empty () || !_out_map.is_monotonic () || !_out_map.is_identity ()) {
		return false;
	}
	return _out_map.n_total () == _out_channels.n_total () && _out_channels.n_total () == _source_pins.n_total ();
}

// Tells whether this icon can draw from the source pins above straight to its own sink pins, which
// makes the output icon above needless. With a processor above, the counts per type must agree all
// the way: its source pins, its channels, the channels here and the sink pins. An output icon
// returns false.
bool
ProcessorEntry::RoutingIcon::can_coalesce () const
{
	if (!_thru_map.empty ()) {
		return false;
	}
	if (_has_prev) {
		if (!per_type_equal (_prev_out_channels, _prev_source_pins)) {
			return false;
		}
		// One of the two maps must be the identity, so that the merged curves show the other one
		// alone.
		if (!_prev_out_map.is_identity () && !_in_map.is_identity ()) {
			return false;
		}
	}
	if (!_input_side || !per_type_equal (_sink_pins, _in_channels)) {
		return false;
	}
	if (_has_prev && !per_type_equal (_prev_out_channels, _in_channels)) {
		return false;
	}
	return true;
}

// Spreads the pins from 15 to 85 percent of the width, MIDI on the left. For w = 100 with 1 MIDI
// and 2 audio pins they fall at 15.5, 50.5 and 85.5; the half puts a one-pixel line on a pixel's
// centre, where cairo draws it sharp. A single pin sits in the middle, which also keeps the
// divisor n_total - 1 from being zero.
double
ProcessorEntry::RoutingIcon::pin_x_pos (uint32_t i, double w, uint32_t n_total, uint32_t n_midi, bool midi)
{
	if (!midi) {
		i += n_midi;
	}
	if (n_total == 1) {
		return rint (0.5 * w) + 0.5;
	}
	return rint (w * (0.15 + 0.7 * i / (n_total - 1))) + 0.5;
}

void
ProcessorEntry::RoutingIcon::draw_connection (cairo_t* cr, double x0, double x1, double y0, double y1, bool midi)
{
	double const d = std::fabs (y1 - y0);
	cairo_move_to (cr, x0, y0);
	// Drawn downwards, the control points are (x0, y1) and (x1, y0), so the curve leaves and
	// arrives vertically. With x0 equal to x1 it is a straight line.
	cairo_curve_to (cr, x0, y0 + d, x1, y1 - d, x1, y1);
	set_type_colour (cr, midi);
	cairo_stroke (cr);
}

// A stem up from the lower edge, ending in a crossbar, marks a pin or channel without a signal.
// With h = 8 at scale 1 the bar lies at y + 5.5 and reaches 3 pixels to each side.
void
ProcessorEntry::RoutingIcon::draw_gnd (cairo_t* cr, double x, double y, double h, bool midi)
{
	double const dx = rint (std::max (2.0, 2.0 * ui_scale ())) + 1;
	double const y1 = rint (0.66 * h) + 0.5;
	cairo_move_to (cr, x, y + h);
	cairo_line_to (cr, x, y + y1);
	cairo_move_to (cr, x - dx, y + y1);
	cairo_line_to (cr, x + dx, y + y1);
	set_type_colour (cr, midi);
	cairo_stroke (cr);
}

// A filled triangle on the lower edge, its tip near half height, marks a signal that comes from a
// side chain and not from one of the input channels.
void
ProcessorEntry::RoutingIcon::draw_sidechain (cairo_t* cr, double x, double y, double h, bool midi)
{
	double const dx = rint (std::max (2.0, 2.0 * ui_scale ())) + 1;
	cairo_move_to (cr, x - dx, y + h);
	cairo_line_to (cr, x, y + rint (0.5 * h) - 0.5);
	cairo_line_to (cr, x + dx, y + h);
	cairo_close_path (cr);
	set_type_colour (cr, midi);
	cairo_fill (cr);
}

// A ring on a stub at the lower edge marks a channel that was copied past the processor, not
// written by it. draw_thru_sink is its counterpart at the upper edge, where the copied channel
// comes in.
void
ProcessorEntry::RoutingIcon::draw_thru_src (cairo_t* cr, double x, double y, double h, bool midi)
{
	cairo_new_sub_path (cr);
	cairo_arc (cr, x, y + h - 2.5, 1, 0, 2 * M_PI);
	cairo_move_to (cr, x, y + h - 1.5);
	cairo_line_to (cr, x, y + h);
	set_type_colour (cr, midi);
	cairo_stroke (cr);
}

void
ProcessorEntry::RoutingIcon::draw_thru_sink (cairo_t* cr, double x, double y, double, bool midi)
{
	cairo_new_sub_path (cr);
	cairo_arc (cr, x, y + 2, 1, 0, 2 * M_PI);
	cairo_move_to (cr, x, y);
	cairo_line_to (cr, x, y + 1);
	set_type_colour (cr, midi);
	cairo_stroke (cr);
}

bool
ProcessorEntry::RoutingIcon::on_expose_event (GdkEventExpose* ev)
{
	cairo_t* cr = gdk_cairo_create (get_window ()->gobj ());
	fill_background (*this, cr, ev);
	cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
	cairo_set_line_width (cr, 1.0);
	double const w = get_width (), h = get_height ();
	if (_input_side) {
		if (can_coalesce ()) {
			expose_coalesced_input_map (cr, w, h);
		} else {
			expose_input_map (cr, w, h);
		}
	} else {
		expose_output_map (cr, w, h);
	}
	cairo_destroy (cr);
	return true;
}

void
ProcessorEntry::RoutingIcon::expose_input_map (cairo_t* cr, double w, double h)
{
	for (uint32_t i = 0; i < _sink_pins.n_total (); ++i) {
		uint32_t p;
		DataType const t = type_of (i, _sink_pins, p);
		bool const midi = t.symbol () == DataType::MIDI;
		double const x = pos_of (p, w, _sink_pins, t);
		bool valid;
		// Indices past the input channels belong to a side chain: with 2 audio channels, an audio
		// pin mapped to 2 gets the triangle.
		uint32_t const idx = _in_map.get (t, p, &valid);
		if (!valid) {
			draw_gnd (cr, x, 0, h, midi);
		} else if (idx < _in_channels.get (t)) {
			// A channel can exist and still carry nothing. It is fed if a source pin above writes
			// it or the thru map above fills it; with no processor above it counts as fed.
			bool fed = true;
			if (_has_prev) {
				bool v1, v2;
				_prev_out_map.get_src (t, idx, &v1);
				_prev_thru_map.get (t, idx, &v2);
				fed = v1 || v2;
			}
			if (fed) {
				draw_connection (cr, pos_of (idx, w, _in_channels, t), x, 0, h, midi);
			} else {
				draw_gnd (cr, x, 0, h, midi);
			}
		} else {
			draw_sidechain (cr, x, 0, h, midi);
		}
	}
	for (uint32_t i = 0; i < _in_channels.n_total (); ++i) {
		uint32_t c;
		DataType const t = type_of (i, _in_channels, c);
		bool valid;
		// Finds out whether some output channel copies input channel c. The ring is drawn even if
		// a sink pin takes the same channel.
		_thru_map.get_src (t, c, &valid);
		if (valid) {
			draw_thru_sink (cr, pos_of (c, w, _in_channels, t), 0, h, t.symbol () == DataType::MIDI);
		}
	}
}

// Follows each sink pin back through two maps: by _in_map to its channel, then by _prev_out_map to
// the source pin that writes it. If sink pin 0 takes channel 1 and source pin 1 above writes
// channel 1, one curve runs from source pin 1 to sink pin 0. Call it only when can_coalesce ()
// holds, since the output icon above is hidden then and its wiring shows here alone.
void
ProcessorEntry::RoutingIcon::expose_coalesced_input_map (cairo_t* cr, double w, double h)
{
	for (uint32_t i = 0; i < _sink_pins.n_total (); ++i) {
		uint32_t p;
		DataType const t = type_of (i, _sink_pins, p);
		bool const midi = t.symbol () == DataType::MIDI;
		double const x = pos_of (p, w, _sink_pins, t);
		bool valid;
		uint32_t const idx = _in_map.get (t, p, &valid);
		if (!valid) {
			draw_gnd (cr, x, 0, h, midi);
		} else if (idx >= _in_channels.get (t)) {
			draw_sidechain (cr, x, 0, h, midi);
		} else if (_has_prev) {
			uint32_t const src = _prev_out_map.get_src (t, idx, &valid);
			if (!valid) {
				bool thru;
				// No source pin writes the channel, but the processor above may still copy it
				// thru, which its hidden output icon cannot show.
				_prev_thru_map.get (t, idx, &thru);
				if (thru) {
					draw_thru_src (cr, x, 0, h, midi);
				} else {
					draw_gnd (cr, x, 0, h, midi);
				}
			} else {
				draw_connection (cr, pos_of (src, w, _prev_source_pins, t), x, 0, h, midi);
			}
		} else {
			draw_connection (cr, pos_of (idx, w, _in_channels, t), x, 0, h, midi);
		}
	}
}

void
ProcessorEntry::RoutingIcon::expose_output_map (cairo_t* cr, double w, double h)
{
	double const a = std::max (4.0, rint (4 * ui_scale ()));
	double const b = a - 1;
	// A terminal icon keeps its lowest a pixels for the arrows, so curves and symbols end at ht:
	// at scale 1, h = 12 and a = 4 give ht = 8.
	double const ht = _terminal ? h - a : h;

	/* the processor below takes channel idx, or copies it thru */
	auto used_below = [this] (DataType t, uint32_t idx) {
		bool v1, v2;
		_next_in_map.get_src (t, idx, &v1);
		_next_thru_map.get_src (t, idx, &v2);
		return v1 || v2;
	};

	for (uint32_t i = 0; i < _source_pins.n_total (); ++i) {
		uint32_t p;
		DataType const t = type_of (i, _source_pins, p);
		bool const midi = t.symbol () == DataType::MIDI;
		bool valid;
		uint32_t const idx = _out_map.get (t, p, &valid);
		if (!valid) {
			continue;
		}
		// Channels that the processor below ignores are left out. The first MIDI pin is drawn
		// regardless, because set_feeding receives the insert's own input map, without the pass-by
		// pin that setup_routing_feeds adds for display.
		if (_has_next && !used_below (t, idx) && !(i == 0 && midi)) {
			continue;
		}
		draw_connection (cr, pos_of (p, w, _source_pins, t), pos_of (idx, w, _out_channels, t), 0, ht, midi);
	}

	for (uint32_t j = 0; j < _out_channels.n_total (); ++j) {
		uint32_t q;
		DataType const t = type_of (j, _out_channels, q);
		bool const midi = t.symbol () == DataType::MIDI;
		double const x = pos_of (q, w, _out_channels, t);
		bool written;
		_out_map.get_src (t, q, &written);
		if (_terminal) {
			// A written channel has its curve from the loop above. Any other shows its origin
			// here: a copied input, a side chain or nothing. The arrow follows in either case.
			if (!written) {
				bool valid;
				uint32_t const k = _thru_map.get (t, q, &valid);
				if (!valid) {
					draw_gnd (cr, x, 0, ht, midi);
				} else if (k < _in_channels.get (t)) {
					draw_thru_src (cr, x, 0, ht, midi);
				} else {
					draw_sidechain (cr, x, 0, ht, midi);
				}
			}
			set_type_colour (cr, midi);
			cairo_move_to (cr, x, h - a);
			cairo_line_to (cr, x, h - 2);
			cairo_stroke (cr);
			cairo_move_to (cr, x - b, h - b);
			cairo_line_to (cr, x, h - 0.5);
			cairo_line_to (cr, x + b, h - b);
			cairo_line_to (cr, x, h - 0.5 * b);
			cairo_close_path (cr);
			cairo_fill_preserve (cr);
			cairo_stroke (cr);
			continue;
		}
		if (_has_next && !used_below (t, q) && !(j == 0 && midi)) {
			continue;
		}
		if (written) {
			continue;
		}
		bool valid;
		uint32_t const k = _thru_map.get (t, q, &valid);
		if (!valid) {
			bool thru_below;
			// A sink pin below that takes this unwritten channel draws its own ground symbol, so
			// one is needed here only if the channel is copied thru below.
			_next_thru_map.get_src (t, q, &thru_below);
			if (thru_below) {
				draw_gnd (cr, x, 0, h, midi);
			}
		} else if (k < _in_channels.get (t)) {
			draw_thru_src (cr, x, 0, h, midi);
		} else {
			draw_sidechain (cr, x, 0, h, midi);
		}
	}
}

/* PortIcon */

ProcessorEntry::PortIcon::PortIcon (bool)
	: _ports (DataType::AUDIO, 1)
{
	set_size_request (-1, std::max (2, (int) rint (2 * ui_scale ())));
}

void
ProcessorEntry::PortIcon::set_port_count (ChanCount const& c)
{
	_ports = c;
}

bool
ProcessorEntry::PortIcon::on_expose_event (GdkEventExpose* ev)
{
	cairo_t* cr = gdk_cairo_create (get_window ()->gobj ());
	fill_background (*this, cr, ev);
	double const w = get_width (), h = get_height ();
	double const dx = rint (std::max (2.0, 2.0 * ui_scale ()));
	uint32_t const n = _ports.n_total ();
	for (uint32_t i = 0; i < n; ++i) {
		// The spacing of pin_x_pos without its half pixel. The bar is dx + 1 wide and so centred
		// on x + 0.5, in line with the curves: for dx = 2 it covers x - 1 to x + 2. With no ports
		// the loop does not run, and n - 1 is never reached.
		double const x = n == 1 ? rint (0.5 * w) : rint (w * (0.15 + 0.7 * i / (n - 1)));
		set_type_colour (cr, i < _ports.n_midi ());
		cairo_rectangle (cr, x - dx / 2, 0, dx + 1, h);
		cairo_fill (cr);
	}
	cairo_destroy (cr);
	return true;
}

/* ProcessorBox */

void
ProcessorBox::setup_routing_feeds ()
{
	std::list<ProcessorEntry*> const children = _display.children ();
	uint32_t const route_channels = _route ? _route->n_channels () : 0;
	/* a MIDI route's MIDI reaches every processor and passes on past it */
	uint32_t const route_midi = _route && _route->takes_midi () ? 1 : 0;
	std::vector<ProcessorEntry*> const e (children.begin (), children.end ());
	// The first pass only gathers state: set () fills an entry's own fields, set_fed_by and
	// set_feeding those of its neighbours. Which strips show is decided in the second pass,
	// because can_coalesce needs the fields from both entries.
	for (size_t i = 0; i < e.size (); ++i) {
		ProcessorEntry* const above = i > 0 ? e[i - 1] : 0;
		ProcessorEntry* const below = i + 1 < e.size () ? e[i + 1] : 0;
		boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (e[i]->processor ());
		if (pi) {
			uint32_t const n = pi->get_count ();
			PinFeed const f = pin_feed (*pi, route_midi);
			ChanCount sinks (DataType::AUDIO, pi->natural_input_streams ().n_audio () * n);
			sinks.set_midi (f.midi_sinks);
			ChanCount sources (DataType::AUDIO, pi->natural_output_streams ().n_audio () * n);
			sources.set_midi (f.midi_sources);
			ChanCount in = pi->input_streams (), out = pi->output_streams ();
			in.set_midi (route_midi);
			// There is one MIDI channel at most, however many pins lead to it: two instances with
			// MIDI output have 2 source pins and 1 output channel.
			out.set_midi (route_midi || f.midi_sources ? 1 : 0);
			/* a MIDI pin is drawn where the insert's map leads it: from the
			 * route's MIDI, a side chain's port (past it) or nothing */
			ChanMapping const in_map = pi->input_map ();
			ChanMapping const thru_map = pi->thru_map ();
			ChanMapping in_map_shown = in_map;
			ChanMapping out_map = pi->output_map ();
			if (f.thru) {
				// Connects the added pass-by pin in the copy alone; in_map stays as the insert has
				// it and goes to the entry above.
				in_map_shown.set (DataType::MIDI, 0, 0);
			}
			if (f.bypass) {
				// Changes the map that is also passed to the entry below, which thereby sees the
				// MIDI channel as fed.
				out_map.set (DataType::MIDI, 0, 0);
			}
			e[i]->_input_port_icon->set_port_count (sinks);
			e[i]->_output_port_icon->set_port_count (sources);
			e[i]->_input_routing_icon->set (in, out, sinks, sources, in_map_shown, out_map, thru_map);
			if (below) {
				below->_input_routing_icon->set_fed_by (out, sources, out_map, thru_map);
			}
			if (above) {
				above->_input_routing_icon->set_feeding (in_map, thru_map);
			}
		} else {
			/* other processors run in place on all the route's channels */
			ChanCount c (DataType::AUDIO, route_channels);
			c.set_midi (route_midi);
			e[i]->_input_port_icon->set_port_count (c);
			e[i]->_output_port_icon->set_port_count (c);
			e[i]->_input_routing_icon->set (c, c, c, c, ChanMapping (c), ChanMapping (c), ChanMapping ());
			if (below) {
				below->_input_routing_icon->set_fed_by (c, c, ChanMapping (c), ChanMapping ());
			}
			if (above) {
				above->_input_routing_icon->set_feeding (ChanMapping (c), ChanMapping ());
			}
		}
		if (i == 0) {
			// An entry that has moved to the top may still hold what an earlier run stored about a
			// processor above it.
			e[i]->_input_routing_icon->unset_prev ();
		}
		// Hidden to begin with. The second pass shows it again for the first entry and wherever a
		// strip is drawn just above it.
		e[i]->_input_port_icon->hide ();
	}

	for (size_t i = 0; i < e.size (); ++i) {
		ProcessorEntry* const below = i + 1 < e.size () ? e[i + 1] : 0;
		ProcessorEntry::RoutingIcon& in = *e[i]->_input_routing_icon;
		ProcessorEntry::RoutingIcon& out = *e[i]->_output_routing_icon;
		out.copy_routing_state (in);
		if (in.in_identity ()) {
			in.hide ();
			if (i == 0) {
				e[i]->_input_port_icon->show ();
			}
		} else {
			in.show ();
			in.queue_draw ();
			e[i]->_input_port_icon->show ();
		}
		if (!below) {
			out.set_terminal (true);
			// Must come after copy_routing_state, which can bring back a _has_next from the time
			// when an entry stood below. Without it, used_below would filter the last outputs by
			// an old map.
			out.unset_next ();
			if (in.out_identity ()) {
				out.hide ();
			} else {
				out.show ();
				out.queue_draw ();
			}
			continue;
		}
		out.set_terminal (false);
		ProcessorEntry::RoutingIcon const& next = *below->_input_routing_icon;
		// The output strip goes if it would be all straight lines or if the entry below draws the
		// merged wiring. An identity input icon is hidden itself and draws nothing, so
		// can_coalesce () alone is not enough.
		if (in.out_identity () || (!next.in_identity () && next.can_coalesce ())) {
			out.hide ();
		} else {
			out.show ();
			out.queue_draw ();
			// The next turn of the loop does not undo this: port icons are hidden in the first
			// pass only.
			below->_input_port_icon->show ();
		}
	}
	for (ProcessorEntry* x : e) {
		x->_input_port_icon->queue_draw ();
		x->_output_port_icon->queue_draw ();
	}
}
