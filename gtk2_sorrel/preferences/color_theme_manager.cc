/*
 * Builds a page with an alias tree, a canvas of palette swatches and a column of alpha sliders. A
 * click on a swatch or an alias colour opens a dialog; its handlers pass the choice to
 * UIConfiguration, whose ColorsChanged signal leads back to colors_changed (), which refills all
 * three. The palette tab and the alias chooser share one canvas builder, and each hands it its own
 * event slot. Opening a dialog replaces the response connection of the opening before, so one edit
 * is answered at a time.
 */
#include "preferences/color_theme_manager.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/alignment.h>
#include <gtkmm/scale.h>
#include <gtkmm/stock.h>

#include "guikit/cell_renderer_color_selector.h"
#include "guikit/colors.h"
#include "tableau/rectangle.h"
#include "tableau/scroll_group.h"

#include "config/gui_paths.h"
#include "config/i18n.h"
#include "config/sorrel_dialog.h"
#include "config/ui_configuration.h"
#include "config/utils.h"

namespace {

Gtk::AttachOptions const expand_fill = Gtk::FILL | Gtk::EXPAND;

Gdk::Color
gdk_color_of (uint32_t c)
{
	double r, g, b, a;
	Guikit::color_to_rgba (c, r, g, b, a);
	Gdk::Color col;
	col.set_rgb_p (r, g, b);
	return col;
}

} // namespace

// The viewport takes the adjustments of palette_scroller, so palette_scroller must stay declared
// ahead of it in the class: members are built in declaration order, not in the order of this list.
// ColorsChanged is connected last and tells only of later changes, so the lists are first filled
// by hand.
ColorThemeManager::ColorThemeManager ()
	: reset_button (_ ("Restore Defaults"))
	, color_palette_viewport (*palette_scroller.get_hadjustment (), *palette_scroller.get_vadjustment ())
	, color_palette (nullptr)
	, palette_window (nullptr)
	, modifier_vbox (false, 0)
	, color_theme_label (_ ("Color Theme"))
{
	UIConfiguration& uic = UIConfiguration::instance ();

	std::map<std::string, std::string> color_themes;
	SORREL_UI_UTILS::get_color_themes (color_themes);
	int row = 0;

	// With fewer than two themes there is nothing to choose: row stays 0, the notebook takes table
	// row 0 and the button row 1. With a chooser they move down to rows 1 and 2.
	if (color_themes.size () > 1) {
		theme_list = Gtk::TreeStore::create (color_theme_columns);
		Gtk::TreeIter selected;
		std::string const current = uic.get_color_file ();
		for (auto const& t : color_themes) {
			Gtk::TreeModel::Row r = *(theme_list->append ());
			r[color_theme_columns.name] = t.first;
			r[color_theme_columns.path] = t.second;
			if (t.second == current) {
				selected = r;
			}
		}
		/* before the change handler: opening the page loads nothing */
		color_theme_dropdown.set_model (theme_list);
		color_theme_dropdown.pack_start (color_theme_columns.name);
		if (selected) {
			color_theme_dropdown.set_active (selected);
		}

		Gtk::HBox* hbox = Gtk::manage (new Gtk::HBox ());
		hbox->set_spacing (6);
		Gtk::Alignment* align = Gtk::manage (new Gtk::Alignment (0, 0.5, 0, 1.0));
		align->add (color_theme_dropdown);
		hbox->pack_start (color_theme_label, false, false);
		hbox->pack_start (*align, true, true);
		hbox->show_all ();
		table.attach (*hbox, 0, 3, row, row + 1, expand_fill, expand_fill, 0, 0);
		++row;
	}

	reset_button.signal_clicked ().connect (sigc::mem_fun (*this, &ColorThemeManager::reset_canvas_colors));

	alias_list_store = Gtk::TreeStore::create (alias_columns);
	alias_display.set_model (alias_list_store);
	alias_display.append_column (_ ("Object"), alias_columns.name);

	Guikit::CellRendererColorSelector* swatch = Gtk::manage (new Guikit::CellRendererColorSelector);
	Gtk::TreeViewColumn* color_column = Gtk::manage (new Gtk::TreeViewColumn (_ ("Color"), *swatch));
	color_column->add_attribute (swatch->property_color (), alias_columns.color);
	alias_display.append_column (*color_column);

	// alias_button_press_event () reads these numbers back to tell a click on the name, 0, from
	// one on the colour, 1.
	alias_display.get_column (0)->set_data ("colnum", GUINT_TO_POINTER (0));
	alias_display.get_column (0)->set_expand (true);
	alias_display.get_column (1)->set_data ("colnum", GUINT_TO_POINTER (1));
	alias_display.get_column (1)->set_expand (false);
	alias_display.set_reorderable (false);
	alias_display.set_headers_visible (true);
	alias_display.signal_button_press_event ().connect (
		sigc::mem_fun (*this, &ColorThemeManager::alias_button_press_event), false);
	alias_scroller.add (alias_display);

	color_palette = initialize_palette_canvas (*color_palette_viewport.canvas ());
	// How many swatches fit depends on the canvas size, so each allocation lays them out afresh.
	// The first allocation also does the first fill, which is why the end of this constructor
	// fills the other two lists only.
	color_palette_viewport.signal_size_allocate ().connect (sigc::bind (
		sigc::mem_fun (*this, &ColorThemeManager::palette_canvas_allocated), color_palette,
		color_palette_viewport.canvas (), sigc::mem_fun (*this, &ColorThemeManager::palette_event)));
	palette_scroller.add (color_palette_viewport);
	modifier_scroller.add (modifier_vbox);

	notebook.append_page (alias_scroller, _ ("Items"));
	notebook.append_page (palette_scroller, _ ("Palette"));
	notebook.append_page (modifier_scroller, _ ("Transparency"));
	notebook.set_size_request (400, 400);
	table.attach (notebook, 0, 3, row, row + 1, expand_fill, expand_fill, 0, 0);

	Gtk::Alignment* a = Gtk::manage (new Gtk::Alignment (0, 0.5, 0, 1.0));
	a->add (reset_button);
	table.attach (*a, 0, 1, row + 1, row + 2, expand_fill, expand_fill, 0, 0);

	color_dialog.get_colorsel ()->set_has_opacity_control (true);
	color_dialog.get_colorsel ()->set_has_palette (true);
	color_dialog.get_ok_button ()->signal_clicked ().connect (
		sigc::bind (sigc::mem_fun (color_dialog, &Gtk::Dialog::response), Gtk::RESPONSE_ACCEPT));
	color_dialog.get_cancel_button ()->signal_clicked ().connect (
		sigc::bind (sigc::mem_fun (color_dialog, &Gtk::Dialog::response), Gtk::RESPONSE_CANCEL));

	color_theme_dropdown.signal_changed ().connect (
		sigc::mem_fun (*this, &ColorThemeManager::on_color_theme_changed));

	setup_aliases ();
	setup_modifiers ();

	colors_changed_connection =
		uic.ColorsChanged.connect (sigc::mem_fun (*this, &ColorThemeManager::colors_changed));
}

