/* FadeImages: the fade-shape images of the editor's fade menus, one for
 * each shape's fade in and fade out, made once and kept. The editor owns
 * it. GUI thread only.
 */
#pragma once

#include <map>
#include <memory>

#include "sorrel/config_types.h"

namespace Gtk {
class Image;
}

class FadeImages
{
public:
	FadeImages ();
	~FadeImages ();

	/* null for a shape without one */
	Gtk::Image* fade_image (SORREL::FadeShape, bool fade_in) const;

private:
	std::map<SORREL::FadeShape, std::unique_ptr<Gtk::Image>> _in;
	std::map<SORREL::FadeShape, std::unique_ptr<Gtk::Image>> _out;
};
