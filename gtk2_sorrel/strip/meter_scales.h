/* SorrelMeter: what every meter display shares about meter types: their
 * names, the colours of their scales, and the drawing of the scale labels
 * and ticks beside meter bars. Rendered scales are cached process-wide by
 * the drawing area's name, the meter type and the channels' data types;
 * meter_clear_pattern_cache drops a class of them (1 names ending in
 * "Left", 2 in "Right", 4 the others) and tells RedrawMetrics.
 *
 * GUI thread only. */
#pragma once

#include <map>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <cairomm/context.h>
#include <gdkmm/color.h>
#include <gtkmm/drawingarea.h>
#include <sigc++/signal.h>

#include "sorrel/chan_count.h"
#include "sorrel/config_types.h"

namespace SORREL {
class Route;
class RouteGroup;
} // namespace SORREL

namespace SorrelMeter {

std::string meter_type_string (SORREL::MeterType);

bool meter_expose_ticks (GdkEventExpose*, SORREL::MeterType, std::vector<SORREL::DataType>, Gtk::DrawingArea*);
bool meter_expose_metrics (GdkEventExpose*, SORREL::MeterType, std::vector<SORREL::DataType>, Gtk::DrawingArea*);
void meter_clear_pattern_cache (int which = 7);

extern sigc::signal<void> ResetAllPeakDisplays;
extern sigc::signal<void, SORREL::Route*> ResetRoutePeakDisplays;
extern sigc::signal<void, SORREL::RouteGroup*> ResetGroupPeakDisplays;
extern sigc::signal<void> RedrawMetrics;
extern sigc::signal<void, int, SORREL::RouteGroup*, SORREL::MeterType> SetMeterTypeMulti;

/* The scales' data, also for the tests: a scale point's level (dB, or a
 * MIDI velocity) with a tick's line width or a label's text. */
typedef std::map<float, float> TickTable;
typedef std::map<float, std::string> LabelTable;

/* the ticks of one pass (one data type) */
TickTable tick_table (SORREL::MeterType, SORREL::DataType);
/* the labels of an audio pass; n_types the entries of the data-type list;
 * midi_selector is set as the label drawing sets it */
LabelTable audio_labels (SORREL::MeterType, size_t n_types, int& midi_selector);
/* the velocities labelled on a MIDI pass (none: the pass is skipped) */
std::vector<int> midi_labels (size_t n_types, int midi_selector);
/* the short name in the corner of a scale */
std::string scale_name (SORREL::MeterType, SORREL::DataType);

/* the fraction of the scale's height at a level, setting the context's
 * source to the scale colour there (the given colour, the peak colour or
 * the K types' red, yellow and green) */
float mtr_col_and_fract (Cairo::RefPtr<Cairo::Context> const&, Gdk::Color const* c, uint32_t peakcolor,
			 SORREL::MeterType, float val);

} // namespace SorrelMeter
