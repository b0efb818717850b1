/* The widgets a processor row carries besides its name button: the
 * drawings of how channels flow into and out of the processor (routing
 * icons) and of its pins (port icons), and the inline controls of its
 * parameters. GUI thread only. */
#pragma once

#include <string>

#include <boost/weak_ptr.hpp>
#include <cairo.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/alignment.h>
#include <gtkmm/drawingarea.h>

#include "controls/slider_controller.h"
#include "controls/sorrel_button.h"
#include "guikit/persistent_tooltip.h"
#include "kiln/scoped_connections.h"
#include "sorrel/chan_mapping.h"

#include "processors/plugin_display.h"
#include "processors/processor_box.h"
#include "processors/processor_control.h"

namespace SORREL {
class AutomationControl;
class Session;
} // namespace SORREL

class ProcessorEntry::RoutingIcon : public Gtk::DrawingArea
{
public:
	explicit RoutingIcon (bool input_side);

	/* note the order: sink pins before source pins */
	void set (SORREL::ChanCount const& in, SORREL::ChanCount const& out, SORREL::ChanCount const& sinks,
		  SORREL::ChanCount const& sources, SORREL::ChanMapping const& in_map,
		  SORREL::ChanMapping const& out_map, SORREL::ChanMapping const& thru_map);
	/* what the processor above hands down */
	void set_fed_by (SORREL::ChanCount const& out, SORREL::ChanCount const& sources,
			 SORREL::ChanMapping const& out_map, SORREL::ChanMapping const& thru_map);
	/* what the processor below takes */
	void set_feeding (SORREL::ChanMapping const& in_map, SORREL::ChanMapping const& thru_map);
	void set_terminal (bool);
	void unset_prev () { _has_prev = false; }
	void unset_next () { _has_next = false; }
	bool terminal () const { return _terminal; }

	bool in_identity () const;
	bool out_identity () const;
	bool can_coalesce () const;
	void copy_routing_state (RoutingIcon const&);

	/* x of pin or channel i of n (MIDI first), on a pixel centre */
	static double pin_x_pos (uint32_t i, double width, uint32_t n_total, uint32_t n_midi, bool midi);
	static void draw_connection (cairo_t*, double x0, double x1, double y0, double y1, bool midi);
	static void draw_gnd (cairo_t*, double x, double y, double height, bool midi);
	static void draw_sidechain (cairo_t*, double x, double y, double height, bool midi);
	static void draw_thru_src (cairo_t*, double x, double y, double height, bool midi);
	static void draw_thru_sink (cairo_t*, double x, double y, double height, bool midi);

protected:
	bool on_expose_event (GdkEventExpose*) override;

private:
	void expose_input_map (cairo_t*, double width, double height);
	void expose_coalesced_input_map (cairo_t*, double width, double height);
	void expose_output_map (cairo_t*, double width, double height);

	SORREL::ChanCount _in_channels;
	SORREL::ChanCount _out_channels;
	SORREL::ChanCount _source_pins;
	SORREL::ChanCount _sink_pins;
	SORREL::ChanMapping _in_map;
	SORREL::ChanMapping _out_map;
	SORREL::ChanMapping _thru_map;
	SORREL::ChanCount _prev_out_channels;
	SORREL::ChanMapping _prev_out_map;
	SORREL::ChanMapping _prev_thru_map;
	SORREL::ChanCount _prev_source_pins;
	SORREL::ChanMapping _next_in_map;
	SORREL::ChanMapping _next_thru_map;
	bool _has_prev;
	bool _has_next;
	bool _input_side;
	bool _terminal;
};

class ProcessorEntry::PortIcon : public Gtk::DrawingArea
{
public:
	explicit PortIcon (bool input);
	void set_port_count (SORREL::ChanCount const&);
	SORREL::ChanCount port_count () const { return _ports; }

protected:
	bool on_expose_event (GdkEventExpose*) override;

private:
	SORREL::ChanCount _ports;
};

/* the plug-in's picture below the row's name */
class ProcessorEntry::PluginInlineDisplay : public PluginDisplay
{
public:
	PluginInlineDisplay (ProcessorEntry&, boost::shared_ptr<SORREL::Plugin>, uint32_t max_height);

protected:
	void on_size_request (Gtk::Requisition*) override;
	bool on_button_press_event (GdkEventButton*) override;
	void update_height_alloc (uint32_t inline_height) override;
	void display_frame (cairo_t*, double w, double h) override;

private:
	ProcessorEntry& _entry;
	bool _scroll;
	uint32_t _given_max_height;
};
