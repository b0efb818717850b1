/* SORREL_UI_UTILS: functions that views, windows and dialogs all over the
 * GUI share: numeric-entry keys and key relaying, colour conversions,
 * duration and rate texts, random track colours, menus, fonts, window
 * geometry, the overwrite question, the engine check, colour themes, icons
 * and XPM images.
 *
 * GUI thread only. The decimal-separator cache and the pixmap cache are
 * process-wide and unguarded.
 */
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include <gdkmm/color.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/menu.h>
#include <gtkmm/window.h>
#include <pangomm/fontdescription.h>

namespace SORREL_UI_UTILS {

bool key_is_legal_for_numeric_entry (guint keyval);
bool relay_key_press (GdkEventKey* ev, Gtk::Window* win);
bool emulate_key_event (unsigned int keyval);

uint32_t gdk_color_to_rgba (Gdk::Color const&);
void set_color_from_rgba (Gdk::Color&, uint32_t);
void set_color_from_rgb (Gdk::Color&, uint32_t);
Gdk::Color gdk_color_from_rgba (uint32_t);
Gdk::Color gdk_color_from_rgb (uint32_t);
Gdk::Color unique_random_color (std::list<Gdk::Color>&);

bool just_hide_it (GdkEventAny*, Gtk::Window*);

std::string samples_as_time_string (int64_t samples, float rate, bool show_samples = false);
std::string rate_as_string (float rate);
std::string longest (std::vector<std::string>&);
std::string escape_underscores (std::string const&);

Gtk::Menu* shared_popup_menu ();
void add_item_with_sensitivity (Gtk::Menu_Helpers::MenuList&, Gtk::Menu_Helpers::MenuElem, bool sensitive);

bool engine_is_running ();

Pango::FontDescription get_font_for_style (std::string widgetname);
Pango::FontDescription sanitized_font (std::string const&);

bool windows_overlap (Gtk::Window* a, Gtk::Window* b);
void resize_window_to_proportion_of_monitor (Gtk::Window*, int width, int height);
bool overwrite_file_dialog (Gtk::Window& parent, std::string title, std::string text);

bool running_from_source_tree ();

/* display name -> theme name of every installed colour theme */
void get_color_themes (std::map<std::string, std::string>&);

std::string get_icon_path (char const* name, std::string icon_set = std::string (), bool is_image = true);
Glib::RefPtr<Gdk::Pixbuf> get_icon (char const* name, std::string icon_set);
Glib::RefPtr<Gdk::Pixbuf> get_icon (char const* name);
std::vector<std::string> get_icon_sets ();
Glib::RefPtr<Gdk::Pixbuf> get_xpm (std::string);

/* XPM text in memory to a malloc'd pixel block the caller frees */
unsigned char* xpm2rgba (const char** xpm, uint32_t& w, uint32_t& h);
unsigned char* xpm2rgb (const char** xpm, uint32_t& w, uint32_t& h);

} // namespace SORREL_UI_UTILS
