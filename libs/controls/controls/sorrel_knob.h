/* SorrelKnob: a cairo-drawn rotary knob bound to a controllable. The arc
 * shows the control's interface position; a vertical drag with the first
 * button turns it (up is more, the whole travel over 200 pixels), the
 * wheel steps it by a twentieth, a double click puts the default back.
 * The knob follows outside changes of the control through the GUI event
 * loop. StartGesture and StopGesture frame every drag and every step.
 * GUI thread only.
 */
#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "controls/binding_proxy.h"
#include "guikit/cairo_widget.h"
#include "kiln/controllable.h"
#include "kiln/scoped_connections.h"

namespace SorrelWidgets {

class SorrelKnob : public Guikit::CairoWidget
{
public:
	SorrelKnob ();
	~SorrelKnob ();

	/* none unbinds */
	void set_controllable (boost::shared_ptr<Kiln::Controllable>);
	boost::shared_ptr<Kiln::Controllable> get_controllable () const { return _controllable; }

	/* the tooltip is the prefix and the control's value text */
	void set_tooltip_prefix (std::string const& p);

	/* the shown position, 0..1 */
	float position () const { return _position; }

	sigc::signal<void> StartGesture;
	sigc::signal<void> StopGesture;

	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*);

protected:
	bool on_button_press_event (GdkEventButton*);
	bool on_button_release_event (GdkEventButton*);
	bool on_motion_notify_event (GdkEventMotion*);
	bool on_scroll_event (GdkEventScroll*);

private:
	void controllable_changed ();
	void set_position (float);
	void update_tooltip ();

	boost::shared_ptr<Kiln::Controllable> _controllable;
	Kiln::ScopedConnection _changed_connection;
	BindingProxy _binding_proxy;
	std::string _prefix;
	float _position;
	bool _dragging;
	double _grab_y;
	float _grab_position;
};

} // namespace SorrelWidgets
