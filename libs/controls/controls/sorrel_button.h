/* SorrelButton: a cairo-drawn push or toggle button with a text, whose
 * active state has three values: off, explicitly active (its own state)
 * and implicitly active (on because of something else, drawn as an
 * outline). With a related action a click activates it, and a toggle
 * action's state is mirrored as explicit activity. GUI thread only.
 */
#pragma once

#include <string>

#include <boost/shared_ptr.hpp>
#include <pangomm/fontdescription.h>
#include <pangomm/layout.h>

#include "controls/binding_proxy.h"
#include "guikit/activatable.h"
#include "guikit/cairo_widget.h"
#include "guikit/dndtreeview.h"

namespace SorrelWidgets {

enum ActiveState {
	Off,
	ExplicitActive,
	ImplicitActive,
};

class SorrelButton : public Guikit::CairoWidget, public Guikit::Activatable
{
public:
	explicit SorrelButton (std::string const& text = std::string ());
	~SorrelButton ();

	void set_text (std::string const&);
	std::string const& get_text () const { return _text; }
	/* the button is at least as wide as this text would need */
	void set_sizing_text (std::string const&);
	/* the text's font instead of the widget's style font */
	void set_layout_font (Pango::FontDescription const&);
	/* a text too long for the button is shortened with an ellipsis; the
	 * button then asks for no room for the text itself */
	void set_text_ellipsize (Pango::EllipsizeMode);
	/* the room for the text, in text-layout units, the padding included */
	void set_layout_ellipsize_width (int w);
	int layout_ellipsize_width () const { return _ellipsize_width; }
	/* the text turned by this many degrees (-90 reads bottom to top)
	 * around the button's centre; a turned text's room is given whole */
	void set_angle (double degrees);
	double angle () const { return _angle; }
	/* where the text sits in its room, along and across its reading
	 * direction, 0 to 1 (0.5 centred, the default); a negative value puts
	 * it at the start, a few pixels in */
	void set_alignment (float along, float across);

	/* an icon drawn in place of the text: (context, width, height,
	 * colour, data); none removes it */
	typedef void (*IconFunction) (cairo_t*, int, int, uint32_t, void*);
	void set_icon (IconFunction, void* data);
	bool has_icon () const { return _icon != 0; }
	/* the icon in a square at the start and the text after it */
	void set_icon_beside_text (bool);
	bool icon_beside_text () const { return _icon_beside_text; }

	void set_active_state (ActiveState);
	ActiveState active_state () const { return _active_state; }
	void set_active (bool yn) { set_active_state (yn ? ExplicitActive : Off); }
	bool get_active () const { return _active_state != Off; }

	/* with it the button shows the action's state, sensitivity (as its
	 * look only: it still takes presses) and tooltip, and a click
	 * activates it */
	void set_related_action (Glib::RefPtr<Gtk::Action>);
	/* the controllable a control surface binds to through this button */
	void set_controllable (boost::shared_ptr<Kiln::Controllable> c) { binding_proxy.set_controllable (c); }
	boost::shared_ptr<Kiln::Controllable> get_controllable () const { return binding_proxy.get_controllable (); }

	/* drawn dimmed; presses still reach the button */
	void set_visual_insensitive (bool);
	bool visual_insensitive () const { return _visual_insensitive; }

	/* an LED at the start, drawn in this colour (RGBA) while use is set */
	void set_custom_led_color (uint32_t rgba, bool use);
	uint32_t custom_led_color () const { return _led_color; }
	/* the fill while explicitly active; reset gives the default back */
	void set_active_color (uint32_t rgba);
	/* the fills while explicitly active and while off (RGBA); the text
	 * on the off fill takes a colour that stands out from it */
	void set_fixed_colors (uint32_t active, uint32_t inactive);
	void reset_fixed_colors ();
	uint32_t active_color () const { return _active_color; }
	/* the fill while off; fixed tells whether one was set */
	uint32_t inactive_color (bool* fixed = nullptr) const
	{
		if (fixed) {
			*fixed = _fixed_inactive;
		}
		return _inactive_color;
	}

