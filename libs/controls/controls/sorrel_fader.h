/* SorrelFader: a cairo-drawn fader over a Gtk::Adjustment. The filled
 * part shows the value; dragging with the first button moves it, the
 * scroll wheel steps it, and a double click returns to the default value.
 * StartGesture and StopGesture frame every drag, step and return, so an
 * owner can make one undo step of each. With the NoVerticalScroll tweak
 * the vertical wheel is left to the widgets around the fader. GUI thread
 * only.
 */
#pragma once

#include <string>

#include <gtkmm/adjustment.h>

#include "guikit/cairo_widget.h"

namespace SorrelWidgets {

class SorrelFader : public Guikit::CairoWidget
{
public:
	enum Orientation { VERT = 1, HORIZ = 2 };
	enum Tweaks { NoVerticalScroll = 0x4 };

	SorrelFader (Gtk::Adjustment& adjustment, int orientation, int span, int girth);
	virtual ~SorrelFader ();

	void set_default_value (double);
	void set_text (std::string const&);
	std::string const& text () const { return _text; }
	int tweaks () const { return _tweaks; }
	void set_tweaks (int t) { _tweaks = t; }
	Gtk::Adjustment& get_adjustment () { return _adjustment; }

	/* the colours: fill of the value part and of the rest */
	void set_colors (uint32_t fill, uint32_t background)
	{
		_fill = fill;
		_bg = background;
		queue_draw ();
	}

	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*);

	sigc::signal<void> StartGesture;
	sigc::signal<void> StopGesture;

protected:
	void on_size_request (Gtk::Requisition*);
	bool on_button_press_event (GdkEventButton*);
	bool on_button_release_event (GdkEventButton*);
	bool on_motion_notify_event (GdkEventMotion*);
	bool on_scroll_event (GdkEventScroll*);

	Gtk::Adjustment& _adjustment;

private:
	int _orien;
	int _span;
	int _girth;
	int _tweaks;
	double _default_value;
	std::string _text;
	uint32_t _fill;
	uint32_t _bg;
	bool _dragging;
	double _grab_start;
	double _grab_value;

	void adjustment_changed ();
	double fraction () const;
};

} // namespace SorrelWidgets
