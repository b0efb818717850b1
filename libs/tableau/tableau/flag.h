/* Flag: a marker on a pole: a vertical line as tall as the flag, with a
 * box holding one line of text at its top (inverted: at its bottom),
 * left edge on the pole. Events at the pole, the box or the text reach
 * the flag's own Event signal. GUI thread only.
 */
#pragma once

#include <stdint.h>
#include <string>

#include <pangomm/fontdescription.h>

#include "tableau/item.h"

namespace SorrelCanvas {

class Line;
class Rectangle;
class Text;

class Flag : public Container
{
public:
	Flag (Container* parent, Coord height, uint32_t outline_color, uint32_t fill_color, Duple position,
	      bool invert = false);

	void set_text (std::string const&);
	std::string const& text () const;
	void set_font_description (Pango::FontDescription const&);
	void set_height (Coord);
	Coord height () const { return _height; }
	/* the box's width: how far right of the pole the flag reaches */
	Coord width () const;
	bool inverted () const { return _invert; }

private:
	Coord _height;
	bool _invert;
	Line* _pole;
	Rectangle* _box;
	Text* _text;

	void place ();
};

} // namespace SorrelCanvas
