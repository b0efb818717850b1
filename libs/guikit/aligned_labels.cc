/*
 * Builds labels aligned left or right and centred vertically, allocated with new and not passed to
 * Gtk::manage.
 */
#include "guikit/aligned_labels.h"

namespace Guikit {

Gtk::Label*
left_aligned_label (std::string const& text)
{
	Gtk::Label* l = new Gtk::Label (text);
	l->set_alignment (0.0, 0.5);
	return l;
}

Gtk::Label*
right_aligned_label (std::string const& text)
{
	Gtk::Label* l = new Gtk::Label (text);
	l->set_alignment (1.0, 0.5);
	return l;
}

} // namespace Guikit
