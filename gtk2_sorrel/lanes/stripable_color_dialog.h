/* StripableColorDialog: the colour chooser of a track or bus, with the
 * configured palette. Each route view has one; at most one chooser shows
 * a stripable at a time, and asking again raises it. On acceptance the
 * colour goes to every route of the editor's selected lanes and then to
 * the stripable; any other answer gives the stripable back the colour it
 * had when the chooser opened. GUI thread only. */
#pragma once

#include <map>

#include <boost/shared_ptr.hpp>
#include <gtkmm/colorselection.h>

#include "kiln/scoped_connections.h"

namespace SORREL {
class Stripable;
}

class StripableColorDialog : public Gtk::ColorSelectionDialog
{
public:
	StripableColorDialog ();
	~StripableColorDialog ();

	/* hides the chooser and forgets its stripable */
	void reset ();
	void popup (boost::shared_ptr<SORREL::Stripable>);
	boost::shared_ptr<SORREL::Stripable> stripable () const { return _stripable; }

private:
	void finish (int response);
	void color_changed ();

	boost::shared_ptr<SORREL::Stripable> _stripable;
	uint32_t _initial_color;
	Kiln::ScopedConnectionList _connections;
	sigc::connection _response_connection;
	sigc::connection _changed_connection;

	/* the chooser that shows each stripable */
	static std::map<SORREL::Stripable*, StripableColorDialog*> _showing;
};