// The connections go first, so no signal reaches a page that is half gone. color_palette sits in
// the viewport's canvas, and the viewport is a member that outlives this body, so the container is
// deleted while its canvas still exists.
ColorThemeManager::~ColorThemeManager ()
{
	colors_changed_connection.disconnect ();
	palette_response_connection.disconnect ();
	color_dialog_connection.disconnect ();
	delete palette_window;
	if (color_palette) {
		color_palette->clear (true);
		delete color_palette;
	}
}

// Rows count from 0, so the old row count is the index of the first new row. A table of 4 rows
// grows to 6 when there is a note: the page takes row 4 and row 5 is left for the note.
void
ColorThemeManager::add_to_page (OptionEditorPage* p)
{
	int const n = p->table.property_n_rows ();
	p->table.resize (n + (_note.empty () ? 1 : 2), 3);
	p->table.attach (box, 1, 3, n, n + 1, expand_fill, Gtk::SHRINK, 0, 0);
	maybe_add_note (p, n + 1);
}

void
ColorThemeManager::on_color_theme_changed ()
{
	Gtk::TreeModel::iterator iter = color_theme_dropdown.get_active ();
	if (!iter) {
		return;
	}
	Gtk::TreeModel::Row row = *iter;
	if (row) {
		UIConfiguration::instance ().set_color_file (row[color_theme_columns.path]);
	}
}

// The rename comes before the load, so that the load no longer finds the user's file under its own
// name. There is one .old name per file, and on POSIX systems a second reset replaces the copy
// kept by the first.
void
ColorThemeManager::reset_canvas_colors ()
{
	UIConfiguration& uic = UIConfiguration::instance ();
	/* the own copy of the theme is kept aside, not lost */
	std::string const own =
		Glib::build_filename (GuiPaths::user_config_directory (), uic.color_file_name (true, true));
	if (Glib::file_test (own, Glib::FILE_TEST_EXISTS)) {
		std::string const old = own + ".old";
		(void) ::rename (own.c_str (), old.c_str ());
	}
	uic.load_color_theme (false);
	uic.save_state ();
}

