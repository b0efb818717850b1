/* EditorRegions: the side panel's page of the session's regions, a component of the
 * editor. Its rows come with the session's objects; until then the page is
 * an empty list. GUI thread only.
 */
#pragma once

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include "editor/editor_component.h"

class EditorRegions : public EditorComponent
{
public:
	explicit EditorRegions (Editor* e)
		: EditorComponent (e)
	{
		_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
		_scroller.add (_display);
	}

	Gtk::Widget& widget () { return _scroller; }

private:
	Gtk::TreeView _display;
	Gtk::ScrolledWindow _scroller;
};
