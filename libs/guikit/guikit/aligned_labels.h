/* Labels for the label column of a settings table: the text set at the
 * left (or right) of its cell and centred vertically. Each call makes a
 * new, unmanaged label; the caller hands it to Gtk::manage or owns it.
 *
 * GUI thread only.
 */
#pragma once

#include <string>

#include <gtkmm/label.h>

namespace Guikit {

Gtk::Label* left_aligned_label (std::string const& text);
Gtk::Label* right_aligned_label (std::string const& text);

} // namespace Guikit
