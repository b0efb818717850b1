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

#include <functional>
#include <list>
#include <string>

#include <cairo.h>
#include <gdkmm/pixbuf.h>
#include <pangomm/fontdescription.h>
#include <pangomm/layout.h>

#include "kiln/signals.h"
#include "lanes/route_ui.h"
#include "tableau/canvas.h"
#include "tableau/item.h"

#include "console/marten_textures.h"
#include "console/marten_widgets.h"

class StripView;

class MartenStrip : public RouteUI, public SorrelCanvas::Container
{
public:
	MartenStrip (SorrelCanvas::Container* parent, StripView* strip);
	~MartenStrip ();

	void set_button_names () override {}

	/* lays the section out for an allocation and rebuilds the background */
	virtual void scale_strip_to (float width, float height) = 0;
	virtual void set_strip_route (boost::shared_ptr<SORREL::Route> route, bool self_delete);
	void render (SorrelCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const override;
	/* paints the static background; the base paints nothing */
	virtual void render_bg (Cairo::RefPtr<Cairo::Context>) {}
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
	StripView* mixer_strip () const { return _strip; }
	/* the strip text colour "gtk_texts" without its alpha */
	static void text_color (double rgb[3]);

protected:
	/* the section's step 3 to 5 of a layout: a new background image of
	 * the given size, painted by render_bg */
	void rebuild_background (float width, float height);

	/* backgrounds: the section's size in window pixels, the strip fill,
	 * the text colour, and the shading every section ends with (the
	 * left-edge shadow unless buttons are flat, a darkening towards the
	 * bottom to shade_alpha, the strip texture and the scratches, which
	 * each mix bus shows from a place of its own) */
	void window_size (double& W, double& H) const;
	void fill_strip_bg (Cairo::RefPtr<Cairo::Context> const&, double W, double H) const;
	void paint_shading (Cairo::RefPtr<Cairo::Context> const&, double W, double H, double shade_alpha) const;
	/* each visible widget's plate, then (top) what lies over the shading */
	void render_widget_bgs (Cairo::RefPtr<Cairo::Context> const&, bool top) const;
	bool is_master_or_mix_bus () const;

	/* a switcher tab: the cached fill, its label centred, the route's
	 * marks (drawn by `marks` with the label's layout), the prelight
	 * while hovered and the edge shadows; nothing before the first size */
	void render_tab (SorrelCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx,
			 std::string const& label, bool hovering,
			 std::function<void (Cairo::RefPtr<Cairo::Context> const&, Glib::RefPtr<Pango::Layout> const&,
					     double W, double H)> const& marks) const;
	void render_tab_bg (Cairo::RefPtr<Cairo::Context> const& ctx) const;
	/* the tabs' own size allocation: the rectangle and the cached fill */
	void scale_tab_to (float width, float height);

	Kiln::ScopedConnectionList _route_connections;
	StripView* _strip;
	SorrelCanvas::Rect _rect;
	/* the last extent that was more than a single point */
	SorrelCanvas::Rect _bbox;
	std::list<MartenWidget*> _widgets;
	cairo_pattern_t* _bg_pattern;
};

class MartenStripCanvas : public SorrelCanvas::GtkCanvas
{
public:
	MartenStripCanvas ();
	~MartenStripCanvas ();

	void set_route (boost::shared_ptr<SORREL::Route> route, bool self_delete);

	virtual float natural_width () const { return 104; }
	virtual float natural_height () const = 0;

	MartenStrip* section () const { return _section; }

	/* (int) (natural size × s) in single precision, truncated */
	static int scaled (float natural, float s) { return (int) (natural * s); }

	/* the shared rapid timer's ticks while the canvas is mapped, the
	 * super-rapid one's (the meters') always (see console_rapid_connect) */
	sigc::signal<void> rapid_ticks;
	sigc::signal<void> super_rapid_ticks;

protected:
	void on_size_request (GtkRequisition*) override;
	void on_size_allocate (Gdk::Rectangle&) override;
	void on_map () override;
	void on_unmap () override;

	MartenStrip* _section;

private:
	sigc::connection _rapid;
	sigc::connection _super_rapid;
};

/* The button that spills its stripable (a mix bus, a VCA): the mixer then
 * shows only the strips that feed it; pressed again, the normal view. It
 * rings while its stripable is the one spilled. */
class MartenSpillButton : public MartenButton
{
public:
	explicit MartenSpillButton (SorrelCanvas::Container* parent);

	void set_stripable (boost::shared_ptr<SORREL::Stripable> s) { _stripable = s; }
	int active_state () const override;
	void set_spill_state (boost::shared_ptr<SORREL::Stripable>);
	bool spill_press (GdkEventButton*);

protected:
	void render_label (Cairo::RefPtr<Cairo::Context> const& ctx, double w, double h, int a) const override;
};

/* The section under the bus section: the spill button on mix busses, the
 * stereo correlation meter on the master. */
class MartenSpillBox : public MartenStrip
{
public:
	MartenSpillBox (SorrelCanvas::Container* parent, StripView* strip);
	~MartenSpillBox ();

	void route_property_changed (Kiln::PropertyChange const&) override {}
	void scale_strip_to (float width, float height) override;
	void set_strip_route (boost::shared_ptr<SORREL::Route> route, bool self_delete) override;
	void render (SorrelCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const override;
	void render_bg (Cairo::RefPtr<Cairo::Context> ctx) override;
	void meter ();

	MartenSpillButton* spill_button;
	MartenPhaseMeter* correlation_meter;

private:
	sigc::connection meter_connection;
};

class MartenSpillCanvas : public MartenStripCanvas
{
public:
	explicit MartenSpillCanvas (StripView* strip) { _section = new MartenSpillBox (root (), strip); }
	float natural_height () const override { return 28; }
	MartenSpillBox* box () const { return static_cast<MartenSpillBox*> (_section); }
};

/* The console block of a VCA master strip: the spill button across the
 * top, big mute and solo, the VCA fader with its scale and the VCA's name
 * under it. It has no route: it shows one VCA until the VCA goes away. */
class MartenVcaStrip : public MartenStrip
{
public:
	MartenVcaStrip (SorrelCanvas::Container* parent, StripView* strip, boost::shared_ptr<SORREL::VCA> vca);
	~MartenVcaStrip ();

	void route_property_changed (Kiln::PropertyChange const&) override {}
	void scale_strip_to (float width, float height) override;
	void render (SorrelCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const override;
	void render_bg (Cairo::RefPtr<Cairo::Context> ctx) override;

	void drop_references ();
	void vca_property_changed (Kiln::PropertyChange const&);
	boost::shared_ptr<SORREL::VCA> vca () const { return _vca; }

	MartenSpillButton* spill_button;
	MartenVcaFader* vca_fader;
	MartenBigToggle* mute_button;
	MartenBigToggle* solo_button;

private:
	Kiln::ScopedConnectionList vca_connections;
	Kiln::ScopedConnectionList vca_property_connections;
	boost::shared_ptr<SORREL::VCA> _vca;
};

class MartenVcaStripCanvas : public MartenStripCanvas
{
public:
	/* strip: the mixer strip, or none (the VCA master strip passes none) */
	MartenVcaStripCanvas (StripView* strip, boost::shared_ptr<SORREL::VCA> vca)
	{
		_section = new MartenVcaStrip (root (), strip, vca);
	}
	/* the canvas root deletes the block with the canvas */
	float natural_height () const override { return 376; }
	MartenVcaStrip* block () const { return static_cast<MartenVcaStrip*> (_section); }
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
