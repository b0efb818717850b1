/* LuaCairo: the drawing objects scripts make for themselves. An
 * ImageSurface is an offscreen picture with a context to draw into it,
 * which a script then paints into another context; a PangoLayout is a
 * text it can measure and draw into a context.
 *
 * Made and used by the GUI's interpreters only, in the GUI thread. A
 * context from context() lives as long as its image.
 */
#pragma once

#include <string>

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <pangomm/layout.h>

struct lua_State;

namespace LuaCairo {

class ImageSurface
{
public:
	ImageSurface (Cairo::Format format, int width, int height);

	Cairo::Context* context () { return &_ctx; }
	int get_stride () const { return _surface->get_stride (); }
	int get_width () const { return _surface->get_width (); }
	int get_height () const { return _surface->get_height (); }
	/* the picture, as it is drawn so far, as the source of c at x, y */
	void set_as_source (Cairo::Context* c, int x, int y);

	Cairo::RefPtr<Cairo::ImageSurface> surface () const { return _surface; }

private:
	Cairo::RefPtr<Cairo::ImageSurface> _surface;
	Cairo::RefPtr<Cairo::Context> _own;
	/* the object handed to scripts: the same native context */
	Cairo::Context _ctx;
};

class PangoLayout
{
public:
	PangoLayout (Cairo::Context* c, std::string const& font);

	std::string get_text () const { return _layout->get_text (); }
	void set_text (std::string const& t) { _layout->set_text (t); }
	void set_markup (std::string const& m) { _layout->set_markup (m); }
	/* in pixels */
	void set_width (float w) { _layout->set_width ((int) (w * PANGO_SCALE)); }
	int width_units () const { return _layout->get_width (); }
	/* pushes width and height in pixels: two results */
	int get_pixel_size (lua_State*);

	Pango::EllipsizeMode get_ellipsize () const { return _layout->get_ellipsize (); }
	void set_ellipsize (Pango::EllipsizeMode m) { _layout->set_ellipsize (m); }
	bool is_ellipsized () const { return _layout->is_ellipsized (); }
	Pango::Alignment get_alignment () const { return _layout->get_alignment (); }
	void set_alignment (Pango::Alignment a) { _layout->set_alignment (a); }
	Pango::WrapMode get_wrap () const { return _layout->get_wrap (); }
	void set_wrap (Pango::WrapMode w) { _layout->set_wrap (w); }
	bool is_wrapped () const { return _layout->is_wrapped (); }

	/* at the context's current point */
	void show_in_cairo_context (Cairo::Context*);
	void layout_cairo_path (Cairo::Context*);

private:
	Glib::RefPtr<Pango::Layout> _layout;
};

} // namespace LuaCairo
