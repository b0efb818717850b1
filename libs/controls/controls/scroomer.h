/* Scroomer: a vertical bar that scrolls and zooms a range at once. It
 * stands for the adjustment's lower..upper (upper at the top), its slider
 * for value..value + page size; dragging the slider moves the value,
 * dragging the handle at either end of it moves that end (the page never
 * smaller than the minimum page size), the wheel steps the value, and a
 * double click asks its owner to choose a range of its own (DoubleClicked).
 * A derived class draws it.
 *
 * The adjustment is the owner's and must outlive the bar. GUI thread. */
#pragma once

#include <gtkmm/adjustment.h>
#include <gtkmm/drawingarea.h>
#include <sigc++/signal.h>

namespace SorrelWidgets {

class Scroomer : public Gtk::DrawingArea
{
public:
	/* top to bottom */
	enum Component { TopBase = 0, Handle1 = 1, Slider = 2, Handle2 = 3, BottomBase = 4, Total = 5 };

	explicit Scroomer (Gtk::Adjustment&);
	~Scroomer () override;

	void set_min_page_size (double s) { _min_page_size = s; }
	double min_page_size () const { return _min_page_size; }
	/* the component at a y of the widget */
	Component point_in (double y) const;
	/* the y and height of a component; x and width left alone */
	void set_comp_rect (GdkRectangle&, Component) const;

	sigc::signal0<void> DoubleClicked;

protected:
	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;
	bool on_scroll_event (GdkEventScroll*) override;
	void on_size_allocate (Gtk::Allocation&) override;

	Gtk::Adjustment& adj;

private:
	/* the slider's top and bottom y, from the adjustment */
	void slider_edges (double& top, double& bottom) const;
	double handle_size () const;
	double units_per_pixel () const;
	void changed ();

	double _min_page_size = 1;
	Component _grab_comp = Total;
	double _grab_y = 0;
	double _grab_value = 0;
	double _grab_page = 0;
	sigc::connection _adj_changed;
	sigc::connection _adj_value_changed;
};

} // namespace SorrelWidgets
