/* EventBoxExt: an event box that unmaps its child with itself, so that a
 * child window does not stay on screen. GUI thread only.
 */
#pragma once

#include <gtkmm/eventbox.h>

namespace SorrelWidgets {

class EventBoxExt : public Gtk::EventBox
{
public:
	EventBoxExt () {}
	~EventBoxExt () {}

protected:
	void on_unmap ()
	{
		Gtk::EventBox::on_unmap ();
		if (get_child ()) {
			get_child ()->unmap ();
		}
	}
};

} // namespace SorrelWidgets
