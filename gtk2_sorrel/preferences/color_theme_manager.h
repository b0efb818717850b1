/* ColorThemeManager: the mini page through which the user edits the GUI's
 * colours: the theme, the aliases' target colours, the palette colours,
 * the modifiers' alpha, and a reset to the theme's stock colours. It keeps
 * no colour data: every value is read from UIConfiguration, every edit is
 * written there at once, and the lists are rebuilt on ColorsChanged.
 *
 * GUI thread only.
 */
#pragma once

#include <string>

#include <gtkmm/button.h>
#include <gtkmm/colorselection.h>
#include <gtkmm/combobox.h>
#include <gtkmm/notebook.h>
#include <gtkmm/range.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>

#include "tableau/canvas.h"

#include "preferences/option_editor.h"

class SorrelDialog;

namespace SorrelCanvas {
class Container;
}

class ColorThemeManager : public OptionEditorMiniPage
{
public:
	ColorThemeManager ();
	~ColorThemeManager ();

	void add_to_page (OptionEditorPage*);
	void parameter_changed (std::string const&) {}
	void set_state_from_config () {}
	Gtk::Widget& tip_widget () { return reset_button; }

	/* the pieces a test or a keyboard user reaches */
	Gtk::Button& reset () { return reset_button; }
	Gtk::TreeView& alias_list () { return alias_display; }
	Gtk::Box& modifier_rows () { return modifier_vbox; }
	SorrelCanvas::GtkCanvas* palette_canvas () { return color_palette_viewport.canvas (); }
	Gtk::ColorSelectionDialog& color_editor () { return color_dialog; }
	SorrelDialog* alias_chooser () { return palette_window; }
	Gtk::ComboBox& theme_chooser () { return color_theme_dropdown; }
	Gtk::Notebook& tabs () { return notebook; }

	void edit_palette_color (std::string name);
	void palette_color_response (int, std::string name);
	void choose_color_from_palette (std::string const& alias);
	bool alias_palette_event (GdkEvent*, std::string colour, std::string alias);
	void alias_palette_response (int, std::string alias, std::string previous_colour);

	/* the size the alias chooser's canvas asks for n colours */
	static void palette_request_for (size_t n, int& w, int& h);

private:
	Gtk::Button reset_button;
	Gtk::Notebook notebook;
	Gtk::ScrolledWindow palette_scroller;
	SorrelCanvas::GtkCanvasViewport color_palette_viewport;
	SorrelCanvas::Container* color_palette;

	struct ColorAliasModelColumns : public Gtk::TreeModel::ColumnRecord {
		ColorAliasModelColumns ()
		{
			add (name);
			add (alias);
			add (color);
			add (key);
		}
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> alias;
		Gtk::TreeModelColumn<Gdk::Color> color;
		Gtk::TreeModelColumn<std::string> key;
	};

	ColorAliasModelColumns alias_columns;
	Gtk::TreeView alias_display;
	Glib::RefPtr<Gtk::TreeStore> alias_list_store;
	Gtk::ScrolledWindow alias_scroller;

	SorrelDialog* palette_window;
	sigc::connection palette_response_connection;

	Gtk::ScrolledWindow modifier_scroller;
	Gtk::VBox modifier_vbox;

	Gtk::ColorSelectionDialog color_dialog;
	sigc::connection color_dialog_connection;

	struct ColorThemeModelColumns : public Gtk::TreeModel::ColumnRecord {
		ColorThemeModelColumns ()
		{
			add (name);
			add (path);
		}
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> path;
	};

	ColorThemeModelColumns color_theme_columns;
	Glib::RefPtr<Gtk::TreeStore> theme_list;
	Gtk::Label color_theme_label;
	Gtk::ComboBox color_theme_dropdown;

	sigc::connection colors_changed_connection;

	void on_color_theme_changed ();
	void reset_canvas_colors ();
	bool alias_button_press_event (GdkEventButton*);
	SorrelCanvas::Container* initialize_palette_canvas (SorrelCanvas::Canvas&);
	void build_palette_canvas (SorrelCanvas::GtkCanvas&, SorrelCanvas::Container&,
				   sigc::slot<bool, GdkEvent*, std::string> event_handler);
	void palette_canvas_allocated (Gtk::Allocation&, SorrelCanvas::Container*, SorrelCanvas::GtkCanvas*,
				       sigc::slot<bool, GdkEvent*, std::string> event_handler);
	void palette_size_request (Gtk::Requisition*);
	void setup_palette ();
	bool palette_event (GdkEvent*, std::string name);
	void setup_aliases ();
	void setup_modifiers ();
	void modifier_edited (Gtk::Range*, std::string name);
	void colors_changed ();
};
