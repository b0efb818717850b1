/* StripableColorDialog: the colour chooser of a track or bus, with the
 * configured palette (a palette cell the user changes is kept in the GUI
 * configuration). Each route view has one; at most one chooser shows a
 * stripable at a time, and asking again raises it. On acceptance the
 * colour goes to every route of the editor's selected lanes and then to
 * the stripable, and ColorChanged tells it; any other answer gives the
 * stripable back the colour it had when the chooser opened. Without a
 * stripable it only chooses a colour (SorrelColorButton). GUI thread
 * only. */
#pragma once

#include <map>

#include <string>

#include <boost/shared_ptr.hpp>
#include <gtkmm/colorbutton.h>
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
	/* a named colour, no stripable */
	void popup (std::string const& name, uint32_t color);
	boost::shared_ptr<SORREL::Stripable> stripable () const { return _stripable; }

	/* the colour accepted, as RGBA */
	sigc::signal<void, uint32_t> ColorChanged;

private:
	void finish (int response);
	void color_changed ();
	void hide_eye_dropper ();

	static void initialize_color_palette (GdkScreen*);
	static void palette_changed_hook (GdkScreen*, GdkColor const*, gint);
	static bool _palette_initialized;
	static GtkColorSelectionChangePaletteWithScreenFunc _gtk_palette_changed_hook;

	boost::shared_ptr<SORREL::Stripable> _stripable;
	uint32_t _initial_color;
	Kiln::ScopedConnectionList _connections;
	sigc::connection _changed_connection;

	/* the chooser that shows each stripable */
	static std::map<SORREL::Stripable*, StripableColorDialog*> _showing;
};

/* A colour button whose click opens the stripable colour chooser
 * instead of the toolkit's own; "color-set" comes only on acceptance. */
class SorrelColorButton : public Gtk::ColorButton
{
public:
	SorrelColorButton ();

protected:
	void on_clicked ();

private:
	StripableColorDialog _dialog;
	void color_selected (uint32_t);
};
