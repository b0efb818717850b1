/* MouseCursors: the set of pointer shapes the editor uses, chosen by the
 * GUI configuration's icon set. GUI thread only.
 */
#pragma once

#include <memory>
#include <string>

#include <gdkmm/cursor.h>

class MouseCursors
{
public:
	MouseCursors ();

	/* the set of that name; the shapes every set has until sets of
	 * their own are installed */
	void set_cursor_set (std::string const& name);
	std::string const& cursor_set () const { return _cursor_set; }

	Gdk::Cursor* grabber () const { return _grabber.get (); }
	Gdk::Cursor* expand_left_right () const { return _expand_left_right.get (); }
	Gdk::Cursor* expand_up_down () const { return _expand_up_down.get (); }

private:
	std::string _cursor_set;
	std::unique_ptr<Gdk::Cursor> _grabber;
	std::unique_ptr<Gdk::Cursor> _expand_left_right;
	std::unique_ptr<Gdk::Cursor> _expand_up_down;
};
