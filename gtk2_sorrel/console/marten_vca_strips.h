/* The strip section base and its canvas, the strip textures and the
 * screen sizer of the console.
 *
 * MartenStrip is one console block of a mixer strip: a canvas item that is
 * also a view of one route. It keeps its rectangle, the widgets it draws
 * and a cached image of its static background, which only a new size
 * allocation rebuilds; value changes redraw just the widgets.
 * MartenStripCanvas is the small GTK canvas that holds one section and
 * asks for the section's natural size times the strip scale.
 * MartenTextures loads the strip images once; ScreenSizer suggests a strip
 * scale for the screen and hands out the strip fonts.
 *
 * GUI thread only. Drawing allocates only when the background image is
 * rebuilt. */
#pragma once

#include <list>
#include <string>

#include <cairo.h>
#include <gdkmm/pixbuf.h>
#include <pangomm/fontdescription.h>

#include "kiln/signals.h"
#include "lanes/route_ui.h"
#include "tableau/canvas.h"
#include "tableau/item.h"

class MartenWidget;
class MixerStrip;

class MartenStrip : public RouteUI, public SorrelCanvas::Container
{
public:
	MartenStrip (SorrelCanvas::Container* parent, MixerStrip* strip);
	~MartenStrip ();

	void set_button_names () override {}

	/* lays the section out for an allocation and rebuilds the background */
	virtual void scale_strip_to (float width, float height) = 0;
	virtual void set_strip_route (boost::shared_ptr<SORREL::Route> route, bool self_delete);
	void render (SorrelCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const override;
	/* paints the static background; the base paints nothing */
	virtual void render_bg (Cairo::RefPtr<Cairo::Context> ctx) {}
	virtual void set_size (SorrelCanvas::Rect const& r);
	SorrelCanvas::Rect bounding_box (bool for_own_purposes = false) const override;

	void color_handler ();
	void set_slate_text (std::string text);
	/* a press on the compressor's mode selector; the fader section pops
	 * up its mode menu */
	virtual bool comp_mode_button_press (GdkEventButton*) { return false; }
	std::string state_id () const;

	SorrelCanvas::Rect const& rect () const { return _rect; }
	std::list<MartenWidget*> const& widgets () const { return _widgets; }
	MixerStrip* mixer_strip () const { return _strip; }

protected:
	/* the section's step 3 to 5 of a layout: a new background image of
	 * the given size, painted by render_bg */
	void rebuild_background (float width, float height);

	Kiln::ScopedConnectionList _route_connections;
	MixerStrip* _strip;
	SorrelCanvas::Rect _rect;
	std::list<MartenWidget*> _widgets;
	cairo_pattern_t* _bg_pattern;
};

class MartenStripCanvas : public SorrelCanvas::GtkCanvas
{
public:
	MartenStripCanvas ();
	~MartenStripCanvas () {}

	void set_route (boost::shared_ptr<SORREL::Route> route, bool self_delete);

	virtual float natural_width () const { return 104; }
	virtual float natural_height () const = 0;

	MartenStrip* section () const { return _section; }

	/* (int) (natural size × s) in single precision, truncated */
	static int scaled (float natural, float s) { return (int) (natural * s); }

protected:
	void on_size_request (GtkRequisition*) override;
	void on_size_allocate (Gdk::Rectangle&) override;

	MartenStrip* _section;
};

class MartenTextures
{
public:
	MartenTextures ();

	static Glib::RefPtr<Gdk::Pixbuf> mt_strip_texture;
	static Glib::RefPtr<Gdk::Pixbuf> mt_logo_texture;
	static Glib::RefPtr<Gdk::Pixbuf> mt_scratch_texture;
};

class ScreenSizer
{
public:
	ScreenSizer ();

	/* the scale suggested for the tallest monitor of that height */
	static float scale_for_height (int h);

	static Pango::FontDescription GetFontDesc ();
	static Pango::FontDescription GetBoldFontDesc ();
	static Pango::FontDescription GetBigBoldFontDesc ();
	/* the pixel size of a strip font with factor 8 or 10 at strip scale s */
	static int font_pixels (float s, float k) { return (int) floorf (s * k + 0.5f); }

	float suggested_scale;

	static ScreenSizer* _instance;
	/* the shared instance, made on first use */
	static ScreenSizer& instance ();

private:
	static Pango::FontDescription _fontRegular;
	static Pango::FontDescription _fontBold;
	static Pango::FontDescription _fontBigBold;
	static int _fontScaleRegular;
	static int _fontScaleBold;
	static int _fontScaleBigBold;
};
