/* CellRendererPixbufMulti: a tree-view cell that shows one of several
 * pictures, chosen by its "state" property (0, 1, 2 ...), and tells a
 * click on it through signal_changed() with the row's path; the picture
 * is not changed by the click, the model's column is the state.
 *
 * GUI thread only. */
#pragma once

#include <map>

#include <gdkmm/pixbuf.h>
#include <glibmm/property.h>
#include <gtkmm/cellrenderer.h>

namespace Guikit {

class CellRendererPixbufMulti : public Gtk::CellRenderer
{
public:
	CellRendererPixbufMulti ();

	Glib::PropertyProxy<uint32_t> property_state () { return _state.get_proxy (); }
	void set_pixbuf (uint32_t state, Glib::RefPtr<Gdk::Pixbuf>);

	sigc::signal<void, Glib::ustring const&>& signal_changed () { return _signal_changed; }

protected:
	void get_size_vfunc (Gtk::Widget&, Gdk::Rectangle const* cell_area, int* x_offset, int* y_offset, int* width,
			     int* height) const override;
	void render_vfunc (Glib::RefPtr<Gdk::Drawable> const& window, Gtk::Widget&, Gdk::Rectangle const& background,
			   Gdk::Rectangle const& cell, Gdk::Rectangle const& expose, Gtk::CellRendererState) override;
	bool activate_vfunc (GdkEvent*, Gtk::Widget&, Glib::ustring const& path, Gdk::Rectangle const& background,
			     Gdk::Rectangle const& cell, Gtk::CellRendererState) override;

private:
	Glib::RefPtr<Gdk::Pixbuf> current () const;

	Glib::Property<uint32_t> _state;
	std::map<uint32_t, Glib::RefPtr<Gdk::Pixbuf>> _pixbufs;
	sigc::signal<void, Glib::ustring const&> _signal_changed;
};

} // namespace Guikit
