/*
 * Builds the editor's pointer shapes anew whenever a cursor set is chosen. set_cursor_set () drops
 * the old cursors, stores the set's name, loads its hotspots and then makes one cursor per table
 * row; make_cursor () reads both the name and the hotspots, so they must be in place before it
 * runs. Shapes fall back to the display's own cursors one by one, so a set with gaps still fills
 * its slots. Pointers got from the accessors die with the next set change, except the one from
 * invalid ().
 */
#include "lanes/mouse_cursors.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include <gdkmm/display.h>
#include <glibmm/fileutils.h>

#include "kiln/compose.h"
#include "kiln/error.h"

#include "config/i18n.h"
#include "config/utils.h"

namespace {

/* a hotspot file is a few lines; more than this is no hotspot file */
std::streamoff const longest_hotspot_file = 64 * 1024;

} // namespace

MouseCursors::MouseCursors ()
{
	set_cursor_set ("default");
}

void
MouseCursors::load_hotspots (std::string const& path)
{
	// Emptied before the path is checked, so a set without a hotspot file does not keep the
	// hotspots of the one before.
	_hotspots.clear ();
	/* only a plain file: a FIFO or a device would block or never end */
	if (path.empty () || !Glib::file_test (path, Glib::FILE_TEST_IS_REGULAR)) {
		return;
	}
	std::ifstream in (path.c_str ());
	std::string line;
	// The limit is tested before each line, not within it. A last line without a newline is still
	// parsed; good () then ends the loop on the next turn.
	while (in.good () && in.tellg () < longest_hotspot_file && std::getline (in, line)) {
		/* "image-name x y"; anything else is skipped */
		std::istringstream ls (line);
		std::string name;
		int x, y;
		// "scissors 7 2" is stored, "scissors 300 2" is not. Text after y is ignored, and a name
		// listed twice takes its later line.
		if (ls >> name >> x >> y && name[0] != '#' && x >= 0 && y >= 0 && x < 256 && y < 256) {
			_hotspots[name] = std::make_pair (x, y);
		}
	}
}

// Leaves x and y untouched when the image has no entry; make_cursor () relies on this to keep the
// table's defaults.
bool
MouseCursors::hotspot (std::string const& image, int& x, int& y) const
{
	std::map<std::string, std::pair<int, int>>::const_iterator i = _hotspots.find (image);
	if (i == _hotspots.end ()) {
		return false;
	}
	x = i->second.first;
	y = i->second.second;
	return true;
}

// The caller owns the cursor returned. x and y are copies, so a hotspot from the file does not
// alter the table.
Gdk::Cursor*
MouseCursors::make_cursor (char const* image, int x, int y, Gdk::CursorType builtin)
{
	/* the default set is built in; another set may lack an image */
	if (!_cursor_set.empty () && _cursor_set != "default" && _cursor_set != _ ("default")) {
		std::string const path =
			SORREL_UI_UTILS::get_icon_path ((std::string (image) + ".png").c_str (), _cursor_set, false);
		Glib::RefPtr<Gdk::Pixbuf> pb;
		if (!path.empty () && Glib::file_test (path, Glib::FILE_TEST_IS_REGULAR)) {
			try {
				pb = Gdk::Pixbuf::create_from_file (path);
			} catch (Glib::Error const& e) {
				Kiln::warning << string_compose (_ ("cannot read cursor image \"%1\": %2"), path,
								 e.what ().raw ())
					      << endmsg;
			}
		}
		// A file that exists but cannot be read leaves pb null, so it gives both warnings and then
		// the builtin shape.
		if (pb) {
			hotspot (image, x, y);
			// GDK refuses a hotspot outside the image, so it is pulled back to the last pixel: x
			// 23 on an image 16 pixels wide becomes 15.
			x = std::min (x, pb->get_width () - 1);
			y = std::min (y, pb->get_height () - 1);
			return new Gdk::Cursor (Gdk::Display::get_default (), pb, x, y);
		}
		Kiln::warning << string_compose (_ ("icon \"%1\" not found for icon set \"%2\", fallback to default"),
						 image, _cursor_set)
			      << endmsg;
	}
	return new Gdk::Cursor (builtin);
}

