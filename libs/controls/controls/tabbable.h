/* Tabbable: a view whose contents live as a page of a notebook, in a
 * window of their own, or nowhere on screen.
 *
 * The contents widget is the caller's and stays alive while it moves; the
 * own window, built on first use, holds it in a notebook of its own
 * (without tabs), so a page dragged out of the main notebook can be taken
 * there. "tabbed by default" is where the contents go when shown: set by
 * the constructor, by attach (true), detach (false) and the saved state.
 * Every change of where the contents are is announced by StateChange.
 * GUI thread only.
 */
#pragma once

#include <string>

#include <gtkmm/notebook.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>
#include <sigc++/signal.h>

#include "guikit/window_proxy.h"

namespace SorrelWidgets {

class Tabbable : public Guikit::WindowProxy
{
public:
	Tabbable (Gtk::Widget& contents, std::string const& name, bool tabbed_by_default = true);
	~Tabbable ();

	Gtk::Widget& contents () const { return _contents; }

	/* the notebook the contents are a page of when tabbed; a page is
	 * added now when the tabbable belongs there, and the own window is
	 * shown when the saved state had it on screen */
	void add_to_notebook (Gtk::Notebook& notebook, std::string const& tab_title);

	void make_visible ();
	void make_invisible ();
	void attach ();
	void detach ();

	bool tabbed () const;
	bool tabbed_by_default () const { return _tab_requested; }
	bool window_visible () const;
	Gtk::Window* current_toplevel () const;

	/* the contents were dragged out of the notebook and dropped: the
	 * notebook of the own window, which GTK moves the page into */
	Gtk::Notebook* tab_root_drop ();

	Gtk::Window* get (bool create = false);
	/* builds the own window when there is none; with and_pack_it the
	 * contents move into it */
	virtual Gtk::Window* use_own_window (bool and_pack_it);
	virtual void show_window ();

	sigc::signal1<void, Tabbable&> StateChange;

	XMLNode& get_state ();
	int set_state (XMLNode const&, int version);

protected:
	bool delete_event_handler (GdkEventAny*);
	/* a view whose contents are its own members calls this first in its
	 * destructor: the notebook or window that holds them outlives them */
	void take_out_of_parent ();

private:
	Gtk::Widget& _contents;
	Gtk::Notebook* _parent_notebook;
	Gtk::Notebook _own_notebook;
	std::string _tab_title;
	bool _tab_requested;

	/* The contents are usually a member of the derived view, gone before
	 * this base's destructor runs: their end is watched from when they are
	 * first placed (not earlier: they are not built while this base is). */
	bool _watching_contents = false;
	bool _contents_gone = false;
	void watch_contents ();
	static void* contents_gone (void* self);

	void add_page ();
	void state_changed ();
};

} // namespace SorrelWidgets