SorrelCanvas::Container*
ColorThemeManager::initialize_palette_canvas (SorrelCanvas::Canvas& canvas)
{
	canvas.set_background_color (Guikit::rgba_to_color (0.0, 0.0, 1.0, 0.0));
	SorrelCanvas::ScrollGroup* sg =
		new SorrelCanvas::ScrollGroup (canvas.root (), SorrelCanvas::ScrollGroup::ScrollSensitivity (3));
	canvas.add_scroller (*sg);
	return new SorrelCanvas::Container (sg);
}

void
ColorThemeManager::palette_request_for (size_t n, int& w, int& h)
{
	if (n == 0) {
		w = h = 0;
		return;
	}
	double const s = sqrt (double (n));
	w = h = int (floor (20.0 * s));
	if (fmod (double (n), s) != 0) {
		h += 20;
	}
}

void
ColorThemeManager::palette_size_request (Gtk::Requisition* req)
{
	palette_request_for (UIConfiguration::instance ().colors.size (), req->width, req->height);
}

// Lays 20 pixel squares row by row within the current allocation. In 100 by 50 pixels a row holds
// five, at x 0 to 80, and rows start at y 0 and 20; one at 40 would end at 60 and is not begun, so
// ten names at most get a swatch.
void
ColorThemeManager::build_palette_canvas (SorrelCanvas::GtkCanvas& canvas, SorrelCanvas::Container& group,
					 sigc::slot<bool, GdkEvent*, std::string> event_handler)
{
	/* the colours map is kept in ascending name order */
	std::vector<std::string> names;
	for (auto const& c : UIConfiguration::instance ().colors) {
		names.push_back (c.first);
	}

	double const width = canvas.get_allocation ().get_width ();
	double const height = canvas.get_allocation ().get_height ();
	double const box = 20;

	group.clear (true);
	if (names.empty ()) {
		return;
	}

	/* a cell is placed only while it fits whole */
	std::vector<std::string>::const_iterator c = names.begin ();
	for (double y = 0; y + box <= height && c != names.end (); y += box) {
		for (double x = 0; x + box <= width && c != names.end (); x += box, ++c) {
			SorrelCanvas::Rectangle* r =
				new SorrelCanvas::Rectangle (&group, SorrelCanvas::Rect (x, y, x + box, y + box));
			r->set_fill_color (UIConfiguration::instance ().color (*c));
			r->set_outline_color (Guikit::rgba_to_color (0.0, 0.0, 0.0, 1.0));
			r->set_tooltip (*c);
			// The name is bound by value behind the event, so the slot does not depend on the
			// local vector.
			r->Event.connect (sigc::bind (event_handler, *c));
		}
	}
}

void
ColorThemeManager::palette_canvas_allocated (Gtk::Allocation&, SorrelCanvas::Container* group,
					     SorrelCanvas::GtkCanvas* canvas,
					     sigc::slot<bool, GdkEvent*, std::string> event_handler)
{
	build_palette_canvas (*canvas, *group, event_handler);
}

void
ColorThemeManager::setup_palette ()
{
	build_palette_canvas (*color_palette_viewport.canvas (), *color_palette,
			      sigc::mem_fun (*this, &ColorThemeManager::palette_event));
}

bool
ColorThemeManager::palette_event (GdkEvent* ev, std::string name)
{
	if (ev->type == GDK_BUTTON_RELEASE) {
		edit_palette_color (name);
	}
	return true;
}

// Previous and current start out equal, so the dialog opens showing no change. Opacity is scaled
// from 0..1 to 0..65535 and truncated: 0.5 becomes 32767.
void
ColorThemeManager::edit_palette_color (std::string name)
{
	uint32_t const c = UIConfiguration::instance ().color (name);
	double r, g, b, a;
	Guikit::color_to_rgba (c, r, g, b, a);
	Gdk::Color gdkcolor;
	gdkcolor.set_rgb_p (r, g, b);

	Gtk::ColorSelection* sel = color_dialog.get_colorsel ();
	sel->set_previous_color (gdkcolor);
	sel->set_current_color (gdkcolor);
	sel->set_previous_alpha ((guint16) (a * 65535));
	sel->set_current_alpha ((guint16) (a * 65535));

	// One dialog serves every palette colour. Without this, picking a second swatch while the
	// dialog is open would leave the first handler connected, and OK would write the choice to the
	// earlier name.
	color_dialog_connection.disconnect ();
	color_dialog_connection = color_dialog.signal_response ().connect (
		sigc::bind (sigc::mem_fun (*this, &ColorThemeManager::palette_color_response), name));
	color_dialog.present ();
}

