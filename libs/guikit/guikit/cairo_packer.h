/* CairoHPacker: a horizontal box that paints its own background (the
 * colour of its style's normal background) before its children draw.
 * GUI thread only. */
#pragma once

#include <gtkmm/box.h>

namespace Guikit {

class CairoHPacker : public Gtk::HBox
{
public:
	CairoHPacker ();

protected:
	bool on_expose_event (GdkEventExpose*);
};

} // namespace Guikit
