/* LevelMeterBase: the multi-channel meter of a route, send or return. It
 * watches one engine PeakMeter and shows a bar per input channel (MIDI
 * first, then audio), coloured by the meter type, moved by the type's
 * deflection rule on each call of update_meters (the owners call it from
 * the super-rapid timer). It keeps each channel's and the overall highest
 * peak for the owners' peak displays and lights a bar whose channel has
 * reached "meter-peak". LevelMeterVBox stacks the bars, LevelMeterHBox
 * sets them side by side.
 *
 * GUI thread only. update_meters allocates nothing; setup_meters rebuilds
 * bars only when their shape or colours changed. */
#pragma once

#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <sigc++/trackable.h>

#include <kiln/event_loop.h>
#include <kiln/signals.h>

#include "controls/fastmeter.h"
#include "sorrel/chan_count.h"
#include "sorrel/config_types.h"
#include "sorrel/session_handle.h"

namespace SORREL {
class PeakMeter;
class Session;
} // namespace SORREL

/* The deflection rules: a level in dB to a fraction of the bar's length,
 * in single precision as the bars and the scales both draw them. */
namespace LevelMeterDeflection {
float peak6 (float db);  // "Peak (+6dBFS)" and the types without a rule of their own
float peak0 (float db);  // "Peak (0dBFS)"
float nordic (float db); // IEC1/Nordic
float din (float db);    // IEC1/DIN
float iec2 (float db);   // IEC2/BBC and EBU
float vu (float db);
float k (float db, int k); // the K types, K = 20, 14 or 12, of the level plus K
/* offsets added before the rule, by the configuration's values */
float line_up_offset (int line_up);
float din_offset (int line_up_din);
float vu_offset (int vu_standard);
} // namespace LevelMeterDeflection

class LevelMeterBase : public SORREL::SessionHandlePtr, public virtual sigc::trackable
{
public:
	LevelMeterBase (SORREL::Session*, Kiln::EventLoop::InvalidationRecord*, SorrelWidgets::FastMeter::Orientation);
	virtual ~LevelMeterBase ();

	virtual void set_meter (SORREL::PeakMeter*);

	/* length, width of one or two bars, width of three or more */
	void setup_meters (int len = 0, int width = 3, int thin = 2);
	float update_meters ();
	void clear_meters (bool reset_highlight = true);
	void hide_meters ();
	void hide_all_meters () { hide_meters (); }
	void set_max_audio_meter_count (unsigned int);

	Kiln::Signal1<bool, GdkEventButton*> ButtonPressed;
	Kiln::Signal1<bool, GdkEventButton*> ButtonReleased;

	/* for the tests: the bar of a channel (null before it is built), the
	 * bars packed, and the highest peak of a channel */
	SorrelWidgets::FastMeter* bar (uint32_t n) const { return n < meters.size () ? meters[n].meter : 0; }
	uint32_t shown_meter_count () const { return meter_count; }
	float channel_peak (uint32_t n) const { return n < meters.size () ? meters[n].max_peak : -INFINITY; }

protected:
	virtual void mtr_pack (Gtk::Widget&) = 0;
	virtual void mtr_remove (Gtk::Widget&) = 0;

private:
	struct MeterInfo {
		SorrelWidgets::FastMeter* meter = 0;
		gint16 width = 0;
		int length = 0;
		bool packed = false;
		float max_peak = -INFINITY;
	};

	void color_handler ();
	void meter_type_changed (SORREL::MeterType);
	void configuration_changed (SORREL::ChanCount, SORREL::ChanCount);
	void parameter_changed (std::string);
	bool meter_button_press (GdkEventButton*);
	bool meter_button_release (GdkEventButton*);
	void unpack_all ();
	/* colours 0 to 9 and stops 0 to 3 of a bar */
	void bar_colours (bool midi, SORREL::MeterType, int clr[10], float stp[4]) const;

	Kiln::EventLoop::InvalidationRecord* parent_invalidator;
	SORREL::PeakMeter* _meter = 0;
	SorrelWidgets::FastMeter::Orientation _meter_orientation;
	guint16 regular_meter_width = 6;
	int meter_length = 0;
	guint16 thin_meter_width = 2;
	std::vector<MeterInfo> meters;
	float max_peak = -INFINITY;
	SORREL::MeterType visible_meter_type = SORREL::MeterType (0);
	uint32_t midi_count = 0;
	uint32_t meter_count = 0;
	uint32_t max_visible_meters = 0;

	Kiln::ScopedConnection _configuration_connection;
	Kiln::ScopedConnection _meter_type_connection;
	Kiln::ScopedConnection _parameter_connection;

	bool color_changed = false;
};

class LevelMeterHBox : public LevelMeterBase, public Gtk::HBox
{
public:
	LevelMeterHBox (SORREL::Session*);
	~LevelMeterHBox ();

protected:
	void mtr_pack (Gtk::Widget&);
	void mtr_remove (Gtk::Widget&);
};

class LevelMeterVBox : public LevelMeterBase, public Gtk::VBox
{
public:
	LevelMeterVBox (SORREL::Session*);
	~LevelMeterVBox ();

protected:
	void mtr_pack (Gtk::Widget&);
	void mtr_remove (Gtk::Widget&);
};
