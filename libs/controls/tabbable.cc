/*
 * Keeps one contents widget either as a page of a shared notebook or as the page of a private
 * notebook inside a window of its own. Where the contents are is read from their current parent;
 * _tab_requested holds only where they belong, and the two may differ while a page is hidden.
 * Moves go through add_page() or use_own_window(), which take the contents out of the old parent
 * first, except that a tab drop leaves the move to GTK. StateChange tells listeners to look again.
 */
#include "controls/tabbable.h"

#include "kiln/xml++.h"

namespace SorrelWidgets {

Tabbable::Tabbable (Gtk::Widget& contents, std::string const& name, bool tabbed_by_default)
	: WindowProxy (name, name)
	, _contents (contents)
	, _parent_notebook (0)
	, _tab_requested (tabbed_by_default)
{
	_own_notebook.set_show_tabs (false);
	_own_notebook.set_show_border (false);
	/* a page GTK moved here after a drop outside the main window */
	_own_notebook.signal_page_added ().connect (
		sigc::hide (sigc::hide (sigc::mem_fun (*this, &Tabbable::state_changed))));
	signal_map.connect (sigc::mem_fun (*this, &Tabbable::state_changed));
	signal_unmap.connect (sigc::mem_fun (*this, &Tabbable::state_changed));
}

Tabbable::~Tabbable ()
{
	/* never placed: nothing of ours holds them; gone: nothing to take out */
	if (!_watching_contents || _contents_gone) {
		return;
	}
	// The callback carries this pointer, so it must be withdrawn before the object goes while the
	// contents live on.
	_contents.remove_destroy_notify_callback (this);
	/* the contents belong to the view; they must not go with the window */
	if (_contents.get_parent ()) {
		_contents.get_parent ()->remove (_contents);
	}
}

void
Tabbable::watch_contents ()
{
	// Registered once however often the contents move, to match the single removal in the
	// destructor.
	if (!_watching_contents) {
		_watching_contents = true;
		_contents.add_destroy_notify_callback (this, &Tabbable::contents_gone);
	}
}

void*
Tabbable::contents_gone (void* self)
{
	static_cast<Tabbable*> (self)->_contents_gone = true;
	return 0;
}

void
Tabbable::state_changed ()
{
	StateChange (*this); /* EMIT SIGNAL */
}

bool
Tabbable::tabbed () const
{
	// Asks for the actual parent: after make_invisible() this is false although _tab_requested is
	// still true.
	return _parent_notebook && _contents.get_parent () == _parent_notebook;
}

bool
Tabbable::window_visible () const
{
	return _window && _window->get_visible () && _contents.get_parent () == &_own_notebook;
}

Gtk::Window*
Tabbable::current_toplevel () const
{
	if (!_contents.get_parent ()) {
		return 0;
	}
	// get_toplevel() gives the topmost ancestor even when that is no window; the cast turns such a
	// case into null.
	return dynamic_cast<Gtk::Window*> (const_cast<Gtk::Widget&> (_contents).get_toplevel ());
}

void
Tabbable::take_out_of_parent ()
{
	watch_contents ();
	if (Gtk::Container* p = _contents.get_parent ()) {
		p->remove (_contents);
	}
}

void
Tabbable::add_page ()
{
	// Callers make sure _parent_notebook is set. A GTK widget has one parent at a time, so it
	// leaves the old one before the append.
	take_out_of_parent ();
	_contents.show ();
	_parent_notebook->append_page (_contents, _tab_title);
	_parent_notebook->set_tab_detachable (_contents);
	_parent_notebook->set_tab_reorderable (_contents);
}

void
Tabbable::add_to_notebook (Gtk::Notebook& notebook, std::string const& tab_title)
{
	_parent_notebook = &notebook;
	_tab_title = tab_title;
	// set_state() only records the wish and moves nothing, so it has to run before this call to
	// decide the first placement.
	if (_tab_requested) {
		add_page ();
	} else if (_visible) {
		/* it was on screen in its own window when the state was saved */
		use_own_window (true);
		show_window ();
	}
	state_changed ();
}

Gtk::Window*
Tabbable::get (bool create)
{
	if (!_window && create) {
		// Creates the window without moving the contents into it.
		return use_own_window (false);
	}
	return _window;
}

Gtk::Window*
Tabbable::use_own_window (bool and_pack_it)
{
	if (!_window) {
		_window = new Gtk::Window (Gtk::WINDOW_TOPLEVEL);
		_window->set_title (_name);
		_window->add (_own_notebook);
		_own_notebook.show ();
		setup ();
	}
	if (and_pack_it && _contents.get_parent () != &_own_notebook) {
		take_out_of_parent ();
		_contents.show ();
		// This fires page_added, so StateChange goes out here already, before the window is shown;
		// callers emit again afterwards.
		_own_notebook.append_page (_contents);
	}
	return _window;
}

void
Tabbable::show_window ()
{
	if (_window) {
		/* not show_all: what the contents keep hidden stays hidden */
		_window->show ();
		_window->present ();
	}
}

void
Tabbable::make_visible ()
{
	if (tabbed ()) {
		_parent_notebook->set_current_page (_parent_notebook->page_num (_contents));
		if (Gtk::Window* top = current_toplevel ()) {
			top->present ();
		}
		return;
	}
	// A page hidden by make_invisible() has no parent; attach() appends it again, at the end of
	// the notebook.
	if (_tab_requested && _parent_notebook) {
		attach ();
		return;
	}
	use_own_window (true);
	show_window ();
	state_changed ();
}

void
Tabbable::make_invisible ()
{
	if (tabbed ()) {
		/* still belongs in the notebook: showing puts it back there */
		take_out_of_parent ();
		state_changed ();
	} else if (_window) {
		hide ();
		state_changed ();
	}
}

void
Tabbable::attach ()
{
	if (!_parent_notebook) {
		return;
	}
	if (_window) {
		hide ();
	}
	if (!tabbed ()) {
		add_page ();
	}
	_tab_requested = true;
	// Only after add_page(): page_num() gives -1 for a widget that is not a page.
	_parent_notebook->set_current_page (_parent_notebook->page_num (_contents));
	state_changed ();
}

void
Tabbable::detach ()
{
	_tab_requested = false;
	use_own_window (true);
	show_window ();
	state_changed ();
}

Gtk::Notebook*
Tabbable::tab_root_drop ()
{
	if (!tabbed ()) {
		return 0;
	}
	_tab_requested = false;
	// The page is not packed here: the caller gets the notebook to drop into, and its arrival is
	// announced through page_added.
	use_own_window (false);
	return &_own_notebook;
}

bool
Tabbable::delete_event_handler (GdkEventAny* ev)
{
	WindowProxy::delete_event_handler (ev);
	state_changed ();
	// True keeps GTK from destroying the window, whatever the base handler returned.
	return true;
}

XMLNode&
Tabbable::get_state ()
{
	XMLNode& node = WindowProxy::get_state ();
	/* shown means shown in the own window; a page is not */
	node.set_property ("visible", window_visible ());
	// The wish, not the place: a page hidden at the moment is still saved as tabbed.
	node.set_property ("tabbed", _tab_requested);
	return node;
}

int
Tabbable::set_state (XMLNode const& node, int version)
{
	WindowProxy::set_state (node, version);
	XMLNode const* own = 0;
	// Accepts the window's own node or a parent of several; without a match _tab_requested stays
	// as it is.
	if (node.name () == "Window" && node.has_property_with_value ("name", _name)) {
		own = &node;
	} else {
		for (XMLNode const* c : node.children ()) {
			if (c->name () == "Window" && c->has_property_with_value ("name", _name)) {
				own = c;
				break;
			}
		}
	}
	if (own) {
		own->get_property ("tabbed", _tab_requested);
	}
	return 0;
}

} // namespace SorrelWidgets