// Disconnecting first means that a second response to the same click finds no handler. name comes
// by value, so it does not depend on the slot being dropped. OK and ACCEPT write; other results
// only hide the dialog, which stays for the next edit.
void
ColorThemeManager::palette_color_response (int result, std::string name)
{
	color_dialog_connection.disconnect ();
	if (result == Gtk::RESPONSE_OK || result == Gtk::RESPONSE_ACCEPT) {
		Gtk::ColorSelection* sel = color_dialog.get_colorsel ();
		Gdk::Color const c = sel->get_current_color ();
		double const a = sel->get_current_alpha () / 65535.0;
		UIConfiguration::instance ().set_color (
			name, Guikit::rgba_to_color (c.get_red_p (), c.get_green_p (), c.get_blue_p (), a));
	}
	color_dialog.hide ();
}

// Splits an alias name at its first colon: "meter:peak" becomes a row "peak" under a top row
// "meter". The key column keeps the whole name, since the shown text no longer identifies the
// alias.
void
ColorThemeManager::setup_aliases ()
{
	UIConfiguration& uic = UIConfiguration::instance ();
	alias_list_store->clear ();

	for (auto const& i : uic.color_aliases) {
		std::string const& name = i.first;
		Gtk::TreeModel::Row row;
		std::string::size_type const colon = name.find (':');

		if (colon == std::string::npos) {
			row = *(alias_list_store->append ());
			row[alias_columns.name] = name;
		} else {
			std::string const parent = name.substr (0, colon);
			Gtk::TreeModel::Children rows = alias_list_store->children ();
			Gtk::TreeIter ri;
			for (ri = rows.begin (); ri != rows.end (); ++ri) {
				if (std::string ((*ri)[alias_columns.name]) == parent) {
					break;
				}
			}
			Gtk::TreeModel::Row parent_row;
			// A group with no row yet gets one that has a name but no key, so a click on its
			// colour opens nothing.
			if (ri == rows.end ()) {
				parent_row = *(alias_list_store->append ());
				parent_row[alias_columns.name] = parent;
				parent_row[alias_columns.alias] = "";
			} else {
				parent_row = *ri;
			}
			row = *(alias_list_store->append (parent_row.children ()));
			row[alias_columns.name] = name.substr (colon + 1);
		}
		row[alias_columns.key] = name;
		row[alias_columns.alias] = i.second;
		row[alias_columns.color] = gdk_color_of (uic.color (i.second));
	}
}

// False leaves the click to the tree view, for selecting and unfolding rows; this is the answer
// off the rows and on the name column. A click in the colour column is taken here even when the
// row has no key.
bool
ColorThemeManager::alias_button_press_event (GdkEventButton* ev)
{
	Gtk::TreeModel::Path path;
	Gtk::TreeViewColumn* column;
	int cellx, celly;
	if (!alias_display.get_path_at_pos ((int) ev->x, (int) ev->y, path, column, cellx, celly)) {
		return false;
	}
	guint const colnum = GPOINTER_TO_UINT (column->get_data ("colnum"));
	if (colnum == 0) {
		return false;
	}
	Gtk::TreeIter iter = alias_list_store->get_iter (path);
	if (colnum == 1 && iter) {
		std::string const key = (*iter)[alias_columns.key];
		if (!key.empty ()) {
			choose_color_from_palette (key);
		}
	}
	return true;
}

