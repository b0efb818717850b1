/* EditorLocations: the side panel's page of the session's markers and
 * ranges, a component of the editor: the same list as the locations
 * window's, with its own rows. GUI thread only.
 */
#pragma once

#include <gtkmm/scrolledwindow.h>

#include "kiln/xml++.h"
#include "sorrel/session_handle.h"

#include "editor/editor_component.h"
#include "editor/location_ui.h"

class EditorLocations : public EditorComponent, public SORREL::SessionHandlePtr
{
public:
	explicit EditorLocations (Editor* e)
		: EditorComponent (e)
	{
		/* scrolled both ways: the page's two lists would otherwise make the
		 * main window taller than it was asked to be */
		_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
		_scroller.add (_list);
	}

	Gtk::Widget& widget () { return _scroller; }
	LocationUI& list () { return _list; }

	void set_session (SORREL::Session* s) override
	{
		SessionHandlePtr::set_session (s);
		_list.set_session (s);
	}

	/* the page's own node; it keeps nothing the session does not */
	XMLNode& get_state () const { return *new XMLNode ("EditorLocations"); }
	int set_state (XMLNode const& node) const { return node.name () == "EditorLocations" ? 0 : 1; }

private:
	Gtk::ScrolledWindow _scroller;
	LocationUI _list;
};
