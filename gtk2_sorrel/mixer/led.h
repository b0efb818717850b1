/* LED: a small round indicator lamp, a shaded ring around a disc whose
 * brightness follows the widget's active state; its colour is the style's
 * foreground. GUI thread only. */
#pragma once

#include "guikit/cairo_widget.h"

class LED : public Guikit::CairoWidget
{
public:
	LED ();
	virtual ~LED ();

	void set_diameter (float);
	float diameter () const { return _diameter; }

	/* the lamp's active state: 0 off, 1 explicitly on, 2 implied */
	void set_active_state (int);
	int active_state () const { return _active_state; }

	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*);

protected:
	void on_realize ();
	void on_size_request (Gtk::Requisition*);

private:
	void set_colors_from_style ();

	float _diameter = 0.f;
	float _red = 0.f;
	float _green = 1.f;
	float _blue = 0.f;
	bool _fixed_diameter = false;
	int _active_state = 0;
};