void
MouseCursors::set_cursor_set (std::string const& name)
{
	struct {
		// A reference to the member, so the loops below reset the real slot although the array is
		// const.
		std::unique_ptr<Gdk::Cursor>& c;
		char const* image;
		int x, y;
		Gdk::CursorType builtin;
	} const images[] = {
		{ _zoom_in, "zoom_in_cursor", 10, 5, Gdk::PLUS },
		{ _zoom_out, "zoom_out_cursor", 5, 5, Gdk::DOT },
		{ _scissors, "scissors", 5, 0, Gdk::X_CURSOR },
		{ _grabber, "grabber", 5, 0, Gdk::HAND2 },
		{ _grabber_note, "grabber_note", 5, 10, Gdk::HAND1 },
		{ _left_side_trim, "trim_left_cursor", 5, 11, Gdk::LEFT_SIDE },
		{ _anchored_left_side_trim, "anchored_trim_left_cursor", 5, 11, Gdk::LEFT_TEE },
		{ _right_side_trim, "trim_right_cursor", 23, 11, Gdk::RIGHT_SIDE },
		{ _anchored_right_side_trim, "anchored_trim_right_cursor", 23, 11, Gdk::RIGHT_TEE },
		{ _left_side_trim_right_only, "trim_left_cursor_right_only", 5, 11, Gdk::SB_RIGHT_ARROW },
		{ _right_side_trim_left_only, "trim_right_cursor_left_only", 23, 11, Gdk::SB_LEFT_ARROW },
		{ _fade_in, "fade_in_cursor", 0, 0, Gdk::BOTTOM_LEFT_CORNER },
		{ _fade_out, "fade_out_cursor", 29, 0, Gdk::BOTTOM_RIGHT_CORNER },
		{ _resize_left, "resize_left_cursor", 3, 10, Gdk::SB_LEFT_ARROW },
		{ _resize_top_left, "resize_top_left_cursor", 3, 3, Gdk::TOP_LEFT_CORNER },
		{ _resize_top, "resize_top_cursor", 10, 3, Gdk::TOP_SIDE },
		{ _resize_top_right, "resize_top_right_cursor", 18, 3, Gdk::TOP_RIGHT_CORNER },
		{ _resize_right, "resize_right_cursor", 24, 10, Gdk::SB_RIGHT_ARROW },
		{ _resize_bottom_right, "resize_bottom_right_cursor", 18, 18, Gdk::BOTTOM_RIGHT_CORNER },
		{ _resize_bottom, "resize_bottom_cursor", 10, 24, Gdk::BOTTOM_SIDE },
		{ _resize_bottom_left, "resize_bottom_left_cursor", 3, 18, Gdk::BOTTOM_LEFT_CORNER },
		{ _move, "move_cursor", 11, 11, Gdk::FLEUR },
		{ _expand_left_right, "expand_left_right_cursor", 11, 4, Gdk::SB_H_DOUBLE_ARROW },
		{ _expand_up_down, "expand_up_down_cursor", 4, 11, Gdk::SB_V_DOUBLE_ARROW },
		{ _selector, "i_beam_cursor", 4, 11, Gdk::XTERM },
	};
	/* the display's own shapes, in every set */
	struct {
		std::unique_ptr<Gdk::Cursor>& c;
		Gdk::CursorType type;
	} const shapes[] = {
		{ _fader, Gdk::DOUBLE_ARROW },    { _speaker, Gdk::BOGOSITY },   { _hidden, Gdk::BLANK_CURSOR },
		{ _cross_hair, Gdk::CROSSHAIR },  { _time_fx, Gdk::SIZING },     { _watch, Gdk::WATCH },
		{ _left_pointer, Gdk::LEFT_PTR }, { _midi_pencil, Gdk::PENCIL }, { _up_down, Gdk::SB_V_DOUBLE_ARROW },
	};
	for (auto const& i : images) {
		i.c.reset ();
	}
	for (auto const& s : shapes) {
		s.c.reset ();
	}
	_cursor_set = name;
	bool const own_set = !name.empty () && name != "default" && name != _ ("default");
	// The empty path for the default set makes load_hotspots () only clear the map.
	load_hotspots (own_set ? SORREL_UI_UTILS::get_icon_path ("hotspots", name, false) : std::string ());
	for (auto const& i : images) {
		i.c.reset (make_cursor (i.image, i.x, i.y, i.builtin));
	}
	for (auto const& s : shapes) {
		s.c.reset (new Gdk::Cursor (s.type));
	}
}

Gdk::Cursor*
MouseCursors::invalid () const
{
	// is_invalid () compares by address. This cursor is in neither table above, so it keeps its
	// address when the set changes.
	if (!_invalid) {
		_invalid.reset (new Gdk::Cursor (Gdk::X_CURSOR));
	}
	return _invalid.get ();
}
