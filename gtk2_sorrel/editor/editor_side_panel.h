/* EditorSidePanel: the notebook of lists beside the editor's canvas (tracks
 * and busses, sources, regions, snapshots, track and bus groups, ranges and
 * marks), the box that holds it in the edit pane, and the shrinking of the
 * panel to its tabs by a double click on one. The editor makes and owns it
 * and hands each list its session; the lists are made and dropped apart
 * from the panel, so that the editor keeps them in their place among its
 * other parts. GUI thread only.
 */
#pragma once

#include <memory>
#include <string>

#include <gdk/gdk.h>
#include <gtkmm/box.h>
#include <gtkmm/notebook.h>
#include <sigc++/trackable.h>

#include "editor/editor_component.h"

class XMLNode;

namespace SorrelWidgets {
class HPane;
}

class EditorLocations;
class EditorRegions;
class EditorRouteGroups;
class EditorRoutes;
class EditorSnapshots;
class EditorSources;

class EditorSidePanel : public EditorComponent, public sigc::trackable
{
public:
	/* the pane the panel shares with the canvas: shrinking moves its divider */
	EditorSidePanel (Editor*, SorrelWidgets::HPane& edit_pane);
	~EditorSidePanel ();

	/* the lists, made in this order and dropped in the same order; none
	 * is there before or after */
	void make_lists ();
	void drop_lists ();
	/* the lists' pages and tabs, and the shrunk state saved last */
	void build_notebook (XMLNode const* settings);

	EditorRouteGroups* route_group_list () const { return _route_groups.get (); }
	EditorRoutes* routes_list () const { return _routes.get (); }
	EditorRegions* region_list () const { return _regions.get (); }
	EditorSources* source_list () const { return _sources.get (); }
	EditorSnapshots* snapshot_list () const { return _snapshots.get (); }
	EditorLocations* locations_page () const { return _locations.get (); }

	Gtk::VBox& notebook_box () { return _notebook_box; }
	Gtk::Notebook& the_notebook () { return _the_notebook; }
	bool notebook_shrunk () const { return _notebook_shrunk; }

	void show_editor_list (bool);
	/* follows the show-editor-list action */
	void editor_list_button_toggled ();

private:
	void add_notebook_page (std::string const& name, Gtk::Widget&);
	bool notebook_tab_clicked (GdkEventButton*, Gtk::Widget*);

	SorrelWidgets::HPane& _edit_pane;
	Gtk::VBox _notebook_box;
	Gtk::Notebook _the_notebook;
	bool _notebook_shrunk;
	bool _have_notebook_divider;
	float _notebook_divider;

	std::unique_ptr<EditorRouteGroups> _route_groups;
	std::unique_ptr<EditorRoutes> _routes;
	std::unique_ptr<EditorRegions> _regions;
	std::unique_ptr<EditorSources> _sources;
	std::unique_ptr<EditorSnapshots> _snapshots;
	std::unique_ptr<EditorLocations> _locations;
};
