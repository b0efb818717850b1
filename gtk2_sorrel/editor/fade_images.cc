/* The fade menus' images, loaded from the icon set once. */
#include "editor/fade_images.h"

#include <string>

#include <gtkmm/image.h>

#include "config/utils.h"

FadeImages::FadeImages ()
{
	struct {
		SORREL::FadeShape shape;
		char const* name;
	} const shapes[] = {
		{ SORREL::FadeLinear, "linear" },
		{ SORREL::FadeSymmetric, "symmetric" },
		{ SORREL::FadeFast, "fast-cut" },
		{ SORREL::FadeSlow, "slow-cut" },
		{ SORREL::FadeConstantPower, "constant-power" },
	};
	for (auto const& s : shapes) {
		// One table serves both directions and the prefix tells them apart: FadeFast gives
		// "fadein-fast-cut" for _in and "fadeout-fast-cut" for _out.
		for (bool in : { true, false }) {
			std::map<SORREL::FadeShape, std::unique_ptr<Gtk::Image>>& images = in ? _in : _out;
			std::string const name = std::string (in ? "fadein-" : "fadeout-") + s.name;
			Glib::RefPtr<Gdk::Pixbuf> pb = SORREL_UI_UTILS::get_icon (name.c_str ());
			/* a missing image leaves the menu entry without one */
			images[s.shape].reset (pb ? new Gtk::Image (pb) : new Gtk::Image);
		}
	}
}

// Defined here, where Gtk::Image is a complete type: the header only declares it, and the maps'
// unique_ptrs need the full type to delete their images.
FadeImages::~FadeImages () {}

Gtk::Image*
FadeImages::fade_image (SORREL::FadeShape s, bool fade_in) const
{
	std::map<SORREL::FadeShape, std::unique_ptr<Gtk::Image>> const& images = fade_in ? _in : _out;
	// find adds no entry for an unknown shape. The image returned stays owned by the map.
	auto i = images.find (s);
	return i == images.end () ? 0 : i->second.get ();
}
