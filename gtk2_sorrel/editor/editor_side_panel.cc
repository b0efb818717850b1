/*
 * Owns the side panel's six lists and shows each as a notebook page with a clickable tab.
 * make_lists must run before build_notebook, which uses every list without a test; after
 * drop_lists the accessors return null again. A click on a tab selects its page, and a double
 * click also switches the panel between shrunk and open by moving the divider of the edit pane.
 * The position to return to is kept only in memory, while the shrunk state can come from saved
 * settings.
 */
#include "editor/editor_side_panel.h"

#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/toggleaction.h>

#include "controls/pane.h"
#include "guikit/action_manager.h"
#include "kiln/xml++.h"

#include "config/i18n.h"
#include "editor/editor_locations.h"
#include "editor/editor_regions.h"
#include "editor/editor_route_groups.h"
#include "editor/editor_routes.h"
#include "editor/editor_snapshots.h"
#include "editor/editor_sources.h"

EditorSidePanel::EditorSidePanel (Editor* e, SorrelWidgets::HPane& edit_pane)
	: EditorComponent (e)
	, _edit_pane (edit_pane)
	, _notebook_shrunk (false)
	, _have_notebook_divider (false)
	, _notebook_divider (0)
{
}

// Defined here, where the list types are complete, because the header only declares them and
// unique_ptr needs the full type to delete its object.
EditorSidePanel::~EditorSidePanel () {}

void
EditorSidePanel::make_lists ()
{
	_route_groups.reset (new EditorRouteGroups (_editor));
	_routes.reset (new EditorRoutes (_editor));
	_regions.reset (new EditorRegions (_editor));
	_sources.reset (new EditorSources (_editor));
	_snapshots.reset (new EditorSnapshots (_editor));
	_locations.reset (new EditorLocations (_editor));
}

void
EditorSidePanel::drop_lists ()
{
	_route_groups.reset ();
	_routes.reset ();
	_regions.reset ();
	_sources.reset ();
	_snapshots.reset ();
	_locations.reset ();
}

void
EditorSidePanel::build_notebook (XMLNode const* settings)
{
	// The order of these calls is the order of the tabs, which differs from the order in which the
	// lists are made.
	add_notebook_page (_ ("Tracks & Busses"), _routes->widget ());
	add_notebook_page (_ ("Sources"), _sources->widget ());
	add_notebook_page (_ ("Regions"), _regions->widget ());
	add_notebook_page (_ ("Snapshots"), _snapshots->widget ());
	add_notebook_page (_ ("Track & Bus Groups"), _route_groups->widget ());
	add_notebook_page (_ ("Ranges & Marks"), _locations->widget ());
	_the_notebook.set_show_tabs (true);
	_the_notebook.set_scrollable (true);
	_the_notebook.popup_disable ();
	_the_notebook.set_tab_pos (Gtk::POS_RIGHT);
	_the_notebook.show_all ();
	if (settings) {
		settings->get_property ("notebook-shrunk", _notebook_shrunk);
	}
}

void
EditorSidePanel::editor_list_button_toggled ()
{
	// If the action is not found, the pointer is null and the panel stays as it is.
	if (Glib::RefPtr<Gtk::ToggleAction> a =
		    ActionManager::get_toggle_action ("Editor", "show-editor-list", false)) {
		show_editor_list (a->get_active ());
	}
}

void
EditorSidePanel::show_editor_list (bool yn)
{
	if (yn) {
		_notebook_box.show ();
	} else {
		_notebook_box.hide ();
	}
}

void
EditorSidePanel::add_notebook_page (std::string const& name, Gtk::Widget& widget)
{
	// A label has no window of its own to receive button presses, so an event box carries it.
	Gtk::EventBox* b = Gtk::manage (new Gtk::EventBox);
	Gtk::Label* l = Gtk::manage (new Gtk::Label (name));
	/* reading upwards, beside the panel */
	l->set_angle (-90);
	b->add (*l);
	b->add_events (Gdk::BUTTON_PRESS_MASK);
	b->signal_button_press_event ().connect (
		sigc::bind (sigc::mem_fun (*this, &EditorSidePanel::notebook_tab_clicked), &widget));
	b->show_all ();
	_the_notebook.append_page (widget, *b);
}

bool
EditorSidePanel::notebook_tab_clicked (GdkEventButton* ev, Gtk::Widget* page)
{
	// GTK sends a double click as ordinary presses followed by GDK_2BUTTON_PRESS, so the page is
	// already current when the block below runs.
	if (ev->type == GDK_BUTTON_PRESS || ev->type == GDK_2BUTTON_PRESS) {
		_the_notebook.set_current_page (_the_notebook.page_num (*page));
	}
	if (ev->type == GDK_2BUTTON_PRESS) {
		if (_notebook_shrunk) {
			// After a start with the shrunk state loaded from settings no position has been stored
			// yet. The first double click then only clears the flag and leaves the divider where
			// it is.
			if (_have_notebook_divider) {
				_edit_pane.set_divider (0, _notebook_divider);
			}
			_notebook_shrunk = false;
		} else {
			// The position is read before the divider moves, since the next double click puts this
			// value back.
			_notebook_divider = _edit_pane.get_divider (0);
			_have_notebook_divider = true;
			_edit_pane.set_divider (0, _notebook_divider + page->get_width ());
			_notebook_shrunk = true;
		}
	}
	return true;
}
