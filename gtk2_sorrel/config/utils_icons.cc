/* SORREL_UI_UTILS: icons, icon sets and XPM images. */

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>

#include <glibmm/convert.h>

#include "kiln/compose.h"
#include "kiln/error.h"

#include "config/gui_paths.h"
#include "config/i18n.h"
#include "config/utils.h"

namespace SORREL_UI_UTILS {

namespace {

std::map<std::string, Glib::RefPtr<Gdk::Pixbuf>> xpm_map;

bool
names_a_set (std::string const& icon_set)
{
	return !icon_set.empty () && icon_set != _ ("default");
}

/* the four header numbers; false when fewer are there */
bool
xpm_header (const char** xpm, uint32_t& w, uint32_t& h, uint32_t& n)
{
	uint32_t cpp;
	if (!xpm || !xpm[0] || sscanf (xpm[0], "%u %u %u %u", &w, &h, &n, &cpp) != 4) {
		Kiln::error << string_compose (_ ("bad XPM header %1"), xpm && xpm[0] ? xpm[0] : "") << endmsg;
		return false;
	}
	return true;
}

/* "k c #rrggbb" */
void
read_color_line (char const* line, uint32_t* table)
{
	char const* hash = strchr (line, '#');
	if (!hash) {
		return;
	}
	table[(unsigned char) line[0]] = (uint32_t) strtoul (hash + 1, 0, 16);
}

uint32_t rgba_table[256];
uint32_t rgb_table[256];

} // namespace

std::string
get_icon_path (char const* cname, std::string icon_set, bool is_image)
{
	std::string data_file_path;
	std::string name = cname;
	if (is_image) {
		name += ".png";
	}

	GuiPaths::Searchpath const data = GuiPaths::data_search_path ();
	GuiPaths::Searchpath spath = GuiPaths::add_subdirectory (data, "icons");
	if (names_a_set (icon_set)) {
		spath = GuiPaths::add_subdirectory (spath, icon_set);
	}

	GuiPaths::find_file (spath, name, data_file_path);

	if (data_file_path.empty ()) {
		GuiPaths::find_file (GuiPaths::add_subdirectory (data, "resources"), name, data_file_path);
	}

	if (data_file_path.empty () && is_image) {
		if (names_a_set (icon_set)) {
			Kiln::warning << string_compose (
						 _ ("icon \"%1\" not found for icon set \"%2\", fallback to default"),
						 cname, icon_set)
				      << endmsg;
		}
		if (!GuiPaths::find_file (GuiPaths::add_subdirectory (data, "icons"), name, data_file_path)) {
			Kiln::fatal << string_compose (_ ("cannot find icon image for %1 using %2"), name,
						       GuiPaths::to_string (spath))
				    << endmsg;
		}
	}
	return data_file_path;
}

Glib::RefPtr<Gdk::Pixbuf>
get_icon (char const* cname, std::string icon_set)
{
	Glib::RefPtr<Gdk::Pixbuf> img;
	try {
		img = Gdk::Pixbuf::create_from_file (get_icon_path (cname, icon_set));
	} catch (Gdk::PixbufError const& e) {
		std::cerr << "Caught PixbufError: " << e.what ().raw () << std::endl;
	} catch (...) {
		Kiln::error << string_compose (_ ("Caught exception while loading icon named %1"), cname) << endmsg;
	}
	return img;
}

Glib::RefPtr<Gdk::Pixbuf>
get_icon (char const* cname)
{
	return get_icon (cname, std::string ());
}

std::vector<std::string>
get_icon_sets ()
{
	std::vector<std::string> r;
	r.push_back (_ ("default"));
	GuiPaths::Searchpath const spath = GuiPaths::add_subdirectory (GuiPaths::data_search_path (), "icons");
	for (std::string const& folder : spath) {
		for (std::string const& sub : GuiPaths::subfolders (folder)) {
			try {
				r.push_back (Glib::filename_to_utf8 (sub));
			} catch (Glib::ConvertError const&) {
			}
		}
	}
	return r;
}

Glib::RefPtr<Gdk::Pixbuf>
get_xpm (std::string name)
{
	std::map<std::string, Glib::RefPtr<Gdk::Pixbuf>>::iterator i = xpm_map.find (name);
	if (i != xpm_map.end ()) {
		return i->second;
	}
	std::string data_file_path;
	if (!GuiPaths::find_file (GuiPaths::add_subdirectory (GuiPaths::data_search_path (), "pixmaps"), name,
				  data_file_path)) {
		Kiln::fatal << string_compose (_ ("cannot find XPM file for %1"), name) << endmsg;
	}
	Glib::RefPtr<Gdk::Pixbuf> img = Gdk::Pixbuf::create_from_file (data_file_path);
	xpm_map[name] = img;
	return img;
}

unsigned char*
xpm2rgba (const char** xpm, uint32_t& w, uint32_t& h)
{
	uint32_t n;
	if (!xpm_header (xpm, w, h, n)) {
		return 0;
	}
	unsigned char* savergb = (unsigned char*) malloc ((size_t) h * w * 4 + 1);
	unsigned char* rgb = savergb;

	int transparent = -1;
	uint32_t first = 1;
	if (n > 0 && strstr (xpm[1], "None")) {
		transparent = (unsigned char) xpm[1][0];
		first = 2;
	}
	for (uint32_t t = first; t <= n; ++t) {
		read_color_line (xpm[t], rgba_table);
	}
	for (uint32_t y = 0; y < h; ++y) {
		char const* row = xpm[1 + n + y];
		for (uint32_t x = 0; x < w; ++x) {
			unsigned char key = (unsigned char) row[x];
			if ((int) key == transparent) {
				*rgb++ = 0;
				*rgb++ = 0;
				*rgb++ = 0;
				*rgb++ = 0;
			} else {
				uint32_t c = rgba_table[key];
				*rgb++ = (c >> 16) & 0xff;
				*rgb++ = (c >> 8) & 0xff;
				*rgb++ = c & 0xff;
				*rgb++ = 0xff;
			}
		}
	}
	return savergb;
}

unsigned char*
xpm2rgb (const char** xpm, uint32_t& w, uint32_t& h)
{
	uint32_t n;
	if (!xpm_header (xpm, w, h, n)) {
		return 0;
	}
	unsigned char* savergb = (unsigned char*) malloc ((size_t) h * w * 3 + 1);
	unsigned char* rgb = savergb;
	for (uint32_t t = 1; t <= n; ++t) {
		read_color_line (xpm[t], rgb_table);
	}
	for (uint32_t y = 0; y < h; ++y) {
		char const* row = xpm[1 + n + y];
		for (uint32_t x = 0; x < w; ++x) {
			uint32_t c = rgb_table[(unsigned char) row[x]];
			*rgb++ = (c >> 16) & 0xff;
			*rgb++ = (c >> 8) & 0xff;
			*rgb++ = c & 0xff;
		}
	}
	return savergb;
}

} // namespace SORREL_UI_UTILS
