/* CellRendererColorSelector: a tree-view cell that shows its "color"
 * property as a swatch filling the cell inside its padding. A row whose
 * colour column was never set shows no swatch.
 *
 * GUI thread only. */
#pragma once

#include <gdkmm/color.h>
#include <glibmm/property.h>
#include <gtkmm/cellrenderer.h>

namespace Guikit {

class CellRendererColorSelector : public Gtk::CellRenderer
{
public:
	CellRendererColorSelector ();

	Glib::PropertyProxy<Gdk::Color> property_color () { return _property_color.get_proxy (); }

protected:
	void get_size_vfunc (Gtk::Widget&, Gdk::Rectangle const* cell_area, int* x_offset, int* y_offset, int* width,
			     int* height) const override;
	void render_vfunc (Glib::RefPtr<Gdk::Drawable> const& window, Gtk::Widget&, Gdk::Rectangle const& background,
			   Gdk::Rectangle const& cell, Gdk::Rectangle const& expose, Gtk::CellRendererState) override;

private:
	Glib::Property<Gdk::Color> _property_color;
};

} // namespace Guikit
