/*
 * Backs the script drawing objects with cairomm and Pango: a context coming from a script passes
 * through needed() before any native call uses it.
 */
#include "scripting/lua_cairo.h"

#include <lua5.3/lua.hpp>
#include <pango/pangocairo.h>

#include "luabridge/luabridge.h"

namespace {

/* a script may pass nil where a context is wanted: a Lua error, not a
 * crash of the program; the context is each call's second argument */
Cairo::Context*
needed (Cairo::Context* c)
{
	if (!c) {
		throw luabridge::ArgError (2, "Context expected, got nil");
	}
	return c;
}

} // namespace

// Each initialiser uses the member before it, so the declaration order in the class must stay
// surface, _own, _ctx.
LuaCairo::ImageSurface::ImageSurface (Cairo::Format format, int width, int height)
	: _surface (Cairo::ImageSurface::create (format, width, height))
	, _own (Cairo::Context::create (_surface))
	, _ctx (_own->cobj ())
{
}

void
LuaCairo::ImageSurface::set_as_source (Cairo::Context* c, int x, int y)
{
	needed (c);
	// Finishes pending drawing so that c reads complete pixels.
	_surface->flush ();
	c->set_source (_surface, x, y);
}

// The create call returns a new reference, which wrap() takes over without adding one.
LuaCairo::PangoLayout::PangoLayout (Cairo::Context* c, std::string const& font)
	: _layout (Glib::wrap (pango_cairo_create_layout (needed (c)->cobj ())))
{
	_layout->set_font_description (Pango::FontDescription (font));
}

int
LuaCairo::PangoLayout::get_pixel_size (lua_State* L)
{
	int w, h;
	_layout->get_pixel_size (w, h);
	lua_pushinteger (L, w);
	lua_pushinteger (L, h);
	return 2;
}

void
LuaCairo::PangoLayout::show_in_cairo_context (Cairo::Context* c)
{
	needed (c);
	// The target may differ from the context the layout was made with, so refit it to this one's
	// transformation and font options.
	pango_cairo_update_layout (c->cobj (), _layout->gobj ());
	pango_cairo_show_layout (c->cobj (), _layout->gobj ());
}

void
LuaCairo::PangoLayout::layout_cairo_path (Cairo::Context* c)
{
	needed (c);
	pango_cairo_update_layout (c->cobj (), _layout->gobj ());
	// Only adds the glyph outlines to the current path; nothing shows until the script fills or
	// strokes it.
	pango_cairo_layout_path (c->cobj (), _layout->gobj ());
}
