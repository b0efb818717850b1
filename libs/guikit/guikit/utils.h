/* Small toolkit helpers shared by the widget set and the program.
 *
 * GUI thread only.
 */
#pragma once

#include <string>

#include <gdk/gdk.h>
#include <gtkmm/widget.h>

namespace Guikit {

/* Whether a button or motion event happened inside the widget's top-level
 * window, whichever child window reported it. */
bool event_inside_widget_window (Gtk::Widget&, GdkEvent*);

/* Parses a toolkit style (rc) file into the running toolkit; with reapply
 * the widgets that already exist are re-styled. False when the file cannot
 * be read. */
bool load_rcfile (std::string const& path, bool reapply);

} // namespace Guikit