void
ColorThemeManager::choose_color_from_palette (std::string const& name)
{
	UIConfiguration::ColorAliases::const_iterator i = UIConfiguration::instance ().color_aliases.find (name);
	if (i == UIConfiguration::instance ().color_aliases.end ()) {
		return;
	}

	delete palette_window;
	palette_window = new SorrelDialog (_ ("Color Palette"), false, false);
	palette_window->add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_REJECT);
	palette_window->add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);

	SorrelCanvas::GtkCanvas* canvas = Gtk::manage (new SorrelCanvas::GtkCanvas ());
	SorrelCanvas::Container* group = initialize_palette_canvas (*canvas);
	canvas->signal_size_request ().connect (sigc::mem_fun (*this, &ColorThemeManager::palette_size_request));
	// The alias is bound here as the last argument; build_palette_canvas () later binds each
	// swatch's colour name ahead of it, which gives alias_palette_event () its event, colour and
	// alias in that order.
	canvas->signal_size_allocate ().connect (
		sigc::bind (sigc::mem_fun (*this, &ColorThemeManager::palette_canvas_allocated), group, canvas,
			    sigc::bind (sigc::mem_fun (*this, &ColorThemeManager::alias_palette_event), name)));

	palette_window->get_vbox ()->pack_start (*canvas, true, true);
	palette_window->show_all ();

	palette_response_connection.disconnect ();
	// i->second is copied now, before any click, so a cancel after several clicks goes back to the
	// colour the alias had at opening and not to the last but one.
	palette_response_connection = palette_window->signal_response ().connect (
		sigc::bind (sigc::mem_fun (*this, &ColorThemeManager::alias_palette_response), name, i->second));

	palette_window->set_position (Gtk::WIN_POS_MOUSE);
	palette_window->present ();
}

// The alias changes at each click, with the chooser still open, which is why a cancel has
// something to undo.
bool
ColorThemeManager::alias_palette_event (GdkEvent* ev, std::string new_color_name, std::string alias)
{
	if (ev->type == GDK_BUTTON_RELEASE) {
		UIConfiguration::instance ().set_alias (alias, new_color_name);
		return true;
	}
	return false;
}

void
ColorThemeManager::alias_palette_response (int response, std::string alias, std::string old_alias)
{
	switch (response) {
	case Gtk::RESPONSE_OK:
	case Gtk::RESPONSE_ACCEPT:
		setup_aliases ();
		break;
	case Gtk::RESPONSE_REJECT:
		/* undo the clicks made in the chooser */
		UIConfiguration::instance ().set_alias (alias, old_alias);
		break;
	default:
		break;
	}
	// Hidden and not deleted, since the window is the sender of this very signal. The next chooser
	// or the destructor deletes it.
	palette_window->hide ();
}

void
ColorThemeManager::setup_modifiers ()
{
	UIConfiguration& uic = UIConfiguration::instance ();
	std::vector<Gtk::Widget*> old = modifier_vbox.get_children ();
	for (Gtk::Widget* w : old) {
		/* a row's own slider may be what is being moved: it goes once
		 * its handler is over */
		w->reference ();
		modifier_vbox.remove (*w);
		Glib::signal_idle ().connect_once ([w] () { w->unreference (); });
	}

	for (auto const& m : uic.modifiers) {
		Gtk::HBox* mod_hbox = Gtk::manage (new Gtk::HBox);
		Gtk::HScale* mod_scale = Gtk::manage (new Gtk::HScale (0.0, 1.0, 0.01));
		mod_scale->set_draw_value (false);
		// Set before the handler is connected, or building the rows would count as an edit.
		mod_scale->set_value (m.second.a ());
		// The value is reported after the drag and not during it. An edit can bring ColorsChanged,
		// which replaces all rows and would take the slider away under the mouse.
		mod_scale->set_update_policy (Gtk::UPDATE_DISCONTINUOUS);
		mod_scale->signal_value_changed ().connect (
			sigc::bind (sigc::mem_fun (*this, &ColorThemeManager::modifier_edited), mod_scale, m.first));

		Gtk::Label* mod_label = Gtk::manage (new Gtk::Label (m.first));
		mod_label->set_alignment (1.0, 0.5);
		mod_label->set_size_request (150, -1);

		mod_hbox->pack_start (*mod_label, false, true, 12);
		mod_hbox->pack_start (*mod_scale, true, true);
		modifier_vbox.pack_start (*mod_hbox, false, false);
	}
	modifier_vbox.show_all ();
}

void
ColorThemeManager::modifier_edited (Gtk::Range* range, std::string name)
{
	Guikit::SVAModifier svam (Guikit::SVAModifier::Assign, -1.0, -1.0, range->get_value ());
	UIConfiguration::instance ().set_modifier (name, svam);
}

// All three are refreshed at any change, as a palette colour also shows in the alias tree. None of
// them may write to the configuration, or the signal would come round again.
void
ColorThemeManager::colors_changed ()
{
	setup_palette ();
	setup_aliases ();
	setup_modifiers ();
}
