/* FastMeter: one meter bar. The level and the separate peak mark are
 * deflections (fractions 0..1 of the bar's length); ten colours blend in
 * five bands between four stops (on a scale of 0 to 115, 115 being the
 * full length), colour 0 at the bottom. Below the lit part the bar shows
 * its background, two colours blended bottom to top (another two while
 * highlighted). The highest level is held for the hold count of set()
 * calls and drawn as a short mark. Style flag 2 draws LED segments.
 *
 * Built for the 40 ms meter refresh of many strips at once: the gradients
 * are cached process-wide by size, colours and stops (flush_pattern_cache
 * drops them), and set() asks to redraw only the rectangle that changed.
 * GUI thread only; set() allocates nothing. */
#pragma once

#include <cairomm/pattern.h>
#include <cairomm/surface.h>
#include <gtkmm/drawingarea.h>

namespace SorrelWidgets {

class FastMeter : public Gtk::DrawingArea
{
public:
	enum Orientation {
		Horizontal = 0, // the bar grows from left to right
		Vertical = 1    // the bar grows from the bottom up
	};

	FastMeter (long hold_count, unsigned long width, Orientation, int len, int clr0, int clr1, int clr2, int clr3,
		   int clr4, int clr5, int clr6, int clr7, int clr8, int clr9, int bgc0, int bgc1, int bgh0, int bgh1,
		   float stp0, float stp1, float stp2, float stp3, int styleflags);
	virtual ~FastMeter ();

	/* peak < 0: no separate peak mark */
	void set (float level, float peak = -1.f);
	void clear ();

	float get_level () const { return _current_level; }
	float get_peak () const { return _current_peak; }
	long get_hold_count () const { return _hold_cnt; }
	void set_hold_count (long);

	void set_highlight (bool);
	bool get_highlight () const { return _highlight; }

	static void flush_pattern_cache ();

	/* the pixel rectangle of the lit part and of the hold mark (width 0
	 * when there is none), in the bar's own coordinates */
	Gdk::Rectangle lit_area () const;
	Gdk::Rectangle hold_area () const;

protected:
	bool on_expose_event (GdkEventExpose*);
	void on_size_request (Gtk::Requisition*);
	void on_size_allocate (Gtk::Allocation&);

private:
	Cairo::RefPtr<Cairo::Pattern> fg_pattern (Cairo::RefPtr<Cairo::Surface> const&, int w, int h);
	Cairo::RefPtr<Cairo::Pattern> bg_pattern (Cairo::RefPtr<Cairo::Surface> const&, int w, int h, bool highlight);
	/* the extent along the bar for a deflection */
	int pixels (float deflection) const;
	int length () const;
	int girth () const;
	Gdk::Rectangle span (int from, int to) const;
	void queue_span (int from, int to);
	void invalidate (Gdk::Rectangle const&);

	Orientation _orientation;
	int _len;
	int _girth;
	int _clr[10];
	int _bgc[2];
	int _bgh[2];
	float _stp[4];
	int _styleflags;

	long _hold_cnt;
	long _hold_state = 0;
	bool _highlight = false;
	float _current_level = 0.f;
	float _current_peak = 0.f; // the held level
	float _peak_mark = -1.f;   // the separate peak, or -1
	int _lit_px = 0;
	int _hold_px = -1;
	int _mark_px = -1;

	/* the cached patterns this bar draws with, and what they were for */
	Cairo::RefPtr<Cairo::Pattern> _fg;
	Cairo::RefPtr<Cairo::Pattern> _bg[2];
	int _pattern_w = -1;
	int _pattern_h = -1;
	int _pattern_gen = -1;
};

} // namespace SorrelWidgets