	/* Look variants, or-ed together. TrackHeader: the tight, flat look
	 * of the small buttons in a lane header (less padding, no gloss). */
	static constexpr uint32_t TrackHeader = 2;
	void set_tweaks (uint32_t);
	uint32_t tweaks () const { return _tweaks; }
	/* the rounding of the body's corners, in pixels (3.5 unless set);
	 * never more than half the button's short side */
	void set_corner_radius (double);
	double corner_radius () const { return _corner_radius; }

	/* What the button draws, or-ed together. With the indicator an LED
	 * shows the active state, and the body stays unlit. Without the text
	 * the button asks for no room for it. */
	enum Element { Edge = 0x1, Body = 0x2, Text = 0x4, Indicator = 0x8 };
	static const Element default_elements;
	static const Element led_default_elements;
	/* a framed LED and nothing else */
	static const Element just_led_default_elements;
	void set_elements (Element);
	Element elements () const { return _elements; }
	/* LED on the left (else the right) */
	void set_led_left (bool);
	/* a click on the LED emits signal_led_clicked, not signal_clicked */
	void set_distinct_led_click (bool yn) { _distinct_led_click = yn; }
	/* presses and releases also reach the parent's handlers */
	void set_fallthrough_to_parent (bool yn) { _fallthrough_to_parent = yn; }
	/* whether x (the button's own) lies on the LED: a handler that a
	 * press falls through to can leave the LED's presses to the LED */
	bool in_led (double x) const;
	/* the look a list gives its selected rows */
	void set_visual_state (Guikit::VisualState);
	Guikit::VisualState visual_state () const { return _visual_state; }

	/* a press and release of button 1 inside */
	sigc::signal<void> signal_clicked;
	/* the same on the LED, with distinct LED clicks */
	sigc::signal<void, GdkEventButton*> signal_led_clicked;

	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*);

protected:
	void on_size_request (Gtk::Requisition*);
	bool on_button_press_event (GdkEventButton*);
	bool on_button_release_event (GdkEventButton*);
	/* a drag ends the press without a release */
	void on_drag_begin (Glib::RefPtr<Gdk::DragContext> const&);
	/* Return, Enter and space click a button that has the focus */
	bool on_key_press_event (GdkEventKey*);
	/* the pointer over the button lights it, when widgets prelight */
	bool on_enter_notify_event (GdkEventCrossing*);
	bool on_leave_notify_event (GdkEventCrossing*);
	/* no tooltip while another widget holds the grab: a menu the button
	 * popped up lies over it, and the tooltip, shown late from the
	 * pointer's rest on the button, would cover the menu's first items
	 * and take the pointer from them */
	void on_grab_notify (bool was_grabbed);

private:
	std::string _text;
	std::string _sizing_text;
	IconFunction _icon;
	void* _icon_data;
	ActiveState _active_state;
	bool _pressed;
	bool _tooltip_held = false;
	bool _use_led;
	uint32_t _led_color;
	uint32_t _active_color;
	uint32_t _inactive_color = 0;
	bool _fixed_inactive = false;
	sigc::connection _action_connection;
	sigc::connection _sensitive_connection;
	sigc::connection _tooltip_connection;
	bool _visual_insensitive;
	BindingProxy binding_proxy;
	Pango::FontDescription _layout_font;
	bool _have_layout_font;
	Pango::EllipsizeMode _ellipsize;
	int _ellipsize_width;
	double _angle = 0;
	float _xalign = 0.5f;
	float _yalign = 0.5f;
	uint32_t _tweaks = 0;
	double _corner_radius = 3.5;
	Element _elements;
	bool _led_left = true;
	bool _icon_beside_text = false;
	bool _distinct_led_click = false;
	bool _fallthrough_to_parent = false;
	bool _led_pressed = false;
	bool _hovering = false;
	Guikit::VisualState _visual_state = Guikit::NoVisualState;
	bool led_shown () const { return _use_led || (_elements & Indicator); }

	Glib::RefPtr<Pango::Layout> layout (std::string const&);

	void action_changed ();
};

} // namespace SorrelWidgets
