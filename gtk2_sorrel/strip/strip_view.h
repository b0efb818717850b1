/* StripView: what the parts built into a channel strip (the console
 * sections, the processor box) need of the strip that holds them: its
 * stripable and the id of its GUI properties, the fader section's slate,
 * the switcher tabs' presses and the delivery its fader and meter show.
 * The mixer's strip implements it. GUI thread only. */
#pragma once

#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <gdk/gdk.h>

#include "kiln/signals.h"

namespace SORREL {
class Delivery;
class Stripable;
} // namespace SORREL

class StripView
{
public:
	virtual ~StripView () {}

	virtual boost::shared_ptr<SORREL::Stripable> stripable () const = 0;
	/* the node of the strip's GUI properties */
	virtual std::string state_id () const = 0;
	/* a temporary text on the fader section's slate */
	virtual void set_slate_text (std::string) = 0;
	/* the switcher tabs; true when the press was taken */
	virtual bool bus_switcher_press (GdkEventButton*) = 0;
	virtual bool eq_switcher_press (GdkEventButton*) = 0;
	virtual bool ctrls_switcher_press (GdkEventButton*) = 0;
	/* an edit click on the fader section's pan knob: the menu of the
	 * strip's panner (its bypass, reset, editor and kinds); true when the
	 * strip has a panner to show it for */
	virtual bool pan_menu_press (GdkEventButton*) { return false; }

	/* the delivery the fader and meter show, for the processor box */
	Kiln::Signal1<void, boost::weak_ptr<SORREL::Delivery>> DeliveryChanged;
};
