/* Base of widgets that draw themselves with cairo.
 *
 * A CairoWidget is an event box whose expose handler hands a cairo context,
 * clipped to the exposed area, to the virtual render(). CairoCanvas is the
 * interface of anything that renders itself with cairo and has a background
 * colour. GUI thread only; drawing allocates nothing of its own.
 */
#pragma once

#include <cairomm/context.h>
#include <gtkmm/eventbox.h>
#include <stdint.h>

namespace Guikit {

class CairoCanvas
{
public:
	virtual ~CairoCanvas () {}
	virtual void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) = 0;
	virtual uint32_t background_color () = 0;
};

class CairoWidget : public Gtk::EventBox, public CairoCanvas
{
public:
	CairoWidget ();
	virtual ~CairoWidget ();

	int get_width () const;
	int get_height () const;

	/* the widget's own background; 0 leaves the window's style alone */
	uint32_t background_color () { return _background; }
	void set_background_color (uint32_t c)
	{
		_background = c;
		queue_draw ();
	}

	/* class-wide: cairo-drawn buttons drawn from now on are flat (no
	 * glossy reflection) */
	static void set_flat_buttons (bool yn) { _flat_buttons = yn; }
	static bool flat_buttons () { return _flat_buttons; }
	/* class-wide: square corners instead of rounded ones */
	static void set_boxy_buttons (bool yn) { _boxy_buttons = yn; }
	static bool boxy_buttons () { return _boxy_buttons; }
	/* class-wide: a widget under the pointer is drawn lighter */
	static void set_widget_prelight (bool yn) { _widget_prelight = yn; }
	static bool widget_prelight () { return _widget_prelight; }

	/* class-wide: what a press on a cairo-drawn widget does with the
	 * keyboard focus (they take none themselves) */
	static void set_focus_handler (sigc::slot<void, Gtk::Widget*> const& h) { _focus_handler = h; }
	static void focus_handler (Gtk::Widget* w);

	/* called when the widget name changes, so styled subclasses can refetch */
	virtual void on_name_changed () {}

protected:
	bool on_expose_event (GdkEventExpose*);
	bool on_button_press_event (GdkEventButton*);
	/* keeps what a subclass asked for; the event box would reset it */
	void on_size_request (Gtk::Requisition*) {}
	void on_style_changed (Glib::RefPtr<Gtk::Style> const&);

private:
	static bool _flat_buttons;
	static bool _boxy_buttons;
	static bool _widget_prelight;
	static sigc::slot<void, Gtk::Widget*> _focus_handler;
	uint32_t _background;
	std::string _last_name;
};

} // namespace Guikit
