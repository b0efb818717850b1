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
		, _list ("EditorLocations")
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

	/* the page's own clock mode, apart from the locations window's */
	XMLNode& get_state () const { return _list.get_state (); }
	int set_state (XMLNode const& node) { return _list.set_state (node); }

private:
	Gtk::ScrolledWindow _scroller;
	LocationUI _list;
};
