/* ControlPointDialog: the value of one control point, typed by the user.
 * The entry starts with the line's text for the point's value (in dB on a
 * gain line) and is read back with the line's own rule; Enter applies.
 * The caller runs it and, on Apply, sets the point through its line.
 * GUI thread only. */
#pragma once

#include <gtkmm/entry.h>

#include "config/sorrel_dialog.h"

class ControlPoint;

class ControlPointDialog : public SorrelDialog
{
public:
	explicit ControlPointDialog (ControlPoint*);

	/* the typed value as a height on the point's line */
	double get_y_fraction () const;
	Gtk::Entry& entry () { return value_entry; }

private:
	ControlPoint* point;
	Gtk::Entry value_entry;
};
