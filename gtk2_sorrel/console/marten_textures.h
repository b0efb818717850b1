/* The strip images every console section paints its background with,
 * loaded once by the mixer window (which holds the one instance) before
 * any strip is drawn. GUI thread only. */

#pragma once

#include <gdkmm/pixbuf.h>

class MartenTextures
{
public:
	MartenTextures ();

	static Glib::RefPtr<Gdk::Pixbuf> mt_strip_texture;
	static Glib::RefPtr<Gdk::Pixbuf> mt_logo_texture;
	static Glib::RefPtr<Gdk::Pixbuf> mt_scratch_texture;
};
