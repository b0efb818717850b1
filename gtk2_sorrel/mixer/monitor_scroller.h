/* MonitorScroller: the mixer's place for its monitor section. Where the
 * mixer is tall enough the section stands whole and no scroll bar shows or
 * takes room; where it is not (a short screen, the section's processor box
 * open, many monitor channels) the section scrolls up and down rather than
 * make the window taller than its strips.
 *
 * GUI thread only.
 */
#pragma once

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/viewport.h>

class MonitorScroller : public Gtk::ScrolledWindow
{
public:
	MonitorScroller ();

	/* what holds the section */
	Gtk::Viewport& viewport () { return _viewport; }
	/* whether the section's whole height shows */
	bool whole () const { return _whole; }

protected:
	void on_size_request (Gtk::Requisition*);
	void on_size_allocate (Gtk::Allocation&);

private:
	Gtk::Viewport _viewport;
	/* at the last allocation: the section's whole height had room, so the
	 * scroll bar's width is not asked for */
	bool _whole = false;
};
